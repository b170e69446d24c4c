// BLOB entries, polygons read back, metadata, coordinate texts, damaged
// blocks, compaction and the debug dump.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "geodb/zyl_geodb.h"
#include "platform/rtl/zyl_files.h"
#include "support/zyl_math1.h"
#include "tests/geodb/geodb_test_util.h"

namespace zyl::testing {
namespace {

using BlobTest = GeoDBTest;

// Exercises the BLOB entries of TGeoDB in a temporary folder. The tests add BLOBs from a file,
// memory or a stream and read them back to a file, a buffer or a stream. They cover metadata kept
// and updated in place, rejected reads of other kinds, polygon read-back, errors on damaged
// offsets and counts, and compaction by GarbageCollection with its recovery at opening. They also
// cover the debug dump and the hemisphere texts of coordinates. Exact file sizes pin the data file
// layout: 260 bytes before the first block, 1024 bytes of metadata ahead of each BLOB's content,
// and 8 bytes per polygon point.
std::vector<uint8_t> Pattern(std::size_t N) {
  std::vector<uint8_t> v(N);
  // 31 is odd, so i*31+7 taken mod 256 yields all 256 byte values in every run of 256. A block
  // read from an offset shifted by less than 256 bytes therefore differs from the original.
  for (std::size_t i = 0; i < N; ++i) v[i] = static_cast<uint8_t>(i * 31 + 7);
  return v;
}

TMetaInfo SomeMeta() {
  TMetaInfo m;
  m.Keywords = u"k1 k2";
  m.Caption = u"caption";
  m.FilePath = u"/orig/path";
  m.Descriptor = u"desc";
  m.Comment = u"comment";
  return m;
}

bool SameMeta(const TMetaInfo& A, const TMetaInfo& B) {
  return A.Keywords == B.Keywords && A.Caption == B.Caption && A.FilePath == B.FilePath &&
         A.Descriptor == B.Descriptor && A.Comment == B.Comment;
}

TEST_F(BlobTest, FromFile) {
  const std::vector<uint8_t> content = Pattern(20000);
  WriteBytes("photo.jpg", content);
  TGeoDB db(nullptr);
  db.SetDBName(Path("b"));
  ProgressLog log;
  log.Attach(db);
  const int32_t e = db.AddBLOB(Path("photo.jpg"), 0, 1, 2, 3, 4, 5, 6, 7, 8, SomeMeta());
  // The progress event reports 0, intermediate steps of the copy, and finally 100. The exact
  // sequence for 20000 bytes is pinned here.
  EXPECT_EQ(log.values, (std::vector<int32_t>{0, 82, 164, 100}));
  const TgdbData d = db.Data(e);
  EXPECT_EQ(d.ItemKind, gitBLOB);
  EXPECT_EQ(d.Size, 20000);
  EXPECT_EQ(d.BlobOffset, 260);
  EXPECT_EQ(d.Name.ToString(), u"photo.jpg");
  EXPECT_DOUBLE_EQ(d.Date, FileAge(Path("photo.jpg")));
  EXPECT_EQ(d.LatLow, 2);  // the box is stored as given
  EXPECT_EQ(d.LongHigh, 5);
  // 260 + 1024 + 20000: the BLOB at offset 260 is the only block, with its metadata stored ahead
  // of the content.
  EXPECT_EQ(Size("b.zylgdd"), 260 + 1024 + 20000);

  TMetaInfo meta;
  log.values.clear();
  std::filesystem::create_directory(dir_ / "out");
  // A target that ends in a separator is a folder, and the file gets the stored name photo.jpg.
  EXPECT_TRUE(db.RetrieveBLOB(e, Path("out") + u"/", meta));
  EXPECT_EQ(Bytes("out/photo.jpg"), content);
  EXPECT_EQ(log.values, (std::vector<int32_t>{0, 82, 100, 100}));
  TMetaInfo want = SomeMeta();
  // AddBLOB from a file records the source path as FilePath, overriding the one in SomeMeta.
  want.FilePath = Path("photo.jpg");
  EXPECT_TRUE(SameMeta(meta, want));
  // A target without a trailing separator is used as the output file name itself.
  EXPECT_TRUE(db.RetrieveBLOB(e, Path("copy.bin"), meta));
  EXPECT_EQ(Bytes("copy.bin"), content);
}

TEST_F(BlobTest, MissingSourceFileRaisesAfterTheMetadata) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("b"));
  // The error comes after the metadata has been written. No entry is added, yet the data file
  // already holds 260 + 1024 bytes.
  EXPECT_THROW(db.AddBLOB(Path("none.bin"), 0, 0, 0, 0, 0, 0, 0, 0, 0, SomeMeta()), EInOutError);
  EXPECT_EQ(db.NumEntries(), 0);
  EXPECT_EQ(Size("b.zylgdd"), 260 + 1024);
}

TEST_F(BlobTest, StoredNameAndOriginalPath) {
  WriteBytes("src.dat", Pattern(10));
  TGeoDB db(nullptr);
  db.SetDBName(Path("b"));
  // The stored name keeps only the leaf of the second argument. The third argument becomes the
  // metadata FilePath.
  const int32_t e = db.AddBLOB(Path("src.dat"), u"/x/y/inDB.txt", u"/original/place.txt", 0, 0, 0,
                               0, 0, 0, 0, 0, 0, SomeMeta());
  EXPECT_EQ(db.Data(e).Name.ToString(), u"inDB.txt");
  TMetaInfo meta;
  ASSERT_TRUE(db.GetMetaInfo(e, meta));
  EXPECT_EQ(meta.FilePath.ToString(), u"/original/place.txt");
  EXPECT_EQ(meta.Caption.ToString(), u"caption");
}

TEST_F(BlobTest, FromMemoryAndStream) {
  const std::vector<uint8_t> content = Pattern(40000);
  TGeoDB db(nullptr);
  db.SetDBName(Path("m"));
  ProgressLog log;
  log.Attach(db);
  const int32_t e1 =
      db.AddBLOB(u"mem", 0, 0, 0, 0, 0, 0, 0, 0, 0, SomeMeta(), content.data(), 40000);
  EXPECT_EQ(log.values, (std::vector<int32_t>{0, 41, 82, 100}));
  TMemoryStream stream;
  stream.WriteBuffer(content.data(), 100);
  const int32_t e2 = db.AddBLOB(u"str", 0, 0, 0, 0, 0, 0, 0, 0, 0, SomeMeta(), stream);
  EXPECT_EQ(db.Data(e2).Size, 100);
  // Blocks are appended back to back. The first BLOB at 260 takes 1024 + 40000 bytes, so the
  // second starts right after it.
  EXPECT_EQ(db.Data(e2).BlobOffset, 260 + 1024 + 40000);

  std::vector<uint8_t> buf(40000);
  TMetaInfo meta;
  EXPECT_TRUE(db.RetrieveBLOB(e1, meta, buf.data(), 40000));
  EXPECT_EQ(buf, content);
  EXPECT_TRUE(SameMeta(meta, SomeMeta()));
  try {
    // A buffer one byte smaller than the stored 40000 bytes raises EZYLGeoDBError.
    db.RetrieveBLOB(e1, meta, buf.data(), 39999);
    ADD_FAILURE() << "no exception";
  } catch (const EZYLGeoDBError& e) {
    EXPECT_EQ(e.Message(), u"RetrieveBLOB: BLOB to be retrieved is larger than SizeOfBlobData.");
  }
  // The stream holds junk beforehand. After the read it has exactly the 100 BLOB bytes, with its
  // position at the end, so the earlier content is replaced rather than appended to.
  TMemoryStream out;
  out.WriteBuffer("junk", 4);
  EXPECT_TRUE(db.RetrieveBLOB(e2, meta, out));
  EXPECT_EQ(out.Size(), 100);
  EXPECT_EQ(out.Position(), 100);
  EXPECT_EQ(std::memcmp(out.Memory(), content.data(), 100), 0);
  // A null buffer with a positive size and a negative size are both rejected.
  EXPECT_THROW(db.AddBLOB(u"bad", 0, 0, 0, 0, 0, 0, 0, 0, 0, SomeMeta(), nullptr, 5),
               EZYLGeoDBError);
  EXPECT_THROW(db.AddBLOB(u"bad", 0, 0, 0, 0, 0, 0, 0, 0, 0, SomeMeta(), content.data(), -1),
               EZYLGeoDBError);
}

TEST_F(BlobTest, ReadersAndKindsOtherThanBlob) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("k"));
  db.AddTown(u"t", 0, 0, {}, 0, 0, 0);
  const std::vector<uint8_t> content = Pattern(10);
  db.AddBLOB(u"b", 0, 0, 0, 0, 0, 0, 0, 0, 0, SomeMeta(), content.data(), 10);
  ProgressLog log;
  log.Attach(db);
  TMetaInfo meta;
  TMemoryStream stream;
  std::vector<uint8_t> buf(10);
  // Entry 1 is a town. The reader returns false and raises no progress events at all.
  EXPECT_FALSE(db.RetrieveBLOB(1, Path("x"), meta));
  EXPECT_TRUE(log.values.empty());
  EXPECT_FALSE(db.RetrieveBLOB(0, meta, buf.data(), 10));  // entry 0 reads entry 1, a town
  // The buffer reader reports 0 and 100 even when it returns false.
  EXPECT_EQ(log.values, (std::vector<int32_t>{0, 100}));
  EXPECT_FALSE(db.RetrieveBLOB(1, meta, stream));
  EXPECT_EQ(stream.Size(), 0);
  // Entry 3 lies past the last entry and also gives false.
  EXPECT_FALSE(db.RetrieveBLOB(3, meta, stream));
  EXPECT_FALSE(db.GetMetaInfo(1, meta));
  EXPECT_FALSE(db.UpdateMetaInfo(1, meta));
  TgdbPolygon poly = Points({{9, 9}});
  log.values.clear();
  EXPECT_FALSE(db.RetrievePolygon(1, poly));
  EXPECT_EQ(log.values, (std::vector<int32_t>{0, 100}));
  // A failed read leaves the caller's polygon untouched.
  EXPECT_EQ(poly, Points({{9, 9}}));
  EXPECT_FALSE(db.RetrievePolygon(3, poly));
  EXPECT_FALSE(db.RetrievePolygon(2, poly));  // a BLOB
}

TEST_F(BlobTest, FileTargetNames) {
  TGeoDB db(nullptr);
  db.SetName(u"G");
  db.SetDBName(Path("f"));
  const std::vector<uint8_t> content = Pattern(3);
  db.AddBLOB(u"My File!.txt", 0, 0, 0, 0, 0, 0, 0, 0, 0, SomeMeta(), content.data(), 3);
  db.AddBLOB(u"  ", 0, 0, 0, 0, 0, 0, 0, 0, 0, SomeMeta(), content.data(), 3);
  TMetaInfo meta;
  std::filesystem::create_directory(dir_ / "out");
  // A backslash also marks a folder target. The space is dropped from the stored name, which gives
  // MyFile!.txt.
  EXPECT_TRUE(db.RetrieveBLOB(1, Path("out") + u"\\", meta));
  EXPECT_EQ(Bytes("out/MyFile!.txt"), content);
  // A name made only of spaces reduces to nothing, so both an empty target and a folder target
  // raise. The message carries the component name set by SetName.
  for (const String& target : {String(), Path("out") + u"/"}) {
    try {
      db.RetrieveBLOB(2, target, meta);  // the name reduces to nothing
      ADD_FAILURE() << "no exception";
    } catch (const EZYLGeoDBError& e) {
      EXPECT_EQ(e.Message(), u"Component \"G\": RetrieveBLOB: invalid filename.");
    }
  }
}

TEST_F(BlobTest, MetadataUpdatedInPlace) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("u"));
  const std::vector<uint8_t> content = Pattern(50);
  const int32_t e = db.AddBLOB(u"b", 0, 0, 0, 0, 0, 0, 0, 0, 0, SomeMeta(), content.data(), 50);
  const int64_t size = Size("u.zylgdd");
  TMetaInfo meta = SomeMeta();
  // 300 characters exceed the field. The read-back below shows the comment cut to 255 characters,
  // while the data file size stays the same and the content is untouched.
  meta.Comment = String(300, u'c');
  ASSERT_TRUE(db.UpdateMetaInfo(e, meta));
  EXPECT_EQ(Size("u.zylgdd"), size);
  TMetaInfo back;
  std::vector<uint8_t> buf(50);
  ASSERT_TRUE(db.RetrieveBLOB(e, back, buf.data(), 50));
  EXPECT_EQ(back.Comment.ToString(), String(255, u'c'));
  EXPECT_EQ(buf, content);
  // ClearMetaInfo empties all five text fields.
  ClearMetaInfo(back);
  EXPECT_TRUE(back.Keywords.Empty() && back.Caption.Empty() && back.FilePath.Empty() &&
              back.Descriptor.Empty() && back.Comment.Empty());
}

TEST_F(BlobTest, PolygonReadBackWithProgress) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("p"));
  TgdbPolygon pts;
  for (int i = 0; i < 250; ++i) pts.push_back({float(i) / 10, float(-i)});
  db.AddRiver(u"r", pts, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  ProgressLog log;
  log.Attach(db);
  TgdbPolygon back;
  ASSERT_TRUE(db.RetrievePolygon(-5, back));  // below 1 reads entry 1
  EXPECT_EQ(back, pts);
  std::vector<int32_t> want{0};
  // Progress is reported after every third point as the rounded share of the 250 points. For
  // example, i = 3 gives 0.4*3 = 1.2, so 1, and i = 249 gives 99.6, so 100, followed by the final
  // 100.
  for (int i = 3; i <= 250; i += 3) want.push_back(int32_t(Round(0.4 * i)));
  want.push_back(100);
  EXPECT_EQ(log.values, want);
  EXPECT_EQ(want[1], 1);
  EXPECT_EQ(want[want.size() - 2], 100);
}

// Damaged offsets and counts never read outside the data file.
TEST_F(BlobTest, DamagedBlocksRaiseClearErrors) {
  struct Case {
    const char* what;
    int entry;  // 1 polygon, 2 BLOB
    int32_t offset, count;
  } cases[] = {
      {"polygon past the end", 1, 260, 1000},     {"polygon negative count", 1, 260, -1},
      {"polygon huge count", 1, 260, INT32_MAX},  {"polygon inside system data", 1, 4, 1},
      {"BLOB past the end", 2, 276, 100000},      {"BLOB negative size", 2, 276, -2000},
      {"BLOB offset beyond file", 2, 1 << 30, 1}, {"BLOB offset -1", 2, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case rebuilds the set from scratch, because the previous case left a damaged entry file
    // behind.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    {
      TGeoDB db(nullptr);
      db.SetDBName(Path("x"));
      // The river's two points take 16 bytes at offset 260, so the BLOB block starts at 276, the
      // valid offset used in the size cases.
      db.AddRiver(u"r", Points({{1, 1}, {2, 2}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
      const std::vector<uint8_t> content = Pattern(64);
      db.AddBLOB(u"b", 0, 0, 0, 0, 0, 0, 0, 0, 0, SomeMeta(), content.data(), 64);
    }
    std::vector<uint8_t> gds = Bytes("x.zylgds");
    // Entry records are 120 bytes each. The test overwrites the 4-byte fields at 76 and 112, which
    // hold the block offset and the point count or BLOB size.
    std::memcpy(&gds[(c.entry - 1) * 120 + 76], &c.offset, 4);
    std::memcpy(&gds[(c.entry - 1) * 120 + 112], &c.count, 4);
    WriteBytes("x.zylgds", gds);
    TGeoDB db(nullptr);
    db.SetDBName(Path("x"));
    TgdbPolygon poly;
    TMetaInfo meta;
    TMemoryStream stream;
    std::vector<uint8_t> buf(1 << 20);
    if (c.entry == 1) {
      EXPECT_THROW(db.RetrievePolygon(1, poly), EZYLGeoDBError);
      // The failed read leaves the polygon empty.
      EXPECT_TRUE(poly.empty());
    } else {
      EXPECT_THROW(db.RetrieveBLOB(2, meta, buf.data(), int32_t(buf.size())), EZYLGeoDBError);
      EXPECT_THROW(db.RetrieveBLOB(2, meta, stream), EZYLGeoDBError);
      EXPECT_THROW(db.RetrieveBLOB(2, Path("o"), meta), EZYLGeoDBError);
      // Metadata access is required to fail only for the offsets -1 and 1 << 30. With offset 276
      // and a bad size it is not checked.
      if (c.offset < 0 || c.offset > 1000) {
        EXPECT_THROW(db.GetMetaInfo(2, meta), EZYLGeoDBError);
        EXPECT_THROW(db.UpdateMetaInfo(2, meta), EZYLGeoDBError);
      }
    }
    const int64_t size = Size("x.zylgdd");
    // Compaction raises on a damaged set, and the data file keeps its size.
    EXPECT_THROW(db.GarbageCollection(), EZYLGeoDBError);
    EXPECT_EQ(Size("x.zylgdd"), size);  // nothing changed
  }
}

TEST_F(BlobTest, GarbageCollectionDropsOrphanedBlocks) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("gc"));
  const std::vector<uint8_t> content = Pattern(5000);
  db.AddRiver(u"old", Points({{1, 1}, {2, 2}, {3, 3}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  db.AddBLOB(u"b", 0, 0, 0, 0, 0, 0, 0, 0, 0, SomeMeta(), content.data(), 5000);
  db.AddLake(u"lake", Points({{5, 5}, {6, 6}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  db.AddTown(u"t", 0, 0, {7, 7}, 0, 0, 0);
  db.ReplaceRiver(1, u"new", Points({{4, 4}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);  // orphans 24 bytes
  db.DeleteData(3);                                                         // orphans 16 bytes
  db.SetDescription(u"kept");
  const int64_t before = Size("gc.zylgdd");
  db.GarbageCollection();
  EXPECT_EQ(Size("gc.zylgdd"), before - 24 - 16);
  // What remains is 260 bytes, the new river's single point (8 bytes), and the BLOB's 1024 + 5000
  // bytes. The town has no block, as its BlobOffset of -1 below shows.
  EXPECT_EQ(Size("gc.zylgdd"), 260 + 8 + 1024 + 5000);
  // The temporary files and the commit marker must be gone once compaction finishes.
  for (const char* left : {"gc.zylgdd.tmp", "gc.zylgds.tmp", "gc.zylgcm"}) {
    EXPECT_FALSE(std::filesystem::exists(dir_ / left)) << left;
  }
  auto check = [&](TGeoDB& d) {
    TgdbPolygon poly;
    // Entries are looked up by item ID because deleting entry 3 may have moved others. IDs 1, 2
    // and 4 are the new river, the BLOB and the town.
    ASSERT_TRUE(d.RetrievePolygon(d.SearchForItemID(1), poly));
    EXPECT_EQ(poly, Points({{4, 4}}));
    std::vector<uint8_t> buf(5000);
    TMetaInfo meta;
    ASSERT_TRUE(d.RetrieveBLOB(d.SearchForItemID(2), meta, buf.data(), 5000));
    EXPECT_EQ(buf, content);
    EXPECT_EQ(d.Data(d.SearchForItemID(4)).BlobOffset, -1);
    EXPECT_EQ(d.Description(), u"kept");
  };
  check(db);
  // A second instance opened on the same name must see the compacted files as they were written to
  // disk.
  TGeoDB again(nullptr);
  again.SetDBName(Path("gc"));
  check(again);
}

// A compaction that died before its commit marker is dropped; one that died
// after it is finished.
TEST_F(BlobTest, InterruptedCompactionIsResolvedAtOpening) {
  for (bool committed : {false, true}) {
    SCOPED_TRACE(committed);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    {
      TGeoDB db(nullptr);
      db.SetDBName(Path("c"));
      db.AddRiver(u"a", Points({{1, 1}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
      db.ReplaceRiver(1, u"a", Points({{2, 2}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
      db.GarbageCollection();
    }
    // Recreate the state just before the renames: compacted files beside old ones.
    const auto newData = Bytes("c.zylgdd"), newEntries = Bytes("c.zylgds");
    std::vector<uint8_t> oldData = newData;
    // Eight zero bytes at offset 260 act as the orphaned block. They move the live one-point block
    // to 268, which the patched entry then points to.
    oldData.insert(oldData.begin() + 260, 8, 0);  // an orphan in front
    std::vector<uint8_t> oldEntries = newEntries;
    const int32_t oldOffset = 268;
    std::memcpy(&oldEntries[76], &oldOffset, 4);
    WriteBytes("c.zylgdd", oldData);
    WriteBytes("c.zylgds", oldEntries);
    WriteBytes("c.zylgdd.tmp", newData);
    // In the uncommitted case the temporary entry file is 7 bytes, not a whole record, and there
    // is no marker. In the committed case both temporary files are complete and the marker
    // c.zylgcm exists.
    WriteBytes("c.zylgds.tmp", committed ? newEntries : std::vector<uint8_t>(7, 0));
    if (committed) WriteBytes("c.zylgcm", {1});
    TGeoDB db(nullptr);
    db.SetDBName(Path("c"));
    TgdbPolygon poly;
    ASSERT_TRUE(db.RetrievePolygon(1, poly));
    EXPECT_EQ(poly, Points({{2, 2}}));
    // A size of 268 (260 + 8) means the compacted files were taken over. A size of 276 means the
    // old files were kept, orphan included.
    EXPECT_EQ(Size("c.zylgdd"), committed ? 268 : 276);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "c.zylgdd.tmp"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "c.zylgds.tmp"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "c.zylgcm"));
  }
}

TEST_F(BlobTest, ExportDataDebugListsEverything) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("e"));
  db.SetDescription(u"Desc");
  db.AddTown(u"Wien", 0, 0, {48.2f, 16.37f}, 0, 0, 0);
  db.AddRiver(u"Donau", Points({{48, 16}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  db.ExportDataDebug(Path("dump.txt"));
  const std::vector<uint8_t> b = Bytes("dump.txt");
  const std::string text(b.begin(), b.end());
  // The dump is plain text. These fragments check the description, the entry count, a name, the
  // kinds, an index header and the highest item ID.
  for (const char* s : {"Description Desc", "NumEntries 2", "\"Wien\"", "Town", "River",
                        "# index 4 (LongHigh)", "HighestID 2"}) {
    EXPECT_NE(text.find(s), std::string::npos) << s;
  }
  // A target in a missing folder raises EInOutError.
  EXPECT_THROW(db.ExportDataDebug(Path("no/such/dir/x")), EInOutError);
}

TEST(GeoCoordinateText, HemisphereSuffixes) {
  struct Case {
    double v;
    bool latitude;
    const char16_t* suffix;
    double shown;
  } cases[] = {
      {-33.5, true, u" S", 33.5}, {95, true, u" N", 90},     {-0.0, true, u" N", 0},
      {12, true, u" N", 12},      {-200, false, u" W", 180}, {200, false, u" E", 180},
      {-0.0, false, u" E", 0},    {-1, false, u" W", 1},
  };
  for (const Case& c : cases) {
    // Negative values take the S or W suffix and are shown as their magnitude. Values beyond 90 or
    // 180 are shown clamped, and -0.0 counts as N or E.
    const String s = c.latitude ? GeoLatitude(c.v, dfDegMin, 1) : GeoLongitude(c.v, dfDegMin, 1);
    EXPECT_EQ(s, DegreeToStr(c.shown, dfDegMin, 1) + c.suffix) << c.v;
  }
}

}  // namespace
}  // namespace zyl::testing
