#include "Description.h"

#include "Exceptions.h"
#include "Text.h"

namespace rtl {

void RaiseDescriptionError(std::u16string_view source, int line, std::u16string_view what) {
  throw EParserError(Format(u"Ошибка в описании окна %s, строка %s: %s", {source, IntToStr(line), what}));
}

namespace {

bool IsNameStart(char16_t c) { return c == u'_' || (AsciiLower(c) >= u'a' && AsciiLower(c) <= u'z'); }
bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9'); }

// Objects nest by recursion; a bound keeps any text from running the stack out (our windows nest
// three deep).
constexpr int MaxNesting = 100;

class TParser {
public:
  TParser(std::u16string_view text, std::u16string_view source) : text_(text), source_(source) {}

  TDescription Document() {
    Skip();
    TDescription root = Object(1);
    Skip();
    if (pos_ < text_.size()) Fail(u"после последнего end есть лишний текст");
    return root;
  }

private:
  [[noreturn]] void Fail(std::u16string_view what) const { RaiseDescriptionError(source_, line_, what); }

  // Blanks, line ends and comments.
  void Skip() {
    while (pos_ < text_.size()) {
      const char16_t c = text_[pos_];
      if (c == u'\n') {
        ++line_;
        ++pos_;
      } else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\uFEFF') {
        ++pos_;
      } else if (c == u'/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'/') {
        while (pos_ < text_.size() && text_[pos_] != u'\n') ++pos_;
      } else {
        break;
      }
    }
  }

  std::u16string Name() {
    Skip();
    if (pos_ >= text_.size() || !IsNameStart(text_[pos_])) Fail(u"ожидалось имя");
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    return std::u16string(text_.substr(start, pos_ - start));
  }

  // A property name may have dotted parts: Font.Height.
  std::u16string PropertyName() {
    std::u16string name = Name();
    while (pos_ < text_.size() && text_[pos_] == u'.') {
      ++pos_;
      name += u'.';
      name += Name();
    }
    return name;
  }

  void Expect(char16_t c, std::u16string_view what) {
    Skip();
    if (pos_ >= text_.size() || text_[pos_] != c) Fail(what);
    ++pos_;
  }

  bool KeywordAhead(std::u16string_view word) {
    Skip();
    if (text_.size() - pos_ < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if (AsciiLower(text_[pos_ + i]) != word[i]) return false;
    return pos_ + word.size() == text_.size() || !IsNameChar(text_[pos_ + word.size()]);
  }

  TDescription Object(int depth) {
    if (!KeywordAhead(u"object")) Fail(u"ожидалось object");
    if (depth > MaxNesting) Fail(u"объекты вложены глубже " + IntToStr(MaxNesting) + u" уровней");
    TDescription d;
    d.Line = line_;
    pos_ += 6;
    d.Name = Name();
    Expect(u':', u"после имени объекта ожидалось \":\"");
    d.ClassName = Name();
    for (;;) {
      Skip();
      if (pos_ >= text_.size()) Fail(u"описание кончилось раньше end");
      if (KeywordAhead(u"end")) {
        pos_ += 3;
        return d;
      }
      if (KeywordAhead(u"object")) {
        d.Children.push_back(Object(depth + 1));
        continue;
      }
      const int line = line_;
      std::u16string property = PropertyName();
      Expect(u'=', u"после имени свойства ожидалось \"=\"");
      TDescriptionValue value = Value();
      value.Line = line;
      for (const auto& [name, _] : d.Properties)
        if (name == property) Fail(u"свойство " + property + u" задано дважды");
      d.Properties.emplace_back(std::move(property), std::move(value));
    }
  }

  TDescriptionValue Value() {
    Skip();
    if (pos_ >= text_.size()) Fail(u"ожидалось значение");
    TDescriptionValue v;
    const char16_t c = text_[pos_];
    if (c == u'\'') {
      v.Kind = TDescriptionValue::TKind::Text;
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size() || text_[pos_] == u'\n') Fail(u"текст не закрыт кавычкой");
        if (text_[pos_] == u'\'') {
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\'') {
            v.Text += u'\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        v.Text += text_[pos_++];
      }
      return v;
    }
    if (c == u'-' || c == u'+' || (c >= u'0' && c <= u'9')) {
      const bool negative = c == u'-';
      if (c == u'-' || c == u'+') ++pos_;
      if (pos_ >= text_.size() || text_[pos_] < u'0' || text_[pos_] > u'9') Fail(u"ожидалось число");
      long long n = 0;
      while (pos_ < text_.size() && text_[pos_] >= u'0' && text_[pos_] <= u'9') {
        n = n * 10 + (text_[pos_++] - u'0');
        if (n > 0x7FFFFFFF) Fail(u"число слишком велико");
      }
      if (pos_ < text_.size() && IsNameChar(text_[pos_])) Fail(u"ожидалось число");
      v.Integer = negative ? -n : n;
      return v;
    }
    if (IsNameStart(c)) {
      v.Kind = TDescriptionValue::TKind::Name;
      v.Text = Name();
      return v;
    }
    Fail(u"ожидалось значение");
  }

  std::u16string_view text_;
  std::u16string_view source_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

TDescription ParseDescription(std::u16string_view text, std::u16string_view source) {
  return TParser(text, source).Document();
}

}  // namespace rtl
