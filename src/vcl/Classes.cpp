#include "Classes.h"

#include <algorithm>
#include <exception>
#include <optional>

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
  // DELETE: a failed write removes its file through this handle, before anyone else can open it.
  return TFileHandle(CreateFileW(W(fileName), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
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
  // Everything that allocates comes before the file exists: once it does, nothing but its writes
  // can fail.
  std::unique_ptr<TFileStream> stream(new TFileStream(fileName, TFileHandle(), TOpened{}));
  stream->handle_ = Open(stream->fileName_, CREATE_NEW);
  if (!stream->handle_) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return nullptr;
    RaiseFCreateError(fileName, code);
  }
  return stream;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  // One request hands over at most what a DWORD counts; the caller repeats for the rest.
  const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count, 0xFFFFFFFFu));
  DWORD written = 0;
  if (!WriteFile(handle_.Get(), buffer, ask, &written, nullptr)) return 0;
  return written;
}

void TFileStream::Close() {
  if (!handle_) return;
  const HANDLE handle = handle_.Detach();
  if (!CloseHandle(handle)) throw rtl::EWriteError(rtl::messages::WriteError);
}

bool TFileStream::Discard() noexcept {
  if (handle_) {
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    const bool marked = SetFileInformationByHandle(handle_.Get(), FileDispositionInfo, &dispose, sizeof dispose);
    handle_.Reset();
    if (marked) return true;
  }
  return DeleteFileW(W(fileName_)) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

void DiscardAndRethrow(TFileStream& file) {
  const std::exception_ptr failure = std::current_exception();
  if (file.Discard()) std::rethrow_exception(failure);
  std::optional<rtl::EWriteError> told;
  try {
    std::u16string text;
    rtl::HandleCurrentException([&](const rtl::Exception& e) { text = rtl::WithClosingPeriod(rtl::ErrorBoxText(e)); });
    text += u"\n" +
            rtl::Format(u"Файл «%s» записан не полностью, и удалить его не удалось", {ExpandFileName(file.FileName())});
    told.emplace(std::move(text));
  } catch (...) {
    std::rethrow_exception(failure);  // no memory left to tell more: the failure as it is
  }
  throw std::move(*told);
}

}  // namespace vcl
