#pragma once

// The floor of one capture on this screen: the bare block transfer of the screen into a ready
// screen-compatible bitmap, and one raw write of as many bytes as the capture's file has, into a
// new file that is then closed. Each is timed on its own, in milliseconds; TFloorSeries gathers
// them round by round.
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Clock.h"
#include "capture/BitmapFile.h"

class TCaptureFloor {
public:
  TCaptureFloor()
      : width_(GetSystemMetrics(SM_CXSCREEN)),
        height_(GetSystemMetrics(SM_CYSCREEN)),
        screen_(GetDC(nullptr)),
        depth_(GetDeviceCaps(screen_, BITSPIXEL)),
        target_(CreateCompatibleBitmap(screen_, width_, height_)),
        memory_(CreateCompatibleDC(screen_)),
        old_(SelectObject(memory_, target_)),
        // As long as the capture's file, colour table included.
        raw_(capture::BitmapFileLayout(width_, height_, depth_).FileSize, 1) {}
  TCaptureFloor(const TCaptureFloor&) = delete;
  TCaptureFloor& operator=(const TCaptureFloor&) = delete;
  ~TCaptureFloor() {
    SelectObject(memory_, old_);
    DeleteDC(memory_);
    DeleteObject(target_);
    ReleaseDC(nullptr, screen_);
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Depth() const { return depth_; }
  std::size_t FileBytes() const { return raw_.size(); }

  double Blit() {
    const double start = NowMs();
    StretchBlt(memory_, 0, 0, width_, height_, screen_, 0, 0, width_, height_, SRCCOPY);
    return NowMs() - start;
  }

  // The file is removed again afterwards, outside the time, so that the next write starts as this one did.
  double Write(const std::wstring& path) {
    const double start = NowMs();
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD n;
    WriteFile(f, raw_.data(), static_cast<DWORD>(raw_.size()), &n, nullptr);
    CloseHandle(f);
    const double elapsed = NowMs() - start;
    DeleteFileW(path.c_str());
    return elapsed;
  }

private:
  int width_, height_;
  HDC screen_;
  int depth_;
  HBITMAP target_;
  HDC memory_;
  HGDIOBJ old_;
  std::vector<char> raw_;
};

// The floors of a series of rounds. A round's floor is its copy and its write together, as a capture
// is timed as one whole, and the series' floor is the median of those sums. The sum of the two parts'
// medians would be lower whenever either part has a long tail, as the screen copy and the write both
// have here, and so would count the platform's own swings against the capture.
class TFloorSeries {
public:
  // Returns the round's floor.
  double Add(double blit, double write) {
    blit_.push_back(blit);
    write_.push_back(write);
    whole_.push_back(blit + write);
    return whole_.back();
  }
  double operator[](std::size_t round) const { return whole_[round]; }
  double Floor() const { return Median(whole_); }
  double BlitMedian() const { return Median(blit_); }
  double WriteMedian() const { return Median(write_); }

private:
  std::vector<double> blit_, write_, whole_;
};
