// TGeoDB against SQLite on the same data, in one binary: opening a database
// of N towns (default 1,000,000; ZYL_BENCH_ENTRIES overrides), identifier and
// closest-position look-ups, bounding-box queries (four coordinate indexes
// against an R*Tree), adding 100,000 towns with LazyWrite on (ZYL_BENCH_ADDS
// overrides the count), and reading 1,000 polygons of 1,000 points and 1,000
// BLOBs of 64 KiB. The SQLite database has the same fields, an INTEGER
// PRIMARY KEY on the identifier and an R*Tree on the box, filled in one
// transaction; synchronous=OFF on both sides' terms (neither flushes to the
// disk); a further case adds 2,000 towns with every add synced
// (ZYL_BENCH_SYNCED_ADDS overrides), reported per add. Files go to
// ZYL_BENCH_DIR (default: the system's temporary folder). A summary prints
// the ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "geodb/zyl_geodb.h"
#include "platform/rtl/zyl_encoding.h"

namespace {

using namespace zyl;
namespace fs = std::filesystem;

// Read again at each call; BigSet stores the value once in n so that all benchmarks agree on it.
std::size_t Entries() { return zylbench::EnvCount("ZYL_BENCH_ENTRIES", 1000000); }

// The directory name carries the process id, so concurrent runs never share files; it is created
// once here, and main deletes it with remove_all at the end.
fs::path Dir() {
  static const fs::path dir = [] {
    const char* d = std::getenv("ZYL_BENCH_DIR");
    fs::path p = (d ? fs::path(d) : fs::temp_directory_path()) /
                 ("zylgeo_bench_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return dir;
}

// The seven files that make up one TGeoDB base name. BM_Open_ReadFiles reads all of them, and the
// add benchmarks delete all of them before rebuilding.
const char* const kExtensions[7] = {".zylgds", ".zylgdd", ".zylgi0", ".zylgi1",
                                    ".zylgi2", ".zylgi3", ".zylgi4"};

// Joins Name onto the benchmark directory and converts it through UTF-8 into the library's String
// type.
String Base(const std::string& Name) { return Utf8ToString((Dir() / Name).string()); }

// SQLITE_DONE and SQLITE_ROW are normal results of sqlite3_step and count as success; any other
// code prints SQLite's message and ends the whole process.
void Check(int Rc, sqlite3* Db, const char* What) {
  if (Rc != SQLITE_OK && Rc != SQLITE_DONE && Rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", What, sqlite3_errmsg(Db));
    std::exit(1);
  }
}

void Exec(sqlite3* Db, const char* Sql) {
  Check(sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr), Db, Sql);
}

// Each town is a point, since its low and high bounds are equal; its place comes from Rng, so the
// same seed always yields the same towns.
TgdbData TownRecord(int32_t Id, std::mt19937& Rng) {
  std::uniform_real_distribution<float> lat(-80, 80), lon(-180, 180);
  TgdbData d;
  d.ItemId = Id;
  d.Name = Utf8ToString("town" + std::to_string(Id));
  // Fills the bytes of the Name buffer after its length with spaces, up to the end of the buffer.
  std::memset(d.Name.Data + d.Name.Len, ' ', sizeof d.Name.Data - d.Name.Len);
  d.ItemKind = gitTown;
  d.LatLow = d.LatHigh = lat(Rng);
  d.LongLow = d.LongHigh = lon(Rng);
  d.Date = 45000;
  return d;
}

// The entries table has 16 columns, matching the 16 placeholders in SqlInserter. CREATE TABLE
// fails if the file already holds the table, so callers start from a new file.
const char* kSchema =
    "PRAGMA synchronous=OFF;"
    "CREATE TABLE entries(id INTEGER PRIMARY KEY, name TEXT, altitude REAL, class INT, tag INT,"
    " bloboffset INT, date REAL, state INT, latlow REAL, lathigh REAL, longlow REAL,"
    " longhigh REAL, kind INT, numpoints INT, closed INT, data BLOB);"
    "CREATE VIRTUAL TABLE box USING rtree(id, minlat, maxlat, minlon, maxlon);";

// Binds the four box values to the parameters First .. First + 3.
void BindBox(sqlite3_stmt* St, int First, const TgdbData& d) {
  // The order latlow, lathigh, longlow, longhigh fits both entries columns 9..12 and the rtree
  // columns minlat, maxlat, minlon, maxlon.
  const float box[4] = {d.LatLow, d.LatHigh, d.LongLow, d.LongHigh};
  for (int i = 0; i < 4; ++i) sqlite3_bind_double(St, First + i, box[i]);
}

// Inserts one entry (and its box) with prepared statements.
struct SqlInserter {
  sqlite3* db;
  sqlite3_stmt* row = nullptr;
  sqlite3_stmt* box = nullptr;
  // Both statements are prepared once and reused for every Add; a failed prepare ends the process
  // through Check.
  explicit SqlInserter(sqlite3* Db) : db(Db) {
    Check(sqlite3_prepare_v2(db, "INSERT INTO entries VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1,
                             &row, nullptr),
          db, "prepare");
    Check(sqlite3_prepare_v2(db, "INSERT INTO box VALUES(?,?,?,?,?)", -1, &box, nullptr), db,
          "prepare");
  }
  ~SqlInserter() {
    sqlite3_finalize(row);
    sqlite3_finalize(box);
  }
  // Each statement is bound, stepped and then reset, because a statement must be reset before it
  // can run again. All 16 row parameters are rebound on each call, so no value carries over from
  // the previous entry.
  void Add(const TgdbData& d, const void* Blob, int BlobSize) {
    sqlite3_bind_int(row, 1, d.ItemId);
    // SQLITE_TRANSIENT makes SQLite copy the name before the call returns.
    sqlite3_bind_text(row, 2, d.Name.Data, int(d.Name.Length()), SQLITE_TRANSIENT);
    sqlite3_bind_double(row, 3, d.Altitude);
    sqlite3_bind_int(row, 4, d.ClassFlag);
    sqlite3_bind_int(row, 5, d.Tag);
    sqlite3_bind_int(row, 6, d.BlobOffset);
    sqlite3_bind_double(row, 7, d.Date);
    sqlite3_bind_int(row, 8, d.StateFlag);
    BindBox(row, 9, d);
    sqlite3_bind_int(row, 13, d.ItemKind);
    sqlite3_bind_int(row, 14, d.NumPoints);
    sqlite3_bind_int(row, 15, d.Closed);
    // SQLITE_STATIC makes SQLite read the caller's buffer without copying, so Blob must stay valid
    // while the row is stepped. Towns pass nullptr and get a NULL data column.
    if (Blob) {
      sqlite3_bind_blob(row, 16, Blob, BlobSize, SQLITE_STATIC);
    } else {
      sqlite3_bind_null(row, 16);
    }
    Check(sqlite3_step(row), db, "insert");
    sqlite3_reset(row);
    // The box row uses the same id, which ties each rtree entry to its row in entries.
    sqlite3_bind_int(box, 1, d.ItemId);
    BindBox(box, 2, d);
    Check(sqlite3_step(box), db, "insert box");
    sqlite3_reset(box);
  }
};

// Creates the SQLite database Name holding Towns, filled in one transaction.
void FillSqlite(const std::string& Name, const std::vector<TgdbData>& Towns) {
  sqlite3* db = nullptr;
  sqlite3_open(Name.c_str(), &db);
  Exec(db, kSchema);
  Exec(db, "BEGIN");
  {
    SqlInserter ins(db);
    for (const TgdbData& d : Towns) ins.Add(d, nullptr, 0);
  }
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

// The two databases of N towns, built once.
struct BigSet {
  // Members are initialised in declaration order, so n is set before the constructor fills towns.
  std::size_t n = Entries();
  String base = Base("big");
  std::string sqlite = (Dir() / "big.sqlite").string();
  std::vector<TgdbData> towns;

  // Towns get ids 1..n from seed 1. The raw records are written byte for byte as the .zylgds file,
  // indexed by opening them with TGeoDB, and then loaded into SQLite, so both sides hold the same
  // records.
  BigSet() {
    std::mt19937 rng(1);
    for (std::size_t i = 0; i < n; ++i) towns.push_back(TownRecord(int32_t(i + 1), rng));
    {
      // The stream closes at the end of this scope, so the file is complete before TGeoDB reads
      // it.
      std::ofstream f(StringToUtf8(base) + ".zylgds", std::ios::binary);
      f.write(reinterpret_cast<const char*>(towns.data()), std::streamsize(n * sizeof(TgdbData)));
    }
    {
      TGeoDB db(nullptr);
      db.SetDBName(base);  // builds and writes the five indexes once
    }
    FillSqlite(sqlite, towns);
  }
};

// Built on first use; main calls it before any benchmark runs, so the build is never timed.
BigSet& Big() {
  static BigSet set;
  return set;
}

// Holds the id, the name and the ten numeric columns (altitude through longhigh) of
// BM_Open_SQLite's SELECT.
struct Row {
  int64_t id;
  std::string name;
  double v[10];
};

// Baseline for opening: only the cost of reading all seven files into memory.
void BM_Open_ReadFiles(benchmark::State& state) {
  const std::string b = StringToUtf8(Big().base);
  for (auto _ : state) {
    std::size_t total = 0;
    for (const char* ext : kExtensions) {
      std::ifstream f(b + ext, std::ios::binary);
      std::vector<char> bytes(fs::file_size(b + ext));
      f.read(bytes.data(), std::streamsize(bytes.size()));
      total += bytes.size();
    }
    benchmark::DoNotOptimize(total);
  }
}

void BM_Open_zylgeo(benchmark::State& state) {
  for (auto _ : state) {
    TGeoDB db(nullptr);
    db.SetDBName(Big().base);
    benchmark::DoNotOptimize(db.NumEntries());
  }
}

// Opening alone does little in SQLite, so this case also reads every row into memory.
void BM_Open_SQLite(benchmark::State& state) {
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open(Big().sqlite.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id,name,altitude,class,tag,bloboffset,date,state,latlow,lathigh,"
                       "longlow,longhigh FROM entries",
                       -1, &st, nullptr);
    std::vector<Row> rows;
    rows.reserve(Big().n);
    while (sqlite3_step(st) == SQLITE_ROW) {
      Row r;
      r.id = sqlite3_column_int64(st, 0);
      r.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      for (int c = 0; c < 10; ++c) r.v[c] = sqlite3_column_double(st, c + 2);
      rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    benchmark::DoNotOptimize(rows.size());
  }
}

constexpr int kLookups = 100000;

// Ids fall in 1..n: with n = 1,000,000, rng() % n + 1 gives 1..1,000,000. BM_ItemID_SQLite uses
// the same seed, so both sides draw the same id sequence.
void BM_ItemID_zylgeo(benchmark::State& state) {
  TGeoDB db(nullptr);
  db.SetDBName(Big().base);
  std::mt19937 rng(2);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kLookups; ++i) sum += db.SearchForItemID(int32_t(rng() % Big().n) + 1);
    benchmark::DoNotOptimize(sum);
  }
}

// Has no SQLite case of its own; main compares it with BM_ItemID_SQLite.
void BM_Closest_zylgeo(benchmark::State& state) {
  TGeoDB db(nullptr);
  db.SetDBName(Big().base);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> lat(-80, 80);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int i = 0; i < kLookups; ++i) sum += db.GetClosestLatLowIx(lat(rng));
    benchmark::DoNotOptimize(sum);
  }
}

void BM_ItemID_SQLite(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(Big().sqlite.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  // id is an INTEGER PRIMARY KEY, so this looks the row up by its rowid.
  sqlite3_prepare_v2(db, "SELECT latlow FROM entries WHERE id=?", -1, &st, nullptr);
  std::mt19937 rng(2);
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kLookups; ++i) {
      sqlite3_bind_int(st, 1, int(rng() % Big().n) + 1);
      if (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_double(st, 0);
      sqlite3_reset(st);
    }
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

constexpr int kBoxes = 1000;

// kBoxes queries of 1 x 1 degree boxes, at the same places for both sides;
// Query(lat, lon) returns the number of entries found.
template <class Query>
void RunBoxes(benchmark::State& state, Query Q) {
  std::mt19937 rng(4);
  // The upper limits of 79 and 179 keep each box's far edge (a + 1, o + 1) inside the range the
  // towns were drawn from.
  std::uniform_real_distribution<double> lat(-80, 79), lon(-180, 179);
  for (auto _ : state) {
    std::size_t found = 0;
    for (int i = 0; i < kBoxes; ++i) {
      const double a = lat(rng), o = lon(rng);
      found += Q(a, o);
    }
    benchmark::DoNotOptimize(found);
  }
}

void BM_Box_zylgeo(benchmark::State& state) {
  TGeoDB db(nullptr);
  db.SetDBName(Big().base);
  RunBoxes(state, [&](double a, double o) { return db.EntriesInBox(a, a + 1, o, o + 1).size(); });
}

void BM_Box_SQLite(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(Big().sqlite.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  // A stored box overlaps the query when its minimum is at most the query's maximum and its
  // maximum at least the query's minimum. For point towns and a = 10.2, this finds latitudes in
  // [10.2, 11.2].
  sqlite3_prepare_v2(
      db, "SELECT id FROM box WHERE minlat<=?2 AND maxlat>=?1 AND minlon<=?4 AND maxlon>=?3", -1,
      &st, nullptr);
  RunBoxes(state, [&](double a, double o) {
    sqlite3_bind_double(st, 1, a);
    sqlite3_bind_double(st, 2, a + 1);
    sqlite3_bind_double(st, 3, o);
    sqlite3_bind_double(st, 4, o + 1);
    // The ids are collected into a vector, as zylgeo's EntriesInBox returns a container, and the
    // count is returned.
    std::vector<int64_t> ids;
    while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
    sqlite3_reset(st);
    return ids.size();
  });
  sqlite3_finalize(st);
  sqlite3_close(db);
}

const int kAdds = static_cast<int>(zylbench::EnvCount("ZYL_BENCH_ADDS", 100000));

// Deleting old files and generating towns are paused out of the timing. The timed part covers
// opening the empty database, every AddTown and SetLazyWrite(false), all before the database
// closes at the end of the iteration.
void BM_AddTowns_zylgeo(benchmark::State& state) {
  std::mt19937 rng(5);
  for (auto _ : state) {
    state.PauseTiming();
    const String base = Base("add");
    for (const char* ext : kExtensions) {
      fs::remove(StringToUtf8(base) + ext);
    }
    std::vector<TgdbData> towns;
    for (int i = 0; i < kAdds; ++i) towns.push_back(TownRecord(i + 1, rng));
    state.ResumeTiming();
    TGeoDB db(nullptr);
    db.SetSyncWrites(false);  // as SQLite with synchronous=OFF
    db.SetLazyWrite(true);
    db.SetDBName(base);
    for (const TgdbData& d : towns) db.AddTown(d.Name, d.Date, 0, ExtractLocation(d), 0, 0, 0);
    db.SetLazyWrite(false);
  }
}

// The cost of durability: every add synced before it returns (SyncWrites on,
// the default), LazyWrite on. No peer: reported per add in the summary.
const int kSyncedAdds = static_cast<int>(zylbench::EnvCount("ZYL_BENCH_SYNCED_ADDS", 2000));

// Differs from BM_AddTowns_zylgeo only in its base name, its count and leaving SyncWrites at its
// setting.
void BM_AddTowns_zylgeo_synced(benchmark::State& state) {
  std::mt19937 rng(5);
  for (auto _ : state) {
    state.PauseTiming();
    const String base = Base("addsynced");
    for (const char* ext : kExtensions) fs::remove(StringToUtf8(base) + ext);
    std::vector<TgdbData> towns;
    for (int i = 0; i < kSyncedAdds; ++i) towns.push_back(TownRecord(i + 1, rng));
    state.ResumeTiming();
    TGeoDB db(nullptr);
    db.SetLazyWrite(true);
    db.SetDBName(base);
    for (const TgdbData& d : towns) db.AddTown(d.Name, d.Date, 0, ExtractLocation(d), 0, 0, 0);
    db.SetLazyWrite(false);
  }
}

void BM_AddTowns_SQLite(benchmark::State& state) {
  std::mt19937 rng(5);
  for (auto _ : state) {
    state.PauseTiming();
    // The old file is removed so that kSchema's CREATE TABLE succeeds; the timed FillSqlite then
    // covers opening, the schema, one transaction and closing.
    const std::string name = (Dir() / "add.sqlite").string();
    fs::remove(name);
    std::vector<TgdbData> towns;
    for (int i = 0; i < kAdds; ++i) towns.push_back(TownRecord(i + 1, rng));
    state.ResumeTiming();
    FillSqlite(name, towns);
  }
}

// 1,000 polygons of 1,000 points and 1,000 BLOBs of 64 KiB in both databases.
struct BlockSet {
  String base = Base("blocks");
  std::string sqlite = (Dir() / "blocks.sqlite").string();
  // Rivers and then BLOBs are added, each mirrored into SQLite with the record TGeoDB holds as
  // entry NumEntries(). The readers assume the rivers are entries 1..1000 and the BLOBs
  // 1001..2000.
  BlockSet() {
    TgdbPolygon poly(1000);
    // Point i is (i/20, i/10), so the last point, i = 999, is (49.95, 99.9).
    for (int i = 0; i < 1000; ++i) poly[std::size_t(i)] = {float(i) / 20, float(i) / 10};
    std::vector<uint8_t> blob(65536, 0x42);
    TGeoDB db(nullptr);
    db.SetSyncWrites(false);  // as SQLite with synchronous=OFF
    db.SetLazyWrite(true);
    db.SetDBName(base);
    sqlite3* s = nullptr;
    sqlite3_open(sqlite.c_str(), &s);
    Exec(s, kSchema);
    Exec(s, "BEGIN");
    SqlInserter ins(s);
    for (int i = 0; i < 1000; ++i) {
      db.AddRiver(u"r", poly, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      // The polygon is stored in SQLite as a BLOB of its raw points: 1000 * sizeof(TSCoords)
      // bytes.
      ins.Add(db.Data(db.NumEntries()), poly.data(), int(poly.size() * sizeof(TSCoords)));
    }
    for (int i = 0; i < 1000; ++i) {
      db.AddBLOB(u"b", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, blob.data(), int32_t(blob.size()));
      ins.Add(db.Data(db.NumEntries()), blob.data(), int(blob.size()));
    }
    Exec(s, "COMMIT");
    sqlite3_close(s);
  }
};

// Built on first use; main builds it before timing starts.
BlockSet& Blocks() {
  static BlockSet set;
  return set;
}

void BM_Polygons_zylgeo(benchmark::State& state) {
  TGeoDB db(nullptr);
  db.SetDBName(Blocks().base);
  for (auto _ : state) {
    TgdbPolygon p;
    std::size_t n = 0;
    // Counts the points read; a failed RetrievePolygon adds 0.
    for (int32_t e = 1; e <= 1000; ++e) n += db.RetrievePolygon(e, p) ? p.size() : 0;
    benchmark::DoNotOptimize(n);
  }
}

void BM_Blobs_zylgeo(benchmark::State& state) {
  TGeoDB db(nullptr);
  db.SetDBName(Blocks().base);
  std::vector<uint8_t> buf(65536);
  for (auto _ : state) {
    TMetaInfo meta;
    std::size_t n = 0;
    // Reads into a 64 KiB buffer and adds up the values RetrieveBLOB returns.
    for (int32_t e = 1001; e <= 2000; ++e) n += db.RetrieveBLOB(e, meta, buf.data(), 65536);
    benchmark::DoNotOptimize(n);
  }
}

// Shared by the polygon range (1..1000) and the BLOB range (1001..2000). Each row is copied into a
// 64 KiB buffer, cut to that size if larger, and its full size is counted.
void ReadSqlBlobs(benchmark::State& state, int First, int Last) {
  sqlite3* db = nullptr;
  sqlite3_open(Blocks().sqlite.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT data FROM entries WHERE id=?", -1, &st, nullptr);
  std::vector<uint8_t> buf(65536);
  for (auto _ : state) {
    std::size_t n = 0;
    for (int id = First; id <= Last; ++id) {
      sqlite3_bind_int(st, 1, id);
      if (sqlite3_step(st) == SQLITE_ROW) {
        const int size = sqlite3_column_bytes(st, 0);
        std::memcpy(buf.data(), sqlite3_column_blob(st, 0), std::size_t(std::min(size, 65536)));
        n += std::size_t(size);
      }
      sqlite3_reset(st);
    }
    benchmark::DoNotOptimize(n);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

void BM_Polygons_SQLite(benchmark::State& state) { ReadSqlBlobs(state, 1, 1000); }
void BM_Blobs_SQLite(benchmark::State& state) { ReadSqlBlobs(state, 1001, 2000); }

// Disk-bound cases use wall time. The add cases run a single iteration because each one builds a
// whole database.
BENCHMARK(BM_Open_ReadFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Open_zylgeo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Open_SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ItemID_zylgeo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Closest_zylgeo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemID_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Box_zylgeo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Box_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddTowns_zylgeo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AddTowns_SQLite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AddTowns_zylgeo_synced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Polygons_zylgeo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Polygons_SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Blobs_zylgeo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Blobs_SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Building both data sets here, before RunSpecifiedBenchmarks, keeps the builds out of every
  // timing.
  std::printf("building %zu-entry databases in %s ...\n", Big().n, Dir().c_str());
  Blocks();
  zylbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  using zylbench::Basis;
  // Converts ns to ms for both sides and skips a pair when either side has no result. The ratio is
  // peer / zylgeo, so 2 ms against 6 ms prints 3.00x.
  auto ratio = [&](const std::string& what, const char* op, const char* ours, const char* peer,
                   const char* peerName) {
    const double o = reporter.NsPerItem(ours, Basis::Wall) / 1e6;
    const double p = reporter.NsPerItem(peer, Basis::Wall) / 1e6;
    if (o <= 0 || p <= 0) return;
    std::printf("  %-34s zylgeo %9.2f ms  %-10s %9.2f ms  ratio %6.2fx\n", what.c_str(), o,
                peerName, p, p / o);
    zylbench::RecordRatio(op, peerName, p / o, Basis::Wall);
  };
  std::printf("\nSummary (wall time; ratio = peer time / zylgeo time, above 1 is faster):\n");
  ratio("open (vs reading the files)", "Open", "BM_Open_zylgeo", "BM_Open_ReadFiles", "read");
  ratio("open and read all rows", "Open", "BM_Open_zylgeo", "BM_Open_SQLite", "SQLite");
  ratio("SearchForItemID x100000", "ItemID", "BM_ItemID_zylgeo", "BM_ItemID_SQLite", "SQLite");
  ratio("GetClosestLatLowIx x100000", "Closest", "BM_Closest_zylgeo", "BM_ItemID_SQLite", "SQLite");
  ratio("box query x1000 (R*Tree)", "Box", "BM_Box_zylgeo", "BM_Box_SQLite", "SQLite");
  ratio("add " + std::to_string(kAdds) + " towns (LazyWrite on)", "AddTowns", "BM_AddTowns_zylgeo",
        "BM_AddTowns_SQLite", "SQLite");
  // Total ns / 1e3 gives microseconds, which is then divided by the number of adds: for example,
  // 4e9 ns / 1e3 / 2000 = 2000 us per add.
  const double synced = reporter.NsPerItem("BM_AddTowns_zylgeo_synced", Basis::Wall);
  if (synced > 0) {
    std::printf("  %-34s zylgeo %9.1f us per add\n",
                ("add " + std::to_string(kSyncedAdds) + " towns synced").c_str(),
                synced / 1e3 / kSyncedAdds);
  }
  ratio("1000 polygons of 1000 points", "Polygons", "BM_Polygons_zylgeo", "BM_Polygons_SQLite",
        "SQLite");
  ratio("1000 BLOBs of 64 KiB", "Blobs", "BM_Blobs_zylgeo", "BM_Blobs_SQLite", "SQLite");
  // Deletes every database file this process created.
  fs::remove_all(Dir());
  return 0;
}
