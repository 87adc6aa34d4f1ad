// Start-up and F12 latency of the real program, each against its floor in the same run:
// - from CreateProcess to the main window visible, against a bare Win32 window program, and against
//   the same with the program's manifest and one edit box (what the themed controls' library costs);
// - from F12 reaching the delay box to the picture's file closed, against the short delay itself,
//   pressed once the program takes input and, reported, the moment its window is shown; each key's
//   work after the delay also against the floor of a capture (the screen's bare copy and one raw
//   write of the file's bytes) in the same session and round: once right after the key, and once
//   after the same half second of quiet that the key's own capture follows. The screen copy is
//   slower after a pause than back to back, so only the second is the floor of that capture; and
//   the first capture of a process is slower than the next, so the goal's floor is taken in a
//   fresh process (bench_capture --fresh-floor): its first copy and write after the half second,
//   and its next after another.
// Prints medians in milliseconds and the ratios as `key value` lines, one figure a line; a figure
// that was not measured is left out, never printed as 0. The goals are tools/bench's.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>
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
double WorkOver(double key, double floor) { return key > 0 && floor > 0 ? (key - ShortDelay) / floor : Missed; }

HWND VisibleWindowOf(DWORD pid, const wchar_t* caption) {
  struct T {
    DWORD pid;
    const wchar_t* caption;
    HWND found;
  } t{pid, caption, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* search = reinterpret_cast<T*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        wchar_t text[64];
        InternalGetWindowText(w, text, 64);
        if (owner == search->pid && IsWindowVisible(w) && wcscmp(text, search->caption) == 0) {
          search->found = w;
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
  // A window that never showed has no time to report: 0, left out of every figure.
  if (r.window) r.shownAfter = NowMs() - t0;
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

// The floor of a capture in a fresh process, its first and its next after the same half second of
// quiet each; 0 for one that did not come.
std::pair<double, double> FreshFloor(const std::wstring& dir) {
  const std::wstring report = dir + L"\\fresh-floor.txt";
  DeleteFileW(report.c_str());
  const std::wstring exe = Here(L"bench_capture.exe");
  std::wstring cmd = L"\"" + exe + L"\" --fresh-floor";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) return {};
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::pair<double, double> floor{};
  if (FILE* in = _wfopen(report.c_str(), L"r")) {
    if (std::fscanf(in, "first_ms %lf next_ms %lf", &floor.first, &floor.second) != 2) floor = {};
    std::fclose(in);
  }
  DeleteFileW(report.c_str());
  return floor;
}

// One round's figures, in milliseconds. A key that gave no file is 0.
struct TRound {
  double bare[2], themed[2], ours[2];  // start to window shown, each started twice
  double untilInput, untilInputAgain;
  double f12, f12Again, f12AtOnce, f12AgainAtOnce;
  double floor;                  // the capture's floor right after the first key, in the program's session
  double quietFloor;             // the same after half a second of quiet
  double freshFirst, freshNext;  // the floor in a fresh process after the quiet, then again in it
};

// The median of one figure over the rounds, leaving out those for which `counts` says it was not
// measured; none measured is none to report.
template <class F, class C>
std::optional<double> MedianOf(const std::vector<TRound>& rounds, F figure, C counts) {
  std::vector<double> v;
  for (const TRound& r : rounds)
    if (counts(r)) v.push_back(figure(r));
  if (v.empty()) return std::nullopt;
  return Median(v);
}
template <class F>
std::optional<double> MedianOf(const std::vector<TRound>& rounds, F figure) {
  return MedianOf(rounds, figure, [](const TRound&) { return true; });
}

// A figure not measured is left out: tools/bench then fails on its missing key rather than read a 0.
void Key(const char* key, std::optional<double> value) {
  if (value) std::printf("%s %.2f\n", key, *value);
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
  std::vector<TRound> rounds;
  TCaptureFloor captureFloor;
  for (int i = 0; i < runs + 1; ++i) {  // the first round warms the caches up and is not counted
    TRound r{};
    // Each floor is started twice a round too, as the program is, for medians of as many starts.
    for (int k = 0; k < 2; ++k) {
      TRun b = Start(Here(L"bench_bare_window.exe"), dir, L"Bare");
      Stop(b);
      TRun t = Start(Here(L"bench_themed_window.exe"), dir, L"Bare");
      Stop(t);
      r.bare[k] = b.shownAfter;
      r.themed[k] = t.shownAfter;
    }
    TRun p = Start(program, dir, main);
    r.untilInput = UntilTakesInput(p);
    r.f12 = F12(p, dir);
    const double blit = captureFloor.Blit();
    r.floor = blit + captureFloor.Write(dir + L"\\floor.bin");
    Sleep(static_cast<DWORD>(ShortDelay));
    const double quietBlit = captureFloor.Blit();
    r.quietFloor = quietBlit + captureFloor.Write(dir + L"\\floor.bin");
    const bool back = VisibleWindowOf(p.pi.dwProcessId, main) != nullptr;
    r.untilInputAgain = back ? UntilTakesInput(p) : 0;
    r.f12Again = back ? F12(p, dir) : 0;
    r.f12AgainAtOnce = VisibleWindowOf(p.pi.dwProcessId, main) ? F12(p, dir) : 0;
    Stop(p);
    TRun q = Start(program, dir, main);
    r.ours[0] = p.shownAfter;
    r.ours[1] = q.shownAfter;
    r.f12AtOnce = F12(q, dir);
    Stop(q);
    const auto fresh = FreshFloor(dir);
    r.freshFirst = fresh.first;
    r.freshNext = fresh.second;
    if (i > 0) rounds.push_back(r);
  }
  RemoveDirectoryW(dir.c_str());

  auto sum = [](const double(&two)[2]) { return two[0] + two[1]; };
  auto starts = [&](auto member) -> std::optional<double> {
    std::vector<double> v;
    for (const TRound& r : rounds)
      for (double shown : r.*member)
        if (shown > 0) v.push_back(shown);
    if (v.empty()) return std::nullopt;
    return Median(v);
  };
  const auto allShown = [](const TRound& r) {
    return std::ranges::all_of(r.ours, [](double t) { return t > 0; }) &&
           std::ranges::all_of(r.bare, [](double t) { return t > 0; }) &&
           std::ranges::all_of(r.themed, [](double t) { return t > 0; });
  };
  const auto gave = [](double TRound::*key) { return [key](const TRound& r) { return r.*key > 0; }; };
  const auto figure = [](double TRound::*key) { return [key](const TRound& r) { return r.*key; }; };
  std::printf("rounds %d\n", runs);
  Key("start_program_ms", starts(&TRound::ours));
  Key("start_bare_ms", starts(&TRound::bare));
  Key("start_themed_ms", starts(&TRound::themed));
  // Each round's two starts of the program against the floors' two of the same round.
  Key("start_paired_bare", MedianOf(
                               rounds, [&](const TRound& r) { return sum(r.ours) / sum(r.bare); }, allShown));
  Key("start_paired_themed", MedianOf(
                                 rounds, [&](const TRound& r) { return sum(r.ours) / sum(r.themed); }, allShown));
  Key("input_ready_ms", MedianOf(rounds, figure(&TRound::untilInput)));
  Key("input_ready_again_ms", MedianOf(rounds, figure(&TRound::untilInputAgain), gave(&TRound::f12Again)));
  std::printf("short_delay_ms %.2f\n", ShortDelay);
  Key("f12_first_ms", MedianOf(rounds, figure(&TRound::f12), gave(&TRound::f12)));
  Key("f12_next_ms", MedianOf(rounds, figure(&TRound::f12Again), gave(&TRound::f12Again)));
  std::printf("f12_missed %d\n", static_cast<int>(std::count_if(rounds.begin(), rounds.end(), [](const TRound& r) {
                return r.f12 == 0 || r.f12Again == 0;
              })));
  Key("fresh_floor_first_ms", MedianOf(rounds, figure(&TRound::freshFirst), gave(&TRound::freshFirst)));
  Key("fresh_floor_next_ms", MedianOf(rounds, figure(&TRound::freshNext), gave(&TRound::freshNext)));
  // Reported: each key's work against the floors of its own round.
  Key("f12_first_over_fresh_paired", MedianOf(rounds, [](const TRound& r) { return WorkOver(r.f12, r.freshFirst); }));
  Key("f12_next_over_fresh_paired",
      MedianOf(rounds, [](const TRound& r) { return WorkOver(r.f12Again, r.freshNext); }));
  Key("session_floor_ms", MedianOf(rounds, figure(&TRound::floor)));
  Key("session_quiet_floor_ms", MedianOf(rounds, figure(&TRound::quietFloor)));
  Key("f12_first_over_session_quiet_paired",
      MedianOf(rounds, [](const TRound& r) { return WorkOver(r.f12, r.quietFloor); }));
  Key("f12_next_over_session_quiet_paired",
      MedianOf(rounds, [](const TRound& r) { return WorkOver(r.f12Again, r.quietFloor); }));
  Key("f12_at_once_ms", MedianOf(rounds, figure(&TRound::f12AtOnce), gave(&TRound::f12AtOnce)));
  Key("f12_at_once_again_ms", MedianOf(rounds, figure(&TRound::f12AgainAtOnce), gave(&TRound::f12AgainAtOnce)));
  return 0;
}
