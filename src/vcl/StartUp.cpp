#include "StartUp.h"

#include <windows.h>
#include <pthread.h>

#include <csignal>
#include <iterator>

#include "vcl/SysUtils.h"

namespace vcl {

namespace {

[[noreturn]] void FirstExceptionUnprepared() noexcept {
  ShowApplicationErrorBox("EOutOfMemory", L"Out of memory", reinterpret_cast<const void*>(&PrepareFirstException));
  ExitProcess(1);
}
void __cdecl AbortedInPreparation(int) { FirstExceptionUnprepared(); }
LONG CALLBACK CrashedInPreparation(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) FirstExceptionUnprepared();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

// The C++ run time makes its state for exceptions at a thread's first throw: the thread as the
// threads library knows it, and the exception globals in emulated thread-local storage, with
// allocations that it does not check (failing, they end the process with exit code 3, or crash
// it, and the error that was being thrown is never told). Made here, before the message loop, a
// later throw allocates only its exception, for which the run time keeps emergency memory. Failing
// here, it is a failure of start-up: the Application Error box, and exit code 1.
void PrepareFirstException() {
  const auto previous = std::signal(SIGABRT, &AbortedInPreparation);
  void* const crashes = AddVectoredExceptionHandler(1, &CrashedInPreparation);
  // Answers 0 when the threads library cannot take this thread; a throw would crash on it.
  const bool threadKnown = pthread_self() != 0;
  if (threadKnown) {
    try {
      throw rtl::EOutOfMemory(std::u16string());
    } catch (const rtl::Exception&) {
      // Thrown only for what its throw makes.
    }
  }
  if (crashes) RemoveVectoredExceptionHandler(crashes);
  std::signal(SIGABRT, previous == SIG_ERR ? SIG_DFL : previous);
  if (!threadKnown) FirstExceptionUnprepared();
  rtl::PrepareOutOfMemory();
}

void ShowApplicationErrorBox(const char* className, const wchar_t* message, const void* address) noexcept {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  path[n < MAX_PATH ? n : MAX_PATH - 1] = L'\0';
  const wchar_t* module = path;
  for (const wchar_t* c = path; *c; ++c)
    if (*c == L'\\' || *c == L'/') module = c + 1;
  wchar_t text[2048];
  const int head = wsprintfW(text, L"Exception %S in module %s at %p.\n", className, module, address);
  std::size_t at = head > 0 ? static_cast<std::size_t>(head) : 0;
  for (const wchar_t* c = message; *c && at + 2 < std::size(text); ++c) text[at++] = *c;
  // Unlike the error box, this box ends the message with "." unless it has one already.
  if (at == 0 || text[at - 1] != L'.') text[at++] = L'.';
  text[at] = L'\0';
  MessageBoxW(nullptr, text, L"Application Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

void ShowApplicationError(const rtl::Exception& e, const void* address) {
  ShowApplicationErrorBox(e.ClassName(), W(e.Message()), address);
}

int RunStartUp(std::initializer_list<TStartUpStep> steps) noexcept {
  for (TStartUpStep step : steps) {
    try {
      step();
    } catch (...) {
      try {
        rtl::HandleCurrentException(
            [step](const rtl::Exception& e) { ShowApplicationError(e, reinterpret_cast<const void*>(step)); });
      } catch (...) {
        // No memory even for the box: the exit code still tells.
      }
      return 1;
    }
  }
  return 0;
}

}  // namespace vcl
