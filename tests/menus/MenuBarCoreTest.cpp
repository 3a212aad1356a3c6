/*
 * Checks the menu bar's window-free rules by feeding tables of inputs to free functions and
 * comparing them with worked values. The rules cover item measurement and layout, system item and
 * border icon widths, hit testing and item rectangle lookup, hot item and keyboard stepping,
 * right-to-left placement, and how a hot item's state becomes drawing flags and places.
 * LayoutBarItems output is passed on to BarHitTest and FindItemRect, and SystemItemRect feeds
 * BarHitTest, so layout changes show up in several tests.
 */
#include "framework/Classes.h"
#include "menus/MenuBarCore.h"

#include <gtest/gtest.h>

TEST(MenuBarCore, ItemMeasurementAndToolRegions)
{
    // Caption and glyph together add 21 to the text width (30 gives 51); the height is the taller
    // of the text's and the glyph's, a glyph of 24 giving 21 and one of 16 giving 13; nothing at
    // all measures 0 by 0.
    const struct {
        TSize Text, Glyph;
        bool CaptionEmpty;
        TSize Expected;
    } cases[] = {
        {{0, 0}, {16, 16}, true, {10, 13}},    // glyph only
        {{30, 13}, {16, 16}, false, {51, 13}}, // caption and glyph
        {{30, 13}, {0, 0}, false, {30, 13}},   // caption only
        {{30, 8}, {16, 24}, false, {51, 21}},  // a tall glyph sets the height
        {{0, 0}, {0, 0}, true, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Expected, MeasureBarItem(c.Text, c.Glyph, c.CaptionEmpty)) << c.Text.cx << " " << c.Glyph.cx;

    TObject a, b;
    // Each item is padded to 12 wider and 5 taller: 10 by 13 becomes 0..22 and 30 by 13 becomes
    // 22..64, both 18 high.
    const auto regions = LayoutBarItems({{&a, {10, 13}}, {&b, {30, 13}}}, false);
    ASSERT_EQ(2u, regions.size());
    EXPECT_EQ(TRect(0, 0, 22, 18), regions[0].Rect);
    EXPECT_EQ(TRect(22, 0, 64, 18), regions[1].Rect);
    // A vertical bar starts at the given offset of 20 and stacks items down a column 18 wide, each
    // as tall as its horizontal length: 20..42 and 42..84.
    const auto vertical = LayoutBarItems({{&a, {10, 13}}, {&b, {30, 13}}}, true, 20);
    EXPECT_EQ(TRect(0, 20, 18, 42), vertical[0].Rect);
    EXPECT_EQ(TRect(0, 42, 18, 84), vertical[1].Rect);
}

TEST(MenuBarCore, SystemItemAndBorderIcons)
{
    EXPECT_EQ(20, SystemItemWidth(true));
    EXPECT_EQ(0, SystemItemWidth(false));
    const unsigned all = biSystemMenu | biMinimize | biMaximize;
    // All three icons take 57, or 50 with the third argument set; the system menu alone takes 21
    // or 16, minimize alone 41, and no icons still leave a gap of 5.
    EXPECT_EQ(57, BorderIconsWidth(true, all, false));
    EXPECT_EQ(50, BorderIconsWidth(true, all, true));
    EXPECT_EQ(21, BorderIconsWidth(true, biSystemMenu, false));
    EXPECT_EQ(16, BorderIconsWidth(true, biSystemMenu, true));
    EXPECT_EQ(41, BorderIconsWidth(true, biMinimize, false));
    EXPECT_EQ(5, BorderIconsWidth(true, 0, false));
    EXPECT_EQ(0, BorderIconsWidth(false, all, false));

    // The third argument moves the system item to the end: its right edge is 400 - 57 + 4 = 347
    // and its left 20 before; a width of 0 gives an empty rectangle.
    EXPECT_EQ(TRect(0, 0, 20, 17), SystemItemRect(20, false, false, 400, 57, 400));
    EXPECT_EQ(TRect(327, 0, 347, 17), SystemItemRect(20, false, true, 400, 57, 400));
    EXPECT_EQ(TRect(23, 0, 40, 20), SystemItemRect(20, true, false, 40, 50, 40));
    EXPECT_EQ(TRect(), SystemItemRect(0, false, false, 400, 57, 400));
}

TEST(MenuBarCore, HitTestAndItemRects)
{
    TObject system, a, b;
    // The system item covers 0..20 by 0..17, and the items start after it: a at 20..62 and b at
    // 62..104, both 0..18 high, all edges half-open.
    const TRect systemRect = SystemItemRect(20, false, false, 200, 0, 200);
    const auto list = LayoutBarItems({{&a, {30, 13}}, {&b, {30, 13}}}, false, 20);
    const struct {
        TPoint Point;
        TObject* Expected;
    } cases[] = {
        {{0, 0}, &system}, {{19, 16}, &system},
        {{20, 0}, &a},      // the system item's right edge is not its own
        {{5, 17}, nullptr}, // nor its bottom edge
        {{61, 5}, &a}, {{62, 5}, &b}, {{103, 17}, &b}, {{104, 5}, nullptr}, {{30, 18}, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Expected, BarHitTest(c.Point, systemRect, &system, list)) << c.Point.x << "," << c.Point.y;
    // Without a system item a point at the origin falls on the first item.
    EXPECT_EQ(&a, BarHitTest({0, 0}, TRect(), nullptr, LayoutBarItems({{&a, {30, 13}}}, false)));

    TRect rect(1, 2, 3, 4);
    // The index is tried first; if the entry there holds another object the list is searched from
    // its start, and if the object is absent the function returns false and leaves rect as it was.
    EXPECT_TRUE(FindItemRect(list, 1, &b, rect));
    EXPECT_EQ(list[1].Rect, rect);
    EXPECT_TRUE(FindItemRect(list, 1, &a, rect));  // a stale index: searched from the start
    EXPECT_EQ(list[0].Rect, rect);
    EXPECT_FALSE(FindItemRect(list, 0, &system, rect));  // not found: left as it was
    EXPECT_EQ(list[0].Rect, rect);
}

TEST(MenuBarCore, PointInRectTakesTheFarEdgesOnlyWhenInclusive)
{
    // PointInRect excludes the right and bottom edges (30 and 40 here) while PointInRectInclusive
    // takes them; points beyond either edge, such as x = 31 or y = 19, fail both.
    const TRect rect(10, 20, 30, 40);
    const struct {
        TPoint Point;
        bool Half, Inclusive;
    } cases[] = {
        {{10, 20}, true, true}, {{29, 39}, true, true}, {{30, 25}, false, true}, {{15, 40}, false, true},
        {{30, 40}, false, true}, {{9, 25}, false, false}, {{15, 19}, false, false}, {{31, 25}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Half, PointInRect(rect, c.Point)) << c.Point.x << "," << c.Point.y;
        EXPECT_EQ(c.Inclusive, PointInRectInclusive(rect, c.Point)) << c.Point.x << "," << c.Point.y;
    }
}

TEST(MenuBarCore, HotItemRules)
{
    // Without a kept hot item the first becomes hot if any exist; a kept index survives only while
    // it is below the new count, so 3 of 3 becomes -1, and an empty bar gives -1.
    EXPECT_EQ(0, HotIndexAfterRebuild(false, -1, 3));  // none hot: the first becomes hot
    EXPECT_EQ(2, HotIndexAfterRebuild(true, 2, 3));
    EXPECT_EQ(-1, HotIndexAfterRebuild(true, 3, 3));  // kept index no longer below the count
    EXPECT_EQ(-1, HotIndexAfterRebuild(false, -1, 0));

    // From state 0, a new hot item gets 1, or 2 when the third argument is set, and stays 0 when
    // the second is false; state 3 is kept as it is.
    EXPECT_EQ(1, ItemStateForNewHotItem(0, true, false));
    EXPECT_EQ(2, ItemStateForNewHotItem(0, true, true));
    EXPECT_EQ(0, ItemStateForNewHotItem(0, false, true));
    EXPECT_EQ(3, ItemStateForNewHotItem(3, true, false));
}

TEST(MenuBarCore, KeysStepOverHiddenItemsAndWrap)
{
    // Item 1 is hidden, so steps skip it: forward from 0 lands on 2, back from 2 on 0; steps past
    // either end wrap, and from -1 forward starts at 0 and backward at 3.
    const bool visible[] = {true, false, true, true};
    auto usable = [&](int k) { return visible[k]; };
    const struct {
        int Current, Step, Expected;
    } cases[] = {
        {-1, 1, 0}, {-1, -1, 3}, {0, 1, 2}, {2, -1, 0}, {3, 1, 0}, {0, -1, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Expected, NextBarItem(c.Current, 4, c.Step, usable)) << c.Current << " " << c.Step;
    // Nothing usable, or no items at all, gives -1.
    EXPECT_EQ(-1, NextBarItem(-1, 4, 1, [](int) { return false; }));
    EXPECT_EQ(-1, NextBarItem(-1, 0, 1, usable));
}

// Right to left, a horizontal bar's system item stands at its end before the border icons and
// the items start at the beginning; a drop-down opens from the item's right edge.
TEST(MenuBarCore, RightToLeftPlacesTheSystemItemAndAnchorAtTheEnd)
{
    const struct {
        bool Vertical, RightToLeft;
        int Start;
        TPoint Anchor;  // of an item at (40, 0, 90, 18), or (0, 40, 18, 90) on a vertical bar
    } cases[] = {
        {false, false, 20, {40, 18}},
        {false, true, 0, {89, 18}},
        {true, false, 20, {-1, 40}},
        {true, true, 20, {-1, 40}},  // a vertical bar always opens beside its item
    };
    for (const auto& c : cases) {
        // Left to right a horizontal bar's items begin after the 20-wide system item and right to
        // left at 0, while a vertical bar begins at 20 either way; the anchor is the item's
        // left-bottom corner, its right - 1 and bottom right to left, and x -1 with the item's top
        // on a vertical bar.
        EXPECT_EQ(c.Start, BarItemsStart(20, c.Vertical, c.RightToLeft)) << c.Vertical << c.RightToLeft;
        const TRect item = c.Vertical ? TRect(0, 40, 18, 90) : TRect(40, 0, 90, 18);
        const TPoint anchor = DropDownAnchor(item, c.Vertical, c.RightToLeft);
        EXPECT_EQ(c.Anchor.x, anchor.x) << c.Vertical << c.RightToLeft;
        EXPECT_EQ(c.Anchor.y, anchor.y) << c.Vertical << c.RightToLeft;
    }
    EXPECT_EQ(0, BarItemsStart(0, false, false));
    // Items of 100 after the system item's start; the bar 100 + 20 + 57 long: the system item
    // ends 4 into the border icons' leading gap of 5, after the last item.
    const TRect system = SystemItemRect(20, false, true, 177, 57, 177);
    // Worked through: the right edge is 177 - 57 + 4 = 124 and the left 124 - 20 = 104.
    EXPECT_EQ(TRect(104, 0, 124, 17), system);
    EXPECT_GE(system.left, 100);
}

TEST(MenuBarCore, BorderIconsStyleChoosesTheButtonLook)
{
    // Win31 sets both look flags, WinXP only the first, and Default and Win95 neither.
    const struct {
        T_AM2000_FlatStyle Style;
        TBorderIconLook Look;
    } cases[] = {
        {bsDefault, {false, false}}, {bsWin95, {false, false}}, {bsWin31, {true, true}}, {bsWinXP, {true, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Look, BorderIconLook(c.Style)) << int(c.Style);
}

TEST(MenuBarCore, HotItemLookFollowsStateLookAndLastHit)
{
    // Hot, state, 3D, customising, last hit -> offset, look, mark, selected, framed, pressed bits.
    const struct {
        // In the table, state 2 on a 3D bar presses the item, offset 1 and sunken; customising
        // keeps the plain frame look and no offset; a flat bar selects the item in states 1 and 2.
        int State;
        bool Ctl3D, Customising, LastHit;
        int Offset;
        TBarHotLook Look;
        bool Mark, Selected, Framed, Pressed;
    } cases[] = {
        {0, true, false, false, 0, TBarHotLook::Frame, false, false, false, false},
        {1, true, false, false, 0, TBarHotLook::Raised, false, false, false, false},
        {2, true, false, false, 1, TBarHotLook::Sunken, false, false, false, true},
        {3, true, false, false, 1, TBarHotLook::Sunken, true, false, false, false},
        {3, true, false, true, 0, TBarHotLook::None, false, false, true, false},  // the last-hit item in bar mode
        {1, true, true, false, 0, TBarHotLook::Frame, false, false, false, false},
        {2, true, true, false, 0, TBarHotLook::Frame, false, false, false, true},
        {2, true, true, true, 0, TBarHotLook::Frame, false, false, true, true},
        {1, false, false, false, 0, TBarHotLook::Frame, false, true, false, false},  // flat: highlighted
        {2, false, false, false, 0, TBarHotLook::Frame, false, true, false, true},
        {0, false, false, true, 0, TBarHotLook::Frame, false, false, true, false},
    };
    for (const auto& c : cases) {
        TBarItemDraw d;
        d.Hot = true;
        d.ItemState = c.State;
        d.Ctl3D = c.Ctl3D;
        d.Customising = c.Customising;
        d.LastHit = c.LastHit;
        const T_AM2000_its its = BarItemState(d);
        // The case's position in the table labels any failure.
        const std::string at = std::to_string(&c - cases);
        EXPECT_EQ(c.Offset, BarPressedOffset(d)) << at;
        EXPECT_EQ(c.Look, BarHotLook(d)) << at;
        EXPECT_EQ(c.Mark, BarWantsMark(d)) << at;
        EXPECT_EQ(c.Selected, (its & ItsBit(isSelected)) != 0) << at;
        EXPECT_EQ(c.Framed, (its & ItsBit(isFramed)) != 0) << at;
        EXPECT_EQ(c.Pressed, (its & ItsBit(isPressed)) != 0) << at;
        EXPECT_TRUE(its & ItsBit(isMenuBarItem)) << at;
        d.Hot = false;  // any other item: no look, no offset, never selected
        EXPECT_EQ(TBarHotLook::None, BarHotLook(d)) << at;
        EXPECT_EQ(0, BarPressedOffset(d)) << at;
        EXPECT_FALSE(BarItemState(d) & ItsBit(isSelected)) << at;
    }
}

TEST(MenuBarCore, BackgroundIsKeptUnlessAnErasedItemTakesItsHighlight)
{
    const struct {
        bool Erase, Transparent, Selected, HighlightNone, GraphBack;
    } cases[] = {
        {false, false, false, false, true}, {false, false, true, false, true},  {true, false, false, false, false},
        {true, false, true, true, false},   {true, true, false, false, true},   {true, true, true, false, false},
        {true, true, true, true, true},
    };
    for (const auto& c : cases) {
        TBarItemDraw d;
        d.Erase = c.Erase;
        d.Transparent = c.Transparent;
        d.HighlightNone = c.HighlightNone;
        d.Hot = c.Selected;
        d.Ctl3D = false;
        d.ItemState = c.Selected ? 1 : 0;
        EXPECT_EQ(c.GraphBack, (BarItemState(d) & ItsBit(isGraphBack)) != 0) << (&c - cases);
    }
}

TEST(MenuBarCore, GlyphAndCaptionPlacesAndTheBarModeMark)
{
    // Each expectation gives five places for the item at 10..60; the second argument shifts every
    // place but the third by 1, and with no glyph the third is the item's whole width of 50.
    const TRect item(10, 2, 60, 22);
    // Left to right: glyph 4 in, caption after it and 3 more; right to left: glyph 2 from the end.
    EXPECT_EQ((TBarItemPlaces{14, 29, 31, 10, 60}), BarItemPlaces(item, 0, 16, false));
    EXPECT_EQ((TBarItemPlaces{15, 30, 31, 11, 61}), BarItemPlaces(item, 1, 16, false));
    EXPECT_EQ((TBarItemPlaces{42, 10, 34, 10, 60}), BarItemPlaces(item, 0, 16, true));
    EXPECT_EQ((TBarItemPlaces{14, 10, 50, 10, 60}), BarItemPlaces(item, 0, 0, false));
    EXPECT_EQ((TBarItemPlaces{58, 10, 50, 10, 60}), BarItemPlaces(item, 0, 0, true));

    // The mark is six points: inner begins one pixel inside the item's left edge and points right,
    // outer begins on the edge and points left, both narrowing near the top (2..4) and bottom
    // (19..21).
    const std::vector<TPoint> inner{{11, 2}, {13, 2}, {11, 4}, {11, 19}, {13, 21}, {11, 21}};
    const std::vector<TPoint> outer{{10, 2}, {8, 2}, {10, 4}, {10, 19}, {8, 21}, {10, 21}};
    EXPECT_EQ(inner, BarMarkShape(item, true));
    EXPECT_EQ(outer, BarMarkShape(item, false));
    TBarItemDraw vertical;
    vertical.ItemState = 3;
    vertical.Horizontal = false;
    // A vertical bar draws no mark even in state 3, unlike a horizontal one.
    EXPECT_FALSE(BarWantsMark(vertical));
}
