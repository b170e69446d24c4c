// The file set: creating and opening, the exact bytes of new files, system
// data, closing, LazyWrite and failures while opening.
#include <gtest/gtest.h>

#include "geodb/zyl_geodb.h"
#include "platform/rtl/zyl_files.h"
#include "platform/rtl/zyl_iofault.h"
#include "tests/geodb/geodb_test_util.h"

namespace zyl::testing {
namespace {

using FileSetTest = GeoDBTest;

// The seven files of the set "world": the entry file .zylgds (120 bytes per entry), the system
// data file .zylgdd (260 bytes) and the five index files .zylgi0 to .zylgi4 (8 bytes per record).
const char* const kSetFiles[7] = {"world.zylgds", "world.zylgdd", "world.zylgi0", "world.zylgi1",
                                  "world.zylgi2", "world.zylgi3", "world.zylgi4"};

TEST_F(FileSetTest, NewDatabaseCreatesSevenFilesWithFreshSystemData) {
  TGeoDB db(nullptr);
  // The extension is dropped, so "world.dat" opens the set named "world".
  db.SetDBName(Path("world.dat"));
  EXPECT_EQ(db.DBName(), Path("world"));
  EXPECT_EQ(db.NumEntries(), 0);
  for (const char* f : kSetFiles) {
    ASSERT_TRUE(std::filesystem::exists(dir_ / f)) << f;
    // A new set has empty entry and index files, and only the system data file holds bytes.
    EXPECT_EQ(Size(f), std::string(f) == "world.zylgdd" ? 260 : 0) << f;
  }
  std::vector<uint8_t> want(260, 0);
  want[4] = 4;  // DBVersion 4, everything else zero (HighestID, empty text, Revision, reserved)
  EXPECT_EQ(Bytes("world.zylgdd"), want);
  EXPECT_EQ(db.DBVersion(), 4);
  EXPECT_EQ(db.Description(), u"");
  EXPECT_EQ(db.Revision(), 0);
  // Only the set name counts here, so any extension reads the same system data file.
  EXPECT_EQ(ReadSystemInformation(Path("world.anything")).DBVersion, 4);
}

TEST_F(FileSetTest, DescriptionAndRevisionAreWrittenToTheDataFile) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("world"));
  const String seventy(70, u'd');
  db.SetDescription(seventy);
  db.SetRevision(0x01020304);
  // The description keeps at most 60 characters, so 70 'd's are stored as 60.
  EXPECT_EQ(db.Description(), seventy.substr(0, 60));
  const std::vector<uint8_t> b = Bytes("world.zylgdd");
  ASSERT_EQ(b.size(), 260u);
  // The description is stored as a length byte at offset 8 followed by one byte per character, so
  // 60 characters fill offsets 9 to 68 and offset 69 stays zero.
  EXPECT_EQ(b[8], 60);  // length byte of Description
  EXPECT_EQ(b[9], 'd');
  EXPECT_EQ(b[68], 'd');
  EXPECT_EQ(b[69], 0);
  // Revision 0x01020304 sits at offset 72 in little-endian order, as 04 03 02 01.
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 72, b.begin() + 76)),
            (std::vector<uint8_t>{4, 3, 2, 1}));
  // This reads the system data file directly, without opening a component.
  const TgdbSystemData sd = ReadSystemInformation(Path("world.zylgds"));
  EXPECT_EQ(sd.Revision, 0x01020304);
  EXPECT_EQ(sd.Description.ToString(), seventy.substr(0, 60));
}

// With no database name set, the setters change nothing in memory or on disk.
TEST_F(FileSetTest, SystemDataSettersIgnoredWhileClosed) {
  TGeoDB db(nullptr);
  db.SetDescription(u"x");
  db.SetRevision(7);
  EXPECT_EQ(db.Description(), u"");
  EXPECT_EQ(db.Revision(), 0);
  // Toggling LazyWrite while closed writes nothing.
  db.SetLazyWrite(true);
  db.SetLazyWrite(false);
  // The directory stays empty, so toggling LazyWrite created no file.
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(FileSetTest, ClosingResetsState) {
  TGeoDB db(nullptr);
  db.SetDBName(Path("world"));
  db.SetDescription(u"text");
  db.SetRevision(3);
  db.SetLazyWrite(true);
  db.AddTown(u"a", 0, 0, {1, 2}, 0, 0, 0);
  // An empty name closes the database.
  db.SetDBName(u"");
  EXPECT_EQ(db.DBName(), u"");
  EXPECT_EQ(db.Description(), u"");
  EXPECT_EQ(db.Revision(), 0);
  // DBVersion keeps its value 4 after closing, while the other system data is reset.
  EXPECT_EQ(db.DBVersion(), 4);
  EXPECT_FALSE(db.LazyWrite());
  EXPECT_EQ(db.NumEntries(), 0);
  // Adding to a closed database returns -1.
  EXPECT_EQ(db.AddTown(u"b", 0, 0, {1, 2}, 0, 0, 0), -1);
  // The pending index changes were written at closing.
  EXPECT_TRUE(IndexFilesConsistent(Native("world")));
  // One town gives one 8-byte index record.
  EXPECT_EQ(Size("world.zylgi0"), 8);
}

TEST_F(FileSetTest, ReopeningReadsEverythingBack) {
  {
    TGeoDB db(nullptr);
    db.SetDBName(Path("world"));
    db.SetDescription(u"Welt");
    db.AddTown(u"Graz", 45000.5, 3, {47.07f, 15.44f}, 353, 2, 99);
    db.AddRiver(u"Mur", Points({{47.0f, 15.4f}, {47.1f, 15.5f}}), 0, 0, 0, 0, 0, 0, 0, 1, 0);
  }
  TGeoDB db(nullptr);
  // Naming the entry file opens the same set.
  db.SetDBName(Path("world.zylgds"));
  ASSERT_EQ(db.NumEntries(), 2);
  EXPECT_EQ(db.Description(), u"Welt");
  const TgdbData d = db.Data(1);
  EXPECT_EQ(d.Name.ToString(), u"Graz");
  EXPECT_EQ(d.Date, 45000.5);
  EXPECT_EQ(d.StateFlag, 3);
  EXPECT_EQ(d.ClassFlag, 2);
  EXPECT_EQ(d.Tag, 99);
  EXPECT_EQ(d.Altitude, 353.0f);
  // The river was added second, so identifier 2 is found at entry 2.
  EXPECT_EQ(db.SearchForItemID(2), 2);
  EXPECT_TRUE(IndexesConsistent(db));
}

// Each way of leaving an open database with LazyWrite on writes the indexes.
TEST_F(FileSetTest, LazyIndexesAreWrittenAtEveryExit) {
  enum Exit { kClose, kDestroy, kSwitch, kLazyOff };
  for (Exit exit : {kClose, kDestroy, kSwitch, kLazyOff}) {
    SCOPED_TRACE(exit);
    // Each round starts from an empty directory, so the sizes below count only that round's files.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    auto db = std::make_unique<TGeoDB>(nullptr);
    db->SetDBName(Path("world"));
    db->SetLazyWrite(true);
    for (int i = 0; i < 5; ++i) db->AddTown(u"t", 0, 0, {float(5 - i), float(i)}, 0, 0, 0);
    EXPECT_EQ(Size("world.zylgi0"), 0);  // nothing written yet
    // Entries are written at once; only the index files wait.
    EXPECT_EQ(Size("world.zylgds"), 5 * 120);
    switch (exit) {
      case kClose:
        db->SetDBName(u"");
        break;
      case kDestroy:
        db.reset();
        break;
      case kSwitch:
        db->SetDBName(Path("other"));
        break;
      case kLazyOff:
        db->SetLazyWrite(false);
        break;
    }
    // Five records of 8 bytes each; in the kDestroy round db is null, so only the files are
    // checked.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(Size("world.zylgi" + std::to_string(k)), 40);
    EXPECT_TRUE(IndexFilesConsistent(Native("world")));
  }
}

TEST_F(FileSetTest, ShortDataFileRaisesAndLeavesTheComponentClosed) {
  {
    TGeoDB db(nullptr);
    db.SetDBName(Path("world"));
  }
  // One byte short of the 260-byte system data.
  WriteBytes("world.zylgdd", std::vector<uint8_t>(259, 0));
  TGeoDB db(nullptr);
  // A database is already open, so the failing open must leave it closed.
  db.SetDBName(Path("good"));
  EXPECT_THROW(db.SetDBName(Path("world")), EInOutError);
  EXPECT_EQ(db.DBName(), u"");
  EXPECT_EQ(db.AddTown(u"x", 0, 0, {}, 0, 0, 0), -1);
  EXPECT_THROW(ReadSystemInformation(Path("world")), EInOutError);
  // A missing set throws the same error as a short file.
  EXPECT_THROW(ReadSystemInformation(Path("missing")), EInOutError);
}

TEST_F(FileSetTest, UnwritableDataFileGivesTheComponentMessage) {
  TGeoDB db(nullptr);
  db.SetName(u"Geo1");
  db.SetDBName(Path("world"));
  std::filesystem::remove(dir_ / "world.zylgdd");
  // Writes to the data file now fail while the set itself stays open.
  std::filesystem::create_directory(dir_ / "world.zylgdd");  // cannot be opened for writing
  struct Case {
    std::function<void()> op;
    const char16_t* message;
  } cases[] = {
      {[&] { db.SetDescription(u"x"); },
       u"Component \"Geo1\": SetDescription: cannot open database."},
      {[&] { db.SetRevision(2); }, u"Component \"Geo1\": SetRevision: cannot open database."},
      {[&] { db.AddTown(u"x", 0, 0, {}, 0, 0, 0); },
       u"Component \"Geo1\": AddData: cannot open database."},
  };
  // Each operation must throw a component error whose message names the component and the
  // operation; AddTown reports itself as AddData.
  for (const Case& c : cases) {
    try {
      c.op();
      ADD_FAILURE() << "no exception";
    } catch (const EZYLGeoDBError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // The new values stay in memory.
  EXPECT_EQ(db.Description(), u"x");
  EXPECT_EQ(db.Revision(), 2);
  // The failed add still raised HighestID to 1.
  EXPECT_EQ(db.HighestID(), 1);
}

// With SyncWrites the data file (identifier, block) is synced before the
// record that refers to it is written, and the record before the add returns.
TEST_F(FileSetTest, SyncWritesOrdersTheSyncsOfAnAdd) {
  TGeoDB db(nullptr);
  EXPECT_TRUE(db.SyncWrites());
  db.SetDBName(Path("world"));
  std::vector<bool> recordWrittenAtSync;
  // Round n fails the n-th I/O step of the add; the loop ends at the first add in which no
  // injected fault fires.
  for (int64_t n = 1;; ++n) {
    // The entry count before the add tells whether the failing sync came after the record was
    // appended.
    const int32_t entries = db.NumEntries();
    SetIOFault(n);
    try {
      db.AddRiver(u"r", Points({{1, 1}, {2, 2}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    } catch (const Exception&) {  // the documented errors are checked by the fault test
    }
    const bool fired = IOFaultFired();
    const TIOStep step = IOFaultStep();
    ClearIOFault();
    if (!fired) break;
    // The file is larger than entries times 120 only if the new record was already written when
    // this sync failed.
    if (step == iosSync) recordWrittenAtSync.push_back(Size("world.zylgds") > entries * 120);
    // Reopening restores a consistent state after the failed add.
    db.SetDBName(Path("world"));
  }
  EXPECT_EQ(recordWrittenAtSync, (std::vector<bool>{false, true}));
}

// Switching SyncWrites on after a bulk load syncs the entry file, the data
// file and the folder; a failing sync leaves it off.
TEST_F(FileSetTest, SwitchingSyncWritesOnSyncsWhatWasWritten) {
  TGeoDB db(nullptr);
  db.SetSyncWrites(false);
  db.SetDBName(Path("world"));
  db.AddTown(u"t", 0, 0, {1, 1}, 0, 0, 0);
  // A failure at any of the first five steps throws and leaves SyncWrites off.
  for (int64_t n = 1; n <= 5; ++n) {
    SetIOFault(n);
    EXPECT_THROW(db.SetSyncWrites(true), EInOutError);
    ClearIOFault();
    EXPECT_FALSE(db.SyncWrites());
  }
  // A limit of 0 fails nothing; ClearIOFault then returns the number of steps taken.
  SetIOFault(0);
  db.SetSyncWrites(true);
  EXPECT_EQ(ClearIOFault(), 5);  // two files opened and synced, then the folder
  EXPECT_TRUE(db.SyncWrites());
  SetIOFault(0);
  db.SetSyncWrites(true);
  // SyncWrites is already on, so this call performs no I/O.
  EXPECT_EQ(ClearIOFault(), 0);
}

TEST_F(FileSetTest, PartialRecordsAtFileEndsAreDroppedAndOverwritten) {
  {
    TGeoDB db(nullptr);
    db.SetDBName(Path("world"));
    db.AddTown(u"a", 0, 0, {1, 1}, 0, 0, 0);
  }
  std::vector<uint8_t> gds = Bytes("world.zylgds");
  // That is 170 bytes: one whole record followed by 50 bytes of a second one.
  gds.resize(120 + 50, 0xAB);  // a torn second record
  WriteBytes("world.zylgds", gds);
  TGeoDB db(nullptr);
  db.SetDBName(Path("world"));
  // The partial record is not counted as an entry.
  EXPECT_EQ(db.NumEntries(), 1);
  EXPECT_EQ(db.AddTown(u"b", 0, 0, {2, 2}, 0, 0, 0), 2);
  // The new record overwrites the torn bytes from offset 120, giving 2 × 120 bytes.
  EXPECT_EQ(Size("world.zylgds"), 240);
  // Reopening shows that the new record was stored on disk.
  db.SetDBName(Path("world"));
  EXPECT_EQ(db.Data(2).Name.ToString(), u"b");
  EXPECT_TRUE(IndexesConsistent(db));
}

}  // namespace
}  // namespace zyl::testing
