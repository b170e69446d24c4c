// WriteLnStream and the two tag readers. One scanner, written against a small
// character source (Peek/Next), serves both: a text file supplies decoded
// characters itself; a stream is read in chunks and decoded here, then put
// back to the first unconsumed byte.
#include "support/zyl_streams.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/rtl/zyl_encoding.h"
#include "support/zyl_zylbase.h"

namespace zyl {

void WriteLnStream(TStream* Stream, const String& s) {
  if (Stream == nullptr) throw EZYLError(u"WriteLnStream: no stream");
  std::string bytes = StringToUtf8(s);
  bytes += '\n';
  Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

namespace {

constexpr size_t kMaxText = MaxTagTextLength;

// Characters of a text file; the file keeps its own position.
class TextFileSource {
 public:
  explicit TextFileSource(TTextFile& File) : FFile(File) {}
  bool Peek(char16_t& c) { return FFile.PeekChar(c); }
  bool Next(char16_t& c) { return FFile.ReadChar(c); }

 private:
  TTextFile& FFile;
};

// Characters of a byte stream, decoded as text files are. Bytes are read
// ahead in chunks; Finish() seeks the stream back to the first byte of the
// first character not consumed.
class StreamSource {
 public:
  explicit StreamSource(TStream* Stream) : FStream(Stream), FBase(Stream->Position()) {}

  bool Peek(char16_t& c) {
    if (!Decode()) return false;
    c = FUnits[FUnitPos];
    return true;
  }
  bool Next(char16_t& c) {
    if (!Peek(c)) return false;
    ++FUnitPos;
    return true;
  }
  void Finish() {
    const bool pending = FUnitPos < FNumUnits;  // peeked, not (fully) consumed
    FStream->Seek(FBase + static_cast<int64_t>(FPos - (pending ? FSeqLen : 0)), soBeginning);
  }

 private:
  static constexpr size_t kChunk = 4096;

  // Makes at least Need unread bytes available if the stream has them.
  bool Fill(size_t Need) {
    if (FLen - FPos >= Need) return true;
    std::memmove(FBuf, FBuf + FPos, FLen - FPos);
    FBase += static_cast<int64_t>(FPos);
    FLen -= FPos;
    FPos = 0;
    while (FLen < Need && !FAtEnd) {
      // Most calls need a few hundred bytes: read little first, more on each
      // refill, so that the bytes read ahead (and read again by the next
      // call) stay few.
      const size_t want = std::min(FReadSize, kChunk - FLen);
      FReadSize = std::min(2 * FReadSize, kChunk);
      const int64_t n = FStream->Read(FBuf + FLen, static_cast<int64_t>(want));
      if (n <= 0) {
        FAtEnd = true;
      } else {
        FLen += static_cast<size_t>(n);
      }
    }
    return FLen >= Need;
  }

  // Decodes the next character into FUnits unless one is pending, with the
  // rtl's decoder, so that stream and text file readers agree.
  bool Decode() {
    if (FUnitPos < FNumUnits) return true;
    FNumUnits = FUnitPos = 0;
    Fill(4);  // a whole UTF-8 sequence when the stream has one
    if (FPos >= FLen) return false;
    char32_t cp;
    FSeqLen = DecodeUtf8At(std::string_view(reinterpret_cast<const char*>(FBuf), FLen), FPos, cp);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      FUnits[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
      FUnits[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      FNumUnits = 2;
    } else {
      FUnits[0] = static_cast<char16_t>(cp);
      FNumUnits = 1;
    }
    FPos += FSeqLen;
    return true;
  }

  TStream* FStream;
  int64_t FBase;  // stream position of FBuf[0]
  uint8_t FBuf[kChunk];
  size_t FLen = 0;         // bytes in FBuf
  size_t FPos = 0;         // bytes of FBuf decoded
  size_t FReadSize = 256;  // bytes asked for by the next read
  bool FAtEnd = false;
  char16_t FUnits[2] = {};
  int FNumUnits = 0;
  int FUnitPos = 0;
  size_t FSeqLen = 0;  // bytes of the character in FUnits
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool EndsName(char16_t c, bool First) {
  return IsBlank(c) || c == u'>' || c == u'<' || c == u'"' || (c == u'/' && !First);
}

bool SameIgnoringAsciiCase(const String& a, const String& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return AsciiLower(x) == AsciiLower(y); });
}

// Takes the character after a '\r' when it is the '\n' of a "\r\n" pair.
template <class Source>
void SkipLfAfterCr(Source& In) {
  char16_t c;
  if (In.Peek(c) && c == u'\n') In.Next(c);
}

// Consumes input up to and including Terminator (e.g. "-->"); false at the
// end of the input. Overlapping starts are handled ("--->" ends a comment).
template <class Source>
bool SkipPast(Source& In, std::u16string_view Terminator) {
  // Each terminator used here is a run of one repeated character and a final one.
  const char16_t run = Terminator.front();
  const size_t need = Terminator.size() - 1;
  size_t seen = 0;
  char16_t c;
  while (In.Next(c)) {
    if (c == Terminator.back() && seen >= need) return true;
    seen = c == run ? seen + 1 : 0;
  }
  return false;
}

enum class TMarkup { Element, Comment, Instruction, CData };

template <class Source>
int32_t ReadNextTag(Source& In, const String* TagList, int32_t HighestIndex, String& Attributes,
                    String& Content) {
  Attributes.clear();
  Content.clear();

  // A name is kept up to one unit more than the longest list entry: a longer
  // name matches nothing. At least the length of "![CDATA[".
  size_t nameCap = 9;
  if (TagList != nullptr) {
    for (int32_t i = 0; i <= HighestIndex; ++i) nameCap = std::max(nameCap, TagList[i].size() + 1);
  }

  char16_t c;
  String name;
  for (;;) {
    do {
      if (!In.Next(c)) return HighestIndex;
    } while (c != u'<');

    name.clear();
    size_t nameLen = 0;
    TMarkup kind = TMarkup::Element;
    while (kind == TMarkup::Element) {
      if (!In.Peek(c)) return HighestIndex;
      if (EndsName(c, nameLen == 0)) break;
      In.Next(c);
      ++nameLen;
      if (name.size() < nameCap) name += c;
      if (nameLen == 1 && c == u'?') {
        kind = TMarkup::Instruction;
      } else if (nameLen == 3 && name == u"!--") {
        kind = TMarkup::Comment;
      } else if (nameLen == 8 && name == u"![CDATA[") {
        kind = TMarkup::CData;
      }
    }
    if (kind != TMarkup::Element) {
      const std::u16string_view end = kind == TMarkup::Comment       ? u"-->"
                                      : kind == TMarkup::Instruction ? u"?>"
                                                                     : u"]]>";
      if (!SkipPast(In, end)) return HighestIndex;
      continue;
    }
    if (nameLen == 0) continue;  // a stray '<'

    int32_t index = -1;
    if (TagList != nullptr && nameLen < nameCap) {
      for (int32_t i = 0; i <= HighestIndex && index < 0; ++i) {
        if (SameIgnoringAsciiCase(name, TagList[i])) index = i;
      }
    }

    // The rest of the tag; attribute text is kept only for a listed name.
    bool quoted = false;
    bool closed = false;
    for (;;) {
      if (!In.Peek(c)) return HighestIndex;  // truncated tag
      if (c == u'<') break;                  // broken off: resume at this '<'
      In.Next(c);
      if (c == u'"') {
        quoted = !quoted;
      } else if (c == u'>' && !quoted) {
        closed = true;
        break;
      }
      if (index < 0) continue;
      if (c == u'\r') SkipLfAfterCr(In);
      if (IsBlank(c)) {
        if (!Attributes.empty() && Attributes.size() < kMaxText) Attributes += u' ';
      } else if (Attributes.size() < kMaxText) {
        Attributes += c;
      }
    }
    if (!closed || index < 0) {
      Attributes.clear();
      continue;
    }

    // Leading blanks were never stored; drop trailing ones and a final
    // self-closing '/' with the blanks before it.
    size_t last = Attributes.find_last_not_of(u' ');
    if (last != String::npos && Attributes[last] == u'/') {
      last = last == 0 ? String::npos : Attributes.find_last_not_of(u' ', last - 1);
    }
    Attributes.resize(last == String::npos ? 0 : last + 1);

    while (In.Peek(c) && c != u'<') {
      In.Next(c);
      if (c == u'\r') {
        SkipLfAfterCr(In);
        c = u'\n';
      }
      if (Content.size() < kMaxText) Content += c;
    }
    return index;
  }
}

}  // namespace

int32_t ReadNextTagInTextFile(TTextFile& File, const String* TagList, int32_t HighestIndex,
                              String& Attributes, String& Content) {
  TextFileSource in(File);
  return ReadNextTag(in, TagList, HighestIndex, Attributes, Content);
}

int32_t ReadNextTagInStream(TStream* Stream, const String* TagList, int32_t HighestIndex,
                            String& Attributes, String& Content) {
  if (Stream == nullptr) throw EZYLError(u"ReadNextTagInStream: no stream");
  StreamSource in(Stream);
  const int32_t result = ReadNextTag(in, TagList, HighestIndex, Attributes, Content);
  in.Finish();
  return result;
}

}  // namespace zyl
