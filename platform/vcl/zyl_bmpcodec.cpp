// Windows bitmap (BMP) reader and writer. The reader validates every size
// and offset against the data before touching pixels and bounds every
// allocation by MaxImagePixels(); RLE data that skips pixels leaves them
// black instead of undefined.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/rtl/zyl_encoding.h"
#include "platform/vcl/zyl_bmpcodec_detail.h"

namespace zyl::detail {

TRowProgress::TRowProgress(const TCodecProgress& P, int32_t Width, int32_t Rows)
    : FP(P), FWidth(Width), FRows(Rows) {
  if (FP) FP(psStarting, 0, TRect{});
}

void TRowProgress::Step(int32_t Done, int32_t Top, int32_t Bottom) {
  if (!FP || FRows <= 0) return;
  // Whole percent of rows done; with 3 rows, steps give 33, 66 and 100, and 100 is left to Finish
  // so that only psEnding reports it.
  const int32_t pct = static_cast<int32_t>(int64_t{Done} * 100 / FRows);
  if (pct > FLast && pct < 100) {
    FLast = pct;
    FP(psRunning, static_cast<uint8_t>(pct), TRect{0, Top, FWidth, Bottom});
  }
}

void TRowProgress::Finish() {
  if (FP) FP(psEnding, 100, TRect{0, 0, FWidth, FRows});
}

namespace {

[[noreturn]] void Fail(const char* What) {
  throw EInvalidGraphic(u"Invalid bitmap: " + Utf8ToString(What));
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// An n-bit channel value widened to 8 bits by repeating its bits (an n-bit
// maximum becomes 255), the way other readers expand 5- and 6-bit channels.
uint32_t Widen(uint64_t v, int n) {
  if (n >= 8) return static_cast<uint32_t>(v >> (n - 8));
  uint64_t r = 0;
  int have = 0;
  // Repeats the n bits until at least 8 are held, then keeps the top 8: with n = 5, 0x1F becomes
  // 0xFF and 0x10 becomes 0x84.
  while (have < 8) {
    r = (r << n) | v;
    have += n;
  }
  return static_cast<uint32_t>(r >> (have - 8));
}

// One channel of a bit-field pixel.
struct TField {
  uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;
  // Shift is the position of the lowest mask bit and Bits the width from there up: mask 0x07E0
  // gives Shift 5 and Bits 6.
  explicit TField(uint32_t m = 0) : Mask(m) {
    if (m == 0) return;
    Shift = std::countr_zero(m);
    Bits = std::bit_width(m >> Shift);
  }
  // A zero mask reads as 0, which also keeps Widen from looping forever with n = 0.
  uint32_t Get(uint32_t v) const { return Bits == 0 ? 0 : Widen((v & Mask) >> Shift, Bits); }
};

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return kOpaque | (r << 16) | (g << 8) | b; }

// Reads exactly n bytes or fails as truncated.
void ReadExact(TStream& s, uint8_t* buf, int64_t n) {
  // A short read fails as truncated data instead of leaving part of the buffer unset.
  if (s.Read(buf, n) != n) Fail("truncated file");
}

enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

struct TRleState {
  const uint8_t* P;
  const uint8_t* End;
  uint8_t Next() {
    // Every byte of RLE data comes through here, so running off the data fails instead of reading
    // past it.
    if (P >= End) Fail("truncated RLE data");
    return *P++;
  }
};

void DecodeRle(TSurface& out, const uint8_t* data, const uint8_t* end, bool four,
               const std::vector<uint32_t>& pal, TRowProgress& prog) {
  TRleState s{data, end};
  const int32_t w = out.Width, h = out.Height;
  int64_t x = 0, y = 0;  // y counts rows from the bottom
  // Pixels outside the image are dropped but still advance x, since a delta or a long run can go
  // past the edge; x and y are 64-bit so such moves cannot overflow.
  auto put = [&](uint32_t idx) {
    if (x < w && y < h)
      out.Row(static_cast<int32_t>(h - 1 - y))[x] = idx < pal.size() ? pal[idx] : kOpaque;
    ++x;
  };
  // Ends when y passes the last row, at an end-of-bitmap code, or by Fail when the data runs out.
  while (y < h) {
    const uint8_t n = s.Next(), c = s.Next();
    if (n > 0) {
      // An encoded run repeats c; in RLE4 it alternates the high and low nibbles, so n = 5 and c =
      // 0x12 give 1, 2, 1, 2, 1.
      for (int i = 0; i < n; ++i) put(four ? ((i & 1) ? (c & 0x0F) : (c >> 4)) : c);
      continue;
    }
    if (c == 0) {  // end of line
      x = 0;
      ++y;
      // The rows finished so far lie at the bottom, from row h - y down.
      prog.Step(static_cast<int32_t>(std::min<int64_t>(y, h)), static_cast<int32_t>(h - y), h);
    } else if (c == 1) {  // end of bitmap
      return;
    } else if (c == 2) {  // delta
      x += s.Next();
      y += s.Next();
    } else {  // absolute run of c pixels, padded to a 16-bit boundary
      const int bytes = four ? (c + 1) / 2 : c;
      uint8_t b = 0;
      for (int i = 0; i < c; ++i) {
        if (!four) {
          put(s.Next());
        } else {
          if ((i & 1) == 0) b = s.Next();
          put((i & 1) ? (b & 0x0F) : (b >> 4));
        }
      }
      // An absolute run is padded to an even byte count: RLE8 with c = 3 reads one pad byte, RLE4
      // with c = 5 takes 3 bytes plus a pad, RLE4 with c = 3 takes 2 and none.
      if (bytes & 1) s.Next();
    }
  }
}

}  // namespace

namespace {

// What the file and info headers say, checked against each other.
struct TBmpHeader {
  uint32_t OffBits = 0;
  uint32_t HeaderSize = 0;
  int64_t Width = 0;
  int64_t Height = 0;  // positive; TopDown tells the row order
  bool TopDown = false;
  uint32_t Bpp = 0;
  uint32_t Compression = kRgb;
  uint32_t ClrUsed = 0;
  uint32_t Masks[3] = {0, 0, 0};
  // Bytes per palette entry: 4 (blue, green, red, unused), or 3 after the 12-byte core header.
  size_t PalEntry = 4;
};

// Reads the headers at Stream's position (Avail bytes left). Everything but
// MaxImagePixels() is checked here, so that a caller can learn the size of
// a picture before anything is allocated for it.
TBmpHeader ReadHeader(TStream& Stream, int64_t Avail) {
  TBmpHeader r;
  uint8_t fh[18];
  if (Avail < 18) Fail("truncated header");
  ReadExact(Stream, fh, 18);
  if (fh[0] != 'B' || fh[1] != 'M') Fail("no bitmap signature");
  r.OffBits = U32(fh + 10);
  const uint32_t hs = r.HeaderSize = U32(fh + 14);
  if (hs != 12 && hs != 40 && hs != 52 && hs != 56 && hs != 64 && hs != 108 && hs != 124)
    Fail("unknown header size");
  std::vector<uint8_t> ih(hs + 16, 0);  // header plus room for masks after it
  // The size field is copied in so that offsets into ih match those of the info header, e.g. width
  // at 4.
  std::memcpy(ih.data(), fh + 14, 4);
  // Reads up to 16 bytes past the header when the data has them, enough for three masks after a
  // 40-byte header; fewer is an error only when the header itself is cut short.
  const int64_t ihRead = std::min<int64_t>(hs - 4 + 16, Avail - 18);
  ReadExact(Stream, ih.data() + 4, ihRead);
  if (ihRead < static_cast<int64_t>(hs) - 4) Fail("truncated header");
  int64_t w, h;
  if (hs == 12) {
    // The 12-byte core header has 16-bit unsigned sizes and no compression or colour count.
    w = U16(&ih[4]);
    h = U16(&ih[6]);
    r.Bpp = U16(&ih[10]);
    r.PalEntry = 3;
  } else {
    w = static_cast<int32_t>(U32(&ih[4]));
    h = static_cast<int32_t>(U32(&ih[8]));
    r.Bpp = U16(&ih[14]);
    r.Compression = U32(&ih[16]);
    r.ClrUsed = U32(&ih[32]);
    if (hs == 64 && r.Compression > kRle4) Fail("unsupported compression");
    if (r.Compression == kBitFields || r.Compression == kAlphaBitFields) {
      // Masks: inside a V2+ header, or right after a 40-byte header.
      if (hs == 40 && ihRead < 40 - 4 + 12) Fail("truncated bit fields");
      for (int i = 0; i < 3; ++i) r.Masks[i] = U32(&ih[40 + 4 * i]);
    }
  }
  const uint32_t bpp = r.Bpp, comp = r.Compression;
  r.TopDown = h < 0;
  // In 64 bits, -(-2^31) is 2^31 without overflow; the check below then refuses it.
  if (r.TopDown) h = -h;
  if (w < 0) Fail("negative width");
  const bool rle = comp == kRle8 || comp == kRle4;
  if (comp != kRgb && !rle && comp != kBitFields && comp != kAlphaBitFields)
    Fail("unsupported compression");
  if ((comp == kRle8 && bpp != 8) || (comp == kRle4 && bpp != 4) ||
      ((comp == kBitFields || comp == kAlphaBitFields) && bpp != 16 && bpp != 32))
    Fail("compression does not match the bit count");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    Fail("unsupported bit count");
  if (rle && r.TopDown) Fail("top-down RLE data");
  // A top-down height of -2^31 has no positive int32 counterpart.
  if (h > INT32_MAX) Fail("image too large");
  r.Width = w;
  r.Height = h;
  return r;
}

}  // namespace

TBmpSize ReadBmpSize(TStream& Stream) {
  // Avail is measured from the current position, so the header may start anywhere in the stream;
  // the position is left after the bytes read, and MaxImagePixels() is not applied here.
  const TBmpHeader hd = ReadHeader(Stream, Stream.Size() - Stream.Position());
  // ReadBmp reads an image without pixels as empty.
  if (hd.Width == 0 || hd.Height == 0) return TBmpSize{};
  return TBmpSize{static_cast<int32_t>(hd.Width), static_cast<int32_t>(hd.Height)};
}

void ReadBmp(TStream& Stream, TSurface& Out, TPixelFormat& Format, const TCodecProgress& Progress) {
  const int64_t start = Stream.Position();
  // Every offset stored in the file is taken relative to start.
  const int64_t avail = Stream.Size() - start;
  const TBmpHeader hd = ReadHeader(Stream, avail);
  const uint32_t offBits = hd.OffBits, hs = hd.HeaderSize, bpp = hd.Bpp, comp = hd.Compression,
                 clrUsed = hd.ClrUsed;
  uint32_t masks[3] = {hd.Masks[0], hd.Masks[1], hd.Masks[2]};
  const size_t palEntry = hd.PalEntry;
  const bool topDown = hd.TopDown;
  const bool rle = comp == kRle8 || comp == kRle4;
  int64_t w = hd.Width, h = hd.Height;
  // Both sides are below 2^31, so the product cannot overflow int64.
  if (w * h > MaxImagePixels()) Fail("image too large");
  // An image without pixels is read as empty: looping over its rows (up to
  // 2^31 of zero width) would take time for nothing.
  if (w == 0 || h == 0) w = h = 0;

  // Palette.
  std::vector<uint32_t> pal;
  if (bpp <= 8) {
    // The entry count is 2^bpp, or ClrUsed when that is smaller and not 0: 8 bits with ClrUsed 16
    // give 16 entries.
    uint32_t n = 1u << bpp;
    if (clrUsed > 0 && clrUsed < n) n = clrUsed;
    int64_t palPos = 14 + hs + ((hs == 40 && comp == kBitFields) ? 12 : 0);
    const int64_t bytes = int64_t{n} * static_cast<int64_t>(palEntry);
    // Checked against the data before the buffer is allocated.
    if (palPos + bytes > avail) Fail("truncated palette");
    std::vector<uint8_t> raw(static_cast<size_t>(bytes));
    Stream.SetPosition(start + palPos);
    ReadExact(Stream, raw.data(), bytes);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* e = raw.data() + i * palEntry;
      pal.push_back(Rgb(e[2], e[1], e[0]));
    }
  }

  // Pixel data: uncompressed size is exact; RLE data is bounded by its worst case.
  const int64_t rowBytes = ((w * bpp + 31) / 32) * 4;
  // The pixel data must start after the file header and at least 40 bytes of info header (12 for a
  // core one), and not beyond the data.
  if (offBits < 14 + std::min<uint32_t>(hs, 40) || offBits > avail) Fail("bad pixel data offset");
  int64_t dataBytes = avail - offBits;
  if (!rle) {
    if (rowBytes * h > dataBytes) Fail("truncated pixel data");
    dataBytes = rowBytes * h;
  } else {
    // Only this much is read; if the RLE codes need more, DecodeRle fails as truncated.
    dataBytes = std::min<int64_t>(dataBytes, 2 * w * h + 4 * h + 1024);
  }
  std::vector<uint8_t> data(static_cast<size_t>(dataBytes));
  Stream.SetPosition(start + offBits);
  ReadExact(Stream, data.data(), dataBytes);

  TSurface img;
  // RLE data may skip pixels, which stay black; other data sets every pixel.
  if (rle)
    img.Resize(static_cast<int32_t>(w), static_cast<int32_t>(h), kOpaque);
  else
    img.ResizeForWriting(static_cast<int32_t>(w), static_cast<int32_t>(h));
  TRowProgress prog(Progress, img.Width, img.Height);
  if (rle) {
    DecodeRle(img, data.data(), data.data() + data.size(), comp == kRle4, pal, prog);
  } else {
    // Without bit fields, 16-bit pixels are 5-5-5 and 32-bit pixels 8-8-8 with the top byte
    // ignored.
    if (bpp == 16 && comp == kRgb) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (bpp == 32 && comp == kRgb) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    const TField fr(masks[0]), fg(masks[1]), fb(masks[2]);
    for (int64_t r = 0; r < h; ++r) {
      const uint8_t* src = data.data() + r * rowBytes;
      const int32_t y = static_cast<int32_t>(topDown ? r : h - 1 - r);
      uint32_t* d = img.Row(y);
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          // Pixels are packed high bits first: at 4 bits, pixel 2 is the high nibble of byte 1
          // (shift 4) and pixel 3 its low nibble (shift 0); at 1 bit, pixel 0 is bit 7.
          const uint32_t per = 8 / bpp, mask = (1u << bpp) - 1;
          for (int64_t x = 0; x < w; ++x) {
            const uint32_t byte = src[x / per];
            const uint32_t shift = 8 - bpp * (1 + static_cast<uint32_t>(x % per));
            const uint32_t idx = (byte >> shift) & mask;
            d[x] = idx < pal.size() ? pal[idx] : kOpaque;
          }
          break;
        }
        case 16:
          for (int64_t x = 0; x < w; ++x) {
            const uint32_t v = U16(src + 2 * x);
            d[x] = Rgb(fr.Get(v), fg.Get(v), fb.Get(v));
          }
          break;
        case 24:
          for (int64_t x = 0; x < w; ++x) d[x] = Rgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
          break;
        default:
          for (int64_t x = 0; x < w; ++x) {
            const uint32_t v = U32(src + 4 * x);
            d[x] = Rgb(fr.Get(v), fg.Get(v), fb.Get(v));
          }
          break;
      }
      // The rectangle of rows done so far: from the top down to y for top-down files, from y to
      // the bottom otherwise.
      prog.Step(static_cast<int32_t>(r + 1), topDown ? 0 : y, topDown ? y + 1 : img.Height);
    }
  }
  switch (bpp) {
    case 1:
      Format = pf1bit;
      break;
    case 4:
      Format = pf4bit;
      break;
    case 8:
      Format = pf8bit;
      break;
    case 16:
      // Only a 5-6-5 green mask gives pf16bit; uncompressed 16-bit data and other masks give
      // pf15bit.
      Format = masks[1] == 0x07E0 ? pf16bit : pf15bit;
      break;
    case 24:
      Format = pf24bit;
      break;
    default:
      Format = pf32bit;
      break;
  }
  // Leaves the stream after the pixel bytes read; for RLE that is the bounded amount, not
  // necessarily the end of the codes.
  Stream.SetPosition(start + offBits + dataBytes);
  Out = std::move(img);
  prog.Finish();
}

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The n-bit value whose widened form is nearest to channel c; widening and
// quantising again gives the same value, so repeated round trips are stable.
uint32_t Quant(uint32_t c, int n) {
  // v is the top n bits of c; since widening adds low bits, the nearest value is v or a neighbour:
  // c = 0x83, n = 5 gives v = 0x10, widened 0x84, nearer than 0x7B or 0x8C.
  const int32_t v = static_cast<int32_t>(c >> (8 - n)), top = (1 << n) - 1;
  int32_t best = v;
  for (int32_t k = std::max(v - 1, 0); k <= std::min(v + 1, top); ++k)
    if (std::abs(static_cast<int32_t>(Widen(static_cast<uint64_t>(k), n)) -
                 static_cast<int32_t>(c)) <
        std::abs(static_cast<int32_t>(Widen(static_cast<uint64_t>(best), n)) -
                 static_cast<int32_t>(c)))
      best = k;
  return static_cast<uint32_t>(best);
}

// Palette for a palettized format: the image's own colours when they fit,
// otherwise a fixed palette.
std::vector<uint32_t> MakePalette(const TSurface& img, uint32_t bpp) {
  // An empty palette would be written as a colour count of 0, which means
  // "all 2^bpp colours" to readers: an empty image gets one colour instead.
  if (img.Bits.empty()) return {kOpaque};
  const size_t cap = size_t{1} << bpp;
  std::vector<uint32_t> own;
  std::unordered_map<uint32_t, bool> seen;
  // Collects distinct colours in order of appearance, stopping as soon as one more than fits is
  // found.
  for (uint32_t p : img.Bits) {
    if (seen.emplace(p, true).second) {
      own.push_back(p);
      if (own.size() > cap) break;
    }
  }
  if (own.size() <= cap) {
    // Sorted so the palette does not depend on pixel order.
    std::sort(own.begin(), own.end());
    return own;
  }
  std::vector<uint32_t> pal;
  if (bpp == 1) return {Rgb(0, 0, 0), Rgb(255, 255, 255)};
  if (bpp == 4) {
    static constexpr uint32_t kVga[16] = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (uint32_t c : kVga) pal.push_back(kOpaque | c);
    return pal;
  }
  // At 8 bits: a 6 by 6 by 6 colour cube in steps of 51 (216 colours) and 40 greys strictly
  // between black and white (6 to 248), 256 entries in all.
  for (uint32_t r = 0; r < 6; ++r)
    for (uint32_t g = 0; g < 6; ++g)
      for (uint32_t b = 0; b < 6; ++b) pal.push_back(Rgb(r * 51, g * 51, b * 51));
  for (uint32_t i = 1; i <= 40; ++i) {
    const uint32_t v = i * 255 / 41;
    pal.push_back(Rgb(v, v, v));
  }
  return pal;
}

}  // namespace

// Always writes a 40-byte info header and bottom-up rows; pfDevice and pf32bit become 32 bits, and
// only pf16bit uses bit fields, so pf15bit is written as plain 16-bit data, read as 5-5-5.
void WriteBmp(TStream& Stream, const TSurface& Image, TPixelFormat Format,
              const TCodecProgress& Progress) {
  uint32_t bpp = 32;
  switch (Format) {
    case pf1bit:
      bpp = 1;
      break;
    case pf4bit:
      bpp = 4;
      break;
    case pf8bit:
      bpp = 8;
      break;
    case pf15bit:
    case pf16bit:
      bpp = 16;
      break;
    case pf24bit:
      bpp = 24;
      break;
    default:
      break;
  }
  const int32_t w = Image.Width, h = Image.Height;
  std::vector<uint32_t> pal;
  if (bpp <= 8) pal = MakePalette(Image, bpp);
  const bool fields = Format == pf16bit;
  // Between the headers and the pixels: three masks, or 4 bytes per palette entry.
  const uint32_t hs = 40, extra = fields ? 12 : static_cast<uint32_t>(pal.size() * 4);
  const uint32_t offBits = 14 + hs + extra;
  const uint32_t rowBytes = static_cast<uint32_t>(((int64_t{w} * bpp + 31) / 32) * 4);
  const uint64_t fileSize = offBits + uint64_t{rowBytes} * static_cast<uint64_t>(h);
  std::vector<uint8_t> head(offBits, 0);
  head[0] = 'B';
  head[1] = 'M';
  // A file size that does not fit in 32 bits is written as 0.
  Put32(head, 2, fileSize > UINT32_MAX ? 0 : static_cast<uint32_t>(fileSize));
  Put32(head, 10, offBits);
  Put32(head, 14, hs);
  Put32(head, 18, static_cast<uint32_t>(w));
  Put32(head, 22, static_cast<uint32_t>(h));
  Put16(head, 26, 1);
  Put16(head, 28, bpp);
  Put32(head, 30, fields ? 3 : 0);
  Put32(head, 34, rowBytes * static_cast<uint32_t>(h));
  // For palettized formats this is never 0, as MakePalette returns at least one colour.
  Put32(head, 46, static_cast<uint32_t>(pal.size()));
  if (fields) {
    Put32(head, 54, 0xF800);
    Put32(head, 58, 0x07E0);
    Put32(head, 62, 0x001F);
  }
  for (size_t i = 0; i < pal.size(); ++i) {
    const uint32_t p = pal[i];
    // Palette entries are blue, green, red; the fourth byte stays 0.
    head[54 + 4 * i] = static_cast<uint8_t>(p);
    head[55 + 4 * i] = static_cast<uint8_t>(p >> 8);
    head[56 + 4 * i] = static_cast<uint8_t>(p >> 16);
  }
  // Made before the header is written, so psStarting is reported first.
  TRowProgress prog(Progress, w, h);
  Stream.WriteBuffer(head.data(), static_cast<int64_t>(head.size()));
  // Colour to palette index: exact colours first, nearest otherwise.
  std::unordered_map<uint32_t, uint32_t> index;
  // Each colour's index is computed once and cached; the nearest entry by squared RGB distance
  // wins, the first one on a tie.
  auto lookup = [&](uint32_t p) -> uint32_t {
    auto it = index.find(p);
    if (it != index.end()) return it->second;
    uint32_t best = 0;
    int64_t bestD = INT64_MAX;
    for (size_t i = 0; i < pal.size(); ++i) {
      const int64_t dr = int64_t((p >> 16) & 0xFF) - ((pal[i] >> 16) & 0xFF);
      const int64_t dg = int64_t((p >> 8) & 0xFF) - ((pal[i] >> 8) & 0xFF);
      const int64_t db = int64_t(p & 0xFF) - (pal[i] & 0xFF);
      const int64_t d = dr * dr + dg * dg + db * db;
      if (d < bestD) bestD = d, best = static_cast<uint32_t>(i);
    }
    index.emplace(p, best);
    return best;
  };
  std::vector<uint8_t> row(rowBytes);
  for (int32_t r = 0; r < h; ++r) {
    const uint32_t* s = Image.Row(h - 1 - r);
    // Cleared for each row: packed pixels are ORed in and the padding must be 0.
    std::fill(row.begin(), row.end(), 0);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = s[x], R = (p >> 16) & 0xFF, G = (p >> 8) & 0xFF, B = p & 0xFF;
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          const uint32_t per = 8 / bpp;
          const uint32_t shift = 8 - bpp * (1 + static_cast<uint32_t>(x) % per);
          row[x / per] |= static_cast<uint8_t>(lookup(p) << shift);
          break;
        }
        case 16: {
          // pf16bit packs 5-6-5 to match the masks written; pf15bit packs 5-5-5.
          const uint32_t v = fields ? (Quant(R, 5) << 11) | (Quant(G, 6) << 5) | Quant(B, 5)
                                    : (Quant(R, 5) << 10) | (Quant(G, 5) << 5) | Quant(B, 5);
          row[2 * x] = static_cast<uint8_t>(v);
          row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case 24:
          row[3 * x] = static_cast<uint8_t>(B);
          row[3 * x + 1] = static_cast<uint8_t>(G);
          row[3 * x + 2] = static_cast<uint8_t>(R);
          break;
        default:
          row[4 * x] = static_cast<uint8_t>(B);
          row[4 * x + 1] = static_cast<uint8_t>(G);
          row[4 * x + 2] = static_cast<uint8_t>(R);
          break;
      }
    }
    Stream.WriteBuffer(row.data(), rowBytes);
    // Rows are written from the bottom, so those done span row h - 1 - r to the bottom.
    prog.Step(r + 1, h - 1 - r, h);
  }
  prog.Finish();
}

}  // namespace zyl::detail
