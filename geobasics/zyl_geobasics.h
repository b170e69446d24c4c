// Geodesy: reference ellipsoids, Transverse Mercator, UTM and UPS, geocentric
// coordinates, datum transformation, and a table of countries.
//
// Pure functions over plain values and constant tables; nothing here keeps
// state, so every function may be called from any thread.
//
// Units: geographic positions in degrees, lengths in metres, except the
// Transverse Mercator pair (LatLongToTM, TMToLatLong), the meridian arc and
// UTMCentralMeridian, which work in radians. Results come back through the
// trailing by-reference arguments.
//
// Accuracy (WGS84; docs/accuracy.md gives the figures and the commands that
// reproduce them): the Transverse Mercator series stays within 0.016 mm of an
// exact Transverse Mercator up to 3 degrees from the central meridian (0.04 mm
// at 3.5, 0.8 mm at 6 degrees at the equator, 5 mm at 8); forward then inverse
// returns a position to 0.03 mm within 3.5 degrees and to 0.4 mm (1e-8
// degrees) anywhere in the UTM domain, the widened Norway and Svalbard zones
// included. UPS is closed form forward; its inverse is a Newton iteration run
// to the last bit, so a round trip is exact to about 10 nanometres.
#pragma once

#include <cstdint>

#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_shortstring.h"
#include "platform/rtl/zyl_types.h"
#include "support/zyl_zylbase.h"

namespace zyl {

/// Error of the geodesy module, raised with a bare message text
/// ("invalid eccentricity", "invalid reciprocal flattening").
class ZYL_API EZYLGeoBasicsError : public EZYLError {
 public:
  using EZYLError::EZYLError;
};

// ===========================================================================
// Ellipsoid catalogue and ellipsoid parameters
// ===========================================================================

/// The 61 catalogued reference ellipsoids. The ordinal is what a record
/// stores (one byte); it never changes.
enum TGeoEllipsoid : uint8_t {
  gelWGS84,
  gelWGS72,
  gelWGS66,
  gelWGS60,
  gelClrk80RGS,
  gelClrk66,
  gelBess41,
  gelBess41Jap,
  gelBess41Nam,
  gelNewInt67,
  gelInt24,
  gelEver69,
  gelEver56,
  gelEver48,
  gelEver30Ind,
  gelEverPak,
  gelEverest,
  gelGRS80,
  gelAiry30,
  gelModifAiry,
  gelFish68,
  gelFish60,
  gelModifFish60,
  gelAuNat65,
  gelKrass40,
  gelHough60,
  gelSphere,
  gelIndo74,
  gelHelm06,
  gelSGS85,
  gelSAm69,
  gelATS77,
  gelAuthSph,
  gelBesselMod,
  gelCGCS2000,
  gelClrk58,
  gelClrk66Mich,
  gelClrk80,
  gelClrk80Arc,
  gelClrk80Benoit,
  gelClrk80IGN,
  gelClrk80intfoot,
  gelClrk80SGA22,
  gelDan76,
  gelEver30,
  gelEver75,
  gelGEM10C,
  gelGRS67,
  gelGRS67Mod,
  gelHughes80,
  gelIAG75,
  gelInt24AuthSph,
  gelOSU86F,
  gelOSU91A,
  gelPlessis17,
  gelPopVisSphere,
  gelPZ90,
  gelStruve60,
  gelWarOffice,
  gelHongKong63,
  gelNahrwan29
};

/// Number of catalogued ellipsoids (ordinals 0 .. GeoEllipsoidCount - 1). The
/// functions below that take a TGeoEllipsoid give NaN results for an ordinal
/// beyond the catalogue (such as a damaged byte from a file) rather than read
/// outside the tables.
inline constexpr int GeoEllipsoidCount = 61;

/// The two semi-axes of an ellipsoid, metres.
struct TGeoEllipsoidAxes {
  double SemiMajor;  ///< a
  double SemiMinor;  ///< b (equal to a for the four spheres)
};

/// Semi-axes of every catalogued ellipsoid, exactly as catalogued (some differ
/// in the last digits from other publications of the same ellipsoid: WGS84 and
/// GRS80 have different b here). Nothing else is stored; flattening and
/// eccentricity are derived on each call.
ZYL_API extern const TGeoEllipsoidAxes GeoEllipsoidData[GeoEllipsoidCount];
/// Display names ("WGS 1984", "Clarke 1866", ...).
ZYL_API extern const String GeoEllipsoidName[GeoEllipsoidCount];
/// Identifiers, spelled as the enumeration values ("gelWGS84", ...); used by
/// text files and user interfaces to name an ellipsoid.
ZYL_API extern const String GeoEllipsoidId[GeoEllipsoidCount];

/// Finds an ellipsoid by its identifier (GeoEllipsoidId), first exactly, then
/// ignoring ASCII case ("GELWGS84" finds gelWGS84).
/// @param[in] Id the identifier.
/// @param[out] Ellipsoid the ellipsoid found; untouched when none matches.
/// @return whether one was found.
ZYL_API bool EllipsoidFromId(const String& Id, TGeoEllipsoid& Ellipsoid);

// A reciprocal flattening of 0 stands for "no flattening" (a sphere) wherever
// one is given or returned. Callers that need the flattening f itself must
// take 0 as f = 0 rather than divide by it.

/// Reciprocal flattening 1/f = 1/(1 - b/a) of a catalogued ellipsoid; 0 for
/// a sphere. WGS84 gives 298.257223560493 (from its catalogued axes).
ZYL_API double RecipFlattening(TGeoEllipsoid Ellipsoid);
/// Reciprocal flattening 1/(1 - b/a) of two semi-axes (any unit); 0 when they
/// are equal. The axes are not reordered: minor axis first gives a negative
/// result.
ZYL_API double RecipFlattening(double SemiMajorAxis, double SemiMinorAxis);
/// Reciprocal flattening 1/(1 - sqrt(1 - e^2)) from the squared eccentricity;
/// 0 for e^2 = 0, 1 for e^2 = 1.
/// @throw EZYLGeoBasicsError "invalid eccentricity" unless 0 <= e^2 <= 1.
ZYL_API double RecipFlattening(double EccSquared);

/// Squared first eccentricity e^2 = 1 - b^2/a^2 of a catalogued ellipsoid.
ZYL_API double GeoEllEccSquared(TGeoEllipsoid Ellipsoid);
/// Squared first eccentricity 1 - s^2/l^2 of two semi-axes given in either
/// order (l the larger, s the smaller); 0 when they are equal.
ZYL_API double GeoEllEccSquared(double Axis1, double Axis2);
/// Squared first eccentricity 2f - f^2 with f = 1/RecipFlattening; 0 for a
/// reciprocal flattening of 0. Not validated: any other value goes through
/// the formula.
ZYL_API double GeoEllEccSquared(double RecipFlattening);

/// Semi-minor axis b = a (1 - 1/r) from the semi-major axis a and the
/// reciprocal flattening r (b = a for r = 0); same unit as a.
/// @throw EZYLGeoBasicsError "invalid reciprocal flattening" when r < 0 (or NaN).
ZYL_API double EllipsoidMinAxFlat(double SemiMajorAxis, double RecipFlattening);
/// Semi-minor axis b = a sqrt(1 - e^2) from the semi-major axis and the squared
/// eccentricity; a for e^2 = 0, 0 for e^2 = 1.
/// @throw EZYLGeoBasicsError "invalid eccentricity" unless 0 <= e^2 <= 1 (an
///   e^2 above 1 has no real semi-minor axis).
ZYL_API double EllipsoidMinAxEcc(double SemiMajorAxis, double EccSquared);

// ===========================================================================
// Transverse Mercator, UTM and UPS
// ===========================================================================
//
// The Transverse Mercator projection is a series in the longitude difference
// l about the meridian arc (terms to l^8 in the northing, l^7 in the easting);
// its error grows steeply with l: sub-millimetre within 6 degrees of the
// central meridian, centimetres by 10 degrees. UTM: scale 0.9996 on the central
// meridian, false easting 500000 m, false northing 10000000 m in the southern
// hemisphere, zones 1..60 of 6 degrees with the Norway and Svalbard
// exceptions, domain latitude -80..84 and longitude -180 <= lon < 180. UPS:
// polar stereographic, scale 0.994 at the pole, false easting and northing
// 2000000 m.
//
// None of these functions raises or rejects an argument; validity is reported
// through a zone of 0.

/// Length of the meridian arc from the equator to latitude Phi.
/// @param[in] Phi latitude, radians (negative south; the result takes its sign).
/// @param[in] Ellipsoid the ellipsoid.
/// @return the arc length, metres (WGS84: 10001965.729312584 m to the pole).
ZYL_API double ArcLengthOfMeridian(double Phi, TGeoEllipsoid Ellipsoid);

/// Central meridian of a UTM zone, (6 Zone - 183) degrees.
/// @param[in] Zone UTM zone number.
/// @return the meridian in radians; 0 for a zone outside 1..60.
ZYL_API double UTMCentralMeridian(int32_t Zone);

/// Transverse Mercator forward, unscaled (scale 1 on the central meridian),
/// origin at the equator on the central meridian, no false easting/northing.
/// @param[in] Phi latitude, radians, -pi/2..pi/2.
/// @param[in] Lambda longitude, radians.
/// @param[in] Lambda0 central meridian, radians.
/// @param[in] Ellipsoid the ellipsoid.
/// @param[out] x easting, metres (positive east of Lambda0).
/// @param[out] y northing, metres (negative south of the equator).
ZYL_API void LatLongToTM(double Phi, double Lambda, double Lambda0, TGeoEllipsoid Ellipsoid,
                         double& x, double& y);

/// Transverse Mercator inverse of LatLongToTM.
/// @param[in] x easting, metres, unscaled, no false easting.
/// @param[in] y northing, metres, unscaled, no false northing.
/// @param[in] Lambda0 central meridian, radians.
/// @param[in] Ellipsoid the ellipsoid.
/// @param[out] Phi latitude, radians.
/// @param[out] Lambda longitude, radians (not normalised).
ZYL_API void TMToLatLong(double x, double y, double Lambda0, TGeoEllipsoid Ellipsoid, double& Phi,
                         double& Lambda);

/// UTM zone and latitude band of a position.
/// @param[in] Latitude degrees.
/// @param[in] Longitude degrees.
/// @param[out] Zone 1..60 (Norway: 32 for band V and 3 <= lon < 12; Svalbard:
///   31, 33, 35 or 37 for band X and 0 <= lon < 42); 0 outside the UTM domain
///   (latitude -80..84, longitude -180 <= lon < 180) or for NaN.
/// @param[out] ZoneLetter band letter 'C'..'X' without 'I' and 'O', 8 degrees
///   each from -80; 'X' spans 72..84 inclusive. A blank (space) with zone 0.
ZYL_API void GeoToUTMZone(double Latitude, double Longitude, int32_t& Zone, char16_t& ZoneLetter);
/// UTM zone designation as text, the zone number followed by the band letter
/// ("33U"); empty outside the UTM domain.
ZYL_API String GeoToUTMZone(double Latitude, double Longitude);

/// Geographic position to UTM.
/// @param[in] Latitude degrees.
/// @param[in] Longitude degrees.
/// @param[in] Ellipsoid the ellipsoid.
/// @param[out] Zone the zone of GeoToUTMZone; 0 outside the UTM domain, in
///   which case the position is still projected, about the Greenwich meridian.
/// @param[out] Easting metres, including the false easting 500000.
/// @param[out] Northing metres. The hemisphere follows the sign of the
///   projected northing (that is, of the latitude): a negative one gets the
///   false northing 10000000 added; the equator gives 0.
ZYL_API void LatLongToUTM(double Latitude, double Longitude, TGeoEllipsoid Ellipsoid, int32_t& Zone,
                          double& Easting, double& Northing);

/// UTM to geographic position.
/// @param[in] Easting metres, including the false easting.
/// @param[in] Northing metres, including the false northing in the south.
/// @param[in] Zone UTM zone; outside 1..60 the Greenwich meridian is used. The
///   result is not checked against the zone's extent.
/// @param[in] SouthernHemisphere whether the northing carries the southern
///   false northing.
/// @param[in] Ellipsoid the ellipsoid.
/// @param[out] Latitude degrees.
/// @param[out] Longitude degrees, not normalised.
ZYL_API void UTMToLatLong(double Easting, double Northing, int32_t Zone, bool SouthernHemisphere,
                          TGeoEllipsoid Ellipsoid, double& Latitude, double& Longitude);

/// Geographic position to UPS, projected from the pole of the position's own
/// hemisphere (latitude >= 0: north). No latitude limit applies.
/// @param[in] Latitude degrees, -90..90; +-90 gives (2000000, 2000000).
/// @param[in] Longitude degrees; 360 is added or subtracted once, so that
///   -540 <= lon < 540 maps into -180 <= lon < 180.
/// @param[in] Ellipsoid the ellipsoid.
/// @param[out] Easting metres, false easting 2000000; exactly 2000000 for the
///   (normalised) longitude -180 (which +180 becomes).
/// @param[out] Northing metres, false northing 2000000; exactly 2000000 for
///   longitudes +-90.
ZYL_API void LatLongToUPS(double Latitude, double Longitude, TGeoEllipsoid Ellipsoid,
                          double& Easting, double& Northing);

/// UPS to geographic position: at most six Newton steps, each a fixed amount
/// of work; converged to the last bit in practice (four steps or fewer at
/// 85 degrees).
/// @param[in] Easting metres, including the false easting 2000000.
/// @param[in] Northing metres, including the false northing 2000000.
/// @param[in] SouthernHemisphere whether the grid is the south polar one.
/// @param[in] Ellipsoid the ellipsoid.
/// @param[out] Latitude degrees, positive for the north and negative for the
///   south (the pole itself: 90, or -90).
/// @param[out] Longitude degrees, -180..180; at the pole 180 for the north and
///   0 for the south.
ZYL_API void UPSToLatLong(double Easting, double Northing, bool SouthernHemisphere,
                          TGeoEllipsoid Ellipsoid, double& Latitude, double& Longitude);

// ===========================================================================
// Geocentric coordinates and datum transformation
// ===========================================================================
//
// Geocentric (Earth-centred, Earth-fixed) Cartesian coordinates: X towards
// latitude 0, longitude 0; Y towards latitude 0, longitude 90 E; Z towards the
// north pole; metres. Heights are ellipsoidal heights in metres.
//
// The inverse (CartesianToGeo) is Bowring's formula in one step, without
// iteration. Against an exact inverse on WGS84, for heights from -10 km to
// +1000 km, its latitude is within 1.4e-11 degrees (1.5 micrometres on the
// ground, worst near 33 degrees of latitude) and its height within a few
// nanometres; docs/accuracy.md gives the figures and the command that
// measures them. GeoToCartesian is closed form, exact to round-off.
//
// Datum transformation: a table of 271 datums, each with its ellipsoid and
// seven parameters towards WGS 84 (index 269, all parameters zero). A
// transformation goes through WGS 84: the source row's parameters forward,
// then the target row's parameters negated (which is not the exact inverse,
// so a datum transformed to itself keeps a residue of millimetres for a row
// with rotations and scale). Rotations follow the position-vector convention:
//   X1 = s (X - rz Y + ry Z) + DeltaX, Y1 = s (rz X + Y - rx Z) + DeltaY,
//   Z1 = s (-ry X + rx Y + Z) + DeltaZ,  s = 1 + ScalePPM 1e-6,
// rx, ry, rz being RotX, RotY, RotZ converted from arc seconds to radians.
//
// Where the parameters come from: geobasics/data/datums.csv records the public
// source of every row (the NGA TR8350.2 datum list, the EPSG dataset), and
// geobasics/data/README.md explains the columns. Nine rows take fixed
// reference values (1, 13, 95, 183, 217, 238, 239, 268, 269). For eight rows
// no published set exists and the table holds a stand-in instead of zeros:
//   52 CYPRUS 1935: ED50 Cyprus (TR8350.2 EUR-E, as row 75), the only
//      published shift of a classical datum of the island; the ellipsoids
//      differ, so expect errors of 100 m or more;
//   73, 77, 83 ED50 former Yugoslavia, Algeria, Oman: the ED50 mean (EUR-M,
//      as row 59);
//   85 ED79 Portugal: the ED79 mean (EUS, as row 84);
//   254 S-42 Afghanistan: Pulkovo 1942's general set (EPSG:1254, as row 210);
//   259, 261 TIMBALAI on Bessel 1841: the Timbalai 1948 mean (TIL, as row
//      258), derived on Everest 1967: errors of about 100 m.
// 29 rows are marked "doubt" there, a choice between published candidates:
// 33, 37, 44, 45, 51, 59, 65, 80, 99, 108, 118, 119, 127, 132, 134, 143, 144,
// 145, 181, 189, 194, 212, 219, 237, 246, 253, 257, 260, 263; the CSV names
// the candidates not taken. The accuracy of a row is that of its source,
// typically 1 to 25 m per axis.

/// Geographic to geocentric coordinates.
/// @param[in] Latitude degrees, -90..90 (not checked).
/// @param[in] Longitude degrees, any value.
/// @param[in] Height ellipsoidal height, metres.
/// @param[in] Ellipsoid the ellipsoid.
/// @param[out] X, Y, Z geocentric coordinates, metres.
ZYL_API void GeoToCartesian(double Latitude, double Longitude, double Height,
                            TGeoEllipsoid Ellipsoid, double& X, double& Y, double& Z);

/// Geocentric to geographic coordinates, Bowring's formula in one step.
/// @param[in] X, Y, Z geocentric coordinates, metres (anything; not checked).
/// @param[in] Ellipsoid the ellipsoid; a sphere works (flattening 0).
/// @param[out] Latitude degrees, -90..90.
/// @param[out] Longitude degrees, -180..180 (atan2 of Y and X: every quadrant).
/// @param[out] Height ellipsoidal height, metres.
/// On the polar axis (X = Y = 0) the result is latitude 90 (Z >= 0) or -90,
/// longitude 0, height |Z| - b; the centre of the ellipsoid gives latitude 90
/// and height -b. NaN in, NaN out.
/// Deep below the surface the one step degrades: the result reproduces the
/// point (through GeoToCartesian) within 5 micrometres down to 1000 km depth,
/// 2.3 mm at 5000 km and 0.5 m at 6000 km (WGS 84). Within e^2 a of the axis
/// (43 km on WGS 84) near the centre, the normals of several latitudes pass
/// through the point and the result is only roughly one of them; the
/// latitude still stays within -90..90 (the equatorial plane gives 0 and
/// height p - a exactly).
ZYL_API void CartesianToGeo(double X, double Y, double Z, TGeoEllipsoid Ellipsoid, double& Latitude,
                            double& Longitude, double& Height);

/// Number of datums in the datum table; indexes run from 1 to GeoDatumCount.
inline constexpr int32_t GeoDatumCount = 271;
/// Index of WGS 84, the reference datum of the table (all parameters zero).
inline constexpr int32_t GeoDatumWGS84 = 269;

/// One row of the datum table: the datum's ellipsoid and its seven
/// parameters towards WGS 84.
struct TGeoDatum {
  ShortString<33> Name;    ///< datum name, e.g. "ORDNANCE GB 1936"
  ShortString<35> Region;  ///< area of validity ("Mean", "World" where it spans several)
  TGeoEllipsoid Ellipsoid;
  double DeltaX;    ///< translation, metres
  double DeltaY;    ///< translation, metres
  double DeltaZ;    ///< translation, metres
  double ScalePPM;  ///< scale correction, parts per million
  double RotX;      ///< rotation about X, arc seconds (position-vector convention)
  double RotY;      ///< rotation about Y, arc seconds
  double RotZ;      ///< rotation about Z, arc seconds
};

/// Reads one row of the datum table, so that applications can list the datums.
/// @param[in] Index datum index, 1..GeoDatumCount.
/// @param[out] Datum the row; untouched for an index outside the table.
/// @return whether the index names a row.
ZYL_API bool GetGeoDatum(int32_t Index, TGeoDatum& Datum);

/// Status codes of HelmertTransform.
inline constexpr int32_t htOk = 0;             ///< transformation done
inline constexpr int32_t htBadSource = -1;     ///< source index outside 1..271
inline constexpr int32_t htBadTarget = -2;     ///< target index outside 1..271
inline constexpr int32_t htBadLatitude = -3;   ///< latitude outside -90..90
inline constexpr int32_t htBadLongitude = -4;  ///< longitude outside -180..180

/// Transforms a position from one datum of the table to another, through
/// WGS 84, with the seven-parameter transformation described above. Never
/// raises.
/// @param[in] SourceDatum index of the datum of the input, 1..271.
/// @param[in] Latitude degrees, -90..90 (bounds included).
/// @param[in] Longitude degrees, -180..180 (bounds included).
/// @param[in] Height ellipsoidal height on the source datum, metres.
/// @param[in] TargetDatum index of the datum of the output, 1..271.
/// @param[out] OutLatitude, OutLongitude degrees, OutHeight metres, on the
///   target datum. With a bad index (status -1 or -2) they are the inputs
///   unchanged and no row is read.
/// @return 0, or the last failing check in the order -1 (source), -2 (target),
///   -3 (latitude), -4 (longitude); a bad index is reported before a bad
///   latitude or longitude, since then nothing is transformed. With -3 or -4
///   the transformation is still carried out on the values given.
ZYL_API int32_t HelmertTransform(int32_t SourceDatum, double Latitude, double Longitude,
                                 double Height, int32_t TargetDatum, double& OutLatitude,
                                 double& OutLongitude, double& OutHeight);

// ===========================================================================
// Country table
// ===========================================================================

/// One country or territory: names and codes (plain ASCII, lower-case codes),
/// an approximate centre and the capital. geobasics/data/countries.csv records
/// the source of every value.
// Fields in record order; the padding this leaves is the price of that.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
struct TCountryData {
  ShortString<40> Name;      ///< English name
  ShortString<2> Fips10;     ///< FIPS 10-4 code ("gm")
  ShortString<2> ISO3166_2;  ///< ISO 3166-1 alpha-2 code ("de")
  ShortString<3> ISO3166_3;  ///< ISO 3166-1 alpha-3 code ("deu")
  double CLat;               ///< approximate centre, degrees north, two decimals
  double CLong;              ///< approximate centre, degrees east, two decimals
  ShortString<31> Capital;   ///< empty where there is none
  double CapLat;             ///< capital (the centre where none), degrees, four decimals
  double CapLong;            ///< capital (the centre where none), degrees, four decimals
  int32_t CapAlt;            ///< altitude of the capital, metres (may be negative; 0 where none)
};

/// Number of rows of CountryData.
inline constexpr int CountryCount = 231;

/// The 231 countries and territories, indexed from 0, sorted by Name in
/// ascending byte order; every row has all three codes, unique within each
/// column. Countries of their time: "Serbia and Montenegro" and "Netherlands
/// Antilles" carry their withdrawn ISO codes (cs/scg, an/ant). Three rows have
/// no capital (Antarctica, Nauru, Western Sahara). Nothing in the library
/// reads the table; it is data for applications.
ZYL_API extern const TCountryData CountryData[CountryCount];

}  // namespace zyl
