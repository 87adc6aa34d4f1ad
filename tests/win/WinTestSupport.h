#pragma once

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rtl/Text.h"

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
  std::vector<std::wstring> Files() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path_ + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
  }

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
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path_ + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((path_ + L"\\" + fd.cFileName).c_str());
      } while (FindNextFileW(h, &fd));
      FindClose(h);
    }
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
