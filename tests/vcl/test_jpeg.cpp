// TJPEGImage: round trips within a tolerance, the decoding of grayscale,
// CMYK and progressive files against ImageMagick, quality, progress, and
// damaged data turned into exceptions; the picture moved into a bitmap.
#include "tests/vcl/vcl_test_util.h"

namespace zyl {
namespace {

const std::string kData = ZYL_VCL_TEST_DATA;

int MaxChannelDiff(const std::vector<TColor>& a, const std::vector<TColor>& b) {
  int m = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int sh : {0, 8, 16})
      m = std::max(m, std::abs(int((a[i] >> sh) & 0xFF) - int((b[i] >> sh) & 0xFF)));
  return m;
}

void Gradient(TBitmap& b, int32_t w, int32_t h) {
  b.SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      b.Canvas()->SetPixels(
          x, y, RGB(static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>(y * 255 / h), 128));
}

int64_t Saved(TJPEGImage& j, TMemoryStream& s) {
  s.Clear();
  j.SaveToStream(&s);
  s.SetPosition(0);
  return s.Size();
}

class JpegTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UseHeadlessQt(); }
};

TEST_F(JpegTest, RoundTripStaysCloseAndQualityControlsSize) {
  TBitmap src;
  Gradient(src, 64, 48);
  TJPEGImage j;
  j.Assign(&src);
  EXPECT_EQ(j.Width(), 64);
  TMemoryStream s;
  j.SetCompressionQuality(95);
  const int64_t big = Saved(j, s);
  TJPEGImage back;
  back.LoadFromStream(&s);
  TBitmap out;
  out.Assign(&back);
  EXPECT_EQ(out.PixelFormat(), pf24bit);
  ASSERT_EQ(out.Width(), 64);
  ASSERT_EQ(out.Height(), 48);
  EXPECT_LE(MaxChannelDiff(test::PixelsOf(out), test::PixelsOf(src)), 6);
  j.SetCompressionQuality(10);
  EXPECT_LT(Saved(j, s), big);
  j.SetCompressionQuality(500);
  EXPECT_EQ(j.CompressionQuality(), 100);
}

// The decoded picture handed over without a copy: the same pixels in the
// bitmap, nothing left behind, and a bitmap taking from itself unchanged.
TEST_F(JpegTest, PictureMovesIntoABitmap) {
  TJPEGImage j;
  j.LoadFromFile(test::U16(kData + "/grad.jpg"));
  TBitmap copied;
  copied.Assign(&j);
  TBitmap moved;
  moved.SetPixelFormat(pf8bit);
  j.MovePictureTo(moved);
  EXPECT_EQ(moved.PixelFormat(), pf24bit);
  ASSERT_EQ(moved.Width(), copied.Width());
  ASSERT_EQ(moved.Height(), copied.Height());
  EXPECT_EQ(test::PixelsOf(moved), test::PixelsOf(copied));
  EXPECT_TRUE(j.Empty());
  EXPECT_EQ(j.Width(), 0);
  moved.TakePixels(moved);
  EXPECT_EQ(test::PixelsOf(moved), test::PixelsOf(copied));
  TBitmap taker;
  taker.TakePixels(moved);
  EXPECT_EQ(test::PixelsOf(taker), test::PixelsOf(copied));
  EXPECT_TRUE(moved.Empty());
  EXPECT_EQ(moved.Height(), 0);
}

TEST_F(JpegTest, UnchangedImageIsSavedAsLoaded) {
  const auto dir = test::TempDir("jpeg-save");
  TJPEGImage j;
  j.LoadFromFile(test::U16(kData + "/grad.jpg"));
  j.SaveToFile(test::U16((dir / "copy.jpg").string()));
  std::ifstream a(kData + "/grad.jpg", std::ios::binary), b(dir / "copy.jpg", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
            std::string(std::istreambuf_iterator<char>(b), {}));
}

TEST_F(JpegTest, DecodesColourGrayCmykAndProgressiveFiles) {
  for (const char* name : {"grad", "gray", "cmyk", "prog"}) {
    TJPEGImage j;
    j.LoadFromFile(test::U16(kData + "/" + name + ".jpg"));
    TBitmap b;
    b.Assign(&j);
    const test::TPpm ref = test::ReadPpm(kData + "/" + name + ".ref.ppm");
    ASSERT_EQ(b.Width(), ref.Width) << name;
    ASSERT_EQ(b.Height(), ref.Height) << name;
    // Decoders differ in their upsampling and colour conversion details.
    EXPECT_LE(MaxChannelDiff(test::PixelsOf(b), ref.Pixels), 3) << name;
  }
}

TEST_F(JpegTest, ProgressIsReportedPerScanline) {
  TJPEGImage j;
  std::vector<int> pct;
  j.SetOnProgress([&](TObject*, TProgressStage, uint8_t p, bool, const TRect&, const String&) {
    pct.push_back(p);
  });
  j.LoadFromFile(test::U16(kData + "/grad.jpg"));
  ASSERT_GE(pct.size(), 10u);  // 32 rows: start, most rows, end
  EXPECT_EQ(pct.front(), 0);
  EXPECT_EQ(pct.back(), 100);
  EXPECT_TRUE(std::is_sorted(pct.begin(), pct.end()));
}

// A handler's exception ends an encoding that has grown its output buffer
// several times: it propagates, nothing is written and (under the address
// sanitizer) nothing leaks.
TEST_F(JpegTest, ExceptionFromAProgressHandlerEndsAnEncodingCleanly) {
  TBitmap pic;
  pic.SetSize(600, 400);
  test::FillNoise(pic, 5);  // noise: a large file, so the buffer grows
  TJPEGImage j;
  j.Assign(&pic);
  j.SetCompressionQuality(100);
  TMemoryStream s;
  j.SaveToStream(&s);
  EXPECT_GT(s.Size(), int64_t{1} << 18);
  j.SetOnProgress([](TObject*, TProgressStage st, uint8_t p, bool, const TRect&, const String&) {
    if (st == psRunning && p >= 90) throw std::runtime_error("stop");
  });
  s.Clear();
  EXPECT_THROW(j.SaveToStream(&s), std::runtime_error);
  EXPECT_EQ(s.Size(), 0);
}

TEST_F(JpegTest, DamagedDataRaisesAndKeepsThePicture) {
  std::ifstream f(kData + "/grad.jpg", std::ios::binary);
  const std::string good(std::istreambuf_iterator<char>(f), {});
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not a jpeg", "GIF89a and more bytes"},
      {"header only", good.substr(0, 20)},
      {"truncated", good.substr(0, good.size() / 2)},
      {"garbled",
       [&] {
         std::string g = good;
         for (size_t i = 100; i < g.size(); i += 7) g[i] = static_cast<char>(0xFF);
         return g;
       }()},
  };
  for (const auto& [name, bytes] : cases) {
    TJPEGImage j;
    TBitmap pic;
    Gradient(pic, 8, 8);
    j.Assign(&pic);
    EXPECT_THROW(
        test::LoadGraphicBytes(j, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        EInvalidGraphic)
        << name;
    EXPECT_EQ(j.Width(), 8) << name;
  }
}

std::string FileBytes(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Width and height from the markers before the first scan, without
// decoding: for whole files as decoding gives them, for files cut off in
// their first scan, and behind metadata longer than the first read; a
// damaged header fails with the decoder's message.
TEST_F(JpegTest, SizeIsReadFromTheHeaderAlone) {
  const std::string grad = FileBytes(kData + "/grad.jpg");
  const size_t sos = grad.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  // Three APP15 segments of 65535 bytes each ahead of the frame header.
  std::string padded = grad.substr(0, 2);
  for (int k = 0; k < 3; ++k)
    padded += std::string("\xFF\xEF\xFF\xFF", 4) + std::string(65533, 'm');
  padded += grad.substr(2);
  struct Case {
    std::string name, bytes;
    std::string decoded;  // a whole file of the same size
  };
  std::vector<Case> cases;
  for (const char* f : {"grad.jpg", "gray.jpg", "cmyk.jpg", "prog.jpg"}) {
    const std::string bytes = FileBytes(kData + "/" + f);
    cases.push_back({f, bytes, bytes});
  }
  cases.push_back({"cut in the first scan", grad.substr(0, sos + 30), grad});
  cases.push_back({"long metadata", padded, grad});
  for (const auto& [name, bytes, decoded] : cases) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(bytes.empty());
    TJPEGImage whole;
    test::LoadGraphicBytes(whole, reinterpret_cast<const uint8_t*>(decoded.data()), decoded.size());
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    s.SetPosition(0);
    TJPEGImage j;
    int progress = 0;
    j.SetOnProgress([&progress](TObject*, TProgressStage, uint8_t, bool, const TRect&,
                                const String&) { ++progress; });
    int32_t w = 0, h = 0;
    ASSERT_TRUE(j.ReadSizeFromStream(&s, w, h));
    EXPECT_EQ(w, whole.Width());
    EXPECT_EQ(h, whole.Height());
    EXPECT_GT(w, 0);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(progress, 0);
    EXPECT_TRUE(j.Empty());
  }
  const std::pair<const char*, std::string> damaged[] = {
      {"empty", ""},
      {"not a jpeg", "GIF89a and more bytes"},
      {"header only", grad.substr(0, 20)},
      {"long metadata cut", padded.substr(0, 100000)},
  };
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    String loadError, sizeError;
    TJPEGImage j;
    try {
      test::LoadGraphicBytes(j, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    } catch (const EInvalidGraphic& e) {
      loadError = e.Message();
    }
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    s.SetPosition(0);
    int32_t w = 0, h = 0;
    try {
      j.ReadSizeFromStream(&s, w, h);
    } catch (const EInvalidGraphic& e) {
      sizeError = e.Message();
    }
    EXPECT_FALSE(loadError.empty());
    EXPECT_EQ(sizeError, loadError);
  }
}

TEST_F(JpegTest, OversizedImagesAreRefusedBeforeDecoding) {
  const int64_t old = MaxImagePixels();
  SetMaxImagePixels(100);
  TJPEGImage j;
  EXPECT_THROW(j.LoadFromFile(test::U16(kData + "/grad.jpg")), EInvalidGraphic);
  SetMaxImagePixels(old);
  EXPECT_TRUE(j.Empty());
}

}  // namespace
}  // namespace zyl
