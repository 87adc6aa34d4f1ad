#include <gtest/gtest.h>

#include <objbase.h>

#include "WinTestSupport.h"
#include "vcl/Handles.h"
#include "vcl/Shell.h"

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
