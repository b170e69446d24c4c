// Calendar arithmetic on TDateTime (proleptic Gregorian calendar).
#include "platform/rtl/zyl_datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/rtl/zyl_exception.h"

namespace zyl {
namespace {

// Milliseconds in one day (24 × 3600 × 1000). A time of day is its millisecond count divided by
// this, so 06:00 gives 21600000 / 86400000 = 0.25.
constexpr int64_t kMsPerDay = 86400000;

// 1899-12-30 counted from 1970-01-01.
const int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);

}  // namespace

// H. Hinnant's algorithms: 400-year eras of 146097 days, years from March.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) noexcept {
  // Counts years from March, so the leap day falls at the end of its year. January and February
  // belong to the year before: 2000-02-29 becomes index 365 (0-based) of March-based year 1999.
  y -= m <= 2;
  // Floor division by 400 for negative years too. Year -1 gives (-1 - 399) / 400 = -1 rather than
  // 0, so yoe stays in 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year, 0..365. (153 * mp + 2) / 5 is the first day of month mp: for
  // January (mp 10) it is (1530 + 2) / 5 = 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // Day of the era, 0..146096: 365 per year, plus one leap day every 4 years, minus the century
  // years that are not leap years.
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Moves the origin to 1970-01-01. For that date era is 4 and doe is 135080, and 4 × 146097 +
  // 135080 = 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: turns days from 1970-01-01 back into year, month and day, using the
// same March-based years and 400-year eras.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) noexcept {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Year of the era, 0..399. The subtractions drop the leap days, so the last day of a 4-, 100- or
  // 400-year block (doe 1460, 36524, 146096) still falls in its own year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // March-based month, 0 = March to 11 = February, inverting the month-start formula used in
  // DaysFromCivil.
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February move to the next calendar year, undoing the shift made at the start of
  // DaysFromCivil.
  y = yoe + era * 400 + (m <= 2);
}

bool IsLeapYear(int32_t Year) noexcept {
  return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

int32_t DaysInMonth(int32_t Year, int32_t Month) noexcept {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Returns 0 for a month out of range, so no day can be valid for it.
  if (Month < 1 || Month > 12) return 0;
  return kDays[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0);
}

bool TryEncodeDateTime(const TDateTimeParts& P, TDateTime& Result) noexcept {
  // Day is tested against the real month length: 2023-02-29 fails while 2024-02-29 passes.
  if (P.Year < 1 || P.Year > 9999 || P.Month < 1 || P.Month > 12 || P.Day < 1 ||
      P.Day > DaysInMonth(P.Year, P.Month) || P.Hour < 0 || P.Hour > 23 || P.Minute < 0 ||
      P.Minute > 59 || P.Second < 0 || P.Second > 59 || P.MilliSecond < 0 || P.MilliSecond > 999) {
    return false;
  }
  // Subtracting kEpochOffset (DaysFromCivil(1899, 12, 30) = -25569) moves the origin, so
  // 1970-01-01 encodes as 25569.
  const double days = static_cast<double>(DaysFromCivil(P.Year, P.Month, P.Day) - kEpochOffset);
  const double time =
      static_cast<double>(((P.Hour * 60 + P.Minute) * 60 + P.Second) * 1000 + P.MilliSecond) /
      static_cast<double>(kMsPerDay);
  // Before the epoch the time of day still counts forward, as a magnitude.
  Result = days < 0 ? days - time : days + time;
  return true;
}

TDateTime EncodeDateTime(const TDateTimeParts& Parts) {
  TDateTime result;
  if (!TryEncodeDateTime(Parts, result)) throw EConvertError(u"Invalid date or time");
  return result;
}

TDateTime EncodeDate(int32_t Year, int32_t Month, int32_t Day) {
  return EncodeDateTime({Year, Month, Day, 0, 0, 0, 0});
}

TDateTime EncodeTime(int32_t Hour, int32_t Minute, int32_t Second, int32_t MilliSecond) {
  // Uses the same ranges as TryEncodeDateTime. The result is only the day fraction: EncodeTime(12,
  // 0, 0, 0) = 43200000 / 86400000 = 0.5.
  if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 ||
      MilliSecond < 0 || MilliSecond > 999) {
    throw EConvertError(u"Invalid time");
  }
  return static_cast<double>(((Hour * 60 + Minute) * 60 + Second) * 1000 + MilliSecond) /
         static_cast<double>(kMsPerDay);
}

TDateTimeParts DecodeDateTime(TDateTime Value) noexcept {
  TDateTimeParts p;
  // Non-finite and very large values return the default parts (1899-12-30 00:00). 9999-12-31 is
  // 2958465, so every date of years 1..9999 gets through.
  if (!std::isfinite(Value) || std::fabs(Value) > 3.0e6) return p;  // beyond years 1..9999
  double days = std::trunc(Value);
  // The time is the fraction taken without sign: -1.25 gives 0.25 × 86400000 = 21600000 ms, 06:00
  // of day -1.
  int64_t ms = static_cast<int64_t>(std::llround(std::fabs(Value - days) * kMsPerDay));
  // Example: 0.9999999999 rounds to 86400000 ms, which becomes 00:00 of day 1 rather than 24:00.
  if (ms >= kMsPerDay) {  // rounding reached the next day
    ms -= kMsPerDay;
    // The carry moves away from zero, because for negative values a larger magnitude is a later
    // day.
    days += Value < 0 ? -1 : 1;
  }
  int64_t year = 0, month = 0, day = 0;
  CivilFromDays(static_cast<int64_t>(days) + kEpochOffset, year, month, day);
  p.Year = static_cast<int32_t>(year);
  p.Month = static_cast<int32_t>(month);
  p.Day = static_cast<int32_t>(day);
  p.MilliSecond = static_cast<int32_t>(ms % 1000);
  p.Second = static_cast<int32_t>(ms / 1000 % 60);
  p.Minute = static_cast<int32_t>(ms / 60000 % 60);
  p.Hour = static_cast<int32_t>(ms / 3600000);
  return p;
}

TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // Goes through EncodeDateTime, so a local time outside years 1..9999 raises EConvertError.
  return EncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec, static_cast<int32_t>(ms < 0 ? 0 : ms)});
}

}  // namespace zyl
