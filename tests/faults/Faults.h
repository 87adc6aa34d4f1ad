#pragma once

// Makes the system calls of one module fail on demand: its import address table is patched so
// that its own calls to the functions of the table (Functions.h) go through wrappers, which pass
// each call on or make it fail with that function's failure value, last error and outputs. The
// calls that the system DLLs make for themselves are untouched. Functions the module looks up
// with GetProcAddress are covered too: GetProcAddress hands out the wrapper of a known function.
//
// A fault is chosen by function, call site (the return address, as an offset into the patched
// module, so that it holds across runs of a relocated image) and number, counted from a landmark
// call, so that the calls of paints and timer ticks before it do not shift the count.
//
// Used two ways: linked into a test executable that patches itself (Install(nullptr)), and as
// faults.dll, injected into the real program by faults-launch.exe (FaultsDll.cpp).

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace faults {

enum class TMode { Once, Lasting };

// A call: the `number`th call of `function` (from `site` only, unless it is 0), counted from the
// landmark (or from Install when there is none). The landmark's own call is the first counted, so
// that the landmark itself can be made to fail.
struct TCall {
  std::string function;
  std::uintptr_t site = 0;
  unsigned number = 1;
};

// One patched call after the landmark, as record mode keeps it.
struct TRecord {
  std::string function;
  std::uintptr_t site = 0;  // offset into the patched module; an absolute address outside it
  unsigned number = 0;      // of this function, from the landmark
  unsigned numberAtSite = 0;
  std::int64_t result = 0;         // the value returned, as an integer
  bool failed = false;             // made to fail
  std::uintptr_t callers[3] = {};  // the next return addresses up the stack, as `site`
};

// Patches the import table of `module` (null: the executable). Calls made before are not seen.
void Install(HMODULE module = nullptr);
// Puts the original functions back into the import table.
void Uninstall();

// Clears the landmark, the fault, the records and every count.
void Reset();
void SetLandmark(const TCall& landmark);
bool LandmarkPassed();
// The fault: SetFault replaces every fault set, AddFault adds one (a call may fail only after
// another failed: WriteFile for good, then DeleteFileW). A fault `afterPrevious` counts its calls
// only from the first failure of the one added before it on (that failing call not counted): a
// second failure in what the first one set going, however many calls came before the first.
void SetFault(const TCall& call, TMode mode);
void AddFault(const TCall& call, TMode mode, bool afterPrevious = false);
void ClearFault();

// Record mode: every patched call after the landmark is kept (and handed to the sink, if any).
void SetRecording(bool on);
std::vector<TRecord> Records();
using TSink = void (*)(const TRecord&);
void SetSink(TSink sink);

// How many calls were made to fail since the fault was set.
unsigned Failures();

// The names of the functions the library knows, and the last error that each failure sets.
std::vector<std::string> Functions();
bool Knows(const std::string& function);
DWORD FailureError(const std::string& function);

// The patched module's base address, for naming a site (base + site is the address in the image
// as loaded; the image's preferred base + site is the one its debug information names).
std::uintptr_t ModuleBase();

}  // namespace faults
