// The line and tag source that the readers of calibration (and later
// landmark and symbol) files share, over a text file or a byte stream, and
// the header-line search of the XML dialect.
#pragma once

#include <cstdint>

#include "platform/rtl/zyl_stream.h"
#include "platform/rtl/zyl_textfile.h"
#include "platform/rtl/zyl_types.h"

namespace zyl::calib_detail {

/// Lines and tags of an open text file or a stream, read from its position.
class TXMLSource {
 public:
  virtual ~TXMLSource() = default;
  /// Next line without its line end; false when nothing was left to read.
  virtual bool ReadLine(String& Line) = 0;
  /// Next tag of XMLTagList (index; XMLTagHighestIndex at the end).
  virtual int32_t NextTag(String& Attributes, String& Content) = 0;
};

class TFileSource final : public TXMLSource {
 public:
  explicit TFileSource(TTextFile& File) : FFile(File) {}
  bool ReadLine(String& Line) override;
  int32_t NextTag(String& Attributes, String& Content) override;

 private:
  TTextFile& FFile;
};

class TStreamSource final : public TXMLSource {
 public:
  explicit TStreamSource(TStream* Stream) : FStream(Stream) {}
  bool ReadLine(String& Line) override;
  int32_t NextTag(String& Attributes, String& Content) override;

 private:
  TStream* FStream;
  bool FAtEnd = false;
};

/// The header line found by FindHeaderLine: as read, and lower-cased.
struct THeaderLine {
  String Line;
  String Lower;
};

/// Reads lines until one is the header line of a set with root tag Root
/// ("geomap") and identifier DataID (ASCII case and blanks at either end
/// ignored; empty: the first set). False when the input ends first.
bool FindHeaderLine(TXMLSource& Source, const String& Root, const String& DataID,
                    THeaderLine& Header);

/// Value of attribute Name (with its "=", lower case, e.g. u"map=") of a
/// header line: from behind the quote that follows it to the next quote,
/// taken from Text (the line as read or lower-cased), blanks trimmed. The
/// name is searched outside quoted values only. Present (out) is false when
/// the line lacks the name or the two quotes.
String HeaderAttribute(const THeaderLine& Header, const String& Name, bool FromLower,
                       bool& Present);

/// Position (1-based) behind the opening quote of attribute Name (with its
/// "=") in an attribute text, ASCII case ignored; 0 when absent.
int32_t AttributeValuePos(const String& Attributes, const String& Name);

/// Raises EZYLGeoMapError Prefix + "cannot write the calibration: the
/// caption holds a double quote" (or "identifier", "map name"; reasons of
/// UnwritableAttributeReason) when a text of a header line could not be
/// read back.
void CheckHeaderTexts(const String& Prefix, const String& DataID, const String& MapFName,
                      const String& Caption);

/// Calls Group(text) for each point group "[...]" of Text in turn.
template <typename TFunc>
void ForEachPointGroup(const String& Text, TFunc Group) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = Text.find(u'[', from);
    const std::size_t close = Text.find(u']', from);
    if (open == String::npos || close == String::npos || open > close) return;
    Group(Text.substr(open + 1, close - open - 1));
    from = close + 1;
  }
}

}  // namespace zyl::calib_detail
