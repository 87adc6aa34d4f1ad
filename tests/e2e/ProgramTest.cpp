// The real program started as Windows starts it, checked from another process in the same session:
// its first window state, and the last-chance box of a program whose window description is broken.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ProgramProcess.h"

namespace {

using namespace e2e;

// Empty when the variable is not set, so each test asserts on it before it starts or copies
// anything.
std::wstring Program() { return EnvironmentPath("KDL_PROGRAM"); }

}  // namespace

// Every case gets a folder and a process of its own. The folder is declared before the program, so
// the process is ended first and its working folder can then be removed.
TEST(Program, FirstWindowStateFollowsTheStartUpShowCommand) {
  ASSERT_FALSE(Program().empty()) << "KDL_PROGRAM is not set";
  struct Case {
    WORD show;
    bool zoomed, iconic;
  } cases[] = {
      {SW_SHOWMAXIMIZED, true, false},
      {SW_SHOWMINNOACTIVE, false, true},
      {SW_SHOWNORMAL, false, false},
      {SW_HIDE, false, false},  // any other command: the normal state, visible
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.show);
    TFolder folder(L"kdl-program-");
    TProgram program(Program(), folder.path, c.show);
    ASSERT_TRUE(program.Started());
    // WaitFor finds visible windows only, so the SW_HIDE case also proves that the window is
    // shown.
    HWND main = program.WaitFor(MainCaption);
    ASSERT_NE(main, nullptr);
    // The window can be found before it has reached its final state, hence the polling. IsZoomed
    // and IsIconic return a BOOL that may be any nonzero value, so each is made a bool before it
    // is compared.
    EXPECT_TRUE(
        Poll(5000, [&] { return (IsZoomed(main) != FALSE) == c.zoomed && (IsIconic(main) != FALSE) == c.iconic; }))
        << "zoomed " << IsZoomed(main) << ", iconic " << IsIconic(main);
    PostMessageW(main, WM_CLOSE, 0, 0);
    // WaitExit gives STILL_ACTIVE when the time runs out, so a program that ignores the close
    // fails here too.
    EXPECT_EQ(program.WaitExit(), 0u);
  }
}

// A copy of the program has one resource replaced in the test's own folder, then is started and
// must report the parse error in a box and end with code 1.
TEST(Program, BrokenWindowDescriptionGivesTheApplicationErrorBoxAndExitCode1) {
  ASSERT_FALSE(Program().empty()) << "KDL_PROGRAM is not set";
  TFolder folder(L"kdl-program-");
  const std::wstring copy = folder.path + L"\\Broken.exe";
  ASSERT_TRUE(CopyFileW(Program().c_str(), copy.c_str(), FALSE));
  // The description keeps its name and language; only its text is broken.
  struct TLanguage {
    WORD id = 0;
    bool found = false;
  } language;
  // Loaded as data, none of the copy's code runs; only its resources can be read.
  HMODULE image = LoadLibraryExW(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  EnumResourceLanguagesW(
      image, MAKEINTRESOURCEW(10), L"TFORM2",
      [](HMODULE, LPCWSTR, LPCWSTR, WORD id, LONG_PTR p) -> BOOL {
        *reinterpret_cast<TLanguage*>(p) = TLanguage{id, true};
        // The first language is enough. Stopping makes the enumeration itself return FALSE, so
        // success is told by found.
        return FALSE;
      },
      reinterpret_cast<LONG_PTR>(&language));
  // The update rewrites the file, which must not be mapped any more by then.
  FreeLibrary(image);
  ASSERT_TRUE(language.found);
  HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
  ASSERT_NE(update, nullptr);
  static const char broken[] = "object Form2 TForm2\r\nend\r\n";
  // The terminating null is not part of the text, hence the 1 taken off. Another language id would
  // add a second resource and leave the good one in place.
  ASSERT_TRUE(UpdateResourceW(update, MAKEINTRESOURCEW(10), L"TFORM2", language.id, const_cast<char*>(broken),
                              sizeof broken - 1));
  // FALSE writes the change into the file; TRUE would discard it.
  ASSERT_TRUE(EndUpdateResourceW(update, FALSE));

  TProgram program(copy, folder.path);
  ASSERT_TRUE(program.Started());
  HWND box = program.WaitFor(L"Application Error", L"#32770");
  ASSERT_NE(box, nullptr) << "no Application Error box";
  HWND text = nullptr;
  EnumChildWindows(
      box,
      [](HWND w, LPARAM p) -> BOOL {
        wchar_t cls[16];
        GetClassNameW(w, cls, 16);
        // An icon in the box is a Static as well but has no text, so the length tells the message
        // from it.
        if (_wcsicmp(cls, L"Static") == 0 && GetWindowTextLengthW(w) > 0) {
          *reinterpret_cast<HWND*>(p) = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  ASSERT_NE(text, nullptr);
  wchar_t buffer[1024];
  DWORD_PTR n = 0;
  // The box belongs to another process; the time limit keeps a hung one from stalling the test.
  SendMessageTimeoutW(text, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000, &n);
  const std::wstring message(buffer, n);
  // The address after this differs from build to build, so only the text before and after it is
  // compared.
  const std::wstring head = L"Exception EParserError in module Broken.exe at ";
  EXPECT_EQ(message.substr(0, head.size()), head) << std::string(message.begin(), message.end());
  const std::wstring tail =
      L".\n\x041E\x0448\x0438\x0431\x043A\x0430 \x0432 \x043E\x043F\x0438\x0441\x0430\x043D\x0438\x0438";  // ".\nОшибка
                                                                                                           // в
                                                                                                           // описании"
  EXPECT_NE(message.find(tail), std::wstring::npos);
  EXPECT_EQ(message.back(), L'.');
  // Hidden windows count here as well: the main window must not exist at all.
  EXPECT_EQ(program.Find(MainCaption, nullptr, false), nullptr) << "a main window after a failed start";
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.WaitExit(), 1u);
}
