#include "rtl/Convert.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "rtl/Exceptions.h"
#include "rtl/Text.h"
#include "support/CaseName.h"

namespace rtl {
namespace {

struct Accepted {
  std::u16string Text;
  std::int32_t Value;
};

void PrintTo(const Accepted& c, std::ostream* os) { *os << '"' << Utf16ToUtf8(c.Text) << "\" -> " << c.Value; }

class StrToIntAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(StrToIntAccepts, TheText) {
  EXPECT_EQ(TryStrToInt(GetParam().Text), GetParam().Value);
  EXPECT_EQ(StrToInt(GetParam().Text), GetParam().Value);
}

constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(Decimal, StrToIntAccepts,
                         testing::Values(Accepted{u"0", 0}, Accepted{u"3", 3}, Accepted{u" 3", 3},
                                         Accepted{u"    42", 42}, Accepted{u"+7", 7}, Accepted{u"-7", -7},
                                         Accepted{u" -7", -7}, Accepted{u"-0", 0}, Accepted{u"007", 7},
                                         Accepted{u"2147483647", Max}, Accepted{u"+2147483647", Max},
                                         Accepted{u"-2147483648", Min}, Accepted{u"00000000002147483647", Max}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(Hexadecimal, StrToIntAccepts,
                         testing::Values(Accepted{u"$A", 10}, Accepted{u"0xA", 10}, Accepted{u"xa", 10},
                                         Accepted{u"X0a", 10}, Accepted{u"0XfF", 255}, Accepted{u" $10", 16},
                                         Accepted{u"$7FFFFFFF", Max}, Accepted{u"$80000000", Min},
                                         Accepted{u"$FFFFFFFF", -1}, Accepted{u"0xfffffffe", -2},
                                         Accepted{u"$000000001", 1}, Accepted{u"-$A", -10}, Accepted{u"+0x10", 16},
                                         Accepted{u" -x1", -1}, Accepted{u"-$FFFFFFFF", 1},
                                         Accepted{u"-0X80000000", Min}),
                         CaseName());

class StrToIntRefuses : public testing::TestWithParam<std::u16string> {};

TEST_P(StrToIntRefuses, TheText) {
  EXPECT_EQ(TryStrToInt(GetParam()), std::nullopt);
  EXPECT_THROW(StrToInt(GetParam()), EConvertError);
}

INSTANTIATE_TEST_SUITE_P(NotANumber, StrToIntRefuses,
                         testing::Values(u"", u" ", u"+", u"-", u"$", u"x", u"X", u"0x", u"0X", u" -$", u"abc", u"три",
                                         u"١", u"３", u"0b1", u"$G", u"$$1", u"0$1", u"00x1", u"x0x1"),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(SomethingAround, StrToIntRefuses,
                         testing::Values(u"3 ", u"\t3", u"3\n", u"\u00A03", u"1.5", u"1,000", u"1e3", u"12a", u"$1g",
                                         u"- 3", u"+-3", u"--3", u"$-1", u"$ 1", u"0x-1", u"0x 1", u"3-"),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(OutOfRange, StrToIntRefuses,
                         testing::Values(u"2147483648", u"+2147483648", u"-2147483649", u"99999999999",
                                         u"18446744073709551616", u"$100000000", u"0x1FFFFFFFF", u"-$100000000",
                                         u"$10000000000000000"),
                         CaseName());

struct Refusal {
  std::u16string Text;
  std::u16string Message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << '"' << Utf16ToUtf8(c.Text) << '"'; }

class StrToIntMessage : public testing::TestWithParam<Refusal> {};

TEST_P(StrToIntMessage, QuotesTheTextAsGiven) {
  try {
    StrToInt(GetParam().Text);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(Utf16ToUtf8(e.Message()), Utf16ToUtf8(GetParam().Message));
    EXPECT_STREQ(e.ClassName(), "EConvertError");
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, StrToIntMessage,
                         testing::Values(Refusal{u"", u"'''' is not a valid integer value"},
                                         Refusal{u"12a", u"''12a'' is not a valid integer value"},
                                         Refusal{u" 3 ", u"'' 3 '' is not a valid integer value"},
                                         Refusal{u"три", u"''три'' is not a valid integer value"},
                                         Refusal{u"it's", u"''it's'' is not a valid integer value"},
                                         Refusal{u"100%s", u"''100%s'' is not a valid integer value"}),
                         CaseName());

}  // namespace
}  // namespace rtl
