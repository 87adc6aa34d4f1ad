// One capture against its floor, measured in the same run on the same screen: the floor is the bare
// block transfer of the screen into a screen-compatible bitmap plus one raw write of as many bytes
// as the capture's file has. Prints its figures as `key value` lines: milliseconds per operation
// (median of the runs), and the memory in MiB; the goals are tools/bench's.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
  // A figure that could not be read is none: the keys are then missing, not 0.
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m)) {
    std::fprintf(stderr, "GetProcessMemoryInfo failed: %lu\n", GetLastError());
    std::exit(1);
  }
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
  std::printf("width %d\nheight %d\ndepth %d\ncaptures %d\n", w, h, depth, count);
  std::printf("before_mib %.2f\npixels_mib %.2f\npeak_mib %.2f\nafter_10_mib %.2f\nafter_all_mib %.2f\n", before,
              pixels, MiB(m.PeakWorkingSetSize), afterTen, MiB(m.WorkingSetSize));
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
  std::printf("ready_mib %.2f\nextra_mib %.2f\n", ready, MiB(Memory().PeakWorkingSetSize) - ready);
  return 0;
}

// The floor of the first capture of a process and of its next, each after the same half second of
// quiet as F12's own capture: the first screen copy of a process and the first after a pause are
// slower than ones back to back. For bench_startup, which reads fresh-floor.txt in the current folder.
int FreshFloor() {
  TCaptureFloor floor;
  double figures[2];
  for (double& f : figures) {
    Sleep(500);
    const double blit = floor.Blit();
    f = blit + floor.Write(L"fresh-floor.bin");
  }
  // Written whole under another name and then renamed, so that the reader never reads half of it.
  FILE* out = std::fopen("fresh-floor.part", "w");
  if (!out) return 1;
  std::fprintf(out, "first_ms %.2f\nnext_ms %.2f\n", figures[0], figures[1]);
  std::fclose(out);
  return MoveFileExW(L"fresh-floor.part", L"fresh-floor.txt", MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--memory-floor") return MemoryFloor();
  if (argc > 1 && std::string(argv[1]) == "--fresh-floor") return FreshFloor();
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

  std::printf("width %d\nheight %d\ndepth %d\nfile_bytes %zu\nruns %d\n", bare.Width(), bare.Height(), bare.Depth(),
              bare.FileBytes(), runs);
  std::printf("floor_blit_ms %.2f\nfloor_write_ms %.2f\n", floors.BlitMedian(), floors.WriteMedian());
  std::printf("floor_ms %.2f\ncapture_ms %.2f\n", floors.Floor(), Median(capture));
  std::printf("device_independent_copy_ms %.2f\n", Median(save));
  // Less exposed to this machine's swings, which last longer than one round: each capture against
  // the floor measured just before it, in the same round.
  std::vector<double> paired;
  for (std::size_t i = 0; i < capture.size(); ++i) paired.push_back(capture[i] / floors[i]);
  std::printf("paired_ratio %.3f\n", Median(paired));
  return 0;
}
