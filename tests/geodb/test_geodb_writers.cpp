// Several writers of one database: components in one thread, in several
// threads and in another process. A writer whose view is outdated is refused
// and writes nothing; nothing acknowledged is lost; identifiers stay unique.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "geodb/zyl_geodb.h"
#include "platform/rtl/zyl_iofault.h"
#include "tests/geodb/geodb_test_util.h"

namespace zyl::testing {
namespace {

using WriterTest = GeoDBTest;

const char* const kDataFiles[] = {"w.zylgds", "w.zylgdd", "w.zylgi0", "w.zylgi1",
                                  "w.zylgi2", "w.zylgi3", "w.zylgi4"};

std::map<std::string, std::vector<uint8_t>> Snapshot(const GeoDBTest& T) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const char* f : kDataFiles) files[f] = T.Bytes(f);
  return files;
}

String Stale(const char16_t* Component, const char16_t* Operation) {
  return u"Component \"" + String(Component) + u"\": " + Operation +
         u": the database was changed by another writer; open it again.";
}

TEST_F(WriterTest, TwoComponentsAlternateAddsAndNothingIsLost) {
  TGeoDB a(nullptr), b(nullptr);
  a.SetName(u"A");
  b.SetName(u"B");
  a.SetDBName(Path("w"));
  b.SetDBName(Path("w"));
  TGeoDB* writers[2] = {&a, &b};
  for (int i = 0; i < 6; ++i) {
    TGeoDB& w = *writers[i % 2];
    const String name = u"town" + Utf8ToString(std::to_string(i));
    if (i > 0) {
      // The other one added since this one (re)opened: refused, nothing written.
      const auto files = Snapshot(*this);
      try {
        w.AddTown(name, 0, 0, {float(i), 0}, 0, 0, 0);
        ADD_FAILURE() << "an outdated writer added";
      } catch (const EZYLGeoDBError& e) {
        EXPECT_EQ(e.Message(), Stale(i % 2 ? u"B" : u"A", u"AddData"));
      }
      EXPECT_EQ(Snapshot(*this), files);
      EXPECT_EQ(w.NumEntries(), i - 1);  // still reads what it loaded
      w.SetDBName(Path("w"));
    }
    const int32_t e = w.AddTown(name, 0, 0, {float(i), 0}, 0, 0, 0);
    EXPECT_EQ(e, i + 1);
    EXPECT_EQ(w.Data(e).ItemId, i + 1);
  }
  TGeoDB c(nullptr);
  c.SetDBName(Path("w"));
  ASSERT_EQ(c.NumEntries(), 6);
  for (int32_t e = 1; e <= 6; ++e) {
    EXPECT_EQ(c.Data(e).ItemId, e);
    EXPECT_EQ(c.Data(e).Name.ToString(), u"town" + Utf8ToString(std::to_string(e - 1)));
  }
  EXPECT_TRUE(IndexFilesConsistent(Native("w")));
}

// A writer that died in the middle of an add left a partial record at the
// end of the entry file (and maybe used up an identifier): the add never
// happened, so another component's view is still current, and its add
// overwrites the partial record.
TEST_F(WriterTest, AnAddTornByADeadWriterOutdatesNoOne) {
  TGeoDB b(nullptr);
  b.SetDBName(Path("w"));
  b.AddTown(u"t", 0, 0, {1, 1}, 0, 0, 0);
  std::vector<uint8_t> gds = Bytes("w.zylgds");
  gds.resize(gds.size() + 50, 0xAB);
  WriteBytes("w.zylgds", gds);
  std::vector<uint8_t> gdd = Bytes("w.zylgdd");
  gdd[0] = 2;  // HighestID used up by the dead writer
  WriteBytes("w.zylgdd", gdd);
  EXPECT_EQ(b.AddTown(u"u", 0, 0, {2, 2}, 0, 0, 0), 2);
  EXPECT_EQ(Size("w.zylgds"), 240);
  TGeoDB c(nullptr);
  c.SetDBName(Path("w"));
  ASSERT_EQ(c.NumEntries(), 2);
  EXPECT_EQ(c.Data(2).Name.ToString(), u"u");
  EXPECT_NE(c.Data(2).ItemId, c.Data(1).ItemId);
}

// Every changing operation of an outdated component is refused before it
// writes anything, whatever the other writer changed (a compaction changes
// neither the entry count nor HighestID).
TEST_F(WriterTest, OutdatedWritersAreRefusedByEveryChange) {
  const TMetaInfo meta;
  const uint8_t bytes[3] = {1, 2, 3};
  const std::function<void(TGeoDB&)> otherChanges[] = {
      [](TGeoDB& Db) { Db.AddTown(u"x", 0, 0, {}, 0, 0, 0); },
      [](TGeoDB& Db) { Db.ReplaceTown(1, u"x", 0, 0, {}, 0, 0, 0); },
      [](TGeoDB& Db) { Db.DeleteData(2); },
      [](TGeoDB& Db) { Db.SetRevision(9); },
      [](TGeoDB& Db) { Db.GarbageCollection(); },
  };
  const struct {
    const char16_t* operation;
    std::function<void(TGeoDB&)> change;
  } refused[] = {
      {u"AddData", [](TGeoDB& Db) { Db.AddTown(u"y", 0, 0, {}, 0, 0, 0); }},
      {u"AddData",
       [&](TGeoDB& Db) { Db.AddBLOB(u"y", 0, 0, 0, 0, 0, 0, 0, 0, 0, meta, bytes, 3); }},
      {u"ReplaceData",
       [](TGeoDB& Db) {
         Db.ReplaceRiver(1, u"y", Points({{1, 1}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
       }},
      {u"DeleteData", [](TGeoDB& Db) { Db.DeleteData(1); }},
      {u"UpdateBasicData", [](TGeoDB& Db) { Db.UpdateBasicData(1, Db.Data(1)); }},
      {u"UpdateMetaInfo", [&](TGeoDB& Db) { Db.UpdateMetaInfo(3, meta); }},
      {u"SetDescription", [](TGeoDB& Db) { Db.SetDescription(u"y"); }},
      {u"SetRevision", [](TGeoDB& Db) { Db.SetRevision(1); }},
      {u"GarbageCollection", [](TGeoDB& Db) { Db.GarbageCollection(); }},
  };
  int other = 0;
  for (const auto& changeOfTheOther : otherChanges) {
    for (const auto& r : refused) {
      SCOPED_TRACE("other change " + std::to_string(other) + ", refused " +
                   StringToUtf8(r.operation));
      std::filesystem::remove_all(dir_);
      std::filesystem::create_directories(dir_);
      TGeoDB a(nullptr), b(nullptr);
      a.SetName(u"A");
      b.SetName(u"B");
      a.SetSyncWrites(false);
      b.SetSyncWrites(false);
      a.SetDBName(Path("w"));
      a.AddTown(u"t", 0, 0, {1, 1}, 0, 0, 0);
      a.AddRiver(u"r", Points({{1, 1}, {2, 2}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
      a.AddBLOB(u"b", 0, 0, 0, 0, 0, 0, 0, 0, 0, meta, bytes, 3);
      a.ReplaceRiver(2, u"r", Points({{3, 3}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
      b.SetDBName(Path("w"));
      b.SetLazyWrite(true);
      changeOfTheOther(a);
      const auto files = Snapshot(*this);
      try {
        r.change(b);
        ADD_FAILURE() << "an outdated writer changed the database";
      } catch (const EZYLGeoDBError& e) {
        EXPECT_EQ(e.Message(), Stale(u"B", r.operation));
      }
      b.SetDBName(u"");  // an outdated view's pending indexes are not written
      EXPECT_EQ(Snapshot(*this), files);
    }
    ++other;
  }
}

// Two threads and a child process add at the same time, each through its own
// component; a refused add reopens and tries again. The child works in a
// LazyWrite session, which the others wait for (and read during).
TEST_F(WriterTest, ConcurrentWritersInThreadsAndProcesses) {
  constexpr int kAdds = 150;
  const String base = Path("w");
  { TGeoDB(nullptr).SetDBName(base); }
  // Returns the number of refusals met.
  auto writer = [&base](const std::string& Prefix, bool Lazy) {
    TGeoDB db(nullptr);
    db.SetSyncWrites(false);
    db.SetLazyWrite(Lazy);
    db.SetDBName(base);
    int refused = 0;
    for (int i = 0; i < kAdds; ++i) {
      const String name = Utf8ToString(Prefix + std::to_string(i));
      for (;;) {
        try {
          db.AddRiver(name, Points({{float(i), 1}, {2, float(i)}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
          break;
        } catch (const EZYLGeoDBError&) {
          ++refused;
          db.SetDBName(base);
        }
      }
    }
    return refused;
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 0;
    try {
      writer("p", true);
    } catch (...) {
      code = 3;
    }
    _exit(code);
  }
  int refused[2] = {0, 0};
  std::thread t1([&] { refused[0] = writer("x", false); });
  std::thread t2([&] { refused[1] = writer("y", false); });
  t1.join();
  t2.join();
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::cout << "[ writers  ] the threads' adds were refused " << refused[0] + refused[1]
            << " times and retried" << std::endl;

  TGeoDB db(nullptr);
  db.SetDBName(base);
  ASSERT_EQ(db.NumEntries(), 3 * kAdds);
  std::set<std::string> names;
  std::set<int32_t> ids;
  for (int32_t e = 1; e <= db.NumEntries(); ++e) {
    const TgdbData d = db.Data(e);
    names.insert(StringToUtf8(d.Name.ToString()));
    ids.insert(d.ItemId);
    TgdbPolygon p;
    ASSERT_TRUE(db.RetrievePolygon(e, p));
    const int i = std::stoi(StringToUtf8(d.Name.ToString()).substr(1));
    EXPECT_EQ(p, Points({{float(i), 1}, {2, float(i)}})) << e;
  }
  EXPECT_EQ(names.size(), std::size_t(3 * kAdds));
  EXPECT_EQ(ids.size(), std::size_t(3 * kAdds));
  EXPECT_EQ(db.HighestID(), 3 * kAdds);
  EXPECT_TRUE(IndexFilesConsistent(Native("w")));
}

// A change of the same database from inside a progress handler would wait
// for the lock its own thread holds: it is refused instead.
TEST_F(WriterTest, ChangeFromAProgressHandlerIsRefusedNotDeadlocked) {
  TGeoDB a(nullptr), b(nullptr);
  b.SetName(u"B");
  a.SetDBName(Path("w"));
  b.SetDBName(Path("w"));
  String message;
  a.SetOnPercentDone([&](TObject*, int32_t) {
    if (!message.empty()) return;
    try {
      b.AddTown(u"inner", 0, 0, {}, 0, 0, 0);
    } catch (const EZYLGeoDBError& e) {
      message = e.Message();
    }
  });
  EXPECT_EQ(a.AddRiver(u"outer", Points({{1, 1}}), 0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(message,
            u"Component \"B\": AddData: another change of this database is under way in this "
            u"thread.");
}

// On read-only media the lock file can be neither created nor written:
// the database still opens for reading.
TEST_F(WriterTest, ReadOnlyMediaStillOpen) {
  {
    TGeoDB db(nullptr);
    db.SetDBName(Path("w"));
    db.AddTown(u"t", 0, 0, {1, 1}, 0, 0, 0);
  }
  for (bool lockFileExists : {true, false}) {
    SCOPED_TRACE(lockFileExists ? "lock file present" : "no lock file");
    if (!lockFileExists) std::filesystem::remove(dir_ / "w.zylglk");
    TGeoDB db(nullptr);
    SetIOFault(1, EROFS);  // the first step opens (creates) the lock file
    db.SetDBName(Path("w"));
    EXPECT_TRUE(IOFaultFired());
    ClearIOFault();
    EXPECT_EQ(db.NumEntries(), 1);
  }
}

}  // namespace
}  // namespace zyl::testing
