// The datum table and the seven-parameter transformation between its datums.
// The rows are generated from geobasics/data/datums.csv, which records where
// every value comes from; the table stays internal, read through GetGeoDatum.
#include <algorithm>
#include <cmath>
#include <string>

#include "geobasics/zyl_geobasics.h"
#include "geobasics/zyl_geobasics_detail.h"
#include "geobasics/zyl_geocentric_detail.h"

namespace zyl {

namespace {

// Plain constant data, so that the table is ready before any dynamic
// initialisation and HelmertTransform may run from static constructors.
struct DatumRow {
  const char* Name;
  const char* Region;
  TGeoEllipsoid Ellipsoid;
  double DeltaX, DeltaY, DeltaZ, ScalePPM, RotX, RotY, RotZ;
};

constexpr DatumRow kDatums[GeoDatumCount] = {
#include "geobasics/zyl_datum_table.inc"
};

static_assert(kDatums[GeoDatumWGS84 - 1].Ellipsoid == gelWGS84 &&
                  kDatums[GeoDatumWGS84 - 1].DeltaX == 0 && kDatums[GeoDatumWGS84 - 1].RotZ == 0,
              "WGS 84 must be the identity row");

constexpr double kArcSecToRad = detail::kDegToRad / 3600;

bool ValidIndex(int32_t Index) { return Index >= 1 && Index <= GeoDatumCount; }

// One leg of the transformation: s R (X, Y, Z) + T with the small-angle
// rotation matrix [[1, -rz, ry], [rz, 1, -rx], [-ry, rx, 1]]. The leg towards
// the target uses the same formula with every parameter negated.
void Helmert(const DatumRow& Row, double Sign, double& X, double& Y, double& Z) {
  const double s = 1 + Sign * Row.ScalePPM * 1e-6;
  const double rx = Sign * Row.RotX * kArcSecToRad;
  const double ry = Sign * Row.RotY * kArcSecToRad;
  const double rz = Sign * Row.RotZ * kArcSecToRad;
  const double x = X;
  const double y = Y;
  const double z = Z;
  X = s * (x - rz * y + ry * z) + Sign * Row.DeltaX;
  Y = s * (rz * x + y - rx * z) + Sign * Row.DeltaY;
  Z = s * (-ry * x + rx * y + z) + Sign * Row.DeltaZ;
}

// The angle of the direction (x, y), as atan2(y, x), where it is small the
// series t - t^3/3 + t^5/5 - t^7/7 with t = y/x: for |t| <= 1e-3 the first
// term left out is below 1e-28 rad.
double AngleFrom(double y, double x) {
  if (x > 0 && std::fabs(y) <= 1e-3 * x) {
    const double t = y / x;
    const double t2 = t * t;
    return t * (1 - t2 * (1.0 / 3 - t2 * (1.0 / 5 - t2 * (1.0 / 7))));
  }
  return std::atan2(y, x);
}

}  // namespace

bool GetGeoDatum(int32_t Index, TGeoDatum& Datum) {
  if (!ValidIndex(Index)) return false;
  const DatumRow& row = kDatums[Index - 1];
  // The names are plain ASCII (the generator checks), so each byte is one
  // character.
  Datum.Name = String(row.Name, row.Name + std::char_traits<char>::length(row.Name));
  Datum.Region = String(row.Region, row.Region + std::char_traits<char>::length(row.Region));
  Datum.Ellipsoid = row.Ellipsoid;
  Datum.DeltaX = row.DeltaX;
  Datum.DeltaY = row.DeltaY;
  Datum.DeltaZ = row.DeltaZ;
  Datum.ScalePPM = row.ScalePPM;
  Datum.RotX = row.RotX;
  Datum.RotY = row.RotY;
  Datum.RotZ = row.RotZ;
  return true;
}

int32_t HelmertTransform(int32_t SourceDatum, double Latitude, double Longitude, double Height,
                         int32_t TargetDatum, double& OutLatitude, double& OutLongitude,
                         double& OutHeight) {
  OutLatitude = Latitude;
  OutLongitude = Longitude;
  OutHeight = Height;
  // Index checks last, so that they win over a bad latitude or longitude:
  // with no row there is no transformation to report on.
  int32_t status = htOk;
  if (Latitude < -90 || Latitude > 90) status = htBadLatitude;
  if (Longitude < -180 || Longitude > 180) status = htBadLongitude;
  if (!ValidIndex(SourceDatum)) status = htBadSource;
  if (!ValidIndex(TargetDatum)) status = htBadTarget;
  if (status == htBadSource || status == htBadTarget) return status;

  const DatumRow& source = kDatums[SourceDatum - 1];
  const DatumRow& target = kDatums[TargetDatum - 1];
  const double phi = Latitude * detail::kDegToRad;
  const double lambda = Longitude * detail::kDegToRad;
  const double sin_phi = std::sin(phi);
  const double cos_phi = std::cos(phi);
  const double sin_lambda = std::sin(lambda);
  const double cos_lambda = std::cos(lambda);
  double x = 0;
  double y = 0;
  double z = 0;
  detail::ToCartesian(detail::SpheroidOf(source.Ellipsoid), sin_phi, cos_phi, sin_lambda,
                      cos_lambda, Height, x, y, z);
  Helmert(source, 1, x, y, z);
  Helmert(target, -1, x, y, z);

  // CartesianToGeo, with the angles found as small corrections to the input
  // position: a datum shift moves a point by well under a thousandth of a
  // radian, and a short series for that angle is exact where atan2 would
  // cost most of the transformation's time.
  const detail::Spheroid s = detail::SpheroidOf(target.Ellipsoid);
  const double p = std::sqrt(x * x + y * y);
  if (p == 0) {
    detail::PolarAxis(s, z, OutLatitude, OutHeight);
    OutLongitude = 0;
    return status;
  }
  double num = 0;
  double den = 0;
  detail::BowringStep(s, p, z, num, den, OutHeight);
  if (status != htOk) {
    // The input angles are no guide: their difference to the result may
    // exceed a turn.
    OutLatitude = std::atan2(num, den) * detail::kRadToDeg;
    OutLongitude = std::atan2(y, x) * detail::kRadToDeg;
    return status;
  }
  const double dphi = AngleFrom(num * cos_phi - den * sin_phi, den * cos_phi + num * sin_phi);
  const double dlambda =
      AngleFrom(y * cos_lambda - x * sin_lambda, x * cos_lambda + y * sin_lambda);
  OutLatitude = std::clamp((phi + dphi) * detail::kRadToDeg, -90.0, 90.0);
  OutLongitude = (lambda + dlambda) * detail::kRadToDeg;
  // Back into -180..180 where the shift crossed the antimeridian.
  if (OutLongitude > 180) OutLongitude -= 360;
  if (OutLongitude < -180) OutLongitude += 360;
  return status;
}

}  // namespace zyl
