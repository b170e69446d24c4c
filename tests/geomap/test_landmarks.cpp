// The landmark list without a window: adding with the veto, the storage's
// growth in steps of 1000, the nearest search, the removals and the order
// in which they fill holes, the setters, and copying.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "calib_test_util.h"
#include "geomap/zyl_landmarks.h"
#include "tests/geomap/landmark_overloads.h"

namespace zyl {
namespace {

// One event seen by OnLandMarkAction.
struct Event {
  // The object the list reports as sender; Watched sets it with SetSender, so each event here
  // should carry &owner.
  TObject* sender;
  TLandMarkAction action;
  int32_t tag;
  int32_t countDuring;  // NumLandMarks while the handler ran
};

// A list whose repaints and events are recorded; Veto decides per landmark.
struct Watched {
  TLandMarkList list;
  TObject owner;
  int repaints = 0;
  std::vector<Event> events;
  // By default nothing is vetoed; tests swap in a predicate to refuse chosen landmarks. It is
  // consulted after the event is recorded, so refused actions still show up in events.
  std::function<bool(const TLandMark&)> veto = [](const TLandMark&) { return false; };

  // The hooks capture this, so a Watched is only used where it was built. The name set here is the
  // one quoted in the list's error messages, e.g. Component "Marks".
  Watched() {
    list.SetName(u"Marks");
    list.SetSender(&owner);
    list.SetOnRepaint([this] { ++repaints; });
    list.SetOnLandMarkAction(
        [this](TObject* sender, bool& allowed, TLandMarkAction action, const TLandMark& lm) {
          EXPECT_TRUE(allowed);  // raised with Allowed = true
          // NumLandMarks is read while the handler runs, which shows whether the list had changed
          // yet: 0 while the first landmark is being added, 5 during a radius removal of five.
          events.push_back({sender, action, lm.Tag, list.NumLandMarks()});
          // Clearing allowed is the veto; the list is expected to skip the action for this
          // landmark only.
          if (veto(lm)) allowed = false;
        });
  }
  // Adds landmarks at (Lat, Long) with Tag = index at the time of adding,
  // then forgets the events and repaints of the set-up.
  void Add(const std::vector<TCoords>& Positions, uint8_t Class = 0) {
    for (const TCoords& p : Positions) {
      // The current default is the template, so every field not set below comes from
      // LandMarkDefault (on a fresh list a cross symbol and an 8-point caption).
      TLandMark lm = list.LandMarkDefault();
      lm.Latitude = p.Latit;
      lm.Longitude = p.Longit;
      lm.ClassFlag = Class;
      // The tag is the index the landmark gets if appended, and it continues across calls:
      // Add(Row(2)) twice gives tags 1..4, with positions (1,0), (2,0) repeated. After removals
      // fill holes, tag and index differ, which is what Tags() exposes.
      lm.Tag = list.NumLandMarks() + 1;
      list.AddLandMark(lm);
    }
    // Set-up additions raise events and repaints too; clearing them leaves only the counts of the
    // step under test.
    Forget();
  }
  void Forget() {
    repaints = 0;
    events.clear();
  }
  std::vector<int32_t> Tags() const {
    std::vector<int32_t> tags;
    // Landmark indices are 1-based, so the loop runs to NumLandMarks inclusive.
    for (int32_t i = 1; i <= list.NumLandMarks(); ++i) tags.push_back(list.LandMark(i).Tag);
    return tags;
  }
  std::vector<int32_t> EventTags() const {
    std::vector<int32_t> tags;
    for (const Event& e : events) tags.push_back(e.tag);
    return tags;
  }
};

// Landmarks at (k, 0) for k = 1..N (Tag k).
std::vector<TCoords> Row(int32_t N) {
  std::vector<TCoords> row;
  // The tag equals k only when the list was empty before Add; Row(5) gives (1,0)..(5,0).
  for (int32_t k = 1; k <= N; ++k) row.push_back(TCoords{static_cast<double>(k), 0.0});
  return row;
}

TEST(LandMarkList, FreshState) {
  const TLandMarkList list;
  EXPECT_EQ(list.NumLandMarks(), 0);
  // Capacity is 1000 even with no landmarks; later tests show it never drops below that.
  EXPECT_EQ(list.Capacity(), 1000);
  EXPECT_EQ(list.LMRandomDisplayThreshold(), 20000);
  EXPECT_EQ(list.HighLightLandMark(), 0);
  EXPECT_EQ(list.HighLightColorFG(), 0xFF0000u);
  EXPECT_EQ(list.HighLightColorBG(), 0x00FFFFu);
  EXPECT_FALSE(list.HighLightTransparent());
  // All 256 classes start visible; indices outside 0..255 read as not visible rather than raising
  // an error.
  for (int32_t c = 0; c <= 255; ++c) EXPECT_TRUE(list.LMClassVisible(c)) << c;
  EXPECT_FALSE(list.LMClassVisible(-1));
  EXPECT_FALSE(list.LMClassVisible(256));

  TLandMark expected;  // every number 0, empty texts
  expected.SymbolProps = {lmCross, 7, 0xFF0000, 0xFFFFFF, false, 0, 10};
  expected.Caption.Size = 8;
  expected.Caption.FontName = u"MS Sans Serif";
  expected.Caption.FGColor = 0;
  expected.Caption.BGColor = 0xFFFFFF;
  expected.Caption.Transparent = true;
  expected.Caption.dy = 8;
  expected.Caption.HAlignment = taCenter;
  expected.Caption.VAlignment = vaTop;
  EXPECT_EQ(list.LandMarkDefault(), expected);
}

// Each AddLandMark overload is expected to set only the fields in its parameter list and copy
// everything else, including Tag and Caption, from the default record.
TEST(LandMarkList, EachAddOverloadTakesItsFieldsAndTheRestFromTheDefault) {
  // A default with a distinct value in every field shows where each came from.
  TLandMark def;
  def.Latitude = -1;
  def.Longitude = -2;
  def.Altitude = -3;
  def.ClassFlag = 9;
  def.Tag = 77;
  def.SymbolProps = {lmSpade, 4, 0x111111, 0x222222, true, 45, 12};
  def.Caption.Text = u"default caption";
  def.Caption.Size = 11;
  def.Caption.FontName = u"Serif";
  def.Caption.FGColor = 0x333333;
  def.Caption.dx = 5;
  def.Identifier = u"DEF";
  def.Time = 100.5;
  const String longCaption(90, u'c');
  // 17 characters, stored as the first 15, "ID-0123456789-X"; the expectations compare with this
  // already cut value.
  const TLMIdentifier ident = u"ID-0123456789-XYZ";  // cut to 15 on construction

  using Add = std::function<void(TLandMarkList&)>;
  using Expect = std::function<void(TLandMark&)>;
  // Every overload takes latitude, longitude and altitude first, so every expectation starts from
  // these three.
  auto position = [](TLandMark& e) {
    e.Latitude = 48.5;
    e.Longitude = 9.25;
    e.Altitude = 310;
  };
  struct Case {
    const char* name;
    Add add;
    Expect expect;  // applied to the default
  };
  const Case cases[] = {
      {"position", [](TLandMarkList& l) { l.AddLandMark(48.5, 9.25, 310); }, position},
      {"identifier and time",
       [&](TLandMarkList& l) { l.AddLandMark(48.5, 9.25, 310, ident, 4000.25); },
       [&](TLandMark& e) {
         position(e);
         e.Identifier = ident;
         e.Time = 4000.25;
       }},
      {"caption",
       [&](TLandMarkList& l) { l.AddLandMark(48.5, 9.25, 310, longCaption, 14, 0x0000FF); },
       [&](TLandMark& e) {
         position(e);
         // The 90-character caption keeps only its first 80 characters, the caption capacity.
         e.Caption.Text = String(80, u'c');
         e.Caption.Size = 14;
         e.Caption.FGColor = 0x0000FF;
       }},
      {"identifier, time and caption",
       [&](TLandMarkList& l) {
         l.AddLandMark(48.5, 9.25, 310, ident, 4000.25, u"Hut", 14, 0x0000FF);
       },
       [&](TLandMark& e) {
         position(e);
         e.Identifier = ident;
         e.Time = 4000.25;
         e.Caption.Text = u"Hut";
         e.Caption.Size = 14;
         e.Caption.FGColor = 0x0000FF;
       }},
      {"symbol",
       [&](TLandMarkList& l) {
         // Argument order for this overload: position, symbol kind, class 200, identifier, time,
         // tag -5, the two colours, size 6, transparent false, then 270 and 30 for the last two
         // SymbolProps fields. The caption is not touched, so it stays the default's.
         l.AddLandMark(48.5, 9.25, 310, lmArrowTo, 200, ident, 4000.25, -5, 0x010101, 0x020202, 6,
                       false, 270, 30);
       },
       [&](TLandMark& e) {
         position(e);
         e.ClassFlag = 200;
         e.Identifier = ident;
         e.Time = 4000.25;
         e.Tag = -5;
         e.SymbolProps = {lmArrowTo, 6, 0x010101, 0x020202, false, 270, 30};
       }},
      {"whole record", [&](TLandMarkList& l) { l.AddLandMark(def); }, [](TLandMark&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watched w;
    // Setting the template must not count as a change to the drawn list; the next line checks for
    // no repaint.
    w.list.SetLandMarkDefault(def);
    EXPECT_EQ(w.repaints, 0);  // the template does not repaint
    c.add(w.list);
    // The expectation is the default with only this overload's fields replaced.
    TLandMark expected = def;
    c.expect(expected);
    ASSERT_EQ(w.list.NumLandMarks(), 1);
    EXPECT_EQ(w.list.LandMarkData(1), expected);
    EXPECT_EQ(w.repaints, 1);
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.events[0].sender, &w.owner);
    EXPECT_EQ(w.events[0].action, lmaAdd);
    EXPECT_EQ(w.events[0].countDuring, 0);  // raised before the landmark is stored

    // The same addition vetoed changes nothing and repaints nothing.
    w.Forget();
    // The same call is repeated with everything refused; the handler still runs once, but the
    // record is not stored.
    w.veto = [](const TLandMark&) { return true; };
    c.add(w.list);
    EXPECT_EQ(w.list.NumLandMarks(), 1);
    EXPECT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.repaints, 0);
  }
}

// The traits from landmark_overloads.h fix how a text argument after the position is resolved. The
// test below shows the intended result: a plain text goes to the caption overload, and only an
// explicit TLMIdentifier picks the identifier overload.
static_assert(!test::TakesCaptionLiteralAsIdentifier<TLandMarkList>);
static_assert(!test::TakesStringAsIdentifier<TLandMarkList>);
static_assert(!test::TakesZeroAsIdentifier<TLandMarkList>);
static_assert(test::TakesCaption<TLandMarkList>);
static_assert(test::TakesNamedIdentifier<TLandMarkList>);

TEST(LandMarkList, CaptionCallStoresTheCaptionAndNoIdentifier) {
  TLandMarkList list;
  // Text, size and colour after the position select the caption overload: Caption.Text, Size and
  // FGColor are set, Identifier and Time stay default.
  list.AddLandMark(48.5, 9.25, 0, u"Paris", 10, 0x0000FF);
  // With a TLMIdentifier the second number is the Time, so 10 ends up in Time and the caption
  // stays empty.
  list.AddLandMark(48.5, 9.25, 0, TLMIdentifier(u"Paris"), 10);
  ASSERT_EQ(list.NumLandMarks(), 2);
  const TLandMark caption = list.LandMarkData(1), identified = list.LandMarkData(2);
  EXPECT_EQ(caption.Caption.Text.ToString(), u"Paris");
  EXPECT_EQ(caption.Caption.Size, 10);
  EXPECT_EQ(caption.Caption.FGColor, 0x0000FFu);
  EXPECT_TRUE(caption.Identifier.Empty());
  EXPECT_EQ(caption.Time, 0.0);
  EXPECT_EQ(identified.Identifier.ToString(), u"Paris");
  EXPECT_EQ(identified.Time, 10.0);
  EXPECT_TRUE(identified.Caption.Text.Empty());
}

TEST(LandMarkList, ClassOutsideTheRecordIsRefusedWhenAdding) {
  for (const int32_t cls : {-1, 256, 300}) {
    Watched w;
    try {
      // The class parameter is int32_t, so -1, 256 and 300 reach the range check. The error is
      // thrown before the handler runs and before anything is stored.
      w.list.AddLandMark(1, 2, 0, lmPlus, cls, u"", 0, 0, 0, 0, 3, false, 0, 0);
      ADD_FAILURE() << "class " << cls << " accepted";
    } catch (const EZYLGeoMapError& e) {
      // The message quotes the list's name and the value as passed, not a truncated byte.
      EXPECT_EQ(e.Message(), u"Component \"Marks\": landmark class " +
                                 Utf8ToString(std::to_string(cls)) + u" out of range 0..255");
    }
    EXPECT_EQ(w.list.NumLandMarks(), 0);
    EXPECT_TRUE(w.events.empty());
  }
}

// The reported capacity is the count rounded up to a multiple of 1000: 1000 fits in 1000, the
// 1001st landmark takes it to 2000, the 2001st to 3000.
TEST(LandMarkList, CapacityFollowsThe1000StepsAndResetsWhenEmptied) {
  Watched w;
  w.Add(Row(1000), 0);
  EXPECT_EQ(w.list.Capacity(), 1000);
  w.Add(Row(1), 1);
  EXPECT_EQ(w.list.Capacity(), 2000);
  w.Add(Row(999), 1);
  EXPECT_EQ(w.list.Capacity(), 2000);
  w.Add(Row(1), 1);
  EXPECT_EQ(w.list.NumLandMarks(), 2001);
  EXPECT_EQ(w.list.Capacity(), 3000);
  // Removing keeps the capacity; passing 1000 again sets it to 2000.
  EXPECT_EQ(w.list.RemoveAllLandMarks(uint8_t{1}), 1001);
  EXPECT_EQ(w.list.Capacity(), 3000);
  // The next addition recomputes the capacity from the count: 1001 gives 2000, down from 3000.
  w.Add(Row(1));
  EXPECT_EQ(w.list.NumLandMarks(), 1001);
  EXPECT_EQ(w.list.Capacity(), 2000);
  // Hole filling moved class-0 landmarks around, but none of class 1 survived.
  for (int32_t i = 1; i <= 1001; ++i) ASSERT_EQ(w.list.LandMark(i).ClassFlag, 0);

  // Every way of emptying the list sets the capacity back to 1000.
  using Empty = std::function<void(TLandMarkList&)>;
  // Each way is applied again and again until the list is empty; all seven must end at capacity
  // 1000.
  const std::pair<const char*, Empty> ways[] = {
      {"all", [](TLandMarkList& l) { l.RemoveAllLandMarks(); }},
      {"class", [](TLandMarkList& l) { l.RemoveAllLandMarks(uint8_t{0}); }},
      {"radius", [](TLandMarkList& l) { l.RemoveLandMark(500, 0, -1, 1000); }},
      {"rectangle",
       [](TLandMarkList& l) {
         // Reading from the ring test, the fields are left and right longitude with top and bottom
         // latitude. Here latitude 0..2000 and longitude -1..1 enclose the whole row, and class
         // 300, above 255, matches every class.
         l.RemoveLandMark(TRectDouble{-1, 2000, 1, 0}, 300);
       }},
      {"last", [](TLandMarkList& l) { l.RemoveLastLandMark(); }},
      {"index", [](TLandMarkList& l) { l.RemoveLandMark(l.NumLandMarks()); }},
      {"nearest", [](TLandMarkList& l) { l.RemoveLandMark(0.0, 0.0, -1); }},
  };
  for (const auto& [name, empty] : ways) {
    SCOPED_TRACE(name);
    Watched e;
    e.Add(Row(1001));
    // The step limit keeps a removal that stops making progress from looping forever; 1001 steps
    // are enough for the one-at-a-time ways.
    for (int32_t step = 0; step < 1001 && e.list.NumLandMarks() > 0; ++step) empty(e.list);
    EXPECT_EQ(e.list.NumLandMarks(), 0);
    EXPECT_EQ(e.list.Capacity(), 1000);
  }
}

TEST(LandMarkList, StorageGrowthIsAmortised) {
  // Stepping the allocation by 1000 would move the records 200 times; the
  // address of the first record shows how often they really moved.
  TLandMarkList list;
  list.AddLandMark(0, 0, 1);
  const TLandMark* first = &list.LandMark(1);
  int moves = 0;
  for (int32_t i = 2; i <= 200000; ++i) {
    list.AddLandMark(i * 1e-4, -i * 1e-4, i);
    // LandMark returns a reference into the storage, so a changed address of record 1 means the
    // records were moved by a reallocation.
    if (&list.LandMark(1) != first) ++moves;
    first = &list.LandMark(1);
  }
  EXPECT_GE(moves, 1);
  EXPECT_LE(moves, 10);
  // The actual storage grows in larger steps, but the reported capacity is still the count rounded
  // to 1000: 200000.
  EXPECT_EQ(list.Capacity(), 200000);
  // Indices on both sides of the 1000 boundary and far beyond check that the contents survived
  // every move; the third AddLandMark argument is the altitude, set to i.
  for (const int32_t i : {1, 1000, 1001, 131072, 200000})
    EXPECT_EQ(list.LandMark(i).Altitude, i) << i;
}

TEST(LandMarkList, FindLandMark) {
  Watched w;
  w.Add({{1, 1}, {3, 3}, {1.5, 1}}, 0);  // tags 1..3
  w.Add({{1, 1}, {2, 2}}, 5);            // tags 4, 5 (a tie with tag 1)
  // Class 6 at latitude 2e5. The search compares squared degree distances against a start of 1e10:
  // from (0,0) that is 4e10, not found; from (1.5e5, 0) it is 5e4 squared, 2.5e9, found.
  w.Add({{2.0e5, 0}}, 6);                // farther than the search starts from
  struct Case {
    double lat, lon;
    int32_t cls;
    int32_t index;
  };
  const Case cases[] = {
      {1.1, 1.0, -1, 1},   // tie with 4: the lower index wins
      {1.1, 1.0, 5, 4},    // class 5 only
      {1.1, 1.0, 300, 1},  // above 255: every class
      {1.1, 1.0, -7, 1},   // below -1: every class
      {1.4, 1.0, 0, 3},    // nearest by squared degrees
      {2.6, 2.6, -1, 2},   // (3,3) is 0.32 away, (2,2) 0.72
      {1.0, 1.0, 4, 0},    // no landmark of class 4
      {0.0, 0.0, 6, 0},    // 4e10 away: beyond the 1e10 start
      {1.5e5, 0.0, 6, 6},  // 2.5e9 away
  };
  for (const Case& c : cases)
    EXPECT_EQ(w.list.FindLandMark(c.lat, c.lon, c.cls), c.index)
        << c.lat << ", " << c.lon << " class " << c.cls;
  // The start value 1e10 itself is not found (strict <); just inside it is.
  Watched far;
  // 1e5 squared is exactly 1e10, equal to the start, so the strict comparison finds nothing. From
  // 0.5 away it is 99999.5 squared, just under 1e10, and it is found.
  far.Add({{1e5, 0}});
  EXPECT_EQ(far.list.FindLandMark(0, 0, -1), 0);
  EXPECT_EQ(far.list.FindLandMark(0.5, 0, -1), 1);
  // An empty list yields 0 for any query.
  EXPECT_EQ(TLandMarkList().FindLandMark(0, 0, -1), 0);
}

TEST(LandMarkList, RadiusAndRectangleRemovalEdges) {
  // Four landmarks of class 0 around (10, 20), exactly 0.5 away (the
  // squares are exact in binary).
  const std::vector<TCoords> ring = {{10.5, 20}, {9.5, 20}, {10, 20.5}, {10, 19.5}};
  using Remove = std::function<int32_t(TLandMarkList&)>;
  struct Case {
    const char* name;
    Remove remove;
    std::vector<int32_t> remaining;  // tags
  };
  const Case cases[] = {
      {"exactly the radius stays",
       [](TLandMarkList& l) { return l.RemoveLandMark(10, 20, -1, 0.5); },
       {1, 2, 3, 4}},
      {"inside the radius, every class",
       [](TLandMarkList& l) { return l.RemoveLandMark(10, 20, 999, 0.5000001); },
       {}},
      {"class 1 only",
       [](TLandMarkList& l) { return l.RemoveLandMark(10, 20, 1, 0.6); },
       {1, 2, 3, 4}},
      {"negative radius removes nothing",
       [](TLandMarkList& l) { return l.RemoveLandMark(10, 20, -1, -0.6); },
       {1, 2, 3, 4}},
      {"zero radius removes nothing",
       [](TLandMarkList& l) { return l.RemoveLandMark(10.5, 20, -1, 0); },
       {1, 2, 3, 4}},
      {"rectangle edges stay",
       [](TLandMarkList& l) {
         return l.RemoveLandMark(TRectDouble{19.5, 10.5, 20.5, 9.5}, -1);
       },
       {1, 2, 3, 4}},
      {"rectangle just wider",
       [](TLandMarkList& l) {
         return l.RemoveLandMark(TRectDouble{19.49, 10.5, 20.5, 9.49}, -1);
       },
       {1, 3}},  // (9.5, 20) and (10, 19.5) go; 3 fills hole 2
      {"rectangle of class 0",
       [](TLandMarkList& l) {
         return l.RemoveLandMark(TRectDouble{0, 90, 90, 0}, 0);
       },
       {}},
      {"rectangle upside down takes nothing",
       [](TLandMarkList& l) {
         return l.RemoveLandMark(TRectDouble{0, 0, 90, 90}, -1);
       },
       {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watched w;
    w.Add(ring);
    // A highlight is set so each case can check that the removal clears it, even when nothing was
    // removed.
    w.list.SetHighLightLandMark(2);
    w.Forget();
    const int32_t removed = c.remove(w.list);
    EXPECT_EQ(w.Tags(), c.remaining);
    // The return value is the number removed. The next check relies on one lmaRemove event per
    // candidate, which equals the number removed when nothing is vetoed.
    EXPECT_EQ(removed, 4 - static_cast<int32_t>(c.remaining.size()));
    EXPECT_EQ(w.events.size(), static_cast<size_t>(removed));
    EXPECT_EQ(w.list.HighLightLandMark(), 0);  // cleared, also when nothing went
    EXPECT_EQ(w.repaints, 1);
  }
}

TEST(LandMarkList, VetoInTheMiddleOfARadiusRemoval) {
  Watched w;
  w.Add(Row(5));
  w.veto = [](const TLandMark& lm) { return lm.Tag == 3; };
  // All five are within radius 10 of (3, 0). Refusing tag 3 leaves it, and the result counts only
  // the four actually removed.
  EXPECT_EQ(w.list.RemoveLandMark(3, 0, -1, 10), 4);
  EXPECT_EQ(w.Tags(), std::vector<int32_t>{3});
  // One event per candidate, in list order, all before anything was removed.
  EXPECT_EQ(w.EventTags(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  for (const Event& e : w.events) {
    EXPECT_EQ(e.action, lmaRemove);
    EXPECT_EQ(e.countDuring, 5);
    EXPECT_EQ(e.sender, &w.owner);
  }
  // Four removals from five leave one landmark, so the capacity stays at the 1000 minimum.
  EXPECT_EQ(w.list.Capacity(), 1000);
  EXPECT_EQ(w.repaints, 1);
}

// The surviving landmarks from the end fill the holes in ascending order, and the list is cut to
// the new count. Example: removing 2 and 3 of six, hole 2 takes 6 and hole 3 takes 5, giving
// 1,6,5,4. Holes past the new end simply disappear: removing 2, 4 and 6 gives 1,5,3.
TEST(LandMarkList, MultiRemovalFillsHolesFromTheEnd) {
  struct Case {
    std::vector<int32_t> removed;  // of six, tags 1..6
    std::vector<int32_t> remaining;
  };
  const Case cases[] = {
      {{2, 3}, {1, 6, 5, 4}}, {{1}, {6, 2, 3, 4, 5}},   {{6}, {1, 2, 3, 4, 5}},
      {{1, 6}, {5, 2, 3, 4}}, {{2, 4, 6}, {1, 5, 3}},   {{1, 2, 3}, {6, 5, 4}},
      {{4, 5, 6}, {1, 2, 3}}, {{1, 2, 3, 4, 5, 6}, {}}, {{}, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    Watched w;
    for (int32_t k = 1; k <= 6; ++k) {
      const bool goes = std::find(c.removed.begin(), c.removed.end(), k) != c.removed.end();
      w.Add({{static_cast<double>(k), 0}}, goes ? 1 : 0);
    }
    // Class 1 marks exactly the landmarks to remove.
    EXPECT_EQ(w.list.RemoveAllLandMarks(uint8_t{1}), static_cast<int32_t>(c.removed.size()));
    EXPECT_EQ(w.Tags(), c.remaining) << "removing " << c.removed.size() << " from six";
    // Events come in ascending original order, one per removed landmark.
    EXPECT_EQ(w.EventTags(), c.removed);
  }
}

TEST(LandMarkList, RemoveAllOfAClassAndRemoveAll) {
  Watched w;
  w.Add(Row(2), 0);
  w.Add(Row(2), 1);
  w.Add(Row(1), 255);
  // Tags 1 and 2 are class 0; their holes take tags 5 and 4 from the end, giving 5, 4, 3.
  EXPECT_EQ(w.list.RemoveAllLandMarks(uint8_t{0}), 2);
  EXPECT_EQ(w.Tags(), (std::vector<int32_t>{5, 4, 3}));
  EXPECT_EQ(w.EventTags(), (std::vector<int32_t>{1, 2}));
  // A class that no landmark has returns 0, but the call still repaints: the count of 2 includes
  // it.
  EXPECT_EQ(w.list.RemoveAllLandMarks(uint8_t{7}), 0);
  EXPECT_EQ(w.list.NumLandMarks(), 3);
  EXPECT_EQ(w.repaints, 2);

  w.list.SetHighLightLandMark(3);
  w.Forget();
  // RemoveAllLandMarks without a class raises no events, so the handler cannot veto it. It still
  // clears the highlight and repaints once.
  w.list.RemoveAllLandMarks();  // no events, no veto
  EXPECT_EQ(w.list.NumLandMarks(), 0);
  EXPECT_EQ(w.list.HighLightLandMark(), 0);
  EXPECT_TRUE(w.events.empty());
  EXPECT_EQ(w.repaints, 1);
  // An empty list: the class and range removals return at once.
  EXPECT_EQ(w.list.RemoveAllLandMarks(uint8_t{0}), 0);
  EXPECT_EQ(w.list.RemoveLandMark(0, 0, -1, 1e9), 0);
  EXPECT_EQ(w.list.RemoveLandMark(TRectDouble{-1e9, 1e9, 1e9, -1e9}, -1), 0);
  EXPECT_EQ(w.repaints, 1);
}

TEST(LandMarkList, SingleRemovals) {
  using Remove = std::function<int32_t(TLandMarkList&)>;
  struct Case {
    const char* name;
    Remove remove;
    bool veto;
    int32_t result;
    std::vector<int32_t> remaining;  // tags
    std::vector<int32_t> events;     // tags
  };
  // RemoveLastLandMark returns nothing, so the wrapper returns 0 to fit the table's result column.
  auto last = [](TLandMarkList& l) {
    l.RemoveLastLandMark();
    return 0;
  };
  const Case cases[] = {
      {"index 2", [](TLandMarkList& l) { return l.RemoveLandMark(2); }, false, 2, {1, 4, 3}, {2}},
      {"index 4 (last)",
       [](TLandMarkList& l) { return l.RemoveLandMark(4); },
       false,
       4,
       {1, 2, 3},
       {4}},
      {"index 0", [](TLandMarkList& l) { return l.RemoveLandMark(0); }, false, 0, {1, 2, 3, 4}, {}},
      {"index -1",
       [](TLandMarkList& l) { return l.RemoveLandMark(-1); },
       false,
       0,
       {1, 2, 3, 4},
       {}},
      {"index 5", [](TLandMarkList& l) { return l.RemoveLandMark(5); }, false, 0, {1, 2, 3, 4}, {}},
      {"index vetoed",
       [](TLandMarkList& l) { return l.RemoveLandMark(1); },
       true,
       0,
       {1, 2, 3, 4},
       {1}},
      {"nearest",
       [](TLandMarkList& l) { return l.RemoveLandMark(1.9, 0.0, -1); },
       false,
       2,
       {1, 4, 3},
       {2}},
      {"nearest of class 3",
       [](TLandMarkList& l) { return l.RemoveLandMark(1.9, 0.0, 3); },
       false,
       3,
       {1, 2, 4},
       {3}},
      {"nearest of an empty class",
       [](TLandMarkList& l) { return l.RemoveLandMark(1, 0, 9); },
       false,
       0,
       {1, 2, 3, 4},
       {}},
      {"nearest vetoed",
       [](TLandMarkList& l) { return l.RemoveLandMark(1, 0, -1); },
       true,
       0,
       {1, 2, 3, 4},
       {1}},
      {"last", last, false, 0, {1, 2, 3}, {4}},
      {"last vetoed", last, true, 0, {1, 2, 3, 4}, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watched w;
    // Set-up: tags 1 and 2 class 0 at (1,0) and (2,0), tag 3 class 3 at (3,0), tag 4 class 0 at
    // (4,0).
    w.Add(Row(2), 0);
    w.Add({{3, 0}}, 3);
    w.Add({{4, 0}}, 0);
    w.list.SetHighLightLandMark(4);
    w.Forget();
    w.veto = [&c](const TLandMark&) { return c.veto; };
    // The index and nearest removals return the index of the removed landmark, and 0 when the
    // index is out of range, the class has no landmark, or the handler vetoes.
    EXPECT_EQ(c.remove(w.list), c.result);
    EXPECT_EQ(w.Tags(), c.remaining);
    EXPECT_EQ(w.EventTags(), c.events);
    // Whatever happened, even an ignored index or a veto, the highlight is cleared and the list
    // repaints once.
    EXPECT_EQ(w.list.HighLightLandMark(), 0);
    EXPECT_EQ(w.repaints, 1);

    // On an empty list: 0 at once, no event, no repaint.
    Watched e;
    EXPECT_EQ(c.remove(e.list), 0);
    EXPECT_TRUE(e.events.empty());
  }
  // On an empty list the index and nearest removals neither repaint nor raise events.
  for (const auto& remove :
       std::vector<Remove>{[](TLandMarkList& l) { return l.RemoveLandMark(1); },
                           [](TLandMarkList& l) { return l.RemoveLandMark(0.0, 0.0, -1); }}) {
    Watched e;
    remove(e.list);
    EXPECT_EQ(e.repaints, 0);
  }
  // RemoveLastLandMark on an empty list still repaints.
  Watched e;
  // Unlike the others, RemoveLastLandMark repaints even when there is nothing to remove.
  e.list.RemoveLastLandMark();
  EXPECT_EQ(e.repaints, 1);
  EXPECT_TRUE(e.events.empty());
  EXPECT_EQ(e.list.Capacity(), 1000);
}

TEST(LandMarkList, SettersClampAndRepaint) {
  using Set = std::function<void(TLandMarkList&)>;
  struct Case {
    const char* name;
    Set set;
    int repaints;
    std::function<bool(const TLandMarkList&)> holds;
  };
  TLandMark replacement;
  replacement.Tag = 42;
  // Out-of-range highlight indices are stored as 0 but still repaint. A threshold of 1000 is
  // ignored without a repaint, while 1001 is taken. Class 256 is not stored, yet a repaint
  // happens. SetLandMarkData at 0 or past the end is ignored silently, unlike the LandMarkData
  // getter.
  const Case cases[] = {
      {"highlight 2", [](TLandMarkList& l) { l.SetHighLightLandMark(2); }, 1,
       [](const TLandMarkList& l) { return l.HighLightLandMark() == 2; }},
      {"highlight unchanged", [](TLandMarkList& l) { l.SetHighLightLandMark(1); }, 0,
       [](const TLandMarkList& l) { return l.HighLightLandMark() == 1; }},
      {"highlight 4 of 3", [](TLandMarkList& l) { l.SetHighLightLandMark(4); }, 1,
       [](const TLandMarkList& l) { return l.HighLightLandMark() == 0; }},
      {"highlight -1", [](TLandMarkList& l) { l.SetHighLightLandMark(-1); }, 1,
       [](const TLandMarkList& l) { return l.HighLightLandMark() == 0; }},
      {"threshold 1000", [](TLandMarkList& l) { l.SetLMRandomDisplayThreshold(1000); }, 0,
       [](const TLandMarkList& l) { return l.LMRandomDisplayThreshold() == 20000; }},
      {"threshold 1001", [](TLandMarkList& l) { l.SetLMRandomDisplayThreshold(1001); }, 1,
       [](const TLandMarkList& l) { return l.LMRandomDisplayThreshold() == 1001; }},
      {"threshold unchanged", [](TLandMarkList& l) { l.SetLMRandomDisplayThreshold(20000); }, 0,
       [](const TLandMarkList& l) { return l.LMRandomDisplayThreshold() == 20000; }},
      {"class hidden", [](TLandMarkList& l) { l.SetLMClassVisible(255, false); }, 1,
       [](const TLandMarkList& l) { return !l.LMClassVisible(255) && l.LMClassVisible(254); }},
      {"class visible again", [](TLandMarkList& l) { l.SetLMClassVisible(3, true); }, 1,
       [](const TLandMarkList& l) { return l.LMClassVisible(3); }},
      {"class 256 not stored", [](TLandMarkList& l) { l.SetLMClassVisible(256, true); }, 1,
       [](const TLandMarkList& l) { return !l.LMClassVisible(256); }},
      {"highlight properties", [](TLandMarkList& l) { l.SetHighLightProperties(1, 2, true); }, 1,
       [](const TLandMarkList& l) {
         return l.HighLightColorFG() == 1u && l.HighLightColorBG() == 2u &&
                l.HighLightTransparent();
       }},
      {"data 3", [&](TLandMarkList& l) { l.SetLandMarkData(3, replacement); }, 1,
       [](const TLandMarkList& l) { return l.LandMark(3).Tag == 42 && l.LandMark(2).Tag == 2; }},
      {"data 0 and 4",
       [&](TLandMarkList& l) {
         l.SetLandMarkData(0, replacement);
         l.SetLandMarkData(4, replacement);
       },
       0, [](const TLandMarkList& l) { return l.LandMark(1).Tag == 1 && l.LandMark(3).Tag == 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watched w;
    w.Add(Row(3));
    // Highlight 1 is set first so the "unchanged" case can show that setting the same value does
    // not repaint.
    w.list.SetHighLightLandMark(1);
    w.Forget();
    c.set(w.list);
    EXPECT_TRUE(c.holds(w.list));
    EXPECT_EQ(w.repaints, c.repaints);
    EXPECT_TRUE(w.events.empty());
  }
}

TEST(LandMarkList, LandMarkDataOutsideTheListIsAnError) {
  Watched w;
  w.Add(Row(2));
  EXPECT_EQ(w.list.LandMarkData(2).Tag, 2);
  for (const int32_t i : {0, -1, 3}) {
    try {
      (void)w.list.LandMarkData(i);
      ADD_FAILURE() << "index " << i << " accepted";
    } catch (const EZYLGeoMapError& e) {
      // The message names the valid range, 1 to the current count.
      EXPECT_EQ(e.Message(), u"Component \"Marks\": landmark index " +
                                 Utf8ToString(std::to_string(i)) + u" out of range 1..2");
    }
  }
}

TEST(LandMarkList, HandlerThatChangesTheListDuringARemovalIsSafe) {
  // The handler empties or refills the list in the middle; the removal must
  // neither read freed records nor resurrect removed ones.
  struct Case {
    const char* name;
    std::function<void(TLandMarkList&)> meddle;
  };
  const Case cases[] = {
      {"emptied", [](TLandMarkList& l) { l.RemoveAllLandMarks(); }},
      {"grown",
       [](TLandMarkList& l) {
         for (int32_t k = 0; k < 1500; ++k) l.AddLandMark(-50, -50, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLandMarkList list;
    // Landmark k lies at latitude k with altitude k, so altitude 600 identifies the one whose
    // removal event triggers the meddling.
    for (int32_t k = 1; k <= 1200; ++k) list.AddLandMark(k, 0, k);
    bool meddled = false;
    list.SetOnLandMarkAction([&](TObject*, bool&, TLandMarkAction a, const TLandMark& lm) {
      if (a != lmaRemove || meddled || lm.Altitude != 600) return;
      meddled = true;
      c.meddle(list);
      EXPECT_EQ(lm.Altitude, 600);  // the record handed over stays readable
    });
    // Latitude 0.5..2000 and longitude -1..1 enclose all 1200 originals, but not the handler's
    // additions at (-50, -50).
    list.RemoveLandMark(TRectDouble{-1, 2000, 1, 0.5}, -1);
    EXPECT_TRUE(meddled);
    EXPECT_LE(list.NumLandMarks(), list.Capacity());
    // Any landmark left must be one the handler added. An original at latitude k would mean a
    // removed record came back or a stale one was copied into a hole.
    for (int32_t i = 1; i <= list.NumLandMarks(); ++i) ASSERT_EQ(list.LandMark(i).Latitude, -50);
  }
}

TEST(LandMarkList, AddingAReferenceIntoTheListIsSafeWhenTheHandlerChangesIt) {
  // The record to add is one of the list's own; the handler empties the list
  // (the storage shrinks to 1000 entries) or grows it (the storage moves), so
  // the reference no longer points into live storage when the record is
  // appended.
  struct Case {
    const char* name;
    std::function<void(TLandMarkList&)> meddle;
    int32_t count;  // afterwards
  };
  const Case cases[] = {
      {"emptied", [](TLandMarkList& l) { l.RemoveAllLandMarks(); }, 1},
      {"grown",
       [](TLandMarkList& l) {
         for (int32_t k = 0; k < 1500; ++k) l.AddLandMark(-50, -50, 0);
       },
       1200 + 1500 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLandMarkList list;
    for (int32_t k = 1; k <= 1200; ++k) list.AddLandMark(k, 0, k);
    // 1200 landmarks give capacity 2000. Emptying drops the storage to 1000 entries, and 1500 more
    // force a reallocation, so the reference passed below goes stale either way.
    ASSERT_EQ(list.Capacity(), 2000);
    bool meddled = false;
    list.SetOnLandMarkAction([&](TObject*, bool&, TLandMarkAction a, const TLandMark& lm) {
      if (a != lmaAdd || meddled) return;
      meddled = true;
      c.meddle(list);
      EXPECT_EQ(lm.Altitude, 600);
    });
    // The argument is a reference into the list's own storage, and the handler runs before the
    // record is appended.
    list.AddLandMark(list.LandMark(600));
    EXPECT_TRUE(meddled);
    ASSERT_EQ(list.NumLandMarks(), c.count);
    // The appended record still has the values of landmark 600 from before the handler changed the
    // list.
    EXPECT_EQ(list.LandMark(c.count).Latitude, 600);
    EXPECT_EQ(list.LandMark(c.count).Altitude, 600);
    // When grown, the original at index 600 and the copy at the end share one position; the tie
    // goes to the lower index, 600. When emptied, only the copy at index 1 exists.
    EXPECT_EQ(list.FindLandMark(600, 0, -1), c.count == 1 ? 1 : 600);
  }
}

TEST(LandMarkList, AssignCopiesTheContentsButNotTheOwnerSide) {
  Watched src;
  src.Add(Row(1500), 4);
  TLandMark def = src.list.LandMarkDefault();
  def.Tag = 5;
  src.list.SetLandMarkDefault(def);
  src.list.SetLMClassVisible(4, false);
  src.list.SetLMRandomDisplayThreshold(5000);
  src.list.SetHighLightLandMark(1234);
  src.list.SetHighLightProperties(7, 8, true);

  Watched dest;
  dest.list.SetName(u"Dest");
  dest.Add(Row(2500));
  // 2500 landmarks give capacity 3000; Assign must recompute it from the source count, 1500 giving
  // 2000.
  ASSERT_EQ(dest.list.Capacity(), 3000);
  dest.Forget();
  dest.list.Assign(src.list);
  EXPECT_EQ(dest.list.NumLandMarks(), 1500);
  EXPECT_EQ(dest.list.Capacity(), 2000);
  for (int32_t i = 1; i <= 1500; ++i) ASSERT_EQ(dest.list.LandMark(i), src.list.LandMark(i));
  EXPECT_EQ(dest.list.LandMarkDefault(), def);
  EXPECT_FALSE(dest.list.LMClassVisible(4));
  EXPECT_TRUE(dest.list.LMClassVisible(3));
  EXPECT_EQ(dest.list.LMRandomDisplayThreshold(), 5000);
  // The highlight index is copied as it is, 1234.
  EXPECT_EQ(dest.list.HighLightLandMark(), 1234);
  EXPECT_EQ(dest.list.HighLightColorFG(), 7u);
  EXPECT_EQ(dest.list.HighLightColorBG(), 8u);
  EXPECT_TRUE(dest.list.HighLightTransparent());
  // Name, sender and hooks stay the destination's; nothing was repainted.
  EXPECT_EQ(dest.list.Name(), u"Dest");
  EXPECT_EQ(dest.list.Sender(), &dest.owner);
  EXPECT_EQ(dest.repaints, 0);
  // The event goes to the destination's own handler, showing that Assign did not take over the
  // source's hooks.
  dest.list.RemoveLastLandMark();
  EXPECT_EQ(dest.events.size(), 1u);
  EXPECT_TRUE(src.events.empty());

  // An empty source gives the minimum capacity; assigning itself is a no-op.
  dest.list.Assign(TLandMarkList());
  EXPECT_EQ(dest.list.NumLandMarks(), 0);
  EXPECT_EQ(dest.list.Capacity(), 1000);
  EXPECT_EQ(dest.list.LMRandomDisplayThreshold(), 20000);
  // Self-assignment must keep all 1500 records intact.
  src.list.Assign(src.list);
  EXPECT_EQ(src.list.NumLandMarks(), 1500);
  EXPECT_EQ(src.list.LandMark(1500).Tag, 1500);
}

// The searches read positions and classes kept apart from the records; every
// change of the list must reach them. Each landmark has its own position, so
// FindLandMark at a landmark's position must give that landmark, with its
// class and with every class, and a class no landmark has gives 0.
::testing::AssertionResult SearchesAgreeWithRecords(const TLandMarkList& L) {
  bool used[256] = {};
  for (int32_t i = 1; i <= L.NumLandMarks(); ++i) {
    const TLandMark& lm = L.LandMark(i);
    // ClassFlag is a uint8_t, so it indexes used[] within 0..255.
    used[lm.ClassFlag] = true;
    // Positions are unique, so the search at a landmark's own position must return that index with
    // its own class and with -1. A different index means the search data is out of step with the
    // records.
    for (const int32_t cls : {int32_t{lm.ClassFlag}, -1}) {
      const int32_t found = L.FindLandMark(lm.Latitude, lm.Longitude, cls);
      if (found != i)
        return ::testing::AssertionFailure()
               << "landmark " << i << " (class " << cls << ") found as " << found;
    }
  }
  // With the 1e10 start, any landmark of class c would be reached from (0, 0) on this map, so a
  // nonzero result means a stale entry for a class that no record has.
  for (int32_t c = 0; c < 256; ++c)
    if (!used[c] && L.FindLandMark(0, 0, c) != 0)
      return ::testing::AssertionFailure() << "class " << c << " has no landmark but is found";
  return ::testing::AssertionSuccess();
}

TEST(LandMarkList, SearchesFollowEveryChangeOfTheList) {
  Watched w;
  // 1500 landmarks on a diagonal, classes 0..4 in turn.
  for (int32_t k = 1; k <= 1500; ++k) {
    TLandMark lm = w.list.LandMarkDefault();
    lm.Latitude = k * 0.01;
    lm.Longitude = k * 0.02;
    // Classes cycle 0,1,2,3,4,0 ... so every class filter below has many candidates.
    lm.ClassFlag = static_cast<uint8_t>(k % 5);
    lm.Tag = k;
    w.list.AddLandMark(lm);
  }
  ASSERT_TRUE(SearchesAgreeWithRecords(w.list));

  const std::vector<std::function<void(TLandMarkList&)>> changes = {
      // landmarks 201..399: holes in the middle, filled from the end
      [](TLandMarkList& L) {
        EXPECT_EQ(L.RemoveLandMark(TRectDouble{4, 5, 8, 2}, -1), 199);
      },
      [](TLandMarkList& L) { EXPECT_EQ(L.RemoveLandMark(10), 10); },
      [](TLandMarkList& L) { EXPECT_GT(L.RemoveAllLandMarks(uint8_t{3}), 0); },
      [](TLandMarkList& L) { EXPECT_GT(L.RemoveLandMark(1.0, 2.0, -1, 0.2), 0); },
      [](TLandMarkList& L) { EXPECT_GT(L.RemoveLandMark(5.005, 10.01, 4), 0); },
      [](TLandMarkList& L) {
        TLandMark moved = L.LandMarkData(7);
        moved.Latitude = -3;
        moved.Longitude = -4;
        moved.ClassFlag = 200;
        // The record stays at index 7 but gets a new position and class 200. The search must find
        // it there and by class 200, and no longer by its old class.
        L.SetLandMarkData(7, moved);
      },
      [](TLandMarkList& L) { L.RemoveLastLandMark(); },
      [](TLandMarkList& L) {
        // The list is copied, emptied and checked while empty, then restored from the copy, so
        // both Assign directions and the reset are covered.
        TLandMarkList copy;
        copy.Assign(L);
        L.RemoveAllLandMarks();
        EXPECT_TRUE(SearchesAgreeWithRecords(L));
        L.Assign(copy);
      },
      [](TLandMarkList& L) {
        testing::TTempDir dir;
        L.SaveLandmarks(dir.File("lm.xml"), u"set");
        TLandMarkList other;
        // The loader must replace this existing landmark, not append to it; the counts are
        // compared afterwards.
        other.AddLandMark(-50, -50, 0);  // replaced by the reader
        ASSERT_TRUE(other.LoadLandMarks(dir.File("lm.xml"), u"set"));
        L.RemoveAllLandMarks();
        ASSERT_TRUE(L.LoadLandMarks(dir.File("lm.xml"), u"set"));
        EXPECT_EQ(other.NumLandMarks(), L.NumLandMarks());
        EXPECT_TRUE(SearchesAgreeWithRecords(other));
      },
  };
  for (size_t c = 0; c < changes.size(); ++c) {
    SCOPED_TRACE("change " + std::to_string(c));
    changes[c](w.list);
    ASSERT_TRUE(SearchesAgreeWithRecords(w.list));
  }
  // The changes leave more than 1000 landmarks, so the checks ran with storage past the first
  // 1000-entry step.
  EXPECT_GT(w.list.NumLandMarks(), 1000);
}

}  // namespace
}  // namespace zyl
