// The country table: order, names, codes checked against Debian's iso-codes
// data (a test-only input), the rows given in full, and the plausibility of
// positions.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geobasics/zyl_geobasics.h"

namespace zyl {
namespace {

// The names the table must hold, in order.
// clang-format off
const char* const kNames[CountryCount] = {
    "Afghanistan", "Albania", "Algeria", "American Samoa", "Andorra", "Angola", "Anguilla",
    "Antarctica", "Antigua and Barbuda", "Argentina", "Armenia", "Aruba", "Australia",
    "Austria", "Azerbaijan", "Bahamas", "Bahrain", "Bangladesh", "Barbados", "Belarus",
    "Belgium", "Belize", "Benin", "Bermuda", "Bhutan", "Bolivia", "Bosnia and Herzegovina",
    "Botswana", "Brazil", "British Virgin Islands", "Brunei", "Bulgaria", "Burkina Faso",
    "Burma;Myanmar", "Burundi", "Cambodia", "Cameroon", "Canada", "Cape Verde",
    "Cayman Islands", "Central African Republic", "Chad", "Chile", "China", "Christmas Island",
    "Cocos Islands", "Colombia", "Comoros", "Congo, Democratic Republic of the",
    "Congo, Republic of the", "Cook Islands", "Costa Rica", "Cote d'Ivoire", "Croatia", "Cuba",
    "Cyprus", "Czech Republic", "Denmark", "Djibouti", "Dominica", "Dominican Republic",
    "East Timor;Timor Lestre", "Ecuador", "Egypt", "El Salvador", "Equatorial Guinea",
    "Eritrea", "Estonia", "Ethiopia", "Falkland Islands; Malvinas", "Faroe Islands", "Fiji",
    "Finland", "France", "French Guiana", "French Polynesia", "Gabon", "Gambia", "Georgia",
    "Germany", "Ghana", "Gibraltar", "Greece", "Greenland", "Grenada", "Guadeloupe", "Guam",
    "Guatemala", "Guernsey", "Guinea", "Guinea-Bissau", "Guyana", "Haiti", "Honduras",
    "Hungary", "Iceland", "India", "Indonesia", "Iran", "Iraq", "Ireland", "Israel", "Italy",
    "Jamaica", "Japan", "Jersey", "Jordan", "Kazakhstan", "Kenya", "Kiribati", "Korea, North",
    "Korea, South", "Kuwait", "Kyrgyzstan", "Laos", "Latvia", "Lebanon", "Lesotho", "Liberia",
    "Libya", "Liechtenstein", "Lithuania", "Luxembourg", "Macedonia", "Madagascar", "Malawi",
    "Malaysia", "Maldives", "Mali", "Malta", "Marshall Islands", "Martinique", "Mauritania",
    "Mauritius", "Mayotte", "Mexico", "Micronesia", "Moldova", "Monaco", "Mongolia",
    "Montenegro", "Montserrat", "Morocco", "Mozambique", "Namibia", "Nauru", "Nepal",
    "Netherlands", "Netherlands Antilles", "New Caledonia", "New Zealand", "Nicaragua", "Niger",
    "Nigeria", "Niue", "Norfolk Island", "Northern Mariana Islands", "Norway", "Oman",
    "Pakistan", "Palau", "Panama", "Papua New Guinea", "Paraguay", "Peru", "Philippines",
    "Poland", "Portugal", "Puerto Rico", "Qatar", "Reunion", "Romania", "Russia", "Rwanda",
    "Saint Helena", "Saint Kitts and Nevis", "Saint Lucia", "Saint Pierre and Miquelon",
    "Saint Vincent and the Grenadines", "Samoa", "San Marino", "Sao Tome and Principe",
    "Saudi Arabia", "Senegal", "Serbia and Montenegro", "Seychelles", "Sierra Leone",
    "Singapore", "Slovakia", "Slovenia", "Solomon Islands", "Somalia", "South Africa", "Spain",
    "Sri Lanka", "Sudan", "Suriname", "Svalbard", "Swaziland", "Sweden", "Switzerland", "Syria",
    "Taiwan", "Tajikistan", "Tanzania", "Thailand", "Togo", "Tonga", "Trinidad and Tobago",
    "Tunisia", "Turkey", "Turkmenistan", "Turks and Caicos Islands", "Tuvalu", "Uganda",
    "Ukraine", "United Arab Emirates", "United Kingdom", "United States", "Uruguay",
    "Uzbekistan", "Vanuatu", "Vatican", "Venezuela", "Vietnam", "Virgin Islands",
    "Wallis and Futuna", "Western Sahara", "Yemen", "Zambia", "Zimbabwe",
};
// clang-format on

TEST(CountryData, NamesInAscendingByteOrder) {
  // Each row must equal the expected name at its index, and the strict less-than against the
  // previous row also rules out duplicates; comparison is by bytes, so upper case sorts before
  // lower case and "Congo, Democratic..." precedes "Congo, Republic...".
  for (int i = 0; i < CountryCount; ++i) {
    EXPECT_EQ(CountryData[i].Name.Bytes(), kNames[i]) << i;
    if (i > 0) {
      EXPECT_LT(CountryData[i - 1].Name.Bytes(), CountryData[i].Name.Bytes()) << i;
    }
  }
}

TEST(CountryData, RowsGivenInFull) {
  struct Case {
    const char* Name;
    const char *Fips, *Iso2, *Iso3;
    double CLat, CLong;
    const char* Capital;
    double CapLat, CapLong;
    int32_t CapAlt;
  };
  // Doubles are compared with EXPECT_EQ, so each literal must be the very value the table stores;
  // Antarctica shows the no-capital form, an empty name with the centre as position and altitude
  // 0.
  const Case cases[] = {
      {"Afghanistan", "af", "af", "afg", 33.0, 65.0, "Kabul", 34.5309, 69.1368, 1807},
      {"Antarctica", "ay", "aq", "ata", -90.0, 0.0, "", -90.0, 0.0, 0},
      {"Germany", "gm", "de", "deu", 51.0, 9.0, "Berlin", 52.5163, 13.3276, 34},
      {"Netherlands", "nl", "nl", "nld", 52.5, 5.75, "Amsterdam", 52.373, 4.8948, -1},
      {"United States", "us", "us", "usa", 38.0, -97.0, "Washington, DC", 38.9051, -77.0162, 2},
      {"Zimbabwe", "zi", "zw", "zwe", -20.0, 30.0, "Harare", -17.8292, 31.054, 1480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Linear search by name; the last match wins, and a missing name aborts the rest of the test
    // through ASSERT_NE.
    const TCountryData* row = nullptr;
    for (const TCountryData& r : CountryData) {
      if (r.Name.Bytes() == c.Name) row = &r;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Fips10.Bytes(), c.Fips);
    EXPECT_EQ(row->ISO3166_2.Bytes(), c.Iso2);
    EXPECT_EQ(row->ISO3166_3.Bytes(), c.Iso3);
    EXPECT_EQ(row->CLat, c.CLat);
    EXPECT_EQ(row->CLong, c.CLong);
    EXPECT_EQ(row->Capital.Bytes(), c.Capital);
    EXPECT_EQ(row->CapLat, c.CapLat);
    EXPECT_EQ(row->CapLong, c.CapLong);
    EXPECT_EQ(row->CapAlt, c.CapAlt);
  }
}

// True only if every char is a to z, so the empty string passes; the length checks in the caller
// keep empty codes out.
bool LowerAscii(std::string_view s) {
  for (char ch : s) {
    if (ch < 'a' || ch > 'z') return false;
  }
  return true;
}

// Accepts bytes 32 to 126; any other byte fails whether char is signed (high bytes are negative)
// or unsigned (high bytes exceed 126).
bool PrintableAscii(std::string_view s) {
  for (char ch : s) {
    if (ch < 32 || ch > 126) return false;
  }
  return true;
}

TEST(CountryData, CodesAreCompleteLowerCaseAndUnique) {
  // The sets hold views into the table's own strings, and insert().second is false when the code
  // was already seen.
  std::set<std::string_view> fips, iso2, iso3;
  for (const TCountryData& r : CountryData) {
    SCOPED_TRACE(r.Name.Bytes());
    EXPECT_TRUE(PrintableAscii(r.Name.Bytes()));
    EXPECT_TRUE(PrintableAscii(r.Capital.Bytes()));
    EXPECT_EQ(r.Fips10.Length(), 2u);
    EXPECT_EQ(r.ISO3166_2.Length(), 2u);
    EXPECT_EQ(r.ISO3166_3.Length(), 3u);
    EXPECT_TRUE(LowerAscii(r.Fips10.Bytes()) && LowerAscii(r.ISO3166_2.Bytes()) &&
                LowerAscii(r.ISO3166_3.Bytes()));
    EXPECT_TRUE(fips.insert(r.Fips10.Bytes()).second) << "duplicate FIPS code";
    EXPECT_TRUE(iso2.insert(r.ISO3166_2.Bytes()).second) << "duplicate alpha-2 code";
    EXPECT_TRUE(iso3.insert(r.ISO3166_3.Bytes()).second) << "duplicate alpha-3 code";
  }
}

TEST(CountryData, PositionsArePlausible) {
  for (const TCountryData& r : CountryData) {
    SCOPED_TRACE(r.Name.Bytes());
    // Bounds are inclusive, so poles and plus or minus 180 pass.
    EXPECT_TRUE(r.CLat >= -90 && r.CLat <= 90 && r.CLong >= -180 && r.CLong <= 180);
    EXPECT_TRUE(r.CapLat >= -90 && r.CapLat <= 90 && r.CapLong >= -180 && r.CapLong <= 180);
    // Lowest capital (Baku, -28 m) to highest (La Paz, about 3640 m).
    EXPECT_TRUE(r.CapAlt >= -30 && r.CapAlt <= 4000) << r.CapAlt;
    if (r.Capital.Empty()) {
      // No capital: the centre stands for it, at altitude 0.
      EXPECT_EQ(r.CapLat, r.CLat);
      EXPECT_EQ(r.CapLong, r.CLong);
      EXPECT_EQ(r.CapAlt, 0);
    } else {
      // A capital lies within its country's reach of the centre (Chile and
      // Russia, the longest, stay within 45 degrees of arc; island states
      // far less).
      const double d2r = 3.14159265358979323846 / 180;
      // The spherical law of cosines gives the cosine of the centre-to-capital arc; since cosine
      // falls from 0 to 180 degrees, cos_arc above cos 45 means an arc under 45 degrees. Germany's
      // centre 51, 9 and Berlin at 52.5163, 13.3276 give an arc near 3 degrees.
      const double cos_arc =
          std::sin(r.CLat * d2r) * std::sin(r.CapLat * d2r) +
          std::cos(r.CLat * d2r) * std::cos(r.CapLat * d2r) * std::cos((r.CLong - r.CapLong) * d2r);
      EXPECT_GT(cos_arc, std::cos(45 * d2r));
    }
  }
  int without_capital = 0;
  // A bool adds as 0 or 1.
  for (const TCountryData& r : CountryData) without_capital += r.Capital.Empty();
  EXPECT_EQ(without_capital, 3);  // Antarctica, Nauru, Western Sahara
}

// Alpha-2 to alpha-3 pairs of an iso-codes JSON file: every object with both.
std::map<std::string, std::string> ReadIsoPairs(const std::string& path) {
  // A missing file leaves the stream empty, so the map comes back empty and the caller's size
  // check skips the test.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  std::map<std::string, std::string> pairs;
  // Finds the quoted key after from; a miss, or a hit past the object's closing brace, gives an
  // empty string. Otherwise the value is the text between the first two quotes after the next
  // colon, lowercased so it compares with the table's lower-case codes.
  const auto field = [&](size_t from, size_t to, const std::string& key) {
    const size_t k = s.find("\"" + key + "\"", from);
    if (k == std::string::npos || k > to) return std::string();
    const size_t q1 = s.find('"', s.find(':', k) + 1);
    const size_t q2 = s.find('"', q1 + 1);
    std::string v = s.substr(q1 + 1, q2 - q1 - 1);
    for (char& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return v;
  };
  // Starting at index 1 passes over a brace at the very start; each later brace up to the next
  // closing brace is taken as one flat object.
  for (size_t open = s.find('{', 1); open != std::string::npos; open = s.find('{', open + 1)) {
    const size_t close = s.find('}', open);
    const std::string a2 = field(open, close, "alpha_2");
    const std::string a3 = field(open, close, "alpha_3");
    // Keyed by alpha-3 with the alpha-2 as value; emplace keeps the first pair for a repeated
    // alpha-3, and objects lacking either code are dropped.
    if (!a2.empty() && !a3.empty()) pairs.emplace(a3, a2);
  }
  return pairs;
}

TEST(CountryData, IsoCodesAreRealAndBelongTogether) {
  const std::string dir = "/usr/share/iso-codes/json/";
  const auto current = ReadIsoPairs(dir + "iso_3166-1.json");
  // Under 200 pairs, including the empty map of a missing file, the data is treated as absent and
  // the test is skipped rather than failed.
  if (current.size() < 200) GTEST_SKIP() << "Debian's iso-codes data is not installed";
  // Countries of their time keep their withdrawn codes (ISO 3166-3).
  const auto withdrawn = ReadIsoPairs(dir + "iso_3166-3.json");
  int former = 0;
  for (const TCountryData& r : CountryData) {
    // Copied to std::string because the maps are keyed by std::string.
    const std::string a3(r.ISO3166_3.Bytes());
    auto it = current.find(a3);
    // A code absent from the current list is looked up among withdrawn codes and counted there; a
    // row found in neither list fails and is skipped.
    if (it == current.end()) {
      it = withdrawn.find(a3);
      if (it == withdrawn.end()) {
        ADD_FAILURE() << r.Name.Bytes() << ": no ISO 3166 code " << a3;
        continue;
      }
      ++former;
    }
    // Whichever list matched, its alpha-2 must equal the row's, so the two codes belong to the
    // same country.
    EXPECT_EQ(it->second, r.ISO3166_2.Bytes()) << r.Name.Bytes() << ": " << a3;
  }
  EXPECT_EQ(former, 2);  // Netherlands Antilles, Serbia and Montenegro
}

}  // namespace
}  // namespace zyl
