// Start-up and F12 latency of the real program, each against its floor in the same run:
// - from CreateProcess to the main window visible, against a bare Win32 window program, and against
//   the same with the program's manifest and one edit box (what the themed controls' library costs);
// - from F12 reaching the delay box to the picture's file closed, against the short delay itself,
//   pressed once the program takes input and, reported, the moment its window is shown; each key's
//   work after the delay also against the floor of a capture (the screen's bare copy and one raw
//   write of the file's bytes) in the same session and round: once right after the key, and once
//   after the same half second of quiet that the key's own capture follows. The screen copy is
//   slower after a pause than back to back, so only the second is the floor of that capture.
// Prints medians in milliseconds and the ratios.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CaptureFloor.h"
#include "Clock.h"

namespace {

// Stands for a key that gave no picture in a series of ratios: above any goal.
constexpr double Missed = 99;

// The short delay between F12 and its capture, in milliseconds.
constexpr double ShortDelay = 500;

// A key's work after the short delay against a floor. A key that gave no file (0) has no work to
// set against it; it counts as missed.
double WorkOver(double key, double floor) { return key > 0 ? (key - ShortDelay) / floor : Missed; }

HWND VisibleWindowOf(DWORD pid, const wchar_t* caption) {
  struct T {
    DWORD pid;
    const wchar_t* caption;
    HWND found;
  } t{pid, caption, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* t = reinterpret_cast<T*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        wchar_t text[64];
        InternalGetWindowText(w, text, 64);
        if (owner == t->pid && IsWindowVisible(w) && wcscmp(text, t->caption) == 0) {
          t->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&t));
  return t.found;
}

struct TRun {
  PROCESS_INFORMATION pi{};
  HWND window = nullptr;
  double shownAfter = 0;
};

TRun Start(const std::wstring& exe, const std::wstring& dir, const wchar_t* caption) {
  TRun r;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  std::wstring cmd = L"\"" + exe + L"\"";
  const double t0 = NowMs();
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &r.pi)) return r;
  while (!(r.window = VisibleWindowOf(r.pi.dwProcessId, caption)) && NowMs() - t0 < 30000) Sleep(1);
  r.shownAfter = NowMs() - t0;
  return r;
}

void Stop(TRun& r) {
  PostMessageW(r.window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(r.pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(r.pi.hProcess, 1);
  CloseHandle(r.pi.hThread);
  CloseHandle(r.pi.hProcess);
}

// Milliseconds until the program's window thread has come back to its message loop and takes
// input: what a key pressed then waits for is F12's own work, not the rest of a show.
double UntilTakesInput(const TRun& r) {
  const double t0 = NowMs();
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(r.window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
  return NowMs() - t0;
}

// F12 to the delay box, timed to the picture's file closed: it counts as closed once it can be opened
// (it is written unshared). The folder's change notifications wake the watch, so that it takes no
// time of its own from the capture it measures; it looks every 20 ms anyway. Waits for the window to
// be back before it returns.
double F12(const TRun& r, const std::wstring& dir) {
  HWND edit = FindWindowExW(r.window, nullptr, L"Edit", nullptr);
  HANDLE change = FindFirstChangeNotificationW(
      dir.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
  const double t0 = NowMs();
  PostMessageW(edit, WM_KEYDOWN, VK_F12, 1);
  double closed = 0;
  while (NowMs() - t0 < 20000 && closed == 0) {
    if (change != INVALID_HANDLE_VALUE) {
      WaitForSingleObject(change, 20);
      FindNextChangeNotification(change);
    } else {
      Sleep(1);
    }
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*.jpeg").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) continue;
    FindClose(h);
    const std::wstring file = dir + L"\\" + fd.cFileName;
    HANDLE f = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) continue;
    closed = NowMs() - t0;
    CloseHandle(f);
    DeleteFileW(file.c_str());
  }
  if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
  while (!IsWindowVisible(r.window) && NowMs() - t0 < 20000) Sleep(1);
  return closed;
}

std::wstring Here(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path);
  return p.substr(0, p.find_last_of(L'\\') + 1) + name;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_startup PROGRAM.exe [RUNS]\n");
    return 2;
  }
  const std::wstring program = argv[1];
  const int runs = argc > 2 ? std::max(3, _wtoi(argv[2])) : 7;
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  const std::wstring dir = std::wstring(tmp) + L"kdl-bench-startup";
  CreateDirectoryW(dir.c_str(), nullptr);
  const wchar_t* main = L"\x041A\x0430\x0434\x0440\x0438\x043B\x043E\x043D";

  // F12 is pressed once the program takes input (the first of a run, then the next one), and also
  // the moment the window is visible, at start and when it is back, when the key waits for the
  // rest of the show.
  std::vector<double> bare, themed, ours, f12, f12Again, f12AtOnce, f12AgainAtOnce, ready, readyAgain;
  std::vector<double> oursOverBare, oursOverThemed;  // each round's two starts against its two of a floor
  TFloorSeries floors, quietFloors;
  std::vector<double> f12OverFloor, f12AgainOverFloor, f12OverQuiet, f12AgainOverQuiet;
  TCaptureFloor captureFloor;
  for (int i = 0; i < runs + 1; ++i) {  // the first round warms the caches up and is not counted
    // Each floor is started twice a round too, as the program is, for medians of as many starts.
    TRun b = Start(Here(L"bench_bare_window.exe"), dir, L"Bare");
    Stop(b);
    TRun t = Start(Here(L"bench_themed_window.exe"), dir, L"Bare");
    Stop(t);
    TRun b2 = Start(Here(L"bench_bare_window.exe"), dir, L"Bare");
    Stop(b2);
    TRun t2 = Start(Here(L"bench_themed_window.exe"), dir, L"Bare");
    Stop(t2);
    TRun p = Start(program, dir, main);
    const double untilInput = UntilTakesInput(p);
    const double first = F12(p, dir);
    const double blit = captureFloor.Blit();
    const double write = captureFloor.Write(dir + L"\\floor.bin");
    Sleep(static_cast<DWORD>(ShortDelay));
    const double quietBlit = captureFloor.Blit();
    const double quietWrite = captureFloor.Write(dir + L"\\floor.bin");
    const bool back = VisibleWindowOf(p.pi.dwProcessId, main) != nullptr;
    const double untilInputAgain = back ? UntilTakesInput(p) : 0;
    const double again = back ? F12(p, dir) : 0;
    const double againAtOnce = VisibleWindowOf(p.pi.dwProcessId, main) ? F12(p, dir) : 0;
    Stop(p);
    TRun q = Start(program, dir, main);
    const double atOnce = F12(q, dir);
    Stop(q);
    if (i == 0) continue;
    bare.push_back(b.shownAfter);
    bare.push_back(b2.shownAfter);
    themed.push_back(t.shownAfter);
    themed.push_back(t2.shownAfter);
    ours.push_back(p.shownAfter);
    ours.push_back(q.shownAfter);
    oursOverBare.push_back((p.shownAfter + q.shownAfter) / (b.shownAfter + b2.shownAfter));
    oursOverThemed.push_back((p.shownAfter + q.shownAfter) / (t.shownAfter + t2.shownAfter));
    ready.push_back(untilInput);
    readyAgain.push_back(untilInputAgain);
    f12.push_back(first);
    f12Again.push_back(again);
    const double floor = floors.Add(blit, write);
    f12OverFloor.push_back(WorkOver(first, floor));
    f12AgainOverFloor.push_back(WorkOver(again, floor));
    const double quiet = quietFloors.Add(quietBlit, quietWrite);
    f12OverQuiet.push_back(WorkOver(first, quiet));
    f12AgainOverQuiet.push_back(WorkOver(again, quiet));
    f12AtOnce.push_back(atOnce);
    f12AgainAtOnce.push_back(againAtOnce);
  }
  RemoveDirectoryW(dir.c_str());
  std::printf("start to window shown: program %.0f ms, bare window %.0f ms, ratio %.2f (median of %d and of %d)\n",
              Median(ours), Median(bare), Median(ours) / Median(bare), 2 * runs, 2 * runs);
  std::printf(
      "  against a bare window with the program's manifest and one edit box: %.0f ms, ratio %.2f (the themed "
      "controls' library alone: %.0f ms)\n",
      Median(themed), Median(ours) / Median(themed), Median(themed) - Median(bare));
  std::printf(
      "  each round's starts against the floors' starts of the same round, median: %.2f to the bare window, %.2f to "
      "the one with the manifest and edit box (reported)\n",
      Median(oursOverBare), Median(oursOverThemed));
  std::printf("startup-paired: bare %.2f themed %.2f\n", Median(oursOverBare), Median(oursOverThemed));
  std::printf("  from the window shown to the program taking input: %.0f ms at start, %.0f ms when it is back\n",
              Median(ready), Median(readyAgain));
  std::printf("F12 to picture closed: %.0f ms, of which the short delay is %.0f ms: %.0f ms of work\n", Median(f12),
              ShortDelay, Median(f12) - ShortDelay);
  std::printf("  the next F12 in the same run: %.0f ms, %.0f ms of work\n", Median(f12Again),
              Median(f12Again) - ShortDelay);
  std::printf(
      "  the floor of a capture right after the first, in the same rounds: StretchBlt %.1f ms, raw write %.1f ms "
      "(medians of each), the two %.1f ms; each key's work against its round's floor, median: %.2f for the first, %.2f "
      "for the next\n",
      floors.BlitMedian(), floors.WriteMedian(), floors.Floor(), Median(f12OverFloor), Median(f12AgainOverFloor));
  std::printf("f12-goal: first %.2f next %.2f\n", Median(f12OverFloor), Median(f12AgainOverFloor));
  std::printf(
      "  the same floor after half a second of quiet, as the key's own capture comes: StretchBlt %.1f ms, raw write "
      "%.1f ms, the two %.1f ms; each key's work against it, median: %.2f for the first, %.2f for the next\n",
      quietFloors.BlitMedian(), quietFloors.WriteMedian(), quietFloors.Floor(), Median(f12OverQuiet),
      Median(f12AgainOverQuiet));
  std::printf("f12-quiet-goal: first %.2f next %.2f floor %.1f\n", Median(f12OverQuiet), Median(f12AgainOverQuiet),
              quietFloors.Floor());
  std::printf("  pressed the moment the window is shown: %.0f ms at start, %.0f ms when it is back (reported)\n",
              Median(f12AtOnce), Median(f12AgainAtOnce));
  return 0;
}
