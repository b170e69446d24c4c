// TGeoDB: maintenance: compacting the data file and the readable dump.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "geodb/zyl_geodb.h"
#include "geodb/zyl_geodb_detail.h"
#include "geodb/zyl_geodb_writelock_detail.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_files.h"

namespace zyl {

using namespace geodb_detail;

// Compacts the data file. Each block is checked against the data file's size before any new file
// is created. The blocks are then copied in entry order into a new data file, right after the
// system data, so space held by blocks no entry still uses is dropped. The new entry table, a
// commit marker and the renames follow, in that order.
void TGeoDB::GarbageCollection() {
  // With no data file name there is no database to compact.
  if (FNameGDD.empty()) return;
  TWriteLock lock(*this, FNameLock, u"GarbageCollection", TWriteLock::kChange);
  Progress(0);
  TFileStream in(FNameGDD, fmOpenRead);
  const int64_t dataSize = in.Size();
  for (int32_t e = 1; e <= FNumSumItems; ++e) {
    const TgdbData& d = FSumData[static_cast<std::size_t>(e) - 1];
    if (HasBlock(d)) CheckBlock(u"GarbageCollection", e, dataSize, BlockBytes(d));
  }
  // The work is done on a copy. FSumData still describes the old files until the new ones are
  // committed, so a failure before the marker leaves the in-memory view matching the disk.
  std::vector<TgdbData> recs = FSumData;
  const String newData = FNameGDD + kTempSuffix;
  const String newEntries = FNameGDS + kTempSuffix;
  try {
    TFileStream out(newData, fmCreate);
    // The new file begins with the unchanged system data, so the first block lands at offset
    // kSystemDataSize.
    out.WriteBuffer(&FSystemData, kSystemDataSize);
    std::vector<uint8_t> buffer(kChunk);
    int64_t offset = kSystemDataSize;
    for (std::size_t i = 0; i < recs.size(); ++i) {
      TgdbData& d = recs[i];
      if (!HasBlock(d)) {
        // An entry without a block is normalised to BlobOffset -1, including a town or undefined
        // entry that carried some other offset.
        d.BlobOffset = -1;
      } else {
        const int64_t bytes = BlockBytes(d);
        in.Seek(d.BlobOffset, soBeginning);
        // The block is copied in pieces of at most kChunk bytes. A block of 2.5 chunks takes three
        // reads, the last one half a chunk.
        for (int64_t done = 0; done < bytes;) {
          const int64_t m = std::min<int64_t>(kChunk, bytes - done);
          in.ReadBuffer(buffer.data(), m);
          out.WriteBuffer(buffer.data(), m);
          done += m;
        }
        // The offset is narrowed to 32 bits because BlobOffset is an int32_t on file.
        d.BlobOffset = static_cast<int32_t>(offset);
        offset += bytes;
      }
      // Progress is the percentage of entries done. With 4 entries, the second one reports 50.
      Progress(static_cast<int32_t>(
          Round(100.0 * static_cast<double>(i + 1) / static_cast<double>(recs.size()))));
    }
    if (FSyncWrites) out.Sync();
    // The entries are written after the data file is synced, so a synced entry table never points
    // at block bytes that are not yet on disk.
    WriteRecords(newEntries, recs.data(), recs.size(), FSyncWrites);
    // From the marker on, the compaction counts as done: the renames are
    // finished by whoever takes the write lock next if they fail or a crash
    // stops them.
    const char marker[] = "compaction";
    CreateFileAtomically(DBName() + kCommitExt, marker, sizeof marker, FSyncWrites);
  } catch (...) {
    DeleteFile(newData);
    DeleteFile(newEntries);
    throw;
  }
  FSumData = std::move(recs);
  // If FinishCompaction throws, this flag stays set. The next TWriteLock then finishes the renames
  // before anything else writes.
  FUnfinishedWork = true;
  // The renames replace the files a session keeps open.
  ReleaseSessionFiles();
  FinishCompaction(DBName(), FSyncWrites);
  FUnfinishedWork = false;
  Progress(100);
}

// Writes a text dump of the database. It covers the system data, one line per entry, and the
// identifier index and four coordinate indexes with 1-based positions and entry numbers.
void TGeoDB::ExportDataDebug(const String& FileName) const {
  if (FNameGDD.empty()) return;
  std::ofstream out(ToPath(FileName), std::ios::binary | std::ios::trunc);
  if (!out) {
    const int err = errno;
    throw EInOutError(u"Cannot create file \"" + FileName + u"\"", err, FileName);
  }
  const TgdbSystemData& sd = FSystemData;
  out << "database " << StringToUtf8(DBName()) << "\n"
      << "HighestID " << sd.HighestID << "\nDBVersion " << sd.DBVersion << "\nDescription "
      << StringToUtf8(sd.Description.ToString()) << "\nRevision " << sd.Revision << "\nNumEntries "
      << FNumSumItems << "\n\n"
      << "# entry ItemId kind name class tag state date altitude latlow lathigh longlow "
         "longhigh bloboffset numpoints/size closed\n";
  out.precision(9);
  for (int32_t e = 1; e <= FNumSumItems; ++e) {
    const TgdbData& d = FSumData[static_cast<std::size_t>(e) - 1];
    // GDB_ITEMNAMES has nine names, so any kind byte above gitUndefined prints as "?".
    const String kind = d.ItemKind <= gitUndefined ? GDB_ITEMNAMES[d.ItemKind] : u"?";
    out << e << ' ' << d.ItemId << ' ' << StringToUtf8(kind) << " \""
        << StringToUtf8(d.Name.ToString()) << "\" " << int(d.ClassFlag) << ' ' << d.Tag << ' '
        << d.StateFlag << ' ' << d.Date << ' ' << d.Altitude << ' ' << d.LatLow << ' ' << d.LatHigh
        << ' ' << d.LongLow << ' ' << d.LongHigh << ' ' << d.BlobOffset << ' ' << d.NumPoints << ' '
        << int(d.Closed != 0) << '\n';
  }
  out << "\n# index 0 (ItemId): position key entry\n";
  const std::vector<TIxItemIDRec> ids = FIx0ItemId.ToVector();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    out << i + 1 << ' ' << ids[i].ItemID << ' ' << ids[i].index + 1 << '\n';
  }
  const char* names[4] = {"LatLow", "LatHigh", "LongLow", "LongHigh"};
  const TLLIndex* ll[4] = {&FIx1LatLo, &FIx2LatHi, &FIx3LongLo, &FIx4LongHi};
  for (int k = 0; k < 4; ++k) {
    out << "\n# index " << k + 1 << " (" << names[k] << "): position key entry\n";
    const std::vector<TIxLLRec> recs = ll[k]->ToVector();
    for (std::size_t i = 0; i < recs.size(); ++i) {
      out << i + 1 << ' ' << recs[i].LLValue << ' ' << recs[i].index + 1 << '\n';
    }
  }
  // Stream write errors only surface here. The stream keeps no errno, so EIO is reported.
  if (!out.flush()) {
    throw EInOutError(u"Cannot write file \"" + FileName + u"\"", EIO, FileName);
  }
}

}  // namespace zyl
