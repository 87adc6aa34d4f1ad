// A window and its object: a window whose object cannot be bound to it is a window that is not
// made, and says why, as any other window the system refuses.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "WinTestSupport.h"
#include "app/Настройки.h"
#include "rtl/Exceptions.h"
#include "vcl/Application.h"
#include "vcl/WindowBinding.h"

using namespace vcl;

namespace {

constexpr UINT Ping = WM_APP + 1;
constexpr wchar_t BoundClassName[] = L"KdlBindingTest";

// A hidden window bound as the class library binds its own, of a class that only the test makes,
// so that the table of its objects holds the test's and nothing else.
class TBound {
public:
  TBound() = default;
  TBound(const TBound&) = delete;
  TBound& operator=(const TBound&) = delete;
  ~TBound() {
    if (handle_) DestroyWindow(handle_);
  }
  void Create() { CreateHiddenWindow(BoundClassName, &TWindowBinding::WindowProc<TBound>, nullptr, this); }
  HWND Handle() const { return handle_; }
  int Pings = 0;

private:
  friend struct vcl::TWindowBinding;
  template <typename>
  friend struct vcl::TBoundObjects;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == Ping) {
      ++Pings;
      return 1;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
  }
  TApplication* OwnerApplication() const noexcept { return Application; }
  HWND handle_ = nullptr;
};

template <typename T>
std::size_t BoundCount() {
  const auto& objects = TBoundObjects<T>::objects;
  return static_cast<std::size_t>(std::count_if(std::begin(objects), std::end(objects), [](T* o) { return o; }));
}

template <typename T>
bool Bound(const T* object) {
  const auto& objects = TBoundObjects<T>::objects;
  return std::find(std::begin(objects), std::end(objects), object) != std::end(objects);
}

// The test's windows that exist now, as the system lists them.
int BoundWindows() {
  int count = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM param) -> BOOL {
        wchar_t name[64];
        if (GetClassNameW(window, name, static_cast<int>(std::size(name))) && lstrcmpW(name, BoundClassName) == 0)
          ++*reinterpret_cast<int*>(param);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

// Objects of U, each with its window, until the table of T has no free place: as many as were made
// before the first one that got no window or no place (a failure).
template <typename T, typename U>
std::vector<std::unique_ptr<U>> FillTheTable() {
  std::vector<std::unique_ptr<U>> made;
  while (made.size() < std::size(TBoundObjects<T>::objects)) {
    auto object = std::make_unique<U>();
    try {
      object->Create();
    } catch (const rtl::Exception& e) {
      ADD_FAILURE() << "object " << made.size() << " while the table had room: " << Utf8(e.Message());
      break;
    }
    if (!object->Handle() || TBoundObjects<T>::Find(object->Handle()) != object.get()) {
      ADD_FAILURE() << "object " << made.size() << " has no window that finds it";
      break;
    }
    made.push_back(std::move(object));
  }
  return made;
}

class Binding : public testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
};

}  // namespace

TEST_F(Binding, AWindowWhoseObjectFindsNoPlaceIsNotMadeUntilAPlaceIsFree) {
  constexpr std::size_t places = std::size(TBoundObjects<TBound>::objects);
  ASSERT_EQ(BoundCount<TBound>(), 0u) << "objects bound before the test";
  std::vector<std::unique_ptr<TBound>> bound = FillTheTable<TBound, TBound>();
  ASSERT_EQ(bound.size(), places);
  ASSERT_EQ(BoundCount<TBound>(), places);
  ASSERT_EQ(BoundWindows(), static_cast<int>(places));

  TBound beyond;
  EXPECT_THROW(beyond.Create(), rtl::EOutOfResources) << "a window whose object has no place";
  EXPECT_EQ(beyond.Handle(), nullptr);
  EXPECT_FALSE(Bound(&beyond)) << "the refused object is still registered";
  EXPECT_EQ(BoundWindows(), static_cast<int>(places)) << "the refused window is there";
  for (const auto& b : bound) EXPECT_EQ(SendMessageW(b->Handle(), Ping, 0, 0), 1) << "a bound window lost its object";

  const HWND freed = bound[places / 2]->Handle();
  bound.erase(bound.begin() + static_cast<std::ptrdiff_t>(places / 2));
  ASSERT_FALSE(IsWindow(freed));
  EXPECT_EQ(TBoundObjects<TBound>::Find(freed), nullptr);
  ASSERT_NO_THROW(beyond.Create()) << "no window once a place was free";
  ASSERT_NE(beyond.Handle(), nullptr);
  EXPECT_TRUE(Bound(&beyond));
  EXPECT_EQ(SendMessageW(beyond.Handle(), Ping, 0, 0), 1);
  EXPECT_EQ(beyond.Pings, 1) << "the new window's messages do not reach its object";
}

// The same for the program's windows: a form beyond the table is not made, and its Create tells
// it with the error that a window the system refuses gives.
TEST_F(Binding, AFormWhoseObjectFindsNoPlaceIsNotMadeUntilAPlaceIsFree) {
  constexpr std::size_t places = std::size(TBoundObjects<TForm>::objects);
  ASSERT_EQ(BoundCount<TForm>(), 0u) << "forms bound before the test";
  std::vector<std::unique_ptr<TForm5>> forms = FillTheTable<TForm, TForm5>();
  ASSERT_EQ(forms.size(), places);
  ASSERT_EQ(BoundCount<TForm>(), places);

  TForm5 beyond;
  EXPECT_THROW(beyond.Create(), rtl::EOutOfResources) << "a form whose object has no place";
  EXPECT_EQ(beyond.Handle(), nullptr);
  EXPECT_FALSE(Bound<TForm>(&beyond)) << "the refused form is still registered";
  EXPECT_EQ(BoundCount<TForm>(), places);

  forms.pop_back();
  TForm5 next;
  ASSERT_NO_THROW(next.Create()) << "no form once a place was free";
  EXPECT_NE(next.Handle(), nullptr);
  EXPECT_TRUE(Bound<TForm>(&next));
}
