// Numeric and text helpers of the math support library: angle and date text,
// hexadecimal numbers, random draws, swapping, "nice" step values and the
// great-circle distance on a sphere.
//
// None of these raises for awkward input; each documents the value it gives
// instead. The random source is per thread, so nothing here needs locking.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_types.h"
#include "support/zyl_zylbase.h"

namespace zyl {

/// Text of an angle in degrees.
///
/// Angle: degrees, any finite value. Format: dfDeg gives "47°", dfDegMin
/// "47°05'", dfDegMinSec "47°05'30\"" (degree sign U+00B0; minutes and
/// seconds always two digits). Decimals (0..9; values outside are clamped)
/// is the number of decimals of the last unit: DegreeToStr(47.5, dfDegMin, 1)
/// is "47°30.0'". The value is rounded once, to the last unit shown (nearest,
/// an exact half to even), and the carry runs upwards, so 47.99999° with
/// dfDegMin and 0 decimals is "48°00'", never "47°60'". A negative angle
/// starts with "-" unless it rounds to zero. A non-finite angle gives "nan°",
/// "inf°" or "-inf°"; an angle whose last unit would exceed 2^53 is written
/// as whole degrees.
ZYL_API String DegreeToStr(double Angle, TDegreeFormat Format, int32_t Decimals);

/// Date and time read from Text according to Format.
///
/// Format fields (letter case matters): "yyyy" year, 4 digits (1..9999);
/// "yy" year, 2 digits (00..49 -> 2000..2049, 50..99 -> 1950..1999); "mmm"
/// month name, 3 letters, in Language (English Jan..Dec; German Jan, Feb,
/// Mär or Mrz, Apr, Mai, Jun, Jul, Aug, Sep, Okt, Nov, Dez), any letter case;
/// "mm" month, "dd" day, "HH" hour (0..23), "MM" minute, "SS" second, 2 digits
/// each. Every other character of Format must appear unchanged in Text.
/// Blanks before and after the date are ignored; any other text left over is
/// an error. Fields missing from Format are 0 for the time; for the date they
/// are those of 1899-12-30 when Format has no date field at all (the result is
/// then the time of day alone), and otherwise year 1899, month 1, day 1.
///
/// ErrorPos (out): 0 on success; otherwise the 1-based position in Text of the
/// first character that does not fit (Text.size() + 1 when Text ends too
/// early, the start of the field for a value out of range such as month 13 or
/// 30 February), and the result is 0. An empty Text is an error at position
/// 1. Never raises for bad text.
ZYL_API TDateTime ScanDateTime(const String& Text, const String& Format, TLanguage Language,
                               int32_t& ErrorPos);

namespace detail {
// Exported although internal: Hex, inline in users' code, calls it.
ZYL_API String HexDigits(uint64_t Value, int32_t Digits);
}  // namespace detail

/// Value as upper-case hexadecimal digits, without prefix, padded with
/// leading zeros to at least Digits digits (Digits below 1 counts as 1, above
/// 64 as 64). A value that needs more digits is written in full, never cut.
/// A negative value is written in two's complement of its own type's width:
/// Hex(int32_t(-1), 8) is "FFFFFFFF".
template <std::integral T>
requires(!std::same_as<T, bool>) String Hex(T Value, int32_t Digits) {
  return detail::HexDigits(static_cast<std::make_unsigned_t<T>>(Value), Digits);
}

/// Hexadecimal number read from Text at the 1-based position Pos.
///
/// Skips blanks and tabs, then an optional prefix "$", "0x" or "0X", then
/// reads hexadecimal digits of either case. Pos (in/out): the position to
/// start at (values below 1 count as 1); after a number, the position of the
/// first character after its last digit. When no digit is found (including an
/// empty Text or Pos beyond its end) the result is 0 and Pos is unchanged. A
/// number above 0xFFFFFFFF gives 0xFFFFFFFF (all its digits are consumed).
/// ScanHex(Hex(v, 8), Pos) gives back every 32-bit v.
ZYL_API uint32_t ScanHex(const String& Text, int32_t& Pos);
/// ScanHex from the first character of Text.
ZYL_API uint32_t ScanHex(const String& Text);

/// True with probability p: always when p >= 1, never when p <= 0 or p is NaN.
/// Every call advances the generator, whatever p, so that a seeded sequence of
/// calls is reproducible. The source is a 64-bit Mersenne twister per thread,
/// seeded from the system's entropy on first use.
ZYL_API bool BRandom(double p);
/// Reseeds the calling thread's generator of BRandom; the same seed gives the
/// same sequence of draws.
ZYL_API void SetRandomSeed(uint64_t Seed);

/// Swaps the values of a and b.
ZYL_API void ExChange(int32_t& a, int32_t& b) noexcept;
ZYL_API void ExChange(double& a, double& b) noexcept;

/// The value of the series 1, 2, 5, 10, 20, 50, ... (1, 2 or 5 times a power
/// of ten) nearest to x on a logarithmic scale: x from sqrt(2)·10^k up to
/// sqrt(10)·10^k gives 2·10^k, from sqrt(10)·10^k up to sqrt(50)·10^k gives
/// 5·10^k, and so on. Round125(2500) is 2000, Round125(3500) is 5000,
/// Round125(0.3) is 0.2. x <= 0 and NaN give 0; +inf gives +inf.
ZYL_API double Round125(double x);

/// Shorter great-circle distance between two positions on a sphere.
///
/// Radius: sphere radius (> 0), in the unit wanted for the result. Lat1,
/// Long1, Lat2, Long2: degrees (latitudes -90..90, longitudes any value).
/// Result: Radius times the central angle in radians, 0..pi·Radius. Uses the
/// arctangent form of the central angle, accurate to rounding for all
/// distances, including very short and nearly antipodal ones.
ZYL_API double SphereGreatCircleDist(double Radius, double Lat1, double Long1, double Lat2,
                                     double Long2);

}  // namespace zyl
