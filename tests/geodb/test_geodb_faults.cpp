// Input/output faults: every operation that changes a database is run once
// for each of its file steps with that step failing (the runtime's fault
// hook). Each time the operation must raise a documented error or succeed;
// the component must read what it holds; a following add on the same
// component must work and leave memory and files alike; and a reopening must
// show the database as before or as after the operation, never a mix.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "geodb/zyl_geodb.h"
#include "geodb/zyl_geodb_detail.h"
#include "platform/rtl/zyl_files.h"
#include "platform/rtl/zyl_iofault.h"
#include "tests/geodb/geodb_test_util.h"

namespace zyl::testing {
namespace {

// What a database holds as its user sees it: HighestID, the rest of the
// system data as on file, and every entry's record followed by its block.
struct TDbState {
  int32_t HighestID = 0;
  std::vector<uint8_t> SystemData;  // bytes 4 .. 259 of the data file
  std::vector<std::vector<uint8_t>> Entries;
};

std::vector<uint8_t> EntryBytes(TGeoDB& Db, int32_t E) {
  const TgdbData d = Db.Data(E);
  const auto* r = reinterpret_cast<const uint8_t*>(&d);
  std::vector<uint8_t> bytes(r, r + sizeof d);
  TgdbPolygon points;
  TMemoryStream content;
  TMetaInfo meta;
  if (IsPolygonKind(d.ItemKind) && Db.RetrievePolygon(E, points)) {
    const auto* p = reinterpret_cast<const uint8_t*>(points.data());
    bytes.insert(bytes.end(), p, p + points.size() * sizeof(TSCoords));
  } else if (d.ItemKind == gitBLOB && Db.RetrieveBLOB(E, meta, content)) {
    const auto* m = reinterpret_cast<const uint8_t*>(&meta);
    bytes.insert(bytes.end(), m, m + sizeof meta);
    bytes.insert(bytes.end(), content.Memory(), content.Memory() + content.Size());
  }
  return bytes;
}

// Through Db's memory (its blocks read by its offsets).
TDbState StateOf(TGeoDB& Db) {
  TDbState s;
  s.HighestID = Db.HighestID();
  const TgdbSystemData sd = ReadSystemInformation(Db.DBName());
  const auto* b = reinterpret_cast<const uint8_t*>(&sd);
  s.SystemData.assign(b + 4, b + sizeof sd);
  for (int32_t e = 1; e <= Db.NumEntries(); ++e) s.Entries.push_back(EntryBytes(Db, e));
  return s;
}

// Through a fresh component, which also repairs what needs repairing.
TDbState Load(const String& Base) {
  TGeoDB db(nullptr);
  db.SetSyncWrites(false);
  db.SetDBName(Base);
  EXPECT_TRUE(IndexesConsistent(db));
  return StateOf(db);
}

bool SameContent(const TDbState& A, const TDbState& B) {
  return A.SystemData == B.SystemData && A.Entries == B.Entries;
}

// A: the state found; with HighestID as the component that made it would
// hand on (the next identifier - 1). Before: the identifier of a failed add
// may be used up; after: exactly as a successful run.
::testing::AssertionResult BeforeOrAfter(const TDbState& A, const TDbState& Before,
                                         const TDbState& After) {
  if (SameContent(A, After) && A.HighestID == After.HighestID) {
    return ::testing::AssertionSuccess() << "after";
  }
  if (SameContent(A, Before) && A.HighestID >= Before.HighestID && A.HighestID <= After.HighestID) {
    return ::testing::AssertionSuccess() << "before";
  }
  return ::testing::AssertionFailure()
         << "neither before nor after: " << A.Entries.size() << " entries (before "
         << Before.Entries.size() << ", after " << After.Entries.size() << "), HighestID "
         << A.HighestID << " (before " << Before.HighestID << ", after " << After.HighestID
         << "), system data " << (A.SystemData == Before.SystemData ? "as before" : "")
         << (A.SystemData == After.SystemData ? " as after" : "");
}

struct TScenario {
  std::string Name;
  /// Brings the component (open unless OpensItself) and the files into the
  /// state the operation starts from; runs without faults.
  std::function<void(TGeoDB&, const String&)> Prepare;
  std::function<void(TGeoDB&, const String&)> Op;
  bool OpensItself = false;
};

class FaultTest : public GeoDBTest {
 public:
  // A database with every kind of block, a description and an orphaned
  // block (for the compaction).
  void SetUp() override {
    GeoDBTest::SetUp();
    std::filesystem::create_directories(dir_ / "tpl");
    TGeoDB db(nullptr);
    db.SetSyncWrites(false);
    db.SetDBName(Path("tpl/db"));
    db.SetDescription(u"faults");
    db.AddTown(u"a", 1, 2, {10, 20}, 100, 1, 7);
    db.AddRiver(u"r", Points({{1, 2}, {3, 4}, {5, 6}}), 3, 0, 0, 0, 0, 0, 0, 2, 0);
    const std::vector<uint8_t> content = Content(5000, 1);
    TMetaInfo meta;
    meta.Caption = u"caption";
    db.AddBLOB(u"b", 4, 0, 1, 2, 3, 4, 0, 3, 0, meta, content.data(), int32_t(content.size()));
    db.AddTown(u"c", 5, 0, {-10, -20}, 0, 0, 0);
    db.ReplaceRiver(2, u"r2", Points({{7, 8}, {9, 10}}), 6, 0, 0, 0, 0, 0, 0, 2, 0);
    db.AddLake(u"l", Points({{20, 30}, {21, 31}, {20, 32}}), 7, 0, 0, 0, 0, 0, 0, 0, 0);
    const std::vector<uint8_t> file = Content(20000, 9);
    WriteBytes("source.bin", file);
  }

  static std::vector<uint8_t> Content(std::size_t Size, int Seed) {
    std::vector<uint8_t> c(Size);
    for (std::size_t i = 0; i < Size; ++i) c[i] = uint8_t(i * 31 + std::size_t(Seed));
    return c;
  }

  // A copy of the template in folder Leaf; returns its base name.
  String Fresh(const std::string& Leaf) {
    std::filesystem::remove_all(dir_ / Leaf);
    std::filesystem::copy(dir_ / "tpl", dir_ / Leaf);
    return Path(Leaf + "/db");
  }

  // Opens (unless the scenario opens itself) and prepares.
  void Start(TGeoDB& Db, const TScenario& S, const String& Base) {
    if (!S.OpensItself) Db.SetDBName(Base);
    if (S.Prepare) S.Prepare(Db, Base);
  }

  // Returns the number of faults injected.
  int64_t Run(const TScenario& S) {
    SCOPED_TRACE(S.Name);
    TDbState before, after;
    {
      const String base = Fresh("before");
      {
        TGeoDB db(nullptr);
        Start(db, S, base);
      }
      before = Load(base);
    }
    int64_t steps = 0;
    {
      const String base = Fresh("ref");
      {
        TGeoDB db(nullptr);
        Start(db, S, base);
        SetIOFault(0);
        try {
          S.Op(db, base);
        } catch (const std::exception& e) {
          ADD_FAILURE() << "fails without faults: " << e.what();
        }
        steps = ClearIOFault();
      }
      after = Load(base);
    }
    if (S.OpensItself) before = after;  // repairs change nothing the user sees
    EXPECT_GT(steps, 0);
    for (int64_t n = 1; n <= steps; ++n) {
      if (!RunWithFault(S, n, before, after)) {
        ADD_FAILURE() << S.Name << ": fault at step " << n << " of " << steps;
        return n;
      }
    }
    return steps;
  }

  bool RunWithFault(const TScenario& S, int64_t N, const TDbState& Before, const TDbState& After) {
    const String base = Fresh("run");
    TGeoDB db(nullptr);
    Start(db, S, base);
    SetIOFault(N);
    bool raised = false;
    try {
      S.Op(db, base);
    } catch (const EInOutError&) {
      raised = true;
    } catch (const EZYLGeoDBError& e) {
      raised = true;
      EXPECT_NE(e.Message().find(u": cannot open database."), String::npos) << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "undocumented exception: " << e.what();
    }
    const bool fired = IOFaultFired();
    const TIOStep step = IOFaultStep();
    ClearIOFault();
    SCOPED_TRACE("step kind " + std::to_string(int(step)) + (raised ? ", raised" : ", returned"));
    if (!fired) {
      ADD_FAILURE() << "the fault did not fire";
      return false;
    }
    if (db.DBName() == base) {
      // What the component shows is one of the two states, blocks included.
      TDbState live = StateOf(db);
      if (!BeforeOrAfter(live, Before, After)) {
        ADD_FAILURE() << "the component shows: " << BeforeOrAfter(live, Before, After).message();
        return false;
      }
      if (!raised && !SameContent(live, After)) {
        ADD_FAILURE() << "returned without raising, but the change is missing";
        return false;
      }
      // The component goes on working, and its memory matches the files.
      db.SetSyncWrites(false);
      try {
        db.AddTown(u"follow", 0, 0, {1, 1}, 0, 0, 0);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "a following add fails: " << e.what();
        return false;
      }
      live = StateOf(db);
      const TDbState loaded = Load(base);
      if (live.Entries != loaded.Entries || live.SystemData != loaded.SystemData ||
          ReadSystemInformation(base).HighestID != db.HighestID()) {
        ADD_FAILURE() << "memory and files differ after a following add";
        return false;
      }
      TDbState without = loaded;
      without.Entries.pop_back();
      without.HighestID = db.HighestID() - 1;
      if (!BeforeOrAfter(without, Before, After)) {
        ADD_FAILURE() << "reopened after a following add: "
                      << BeforeOrAfter(without, Before, After).message();
        return false;
      }
      return true;
    }
    const TDbState loaded = Load(base);
    if (!BeforeOrAfter(loaded, Before, After)) {
      ADD_FAILURE() << "reopened: " << BeforeOrAfter(loaded, Before, After).message();
      return false;
    }
    return true;
  }
};

TEST_F(FaultTest, EveryFailingStepLeavesTheStateBeforeOrAfter) {
  const TMetaInfo meta;
  const std::vector<uint8_t> blob = Content(40000, 3);
  const String source = Path("source.bin");
  auto lazyWithTwoAdds = [](TGeoDB& Db, const String&) {
    Db.SetLazyWrite(true);
    Db.AddTown(u"p", 0, 0, {3, 3}, 0, 0, 0);
    Db.AddRiver(u"q", Points({{4, 4}, {5, 5}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  };
  // A session open when the operation runs: openings (Load) then read
  // without the lock the session holds.
  auto inSession = [](TGeoDB& Db, const String&) {
    Db.SetLazyWrite(true);
    Db.AddTown(u"s", 0, 0, {6, 6}, 0, 0, 0);
  };
  const std::vector<TScenario> scenarios = {
      {"AddRiver in a session", inSession,
       [](TGeoDB& Db, const String&) {
         Db.AddRiver(u"n", Points({{1, 1}, {2, 2}, {3, 1}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
       }},
      {"DeleteData in a session", inSession, [](TGeoDB& Db, const String&) { Db.DeleteData(2); }},
      {"GarbageCollection in a session", inSession,
       [](TGeoDB& Db, const String&) { Db.GarbageCollection(); }},
      {"AddTown", nullptr,
       [](TGeoDB& Db, const String&) {
         Db.AddTown(u"n", 0, 0, {2, 3}, 0, 0, 0);
       }},
      {"AddRiver", nullptr,
       [](TGeoDB& Db, const String&) {
         Db.AddRiver(u"n", Points({{1, 1}, {2, 2}, {3, 1}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
       }},
      {"AddBLOB from memory", nullptr,
       [&](TGeoDB& Db, const String&) {
         Db.AddBLOB(u"m", 0, 0, 0, 0, 0, 0, 0, 0, 0, meta, blob.data(), int32_t(blob.size()));
       }},
      {"AddBLOB from a file with its original path", nullptr,
       [&](TGeoDB& Db, const String&) {
         Db.AddBLOB(source, u"stored", u"/original/path", 0, 0, 0, 0, 0, 0, 0, 0, 0, meta);
       }},
      {"ReplaceTown", nullptr,
       [](TGeoDB& Db, const String&) {
         Db.ReplaceTown(4, u"c2", 0, 0, {5, 6}, 0, 0, 0);
       }},
      {"ReplaceRiver over a town", nullptr,
       [](TGeoDB& Db, const String&) {
         Db.ReplaceRiver(1, u"a2", Points({{8, 8}, {9, 9}}), 0, 0, 0, 0, 0, 0, 0, 0, 0);
       }},
      {"ReplaceBLOB", nullptr,
       [&](TGeoDB& Db, const String&) {
         Db.ReplaceBLOB(3, u"b2", 0, 0, 0, 0, 0, 0, 0, 0, 0, meta, blob.data(), 20000);
       }},
      {"DeleteData in the middle", nullptr, [](TGeoDB& Db, const String&) { Db.DeleteData(2); }},
      {"DeleteData of the last", nullptr, [](TGeoDB& Db, const String&) { Db.DeleteData(5); }},
      {"UpdateBasicData", nullptr,
       [](TGeoDB& Db, const String&) {
         TgdbData d = Db.Data(4);
         d.Name = u"renamed";
         d.LatLow = d.LatHigh = 33;
         Db.UpdateBasicData(4, d);
       }},
      {"UpdateMetaInfo", nullptr,
       [](TGeoDB& Db, const String&) {
         TMetaInfo m;
         m.Comment = u"comment";
         Db.UpdateMetaInfo(3, m);
       }},
      {"SetDescription", nullptr, [](TGeoDB& Db, const String&) { Db.SetDescription(u"changed"); }},
      {"SetRevision", nullptr, [](TGeoDB& Db, const String&) { Db.SetRevision(12); }},
      {"RecalcIndexes", nullptr, [](TGeoDB& Db, const String&) { Db.RecalcIndexes(); }},
      {"GarbageCollection", nullptr, [](TGeoDB& Db, const String&) { Db.GarbageCollection(); }},
      {"LazyWrite switched off", lazyWithTwoAdds,
       [](TGeoDB& Db, const String&) { Db.SetLazyWrite(false); }},
      {"closing with LazyWrite on", lazyWithTwoAdds,
       [](TGeoDB& Db, const String&) { Db.SetDBName(u""); }},
      {"opening another database with LazyWrite on", lazyWithTwoAdds,
       [](TGeoDB& Db, const String& Base) { Db.SetDBName(Base + u"_other"); }},
      {"opening with an interrupted deletion and stale indexes",
       [](TGeoDB&, const String& Base) {
         TGeoDB db(nullptr);
         db.SetDBName(Base);
         const TgdbData last = db.Data(5);
         db.SetDBName(u"");
         geodb_detail::WriteEntryJournal(Base, 2, last, 4);
         std::filesystem::remove(StringToUtf8(Base) + ".zylgi3");
       },
       [](TGeoDB& Db, const String& Base) { Db.SetDBName(Base); }, true},
      {"opening with a committed compaction",
       [this](TGeoDB&, const String& Base) {
         // The compacted files of a copy become the new files of this set.
         const String other = Fresh("compacted");
         {
           TGeoDB db(nullptr);
           db.SetDBName(other);
           db.GarbageCollection();
         }
         for (const char* ext : {".zylgdd", ".zylgds"}) {
           std::filesystem::copy_file(dir_ / "compacted" / (std::string("db") + ext),
                                      StringToUtf8(Base) + ext + ".tmp");
         }
         std::ofstream(StringToUtf8(Base) + ".zylgcm") << "marker";
       },
       [](TGeoDB& Db, const String& Base) { Db.SetDBName(Base); }, true},
      {"opening with the last record twice and a lagging HighestID",
       [](TGeoDB&, const String& Base) {
         const std::string base = StringToUtf8(Base);
         std::vector<uint8_t> gds = ReadRecordFile<uint8_t>(base + ".zylgds");
         std::copy(gds.end() - 120, gds.end(), gds.begin() + 120);
         std::ofstream(base + ".zylgds", std::ios::binary)
             .write(reinterpret_cast<const char*>(gds.data()), std::streamsize(gds.size()));
         std::fstream gdd(base + ".zylgdd", std::ios::binary | std::ios::in | std::ios::out);
         gdd.put(1);  // HighestID 1, below the entries' identifiers
       },
       [](TGeoDB& Db, const String& Base) { Db.SetDBName(Base); }, true},
  };
  int64_t total = 0;
  for (const TScenario& s : scenarios) {
    const int64_t faults = Run(s);
    std::cout << "[ faults   ] " << s.Name << ": " << faults << " steps failed in turn"
              << std::endl;
    total += faults;
    if (HasFailure()) break;
  }
  std::cout << "[ faults   ] " << total << " injected faults survived" << std::endl;
}

}  // namespace
}  // namespace zyl::testing
