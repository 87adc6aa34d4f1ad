// One capture against its floor, measured in the same run on the same screen: the floor is the bare
// block transfer of the screen into a screen-compatible bitmap plus one raw write of as many bytes
// as the capture's file has. Prints milliseconds per operation (median of the runs) and the ratio.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/Capture.h"
#include "capture/BitmapFile.h"
#include "vcl/Forms.h"

#include "CaptureFloor.h"
#include "Clock.h"

namespace {

double Time(const std::function<void()>& op) {
  const double start = NowMs();
  op();
  return NowMs() - start;
}

double MiB(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

PROCESS_MEMORY_COUNTERS Memory() {
  PROCESS_MEMORY_COUNTERS m{};
  m.cb = sizeof m;
  GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m);
  return m;
}

// The process's memory around `count` captures into files that are removed again: before the first,
// its peak during them, and after 10 and after all of them.
int MemoryRun(int count) {
  const int w = vcl::Screen->Width(), h = vcl::Screen->Height();
  HDC screen = GetDC(nullptr);
  const int depth = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  const double pixels = MiB(capture::BitmapFileLayout(w, h, depth).ImageSize);
  vcl::TImage image;
  const double before = MiB(Memory().WorkingSetSize);
  double afterTen = 0;
  for (int i = 1; i <= count; ++i) {
    std::u16string name;
    CaptureScreenToFile(image, [&](const std::u16string& s) { name = s; });
    DeleteFileW(reinterpret_cast<const wchar_t*>(name.c_str()));
    if (i == 10) afterTen = MiB(Memory().WorkingSetSize);
  }
  const PROCESS_MEMORY_COUNTERS m = Memory();
  const double limit = before + pixels + 4;
  std::printf(
      "memory at %dx%d x %d: working set before the first capture %.1f MiB, peak during %d captures %.1f MiB "
      "(limit %.1f = before + one screen %.1f + 4), after 10 captures %.1f MiB, after %d %.1f MiB\n",
      w, h, depth, before, count, MiB(m.PeakWorkingSetSize), limit, pixels, afterTen, count, MiB(m.WorkingSetSize));
  std::printf("memory-data: peak %.1f limit %.1f ten %.1f all %.1f\n", MiB(m.PeakWorkingSetSize), limit, afterTen,
              MiB(m.WorkingSetSize));
  return 0;
}

// The platform's share of that peak: what one bare copy of the screen into a bitmap that is ready
// (made and written through) takes on top of that bitmap.
int MemoryFloor() {
  const int w = vcl::Screen->Width(), h = vcl::Screen->Height();
  HDC screen = GetDC(nullptr);
  vcl::TBitmap target(w, h, screen);
  target.Commit();
  const double ready = MiB(Memory().WorkingSetSize);
  StretchBlt(target.Canvas().Handle(), 0, 0, w, h, screen, 0, 0, w, h, SRCCOPY);
  GdiFlush();
  ReleaseDC(nullptr, screen);
  std::printf(
      "memory floor: one bare screen copy into a ready bitmap peaks %.1f MiB above the working set with "
      "that bitmap (%.1f MiB)\n",
      MiB(Memory().PeakWorkingSetSize) - ready, ready);
  std::printf("memory-floor-data: extra %.1f\n", MiB(Memory().PeakWorkingSetSize) - ready);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--memory-floor") return MemoryFloor();
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  if (argc > 2 && std::string(argv[1]) == "--memory") {
    const std::wstring dir = std::wstring(tmp) + L"kdl-bench-memory";
    CreateDirectoryW(dir.c_str(), nullptr);
    SetCurrentDirectoryW(dir.c_str());
    const int result = MemoryRun(std::max(10, atoi(argv[2])));
    SetCurrentDirectoryW(tmp);
    RemoveDirectoryW(dir.c_str());
    return result;
  }
  const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
  const std::wstring dir = std::wstring(tmp) + L"kdl-bench";
  CreateDirectoryW(dir.c_str(), nullptr);
  SetCurrentDirectoryW(dir.c_str());

  TCaptureFloor bare;
  vcl::TImage image;
  TFloorSeries floors;
  std::vector<double> capture, save;
  for (int i = 0; i < runs + 1; ++i) {  // the first round warms up and is not counted
    const double b = bare.Blit();
    const double r = bare.Write(L"raw.bin");
    std::u16string name;
    const double c = Time([&] { CaptureScreenToFile(image, [&](const std::u16string& s) { name = s; }); });
    DeleteFileW(reinterpret_cast<const wchar_t*>(name.c_str()));
    struct TNull : rtl::TStream {
      std::size_t Write(const void*, std::size_t n) override { return n; }
    } null;
    const double s = Time([&] { image.Picture.SaveToStream(null); });
    if (i == 0) continue;
    floors.Add(b, r);
    capture.push_back(c);
    save.push_back(s);
  }
  SetCurrentDirectoryW(tmp);
  RemoveDirectoryW(dir.c_str());

  const double floor = floors.Floor();
  std::printf("screen %dx%d at %d bits, file %zu bytes, median of %d runs\n", bare.Width(), bare.Height(), bare.Depth(),
              bare.FileBytes(), runs);
  std::printf("floor:   StretchBlt %.1f ms, raw write %.1f ms (medians of each); the two in one round %.1f ms\n",
              floors.BlitMedian(), floors.WriteMedian(), floor);
  std::printf("capture: blit, device-independent copy, write %.1f ms\n", Median(capture));
  std::printf("of which the device-independent copy alone (written nowhere): %.1f ms\n", Median(save));
  const double ratio = Median(capture) / floor;
  std::printf("ratio capture / floor: %.2f\n", ratio);
  // The same figure less exposed to this machine's swings, which last longer than one round: each
  // capture against the floor measured just before it, in the same round.
  std::vector<double> paired;
  for (std::size_t i = 0; i < capture.size(); ++i) paired.push_back(capture[i] / floors[i]);
  const double pairedRatio = Median(paired);
  std::printf("  each capture against the floor of its own round, median: %.2f (reported)\n", pairedRatio);
  std::printf("capture-goal: %dx%d x %d ratio %.2f floor %.1f paired %.2f %s\n", bare.Width(), bare.Height(),
              bare.Depth(), ratio, floor, pairedRatio, ratio <= 1.10 ? "met" : "NOT met");
  return 0;
}
