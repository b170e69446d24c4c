// Stream and markup helpers of zylbase: writing text lines to a byte stream,
// and the tag readers that walk the light XML dialect of the library's
// calibration, landmark and symbol files. The tag readers are not a general
// XML parser: they find element tags and hand back their attribute text and
// the text that follows them; entities are not expanded and nothing is
// validated.
#pragma once

#include <cstdint>

#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_stream.h"
#include "platform/rtl/zyl_textfile.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

/// Appends s to Stream at its position, encoded as UTF-8, followed by the line
/// end "\n" (the line end of the library's text files; the stream readers
/// also accept "\r\n"). A null Stream raises EZYLError; a short write raises
/// the stream's EStreamError.
ZYL_API void WriteLnStream(TStream* Stream, const String& s);

/// Longest attribute text and longest content, in UTF-16 code units, that a
/// tag reader delivers (1 Mi units). Longer text is cut to this length and
/// the rest skipped, so that a hostile file cannot exhaust memory.
inline constexpr int32_t MaxTagTextLength = 1048576;

/// Reads from the current position of File to the next tag whose name is in
/// TagList[0] .. TagList[HighestIndex] and returns the 0-based index of that
/// name. At the end of the input the result is HighestIndex, with Attributes
/// and Content empty; further calls give the same. (The library's tag list
/// ends with the sentinel "invalidtag", so its readers stop on that index; a
/// tag actually named like the last entry gives the same index.)
///
/// - A tag is '<' directly followed by its name. The name ends at a blank,
///   tab, line end, '>', '<', '"' or '/' (a '/' as its first character is part
///   of it: "/geomap"). Names are compared ignoring the case of ASCII letters.
/// - Attributes (output): the text after the name up to the closing '>',
///   without leading and trailing blanks and without a final self-closing
///   '/'. Each tab and line end inside the tag becomes one blank (so a tag
///   may span lines). Inside double quotes a '>' is text.
/// - Content (output): the text after the '>' up to the next '<', which is
///   not consumed, across line ends; every line end ("\r\n", "\n" or "\r")
///   is delivered as "\n". The text is not trimmed.
/// - Skipped, and reading goes on to the next tag: comments "<!-- -->",
///   processing instructions such as "<?xml ... ?>" and "<![CDATA[ ]]>"
///   sections (their text may hold '<' and '>'); tags whose name is not in
///   the list, with the text after them; a '<' not followed by a name; a tag
///   broken off by a '<' before its '>' (for example by a missing closing
///   quote), reading going on at that '<'.
/// - A tag, comment or other construct still open at the end of the input
///   (a truncated file) gives HighestIndex.
/// - Attributes and Content are cut at MaxTagTextLength units. The work is
///   linear in the text read; TagList may be null (no name matches).
///
/// File must be open for reading; the text is decoded as TTextFile decodes
/// it (UTF-8, other bytes as Windows-1252). Afterwards the file stands on
/// the '<' that ended the content (or at its end). Read errors raise the
/// file's EInOutError.
ZYL_API int32_t ReadNextTagInTextFile(TTextFile& File, const String* TagList, int32_t HighestIndex,
                                      String& Attributes, String& Content);

/// As ReadNextTagInTextFile, reading Stream from its position: the bytes are
/// decoded as UTF-8 where they form valid UTF-8 and as Windows-1252
/// otherwise, exactly as a text file of the same bytes is read. Afterwards the
/// stream's position is at the first byte not consumed (the '<' that ended
/// the content, or the end). A null Stream raises EZYLError.
ZYL_API int32_t ReadNextTagInStream(TStream* Stream, const String* TagList, int32_t HighestIndex,
                                    String& Attributes, String& Content);

}  // namespace zyl
