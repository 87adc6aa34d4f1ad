#include <gtest/gtest.h>

#include <memory>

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
  struct Case { std::u16string message, shown; } cases[] = {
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
