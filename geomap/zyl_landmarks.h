// TLandMarkList: the landmarks of a map view, without any window.
//
// A landmark is a geographic position (degrees) with a symbol, an optional
// caption, a class (0..255), a user tag, an identifier and a time stamp
// (TLandMark, zyl_geomaptypes.h). The list adds landmarks from a template
// (LandMarkDefault), finds and removes them by position, radius, rectangle,
// index or class, lets an owner veto each single addition and removal
// (OnLandMarkAction), keeps the visibility of the 256 classes, the display
// threshold of the landmark layer and the highlighted landmark, and reads
// and writes landmark XML files.
//
// The map view (TGeoMap) owns one list and forwards to it; the view draws
// the landmarks. Landmarks are numbered from 1 everywhere. Distances are
// squared differences in degrees ((lat - Lat)^2 + (long - Long)^2), with no
// scaling by latitude and no wrap at ±180°. A class argument of -1 means
// every class; values below -1 or above 255 count as -1.
//
// The storage grows in steps of 1000 entries (Capacity) and goes back to
// 1000 when the list becomes empty. Running out of memory raises
// EZYLGeoMapError "insufficient memory" in the owner's message form.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "geomap/zyl_geomaptypes.h"
#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_textfile.h"
#include "support/zyl_zylbase.h"

namespace zyl {

namespace geomap_detail {
class TViewLandmarks;
}  // namespace geomap_detail

class ZYL_API TLandMarkList {
 public:
  /// Empty, capacity 1000, every class visible, threshold 20000, no
  /// highlight (colours 0xFF0000 and 0x00FFFF, not transparent) and the
  /// standard default landmark (symbol lmCross of size 7, blue on white,
  /// length 10; caption size 8, "MS Sans Serif", black, transparent, dy 8,
  /// centred, vaTop).
  TLandMarkList();

  /// Copies the landmarks (capacity: the count rounded up to the next
  /// multiple of 1000, at least 1000), the default landmark, the class
  /// visibilities, the display threshold, the highlighted landmark and its
  /// colours. Name, sender and hooks stay; nothing is repainted. When the
  /// copy fails (out of memory) this list is unchanged.
  void Assign(const TLandMarkList& Source);

  // ---- owner's side ------------------------------------------------------

  /// Name of the owning component, for messages (Component "Name": text).
  const String& Name() const noexcept { return FName; }
  void SetName(const String& Value) { FName = Value; }
  /// The Sender passed to OnLandMarkAction (the owning control).
  TObject* Sender() const noexcept { return FSender; }
  void SetSender(TObject* Value) noexcept { FSender = Value; }
  /// Called whenever the picture must be repainted.
  void SetOnRepaint(std::function<void()> Handler) { FOnRepaint = std::move(Handler); }
  /// Raised before each single addition and removal; the handler may clear
  /// Allowed to veto it. Not raised by RemoveAllLandMarks(), by the readers
  /// or by SetLandMarkData.
  const TLandMarkActionEvent& OnLandMarkAction() const noexcept { return FOnLMAction; }
  void SetOnLandMarkAction(TLandMarkActionEvent Value) { FOnLMAction = std::move(Value); }

  // ---- state -------------------------------------------------------------

  int32_t NumLandMarks() const noexcept { return FNumLandMarks; }
  /// Entries the storage holds: a multiple of 1000, at least 1000.
  int32_t Capacity() const noexcept { return static_cast<int32_t>(FLandMarks.size()); }
  /// Landmark i (1..NumLandMarks), a copy.
  /// @throw EZYLGeoMapError for an index outside 1..NumLandMarks.
  TLandMark LandMarkData(int32_t i) const;
  /// Replaces landmark i (1..NumLandMarks) and repaints; other indexes do
  /// nothing. No event.
  void SetLandMarkData(int32_t i, const TLandMark& Value);
  /// Landmark i without a copy, for drawing loops: 1 <= i <= NumLandMarks.
  const TLandMark& LandMark(int32_t i) const noexcept {
    return FLandMarks[static_cast<size_t>(i - 1)];
  }

  /// Template of the landmarks the AddLandMark overloads build. No repaint.
  const TLandMark& LandMarkDefault() const noexcept { return FDefaultLM; }
  void SetLandMarkDefault(const TLandMark& Value) { FDefaultLM = Value; }

  /// Visibility of class Class (0..255; other classes read false and are
  /// not stored). Setting repaints, always.
  bool LMClassVisible(int32_t Class) const noexcept;
  void SetLMClassVisible(int32_t Class, bool Visible);

  /// Above this many landmarks in the window the layer draws a random
  /// sample (20000). Setting accepts only values above 1000 that differ
  /// from the current one (then repaints); others are ignored.
  int32_t LMRandomDisplayThreshold() const noexcept { return FLMRandSampleLimit; }
  void SetLMRandomDisplayThreshold(int32_t Value);

  /// Highlighted landmark, 1..NumLandMarks, 0 = none. Values outside become
  /// 0; repaints when the value changes.
  int32_t HighLightLandMark() const noexcept { return FHighLM; }
  void SetHighLightLandMark(int32_t Value);
  /// Symbol colours and transparency of the highlighted landmark; repaints.
  void SetHighLightProperties(TColor ColorFG, TColor ColorBG, bool Transparent);
  TColor HighLightColorFG() const noexcept { return FHighLMColFG; }
  TColor HighLightColorBG() const noexcept { return FHighLMColBG; }
  bool HighLightTransparent() const noexcept { return FHighLMTrans; }

  // ---- adding --------------------------------------------------------------

  // Each builds a record from LandMarkDefault and the arguments, raises
  // OnLandMarkAction (lmaAdd; the handler gets a copy; a veto changes
  // nothing and repaints nothing), appends it and repaints. Texts longer
  // than their record field are cut. A ClassFlag outside 0..255 raises
  // EZYLGeoMapError ("landmark class N out of range 0..255") and adds
  // nothing.
  void AddLandMark(double Lat, double Long, double Altitude);
  /// Identifier and time. The identifier must be a TLMIdentifier: a text
  /// there is refused at compile time (see below).
  void AddLandMark(double Lat, double Long, double Altitude, const TLMIdentifier& Identifier,
                   TDateTime Time);
  /// A call such as AddLandMark(Lat, Long, 0, u"Paris", 10), a caption with
  /// its colour forgotten, would otherwise turn the text into an identifier
  /// and the size into a time. Name the identifier: TLMIdentifier(u"id").
  template <class NotAnIdentifier>
  requires(!std::same_as<std::remove_cvref_t<NotAnIdentifier>, TLMIdentifier>) void AddLandMark(
      double Lat, double Long, double Altitude, const NotAnIdentifier& Identifier,
      TDateTime Time) = delete;
  void AddLandMark(double Lat, double Long, double Altitude, const String& CaptionText,
                   int32_t CaptionSize, TColor CaptionColor);
  void AddLandMark(double Lat, double Long, double Altitude, const TLMIdentifier& Identifier,
                   TDateTime Time, const String& CaptionText, int32_t CaptionSize,
                   TColor CaptionColor);
  void AddLandMark(double Lat, double Long, double Altitude, TLandMarkElement Element,
                   int32_t ClassFlag, const TLMIdentifier& Identifier, TDateTime Time, int32_t Tag,
                   TColor ColorFG, TColor ColorBG, int32_t Size, bool Transparent,
                   int32_t Direction, int32_t Length);
  /// A whole record as given (for importers): event, append, repaint.
  void AddLandMark(const TLandMark& LandMark);

  // ---- finding and removing ----------------------------------------------

  /// Index of the nearest landmark of the class (lowest index on a tie), 0
  /// when there is none.
  int32_t FindLandMark(double Lat, double Long, int32_t ClassFlag) const;
  /// Removes every landmark of the class closer than Radius (strictly);
  /// returns how many were removed. A negative Radius removes nothing.
  int32_t RemoveLandMark(double Lat, double Long, int32_t ClassFlag, double Radius);
  /// Removes every landmark of the class strictly inside Rect (Left <
  /// longitude < Right, Bottom < latitude < Top); returns how many.
  int32_t RemoveLandMark(const TRectDouble& Rect, int32_t ClassFlag);
  /// Removes the nearest landmark of the class; returns the index it had,
  /// 0 when none was removed.
  int32_t RemoveLandMark(double Lat, double Long, int32_t ClassFlag);
  /// Removes landmark LmIndex; returns LmIndex, or 0 (out of range, veto).
  int32_t RemoveLandMark(int32_t LmIndex);
  void RemoveLastLandMark();
  /// Removes every landmark of class ClassFlag (events for each).
  int32_t RemoveAllLandMarks(uint8_t ClassFlag);
  /// Empties the list: no events, capacity 1000, no highlight, repaint.
  void RemoveAllLandMarks();

  // ---- files ---------------------------------------------------------------

  /// Reads the landmark set DataID (letter case ignored; empty: the first
  /// set) of file FName, replacing the list; repaints.
  /// @return false when the file cannot be opened (no repaint) or holds no
  ///   such set (list unchanged).
  bool LoadLandMarks(const String& FName, const String& DataID);
  /// As above from an open text file's current line, without a repaint.
  bool ReadLandMarksFromOpenXMLFile(TTextFile& File, const String& DataID);
  /// Writes the whole list as one set to a new file (created or
  /// overwritten), with the XML declaration. Every field is written so that
  /// the reader gives it back exactly, except the time, which the file keeps
  /// to the nearest second (yyyymmddHHMMSS). The file format has no escapes:
  /// a text the reader could not give back is refused before the file is
  /// created or truncated: EZYLGeoMapError "cannot write the landmarks:
  /// landmark N: the caption holds a double quote" for a double quote, a
  /// tab, a line break or another control character, a '<' or an unpaired
  /// surrogate in an identifier, caption, font name or the DataID; likewise
  /// for a position that is not finite and a time outside the years
  /// 1..9999. Kinds outside TLandMarkElement are written as their number and
  /// read back as lmCross.
  void SaveLandmarks(const String& FileName, const String& DataID);
  /// Writes the set to an open text file, the XML declaration first when
  /// WriteHeader is true; refuses what SaveLandmarks refuses, before
  /// writing anything.
  void WriteLandMarksToOpenXMLFile(TTextFile& File, bool WriteHeader, const String& DataID) const;

 private:
  // The map view's landmark layer scans FSpots rather than the records.
  friend class geomap_detail::TViewLandmarks;

  // Allocator of the storage. Blocks of 2 MiB and more are aligned to 2 MiB
  // and offered to the system for huge pages (where it has them): a long
  // list then grows with far fewer page faults, and the landmark layer,
  // which reads records scattered over the whole block, misses the address
  // translation cache far less often.
  template <class T>
  struct TBlockAllocator {
    using value_type = T;
    TBlockAllocator() = default;
    template <class U>
    TBlockAllocator(const TBlockAllocator<U>&) noexcept {}  // NOLINT
    T* allocate(size_t Count) { return static_cast<T*>(AllocateBlock(Count, sizeof(T))); }
    void deallocate(T* Block, size_t Count) noexcept { FreeBlock(Block, Count * sizeof(T)); }
    friend bool operator==(const TBlockAllocator&, const TBlockAllocator&) noexcept { return true; }
  };
  static void* AllocateBlock(size_t Count, size_t Size);
  static void FreeBlock(void* Block, size_t Bytes) noexcept;

  // Position and class of every landmark, in two arrays of their own: what
  // the searches and the landmark layer's passes over the whole list read.
  // A pass over the classes alone reads a 240th of the records' memory, one
  // over positions and classes a fourteenth. Entry i - 1 always mirrors
  // landmark i, and Size() is FNumLandMarks: every change of a record, of
  // the count or of the order changes the spots in step.
  class TSpots {
   public:
    struct TPosition {
      double Latitude;
      double Longitude;
    };
    size_t Size() const noexcept { return FClasses.size(); }
    const TPosition* Positions() const noexcept { return FPositions.data(); }
    const uint8_t* Classes() const noexcept { return FClasses.data(); }
    /// Room for Count entries, so that PushBack up to Count cannot fail;
    /// the allocation at least doubles when it grows. Strong guarantee.
    void Reserve(size_t Count);
    void PushBack(const TLandMark& LandMark) noexcept {
      FPositions.push_back({LandMark.Latitude, LandMark.Longitude});
      FClasses.push_back(LandMark.ClassFlag);
    }
    void Set(size_t Entry, const TLandMark& LandMark) noexcept {
      FPositions[Entry] = {LandMark.Latitude, LandMark.Longitude};
      FClasses[Entry] = LandMark.ClassFlag;
    }
    void Move(size_t To, size_t From) noexcept {
      FPositions[To] = FPositions[From];
      FClasses[To] = FClasses[From];
    }
    /// Cuts to Count <= Size() entries.
    void Shrink(size_t Count) noexcept {
      FPositions.resize(Count);
      FClasses.resize(Count);
    }
    /// No entries, and the allocation given back.
    void Clear() noexcept {
      FPositions = {};
      FClasses = {};
    }

   private:
    std::vector<TPosition, TBlockAllocator<TPosition>> FPositions;
    std::vector<uint8_t> FClasses;
  };

  [[noreturn]] void Error(const String& Text) const;
  void Repaint() const;
  // Raises OnLandMarkAction; true when allowed.
  bool Allowed(TLandMarkAction Action, const TLandMark& LandMark) const;
  // Appends without an event (grows the storage in steps of 1000).
  void Append(const TLandMark& LandMark);
  // Storage back to 1000 entries when empty (the spots too).
  void ShrinkIfEmpty();

  String FName;
  TObject* FSender = nullptr;
  std::function<void()> FOnRepaint;
  TLandMarkActionEvent FOnLMAction;

  int32_t FNumLandMarks = 0;
  using TStorage = std::vector<TLandMark, TBlockAllocator<TLandMark>>;
  TStorage FLandMarks;  // entry i at [i - 1]; size = capacity
  TSpots FSpots;
  TLandMark FDefaultLM;
  std::array<bool, 256> FLMClassVisible{};
  int32_t FLMRandSampleLimit = 20000;
  int32_t FHighLM = 0;
  TColor FHighLMColFG = 0xFF0000;
  TColor FHighLMColBG = 0x00FFFF;
  bool FHighLMTrans = false;
};

}  // namespace zyl
