// Named landmark symbols (TSymbol) and the symbol repository, a numbered
// set of them stored in an XML data set. GUI-free: the drawing of a symbol
// (DrawLandMarkSymbolOnCanvas) belongs to the map view's chief header.
#pragma once

#include <cstdint>
#include <vector>

#include "geomap/zyl_geomaptypes.h"
#include "platform/rtl/zyl_classes.h"
#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_shortstring.h"
#include "platform/rtl/zyl_textfile.h"

namespace zyl {

/// Name of a symbol: up to 40 characters, longer text is cut.
using TSymbolName = ShortString<40>;

/// One named symbol.
struct TSymbol {
  TSymbolProperties Properties;
  TSymbolName Name;
  int32_t Category = 0;  ///< application-defined
  friend bool operator==(const TSymbol&, const TSymbol&) = default;
};

/// The standard symbol: lmCross of size 8, black on red, not transparent,
/// direction 90, length 40, no name, category 0.
ZYL_API TSymbol DefaultSymbolRecord();

/// A numbered set of symbols (1-based), with one backup copy, stored as a
/// data set of an XML text file ("lmsymbols").
class ZYL_API TSymbolRepository : public TComponent {
 public:
  /// No entries, no backup.
  explicit TSymbolRepository(TComponent* AOwner);

  /// Number of entries. Setting (>= 0; negative values are ignored) keeps
  /// the first entries and adds all-zero ones.
  int32_t NumEntries() const noexcept { return FNEntries; }
  void SetNEntries(int32_t Value);
  void SetNumEntries(int32_t Value) { SetNEntries(Value); }

  /// Entry ix (1..NumEntries), a copy; other indexes give
  /// DefaultSymbolRecord(). Writing other indexes does nothing.
  TSymbol Symbols(int32_t ix) const;
  void SetSymbols(int32_t ix, const TSymbol& Value);
  TSymbol GetValues(int32_t ix) const { return Symbols(ix); }
  void SetValues(int32_t ix, const TSymbol& Value) { SetSymbols(ix, Value); }

  /// Every entry becomes DefaultSymbolRecord(); the count stays.
  void Clear();
  /// The backup becomes a copy of the entries.
  void Backup();
  /// The entries become a copy of the backup (empty without a Backup).
  void Restore();

  /// From another repository: count, entries and backup, independent
  /// copies. Other sources: the base behaviour (EConvertError).
  void Assign(TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) override;

  /// Creates or overwrites FName with one data set (identifier DataID).
  /// @throw EInOutError when the file cannot be written; EZYLGeoMapError,
  ///   before the file is touched, for a name or DataID the reader could not
  ///   give back (a double quote, a tab, a line break or another control
  ///   character, a '<', an unpaired surrogate).
  void StoreOnFile(const String& FName, const String& DataID) const;
  /// Reads the set DataID (letter case ignored; empty: the first) from the
  /// open file's current line, replacing the entries.
  /// @return false (repository unchanged) when no such set is found.
  bool ReadFromOpenXMLFile(TTextFile& File, const String& DataID);
  /// Opens FName and reads it; false when it cannot be opened.
  bool LoadFromFile(const String& FName, const String& DataID);

 private:
  std::vector<TSymbol> FSymbols;  // entry i at [i - 1]
  std::vector<TSymbol> FSymbolsBak;
  int32_t FNEntries = 0;
  int32_t FNEntriesBak = 0;
};

}  // namespace zyl
