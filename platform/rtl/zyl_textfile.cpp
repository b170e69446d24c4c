/*
 * Reads and writes UTF-8 text through a C stdio file kept in a private Impl. Reset, Rewrite and
 * Append close any open file, replace Impl with a fresh one and open in binary mode, so no
 * buffered bytes or kept units carry over between files. ReadChar refills a byte buffer in
 * 65536-byte blocks, decodes one UTF-8 sequence at a time and splits code points above U+FFFF into
 * a surrogate pair. PeekChar keeps one unit that the next ReadChar returns, and Eof and ReadLn are
 * built on these two.
 */
#include "platform/rtl/zyl_textfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_files.h"

namespace zyl {

struct TTextFile::Impl {
  std::FILE* File = nullptr;
  bool Writing = false;
  // Reading: raw bytes not yet decoded, and a decoded unit kept by PeekChar
  // or the low half of a surrogate pair.
  std::vector<char> Bytes;
  std::size_t BytePos = 0;
  bool FileAtEnd = false;
  std::optional<char16_t> Pending;
  std::optional<char16_t> Peeked;
};

namespace {

[[noreturn]] void RaiseFileError(const char* What, const String& FileName, int Err) {
  throw EInOutError(
      Utf8ToString(What) + u" \"" + FileName + u"\": " + Utf8ToString(std::strerror(Err)), Err,
      FileName);
}

}  // namespace

// Impl always exists, so the other methods dereference FImpl without a check.
TTextFile::TTextFile() : FImpl(std::make_unique<Impl>()) {}

// The fclose result is ignored here; only Close reports a failed flush.
TTextFile::~TTextFile() {
  if (FImpl->File) std::fclose(FImpl->File);
}

bool TTextFile::IsOpen() const noexcept { return FImpl->File != nullptr; }

static std::FILE* OpenOrRaise(const String& FileName, const char* Mode, const char* What) {
  std::FILE* f = std::fopen(ToPath(FileName).c_str(), Mode);
  if (!f) RaiseFileError(What, FileName, errno);
  return f;
}

void TTextFile::Reset(const String& FileName) {
  if (IsOpen()) Close();
  // Refuses a directory up front with EISDIR rather than opening it.
  if (DirectoryExists(FileName)) RaiseFileError("Cannot open file", FileName, EISDIR);
  FImpl = std::make_unique<Impl>();
  FImpl->File = OpenOrRaise(FileName, "rb", "Cannot open file");
  FFileName = FileName;
}

void TTextFile::Rewrite(const String& FileName) {
  if (IsOpen()) Close();
  FImpl = std::make_unique<Impl>();
  FImpl->File = OpenOrRaise(FileName, "wb", "Cannot create file");
  FImpl->Writing = true;
  FFileName = FileName;
}

void TTextFile::Append(const String& FileName) {
  if (IsOpen()) Close();
  FImpl = std::make_unique<Impl>();
  FImpl->File = OpenOrRaise(FileName, "ab", "Cannot open file");
  FImpl->Writing = true;
  FFileName = FileName;
}

void TTextFile::Close() {
  if (!FImpl->File) return;
  std::FILE* f = FImpl->File;
  // Cleared before fclose so that, even when this raises, the object counts as closed and the
  // destructor does not close it again.
  FImpl->File = nullptr;
  // The error flag must be read before fclose, after which the FILE may not be used.
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  if (std::fclose(f) != 0 || failed)
    RaiseFileError("Cannot write file", FFileName, failed ? err : errno);
}

bool TTextFile::ReadChar(char16_t& Ch) {
  Impl& m = *FImpl;
  if (!m.File || m.Writing) throw EInOutError(u"File not open for reading", EBADF, FFileName);
  // Peeked goes first: when PeekChar kept a high surrogate, its low half is already in Pending and
  // must come after it.
  if (m.Peeked) {
    Ch = *m.Peeked;
    m.Peeked.reset();
    return true;
  }
  if (m.Pending) {
    Ch = *m.Pending;
    m.Pending.reset();
    return true;
  }
  // Keep at least one whole UTF-8 sequence (4 bytes) in the buffer.
  if (m.Bytes.size() - m.BytePos < 4 && !m.FileAtEnd) {
    // Drops the consumed bytes so the buffer stays near one block: with 2 bytes left, they move to
    // the front and up to 65536 are read after them.
    m.Bytes.erase(m.Bytes.begin(), m.Bytes.begin() + static_cast<std::ptrdiff_t>(m.BytePos));
    m.BytePos = 0;
    const std::size_t old = m.Bytes.size();
    m.Bytes.resize(old + 65536);
    const std::size_t n = std::fread(m.Bytes.data() + old, 1, 65536, m.File);
    m.Bytes.resize(old + n);
    // A short block means either the end of the file or an error; ferror tells them apart, and no
    // read is tried after the end.
    if (n < 65536) {
      if (std::ferror(m.File)) RaiseFileError("Cannot read file", FFileName, errno);
      m.FileAtEnd = true;
    }
  }
  if (m.BytePos >= m.Bytes.size()) return false;
  char32_t cp;
  m.BytePos += DecodeUtf8At(std::string_view(m.Bytes.data(), m.Bytes.size()), m.BytePos, cp);
  // U+1F600 gives 0xF600, so Ch is 0xD83D and 0xDE00 waits in Pending.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    Ch = static_cast<char16_t>(0xD800 + (cp >> 10));
    m.Pending = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    Ch = static_cast<char16_t>(cp);
  }
  return true;
}

bool TTextFile::PeekChar(char16_t& Ch) {
  if (FImpl->Peeked) {
    Ch = *FImpl->Peeked;
    return true;
  }
  if (!ReadChar(Ch)) return false;
  FImpl->Peeked = Ch;
  return true;
}

bool TTextFile::Eof() {
  char16_t c;
  return !PeekChar(c);
}

// Returns false only when nothing is left; a last line without a line end still returns true, so
// a\r\nb gives a, then b, then false.
bool TTextFile::ReadLn(String& Line) {
  Line.clear();
  char16_t c;
  if (!ReadChar(c)) return false;
  do {
    if (c == u'\n') return true;
    if (c == u'\r') {
      char16_t next;
      // After a lone \r the peeked unit stays in Peeked and starts the next line.
      if (PeekChar(next) && next == u'\n') ReadChar(next);
      return true;
    }
    Line += c;
  } while (ReadChar(c));
  return true;
}

void TTextFile::Write(const String& Text) {
  if (!FImpl->File || !FImpl->Writing)
    throw EInOutError(u"File not open for writing", EBADF, FFileName);
  const std::string bytes = StringToUtf8(Text);
  if (std::fwrite(bytes.data(), 1, bytes.size(), FImpl->File) != bytes.size()) {
    RaiseFileError("Cannot write file", FFileName, errno);
  }
}

void TTextFile::WriteLn(const String& Text) { Write(Text + u"\n"); }

}  // namespace zyl
