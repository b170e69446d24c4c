// Byte streams: the abstract TStream, an in-memory stream and a file stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/rtl/zyl_classes.h"
#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

/// A sequence of bytes with a current position.
///
/// Read and Write move as many bytes as they can and return that number;
/// ReadBuffer and WriteBuffer move exactly Count bytes or raise EStreamError
/// (a short file read is a clear error, never a partial record).
class ZYL_API TStream : public TObject {
 public:
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  /// Moves the position; returns the new position. A position before 0
  /// raises EStreamError; one beyond the end is allowed (a later write fills
  /// the gap with zeros).
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t Size() const = 0;
  /// Truncates or extends (with zeros); the position is kept but limited to
  /// the new size.
  virtual void SetSize(int64_t NewSize) = 0;

  virtual int64_t Position() const = 0;
  void SetPosition(int64_t Value) { Seek(Value, soBeginning); }

  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  /// Copies Count bytes from Source's position (Count 0: all of Source from
  /// its start); returns the number copied.
  int64_t CopyFrom(TStream* Source, int64_t Count);

 protected:
  /// The position a Seek(Offset, Origin) moves to; EStreamError before 0.
  int64_t SeekTarget(int64_t Offset, TSeekOrigin Origin) const;
};

/// A stream held in memory.
class ZYL_API TMemoryStream : public TStream {
 public:
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
  int64_t Position() const override { return FPosition; }
  void SetSize(int64_t NewSize) override;

  /// The bytes; valid until the next write or size change.
  uint8_t* Memory() noexcept { return FData.data(); }
  const uint8_t* Memory() const noexcept { return FData.data(); }
  void Clear();
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream) const;
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName) const;

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

/// File open modes of TFileStream.
enum TFileMode : uint16_t {
  fmOpenRead = 0x0000,       ///< existing file, read only
  fmOpenWrite = 0x0001,      ///< existing file, write only
  fmOpenReadWrite = 0x0002,  ///< existing file, read and write
  fmCreate = 0xFF00,         ///< create or truncate, read and write
  fmOpenOrCreate = 0xFF01    ///< existing file or a new empty one, read and write
};

/// A stream on a file. Opening failures raise EInOutError with the system
/// error code and the file name; the file is closed by the destructor.
/// Every system call can be made to fail by the test hook of
/// platform/rtl/zyl_iofault.h.
class ZYL_API TFileStream : public TStream {
 public:
  TFileStream(const String& FileName, uint16_t Mode);
  ~TFileStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() const override;
  int64_t Position() const override { return FPosition; }
  void SetSize(int64_t NewSize) override;
  const String& FileName() const noexcept { return FFileName; }

  /// Makes the written content and the size durable (fdatasync): when it
  /// returns, they survive a power loss on a file system that honours the
  /// call. A new or renamed file also needs SyncDirectory for its name.
  /// @throw EInOutError when the system reports a failure (the written
  ///   bytes may then be lost even though the writes succeeded).
  void Sync();
  /// Takes an exclusive advisory lock on the whole file (flock), waiting
  /// while another open of the file holds one, in this process or another;
  /// released when the stream is destroyed. Only other lockers wait: reads
  /// and writes are never blocked. Local file systems only (on a network file
  /// system the lock may cover one process only).
  /// @throw EInOutError when the lock cannot be taken.
  void Lock();
  /// As Lock, but returns false at once instead of waiting when another
  /// open of the file holds the lock.
  /// @throw EInOutError when the lock cannot be taken for another reason.
  bool TryLock();

 private:
  [[noreturn]] void RaiseIOError(const char* What) const;
  /// flock(Operation), repeated when interrupted; false only when LOCK_NB
  /// found the lock held.
  bool Flock(int Operation);
  String FFileName;
  int FHandle = -1;
  int64_t FPosition = 0;
};

}  // namespace zyl
