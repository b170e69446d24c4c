// TLandMarkList: adding, finding and removing landmarks, the setters and
// copying. The XML reader and writer live in zyl_lmfile.cpp.
//
// Storage: FLandMarks.size() is the reported capacity, a multiple of 1000
// that grows by exactly 1000 whenever the count passes one (1001 -> 2000).
// The vector's own allocation grows geometrically underneath, so that
// growing the size by 1000 usually just constructs 1000 entries in memory
// that is already there: adding n landmarks one by one moves O(n) records in
// total rather than O(n^2 / 1000).
//
// FSpots mirrors position and class of every landmark (see the header).
#include "geomap/zyl_landmarks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/rtl/zyl_encoding.h"
#include "support/zyl_dstruct.h"

namespace zyl {

namespace {

constexpr int32_t kCapacityStep = 1000;
constexpr double kNoDistance = 1e10;  // start of the nearest search
const char16_t* const kNoMemory = u"insufficient memory";

// Class argument of the searches: 0..255 is one class, anything else every class.
int32_t SearchClass(int32_t ClassFlag) noexcept {
  return (ClassFlag < 0 || ClassFlag > 255) ? -1 : ClassFlag;
}

bool OfClass(uint8_t LandMarkClass, int32_t Class) noexcept {
  return Class < 0 || LandMarkClass == Class;
}

template <class Entry>
double SquaredDistance(const Entry& LandMark, double Lat, double Long) noexcept {
  const double dLat = LandMark.Latitude - Lat, dLong = LandMark.Longitude - Long;
  return dLat * dLat + dLong * dLong;
}

// Room for Entries elements, at least doubling the allocation when it must
// grow, so that appending one by one stays linear. Strong guarantee.
template <class TVector>
void ReserveGrowing(TVector& Storage, size_t Entries) {
  if (Entries > Storage.capacity()) {
    const size_t doubled = std::min(Storage.max_size(), 2 * Storage.capacity());
    Storage.reserve(std::max(Entries, doubled));
  }
}

// Sets the number of entries; the allocation behind them at least doubles
// when it must grow. Strong guarantee: on an exception nothing changed.
template <class TStorage>
void ResizeStorage(TStorage& Storage, size_t Entries) {
  ReserveGrowing(Storage, Entries);
  Storage.resize(Entries);
}

// The smallest multiple of 1000 that holds Count entries, at least 1000.
size_t CapacityFor(int32_t Count) noexcept {
  const size_t blocks = (static_cast<size_t>(std::max(Count, 1)) + kCapacityStep - 1) /
                        static_cast<size_t>(kCapacityStep);
  return blocks * static_cast<size_t>(kCapacityStep);
}

String IndexText(int32_t Value) { return Utf8ToString(std::to_string(Value)); }

// Asks IsAllowed for every landmark that Matches, all before any removal,
// then removes the allowed ones: the highest remaining landmark moves into
// the lowest hole until no hole lies below a remaining landmark. Survivors
// keep their index where it stays within the new count. A handler that
// changes the list meanwhile cannot make this step leave the storage.
// Spots (one per landmark) are moved and cut in step.
template <class TStorage, class TSpotArrays, class Match, class Ask>
int32_t RemoveMarked(TStorage& Storage, TSpotArrays& Spots, int32_t& Count, const Match& Matches,
                     const Ask& IsAllowed) {
  TBitFld marked;
  marked.SetSize(Count);
  int32_t removed = 0;
  for (int32_t i = 1; i <= std::min(marked.Size(), Count); ++i)
    if (Matches(Storage[static_cast<size_t>(i - 1)]) &&
        IsAllowed(Storage[static_cast<size_t>(i - 1)])) {
      marked.SetBit(i, true);
      ++removed;
    }
  // Marks exist for 1..bits; landmarks a handler appended meanwhile stay.
  const int32_t bits = std::min(marked.Size(), Count);
  auto lowestHole = [&](int32_t From) {
    while (From <= bits && !marked.GetBit(From)) ++From;
    return From <= bits ? From : std::numeric_limits<int32_t>::max();
  };
  auto highestKept = [&](int32_t From) {
    while (From >= 1 && From <= bits && marked.GetBit(From)) --From;
    return From;
  };
  int32_t hole = lowestHole(1), last = highestKept(Count);
  while (hole < last) {
    Storage[static_cast<size_t>(hole - 1)] = std::move(Storage[static_cast<size_t>(last - 1)]);
    Spots.Move(static_cast<size_t>(hole - 1), static_cast<size_t>(last - 1));
    marked.SetBit(hole, false);
    hole = lowestHole(hole + 1);
    last = highestKept(last - 1);
  }
  Count = std::max(last, 0);
  Spots.Shrink(static_cast<size_t>(Count));
  return removed;
}

}  // namespace

TLandMarkList::TLandMarkList() : FLandMarks(kCapacityStep) {
  FLMClassVisible.fill(true);
  FDefaultLM.SymbolProps.Kind = lmCross;
  FDefaultLM.SymbolProps.Size = 7;
  FDefaultLM.SymbolProps.FGColor = 0xFF0000;
  FDefaultLM.SymbolProps.BGColor = 0xFFFFFF;
  FDefaultLM.SymbolProps.Length = 10;
  FDefaultLM.Caption.Size = 8;
  FDefaultLM.Caption.FontName = u"MS Sans Serif";
  FDefaultLM.Caption.BGColor = 0xFFFFFF;
  FDefaultLM.Caption.Transparent = true;
  FDefaultLM.Caption.dy = 8;
  FDefaultLM.Caption.HAlignment = taCenter;
  FDefaultLM.Caption.VAlignment = vaTop;
}

void TLandMarkList::Assign(const TLandMarkList& Source) {
  if (&Source == this) return;
  TStorage landMarks;
  TSpots spots;
  TLandMark defaultLM;
  try {
    const size_t capacity = CapacityFor(Source.FNumLandMarks);
    landMarks.reserve(capacity);
    landMarks.assign(Source.FLandMarks.begin(), Source.FLandMarks.begin() + Source.FNumLandMarks);
    landMarks.resize(capacity);
    spots = Source.FSpots;
    defaultLM = Source.FDefaultLM;
  } catch (const std::bad_alloc&) {
    Error(kNoMemory);
  } catch (const std::length_error&) {
    Error(kNoMemory);
  }
  // Nothing below allocates: the copy is complete or this list unchanged.
  FLandMarks = std::move(landMarks);
  FSpots = std::move(spots);
  FNumLandMarks = Source.FNumLandMarks;
  FDefaultLM = std::move(defaultLM);
  FLMClassVisible = Source.FLMClassVisible;
  FLMRandSampleLimit = Source.FLMRandSampleLimit;
  FHighLM = Source.FHighLM;
  FHighLMColFG = Source.FHighLMColFG;
  FHighLMColBG = Source.FHighLMColBG;
  FHighLMTrans = Source.FHighLMTrans;
}

// ---- state -----------------------------------------------------------------

TLandMark TLandMarkList::LandMarkData(int32_t i) const {
  if (i < 1 || i > FNumLandMarks)
    Error(u"landmark index " + IndexText(i) + u" out of range 1.." + IndexText(FNumLandMarks));
  return LandMark(i);
}

void TLandMarkList::SetLandMarkData(int32_t i, const TLandMark& Value) {
  if (i < 1 || i > FNumLandMarks) return;
  // Copied first: a failed copy leaves record and spot as they were.
  TLandMark copy = Value;
  FLandMarks[static_cast<size_t>(i - 1)] = std::move(copy);
  FSpots.Set(static_cast<size_t>(i - 1), FLandMarks[static_cast<size_t>(i - 1)]);
  Repaint();
}

bool TLandMarkList::LMClassVisible(int32_t Class) const noexcept {
  return Class >= 0 && Class <= 255 && FLMClassVisible[static_cast<size_t>(Class)];
}

void TLandMarkList::SetLMClassVisible(int32_t Class, bool Visible) {
  if (Class >= 0 && Class <= 255) FLMClassVisible[static_cast<size_t>(Class)] = Visible;
  Repaint();
}

void TLandMarkList::SetLMRandomDisplayThreshold(int32_t Value) {
  if (Value <= 1000 || Value == FLMRandSampleLimit) return;
  FLMRandSampleLimit = Value;
  Repaint();
}

void TLandMarkList::SetHighLightLandMark(int32_t Value) {
  if (Value < 0 || Value > FNumLandMarks) Value = 0;
  if (Value == FHighLM) return;
  FHighLM = Value;
  Repaint();
}

void TLandMarkList::SetHighLightProperties(TColor ColorFG, TColor ColorBG, bool Transparent) {
  FHighLMColFG = ColorFG;
  FHighLMColBG = ColorBG;
  FHighLMTrans = Transparent;
  Repaint();
}

// ---- adding ------------------------------------------------------------------

void TLandMarkList::AddLandMark(double Lat, double Long, double Altitude) {
  TLandMark lm = FDefaultLM;
  lm.Latitude = Lat;
  lm.Longitude = Long;
  lm.Altitude = Altitude;
  AddLandMark(lm);
}

void TLandMarkList::AddLandMark(double Lat, double Long, double Altitude,
                                const TLMIdentifier& Identifier, TDateTime Time) {
  TLandMark lm = FDefaultLM;
  lm.Latitude = Lat;
  lm.Longitude = Long;
  lm.Altitude = Altitude;
  lm.Identifier = Identifier;
  lm.Time = Time;
  AddLandMark(lm);
}

void TLandMarkList::AddLandMark(double Lat, double Long, double Altitude, const String& CaptionText,
                                int32_t CaptionSize, TColor CaptionColor) {
  AddLandMark(Lat, Long, Altitude, FDefaultLM.Identifier, FDefaultLM.Time, CaptionText, CaptionSize,
              CaptionColor);
}

void TLandMarkList::AddLandMark(double Lat, double Long, double Altitude,
                                const TLMIdentifier& Identifier, TDateTime Time,
                                const String& CaptionText, int32_t CaptionSize,
                                TColor CaptionColor) {
  TLandMark lm = FDefaultLM;
  lm.Latitude = Lat;
  lm.Longitude = Long;
  lm.Altitude = Altitude;
  lm.Identifier = Identifier;
  lm.Time = Time;
  lm.Caption.Text = CaptionText;
  lm.Caption.Size = CaptionSize;
  lm.Caption.FGColor = CaptionColor;
  AddLandMark(lm);
}

void TLandMarkList::AddLandMark(double Lat, double Long, double Altitude, TLandMarkElement Element,
                                int32_t ClassFlag, const TLMIdentifier& Identifier, TDateTime Time,
                                int32_t Tag, TColor ColorFG, TColor ColorBG, int32_t Size,
                                bool Transparent, int32_t Direction, int32_t Length) {
  // A class the record cannot hold would otherwise land in another class.
  if (ClassFlag < 0 || ClassFlag > 255)
    Error(u"landmark class " + IndexText(ClassFlag) + u" out of range 0..255");
  TLandMark lm = FDefaultLM;
  lm.Latitude = Lat;
  lm.Longitude = Long;
  lm.Altitude = Altitude;
  lm.ClassFlag = static_cast<uint8_t>(ClassFlag);
  lm.Identifier = Identifier;
  lm.Time = Time;
  lm.Tag = Tag;
  lm.SymbolProps =
      TSymbolProperties{Element, Size, ColorFG, ColorBG, Transparent, Direction, Length};
  AddLandMark(lm);
}

void TLandMarkList::AddLandMark(const TLandMark& LandMark) {
  // Copied first: LandMark may be one of ours, and the handler may empty or
  // grow the list, which frees the storage it lies in.
  const TLandMark record = LandMark;
  if (!Allowed(lmaAdd, record)) return;
  Append(record);
  Repaint();
}

// ---- finding and removing ----------------------------------------------------

int32_t TLandMarkList::FindLandMark(double Lat, double Long, int32_t ClassFlag) const {
  const int32_t cls = SearchClass(ClassFlag);
  const TSpots::TPosition* const positions = FSpots.Positions();
  const uint8_t* const classes = FSpots.Classes();
  double best = kNoDistance;
  int32_t found = 0;
  for (int32_t i = 0; i < FNumLandMarks; ++i) {
    if (!OfClass(classes[i], cls)) continue;
    const double d = SquaredDistance(positions[i], Lat, Long);
    if (d < best) {
      best = d;
      found = i + 1;
    }
  }
  return found;
}

int32_t TLandMarkList::RemoveLandMark(double Lat, double Long, int32_t ClassFlag, double Radius) {
  const int32_t cls = SearchClass(ClassFlag);
  // Nothing lies closer than a negative radius (squaring would turn -r into r).
  const double limit = Radius > 0 ? Radius * Radius : -1.0;
  if (FNumLandMarks == 0) return 0;
  FHighLM = 0;
  const int32_t removed = RemoveMarked(
      FLandMarks, FSpots, FNumLandMarks,
      [&](const TLandMark& lm) {
        return OfClass(lm.ClassFlag, cls) && SquaredDistance(lm, Lat, Long) < limit;
      },
      [this](const TLandMark& lm) { return Allowed(lmaRemove, lm); });
  ShrinkIfEmpty();
  Repaint();
  return removed;
}

int32_t TLandMarkList::RemoveLandMark(const TRectDouble& Rect, int32_t ClassFlag) {
  if (FNumLandMarks == 0) return 0;
  const int32_t cls = SearchClass(ClassFlag);
  FHighLM = 0;
  const int32_t removed = RemoveMarked(
      FLandMarks, FSpots, FNumLandMarks,
      [&](const TLandMark& lm) {
        return OfClass(lm.ClassFlag, cls) && Rect.Left < lm.Longitude &&
               lm.Longitude < Rect.Right && Rect.Bottom < lm.Latitude && lm.Latitude < Rect.Top;
      },
      [this](const TLandMark& lm) { return Allowed(lmaRemove, lm); });
  ShrinkIfEmpty();
  Repaint();
  return removed;
}

int32_t TLandMarkList::RemoveAllLandMarks(uint8_t ClassFlag) {
  if (FNumLandMarks == 0) return 0;
  FHighLM = 0;
  const int32_t removed = RemoveMarked(
      FLandMarks, FSpots, FNumLandMarks,
      [ClassFlag](const TLandMark& lm) { return lm.ClassFlag == ClassFlag; },
      [this](const TLandMark& lm) { return Allowed(lmaRemove, lm); });
  ShrinkIfEmpty();
  Repaint();
  return removed;
}

int32_t TLandMarkList::RemoveLandMark(double Lat, double Long, int32_t ClassFlag) {
  // Index 0 (none found) takes the same path as a miss by index.
  return RemoveLandMark(FindLandMark(Lat, Long, ClassFlag));
}

int32_t TLandMarkList::RemoveLandMark(int32_t LmIndex) {
  if (FNumLandMarks == 0) return 0;
  FHighLM = 0;
  int32_t removed = 0;
  if (LmIndex >= 1 && LmIndex <= FNumLandMarks &&
      Allowed(lmaRemove, FLandMarks[static_cast<size_t>(LmIndex - 1)]) &&
      LmIndex <= FNumLandMarks) {  // the handler may have shortened the list
    if (LmIndex < FNumLandMarks) {
      FLandMarks[static_cast<size_t>(LmIndex - 1)] =
          std::move(FLandMarks[static_cast<size_t>(FNumLandMarks - 1)]);
      FSpots.Move(static_cast<size_t>(LmIndex - 1), static_cast<size_t>(FNumLandMarks - 1));
    }
    --FNumLandMarks;
    FSpots.Shrink(static_cast<size_t>(FNumLandMarks));
    removed = LmIndex;
  }
  ShrinkIfEmpty();
  Repaint();
  return removed;
}

void TLandMarkList::RemoveLastLandMark() {
  if (FNumLandMarks == 0) {
    ShrinkIfEmpty();
    Repaint();
    return;
  }
  RemoveLandMark(FNumLandMarks);
}

void TLandMarkList::RemoveAllLandMarks() {
  FNumLandMarks = 0;
  FHighLM = 0;
  ShrinkIfEmpty();
  Repaint();
}

// ---- private -------------------------------------------------------------------

void TLandMarkList::Error(const String& Text) const {
  throw EZYLGeoMapError(ComponentPrefix(FName) + Text);
}

void TLandMarkList::Repaint() const {
  if (FOnRepaint) FOnRepaint();
}

bool TLandMarkList::Allowed(TLandMarkAction Action, const TLandMark& LandMark) const {
  bool allowed = true;
  if (FOnLMAction) {
    // A copy: the handler may change the list and so move the original.
    const TLandMark copy = LandMark;
    FOnLMAction(FSender, allowed, Action, copy);
  }
  return allowed;
}

void TLandMarkList::Append(const TLandMark& LandMark) {
  const int32_t count = FNumLandMarks + 1;
  const auto slot = static_cast<size_t>(count - 1);
  try {
    // Room first, so that the spot is appended without a failure below.
    FSpots.Reserve(slot + 1);
    if (count > kCapacityStep && count % kCapacityStep == 1) {
      // Copied first: LandMark may be one of ours, moved by the resize.
      TLandMark copy = LandMark;
      ResizeStorage(FLandMarks, CapacityFor(count));
      FLandMarks[slot] = std::move(copy);
    } else {
      FLandMarks[slot] = LandMark;  // a free entry: a failed copy loses nothing
    }
  } catch (const std::bad_alloc&) {
    Error(kNoMemory);
  } catch (const std::length_error&) {
    Error(kNoMemory);
  }
  FSpots.PushBack(FLandMarks[slot]);
  FNumLandMarks = count;
}

void TLandMarkList::TSpots::Reserve(size_t Count) {
  ReserveGrowing(FPositions, Count);
  ReserveGrowing(FClasses, Count);
}

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
}  // namespace

void* TLandMarkList::AllocateBlock(size_t Count, size_t Size) {
  // No object may exceed PTRDIFF_MAX bytes (rounded up to whole huge pages).
  constexpr auto kMaxBytes = static_cast<size_t>(std::numeric_limits<std::ptrdiff_t>::max());
  if (Count > (kMaxBytes - kHugePage) / Size) throw std::bad_alloc();
  const size_t bytes = Count * Size;
  if (bytes < kHugePage) return ::operator new(bytes);
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* const block = std::aligned_alloc(kHugePage, rounded);
  if (block == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(block, rounded, MADV_HUGEPAGE);  // a request: a refusal costs only speed
#endif
  return block;
}

void TLandMarkList::FreeBlock(void* Block, size_t Bytes) noexcept {
  if (Bytes < kHugePage) {
    ::operator delete(Block);
  } else {
    std::free(Block);
  }
}

void TLandMarkList::ShrinkIfEmpty() {
  if (FNumLandMarks != 0) return;
  FSpots.Clear();
  // Within the present allocation, so this cannot fail; giving the rest of a
  // large allocation back is a request the library may decline.
  FLandMarks.clear();
  FLandMarks.resize(kCapacityStep);
  FLandMarks.shrink_to_fit();
}

}  // namespace zyl
