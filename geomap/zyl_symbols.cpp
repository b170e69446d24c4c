// The standard symbol and the symbol repository: its entries, the backup
// copy and the "lmsymbols" data set of the XML dialect.
//
// The file carries every field of a symbol, so a stored set reads back
// exactly, except kinds outside the enumeration (read back as lmCross).
// Names the file cannot carry (see ElementTextReason) are refused before the
// file is touched.
#include "geomap/zyl_symbols.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "geomap/zyl_lmxml_detail.h"
#include "support/zyl_math1.h"

namespace zyl {

using namespace lmxml_detail;

namespace {

// Slots the repository starts with and the step by which reading grows them once all are taken:
// the 1001st symbol read enlarges the store to 2000 slots.
constexpr int32_t kInitialCapacity = 1000;
// Indexes in XMLTagList.
constexpr int32_t kTagEndSymbols = 10;
constexpr int32_t kTagSymbol = 11;

// Reads one symbol line by attribute name, so their order does not matter. An absent number reads
// as 0, an absent name as empty, and an unknown element name as lmCross.
TSymbol SymbolFromAttributes(const String& Text) {
  const TAttributeList A(Text);
  TSymbol s;
  s.Category = IntAttribute(A, "category");
  s.Name = A.Value("name");
  TSymbolProperties& p = s.Properties;
  p.FGColor = ScanHex(A.Value("colorfg"));
  p.BGColor = ScanHex(A.Value("colorbg"));
  p.Size = IntAttribute(A, "size");
  p.Direction = IntAttribute(A, "dir");
  p.Length = IntAttribute(A, "leng");
  p.Transparent = IsTrueWord(A.Value("transp"));
  p.Kind = KindFromName(A.Value("element"));
  return s;
}

// The name goes out unescaped; StoreOnFile refuses any name that ElementTextReason rejects before
// writing, so every line written here reads back.
String SymbolLine(const TSymbol& s) {
  const TSymbolProperties& p = s.Properties;
  String line = u"<symbol";
  PutAttribute(line, u"element", KindName(p.Kind));
  PutAttribute(line, u"name", s.Name.ToString());
  PutAttribute(line, u"category", DecimalText(s.Category));
  PutAttribute(line, u"colorfg", Hex(p.FGColor, 8));
  PutAttribute(line, u"colorbg", Hex(p.BGColor, 8));
  PutAttribute(line, u"size", DecimalText(p.Size));
  PutAttribute(line, u"transp", BoolWord(p.Transparent, 0));
  PutAttribute(line, u"dir", DecimalText(p.Direction));
  PutAttribute(line, u"leng", DecimalText(p.Length));
  line.append(u" />");
  return line;
}

}  // namespace

// Returned for indexes outside 1..count and written by Clear; Name and Category keep TSymbol's
// defaults.
TSymbol DefaultSymbolRecord() {
  TSymbol s;
  s.Properties.Kind = lmCross;
  s.Properties.Size = 8;
  s.Properties.FGColor = 0;
  s.Properties.BGColor = 0x0000FF;
  s.Properties.Transparent = false;
  s.Properties.Direction = 90;
  s.Properties.Length = 40;
  return s;
}

TSymbolRepository::TSymbolRepository(TComponent* AOwner)
    : TComponent(AOwner), FSymbols(kInitialCapacity) {}

// The store shrinks or grows to exactly Value slots. From 5 entries to 8, slots 6 to 8 become
// TSymbol{}, not DefaultSymbolRecord; from 5 to 3, nothing is filled.
void TSymbolRepository::SetNEntries(int32_t Value) {
  if (Value < 0) return;
  // Slots behind the count may hold old entries: new entries start all zero.
  const auto kept = static_cast<std::size_t>(std::min(Value, FNEntries));
  FSymbols.resize(static_cast<std::size_t>(Value));
  std::fill(FSymbols.begin() + static_cast<std::ptrdiff_t>(kept), FSymbols.end(), TSymbol{});
  FNEntries = Value;
}

// Indexes are 1-based; a bad index yields the default record rather than failing.
TSymbol TSymbolRepository::Symbols(int32_t ix) const {
  if (ix < 1 || ix > FNEntries) return DefaultSymbolRecord();
  return FSymbols[static_cast<std::size_t>(ix - 1)];
}

// Writes outside 1..count are dropped silently, so SetNEntries must make room first.
void TSymbolRepository::SetSymbols(int32_t ix, const TSymbol& Value) {
  if (ix >= 1 && ix <= FNEntries) FSymbols[static_cast<std::size_t>(ix - 1)] = Value;
}

// Keeps the count and resets each counted entry to the default record.
void TSymbolRepository::Clear() { std::fill_n(FSymbols.begin(), FNEntries, DefaultSymbolRecord()); }

// Only the counted entries are saved, so after Restore the store holds exactly that many slots.
void TSymbolRepository::Backup() {
  FSymbolsBak.assign(FSymbols.begin(), FSymbols.begin() + FNEntries);
  FNEntriesBak = FNEntries;
}

void TSymbolRepository::Restore() {
  FSymbols = FSymbolsBak;
  FNEntries = FNEntriesBak;
}

// Copies the whole store, including the slots behind the count, and the backup as well.
void TSymbolRepository::Assign(TPersistent* Source) {
  const auto* other = dynamic_cast<const TSymbolRepository*>(Source);
  if (other == nullptr) {
    TComponent::Assign(Source);
    return;
  }
  if (other == this) return;
  // Copies first, so that running out of memory leaves this one unchanged.
  std::vector<TSymbol> symbols = other->FSymbols;
  std::vector<TSymbol> backup = other->FSymbolsBak;
  FSymbols = std::move(symbols);
  FSymbolsBak = std::move(backup);
  FNEntries = other->FNEntries;
  FNEntriesBak = other->FNEntriesBak;
}

// Passes the work to the destination's Assign, so a copy always goes through the same code.
void TSymbolRepository::AssignTo(TPersistent* Dest) {
  if (auto* other = dynamic_cast<TSymbolRepository*>(Dest)) {
    other->Assign(this);
  } else {
    TComponent::AssignTo(Dest);
  }
}

void TSymbolRepository::StoreOnFile(const String& FName, const String& DataID) const {
  // Refusals come before the file is created or truncated.
  const String prefix = ComponentPrefix(Name()) + u"cannot store the symbols: ";
  // The identifier goes into the header's id attribute, which is checked with the plain attribute
  // rule. The names go into element lines and get the stricter element rule.
  String reason = UnwritableAttributeReason(DataID);
  if (!reason.empty()) throw EZYLGeoMapError(prefix + u"the identifier holds " + reason);
  for (int32_t i = 1; i <= FNEntries; ++i) {
    reason = ElementTextReason(FSymbols[static_cast<std::size_t>(i - 1)].Name.ToString());
    if (!reason.empty()) {
      // The message names the 1-based index of the first bad name, for example "the name of symbol
      // 3 holds a tab".
      throw EZYLGeoMapError(prefix + u"the name of symbol " + DecimalText(i) + u" holds " + reason);
    }
  }
  TTextFile file;
  file.Rewrite(FName);
  file.WriteLn(u"<?xml version=\"1.0\"?>");
  file.WriteLn(String());
  file.WriteLn(u"<!-- TGeoMap Landmark Repository / ZYL Component Suite -->");
  file.WriteLn(u"<lmsymbols sig=\"ZOZURirev\" vers=\"1.0\" id=\"" + DataID + u"\">");
  for (int32_t i = 1; i <= FNEntries; ++i) {
    file.WriteLn(SymbolLine(FSymbols[static_cast<std::size_t>(i - 1)]));
  }
  file.WriteLn(u"</lmsymbols>");
  file.Close();
}

bool TSymbolRepository::ReadFromOpenXMLFile(TTextFile& File, const String& DataID) {
  calib_detail::TFileSource source(File);
  calib_detail::THeaderLine header;
  // When no matching header is found, the entries stay as they were.
  if (!calib_detail::FindHeaderLine(source, u"lmsymbols", DataID, header)) return false;
  FNEntries = 0;
  // From here on, the old entries are gone even if the file holds no symbol.
  FSymbols.assign(kInitialCapacity, TSymbol{});
  // Reading ends at </lmsymbols>, at /geomap or at the end of the input. The file stays open for
  // the caller.
  ReadElements(source, kTagEndSymbols, kTagSymbol, [this](const String& Attributes) {
    const TSymbol symbol = SymbolFromAttributes(Attributes);
    if (FNEntries == static_cast<int32_t>(FSymbols.size())) {
      FSymbols.resize(FSymbols.size() + kInitialCapacity);
    }
    FSymbols[static_cast<std::size_t>(FNEntries)] = symbol;
    ++FNEntries;
  });
  return true;
}

bool TSymbolRepository::LoadFromFile(const String& FName, const String& DataID) {
  TTextFile file;
  try {
    file.Reset(FName);
  } catch (const EInOutError&) {
    return false;
  }
  const bool found = ReadFromOpenXMLFile(file, DataID);
  file.Close();
  return found;
}

}  // namespace zyl
