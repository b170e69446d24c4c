// TGeoDB::TWriteLock and the LazyWrite session: the writers' lock of a
// database, see zyl_geodb_writelock_detail.h and the file comment of
// zyl_geodb.h.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "geodb/zyl_geodb_detail.h"
#include "geodb/zyl_geodb_writelock_detail.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_files.h"

namespace zyl {

using namespace geodb_detail;

namespace {
// Lock files held by this thread.
thread_local std::vector<String> tHeldLocks;
}  // namespace

THeldLockMark::THeldLockMark(String LockFile) : FKey(std::move(LockFile)) {
  tHeldLocks.push_back(FKey);
}

THeldLockMark::~THeldLockMark() {
  const auto it = std::find(tHeldLocks.begin(), tHeldLocks.end(), FKey);
  if (it != tHeldLocks.end()) tHeldLocks.erase(it);
}

bool THeldLockMark::HeldByThisThread(const String& LockFile) {
  return std::find(tHeldLocks.begin(), tHeldLocks.end(), LockFile) != tHeldLocks.end();
}

String TGeoDB::TWriteLock::LockFileName(const String& Base) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(ToPath(Base + kLockExt), ec);
  return ec ? Base + kLockExt : FromPath(p);
}

TGeoDB::TWriteLock::TWriteLock(TGeoDB& Db, const String& LockFile, const char16_t* Operation,
                               TPurpose Purpose)
    : FDb(Db) {
  if (Purpose != kOpen && Db.FSession) {
    EnterSession(Operation, Purpose);
    return;
  }
  FHeldHere = THeldLockMark::HeldByThisThread(LockFile);
  if (FHeldHere && Purpose != kOpen) {
    Db.RaiseError(String(Operation) +
                  u": another change of this database is under way in this thread.");
  }
  if (!FHeldHere) FMark = std::make_unique<THeldLockMark>(LockFile);
  if (Purpose == kOpen) {
    try {
      FFile = std::make_unique<TFileStream>(LockFile, fmOpenOrCreate);
    } catch (const EInOutError& e) {
      // A database on read-only media still opens; its changes fail later.
      const int err = e.ErrorCode();
      if (err != EROFS && err != EACCES && err != EPERM) throw;
      if (FileExists(LockFile)) FFile = std::make_unique<TFileStream>(LockFile, fmOpenRead);
    }
    FLockFile = FFile.get();
    // Held by this thread, the lock would never come free while it waits.
    FLocked = !FFile || (!FHeldHere && FFile->TryLock());
    if (FFile) FCount = ReadCount();
    return;
  }
  FFile = std::make_unique<TFileStream>(LockFile, fmOpenOrCreate);
  FLockFile = FFile.get();
  FFile->Lock();
  FLocked = true;
  FCount = ReadCount();

  // Work this component's failed change left after it counted as done;
  // nothing else writes the entries before it is finished. (Work left by
  // another writer outdates this view: that writer had counted its change.
  // Openings finish it.)
  if (Db.FUnfinishedWork) {
    FinishLeftovers(Db.DBName(), Db.FSyncWrites);
    Db.FUnfinishedWork = false;
  }

  FCurrent = FCount == Db.FChangeCount &&
             FileSize(Db.FNameGDS) / kRecordSize == static_cast<int64_t>(Db.FNumSumItems);
  if (Purpose == kIndexes) return;
  if (!FCurrent) {
    Db.RaiseError(String(Operation) +
                  u": the database was changed by another writer; open it again.");
  }
  if (Purpose == kChange) BeginChange();
  if (Db.FLazyWrite) {
    // The session keeps the lock (and with it the mark) until it ends.
    Db.FSession = std::make_unique<TSession>();
    Db.FSession->Mark = std::move(FMark);
    Db.FSession->LockFile = std::move(FFile);
    FSession = Db.FSession.get();
    FSession->Busy = true;
  }
}

void TGeoDB::TWriteLock::EnterSession(const char16_t* Operation, TPurpose Purpose) {
  TSession& s = *FDb.FSession;
  if (s.Busy) {
    FDb.RaiseError(String(Operation) +
                   u": another change of this database is under way in this thread.");
  }
  FLockFile = s.LockFile.get();
  FLocked = true;
  FCurrent = true;
  FCount = FDb.FChangeCount;
  // A change of this session that could not mark its end: openings wait
  // until the count is even again.
  if ((FCount & 1) != 0) EndChange();
  if (FDb.FUnfinishedWork) {
    s.ReleaseFiles();  // a compaction's renames replace them
    FinishLeftovers(FDb.DBName(), FDb.FSyncWrites);
    FDb.FUnfinishedWork = false;
  }
  if (Purpose == kChange) BeginChange();
  FSession = &s;
  s.Busy = true;
}

TGeoDB::TWriteLock::~TWriteLock() {
  if (FCounted) EndChange();
  if (FSession) FSession->Busy = false;
}

bool TGeoDB::TWriteLock::TryLock() {
  if (FLocked || FHeldHere || !FFile->TryLock()) return FLocked;
  FLocked = true;
  FCount = ReadCount();  // the count read before may have changed since
  return true;
}

uint64_t TGeoDB::TWriteLock::ReadCount() {
  uint64_t count = 0;
  FLockFile->Seek(0, soBeginning);
  if (FLockFile->Read(&count, sizeof count) != sizeof count) count = 0;
  return count;
}

void TGeoDB::TWriteLock::BeginChange() {
  WriteCount(FCount + ((FCount & 1) != 0 ? 2 : 1));
  FCounted = true;
}

void TGeoDB::TWriteLock::EndChange() noexcept {
  try {
    WriteCount(FCount + 1);
  } catch (const Exception&) {
    // The count stays odd: openings without the lock wait for the lock
    // (this view stays current: it keeps the count on file).
  }
}

void TGeoDB::TWriteLock::WriteCount(uint64_t Count) {
  FLockFile->Seek(0, soBeginning);
  FLockFile->WriteBuffer(&Count, sizeof Count);
  FCount = Count;
  FDb.FChangeCount = Count;
}

void TGeoDB::TWriteLock::FinishLeftovers(const String& Base, bool Sync) {
  FinishCompaction(Base, Sync);
  FinishEntryOverwrite(Base, Sync);
}

bool TGeoDB::TWriteLock::HasLeftovers(const String& Base) {
  return FileExists(Base + kJournalExt) || FileExists(Base + kCommitExt);
}

}  // namespace zyl
