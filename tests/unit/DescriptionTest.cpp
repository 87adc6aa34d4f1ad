#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "rtl/Description.h"
#include "rtl/Exceptions.h"
#include "rtl/Text.h"

using namespace rtl;
using K = TDescriptionValue::TKind;

TEST(ParseDescription, ObjectsPropertiesAndChildrenInOrder) {
  const auto d = ParseDescription(
      u"\uFEFF// the main window\r\n"
      u"object Form2: TForm2\r\n"
      u"  Caption = 'Кадрилон'\r\n"
      u"  Font.Height = -11\r\n"
      u"  Color = clWindowText // a system colour\n"
      u"  object Label7: TLabel\n"
      u"    Caption = 'It''s ends with a blank '\n"
      u"    Left = +8\n"
      u"  end\n"
      u"  object Timer1: TTimer\n"
      u"    Enabled = False\n"
      u"  END\n"
      u"end\n",
      u"Кадрилон2.dfm");
  EXPECT_EQ(d.Name, u"Form2");
  EXPECT_EQ(d.ClassName, u"TForm2");
  EXPECT_EQ(d.Line, 2);
  ASSERT_EQ(d.Properties.size(), 3u);
  EXPECT_EQ(d.Properties[0].first, u"Caption");
  EXPECT_EQ(d.Properties[0].second.Kind, K::Text);
  EXPECT_EQ(d.Properties[0].second.Text, u"Кадрилон");
  EXPECT_EQ(d.Properties[1].first, u"Font.Height");
  EXPECT_EQ(d.Properties[1].second.Kind, K::Integer);
  EXPECT_EQ(d.Properties[1].second.Integer, -11);
  EXPECT_EQ(d.Properties[1].second.Line, 4);
  EXPECT_EQ(d.Properties[2].second.Kind, K::Name);
  EXPECT_EQ(d.Properties[2].second.Text, u"clWindowText");
  ASSERT_EQ(d.Children.size(), 2u);
  EXPECT_EQ(d.Children[0].Name, u"Label7");
  EXPECT_EQ(d.Children[0].Properties[0].second.Text, u"It's ends with a blank ");
  EXPECT_EQ(d.Children[0].Properties[1].second.Integer, 8);
  EXPECT_EQ(d.Children[1].ClassName, u"TTimer");
  EXPECT_EQ(d.Children[1].Properties[0].second.Text, u"False");
}

// `levels` objects, each inside the one before, one a line.
std::u16string Nested(int levels) {
  std::u16string text;
  for (int i = 0; i < levels; ++i) text += u"object a: b\n";
  for (int i = 0; i < levels; ++i) text += u"end\n";
  return text;
}

TEST(ParseDescription, ObjectsNestUpToAHundredDeep) {
  const auto root = ParseDescription(Nested(100), u"x.dfm");
  const TDescription* d = &root;
  int depth = 1;
  for (; !d->Children.empty(); d = &d->Children[0]) ++depth;
  EXPECT_EQ(depth, 100);
  EXPECT_EQ(d->Line, 100);
}

TEST(ParseDescription, MalformedDescriptionsNameTheirLine) {
  // Thousands of nested objects used to run the parser's stack out.
  const std::u16string deep = Nested(5900);
  struct Case {
    const char16_t* text;
    int line;
    const char16_t* what;
  } cases[] = {
      {u"", 1, u"ожидалось object"},
      {u"object Form2 TForm2\nend", 1, u"ожидалось \":\""},
      {u"object Form2: TForm2\n  Left = \nend", 3, u"раньше end"},
      {u"object Form2: TForm2\n  Caption = 'open\nend", 2, u"кавычкой"},
      {u"object Form2: TForm2\n  Left = 12px\nend", 2, u"число"},
      {u"object Form2: TForm2\n  Left = 99999999999\nend", 2, u"велико"},
      {u"object Form2: TForm2\n  Left = 1\n  Left = 2\nend", 3, u"дважды"},
      {u"object Form2: TForm2\n  object L: TLabel\n  end\n", 4, u"end"},
      {u"object Form2: TForm2\nend\nend", 3, u"лишний"},
      {u"object Form2: TForm2\n  = 5\nend", 2, u"имя"},
      {u"object Form2: TForm2\n  Left = #5\nend", 2, u"значение"},
      {deep.c_str(), 101, u"вложены глубже 100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    try {
      ParseDescription(c.text, u"x.dfm");
      ADD_FAILURE() << "accepted";
    } catch (const EParserError& e) {
      const std::u16string& m = e.Message();
      EXPECT_EQ(m.rfind(u"Ошибка в описании окна x.dfm, строка " + IntToStr(c.line) + u": ", 0), 0u) << Utf16ToUtf8(m);
      EXPECT_NE(m.find(c.what), std::u16string::npos) << Utf16ToUtf8(m);
    }
  }
}

namespace {

// Lower case from a small table of code points, so that a text cut inside a surrogate pair maps
// nothing; the texts it has been handed are kept.
struct TTableLowerCase {
  std::vector<std::u16string>* calls;
  std::u16string operator()(std::u16string_view text) const {
    static const std::map<char32_t, char32_t> table = {
        {U'A', U'a'}, {U'D', U'd'}, {U'E', U'e'}, {U'H', U'h'}, {U'J', U'j'},
        {U'K', U'k'}, {U'L', U'l'}, {U'N', U'n'}, {U'O', U'o'}, {U'R', U'r'},
        {U'S', U's'}, {U'T', U't'}, {U'X', U'x'}, {U'C', U'c'}, {U'Ó', U'ó'},
        {U'Ź', U'ź'}, {U'Ł', U'ł'}, {U'А', U'а'}, {U'Д', U'д'}, {U'Р', U'р'},
        {U'И', U'и'}, {U'Л', U'л'}, {U'О', U'о'}, {U'Н', U'н'}, {U'\U00010400', U'\U00010428'}};
    calls->emplace_back(text);
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      const auto it = table.find(c);
      if (it != table.end()) c = it->second;
      if (c >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        out += static_cast<char16_t>(c);
      }
    }
    return out;
  }
};

}  // namespace

TEST(TitleFromExeName, FileNameCutAtFirstStopWithTheRestInLowerCase) {
  struct Case {
    const char16_t* path;
    const char16_t* title;
  } cases[] = {
      {u"C:\\Tools\\SHOT.V2.EXE", u"Shot"},
      {u"C:\\Program Files\\Kadrilon\\ProjectKDL2.exe", u"Projectkdl2"},
      {u"Z:/tmp/build/ProjectKDL2.exe", u"Projectkdl2"},
      {u"\\\\server\\share\\КАДРИЛОН.EXE", u"Кадрилон"},
      {u"d:ÉCRAN.exe", u"Écran"},
      {u"C:\\ŁÓDŹ.EXE", u"Łódź"},
      {u"noext", u"noext"},
      {u"NOEXT", u"Noext"},
      {u"C:\\dir.with.dots\\.hidden.exe", u""},
      // Deseret capital long I twice: the first character is the whole pair.
      {u"\U00010400\U00010400.exe", u"\U00010400\U00010428"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.path));
    std::vector<std::u16string> calls;
    EXPECT_EQ(TitleFromExeName(c.path, TTableLowerCase{&calls}), c.title);
    EXPECT_LE(calls.size(), 1u) << "the rest goes to the lower-caser in one piece";
  }
}
