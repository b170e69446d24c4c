/*
 * Writes output files through a temporary file beside the target that is then renamed over it, and
 * reads whole text files up to a size cap. WriteReplacing has two paths. An existing target that
 * is not a regular file is written in place. Otherwise a symbolic link is first resolved to its
 * target, then the data goes to the temporary name, which is renamed over the target.
 * WriteTextReplacing gives WriteReplacing a writer that streams the bytes into whatever name it is
 * handed. ReadTextFile stands apart and reads in 64 KiB chunks.
 */
#include "tools/zylgeo/cli_files.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_files.h"

namespace zyl::cli {

namespace {

// Wraps a name in single quotes, in UTF-8; every error message in this file names its file through
// it.
std::string Quote(const String& Name) { return "'" + StringToUtf8(Name) + "'"; }

}  // namespace

void WriteReplacing(const String& Output, const std::function<void(const String& Part)>& Write) {
  // A device, pipe or socket (/dev/stdout, a FIFO) is written as it is: a
  // rename would put a plain file in its place. A symbolic link stays and
  // its target is replaced.
  std::error_code error;
  const std::filesystem::path path = ToPath(Output);
  // status follows links. When it fails, for example because Output does not exist yet, error is
  // set and the call takes the temporary-file path below.
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    if (std::filesystem::is_directory(status))
      throw EInOutError(Utf8ToString("cannot write " + Quote(Output) + ": it is a folder"), 0,
                        Output);
    Write(Output);
    return;
  }
  String File = Output;
  // symlink_status looks at the link itself, and canonical resolves the whole chain of links. If
  // canonical fails, File stays as Output.
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (!error) File = FromPath(target);
  }
  const std::string name = Quote(File);
  const String folder = ExtractFilePath(File);
  // An empty folder means a bare file name, so there is nothing to check.
  if (!folder.empty() && !DirectoryExists(folder)) {
    throw EInOutError(Utf8ToString("cannot create " + name + ": its folder does not exist"), 0,
                      File);
  }
  // The extension stays last: writers that choose a format by it see it.
  const String part = ChangeFileExt(File, u".zylgeo-part" + ExtractFileExt(File));
  try {
    Write(part);
  } catch (...) {
    DeleteFile(part);
    throw;
  }
  // File is replaced only after Write has returned; a refused rename also removes the temporary
  // file before the error.
  if (!RenameFile(part, File)) {
    DeleteFile(part);
    throw EInOutError(Utf8ToString("cannot replace " + name), 0, File);
  }
}

std::string ReadTextFile(const String& File, std::size_t MaxBytes) {
  const std::string name = Quote(File);
  std::ifstream in(ToPath(File), std::ios::binary);
  if (!in) throw EInOutError(Utf8ToString("cannot open " + name), 0, File);
  std::string text;
  char buffer[65536];
  // The condition also takes the last short read: read reports failure on it, but gcount still
  // holds the bytes that were read.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Checked once per chunk: with MaxBytes 100 and a 200-byte file, the first chunk appends all
    // 200 bytes and then throws.
    if (text.size() > MaxBytes) throw EInOutError(Utf8ToString(name + " is too large"), 0, File);
  }
  // Only bad() marks a real read error; the eof and fail flags set by the final short read are
  // expected.
  if (in.bad()) throw EInOutError(Utf8ToString("cannot read " + name), 0, File);
  return text;
}

void WriteTextReplacing(const String& File, std::string_view Text) {
  WriteReplacing(File, [Text](const String& Part) {
    // Part is either the temporary name or Output itself when Output is a device or pipe. Text is
    // a view captured by value, and WriteReplacing calls Write before it returns, so the bytes are
    // still alive.
    std::ofstream out(ToPath(Part), std::ios::binary | std::ios::trunc);
    out.write(Text.data(), static_cast<std::streamsize>(Text.size()));
    out.close();
    // close flushes the buffer, so checking after it also catches errors that only appear when
    // buffered bytes reach the file.
    if (!out) {
      throw EInOutError(Utf8ToString("cannot write " + Quote(Part)), 0, Part);
    }
  });
}

}  // namespace zyl::cli
