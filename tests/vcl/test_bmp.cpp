// The BMP codec: every header, bit count and compression variant against
// ImageMagick's decoding of the same file, hand-made RLE files with delta
// codes, round trips of every pixel format, damaged files and progress.
#include <chrono>
#include <cstring>

#include "tests/vcl/vcl_test_util.h"

namespace zyl {
namespace {

// Folder of the sample BMP files and their reference pictures, set by the build.
const std::string kData = ZYL_VCL_TEST_DATA;

// The whole file as bytes; a file that cannot be opened yields an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Little-endian 32-bit field, as BMP headers store them: 0x12345678 is written as 78 56 34 12
// starting at `at`.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is converted to uint32_t before the 24-bit shift, so a byte of 0x80 or more is
  // not shifted into the sign bit of an int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

void LoadBytes(TBitmap& b, const std::vector<uint8_t>& bytes) {
  test::LoadGraphicBytes(b, bytes.data(), bytes.size());
}

// Saves into a memory stream, then reads the whole stream back from position 0.
std::vector<uint8_t> SaveBytes(TBitmap& b) {
  TMemoryStream s;
  b.SaveToStream(&s);
  std::vector<uint8_t> v(static_cast<size_t>(s.Size()));
  s.SetPosition(0);
  s.ReadBuffer(v.data(), s.Size());
  return v;
}

// A BMP with a 40-byte header, a palette of 4-byte entries and given data.
std::vector<uint8_t> MakeBmp(int32_t w, int32_t h, uint16_t bpp, uint32_t comp,
                             const std::vector<TColor>& pal, const std::vector<uint8_t>& data) {
  // Offsets 0-13 are the file header and 14-53 the 40-byte info header, followed by palette
  // entries in blue, green, red, zero order. Field 10 (pixel data offset) is set before the data
  // is appended, so pixels start right after the palette; with six colours that is 54 + 24 = 78.
  // Field 14 is the header size, 18 and 22 are width and height, 26 is planes, 28 is bit count, 30
  // is compression and 46 is the number of colours used. Field 2 (file size) is written last, once
  // the data is in place.
  std::vector<uint8_t> b(54 + pal.size() * 4, 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 10, static_cast<uint32_t>(b.size()));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(w));
  Put32(b, 22, static_cast<uint32_t>(h));
  b[26] = 1, b[28] = static_cast<uint8_t>(bpp);
  Put32(b, 30, comp);
  Put32(b, 46, static_cast<uint32_t>(pal.size()));
  for (size_t i = 0; i < pal.size(); ++i)
    b[54 + 4 * i] = GetBValue(pal[i]), b[55 + 4 * i] = GetGValue(pal[i]),
               b[56 + 4 * i] = GetRValue(pal[i]);
  b.insert(b.end(), data.begin(), data.end());
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

class BmpTest : public ::testing::Test {
 protected:
  // Each test starts with headless Qt set up before any bitmap is made.
  void SetUp() override { test::UseHeadlessQt(); }
};

// A sample file's base name and the pixel format it must load as.
struct Variant {
  const char* File;
  TPixelFormat Format;
};

// Every sample must match its ImageMagick reference in size and pixels and load with the listed
// pixel format. The samples include RLE8 (loads as pf8bit), 5-5-5 fields (pf15bit) and the 12-byte
// core header.
TEST_F(BmpTest, ReadsEveryVariantLikeImageMagick) {
  const Variant variants[] = {
      {"v24", pf24bit},  {"p8", pf8bit},    {"rle8", pf8bit},  {"p4", pf4bit},
      {"p1", pf1bit},    {"b565", pf16bit}, {"b555", pf15bit}, {"argb32", pf32bit},
      {"core", pf24bit}, {"core4", pf4bit}, {"v5", pf24bit},
  };
  for (const Variant& v : variants) {
    TBitmap b;
    b.LoadFromFile(test::U16(kData + "/" + v.File + ".bmp"));
    const test::TPpm ref = test::ReadPpm(kData + "/" + v.File + ".ref.ppm");
    // A reference with no width stops this test instead of comparing sizes and pixels against
    // nothing.
    ASSERT_GT(ref.Width, 0) << v.File;
    EXPECT_EQ(b.Width(), ref.Width) << v.File;
    EXPECT_EQ(b.Height(), ref.Height) << v.File;
    EXPECT_EQ(b.PixelFormat(), v.Format) << v.File;
    EXPECT_EQ(test::PixelsOf(b), ref.Pixels) << v.File;
  }
}

TEST_F(BmpTest, ReadsTopDownAndV4HeaderVariants) {
  const test::TPpm ref = test::ReadPpm(kData + "/v24.ref.ppm");
  // Top-down: negative height, rows stored from the top.
  std::vector<uint8_t> f = ReadFile(kData + "/v24.bmp");
  // Each row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, and (15 + 3) & ~3 =
  // 16.
  const uint32_t off = Get32(f, 10), rowBytes = (ref.Width * 3 + 3) & ~3u;
  std::vector<uint8_t> td(f.begin(), f.begin() + off);
  Put32(td, 22, static_cast<uint32_t>(-ref.Height));
  // A bottom-up file stores the bottom row first, so copying its rows from last to first gives
  // top-down order, matching the negative height.
  for (int32_t r = ref.Height - 1; r >= 0; --r)
    td.insert(td.end(), f.begin() + off + r * rowBytes, f.begin() + off + (r + 1) * rowBytes);
  TBitmap b;
  LoadBytes(b, td);
  EXPECT_EQ(test::PixelsOf(b), ref.Pixels);
  // V4: the 124-byte header announced as 108 bytes reads the same pixels.
  std::vector<uint8_t> v4 = ReadFile(kData + "/v5.bmp");
  // The pixel data offset stays unchanged, so only the header size field differs from the v5
  // sample.
  Put32(v4, 14, 108);
  TBitmap c;
  LoadBytes(c, v4);
  EXPECT_EQ(test::PixelsOf(c), ref.Pixels);
}

TEST_F(BmpTest, RleDeltaCodesLeaveSkippedPixelsBlack) {
  const std::vector<TColor> pal = {clWhite, clRed, clBlue, clLime, clYellow, clAqua};
  // RLE8, 4 x 3: bottom row two red pixels, then a delta of (1, 1), one blue.
  TBitmap b;
  // Compression 1 is RLE8. The bytes decode as: {2, 1} is two pixels of index 1 (red) at x 0-1 of
  // the bottom row; {0, 2, 1, 1} moves right 1 and up 1, to x 3 of the middle row; {1, 2} is one
  // pixel of index 2 (blue); {0, 0} ends the line; {0, 1} ends the bitmap. Pixels never written
  // are black, not palette entry 0 (white).
  LoadBytes(b, MakeBmp(4, 3, 8, 1, pal, {2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 0, 1}));
  const std::vector<TColor> want8 = {clBlack, clBlack, clBlack, clBlack,  // top row
                                     clBlack, clBlack, clBlack, clBlue,   //
                                     clRed,   clRed,   clBlack, clBlack};
  EXPECT_EQ(test::PixelsOf(b), want8);
  // RLE4, 5 x 2: an encoded run alternating two nibbles, then an absolute run.
  TBitmap c;
  // Compression 2 is RLE4. {5, 0x12} is five pixels alternating indices 1 and 2, giving red, blue,
  // red, blue, red on the bottom row. {0, 0} ends the line. {0, 3, 0x34, 0x50} is an absolute run
  // of indices 3, 4, 5 (lime, yellow, aqua) in two bytes. {0, 1} ends the bitmap, leaving the last
  // two top pixels black.
  LoadBytes(c, MakeBmp(5, 2, 4, 2, pal, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}));
  const std::vector<TColor> want4 = {clLime, clYellow, clAqua, clBlack, clBlack,
                                     clRed,  clBlue,   clRed,  clBlue,  clRed};
  EXPECT_EQ(test::PixelsOf(c), want4);
}

// Each format is saved and loaded back. The width and height must survive, and the format must
// survive too, except that pfDevice comes back as pf32bit. Pixels must come back equal, apart from
// the tolerance for 15 and 16 bits.
TEST_F(BmpTest, EveryPixelFormatRoundTrips) {
  const TPixelFormat formats[] = {pfDevice, pf1bit,  pf4bit,  pf8bit,
                                  pf15bit,  pf16bit, pf24bit, pf32bit};
  for (TPixelFormat f : formats) {
    TBitmap b;
    b.SetPixelFormat(f);
    b.SetSize(19, 11);
    b.Canvas()->Brush()->SetColor(0x2080F0);
    b.Canvas()->FillRect(Rect(0, 0, 19, 11));
    b.Canvas()->Pen()->SetColor(0x601020);
    b.Canvas()->Ellipse(2, 2, 17, 10);  // two colours: every format keeps them
    if (f >= pf15bit) test::FillNoise(b, 3);
    const auto before = test::PixelsOf(b);
    TBitmap r;
    LoadBytes(r, SaveBytes(b));
    EXPECT_EQ(r.PixelFormat(), f == pfDevice ? pf32bit : f);
    ASSERT_EQ(r.Width(), 19);
    ASSERT_EQ(r.Height(), 11);
    const auto after = test::PixelsOf(r);
    // In the 15- and 16-bit formats each channel may move by up to 5. A second save and load must
    // then return exactly the same pixels as the first load.
    if (f == pf15bit || f == pf16bit) {
      // 5 or 6 bits per channel: within half a step, and stable once quantised.
      for (size_t i = 0; i < before.size(); ++i)
        for (int sh : {0, 8, 16}) {
          // One 8-bit channel, taken by shifting 0, 8 or 16 bits.
          const int d = int((before[i] >> sh) & 0xFF) - int((after[i] >> sh) & 0xFF);
          EXPECT_LE(std::abs(d), 5) << int(f) << " pixel " << i;
        }
      TBitmap again;
      LoadBytes(again, SaveBytes(r));
      EXPECT_EQ(test::PixelsOf(again), after) << int(f);
    } else {
      EXPECT_EQ(after, before) << int(f);
    }
  }
}

// Empty bitmaps: every format writes a file that reads back as empty (the
// palettized ones once wrote a colour count of 0, "all colours", without
// them), and a zero-width file of 2^31 - 1 rows is empty at once.
TEST_F(BmpTest, EmptyImagesRoundTripAndReadAtOnce) {
  for (TPixelFormat f : {pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    TBitmap b;
    b.SetPixelFormat(f);
    TBitmap r;
    // r starts at 3 x 3, so an empty result shows the load replaced the old size.
    r.SetSize(3, 3);
    LoadBytes(r, SaveBytes(b));
    EXPECT_TRUE(r.Empty()) << int(f);
    EXPECT_EQ(r.PixelFormat(), f == pfDevice ? pf32bit : f);
  }
  TBitmap one;
  one.SetPixelFormat(pf24bit);
  one.SetSize(1, 1);
  std::vector<uint8_t> tall = SaveBytes(one);
  // Width 0 and height 2^31 - 1 describe no pixels. Reading must finish within a second and give a
  // 0 x 0 bitmap, so the rows cannot be walked one by one.
  Put32(tall, 18, 0);
  Put32(tall, 22, 0x7FFFFFFF);
  TBitmap b;
  const auto t0 = std::chrono::steady_clock::now();
  LoadBytes(b, tall);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
}

// 20 different reds (0, 13, ..., 247) do not fit in 16 colours, so the 4-bit save maps each pixel
// to a fixed palette. A colour that is in that palette, such as red, survives exactly.
TEST_F(BmpTest, TooManyColoursUseTheNearestColourOfAFixedPalette) {
  TBitmap b;
  b.SetPixelFormat(pf4bit);
  b.SetSize(20, 1);
  for (int32_t x = 0; x < 20; ++x)
    b.Canvas()->SetPixels(x, 0, RGB(static_cast<uint8_t>(x * 13), 0, 0));
  b.Canvas()->SetPixels(0, 0, clRed);
  b.Canvas()->SetPixels(1, 0, 0x000070);  // nearest: maroon
  TBitmap r;
  LoadBytes(r, SaveBytes(b));
  EXPECT_EQ(r.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(r.Canvas()->Pixels(1, 0), clMaroon);
}

// Each damaged variant of a valid 3 x 2 file must throw EInvalidGraphic. The target bitmap must
// keep its earlier size and pixels, so a failed load changes nothing.
TEST_F(BmpTest, DamagedDataRaisesAndLeavesTheBitmapUnchanged) {
  TBitmap small;
  small.SetPixelFormat(pf24bit);
  small.SetSize(3, 2);
  const std::vector<uint8_t> good = SaveBytes(small);
  using Mutation = std::function<void(std::vector<uint8_t>&)>;
  const std::pair<const char*, Mutation> cases[] = {
      {"signature", [](auto& b) { b[1] = 'X'; }},
      {"header size", [](auto& b) { Put32(b, 14, 41); }},
      {"bit count", [](auto& b) { b[28] = 7; }},
      {"jpeg compression", [](auto& b) { Put32(b, 30, 4); }},
      {"rle with 24 bits", [](auto& b) { Put32(b, 30, 1); }},
      {"negative width", [](auto& b) { Put32(b, 18, uint32_t(-3)); }},
      {"huge size", [](auto& b) { Put32(b, 18, 100000), Put32(b, 22, 100000); }},
      {"top-down height -2^31", [](auto& b) { Put32(b, 18, 0), Put32(b, 22, 0x80000000u); }},
      {"truncated pixels", [](auto& b) { b.pop_back(); }},
      {"offset beyond end", [](auto& b) { Put32(b, 10, 5000); }},
      {"offset inside header", [](auto& b) { Put32(b, 10, 20); }},
      {"truncated header", [](auto& b) { b.resize(30); }},
      {"empty", [](auto& b) { b.clear(); }},
      {"rle without end",
       [](auto& b) {
         // A 4 x 4 RLE8 file whose codes run out before any end-of-bitmap code.
         b = MakeBmp(4, 4, 8, 1, {clRed}, {4, 0, 0, 0, 4, 0});
       }},
      {"palette beyond end", [](auto& b) { b = MakeBmp(4, 4, 8, 0, {}, {}), b.resize(60); }},
  };
  for (const auto& [name, mutate] : cases) {
    std::vector<uint8_t> bad = good;
    mutate(bad);
    TBitmap b;
    // A known 5 x 4 image with one red pixel, to detect any change made by the failed load.
    b.SetSize(5, 4);
    b.Canvas()->SetPixels(1, 1, clRed);
    EXPECT_THROW(LoadBytes(b, bad), EInvalidGraphic) << name;
    EXPECT_EQ(b.Width(), 5) << name;
    EXPECT_EQ(b.Canvas()->Pixels(1, 1), clRed) << name;
  }
}

// The size from the header alone: as LoadFromStream gives it for whole
// files, also for a file whose pixels are missing, and the same error for a
// header LoadFromStream refuses.
TEST_F(BmpTest, SizeIsReadFromTheHeaderAlone) {
  TBitmap small;
  small.SetPixelFormat(pf24bit);
  small.SetSize(3, 2);
  const std::vector<uint8_t> good = SaveBytes(small);
  // 14-byte file header plus the 12-byte core header, which holds width and height as 16-bit
  // fields.
  std::vector<uint8_t> core(26, 0);  // 12-byte core header, 24 bits
  core[0] = 'B', core[1] = 'M', core[10] = 26, core[14] = 12;
  // Little-endian 16-bit values: 0x2710 is 10000 and 0x0320 is 800.
  core[18] = 0x10, core[19] = 0x27, core[20] = 0x20, core[21] = 0x03;  // 10000 x 800
  // Planes = 1 at offset 22 and bit count 24 at offset 24 of the core header.
  core[22] = 1, core[24] = 24;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t width, height;
  } sizes[] = {
      {"whole file", good, 3, 2},
      {"pixels missing", MakeBmp(30000, 20000, 24, 0, {}, {}), 30000, 20000},
      {"top-down", MakeBmp(7, -5, 8, 0, {clRed}, {}), 7, 5},
      {"core header", core, 10000, 800},
      {"no pixels", MakeBmp(0, 5, 24, 0, {}, {}), 0, 0},
      {"above MaxImagePixels", MakeBmp(100000, 100000, 24, 0, {}, {}), 100000, 100000},
  };
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.name);
    TMemoryStream s;
    s.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    s.SetPosition(0);
    TBitmap b;
    int progress = 0;
    b.SetOnProgress([&progress](TObject*, TProgressStage, uint8_t, bool, const TRect&,
                                const String&) { ++progress; });
    int32_t w = -1, h = -1;
    ASSERT_TRUE(b.ReadSizeFromStream(&s, w, h));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    // The size is read without using up the stream, so the stream could still be loaded
    // afterwards.
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(progress, 0);
    EXPECT_TRUE(b.Empty());
  }
  using Mutation = std::function<void(std::vector<uint8_t>&)>;
  // For each header fault, ReadSizeFromStream must throw with exactly the message a full load
  // gives.
  const std::pair<const char*, Mutation> damaged[] = {
      {"signature", [](auto& b) { b[1] = 'X'; }},
      {"header size", [](auto& b) { Put32(b, 14, 41); }},
      {"bit count", [](auto& b) { b[28] = 7; }},
      {"rle with 24 bits", [](auto& b) { Put32(b, 30, 1); }},
      {"negative width", [](auto& b) { Put32(b, 18, uint32_t(-3)); }},
      {"top-down height -2^31", [](auto& b) { Put32(b, 18, 1), Put32(b, 22, 0x80000000u); }},
      {"truncated header", [](auto& b) { b.resize(30); }},
      {"empty", [](auto& b) { b.clear(); }},
  };
  for (const auto& [name, mutate] : damaged) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> bad = good;
    mutate(bad);
    String loadError, sizeError;
    TBitmap b;
    try {
      LoadBytes(b, bad);
    } catch (const EInvalidGraphic& e) {
      loadError = e.Message();
    }
    TMemoryStream s;
    s.WriteBuffer(bad.data(), static_cast<int64_t>(bad.size()));
    s.SetPosition(0);
    int32_t w = 0, h = 0;
    try {
      // The return value is not needed; only the message of any exception is compared.
      b.ReadSizeFromStream(&s, w, h);
    } catch (const EInvalidGraphic& e) {
      sizeError = e.Message();
    }
    // The load must fail, otherwise two empty messages would compare equal.
    EXPECT_FALSE(loadError.empty());
    EXPECT_EQ(sizeError, loadError);
  }
}

TEST_F(BmpTest, FileErrorsNameTheFile) {
  const auto dir = test::TempDir("bmp-errors");
  const std::string bad = (dir / "bad.bmp").string();
  // The "BM" signature is present but the rest is too short to be a header, so the failure is
  // about content, not opening.
  std::ofstream(bad) << "BM this is not a bitmap";
  TBitmap b;
  try {
    b.LoadFromFile(test::U16(bad));
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.FileName(), test::U16(bad));
    EXPECT_NE(std::string(e.what()).find(bad), std::string::npos);
  }
  // A missing file raises EInOutError rather than EInvalidGraphic.
  EXPECT_THROW(b.LoadFromFile(test::U16((dir / "missing.bmp").string())), EInOutError);
}

// Events must start with psStarting at 0 and end with psEnding at 100, with at least one psRunning
// event between them. Percentages between must rise strictly and stay below 100, and every event
// must name the bitmap as sender.
TEST_F(BmpTest, ProgressRunsFromStartToEndWithGrowingPercentages) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(30, 250);
  std::vector<std::pair<TProgressStage, int>> events;
  b.SetOnProgress(
      [&](TObject* sender, TProgressStage st, uint8_t pct, bool, const TRect&, const String&) {
        EXPECT_EQ(sender, &b);
        events.push_back({st, pct});
      });
  for (int pass = 0; pass < 2; ++pass) {  // writing, then reading
    events.clear();
    // In pass 0 the events checked are those of the second load, after the first load's are
    // cleared. Pass 1 checks those of a save alone.
    if (pass == 0) {
      const auto bytes = SaveBytes(b);
      LoadBytes(b, bytes);  // reading with events too; checked in the next pass
      events.clear();
      LoadBytes(b, bytes);
    } else {
      SaveBytes(b);
    }
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), std::make_pair(psStarting, 0));
    EXPECT_EQ(events.back(), std::make_pair(psEnding, 100));
    // The first psRunning percentage is also compared with the starting 0, so it must be above 0.
    for (size_t i = 1; i + 1 < events.size(); ++i) {
      EXPECT_EQ(events[i].first, psRunning);
      EXPECT_GT(events[i].second, events[i - 1].second);
      EXPECT_LT(events[i].second, 100);
    }
  }
}

}  // namespace
}  // namespace zyl
