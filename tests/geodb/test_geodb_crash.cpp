// Crash test: a child process adds, replaces and deletes entries and is
// killed at random moments; after every kill the database must open
// consistent and hold exactly the entries whose operations had returned (the
// one operation in flight may or may not have happened).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "geodb/zyl_geodb.h"
#include "tests/geodb/geodb_test_util.h"

namespace zyl::testing {
namespace {

using CrashTest = GeoDBTest;

// Everything an entry holds follows from its sequence number, so that the
// parent can check every entry it finds.
TgdbPolygon PolygonOf(int Seq) {
  TgdbPolygon p;
  for (int j = 0; j < Seq % 5; ++j)
    p.push_back({float(Seq % 89) + 0.5f * j, float(-(Seq % 179) + j)});
  return p;
}
std::vector<uint8_t> ContentOf(int Seq) {
  std::vector<uint8_t> c(static_cast<std::size_t>(Seq % 3000));
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint8_t>(Seq + i * 7);
  return c;
}
TSCoords TownOf(int Seq) { return {float(Seq % 90), float(Seq % 180)}; }
String NameOf(int Seq) {
  String name(u"s");
  name += Utf8ToString(std::to_string(Seq));
  return name;
}

int32_t Store(TGeoDB& Db, int32_t Replace, int Seq) {
  const TMetaInfo meta;
  switch (Seq % 3) {
    case 0:
      if (Replace == 0) return Db.AddRiver(NameOf(Seq), PolygonOf(Seq), 0, 0, 0, 0, 0, 0, 0, 0, 0);
      Db.ReplaceRiver(Replace, NameOf(Seq), PolygonOf(Seq), 0, 0, 0, 0, 0, 0, 0, 0, 0);
      return Replace;
    case 1:
      if (Replace == 0) return Db.AddTown(NameOf(Seq), 0, 0, TownOf(Seq), 0, 0, 0);
      Db.ReplaceTown(Replace, NameOf(Seq), 0, 0, TownOf(Seq), 0, 0, 0);
      return Replace;
    default: {
      const std::vector<uint8_t> c = ContentOf(Seq);
      if (Replace) {
        Db.ReplaceBLOB(Replace, NameOf(Seq), 0, 0, 1, 2, 3, 4, 0, 0, 0, meta, c.data(),
                       int32_t(c.size()));
        return Replace;
      }
      return Db.AddBLOB(NameOf(Seq), 0, 0, 1, 2, 3, 4, 0, 0, 0, meta, c.data(), int32_t(c.size()));
    }
  }
}

// True when entry E holds what its name's sequence number says.
bool EntryIntact(TGeoDB& Db, int32_t E, int& Seq) {
  const TgdbData d = Db.Data(E);
  const std::string name = StringToUtf8(d.Name.ToString());
  if (name.size() < 2 || name[0] != 's') return false;
  Seq = std::stoi(name.substr(1));
  switch (Seq % 3) {
    case 0: {
      TgdbPolygon p;
      return d.ItemKind == gitRiver && Db.RetrievePolygon(E, p) && p == PolygonOf(Seq);
    }
    case 1:
      return d.ItemKind == gitTown && ExtractLocation(d) == TownOf(Seq);
    default: {
      const std::vector<uint8_t> want = ContentOf(Seq);
      TMemoryStream s;
      TMetaInfo meta;
      return d.ItemKind == gitBLOB && Db.RetrieveBLOB(E, meta, s) &&
             std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size()) == want;
    }
  }
}

[[noreturn]] void Child(const String& Base, const std::string& Journal, bool Lazy, uint32_t Seed,
                        int FirstSeq) {
  const int fd = ::open(Journal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  auto log = [fd](const std::string& line) {
    const std::string l = line + "\n";
    if (::write(fd, l.data(), l.size()) != static_cast<ssize_t>(l.size())) _exit(4);
  };
  try {
    TGeoDB db(nullptr);
    db.SetLazyWrite(Lazy);
    // A kill leaves the system's cache to the files: syncing changes nothing
    // for it and would only make the child slower (fewer operations killed).
    db.SetSyncWrites(false);
    db.SetDBName(Base);
    std::mt19937 rng(Seed);
    for (int seq = FirstSeq;; ++seq) {
      const uint32_t r = rng() % 100;
      const int32_t n = db.NumEntries();
      if (r < 55 || n < 3) {
        log("I A " + std::to_string(seq));
        const int32_t e = Store(db, 0, seq);
        log("A " + std::to_string(db.Data(e).ItemId) + " " + std::to_string(seq));
      } else {
        const int32_t k = static_cast<int32_t>(rng() % static_cast<uint32_t>(n)) + 1;
        const std::string id = std::to_string(db.Data(k).ItemId);
        if (r < 85) {
          log("I D " + id);
          db.DeleteData(k);
          log("D " + id);
        } else {
          log("I R " + id + " " + std::to_string(seq));
          Store(db, k, seq);
          log("R " + id + " " + std::to_string(seq));
        }
      }
    }
  } catch (const std::exception& e) {
    log(std::string("E ") + e.what());
    _exit(3);
  }
}

struct Figures {
  int runs = 0, kills = 0, entries = 0, ops = 0;
};

void RunCrashRounds(GeoDBTest& T, bool Lazy, int Rounds, Figures& F) {
  const String base = T.Path(Lazy ? "lazy" : "direct");
  std::map<int32_t, int> live;  // identifier -> sequence number
  std::set<int32_t> dead;
  std::mt19937 rng(Lazy ? 7 : 11);
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string journal =
        T.Native(std::string(Lazy ? "lazy" : "direct") + ".journal" + std::to_string(round));
    const uint32_t seed = rng();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) Child(base, journal, Lazy, seed, (round + 1) * 1000000);
    ::usleep(1000 + rng() % 30000);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ++F.runs;
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;
    ++F.kills;

    // Replay the journal; remember the operation in flight.
    std::ifstream in(journal);
    std::string line, pendingKind;
    int32_t pendingId = 0;
    int pendingSeq = 0;
    bool pending = false;
    while (std::getline(in, line)) {
      // A kill inside write() can leave the last line torn ("D 12" for
      // "D 123"). A torn "I" line: the operation never started. A torn
      // completion line: the operation stays in flight, settled below.
      if (in.eof()) break;
      std::istringstream ls(line);
      std::string tag;
      ls >> tag;
      ASSERT_NE(tag, "E") << line;
      if (tag == "I") {
        ls >> pendingKind;
        if (pendingKind == "A") {
          ls >> pendingSeq;
        } else {
          ls >> pendingId >> pendingSeq;
        }
        pending = true;
        continue;
      }
      pending = false;
      ++F.ops;
      int32_t id = 0;
      int seq = 0;
      ls >> id >> seq;
      if (tag == "D") {
        live.erase(id);
        dead.insert(id);
      } else {
        live[id] = seq;
      }
    }

    TGeoDB db(nullptr);
    db.SetLazyWrite(Lazy);
    db.SetDBName(base);
    ASSERT_TRUE(IndexesConsistent(db));
    if (!Lazy) {
      ASSERT_TRUE(IndexFilesConsistent(StringToUtf8(base)));
    }
    // Settle the operation in flight from what the files hold.
    if (pending && pendingKind == "A") {
      const int32_t e = db.SearchData(NameOf(pendingSeq));
      if (e > 0) live[db.Data(e).ItemId] = pendingSeq;
    } else if (pending && pendingKind == "D") {
      if (db.SearchForItemID(pendingId) == 0) {
        live.erase(pendingId);
        dead.insert(pendingId);
      }
    } else if (pending && pendingKind == "R") {
      const int32_t e = db.SearchForItemID(pendingId);
      if (e > 0 && db.Data(e).Name.ToString() == NameOf(pendingSeq)) live[pendingId] = pendingSeq;
    }
    ASSERT_EQ(db.NumEntries(), static_cast<int32_t>(live.size()));
    for (const auto& [id, seq] : live) {
      const int32_t e = db.SearchForItemID(id);
      ASSERT_GT(e, 0) << "identifier " << id << " lost";
      int found = -1;
      ASSERT_TRUE(EntryIntact(db, e, found)) << "identifier " << id;
      ASSERT_EQ(found, seq) << "identifier " << id;
      ++F.entries;
    }
    for (int32_t id : dead) ASSERT_EQ(db.SearchForItemID(id), 0) << "identifier " << id;
  }
}

TEST_F(CrashTest, KilledWritersLeaveConsistentDatabases) {
  for (bool lazy : {false, true}) {
    Figures f;
    RunCrashRounds(*this, lazy, 40, f);
    std::cout << "[ crash    ] LazyWrite " << (lazy ? "on " : "off") << ": runs " << f.runs
              << ", kills " << f.kills << ", operations returned " << f.ops << ", entries checked "
              << f.entries << std::endl;
  }
}

}  // namespace
}  // namespace zyl::testing
