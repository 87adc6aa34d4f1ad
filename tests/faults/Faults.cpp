#include "Faults.h"

#include <cstring>
#include <map>
#include <type_traits>
#include <utility>

#include "Functions.h"

// decltype(&::malloc) and the like carry attributes (malloc, format) that a template argument
// drops; the wrappers need only the signature.
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace faults {
namespace {

// One index serves the wrappers, the entries table and the counters. GetProcAddress stands last
// because its wrapper is written by hand, so a smaller index always means a generated wrapper.
enum : std::size_t {
#define KDL_FAULT_INDEX(name, error, fail) k_##name,
  KDL_FAULT_FUNCTIONS(KDL_FAULT_INDEX)
#undef KDL_FAULT_INDEX
      k_GetProcAddress,
  kCount
};

// What a failing call does, chosen at compile time: the last error it leaves and the function that
// yields its result.
template <std::size_t I>
struct TFailure;
#define KDL_FAULT_FAILURE(name, error, fail) \
  template <>                                \
  struct TFailure<k_##name> {                \
    static constexpr DWORD Error = error;    \
    static constexpr auto Call = fail;       \
  };
KDL_FAULT_FUNCTIONS(KDL_FAULT_FAILURE)
#undef KDL_FAULT_FAILURE

struct TState {
  TCall landmark;
  std::size_t landmarkFunction = kCount;  // kCount: none, counting from Install
  unsigned landmarkCalls = 0;
  // True once the landmark's call has come, or from the start when there is none. Until then no
  // call is counted, failed or recorded.
  bool passed = true;
  // Each rule counts only the calls that match it, from the time it is armed.
  struct TRule {
    TCall call;
    std::size_t function;
    TMode mode;
    bool afterPrevious = false;
    unsigned calls = 0;
    bool failed = false;
  };
  std::vector<TRule> rules;
  unsigned failures = 0;
  bool recording = false;
  TSink sink = nullptr;
  unsigned calls[kCount] = {};
  // Calls per function and site, counted only while recording.
  std::map<std::pair<std::size_t, std::uintptr_t>, unsigned> callsAtSite;
  std::vector<TRecord> records;
};

// Everything below is reached from inside the wrappers. The library's own allocations and calls
// (in a test executable, they go through the same import table) pass straight through: a thread
// that is inside the library is marked in a TLS slot. Not thread_local: mingw's emulated TLS
// allocates with malloc on a thread's first use, which would come back here.
CRITICAL_SECTION lock;
DWORD insideSlot = TLS_OUT_OF_INDEXES;
TState* state = nullptr;
volatile bool ready = false;
HMODULE patched = nullptr;
std::uintptr_t base = 0;
std::uintptr_t size = 0;

// TlsGetValue clears the last error when it succeeds, so the wrappers save that before they ask.
bool Inside() { return TlsGetValue(insideSlot) != nullptr; }

// Holds the lock and marks the thread. It must not be nested: the inner destructor would clear the
// mark while the outer one still relies on it.
class TInside {
public:
  TInside() {
    EnterCriticalSection(&lock);
    TlsSetValue(insideSlot, reinterpret_cast<void*>(1));
  }
  ~TInside() {
    TlsSetValue(insideSlot, nullptr);
    LeaveCriticalSection(&lock);
  }
  TInside(const TInside&) = delete;
  TInside& operator=(const TInside&) = delete;
};

// An address in the patched module becomes an offset from its base, which stays the same wherever
// the module is loaded; an address elsewhere is kept whole.
std::uintptr_t Site(std::uintptr_t address) {
  return address >= base && address - base < size ? address - base : address;
}

bool Matches(const TCall& call, std::uintptr_t site) { return call.site == 0 || call.site == site; }

// Whether this call fails; counts it. The landmark's call is the first one counted.
bool Decide(std::size_t function, std::uintptr_t site) {
  TState& s = *state;
  if (!s.passed) {
    // The count goes up only when function and site both match, as the tests run left to right.
    // With number 3, the first two matching calls return here and the third goes on to be counted
    // below.
    if (function != s.landmarkFunction || !Matches(s.landmark, site) || ++s.landmarkCalls != s.landmark.number)
      return false;
    s.passed = true;
    if (s.sink) s.sink(TRecord{s.landmark.function, site, 0, 0, 0, false, {}});
  }
  ++s.calls[function];
  bool fail = false;
  // Whether the rule before has failed, as it stood before this call.
  bool previousFailed = false;
  for (TState::TRule& r : s.rules) {
    const bool armed = !r.afterPrevious || previousFailed;
    // Read before this call can change it: the call that makes one rule fail is not yet counted by
    // a rule waiting on it.
    previousFailed = r.failed;
    if (!armed || function != r.function || !Matches(r.call, site)) continue;
    ++r.calls;
    // With number 2, Once fails the second matching call only; Lasting fails the second and all
    // that follow.
    const bool now = r.calls == r.call.number || (r.mode == TMode::Lasting && r.calls > r.call.number);
    r.failed = r.failed || now;
    fail = fail || now;
  }
  if (fail) ++s.failures;
  return fail;
}

const char* Name(std::size_t function);

void Done(std::size_t function, std::uintptr_t site, std::int64_t result, bool failed) {
  TState& s = *state;
  // Without recording, only failures go further, and then only a sink receives them.
  if (!s.passed || (!s.recording && !failed)) return;
  TRecord r;
  r.function = Name(function);
  r.site = site;
  r.number = s.calls[function];
  r.numberAtSite = s.recording ? ++s.callsAtSite[{function, site}] : 0;
  r.result = result;
  r.failed = failed;
  if (s.recording) {
    // The frames above the call site name the caller of an allocation, whose own site is only
    // operator new or a library's allocator.
    void* frames[12];
    const USHORT n = RtlCaptureStackBackTrace(0, 12, frames, nullptr);
    USHORT at = 0;
    while (at < n && Site(reinterpret_cast<std::uintptr_t>(frames[at])) != site) ++at;
    // With the call site at frame 2, the callers are frames 3, 4 and 5. When the site is not among
    // the frames, at equals n and none is filled in.
    for (int k = 0; k < 3 && at + 1 + k < n; ++k)
      r.callers[k] = Site(reinterpret_cast<std::uintptr_t>(frames[at + 1 + k]));
  }
  if (s.sink) s.sink(r);
  else if (s.recording) s.records.push_back(std::move(r));
}

template <typename R>
std::int64_t Bits(R r) {
  if constexpr (std::is_pointer_v<R>) return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(r));
  else return static_cast<std::int64_t>(r);
}

template <std::size_t I, typename F>
struct THook;

template <std::size_t I, typename R, typename... A>
struct THook<I, R (*)(A...)> {
  static inline R (*Real)(A...) = nullptr;

  // Not inlined into anything: its return address is the call site in the patched module.
  __attribute__((noinline)) static R Call(A... a) {
    const auto site = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    const DWORD before = GetLastError();
    // Before Install is done, after Uninstall, and within the library itself, the call goes
    // through uncounted.
    if (!ready || Inside()) {
      SetLastError(before);
      return Real(a...);
    }
    bool failed;
    {
      // The guard ends before the real function runs, so other threads are not held up by it and
      // wrapped calls made from within it are still seen.
      TInside inside;
      failed = Decide(I, Site(site));
    }
    DWORD after;
    R result = [&] {
      if (failed) {
        // An Error of 0 leaves the last error as the caller had it.
        after = TFailure<I>::Error ? TFailure<I>::Error : before;
        return static_cast<R>(TFailure<I>::Call(Real, a...));
      }
      SetLastError(before);
      R r = Real(a...);
      after = GetLastError();
      return r;
    }();
    {
      TInside inside;
      Done(I, Site(site), Bits(result), failed);
    }
    // Done and the guards may have changed the last error, so it is set again as the very last
    // step.
    SetLastError(after);
    return result;
  }
};

// noexcept is part of a function's type, so such functions need a match of their own; they share
// the wrapper above.
template <std::size_t I, typename R, typename... A>
struct THook<I, R (*)(A...) noexcept> : THook<I, R (*)(A...)> {};

struct TEntry {
  const char* name;
  DWORD error;
  void* wrapper;
  void** real;
};

FARPROC WINAPI HookGetProcAddress(HMODULE module, LPCSTR name);
FARPROC(WINAPI* RealGetProcAddress)(HMODULE, LPCSTR) = nullptr;

template <typename P>
void* Untyped(P p) {
  return reinterpret_cast<void*>(p);
}

// Filled from the same list as the enumeration, so a function's index is also its place here.
const TEntry entries[kCount] = {
#define KDL_FAULT_ENTRY(name, error, fail)                           \
  {#name, error, Untyped(&THook<k_##name, decltype(&::name)>::Call), \
   reinterpret_cast<void**>(&THook<k_##name, decltype(&::name)>::Real)},
    KDL_FAULT_FUNCTIONS(KDL_FAULT_ENTRY)
#undef KDL_FAULT_ENTRY
        {"GetProcAddress", ERROR_PROC_NOT_FOUND, Untyped(&HookGetProcAddress),
         reinterpret_cast<void**>(&RealGetProcAddress)},
};

const char* Name(std::size_t function) { return entries[function].name; }

// Gives kCount for an unknown name, which callers must check before they use it as an index.
std::size_t Find(const char* name) {
  for (std::size_t i = 0; i < kCount; ++i)
    if (std::strcmp(entries[i].name, name) == 0) return i;
  return kCount;
}

// Functions looked up at run time get the wrapper of a known function, whose original is the
// address looked up.
__attribute__((noinline)) FARPROC WINAPI HookGetProcAddress(HMODULE module, LPCSTR name) {
  const auto site = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  const DWORD before = GetLastError();
  if (!ready || Inside()) {
    SetLastError(before);
    return RealGetProcAddress(module, name);
  }
  bool failed;
  {
    TInside inside;
    failed = Decide(k_GetProcAddress, Site(site));
  }
  FARPROC result = nullptr;
  DWORD after = ERROR_PROC_NOT_FOUND;
  if (!failed) {
    SetLastError(before);
    result = RealGetProcAddress(module, name);
    after = GetLastError();
    // A name, not an ordinal (which is below 64K).
    if (result && reinterpret_cast<std::uintptr_t>(name) > 0xFFFF) {
      const std::size_t i = Find(name);
      // Leaves out unknown names and GetProcAddress itself, which are handed back as found.
      if (i < k_GetProcAddress) {
        // An original already known, from the import table or an earlier lookup, is kept.
        if (!*entries[i].real) *entries[i].real = Untyped(result);
        result = reinterpret_cast<FARPROC>(entries[i].wrapper);
      }
    }
  }
  {
    TInside inside;
    Done(k_GetProcAddress, Site(site), Bits(result), failed);
  }
  SetLastError(after);
  return result;
}

template <typename T>
T* At(std::uintptr_t rva) {
  return reinterpret_cast<T*>(base + rva);
}

// Walks the import table of the module at base and swaps the slots of known functions, to the
// wrappers or back to the originals.
void Patch(bool install) {
  const auto* dos = At<IMAGE_DOS_HEADER>(0);
  const auto* nt = At<IMAGE_NT_HEADERS>(dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!imports.VirtualAddress) return;
  for (auto* d = At<IMAGE_IMPORT_DESCRIPTOR>(imports.VirtualAddress); d->Name; ++d) {
    // The loader overwrites FirstThunk with addresses, so the names are read from
    // OriginalFirstThunk where there is one.
    auto* names = At<IMAGE_THUNK_DATA>(d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk);
    auto* slots = At<IMAGE_THUNK_DATA>(d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const std::size_t i =
          Find(reinterpret_cast<const char*>(At<IMAGE_IMPORT_BY_NAME>(names->u1.AddressOfData)->Name));
      if (i == kCount) continue;
      void** slot = reinterpret_cast<void**>(&slots->u1.Function);
      void* value;
      if (install) {
        // Already patched; taking this slot as the original would make the wrapper call itself.
        if (*slot == entries[i].wrapper) continue;
        if (!*entries[i].real) *entries[i].real = *slot;
        value = entries[i].wrapper;
      } else {
        if (*slot != entries[i].wrapper) continue;
        value = *entries[i].real;
      }
      DWORD protection;
      // The import table may be read-only, so the slot is made writable for the store and its
      // protection is put back after it.
      VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
      *slot = value;
      VirtualProtect(slot, sizeof *slot, protection, &protection);
    }
  }
}

}  // namespace

// A null module means the executable. Installing again for the same module does nothing; for
// another one, the first is restored before base moves, as Patch finds its table through base.
void Install(HMODULE module) {
  if (!module) module = GetModuleHandleW(nullptr);
  if (!state) {
    InitializeCriticalSection(&lock);
    insideSlot = TlsAlloc();
    state = new TState;
  }
  if (ready && patched == module) return;
  if (ready) Uninstall();
  patched = module;
  base = reinterpret_cast<std::uintptr_t>(module);
  size = At<IMAGE_NT_HEADERS>(At<IMAGE_DOS_HEADER>(0)->e_lfanew)->OptionalHeader.SizeOfImage;
  Patch(true);
  // Set last: until every slot is patched, the wrappers only pass calls on.
  ready = true;
}

void Uninstall() {
  if (!ready) return;
  // Cleared first, so that calls made while the slots are restored pass through. Wrappers handed
  // out by GetProcAddress stay usable, as their originals are kept.
  ready = false;
  Patch(false);
}

// Clears rules, counters, records, landmark and the recording flag; only the sink survives.
void Reset() {
  TInside inside;
  const TSink sink = state->sink;
  *state = TState{};
  state->sink = sink;
}

void SetLandmark(const TCall& landmark) {
  TInside inside;
  state->landmark = landmark;
  state->landmarkFunction = Find(landmark.function.c_str());
  state->landmarkCalls = 0;
  // A landmark whose function is unknown could never be reached, so counting starts at once.
  state->passed = state->landmarkFunction == kCount;
}

bool LandmarkPassed() {
  TInside inside;
  return state->passed;
}

void SetFault(const TCall& call, TMode mode) {
  ClearFault();
  AddFault(call, mode);
}

// A rule for an unknown function gets kCount and so never matches a call. With afterPrevious, it
// starts counting only after the rule added just before it has failed.
void AddFault(const TCall& call, TMode mode, bool afterPrevious) {
  TInside inside;
  state->rules.push_back({call, Find(call.function.c_str()), mode, afterPrevious});
}

// The landmark and the calls counted so far stay as they are; only Reset clears those.
void ClearFault() {
  TInside inside;
  state->rules.clear();
  state->failures = 0;
}

void SetRecording(bool on) {
  TInside inside;
  state->recording = on;
}

std::vector<TRecord> Records() {
  TInside inside;
  // The copy is made while the guard still holds, so no wrapper can add to the list meanwhile.
  return state->records;
}

void SetSink(TSink sink) {
  TInside inside;
  state->sink = sink;
}

unsigned Failures() {
  TInside inside;
  return state->failures;
}

std::vector<std::string> Functions() {
  std::vector<std::string> names;
  for (const TEntry& e : entries) names.emplace_back(e.name);
  return names;
}

bool Knows(const std::string& function) { return Find(function.c_str()) != kCount; }

// Gives 0 for an unknown name, and also for a function whose failure leaves the last error alone.
DWORD FailureError(const std::string& function) {
  const std::size_t i = Find(function.c_str());
  return i == kCount ? 0 : entries[i].error;
}

std::uintptr_t ModuleBase() { return base; }

}  // namespace faults
