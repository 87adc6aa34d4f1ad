#pragma once

// What the tests that make the class library's calls fail share: a fixture with the fault library
// installed in this executable, and a closer of the error boxes that the failures bring.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <iterator>
#include <string>
#include <thread>

#include "Faults.h"
#include "vcl/Application.h"

// The fault library patches this executable's imports once; no fault outlives a test.
class TFaultTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    faults::Install();
    vcl::Application->Initialize();
  }
  void SetUp() override { faults::Reset(); }
  void TearDown() override { faults::Reset(); }
};

// Presses OK on this process's message boxes as they come, and counts them.
class TBoxCloser {
public:
  TBoxCloser()
      : thread_([this] {
          while (!stop_) {
            HWND box = nullptr;
            EnumThreadWindows(
                GetWindowThreadProcessId(probe_, nullptr),
                [](HWND w, LPARAM p) -> BOOL {
                  wchar_t cls[16] = L"";
                  GetClassNameW(w, cls, 16);
                  if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(w)) return TRUE;
                  *reinterpret_cast<HWND*>(p) = w;
                  return FALSE;
                },
                reinterpret_cast<LPARAM>(&box));
            if (box) {
              // The box's text is its static control's (0xFFFF); kept in place, as the test may
              // be failing every allocation meanwhile.
              GetDlgItemTextW(box, 0xFFFF, text_, static_cast<int>(std::size(text_)));
              boxes_.fetch_add(1, std::memory_order_release);
              PostMessageW(box, WM_COMMAND, IDOK, 0);
              while (!stop_ && IsWindow(box)) Sleep(10);
            }
            Sleep(10);
          }
        }) {}
  TBoxCloser(const TBoxCloser&) = delete;
  TBoxCloser& operator=(const TBoxCloser&) = delete;
  ~TBoxCloser() {
    stop_ = true;
    thread_.join();
  }
  int Boxes() const { return boxes_.load(std::memory_order_acquire); }
  // The text of the last box closed.
  std::wstring LastText() const { return Boxes() ? text_ : L""; }

private:
  wchar_t text_[512] = L"";
  // A window of the test's thread, made before the closer's thread starts: its thread is the one
  // whose boxes are closed.
  HWND probe_ = vcl::Application->Handle();
  std::atomic<bool> stop_{false};
  std::atomic<int> boxes_{0};
  std::thread thread_;
};
