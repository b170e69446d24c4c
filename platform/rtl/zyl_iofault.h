// Test hook of the runtime's file layer: makes the Nth file operation fail, so
// that tests can drive every error path of code that changes files and check
// what a failure leaves behind.
//
// Public, for tests only; applications never arm it. Every system call of
// the file layer that opens, reads, writes, truncates, syncs, renames,
// deletes or locks a file is one step (TFileStream, RenameFile, DeleteFile,
// SetFileSize, SyncDirectory). Unarmed, a step costs one relaxed atomic load.
// The hook is process-wide and counts the steps of every thread; arm it only
// while the code under test runs alone.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/rtl/zyl_export.h"

namespace zyl {

/// Kinds of the counted steps.
enum TIOStep : uint8_t {
  iosOpen,      ///< TFileStream opens or creates a file
  iosRead,      ///< one read call of TFileStream::Read
  iosWrite,     ///< one write call of TFileStream::Write
  iosTruncate,  ///< TFileStream::SetSize, SetFileSize
  iosSync,      ///< TFileStream::Sync, SyncDirectory
  iosRename,    ///< RenameFile
  iosDelete,    ///< DeleteFile
  iosLock       ///< TFileStream::Lock
};

/// Arms the hook: counting starts at 0, and step number N (1-based) fails as
/// if the system had answered with ErrorCode (errno); the operation then
/// raises EInOutError, or returns false where it reports failure that way
/// (RenameFile, DeleteFile). Only that one step fails; the later ones work.
/// N = 0 counts without failing. Arming again restarts the count.
ZYL_API void SetIOFault(int64_t N, int ErrorCode = EIO) noexcept;
/// Disarms the hook; returns the number of steps counted since it was armed.
ZYL_API int64_t ClearIOFault() noexcept;
/// Number of steps counted since the hook was armed.
ZYL_API int64_t IOStepCount() noexcept;
/// True once the armed step has failed (until the hook is armed again).
ZYL_API bool IOFaultFired() noexcept;
/// Kind of the step that failed; meaningful when IOFaultFired().
ZYL_API TIOStep IOFaultStep() noexcept;

namespace iofault_detail {
ZYL_API extern std::atomic<bool> Armed;
/// Counts a step; true when it is the one to fail (errno is set then).
ZYL_API bool CountStep(TIOStep Step) noexcept;
}  // namespace iofault_detail

/// Called by the file layer before each system call: true when the call must
/// be skipped and reported as failed with errno as set.
inline bool InjectIOFault(TIOStep Step) noexcept {
  return iofault_detail::Armed.load(std::memory_order_relaxed) && iofault_detail::CountStep(Step);
}

}  // namespace zyl
