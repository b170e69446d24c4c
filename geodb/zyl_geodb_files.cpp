// TGeoDB: the file set, opening and closing, recovery of interrupted work,
// the system data and the progress event.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "geodb/zyl_geodb.h"
#include "geodb/zyl_geodb_detail.h"
#include "geodb/zyl_geodb_writelock_detail.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_files.h"
#include "support/zyl_filesys.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zyl {

using namespace geodb_detail;

namespace {

// System data of a new (or closed) database; the reserved bytes are left alone.
void ResetSystemData(TgdbSystemData& Sd) {
  Sd.HighestID = 0;
  Sd.DBVersion = 4;
  Sd.Description = String();
  Sd.Revision = 0;
}

// For the runtime's file operations that report failure as false with errno
// set (RenameFile, DeleteFile): "<What> "<Named>"" with the error Err, taken
// by the caller before anything else can change errno.
[[noreturn]] void ThrowFileError(int Err, const char16_t* What, const String& Named,
                                 const String& FileName) {
  throw EInOutError(String(What) + u" \"" + Named + u"\"", Err, FileName);
}

}  // namespace

// A compaction writes both new files beside the old ones, then the commit
// marker, then renames. With the marker present the renames are finished;
// without it the new files are incomplete and dropped. The marker must go
// (durably) before another compaction may write new files again.
void geodb_detail::FinishCompaction(const String& Base, bool Sync) {
  const String commit = Base + kCommitExt;
  const String parts[2] = {Base + kDataExt, Base + kEntryExt};
  if (FileExists(commit)) {
    // The marker is on the disk before the first rename: without it, one
    // file renamed and the other dropped would not belong together.
    if (Sync) SyncDirectory(commit);
    for (const String& part : parts) {
      const String temp = part + kTempSuffix;
      if (FileExists(temp) && !RenameFile(temp, part)) {
        ThrowFileError(errno, u"Cannot complete the compaction of", part, part);
      }
    }
    if (Sync) SyncDirectory(commit);
    if (!DeleteFile(commit)) {
      ThrowFileError(errno, u"Cannot complete the compaction of", Base, commit);
    }
    if (Sync) SyncDirectory(commit);
  } else {
    for (const String& part : parts) DeleteFile(part + kTempSuffix);
  }
}

namespace {
// The journal: entry number, record count after the write, the record.
constexpr std::size_t kJournalSize = 8 + sizeof(TgdbData);
}  // namespace

void geodb_detail::ApplyEntryOverwrite(const String& EntryFile, int32_t Entry, const TgdbData& Rec,
                                       int32_t NewCount, bool Sync) {
  TFileStream f(EntryFile, fmOpenReadWrite);
  f.Seek(static_cast<int64_t>(Entry - 1) * kRecordSize, soBeginning);
  f.WriteBuffer(&Rec, kRecordSize);
  const int64_t size = static_cast<int64_t>(NewCount) * kRecordSize;
  if (f.Size() > size) f.SetSize(size);
  if (Sync) f.Sync();
}

void geodb_detail::WriteEntryJournal(const String& Base, int32_t Entry, const TgdbData& Rec,
                                     int32_t NewCount, bool Sync) {
  uint8_t bytes[kJournalSize];
  std::memcpy(bytes, &Entry, 4);
  std::memcpy(bytes + 4, &NewCount, 4);
  std::memcpy(bytes + 8, &Rec, sizeof Rec);
  CreateFileAtomically(Base + kJournalExt, bytes, sizeof bytes, Sync);
}

void geodb_detail::FinishEntryOverwrite(const String& Base, bool Sync) {
  const String journal = Base + kJournalExt;
  if (!FileExists(journal)) return;
  const String entryFile = Base + kEntryExt;
  {
    TFileStream j(journal, fmOpenRead);
    uint8_t bytes[kJournalSize];
    int32_t entry = 0;
    int32_t newCount = -1;
    TgdbData rec;
    const bool whole = j.Size() == static_cast<int64_t>(kJournalSize);
    if (whole) {
      j.ReadBuffer(bytes, sizeof bytes);
      std::memcpy(&entry, bytes, 4);
      std::memcpy(&newCount, bytes + 4, 4);
      std::memcpy(&rec, bytes + 8, sizeof rec);
    }
    // The overwritten entry is within the table or, for the deletion of the
    // last entry, the one just past its new end.
    if (whole && newCount >= 0 && entry >= 1 && entry <= newCount + 1 && FileExists(entryFile) &&
        FileSize(entryFile) >= static_cast<int64_t>(entry - 1) * kRecordSize) {
      ApplyEntryOverwrite(entryFile, entry, rec, newCount, Sync);
    }
  }
  // A journal that stayed would be redone again later, over newer records.
  if (!DeleteFile(journal)) {
    ThrowFileError(errno, u"Cannot remove the journal", journal, journal);
  }
  if (Sync) SyncDirectory(journal);
}

void geodb_detail::CreateFileAtomically(const String& FileName, const void* Bytes, int64_t Count,
                                        bool Sync) {
  const String temp = FileName + u".new";
  try {
    TFileStream f(temp, fmCreate);
    f.WriteBuffer(Bytes, Count);
    if (Sync) f.Sync();
  } catch (...) {
    DeleteFile(temp);
    throw;
  }
  if (!RenameFile(temp, FileName)) {
    const int err = errno;  // before DeleteFile changes it
    DeleteFile(temp);
    ThrowFileError(err, u"Cannot create file", FileName, FileName);
  }
}

void geodb_detail::AdviseLargePages(const void* Data, std::size_t Bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only whole 2 MiB pages inside the buffer are worth it; madvise needs the
  // start aligned to a page.
  constexpr uintptr_t kLarge = 2u << 20;
  if (Bytes < 4 * kLarge) return;
  const auto begin = (reinterpret_cast<uintptr_t>(Data) + kLarge - 1) & ~(kLarge - 1);
  const auto end = (reinterpret_cast<uintptr_t>(Data) + Bytes) & ~(kLarge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)Data;
  (void)Bytes;
#endif
}

TGeoDB::TGeoDB(TComponent* AOwner) : TComponent(AOwner) { ResetSystemData(FSystemData); }

TGeoDB::~TGeoDB() {
  if (FLazyWrite && !FNameGDD.empty()) {
    try {
      SaveIndexesLocked(u"Destroy");
    } catch (const Exception&) {
      // Nothing to report to; the next opening rebuilds stale index files.
    }
  }
}

void TGeoDB::ReleaseSessionFiles() noexcept {
  if (FSession) FSession->ReleaseFiles();
}

TFileStream& TGeoDB::WritableFile(const String& FileName, std::unique_ptr<TFileStream>& Own) {
  std::unique_ptr<TFileStream>* kept = nullptr;
  if (FSession) kept = FileName == FNameGDD ? &FSession->Data : &FSession->Entries;
  std::unique_ptr<TFileStream>& slot = kept ? *kept : Own;
  if (!slot) slot = std::make_unique<TFileStream>(FileName, fmOpenReadWrite);
  return *slot;
}

void TGeoDB::RaiseError(const String& Text) const {
  throw EZYLGeoDBError(ComponentPrefix(Name()) + Text);
}

void TGeoDB::Progress(int32_t Percent) {
  if (FOnPercentDone && FOnPercDoneEnabled) FOnPercentDone(this, Percent);
}

String TGeoDB::DBName() const {
  if (FNameGDS.empty()) return String();
  return FNameGDS.substr(0, FNameGDS.size() - std::char_traits<char16_t>::length(kEntryExt));
}

void TGeoDB::CloseDatabase() {
  FSession.reset();
  FNameGDS.clear();
  FNameGDD.clear();
  FNameLock.clear();
  FChangeCount = 0;
  FUnfinishedWork = false;
  for (String& n : FNameIX) n.clear();
  FSumData.clear();
  FNumSumItems = 0;
  FIx0ItemId.clear();
  FIx1LatLo.clear();
  FIx2LatHi.clear();
  FIx3LongLo.clear();
  FIx4LongHi.clear();
  ResetSystemData(FSystemData);
}

void TGeoDB::SetDBName(const String& Value) {
  if (!FNameGDD.empty() && FLazyWrite) SaveIndexesLocked(u"SetDBName");
  FSession.reset();
  if (Value.empty()) {
    FLazyWrite = false;
    CloseDatabase();
    return;
  }
  const String base = StripExtension(Value);
  try {
    const String lockName = TWriteLock::LockFileName(base);
    TWriteLock lock(*this, lockName, u"SetDBName", TWriteLock::kOpen);
    for (;;) {
      if (lock.TryLock()) {
        // Another writer's operation is never seen half done, nor repaired
        // while it runs.
        TWriteLock::FinishLeftovers(base, FSyncWrites);
        LoadFiles(base, lockName, lock.ChangeCount(), true);
        return;
      }
      // Another component holds the lock, maybe for a long session: read
      // without it, changing nothing, unless a change is under way (odd
      // count) or left work behind; the read is repeated when a change ran
      // meanwhile.
      const uint64_t count = lock.ReadCount();
      if ((count & 1) == 0 && !TWriteLock::HasLeftovers(base)) {
        try {
          LoadFiles(base, lockName, count, false);
          if (lock.ReadCount() == count) return;
        } catch (const Exception&) {
          if (lock.ReadCount() == count) throw;
        }
      } else if (lock.HeldByThisThread()) {
        RaiseError(u"SetDBName: another change of this database is under way in this thread.");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  } catch (...) {
    CloseDatabase();
    throw;
  }
}

void TGeoDB::LoadFiles(const String& Base, const String& LockName, uint64_t ChangeCount,
                       bool Locked) {
  bool created = false;
  bool indexMissing = false;
  String ixNames[5];
  for (int k : {1, 2, 3, 4, 0}) {
    ixNames[k] = IndexFileName(Base, k);
    if (!FileExists(ixNames[k])) {
      indexMissing = true;
      if (!Locked) continue;
      WriteRecords<TIxLLRec>(ixNames[k], nullptr, 0);
      created = true;
    }
  }
  TgdbSystemData sd = FSystemData;
  const String gds = Base + kEntryExt;
  const String gdd = Base + kDataExt;
  if (!Locked && (!FileExists(gds) || !FileExists(gdd))) {
    // Only the lock's holder may create them; it has, unless they were
    // deleted under it.
    throw EInOutError(u"Cannot open file \"" + (FileExists(gds) ? gdd : gds) + u"\"", ENOENT,
                      FileExists(gds) ? gdd : gds);
  }
  if (!FileExists(gds)) {
    WriteRecords<TgdbData>(gds, nullptr, 0);
    ResetSystemData(sd);
    created = true;
  }
  // One pass over the entry file, chunk by chunk while each is in the
  // cache: the table, the keys of the five indexes for their checks, the
  // highest identifier, the box extents and whether the last record
  // repeats an earlier one.
  std::vector<TgdbData> entries;
  std::vector<uint32_t> keys[5];
  int32_t highestId = 0;
  bool lastRepeated = false;
  ResetScan();
  {
    TFileStream f(gds, fmOpenRead);
    const std::size_t n = RecordCount<TgdbData>(f);
    TgdbData last;
    if (n >= 2) {
      f.Seek(static_cast<int64_t>(n - 1) * kRecordSize, soBeginning);
      f.ReadBuffer(&last, kRecordSize);
      f.Seek(0, soBeginning);
    }
    ReserveLarge(entries, n);
    for (std::vector<uint32_t>& k : keys) {
      ReserveLarge(k, n);
      k.resize(n);
    }
    ReadRecordChunks<TgdbData>(f, n, [&](const TgdbData* Records, std::size_t Count) {
      const std::size_t first = entries.size();
      entries.insert(entries.end(), Records, Records + Count);
      ScanEntries(Records, Count);
      for (std::size_t i = 0; i < Count; ++i) {
        const TgdbData& d = Records[i];
        for (int k = 0; k < 5; ++k) keys[k][first + i] = TIndexCheck::KeyBits(d, k);
        if (d.ItemId > highestId) highestId = d.ItemId;  // packed: no std::max by reference
        if (d.ItemId == last.ItemId && first + i + 1 < n && !lastRepeated &&
            std::memcmp(&d, &last, sizeof(TgdbData)) == 0) {
          lastRepeated = true;
        }
      }
      return true;
    });
  }
  if (FileExists(gdd)) {
    TFileStream f(gdd, fmOpenRead);
    if (f.Size() < kSystemDataSize) {
      throw EInOutError(u"Data file \"" + gdd + u"\" is shorter than 260 bytes (damaged)", EIO,
                        gdd);
    }
    f.ReadBuffer(&sd, kSystemDataSize);
  } else {
    CreateFileAtomically(gdd, &sd, kSystemDataSize, FSyncWrites);
    created = true;
  }
  // The new names must outlive a power loss before anything is written
  // into the files.
  if (created && FSyncWrites) SyncDirectory(gds);

  FNameGDS = gds;
  FNameGDD = gdd;
  for (int k = 0; k < 5; ++k) FNameIX[k] = ixNames[k];
  FNameLock = LockName;
  FChangeCount = ChangeCount;
  FSystemData = sd;
  FSumData = std::move(entries);

  // A deletion copies the last record into the gap, then cuts the file; a
  // crash in between leaves the last record twice. Finish it (in memory
  // only without the lock).
  if (lastRepeated) {
    if (Locked) SetFileSize(FNameGDS, static_cast<int64_t>(FSumData.size() - 1) * kRecordSize);
    if (HasNanKey(FSumData.back())) --FNanEntries;
    FSumData.pop_back();
    for (std::vector<uint32_t>& k : keys) k.pop_back();
  }
  FNumSumItems = static_cast<int32_t>(FSumData.size());
  // Identifiers stay unique even when the system data lags behind the
  // entry file (a foreign or restored data file).
  if (highestId > FSystemData.HighestID) FSystemData.HighestID = highestId;
  bool indexesLoaded = false;
  if (!indexMissing) {
    try {
      indexesLoaded = LoadIndexes(keys);
    } catch (const Exception&) {
      // Without the lock, the holder may be rewriting an index file (it
      // shrinks under the reading): rebuilt like any index that lags.
      if (Locked) throw;
    }
  }
  if (!indexesLoaded) {
    BuildIndexes();
    if (!FLazyWrite && Locked) SaveAllIndexes();
  }
}

void TGeoDB::SetLazyWrite(bool Value) {
  if (Value == FLazyWrite) return;
  if (FLazyWrite && !FNameGDD.empty()) SaveIndexesLocked(u"SetLazyWrite");
  FSession.reset();
  FLazyWrite = Value;
}

void TGeoDB::SetSyncWrites(bool Value) {
  if (Value && !FSyncWrites && !FNameGDD.empty()) {
    TFileStream(FNameGDD, fmOpenRead).Sync();
    TFileStream(FNameGDS, fmOpenRead).Sync();
    SyncDirectory(FNameGDS);
  }
  FSyncWrites = Value;
}

String TGeoDB::Description() const { return FSystemData.Description.ToString(); }

void TGeoDB::WriteSystemData(const char16_t* Operation) {
  try {
    TFileStream f(FNameGDD, fmOpenWrite);
    f.WriteBuffer(&FSystemData, kSystemDataSize);
    if (FSyncWrites) f.Sync();
  } catch (const Exception&) {
    RaiseError(String(Operation) + u": cannot open database.");
  }
}

void TGeoDB::SetDescription(const String& Value) {
  if (FNameGDD.empty()) return;
  TWriteLock lock(*this, FNameLock, u"SetDescription", TWriteLock::kChange);
  FSystemData.Description = Value.substr(0, 60);
  WriteSystemData(u"SetDescription");
}

void TGeoDB::SetRevision(int32_t Value) {
  if (FNameGDD.empty()) return;
  TWriteLock lock(*this, FNameLock, u"SetRevision", TWriteLock::kChange);
  FSystemData.Revision = Value;
  WriteSystemData(u"SetRevision");
}

void TGeoDB::SaveIndex(int32_t Index) {
  if (FNameIX[0].empty() || Index < 0 || Index > 4) return;
  const String& name = FNameIX[Index];
  switch (Index) {
    case 0:
      RewriteRecords(name, FIx0ItemId);
      break;
    case 1:
      RewriteRecords(name, FIx1LatLo);
      break;
    case 2:
      RewriteRecords(name, FIx2LatHi);
      break;
    case 3:
      RewriteRecords(name, FIx3LongLo);
      break;
    default:
      RewriteRecords(name, FIx4LongHi);
      break;
  }
}

void TGeoDB::SaveAllIndexes() {
  for (int32_t k = 0; k < 5; ++k) SaveIndex(k);
}

void TGeoDB::SaveIndexesUnlessLazy() {
  if (!FLazyWrite) SaveAllIndexes();
}

void TGeoDB::SaveIndexesLocked(const char16_t* Operation) {
  if (FNameGDD.empty()) return;
  TWriteLock lock(*this, FNameLock, Operation, TWriteLock::kIndexes);
  // An outdated view would write indexes of entries the files no longer hold.
  if (lock.Current()) SaveAllIndexes();
}

}  // namespace zyl
