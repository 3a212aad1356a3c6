/*
 * Exercises the menu controls on Windows: edit box, button, button array, text and bitmap controls
 * attached to menu items. The MenuControls fixture builds items under a parent item without any
 * window and calls the controls' key, click and paint methods directly, painting into memory
 * bitmaps and reading pixels back. The MenuHostedControls fixture opens a real popup menu on an
 * active form, sends mouse and key input and reads the screen, finding rows through the
 * WM_AM2000_ROWRECT message. Both fixtures count beeps through the replaceable beep hook and put
 * MessageBeep back in TearDown; the hosted one also closes menus and clears the popup window
 * factory.
 */
#include "menus/MenuControls.h"
#include "menus/MenuHooks.h"
#include "menus/MenuItem2000.h"
#include "menus/MenuUtils.h"
#include "menus/PopupMenu2000Form.h"
#include "menus/ThemeSupport.h"
#include "tests/menus/InputParts.h"
#include "tests/support/WineGraph.h"
#include "tests/menus/ScreenParts.h"
#include "tests/menus/SpoiledFrees.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using menutest::ScreenPixel;

// Each test starts with one item "Name:" under Parent, both created with Form as owner, and a
// screen DC used to measure and paint.
class MenuControls : public testing::Test {
protected:
    void SetUp() override
    {
        // Beeps go to a counter instead of the speaker, so tests can assert how many there were.
        SetMenuControlBeep([this] { ++Beeps; });
        Parent = NewComponent<TMenuItem2000>(&Form);
        Item = Add("Name:");
        Dc = GetDC(nullptr);
    }
    void TearDown() override
    {
        ReleaseDC(nullptr, Dc);
        SetMenuControlBeep([] { MessageBeep(0); });
    }
    TMenuItem2000* Add(const std::string& caption)
    {
        auto* item = NewComponent<TMenuItem2000>(&Form);
        item->Caption = caption;
        Parent->Add(item);
        return item;
    }
    // Text width in pixels in the screen DC, used to predict the widths the controls report for
    // the same DC.
    int Width(const std::string& text)
    {
        SIZE size{};
        GetTextExtentPoint32A(Dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

    TComponent Form;
    TMenuItem2000 *Parent = nullptr, *Item = nullptr;
    HDC Dc = nullptr;
    int Beeps = 0;
};

}  // namespace

TEST_F(MenuControls, EditBoxTypesBeepsCopiesAndPastesThroughTheClipboard)
{
    Item->SetControl(ctlEditbox);
    // SetControl creates the control that ControlOptions returns; the reference dynamic_cast
    // throws std::bad_cast if its kind differs.
    auto& edit = dynamic_cast<T_AM2000_EditControl&>(Item->ControlOptions());
    std::string changed;
    edit.OnChange = [&](TMenuItem2000* item, const std::string& text) {
        EXPECT_EQ(Item, item);
        changed = text;
    };
    edit.Buffer.MaxLength = 4;
    // Five characters into a box of four: each taken key is zeroed in place, and the fifth,
    // refused, beeps once.
    for (char c : std::string("abcde")) {
        char key = c;
        edit.KeyPress(key);
        EXPECT_EQ(0, key);  // the box takes the key
    }
    EXPECT_EQ("abcd", edit.Buffer.Text);
    EXPECT_EQ("abcd", changed);
    EXPECT_EQ(1, Beeps);  // full

    // KeyDown takes the key by reference and zeroes it when the box handles it; the returned copy
    // shows whether it did.
    auto press = [&edit](WORD key, unsigned shift) {
        edit.KeyDown(key, shift);
        return key;
    };
    EXPECT_EQ(0, press(TMenuEditBuffer::vkHome, TMenuEditBuffer::ShiftKey));  // selects all
    // Ctrl+C with everything selected puts "abcd" on the system clipboard.
    press('C', TMenuEditBuffer::CtrlKey);
    EXPECT_EQ("abcd", PasteTextFromClipboard());
    press(TMenuEditBuffer::vkLeft, 0);  // collapses to the start
    press(TMenuEditBuffer::vkLeft, 0);
    EXPECT_EQ(2, Beeps);  // at position 0
    EXPECT_EQ(VK_F1, press(VK_F1, 0));  // not the box's key

    // A MaxLength of 0 lifts the limit, so the whole pasted "x\ty" goes in at caret 0 with the tab
    // as a blank, and OnChange sees the new text.
    edit.Buffer.MaxLength = 0;
    CopyTextToClipboard("x\ty");
    press('V', TMenuEditBuffer::CtrlKey);
    EXPECT_EQ("x yabcd", edit.Buffer.Text);
    EXPECT_EQ("x yabcd", changed);

    // Width is the caption plus the larger of text width plus 10 and MinEditWidth, plus 5; height
    // is the sample text's line height plus 8.
    const int width = edit.GetWidth(Dc);
    EXPECT_EQ(Width("Name:") + std::max(Width("x yabcd") + 10, MinEditWidth) + 5, width);
    SIZE sample{};
    const std::string hp = "Hpx yabcdName:";
    GetTextExtentPoint32A(Dc, hp.c_str(), static_cast<int>(hp.size()), &sample);
    EXPECT_EQ(sample.cy + 8, edit.GetHeight(Dc));
}

TEST_F(MenuControls, AnEditBoxWhoseChangeFreesItsItemIsDoneWithBothOnceTheKeyIsOver)
{
    // The change handler frees the item and with it the box that runs the key: neither is read
    // afterwards (freed memory is spoiled here, so a read would fail).
    for (const bool keyDown : {false, true}) {
        // Each pass adds a fresh item, since the previous pass's handler deleted its own.
        TMenuItem2000* item = Add("Find:");
        item->SetControl(ctlEditbox);
        T_AM2000_EditControl& edit = item->AsEditbox();
        int changes = 0;
        edit.OnChange = [&changes](TMenuItem2000* changed, const std::string&) {
            ++changes;
            delete changed;
        };
        if (keyDown)
            CopyTextToClipboard("x");
        {
            const TSpoiledFrees spoiled;
            if (keyDown) {
                WORD key = 'V';
                edit.KeyDown(key, TMenuEditBuffer::CtrlKey);
            } else {
                char key = 'a';
                edit.KeyPress(key);
            }
        }
        // The handler ran exactly once and the freed item left Parent, which keeps only the
        // fixture's first item.
        EXPECT_EQ(changes, 1) << keyDown;
        ASSERT_EQ(Parent->Count(), 1) << keyDown;
        EXPECT_EQ(Parent->Items(0), Item) << keyDown;
    }
}

TEST_F(MenuControls, ButtonsOfAGroupAndTheirSizes)
{
    TMenuItem2000* other = Add("Other");
    for (TMenuItem2000* i : {Item, other}) {
        i->GroupIndex = 3;
        i->SetControl(ctlButton);
    }
    auto& first = dynamic_cast<T_AM2000_ButtonControl&>(Item->ControlOptions());
    auto& second = dynamic_cast<T_AM2000_ButtonControl&>(other->ControlOptions());
    // Clicking a button of group 3 puts it down; clicking another of the same group puts that one
    // down and lifts the first.
    Item->Click();
    EXPECT_TRUE(first.Down());
    other->Click();
    EXPECT_TRUE(second.Down());
    EXPECT_FALSE(first.Down());  // the group was reset
    // Without AllowAllUp even SetDown(false) is refused on the one down button, not only a click.
    second.AllowAllUp = false;
    second.SetDown(false);
    EXPECT_TRUE(second.Down());  // clicking a down button without all-up leaves it down
    SIZE size{};
    GetTextExtentPoint32A(Dc, "Name:", 5, &size);
    // A button is the line height plus 11 tall and reports a width of 0.
    EXPECT_EQ(size.cy + 11, first.GetHeight(Dc));
    EXPECT_EQ(0, first.GetWidth(Dc));
}

TEST_F(MenuControls, AButtonAndAButtonArrayOfOneGroupResetEachOther)
{
    TMenuItem2000* array = Add("Speed");
    for (TMenuItem2000* i : {Item, array})
        i->GroupIndex = 2;
    Item->SetControl(ctlButton);
    array->SetControl(ctlButtonArray);
    T_AM2000_ButtonArrayControl& cells = array->AsButtonArray();
    // CellCount is the column count until Count is set, then Count: 4 columns give 4 cells, Count
    // 3 gives 3.
    cells.Columns = 4;
    EXPECT_EQ(cells.CellCount(), 4);
    cells.Count = 3;
    EXPECT_EQ(cells.CellCount(), 3);
    // The button and the array share group 2: choosing cell 2 lifts the button, and putting the
    // button down again clears the array to -1.
    Item->AsButton().SetDown(true);
    cells.SetItemIndex(2);
    EXPECT_EQ(cells.ItemIndex(), 2);
    EXPECT_FALSE(Item->AsButton().Down());
    Item->AsButton().SetDown(true);
    EXPECT_EQ(cells.ItemIndex(), -1);
    cells.SetItemIndex(3);  // past the cells
    // An index past CellCount is ignored: the array stays at -1 and the button stays down.
    EXPECT_EQ(cells.ItemIndex(), -1);
    EXPECT_TRUE(Item->AsButton().Down());

    // A plain item of the group goes unchecked; an item of another group keeps its check.
    TMenuItem2000* plain = Add("Normal");
    TMenuItem2000* elsewhere = Add("Loud");
    plain->GroupIndex = 2;
    elsewhere->GroupIndex = 5;
    plain->Checked = true;
    elsewhere->Checked = true;
    // Choosing cell 0 also lifts the button, which was down again.
    cells.SetItemIndex(0);
    EXPECT_FALSE(plain->Checked);
    EXPECT_TRUE(elsewhere->Checked);
    EXPECT_FALSE(Item->AsButton().Down());
}

TEST_F(MenuControls, AnEditBoxDrawsItsCaretWhilePressedOrFramedAndItsFrameWhenFramed)
{
    Item->SetControl(ctlEditbox);
    T_AM2000_EditControl& edit = Item->AsEditbox();
    edit.Buffer.Text = "ab";
    edit.Buffer.SetCaret(1);
    edit.Color = clYellow;
    // A 200 x 26 bitmap in the screen's format; the old object is selected back before the bitmap
    // and DC are deleted at the end.
    const HDC dc = CreateCompatibleDC(Dc);
    const HBITMAP bitmap = CreateCompatibleBitmap(Dc, 200, 26);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT item{0, 0, 200, 26};
    // The columns of the middle line in the window-text colour past the caption, and whether the
    // box's outer edge is in the window-frame colour.
    auto paint = [&](T_AM2000_its state) {
        FillRect(dc, &item, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        T_AM2000_DrawInfo info;
        info.Canvas = dc;
        info.State = state;
        info.ItemRect = item;
        edit.Paint(info);
        int dark = 0;
        // Columns from 8 past the caption up to 196 on the middle line y = 13 are counted if in
        // the window-text colour; the frame is read at 6 past the caption, the box's outer edge.
        for (int x = Width("Name:") + 8; x < 196; ++x)  // inside the box
            dark += GetPixel(dc, x, 13) == GetSysColor(COLOR_WINDOWTEXT);
        return std::pair{dark, GetPixel(dc, Width("Name:") + 6, 13) == GetSysColor(COLOR_WINDOWFRAME)};
    };
    // With blinking on the caret is in its drawn phase, so it shows whenever the state calls for
    // one.
    edit.SetCaretBlinking(true);
    // State 0 draws no caret, so its count of dark pixels is the text alone and serves as the
    // baseline.
    const int text = paint(0).first;  // "ab" alone
    const struct {
        T_AM2000_its State;
        bool Caret, Frame;
    } cases[] = {
        {ItsBit(isSelected), false, false},
        {ItsBit(isSelected) | ItsBit(isPressed), true, false},
        {ItsBit(isFramed), true, true},
    };
    // Selected alone draws no caret; pressed with selected, or framed, adds it; only framed draws
    // the outer frame.
    for (const auto& c : cases) {
        const auto [dark, frame] = paint(c.State);
        EXPECT_EQ(dark > text, c.Caret) << c.State;
        EXPECT_EQ(frame, c.Frame) << c.State;
    }
    // Blinked off, the caret takes the box's colour.
    edit.SetCaretBlinking(false);
    EXPECT_EQ(paint(ItsBit(isPressed)).first, text);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(MenuControls, TextWrapsAndBitmapsCountTheirGlyphs)
{
    // The escaped "\\n" splits the caption into two lines, so the height is two line heights plus
    // 6.
    Item->SetCaption("first line\\nsecond");
    Item->SetControl(ctlText);
    auto& text = dynamic_cast<T_AM2000_TextControl&>(Item->ControlOptions());
    SIZE line{};
    GetTextExtentPoint32A(Dc, "Hp", 2, &line);
    EXPECT_EQ(2 * line.cy + 6, text.GetHeight(Dc));
    // Ignoring margins, the width is the widest line, "first line", plus 6.
    text.IgnoreMargins = true;
    EXPECT_EQ(Width("first line") + 6, text.GetWidth(Dc));

    Item->SetControl(ctlBitmap);
    auto& bitmap = dynamic_cast<T_AM2000_BitmapControl&>(Item->ControlOptions());
    // A 64 x 16 strip cut into 4 glyphs gives 16 x 16 each.
    bitmap.SetBitmap(CreateCompatibleBitmap(Dc, 64, 16));
    bitmap.SetNumGlyphs(4);
    EXPECT_EQ(16, bitmap.GetWidth(Dc));
    EXPECT_EQ(16, bitmap.GetHeight(Dc));
    // An out-of-range count throws and keeps the previous count of 4.
    try {
        bitmap.SetNumGlyphs(0);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ("Value must be between 1 and 4.", e.Message);
    }
    EXPECT_EQ(4, bitmap.NumGlyphs());
}

namespace {

// A memory bitmap that controls paint into, read back pixel by pixel.
class TRowBitmap {
public:
    // Creates a DC and bitmap compatible with the screen and paints it white; the destructor
    // selects the old object back first, since GDI cannot delete a bitmap still selected into a
    // DC.
    TRowBitmap(int width, int height) : Rect{0, 0, width, height}
    {
        const HDC screen = GetDC(nullptr);
        Dc = CreateCompatibleDC(screen);
        Bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        Old = SelectObject(Dc, Bitmap);
        Clear(RGB(255, 255, 255));
    }
    ~TRowBitmap()
    {
        SelectObject(Dc, Old);
        DeleteObject(Bitmap);
        DeleteDC(Dc);
    }
    // Fills the whole bitmap through a temporary brush, deleted after use.
    void Clear(COLORREF color)
    {
        const HBRUSH brush = CreateSolidBrush(color);
        FillRect(Dc, &Rect, brush);
        DeleteObject(brush);
    }
    COLORREF At(int x, int y) const { return GetPixel(Dc, x, y); }
    // The columns that hold a pixel other than the background: first, last and how many pixels.
    struct TInk {
        int First = -1, Last = -1, Count = 0;
    };
    // Scans column by column from the left, so First is the leftmost column with any pixel other
    // than background and Last the rightmost; Count counts pixels, not columns.
    TInk Ink(COLORREF background, const RECT& area) const
    {
        TInk ink;
        for (int x = area.left; x < area.right; ++x)
            for (int y = area.top; y < area.bottom; ++y)
                if (At(x, y) != background) {
                    ink.First = ink.First < 0 ? x : ink.First;
                    ink.Last = x;
                    ++ink.Count;
                }
        return ink;
    }
    // Draw info for painting the whole bitmap as one row on a white menu with the system highlight
    // colour; Options may be null.
    T_AM2000_DrawInfo Info(TMenuItem2000* item, T_AM2000_Options* options, T_AM2000_its state) const
    {
        T_AM2000_DrawInfo info;
        info.Canvas = Dc;
        info.Item = item;
        info.Options = options;
        info.State = state;
        info.ItemRect = Rect;
        info.MenuColor = RGB(255, 255, 255);
        info.HighlightColor = GetSysColor(COLOR_HIGHLIGHT);
        return info;
    }
    RECT Rect;
    HDC Dc = nullptr;

private:
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;
};

// A strip of solid cells, one colour each, each 16 x 16; with a frame the cells are white with
// an 8 x 8 square of their colour in the middle.
HBITMAP ColourStrip(const std::vector<COLORREF>& colours, bool framed = false)
{
    // The strip is drawn through a temporary DC and deselected before that DC goes, so the caller
    // can select it elsewhere; the caller owns the returned bitmap.
    const HDC screen = GetDC(nullptr);
    const HBITMAP strip = CreateCompatibleBitmap(screen, 16 * static_cast<int>(colours.size()), 16);
    const HDC dc = CreateCompatibleDC(screen);
    const HGDIOBJ old = SelectObject(dc, strip);
    for (size_t k = 0; k < colours.size(); ++k) {
        const int left = 16 * static_cast<int>(k);
        const RECT cell{left, 0, left + 16, 16}, square{left + 4, 4, left + 12, 12};
        const HBRUSH brush = CreateSolidBrush(colours[k]);
        // A framed cell fills only the square inset 4 pixels and draws a white 1-pixel frame along
        // the cell's edge.
        FillRect(dc, framed ? &square : &cell, brush);
        if (framed)
            FrameRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DeleteObject(brush);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return strip;
}

// Records the state passed to each PaintItemMark, so a test can tell which paints asked the row
// painter for a mark.
struct TMarkCalls : IMenuItemPainter {
    void PaintItemMark(const T_AM2000_DrawInfo& info) override { States.push_back(info.State); }
    std::vector<T_AM2000_its> States;
};

}  // namespace

TEST_F(MenuControls, ATextControlWritesFromTheTextColumnInTheItemsAlignmentAndMarksCheckedAndDefaultItems)
{
    Item->SetCaption("Note");
    Item->SetControl(ctlText);
    auto& text = dynamic_cast<T_AM2000_TextControl&>(Item->ControlOptions());
    text.Color = clYellow;
    TRowBitmap row(200, 24);
    T_AM2000_MenuOptions options;
    options.Margins().Set(T_AM2000_Margins::Right, 10);
    const COLORREF yellow = RGB(255, 255, 0);
    // Right bound of the text: the 200-pixel row less the 10-pixel right margin and 3 more pixels.
    const int textRight = 200 - 10 - 3;
    // Where the ink begins and ends for an alignment (a right-to-left row swaps left and right).
    const auto ink = [&](TAlignment alignment, T_AM2000_its state, bool ignoreMargins) {
        options.SetAlignment(alignment);
        text.IgnoreMargins = ignoreMargins;
        T_AM2000_DrawInfo info = row.Info(Item, &options, state);
        // The text column starts 40 pixels in, which sets where left-aligned text begins.
        info.MenuRect.CaptionLeft = 40;
        row.Clear(RGB(255, 255, 255));
        text.Paint(info);
        return row.Ink(yellow, row.Rect);
    };
    // Accepts x from at up to at + 3.
    const auto within3 = [](int x, int at) { return x >= at && x <= at + 3; };
    EXPECT_TRUE(within3(ink(taLeftJustify, 0, false).First, 40));  // from the text column
    EXPECT_TRUE(within3(ink(taLeftJustify, 0, true).First, 3));    // margins ignored: 3 pixels in
    EXPECT_TRUE(within3(textRight - ink(taRightJustify, 0, false).Last, 0));
    // Right-aligned in a right-to-left row, the text starts at the text column, as left alignment
    // does otherwise.
    EXPECT_TRUE(within3(ink(taRightJustify, ItsBit(isRightToLeft), false).First, 40));
    const TRowBitmap::TInk centred = ink(taCenter, 0, false);
    // The midpoint of centred ink lies within 3 pixels of the middle of 40..textRight.
    EXPECT_LE(std::abs((centred.First + centred.Last) / 2 - (40 + textRight) / 2), 3);
    // A default item is written bold; a checked one asks the row painter for its mark.
    options.SetAlignment(taLeftJustify);
    text.IgnoreMargins = false;
    TMarkCalls painter;
    int plain = 0;
    // The plain state comes first and sets the baseline count; bold default text must ink more
    // than 5 pixels beyond it, and only the checked paint reaches the painter.
    for (const T_AM2000_its state : {T_AM2000_its(0), ItsBit(isDefault), ItsBit(isChecked)}) {
        T_AM2000_DrawInfo info = row.Info(Item, &options, state);
        info.Painter = &painter;
        row.Clear(RGB(255, 255, 255));
        text.Paint(info);
        const int count = row.Ink(yellow, row.Rect).Count;
        if (state == 0) {
            plain = count;
        } else if (state == ItsBit(isDefault)) {
            EXPECT_GT(count, plain + 5);
        }
    }
    ASSERT_EQ(painter.States.size(), 1u);
    EXPECT_EQ(painter.States[0], ItsBit(isChecked));
}

TEST_F(MenuControls, AnEditBoxIsSunkenAndInsetAgainOnlyWhileSelected)
{
    Item->SetControl(ctlEditbox);
    T_AM2000_EditControl& edit = Item->AsEditbox();
    edit.Color = clYellow;
    TRowBitmap row(200, 26);
    // The box begins 6 pixels past the caption, the column whose colour tells the two looks apart.
    const int boxLeft = Width("Name:") + 6;
    for (const bool selected : {false, true}) {
        row.Clear(RGB(255, 255, 255));
        edit.Paint(row.Info(Item, nullptr, selected ? ItsBit(isSelected) : 0));
        // The box's outer edge: the sunken edge's shadow when selected, else the box itself.
        EXPECT_EQ(row.At(boxLeft, 13), selected ? GetSysColor(COLOR_BTNSHADOW) : RGB(255, 255, 0)) << selected;
        // Two pixels in, past any edge, the box shows its yellow Color in both states.
        EXPECT_EQ(row.At(boxLeft + 2, 13), RGB(255, 255, 0)) << selected;
    }
}

TEST_F(MenuControls, AButtonTakesTheMenusSunkenColoursWhenItHasThem)
{
    Item->SetControl(ctlButton);
    T_AM2000_ButtonControl& button = Item->AsButton();
    TRowBitmap row(120, 24);
    T_AM2000_MenuOptions options;
    const COLORREF teal = RGB(0, 128, 128), red = RGB(200, 0, 0);
    // SunkenText is set once to red; each case changes only Sunken and the down state.
    options.Colors().Set(T_AM2000_Colors::SunkenText, red);
    struct Case {
        TColor Sunken;
        bool Down;
        COLORREF Face, Corner;
        bool RedText;
    } const cases[] = {
        {clNone, false, GetSysColor(COLOR_BTNFACE), CLR_INVALID, false},  // the system's face
        {teal, false, teal, GetSysColor(COLOR_3DLIGHT), true},
        {teal, true, teal, GetSysColor(COLOR_BTNSHADOW), true},
    };
    // With Sunken clNone the face is the system button face and the text is not red; with teal the
    // face is teal, the text red, and the corner the light edge when up and the shadow when down.
    for (const Case& c : cases) {
        options.Colors().Set(T_AM2000_Colors::Sunken, c.Sunken);
        // AllowAllUp is turned on so SetDown(false) is accepted and the up case really paints up.
        button.AllowAllUp = true;
        button.SetDown(c.Down);
        row.Clear(RGB(255, 255, 255));
        button.Paint(row.Info(Item, &options, 0));
        EXPECT_EQ(row.At(4, 4), c.Face) << c.Sunken << " " << c.Down;
        // CLR_INVALID marks a case whose corner is not checked.
        if (c.Corner != CLR_INVALID) {
            EXPECT_EQ(row.At(0, 0), c.Corner) << c.Sunken << " " << c.Down;
        }
        // Looks for any pixel in the sunken text colour inside the button's 2-pixel border.
        bool redText = false;
        for (int x = 2; x < 118 && !redText; ++x)
            for (int y = 2; y < 22 && !redText; ++y)
                redText = row.At(x, y) == red;
        EXPECT_EQ(redText, c.RedText) << c.Sunken << " " << c.Down;
    }
}

TEST_F(MenuControls, AButtonArrayPressPutsTheCellDownAndTheClickKeepsItOrLiftsTheOneDownBefore)
{
    Item->SetControl(ctlButtonArray);
    T_AM2000_ButtonArrayControl& cells = Item->AsButtonArray();
    cells.Columns = 3;
    cells.SetBitmap(ColourStrip({RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)}));
    struct Step {
        bool AllowAllUp;
        int Cell, Pressed, Clicked;  // the cell pressed, the index while pressed, after the click
    } const steps[] = {
        {true, 1, 1, 1},    // down
        {true, 1, 1, -1},   // down before the press: up again
        {true, 2, 2, 2},
        {true, 0, 0, 0},    // another cell takes over
        {false, 0, 0, 0},   // without all-up it stays down
        {true, -1, 0, 0},   // a press beside the cells changes nothing
    };
    // Press puts a cell down at once; Click keeps it, or lifts it when it was already down before
    // the press and AllowAllUp holds; a press at -1 leaves the index as it was.
    for (const Step& s : steps) {
        cells.AllowAllUp = s.AllowAllUp;
        cells.Press(s.Cell);
        EXPECT_EQ(cells.ItemIndex(), s.Pressed) << s.Cell;
        cells.Click();
        EXPECT_EQ(cells.ItemIndex(), s.Clicked) << s.Cell;
    }
}

TEST_F(MenuControls, ADisabledButtonArrayDrawsItsGlyphsEmbossedFromItsCurrentBitmap)
{
    Item->SetControl(ctlButtonArray);
    T_AM2000_ButtonArrayControl& cells = Item->AsButtonArray();
    cells.Columns = 2;
    const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200);
    // Framed glyphs carry their colour only in the middle squares.
    cells.SetBitmap(ColourStrip({red, blue}, true));
    TRowBitmap row(32, 20);
    // has(c) holds when some pixel of the 32 x 20 row is in c: Ink counts the pixels not in c, so
    // the count falls below 640.
    const auto has = [&row](COLORREF color) { return row.Ink(color, row.Rect).Count < 32 * 20; };
    cells.Paint(row.Info(Item, nullptr, 0));
    EXPECT_TRUE(has(red));
    EXPECT_TRUE(has(blue));
    row.Clear(RGB(255, 255, 255));
    // Disabled, neither glyph colour remains and the button-shadow colour appears, an embossed
    // look made from the glyphs.
    cells.Paint(row.Info(Item, nullptr, ItsBit(isDisabled)));
    EXPECT_FALSE(has(red));
    EXPECT_FALSE(has(blue));
    EXPECT_TRUE(has(GetSysColor(COLOR_BTNSHADOW)));
    // New glyphs (blank cells) give their own disabled look.
    cells.SetBitmap(ColourStrip({RGB(255, 255, 255), RGB(255, 255, 255)}));
    row.Clear(RGB(255, 255, 255));
    cells.Paint(row.Info(Item, nullptr, ItsBit(isDisabled)));
    EXPECT_FALSE(has(GetSysColor(COLOR_BTNSHADOW)));
}

TEST_F(MenuControls, ABitmapControlDrawsTheGlyphOfTheRowsState)
{
    Item->SetControl(ctlBitmap);
    auto& picture = dynamic_cast<T_AM2000_BitmapControl&>(Item->ControlOptions());
    const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0)};
    // Four 16-pixel glyphs in red, green, blue and yellow; pixel (8, 8) tells which glyph was
    // drawn.
    picture.SetBitmap(ColourStrip({colours[0], colours[1], colours[2], colours[3]}));
    TRowBitmap row(40, 20);
    struct Case {
        int NumGlyphs;
        T_AM2000_its State;
        int Glyph;  // the colour of the strip at the glyph's start
    } const cases[] = {
        {4, 0, 0},
        {4, ItsBit(isDisabled), 1},
        {4, ItsBit(isSelected) | ItsBit(isPressed), 2},
        {4, ItsBit(isChecked), 2},
        {4, ItsBit(isSelected), 3},
        {2, ItsBit(isSelected), 0},  // a strip without a hot glyph shows the first
        {2, ItsBit(isDisabled), 2},  // the second glyph, 32 pixels wide
    };
    // With four glyphs: normal shows glyph 0, disabled 1, pressed or checked 2, selected 3. With
    // two glyphs each is 32 wide and its left half holds strip colours 0 and 2: selected, with no
    // glyph of its own, shows the first, disabled the second.
    for (const Case& c : cases) {
        picture.SetNumGlyphs(c.NumGlyphs);
        row.Clear(RGB(255, 255, 255));
        picture.Paint(row.Info(Item, nullptr, c.State));
        EXPECT_EQ(row.At(8, 8), colours[c.Glyph]) << c.NumGlyphs << " " << c.State;
    }
}

TEST_F(MenuControls, ButtonAndBitmapControlsAssignTheirOwnProperties)
{
    TMenuItem2000* other = Add("Other");
    Item->SetControl(ctlButton);
    other->SetControl(ctlButton);
    T_AM2000_ButtonControl& button = Item->AsButton();
    button.AllowAllUp = false;
    button.BorderFrame = false;
    button.SetDown(true);
    // Assign copies AllowAllUp, BorderFrame and the down state.
    other->AsButton().Assign(button);
    EXPECT_FALSE(other->AsButton().AllowAllUp);
    EXPECT_FALSE(other->AsButton().BorderFrame);
    EXPECT_TRUE(other->AsButton().Down());

    Item->SetControl(ctlBitmap);
    other->SetControl(ctlBitmap);
    const auto bitmapOf = [](TMenuItem2000* item) -> T_AM2000_BitmapControl& {
        return dynamic_cast<T_AM2000_BitmapControl&>(item->ControlOptions());
    };
    bitmapOf(Item).SetBitmap(ColourStrip({RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)}));
    bitmapOf(Item).SetNumGlyphs(3);
    bitmapOf(other).Assign(bitmapOf(Item));
    Item->SetControl(ctlNone);  // the source and its bitmap go; the copy keeps its own
    EXPECT_EQ(bitmapOf(other).NumGlyphs(), 3);
    // The copy still measures 16 wide (48 / 3) and draws its red first glyph.
    EXPECT_EQ(bitmapOf(other).GetWidth(Dc), 16);
    TRowBitmap row(20, 20);
    bitmapOf(other).Paint(row.Info(other, nullptr, 0));
    EXPECT_EQ(row.At(8, 8), RGB(200, 0, 0));
}

namespace {

// Reads the screen row by row within r, in screen coordinates, and stops at the first pixel of the
// colour.
bool ScreenHasColor(const RECT& r, COLORREF color)
{
    const HDC dc = GetDC(nullptr);
    bool found = false;
    for (int y = r.top; y < r.bottom && !found; ++y)
        for (int x = r.left; x < r.right && !found; ++x)
            found = GetPixel(dc, x, y) == color;
    ReleaseDC(nullptr, dc);
    return found;
}

// A real menu window hosting controls: Play/Pause, a button, an edit box "Name:", Exit.
class MenuHostedControls : public testing::Test {
protected:
    // Uses real menu windows, parks the cursor in the screen's far corner away from the menu at
    // 100,100, and makes the form active before the menu is built; the setup fails if activation
    // takes over 5 seconds.
    void SetUp() override
    {
        MenuUnitStart();
        UseMenuWindows();
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
        SetMenuControlBeep([this] { ++Beeps; });
        // The keys given as input reach the menus through the application's hooks, as in the player.
        Form = App.CreateForm<TForm>();
        Form->SetBounds(20, 20, 200, 100);
        Form->Show();
        SetForegroundWindow(Form->Handle());
        ASSERT_TRUE(pvltest::PumpUntil([this] { return App.Active(); }, 5000)) << "the test form never became active";
        Menu = NewComponent<TPopupMenu2000>(Form);
        Menu->Options().SetAnimation(anNone);
        // Rows: 0 Play/Pause, 1 the button Repeat, 2 the edit box Name:, 3 Exit; tests add further
        // rows from 4.
        Add("Play/Pause");
        Button = Add("Repeat");
        Button->SetControl(ctlButton);
        Name = Add("Name:");
        Name->SetControl(ctlEditbox);
        Add("Exit");
    }
    void TearDown() override
    {
        // Closes any open menu, clears the popup window factory and gives the beep back to
        // MessageBeep.
        CloseMenus();
        SetPopupWindowFactory(nullptr);
        SetMenuControlBeep([] { MessageBeep(0); });
    }
    TMenuItem2000* Add(const std::string& caption)
    {
        auto* item = NewComponent<TMenuItem2000>(Menu);
        item->Caption = caption;
        Menu->Items()->Add(item);
        return item;
    }
    // The popup form cast to its concrete type, for its editing, selection, DC and tooltip state.
    TPopupMenu2000Form& Window() { return dynamic_cast<TPopupMenu2000Form&>(Menu->GetPopupForm()); }
    // Activates the form, shows the popup at 100,100 and pumps messages up to 2 seconds until it
    // shows; returns the window handle, or null.
    HWND Open()
    {
        SetForegroundWindow(Form->Handle());
        Menu->ShowPopup(100, 100);
        EXPECT_TRUE(pvltest::PumpUntil([this] { return Menu->IsShowing(); }, 2000));
        return Window().HandleOrNull();
    }
    // The row rectangle comes back in screen coordinates, as the screen reads use it directly and
    // the hint test offsets it by the client origin.
    RECT Row(int row)
    {
        RECT r{};
        SendMessageA(Window().HandleOrNull(), WM_AM2000_ROWRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // Measured in the menu's own buffer DC, so the menu's font applies.
    int TextWidth(const std::string& text)
    {
        SIZE size{};
        GetTextExtentPoint32A(Window().BufferDC(), text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    // Pumps messages for ms milliseconds: the condition never holds, so PumpUntil runs to its
    // timeout.
    static void Pump(int ms) { pvltest::PumpUntil([] { return false; }, static_cast<DWORD>(ms)); }
    // The pointer moved onto a row's middle (which selects it), and a click there.
    void PointAt(int row)
    {
        const RECT r = Row(row);
        MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        Pump(30);
    }
    void ClickRow(int row)
    {
        PointAt(row);
        ClickHere();
        Pump(30);
    }
    TApplication App;
    TForm* Form = nullptr;
    TPopupMenu2000* Menu = nullptr;
    TMenuItem2000 *Button = nullptr, *Name = nullptr;
    int Beeps = 0;
};

}  // namespace

TEST_F(MenuHostedControls, ControlsSizeTheirRowsAndPaintThemselves)
{
    Open();
    const HDC dc = Window().BufferDC();  // the menu's font
    const RECT button = Row(1), edit = Row(2);
    // Each control row is as tall as its control asks in the menu font, and the edit row is at
    // least as wide.
    EXPECT_EQ(button.bottom - button.top, Button->ControlOptions().GetHeight(dc));
    EXPECT_EQ(edit.bottom - edit.top, Name->ControlOptions().GetHeight(dc));
    EXPECT_GE(edit.right - edit.left, Name->ControlOptions().GetWidth(dc));
    // The button's face with its shadowed edge; the edit box's sunken box in the window colour.
    EXPECT_TRUE(ScreenHasColor(button, GetSysColor(COLOR_BTNSHADOW)));
    // The sampled area starts 8 past the caption, inside the box, and keeps 4 pixels from top and
    // bottom and 6 from the right, clear of the edge.
    EXPECT_TRUE(ScreenHasColor(RECT{edit.left + TextWidth("Name:") + 8, edit.top + 4, edit.right - 6, edit.bottom - 4},
                               GetSysColor(COLOR_WINDOW)));
}

TEST_F(MenuHostedControls, AnEditRowTakesTypedTextAndShowsItsCaretUntilEnterOrEsc)
{
    auto& edit = Name->AsEditbox();
    edit.Buffer.Text = "ab";
    edit.Color = clYellow;
    Open();
    // The highlight-coloured pixels of the edit row's middle line.
    auto highlighted = [this] {
        const RECT r = Row(2);
        int count = 0;
        for (int x = r.left; x < r.right; ++x)
            count += ScreenPixel(x, (r.top + r.bottom) / 2) == GetSysColor(COLOR_HIGHLIGHT);
        return count;
    };
    // A release on the edit row starts the editing (it selects the text); nothing is executed.
    int clicks = 0;
    Name->OnClick = [&clicks](TObject*) { ++clicks; };
    ClickRow(2);
    // The click starts editing instead of running OnClick, and the whole "ab" ends up selected.
    ASSERT_EQ(Window().EditingItem(), Name);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(edit.Buffer.SelLength(), 2);
    const int withSelection = highlighted();
    EXPECT_TRUE(ScreenHasColor(Row(2), RGB(255, 255, 0)));  // the box in its Color

    // Characters replace the selection and go on; Backspace deletes, Left moves the caret.
    for (const WORD key : {'X', 'Y', 'Z'})
        Tap(key);
    Tap(VK_BACK);
    Tap(VK_LEFT);
    Pump(50);
    // X replaces "ab" as lowercase, Y and Z follow to give "xyz", Backspace leaves "xy", and Left
    // moves the caret from 2 to 1.
    EXPECT_EQ(edit.Buffer.Text, "xy");
    EXPECT_EQ(edit.Buffer.Caret(), 1);
    EXPECT_LT(highlighted(), withSelection);  // the selected text was shown highlighted
    // Each key gives its character once, where the caret is (the menus took it before translation).
    Tap('Q');
    Pump(50);
    // Q lands once at caret 1, between x and y.
    EXPECT_EQ(edit.Buffer.Text, "xqy");
    Tap(VK_BACK);
    Pump(30);
    ASSERT_EQ(edit.Buffer.Text, "xy");
    EXPECT_TRUE(Menu->IsShowing());
    // Editing keeps the menu open with the edit row still selected.
    EXPECT_EQ(Window().Selection(), 2);

    // The caret: the one column that Esc turns from the window-text colour to the box's.
    const RECT row = Row(2);
    const int middle = (row.top + row.bottom) / 2;
    auto line = [&row, middle] {
        std::vector<COLORREF> pixels;
        for (int x = row.left; x < row.right; ++x)
            pixels.push_back(ScreenPixel(x, middle));
        return pixels;
    };
    edit.CaretTimer().SetEnabled(false);  // no blink between the two looks
    const std::vector<COLORREF> editing = line();

    // Esc ends the editing (the caret goes, the menu stays); the next Esc closes the menu.
    Tap(VK_ESCAPE);
    Pump(30);
    EXPECT_EQ(Window().EditingItem(), nullptr);
    EXPECT_TRUE(Menu->IsShowing());
    const std::vector<COLORREF> done = line();
    ASSERT_EQ(editing.size(), done.size());
    std::vector<int> changed;
    // Only the caret's column may differ between the two looks, dark while editing and yellow
    // after.
    for (size_t x = 0; x < done.size(); ++x)
        if (editing[x] != done[x]) {
            changed.push_back(static_cast<int>(x));
            EXPECT_EQ(editing[x], GetSysColor(COLOR_WINDOWTEXT));
            EXPECT_EQ(done[x], RGB(255, 255, 0));
        }
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_GT(changed[0], TextWidth("Name:x"));  // after the caption, the box's edge and "x"
    EXPECT_LT(changed[0], TextWidth("Name:xy") + 12);
    Tap(VK_ESCAPE);
    Pump(30);
    EXPECT_FALSE(Menu->IsShowing());
    EXPECT_EQ(clicks, 0);
}

TEST_F(MenuHostedControls, TheCaretBlinksAtTheSystemsBlinkTimeWhileTheBoxIsEdited)
{
    auto& edit = Name->AsEditbox();
    edit.Buffer.Text = "ab";
    edit.Color = clYellow;
    Open();
    // The timer runs only while editing: off after opening, on with the system blink interval once
    // the click starts editing.
    EXPECT_FALSE(edit.CaretTimer().Enabled());
    ClickRow(2);
    ASSERT_EQ(Window().EditingItem(), Name);
    EXPECT_TRUE(edit.CaretTimer().Enabled());
    EXPECT_EQ(edit.CaretTimer().Interval(), GetCaretBlinkTime());
    edit.CaretTimer().SetEnabled(false);  // the ticks are given by hand below
    Tap(VK_END);  // the selection goes (and shows at once), the caret stays after "ab"
    Pump(50);
    // Turned off again after the key, so no real tick changes the look between the readings below.
    edit.CaretTimer().SetEnabled(false);
    // The window-text pixels of the row's middle line inside the box.
    auto dark = [this] {
        const RECT r = Row(2);
        int count = 0;
        for (int x = r.left + TextWidth("Name:") + 10; x < r.right - 6; ++x)
            count += ScreenPixel(x, (r.top + r.bottom) / 2) == GetSysColor(COLOR_WINDOWTEXT);
        return count;
    };
    ASSERT_TRUE(edit.CaretShown());
    const int shown = dark();
    // A hand call of OnTimer is one tick: the caret hides and one column goes from window text to
    // the box colour; the next tick brings it back.
    edit.CaretTimer().OnTimer(&edit.CaretTimer());
    Pump(30);
    EXPECT_FALSE(edit.CaretShown());
    EXPECT_EQ(dark(), shown - 1);  // the caret's column took the box's colour
    edit.CaretTimer().OnTimer(&edit.CaretTimer());
    Pump(30);
    EXPECT_EQ(dark(), shown);

    // A change shows the caret again and starts a full period; the end of the editing stops it.
    edit.CaretTimer().OnTimer(&edit.CaretTimer());
    Tap('C');
    Pump(50);
    EXPECT_EQ(edit.Buffer.Text, "abc");
    EXPECT_TRUE(edit.CaretShown());
    EXPECT_TRUE(edit.CaretTimer().Enabled());
    Tap(VK_ESCAPE);
    Pump(30);
    // Esc ends the editing, which stops the timer and leaves the caret hidden.
    EXPECT_FALSE(edit.CaretTimer().Enabled());
    EXPECT_FALSE(edit.CaretShown());
}

TEST_F(MenuHostedControls, AFocusQueryThatRefusesKeepsTheBoxFromTheKeys)
{
    auto& edit = Name->AsEditbox();
    bool allow = false;
    int asked = 0;
    // The query answers false at first: the click asks once, starts no editing and runs nothing.
    edit.OnFocusQuery = [&](TMenuItem2000* item, bool& answer) {
        EXPECT_EQ(item, Name);
        ++asked;
        answer = allow;
    };
    Open();
    ClickRow(2);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Window().EditingItem(), nullptr);
    EXPECT_TRUE(Menu->IsShowing());  // nothing ran either
    EXPECT_FALSE(edit.CaretTimer().Enabled());
    allow = true;
    // Enter on the still-selected row asks again; now allowed, editing starts.
    Tap(VK_RETURN);
    Pump(30);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Window().EditingItem(), Name);
}

TEST_F(MenuHostedControls, EnterEndsTheEditingAndAReleaseOnAnotherRowToo)
{
    Open();
    PointAt(2);
    Tap(VK_RETURN);  // Enter is a release on the selected row
    Pump(30);
    ASSERT_EQ(Window().EditingItem(), Name);
    // A second Enter ends the editing without closing the menu.
    Tap(VK_RETURN);
    Pump(30);
    EXPECT_EQ(Window().EditingItem(), nullptr);
    EXPECT_TRUE(Menu->IsShowing());

    Tap(VK_RETURN);
    Pump(30);
    ASSERT_EQ(Window().EditingItem(), Name);
    // Editing again, a click on Exit, row 3, ends it instead of running Exit.
    ClickRow(3);
    EXPECT_EQ(Window().EditingItem(), nullptr);
    EXPECT_TRUE(Menu->IsShowing());  // the release only ended the editing
}

TEST_F(MenuHostedControls, AButtonArraysCellsAreHotTrackedAndPressedDown)
{
    TMenuItem2000* speed = Add("Speed");
    speed->SetControl(ctlButtonArray);
    T_AM2000_ButtonArrayControl& array = speed->AsButtonArray();
    array.Columns = 3;
    // Three 16 x 16 glyphs: red, green, blue.
    const HDC screen = GetDC(nullptr);
    const HBITMAP glyphs = CreateCompatibleBitmap(screen, 48, 16);
    const HDC dc = CreateCompatibleDC(screen);
    const HGDIOBJ old = SelectObject(dc, glyphs);
    const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)};
    for (int k = 0; k < 3; ++k) {
        const HBRUSH brush = CreateSolidBrush(colours[k]);
        const RECT cell{16 * k, 0, 16 * k + 16, 16};
        FillRect(dc, &cell, brush);
        DeleteObject(brush);
    }
    // The bitmap is deselected and the DC released before SetBitmap takes it.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    array.SetBitmap(glyphs);
    int clicks = 0;
    speed->OnClick = [&clicks](TObject*) { ++clicks; };

    Open();
    RECT row = Row(4);
    // The array row is the 16-pixel glyph height plus 4.
    EXPECT_EQ(row.bottom - row.top, 16 + 4);
    // The green glyph's first column on the row's middle line.
    auto greenLeft = [&row] {
        const int middle = (row.top + row.bottom) / 2;
        for (int x = row.left; x < row.right; ++x)
            if (ScreenPixel(x, middle) == RGB(0, 200, 0))
                return x;
        return -1;
    };
    int green = greenLeft();
    ASSERT_GT(green, row.left);
    const int middle = (row.top + row.bottom) / 2;
    // Six pixels into the green glyph, on the row's middle line.
    const POINT at{green + 6, middle};
    MoveTo(at.x, at.y);
    Pump(50);
    EXPECT_EQ(Window().Selection(), 4);
    // Hovering selects the row and hot-tracks cell 1, which is drawn raised with the highlight
    // just left of the glyph.
    EXPECT_EQ(array.HotIndex, 1);
    EXPECT_EQ(ScreenPixel(green - 1, middle), GetSysColor(COLOR_BTNHIGHLIGHT));  // raised

    // A press on the cell puts it down and runs the item.
    ClickHere();
    Pump(50);
    // The cell goes down, OnClick runs once and the menu closes.
    EXPECT_EQ(array.ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(Menu->IsShowing());

    // Shown again, the down cell is sunken; pressed again, it comes up (AllowAllUp).
    MoveTo(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
    Open();
    row = Row(4);
    green = greenLeft();
    // Down, the cell shows the shadow colour two pixels left of its glyph.
    EXPECT_EQ(ScreenPixel(green - 2, middle), GetSysColor(COLOR_BTNSHADOW));
    MoveTo(at.x, at.y);
    Pump(50);
    ClickHere();
    Pump(50);
    // With AllowAllUp the second press lifts cell 1 to -1 and still runs the item.
    EXPECT_EQ(array.ItemIndex(), -1);
    EXPECT_EQ(clicks, 2);
}

TEST_F(MenuHostedControls, HintsGetARegionPerButtonOfAnArrayBesideTheTearOffBarAndTheExpandButton)
{
    TMenuItem2000* speed = Add("Speed");
    speed->SetControl(ctlButtonArray);
    T_AM2000_ButtonArrayControl& array = speed->AsButtonArray();
    array.Columns = 3;
    array.Hints = {"Slower", "", "Faster"};  // the middle cell has none
    const HDC screen = GetDC(nullptr);
    array.SetBitmap(CreateCompatibleBitmap(screen, 48, 16));
    ReleaseDC(nullptr, screen);
    // The hidden item and the draggable option give the menu the expand button and tear-off bar
    // whose hints are checked at the end.
    Add("Hidden")->SetHidden(true);
    Menu->SetShowHint(true);
    Menu->Options().SetDraggable(true);
    const HWND wnd = Open();
    ASSERT_NE(Window().ToolTip(), nullptr);
    const HWND tip = Window().ToolTip()->Handle();
    struct TTool {
        std::string Text;
        RECT Rect;
    };
    std::vector<TTool> tools;
    // Every tool of the tooltip is read back with its text and rectangle; each text buffer holds
    // up to 127 characters.
    const int count = static_cast<int>(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0));
    for (int k = 0; k < count; ++k) {
        char text[128] = {};
        TOOLINFOA info{};
        info.cbSize = sizeof info;
        info.lpszText = text;
        ASSERT_TRUE(SendMessageA(tip, TTM_ENUMTOOLSA, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&info)));
        tools.push_back({text, info.rect});
    }
    auto find = [&tools](const std::string& text) -> const TTool* {
        for (const TTool& t : tools)
            if (t.Text == text)
                return &t;
        return nullptr;
    };
    // The cells' regions lie on the array's row, side by side, each as wide as its glyph.
    POINT origin{0, 0};
    // Tool rectangles are in client coordinates, so the row is shifted by the client origin before
    // comparing.
    ClientToScreen(wnd, &origin);
    RECT row = Row(4);
    OffsetRect(&row, -origin.x, -origin.y);
    const TTool* slower = find("Slower");
    const TTool* faster = find("Faster");
    ASSERT_NE(slower, nullptr);
    ASSERT_NE(faster, nullptr);
    // The middle cell, whose hint is empty, gets no region.
    EXPECT_EQ(find(""), nullptr);
    for (const TTool* cell : {slower, faster}) {
        EXPECT_GE(cell->Rect.top, row.top) << cell->Text;
        EXPECT_LE(cell->Rect.bottom, row.bottom) << cell->Text;
        EXPECT_GE(cell->Rect.left, row.left) << cell->Text;
        EXPECT_LE(cell->Rect.right, row.right) << cell->Text;
    }
    // The cells sit side by side, so Faster starts two cell widths right of Slower.
    EXPECT_EQ(faster->Rect.left - slower->Rect.left, 2 * (slower->Rect.right - slower->Rect.left));
    EXPECT_EQ(faster->Rect.top, slower->Rect.top);
    // The tear-off bar at the top, 9 pixels high; the expand button at the foot.
    const TTool* drag = find("Drag to make this menu float");
    const TTool* expand = find("Expand (Ctrl+Down)");
    ASSERT_NE(drag, nullptr);
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(drag->Rect.bottom - drag->Rect.top, 9);
    // The bar lies above row 0 and the expand button below row 4, the last shown row.
    EXPECT_LT(drag->Rect.bottom, Row(0).top - origin.y + 1);
    EXPECT_GE(expand->Rect.top, Row(4).bottom - origin.y);
}

TEST_F(MenuHostedControls, ATextRowPaintsInItsOwnColoursAndFontsAndTheSelectedOnes)
{
    TMenuItem2000* note = Add("Note about this menu");
    note->SetControl(ctlText);
    auto& text = dynamic_cast<T_AM2000_TextControl&>(note->ControlOptions());
    text.Color = clYellow;
    text.HighlightColor = clLime;
    text.Font.SetColor(clBlue);
    text.HighlightFont.SetColor(clRed);
    Open();
    // The menu's font name and size were taken (ParentFontName, ParentFontSize).
    LOGFONTA menuFont{};
    GetObjectA(GetCurrentObject(Window().BufferDC(), OBJ_FONT), sizeof menuFont, &menuFont);
    EXPECT_EQ(text.Font.Name(), menuFont.lfFaceName);
    EXPECT_EQ(text.HighlightFont.Height(), menuFont.lfHeight);
    RECT row = Row(4);
    // Unselected, the row shows its yellow Color and blue font, and none of the lime highlight.
    EXPECT_TRUE(ScreenHasColor(row, RGB(255, 255, 0)));
    EXPECT_TRUE(ScreenHasColor(row, RGB(0, 0, 255)));
    EXPECT_FALSE(ScreenHasColor(row, RGB(0, 255, 0)));

    PointAt(4);
    ASSERT_EQ(Window().Selection(), 4);
    // Selected, it switches wholly to the lime highlight and red highlight font.
    EXPECT_TRUE(ScreenHasColor(row, RGB(0, 255, 0)));
    EXPECT_TRUE(ScreenHasColor(row, RGB(255, 0, 0)));
    EXPECT_FALSE(ScreenHasColor(row, RGB(255, 255, 0)));
    EXPECT_FALSE(ScreenHasColor(row, RGB(0, 0, 255)));
    const int height = row.bottom - row.top;
    // Closed before the font change; the next open measures the row again.
    CloseMenus();

    // A font of its own size makes the row taller.
    text.ParentFontSize = false;
    // With ParentFontSize off, the font's own doubled height is used instead of the menu's.
    text.Font.SetHeight(menuFont.lfHeight * 2);
    Open();
    row = Row(4);
    EXPECT_GT(row.bottom - row.top, height + 5);
}

TEST_F(MenuHostedControls, ARowIsPaintedWithItsItemOptionsAndTheMenusColumns)
{
    Menu->Options().Colors().Set(T_AM2000_Colors::Menu, RGB(250, 250, 240));
    Menu->Options().Colors().Set(T_AM2000_Colors::Line, RGB(20, 20, 160));
    Button->Options().Colors().Set(T_AM2000_Colors::Menu, RGB(10, 200, 10));  // colours of its own
    std::vector<T_AM2000_DrawInfo> infos;
    struct TSeen {
        TObject* Item;
        TColor Menu, Line;
    };
    std::vector<TSeen> seen;
    // Records each draw info and the Menu and Line colours of the options handed to the row.
    const auto look = [&seen, &infos](TObject* item, const T_AM2000_DrawInfo& info) {
        infos.push_back(info);
        ASSERT_NE(info.Options, nullptr);
        seen.push_back({item, info.Options->Colors().Get(T_AM2000_Colors::Menu),
                        info.Options->Colors().Get(T_AM2000_Colors::Line)});
    };
    Name->OnBeforeDrawItem = look;
    Button->OnBeforeDrawItem = look;
    Open();
    ASSERT_TRUE(std::any_of(seen.begin(), seen.end(), [this](const TSeen& s) { return s.Item == Button; }));
    // The button's own options count whole, so its Line is clBtnShadow rather than the menu's dark
    // blue; the edit row gets the menu's colours.
    for (const TSeen& s : seen) {
        EXPECT_EQ(s.Menu, s.Item == Button ? RGB(10, 200, 10) : RGB(250, 250, 240));
        EXPECT_EQ(s.Line, s.Item == Button ? TColor(clBtnShadow) : RGB(20, 20, 160));  // a part is whole
    }
    // Name is the last of the two items drawn, and the row painter is the window itself.
    const T_AM2000_DrawInfo& info = infos.back();
    EXPECT_EQ(info.Item, Name);
    EXPECT_EQ(info.Painter, static_cast<IMenuItemPainter*>(&Window()));
    // The menu's rectangles: the row's, and its glyph column left of its text column.
    const TRect row = info.MenuRect.ItemRect();
    EXPECT_EQ(row, TRect(info.ItemRect));
    EXPECT_GT(info.MenuRect.GlyphWidth, 0);
    EXPECT_GE(info.MenuRect.CaptionLeft, info.MenuRect.GlyphLeft + info.MenuRect.GlyphWidth);
}

TEST_F(MenuHostedControls, ACheckedTextRowShowsItsMarkInTheGlyphColumn)
{
    TMenuItem2000* note = Add("Note");
    note->SetControl(ctlText);
    dynamic_cast<T_AM2000_TextControl&>(note->ControlOptions()).Color = clYellow;
    // The pixels of the glyph column (the row's first 20 columns) not in the row's yellow.
    const auto marked = [this] {
        const RECT r = Row(4);
        int count = 0;
        for (int x = r.left + 1; x < r.left + 20; ++x)
            for (int y = r.top + 1; y < r.bottom - 1; ++y)
                count += ScreenPixel(x, y) != RGB(255, 255, 0);
        return count;
    };
    Open();
    // Unchecked, the glyph column is all yellow; checked, more than five pixels of mark appear
    // there.
    EXPECT_EQ(marked(), 0);
    CloseMenus();
    note->Checked = true;
    Open();
    EXPECT_GT(marked(), 5);
}
