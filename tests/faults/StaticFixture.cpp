// A program whose static initialiser makes a patched call: faults-launch must have the library in
// before it runs. Prints the last error of that call (2 when it ran for real on a file that is not
// there, the fault's 5 when it was made to fail) and of the same call in wmain.

#include <windows.h>

#include <cstdio>

namespace {
const DWORD early = [] {
  DeleteFileW(L"Z:\\kdl-faults-no-such-file");
  return GetLastError();
}();
}  // namespace

int wmain() {
  DeleteFileW(L"Z:\\kdl-faults-no-such-file");
  std::printf("%lu %lu\n", early, GetLastError());
  return 0;
}
