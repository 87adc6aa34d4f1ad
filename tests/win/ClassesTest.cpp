/*
 * Checks how file streams create, refuse and discard files on a real disk. Each test makes a
 * temporary folder the current directory and opens streams by relative name, then looks at the
 * outcome through the folder's full path. Failures are compared by whole message, which must hold
 * the expanded path and the system's error text.
 */
#include <gtest/gtest.h>

#include "WinTestSupport.h"
#include "rtl/Exceptions.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

using namespace vcl;

TEST(FileStream, CreateEmptiesAnExistingFile) {
  TTempFolder folder;
  // Declared after the folder, so it is destroyed first: Windows does not remove a directory that
  // is still a process's current one.
  TCurrentDirectory cd(folder.Path());
  // Longer than the three bytes written next, so any old content left behind would show up after
  // "new".
  ASSERT_TRUE(WriteFileBytes(folder.File(L"a.jpeg"), std::string(1000, 'x')));
  {
    // The inner scope destroys the stream before the file is read back.
    TFileStream s(u"a.jpeg", TFileMode::Create);
    rtl::WriteBuffer(s, "new", 3);
  }
  EXPECT_EQ(ReadFileBytes(folder.File(L"a.jpeg")), "new");
}

TEST(FileStream, CreateIfAbsentLeavesAnExistingFileAlone) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  ASSERT_TRUE(WriteFileBytes(folder.File(L"a.jpeg"), "old"));
  // A file that already exists gives null here, not an exception; other failures throw, as the
  // missing folder below shows.
  EXPECT_EQ(TFileStream::CreateIfAbsent(u"a.jpeg"), nullptr);
  EXPECT_EQ(ReadFileBytes(folder.File(L"a.jpeg")), "old");
  auto fresh = TFileStream::CreateIfAbsent(u"b.jpeg");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Write("12", 2), 2u);
}

TEST(FileStream, FailureNamesTheFullPathAndTheSystemsReason) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  const std::u16string full = Narrow16(folder.File(L"missing\\a.jpeg"));
  // Attempt 0 uses the constructor and 1 CreateIfAbsent; both must give the same message.
  for (auto attempt : {0, 1})
    ExpectThrows<rtl::EFCreateError>(
        [&] {
          if (attempt == 0) TFileStream(u"missing\\a.jpeg", TFileMode::Create);
          else TFileStream::CreateIfAbsent(u"missing\\a.jpeg");
        },
        u"Cannot create file \"" + full + u"\". " + SysErrorMessage(ERROR_PATH_NOT_FOUND),
        "created a file in a folder that does not exist");
  ASSERT_TRUE(WriteFileBytes(folder.File(L"taken"), "x"));
  ExpectThrows<rtl::EFCreateError>(
      [] { TFileStream(u"taken", TFileMode::CreateNew); },
      u"Cannot create file \"" + Narrow16(folder.File(L"taken")) + u"\". " + SysErrorMessage(ERROR_FILE_EXISTS),
      "CreateNew opened an existing file");
}

// Without the long-path opt-in Windows takes a full path of MAX_PATH - 1 characters at most (the
// null makes MAX_PATH); Wine takes longer ones. One more is refused alike, before anything is made.
TEST(FileStream, FullPathLongerThanMaxPathIsRefusedNamingTheFile) {
  TTempFolder folder;
  const std::u16string name = u"28.01.2013.9.05.03.jpeg";
  struct Case {
    std::size_t fullLength;
    bool created;
  } cases[] = {{MAX_PATH - 1, true}, {MAX_PATH, false}};
  for (const auto& c : cases) {
    for (auto mode : {TFileMode::Create, TFileMode::CreateNew}) {
      SCOPED_TRACE(testing::Message() << c.fullLength << " characters, mode " << static_cast<int>(mode));
      // With MAX_PATH at 260 and a 23-character name, the first case needs a folder of 259 - 1 -
      // 23 = 235 characters, the 1 being the backslash.
      TDeepFolder deep(folder.Path(), c.fullLength - 1 - name.size());
      TCurrentDirectory cd(deep.Path());
      const std::u16string full = Narrow16(deep.Path()) + u"\\" + name;
      ASSERT_EQ(full.size(), c.fullLength);
      try {
        // Only the short relative name is passed, so the limit has to apply to the expanded path.
        TFileStream s(name, mode);
        EXPECT_TRUE(c.created) << "created a file whose full path is " << full.size() << " characters long";
      } catch (const rtl::EFCreateError& e) {
        EXPECT_FALSE(c.created) << Utf8(e.Message());
        EXPECT_EQ(e.Message(), u"Cannot create file \"" + full + u"\". " + SysErrorMessage(ERROR_FILENAME_EXCED_RANGE));
      }
      EXPECT_EQ(GetFileAttributesW(Wide(full).c_str()) != INVALID_FILE_ATTRIBUTES, c.created);
    }
  }
}

TEST(FileStream, DiscardRemovesTheFile) {
  TTempFolder folder;
  TCurrentDirectory cd(folder.Path());
  auto s = TFileStream::CreateIfAbsent(u"partial.jpeg");
  ASSERT_NE(s, nullptr);
  rtl::WriteBuffer(*s, "half", 4);
  s->Discard();
  // The stream object still exists here, so the removal is Discard's own work and not the
  // destructor's.
  EXPECT_TRUE(folder.Files().empty());
}
