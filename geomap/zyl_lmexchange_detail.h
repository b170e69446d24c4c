// What the GPX and GeoJSON readers and writers share: messages and file
// access, the step that adds parsed landmarks, ISO 8601 times, numbers, and
// the table of this library's own fields (class, tag, symbol and caption
// styles) with their text forms.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geomap/zyl_lmexchange.h"

namespace zyl::lmexchange_detail {

/// Namespace of this library's GPX extension element.
inline constexpr const char* kExtensionNamespace = "https://zylgeo.org/xmlschemas/landmark/1";

/// The source named in messages: "GPX file "a.gpx"" or, for text in
/// memory, "GPX text".
String SourceName(std::u16string_view Format, const String* FileName);

/// Raises EZYLGeoMapError `Component "<List.Name()>": <Source>: <What>`.
[[noreturn]] void RaiseError(const TLandMarkList& List, const String& Source, const String& What);

/// The bytes of a file; a file that cannot be read raises through RaiseError.
std::string ReadFileBytes(const TLandMarkList& List, const String& FileName, const String& Source);
/// Creates or overwrites FileName with Bytes; failures raise through RaiseError.
void WriteFileBytes(const TLandMarkList& List, const String& FileName, const String& Source,
                    const std::string& Bytes);

/// A file read completely, before anything is added.
struct TParsedLandMarks {
  std::vector<TLandMark> LandMarks;
  std::vector<String> Skipped;
};

/// Adds each parsed landmark through AddLandMark, counting the additions
/// OnLandMarkAction refuses.
TLandMarkImportResult AddParsed(TLandMarkList& List, TParsedLandMarks&& Parsed);

/// Why a landmark cannot be exported, or empty: a position, altitude or
/// time that is not finite, a time outside the years 1 to 9999, and (when
/// XmlText) a text holding a character XML 1.0 cannot carry; in every
/// format a font name holding an unpaired surrogate.
String UnexportableReason(const TLandMark& L, bool XmlText);
/// Raises `cannot write <Format>: landmark N: <reason>` for the first
/// landmark of List that cannot be exported.
void CheckExportable(const TLandMarkList& List, std::u16string_view Format, bool XmlText);

/// UTC time as "YYYY-MM-DDThh:mm:ss.sssZ"; Time must pass UnexportableReason.
std::string IsoTimeText(TDateTime Time);
/// Reads an ISO 8601 date ("YYYY-MM-DD") or date and time
/// ("YYYY-MM-DDThh:mm[:ss[.fff...]]" with "Z", "+hh:mm", "-hh:mm", "+hhmm",
/// "+hh" or no zone, which counts as UTC), rounded to the millisecond and
/// converted to UTC; false for any other text and for results outside the
/// years 1 to 9999.
bool ParseIsoTime(std::string_view Text, TDateTime& Time);

/// Shortest text that reads back to the same double (finite values).
std::string FloatText(double Value);
/// A decimal number, surrounding blanks and a leading '+' allowed; false
/// for other text and for values that are not finite.
bool ParseFloat(std::string_view Text, double& Value);

/// True when Text holds nothing but blanks, tabs and line breaks.
bool IsBlank(std::string_view Text);

std::string Utf8(const String& Text);
String FromUtf8(std::string_view Text);

/// How an extension field is typed in GeoJSON; GPX holds every field as an
/// attribute text.
enum class TFieldType : uint8_t { Integer, Boolean, Text };

/// One field of this library's own: in GeoJSON member Key of the object
/// Group (empty: of "zylgeo" itself), in GPX the attribute GpxName.
struct TExtensionField {
  const char* Group;
  const char* Key;
  const char* GpxName;
  TFieldType Type;
  /// The value as text: a decimal integer, "true"/"false", or a name,
  /// colour ("#rrggbb", "#hhrrggbb" when the high byte is set) or UTF-8 text.
  std::string (*Get)(const TLandMark& L);
  /// Sets the field from such a text; false (L unchanged) when not valid.
  bool (*Set)(TLandMark& L, std::string_view Text);
};

/// Every extension field.
std::span<const TExtensionField> ExtensionFields();

}  // namespace zyl::lmexchange_detail
