#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rtl {

// One value of a window description: a whole number, a quoted text, or a name (True, clHighlight,
// crHandPoint, a handler's name).
struct TDescriptionValue {
  enum class TKind { Integer, Text, Name } Kind = TKind::Integer;
  long long Integer = 0;
  std::u16string Text;  // the text, or the name
  int Line = 0;
};

// One object of a window description, with its properties and child objects in their order:
//
//   object Form2: TForm2
//     Caption = 'Кадрилон'
//     Font.Height = -11
//     OnCreate = FormCreate
//     object Label1: TLabel
//       Left = 8
//     end
//   end
//
// Texts are in single quotes, a quote inside doubled; "//" starts a comment that runs to the end
// of the line.
struct TDescription {
  std::u16string Name;
  std::u16string ClassName;
  int Line = 0;
  std::vector<std::pair<std::u16string, TDescriptionValue>> Properties;
  std::vector<TDescription> Children;
};

// Raises EParserError "Ошибка в описании окна <source>, строка <line>: <what>": the one text of a
// fault in a description, whether the parser or the reader of its values finds it.
[[noreturn]] void RaiseDescriptionError(std::u16string_view source, int line, std::u16string_view what);

// Raises EParserError naming `source` and the line for anything malformed.
TDescription ParseDescription(std::u16string_view text, std::u16string_view source);

}  // namespace rtl
