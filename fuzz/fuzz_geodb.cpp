// Fuzz target for the database reader. A valid file set (towns, polygons,
// BLOBs, a deletion and a replacement) is built once; each input is a list of
// patches (overwrite, truncate, append) to its seven files. The patched set is
// opened and every entry read, every index searched; then an entry is added,
// one deleted and the data file compacted, and the set is opened again.
// Beyond the sanitizers' checks it stops on: an index that does not hold each
// entry once after opening, a search result outside its range, a read that
// returns more than its block, and anything but the library's exceptions.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geodb/zyl_geodb.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"

namespace {

using namespace zyl;

const char* const kExt[7] = {".zylgds", ".zylgdd", ".zylgi0", ".zylgi1",
                             ".zylgi2", ".zylgi3", ".zylgi4"};

void Require(bool Ok, const char* What) {
  if (!Ok) {
    std::fprintf(stderr, "fuzz_geodb: %s\n", What);
    std::abort();
  }
}

struct Fixture {
  std::filesystem::path dir;
  std::string base;
  std::vector<uint8_t> files[7];

  Fixture() {
    // A memory file system when there is one: the target rewrites files per input.
    const std::filesystem::path shm("/dev/shm");
    dir = (std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path()) /
          ("fuzz_geodb_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    base = (dir / "set").string();
    {
      TGeoDB db(nullptr);
      db.SetSyncWrites(false);  // durability is not what is fuzzed
      db.SetDBName(Utf8ToString(base));
      db.SetDescription(u"fuzz");
      TMetaInfo meta;
      meta.Caption = u"caption";
      const std::vector<uint8_t> blob(3000, 0x5A);
      db.AddTown(u"Town", 1, 2, {47.5f, 15.5f}, 300, 1, 2);
      db.AddRiver(u"River", {{1, 2}, {3, 4}, {5, 6}}, 0, 0, 0, 0, 0, 0, 0, 2, 0);
      db.AddBLOB(u"Blob", 0, 0, 1, 2, 3, 4, 0, 3, 0, meta, blob.data(), int32_t(blob.size()));
      db.AddLake(u"Lake", {{-1, -2}, {-3, -4}}, 0, 0, 0, 0, 0, 0, 0, 4, 0);
      db.AddTown(u"Other", 1, 2, {-10.f, 100.f}, 0, 1, 2);
      db.ReplaceRiver(2, u"River2", {{7, 8}}, 0, 0, 0, 0, 0, 0, 0, 2, 0);
      db.DeleteData(1);
    }
    for (int k = 0; k < 7; ++k) {
      std::ifstream f(base + kExt[k], std::ios::binary);
      files[k].assign(std::istreambuf_iterator<char>(f), {});
    }
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& TheFixture() {
  static Fixture f;
  return f;
}

struct Reader {
  const uint8_t* p;
  size_t n;
  bool Empty() const { return n == 0; }
  uint32_t Take(int Bytes) {
    uint32_t v = 0;
    for (int i = 0; i < Bytes && n > 0; ++i, ++p, --n) v |= uint32_t(*p) << (8 * i);
    return v;
  }
};

void Exercise(TGeoDB& Db) {
  const int32_t n = Db.NumEntries();
  for (int32_t i = 1; i <= n; ++i) {
    const TIxItemIDRec r = Db.IxItemID(i);
    Require(r.index >= 1 && r.index <= n, "identifier index points outside the table");
    Require(Db.Data(r.index).ItemId == r.ItemID, "identifier index key differs from entry");
    Require(Db.SearchForItemID(r.ItemID) >= 1, "identifier not found");
    const TIxLLRec l = Db.IxLongHigh(i);
    Require(l.index >= 1 && l.index <= n, "coordinate index points outside the table");
  }
  Require(Db.GetClosestLatLowIx(0.5) >= 1 && Db.GetClosestLatLowIx(0.5) <= n + 1,
          "closest position out of range");
  Db.SearchData(u"River2", gitUndefined, 1, 0);
  for (int32_t e : Db.EntriesInBox(-5, 50, -10, 120)) {
    Require(e >= 1 && e <= n, "box query returns a position outside the table");
  }
  for (int32_t e = 0; e <= n + 1; ++e) {
    const TgdbData d = Db.Data(e);
    try {
      TgdbPolygon poly;
      if (Db.RetrievePolygon(e, poly)) {
        Require(poly.size() == static_cast<size_t>(d.NumPoints), "polygon size differs");
      }
    } catch (const Exception&) {
    }
    try {
      TMetaInfo meta;
      TMemoryStream s;
      if (Db.RetrieveBLOB(e, meta, s)) Require(s.Size() == d.Size, "BLOB size differs");
      std::vector<uint8_t> buf(4096);
      Db.RetrieveBLOB(e, meta, buf.data(), int32_t(buf.size()));
      Db.GetMetaInfo(e, meta);
    } catch (const Exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  Fixture& fx = TheFixture();
  std::vector<uint8_t> files[7];
  for (int k = 0; k < 7; ++k) files[k] = fx.files[k];
  Reader in{Data, Size};
  for (int patches = 0; !in.Empty() && patches < 64; ++patches) {
    const uint32_t op = in.Take(1);
    std::vector<uint8_t>& f = files[op % 7];
    switch ((op / 7) % 3) {
      case 0: {
        size_t at = in.Take(2) % (f.size() + 1);
        for (uint32_t len = in.Take(1); len > 0 && !in.Empty(); --len, ++at) {
          const uint8_t b = static_cast<uint8_t>(in.Take(1));
          if (at < f.size())
            f[at] = b;
          else
            f.push_back(b);
        }
        break;
      }
      case 1:
        f.resize(in.Take(2) % (f.size() + 1));
        break;
      default:
        for (uint32_t len = in.Take(1); len > 0 && !in.Empty(); --len) {
          f.push_back(static_cast<uint8_t>(in.Take(1)));
        }
    }
  }
  // Leftovers of an earlier input (an interrupted compaction's files) would
  // make the outcome depend on the order of the inputs.
  for (const auto& entry : std::filesystem::directory_iterator(fx.dir)) {
    std::filesystem::remove(entry.path());
  }
  for (int k = 0; k < 7; ++k) {
    std::ofstream out(fx.base + kExt[k], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(files[k].data()), std::streamsize(files[k].size()));
  }
  try {
    TGeoDB db(nullptr);
    db.SetSyncWrites(false);
    db.SetDBName(Utf8ToString(fx.base));
    Exercise(db);
    db.AddTown(u"New", 0, 0, {1, 1}, 0, 0, 0);
    db.DeleteData(1);
    try {
      db.GarbageCollection();
    } catch (const EZYLGeoDBError&) {
      // A damaged block stops the compaction before anything changes.
    }
    db.SetDBName(Utf8ToString(fx.base));
    Exercise(db);
  } catch (const Exception&) {
    // Clear errors (a short data file, a damaged block) are the expected outcome.
  }
  return 0;
}
