// Fuzz target for the tag readers. Each input is read to its end twice, as a
// text file and as a memory stream. Beyond the sanitizers' checks it stops on:
// the two readers disagreeing, a reader that does not reach the end within a
// bound, an index outside the list, texts above the length limit, a stream
// left anywhere but on a '<' after a tag, and an end that does not repeat.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_stream.h"
#include "platform/rtl/zyl_textfile.h"
#include "support/zyl_streams.h"

namespace {

const zyl::String kTags[] = {u"geomap",     u"/geomap",     u"calline",      u"corners",
                             u"resolution", u"gmlandmarks", u"/gmlandmarks", u"landmark",
                             u"calquads",   u"lmsymbols",   u"/lmsymbols",   u"symbol",
                             u"utmzone",    u"utmsouth",    u"ellipsoid",    u"invalidtag"};
constexpr int32_t kHighest = 15;

using zyl::fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const zyl::String name = zyl::fuzz::WriteScratchFile(Data, Size);

  zyl::TTextFile file;
  file.Reset(name);
  zyl::TMemoryStream stream;
  stream.WriteBuffer(Data, static_cast<int64_t>(Size));
  stream.SetPosition(0);

  zyl::String fa, fc, sa, sc;
  // Every tag reported consumes at least "<x>", so Size / 3 + 1 calls reach
  // the end; a tag named like the sentinel may come earlier.
  for (size_t calls = 0;; ++calls) {
    Require(calls <= Size / 3 + 1, "the readers do not reach the end");
    const int32_t fi = zyl::ReadNextTagInTextFile(file, kTags, kHighest, fa, fc);
    const int32_t si = zyl::ReadNextTagInStream(&stream, kTags, kHighest, sa, sc);
    Require(fi == si && fa == sa && fc == sc, "file and stream readers disagree");
    Require(fi >= 0 && fi <= kHighest, "index outside the list");
    Require(fa.size() <= zyl::MaxTagTextLength && fc.size() <= zyl::MaxTagTextLength,
            "text above the limit");
    const int64_t pos = stream.Position();
    Require(pos >= 0 && pos <= stream.Size(), "stream position outside the stream");
    if (pos < stream.Size()) Require(Data[pos] == '<', "stream not left on a '<'");
    if (fi == kHighest && pos == stream.Size()) break;
  }
  for (int repeat = 0; repeat < 2; ++repeat) {
    Require(zyl::ReadNextTagInTextFile(file, kTags, kHighest, fa, fc) == kHighest && fa.empty() &&
                fc.empty(),
            "file reader: the end does not repeat");
    Require(zyl::ReadNextTagInStream(&stream, kTags, kHighest, sa, sc) == kHighest && sa.empty() &&
                sc.empty(),
            "stream reader: the end does not repeat");
  }
  return 0;
}
