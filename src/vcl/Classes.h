#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "rtl/Stream.h"
#include "vcl/Handles.h"

namespace vcl {

enum class TFileMode {
  Create,     // create, or empty an existing file
  CreateNew,  // create; a file of that name is never touched
};

// A file opened for writing, not shared with anyone while it is open.
class TFileStream : public rtl::TStream {
public:
  // Raises EFCreateError "Cannot create file "<full path>". <system text>" when the file cannot be
  // created (with CreateNew, also when it exists), also when its full path is longer than MAX_PATH
  // allows.
  TFileStream(std::u16string fileName, TFileMode mode);
  // CreateNew that answers nullptr when a file of that name exists and raises for anything else.
  static std::unique_ptr<TFileStream> CreateIfAbsent(const std::u16string& fileName);

  std::size_t Write(const void* buffer, std::size_t count) override;
  const std::u16string& FileName() const noexcept { return fileName_; }
  // Closes the file. A failed close is a failed write (a network share may report a write error
  // only there, and the handle is gone all the same): EWriteError "Stream write error".
  void Close();
  // Removes the file, closing it first if it is open: for a write that could not be completed.
  // Answers whether it is gone.
  bool Discard() noexcept;

private:
  struct TOpened {};
  TFileStream(std::u16string fileName, TFileHandle handle, TOpened);

  std::u16string fileName_;
  TFileHandle handle_;
};

// Called while the failure of a write into `file` is handled: removes the file and raises the
// failure again; when the file cannot be removed, raises EWriteError with the failure's text and
// that the file named is incomplete.
[[noreturn]] void DiscardAndRethrow(TFileStream& file);

// EFCreateError "Cannot create file "<full path>". <reason>": the system's text for `code`, or a
// reason of the caller's own.
[[noreturn]] void RaiseFCreateError(const std::u16string& fileName, DWORD code);
[[noreturn]] void RaiseFCreateError(const std::u16string& fileName, const std::u16string& reason);

}  // namespace vcl
