#include "Moment.h"

namespace rtl {

int DayOfWeek(const TMoment& m) noexcept {
  // Sakamoto's method: January and February count as months of the previous year.
  static constexpr int MonthOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int year = m.Month < 3 ? m.Year - 1 : m.Year;
  return (year + year / 4 - year / 100 + year / 400 + MonthOffset[m.Month - 1] + m.Day) % 7;
}

}  // namespace rtl
