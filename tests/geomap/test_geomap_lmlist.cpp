// The map view's landmark members: each reaches the view's list and
// repaints the view when the list asks for it; OnLandMarkAction names the
// control as Sender; Assign copies the landmarks but no handler.
#include <functional>
#include <string>
#include <vector>

#include "tests/geomap/geomap_view_test_util.h"
#include "tests/geomap/landmark_overloads.h"

namespace zyl::test {
namespace {

// A shown map with two landmarks, so that every repaint is counted.
struct MarkedMap {
  // The map is built before the constructor body runs, so it exists before HeadlessApp() is
  // called.
  TGeoMap map{nullptr};
  std::shared_ptr<int> repaints;
  MarkedMap() {
    HeadlessApp();
    auto bmp = MakeTwoToneBitmap(40, 30);
    map.SetMapBitmap(bmp.get());
    // The two landmarks sit at latitude 10 and 11 and hold indices 1 and 2. Each case either adds
    // landmark 3 or acts on these two.
    map.AddLandMark(10, 20, 0);
    map.AddLandMark(11, 21, 0);
    // The counter is attached only after both landmarks are added, so each case starts at zero
    // repaints and counts only its own operation.
    repaints = CountRepaints(map);
  }
};

// Each case runs on a fresh MarkedMap so no case sees another's changes. Its expected repaint
// count is what shows which members reach the view's repaint and which leave it alone.
TEST(GeoMapLandMarks, MembersReachTheListAndRepaintTheView) {
  TLandMark record;
  record.Latitude = 12;
  record.Tag = 9;
  using Op = std::function<void(TGeoMap&)>;
  using Check = std::function<bool(TGeoMap&)>;
  // The fields are: the name for the failure trace, the operation, the repaints it should cause,
  // and a predicate on the resulting map.
  struct Case {
    const char* name;
    Op op;
    int repaints;
    Check holds;
  };
  // Builds the predicate "exactly n landmarks remain", used by the removal cases.
  auto count = [](int32_t n) { return [n](TGeoMap& m) { return m.NumLandMarks() == n; }; };
  // Some cases are worth tracing. "remove radius" takes only (10, 20), because (11, 21) lies
  // farther than 0.5 away. "find" from (11.2, 21) gets index 2. "threshold ignored" shows that 999
  // is refused and 20000 stays. "set default" and "find" cause no repaint.
  const Case cases[] = {
      {"add position", [](TGeoMap& m) { m.AddLandMark(1, 2, 3); }, 1,
       [](TGeoMap& m) { return m.NumLandMarks() == 3 && m.LandMarkData(3).Altitude == 3; }},
      {"add identifier", [](TGeoMap& m) { m.AddLandMark(1, 2, 3, TLMIdentifier(u"id"), 5.0); }, 1,
       [](TGeoMap& m) { return m.LandMarkData(3).Identifier.ToString() == u"id"; }},
      {"add caption", [](TGeoMap& m) { m.AddLandMark(1, 2, 3, u"Hut", 9, 0x0000FF); }, 1,
       [](TGeoMap& m) { return m.LandMarkData(3).Caption.Text.ToString() == u"Hut"; }},
      {"add identifier and caption",
       [](TGeoMap& m) { m.AddLandMark(1, 2, 3, u"id", 5.0, u"Hut", 9, 0x0000FF); }, 1,
       [](TGeoMap& m) { return m.LandMarkData(3).Time == 5.0; }},
      {"add symbol",
       [](TGeoMap& m) { m.AddLandMark(1, 2, 3, lmCircle, 7, u"id", 5.0, 8, 1, 2, 3, true, 4, 5); },
       1, [](TGeoMap& m) { return m.LandMarkData(3).ClassFlag == 7; }},
      {"add record", [&](TGeoMap& m) { m.AddLandMark(record); }, 1,
       [](TGeoMap& m) { return m.LandMarkData(3).Tag == 9; }},
      {"set data", [&](TGeoMap& m) { m.SetLandMarkData(2, record); }, 1,
       [](TGeoMap& m) { return m.LandMarkData(2).Tag == 9; }},
      {"set default", [&](TGeoMap& m) { m.SetLandMarkDefault(record); }, 0,
       [](TGeoMap& m) { return m.LandMarks().LandMarkDefault().Tag == 9; }},
      {"class visibility", [](TGeoMap& m) { m.SetLMClassVisible(3, false); }, 1,
       [](TGeoMap& m) { return !m.LMClassVisible(3) && !m.LandMarks().LMClassVisible(3); }},
      {"class visibility by its other name", [](TGeoMap& m) { m.SetClassVisibility(3, false); }, 1,
       [](TGeoMap& m) {
         // Hiding class 3 leaves class 4 visible. Class 256 reads as hidden.
         return !m.GetClassVisibility(3) && !m.LMClassVisible(3) && m.GetClassVisibility(4) &&
                !m.GetClassVisibility(256);
       }},
      {"data by its other name", [&](TGeoMap& m) { m.SetLandMarkData(1, record); }, 1,
       [](TGeoMap& m) {
         // Both readers return the same record. Setting landmark 1 leaves landmark 2 at latitude
         // 11.
         return m.GetLandMarkData(1) == m.LandMarkData(1) && m.GetLandMarkData(1).Tag == 9 &&
                m.GetLandMarkData(2).Latitude == 11;
       }},
      {"threshold", [](TGeoMap& m) { m.SetLMRandomDisplayThreshold(5000); }, 1,
       [](TGeoMap& m) { return m.LMRandomDisplayThreshold() == 5000; }},
      {"threshold ignored", [](TGeoMap& m) { m.SetLMRandomDisplayThreshold(999); }, 0,
       [](TGeoMap& m) { return m.LMRandomDisplayThreshold() == 20000; }},
      {"highlight", [](TGeoMap& m) { m.SetHighLightLandMark(2); }, 1,
       [](TGeoMap& m) { return m.HighLightLandMark() == 2; }},
      {"highlight properties", [](TGeoMap& m) { m.SetHighLightProperties(1, 2, true); }, 1,
       [](TGeoMap& m) { return m.LandMarks().HighLightColorBG() == 2u; }},
      {"find", [](TGeoMap&) {}, 0, [](TGeoMap& m) { return m.FindLandMark(11.2, 21, -1) == 2; }},
      {"remove radius", [](TGeoMap& m) { m.RemoveLandMark(10, 20, -1, 0.5); }, 1, count(1)},
      {"remove rectangle",
       [](TGeoMap& m) {
         // A rectangle spanning 0 to 90 on both axes holds both landmarks. Removing them both
         // still costs only one repaint.
         m.RemoveLandMark(TRectDouble{0, 90, 90, 0}, -1);
       },
       1, count(0)},
      {"remove nearest", [](TGeoMap& m) { m.RemoveLandMark(10, 20, 0); }, 1,
       [](TGeoMap& m) { return m.NumLandMarks() == 1 && m.LandMarkData(1).Latitude == 11; }},
      {"remove index", [](TGeoMap& m) { m.RemoveLandMark(2); }, 1, count(1)},
      {"remove last", [](TGeoMap& m) { m.RemoveLastLandMark(); }, 1,
       [](TGeoMap& m) { return m.NumLandMarks() == 1 && m.LandMarkData(1).Latitude == 10; }},
      {"remove class", [](TGeoMap& m) { m.RemoveAllLandMarks(uint8_t{0}); }, 1, count(0)},
      {"remove all", [](TGeoMap& m) { m.RemoveAllLandMarks(); }, 1, count(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MarkedMap s;
    c.op(s.map);
    EXPECT_TRUE(c.holds(s.map));
    EXPECT_EQ(*s.repaints, c.repaints);
    // After every case, the view's count must agree with the count of the list behind it.
    EXPECT_EQ(s.map.NumLandMarks(), s.map.LandMarks().NumLandMarks());
  }
}

// The view's overloads are as strict as the list's.
static_assert(!TakesCaptionLiteralAsIdentifier<TGeoMap>);
// These traits are checked at compile time, so a change to the view's overload set fails the build
// rather than a test run.
static_assert(!TakesStringAsIdentifier<TGeoMap>);
static_assert(!TakesZeroAsIdentifier<TGeoMap>);
static_assert(TakesCaption<TGeoMap>);
static_assert(TakesNamedIdentifier<TGeoMap>);

TEST(GeoMapLandMarks, CaptionCallStoresTheCaption) {
  MarkedMap s;
  // This is the caption overload: latitude, longitude, altitude, text, size, colour. No identifier
  // or time is passed, so those fields keep their empty and zero values.
  s.map.AddLandMark(52.52, 13.40, 34, u"Berlin", 10, clRed);
  ASSERT_EQ(s.map.NumLandMarks(), 3);
  const TLandMark lm = s.map.LandMarkData(3);
  EXPECT_EQ(lm.Caption.Text.ToString(), u"Berlin");
  EXPECT_EQ(lm.Caption.Size, 10);
  EXPECT_EQ(lm.Caption.FGColor, clRed);
  EXPECT_TRUE(lm.Identifier.Empty());
  EXPECT_EQ(lm.Time, 0.0);
  EXPECT_EQ(*s.repaints, 1);
}

TEST(GeoMapLandMarks, ActionEventNamesTheControlAndCanVeto) {
  MarkedMap s;
  std::vector<TLandMarkAction> actions;
  s.map.SetOnLandMarkAction(
      [&](TObject* sender, bool& allowed, TLandMarkAction action, const TLandMark& lm) {
        // The sender is the map control, not the list that raised the action.
        EXPECT_EQ(sender, &s.map);
        actions.push_back(action);
        allowed = lm.Latitude != 10;  // the first landmark must stay
      });
  ASSERT_TRUE(s.map.OnLandMarkAction());
  // The handler is still asked (one lmaAdd), but its veto means nothing is stored and nothing
  // repaints.
  s.map.AddLandMark(10, 0, 0);  // vetoed: no repaint
  s.map.AddLandMark(12, 22, 0);
  // Three landmarks (latitude 10, 11, 12) lie in the rectangle, so three lmaRemove actions follow.
  // The one at 10 is vetoed, so 2 are removed with a single repaint, the second in total.
  EXPECT_EQ(s.map.RemoveLandMark(TRectDouble{0, 90, 90, 0}, -1), 2);
  EXPECT_EQ(actions,
            (std::vector<TLandMarkAction>{lmaAdd, lmaAdd, lmaRemove, lmaRemove, lmaRemove}));
  ASSERT_EQ(s.map.NumLandMarks(), 1);
  EXPECT_EQ(s.map.LandMarkData(1).Latitude, 10);
  EXPECT_EQ(*s.repaints, 2);
}

TEST(GeoMapLandMarks, AssignCopiesTheLandmarksButNoHandler) {
  MarkedMap src;
  int srcActions = 0;
  src.map.SetOnLandMarkAction(
      [&](TObject*, bool&, TLandMarkAction, const TLandMark&) { ++srcActions; });
  src.map.SetOnDrawLandmark(
      [](TObject*, bool& handled, TCanvas*, const TPoint&, const TLandMark&) { handled = true; });
  // The 1498 new landmarks plus the two already there make 1500. The last one, index 1500, was
  // added with k = 1497, which is its altitude.
  for (int32_t k = 0; k < 1498; ++k) src.map.AddLandMark(k * 0.01, 5, k);
  src.map.SetLMClassVisible(200, false);
  src.map.SetHighLightLandMark(1500);
  // Reset because every add above ran the source's handler. From here on it must stay at zero.
  srcActions = 0;

  MarkedMap dest;
  // This name is what the error message checked below must start with.
  dest.map.SetName(u"Dest");
  std::vector<TObject*> destSenders;
  dest.map.SetOnLandMarkAction([&](TObject* sender, bool&, TLandMarkAction, const TLandMark&) {
    destSenders.push_back(sender);
  });
  dest.map.Assign(&src.map);
  EXPECT_EQ(dest.map.NumLandMarks(), 1500);
  // 1500 landmarks give a capacity of 2000. The empty source at the end gives 1000.
  EXPECT_EQ(dest.map.LandMarks().Capacity(), 2000);
  EXPECT_EQ(dest.map.LandMarkData(1500).Altitude, 1497);
  EXPECT_FALSE(dest.map.LMClassVisible(200));
  EXPECT_EQ(dest.map.HighLightLandMark(), 1500);
  // Assign itself causes no repaint in the destination.
  EXPECT_EQ(*dest.repaints, 0);
  EXPECT_FALSE(dest.map.OnDrawLandmark());  // not the source's
  // The list still serves the destination: its handler, its name, its view.
  dest.map.RemoveLastLandMark();
  EXPECT_EQ(destSenders, std::vector<TObject*>{&dest.map});
  EXPECT_EQ(srcActions, 0);
  EXPECT_EQ(*dest.repaints, 1);
  try {
    (void)dest.map.LandMarkData(0);
    ADD_FAILURE() << "index 0 accepted";
  } catch (const EZYLGeoMapError& e) {
    EXPECT_EQ(e.Message().rfind(u"Component \"Dest\": ", 0), 0u);
  }

  // A source without landmarks gives the minimum capacity.
  TGeoMap empty(nullptr);
  // Assigning an empty source also resets class visibility, so class 200 is visible again.
  dest.map.Assign(&empty);
  EXPECT_EQ(dest.map.NumLandMarks(), 0);
  EXPECT_EQ(dest.map.LandMarks().Capacity(), 1000);
  EXPECT_TRUE(dest.map.LMClassVisible(200));
}

}  // namespace
}  // namespace zyl::test
