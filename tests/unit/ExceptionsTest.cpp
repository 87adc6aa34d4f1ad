#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include "rtl/Exceptions.h"

using namespace rtl;

TEST(Format, FillsPlaceholdersInOrder) {
  EXPECT_EQ(Format(messages::FCreateError, {u"C:\\a\\b.jpeg", u"Отказано в доступе"}),
            u"Cannot create file \"C:\\a\\b.jpeg\". Отказано в доступе");
  EXPECT_EQ(Format(messages::InvalidInteger, {u""}), u"'''' is not a valid integer value");
  EXPECT_EQ(Format(u"100%% %s", {u"done"}), u"100% done");
  EXPECT_EQ(Format(u"%s and %s", {u"one"}), u"one and ");
}

TEST(ErrorBoxText, AppendsPeriodOnlyAfterCharactersSortingAboveIt) {
  struct Case {
    std::u16string message, shown;
  } cases[] = {
      {u"Disk full", u"Disk full."},
      {u"Disk full.", u"Disk full."},
      {u"Stop!", u"Stop!"},
      {u"(see above)", u"(see above)"},
      {u"trailing blank ", u"trailing blank "},
      {u"digit 7", u"digit 7."},
      {u"ends in slash/", u"ends in slash/."},  // "/" is the code right after "."
      {u"ends in hyphen-", u"ends in hyphen-"},
      {u"Задержка", u"Задержка."},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(Exception(c.message).what()));
    EXPECT_EQ(ErrorBoxText(Exception(c.message)), c.shown);
  }
}

TEST(ErrorBoxText, ShowsInnermostNonEmptyMessageOfChain) {
  auto innermost = std::make_shared<EWriteError>(u"");
  auto middle = std::make_shared<EFCreateError>(u"middle", innermost);
  EOutOfResources outer(u"outer", middle);
  EXPECT_EQ(ErrorBoxText(outer), u"middle.");

  auto deep = std::make_shared<EConvertError>(u"deep");
  EInvalidOperation top(u"", std::make_shared<Exception>(u"", deep));
  EXPECT_EQ(ErrorBoxText(top), u"deep.");
}

TEST(Exception, ClassNamesAndHierarchy) {
  EFCreateError e(u"x");
  EXPECT_STREQ(e.ClassName(), "EFCreateError");
  EXPECT_NE(dynamic_cast<const EStreamError*>(static_cast<const Exception*>(&e)), nullptr);
  EXPECT_STREQ(EWriteError(u"").ClassName(), "EWriteError");
  EXPECT_STREQ(EConvertError(u"ошибка").what(), "ошибка");
}

namespace {
struct TNotAnException {};
}  // namespace

TEST(HandleCurrentException, EveryKindOfExceptionAsOneOfOurs) {
  const EConvertError ours(u"'x' is not a valid integer value");
  struct Case {
    const char* what;
    std::function<void()> raise;
    const char* className;
    std::u16string message;
  } cases[] = {
      {"ours", [&] { throw ours; }, "EConvertError", ours.Message()},
      {"out of memory", [] { throw std::bad_alloc(); }, "EOutOfMemory", u"Out of memory"},
      {"an array too long", [] { throw std::bad_array_new_length(); }, "EOutOfMemory", u"Out of memory"},
      {"a standard one", [] { throw std::out_of_range("index 7 is past the end"); }, "std::out_of_range",
       u"index 7 is past the end"},
      {"a standard one in UTF-8", [] { throw std::runtime_error("нет файла"); }, "std::runtime_error", u"нет файла"},
      {"a number", [] { throw 42; }, "int", u"Unknown error"},
      {"a class of no hierarchy", [] { throw TNotAnException(); }, "(anonymous namespace)::TNotAnException",
       u"Unknown error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int handled = 0;
    try {
      c.raise();
    } catch (...) {
      HandleCurrentException([&](const Exception& e) {
        ++handled;
        EXPECT_STREQ(e.ClassName(), c.className);
        EXPECT_EQ(e.Message(), c.message);
      });
    }
    EXPECT_EQ(handled, 1);
  }
}

TEST(HandleCurrentException, OursIsHandedOnAsItIsWithItsChain) {
  try {
    throw EOutOfResources(u"outer", std::make_shared<EWriteError>(u"inner"));
  } catch (...) {
    HandleCurrentException([](const Exception& e) {
      EXPECT_NE(dynamic_cast<const EOutOfResources*>(&e), nullptr);
      EXPECT_EQ(ErrorBoxText(e), u"inner.");
    });
  }
}
