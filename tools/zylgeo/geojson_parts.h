// How zylgeo db import-geojson keeps a GeoJSON feature that one plain entry
// cannot hold, so that export-geojson writes it back as one feature of its
// type: a Multi* geometry, a GeometryCollection, a polygon with holes, a
// point with a third coordinate, or a geometry whose kind would export as
// another type (a LineString stored as a lake, which is always closed).
//
// Such a feature becomes one entry per part (a point, a line or a ring),
// added in file order, so that its parts carry consecutive identifiers.
// Every part holds in its StateFlag (state flags given by the caller; the
// database never interprets them) where it belongs:
//   bits 24..31  the signature 0x47: the other bits are part information
//   bits  0..3   the geometry type of the feature (GeoType)
//   bits  4..7   the type of the geometry the part belongs to: the member of
//                a GeometryCollection, else the feature's type
//   bit   8      first part of the feature
//   bit   9      first part of its member (of a Multi*: of the feature)
//   bit  10      an interior ring (hole) of the polygon whose outer ring
//                precedes it
//   bit  11      a position with a third coordinate, kept as the altitude
//   bits 12..23  the part's number in the feature (from 0), modulo 4096
// A feature is the run of parts from one with bit 8, in identifier order,
// with the same name and feature type, each part's identifier its number
// (modulo 4096) above the first part's: a deleted part leaves the rest of its
// feature together (the holes of a deleted outer ring join the polygon
// before), and so do the parts of a feature whose first part was deleted. ClassFlag, Tag, Date and
// (except for points with a third coordinate) Altitude are the feature's, the same on every part.
// Entries whose StateFlag does not decode are plain: one feature each, as written by earlier
// versions of the import.
#pragma once

#include <cstdint>
#include <string_view>

namespace zyl::cli::db {

/// GeoJSON geometry types; the numbers are stored.
enum class GeoType : uint8_t {
  None = 0,
  Point = 1,
  LineString = 2,
  Polygon = 3,
  MultiPoint = 4,
  MultiLineString = 5,
  MultiPolygon = 6,
  GeometryCollection = 7,
};

inline constexpr std::string_view kGeoTypeNames[] = {
    "",           "Point",           "LineString",   "Polygon",
    "MultiPoint", "MultiLineString", "MultiPolygon", "GeometryCollection"};

inline std::string_view GeoTypeName(GeoType T) { return kGeoTypeNames[static_cast<int>(T)]; }

/// The type named Name; GeoType::None for any other text.
inline GeoType GeoTypeFromName(std::string_view Name) {
  for (int t = 1; t <= 7; ++t) {
    if (kGeoTypeNames[t] == Name) return static_cast<GeoType>(t);
  }
  return GeoType::None;
}

/// The place of one stored entry in its feature (see the file comment).
struct PartInfo {
  GeoType feature = GeoType::None;
  GeoType member = GeoType::None;
  bool firstOfFeature = false;
  bool firstOfMember = false;
  bool hole = false;
  bool hasZ = false;
  uint32_t number = 0;  ///< in the feature, modulo 4096
};

inline constexpr uint32_t kPartSignature = 0x47000000;

inline int32_t EncodePart(const PartInfo& P) {
  const uint32_t v = kPartSignature | uint32_t(P.feature) | uint32_t(P.member) << 4 |
                     uint32_t(P.firstOfFeature) << 8 | uint32_t(P.firstOfMember) << 9 |
                     uint32_t(P.hole) << 10 | uint32_t(P.hasZ) << 11 | (P.number & 0xFFF) << 12;
  return static_cast<int32_t>(v);
}

/// False for every value that EncodePart does not give for a consistent part:
/// a member of another type outside a collection, a collection as member, a
/// second part of a point or line, a hole outside polygons or at the start of
/// a member.
inline bool DecodePart(int32_t State, PartInfo& P) {
  const auto v = static_cast<uint32_t>(State);
  if ((v & 0xFF000000u) != kPartSignature) return false;
  const auto feature = static_cast<GeoType>(v & 15), member = static_cast<GeoType>(v >> 4 & 15);
  const bool first = v >> 8 & 1, firstOfMember = v >> 9 & 1, hole = v >> 10 & 1;
  if (feature == GeoType::None || feature > GeoType::GeometryCollection) return false;
  if (member == GeoType::None || member >= GeoType::GeometryCollection) return false;
  if (feature != GeoType::GeometryCollection && member != feature) return false;
  if (first && !firstOfMember) return false;
  // A point or a line is a member of one part.
  if ((member == GeoType::Point || member == GeoType::LineString) && !firstOfMember) return false;
  if (hole && (firstOfMember || (member != GeoType::Polygon && member != GeoType::MultiPolygon)))
    return false;
  P = {feature, member, first, firstOfMember, hole, bool(v >> 11 & 1), v >> 12 & 0xFFF};
  return true;
}

}  // namespace zyl::cli::db
