// TGeoMap's map image: loading by extension, name redirection and letter
// case, the pixel limit, damaged files, MapBitmap, SaveMap, RenameMapImg and
// ResizeMap. Images are small real files in a temporary folder.
#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "geomap/zyl_caldata.h"
#include "platform/rtl/zyl_iofault.h"
#include "tests/geomap/geomap_view_test_util.h"

namespace zyl::test {
namespace {

namespace fs = std::filesystem;

// The map API takes file names as UTF-16 String.
String Name(const fs::path& p) { return p.u16string(); }

// The JPEG keeps the two-tone picture: red on the left, blue on the right.
void WriteJpeg(const fs::path& Path, int32_t Width, int32_t Height) {
  auto bmp = MakeTwoToneBitmap(Width, Height);
  TJPEGImage jpeg;
  jpeg.Assign(bmp.get());
  jpeg.SaveToFile(Name(Path));
}

void WriteBytes(const fs::path& Path, const std::string& Bytes) {
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // anything reads it.
  std::ofstream(Path, std::ios::binary) << Bytes;
}

// A plain white bitmap file, written without a per-pixel loop.
void WriteWhiteBmp(const fs::path& Path, int32_t Width, int32_t Height) {
  TBitmap b;
  // One bit per pixel keeps the 2001 by 1500 file of the limit tests small, at 252 bytes per row.
  b.SetPixelFormat(pf1bit);
  b.SetSize(Width, Height);
  b.SaveToFile(Name(Path));
}

class GeoMapImage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a folder of its own, named after the test; the name Map1 shows up in the
    // error messages checked below.
    dir = TempDir(std::string("geomapimage-") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    map.SetName(u"Map1");
  }

  // Loads a 40 by 30 gradient picture, moves the view and builds the cache,
  // then starts counting repaints: the state the failure tests compare with.
  void LoadPrevious() {
    // Pixel (x, y) of the gradient is RGB(x, y, 128), as the bitmap case of the extension test
    // checks.
    map.SetMapImgFile(Name(WriteGradientBmp(dir / "prev.bmp", 40, 30)));
    map.SetMagnification(0.5);
    map.SetTopLeft(TPoint{5, 6});
    // Counting starts only after the load and the view changes, so later checks see just what a
    // further load repaints.
    repaints = CountRepaints(map);
    previousPixels = PixelsOf(*map.MapBitmap());
  }

  // A refused load must leave the name, size, view, cache magnification and pixels as LoadPrevious
  // set them, without a repaint.
  void ExpectPreviousKept() {
    EXPECT_EQ(map.MapImgFile(), Name(dir / "prev.bmp"));
    EXPECT_EQ(map.MapImgWidth(), 40);
    EXPECT_EQ(map.MapImgHeight(), 30);
    EXPECT_EQ(map.TopLeft(), (TPoint{5, 6}));
    EXPECT_EQ(map.CacheMag(), 0.5);
    EXPECT_EQ(PixelsOf(*map.MapBitmap()), previousPixels);
    EXPECT_EQ(*repaints, 0);
  }

  fs::path dir;
  TGeoMap map{nullptr};
  std::shared_ptr<int> repaints;
  std::vector<TColor> previousPixels;
};

// The extension's letter case does not matter. A successful load resets TopLeft from (3, 3) to (0,
// 0) and raises OnDataLoading at least once.
TEST_F(GeoMapImage, ReadsBitmapAndJpegByExtensionIgnoringCase) {
  struct Case {
    const char* file;
    bool jpeg;
  };
  const Case cases[] = {
      {"a.bmp", false}, {"b.BMP", false}, {"c.jpg", true}, {"map.JPEG", true}, {"e.JpEg", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = dir / c.file;
    if (c.jpeg)
      WriteJpeg(path, 24, 16);
    else
      WriteGradientBmp(path, 24, 16);
    int progress = 0;
    map.SetOnDataLoading([&progress](TObject*, TProgressStage, uint8_t, bool, const TRect&,
                                     const String&) { ++progress; });
    map.SetTopLeft(TPoint{3, 3});
    map.SetMapImgFile(Name(path));
    EXPECT_EQ(map.MapImgFile(), Name(path));
    EXPECT_EQ(map.MapImgWidth(), 24);
    EXPECT_EQ(map.MapImgHeight(), 16);
    EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
    EXPECT_GT(progress, 0);
    if (c.jpeg) {  // lossy: the left half stays clearly red, the right blue
      const TColor left = map.MapBitmap()->Canvas()->Pixels(2, 8);
      const TColor right = map.MapBitmap()->Canvas()->Pixels(21, 8);
      // TColor holds red in its low byte and blue in bits 16 to 23, so this checks a strong red on
      // the left and a strong blue on the right.
      EXPECT_GT(left & 0xFF, 200u);
      EXPECT_GT(right >> 16, 200u);
    } else {
      EXPECT_EQ(map.MapBitmap()->Canvas()->Pixels(7, 5), RGB(7, 5, 128));
    }
  }
}

// An unknown extension takes the name and resets the view with one repaint, but reads no pixels:
// size and picture stay those of prev.bmp.
TEST_F(GeoMapImage, OtherExtensionReadsNothingButTakesTheName) {
  LoadPrevious();
  WriteBytes(dir / "map.gif", "GIF89a not really");
  map.SetMapImgFile(Name(dir / "map.gif"));
  EXPECT_EQ(map.MapImgFile(), Name(dir / "map.gif"));
  EXPECT_EQ(map.MapImgWidth(), 40);
  EXPECT_EQ(map.MapImgHeight(), 30);
  EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
  EXPECT_EQ(PixelsOf(*map.MapBitmap()), previousPixels);
  EXPECT_EQ(*repaints, 1);
}

// The request handler may rewrite the file name; the map reads the rewritten path but keeps the
// name that was asked for.
TEST_F(GeoMapImage, RequestHandlerRedirectsTheFileAndTheRequestedNameStays) {
  WriteGradientBmp(dir / "a.bmp", 12, 9);
  String asked;
  map.SetOnMapImageRequest([&](TObject* Sender, String& FileName) {
    EXPECT_EQ(Sender, &map);
    asked = FileName;
    FileName = Name(dir) + u"/" + FileName;
  });
  map.SetMapImgFile(u"a.bmp");
  EXPECT_EQ(asked, u"a.bmp");
  EXPECT_EQ(map.MapImgFile(), u"a.bmp");
  EXPECT_EQ(map.MapImgWidth(), 12);
  EXPECT_EQ(map.MapImgHeight(), 9);
}

// Only Alps.BMP exists, yet the lower-case name finds it and is kept as given.
TEST_F(GeoMapImage, FileNamedInAnotherLetterCaseIsFound) {
  WriteGradientBmp(dir / "Alps.BMP", 14, 10);
  map.SetMapImgFile(Name(dir / "alps.bmp"));
  EXPECT_EQ(map.MapImgFile(), Name(dir / "alps.bmp"));
  EXPECT_EQ(map.MapImgWidth(), 14);
}

TEST_F(GeoMapImage, MissingFileEmptiesTheMapWithoutError) {
  LoadPrevious();
  // prev.bmp is reloaded first so each name starts from a loaded map. A missing file and an empty
  // name both clear the name and size without throwing, while the bitmap keeps its old pixels.
  for (const String& name : {Name(dir / "none.bmp"), String()}) {
    map.SetMapImgFile(Name(dir / "prev.bmp"));
    map.SetMapImgFile(name);
    EXPECT_TRUE(map.MapImgFile().empty());
    EXPECT_EQ(map.MapImgWidth(), 0);
    EXPECT_EQ(map.MapImgHeight(), 0);
    EXPECT_EQ(PixelsOf(*map.MapBitmap()), previousPixels);
  }
}

TEST_F(GeoMapImage, PixelLimitAcceptsUpToTheLimitAndKeepsThePreviousPicture) {
  struct Case {
    int32_t width, height;
    int64_t limit;  // 0: the default
    bool fromFile;
    bool accepted;
  };
  // The default limit is 3000000 pixels. 2000 by 1500 is exactly that and is accepted, 2001 by
  // 1500 = 3001500 is refused, and a limit of 4000000 lets it in. Files and SetMapBitmap follow
  // the same rule.
  const Case cases[] = {
      {2000, 1500, 0, true, true},       {2001, 1500, 0, true, false},
      {2001, 1500, 4000000, true, true}, {2000, 1500, 0, false, true},
      {2001, 1500, 0, false, false},     {2001, 1500, 4000000, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.fromFile ? " file" : " bitmap") + " limit " +
                 std::to_string(c.limit));
    LoadPrevious();
    map.SetMaxMapImagePixels(c.limit == 0 ? TGeoMap::DefaultMaxMapImagePixels : c.limit);
    const fs::path path = dir / ("big" + std::to_string(c.width) + ".bmp");
    TBitmap big;
    if (c.fromFile) {
      // Each size's file is written once and reused by later cases.
      if (!fs::exists(path)) WriteWhiteBmp(path, c.width, c.height);
    } else {
      big.SetSize(c.width, c.height);
    }
    const auto load = [&] {
      if (c.fromFile)
        map.SetMapImgFile(Name(path));
      else
        map.SetMapBitmap(&big);
    };
    if (c.accepted) {
      map.SetMagnification(1);  // no cache of the big image to build
      *repaints = 0;
      load();
      // A picture given as a bitmap has no file, so it is named $unknown$.
      EXPECT_EQ(map.MapImgFile(), c.fromFile ? Name(path) : u"$unknown$");
      EXPECT_EQ(map.MapImgWidth(), c.width);
      EXPECT_EQ(map.MapImgHeight(), c.height);
      EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
      EXPECT_EQ(*repaints, 1);
    } else {
      try {
        load();
        ADD_FAILURE() << "accepted";
      } catch (const EZYLGeoMapError& e) {
        EXPECT_EQ(e.Message(),
                  u"Component \"Map1\": Cannot use map image, maximum of 3000000 pixels exceeded "
                  u"(size of map is 2001 x 1500)");
      }
      ExpectPreviousKept();
    }
  }
}

// A JPEG whose frame header says Width by Height, cut off a few bytes into
// its (much smaller) scan: only its header can be read.
std::string JpegHeaderOnly(const fs::path& Scratch, uint16_t Width, uint16_t Height) {
  WriteJpeg(Scratch, 16, 8);
  std::ifstream in(Scratch, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), {});
  // A JPEG's baseline frame header starts with FF C0, followed by a two-byte length, one byte of
  // precision, then height and width as big-endian 16-bit values. The scan header starts with FF
  // DA.
  const size_t sof = b.find("\xFF\xC0");
  const size_t sos = b.find("\xFF\xDA");
  // An empty result makes the test's ASSERT_FALSE stop the case.
  if (sof == std::string::npos || sos == std::string::npos) return {};
  b[sof + 5] = static_cast<char>(Height >> 8);
  b[sof + 6] = static_cast<char>(Height & 0xFF);
  b[sof + 7] = static_cast<char>(Width >> 8);
  b[sof + 8] = static_cast<char>(Width & 0xFF);
  // The scan header's length field counts itself but not the marker, so the cut keeps the whole
  // header plus 8 bytes of scan data.
  const size_t sosLength =
      (static_cast<uint8_t>(b[sos + 2]) << 8) | static_cast<uint8_t>(b[sos + 3]);
  return b.substr(0, sos + 2 + sosLength + 8);
}

// The file and info headers of a 24-bit BMP of Width by Height, without
// its pixels.
std::string BmpHeaderOnly(int32_t Width, int32_t Height) {
  // A 14-byte file header and a 40-byte info header, written little-endian; the compression field
  // stays 0, meaning uncompressed.
  std::string b(54, '\0');
  auto put = [&b](size_t At, uint32_t V, int Bytes) {
    for (int i = 0; i < Bytes; ++i) b[At + i] = static_cast<char>((V >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, 54, 4);   // file size (the pixels are missing)
  put(10, 54, 4);  // pixel data offset
  put(14, 40, 4);  // info header size
  put(18, static_cast<uint32_t>(Width), 4);
  // A negative height marks rows stored top-down; the cast keeps its bit pattern.
  put(22, static_cast<uint32_t>(Height), 4);
  put(26, 1, 2);   // planes
  put(28, 24, 2);  // bits per pixel
  return b;
}

// Each file claims 12000 by 6000 = 72000000 pixels. The top-down BMP, stored with a negative
// height, is still reported as 6000 high.
TEST_F(GeoMapImage, ImageAboveTheLimitIsRefusedFromItsHeaderWithoutDecoding) {
  // Only the headers of these files are whole: decoding them would fail (or,
  // for whole files, take seconds and hundreds of megabytes). The refusal
  // comes from the header, with the limit's message, and no progress.
  const struct {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"huge.jpg", JpegHeaderOnly(dir / "scratch.jpg", 12000, 6000)},
      {"huge.bmp", BmpHeaderOnly(12000, 6000)},
      {"huge-top-down.bmp", BmpHeaderOnly(12000, -6000)},
  };
  // Outside the loop: the handler stays set while the next case loads its
  // previous picture.
  int progress = 0;
  map.SetOnDataLoading([&progress](TObject*, TProgressStage, uint8_t, bool, const TRect&,
                                   const String&) { ++progress; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_FALSE(c.bytes.empty());
    WriteBytes(dir / c.file, c.bytes);
    LoadPrevious();
    progress = 0;
    // Any other exception fails the case with its message, so a decoding error cannot pass for the
    // limit's refusal.
    try {
      map.SetMapImgFile(Name(dir / c.file));
      ADD_FAILURE() << "accepted";
    } catch (const EZYLMapImageTooLarge& e) {
      EXPECT_EQ(e.Message(),
                u"Component \"Map1\": Cannot use map image, maximum of 3000000 pixels exceeded "
                u"(size of map is 12000 x 6000)");
      EXPECT_EQ(e.ImageFile(), Name(dir / c.file));
    } catch (const Exception& e) {
      ADD_FAILURE() << StringToUtf8(e.Message());
    }
    EXPECT_EQ(progress, 0);
    ExpectPreviousKept();
  }
}

TEST_F(GeoMapImage, DataLoadingNamesTheMapBitmapForABitmapFile) {
  WriteGradientBmp(dir / "a.bmp", 24, 16);
  WriteJpeg(dir / "b.jpg", 24, 16);
  // Checked while the handler runs: a JPEG reader lives only meanwhile.
  int calls = 0, fromMapBitmap = 0, fromJpegReader = 0;
  map.SetOnDataLoading(
      [&](TObject* Sender, TProgressStage, uint8_t, bool, const TRect&, const String&) {
        ++calls;
        // For a BMP file the Sender is the map's own bitmap.
        if (Sender == map.MapBitmap()) ++fromMapBitmap;
        if (dynamic_cast<TJPEGImage*>(Sender) != nullptr) ++fromJpegReader;
      });
  map.SetMapImgFile(Name(dir / "a.bmp"));
  EXPECT_GT(calls, 0);
  EXPECT_EQ(fromMapBitmap, calls);
  // A JPEG file is read by a JPEG reader of its own, which is the Sender.
  calls = fromMapBitmap = 0;
  map.SetMapImgFile(Name(dir / "b.jpg"));
  EXPECT_GT(calls, 0);
  EXPECT_EQ(fromJpegReader, calls);
  EXPECT_EQ(fromMapBitmap, 0);
}

// Each damaged file throws EInvalidGraphic, and the view stays exactly as LoadPrevious left it.
TEST_F(GeoMapImage, DamagedOrUnreadableFileLeavesTheViewUnchanged) {
  WriteGradientBmp(dir / "good.bmp", 20, 20);
  std::string good;
  {
    std::ifstream in(dir / "good.bmp", std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  WriteBytes(dir / "truncated.bmp", good.substr(0, 200));
  // Both garbage files carry only a valid signature: BM for a bitmap, FF D8 FF E0 for a JPEG.
  WriteBytes(dir / "garbage.bmp", "BM" + std::string(100, '\x7f'));
  WriteBytes(dir / "garbage.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(60, 'x'));
  WriteBytes(dir / "empty.jpeg", "");
  for (const char* file : {"truncated.bmp", "garbage.bmp", "garbage.jpg", "empty.jpeg"}) {
    SCOPED_TRACE(file);
    LoadPrevious();
    EXPECT_THROW(map.SetMapImgFile(Name(dir / file)), EInvalidGraphic);
    ExpectPreviousKept();
  }
  LoadPrevious();
  SetIOFault(1, EACCES);  // the image file cannot be opened
  EXPECT_THROW(map.SetMapImgFile(Name(dir / "good.bmp")), EInOutError);
  ClearIOFault();
  ExpectPreviousKept();
}

TEST_F(GeoMapImage, SaveMapWritesJpegAndCalibrationSideBySide) {
  fs::create_directories(dir / "out");
  LoadPrevious();
  map.SetCalibModel(cmEquiRect);
  map.AddCalibPoint(47.0, 8.0, 0, 0);
  map.AddCalibPoint(47.0, 9.0, 40, 0);
  map.AddCalibPoint(46.0, 8.0, 0, 30);
  int progress = 0;
  map.SetOnDataLoading([&progress](TObject*, TProgressStage, uint8_t, bool, const TRect&,
                                   const String&) { ++progress; });
  *repaints = 0;

  map.SaveMap(Name(dir / "out" / "area.dat"), u"set1");

  EXPECT_EQ(map.MapImgFile(), u"area.jpg");
  EXPECT_EQ(*repaints, 0);
  EXPECT_GT(progress, 0);
  TJPEGImage jpeg;
  jpeg.LoadFromFile(Name(dir / "out" / "area.jpg"));
  EXPECT_EQ(jpeg.Width(), 40);
  EXPECT_EQ(jpeg.Height(), 30);
  TCalibData saved;
  TCalibModel model = cmUndefined;
  ParseCalibData(Name(dir / "out" / "area.xml"), u"set1", saved, model);
  EXPECT_EQ(model, cmEquiRect);
  EXPECT_EQ(saved.MapFName, u"area.jpg");
  // The three calibration points added above are stored as three quads.
  EXPECT_EQ(saved.NumCalQuads, 3);
  EXPECT_FALSE(fs::exists(dir / "out" / "area.dat"));
}

TEST_F(GeoMapImage, SaveMapThatFailsKeepsTheImageName) {
  LoadPrevious();
  // A missing folder fails before anything changes the image name.
  EXPECT_THROW(map.SaveMap(Name(dir / "missing-folder" / "area.dat"), u"x"), EInOutError);
  EXPECT_EQ(map.MapImgFile(), Name(dir / "prev.bmp"));
  // The calibration is written, the JPEG write fails.
  SetIOFault(0);
  map.SaveMap(Name(dir / "count.dat"), u"x");
  const int64_t steps = ClearIOFault();
  map.SetMapImgFile(Name(dir / "prev.bmp"));
  SetIOFault(steps);
  EXPECT_THROW(map.SaveMap(Name(dir / "late.dat"), u"x"), EInOutError);
  ClearIOFault();
  EXPECT_EQ(map.MapImgFile(), Name(dir / "prev.bmp"));
  EXPECT_TRUE(fs::exists(dir / "late.xml"));
}

TEST_F(GeoMapImage, SaveMapWithoutImageWritesNothing) {
  EXPECT_THROW(map.SaveMap(Name(dir / "area.dat"), u"x"), EInvalidGraphic);
  EXPECT_TRUE(map.MapImgFile().empty());
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(GeoMapImage, RenameMapImgRenamesWithinTheFolderOrRefuses) {
  struct Case {
    const char* name;
    const char* newName;  // what Name is
    const char* other;    // another file present beforehand, or ""
    bool loaded;          // a map image file is loaded
    const char* result;   // file name afterwards; "" when refused
  };
  // The requested name loses spaces, path separators, ? and * as well as its extension, then gets
  // the image's .jpg. So ../up/x.y becomes ..upx.jpg. An existing target, no loaded file, or
  // nothing left after reduction makes it refuse.
  const Case cases[] = {
      {"reduced name", "New Name!.txt", "", true, "NewName!.jpg"},
      {"path parts dropped", "../up/x.y", "", true, "..upx.jpg"},
      {"same name", "old", "", true, "old.jpg"},
      {"no map", "fresh", "", false, ""},
      {"nothing left after reduction", " ?*", "", true, ""},
      {"existing target kept", "taken", "taken.jpg", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder per case, named by the case's index, keeps earlier renames out of later cases.
    const fs::path d = TempDir(std::string("geomaprename-") + std::to_string(&c - cases));
    WriteJpeg(d / "old.jpg", 8, 8);
    if (*c.other) WriteBytes(d / c.other, "keep me");
    TGeoMap m(nullptr);
    if (c.loaded) m.SetMapImgFile(Name(d / "old.jpg"));
    const String before = m.MapImgFile();
    const bool renamed = m.RenameMapImg(U16(c.newName));
    if (*c.result) {
      EXPECT_TRUE(renamed);
      EXPECT_EQ(m.MapImgFile(), Name(d / c.result));
      EXPECT_TRUE(fs::exists(d / c.result));
      if (std::string(c.result) != "old.jpg") {
        EXPECT_FALSE(fs::exists(d / "old.jpg"));
      }
    } else {
      EXPECT_FALSE(renamed);
      EXPECT_EQ(m.MapImgFile(), before);
      EXPECT_TRUE(fs::exists(d / "old.jpg"));
      if (*c.other) {
        // keep me is 7 bytes, so the existing file was not overwritten.
        EXPECT_EQ(fs::file_size(d / c.other), 7u);
      }
    }
  }
}

TEST_F(GeoMapImage, RenameMapImgReportsAFailingRenameAndAMissingFile) {
  WriteJpeg(dir / "old.jpg", 8, 8);
  map.SetMapImgFile(Name(dir / "old.jpg"));
  // The injected fault makes the rename itself fail; the call then returns false and keeps the old
  // name.
  SetIOFault(1);
  EXPECT_FALSE(map.RenameMapImg(u"new"));
  ClearIOFault();
  EXPECT_EQ(map.MapImgFile(), Name(dir / "old.jpg"));
  fs::remove(dir / "old.jpg");
  // With the file gone the rename cannot happen and is reported the same way.
  EXPECT_FALSE(map.RenameMapImg(u"new"));
  EXPECT_EQ(map.MapImgFile(), Name(dir / "old.jpg"));
}

// A 1000 by 600 map calibrated under cmEquiRect at its four corners (lat
// 40..46, long 10..20), with a graticule line of odd positions in its record.
void LoadCalibratedMap(TGeoMap& map) {
  // The calibration points sit on the image corners, so halving the image must halve them too.
  auto bmp = MakeTwoToneBitmap(1000, 600);
  map.SetMapBitmap(bmp.get());
  map.SetCalibModel(cmEquiRect);
  map.AddCalibPoint(46.0, 10.0, 0, 0);
  map.AddCalibPoint(46.0, 20.0, 1000, 0);
  map.AddCalibPoint(40.0, 10.0, 0, 600);
  map.AddCalibPoint(40.0, 20.0, 1000, 600);
  TCalibData record = map.CalibData();
  record.NumCalLines = 1;
  record.CalLines[1].LineType = gtlParallel;
  record.CalLines[1].LineValue = 43;
  record.CalLines[1].NumPoints = 2;
  // The odd positions make halving land on .5 values, which tests the rounding below.
  record.CalLines[1].CalPoints[1] = TPoint{333, 201};
  record.CalLines[1].CalPoints[2] = TPoint{335, 599};
  map.SetCalibData(record);
  map.RecalcCalibration();
}

TEST_F(GeoMapImage, ResizeMapScalesImageAndCalibrationTogether) {
  LoadCalibratedMap(map);
  map.SetTopLeft(TPoint{100, 50});
  const TCornerArray corners = map.CalibData().Corners;
  auto count = CountRepaints(map);

  // Halving gives a 24-bit 500 by 300 image named $unknown$, at magnification 1 with TopLeft (0,
  // 0), after exactly one repaint.
  map.ResizeMap(0.5);

  EXPECT_EQ(map.MapImgWidth(), 500);
  EXPECT_EQ(map.MapImgHeight(), 300);
  EXPECT_EQ(map.MapBitmap()->Width(), 500);
  EXPECT_EQ(map.MapBitmap()->PixelFormat(), pf24bit);
  EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
  EXPECT_EQ(map.MapImgFile(), u"$unknown$");
  EXPECT_EQ(map.Magnification(), 1.0);
  EXPECT_EQ(*count, 1);
  EXPECT_EQ(map.MapBitmap()->Canvas()->Pixels(10, 150), 0x0000FFu);
  EXPECT_EQ(map.MapBitmap()->Canvas()->Pixels(490, 150), 0xFF0000u);
  const TCalibData& cd = map.CalibData();
  // The fourth calibration point, first at (1000, 600), now sits on the new corner.
  EXPECT_EQ(cd.CalQuads[4].MapX, 500);
  EXPECT_EQ(cd.CalQuads[4].MapY, 300);
  // Halves round to even: 166.5 -> 166, 100.5 -> 100, 167.5 -> 168, 299.5 -> 300.
  EXPECT_EQ(cd.CalLines[1].CalPoints[1], (TPoint{166, 100}));
  EXPECT_EQ(cd.CalLines[1].CalPoints[2], (TPoint{168, 300}));
  // The refit sees the new image size: the corners still span the same area.
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(cd.Corners[i].Latit, corners[i].Latit, 1e-9) << i;
    EXPECT_NEAR(cd.Corners[i].Longit, corners[i].Longit, 1e-9) << i;
  }
  bool valid = false;
  // The map's centre, at half of 40..46, is still latitude 43.
  EXPECT_NEAR(map.CalcLatitude(250, 150, valid), 43.0, 1e-9);
  EXPECT_TRUE(valid);
}

TEST_F(GeoMapImage, ResizeMapToLongerEdgeAndRefusedFactors) {
  LoadCalibratedMap(map);
  // The integer overload scales the longer edge to 800, a factor of 0.8, so 600 becomes 480.
  map.ResizeMap(int32_t{800});
  EXPECT_EQ(map.MapImgWidth(), 800);
  EXPECT_EQ(map.MapImgHeight(), 480);
  EXPECT_EQ(map.CalibData().CalQuads[4].MapX, 800);

  // Factors that would destroy the image, and sizes beyond the limit.
  auto count = CountRepaints(map);
  // These factors are ignored without an exception: 0.0001 would leave 0 by 0 pixels, and NaN or
  // infinity give no size at all.
  for (double f : {0.0, -1.0, 0.0001, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    map.ResizeMap(f);
    EXPECT_EQ(map.MapImgWidth(), 800) << f;
  }
  // 2400 by 1440 = 3456000 pixels is over the default limit, so the resize throws and leaves
  // image, calibration and view untouched, without a repaint.
  EXPECT_THROW(map.ResizeMap(3.0), EZYLGeoMapError);  // 2400 x 1440
  EXPECT_EQ(map.MapImgWidth(), 800);
  EXPECT_EQ(map.MapBitmap()->Width(), 800);
  EXPECT_EQ(map.CalibData().CalQuads[4].MapX, 800);
  EXPECT_EQ(*count, 0);
}

TEST_F(GeoMapImage, ResizeMapWithoutMapDoesNothing) {
  auto bmp = MakeTwoToneBitmap(100, 60);
  map.SetMapBitmap(bmp.get());
  // Clear drops the map, reported as width 0, while the bitmap stays. Neither overload then acts.
  map.Clear();  // keeps the picture, forgets the map
  map.ResizeMap(int32_t{50});
  map.ResizeMap(0.5);
  EXPECT_EQ(map.MapImgWidth(), 0);
  EXPECT_EQ(map.MapBitmap()->Width(), 100);
}

TEST_F(GeoMapImage, ResizeMapSmoothsOnlyWithAntiAlias) {
  for (bool antiAlias : {true, false}) {
    SCOPED_TRACE(antiAlias);
    // A 2 by 2 picture, black on the left and white on the right, shrinks to one pixel.
    auto bmp = MakeTwoToneBitmap(2, 2, 0x000000, 0xFFFFFF);
    TGeoMap m(nullptr);
    m.SetMapBitmap(bmp.get());
    m.SetAntiAlias(antiAlias);
    m.ResizeMap(0.5);
    ASSERT_EQ(m.MapImgWidth(), 1);
    const TColor c = m.MapBitmap()->Canvas()->Pixels(0, 0);
    if (antiAlias)
      EXPECT_NEAR(double(c & 0xFF), 127.5, 1.0);
    else
      EXPECT_TRUE(c == 0x000000 || c == 0xFFFFFF) << std::hex << c;
  }
}

TEST_F(GeoMapImage, MapBitmapCopiesAndNamesTheImage) {
  auto bmp = MakeTwoToneBitmap(30, 20);
  map.SetTopLeft(TPoint{4, 4});
  map.SetMapBitmap(bmp.get());
  // Painting the source green afterwards must not reach the map, because the map keeps its own
  // copy.
  bmp->Canvas()->Brush()->SetColor(0x00FF00);
  bmp->Canvas()->FillRect(Rect(0, 0, 30, 20));  // a copy was taken
  EXPECT_EQ(map.MapImgFile(), u"$unknown$");
  EXPECT_EQ(map.MapImgWidth(), 30);
  EXPECT_EQ(map.TopLeft(), (TPoint{0, 0}));
  // The map still shows the original red left half.
  EXPECT_EQ(map.MapBitmap()->Canvas()->Pixels(1, 1), 0x0000FFu);
}

}  // namespace
}  // namespace zyl::test
