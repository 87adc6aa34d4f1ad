#include "Classes.h"

#include <algorithm>

#include "rtl/Exceptions.h"
#include "vcl/SysUtils.h"

namespace vcl {
namespace {

// Without the long-path opt-in (the manifest has none) Windows takes no name whose full path, with
// its terminating null, is longer than MAX_PATH; Wine takes any. Refused before the file system
// is asked, so that both refuse alike, with the reason Windows gives for a name too long.
TFileHandle Open(const std::u16string& fileName, DWORD disposition) {
  if (ExpandFileName(fileName).size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return TFileHandle();
  }
  SetLastError(0);
  return TFileHandle(
      CreateFileW(W(fileName), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

void RaiseFCreateError(const std::u16string& fileName, DWORD code) {
  RaiseFCreateError(fileName, SystemFailureText(code));
}

void RaiseFCreateError(const std::u16string& fileName, const std::u16string& reason) {
  throw rtl::EFCreateError(rtl::Format(rtl::messages::FCreateError, {ExpandFileName(fileName), reason}));
}

TFileStream::TFileStream(std::u16string fileName, TFileHandle handle, TOpened)
    : fileName_(std::move(fileName)), handle_(std::move(handle)) {}

TFileStream::TFileStream(std::u16string fileName, TFileMode mode)
    : fileName_(std::move(fileName)),
      handle_(Open(fileName_, mode == TFileMode::CreateNew ? CREATE_NEW : CREATE_ALWAYS)) {
  if (!handle_) RaiseFCreateError(fileName_, GetLastError());
}

std::unique_ptr<TFileStream> TFileStream::CreateIfAbsent(const std::u16string& fileName) {
  TFileHandle handle = Open(fileName, CREATE_NEW);
  if (!handle) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return nullptr;
    RaiseFCreateError(fileName, code);
  }
  return std::unique_ptr<TFileStream>(new TFileStream(fileName, std::move(handle), TOpened{}));
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  // One request hands over at most what a DWORD counts; the caller repeats for the rest.
  const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count, 0xFFFFFFFFu));
  DWORD written = 0;
  if (!WriteFile(handle_.Get(), buffer, ask, &written, nullptr)) return 0;
  return written;
}

void TFileStream::Discard() noexcept {
  if (!handle_) return;
  handle_.Reset();
  DeleteFileW(W(fileName_));
}

}  // namespace vcl
