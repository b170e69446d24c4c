// PLACEHOLDER: replaced by its owner's implementation.
#include "geomap/zyl_symbols.h"

namespace zyl {
TSymbol DefaultSymbolRecord() { throw EZYLGeoMapError(u"not implemented yet"); }
TSymbolRepository::TSymbolRepository(TComponent* AOwner) : TComponent(AOwner) {}
void TSymbolRepository::SetNEntries(int32_t) { throw EZYLGeoMapError(u"not implemented yet"); }
TSymbol TSymbolRepository::Symbols(int32_t) const { throw EZYLGeoMapError(u"not implemented yet"); }
void TSymbolRepository::SetSymbols(int32_t, const TSymbol&) {
  throw EZYLGeoMapError(u"not implemented yet");
}
void TSymbolRepository::Clear() { throw EZYLGeoMapError(u"not implemented yet"); }
void TSymbolRepository::Backup() { throw EZYLGeoMapError(u"not implemented yet"); }
void TSymbolRepository::Restore() { throw EZYLGeoMapError(u"not implemented yet"); }
void TSymbolRepository::Assign(TPersistent*) { throw EZYLGeoMapError(u"not implemented yet"); }
void TSymbolRepository::AssignTo(TPersistent*) { throw EZYLGeoMapError(u"not implemented yet"); }
void TSymbolRepository::StoreOnFile(const String&, const String&) const {
  throw EZYLGeoMapError(u"not implemented yet");
}
bool TSymbolRepository::ReadFromOpenXMLFile(TTextFile&, const String&) {
  throw EZYLGeoMapError(u"not implemented yet");
}
bool TSymbolRepository::LoadFromFile(const String&, const String&) {
  throw EZYLGeoMapError(u"not implemented yet");
}
}  // namespace zyl
