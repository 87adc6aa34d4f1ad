// What a process tells assistive technology, heard as a screen reader hears it: from a process of
// its own, through an out-of-context event hook.
//   winevent-listener PID FILE
// writes "ready" to FILE once the hook is set, then a line for each object event of process PID:
// "EVENT WINDOW OBJECT CHILD" (the event and the window in hexadecimal, the others in decimal).
// It runs until it is ended, or for two minutes at most.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HANDLE file = INVALID_HANDLE_VALUE;

void Write(const char* line) {
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
}

void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  char line[96];
  std::snprintf(line, sizeof line, "%lx %llx %ld %ld\n", static_cast<unsigned long>(event),
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)), static_cast<long>(object),
                static_cast<long>(child));
  Write(line);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: winevent-listener PID FILE\n");
    return 2;
  }
  const auto process = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  file = CreateFileA(argv[2], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "winevent-listener: cannot write %s: error %lu\n", argv[2], GetLastError());
    return 1;
  }
  // The events come as messages to this thread: its queue is made first (as PostThreadMessage's
  // documentation has it, by a call of PeekMessage), so that none sent before the loop is lost.
  MSG message;
  PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_END, nullptr, &Heard, process, 0, WINEVENT_OUTOFCONTEXT);
  if (!hook) {
    std::fprintf(stderr, "winevent-listener: no hook: error %lu\n", GetLastError());
    return 1;
  }
  Write("ready\n");
  SetTimer(nullptr, 0, 120000, nullptr);
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) break;
    DispatchMessageA(&message);
  }
  UnhookWinEvent(hook);
  CloseHandle(file);
  return 0;
}
