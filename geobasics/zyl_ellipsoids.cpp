// The ellipsoid catalogue and the functions that derive flattening,
// eccentricity and semi-minor axis from it or from plain numbers.
// The projections live in zyl_projections.cpp.
#include <cmath>

#include "geobasics/zyl_geobasics.h"
#include "geobasics/zyl_geobasics_detail.h"

namespace zyl {

// Exactly the catalogued axes, digits as published by the catalogue; derived
// values are never stored so that they cannot drift from a and b.
const TGeoEllipsoidAxes GeoEllipsoidData[GeoEllipsoidCount] = {
    {6378137.0, 6356752.314245},     // gelWGS84
    {6378135.0, 6356750.519915},     // gelWGS72
    {6378145.0, 6356759.769356},     // gelWGS66
    {6378165.0, 6356783.286959},     // gelWGS60
    {6378249.145, 6356514.86955},    // gelClrk80RGS
    {6378206.4, 6356583.8},          // gelClrk66
    {6377397.155, 6356078.96284},    // gelBess41
    {6377397.155, 6356078.963},      // gelBess41Jap
    {6377483.865, 6356165.382966},   // gelBess41Nam
    {6378157.5, 6356772.2},          // gelNewInt67
    {6378388.0, 6356911.94613},      // gelInt24
    {6377295.664, 6356094.667915},   // gelEver69
    {6377301.243, 6356100.228368},   // gelEver56
    {6377304.063, 6356103.039},      // gelEver48
    {6377276.3452, 6356075.4133},    // gelEver30Ind
    {6377309.613, 6356108.570542},   // gelEverPak
    {6377298.556, 6356097.550301},   // gelEverest
    {6378137.0, 6356752.31414},      // gelGRS80
    {6377563.396, 6356256.91},       // gelAiry30
    {6377340.189, 6356034.448},      // gelModifAiry
    {6378150.0, 6356768.337303},     // gelFish68
    {6378166.0, 6356784.283666},     // gelFish60
    {6378155.0, 6356773.3205},       // gelModifFish60
    {6378160.0, 6356774.719},        // gelAuNat65
    {6378245.0, 6356863.0188},       // gelKrass40
    {6378270.0, 6356794.343479},     // gelHough60
    {6370997.0, 6370997.0},          // gelSphere
    {6378160.0, 6356774.504086},     // gelIndo74
    {6378200.0, 6356818.169628},     // gelHelm06
    {6378136.0, 6356751.301569},     // gelSGS85
    {6378160.0, 6356774.719},        // gelSAm69
    {6378135.0, 6356750.304922},     // gelATS77
    {6371000.0, 6371000.0},          // gelAuthSph
    {6377492.018, 6356173.508713},   // gelBesselMod
    {6378137.0, 6356752.31414},      // gelCGCS2000
    {6378293.6452, 6356617.987671},  // gelClrk58
    {6378450.0475, 6356826.62144},   // gelClrk66Mich
    {6378249.1448, 6356514.966196},  // gelClrk80
    {6378249.145, 6356514.966399},   // gelClrk80Arc
    {6378300.789, 6356566.435},      // gelClrk80Benoit
    {6378249.2, 6356515.0},          // gelClrk80IGN
    {6378306.3696, 6356571.996},     // gelClrk80intfoot
    {6378249.2, 6356514.996942},     // gelClrk80SGA22
    {6377019.2567, 6355762.525844},  // gelDan76
    {6377299.3656, 6356098.35901},   // gelEver30
    {6377299.151, 6356098.14512},    // gelEver75
    {6378137.0, 6356752.314245},     // gelGEM10C
    {6378160.0, 6356774.516091},     // gelGRS67
    {6378160.0, 6356774.719195},     // gelGRS67Mod
    {6378273.0, 6356889.449},        // gelHughes80
    {6378140.0, 6356755.288158},     // gelIAG75
    {6371228.0, 6371228.0},          // gelInt24AuthSph
    {6378136.2, 6356751.516927},     // gelOSU86F
    {6378136.3, 6356751.616592},     // gelOSU91A
    {6376523.0, 6355862.933256},     // gelPlessis17
    {6378137.0, 6378137.0},          // gelPopVisSphere
    {6378136.0, 6356751.361746},     // gelPZ90
    {6378298.3, 6356657.14267},      // gelStruve60
    {6378300.0, 6356751.689189},     // gelWarOffice
    {6378235.6, 6356560.13971},      // gelHongKong63
    {6378300.782, 6356566.42744},    // gelNahrwan29
};
// Parallel to GeoEllipsoidData and to the TGeoEllipsoid ordinals: entry i names ellipsoid i.
// Inserting or reordering an entry here without doing the same in the other tables shifts every
// later name onto the wrong ellipsoid.
const String GeoEllipsoidName[GeoEllipsoidCount] = {
    u"WGS 1984",
    u"WGS 1972",
    u"WGS 1966",
    u"WGS 1960",
    u"Clarke 1880 RGS",
    u"Clarke 1866",
    u"Bessel 1841",
    u"Bessel 1841 (Japan)",
    u"Bessel 1841 (Namibia)",
    u"New International 1967",
    u"International 1924",
    u"Everest 1969 (Malaysia)",
    u"Everest 1956 (India)",
    u"Everest 1948",
    u"Everest 1830 (India 1937 adj.)",
    u"Everest (Pakistan)",
    u"Everest (1967 Definition)",
    u"GRS 1980",
    u"Airy 1830",
    u"Modified Airy",
    u"Fisher 1968",
    u"Fisher 1960",
    u"Modified Fisher 1960",
    u"Australian Nat 1965",
    u"Krassovsky 1940",
    u"Hough 1960",
    u"Normal Sphere",
    u"Indonesian 1974",
    u"Helmert 1906",
    u"SGS 1985",
    u"South American 1969",
    u"ATS77",
    u"Authalic Sphere",
    u"Bessel Modified",
    u"CGCS2000",
    u"Clarke 1858",
    u"Clarke 1866 Michigan",
    u"Clarke 1880",
    u"Clarke 1880 (Arc)",
    u"Clarke 1880 (Benoit)",
    u"Clarke 1880 (IGN)",
    u"Clarke 1880 (international foot)",
    u"Clarke 1880 (SGA 1922)",
    u"Danish 1876",
    u"Everest (1830 Definition)",
    u"Everest 1830 (1975 Definition)",
    u"GEM 10C",
    u"GRS 1967",
    u"GRS 1967 Modified",
    u"Hughes 1980",
    u"IAG 1975",
    u"International 1924 Authalic Sphere",
    u"OSU86F",
    u"OSU91A",
    u"Plessis 1817",
    u"Popular Visualisation Sphere",
    u"PZ-90",
    u"Struve 1860",
    u"War Office",
    u"Hong Kong 1963",
    u"Nahrwan 1929",
};
// Spelled as the enumeration values and in the same order, so the index where EllipsoidFromId
// finds a match is cast straight to TGeoEllipsoid. Keeping this order aligned with the enumeration
// is what makes that cast correct.
const String GeoEllipsoidId[GeoEllipsoidCount] = {
    u"gelWGS84",        u"gelWGS72",         u"gelWGS66",       u"gelWGS60",     u"gelClrk80RGS",
    u"gelClrk66",       u"gelBess41",        u"gelBess41Jap",   u"gelBess41Nam", u"gelNewInt67",
    u"gelInt24",        u"gelEver69",        u"gelEver56",      u"gelEver48",    u"gelEver30Ind",
    u"gelEverPak",      u"gelEverest",       u"gelGRS80",       u"gelAiry30",    u"gelModifAiry",
    u"gelFish68",       u"gelFish60",        u"gelModifFish60", u"gelAuNat65",   u"gelKrass40",
    u"gelHough60",      u"gelSphere",        u"gelIndo74",      u"gelHelm06",    u"gelSGS85",
    u"gelSAm69",        u"gelATS77",         u"gelAuthSph",     u"gelBesselMod", u"gelCGCS2000",
    u"gelClrk58",       u"gelClrk66Mich",    u"gelClrk80",      u"gelClrk80Arc", u"gelClrk80Benoit",
    u"gelClrk80IGN",    u"gelClrk80intfoot", u"gelClrk80SGA22", u"gelDan76",     u"gelEver30",
    u"gelEver75",       u"gelGEM10C",        u"gelGRS67",       u"gelGRS67Mod",  u"gelHughes80",
    u"gelIAG75",        u"gelInt24AuthSph",  u"gelOSU86F",      u"gelOSU91A",    u"gelPlessis17",
    u"gelPopVisSphere", u"gelPZ90",          u"gelStruve60",    u"gelWarOffice", u"gelHongKong63",
    u"gelNahrwan29",
};

// The exact pass runs first, so an identifier spelled exactly as listed wins over any case-folded
// match found in the second pass. An empty Id matches none of the listed identifiers and returns
// false. Ellipsoid is written only on a match, so on false the caller's value is kept.
bool EllipsoidFromId(const String& Id, TGeoEllipsoid& Ellipsoid) {
  for (int i = 0; i < GeoEllipsoidCount; ++i) {
    if (GeoEllipsoidId[i] == Id) {
      Ellipsoid = static_cast<TGeoEllipsoid>(i);
      return true;
    }
  }
  // Only ASCII A..Z are folded. Any other character, including non-ASCII letters, must match
  // exactly, so "GELWGS84" finds gelWGS84 but other case variants outside ASCII do not.
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  for (int i = 0; i < GeoEllipsoidCount; ++i) {
    const String& s = GeoEllipsoidId[i];
    // Comparing lengths first keeps k inside both strings in the character loop below.
    if (s.size() != Id.size()) continue;
    bool same = true;
    // The "&& same" in the condition ends the loop at the first differing character.
    for (size_t k = 0; k < s.size() && same; ++k) same = lower(s[k]) == lower(Id[k]);
    if (same) {
      Ellipsoid = static_cast<TGeoEllipsoid>(i);
      return true;
    }
  }
  return false;
}

// Derived from the catalogued axes on each call through the two-axis overload. The spheres, whose
// a equals b, fall into its 0 case. WGS84: 1 - 6356752.314245/6378137 is about 0.0033528107,
// giving 298.257223560493.
double RecipFlattening(TGeoEllipsoid Ellipsoid) {
  const TGeoEllipsoidAxes& e = detail::EllipsoidAxes(Ellipsoid);
  return RecipFlattening(e.SemiMajor, e.SemiMinor);
}

double RecipFlattening(double SemiMajorAxis, double SemiMinorAxis) {
  // An exact equality test: a sphere gets the 0 convention instead of 1/(1 - 1), which would be
  // infinite. Unequal axes are used in the given order, so a smaller first argument gives a
  // negative result.
  if (SemiMajorAxis == SemiMinorAxis) return 0;
  return 1 / (1 - SemiMinorAxis / SemiMajorAxis);
}

// Since b/a = sqrt(1 - e^2), this is 1/(1 - b/a). For WGS84, e^2 of about 0.00669438 gives sqrt(1
// - e^2) of about 0.99664719 and a result of about 298.257. At e^2 = 1 the square root is 0 and
// the result is 1.
double RecipFlattening(double EccSquared) {
  // Written so that NaN fails the test as well.
  if (!(EccSquared >= 0 && EccSquared <= 1)) throw EZYLGeoBasicsError(u"invalid eccentricity");
  // Without this case sqrt(1) = 1 would give 1/0. The 0 convention marks the sphere instead.
  if (EccSquared == 0) return 0;
  return 1 / (1 - std::sqrt(1 - EccSquared));
}

// Computed directly from the squared axes rather than through the two-axis overload. A sphere
// gives 1 - 1 = 0 without a special case. WGS84: 1 - b^2/a^2 is about 0.00669438.
double GeoEllEccSquared(TGeoEllipsoid Ellipsoid) {
  const TGeoEllipsoidAxes& e = detail::EllipsoidAxes(Ellipsoid);
  return 1 - (e.SemiMinor * e.SemiMinor) / (e.SemiMajor * e.SemiMajor);
}

// Taking the larger axis as l makes the result independent of argument order, so (6356752.314245,
// 6378137) and (6378137, 6356752.314245) both give about 0.00669438.
double GeoEllEccSquared(double Axis1, double Axis2) {
  if (Axis1 == Axis2) return 0;
  const double l = Axis1 > Axis2 ? Axis1 : Axis2;
  const double s = Axis1 > Axis2 ? Axis2 : Axis1;
  return 1 - (s * s) / (l * l);
}

// 2f - f^2 equals 1 - (1 - f)^2, that is 1 - b^2/a^2 with b = a(1 - f). This keeps it consistent
// with the axis overloads. For r = 298.257223563, f is about 0.0033528107 and the result about
// 0.00669438.
double GeoEllEccSquared(double RecipFlattening) {
  if (RecipFlattening == 0) return 0;  // 0 stands for a sphere, not for f = infinity
  const double f = 1 / RecipFlattening;
  return 2 * f - f * f;
}

double EllipsoidMinAxFlat(double SemiMajorAxis, double RecipFlattening) {
  if (!(RecipFlattening >= 0)) throw EZYLGeoBasicsError(u"invalid reciprocal flattening");
  if (RecipFlattening == 0) return SemiMajorAxis;
  return SemiMajorAxis * (1 - 1 / RecipFlattening);
}

double EllipsoidMinAxEcc(double SemiMajorAxis, double EccSquared) {
  // Above 1 there is no real semi-minor axis; refuse rather than return NaN.
  if (!(EccSquared >= 0 && EccSquared <= 1)) throw EZYLGeoBasicsError(u"invalid eccentricity");
  // The range check above keeps the argument of sqrt within 0..1. The result therefore runs from a
  // at e^2 = 0 down to 0 at e^2 = 1.
  return SemiMajorAxis * std::sqrt(1 - EccSquared);
}

}  // namespace zyl
