// TGeoDB: the file set, opening and closing, recovery of interrupted work,
// the system data and the progress event.
#include <cerrno>
#include <cstring>
#include <utility>

#include "geodb/zyl_geodb.h"
#include "geodb/zyl_geodb_detail.h"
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

}  // namespace

// A compaction writes both new files beside the old ones, then the commit
// marker, then renames. With the marker present the renames are finished;
// without it the new files are incomplete and dropped.
void geodb_detail::FinishCompaction(const String& Base) {
  const String commit = Base + kCommitExt;
  const String parts[2] = {Base + kDataExt, Base + kEntryExt};
  if (FileExists(commit)) {
    for (const String& part : parts) {
      const String temp = part + kTempSuffix;
      if (FileExists(temp) && !RenameFile(temp, part)) {
        throw EInOutError(u"Cannot complete the compaction of \"" + part + u"\"", EIO, part);
      }
    }
    DeleteFile(commit);
  } else {
    for (const String& part : parts) DeleteFile(part + kTempSuffix);
  }
}

namespace {
// The journal: entry number, record count after the write, the record.
constexpr std::size_t kJournalSize = 8 + sizeof(TgdbData);
}  // namespace

void geodb_detail::ApplyEntryOverwrite(const String& EntryFile, int32_t Entry, const TgdbData& Rec,
                                       int32_t NewCount) {
  TFileStream f(EntryFile, fmOpenReadWrite);
  f.Seek(static_cast<int64_t>(Entry - 1) * kRecordSize, soBeginning);
  f.WriteBuffer(&Rec, kRecordSize);
  const int64_t size = static_cast<int64_t>(NewCount) * kRecordSize;
  if (f.Size() > size) f.SetSize(size);
}

void geodb_detail::WriteEntryJournal(const String& Base, int32_t Entry, const TgdbData& Rec,
                                     int32_t NewCount) {
  uint8_t bytes[kJournalSize];
  std::memcpy(bytes, &Entry, 4);
  std::memcpy(bytes + 4, &NewCount, 4);
  std::memcpy(bytes + 8, &Rec, sizeof Rec);
  CreateFileAtomically(Base + kJournalExt, bytes, sizeof bytes);
}

void geodb_detail::FinishEntryOverwrite(const String& Base) {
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
      ApplyEntryOverwrite(entryFile, entry, rec, newCount);
    }
  }
  DeleteFile(journal);
}

// Creates FileName holding Bytes, through a temporary file and a rename, so
// that a crash never leaves a partly written file under the final name.
void geodb_detail::CreateFileAtomically(const String& FileName, const void* Bytes, int64_t Count) {
  const String temp = FileName + u".new";
  {
    TFileStream f(temp, fmCreate);
    f.WriteBuffer(Bytes, Count);
  }
  if (!RenameFile(temp, FileName)) {
    DeleteFile(temp);
    throw EInOutError(u"Cannot create file \"" + FileName + u"\"", EIO, FileName);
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
  FNumSumItems = 0;
  if (FLazyWrite) {
    try {
      SaveAllIndexes();
    } catch (const Exception&) {
      // Nothing to report to; the next opening rebuilds stale index files.
    }
  }
}

void TGeoDB::RaiseError(const String& Text) const {
  throw EZYLGeoDBError(u"Component \"" + Name() + u"\": " + Text);
}

void TGeoDB::Progress(int32_t Percent) {
  if (FOnPercentDone && FOnPercDoneEnabled) FOnPercentDone(this, Percent);
}

String TGeoDB::DBName() const {
  if (FNameGDS.empty()) return String();
  return FNameGDS.substr(0, FNameGDS.size() - std::char_traits<char16_t>::length(kEntryExt));
}

void TGeoDB::CloseDatabase() {
  FNameGDS.clear();
  FNameGDD.clear();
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
  if (!FNameGDD.empty() && FLazyWrite) SaveAllIndexes();
  if (Value.empty()) {
    FLazyWrite = false;
    CloseDatabase();
    return;
  }
  const String base = StripExtension(Value);
  try {
    FinishCompaction(base);
    FinishEntryOverwrite(base);
    String ixNames[5];
    for (int k : {1, 2, 3, 4, 0}) {
      ixNames[k] = IndexFileName(base, k);
      if (!FileExists(ixNames[k])) WriteRecords<TIxLLRec>(ixNames[k], nullptr, 0);
    }
    TgdbSystemData sd = FSystemData;
    const String gds = base + kEntryExt;
    if (!FileExists(gds)) {
      WriteRecords<TgdbData>(gds, nullptr, 0);
      ResetSystemData(sd);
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
    const String gdd = base + kDataExt;
    if (FileExists(gdd)) {
      TFileStream f(gdd, fmOpenRead);
      if (f.Size() < kSystemDataSize) {
        throw EInOutError(u"Data file \"" + gdd + u"\" is shorter than 260 bytes (damaged)", EIO,
                          gdd);
      }
      f.ReadBuffer(&sd, kSystemDataSize);
    } else {
      CreateFileAtomically(gdd, &sd, kSystemDataSize);
    }

    FNameGDS = gds;
    FNameGDD = gdd;
    for (int k = 0; k < 5; ++k) FNameIX[k] = ixNames[k];
    FSystemData = sd;
    FSumData = std::move(entries);

    // A deletion copies the last record into the gap, then cuts the file; a
    // crash in between leaves the last record twice. Finish it.
    if (lastRepeated) {
      SetFileSize(FNameGDS, static_cast<int64_t>(FSumData.size() - 1) * kRecordSize);
      if (HasNanKey(FSumData.back())) --FNanEntries;
      FSumData.pop_back();
      for (std::vector<uint32_t>& k : keys) k.pop_back();
    }
    FNumSumItems = static_cast<int32_t>(FSumData.size());
    // Identifiers stay unique even when the system data lags behind the
    // entry file (a foreign or restored data file).
    if (highestId > FSystemData.HighestID) FSystemData.HighestID = highestId;
    if (!LoadIndexes(keys)) {
      BuildIndexes();
      if (!FLazyWrite) SaveAllIndexes();
    }
  } catch (...) {
    CloseDatabase();
    throw;
  }
}

void TGeoDB::SetLazyWrite(bool Value) {
  if (Value == FLazyWrite) return;
  if (FLazyWrite) SaveAllIndexes();
  FLazyWrite = Value;
}

String TGeoDB::Description() const { return FSystemData.Description.ToString(); }

void TGeoDB::WriteSystemData(const char16_t* Operation) {
  try {
    TFileStream f(FNameGDD, fmOpenWrite);
    f.WriteBuffer(&FSystemData, kSystemDataSize);
  } catch (const Exception&) {
    RaiseError(String(Operation) + u": cannot open database.");
  }
}

void TGeoDB::SetDescription(const String& Value) {
  if (FNameGDD.empty()) return;
  FSystemData.Description = Value.substr(0, 60);
  WriteSystemData(u"SetDescription");
}

void TGeoDB::SetRevision(int32_t Value) {
  if (FNameGDD.empty()) return;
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

}  // namespace zyl
