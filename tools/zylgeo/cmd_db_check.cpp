// zylgeo db check: verifies a database's seven files as they are on disk,
// without opening it through TGeoDB (which would repair stale indexes).
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_files.h"
#include "support/zyl_filesys.h"
#include "tools/zylgeo/cmd_db.h"

namespace zyl::cli::db {

namespace {

bool ReadFile(const String& Name, std::vector<uint8_t>& Bytes) {
  std::ifstream f(ToPath(Name), std::ios::binary);
  if (!f) return false;
  Bytes.assign(std::istreambuf_iterator<char>(f), {});
  return !f.bad();
}

template <class T>
std::vector<T> AsRecords(const std::vector<uint8_t>& Bytes) {
  std::vector<T> v(Bytes.size() / sizeof(T));
  if (!v.empty()) std::memcpy(v.data(), Bytes.data(), v.size() * sizeof(T));
  return v;
}

float Field(const TgdbData& D, int K) {
  switch (K) {
    case 1: return D.LatLow;
    case 2: return D.LatHigh;
    case 3: return D.LongLow;
    default: return D.LongHigh;
  }
}

// Problems of one index file against the entries.
template <class Rec, class KeyOf>
void CheckIndex(const std::string& File, const std::vector<uint8_t>& Bytes,
                const std::vector<TgdbData>& Entries, KeyOf Key, std::vector<std::string>& Out) {
  if (Bytes.size() % 8 != 0) Out.push_back(File + ": torn record at the end");
  const std::vector<Rec> ix = AsRecords<Rec>(Bytes);
  if (ix.size() != Entries.size()) {
    Out.push_back(File + ": " + std::to_string(ix.size()) + " records for " +
                  std::to_string(Entries.size()) + " entries");
  }
  std::vector<bool> seen(Entries.size());
  for (size_t i = 0; i < ix.size(); ++i) {
    const int32_t p = ix[i].index;
    const std::string at = File + " record " + std::to_string(i + 1) + ": ";
    if (p < 0 || static_cast<size_t>(p) >= Entries.size()) {
      Out.push_back(at + "position " + std::to_string(p) + " outside the entry table");
      return;
    }
    if (seen[p]) Out.push_back(at + "entry " + std::to_string(p + 1) + " indexed twice");
    seen[p] = true;
    if (!(Key(ix[i]) == Key(Entries[p])) && !(std::isnan(double(Key(ix[i]))))) {
      Out.push_back(at + "key differs from entry " + std::to_string(p + 1));
    }
    if (i > 0 && Key(ix[i]) < Key(ix[i - 1])) Out.push_back(at + "keys out of order");
    if (Out.size() > 50) return;
  }
}

}  // namespace

int RunCheck(const ParsedArgs& parsed, Io& io) {
  const String base = StripExtension(Utf8ToString(parsed.positional[0]));
  const std::string shown = StringToUtf8(base);
  std::vector<std::string> problems;
  std::vector<uint8_t> gds, gdd, ixb[5];
  if (!ReadFile(base + u".zylgds", gds)) {
    return Fail("check", "cannot read " + shown + ".zylgds", io, kExitFailure);
  }
  if (!ReadFile(base + u".zylgdd", gdd)) problems.push_back("data file missing or unreadable");
  for (int k = 0; k < 5; ++k) {
    const String name = base + u".zylgi" + char16_t(u'0' + k);
    if (!ReadFile(name, ixb[k])) problems.push_back(StringToUtf8(name) + ": missing or unreadable");
  }
  if (FileExists(base + u".zylgcm") || FileExists(base + u".zylgdd.tmp")) {
    problems.push_back("an interrupted compaction is pending (the next opening resolves it)");
  }
  if (gds.size() % sizeof(TgdbData) != 0) problems.push_back("entry file: torn record at the end");
  const std::vector<TgdbData> entries = AsRecords<TgdbData>(gds);
  const int64_t dataSize = static_cast<int64_t>(gdd.size());
  TgdbSystemData sd;
  if (gdd.size() < sizeof sd) {
    problems.push_back("data file shorter than 260 bytes");
  } else {
    std::memcpy(&sd, gdd.data(), sizeof sd);
  }
  std::set<int32_t> ids;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TgdbData& d = entries[i];
    const std::string at = "entry " + std::to_string(i + 1) + " (id " + std::to_string(d.ItemId) + "): ";
    if (!ids.insert(d.ItemId).second) problems.push_back(at + "identifier used twice");
    if (gdd.size() >= sizeof sd && d.ItemId > sd.HighestID) {
      problems.push_back(at + "identifier above the highest one handed out");
    }
    if (d.ItemKind > gitUndefined) problems.push_back(at + "unknown kind");
    int64_t bytes = -2;
    if (d.ItemKind == gitBLOB) {
      bytes = d.Size < 0 ? -1 : 1024 + int64_t(d.Size);
    } else if (IsPolygonKind(d.ItemKind) && d.BlobOffset >= 0) {
      bytes = d.NumPoints < 0 ? -1 : 8 * int64_t(d.NumPoints);
    }
    if (bytes != -2 && (bytes < 0 || d.BlobOffset < 260 || d.BlobOffset + bytes > dataSize)) {
      problems.push_back(at + "block lies outside the data file");
    }
    if (problems.size() > 50) break;
  }
  CheckIndex<TIxItemIDRec>(shown + ".zylgi0", ixb[0], entries,
                           [](const auto& r) {
                             if constexpr (std::is_same_v<std::decay_t<decltype(r)>, TgdbData>) {
                               return r.ItemId;
                             } else {
                               return r.ItemID;
                             }
                           },
                           problems);
  for (int k = 1; k <= 4; ++k) {
    CheckIndex<TIxLLRec>(shown + ".zylgi" + std::to_string(k), ixb[k], entries,
                         [k](const auto& r) {
                           if constexpr (std::is_same_v<std::decay_t<decltype(r)>, TgdbData>) {
                             return Field(r, k);
                           } else {
                             return r.LLValue;
                           }
                         },
                         problems);
  }
  for (const std::string& p : problems) io.err << "zylgeo db check: " << p << '\n';
  if (!problems.empty()) {
    io.out << shown << ": damaged (" << problems.size() << " problems)\n";
    return kExitFailure;
  }
  io.out << shown << ": ok, " << entries.size() << " entries\n";
  return kExitOk;
}

}  // namespace zyl::cli::db
