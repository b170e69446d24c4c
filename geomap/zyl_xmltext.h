// Text routines of the map module's light XML dialect (calibration, landmark
// and symbol files): fixed-point formatting, Boolean words, substring and
// attribute scanning, line reading from byte streams, and hand-written
// number scanners that accept a decimal point or comma.
//
// Positions are 1-based character positions, as in the files' readers. None
// of these routines reads or writes outside its text, whatever Pos holds.
//
// Public: every reader and writer of the dialect uses them, also outside
// zylgeo::core (the map view's GUI library is a shared library of its own).
#pragma once

#include <cstdint>

#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_stream.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

/// The 16 tag names every reader of the module passes to the tag reader
/// ("geomap", "/geomap", "calline", ..., "invalidtag"); the last index,
/// XMLTagHighestIndex, is the sentinel the tag reader answers at the end.
ZYL_API extern const String XMLTagList[16];
inline constexpr int32_t XMLTagHighestIndex = 15;

/// Value rounded to Decimals (>= 0, at most 40) digits after a point ".",
/// right-aligned in a field of at least |Width| characters. A negative Width
/// fills with zeros instead of blanks, the minus sign staying first:
/// FormatFixed(-8, 2, -1.5) = "-0001.50". FormatFixed(1, 5, 47.5) = "47.50000".
/// Independent of the locale; NaN and infinities give "nan", "inf", "-inf".
ZYL_API String FormatFixed(int32_t Width, int32_t Decimals, double Value);

/// Word for Value in Style 0..7: "TRUE"/"FALSE", "T"/"F", ".T."/".F.",
/// "1"/"0", "-1"/"0", "FF"/"00", "YES"/"NO", "GOOD"/"BAD"; any other style
/// gives "TRUE"/"FALSE".
ZYL_API String BoolWord(bool Value, int32_t Style);

/// Lower-cases the ASCII letters A-Z only.
ZYL_API String LowerAscii(const String& Text);

/// Position (1-based) of the N-th occurrence of Sub in Text at or after
/// Start; occurrences do not overlap. 0 when fewer than N occur, when N <= 0
/// or when Sub is empty. Start < 1 counts as 1. IgnoreCase compares with
/// ASCII letters lower-cased.
ZYL_API int32_t PosOfNth(const String& Sub, const String& Text, int32_t Start, bool IgnoreCase,
                         int32_t N);

/// Text without leading and trailing blanks (code 32 only; tabs stay).
ZYL_API String TrimBlanks(const String& Text);

/// Why Value cannot stand between the double quotes of an attribute of the
/// dialect and be read back: the dialect has no escapes, and line reading
/// splits at line breaks and drops control characters. The reason is one of
/// "a double quote", "a line break", "the control character U+00XX" (any
/// other code below 32 but the tab) and "an unpaired surrogate" (it cannot
/// be stored as UTF-8); the first offending character decides. Empty when
/// Value can be written. Blanks at either end are writable, but the readers
/// trim them.
ZYL_API String UnwritableAttributeReason(const String& Value);

/// Reads the next line of Stream from its position, byte by byte. Bytes of
/// code 32 and above and the tab are kept; other control bytes are dropped;
/// the byte that ends the line is consumed, not kept. LineEnd: 0 line feed,
/// 1 carriage return, 2 either, 3 a carriage return after a line feed, 4 a
/// line feed after a carriage return (other values: line feed). When no
/// byte can be read, AtEnd (out) becomes true and the line read so far is
/// returned. The kept bytes are decoded as the library's text files are:
/// UTF-8, bytes that are not valid UTF-8 as Windows-1252 (so a line of
/// 8-bit text reads as one character per byte). A null Stream gives an
/// empty line and AtEnd true.
ZYL_API String ReadStreamLine(TStream* Stream, bool& AtEnd, int32_t LineEnd);

/// Reads one name=value pair of an attribute text from Pos (in/out, 1-based;
/// left behind the last character read). Status: 0 a pair was read (Name
/// trimmed of blanks; Value may be empty); 1 a double quote inside a name;
/// 2 a second equals sign before the value; 3 an equals sign inside an
/// unquoted value; 4 Pos was beyond the end of Text (nothing read). Quoted
/// values keep blanks and equals signs; unquoted ones end at a blank or quote.
ZYL_API int32_t NextXMLAttribute(const String& Text, int32_t& Pos, String& Name, String& Value);

/// Value of the first attribute in Text whose name equals Name (ASCII case
/// ignored, blanks around either trimmed); empty when absent or when a
/// malformed pair comes first.
ZYL_API String XMLAttributeValue(const String& Text, const String& Name);

/// Decimal integer at Pos (in/out, 1-based): blanks skipped, one optional
/// sign, digits up to the first non-digit, where Pos stays (or one behind
/// the end). No digits, an empty Text or Pos beyond the end give 0. Values
/// beyond the 32-bit range saturate at INT32_MIN or INT32_MAX.
ZYL_API int32_t ParseIntAt(const String& Text, int32_t& Pos);

/// Decimal number at Pos (in/out, 1-based), scanned without the locale.
/// Separators: 1 accepts ".", 2 ",", 3 both as the decimal separator.
/// AllowExponent: an "E" (either case) starts an exponent; otherwise it ends
/// the number. Leading blanks and a sign are allowed; "5." gives 5, ".5"
/// gives 0.5. Pos is left on the character that ended the number. A
/// malformed number ("1.2.3", "+x") gives 0. The result lies within
/// -uc_MaxDouble .. uc_MaxDouble (overflow saturates, underflow gives 0).
ZYL_API double ParseFloatAt(const String& Text, bool AllowExponent, int32_t Separators,
                            int32_t& Pos);

}  // namespace zyl
