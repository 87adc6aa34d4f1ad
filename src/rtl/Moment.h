#pragma once

namespace rtl {

// A local date and time of day, to the millisecond, as the local clock gives it.
struct TMoment {
  int Year = 0;         // 1601..30827
  int Month = 1;        // 1..12
  int Day = 1;          // 1..31
  int Hour = 0;         // 0..23
  int Minute = 0;       // 0..59
  int Second = 0;       // 0..59
  int Millisecond = 0;  // 0..999
};

// 0 for Sunday .. 6 for Saturday (proleptic Gregorian calendar).
int DayOfWeek(const TMoment& m) noexcept;

}  // namespace rtl
