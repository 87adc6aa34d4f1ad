// faults-launch.exe CONFIG PROGRAM [ARGS...]: starts PROGRAM with faults.dll (beside this
// launcher) loaded before any of the program's own code runs, and ends with its exit code. CONFIG
// (a Windows path, or - for none) reaches the library as KDL_FAULTS.
//
// How the library gets in first: the program is created suspended and LoadLibraryW is queued as
// an APC to its main thread. Windows' loader delivers the APCs queued before a thread's start at
// the end of its initialisation of the process (after the imports and the DLLs' DllMain, before
// the entry point); Wine 8's does the same (its LdrInitializeThunk calls NtTestAlert). So the
// library patches the import table before the program's C run time, its static initialisers and
// wWinMain run. Checked under this Wine with faults_static_fixture, whose static initialiser's
// call fails ("5 2"). KDL_FAULTS_INJECT=thread loads it from a thread of ours instead, started in
// the suspended process and waited for before the main thread resumes: the first thread to run
// does the process's initialisation, on both systems; it works under Wine 8 too, and tells when
// the DLL did not load (with an APC a DLL that cannot load fails silently: the library's log then
// has no "base" line).

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

int Fail(const wchar_t* what) {
  fwprintf(stderr, L"faults-launch: %ls (error %lu)\n", what, GetLastError());
  return 125;
}

}  // namespace

int wmain() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 3) {
    fwprintf(stderr, L"usage: faults-launch CONFIG PROGRAM [ARGS...]\n");
    return 125;
  }
  if (wcscmp(argv[1], L"-") != 0) SetEnvironmentVariableW(L"KDL_FAULTS", argv[1]);
  std::wstring commandLine;
  for (int i = 2; i < argc; ++i) commandLine += (i > 2 ? L" " : L"") + Quoted(argv[i]);

  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dll(self, n);
  dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"faults.dll";

  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(argv[2], commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si,
                      &pi))
    return Fail(L"cannot start the program");

  const SIZE_T bytes = (dll.size() + 1) * sizeof(wchar_t);
  void* remote = VirtualAllocEx(pi.hProcess, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote || !WriteProcessMemory(pi.hProcess, remote, dll.c_str(), bytes, nullptr)) {
    TerminateProcess(pi.hProcess, 125);
    return Fail(L"cannot write into the program");
  }
  // kernel32 sits at the same address in every process of a session.
  auto* load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));

  wchar_t how[16] = L"";
  GetEnvironmentVariableW(L"KDL_FAULTS_INJECT", how, 16);
  if (wcscmp(how, L"thread") != 0) {
    if (!QueueUserAPC(reinterpret_cast<PAPCFUNC>(reinterpret_cast<void (*)()>(load)), pi.hThread,
                      reinterpret_cast<ULONG_PTR>(remote))) {
      TerminateProcess(pi.hProcess, 125);
      return Fail(L"cannot queue the load");
    }
  } else {
    HANDLE thread = CreateRemoteThread(pi.hProcess, nullptr, 0, load, remote, 0, nullptr);
    if (!thread) {
      TerminateProcess(pi.hProcess, 125);
      return Fail(L"cannot start the loading thread");
    }
    WaitForSingleObject(thread, INFINITE);
    DWORD loaded = 0;
    GetExitCodeThread(thread, &loaded);
    CloseHandle(thread);
    if (!loaded) {
      TerminateProcess(pi.hProcess, 125);
      SetLastError(ERROR_MOD_NOT_FOUND);
      return Fail(L"faults.dll did not load into the program");
    }
  }
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 125;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}
