// zylgeo atlas build, run as a child process into a temporary folder: every
// map registers and matches its image, the capitals are all there, and the
// pictures show sea, land and a border where the calibration says they lie.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "geobasics/zyl_geobasics.h"
#include "geodb/zyl_geodb.h"
#include "geomap/zyl_caldata.h"
#include "geomap/zyl_geomap.h"
#include "geomap/zyl_landmarks.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/vcl/zyl_bitmap.h"
#include "tests/tools/zylgeo_runner.h"

namespace zyl::testing {
namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
};

class AtlasBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(ZYL_WORLD_ATLAS_DIR) / "countries-50m.json") ||
        !fs::exists(ZYL_EARTH_IMAGE)) {
      GTEST_SKIP() << "world-atlas data or the earth image is missing: run "
                      "scripts/install-deps.sh";
    }
    dir_ = fs::temp_directory_path() / ("zylgeo_atlas_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  ZylgeoResult Build(std::vector<std::string> Extra = {}) {
    std::vector<std::string> args = {"atlas", "build", dir_.string()};
    args.insert(args.end(), Extra.begin(), Extra.end());
    return RunZylgeo(args);
  }

  // Loads the map of calibration file Xml into View (image and calibration)
  // as the map's own file names them.
  static void LoadMap(TGeoMap& View, const fs::path& Xml) {
    TCalibData cal;
    TCalibModel model = cmUndefined;
    ASSERT_TRUE(ParseCalibData(Utf8ToString(Xml.string()), u"ZYL_geomap_caldata", cal, model));
    View.SetMapImgFile(Utf8ToString((Xml.parent_path() / StringToUtf8(cal.MapFName)).string()));
    View.SetCalibData(cal);
    View.SetCalibModel(model);
  }

  // Colour of the map pixel at a position, by the map's calibration.
  static Rgb At(TGeoMap& View, double Lat, double Long) {
    int32_t x = 0, y = 0;
    EXPECT_TRUE(View.CalcPixelCoords(Lat, Long, x, y));
    const TColor c = View.MapBitmap()->Canvas()->Pixels(x, y);
    return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
  }

  fs::path dir_;
};

// Border lines are purple: dark, unlike sea and land, and, unlike the blue
// coasts, redder than green (JPEG keeps lightness better than hue on a line
// one pixel wide).
bool IsBorder(Rgb C) { return C.r + C.g + C.b < 420 && C.g < C.r - 10; }

TEST_F(AtlasBuildTest, MapsRegisterAndShowWhatTheyClaim) {
  const ZylgeoResult first = Build();
  ASSERT_EQ(first.code, 0) << first.err;
  int32_t entries = 0;
  {
    TGeoDB db(nullptr);
    db.SetDBName(Utf8ToString((dir_ / "boundaries").string()));
    entries = db.NumEntries();
  }
  // Idempotent: a second build replaces the first, nothing is added twice.
  const ZylgeoResult second = Build();
  ASSERT_EQ(second.code, 0) << second.err;
  {
    TGeoDB db(nullptr);
    db.SetDBName(Utf8ToString((dir_ / "boundaries").string()));
    EXPECT_GT(entries, 1000);
    EXPECT_EQ(db.NumEntries(), entries);
  }

  int maps = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    if (entry.path().extension() != ".xml" || entry.path().filename() == "capitals.xml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++maps;
    TCalibData cal;
    TCalibModel model = cmUndefined;
    ASSERT_TRUE(ParseCalibData(Utf8ToString(entry.path().string()), u"", cal, model));
    EXPECT_EQ(model, cmEquiRect);
    EXPECT_NE(StringToUtf8(cal.Caption).find(" 1:"), std::string::npos);
    EXPECT_GT(cal.Resolution, 0);
    ASSERT_GE(cal.NumCalQuads, 3);
    // The calibration points span the image with equal margins on opposite
    // sides (none for the earth image, the graticule frame for the others).
    int32_t minX = INT32_MAX, maxX = 0, minY = INT32_MAX, maxY = 0;
    for (int32_t i = 1; i <= cal.NumCalQuads; ++i) {
      minX = std::min(minX, cal.CalQuads[i].MapX), maxX = std::max(maxX, cal.CalQuads[i].MapX);
      minY = std::min(minY, cal.CalQuads[i].MapY), maxY = std::max(maxY, cal.CalQuads[i].MapY);
    }
    TGeoMap view(nullptr);
    view.SetSuppressPaint(true);
    LoadMap(view, entry.path());
    EXPECT_EQ(view.MapImgWidth(), minX + maxX);
    EXPECT_EQ(view.MapImgHeight(), minY + maxY);
    EXPECT_LE(int64_t(view.MapImgWidth()) * view.MapImgHeight(), 3000000);
  }
  EXPECT_GE(maps, 7);

  TLandMarkList capitals;
  ASSERT_TRUE(capitals.LoadLandMarks(Utf8ToString((dir_ / "capitals.xml").string()), u""));
  int withCapital = 0;
  for (const TCountryData& c : CountryData) withCapital += c.Capital.Empty() ? 0 : 1;
  EXPECT_EQ(capitals.NumLandMarks(), withCapital);
  // Small symbols and captions, the largest countries' capitals first (a
  // viewer that leaves out overlapping captions keeps theirs).
  ASSERT_GE(capitals.NumLandMarks(), 5);
  EXPECT_EQ(capitals.LandMark(1).Caption.Text.ToString(), u"Moscow");
  bool washington = false;
  for (int32_t i = 1; i <= 5; ++i)
    washington = washington || capitals.LandMark(i).Caption.Text.ToString() == u"Washington, DC";
  EXPECT_TRUE(washington) << "the United States' extent was not found";
  for (int32_t i = 1; i <= capitals.NumLandMarks(); ++i) {
    const TLandMark& lm = capitals.LandMark(i);
    EXPECT_FALSE(lm.Caption.Text.Empty()) << i;
    EXPECT_LE(lm.SymbolProps.Size, 4) << i;
    EXPECT_LE(lm.Caption.Size, 7) << i;
  }

  TGeoMap world(nullptr);
  world.SetSuppressPaint(true);
  LoadMap(world, dir_ / "world.xml");
  const Rgb atlantic = At(world, 30, -40), sahara = At(world, 23, 10);
  EXPECT_GT(atlantic.b, atlantic.r + 30);
  EXPECT_GT(sahara.r, sahara.b + 20);

  TGeoMap france(nullptr);
  france.SetSuppressPaint(true);
  LoadMap(france, dir_ / "france.xml");
  const Rgb biscay = At(france, 45, -4), inland = At(france, 46.5, 2.5);
  EXPECT_GT(biscay.b, biscay.r + 30);
  EXPECT_GT(inland.r, 200);
  EXPECT_GT(inland.g, 200);
  EXPECT_FALSE(IsBorder(inland));
  // The Pyrenees border (Andorra) lies within a few kilometres of 42.5 N 1.5 E.
  int32_t x = 0, y = 0;
  ASSERT_TRUE(france.CalcPixelCoords(42.5, 1.5, x, y));
  bool border = false;
  for (int dy = -8; dy <= 8 && !border; ++dy) {
    for (int dx = -8; dx <= 8 && !border; ++dx) {
      const TColor c = france.MapBitmap()->Canvas()->Pixels(x + dx, y + dy);
      border = IsBorder({int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)});
    }
  }
  EXPECT_TRUE(border);
}

TEST_F(AtlasBuildTest, MissingDataNamesTheInstallScript) {
  const struct {
    const char* option;
    std::string value;
  } cases[] = {{"--data", (dir_ / "none").string()}, {"--earth", (dir_ / "none.jpg").string()}};
  for (const auto& c : cases) {
    const ZylgeoResult r = Build({c.option, c.value});
    EXPECT_EQ(r.code, 1) << c.option;
    EXPECT_NE(r.err.find("run scripts/install-deps.sh"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "world.xml"));
  }
}

}  // namespace
}  // namespace zyl::testing
