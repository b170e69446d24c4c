// zylgeo db check: verifies a database's seven files as they are on disk,
// without opening it through TGeoDB (which would repair stale indexes).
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

// Reads the whole file into Bytes; it returns false only when the file cannot be opened or the
// read fails hard, so an empty file gives true with no bytes.
bool ReadFile(const String& Name, std::vector<uint8_t>& Bytes) {
  std::ifstream f(ToPath(Name), std::ios::binary);
  if (!f) return false;
  Bytes.assign(std::istreambuf_iterator<char>(f), {});
  return !f.bad();
}

template <class T>
std::vector<T> AsRecords(const std::vector<uint8_t>& Bytes) {
  // Only whole records are kept, and trailing bytes shorter than one T are dropped, so a torn tail
  // must be reported by the caller; memcpy copies from the byte buffer without needing it aligned
  // for T.
  std::vector<T> v(Bytes.size() / sizeof(T));
  if (!v.empty()) std::memcpy(v.data(), Bytes.data(), v.size() * sizeof(T));
  return v;
}

// Problems of one index file against the entries.
template <class Rec>
void CheckIndex(const std::string& File, const std::vector<uint8_t>& Bytes,
                const std::vector<TgdbData>& Entries, int K, std::vector<std::string>& Out) {
  // A torn tail is reported, and the whole records before it are still checked against the
  // entries.
  if (Bytes.size() % sizeof(Rec) != 0) Out.push_back(File + ": torn record at the end");
  const std::string problem = IndexProblem(Entries, K, AsRecords<Rec>(Bytes));
  if (!problem.empty()) Out.push_back(File + ": " + problem);
}

}  // namespace

// Collects every problem it finds instead of stopping at the first; only an unreadable entry file
// ends the check at once, because every later test depends on the entries.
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
    // Builds the names .zylgi0 to .zylgi4; index 0 holds TIxItemIDRec records and indexes 1 to 4
    // hold TIxLLRec records, as the checks below read them.
    const String name = base + u".zylgi" + char16_t(u'0' + k);
    if (!ReadFile(name, ixb[k])) problems.push_back(StringToUtf8(name) + ": missing or unreadable");
  }
  if (FileExists(base + u".zylgcm") || FileExists(base + u".zylgdd.tmp")) {
    problems.push_back("an interrupted compaction is pending (the next opening resolves it)");
  }
  // The journal of an entry written over another: a whole one is redone by
  // the next opening (the entry file may hold a torn record until then), a
  // partial one is dropped.
  const int64_t journal = FileSize(base + u".zylgjn");
  // A journal of exactly 8 + sizeof(TgdbData) bytes counts as whole, any other size of zero or
  // more counts as partial, and a negative size is taken as no journal.
  if (journal == int64_t{8 + sizeof(TgdbData)}) {
    problems.push_back("an interrupted entry write is pending (the next opening redoes it)");
  } else if (journal >= 0) {
    problems.push_back("a partial entry journal is left (the next opening drops it)");
  }
  if (gds.size() % sizeof(TgdbData) != 0) problems.push_back("entry file: torn record at the end");
  const std::vector<TgdbData> entries = AsRecords<TgdbData>(gds);
  const int64_t dataSize = static_cast<int64_t>(gdd.size());
  TgdbSystemData sd;
  // sd is filled only when the data file holds at least a whole TgdbSystemData, so every later use
  // of sd repeats this size test.
  if (gdd.size() < sizeof sd) {
    problems.push_back("data file shorter than 260 bytes");
  } else {
    std::memcpy(&sd, gdd.data(), sizeof sd);
  }
  std::set<int32_t> ids;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TgdbData& d = entries[i];
    const std::string at =
        "entry " + std::to_string(i + 1) + " (id " + std::to_string(d.ItemId) + "): ";
    if (!ids.insert(d.ItemId).second) problems.push_back(at + "identifier used twice");
    if (gdd.size() >= sizeof sd && d.ItemId > sd.HighestID) {
      problems.push_back(at + "identifier above the highest one handed out");
    }
    if (d.ItemKind > gitUndefined) problems.push_back(at + "unknown kind");
    const int64_t bytes = BlockBytes(d);
    // A block must begin at or after byte 260, past the system data, and end within the data file;
    // a negative BlockBytes counts as out of bounds.
    if (HasBlock(d) && (bytes < 0 || d.BlobOffset < 260 || d.BlobOffset + bytes > dataSize)) {
      problems.push_back(at + "block lies outside the data file");
    }
    // The entry scan stops once more than 50 problems are found, which bounds the output; the
    // index checks below still run.
    if (problems.size() > 50) break;
  }
  CheckIndex<TIxItemIDRec>(shown + ".zylgi0", ixb[0], entries, 0, problems);
  for (int k = 1; k <= 4; ++k) {
    CheckIndex<TIxLLRec>(shown + ".zylgi" + std::to_string(k), ixb[k], entries, k, problems);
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
