// Which AddLandMark calls compile, for the landmark list and the map view
// alike: a caption whose colour was left out, any other text or a 0 in the
// identifier's place must not quietly become an identifier (a 0 would even
// be read as a null text); the documented calls must still compile.
#pragma once

#include <concepts>

#include "geomap/zyl_geomaptypes.h"

namespace zyl::test {

template <class List>
concept TakesCaptionLiteralAsIdentifier = requires(List& L) {
  L.AddLandMark(48.5, 9.25, 0, u"Paris", 10);
};
template <class List>
concept TakesStringAsIdentifier = requires(List& L, const String& Text) {
  L.AddLandMark(48.5, 9.25, 0, Text, 10.0);
};
template <class List>
concept TakesZeroAsIdentifier = requires(List& L) {
  L.AddLandMark(48.5, 9.25, 0, 0, 10.0);
};
template <class List>
concept TakesCaption = requires(List& L, const String& Text) {
  L.AddLandMark(48.5, 9.25, 0, u"Paris", 10, 0x0000FF);
  L.AddLandMark(48.5, 9.25, 0, Text, 10, 0x0000FF);
};
template <class List>
concept TakesNamedIdentifier = requires(List& L, const TLMIdentifier& Id) {
  L.AddLandMark(48.5, 9.25, 0, Id, 10.0);
  L.AddLandMark(48.5, 9.25, 0, TLMIdentifier(u"P-1"), 10);
  L.AddLandMark(48.5, 9.25, 0, Id, 10.0, u"Paris", 10, 0x0000FF);
};

}  // namespace zyl::test
