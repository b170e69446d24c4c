// Adding, replacing, updating and deleting entries: record bytes, boxes,
// names, progress, identifiers, renumbering, and recovery of interrupted
// deletions and overwrites.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "geodb/zyl_geodb.h"
#include "geodb/zyl_geodb_detail.h"
#include "platform/rtl/zyl_files.h"
#include "tests/geodb/geodb_test_util.h"

namespace zyl::testing {
namespace {

using EntryTest = GeoDBTest;

// Adds a town at the given latitude and longitude, with every other value 0, and returns its entry
// number.
int32_t AddTownAt(TGeoDB& Db, const String& Name, float Lat, float Lon) {
  return Db.AddTown(Name, 0, 0, {Lat, Lon}, 0, 0, 0);
}

TEST_F(EntryTest, FirstTownRecordBytes) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("t"));
  EXPECT_EQ(db.AddTown(u"Abc", 2.5, -7, {47.5f, -15.25f}, 100.0f, 9, 0x11223344), 1);
  // The record file holds exactly one 120-byte record per entry.
  const std::vector<uint8_t> r = Bytes("t.zylgds");
  ASSERT_EQ(r.size(), 120u);
  // The readers use memcpy, so fields at any offset are read without alignment concerns.
  auto i32 = [&](int off) {
    int32_t v;
    std::memcpy(&v, &r[off], 4);
    return v;
  };
  auto f32 = [&](int off) {
    float v;
    std::memcpy(&v, &r[off], 4);
    return v;
  };
  double date;
  std::memcpy(&date, &r[80], 8);
  EXPECT_EQ(i32(0), 1);  // ItemId
  EXPECT_EQ(r[4], 3);    // name length
  EXPECT_EQ(std::string(&r[5], &r[8]), "Abc");
  // The name field holds 59 bytes from offset 5 to 63; the 56 bytes after "Abc" are filled with
  // blanks.
  EXPECT_EQ(std::vector<uint8_t>(&r[8], &r[64]), std::vector<uint8_t>(56, ' '));
  EXPECT_EQ(f32(64), 100.0f);      // Altitude
  EXPECT_EQ(r[68], 9);             // ClassFlag
  EXPECT_EQ(i32(72), 0x11223344);  // Tag
  // -1 marks a record with no block in the data file, which holds for a town.
  EXPECT_EQ(i32(76), -1);          // BlobOffset
  EXPECT_EQ(date, 2.5);
  EXPECT_EQ(i32(88), -7);  // StateFlag
  // A town's box collapses to its location: the low and high latitude are both 47.5, and both
  // longitudes are -15.25.
  EXPECT_EQ(f32(92), 47.5f);
  EXPECT_EQ(f32(96), 47.5f);
  EXPECT_EQ(f32(100), -15.25f);
  EXPECT_EQ(f32(104), -15.25f);
  EXPECT_EQ(r[108], gitTown);
  // Adding the entry also writes the new HighestID into the system information on file.
  EXPECT_EQ(ReadSystemInformation(Path("t")).HighestID, 1);
}

TEST_F(EntryTest, PolygonBoxesAreComputedFromThePoints) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("p"));
  // Points are latitude, longitude pairs, so the box is latitude 10..12 and longitude 18..20.
  const TgdbPolygon pts = Points({{10, 20}, {12, 18}});
  struct Case {
    int32_t entry;
    TgdbItem kind;
    bool closed;
  } cases[] = {
      {db.AddRiver(u"r", pts, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitRiver, false},
      {db.AddLake(u"l", pts, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitLake, true},
      {db.AddRoad(u"o", pts, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitRoad, false},
      {db.AddRoute(u"u", pts, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitRoute, false},
      {db.AddBorder(u"b", pts, true, 0, 0, 0, 0, 0, 0, 0, 0, 0), gitBorder, true},
      {db.AddCity(u"c", pts, false, 0, 0, 5, 5, 5, 5, 0, 0, 0), gitCity, false},
  };
  // Blocks start at 260, after the system data, and each two-point block takes 16 bytes, two pairs
  // of 4-byte floats.
  int64_t offset = 260;
  for (const Case& c : cases) {
    const TgdbData d = db.Data(c.entry);
    EXPECT_EQ(d.ItemKind, c.kind);
    EXPECT_EQ(d.LatLow, 10);
    EXPECT_EQ(d.LatHigh, 12);
    EXPECT_EQ(d.LongLow, 18);
    EXPECT_EQ(d.LongHigh, 20);
    // Lakes are always closed; for borders and cities the closed flag is the argument given. The
    // city's four 5 arguments do not change its box.
    EXPECT_EQ(d.Closed != 0, c.closed);
    EXPECT_EQ(d.NumPoints, 2);
    EXPECT_EQ(d.BlobOffset, offset);
    offset += 16;
  }
  // The data file ends right after the sixth block: 260 + 6 × 16 = 356.
  EXPECT_EQ(Size("p.zylgdd"), offset);
  // The block holds latitude, longitude pairs as 32-bit floats.
  const std::vector<uint8_t> gdd = Bytes("p.zylgdd");
  float p[4];
  std::memcpy(p, &gdd[260], 16);
  EXPECT_EQ(p[0], 10);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 12);
  EXPECT_EQ(p[3], 18);
}

TEST_F(EntryTest, PolygonWithoutPointsGetsAnEmptyBox) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("p"));
  // The town before the river stores no block, so the river's offset is still 260.
  db.AddTown(u"x", 0, 0, {}, 0, 0, 0);
  const int32_t e = db.AddRiver(u"r", {}, 0, 0, 1, 2, 3, 4, 0, 0, 0);
  const TgdbData d = db.Data(e);
  EXPECT_EQ(d.NumPoints, 0);
  EXPECT_EQ(d.BlobOffset, 260);
  // With no points the box stays inverted (low 90 and high -90, low 180 and high -180), so no
  // point can fall inside it. The river's arguments 1, 2, 3 and 4 do not set it.
  EXPECT_EQ(d.LatLow, 90);
  EXPECT_EQ(d.LatHigh, -90);
  EXPECT_EQ(d.LongLow, 180);
  EXPECT_EQ(d.LongHigh, -180);
  // out starts with one point so that the test can show RetrievePolygon empties it.
  TgdbPolygon out = Points({{1, 1}});
  EXPECT_TRUE(db.RetrievePolygon(e, out));
  EXPECT_TRUE(out.empty());
}

TEST_F(EntryTest, ProgressOfAnAdd) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("g"));
  ProgressLog log;
  log.Attach(db);
  db.AddRiver(u"r", Points({{1, 1}, {2, 2}, {3, 3}, {4, 4}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // Four points give one step of 25 per point after two leading zeros.
  EXPECT_EQ(log.values, (std::vector<int32_t>{0, 0, 25, 50, 75, 100}));
  log.values.clear();
  db.AddTown(u"t", 0, 0, {}, 0, 0, 0);
  EXPECT_EQ(log.values, (std::vector<int32_t>{0, 100}));
  log.values.clear();
  // With progress switched off neither adding nor deleting reports anything.
  db.SetOnPercDoneEnabled(false);
  db.AddTown(u"t", 0, 0, {}, 0, 0, 0);
  db.DeleteData(1);
  EXPECT_TRUE(log.values.empty());
}

TEST_F(EntryTest, NamesAreCutAndBlankFilled) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("n"));
  const String seventy(70, u'n');
  db.AddTown(seventy, 0, 0, {}, 0, 0, 0);
  db.AddTown(u"abc", 0, 0, {}, 0, 0, 0);
  // A 70-character name is cut to the 59 characters the field holds.
  EXPECT_EQ(db.Data(1).Name.ToString(), seventy.substr(0, 59));
  const TgdbData d = db.Data(2);
  EXPECT_EQ(d.Name.Len, 3);
  EXPECT_EQ(std::string(d.Name.Data + 3, 56), std::string(56, ' '));
}

TEST_F(EntryTest, DeletingMovesTheLastEntryIntoTheGap) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("d"));
  for (int i = 1; i <= 5; ++i) {
    // Rivers named b to f get identifiers 1 to 5, each with one point.
    db.AddRiver(String(1, char16_t(u'a' + i)), Points({{float(i), 0}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  const int64_t gdd = Size("d.zylgdd");
  db.DeleteData(2);
  EXPECT_EQ(db.NumEntries(), 4);
  // Deleting entry 2 moves the last entry, identifier 5, into slot 2, so entry numbers stay dense.
  EXPECT_EQ(db.SearchForItemID(5), 2);
  EXPECT_EQ(db.SearchForItemID(2), 0);
  EXPECT_EQ(db.Data(2).ItemId, 5);
  EXPECT_EQ(Size("d.zylgds"), 4 * 120);
  // The record file shrinks by one record, but the data file keeps its size, including the deleted
  // entry's block.
  EXPECT_EQ(Size("d.zylgdd"), gdd);
  EXPECT_TRUE(IndexesConsistent(db));
  EXPECT_TRUE(IndexFilesConsistent(Native("d")));
  db.DeleteData(4);  // the last one: nothing renumbered
  EXPECT_EQ(db.NumEntries(), 3);
  EXPECT_EQ(db.SearchForItemID(3), 3);
  EXPECT_EQ(Size("d.zylgds"), 3 * 120);
  // Entry numbers 0, 4 (now past the end) and -1 are ignored without any change.
  for (int32_t bad : {0, 4, -1}) db.DeleteData(bad);
  EXPECT_EQ(db.NumEntries(), 3);
  // Identifiers are never reused.
  db.DeleteData(db.SearchForItemID(5));
  // HighestID stays 5 after identifier 5 is deleted, so the new town gets 6.
  EXPECT_EQ(db.Data(db.AddTown(u"n", 0, 0, {}, 0, 0, 0)).ItemId, 6);
  EXPECT_TRUE(IndexFilesConsistent(Native("d")));
}

TEST_F(EntryTest, ReplacingKeepsIdentifierAndNumber) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("r"));
  AddTownAt(db, u"a", 1, 1);
  AddTownAt(db, u"b", 2, 2);
  const int64_t gdd = Size("r.zylgdd");
  ProgressLog log;
  log.Attach(db);
  db.ReplaceRiver(1, u"river", Points({{5, 6}, {7, 8}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // For two points the progress values are 0, 0, 50 and 100.
  EXPECT_EQ(log.values, (std::vector<int32_t>{0, 0, 50, 100}));
  const TgdbData d = db.Data(1);
  EXPECT_EQ(d.ItemId, 1);
  EXPECT_EQ(d.ItemKind, gitRiver);
  // The river's block is added at the old end of the data file, so the offset equals the size
  // before.
  EXPECT_EQ(d.BlobOffset, gdd);
  EXPECT_EQ(Size("r.zylgdd"), gdd + 16);
  EXPECT_EQ(Size("r.zylgds"), 240);
  EXPECT_EQ(db.HighestID(), 2);
  EXPECT_TRUE(IndexFilesConsistent(Native("r")));
  log.values.clear();
  // Out-of-range entry numbers change nothing and report no progress.
  for (int32_t bad : {0, 3}) db.ReplaceTown(bad, u"x", 0, 0, {}, 0, 0, 0);
  EXPECT_TRUE(log.values.empty());
  EXPECT_EQ(db.Data(2).Name.ToString(), u"b");
  // Back to a town: its box is the location again.
  db.ReplaceTown(1, u"t", 0, 0, {3, 4}, 0, 0, 0);
  EXPECT_EQ(db.Data(1).LatHigh, 3);
  EXPECT_EQ(db.Data(1).LongLow, 4);
  EXPECT_TRUE(IndexesConsistent(db));
}

TEST_F(EntryTest, LazyWriteLeavesIndexFilesAlone) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("z"));
  db.SetLazyWrite(true);
  AddTownAt(db, u"a", 1, 1);
  // In lazy mode the record and HighestID still reach the files at once, while the five index
  // files zylgi0 to zylgi4 stay empty.
  EXPECT_EQ(Size("z.zylgds"), 120);
  EXPECT_EQ(ReadSystemInformation(Path("z")).HighestID, 1);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(Size("z.zylgi" + std::to_string(k)), 0);
}

TEST_F(EntryTest, UpdateBasicDataKeepsTheBlock) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("u"));
  db.AddLake(u"lake", Points({{1, 2}, {3, 4}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  AddTownAt(db, u"town", 5, 5);
  // Besides the name and tag, the copy has its identifier, offset, point count and box changed, to
  // show which fields UpdateBasicData ignores.
  TgdbData upd = db.Data(1);
  upd.Name = u"renamed";
  upd.ItemId = 99;
  upd.BlobOffset = 12345;
  upd.NumPoints = 7;
  upd.LatLow = -50;
  upd.Tag = 42;
  db.UpdateBasicData(1, upd);
  TgdbData d = db.Data(1);
  EXPECT_EQ(d.Name.ToString(), u"renamed");
  EXPECT_EQ(d.Tag, 42);
  EXPECT_EQ(d.ItemId, 1);
  // The lake keeps identifier 1, block offset 260, 2 points and the box computed from its points.
  EXPECT_EQ(d.BlobOffset, 260);
  EXPECT_EQ(d.NumPoints, 2);
  EXPECT_EQ(d.LatLow, 1);
  upd = db.Data(2);
  upd.LatLow = upd.LatHigh = -8;
  db.UpdateBasicData(2, upd);
  // A town's box is taken from the update, and the indexes are sorted again: -8 is now the lowest
  // LatLow, so position 1 of that index points to entry 2.
  EXPECT_EQ(db.GetClosestLatLowIx(-8), 1);
  EXPECT_EQ(db.IxLatLow(1).index, 2);
  EXPECT_TRUE(IndexFilesConsistent(Native("u")));
  // Opening again reads the name back from the files, not from memory.
  db.SetDBName(Path("u"));
  EXPECT_EQ(db.Data(1).Name.ToString(), u"renamed");
}

TEST_F(EntryTest, InterruptedDeletionIsCompletedAtOpening) {
  {
    TGeoDB db(nullptr);
    db.SetDBName(Path("i"));
    for (int i = 0; i < 4; ++i) AddTownAt(db, u"t", float(i), 0);
  }
  // A deletion of entry 2 that copied the last record but died before cutting.
  std::vector<uint8_t> gds = Bytes("i.zylgds");
  // Record 4 (bytes 360 to 480) is copied over record 2, but the file keeps all 480 bytes, so the
  // last record appears twice.
  std::copy(gds.begin() + 360, gds.end(), gds.begin() + 120);
  WriteBytes("i.zylgds", gds);
  TGeoDB db(nullptr);
  db.SetDBName(Path("i"));
  EXPECT_EQ(db.NumEntries(), 3);
  // The next opening finds the duplicate and cuts the file to three records.
  EXPECT_EQ(Size("i.zylgds"), 360);
  EXPECT_EQ(db.SearchForItemID(4), 2);
  EXPECT_EQ(db.SearchForItemID(2), 0);
  EXPECT_TRUE(IndexFilesConsistent(Native("i")));
}

// A crash can tear a record written over another (the write stops at a page
// boundary of the file): the journal written before it lets the next opening
// redo the write; a journal that is not whole never had its write begun.
TEST_F(EntryTest, TornOverwritesAreRedoneFromTheJournal) {
  TgdbData last;
  {
    TGeoDB db(nullptr);
    db.SetDBName(Path("j"));
    for (int i = 0; i < 4; ++i) AddTownAt(db, u"t", float(i), 0);
    last = db.Data(4);
  }
  // Deleting entry 2: journal written, then only the first 64 bytes of the
  // last record reached slot 2 before the crash.
  geodb_detail::WriteEntryJournal(Path("j"), 2, last, 3);
  std::vector<uint8_t> gds = Bytes("j.zylgds");
  // Bytes 360 to 424 are the first 64 bytes of record 4.
  std::copy(gds.begin() + 360, gds.begin() + 424, gds.begin() + 120);
  WriteBytes("j.zylgds", gds);
  {
    TGeoDB db(nullptr);
    db.SetDBName(Path("j"));
    EXPECT_EQ(db.NumEntries(), 3);
    EXPECT_EQ(Size("j.zylgds"), 360);
    const TgdbData moved = db.Data(2);
    // The moved record is restored byte for byte from the journal.
    EXPECT_EQ(std::memcmp(&moved, &last, sizeof last), 0);
    EXPECT_EQ(db.SearchForItemID(2), 0);
    EXPECT_TRUE(IndexFilesConsistent(Native("j")));
  }
  // After the redo the journal file is gone.
  EXPECT_FALSE(std::filesystem::exists(Native("j.zylgjn")));

  // A damaged journal is dropped and changes nothing.
  WriteBytes("j.zylgjn", std::vector<uint8_t>(20, 1));
  const std::vector<uint8_t> before = Bytes("j.zylgds");
  TGeoDB db(nullptr);
  db.SetDBName(Path("j"));
  EXPECT_EQ(db.NumEntries(), 3);
  EXPECT_EQ(Bytes("j.zylgds"), before);
  EXPECT_FALSE(std::filesystem::exists(Native("j.zylgjn")));
}

TEST_F(EntryTest, IdentifiersStayAheadOfALaggingSystemData) {
  {
    TGeoDB db(nullptr);
    db.SetDBName(Path("h"));
    for (int i = 0; i < 3; ++i) AddTownAt(db, u"t", 0, 0);
  }
  std::vector<uint8_t> gdd = Bytes("h.zylgdd");
  // Opening takes the highest identifier found in the entries (3) over the stored value, so the
  // next add gets 4.
  gdd[0] = 1;  // HighestID 1 although identifier 3 exists
  WriteBytes("h.zylgdd", gdd);
  TGeoDB db(nullptr);
  db.SetDBName(Path("h"));
  EXPECT_EQ(db.Data(AddTownAt(db, u"n", 0, 0)).ItemId, 4);
}

TEST_F(EntryTest, TheLastIdentifierEndsAdding) {
  {
    TGeoDB db(nullptr);
    db.SetDBName(Path("m"));
  }
  std::vector<uint8_t> gdd = Bytes("m.zylgdd");
  const int32_t last = INT32_MAX - 1;
  // HighestID becomes INT32_MAX - 1, so exactly one more identifier is left.
  std::memcpy(gdd.data(), &last, 4);
  WriteBytes("m.zylgdd", gdd);
  TGeoDB db(nullptr);
  db.SetDBName(Path("m"));
  EXPECT_EQ(db.Data(AddTownAt(db, u"a", 0, 0)).ItemId, INT32_MAX);
  // When no identifier is left, the add throws and changes neither the entry count nor HighestID.
  EXPECT_THROW(AddTownAt(db, u"b", 0, 0), EZYLGeoDBError);
  EXPECT_EQ(db.NumEntries(), 1);
  EXPECT_EQ(db.HighestID(), INT32_MAX);
}

TEST_F(EntryTest, BlocksBeyondTwoGigabytesAreRefused) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("big"));
  // The data file is grown to INT32_MAX - 8 bytes, so new blocks start there.
  SetFileSize(Path("big.zylgdd"), int64_t(INT32_MAX) - 8);  // sparse
  // A two-point block of 16 bytes would end past INT32_MAX, so the add throws and stores no entry.
  EXPECT_THROW(db.AddRiver(u"r", Points({{1, 1}, {2, 2}}), 0, 0, 0, 0, 0, 0, 0, 0, 0),
               EZYLGeoDBError);
  EXPECT_EQ(db.NumEntries(), 0);
  // A one-point block of 8 bytes ends exactly at INT32_MAX and is accepted.
  EXPECT_EQ(db.AddRiver(u"r", Points({{1, 1}}), 0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(db.Data(1).BlobOffset, INT32_MAX - 8);
}

TEST_F(EntryTest, RecordHelpers) {
  TgdbData d;
  d.NumPoints = 17;
  d.ItemKind = gitLake;
  d.Closed = 1;
  d.BlobOffset = 5;
  d.LatLow = 3;
  d.LongLow = 4;
  // ExtractLocation returns the low latitude and low longitude of the box.
  EXPECT_EQ(ExtractLocation(d), (TSCoords{3, 4}));
  ClearGdbData(d);
  // ClearGdbData leaves NumPoints as it was; it resets the kind, the closed flag, the offset, the
  // box and the name, and sets the date to a value above 40000.
  EXPECT_EQ(d.NumPoints, 17);
  EXPECT_EQ(d.ItemKind, gitUndefined);
  EXPECT_EQ(d.Closed, 0);
  EXPECT_EQ(d.BlobOffset, -1);
  EXPECT_EQ(d.LatLow, 0);
  EXPECT_EQ(d.Name.Len, 0);
  EXPECT_EQ(std::string(d.Name.Data, 59), std::string(59, ' '));
  EXPECT_GT(d.Date, 40000);
  // GDB_ITEMNAMES is indexed by item kind.
  EXPECT_EQ(GDB_ITEMNAMES[gitBLOB], u"BLOB");
  EXPECT_EQ(GDB_ITEMNAMES[gitUndefined], u"Undefined");
}

}  // namespace
}  // namespace zyl::testing
