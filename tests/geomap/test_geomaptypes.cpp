// Landmark records: the fixed-capacity texts and the symbol kind names;
// the signature of the synthetic map's drawing callback.
#include <gtest/gtest.h>

#include <type_traits>

#include "geomap/zyl_geomaptypes.h"

namespace zyl {
namespace {

// The drawing callback of synthetic maps is a plain function, with the
// view, the canvas, the latitude/longitude range and the size in pixels.
static_assert(std::is_same_v<TOnDrawMapDataEvent, void (*)(TObject*, TCanvas*, double, double,
                                                           double, double, int32_t, int32_t)>);

TEST(LandMarkRecord, TextsAreCutToTheirCapacity) {
  const String longText(100, u'a');
  const String text80 = longText.substr(0, 80);
  const String text19 = u"ABCDEFGHIJKLMNOPQRS";
  struct Case {
    String stored;
    String expectedCaption;
    String expectedIdent;
  };
  const Case cases[] = {
      {u"", u"", u""},
      {text80, text80, text80.substr(0, 15)},
      {longText + u"b", text80, longText.substr(0, 15)},
      {text19, text19, text19.substr(0, 15)},
  };
  for (const Case& c : cases) {
    TLandMark lm;
    lm.Caption.Text = c.stored;
    lm.Identifier = c.stored;
    EXPECT_EQ(lm.Caption.Text.ToString(), c.expectedCaption);
    EXPECT_EQ(lm.Identifier.ToString(), c.expectedIdent);
  }
  // The cut keeps the record a plain value: copies compare equal, a change
  // past the capacity is invisible.
  TLandMark a;
  a.Identifier = text19;  // stored as its first 15 characters
  TLandMark b = a;
  b.Identifier = text19 + u"XYZ";
  EXPECT_EQ(a, b);
  b.Identifier = u"ABCDEFGHIJKLMNOPQRZ";  // differs at character 19 only
  EXPECT_EQ(a, b);
  b.Identifier = u"ABCDEFGHIJKLMNZ";  // differs at character 15
  EXPECT_NE(a, b);
}

TEST(LandMarkRecord, SymbolKindNames) {
  EXPECT_EQ(LMTypeNames[lmPlus], u"Plus");
  EXPECT_EQ(LMTypeNames[lmArrowFrom], u"ArrowFrom");
  EXPECT_EQ(LMTypeNames[lmCross], u"Cross");
  EXPECT_EQ(LMTypeNames[lmUserDef], u"User-Defined");
  EXPECT_EQ(static_cast<int>(lmUserDef), 9);
}

}  // namespace
}  // namespace zyl
