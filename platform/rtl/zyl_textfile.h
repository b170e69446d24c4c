// Text files read and written line by line (and, for readers that scan
// markup, character by character).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/zyl_classes.h"
#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

/// A text file. Written text is UTF-8 with "\n" line ends. Read text is
/// decoded from UTF-8; a byte that does not start a valid UTF-8 sequence is
/// taken as a Windows-1252 character, so older 8-bit files read correctly.
/// Reading accepts "\n", "\r\n" and a lone "\r" as line ends.
///
/// Errors (file missing, not writable, disk full) raise EInOutError with the
/// system error code and the file name. The destructor closes the file
/// (flushing pending output; errors at that point are swallowed, so call
/// Close() to see them).
class ZYL_API TTextFile : public TObject {
 public:
  TTextFile();
  ~TTextFile() override;

  /// Opens an existing file for reading.
  void Reset(const String& FileName);
  /// Creates (or truncates) a file for writing.
  void Rewrite(const String& FileName);
  /// Opens a file for writing at its end (created when missing).
  void Append(const String& FileName);
  /// Flushes and closes; raises EInOutError if pending output cannot be written.
  void Close();
  bool IsOpen() const noexcept;

  /// True when no further character can be read.
  bool Eof();
  /// Reads the next line without its line end; false (and an empty Line)
  /// at the end of the file.
  bool ReadLn(String& Line);
  /// Reads the next UTF-16 code unit, line ends included as read ("\r\n"
  /// yields both characters); false at the end of the file.
  bool ReadChar(char16_t& Ch);
  /// The next UTF-16 code unit without consuming it; false at the end.
  bool PeekChar(char16_t& Ch);

  void Write(const String& Text);
  void WriteLn(const String& Text);

  const String& FileName() const noexcept { return FFileName; }

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  String FFileName;
};

}  // namespace zyl
