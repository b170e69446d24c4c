// TPanel, TSpeedButton groups and glyphs, TComboBox items and events.
#include "tests/vcl/vcl_test_util.h"

namespace zyl {
namespace {

TEST(SpeedButton, ExactlyOneButtonOfAGroupIsDown) {
  TPanel panel(nullptr);
  TSpeedButton a(nullptr), b(nullptr), other(nullptr), plain(nullptr);
  for (TSpeedButton* s : {&a, &b, &other, &plain}) s->SetParent(&panel);
  a.SetGroupIndex(999);
  b.SetGroupIndex(999);
  other.SetGroupIndex(7);
  other.SetDown(true);
  a.SetDown(true);
  int clicks = 0;
  b.SetOnClick([&](TObject*) { ++clicks; });
  b.Click();  // a user's click on b
  EXPECT_TRUE(b.Down());
  EXPECT_FALSE(a.Down());
  EXPECT_TRUE(other.Down()) << "another group is not touched";
  b.Click();  // clicking the down button keeps it down
  EXPECT_TRUE(b.Down());
  EXPECT_EQ(clicks, 2);
  a.SetDown(true);  // in code too
  EXPECT_FALSE(b.Down());
  b.SetAllowAllUp(true);
  b.Click();
  b.Click();
  EXPECT_FALSE(b.Down());
  EXPECT_FALSE(a.Down());
  plain.SetDown(true);  // without a group Down does not stick
  EXPECT_FALSE(plain.Down());
}

TEST(SpeedButton, PaintsTheGlyphOfItsStateWithTransparency) {
  TSpeedButton s(nullptr);
  s.SetBounds(0, 0, 26, 26);
  s.SetFlat(true);
  s.SetGroupIndex(1);
  TBitmap g;
  g.SetSize(40, 20);  // two 20 x 20 glyphs; white (bottom-left) is transparent
  g.Canvas()->Brush()->SetColor(clRed);
  g.Canvas()->FillRect(Rect(5, 5, 15, 15));
  g.Canvas()->Brush()->SetColor(clBlue);
  g.Canvas()->FillRect(Rect(25, 5, 35, 15));
  s.SetGlyph(&g);
  s.SetNumGlyphs(2);
  s.Repaint();
  EXPECT_EQ(s.Canvas()->Pixels(13, 13), clRed);  // glyph centred: offset 3
  EXPECT_EQ(s.Canvas()->Pixels(4, 4), ColorToRGB(clBtnFace)) << "transparent glyph pixel";
  s.SetDown(true);  // no "down" picture among two: the up picture, shifted by one
  s.Repaint();
  EXPECT_EQ(s.Canvas()->Pixels(13, 13), clRed);
  EXPECT_EQ(s.Canvas()->Pixels(0, 0), ColorToRGB(clBtnShadow)) << "sunken bevel";
}

TEST(Panel, PaintsColourBevelAndCaption) {
  test::UseHeadlessQt();
  TPanel p(nullptr);
  p.SetColor(clSilver);
  p.SetCaption(u"Maps");
  p.Repaint();
  EXPECT_EQ(p.Canvas()->Pixels(0, 0), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(p.Canvas()->Pixels(184, 40), ColorToRGB(clBtnShadow));
  EXPECT_EQ(p.Canvas()->Pixels(5, 20), clSilver);
  int text = 0;
  for (int32_t x = 60; x < 125; ++x)
    for (int32_t y = 10; y < 30; ++y) text += p.Canvas()->Pixels(x, y) != clSilver;
  EXPECT_GT(text, 10) << "caption drawn in the middle";
}

TEST(ComboBox, OnChangeOnlyForAUsersChoice) {
  TComboBox c(nullptr);
  int changes = 0;
  c.SetOnChange([&](TObject*) { ++changes; });
  for (const char16_t* s : {u"World", u"Europe", u"Hamburg"}) c.Items()->Add(s);
  c.SetItemIndex(1);
  EXPECT_EQ(c.Text(), u"Europe");
  EXPECT_EQ(changes, 0);
  c.Select(2);
  EXPECT_EQ(c.ItemIndex(), 2);
  EXPECT_EQ(changes, 1);
  c.Select(7);  // not an item: nothing happens
  EXPECT_EQ(changes, 1);
  c.SetItemIndex(9);
  EXPECT_EQ(c.ItemIndex(), -1);
  EXPECT_EQ(c.Text(), u"");
  c.SetItemIndex(0);
  c.Items()->Delete(1);  // the position stays while it exists ...
  EXPECT_EQ(c.ItemIndex(), 0);
  c.Items()->Insert(0, u"World");
  c.SetItemIndex(2);
  c.Items()->Delete(0);  // ... and is dropped when it does not
  EXPECT_EQ(c.ItemIndex(), -1);
  EXPECT_EQ(c.Items()->IndexOf(u"Hamburg"), 1);
  EXPECT_THROW(c.Items()->Strings(5), EListError);
  c.Items()->Clear();
  EXPECT_EQ(c.ItemIndex(), -1);
}

TEST(Resources, BitmapsAndCursorsAreFoundByName) {
  for (const char16_t* name : {u"POINTR", u"ZOOMIN"}) {
    TBitmap b;
    b.LoadFromResourceName(name);
    EXPECT_EQ(b.Width(), 40);
    EXPECT_EQ(b.Height(), 20);
    EXPECT_EQ(b.PixelFormat(), pf8bit);
    EXPECT_EQ(b.Canvas()->Pixels(0, 19), clWhite);  // the glyphs' transparent colour
  }
  const TCursorImage zoom = LoadCursorResource(u"CURGEOZOOM");
  EXPECT_EQ(zoom.Image->Width(), 32);
  EXPECT_EQ(zoom.HotSpot, (TPoint{6, 6}));
  EXPECT_EQ(LoadCursorResource(u"CURGEOHAND").HotSpot, (TPoint{0, 0}));
  Screen->SetCursors(1001, zoom);
  ASSERT_NE(Screen->Cursors(1001), nullptr);
  EXPECT_EQ(Screen->Cursors(1001)->TransparentColor, clFuchsia);
  TBitmap b;
  EXPECT_THROW(b.LoadFromResourceName(u"NOSUCH"), EResNotFound);
  EXPECT_THROW(b.LoadFromResourceName(u"CURGEOZOOM"), EResNotFound);  // a cursor, not a bitmap
  EXPECT_THROW(LoadCursorResource(u"POINTR"), EResNotFound);
}

}  // namespace
}  // namespace zyl

namespace zyl {
namespace {

// Headless rendering runs on a plain QGuiApplication (made by the first text
// call); the screen's override cursor must not need a widget application.
TEST(Screen, OverrideCursorWorksWithoutAWidgetApplication) {
  test::UseHeadlessQt();
  TBitmap b;
  b.SetSize(20, 20);
  b.Canvas()->TextOut(0, 0, u"x");
  Screen->SetCursors(1002, b, TPoint{1, 1});
  for (TCursor c : {crHourGlass, crHandPoint, TCursor{1002}, crDefault}) {
    Screen->SetCursor(c);
    EXPECT_EQ(Screen->Cursor(), c);
  }
}

}  // namespace
}  // namespace zyl
