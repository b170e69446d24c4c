// File helpers, streams and text files on real files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/rtl/zyl_iofault.h"
#include "platform/rtl/zyl_rtl.h"

namespace zyl {
namespace {

// Gives each test its own folder made by mkdtemp under /tmp and removes it with everything in it
// in TearDown. WriteBytes and ReadBytes use the standard library directly, so the bytes on disk
// are checked without the code under test.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the array must be writable; it returns null if no
    // folder can be made.
    char tmpl[] = "/tmp/zylrtl-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  String Name(const char* Leaf) const { return Utf8ToString(Dir + "/" + Leaf); }
  void WriteBytes(const char* Leaf, const std::string& Bytes) const {
    std::ofstream(Dir + "/" + Leaf, std::ios::binary) << Bytes;
  }
  std::string ReadBytes(const char* Leaf) const {
    std::ifstream in(Dir + "/" + Leaf, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Dir;
};

using Files = TempDir;

TEST_F(Files, ExistRenameSizeAgeDelete) {
  const String a = Name("a.dat"), b = Name("b.dat");
  EXPECT_FALSE(FileExists(a));
  // A missing file reports -1 for size and for age rather than raising.
  EXPECT_EQ(FileSize(a), -1);
  EXPECT_EQ(FileAge(a), -1);
  WriteBytes("a.dat", "12345");
  EXPECT_TRUE(FileExists(a));
  EXPECT_FALSE(FileExists(Utf8ToString(Dir)));  // a folder is not a file
  EXPECT_TRUE(DirectoryExists(Utf8ToString(Dir)));
  EXPECT_EQ(FileSize(a), 5);
  // FileAge is a date-time counted in days like Now, so 1.0 / 24 allows one hour of difference.
  EXPECT_NEAR(FileAge(a), Now(), 1.0 / 24);

  WriteBytes("b.dat", "old");
  EXPECT_TRUE(RenameFile(a, b));  // replaces the existing target
  EXPECT_FALSE(FileExists(a));
  EXPECT_EQ(ReadBytes("b.dat"), "12345");
  // Cutting 5 bytes to 2 keeps the first two, "12".
  SetFileSize(b, 2);
  EXPECT_EQ(ReadBytes("b.dat"), "12");
  EXPECT_TRUE(DeleteFile(b));
  EXPECT_FALSE(DeleteFile(b));
  // On a missing file SetFileSize raises instead of creating the file.
  EXPECT_THROW(SetFileSize(b, 0), EInOutError);
}

TEST(FileNames, PartsAcceptBothSeparators) {
  EXPECT_EQ(ExtractFilePath(u"/maps/world.dat"), u"/maps/");
  EXPECT_EQ(ExtractFileName(u"C:\\maps\\world.dat"), u"world.dat");
  // The only dot is in the folder name, not in the leaf, so the extension is empty.
  EXPECT_EQ(ExtractFileExt(u"/maps.v2/world"), u"");
  EXPECT_EQ(ChangeFileExt(u"/maps/world.dat", u".zylgds"), u"/maps/world.zylgds");
  EXPECT_EQ(ChangeFileExt(u"world", u".xml"), u"world.xml");
}

TEST_F(Files, BackslashNamesReachTheFile) {
  WriteBytes("x.txt", "x");
  // The backslash is taken as a separator too, so this name still reaches the file written with
  // '/'.
  EXPECT_TRUE(FileExists(Utf8ToString(Dir) + u"\\x.txt"));
}

using Streams = TempDir;

// Runs one sequence on any TStream that starts empty at position 0, so memory and file streams
// must give the same results.
void ExerciseStream(TStream& s) {
  const char data[] = "0123456789";
  s.WriteBuffer(data, 10);
  EXPECT_EQ(s.Size(), 10);
  // Seek returns the new position: 10 - 4 = 6.
  EXPECT_EQ(s.Seek(-4, soEnd), 6);
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 4);  // a short read returns what there is
  EXPECT_EQ(std::string(buf, 4), "6789");
  s.SetPosition(8);
  // From position 8 only 2 of the 3 bytes remain; Read would return 2, but ReadBuffer raises.
  EXPECT_THROW(s.ReadBuffer(buf, 3), EStreamError);  // ReadBuffer wants all of it
  EXPECT_THROW(s.Seek(-1, soBeginning), EStreamError);
  s.SetPosition(12);  // writing past the end fills the gap with zeros
  s.WriteBuffer("x", 1);
  EXPECT_EQ(s.Size(), 13);
  s.SetPosition(10);
  s.ReadBuffer(buf, 3);
  // Bytes 10 and 11 are the zero-filled gap and byte 12 is the written 'x'.
  EXPECT_EQ(std::string(buf, 3), std::string("\0\0x", 3));
  // Shrinking to 4 while the position is 13 pulls the position back to the new end.
  s.SetSize(4);
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(s.Size(), 4);
}

TEST_F(Streams, MemoryAndFileStreamsBehaveAlike) {
  TMemoryStream m;
  ExerciseStream(m);
  TFileStream f(Name("s.bin"), fmCreate);
  // fmCreate starts the file empty, so both streams begin from the same state.
  ExerciseStream(f);
}

TEST_F(Streams, MemoryStreamFileRoundTripAndCopy) {
  TMemoryStream m;
  m.WriteBuffer("abc\0def", 7);
  m.SaveToFile(Name("m.bin"));
  TMemoryStream back;
  back.LoadFromFile(Name("m.bin"));
  ASSERT_EQ(back.Size(), 7);
  // All 7 bytes are compared as a std::string, so the zero byte in the middle is checked too.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.Memory()), 7),
            std::string("abc\0def", 7));
  TMemoryStream copy;
  // With a count of 0, all 7 bytes of back are copied, as the return value and the new size show.
  EXPECT_EQ(copy.CopyFrom(&back, 0), 7);
  EXPECT_EQ(copy.Size(), 7);
}

TEST_F(Streams, OpenErrorsCarryCodeAndFileName) {
  const String missing = Name("missing.bin");
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EInOutError& e) {
    // ENOENT is the error for a missing file; the name is kept on the exception and also appears
    // in its message.
    EXPECT_EQ(e.ErrorCode(), ENOENT);
    EXPECT_EQ(e.FileName(), missing);
    EXPECT_NE(e.Message().find(missing), String::npos);
  }
  // A folder cannot be opened as a file, and fmCreate does not create missing folders.
  EXPECT_THROW(TFileStream(Utf8ToString(Dir), fmOpenRead), EInOutError);
  EXPECT_THROW(TFileStream(Name("no/such/dir.bin"), fmCreate), EInOutError);
}

TEST_F(Streams, ReadOnlyFileCannotBeWritten) {
  WriteBytes("ro.bin", "abc");
  TFileStream f(Name("ro.bin"), fmOpenRead);
  // A stream opened with fmOpenRead raises on any write.
  EXPECT_THROW(f.WriteBuffer("x", 1), EInOutError);
}

TEST_F(Streams, OpenOrCreateKeepsAnExistingFile) {
  WriteBytes("k.bin", "keep");
  {
    TFileStream f(Name("k.bin"), fmOpenOrCreate);
    EXPECT_EQ(f.Size(), 4);
    f.SetPosition(4);
    f.WriteBuffer("!", 1);
  }
  // f was destroyed at the end of the block, so its write is on disk: the 4 kept bytes plus '!'.
  EXPECT_EQ(ReadBytes("k.bin"), "keep!");
  // On a missing file fmOpenOrCreate creates it empty.
  TFileStream n(Name("new.bin"), fmOpenOrCreate);
  EXPECT_EQ(n.Size(), 0);
  EXPECT_TRUE(FileExists(Name("new.bin")));
}

TEST_F(Streams, SyncAndSyncDirectory) {
  TFileStream f(Name("s.bin"), fmCreate);
  f.WriteBuffer("abc", 3);
  f.Sync();
  // SyncDirectory is given a file's name, not the folder's; a name whose folder does not exist
  // raises.
  SyncDirectory(Name("s.bin"));
  EXPECT_EQ(ReadBytes("s.bin"), "abc");
  EXPECT_THROW(SyncDirectory(Name("missing/s.bin")), EInOutError);
}

// The lock is held per open of the file: a second stream on the same file,
// in this process, waits until the first is destroyed.
TEST_F(Streams, LockWaitsForTheOtherHolder) {
  // Held in a unique_ptr so the test can destroy the stream, and so release its lock, at a moment
  // it chooses.
  auto first = std::make_unique<TFileStream>(Name("l.lock"), fmOpenOrCreate);
  first->Lock();
  std::atomic<bool> acquired{false};
  std::thread other([&] {
    TFileStream second(Name("l.lock"), fmOpenOrCreate);
    second.Lock();
    acquired = true;
  });
  // After this pause acquired is still false, which shows that the second Lock has not returned.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired);
  // Destroying first releases the lock, so the thread's Lock returns; join then waits until
  // acquired has been set.
  first.reset();
  other.join();
  EXPECT_TRUE(acquired);
}

// TryLock never waits: false while another open holds the lock (also one of
// this stream's own process), true once it is free or already held here; a
// failure of the step raises.
TEST_F(Streams, TryLockReportsAHeldLockWithoutWaiting) {
  auto first = std::make_unique<TFileStream>(Name("t.lock"), fmOpenOrCreate);
  ASSERT_TRUE(first->TryLock());
  // A stream that already holds the lock gets true again.
  EXPECT_TRUE(first->TryLock());
  TFileStream second(Name("t.lock"), fmOpenOrCreate);
  EXPECT_FALSE(second.TryLock());
  first.reset();
  EXPECT_TRUE(second.TryLock());
  TFileStream third(Name("t.lock"), fmOpenOrCreate);
  // Makes the next counted step fail; here that step is the lock attempt, which IOFaultStep then
  // reports as iosLock.
  SetIOFault(1);
  EXPECT_THROW(third.TryLock(), EInOutError);
  EXPECT_EQ(IOFaultStep(), iosLock);
  // Disarms the hook so later tests run without faults.
  ClearIOFault();
}

// The fault hook: step N of all file operations fails with the chosen error,
// once; the operations report it as they report real failures.
TEST_F(Streams, FaultHookFailsTheNthStepOnce) {
  WriteBytes("f.bin", "0123456789");
  const String f = Name("f.bin"), g = Name("g.bin");
  // Each runs one step and tells whether it worked (false: it reported the
  // failure, with ENOSPC where it raises).
  auto raises = [](const std::function<void()>& Run) {
    try {
      Run();
      return true;
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode(), ENOSPC);
      return false;
    }
  };
  // Pairs the step each case should hit with a runner that returns whether it worked; RenameFile
  // and DeleteFile report failure as false instead of raising.
  struct Case {
    TIOStep step;
    std::function<bool()> run;
  } cases[] = {
      {iosOpen, [&] { return raises([&] { TFileStream s(f, fmOpenRead); }); }},
      {iosTruncate, [&] { return raises([&] { SetFileSize(f, 10); }); }},
      {iosSync, [&] { return raises([&] { SyncDirectory(f); }); }},
      {iosRename, [&] { return RenameFile(f, g); }},
      {iosDelete, [&] { return DeleteFile(g); }},
  };
  // Order matters: the second run of each case prepares the next case, since the rename case moves
  // f to g and the delete case then removes g.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.step));
    SetIOFault(1, ENOSPC);
    EXPECT_FALSE(c.run());
    EXPECT_TRUE(IOFaultFired());
    EXPECT_EQ(IOFaultStep(), c.step);
    EXPECT_TRUE(c.run());  // only the one step fails
    // ClearIOFault returns the number of steps counted while armed: the failed step and its retry
    // make 2.
    EXPECT_EQ(ClearIOFault(), 2);
  }
  EXPECT_FALSE(FileExists(g));  // renamed, then deleted
  // The rename case moved f away, so it is written again.
  WriteBytes("f.bin", "0123456789");
  // Reads, writes, syncs and locks of a stream, counted call by call.
  TFileStream s(f, fmOpenReadWrite);
  char buf[4];
  const std::function<void()> calls[] = {[&] { s.ReadBuffer(buf, 4); },
                                         [&] { s.WriteBuffer("x", 1); }, [&] { s.Sync(); },
                                         [&] { s.Lock(); }, [&] { s.SetSize(10); }};
  const TIOStep kinds[] = {iosRead, iosWrite, iosSync, iosLock, iosTruncate};
  // For n = 1..5 only the nth of the five calls fails, with EIO when no error is chosen, so
  // exactly one call fails each round and IOFaultStep names that call's kind.
  for (int n = 1; n <= 5; ++n) {
    // Rewinding keeps the 4-byte ReadBuffer inside the 10-byte file in every round.
    s.SetPosition(0);
    SetIOFault(n);
    int failed = 0;
    for (const auto& call : calls) {
      try {
        call();
      } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), EIO);
        ++failed;
      }
    }
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(IOFaultStep(), kinds[n - 1]);
    // Each call is one step, so each round counts exactly 5.
    EXPECT_EQ(ClearIOFault(), 5);
  }
  // Counting only, and nothing once disarmed.
  SetIOFault(0);
  // Armed with 0, the hook only counts: the open and one read make 2 steps, and nothing fails.
  TFileStream(f, fmOpenRead).ReadBuffer(buf, 4);
  EXPECT_EQ(IOStepCount(), 2);
  EXPECT_FALSE(IOFaultFired());
  EXPECT_EQ(ClearIOFault(), 2);
  TFileStream(f, fmOpenRead).ReadBuffer(buf, 4);
  // After ClearIOFault nothing more is counted: the same open and read leave the count at 2.
  EXPECT_EQ(IOStepCount(), 2);
}

using TextFiles = TempDir;

TEST_F(TextFiles, WritesUtf8AndReadsLinesBack) {
  TTextFile out;
  // Rewrite opens the file for writing; the Append further down adds to its end and keeps the
  // earlier lines.
  out.Rewrite(Name("t.txt"));
  out.WriteLn(u"Zürich");
  out.Write(u"\U0001F30D");
  // WriteLn of an empty text ends the line that Write started, so that line holds only the one
  // character.
  out.WriteLn(u"");
  out.Close();
  // Each line ends with a single '\n', and there is no mark in front of the first line.
  EXPECT_EQ(ReadBytes("t.txt"), "Z\xC3\xBCrich\n\xF0\x9F\x8C\x8D\n");

  out.Append(Name("t.txt"));
  out.WriteLn(u"last");
  out.Close();

  TTextFile in;
  in.Reset(Name("t.txt"));
  String line;
  ASSERT_TRUE(in.ReadLn(line));
  EXPECT_EQ(line, u"Zürich");
  ASSERT_TRUE(in.ReadLn(line));
  EXPECT_EQ(line, u"\U0001F30D");
  ASSERT_TRUE(in.ReadLn(line));
  EXPECT_EQ(line, u"last");
  // After the last line Eof is true, and ReadLn returns false rather than raising.
  EXPECT_TRUE(in.Eof());
  EXPECT_FALSE(in.ReadLn(line));
}

TEST_F(TextFiles, AcceptsEveryLineEndAndLegacyBytes) {
  WriteBytes("mixed.txt", "a\r\nb\rc\n\ncaf\xE9");  // last line without end, Windows-1252
  TTextFile in;
  in.Reset(Name("mixed.txt"));
  String line;
  std::u16string got;
  while (in.ReadLn(line)) got += line + u"|";
  // Each of \r\n, \r and \n ends exactly one line; "\n\n" gives an empty line, and the last line
  // is returned even without a line end.
  EXPECT_EQ(got, u"a|b|c||caf\u00E9|");
}

TEST_F(TextFiles, CharReadingSeesLineEndsAndPeekDoesNotConsume) {
  WriteBytes("c.txt", "<a>\r\n");
  TTextFile in;
  in.Reset(Name("c.txt"));
  char16_t c;
  ASSERT_TRUE(in.PeekChar(c));
  EXPECT_EQ(c, u'<');
  String seen;
  while (in.ReadChar(c)) seen += c;
  EXPECT_EQ(seen, u"<a>\r\n");
  // At the end PeekChar returns false.
  EXPECT_FALSE(in.PeekChar(c));
}

TEST_F(TextFiles, MissingFileAndWrongDirectionRaise) {
  TTextFile f;
  EXPECT_THROW(f.Reset(Name("missing.txt")), EInOutError);
  f.Rewrite(Name("w.txt"));
  String line;
  // A file opened with Rewrite is for writing only, so reading from it raises.
  EXPECT_THROW(f.ReadLn(line), EInOutError);
}

TEST_F(TextFiles, FullDiskIsReportedNotSwallowed) {
  // /dev/full fails every write with ENOSPC; where the device does not exist the test is skipped.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TTextFile f;
  f.Rewrite(u"/dev/full");
  try {
    // Writing many lines makes sure any buffer fills, so the error must come out of WriteLn or, at
    // the latest, out of Close.
    for (int i = 0; i < 100000; ++i) f.WriteLn(u"0123456789");
    f.Close();
    FAIL() << "a write to a full device succeeded";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOSPC);
  }
}

}  // namespace
}  // namespace zyl
