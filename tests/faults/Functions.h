/*
 * Drives the fault library from one X-macro table: code that includes it defines X with three
 * parameters and expands KDL_FAULT_FUNCTIONS(X), so one row supplies a function's name, its error
 * and a callable that stands in for the failing call. The callable receives the real function
 * first and the call's own arguments after it, and its result is what the caller sees. Most rows
 * build it with one of the two helper macros; a row writes its own lambda where outputs must be
 * cleared, errno set or an argument looked at. In such a lambda, a comma outside parentheses would
 * split the macro argument, since braces do not protect it.
 */
#pragma once

// The functions the fault library can make fail, and how each fails: the last error it sets (0:
// none, for functions whose failure sets none) and what the failing call does, given the real
// function and the call's arguments: it fills the outputs a failed call fills and returns the
// failure value. The values are those of each function's reference page.
//
// A few release functions (CloseHandle, DeleteObject, DeleteDC, DestroyIcon, ReleaseDC) release
// and then report the failure: a network share reports a write error at the close, after the
// handle is gone; a release that fails without releasing leaks by itself, whatever the program
// does, and would hide the leaks the sweep looks for.
//
// Functions that cannot fail or whose failure means nothing to a caller (GetTickCount64,
// DispatchMessageW, ...) are not listed; nor are variadic ones (wsprintfW). ShowWindow answers a
// window's previous state, not success, and a hide may still not take (the window stays where a
// capture would show it): its failure is a hide that leaves the window as it was; any other
// command is carried out.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>

// The generic parameter pack takes the real function and arguments of any number and type and
// ignores them all, so the real function is not called and one macro fits every signature. The
// lambda's return type is deduced from `value`, which is why rows pass typed zeros: HDC{} yields
// an HDC, where nullptr would yield std::nullptr_t and a plain 0 an int. FALSE is an int too,
// which is what BOOL is. As nothing is captured, `value` cannot name a local variable. Outputs
// stay as the caller left them, so a function whose failure must clear one needs its own lambda.
#define KDL_FAULT_RETURN(value) [](auto&&...) { return value; }
// Here the real function has a parameter of its own, apart from the pack, so that it can be called
// with the caller's arguments: for ReleaseDC(window, dc) the pack holds two values, the real call
// gets both, and 0 is returned. The arguments are copied, which is enough for the handles these
// rows pass. The real result is dropped, so the caller gets `value` whether or not the release
// worked. The real call may itself change the last error, so the row's error holds only if it is
// set after this lambda returns. Use it only where one call ends ownership; a caller that repeats
// the release would act on a handle already gone.
#define KDL_FAULT_RELEASE_THEN(value) \
  [](auto real, auto... a) {          \
    real(a...);                       \
    return value;                     \
  }

// X(function, last error, failing call)
#define KDL_FAULT_FUNCTIONS(X)                                                                                         \
  /* KERNEL32 */                                                                                                       \
  X(CloseHandle, ERROR_NETNAME_DELETED, KDL_FAULT_RELEASE_THEN(FALSE))                                                 \
  X(CreateFileW, ERROR_ACCESS_DENIED, KDL_FAULT_RETURN(INVALID_HANDLE_VALUE))                                          \
  X(DeleteFileW, ERROR_ACCESS_DENIED, KDL_FAULT_RETURN(FALSE))                                                         \
  X(SetFileInformationByHandle, ERROR_ACCESS_DENIED, KDL_FAULT_RETURN(FALSE))                                          \
  X(WriteFile, ERROR_DISK_FULL, [](auto, HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {                      \
    if (written) *written = 0;                                                                                         \
    return FALSE;                                                                                                      \
  })                                                                                                                   \
  X(FindResourceW, ERROR_RESOURCE_TYPE_NOT_FOUND, KDL_FAULT_RETURN(HRSRC{}))                                           \
  X(LoadResource, ERROR_RESOURCE_DATA_NOT_FOUND, KDL_FAULT_RETURN(HGLOBAL{}))                                          \
  X(LockResource, ERROR_RESOURCE_DATA_NOT_FOUND, KDL_FAULT_RETURN(LPVOID{}))                                           \
  X(SizeofResource, ERROR_RESOURCE_DATA_NOT_FOUND, KDL_FAULT_RETURN(DWORD{0}))                                         \
  X(FormatMessageW, ERROR_MR_MID_NOT_FOUND, [](auto, DWORD flags, LPCVOID, DWORD, DWORD, LPWSTR buffer, DWORD, auto) { \
    if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) && buffer) *reinterpret_cast<LPWSTR*>(buffer) = nullptr;              \
    return DWORD{0};                                                                                                   \
  })                                                                                                                   \
  X(GetDateFormatW, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(0))                                                      \
  X(GetLocaleInfoW, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(0))                                                      \
  X(LCMapStringW, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(0))                                                        \
  X(LCMapStringEx, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(0))                                                       \
  X(SetThreadLocale, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(FALSE))                                                 \
  X(GetFullPathNameW, ERROR_INVALID_NAME, KDL_FAULT_RETURN(DWORD{0}))                                                  \
  X(GetModuleFileNameW, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(DWORD{0}))                                           \
  X(GetModuleHandleW, ERROR_MOD_NOT_FOUND, KDL_FAULT_RETURN(HMODULE{}))                                                \
  X(LoadLibraryW, ERROR_MOD_NOT_FOUND, KDL_FAULT_RETURN(HMODULE{}))                                                    \
  X(GetSystemDirectoryW, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(UINT{0}))                                           \
  X(SetDefaultDllDirectories, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(FALSE))                                        \
  X(SetDllDirectoryW, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(FALSE))                                                \
  X(MultiByteToWideChar, ERROR_NO_UNICODE_TRANSLATION, KDL_FAULT_RETURN(0))                                            \
  X(WideCharToMultiByte, ERROR_INSUFFICIENT_BUFFER, KDL_FAULT_RETURN(0))                                               \
  /* GDI32 */                                                                                                          \
  X(BitBlt, ERROR_INVALID_HANDLE, KDL_FAULT_RETURN(FALSE))                                                             \
  X(StretchBlt, ERROR_ACCESS_DENIED, KDL_FAULT_RETURN(FALSE))                                                          \
  X(CreateCompatibleBitmap, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(HBITMAP{}))                                      \
  X(CreateCompatibleDC, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(HDC{}))                                              \
  X(CreateDIBSection, ERROR_NOT_ENOUGH_MEMORY, [](auto, HDC, const BITMAPINFO*, UINT, void** bits, HANDLE, DWORD) {    \
    if (bits) *bits = nullptr;                                                                                         \
    return HBITMAP{};                                                                                                  \
  })                                                                                                                   \
  X(CreateFontIndirectW, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(HFONT{}))                                           \
  X(CreateFontW, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(HFONT{}))                                                   \
  X(CreateSolidBrush, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(HBRUSH{}))                                             \
  X(DeleteDC, ERROR_INVALID_HANDLE, KDL_FAULT_RELEASE_THEN(FALSE))                                                     \
  X(DeleteObject, ERROR_INVALID_HANDLE, KDL_FAULT_RELEASE_THEN(FALSE))                                                 \
  X(GdiAlphaBlend, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(FALSE))                                                   \
  X(GdiFlush, ERROR_INVALID_HANDLE, KDL_FAULT_RETURN(FALSE))                                                           \
  X(GetDeviceCaps, 0, KDL_FAULT_RETURN(0))                                                                             \
  X(GetDIBColorTable, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(UINT{0}))                                              \
  X(GetDIBits, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(0))                                                           \
  X(IntersectClipRect, ERROR_INVALID_HANDLE, KDL_FAULT_RETURN(ERROR))                                                  \
  X(RestoreDC, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(FALSE))                                                       \
  X(SaveDC, ERROR_INVALID_HANDLE, KDL_FAULT_RETURN(0))                                                                 \
  X(SelectObject, ERROR_INVALID_HANDLE, KDL_FAULT_RETURN(HGDIOBJ{}))                                                   \
  X(SetBkColor, ERROR_INVALID_HANDLE, KDL_FAULT_RETURN(CLR_INVALID))                                                   \
  X(SetBkMode, ERROR_INVALID_HANDLE, KDL_FAULT_RETURN(0))                                                              \
  X(SetBrushOrgEx, ERROR_INVALID_HANDLE, KDL_FAULT_RETURN(FALSE))                                                      \
  X(SetStretchBltMode, ERROR_INVALID_HANDLE, KDL_FAULT_RETURN(0))                                                      \
  X(SetTextColor, ERROR_INVALID_HANDLE, KDL_FAULT_RETURN(CLR_INVALID))                                                 \
  /* USER32 */                                                                                                         \
  X(AdjustWindowRectEx, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(FALSE))                                              \
  X(AdjustWindowRectExForDpi, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(FALSE))                                        \
  X(BeginPaint, ERROR_INVALID_HANDLE, KDL_FAULT_RETURN(HDC{}))                                                         \
  X(BringWindowToTop, ERROR_ACCESS_DENIED, KDL_FAULT_RETURN(FALSE))                                                    \
  X(CreateIconIndirect, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(HICON{}))                                            \
  X(CreateWindowExW, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(HWND{}))                                                \
  X(DestroyIcon, ERROR_INVALID_CURSOR_HANDLE, KDL_FAULT_RELEASE_THEN(FALSE))                                           \
  X(DestroyWindow, ERROR_ACCESS_DENIED, KDL_FAULT_RETURN(FALSE))                                                       \
  X(DrawIconEx, ERROR_INVALID_CURSOR_HANDLE, KDL_FAULT_RETURN(FALSE))                                                  \
  X(DrawTextW, ERROR_INVALID_HANDLE, KDL_FAULT_RETURN(0))                                                              \
  X(FillRect, ERROR_INVALID_HANDLE, KDL_FAULT_RETURN(0))                                                               \
  X(GetClientRect, ERROR_INVALID_WINDOW_HANDLE, KDL_FAULT_RETURN(FALSE))                                               \
  X(GetCursorPos, ERROR_ACCESS_DENIED, KDL_FAULT_RETURN(FALSE))                                                        \
  X(GetDC, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(HDC{}))                                                           \
  X(GetDpiForWindow, ERROR_INVALID_WINDOW_HANDLE, KDL_FAULT_RETURN(UINT{0}))                                           \
  X(GetIconInfo, ERROR_INVALID_CURSOR_HANDLE, KDL_FAULT_RETURN(FALSE))                                                 \
  X(GetMessageW, ERROR_INVALID_WINDOW_HANDLE, KDL_FAULT_RETURN(-1))                                                    \
  X(GetMonitorInfoW, ERROR_INVALID_MONITOR_HANDLE, KDL_FAULT_RETURN(FALSE))                                            \
  X(GetSystemMetrics, 0, KDL_FAULT_RETURN(0))                                                                          \
  X(GetSystemMetricsForDpi, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(0))                                              \
  X(GetWindowLongPtrW, ERROR_INVALID_WINDOW_HANDLE, KDL_FAULT_RETURN(LONG_PTR{0}))                                     \
  X(GetWindowRect, ERROR_INVALID_WINDOW_HANDLE, KDL_FAULT_RETURN(FALSE))                                               \
  X(GetWindowTextLengthW, ERROR_INVALID_WINDOW_HANDLE, KDL_FAULT_RETURN(0))                                            \
  X(GetWindowTextW, ERROR_INVALID_WINDOW_HANDLE, [](auto, HWND, LPWSTR text, int size) {                               \
    if (text && size > 0) text[0] = L'\0';                                                                             \
    return 0;                                                                                                          \
  })                                                                                                                   \
  X(InvalidateRect, ERROR_INVALID_WINDOW_HANDLE, KDL_FAULT_RETURN(FALSE))                                              \
  X(KillTimer, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(FALSE))                                                       \
  X(LoadCursorW, ERROR_RESOURCE_NAME_NOT_FOUND, KDL_FAULT_RETURN(HCURSOR{}))                                           \
  X(LoadIconW, ERROR_RESOURCE_NAME_NOT_FOUND, KDL_FAULT_RETURN(HICON{}))                                               \
  X(LoadImageW, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(HANDLE{}))                                                   \
  X(MessageBoxW, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(0))                                                         \
  X(MoveWindow, ERROR_INVALID_WINDOW_HANDLE, KDL_FAULT_RETURN(FALSE))                                                  \
  X(PostMessageW, ERROR_NOT_ENOUGH_QUOTA, KDL_FAULT_RETURN(FALSE))                                                     \
  X(RedrawWindow, ERROR_INVALID_WINDOW_HANDLE, KDL_FAULT_RETURN(FALSE))                                                \
  X(RegisterClassExW, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(ATOM{0}))                                              \
  X(RegisterWindowMessageW, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(UINT{0}))                                        \
  X(ReleaseCapture, ERROR_ACCESS_DENIED, KDL_FAULT_RETURN(FALSE))                                                      \
  X(ReleaseDC, 0, KDL_FAULT_RELEASE_THEN(0))                                                                           \
  X(ScreenToClient, ERROR_INVALID_WINDOW_HANDLE, KDL_FAULT_RETURN(FALSE))                                              \
  X(SendMessageTimeoutW, ERROR_TIMEOUT, [](auto, HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR result) {          \
    if (result) *result = 0;                                                                                           \
    return LRESULT{0};                                                                                                 \
  })                                                                                                                   \
  X(SetFocus, ERROR_ACCESS_DENIED, KDL_FAULT_RETURN(HWND{}))                                                           \
  X(SetForegroundWindow, ERROR_ACCESS_DENIED, KDL_FAULT_RETURN(FALSE))                                                 \
  X(SetThreadDpiAwarenessContext, ERROR_INVALID_PARAMETER, KDL_FAULT_RETURN(DPI_AWARENESS_CONTEXT{}))                  \
  X(SetTimer, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(UINT_PTR{0}))                                                  \
  X(SetUserObjectInformationW, ERROR_ACCESS_DENIED, KDL_FAULT_RETURN(FALSE))                                           \
  X(SetWindowLongPtrW, ERROR_INVALID_WINDOW_HANDLE, KDL_FAULT_RETURN(LONG_PTR{0}))                                     \
  X(SetWindowPos, ERROR_INVALID_WINDOW_HANDLE, KDL_FAULT_RETURN(FALSE))                                                \
  X(ShowWindow, 0, [](auto real, HWND window, int command) {                                                           \
    return command == SW_HIDE ? IsWindowVisible(window) : real(window, command);                                       \
  })                                                                                                                   \
  X(SetWindowTextW, ERROR_INVALID_WINDOW_HANDLE, KDL_FAULT_RETURN(FALSE))                                              \
  X(UpdateWindow, ERROR_INVALID_WINDOW_HANDLE, KDL_FAULT_RETURN(FALSE))                                                \
  /* looked up at run time */                                                                                          \
  X(Shell_NotifyIconW, ERROR_TIMEOUT, KDL_FAULT_RETURN(FALSE))                                                         \
  X(ShellExecuteW, ERROR_NO_ASSOCIATION,                                                                               \
    KDL_FAULT_RETURN(reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_NOASSOC))))                               \
  X(CoInitializeEx, 0, KDL_FAULT_RETURN(HRESULT{E_OUTOFMEMORY}))                                                       \
  X(SetWindowSubclass, ERROR_NOT_ENOUGH_MEMORY, KDL_FAULT_RETURN(FALSE))                                               \
  /* the C run time: libstdc++'s operator new, libpng, libjpeg and zlib allocate through these */                      \
  X(malloc, 0, [](auto, auto&&...) {                                                                                   \
    errno = ENOMEM;                                                                                                    \
    return static_cast<void*>(nullptr);                                                                                \
  })                                                                                                                   \
  X(calloc, 0, [](auto, auto&&...) {                                                                                   \
    errno = ENOMEM;                                                                                                    \
    return static_cast<void*>(nullptr);                                                                                \
  })                                                                                                                   \
  X(realloc, 0, [](auto, auto&&...) {                                                                                  \
    errno = ENOMEM;                                                                                                    \
    return static_cast<void*>(nullptr);                                                                                \
  })
