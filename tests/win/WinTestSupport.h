#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "rtl/Text.h"

// ---- folders and files ----

// Owns a search handle of FindFirstFileW.
class TFindHandle {
public:
  explicit TFindHandle(HANDLE h) : h_(h) {}
  TFindHandle(const TFindHandle&) = delete;
  TFindHandle& operator=(const TFindHandle&) = delete;
  ~TFindHandle() {
    if (h_ != INVALID_HANDLE_VALUE) FindClose(h_);
  }
  HANDLE Get() const { return h_; }
  explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }

private:
  HANDLE h_;
};

// The files (folders left out) that `pattern`, a path with wildcards, matches, as the folder's
// listing tells them; nothing when the system finds no entry at all (or cannot search).
inline std::optional<std::vector<WIN32_FIND_DATAW>> ListFiles(const std::wstring& pattern) {
  WIN32_FIND_DATAW fd;
  const TFindHandle find(FindFirstFileW(pattern.c_str(), &fd));
  if (!find) return std::nullopt;
  std::vector<WIN32_FIND_DATAW> files;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(fd);
  } while (FindNextFileW(find.Get(), &fd));
  return files;
}

// The names of those files; none when there are none.
inline std::vector<std::wstring> FileNames(const std::wstring& pattern) {
  std::vector<std::wstring> names;
  for (const auto& fd : ListFiles(pattern).value_or(std::vector<WIN32_FIND_DATAW>{})) names.push_back(fd.cFileName);
  return names;
}

// A folder of its own for a test, removed with everything in it at the end.
class TTempFolder {
public:
  explicit TTempFolder(const std::wstring& under = L"") {
    wchar_t base[MAX_PATH];
    if (under.empty()) GetTempPathW(MAX_PATH, base);
    else wcscpy_s(base, under.c_str());
    path_ = std::wstring(base);
    if (path_.back() != L'\\') path_ += L'\\';
    path_ += L"kdl-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()) + L"-" +
             std::to_wstring(counter_++);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TTempFolder() {
    for (const auto& f : Files()) DeleteFileW((path_ + L"\\" + f).c_str());
    RemoveDirectoryW(path_.c_str());
  }
  const std::wstring& Path() const { return path_; }
  std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }
  std::vector<std::wstring> Files() const { return FileNames(path_ + L"\\*"); }

private:
  std::wstring path_;
  static inline int counter_ = 0;
};

// A folder nested under `under` whose path is exactly `length` characters long, made of
// components of at most 100 characters; removed with its files and the folders made for it.
class TDeepFolder {
public:
  TDeepFolder(const std::wstring& under, std::size_t length) : path_(under) {
    while (path_.size() < length) {
      const std::size_t room = length - path_.size() - 1;
      std::size_t take = room < 100 ? room : 100;
      if (room - take == 1) --take;  // else the next component would be empty
      path_ += L"\\" + std::wstring(take, L'd');
      CreateDirectoryW(path_.c_str(), nullptr);
      made_.push_back(path_);
    }
  }
  TDeepFolder(const TDeepFolder&) = delete;
  TDeepFolder& operator=(const TDeepFolder&) = delete;
  ~TDeepFolder() {
    for (const auto& name : FileNames(path_ + L"\\*")) DeleteFileW((path_ + L"\\" + name).c_str());
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) RemoveDirectoryW(it->c_str());
  }
  const std::wstring& Path() const { return path_; }

private:
  std::wstring path_;
  std::vector<std::wstring> made_;
};

// Runs with the current directory set to `dir`, as the program saves into the current directory.
class TCurrentDirectory {
public:
  explicit TCurrentDirectory(const std::wstring& dir) {
    GetCurrentDirectoryW(MAX_PATH, previous_);
    SetCurrentDirectoryW(dir.c_str());
  }
  ~TCurrentDirectory() { SetCurrentDirectoryW(previous_); }

private:
  wchar_t previous_[MAX_PATH];
};

// A section of 32-bit pixels, rows top-down; `bits` receives where they are.
inline HBITMAP TopDownSection(int width, int height, std::uint32_t*& bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* p = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
  bits = static_cast<std::uint32_t*>(p);
  return bitmap;
}

inline std::string ReadFileBytes(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[1 << 16];
  DWORD n = 0;
  while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  CloseHandle(h);
  return bytes;
}

inline bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
  CloseHandle(h);
  return ok;
}

inline std::uint32_t U32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}
inline std::uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// ---- bitmap files ----

// A bitmap file read as the format lays it out, written here on its own so that a test never
// checks the program's writer with the program's own arithmetic: a 14-byte file header, a 40-byte
// info header, a colour table of 2^depth entries of 4 bytes for a depth of 8 or less, then the
// rows from the bottom one up, each padded to a whole number of 4-byte words.
class TBitmapFileReader {
public:
  static constexpr std::size_t kHeaders = 54;

  explicit TBitmapFileReader(const std::string& bytes) : f_(bytes) {}

  static std::size_t Stride(int width, int depth) { return (static_cast<std::size_t>(width) * depth + 31) / 32 * 4; }
  // The bytes of a row that its pixels fill; the rest of the stride is padding.
  static std::size_t UsedBytes(int width, int depth) { return (static_cast<std::size_t>(width) * depth + 7) / 8; }
  static std::size_t ColourTableBytes(int depth) { return depth <= 8 ? std::size_t{4} << depth : 0; }
  static std::size_t FileSize(int width, int height, int depth) {
    return kHeaders + ColourTableBytes(depth) + Stride(width, depth) * static_cast<std::size_t>(height);
  }

  std::uint32_t DeclaredFileSize() const { return U32(f_, 2); }
  std::uint32_t PixelOffset() const { return U32(f_, 10); }
  int Width() const { return static_cast<int>(U32(f_, 18)); }
  int Height() const { return static_cast<int>(U32(f_, 22)); }
  int Depth() const { return U16(f_, 28); }
  std::uint32_t Compression() const { return U32(f_, 30); }
  std::uint32_t ImageSize() const { return U32(f_, 34); }
  std::size_t Stride() const { return Stride(Width(), Depth()); }

  // Where the file's row `row` starts: row 0 is the picture's bottom row.
  std::size_t RowAt(int row) const { return PixelOffset() + Stride() * static_cast<std::size_t>(row); }

  // The colour of the picture's pixel (x, y), y counted from the top.
  COLORREF Pixel(int x, int y) const {
    const int depth = Depth();
    const std::size_t row = RowAt(Height() - 1 - y);
    auto at8 = [&](std::size_t at) { return static_cast<unsigned char>(f_[at]); };
    switch (depth) {
      case 32:
      case 24: {
        const std::size_t at = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(depth / 8);
        return RGB(at8(at + 2), at8(at + 1), at8(at));
      }
      case 16: {
        const std::uint16_t w = U16(f_, row + 2 * static_cast<std::size_t>(x));
        auto widen = [](int v) { return (v << 3) | (v >> 2); };
        return RGB(widen((w >> 10) & 31), widen((w >> 5) & 31), widen(w & 31));
      }
      default: {
        const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(depth);
        const int index = (at8(row + bit / 8) >> (8 - depth - static_cast<int>(bit % 8))) & ((1 << depth) - 1);
        const std::size_t entry = kHeaders + 4 * static_cast<std::size_t>(index);
        return RGB(at8(entry + 2), at8(entry + 1), at8(entry));
      }
    }
  }

private:
  const std::string& f_;
};

inline std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
inline std::u16string Narrow16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }
inline std::string Utf8(const std::u16string& s) { return rtl::Utf16ToUtf8(s); }
inline std::string Utf8(const std::wstring& s) { return rtl::Utf16ToUtf8(Narrow16(s)); }

#include "rtl/Stream.h"

// Collects what is written into memory and counts the requests.
class TMemorySink : public rtl::TStream {
public:
  std::size_t Write(const void* buffer, std::size_t count) override {
    ++Requests;
    Bytes.append(static_cast<const char*>(buffer), count);
    return count;
  }
  std::string Bytes;
  int Requests = 0;
};

// ---- messages and failures ----

// Handles every message waiting for this thread.
inline void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Handles this thread's messages for `ms` milliseconds.
inline void Pump(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    PumpMessages();
    Sleep(5);
  }
}

// Handles this thread's messages until `done` holds or `ms` have passed; whether it holds.
template <typename F>
bool PumpUntil(F done, DWORD ms = 10000) {
  const ULONGLONG deadline = GetTickCount64() + ms;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= deadline) return false;
    PumpMessages();
    Sleep(10);
  }
}

// Runs `action`, which must throw an E with exactly `message`. The message caught, for checks of
// its own; nothing when no E came (a failure then, told by `otherwise`).
template <typename E, typename F>
std::optional<std::u16string> ExpectThrows(F&& action, const std::u16string& message,
                                           const std::string& otherwise = "no exception") {
  try {
    action();
  } catch (const E& e) {
    EXPECT_EQ(e.Message(), message) << Utf8(e.Message());
    return e.Message();
  }
  ADD_FAILURE() << otherwise;
  return std::nullopt;
}
