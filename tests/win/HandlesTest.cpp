#include <gtest/gtest.h>

#include <objbase.h>

#include <functional>
#include <optional>

#include "WinTestSupport.h"
#include "vcl/Handles.h"
#include "vcl/Shell.h"
#include "vcl/WindowBinding.h"

using namespace vcl;

TEST(Handles, SelectionPutsThePreviousObjectBack) {
  TMemoryDC dc(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  const HGDIOBJ stock = GetCurrentObject(dc.Get(), OBJ_BITMAP);
  TGdiObject<HBITMAP> bitmap(CreateBitmap(4, 4, 1, 1, nullptr));
  {
    TSelection selection(dc.Get(), bitmap.Get());
    EXPECT_TRUE(selection);
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), bitmap.Get());
  }
  EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BITMAP), stock);
}

TEST(Handles, OwnersReleaseOnceAndMoveOwnership) {
  HBITMAP raw = CreateBitmap(2, 2, 1, 1, nullptr);
  {
    TGdiObject<HBITMAP> first(raw);
    TGdiObject<HBITMAP> second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.Get(), raw);
    EXPECT_EQ(GetObjectType(raw), static_cast<DWORD>(OBJ_BITMAP));
  }
  EXPECT_EQ(GetObjectType(raw), 0u);

  TTempFolder folder;
  HANDLE file = CreateFileW(folder.File(L"h").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  { TFileHandle owner(file); }
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(file, &flags));
}

TEST(Handles, ComApartmentHoldsTheThreadInItsApartmentUntilItGoes) {
  {
    const TComApartment apartment(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ASSERT_EQ(apartment.Result(), S_OK);
    const HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_EQ(again, S_FALSE) << "the thread is in a single-threaded apartment already";
    if (SUCCEEDED(again)) CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    {
      const TComApartment inner(COINIT_APARTMENTTHREADED);
      EXPECT_EQ(inner.Result(), S_FALSE);
      const TComApartment refused(COINIT_MULTITHREADED);
      EXPECT_EQ(refused.Result(), RPC_E_CHANGED_MODE);
    }
    // Neither the inner owner nor the refused one took the outer one's apartment away.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  }
  // Gone: the thread is in no apartment, and may enter another kind.
  const HRESULT after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  EXPECT_EQ(after, S_OK);
  if (SUCCEEDED(after)) CoUninitialize();
}

namespace {

// A plain top-level window of a class of its own, destroyed with the fixture.
class WindowFixture : public ::testing::Test {
protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KdlHandlesTest";
    RegisterClassW(&wc);
    window_ =
        CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
  }
  HWND window_ = nullptr;
};

}  // namespace

using WindowDC = WindowFixture;

// While held the DC is the window's; once the owner goes it is back with the window, so that the
// window has nothing left to give back.
TEST_F(WindowDC, GoesBackToTheWindowItCameFrom) {
  HDC raw = nullptr;
  {
    const TWindowDC dc(window_);
    ASSERT_TRUE(dc);
    raw = dc.Get();
    EXPECT_EQ(WindowFromDC(raw), window_);
  }
  EXPECT_EQ(ReleaseDC(window_, raw), 0) << "the DC was still held";
}

TEST_F(WindowDC, MovedReleasesOnceFromItsNewOwner) {
  TWindowDC first(window_);
  ASSERT_TRUE(first);
  const HDC raw = first.Get();
  {
    TWindowDC second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.Get(), raw);
    EXPECT_EQ(WindowFromDC(raw), window_) << "released by the owner it moved from";
  }
  EXPECT_EQ(ReleaseDC(window_, raw), 0) << "the DC was still held";
}

TEST(MemoryDC, IsDeletedWithItsOwner) {
  HDC raw = nullptr;
  {
    const TMemoryDC dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    raw = dc.Get();
    EXPECT_EQ(GetObjectType(raw), static_cast<DWORD>(OBJ_MEMDC));
  }
  EXPECT_EQ(GetObjectType(raw), 0u);
}

TEST(MemoryDC, ResetDeletesAtOnceAndMoveAssignmentDeletesWhatItReplaces) {
  TMemoryDC dc(CreateCompatibleDC(nullptr));
  const HDC first = dc.Get();
  dc = TMemoryDC(CreateCompatibleDC(nullptr));
  EXPECT_EQ(GetObjectType(first), 0u) << "the replaced DC was left behind";
  const HDC second = dc.Get();
  EXPECT_EQ(GetObjectType(second), static_cast<DWORD>(OBJ_MEMDC));
  dc.Reset();
  EXPECT_FALSE(dc);
  EXPECT_EQ(GetObjectType(second), 0u);
}

TEST(IconHandle, IsDestroyedWithItsOwner) {
  const BYTE and_[32 * 4] = {};
  const BYTE xor_[32 * 4] = {};
  HICON raw = CreateIcon(GetModuleHandleW(nullptr), 32, 32, 1, 1, and_, xor_);
  ASSERT_NE(raw, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(raw, &info));
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  { const TIconHandle icon(raw); }
  EXPECT_FALSE(DestroyIcon(raw)) << "the icon was still there";
}

TEST(SavedDC, PutsTheStateBack) {
  const TMemoryDC dc(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  SetTextColor(dc.Get(), RGB(1, 2, 3));
  {
    const TSavedDC saved(dc.Get());
    ASSERT_TRUE(saved);
    SetTextColor(dc.Get(), RGB(200, 100, 50));
  }
  EXPECT_EQ(GetTextColor(dc.Get()), RGB(1, 2, 3));
}

// Each owner here holds what its release fails on, so that the release sets an error of its own:
// the thread's last error is still the one set before.
TEST(Owners, ReleasingKeepsTheLastError) {
  struct Case {
    const char* name;
    std::function<void(bool byHand)> release;  // by hand, or by letting an owner go
  };
  const Case cases[] = {
      {"file handle",
       [](bool byHand) {
         const auto bogus = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(0x7FF0));
         if (byHand) CloseHandle(bogus);
         else const TFileHandle owner(bogus);
       }},
      {"memory DC",
       [](bool byHand) {
         HDC dc = CreateCompatibleDC(nullptr);
         DeleteDC(dc);
         if (byHand) DeleteDC(dc);
         else const TMemoryDC owner(dc);
       }},
      {"selection",
       [](bool byHand) {
         HDC dc = CreateCompatibleDC(nullptr);
         TGdiObject<HBITMAP> bitmap(CreateBitmap(2, 2, 1, 1, nullptr));
         std::optional<TSelection> selection;
         HGDIOBJ previous = nullptr;
         if (byHand) previous = SelectObject(dc, bitmap.Get());
         else selection.emplace(dc, bitmap.Get());
         DeleteDC(dc);
         SetLastError(1234);
         if (byHand) SelectObject(dc, previous);
         else selection.reset();
       }},
      {"saved DC",
       [](bool byHand) {
         HDC dc = CreateCompatibleDC(nullptr);
         std::optional<TSavedDC> saved;
         int level = 0;
         if (byHand) level = SaveDC(dc);
         else saved.emplace(dc);
         DeleteDC(dc);
         SetLastError(1234);
         if (byHand) RestoreDC(dc, level);
         else saved.reset();
       }},
  };
  for (const Case& c : cases) {
    SetLastError(1234);
    c.release(true);
    ASSERT_NE(GetLastError(), 1234u) << c.name << ": the release sets no error, and so shows nothing";
    SetLastError(1234);
    c.release(false);
    EXPECT_EQ(GetLastError(), 1234u) << c.name;
  }
}

namespace {

// What a subclass procedure heard.
struct TRecorder {
  int messages = 0;
  LRESULT SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NULL) ++messages;
    return DefSubclassProc(window, message, wParam, lParam);
  }
  TApplication* OwnerApplication() const noexcept { return nullptr; }
};

}  // namespace

using Subclassing = WindowFixture;

TEST_F(Subclassing, HearsTheWindowUntilTheOwnerGoes) {
  TRecorder recorder;
  {
    const TSubclass subclass = Subclass(window_, &recorder);
    ASSERT_TRUE(subclass);
    SendMessageW(window_, WM_NULL, 0, 0);
    EXPECT_EQ(recorder.messages, 1);
  }
  SendMessageW(window_, WM_NULL, 0, 0);
  EXPECT_EQ(recorder.messages, 1) << "the subclass outlived its owner";
}

// A window destroyed while still subclassed takes the subclass with it; the owner that lets go
// afterwards finds nothing to remove.
TEST_F(Subclassing, GoesWithAWindowDestroyedFirst) {
  TRecorder recorder;
  TSubclass subclass = Subclass(window_, &recorder);
  ASSERT_TRUE(subclass);
  SendMessageW(window_, WM_NULL, 0, 0);
  ASSERT_EQ(recorder.messages, 1);
  DestroyWindow(window_);
  window_ = nullptr;
  subclass.Reset();
  EXPECT_FALSE(subclass);
  EXPECT_EQ(recorder.messages, 1);
}
