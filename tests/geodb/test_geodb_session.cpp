// LazyWrite sessions: the first change keeps the writers' lock and the files
// until the session ends; other writers wait (or, in the same thread, are
// refused); openings read what the session wrote so far without waiting and
// without changing a file, and wait only while a counted change is under way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "geodb/zyl_geodb.h"
#include "platform/rtl/zyl_stream.h"
#include "tests/geodb/geodb_test_util.h"

namespace zyl::testing {
namespace {

using SessionTest = GeoDBTest;
using namespace std::chrono_literals;

// Every file of the set "w", the lock file included.
std::map<std::string, std::vector<uint8_t>> AllFiles(const GeoDBTest& T) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : std::filesystem::directory_iterator(T.dir_)) {
    const std::string leaf = e.path().filename().string();
    files[leaf] = T.Bytes(leaf);
  }
  return files;
}

// True when nobody holds the writers' lock of "w".
bool LockIsFree(const GeoDBTest& T) {
  TFileStream f(T.Path("w.zylglk"), fmOpenRead);
  return f.TryLock();
}

String Town(int I) { return u"town" + Utf8ToString(std::to_string(I)); }

TEST_F(SessionTest, OpeningDuringASessionSeesItsEntriesAndChangesNoFile) {
  TGeoDB a(nullptr);
  a.SetName(u"A");
  a.SetSyncWrites(false);
  a.SetLazyWrite(true);
  a.SetDBName(Path("w"));
  for (int i = 1; i <= 3; ++i) a.AddTown(Town(i), 0, 0, {float(i), float(-i)}, 0, 0, 0);
  EXPECT_FALSE(LockIsFree(*this));
  // A record being written when the opening reads is left out, not cut.
  std::vector<uint8_t> gds = Bytes("w.zylgds");
  gds.resize(gds.size() + 50, 0x7f);
  WriteBytes("w.zylgds", gds);
  const auto files = AllFiles(*this);

  TGeoDB b(nullptr);
  b.SetName(u"B");
  b.SetDBName(Path("w"));  // same thread: reads without the lock
  EXPECT_EQ(AllFiles(*this), files);
  ASSERT_EQ(b.NumEntries(), 3);
  EXPECT_EQ(b.HighestID(), 3);
  EXPECT_EQ(b.Data(3).Name.ToString(), Town(3));
  // The index files lag (LazyWrite): rebuilt in memory only.
  EXPECT_TRUE(IndexesConsistent(b));
  EXPECT_EQ(b.SearchForItemID(2), 2);

  // A writer of the same thread would wait for itself.
  try {
    b.AddTown(u"x", 0, 0, {}, 0, 0, 0);
    ADD_FAILURE() << "a second writer wrote during the session";
  } catch (const EZYLGeoDBError& e) {
    EXPECT_EQ(e.Message(),
              u"Component \"B\": AddData: another change of this database is under way in this "
              u"thread.");
  }
  EXPECT_EQ(AllFiles(*this), files);

  // The session goes on where the partial record is.
  EXPECT_EQ(a.AddTown(Town(4), 0, 0, {4, -4}, 0, 0, 0), 4);
  a.SetLazyWrite(false);
  EXPECT_TRUE(LockIsFree(*this));
  EXPECT_EQ(Size("w.zylgds"), 4 * 120);
  EXPECT_TRUE(IndexFilesConsistent(Native("w")));
}

// A writer in another thread waits for the session's end, then finds its
// view outdated by the session's adds; nothing is lost, no identifier twice.
TEST_F(SessionTest, AWriterOfAnotherThreadWaitsForTheSessionsEnd) {
  TGeoDB a(nullptr), c(nullptr);
  c.SetName(u"C");
  a.SetSyncWrites(false);
  a.SetLazyWrite(true);
  a.SetDBName(Path("w"));
  a.AddTown(Town(1), 0, 0, {1, 1}, 0, 0, 0);
  c.SetDBName(Path("w"));
  EXPECT_EQ(c.NumEntries(), 1);
  a.AddTown(Town(2), 0, 0, {2, 2}, 0, 0, 0);
  std::atomic<bool> done{false};
  String message;
  std::thread writer([&] {
    try {
      c.AddTown(u"c", 0, 0, {}, 0, 0, 0);
    } catch (const EZYLGeoDBError& e) {
      message = e.Message();
    }
    done = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(done) << "the writer did not wait for the session";
  a.AddTown(Town(3), 0, 0, {3, 3}, 0, 0, 0);
  a.SetLazyWrite(false);
  writer.join();
  EXPECT_EQ(message,
            u"Component \"C\": AddData: the database was changed by another writer; "
            u"open it again.");
  c.SetDBName(Path("w"));
  EXPECT_EQ(c.AddTown(u"c", 0, 0, {}, 0, 0, 0), 4);
  EXPECT_EQ(c.Data(4).ItemId, 4);
  EXPECT_EQ(c.Data(3).Name.ToString(), Town(3));
}

// Every end of a session releases the lock; the kept files are those the
// compaction put in place, so that the adds after it are not lost.
TEST_F(SessionTest, EveryEndReleasesTheLockAndTheKeptFilesFollowACompaction) {
  const struct {
    const char* name;
    std::function<void(std::unique_ptr<TGeoDB>&, const String&)> end;
  } ends[] = {
      {"LazyWrite switched off",
       [](std::unique_ptr<TGeoDB>& Db, const String&) { Db->SetLazyWrite(false); }},
      {"closing", [](std::unique_ptr<TGeoDB>& Db, const String&) { Db->SetDBName(u""); }},
      {"opening another",
       [](std::unique_ptr<TGeoDB>& Db, const String& Other) { Db->SetDBName(Other); }},
      {"reopening the same",
       [](std::unique_ptr<TGeoDB>& Db, const String&) { Db->SetDBName(Db->DBName()); }},
      {"destroying", [](std::unique_ptr<TGeoDB>& Db, const String&) { Db.reset(); }},
  };
  for (const auto& e : ends) {
    SCOPED_TRACE(e.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    auto db = std::make_unique<TGeoDB>(nullptr);
    db->SetSyncWrites(false);
    db->SetLazyWrite(true);
    db->SetDBName(Path("w"));
    EXPECT_TRUE(LockIsFree(*this)) << "no change yet, no session";
    for (int i = 1; i <= 4; ++i) {
      db->AddRiver(Town(i), Points({{float(i), 0}, {0, float(i)}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    EXPECT_FALSE(LockIsFree(*this));
    db->DeleteData(2);  // leaves an orphaned block for the compaction
    db->GarbageCollection();
    db->AddRiver(Town(5), Points({{5, 0}, {0, 5}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    db->SetDescription(u"after");
    e.end(db, Path("other"));
    EXPECT_TRUE(LockIsFree(*this));

    TGeoDB check(nullptr);
    check.SetDBName(Path("w"));
    ASSERT_EQ(check.NumEntries(), 4);
    EXPECT_EQ(check.HighestID(), 5);
    EXPECT_EQ(check.Description(), u"after");
    for (int32_t n = 1; n <= 4; ++n) {
      const int i = std::stoi(StringToUtf8(check.Data(n).Name.ToString()).substr(4));
      TgdbPolygon p;
      ASSERT_TRUE(check.RetrievePolygon(n, p));
      EXPECT_EQ(p, Points({{float(i), 0}, {0, float(i)}})) << n;
    }
    EXPECT_TRUE(IndexFilesConsistent(Native("w")));
    EXPECT_EQ(check.AddTown(u"next", 0, 0, {}, 0, 0, 0), 5);
  }
}

// An opening waits while a counted change of another thread is under way
// (it would read a half-written state), and sees its result with a view
// that stays current; in the thread that makes the change it raises instead
// of waiting for itself.
TEST_F(SessionTest, OpeningWaitsWhileAChangeIsUnderWay) {
  for (bool lazy : {false, true}) {
    SCOPED_TRACE(lazy ? "in a session" : "without a session");
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    TGeoDB a(nullptr), same(nullptr), d(nullptr);
    same.SetName(u"S");
    a.SetSyncWrites(false);
    a.SetDBName(Path("w"));
    a.AddRiver(u"old", Points({{1, 1}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    a.SetLazyWrite(lazy);
    std::atomic<bool> opened{false};
    String seen, sameThread;
    std::thread reader;
    a.SetOnPercentDone([&](TObject*, int32_t Percent) {
      if (Percent != 0 || reader.joinable()) return;
      reader = std::thread([&] {
        d.SetDBName(Path("w"));
        seen = d.Data(1).Name.ToString();
        opened = true;
      });
      try {
        same.SetDBName(Path("w"));
      } catch (const EZYLGeoDBError& e) {
        sameThread = e.Message();
      }
      std::this_thread::sleep_for(100ms);
      EXPECT_FALSE(opened) << "the opening read while the change was under way";
    });
    a.ReplaceRiver(1, u"new", Points({{2, 2}, {3, 3}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    reader.join();
    EXPECT_EQ(seen, u"new");
    EXPECT_EQ(sameThread,
              u"Component \"S\": SetDBName: another change of this database is "
              u"under way in this thread.");
    EXPECT_EQ(same.DBName(), u"");
    a.SetLazyWrite(false);
    EXPECT_EQ(d.AddTown(u"after", 0, 0, {}, 0, 0, 0), 2);
  }
}

}  // namespace
}  // namespace zyl::testing
