#include "CaptureDelay.h"

#include "rtl/Convert.h"
#include "rtl/Exceptions.h"

namespace capture {

bool DelayInRange(std::int32_t seconds) noexcept { return seconds >= 1 && seconds <= MaxCaptureDelay; }

int CaptureDelaySeconds(std::u16string_view text) {
  const std::int32_t seconds = rtl::StrToInt(text);
  if (!DelayInRange(seconds)) throw rtl::EConvertError(DelayRangeMessage);
  return seconds;
}

}  // namespace capture
