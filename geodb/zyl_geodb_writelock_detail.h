// TGeoDB::TWriteLock, the guard of every operation that writes the files of a
// database: the writers' lock, the finishing of work a failed or crashed
// writer left behind, and the check that this component's view of the files
// is current; and TGeoDB::TSession, the lock and files a LazyWrite session
// keeps. Internal to the database's sources; never installed, never included
// by a public header.
#pragma once

#include <cstdint>
#include <memory>

#include "geodb/zyl_geodb.h"
#include "platform/rtl/zyl_stream.h"

namespace zyl {

namespace geodb_detail {

/// Marks a lock file as held (or being taken) by this thread for as long as
/// it exists: flock would make a second taking in the same thread wait for
/// the first, that is forever.
class THeldLockMark {
 public:
  explicit THeldLockMark(String LockFile);
  ~THeldLockMark();
  THeldLockMark(const THeldLockMark&) = delete;
  THeldLockMark& operator=(const THeldLockMark&) = delete;
  static bool HeldByThisThread(const String& LockFile);

 private:
  String FKey;
};

}  // namespace geodb_detail

/// The writers' lock and the files a LazyWrite session keeps open from its
/// first change to its end (see the file comment of zyl_geodb.h).
struct TGeoDB::TSession {
  std::unique_ptr<geodb_detail::THeldLockMark> Mark;
  std::unique_ptr<TFileStream> LockFile;  ///< locked
  std::unique_ptr<TFileStream> Data;      ///< opened at the first add
  std::unique_ptr<TFileStream> Entries;   ///< opened at the first add
  /// An operation of the owner is under way: a change from its progress
  /// handler would interleave with it.
  bool Busy = false;
  /// Closes the kept data and entry files, before their names are replaced
  /// (compaction) or after a failed write.
  void ReleaseFiles() noexcept {
    Data.reset();
    Entries.reset();
  }
};

/// Taken at the start of an operation that writes, released when destroyed.
/// The lock file B.zylglk is locked exclusively (waiting while another writer
/// holds it); its first 8 bytes count the changes made to the database. A
/// counted change makes the count odd before it writes anything and even
/// when it ends, so that an opening that reads without the lock notices a
/// change under way (odd) or made while it read (another count). Inside a
/// session the session's lock serves, and nothing is checked: no one else
/// can have written.
class TGeoDB::TWriteLock {
 public:
  enum TPurpose : uint8_t {
    /// Opening: tries the lock without waiting (Locked() tells whether it
    /// was taken); no lock file at all when it can be neither created nor
    /// read (read-only media; Locked() is then true: nothing to wait for).
    kOpen,
    /// Writing index files: the lock, then Current() tells whether this
    /// component's view (and so its indexes) matches the files.
    kIndexes,
    /// Adding an entry: raises EZYLGeoDBError "<Operation>: the database was
    /// changed by another writer; open it again." unless the view is
    /// current. Not counted: an add that reached the entry file changes the
    /// entry count, which every other view checks, and only appends. With
    /// LazyWrite on it starts the session.
    kAdd,
    /// Changing entries, blocks or system data otherwise: as kAdd, then
    /// counts the change (before anything is written, so that a crash still
    /// outdates the other views).
    kChange
  };

  /// LockFile: the name from LockFileName. Raises EZYLGeoDBError when this
  /// thread holds the lock already (it would wait for itself; an opening
  /// then reads without it, see TGeoDB::SetDBName), EInOutError when the lock
  /// file cannot be used.
  TWriteLock(TGeoDB& Db, const String& LockFile, const char16_t* Operation, TPurpose Purpose);
  ~TWriteLock();
  TWriteLock(const TWriteLock&) = delete;
  TWriteLock& operator=(const TWriteLock&) = delete;

  bool Current() const noexcept { return FCurrent; }
  /// The change count on file (after counting this change).
  uint64_t ChangeCount() const noexcept { return FCount; }

  // Opening (kOpen) only.
  bool Locked() const noexcept { return FLocked; }
  /// Tries to take the lock again; true once it is held (ChangeCount is
  /// then read again).
  bool TryLock();
  /// The change count on file now (read without the lock).
  uint64_t ReadCount();
  /// This thread holds the lock through another component or operation.
  bool HeldByThisThread() const noexcept { return FHeldHere; }

  /// Name of the lock file of a base name, resolved to the file it names,
  /// so that two spellings of one database share one lock in this thread.
  static String LockFileName(const String& Base);

  /// Finishes the work a journal or a compaction marker of Base describes
  /// (see TGeoDB::FUnfinishedWork).
  static void FinishLeftovers(const String& Base, bool Sync);
  /// A journal or a compaction marker of Base exists.
  static bool HasLeftovers(const String& Base);

 private:
  void EnterSession(const char16_t* Operation, TPurpose Purpose);
  /// Odd count: a change under way.
  void BeginChange();
  void EndChange() noexcept;
  /// Writes Count to the lock file, then takes it as this view's count.
  void WriteCount(uint64_t Count);

  TGeoDB& FDb;
  std::unique_ptr<geodb_detail::THeldLockMark> FMark;
  std::unique_ptr<TFileStream> FFile;
  /// FFile, or the session's lock file.
  TFileStream* FLockFile = nullptr;
  TSession* FSession = nullptr;
  bool FLocked = false;
  bool FHeldHere = false;
  bool FCounted = false;
  bool FCurrent = false;
  uint64_t FCount = 0;
};

}  // namespace zyl
