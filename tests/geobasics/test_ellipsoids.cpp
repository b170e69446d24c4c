// Ellipsoid catalogue, identifiers and the derived shape parameters.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "geobasics/zyl_geobasics.h"

namespace zyl {
namespace {

// Quiet NaN used as an argument that must be rejected. Ordered comparisons with a NaN set
// FE_INVALID on their own, so the flag check further down is skipped for the NaN cases.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Relative closeness for values quoted to their last printed digit.
void ExpectClose(double expected, double actual, const char* what) {
  // The tolerance is relative to the expected value. For 298.257223560493 it is about 3e-13. For
  // an expected 0 it shrinks to 1e-300, so a zero result must come out as zero or within a
  // denormal of it.
  EXPECT_NEAR(expected, actual, std::fabs(expected) * 1e-15 + 1e-300) << what;
}

// Narrows each UTF-16 unit to a char by plain conversion and stops at the first zero unit. The
// result equals the text only when every unit is ASCII, as in the error messages compared below.
std::string Ascii(const char16_t* s) {
  std::string r;
  for (; *s; ++s) r += static_cast<char>(*s);
  return r;
}

// Stringises the enumerator and joins it to the empty u"" literal, so the identifier is exactly
// the enumerator's spelling. For example, ZYL_ID(gelWGS84) becomes {gelWGS84, u"gelWGS84"}.
#define ZYL_ID(e) \
  { e, u"" #e }
struct IdCase {
  TGeoEllipsoid Ellipsoid;
  const char16_t* Id;
};
// Spelled out independently of the library so that a shifted or misspelled
// entry in either the enumeration or the identifier table shows up.
const IdCase kIds[] = {
    ZYL_ID(gelWGS84),        ZYL_ID(gelWGS72),        ZYL_ID(gelWGS66),
    ZYL_ID(gelWGS60),        ZYL_ID(gelClrk80RGS),    ZYL_ID(gelClrk66),
    ZYL_ID(gelBess41),       ZYL_ID(gelBess41Jap),    ZYL_ID(gelBess41Nam),
    ZYL_ID(gelNewInt67),     ZYL_ID(gelInt24),        ZYL_ID(gelEver69),
    ZYL_ID(gelEver56),       ZYL_ID(gelEver48),       ZYL_ID(gelEver30Ind),
    ZYL_ID(gelEverPak),      ZYL_ID(gelEverest),      ZYL_ID(gelGRS80),
    ZYL_ID(gelAiry30),       ZYL_ID(gelModifAiry),    ZYL_ID(gelFish68),
    ZYL_ID(gelFish60),       ZYL_ID(gelModifFish60),  ZYL_ID(gelAuNat65),
    ZYL_ID(gelKrass40),      ZYL_ID(gelHough60),      ZYL_ID(gelSphere),
    ZYL_ID(gelIndo74),       ZYL_ID(gelHelm06),       ZYL_ID(gelSGS85),
    ZYL_ID(gelSAm69),        ZYL_ID(gelATS77),        ZYL_ID(gelAuthSph),
    ZYL_ID(gelBesselMod),    ZYL_ID(gelCGCS2000),     ZYL_ID(gelClrk58),
    ZYL_ID(gelClrk66Mich),   ZYL_ID(gelClrk80),       ZYL_ID(gelClrk80Arc),
    ZYL_ID(gelClrk80Benoit), ZYL_ID(gelClrk80IGN),    ZYL_ID(gelClrk80intfoot),
    ZYL_ID(gelClrk80SGA22),  ZYL_ID(gelDan76),        ZYL_ID(gelEver30),
    ZYL_ID(gelEver75),       ZYL_ID(gelGEM10C),       ZYL_ID(gelGRS67),
    ZYL_ID(gelGRS67Mod),     ZYL_ID(gelHughes80),     ZYL_ID(gelIAG75),
    ZYL_ID(gelInt24AuthSph), ZYL_ID(gelOSU86F),       ZYL_ID(gelOSU91A),
    ZYL_ID(gelPlessis17),    ZYL_ID(gelPopVisSphere), ZYL_ID(gelPZ90),
    ZYL_ID(gelStruve60),     ZYL_ID(gelWarOffice),    ZYL_ID(gelHongKong63),
    ZYL_ID(gelNahrwan29),
};
#undef ZYL_ID

// The list length must equal GeoEllipsoidCount, and entry i must hold the enumerator whose value
// is i. ASSERT stops the test at the first shift, because every later index would then compare
// unrelated rows.
TEST(EllipsoidCatalogue, IdentifiersSpellTheEnumerationAndAreFound) {
  ASSERT_EQ(std::size(kIds), static_cast<size_t>(GeoEllipsoidCount));
  std::set<std::u16string> folded;
  for (int i = 0; i < GeoEllipsoidCount; ++i) {
    const IdCase& c = kIds[i];
    ASSERT_EQ(static_cast<int>(c.Ellipsoid), i);
    EXPECT_EQ(GeoEllipsoidId[i], c.Id) << i;
    EXPECT_FALSE(GeoEllipsoidName[i].empty()) << i;

    std::u16string upper(c.Id);
    // ASCII-only upper-casing by subtracting 32 from a to z: u"gelWGS84" becomes u"GELWGS84", and
    // digits are untouched.
    for (auto& ch : upper) ch = (ch >= u'a' && ch <= u'z') ? char16_t(ch - 32) : ch;
    for (const std::u16string& probe : {std::u16string(c.Id), upper}) {
      // The output is seeded with a different ellipsoid, so a lookup that returns true without
      // writing fails the equality check. WGS84 itself is seeded with Nahrwan29.
      TGeoEllipsoid found = c.Ellipsoid == gelWGS84 ? gelNahrwan29 : gelWGS84;
      EXPECT_TRUE(EllipsoidFromId(probe, found)) << i;
      EXPECT_EQ(found, c.Ellipsoid) << i;
    }
    // Upper-cased identifiers that differ only by case collapse into one set element, which makes
    // the size check below catch them.
    folded.insert(upper);
  }
  // Case-insensitive look-up is only unambiguous if no two differ by case alone.
  EXPECT_EQ(folded.size(), static_cast<size_t>(GeoEllipsoidCount));
}

// Near misses must fail: empty, one digit short, no prefix, a space on either side, one digit
// extra. Each must also leave the seeded gelPZ90 in place. So a match needs the whole identifier,
// with no trimming and no prefix match.
TEST(EllipsoidCatalogue, UnknownIdentifierLeavesOutputAlone) {
  for (const char16_t* id : {u"", u"gelWGS8", u"WGS84", u"gelWGS84 ", u" gelWGS84", u"gelWGS840"}) {
    TGeoEllipsoid e = gelPZ90;
    EXPECT_FALSE(EllipsoidFromId(id, e));
    EXPECT_EQ(e, gelPZ90);
  }
}

// Spot values are compared with EXPECT_EQ, so the table must hold exactly these decimal literals,
// rounded to the same double.
TEST(EllipsoidCatalogue, SpotValuesAndSpheres) {
  struct Row {
    TGeoEllipsoid E;
    const char16_t* Name;
    double A, B;
  };
  const Row rows[] = {
      {gelWGS84, u"WGS 1984", 6378137.0, 6356752.314245},
      {gelGRS80, u"GRS 1980", 6378137.0, 6356752.31414},
      {gelEver30Ind, u"Everest 1830 (India 1937 adj.)", 6377276.3452, 6356075.4133},
      {gelClrk80intfoot, u"Clarke 1880 (international foot)", 6378306.3696, 6356571.996},
      {gelPopVisSphere, u"Popular Visualisation Sphere", 6378137.0, 6378137.0},
      {gelNahrwan29, u"Nahrwan 1929", 6378300.782, 6356566.42744},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(GeoEllipsoidName[r.E], r.Name);
    EXPECT_EQ(GeoEllipsoidData[r.E].SemiMajor, r.A);
    EXPECT_EQ(GeoEllipsoidData[r.E].SemiMinor, r.B);
  }
  // These four ordinals must be spheres. Every other entry is checked as oblate.
  const std::set<int> spheres = {gelSphere, gelAuthSph, gelInt24AuthSph, gelPopVisSphere};
  for (int i = 0; i < GeoEllipsoidCount; ++i) {
    const auto e = static_cast<TGeoEllipsoid>(i);
    const auto& ax = GeoEllipsoidData[i];
    if (spheres.count(i)) {
      EXPECT_EQ(ax.SemiMajor, ax.SemiMinor) << i;
      // For a sphere, both reciprocal flattening and eccentricity squared are reported as 0, not
      // as an infinity.
      EXPECT_EQ(RecipFlattening(e), 0) << i;
      EXPECT_EQ(GeoEllEccSquared(e), 0) << i;
    } else {
      // Oblate, and the derived values lead back to the semi-minor axis.
      EXPECT_GT(ax.SemiMajor, ax.SemiMinor) << i;
      // The one-argument overloads convert between the two shape parameters:
      // GeoEllEccSquared(double) takes a reciprocal flattening, and RecipFlattening(double) takes
      // an eccentricity squared.
      EXPECT_NEAR(EllipsoidMinAxFlat(ax.SemiMajor, RecipFlattening(e)), ax.SemiMinor, 1e-6) << i;
      EXPECT_NEAR(EllipsoidMinAxEcc(ax.SemiMajor, GeoEllEccSquared(e)), ax.SemiMinor, 1e-6) << i;
      EXPECT_NEAR(GeoEllEccSquared(RecipFlattening(e)), GeoEllEccSquared(e), 1e-15) << i;
      // The looser bound fits the scale: 1/f is near 300, while e2 is near 0.0067.
      EXPECT_NEAR(RecipFlattening(GeoEllEccSquared(e)), RecipFlattening(e), 1e-7) << i;
    }
  }
}

// GeoEllipsoidCount itself and 255 lie outside the catalogue. Every shape-dependent result must
// then be NaN.
TEST(EllipsoidCatalogue, OrdinalBeyondTheCatalogueGivesNaN) {
  for (int ordinal : {GeoEllipsoidCount, 255}) {
    const auto bad = static_cast<TGeoEllipsoid>(ordinal);
    int32_t zone;
    double x, y, e, n, lat, lon;
    EXPECT_TRUE(std::isnan(RecipFlattening(bad)));
    EXPECT_TRUE(std::isnan(GeoEllEccSquared(bad)));
    EXPECT_TRUE(std::isnan(ArcLengthOfMeridian(0.5, bad)));
    LatLongToTM(0.5, 0.1, 0, bad, x, y);
    EXPECT_TRUE(std::isnan(x) && std::isnan(y));
    TMToLatLong(1000, 5e6, 0, bad, lat, lon);
    EXPECT_TRUE(std::isnan(lat) && std::isnan(lon));
    LatLongToUTM(52.5, 13.4, bad, zone, e, n);
    // Worked: (13.4 + 180) / 6 = 32.23, floored to 32, plus 1 gives 33.
    EXPECT_EQ(zone, 33);  // the zone does not depend on the ellipsoid
    EXPECT_TRUE(std::isnan(e) && std::isnan(n));
    UTMToLatLong(391390, 5817855, 33, false, bad, lat, lon);
    EXPECT_TRUE(std::isnan(lat) && std::isnan(lon));
    LatLongToUPS(85, 30, bad, e, n);
    EXPECT_TRUE(std::isnan(e) && std::isnan(n));
    UPSToLatLong(2277728, 1518959, false, bad, lat, lon);
    EXPECT_TRUE(std::isnan(lat));
  }
}

// The two-argument forms take a first and b second. With 1/f = a/(a−b), swapping gives b/(b−a) = 1
// − 298.257… = −297.257…. e2 comes out the same in either order. Equal axes give 0 rather than a
// division by zero.
TEST(EllipsoidParameters, PublishedValues) {
  const double a = 6378137, b = 6356752.314245;
  struct Case {
    const char* What;
    double Actual, Expected;
  };
  const Case cases[] = {
      {"1/f WGS84", RecipFlattening(gelWGS84), 298.257223560493},
      {"e2 WGS84", GeoEllEccSquared(gelWGS84), 0.006694379990197619},
      {"1/f(a, b)", RecipFlattening(a, b), 298.257223560493},
      {"1/f(b, a)", RecipFlattening(b, a), -297.2572235604941},
      {"1/f(a, a)", RecipFlattening(a, a), 0},
      {"e2(a, b)", GeoEllEccSquared(a, b), 0.006694379990197619},
      {"e2(b, a)", GeoEllEccSquared(b, a), 0.006694379990197619},
      {"e2(a, a)", GeoEllEccSquared(a, a), 0},
      {"e2(r = 0)", GeoEllEccSquared(0.0), 0},
      {"e2(r = 2)", GeoEllEccSquared(2.0), 0.75},
      {"1/f(e2 = 0)", RecipFlattening(0.0), 0},
      {"1/f(e2 = 1)", RecipFlattening(1.0), 1},
      {"1/f(e2 = 0.75)", RecipFlattening(0.75), 2},
      {"b(a, r)", EllipsoidMinAxFlat(a, 298.257223563), 6356752.314245179},
      {"b(a, r = 0)", EllipsoidMinAxFlat(a, 0), a},
      {"b(a, r = 0.5)", EllipsoidMinAxFlat(a, 0.5), -a},  // not validated, just computed
      {"b(a, e2 = 0)", EllipsoidMinAxEcc(a, 0), a},
      {"b(a, e2 = 1)", EllipsoidMinAxEcc(a, 1), 0},
      {"b(a, e2 = 0.75)", EllipsoidMinAxEcc(a, 0.75), a / 2},
  };
  for (const Case& c : cases) ExpectClose(c.Expected, c.Actual, c.What);
}

// Out-of-range arguments must throw EZYLGeoBasicsError with the given message before any
// arithmetic runs. Take r = −1e-310 as an example. Computing 1/r first would overflow and set
// FE_OVERFLOW, so only an early check keeps the flags clear.
TEST(EllipsoidParameters, InvalidArgumentsRaiseBeforeComputing) {
  struct Case {
    const char* What;
    // Wrapping each call in std::function lets one loop drive functions with different signatures.
    std::function<double()> Call;
    const char16_t* Message;
    bool Finite;  // a NaN argument raises "invalid" merely by being compared
  };
  const char16_t* ecc = u"invalid eccentricity";
  const char16_t* flat = u"invalid reciprocal flattening";
  const Case cases[] = {
      {"1/f(e2 = -0.1)", [] { return RecipFlattening(-0.1); }, ecc, true},
      {"1/f(e2 = 1.1)", [] { return RecipFlattening(1.1); }, ecc, true},
      {"1/f(e2 = NaN)", [] { return RecipFlattening(kNaN); }, ecc, false},
      {"b(a, e2 = -0.1)", [] { return EllipsoidMinAxEcc(6378137, -0.1); }, ecc, true},
      {"b(a, e2 = 1.1)", [] { return EllipsoidMinAxEcc(6378137, 1.1); }, ecc, true},
      {"b(a, r = -1)", [] { return EllipsoidMinAxFlat(6378137, -1); }, flat, true},
      {"b(a, r = -1e-310)", [] { return EllipsoidMinAxFlat(6378137, -1e-310); }, flat, true},
      {"b(a, r = NaN)", [] { return EllipsoidMinAxFlat(6378137, kNaN); }, flat, false},
  };
  for (const Case& c : cases) {
    // Flags are cleared before each call, so only the flags raised by this call are tested.
    std::feclearexcept(FE_ALL_EXCEPT);
    try {
      c.Call();
      // Reached only when the call returned normally.
      ADD_FAILURE() << c.What << ": no exception";
    } catch (const EZYLGeoBasicsError& e) {
      EXPECT_EQ(e.Message(), c.Message) << c.What;
      // what() must be the narrow copy of the UTF-16 message.
      EXPECT_EQ(std::string(e.what()), Ascii(c.Message)) << c.What;
    }
    // Computing first would have taken a square root of a negative number or
    // divided by a tiny value: the flags tell.
    if (c.Finite) {
      EXPECT_FALSE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)) << c.What;
    }
  }
}

}  // namespace
}  // namespace zyl
