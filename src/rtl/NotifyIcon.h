#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rtl {

// What the shell reports of the mouse over a notification icon.
enum class TNotifyMouse {
  Move,
  LeftDown,
  LeftUp,
  LeftDouble,
  RightDown,
  RightUp,
  RightDouble,
  MiddleDown,
  MiddleUp,
  MiddleDouble,
};

// A left press arms a click; the next left release while one is armed is the click. Double
// clicks, the other buttons and movement neither raise a click nor cancel an armed one, so the
// shell's press, release, double click, release of a double click is one click.
class TClickRecognizer {
public:
  // True when `event` completes a click.
  bool Feed(TNotifyMouse event) noexcept;
  // Forgets a press: for an icon that is shown anew, on which nothing can have been pressed yet.
  void Reset() noexcept { armed_ = false; }

private:
  bool armed_ = false;
};

// The shell keeps a tip of 128 code units with its terminating zero.
inline constexpr std::size_t MaxNotifyIconTip = 127;

// The tip of a notification icon for a title: its first 127 code units, one fewer when the cut
// would leave the first half of a surrogate pair at the end.
std::u16string NotifyIconTip(std::u16string_view title);

}  // namespace rtl
