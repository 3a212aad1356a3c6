/*
 * Checks the geometry and timing rules of menu windows and drop shadows against hand-worked
 * numbers. It covers row heights and menu measurement, the strips that expand hidden items, scroll
 * limits, and screen placement with flips, scrolling and submenu overlap. It also covers animation
 * kinds and growth steps, alpha fades, shadow darkening and premultiplied strips, the snapshot
 * list, item columns, separator indents, the title band, right-to-left mirroring, the tear-off bar
 * and hidden-row bands. Row and MoneyLook build the inputs most cases start from, and
 * MeasureMenu's result feeds the height, width, fit and clamp helpers. One test changes
 * AnimationSteps and AnimationStartDivisor and restores them before it asserts anything.
 */
#include "menus/DropShadowCore.h"
#include "menus/MenuWindowCore.h"

#include <gtest/gtest.h>

namespace {

// Builds a row input with only the caption and its two widths set, leaving every other field at
// the type's defaults.
TMenuRowInput Row(const std::string& caption, int captionWidth = 40, int shortCutWidth = 0)
{
    TMenuRowInput r;
    r.Caption = caption;
    r.CaptionWidth = captionWidth;
    r.ShortCutWidth = shortCutWidth;
    return r;
}

// The player's skin: bevel 1, no border, no 3D look.
TMenuLayoutInput MoneyLook()
{
    TMenuLayoutInput in;
    in.Margins[T_AM2000_Margins::Bevel] = 1;
    in.Margins[T_AM2000_Margins::Border] = 0;
    // With text height 13, one caption line measures 20, the row height most expectations below
    // are built on.
    in.TextHeight = 13;
    return in;
}

}  // namespace

TEST(MenuLayout, RowHeightsByKind)
{
    TMenuLayoutInput in;  // default margins: separator 9, frame 0, item 0
    in.TextHeight = 13;   // line height 20
    struct Case {
        const char* name;
        TMenuRowInput row;
        int height;
    };
    TMenuRowInput glyph = Row("Cut");
    glyph.StandardGlyph = true;
    TMenuRowInput hidden = Row("Hidden");
    hidden.Hidden = true;
    TMenuRowInput image = Row("Image");
    image.ImageHeight = 24;
    TMenuRowInput bitmap = Row("Bitmap");
    bitmap.BitmapHeight = 10;
    TMenuRowInput control = Row("Edit");
    control.ControlHeight = 31;
    const Case cases[] = {
        {"dash", Row("-"), 9},         {"dot", Row("."), 10},       {"double", Row("="), 11},
        {"blank", Row(" "), 11},       {"colon", Row(":"), 13},     {"one line", Row("Open"), 20},
        {"two lines", Row("Open\rFile"), 37},                       {"escaped lines", Row("A\\nB\\nC"), 54},
        {"glyph minimum", glyph, 20},  {"hidden adds two", hidden, 22}, {"image plus four", image, 28},
        {"small bitmap", bitmap, 20},  {"control", control, 31},
    };
    // Separator height follows the caption's sign: "-" takes the separator margin 9, "." 10, "="
    // and " " 11, ":" 13. Text rows are 20 for one line plus 17 for each further line (37, 54). A
    // glyph row is at least 20, a hidden row 2 more, and an image row its height plus 4. A small
    // bitmap leaves 20 alone, and a control's height replaces it.
    for (const Case& c : cases)
        EXPECT_EQ(MenuRowHeight(c.row, in), c.height) << c.name;

    in.Margins[T_AM2000_Margins::Item] = 30;
    // The item margin works as a minimum row height, raising 20 to 30.
    EXPECT_EQ(MenuRowHeight(Row("Open"), in), 30);
    in.Margins[T_AM2000_Margins::Item] = 0;
    in.TextHeight = 8;  // a tiny font still lets a glyph row have its 20 pixels
    // Text height 8 gives 15, 7 over the text, yet the glyph row keeps its 20.
    EXPECT_EQ(MenuRowHeight(Row("Open"), in), 15);
    EXPECT_EQ(MenuRowHeight(glyph, in), 20);
    in.Margins[T_AM2000_Margins::Frame] = 2;
    // A frame margin of 2 adds 2 above and 2 below, so 15 becomes 19.
    EXPECT_EQ(MenuRowHeight(Row("Open"), in), 19);
}

TEST(MenuLayout, RowsWidthsAndWindowSize)
{
    const TMenuLayoutInput in = MoneyLook();
    std::vector<TMenuRowInput> rows = {Row("Open", 40, 30), Row("-"), Row("A very long caption", 500), Row("Exit"),
                                       Row("-")};
    rows[1].CaptionWidth = 0;
    const TMenuLayout layout = MeasureMenu(rows, in);
    ASSERT_EQ(layout.Rows.size(), 4u);  // the trailing separator has no row
    EXPECT_EQ(layout.FirstTop, 1);
    // Packed keeps the height in the high 16 bits and the top in the low ones: height 20, top 1
    // from the bevel.
    EXPECT_EQ(layout.Packed(0), (20u << 16) | 1u);
    EXPECT_EQ(layout.Rows[1].Top, 21);
    // The separator's row starts at 21 and is 9 high, so the next row starts at 30.
    EXPECT_EQ(layout.Rows[2].Top, 30);
    EXPECT_EQ(layout.CaptionWidth, 300);  // capped
    // The caption column stops at 300, and the two side columns of 24 are added to it.
    EXPECT_EQ(layout.ContentWidth, 300 + 24 + 24);
    // Top bevel, rows of 20, 9, 20 and 20, bottom bevel.
    EXPECT_EQ(MenuWindowHeight(layout, in), 1 + 20 + 9 + 20 + 20 + 1);
    EXPECT_EQ(MenuWindowWidth(layout, in, false), 2 + 348);
    // Two bevels go around the content, and passing true adds 16 + 5 for the scroll column.
    EXPECT_EQ(MenuWindowWidth(layout, in, true), 2 + 348 + 16 + 5);

    // Caption and shortcut sums versus the two widest columns (right-justified).
    rows = {Row("Open", 100, 10), Row("Exit", 20, 50)};
    EXPECT_EQ(MeasureMenu(rows, in).ContentWidth, 48 + 120);
    TMenuLayoutInput right = in;
    right.Alignment = taRightJustify;
    // Right-justified, the widest caption 100 and the widest shortcut 50 add up with a gap of 4,
    // on top of the 48 of the side columns.
    EXPECT_EQ(MeasureMenu(rows, right).ContentWidth, 48 + 100 + 50 + 4);

    // The 3D look, a tear-off bar and a top title push the rows down.
    TMenuLayoutInput look = in;
    look.ThreeD = look.Draggable = look.TitleVisible = true;
    look.TitlePosition = atTop;
    look.TitleWidth = 30;
    const TMenuLayout down = MeasureMenu(rows, look);
    // The rows start below the bevel 1, the 3D edge 2, the tear-off bar 9 and the top title 30
    // wide.
    EXPECT_EQ(down.FirstTop, 1 + 2 + 9 + 30);
    // Two rows of 20, then the bottom bevel 1 and the 3D edge 2.
    EXPECT_EQ(MenuWindowHeight(down, look), down.FirstTop + 40 + 1 + 2);
}

TEST(MenuLayout, AnOwnersMeasureReplacesTheRowsHeightAndAnUncappedCaptionWidth)
{
    const TMenuLayoutInput in = MoneyLook();
    std::vector<TMenuRowInput> rows = {Row("Open", 40), Row("Wide", 60), Row("Exit", 20)};
    rows[1].MeasuredWidth = 420;  // past the cap that a measured caption obeys
    rows[1].MeasuredHeight = 37;
    rows[2].MeasuredHeight = 0;
    const TMenuLayout layout = MeasureMenu(rows, in);
    ASSERT_EQ(layout.Rows.size(), 3u);
    // An owner's height replaces the computed 20, and the next row's top follows it.
    EXPECT_EQ(layout.Rows[1].Height, 37);
    EXPECT_EQ(layout.Rows[2].Top, layout.Rows[1].Top + 37);
    // An owner's height of 0 is kept as 0.
    EXPECT_EQ(layout.Rows[2].Height, 0);
    // An owner's width is not held to the 300 cap, and the side columns are added on top of it.
    EXPECT_EQ(layout.CaptionWidth, 420);
    EXPECT_EQ(layout.ContentWidth, 420 + 24 + 24);
}

TEST(MenuLayout, GrowingWithTheHiddenItemsOpensEachHiddenRunInPlace)
{
    // Rows of 20 from y = 1 with a gap of 2: rows 1-2 and 4 are hidden; the buffer ends 1 below.
    TMenuLayout layout;
    for (int i = 0; i < 5; ++i)
        layout.Rows.push_back({1 + 22 * i, 20, i});
    const std::vector<bool> hidden = {false, true, true, false, true};
    const int full = 1 + 5 * 22 + 1;
    struct TCase {
        int Visible;
        std::vector<int> Heights;  // per strip: above, run 1, between, run 2, below
    };
    const TCase cases[] = {
        {full - 66, {23, 0, 22, 0, 1}},     // the start: no hidden row shows
        {full - 33, {23, 22, 22, 11, 1}},   // half way: each run at half its height
        {full, {23, 44, 22, 22, 1}},        // the end: all rows at full height
        {full - 100, {23, 0, 22, 0, 1}},    // below the start still shows no hidden row
    };
    for (const TCase& c : cases) {
        // Visible is the window's current height. The hidden runs share the 66 pixels of hidden
        // rows, growing from 0 at full − 66 to their whole size at full, while shown rows always
        // keep full size. At full − 33 the 44 run gets 22 and the 22 run gets 11; heights below
        // the start stay at 0.
        const std::vector<TExpandStrip> strips = ExpandingStrips(layout, hidden, 2, full, c.Visible);
        ASSERT_EQ(strips.size(), c.Heights.size()) << c.Visible;
        int top = 0;
        for (size_t i = 0; i < strips.size(); ++i) {
            EXPECT_EQ(strips[i].Height, c.Heights[i]) << c.Visible << " strip " << i;
            EXPECT_EQ(strips[i].Top, top) << c.Visible << " strip " << i;
            top += strips[i].Height;
        }
        // Each run copies from its place in the full buffer: run 1 starts at 23 (1 + 22) and spans
        // rows 1 and 2, 44 pixels, and run 2 starts at 89 (1 + 22 × 4).
        EXPECT_EQ(strips[1].SourceTop, 23);
        EXPECT_EQ(strips[1].SourceHeight, 44);
        EXPECT_EQ(strips[3].SourceTop, 89);
        EXPECT_EQ(strips.back().SourceTop + strips.back().SourceHeight, full);
    }
    // With no hidden row the whole buffer is a single strip.
    EXPECT_EQ(ExpandingStrips(layout, std::vector<bool>(5, false), 2, full, full - 30).size(), 1u);
}

TEST(MenuLayout, HiddenItemsGetTheExpandButtonOrAllShowWhenNothingElseDoes)
{
    const TMenuLayoutInput in = MoneyLook();
    std::vector<TMenuRowInput> rows = {Row("Open"), Row("Rare"), Row("Gone")};
    rows[1].Hidden = true;
    rows[2].Visible = false;
    TMenuLayout layout = MeasureMenu(rows, in);
    // The hidden row and the row with Visible false both get no row, leaving one.
    EXPECT_EQ(layout.Rows.size(), 1u);
    EXPECT_TRUE(layout.HasHiddenItems);
    // Bevel, one row, bevel, and 13 + 6 more because HasHiddenItems is set.
    EXPECT_EQ(MenuWindowHeight(layout, in), 1 + 20 + 1 + 13 + 6);

    rows[0].Hidden = true;
    // When every visible row is hidden, all are shown and no expand part is needed.
    layout = MeasureMenu(rows, in);
    ASSERT_EQ(layout.Rows.size(), 2u);
    EXPECT_TRUE(layout.HiddenShown);
    EXPECT_FALSE(layout.HasHiddenItems);
    // A shown hidden row is 22, two more than the plain 20.
    EXPECT_EQ(layout.Rows[1].Height, 22);
}

TEST(MenuLayout, LastRowThatFitsFollowsTheScrollPosition)
{
    const TMenuLayoutInput in = MoneyLook();
    const std::vector<TMenuRowInput> rows(10, Row("Item"));
    const TMenuLayout layout = MeasureMenu(rows, in);
    // A row fits when 10 pixels stay between its bottom and the usable height.
    EXPECT_EQ(LastRowThatFits(layout, in, 11 + 60, 0), 2);
    EXPECT_EQ(LastRowThatFits(layout, in, 11 + 59, 0), 1);
    // Counting from first row 5, the same height fits rows 5 to 7.
    EXPECT_EQ(LastRowThatFits(layout, in, 11 + 60, 5), 7);
    // When every row fits, the answer is the last index.
    EXPECT_EQ(LastRowThatFits(layout, in, 1000, 0), 9);
    // The usable height is less twice the border, and 4 more with the 3D look.
    TMenuLayoutInput raised = in;
    raised.ThreeD = true;
    raised.Margins[T_AM2000_Margins::Border] = 2;
    const TMenuLayout deep = MeasureMenu(rows, raised);
    const int bottom = deep.Rows[2].Top + deep.Rows[2].Height;
    // Adding the bottom, the 10 pixels, twice the border and the 4 of the 3D look hits the
    // threshold exactly, and one pixel less loses the row.
    EXPECT_EQ(LastRowThatFits(deep, raised, bottom + 10 + 2 * 2 + 4, 0), 2);
    EXPECT_EQ(LastRowThatFits(deep, raised, bottom + 10 + 2 * 2 + 3, 0), 1);
}

TEST(MenuLayout, AFirstRowPastShrunkRowsComesBackToShowTheLast)
{
    const TMenuLayoutInput in = MoneyLook();
    const TMenuLayout ten = MeasureMenu(std::vector<TMenuRowInput>(10, Row("Item")), in);
    const TMenuLayout two = MeasureMenu(std::vector<TMenuRowInput>(2, Row("Item")), in);
    const TMenuLayout none = MeasureMenu({}, in);
    const struct {
        const TMenuLayout* Layout;
        int First, Clamped, Shift;
    } cases[] = {
        {&ten, 0, 0, 0}, {&ten, 5, 5, 100}, {&ten, 7, 7, 140}, {&ten, 8, 7, 160}, {&ten, 50, 7, 0},
        {&ten, -3, 0, 0}, {&two, 5, 0, 0}, {&two, 1, 0, 20}, {&none, 4, 0, 0}, {&none, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Layout->Rows.size()) + " rows, first " + std::to_string(c.First));
        // With three rows fitting, the first of ten rows can go at most to 7 so that rows 7 to 9
        // fill the window. Larger values come back to 7, negative ones to 0, and menus of two rows
        // or none to 0.
        EXPECT_EQ(ClampFirstRow(*c.Layout, in, 11 + 60, c.First), c.Clamped);  // three rows fit
        // The shift is 20 pixels per skipped row (row First's top less row 0's), and 0 whenever
        // First lies outside the rows, as with 50 of ten, −3, or 5 of two.
        EXPECT_EQ(ScrollShift(*c.Layout, c.First), c.Shift);
    }
}

namespace {

void ExpectPlacement(const TPlacement& expected, const TPlacement& p, const char* name)
{
    // Compares field by field so a failure names both the field and the case.
    EXPECT_EQ(p.Left, expected.Left) << name;
    EXPECT_EQ(p.Top, expected.Top) << name;
    EXPECT_EQ(p.Height, expected.Height) << name;
    EXPECT_EQ(p.OpensLeftwards, expected.OpensLeftwards) << name;
    EXPECT_EQ(p.OpensUpwards, expected.OpensUpwards) << name;
    EXPECT_EQ(p.Scroll, expected.Scroll) << name;
}

}  // namespace

TEST(MenuPlacement, FlipsScrollsAndOverlaps)
{
    const TRect screen{0, 0, 1280, 1024};
    const TRect second{-1024, -200, 0, 568};  // a monitor left of and above the primary
    struct Case {
        const char* name;
        TPlacementInput in;
        TPlacement out;
    };
    // A top-level request to place a w × h menu at point (x, y) on the given monitor.
    auto top = [](TRect mon, int x, int y, int w, int h) {
        TPlacementInput p;
        p.Monitor = mon;
        p.Left = x;
        p.Top = y;
        p.TargetWidth = w;
        p.TargetHeight = h;
        return p;
    };
    // A submenu request that also carries the parent window's left, width and direction.
    auto sub = [&](TRect mon, int x, int y, int w, int h, int parentLeft, int parentWidth, bool parentLeftwards) {
        TPlacementInput p = top(mon, x, y, w, h);
        p.Submenu = true;
        p.ParentLeft = parentLeft;
        p.ParentWidth = parentWidth;
        p.ParentOpensLeftwards = parentLeftwards;
        return p;
    };
    // There is room only by shifting, so the centred menu slides to 1280 − 200 = 1080 instead of
    // flipping.
    TPlacementInput centred = top(screen, 1200, 100, 200, 100);
    centred.Centred = true;
    // From 300 there is room for 200 to the left, so the leftward request is kept; from 100 there
    // is not, and the menu opens rightwards.
    TPlacementInput asked = top(screen, 300, 100, 200, 100);
    asked.LeftwardsRequested = true;
    TPlacementInput askedNoRoom = top(screen, 100, 100, 200, 100);
    askedNoRoom.LeftwardsRequested = true;
    const Case cases[] = {
        {"room", top(screen, 100, 100, 200, 300), {100, 100, 300, false, false, false}},
        {"flip left", top(screen, 1200, 100, 200, 300), {1200, 100, 300, true, false, false}},
        {"flip up", top(screen, 100, 900, 200, 300), {100, 900, 300, false, true, false}},
        {"flip both", top(screen, 1200, 900, 200, 300), {1200, 900, 300, true, true, false}},
        {"centred stays right", centred, {1080, 100, 100, false, false, false}},
        {"leftwards asked", asked, {300, 100, 100, true, false, false}},
        {"leftwards without room", askedNoRoom, {100, 100, 100, false, false, false}},
        {"scroll below", top(screen, 100, 400, 200, 1500), {100, 400, 624, false, false, true}},
        {"scroll near the foot keeps the top", top(screen, 100, 700, 200, 1500), {100, 700, 324, false, false, true}},
        {"fits just above the anchor", top(screen, 100, 700, 200, 699), {100, 700, 699, false, true, false}},
        {"one pixel too tall for above", top(screen, 100, 700, 200, 700), {100, 700, 324, false, false, true}},
        {"submenu right", sub(screen, 500, 100, 200, 300, 300, 200, false), {500, 100, 300, false, false, false}},
        {"submenu overlaps 6", sub(screen, 1150, 100, 200, 300, 1000, 150, false), {1006, 100, 300, true, false, false}},
        {"submenu of leftward parent", sub(screen, 700, 100, 200, 300, 500, 200, true), {506, 100, 300, true, false, false}},
        {"submenu moves up", sub(screen, 500, 900, 200, 300, 300, 200, false), {500, 724, 300, false, false, false}},
        {"submenu scrolls", sub(screen, 500, 100, 200, 2000, 300, 200, false), {500, 0, 1024, false, false, true}},
        {"negative origin room", top(second, -1000, -150, 200, 300), {-1000, -150, 300, false, false, false}},
        {"negative origin flips", top(second, -100, 400, 200, 300), {-100, 400, 300, true, true, false}},
        {"negative origin submenu", sub(second, -300, 0, 200, 300, -500, 200, true), {-494, 0, 300, true, false, false}},
    };
    // Leftward and upward placements keep the point as the window's right or bottom end. A menu
    // too tall for either side scrolls below with the height left to the foot (1024 − 400 = 624);
    // 699 fits above a point at 700 but 700 does not. A submenu with no room on the right opens
    // leftwards 6 pixels into the parent's left edge (1000 + 6), moves up to 1024 − 300 instead of
    // flipping, and scrolls over the full 1024 when taller than the screen.
    for (const Case& c : cases)
        ExpectPlacement(c.out, PlaceMenu(c.in), c.name);
}

// A bar's drop-down never covers the bar item it opens from: a vertical bar's asks to open
// leftwards from the item's left edge and, without room, opens from the item's right edge.
TEST(MenuPlacement, BarDropDownsStayOffTheBar)
{
    const TRect screen{0, 0, 1280, 1024};
    struct Case {
        const char* name;
        bool vertical, leftwards;
        TRect item;  // the bar item on the screen
        int width, height;
        TPlacement out;
    };
    const Case cases[] = {
        {"vertical, room on the left", true, true, {1200, 100, 1220, 160}, 200, 300, {1199, 100, 300, true, false, false}},
        {"vertical at the left edge flips right", true, true, {0, 100, 20, 160}, 200, 300, {20, 100, 300, false, false, false}},
        {"vertical near the left edge flips right", true, true, {150, 100, 170, 160}, 200, 300, {170, 100, 300, false, false, false}},
        {"vertical near the bottom ends there", true, true, {1200, 900, 1220, 960}, 200, 300, {1199, 1023, 300, true, true, false}},
        {"horizontal at the right edge", false, false, {1200, 0, 1260, 20}, 200, 300, {1080, 20, 300, false, false, false}},
        {"horizontal near the bottom opens above", false, false, {100, 980, 160, 1000}, 200, 300, {100, 979, 300, false, true, false}},
        {"horizontal near the bottom, too tall, scrolls below", false, false, {100, 980, 160, 1000}, 200, 1200, {100, 1000, 24, false, false, true}},
        {"right-to-left without room", false, true, {10, 0, 70, 20}, 200, 300, {199, 20, 300, true, false, false}},
    };
    for (const Case& c : cases) {
        TPlacementInput in;
        in.Monitor = screen;
        // The point lies one pixel left of a vertical bar's item, at its right end − 1 for a
        // leftward horizontal bar, and at its left otherwise; vertically it is the item's top for
        // a vertical bar and its bottom otherwise.
        in.Left = c.vertical ? c.item.left - 1 : c.leftwards ? c.item.right - 1 : c.item.left;
        in.Top = c.vertical ? c.item.top : c.item.bottom;
        in.TargetWidth = c.width;
        in.TargetHeight = c.height;
        in.LeftwardsRequested = c.leftwards;
        in.MenuBar = true;
        in.VerticalBar = c.vertical;
        in.BarItem = c.item;
        // Near the left edge, a vertical bar's menu opens right from the item's right edge (20 or
        // 170), and near the foot it opens upwards from 1023. A horizontal bar's menu at the right
        // edge slides to 1080. Near the foot it opens above from 979, one pixel over the item, and
        // if too tall it scrolls below with 24. Right-to-left without room, it opens leftwards
        // from 199 so the window starts at 0.
        const TPlacement p = PlaceMenu(in);
        ExpectPlacement(c.out, p, c.name);
        // The window's final rectangle (leftward and upward ones end at their point + 1).
        const int left = p.OpensLeftwards ? p.Left - c.width + 1 : p.Left;
        const int top = p.OpensUpwards ? p.Top - p.Height + 1 : p.Top;
        const TRect window{left, top, left + c.width, top + p.Height};
        // The window may share no pixel with the bar item and must stay on the screen.
        const bool overlaps = window.left < c.item.right && c.item.left < window.right &&
                              window.top < c.item.bottom && c.item.top < window.bottom;
        EXPECT_FALSE(overlaps) << c.name;
        EXPECT_GE(window.left, screen.left) << c.name;
        EXPECT_LE(window.right, screen.right) << c.name;
        EXPECT_LE(window.bottom, screen.bottom) << c.name;
    }
}

TEST(MenuAnimation, KindsResolveBySystemSettings)
{
    // Wraps a fixed answer as the callback that the resolver calls for a system setting.
    auto answer = [](TSpiAnswer a) { return [a] { return a; }; };
    struct Case {
        const char* name;
        T_AM2000_Animation kind;
        TSpiAnswer animation, fade;
        T_AM2000_Animation stored, effective;
    };
    const TSpiAnswer F = TSpiAnswer::Failed, Off = TSpiAnswer::Off, On = TSpiAnswer::On;
    const Case cases[] = {
        {"default fails", anDefault, F, On, anHorzSlide, anVertSlide},
        {"default off", anDefault, Off, On, anNone, anNone},
        {"default on, fade off", anDefault, On, Off, anHorzSlide, anVertSlide},
        {"default on, fade fails", anDefault, On, F, anHorzSlide, anVertSlide},
        {"default on, fade on", anDefault, On, On, anAlpha, anAlpha},
        {"slide", anSlide, Off, Off, anHorzSlide, anVertSlide},
        {"stretch", anStretch, Off, Off, anHorzStretch, anVertStretch},
        {"popup", anPopup, Off, Off, anHorzSlide, anDoubleSlide},
        {"roll", anRoll, Off, Off, anHorzRoll, anVertRoll},
        {"alpha slide", anAlphaSlide, Off, Off, anHorzAlphaSlide, anVertAlphaSlide},
        {"plain kind", anDoubleStretch, Off, Off, anDoubleStretch, anDoubleStretch},
    };
    // With anDefault the system answers decide. Animation off gives anNone; on with fade on gives
    // anAlpha; on with fade off or failing, or a failed animation query, gives the slide. Named
    // kinds ignore the answers, store a horizontal variant and use a vertical one, or the double
    // slide for anPopup.
    for (const Case& c : cases) {
        TAnimationQuery q;
        q.MenuAnimation = answer(c.animation);
        q.MenuFade = answer(c.fade);
        const TAnimationChoice r = ResolveAnimation(c.kind, q);
        EXPECT_EQ(r.Stored, c.stored) << c.name;
        EXPECT_EQ(r.Effective, c.effective) << c.name;
    }
    TAnimationQuery q;
    int draw = 0;
    q.RandomBit = [&draw] { return draw; };
    // anRandom takes the slide direction from RandomBit: 0 gives horizontal, 1 vertical.
    EXPECT_EQ(ResolveAnimation(anRandom, q).Effective, anHorzSlide);
    draw = 1;
    EXPECT_EQ(ResolveAnimation(anRandom, q).Effective, anVertSlide);
    q.VerticalBar = true;
    // On a vertical bar the slide becomes horizontal.
    EXPECT_EQ(ResolveAnimation(anSlide, q).Effective, anHorzSlide);
    q.SiblingWithoutFlag = true;
    EXPECT_EQ(ResolveAnimation(anVertSlide, q).Stored, anVertSlide);
    // SiblingWithoutFlag keeps the stored kind but makes the effective one anNone, and NoAnimation
    // clears the stored kind as well.
    EXPECT_EQ(ResolveAnimation(anVertSlide, q).Effective, anNone);
    q.NoAnimation = true;
    EXPECT_EQ(ResolveAnimation(anAlpha, q).Stored, anNone);
}

TEST(MenuAnimation, SlideGrowsBySteadyStepsThenTakesTheFullHeight)
{
    const int W = 150, H = 300;
    const TAnimationStart s = AnimationStart(anVertSlide, W, H);
    // The menu starts at full width and 30 − 18 = 12 high, and grows 18 per step.
    EXPECT_EQ(s.VertStep, 18);
    EXPECT_EQ(s.Width, W);
    EXPECT_EQ(s.Height, 30 - 18);
    std::vector<int> heights;
    int w = s.Width, h = s.Height;
    for (;;) {
        // Each call adds one step, and the loop stops once it reports Done or no growth, so only
        // real growth steps are recorded.
        const TSizeStep step = NextSizeStep(w, h, W, H, s.HorzStep, s.VertStep);
        if (step.Done || !step.Grew)
            break;
        w = step.Width;
        h = step.Height;
        heights.push_back(h);
    }
    ASSERT_FALSE(heights.empty());
    for (size_t k = 0; k < heights.size(); ++k)
        EXPECT_EQ(heights[k], s.Height + static_cast<int>(k + 1) * 18);
    EXPECT_LT(heights.back(), H);
    EXPECT_GE(heights.back() + 18, H - 18);

    // Small menus still move by 3 pixels; no size below 1.
    const TAnimationStart tiny = AnimationStart(anDoubleSlide, 20, 20);
    // Steps never drop below 3 pixels and sizes never below 1, so a 20 × 20 double slide starts 2
    // wide and 1 high.
    EXPECT_EQ(tiny.HorzStep, 3);
    EXPECT_EQ(tiny.VertStep, 3);
    EXPECT_EQ(tiny.Width, 2);
    EXPECT_EQ(tiny.Height, 1);
    const TAnimationStart none = AnimationStart(anNone, 20, 20);
    // anNone starts at full size, with nothing to grow.
    EXPECT_EQ(none.Width, 20);
    EXPECT_EQ(none.Height, 20);
}

TEST(MenuAnimation, TheFamilysStepsAndStartDivisorAreTakenAsTheyStand)
{
    const int steps = AnimationSteps, divisor = AnimationStartDivisor;
    // Both settings are process-wide, so they are put back before any assertion could end the test
    // early.
    AnimationSteps = 10;
    AnimationStartDivisor = 2;
    const TAnimationStart s = AnimationStart(anVertSlide, 150, 300);
    AnimationSteps = steps;
    AnimationStartDivisor = divisor;
    // The step becomes 300 / 10 = 30, and the start height 300 / 2 − 30 = 120.
    EXPECT_EQ(s.VertStep, 30);
    EXPECT_EQ(s.Height, 150 - 30);
    EXPECT_EQ(AnimationStart(anVertSlide, 150, 300).VertStep, 18);  // the defaults again
}

TEST(MenuAnimation, AlphaStopsAtTheOpacityFrame)
{
    int frames = 0;
    // A frame runs while its number is below opacity × 16 / 100: 60 gives 9.6, so frames 1 to 9
    // run.
    for (int frame = 1; AlphaFrameRuns(frame, 60); ++frame)
        ++frames;
    EXPECT_EQ(frames, 9);  // frames 1..9 run: 9.6 is the limit
    // Frame alpha is 16 per frame less one (9 × 16 − 1 = 143, 16 × 16 − 1 = 255), and the final
    // alpha is the opacity's share of 255, 153 at 60.
    EXPECT_EQ(AlphaOfFrame(9), 143);
    EXPECT_EQ(FinalAlpha(60), 153);
    EXPECT_EQ(FinalAlpha(100), 255);
    EXPECT_EQ(AlphaOfFrame(16), 255);

    // The delta is (from − to) / 16 truncated toward zero: (200 − 40) / 16 = 10, and (0 − 255) /
    // 16 = −15.9 gives −15.
    EXPECT_EQ(AlphaDelta(200, 40), 10);
    EXPECT_EQ(AlphaDelta(0, 255), -15);
    uint8_t image[3] = {250, 3, 100};
    const int8_t deltas[3] = {10, -10, 5};
    // Adding the deltas clamps each byte to 0..255, so 250 + 10 stays 255 and 3 − 10 stays 0.
    ApplyAlphaDeltas(image, deltas, 3);
    EXPECT_EQ(image[0], 255);
    EXPECT_EQ(image[1], 0);
    EXPECT_EQ(image[2], 105);
}

TEST(DropShadow, DarkeningTablesAndFractions)
{
    const TDarkenTable& t = DarkenTable();
    // Entry [v][k] is v × (k + 1) / 9, rounded: 90 × 5 / 9 = 50 and 255 × 8 / 9 = 226.67, which
    // becomes 227; k of 8 or 9 gives v back.
    EXPECT_EQ(t[90][4], 50);   // five ninths
    EXPECT_EQ(t[255][7], 227);  // 226.67
    EXPECT_EQ(t[77][8], 77);
    EXPECT_EQ(t[77][9], 77);
    // Each row gets four fractions in ninths: 8, 8, 8, 9 on the first row of 100, 5, 6, 7, 8 in
    // the middle, and 7, 7, 8, 8 near the foot.
    EXPECT_EQ(Vertical98Fractions(0, 100), (std::array<int, 4>{8, 8, 8, 9}));
    EXPECT_EQ(Vertical98Fractions(98, 100), (std::array<int, 4>{7, 7, 8, 8}));
    EXPECT_EQ(Vertical98Fractions(50, 100), (std::array<int, 4>{5, 6, 7, 8}));
    // Height 6: only the corner rows.
    for (int row = 0; row < 6; ++row)
        EXPECT_NE(Vertical98Fractions(row, 6)[0], 5) << row;

    uint8_t strip[4 * 3 * 2];
    std::fill(std::begin(strip), std::end(strip), 90);
    // A strip 4 pixels wide and 2 rows of 12 bytes: the corner row's first pixel takes 8 ninths
    // (80), and its fourth takes 9 ninths and keeps 90.
    DarkenVertical98(strip, 2, 12);
    EXPECT_EQ(strip[0], 80);   // 8 ninths at the corner row
    EXPECT_EQ(strip[9], 90);   // the ninth: unchanged
    uint8_t row[6 * 3 * 4];
    std::fill(std::begin(row), std::end(row), 90);
    // Six pixels by four rows of 18 bytes, with row 0 lying next to the menu.
    DarkenHorizontal98(row, 6, 18);
    EXPECT_EQ(row[0], 80);       // corner next to the menu: 8
    EXPECT_EQ(row[9], 50);       // corner's fourth pixel: 5
    EXPECT_EQ(row[12], 50);      // the rest of the row next to the menu: 90 div 9 * 5
    EXPECT_EQ(row[3 * 18 + 12], 80);  // the farthest row: 8
    EXPECT_EQ(row[3 * 18 + 0], 90);   // its corner starts with a ninth
}

TEST(DropShadow, LayeredStripsArePremultipliedRunsAndCorners)
{
    // The alpha goes to the top byte and the colour is scaled by it, with the red of a TColor
    // landing in bits 16 to 23; full red at 128 gives 0x80 there.
    EXPECT_EQ(PremultipliedPixel(0x0000FF, 128), 0x80800000u);  // red at half: premultiplied 128
    EXPECT_EQ(PremultipliedPixel(0x000000, 114), 0x72000000u);
    // A height of 10 and a width of 5 give no pixels.
    EXPECT_TRUE(VerticalShadow2000(0, 10).empty());
    EXPECT_TRUE(HorizontalShadow2000(0, 5).empty());
    const auto v = VerticalShadow2000(0, 12);
    // Five pixels per row over 12 rows: corner A in rows 0 to 4, the edge run of alpha 114 in rows
    // 5 and 6, and corner B mirrored in rows 7 to 11.
    ASSERT_EQ(v.size(), 60u);
    EXPECT_EQ(v[0] >> 24, 3u);            // corner A first
    EXPECT_EQ((v[4 * 5] >> 24), 100u);
    EXPECT_EQ((v[5 * 5] >> 24), 114u);   // the edge run between the corners
    EXPECT_EQ((v[6 * 5 + 4] >> 24), 4u);
    EXPECT_EQ((v[7 * 5] >> 24), 100u);   // corner B: reversed
    EXPECT_EQ((v[11 * 5] >> 24), 3u);
    const auto h = HorizontalShadow2000(0, 8);
    // Eight pixels per row over five rows, starting next to the menu with the corner block's last
    // row.
    ASSERT_EQ(h.size(), 40u);
    EXPECT_EQ(h[0] >> 24, 3u);            // next to the menu: the block's last row
    EXPECT_EQ(h[4] >> 24, 100u);
    EXPECT_EQ(h[5] >> 24, 114u);          // then the run
    EXPECT_EQ(h[4 * 8 + 7] >> 24, 4u);
}

TEST(DropShadow, SnapshotsServeContainedRequestsNewestFirst)
{
    TSnapshotList list;
    EXPECT_EQ(list.Find(10, 10, 5, 5), -1);
    // Add keeps the rectangle with 20 pixels of margin on each side (left 100 − 20 = 80, bottom
    // 100 + 300 + 20 = 420), and a last argument of true makes it non-temporary.
    const int a = list.Add(100, 100, 200, 300, true);
    EXPECT_EQ(list.At(a).Bounds.left, 80);
    EXPECT_EQ(list.At(a).Bounds.bottom, 420);
    EXPECT_FALSE(list.At(a).Temporary);
    // Inside the margin: served by the first snapshot.
    EXPECT_EQ(list.Find(80, 80, 240, 340), a);
    EXPECT_EQ(list.Find(79, 80, 240, 340), -1);
    const int b = list.Add(150, 150, 50, 50, false);
    EXPECT_TRUE(list.At(b).Temporary);
    // When several snapshots hold the request, the most recently added one wins.
    EXPECT_EQ(list.Find(150, 150, 10, 10), b);  // the newest that holds it
    EXPECT_EQ(list.Older(b), std::vector<int>{a});
    // Invalidating an area a snapshot covers marks that snapshot temporary.
    list.Invalidate(100, 100, 200, 300);
    EXPECT_TRUE(list.At(a).Temporary);
    list.Remove(b);
    EXPECT_EQ(list.Count(), 1);
}

TEST(MenuLayout, ItemRectColumnsAndSeparatorIndents)
{
    TMenuLayoutInput in = MoneyLook();
    TMenuLayout layout;
    layout.CaptionWidth = 100;
    layout.ShortCutWidth = 40;
    // With bevel 1 the frame is 1 wide and the content runs from 1 to 299. The caption starts
    // after the 24-pixel glyph column, the shortcut ends 24 before the right edge, and the arrow
    // starts 22 left of it.
    T_AM2000_MenuItemRect r = MenuItemRect(layout, in, 300, false, false);
    EXPECT_EQ(r.FrameWidth, 1);
    EXPECT_EQ(r.ContentLeft, 1);
    EXPECT_EQ(r.ContentRight, 299);
    EXPECT_EQ(r.CaptionLeft, 25);
    EXPECT_EQ(r.ShortCutLeft, 299 - 24 - 40);
    EXPECT_EQ(r.GlyphWidth, 21);
    EXPECT_EQ(r.ArrowLeft, 299 - 20 - 2);
    in.ThreeD = true;
    // With the 3D look the frame is 3 wide, and the fifth argument takes 16 + 5 off the right for
    // the scroll column.
    r = MenuItemRect(layout, in, 300, true, true);
    EXPECT_EQ(r.FrameWidth, 3);
    EXPECT_EQ(r.ContentRight, 297 - 16 - 5);
    EXPECT_EQ(r.GlyphWidth, 24);
    EXPECT_EQ(r.BackLeft, 3 + 24);

    struct Case {
        T_AM2000_Flags flags;
        bool gutter;
        int left, right;
    };
    const Case cases[] = {
        {0, false, 14, 14},
        {0, true, 38, 14},
        {FlagBit(mfLongSeparators), false, 2, 2},
        {FlagBit(mfXpControls), false, 24, 0},
        {FlagBit(mfNoSharpJoints) | FlagBit(mfXpControls), false, 0, -2},
    };
    // Plain separators are indented 14 on each side, and the gutter adds 24 on the left.
    // mfLongSeparators cuts both sides to 2. mfXpControls gives 24 and 0, and with mfNoSharpJoints
    // as well, 0 and −2.
    for (const Case& c : cases) {
        const TSeparatorIndent s = SeparatorIndent(c.flags, MoneyLook(), c.gutter);
        EXPECT_EQ(s.Left, c.left) << c.flags;
        EXPECT_EQ(s.Right, c.right) << c.flags;
    }
}

TEST(MenuTitle, BandLiesBetweenTheFramesAndBelowTheTearOffBar)
{
    struct Case {
        T_AM2000_TitlePosition position;
        bool draggable, threeD;
        TRect band;
    };
    // Bevel 1 of the skin, 3D edge 2 more; a window of 200 x 300 with a band 30 wide.
    const Case cases[] = {
        {atLeft, false, false, TRect(1, 1, 31, 299)},
        {atRight, false, true, TRect(167, 3, 197, 297)},
        {atTop, false, false, TRect(1, 1, 199, 31)},
        {atTop, true, false, TRect(1, 10, 199, 40)},
        {atBottom, true, true, TRect(3, 267, 197, 297)},
    };
    // The band is 30 wide against the named side, inside the bevel 1, or inside 3 with the 3D
    // edge; a top band under a tear-off bar starts at 10 instead of 1.
    for (const Case& c : cases) {
        TMenuLayoutInput in = MoneyLook();
        in.TitleVisible = true;
        in.TitleWidth = 30;
        in.TitlePosition = c.position;
        in.Draggable = c.draggable;
        in.ThreeD = c.threeD;
        EXPECT_EQ(TitleBandRect(in, 200, 300), c.band) << int(c.position) << c.draggable << c.threeD;
    }
}

TEST(MenuTitle, GradientStripsRunFromTheBeginColourToTheEnd)
{
    const uint32_t blue = 0xFF0000, black = 0;
    // Vertical: 256 strips of a 512-high band, two pixels each, blue at the bottom.
    std::vector<TGradientStrip> s = TitleGradient(grLinear, gdVertical, TRect(0, 0, 40, 512), blue, black);
    // A linear vertical band runs from the bottom up in 256 strips of 2 pixels; strip 128 carries
    // (255 − 128) / 255 of the begin colour, 0x7F.
    ASSERT_EQ(s.size(), 256u);
    EXPECT_EQ(s.front().Rect, TRect(0, 510, 40, 512));
    EXPECT_EQ(s.front().Color, blue);
    EXPECT_EQ(s.back().Rect, TRect(0, 0, 40, 2));
    EXPECT_EQ(s.back().Color, black);
    EXPECT_EQ(s[128].Color, 0x7F0000u);
    // A band shorter than the steps gets one strip per pixel and still ends in the end colour.
    s = TitleGradient(grLinear, gdHorizontal, TRect(10, 0, 110, 20), blue, black);
    // A horizontal band runs from the left, one strip per pixel.
    ASSERT_EQ(s.size(), 100u);
    EXPECT_EQ(s.front().Rect, TRect(10, 0, 11, 20));
    EXPECT_EQ(s.front().Color, blue);
    EXPECT_EQ(s.back().Rect, TRect(109, 0, 110, 20));
    EXPECT_EQ(s.back().Color, black);
    // Reflected: the begin colour at both ends, the end colour in the middle.
    s = TitleGradient(grReflected, gdVertical, TRect(0, 0, 40, 256), 0x0000FF, 0x00FF00);
    // Reflected, the two middle strips 127 and 128 hold the end colour; with 99 strips only strip
    // 49 does.
    ASSERT_EQ(s.size(), 256u);
    EXPECT_EQ(s.front().Color, 0x0000FFu);
    EXPECT_EQ(s[127].Color, 0x00FF00u);
    EXPECT_EQ(s[128].Color, 0x00FF00u);
    EXPECT_EQ(s.back().Color, 0x0000FFu);
    s = TitleGradient(grReflected, gdVertical, TRect(0, 0, 40, 99), 0x0000FF, 0x00FF00);
    ASSERT_EQ(s.size(), 99u);
    EXPECT_EQ(s.front().Color, 0x0000FFu);
    EXPECT_EQ(s[49].Color, 0x00FF00u);
    EXPECT_EQ(s.back().Color, 0x0000FFu);
    // Diamond: 128 nested rectangles stepping in by a 512th of the band.
    s = TitleGradient(grDiamond, gdVertical, TRect(0, 0, 1024, 512), blue, black);
    // Each diamond rectangle steps in by 1024 / 512 = 2 across and 512 / 512 = 1 down, so the
    // 128th is inset by 254 and 127.
    ASSERT_EQ(s.size(), 128u);
    EXPECT_EQ(s.front().Rect, TRect(0, 0, 1024, 512));
    EXPECT_EQ(s[1].Rect, TRect(2, 1, 1022, 511));
    EXPECT_EQ(s.back().Rect, TRect(254, 127, 770, 385));
    EXPECT_EQ(s.back().Color, black);
    // Blocks: sixteen even strips.
    s = TitleGradient(grBlocks, gdHorizontal, TRect(0, 0, 160, 20), 0, 0xF0F0F0);
    // Sixteen strips of 160 / 16 = 10 pixels, each stepping 0xF0 / 15 = 0x10 per channel.
    ASSERT_EQ(s.size(), 16u);
    EXPECT_EQ(s[1].Rect, TRect(10, 0, 20, 20));
    EXPECT_EQ(s[1].Color, 0x101010u);
    // A band of zero width yields no strips.
    EXPECT_TRUE(TitleGradient(grLinear, gdVertical, TRect(0, 0, 0, 100), blue, black).empty());
}

TEST(MenuTitle, TextStartsTenPixelsFromTheAlignedEnd)
{
    struct Case {
        T_AM2000_TitlePosition position;
        TAlignment alignment;
        T_AM2000_TextDirection direction;
        TPoint origin;
        int escapement;
    };
    // A side band of 40 x 300 at (0, 0) and a top band of 300 x 40; text 100 long and 20 high.
    const Case cases[] = {
        {atLeft, taLeftJustify, tdForward, TPoint(10, 290), 900},
        {atLeft, taRightJustify, tdForward, TPoint(10, 110), 900},
        {atRight, taCenter, tdForward, TPoint(10, 190), 900},
        {atLeft, taLeftJustify, tdBackward, TPoint(30, 10), 2700},
        {atTop, taLeftJustify, tdBackward, TPoint(10, 10), 0},
        {atBottom, taRightJustify, tdForward, TPoint(190, 10), 0},
        {atTop, taCenter, tdForward, TPoint(110, 10), 0},
    };
    // Side bands draw text at 900 tenths of a degree, or 2700 when backward. The origin is centred
    // across the band ((40 − 20) / 2 = 10) and 10 pixels from the aligned end. Left-justified up a
    // side band starts at 300 − 10 = 290 and right-justified at 10 + 100 = 110; right-justified on
    // a top band starts at 300 − 10 − 100 = 190.
    for (const Case& c : cases) {
        const bool side = c.position == atLeft || c.position == atRight;
        const TRect band = side ? TRect(0, 0, 40, 300) : TRect(0, 0, 300, 40);
        const TTitleText t = TitleTextPlace(band, c.position, c.alignment, c.direction, 100, 20);
        EXPECT_EQ(t.Origin, c.origin) << int(c.position) << int(c.alignment) << int(c.direction);
        EXPECT_EQ(t.Escapement, c.escapement);
    }
}

TEST(MenuLayout, RightToLeftMirrorsColumnsGlyphsArrowsAndSeparatorIndents)
{
    TMenuLayoutInput in = MoneyLook();
    in.Margins[T_AM2000_Margins::Left] = 30;  // unequal sides show which margin goes where
    in.Margins[T_AM2000_Margins::Right] = 20;
    TMenuLayout layout;
    layout.CaptionWidth = 100;
    layout.ShortCutWidth = 40;
    in.RightToLeft = true;
    // Mirroring puts the 16 + 5 scroll column at the left and the shortcut after the left margin
    // of 30. The caption ends at the right margin of 20, and the glyph column sits inside that
    // margin from 283, 17 wide. The arrow fills the left margin less 4.
    const T_AM2000_MenuItemRect r = MenuItemRect(layout, in, 300, false, true);
    EXPECT_EQ(r.ContentLeft, 1 + 16 + 5);  // the scroll column is at the left
    EXPECT_EQ(r.ContentRight, 299);
    EXPECT_EQ(r.ShortCutLeft, 22 + 30);
    EXPECT_EQ(r.CaptionLeft, 299 - 20 - 100);
    EXPECT_EQ(r.GlyphLeft, 299 - 20 + 4);
    EXPECT_EQ(r.GlyphWidth, 20 - 3);
    EXPECT_EQ(r.ArrowLeft, 22);
    EXPECT_EQ(r.ArrowWidth, 30 - 4);
    // The glyph column, the caption and the shortcut never overlap.
    EXPECT_LE(r.ShortCutLeft + r.ShortCutWidth, r.CaptionLeft);
    EXPECT_LE(r.CaptionLeft + r.CaptionWidth, r.GlyphLeft);
    EXPECT_LE(r.ArrowLeft + r.ArrowWidth, r.ShortCutLeft);

    in.Margins[T_AM2000_Margins::Gutter] = 18;
    // Mirrored XP separators start at −Border on the left and leave the right margin plus the 18
    // gutter on the right, while plain ones add the gutter to the right indent.
    const TSeparatorIndent xp = SeparatorIndent(FlagBit(mfXpControls), in, true);
    EXPECT_EQ(xp.Left, 0);  // -Border; the skin has none
    EXPECT_EQ(xp.Right, 20 + 18);
    const TSeparatorIndent plain = SeparatorIndent(0, in, true);
    EXPECT_EQ(plain.Left, 14);
    EXPECT_EQ(plain.Right, 14 + 18);
}

TEST(MenuLayout, ReadingOrdersSetTheMirrorTheAlignmentAndTheStateBit)
{
    struct Case {
        TBiDiMode Mode;
        bool Mirrored, Swap, Reading;
        T_AM2000_itsBit Bit;
        TAlignment LeftBecomes, RightBecomes;
    };
    const Case cases[] = {
        {bdLeftToRight, false, false, false, isLeftToRight, taLeftJustify, taRightJustify},
        {bdRightToLeft, true, true, true, isRightToLeft, taRightJustify, taLeftJustify},
        {bdRightToLeftNoAlign, true, false, true, isRightToLeftNoAlign, taLeftJustify, taRightJustify},
        {bdRightToLeftReadingOnly, false, false, true, isRightToLeftReadingOnly, taLeftJustify, taRightJustify},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        // Only bdRightToLeft swaps the alignment. bdRightToLeftNoAlign mirrors without swapping,
        // bdRightToLeftReadingOnly only sets right-to-left reading, and centred captions never
        // change.
        const TReadingOrder o = ReadingOrder(c.Mode);
        EXPECT_EQ(o.Mirrored, c.Mirrored);
        EXPECT_EQ(o.SwapAlignment, c.Swap);
        EXPECT_EQ(o.RightToLeftReading, c.Reading);
        EXPECT_EQ(o.Bit, c.Bit);
        EXPECT_EQ(CaptionAlignment(taLeftJustify, o), c.LeftBecomes);
        EXPECT_EQ(CaptionAlignment(taRightJustify, o), c.RightBecomes);
        EXPECT_EQ(CaptionAlignment(taCenter, o), taCenter);
    }
}

TEST(MenuPlacement, AlignmentAndReadingOrderMoveATopMenuLeftOfItsPoint)
{
    struct Case {
        TAlignment Alignment;
        bool RightToLeft;
        int Left, Expected;
    };
    const Case cases[] = {
        {taLeftJustify, false, 500, 500},
        {taRightJustify, false, 500, 300},
        {taLeftJustify, true, 500, 300},
        {taRightJustify, true, 500, 300},
        {taCenter, false, 500, 400},
        {taCenter, true, 500, 400},
        {taRightJustify, false, 200, 200},  // no room left of the point: placement flips it later
        {taLeftJustify, true, 150, 150},
    };
    // Right-justified, right-to-left and centred menus move left of the point by their width of
    // 200 or by half of it (500 gives 300 or 400); a point that is not past the width, such as 200
    // or 150, stays where it is.
    for (const Case& c : cases)
        EXPECT_EQ(AlignedPopupLeft(c.Left, 200, c.Alignment, c.RightToLeft), c.Expected)
            << int(c.Alignment) << " " << c.RightToLeft << " " << c.Left;
}

TEST(MenuLayout, TearOffBarSpansTheContentWithItsStripAndGrip)
{
    TMenuLayoutInput in = MoneyLook();
    in.Draggable = true;
    TMenuLayout layout;
    const T_AM2000_MenuItemRect r = MenuItemRect(layout, in, 201, false, false);
    const int rowsTop = 1 + TearOffHeight + 2;  // where measuring puts the first row
    TTearOffBar bar = TearOffBar(r, false, false, rowsTop);
    EXPECT_EQ(bar.Bar, TRect(1, 1, 200, 8));
    EXPECT_EQ(bar.Strip, TRect(1, 8, 200, rowsTop));  // three pixels, cut where the first row starts
    ASSERT_EQ(bar.Grip.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(bar.Grip[i], TRect(84, 2 + 2 * static_cast<int>(i), 117, 3 + 2 * static_cast<int>(i)));
    EXPECT_EQ(bar.Grip[0].left - bar.Bar.left, bar.Bar.right - bar.Grip[0].right);  // centred

    // With the second argument true, the grip has two lines at 3 and 5, and the strip is 3 high
    // whatever the rows' top.
    bar = TearOffBar(r, true, false, 100);
    EXPECT_EQ(bar.Strip.Height(), 3);
    ASSERT_EQ(bar.Grip.size(), 2u);
    EXPECT_EQ(bar.Grip[0].top, 1 + 2);
    EXPECT_EQ(bar.Grip[1].top, 1 + 4);
    EXPECT_EQ(TearOffBar(r, false, true, 100).Strip.Height(), 2);  // a hidden first row
}

TEST(MenuLayout, HiddenRunsJoinIntoOneBandAndSeparatorsAtItsEdgeStayOut)
{
    // n normal item, h hidden item, s separator, S hidden separator; bits as H (isHidden),
    // P (isHiddenPrev), S (isHiddenSucc) per row.
    const auto rows = [](const std::string& pattern) {
        std::vector<THiddenRow> r;
        for (char c : pattern)
            r.push_back(THiddenRow{c == 'h' || c == 'S', c == 's' || c == 'S'});
        return r;
    };
    const auto bits = [](T_AM2000_its its) {
        std::string s;
        s += (its & ItsBit(isHidden)) ? 'H' : '.';
        s += (its & ItsBit(isHiddenPrev)) ? 'P' : '.';
        s += (its & ItsBit(isHiddenSucc)) ? 'S' : '.';
        return s;
    };
    struct Case {
        const char* pattern;
        bool draggable;
        std::vector<std::string> expected;
    } cases[] = {
        {"nhhn", false, {"..S", "H.S", "HP.", ".P."}},  // a run, its neighbours lose their joining corners
        {"hn", false, {"HP.", ".P."}},                   // the first row joins the frame band
        {"hn", true, {"H..", ".P."}},                    // ... not under the tear-off bar
        {"nh", false, {"..S", "H.S"}},                   // the last row joins the bottom band
        {"hsh", false, {"HPS", ".PS", "HPS"}},           // a separator inside the band is the band's
        {"nSh", false, {"..S", "..S", "H.S"}},           // a hidden separator starting the run is not
        {"hSn", false, {"HP.", "HP.", ".P."}},           // the band ends above a separator before a shown item
        {"nnhshnn", true, {"...", "..S", "H.S", ".PS", "HP.", ".P.", "..."}},
    };
    for (const Case& c : cases) {
        const std::vector<THiddenRow> r = rows(c.pattern);
        for (size_t i = 0; i < r.size(); ++i) {
            // A row next to a run gets the joining bit on that side. A hidden first row joins the
            // frame band only without a tear-off bar. A separator between hidden rows belongs to
            // the band, while a hidden separator at a run's edge does not.
            EXPECT_EQ(bits(HiddenRowBits(r, i, c.draggable)), c.expected[i]) << c.pattern << " row " << i;
            // The window asks with the rows around the one it paints.
            const size_t from = i < 2 ? 0 : i - 2, to = std::min(r.size(), i + 3);
            const std::vector<THiddenRow> near(r.begin() + static_cast<std::ptrdiff_t>(from),
                                               r.begin() + static_cast<std::ptrdiff_t>(to));
            // Asking with a slice of up to two rows on either side must give the same bits as the
            // full list.
            EXPECT_EQ(HiddenRowBits(near, i - from, c.draggable), HiddenRowBits(r, i, c.draggable));
        }
    }
    // An empty list gives no bits.
    EXPECT_EQ(HiddenRowBits({}, 0, false), 0u);
}

TEST(MenuLayout, AHiddenRowsFillReachesOverTheBorderButLeavesTheGutter)
{
    const TRect row(10, 20, 110, 40);
    const T_AM2000_its d3 = ItsBit(isHidden) | ItsBit(isCtl3d);
    struct Case {
        int border;
        T_AM2000_its its;
        int gutter;
        bool mirrored;
        TRect expected;
    } cases[] = {
        {2, ItsBit(isHidden), 0, false, TRect(8, 20, 112, 40)},
        {0, ItsBit(isHidden), 0, false, row},
        {2, d3, 0, false, TRect(7, 20, 113, 40)},                              // a pixel more with the 3D look
        {2, d3 | ItsBit(isNoLeftSunken), 0, false, TRect(8, 20, 113, 40)},      // ... not on a no-sunken side
        {2, d3 | ItsBit(isNoRightSunken), 0, false, TRect(7, 20, 112, 40)},
        {2, ItsBit(isHidden), 16, false, TRect(26, 20, 112, 40)},             // the gutter on the glyph side stays
        {2, ItsBit(isHidden), 16, true, TRect(8, 20, 94, 40)},                // at the right when mirrored
    };
    // The fill reaches over the border on each side (10 − 2, 110 + 2), one pixel more with isCtl3d
    // except on a side marked no-sunken. A gutter starts the fill at the row edge plus the gutter
    // on the glyph side: the left normally (10 + 16) and the right when mirrored (110 − 16).
    for (const Case& c : cases)
        EXPECT_EQ(HiddenRowFill(row, c.border, c.its, c.gutter, c.mirrored), c.expected)
            << c.border << " " << c.its << " " << c.gutter << " " << c.mirrored;
}

TEST(MenuLayout, TheLayoutRecordGivesColumnsShiftsClearsAndCopies)
{
    T_AM2000_MenuItemRect r;
    r.ContentLeft = 3, r.ContentRight = 200, r.CaptionLeft = 27, r.CaptionWidth = 90, r.ShortCutLeft = 140;
    r.ShortCutWidth = 40, r.GlyphLeft = 3, r.GlyphWidth = 21, r.ArrowLeft = 180, r.ArrowWidth = 16;
    r.TitleLeftWidth = 20, r.TitleRightWidth = 20, r.ItemTop = 40, r.ItemBottom = 60, r.FrameWidth = 3;
    r.ThreeD = 1, r.BufferWidth = 204, r.BackLeft = 24, r.BackWidth = 176;
    // Each column rectangle takes its top and bottom from ItemTop and ItemBottom, and its right
    // from its left plus its width (140 + 40, 180 + 16).
    EXPECT_EQ(r.ItemRect(), TRect(3, 40, 200, 60));
    EXPECT_EQ(r.CaptionRect(), TRect(27, 40, 117, 60));
    EXPECT_EQ(r.ShortCutRect(), TRect(140, 40, 180, 60));
    EXPECT_EQ(r.GlyphRect(), TRect(3, 40, 24, 60));
    EXPECT_EQ(r.ArrowRect(), TRect(180, 40, 196, 60));

    // Pressed: the row and the columns' lefts move on by one; widths, bottom and the rest stay.
    T_AM2000_MenuItemRect pressed = r;
    pressed.Shift(+1);
    EXPECT_EQ(pressed.CaptionRect(), TRect(28, 41, 118, 60));
    EXPECT_EQ(pressed.ItemRect(), TRect(4, 41, 201, 60));
    EXPECT_EQ(pressed.ShortCutLeft, 141);
    EXPECT_EQ(pressed.GlyphLeft, 4);
    EXPECT_EQ(pressed.ArrowLeft, 181);
    EXPECT_EQ(pressed.BackLeft, 24);
    // Shift(-1) undoes Shift(+1) exactly.
    pressed.Shift(-1);
    EXPECT_EQ(pressed.ItemRect(), r.ItemRect());
    EXPECT_EQ(pressed.ArrowRect(), r.ArrowRect());

    // Copy takes the geometry, the 3D look and the buffer width, not the titles or the background.
    T_AM2000_MenuItemRect other;
    other.TitleLeftWidth = 7, other.BackLeft = 9, other.BackWidth = 11;
    other.CopyGeometry(r);
    EXPECT_EQ(other.ItemRect(), r.ItemRect());
    EXPECT_EQ(other.ShortCutRect(), r.ShortCutRect());
    EXPECT_EQ(other.FrameWidth, 3);
    EXPECT_EQ(other.ThreeD, 1);
    EXPECT_EQ(other.BufferWidth, 204);
    EXPECT_EQ(other.TitleLeftWidth, 7);
    EXPECT_EQ(other.TitleRightWidth, 0);
    EXPECT_EQ(other.BackLeft, 9);
    EXPECT_EQ(other.BackWidth, 11);

    // Clear empties the geometry and the frame; the titles, 3D look, buffer and background stay.
    r.ClearGeometry();
    EXPECT_EQ(r.ItemRect(), TRect());
    EXPECT_EQ(r.ArrowRect(), TRect());
    EXPECT_EQ(r.CaptionWidth, 0);
    EXPECT_EQ(r.FrameWidth, 0);
    EXPECT_EQ(r.TitleLeftWidth, 20);
    EXPECT_EQ(r.ThreeD, 1);
    EXPECT_EQ(r.BufferWidth, 204);
    EXPECT_EQ(r.BackLeft, 24);
    EXPECT_EQ(r.BackWidth, 176);
}
