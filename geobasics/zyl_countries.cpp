// The country table, generated from geobasics/data/countries.csv, which
// records where every value comes from. No operation of the library reads it.
#include <string>

#include "geobasics/zyl_geobasics.h"

namespace zyl {

namespace {

// One row from plain ASCII texts (the generator checks that they are). Kept
// out of line: inlined 231 times over string literals, the fixed-capacity
// copies drown the compiler's bounds analysis in false alarms and bloat the
// start-up code.
[[gnu::noinline]] TCountryData Row(const char* Name, const char* Fips10, const char* Iso2,
                                   const char* Iso3, double CLat, double CLong, const char* Capital,
                                   double CapLat, double CapLong, int32_t CapAlt) {
  const auto text = [](const char* ascii) {
    return String(ascii, ascii + std::char_traits<char>::length(ascii));
  };
  TCountryData row;
  row.Name = text(Name);
  row.Fips10 = text(Fips10);
  row.ISO3166_2 = text(Iso2);
  row.ISO3166_3 = text(Iso3);
  row.CLat = CLat;
  row.CLong = CLong;
  row.Capital = text(Capital);
  row.CapLat = CapLat;
  row.CapLong = CapLong;
  row.CapAlt = CapAlt;
  return row;
}

}  // namespace

const TCountryData CountryData[CountryCount] = {
#include "geobasics/zyl_country_table.inc"
};

}  // namespace zyl
