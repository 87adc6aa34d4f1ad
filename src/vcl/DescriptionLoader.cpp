/*
 * Converts parsed description values into property types, checking each value's kind before using
 * it. Numbers and quoted text pass through, colours, cursors and roles are matched against fixed
 * names, and event names are looked up among the handlers registered on the form. A mismatch or an
 * unknown name ends in Fail, which raises an error carrying the source and the line, so no
 * converter falls back to a default.
 */
#include "DescriptionLoader.h"

#include <map>

#include "vcl/Forms.h"

namespace vcl {

void TDescriptionLoader::Fail(int line, const std::u16string& what) const {
  rtl::RaiseDescriptionError(source_, line, what);
}

// Hands back the same object it was given, so a caller can read the checked field in one
// expression; the reference lasts only as long as `v`.
const rtl::TDescriptionValue& TDescriptionLoader::Expect(const rtl::TDescriptionValue& v,
                                                         rtl::TDescriptionValue::TKind kind, const char16_t* what) {
  if (v.Kind != kind) Fail(v.Line, std::u16string(u"ожидалось ") + what);
  return v;
}

int TDescriptionLoader::Integer(const rtl::TDescriptionValue& v) {
  return static_cast<int>(Expect(v, rtl::TDescriptionValue::TKind::Integer, u"число").Integer);
}

std::u16string TDescriptionLoader::Text(const rtl::TDescriptionValue& v) {
  return Expect(v, rtl::TDescriptionValue::TKind::Text, u"текст в кавычках").Text;
}

// The match is exact, case included: `true` is a name, passes Expect, and still fails.
bool TDescriptionLoader::Boolean(const rtl::TDescriptionValue& v) {
  const std::u16string& name = Expect(v, rtl::TDescriptionValue::TKind::Name, u"True или False").Text;
  if (name == u"True") return true;
  if (name == u"False") return false;
  Fail(v.Line, u"ожидалось True или False");
}

TColor TDescriptionLoader::Color(const rtl::TDescriptionValue& v) {
  // Tested before Expect, which would reject a number here. The number becomes the colour
  // unchanged, with no range check.
  if (v.Kind == rtl::TDescriptionValue::TKind::Integer) return static_cast<TColor>(v.Integer);
  static const std::map<std::u16string, TColor> names = {
      {u"clWindowText", clWindowText}, {u"clHighlight", clHighlight}, {u"clBtnFace", clBtnFace},
      {u"clWindow", clWindow},         {u"clNone", clNone},           {u"clBlack", RGB(0, 0, 0)},
  };
  auto it = names.find(Expect(v, rtl::TDescriptionValue::TKind::Name, u"цвет").Text);
  if (it == names.end()) Fail(v.Line, u"неизвестный цвет " + v.Text);
  return it->second;
}

TCursor TDescriptionLoader::Cursor(const rtl::TDescriptionValue& v) {
  const std::u16string& name = Expect(v, rtl::TDescriptionValue::TKind::Name, u"курсор").Text;
  if (name == u"crDefault") return TCursor::crDefault;
  if (name == u"crArrow") return TCursor::crArrow;
  if (name == u"crHandPoint") return TCursor::crHandPoint;
  Fail(v.Line, u"неизвестный курсор " + name);
}

TAccessibleRole TDescriptionLoader::AccessibleRole(const rtl::TDescriptionValue& v) {
  static const std::map<std::u16string, TAccessibleRole> names = {
      {u"arAutomatic", TAccessibleRole::arAutomatic},   {u"arStaticText", TAccessibleRole::arStaticText},
      {u"arPushButton", TAccessibleRole::arPushButton}, {u"arLink", TAccessibleRole::arLink},
      {u"arGraphic", TAccessibleRole::arGraphic},
  };
  auto it = names.find(Expect(v, rtl::TDescriptionValue::TKind::Name, u"роль").Text);
  if (it == names.end()) Fail(v.Line, u"неизвестная роль " + v.Text);
  return it->second;
}

// The form must have registered the handler before its description is loaded. The property gets
// its own copy, so registering the name again later does not change it.
TNotifyEvent TDescriptionLoader::NotifyEvent(const rtl::TDescriptionValue& v) {
  auto it = form_.notifyHandlers_.find(Expect(v, rtl::TDescriptionValue::TKind::Name, u"имя обработчика").Text);
  if (it == form_.notifyHandlers_.end()) Fail(v.Line, u"нет обработчика " + v.Text);
  return it->second;
}

// Key handlers have a table of their own: a name registered only as a notify handler is not found
// here.
TKeyEvent TDescriptionLoader::KeyEvent(const rtl::TDescriptionValue& v) {
  auto it = form_.keyHandlers_.find(Expect(v, rtl::TDescriptionValue::TKind::Name, u"имя обработчика").Text);
  if (it == form_.keyHandlers_.end()) Fail(v.Line, u"нет обработчика клавиш " + v.Text);
  return it->second;
}

}  // namespace vcl
