/*
 * Stream classes. TStream builds exact-count ReadBuffer and WriteBuffer, seeking and copying on
 * the virtual Read, Write, Position and Size of its subclasses. TMemoryStream keeps bytes in a
 * growable vector with its own position. TFileStream keeps a descriptor plus its own position,
 * reading and writing with pread and pwrite at that offset. Opening, reading, writing, truncating,
 * syncing and locking first ask InjectIOFault. System failures become EInOutError with errno and
 * the file name; short transfers become EStreamError.
 */
#include "platform/rtl/zyl_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_files.h"
#include "platform/rtl/zyl_iofault.h"

namespace zyl {

// ---- TStream -------------------------------------------------------------

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  // A short read, such as at end of data, raises rather than returning fewer bytes.
  if (Count < 0 || Read(Buffer, Count) != Count) throw EStreamError(u"Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count < 0 || Write(Buffer, Count) != Count) throw EStreamError(u"Stream write error");
}

// A position past the end is allowed; a later Write there leaves zeros in the gap.
int64_t TStream::SeekTarget(int64_t Offset, TSeekOrigin Origin) const {
  const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? Position() : Size();
  if (base + Offset < 0) throw EStreamError(u"Stream seek before the start");
  return base + Offset;
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  // Count 0 copies the whole source: it is rewound and copied from its start, not from its current
  // position.
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  // 64 KiB on the stack; larger counts loop in chunks, so 150000 bytes go as 65536 + 65536 +
  // 18928.
  uint8_t buffer[65536];
  int64_t left = Count;
  while (left > 0) {
    const int64_t n = std::min<int64_t>(left, sizeof buffer);
    // If the source runs short, EStreamError is raised and the chunks already copied stay in this
    // stream.
    Source->ReadBuffer(buffer, n);
    WriteBuffer(buffer, n);
    left -= n;
  }
  return Count;
}

// ---- TMemoryStream ---------------------------------------------------------

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  // Reading at or past the end returns 0 rather than an error.
  if (Count <= 0 || FPosition >= Size()) return 0;
  const int64_t n = std::min(Count, Size() - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const int64_t end = FPosition + Count;
  // Only grows; the vector zero-fills any gap between the old end and FPosition.
  if (end > Size()) FData.resize(static_cast<std::size_t>(end));
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
  FPosition = end;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  FPosition = SeekTarget(Offset, Origin);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError(u"Negative stream size");
  FData.resize(static_cast<std::size_t>(NewSize));
  // When shrinking, the position is pulled back to the new end.
  FPosition = std::min(FPosition, NewSize);
}

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

// The whole source is read from its start into a new vector, which is swapped in only after
// ReadBuffer succeeds. A failed read therefore leaves this stream unchanged.
void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  const int64_t n = Stream->Size();
  std::vector<uint8_t> data(static_cast<std::size_t>(n));
  Stream->ReadBuffer(data.data(), n);
  FData.swap(data);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream* Stream) const {
  // Writes at the target's current position; this stream's own position is neither used nor moved.
  Stream->WriteBuffer(FData.data(), Size());
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  // The TFileStream destructor closes the file even when LoadFromStream throws.
  TFileStream f(FileName, fmOpenRead);
  LoadFromStream(&f);
}

void TMemoryStream::SaveToFile(const String& FileName) const {
  TFileStream f(FileName, fmCreate);
  SaveToStream(&f);
}

// ---- TFileStream -----------------------------------------------------------

TFileStream::TFileStream(const String& FileName, uint16_t Mode) : FFileName(FileName) {
  int flags;
  // Any Mode other than the four listed opens read-only.
  switch (Mode) {
    case fmCreate:
      flags = O_RDWR | O_CREAT | O_TRUNC;
      break;
    case fmOpenOrCreate:
      flags = O_RDWR | O_CREAT;
      break;
    case fmOpenWrite:
      flags = O_WRONLY;
      break;
    case fmOpenReadWrite:
      flags = O_RDWR;
      break;
    default:
      flags = O_RDONLY;
      break;
  }
  // Mode 0666 applies only when a file is created, reduced by the umask. A fired hook gives -1
  // with errno set and is handled like a failed open.
  FHandle = InjectIOFault(iosOpen) ? -1 : ::open(ToPath(FileName).c_str(), flags | O_CLOEXEC, 0666);
  if (FHandle < 0) {
    const int err = errno;
    throw EInOutError(String(Mode == fmCreate ? u"Cannot create file \"" : u"Cannot open file \"") +
                          FileName + u"\": " + Utf8ToString(std::strerror(err)),
                      err, FileName);
  }
  // Opening a folder for writing fails by itself (EISDIR); for reading it
  // succeeds and is refused here.
  struct stat st {};
  if ((flags & O_ACCMODE) == O_RDONLY && ::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(FHandle);
    // The destructor does not run for a constructor that throws, so the descriptor is closed here.
    FHandle = -1;
    throw EInOutError(u"Cannot open file \"" + FileName + u"\": it is a directory", EISDIR,
                      FileName);
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// errno is copied first, because strerror and the string building may change it.
void TFileStream::RaiseIOError(const char* What) const {
  const int err = errno;
  throw EInOutError(
      Utf8ToString(What) + u" \"" + FFileName + u"\": " + Utf8ToString(std::strerror(err)), err,
      FFileName);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(Buffer);
  // pread may return fewer bytes than asked, so the loop continues at FPosition + done.
  while (done < Count) {
    const ssize_t n =
        InjectIOFault(iosRead)
            ? -1
            : ::pread(FHandle, p + done, static_cast<std::size_t>(Count - done), FPosition + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseIOError("Cannot read file");
    }
    // End of file returns the bytes read so far; ReadBuffer turns a short count into EStreamError.
    if (n == 0) break;
    done += n;
  }
  // FPosition moves only after the loop. When RaiseIOError throws it stays put, though Buffer may
  // already hold bytes.
  FPosition += done;
  return done;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  int64_t done = 0;
  const auto* p = static_cast<const uint8_t*>(Buffer);
  while (done < Count) {
    const ssize_t n =
        InjectIOFault(iosWrite)
            ? -1
            : ::pwrite(FHandle, p + done, static_cast<std::size_t>(Count - done), FPosition + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseIOError("Cannot write file");
    }
    // Bytes already written stay in the file if a later pwrite fails, but FPosition does not
    // advance.
    done += n;
  }
  FPosition += done;
  return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  FPosition = SeekTarget(Offset, Origin);
  return FPosition;
}

// Asked from the system on each call, so it sees growth made by other writers; no fault step is
// counted.
int64_t TFileStream::Size() const {
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) RaiseIOError("Cannot read the size of file");
  return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError(u"Negative stream size");
  if (InjectIOFault(iosTruncate) || ::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) {
    RaiseIOError("Cannot set the size of file");
  }
  FPosition = std::min(FPosition, NewSize);
}

void TFileStream::Sync() {
  for (;;) {
    // fdatasync flushes the data and the metadata needed to read it back, retrying while
    // interrupted.
    if (!InjectIOFault(iosSync) && ::fdatasync(FHandle) == 0) return;
    if (errno != EINTR) RaiseIOError("Cannot sync file");
  }
}

// Blocks until the exclusive lock is granted; Flock fails only by raising here, so its result is
// ignored.
void TFileStream::Lock() { Flock(LOCK_EX); }

bool TFileStream::TryLock() { return Flock(LOCK_EX | LOCK_NB); }

bool TFileStream::Flock(int Operation) {
  for (;;) {
    if (!InjectIOFault(iosLock) && ::flock(FHandle, Operation) == 0) return true;
    // With LOCK_NB, EWOULDBLOCK means another holder and gives false; EINTR retries a blocking
    // wait.
    if ((Operation & LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
    if (errno != EINTR) RaiseIOError("Cannot lock file");
  }
}

}  // namespace zyl
