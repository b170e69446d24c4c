// TDateTime arithmetic: days since 1899-12-30, the fraction being the time of
// day. For dates before 1899-12-30 the value is negative and its fraction,
// taken without sign, is still the time of day (-1.25 is 1899-12-29 06:00).
#pragma once

#include <cstdint>

#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

/// Broken-down date and time; Year 1..9999, Month 1..12, Day 1..31,
/// Hour 0..23, Minute 0..59, Second 0..59, MilliSecond 0..999.
struct TDateTimeParts {
  int32_t Year = 1899, Month = 12, Day = 30;
  int32_t Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

ZYL_API bool IsLeapYear(int32_t Year) noexcept;
ZYL_API int32_t DaysInMonth(int32_t Year, int32_t Month) noexcept;

/// False (Result untouched) when a field is out of its range.
ZYL_API bool TryEncodeDateTime(const TDateTimeParts& Parts, TDateTime& Result) noexcept;
/// As TryEncodeDateTime; raises EConvertError for an invalid date or time.
ZYL_API TDateTime EncodeDateTime(const TDateTimeParts& Parts);
ZYL_API TDateTime EncodeDate(int32_t Year, int32_t Month, int32_t Day);
/// Fraction of a day, 0 <= result < 1.
ZYL_API TDateTime EncodeTime(int32_t Hour, int32_t Minute, int32_t Second, int32_t MilliSecond);
/// Splits a date and time, rounding to the nearest millisecond.
ZYL_API TDateTimeParts DecodeDateTime(TDateTime Value) noexcept;

/// Days from 1970-01-01 of a date of the proleptic Gregorian calendar (any
/// year; Month 1..12, Day 1..31), and back: for shifting a date and time by
/// whole days, hours or minutes across months and years (a zone offset).
ZYL_API int64_t DaysFromCivil(int64_t Year, int64_t Month, int64_t Day) noexcept;
ZYL_API void CivilFromDays(int64_t Days, int64_t& Year, int64_t& Month, int64_t& Day) noexcept;

/// The current local date and time.
ZYL_API TDateTime Now();

}  // namespace zyl
