#include "NotifyIcon.h"

namespace rtl {

bool TClickRecognizer::Feed(TNotifyMouse event) noexcept {
  switch (event) {
    case TNotifyMouse::LeftDown:
      armed_ = true;
      return false;
    case TNotifyMouse::LeftUp: {
      const bool click = armed_;
      armed_ = false;
      return click;
    }
    default:
      return false;
  }
}

std::u16string NotifyIconTip(std::u16string_view title) {
  if (title.size() <= MaxNotifyIconTip) return std::u16string(title);
  std::size_t length = MaxNotifyIconTip;
  const char16_t last = title[length - 1];
  if (last >= 0xD800 && last <= 0xDBFF) --length;
  return std::u16string(title.substr(0, length));
}

}  // namespace rtl
