// The fault library in a test executable that patches its own import table: each failure has
// its value, its last error and its outputs, comes once or from then on, at the call chosen by
// function, site and number from a landmark, and the next call after a once-failure works.

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Faults.h"
#include "WinTestSupport.h"
#include "rtl/Exceptions.h"
#include "vcl/Classes.h"
#include "vcl/Shell.h"
#include "vcl/StartUp.h"

namespace {

class Faults : public ::testing::Test {
protected:
  void SetUp() override {
    faults::Install();
    faults::Reset();
  }
  void TearDown() override { faults::Reset(); }
  TTempFolder folder_;
};

// Each of these is one call site of its own.
__attribute__((noinline)) HANDLE CreateHere(const std::wstring& name) {
  return CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
}
// Not the same code as CreateHere, which the compiler would fold into one.
__attribute__((noinline)) HANDLE CreateThere(const std::wstring& name) {
  return CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
}
// Out of the compiler's sight, which would take the block for freed.
__attribute__((noinline)) void* Reallocate(void* block, std::size_t size) { return std::realloc(block, size); }
__attribute__((noinline)) BOOL DeleteHere(const std::wstring& name) { return DeleteFileW(name.c_str()); }

// The site of CreateHere's call, as record mode names it.
std::uintptr_t SiteOfCreateHere(const std::wstring& name) {
  faults::Reset();
  faults::SetRecording(true);
  CloseHandle(CreateHere(name));
  faults::SetRecording(false);
  for (const faults::TRecord& r : faults::Records())
    if (r.function == "CreateFileW") return r.site;
  return 0;
}

TEST_F(Faults, OnceFailsOneCallWithItsErrorAndTheNextWorks) {
  const std::wstring name = folder_.File(L"once");
  faults::SetFault({"CreateFileW", 0, 1}, faults::TMode::Once);
  SetLastError(0);
  EXPECT_EQ(CreateHere(name), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES) << "the failed call made no file";
  HANDLE next = CreateHere(name);
  EXPECT_NE(next, INVALID_HANDLE_VALUE);
  CloseHandle(next);
  EXPECT_EQ(faults::Failures(), 1u);
}

TEST_F(Faults, LastingFailsFromTheChosenCallOn) {
  faults::SetFault({"DeleteFileW", 0, 2}, faults::TMode::Lasting);
  const std::wstring name = folder_.File(L"lasting");
  CloseHandle(CreateHere(name));
  EXPECT_FALSE(DeleteHere(folder_.File(L"absent")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "the first call is the real one";
  for (int i = 0; i < 3; ++i) {
    SetLastError(0);
    EXPECT_FALSE(DeleteHere(name));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  EXPECT_NE(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES) << "the file is still there";
  faults::ClearFault();
  EXPECT_TRUE(DeleteHere(name));
}

TEST_F(Faults, TheOutputsOfAFailedCallAreThoseOfARealFailure) {
  HANDLE file = CreateHere(folder_.File(L"outputs"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  faults::SetFault({"WriteFile", 0, 1}, faults::TMode::Once);
  DWORD written = 12345;
  EXPECT_FALSE(WriteFile(file, "abc", 3, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
  EXPECT_EQ(written, 3u);
  CloseHandle(file);

  faults::SetFault({"CreateDIBSection", 0, 1}, faults::TMode::Once);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = &info;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
}

TEST_F(Faults, AReleaseThatFailsStillReleases) {
  HANDLE file = CreateHere(folder_.File(L"close"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  faults::SetFault({"CloseHandle", 0, 1}, faults::TMode::Once);
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NETNAME_DELETED));
  DWORD flags;
  EXPECT_FALSE(GetHandleInformation(file, &flags)) << "the handle is gone all the same";
}

TEST_F(Faults, ASiteChosenFailsOnlyThere) {
  const std::wstring name = folder_.File(L"site");
  const std::uintptr_t site = SiteOfCreateHere(name);
  ASSERT_NE(site, 0u);
  EXPECT_LT(site, 0x10000000u) << "a site is an offset into the executable";
  faults::Reset();
  faults::SetFault({"CreateFileW", site, 1}, faults::TMode::Lasting);
  HANDLE there = CreateThere(name);
  EXPECT_NE(there, INVALID_HANDLE_VALUE) << "another site is not counted";
  CloseHandle(there);
  EXPECT_EQ(CreateHere(name), INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateHere(name), INVALID_HANDLE_VALUE);
  EXPECT_EQ(faults::Failures(), 2u);
}

TEST_F(Faults, CountingStartsAtTheLandmark) {
  const std::wstring name = folder_.File(L"landmark");
  faults::SetLandmark({"DeleteFileW", 0, 2});
  faults::SetFault({"CreateFileW", 0, 1}, faults::TMode::Once);
  HANDLE before = CreateHere(name);
  EXPECT_NE(before, INVALID_HANDLE_VALUE) << "before the landmark nothing fails";
  CloseHandle(before);
  EXPECT_FALSE(faults::LandmarkPassed());
  DeleteHere(folder_.File(L"absent"));
  EXPECT_FALSE(faults::LandmarkPassed()) << "the landmark is the second call";
  DeleteHere(folder_.File(L"absent"));
  EXPECT_TRUE(faults::LandmarkPassed());
  EXPECT_EQ(CreateHere(name), INVALID_HANDLE_VALUE) << "the first call from the landmark";
  HANDLE after = CreateHere(name);
  EXPECT_NE(after, INVALID_HANDLE_VALUE);
  CloseHandle(after);
}

TEST_F(Faults, TheLandmarkItselfCanFail) {
  faults::SetLandmark({"DeleteFileW", 0, 2});
  faults::SetFault({"DeleteFileW", 0, 1}, faults::TMode::Once);
  EXPECT_FALSE(DeleteHere(folder_.File(L"absent")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(DeleteHere(folder_.File(L"absent")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "the landmark's call is the first counted";
}

// One failure may follow another: a write that fails for good, then the removal of its file.
TEST_F(Faults, SeveralFaultsAtOnce) {
  const std::wstring name = folder_.File(L"both");
  HANDLE file = CreateHere(name);
  faults::SetFault({"WriteFile", 0, 1}, faults::TMode::Lasting);
  faults::AddFault({"DeleteFileW", 0, 1}, faults::TMode::Once);
  DWORD written;
  EXPECT_FALSE(WriteFile(file, "a", 1, &written, nullptr));
  EXPECT_FALSE(WriteFile(file, "a", 1, &written, nullptr));
  CloseHandle(file);
  EXPECT_FALSE(DeleteHere(name));
  EXPECT_TRUE(DeleteHere(name));
  EXPECT_EQ(faults::Failures(), 3u);
}

// A second failure counted from the first: the calls before the first one fails do not count,
// nor does the failing call itself, even when both choose the same function.
TEST_F(Faults, ASecondFailureIsCountedFromTheFirst) {
  const std::wstring name = folder_.File(L"then");
  faults::SetFault({"CreateFileW", 0, 3}, faults::TMode::Once);
  faults::AddFault({"CreateFileW", 0, 2}, faults::TMode::Once, true);
  std::vector<bool> failed;
  for (int i = 0; i < 6; ++i) {
    HANDLE file = CreateHere(name);
    failed.push_back(file == INVALID_HANDLE_VALUE);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  EXPECT_EQ(failed, (std::vector<bool>{false, false, true, false, true, false}));
  EXPECT_EQ(faults::Failures(), 2u);
}

TEST_F(Faults, ASecondFailureNeverComesWithoutTheFirst) {
  const std::wstring name = folder_.File(L"never");
  faults::SetFault({"DeleteFileW", 0, 1}, faults::TMode::Once);
  faults::AddFault({"CreateFileW", 0, 1}, faults::TMode::Lasting, true);
  for (int i = 0; i < 3; ++i) {
    HANDLE file = CreateHere(name);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }
  EXPECT_EQ(faults::Failures(), 0u);
}
TEST_F(Faults, RecordModeListsEachCallWithItsSiteResultAndNumber) {
  const std::wstring name = folder_.File(L"record");
  faults::SetFault({"CreateFileW", 0, 2}, faults::TMode::Once);
  faults::SetRecording(true);
  CloseHandle(CreateHere(name));
  CreateHere(name);
  DeleteHere(name);
  faults::SetRecording(false);
  std::vector<faults::TRecord> creates, deletes;
  for (const faults::TRecord& r : faults::Records()) {
    if (r.function == "CreateFileW") creates.push_back(r);
    if (r.function == "DeleteFileW") deletes.push_back(r);
  }
  ASSERT_EQ(creates.size(), 2u);
  EXPECT_EQ(creates[0].site, creates[1].site);
  EXPECT_EQ(creates[0].number, 1u);
  EXPECT_EQ(creates[1].numberAtSite, 2u);
  EXPECT_FALSE(creates[0].failed);
  EXPECT_TRUE(creates[1].failed);
  EXPECT_EQ(creates[1].result, -1) << "INVALID_HANDLE_VALUE";
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].result, TRUE);
  EXPECT_NE(deletes[0].site, creates[0].site);
}

// Functions that the program looks up at run time get the wrapper, which fails as the imported
// ones do.
TEST_F(Faults, AFunctionLookedUpAtRunTimeFailsToo) {
  faults::SetFault({"ShellExecuteW", 0, 1}, faults::TMode::Once);
  using TShellExecute = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
  const auto execute = vcl::SystemFunction<TShellExecute>(L"shell32.dll", "ShellExecuteW");
  ASSERT_NE(execute, nullptr);
  SetLastError(0);
  const auto answer = execute(nullptr, L"open", L"Z:\\no-such-file-kdl", nullptr, nullptr, SW_SHOW);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(answer), SE_ERR_NOASSOC);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_ASSOCIATION));

  faults::SetFault({"GetProcAddress", 0, 1}, faults::TMode::Once);
  EXPECT_EQ(vcl::SystemProcedure(L"user32.dll", "GetDpiForWindow"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

TEST_F(Faults, AFailedMallocIsAFailedNew) {
  faults::SetFault({"malloc", 0, 1}, faults::TMode::Once);
  EXPECT_THROW(std::make_unique<std::string>(100, 'x'), std::bad_alloc);
  EXPECT_NO_THROW(std::make_unique<std::string>(100, 'x'));
  faults::SetFault({"realloc", 0, 1}, faults::TMode::Once);
  void* p = std::malloc(8);
  void* const grown = Reallocate(p, 1 << 20);
  EXPECT_EQ(grown, nullptr);
  EXPECT_EQ(errno, ENOMEM);
  std::free(grown ? grown : p);
}

// The class library's file stream sees the failure as the program would.
TEST_F(Faults, TheClassLibrarySeesTheFailure) {
  const std::wstring wide = folder_.File(L"stream.jpeg");
  const std::u16string name(wide.begin(), wide.end());
  faults::SetFault({"CreateFileW", 0, 1}, faults::TMode::Once);
  EXPECT_THROW(vcl::TFileStream(name, vcl::TFileMode::CreateNew), rtl::EFCreateError);
  EXPECT_TRUE(folder_.Files().empty());
  EXPECT_NO_THROW(vcl::TFileStream(name, vcl::TFileMode::CreateNew));
}

TEST_F(Faults, UninstallPutsTheRealFunctionsBack) {
  faults::SetFault({"CreateFileW", 0, 1}, faults::TMode::Lasting);
  faults::Uninstall();
  HANDLE file = CreateHere(folder_.File(L"uninstalled"));
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  faults::Install();
  EXPECT_EQ(CreateHere(folder_.File(L"installed")), INVALID_HANDLE_VALUE);
}

// The allocations of one throw and its catch in a thread of the system's own (one that the threads
// library has not seen), after `prepare`.
unsigned AllocationsOfAThrow(void (*prepare)()) {
  struct TRun {
    void (*prepare)();
    unsigned allocations = 0;
  } run{prepare};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* param) -> DWORD {
        auto* r = static_cast<TRun*>(param);
        if (r->prepare) r->prepare();
        faults::Reset();
        faults::SetRecording(true);
        try {
          throw rtl::EOutOfMemory(std::u16string());
        } catch (const rtl::Exception&) {}
        faults::SetRecording(false);
        for (const faults::TRecord& record : faults::Records())
          if (record.function == "malloc" || record.function == "calloc" || record.function == "realloc")
            ++r->allocations;
        return 0;
      },
      &run, 0, nullptr);
  EXPECT_NE(thread, nullptr);
  if (!thread) return 0;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return run.allocations;
}

// A thread's first throw makes the run time's state for its exceptions, with allocations that the
// run time does not check; made beforehand, a throw allocates its exception at most (which has the
// run time's emergency memory behind it).
TEST_F(Faults, APreparedThreadThrowsWithNoAllocationButItsException) {
  EXPECT_GT(AllocationsOfAThrow(nullptr), 1u) << "what the preparation makes, a first throw makes";
  EXPECT_LE(AllocationsOfAThrow(&vcl::PrepareFirstException), 1u);
}

TEST(FaultsTable, EveryFunctionKnowsItsError) {
  for (const char* name :
       {"CreateFileW", "WriteFile", "GetMessageW", "StretchBlt", "SelectObject", "SetTimer", "RegisterWindowMessageW",
        "Shell_NotifyIconW", "ShellExecuteW", "CoInitializeEx", "GetDpiForWindow", "SetWindowSubclass", "ShowWindow",
        "malloc", "calloc", "realloc", "GetProcAddress"})
    EXPECT_TRUE(faults::Knows(name)) << name;
  EXPECT_FALSE(faults::Knows("GetTickCount64"));
  EXPECT_EQ(faults::FailureError("WriteFile"), static_cast<DWORD>(ERROR_DISK_FULL));
}

}  // namespace
