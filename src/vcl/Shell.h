#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleacc.h>
#include <shellapi.h>

#include <string>

namespace vcl {

// A function of a system DLL, looked up by name: for functions that not every Windows has, and for
// DLLs the program needs only later, or never in a run (the shell, COM), whose loading would
// otherwise come before the first window. The DLL comes from the system folder only. Null when the
// DLL or the function is not there, with the system's reason as the last error; nothing is kept,
// so a DLL that failed to load is tried again at the next call.
FARPROC SystemProcedure(const wchar_t* dll, const char* name) noexcept;

template <typename F>
F SystemFunction(const wchar_t* dll, const char* name) noexcept {
  // Through void(*)(): the one cast from FARPROC that -Wcast-function-type accepts.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(SystemProcedure(dll, name)));
}

// The accessibility library's functions, and oleaut32's for the texts it hands out: not among the
// program's imports, they are looked up at the first question of a client, so that a run without
// one neither loads them nor starts slower. Kept once all are found; null while one is missing, and
// tried again at the next question, so that a passing failure does not leave the windows
// unreadable for the rest of the run.
struct TAccessibilityLibrary {
  decltype(&LresultFromObject) lresultFromObject;
  decltype(&CreateStdAccessibleObject) createStdAccessibleObject;
  decltype(&SysAllocString) sysAllocString;
};
const TAccessibilityLibrary* AccessibilityLibrary() noexcept;

// Shell_NotifyIconW; FALSE where the shell cannot be had.
BOOL ShellNotifyIcon(DWORD message, NOTIFYICONDATAW* data);

// The message the shell sends every top-level window when it starts anew, and at a change of dpi:
// "TaskbarCreated", registered for the session; 0, which is no message, when the system refuses.
UINT TaskbarCreatedMessage() noexcept;

// ShellExecuteW with the verb "open", no parameters, no folder and SW_SHOW: the user's default
// program for `address` opens it, and the call does not wait for it. Its answer is not looked at;
// a shell that cannot be loaded raises EOutOfResources with the system's reason.
void ShellOpen(HWND owner, const std::u16string& address);

// The calling thread in a COM apartment for as long as the owner lives: CoInitializeEx, matched by
// CoUninitialize only when it succeeded (S_OK, or S_FALSE for a thread already in that apartment),
// since each successful call needs its own and a refused one must have none.
class TComApartment {
public:
  explicit TComApartment(DWORD model);
  TComApartment(const TComApartment&) = delete;
  TComApartment& operator=(const TComApartment&) = delete;
  ~TComApartment();
  HRESULT Result() const noexcept { return result_; }

private:
  HRESULT result_;
};

}  // namespace vcl
