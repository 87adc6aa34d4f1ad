#include <gtest/gtest.h>

#include "rtl/Description.h"
#include "rtl/Exceptions.h"
#include "rtl/Text.h"

using namespace rtl;
using K = TDescriptionValue::TKind;

TEST(ParseDescription, ObjectsPropertiesAndChildrenInOrder) {
  const auto d = ParseDescription(u"\uFEFF// the main window\r\n"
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
  struct Case { const char16_t* text; int line; const char16_t* what; } cases[] = {
      {u"", 1, u"ожидалось object"},
      {u"object Form2 TForm2\nend", 1, u":"},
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

TEST(TitleFromExeName, FileNameCutAtFirstStopWithTheRestInLowerCase) {
  struct Case { const char16_t* path; const char16_t* title; } cases[] = {
      {u"C:\\Tools\\SHOT.V2.EXE", u"Shot"},
      {u"C:\\Program Files\\Kadrilon\\ProjectKDL2.exe", u"Projectkdl2"},
      {u"Z:/tmp/build/ProjectKDL2.exe", u"Projectkdl2"},
      {u"\\\\server\\share\\КАДРИЛОН.EXE", u"Кадрилон"},
      {u"d:ÉCRAN.exe", u"Écran"},
      {u"noext", u"noext"},
      {u"NOEXT", u"Noext"},
      {u"C:\\dir.with.dots\\.hidden.exe", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.path));
    EXPECT_EQ(TitleFromExeName(c.path), c.title);
  }
}

TEST(LowerLetter, LatinGreekAndCyrillicLetters) {
  EXPECT_EQ(LowerLetter(u'Q'), u'q');
  EXPECT_EQ(LowerLetter(u'Ж'), u'ж');
  EXPECT_EQ(LowerLetter(u'Ё'), u'ё');
  EXPECT_EQ(LowerLetter(u'Я'), u'я');
  EXPECT_EQ(LowerLetter(u'Ω'), u'ω');
  EXPECT_EQ(LowerLetter(u'Ā'), u'ā');
  EXPECT_EQ(LowerLetter(u'×'), u'×');
  EXPECT_EQ(LowerLetter(u'7'), u'7');
  EXPECT_EQ(LowerLetter(u'ж'), u'ж');
}
