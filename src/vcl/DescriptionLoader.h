/*
 * Declares the converter a form creates while loading its description and passes to each
 * SetProperty call, which picks the method for its property's type.
 */
#pragma once

#include <string>
#include <utility>

#include "rtl/Description.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

namespace vcl {

class TForm;

// Turns the values of a window description into what the properties take.
class TDescriptionLoader {
public:
  // The form is held by reference and must outlive the loader; its handler tables are read at each
  // lookup.
  TDescriptionLoader(TForm& form, std::u16string source) : form_(form), source_(std::move(source)) {}
  int Integer(const rtl::TDescriptionValue& v);
  std::u16string Text(const rtl::TDescriptionValue& v);
  bool Boolean(const rtl::TDescriptionValue& v);
  TColor Color(const rtl::TDescriptionValue& v);
  TCursor Cursor(const rtl::TDescriptionValue& v);
  TAccessibleRole AccessibleRole(const rtl::TDescriptionValue& v);
  TNotifyEvent NotifyEvent(const rtl::TDescriptionValue& v);
  TKeyEvent KeyEvent(const rtl::TDescriptionValue& v);
  // Being noreturn lets the converters end in a failure without returning a value.
  [[noreturn]] void Fail(int line, const std::u16string& what) const;

private:
  const rtl::TDescriptionValue& Expect(const rtl::TDescriptionValue& v, rtl::TDescriptionValue::TKind kind,
                                       const char16_t* what);
  TForm& form_;
  // Used only to name the description in errors.
  std::u16string source_;
};

}  // namespace vcl
