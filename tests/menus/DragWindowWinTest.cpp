// The drag window draws its item through its own draw message, in the drawing state it took from
// the item's menu, and the picture it shows follows that state.
#include "menus/DragWindow.h"
#include "menus/MenuUtils.h"
#include "menus/PopupMenu2000.h"
#include "tests/menus/BarTestParts.h"
#include "tests/menus/ImportPatch.h"
#include "menus/DropShadow.h"
#include "menus/PopupMenu2000Form.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// A 24-bit memory picture of one colour, with a known font selected.
struct TRowPicture {
    // Dc and Font come from their member initialisers, which run before this body, so the section
    // is made for a live memory context. The fill covers the whole w by h area, and both objects
    // previously held by the context are kept so the destructor can select them back.
    TRowPicture(int w, int h, COLORREF fill)
    {
        void* bits = nullptr;
        Bitmap = CreateDIB24(Dc, w, h, bits);
        Old = SelectObject(Dc, Bitmap);
        const RECT all{0, 0, w, h};
        const HBRUSH brush = CreateSolidBrush(fill);
        FillRect(Dc, &all, brush);
        DeleteObject(brush);
        OldFont = SelectObject(Dc, Font);
    }
    // The font and the bitmap are selected out, putting the context's own objects back, before
    // either is deleted; the context itself goes last.
    ~TRowPicture()
    {
        SelectObject(Dc, OldFont);
        SelectObject(Dc, Old);
        DeleteObject(Font);
        DeleteObject(Bitmap);
        DeleteDC(Dc);
    }
    // Scans r row by row with GetPixel and stops at the first exact match. r is half-open, so {22,
    // 0, 110, 20} tests columns 22 to 109, and an empty rectangle answers false.
    bool Has(COLORREF c, const RECT& r) const
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (GetPixel(Dc, x, y) == c)
                    return true;
        return false;
    }
    HDC Dc = CreateCompatibleDC(nullptr);
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr, OldFont = nullptr;
    // Height -14 asks for a 14-pixel character height; the first test expects the drag window's
    // state to carry this face and bold weight from the source context.
    HFONT Font = CreateFontA(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
};

// What the window shows at a point of its own, once its messages are handled.
COLORREF ShownPixel(const T_AM2000_DragWindow& drag, int x, int y)
{
    // Pending messages, such as the paints caused by ShowAt or SetDrawState, are dispatched first,
    // so the window's surface shows its latest state before the pixel is read in its client
    // coordinates.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    const HDC dc = GetDC(drag.HandleOrNull());
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(drag.HandleOrNull(), dc);
    return c;
}

// The fonts made through CreateFontIndirectA and not deleted yet.
std::set<HGDIOBJ> LiveFonts;
using TCreateFont = HFONT(WINAPI*)(const LOGFONTA*);
using TDeleteObject = BOOL(WINAPI*)(HGDIOBJ);
// These hold the gdi32 entries that ReplaceImport hands back, so the counting functions can pass
// each call on and the test can put the entries back afterwards.
TCreateFont RealCreateFont = nullptr;
TDeleteObject RealDeleteObject = nullptr;

// Records every handle this entry creates, so any font still in the set at the end was never
// deleted.
HFONT WINAPI CountedCreateFont(const LOGFONTA* font)
{
    const HFONT made = RealCreateFont(font);
    LiveFonts.insert(made);
    return made;
}

// Erases the handle whatever kind of object it is; a handle not in the set is simply not found, so
// bitmaps and brushes pass through unchanged.
BOOL WINAPI CountedDeleteObject(HGDIOBJ object)
{
    LiveFonts.erase(object);
    return RealDeleteObject(object);
}

// Green fills every row picture, so a green pixel shows where the source picture was left showing;
// red and blue are the highlight colours set in SetUp.
const COLORREF Green = RGB(0, 128, 0), Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255), Yellow = RGB(255, 255, 0);

class DragWindow : public testing::Test {
protected:
    // Each test gets a fresh form, menu and item. The drag window's state is checked against these
    // values: TextLeft 20, TextRight 10, Brush red and Text blue.
    void SetUp() override
    {
        Form = std::make_unique<TForm>(nullptr);
        Menu = NewComponent<TPopupMenu2000>(Form.get());
        Item = AddItem(Form.get(), Menu->Items(), "WWWWW");
        auto& options = Menu->Options();
        options.Colors().Set(T_AM2000_Colors::Highlight, Red);
        options.Colors().Set(T_AM2000_Colors::HighlightText, Blue);
        options.Margins().Set(T_AM2000_Margins::Left, 20);
        options.Margins().Set(T_AM2000_Margins::Right, 10);
    }
    // Sets the last hit item back to none before the fixture's members, the form among them, are
    // destroyed.
    void TearDown() override { SetLastHitItem(nullptr); }

    const RECT Row{0, 0, 120, 20};
    TRowPicture Source{120, 20, Green};
    std::unique_ptr<TForm> Form;
    TPopupMenu2000* Menu = nullptr;
    TMenuItem2000* Item = nullptr;
};

}  // namespace

TEST_F(DragWindow, AnswersItsDrawMessageWithTheItemInTheStateItsMenuGaveIt)
{
    T_AM2000_DragWindow drag(Item, Source.Dc, Row);
    ASSERT_TRUE(drag.HasDrawState());
    const TDragDrawState& state = drag.DrawState();
    EXPECT_EQ(state.TextLeft, 20);
    EXPECT_EQ(state.TextRight, 10);
    EXPECT_EQ(state.Brush, Red);
    EXPECT_EQ(state.Text, Blue);
    EXPECT_STREQ(state.Font.lfFaceName, "Arial");  // the font the row was written in
    EXPECT_EQ(state.Font.lfWeight, FW_BOLD);
    EXPECT_EQ(state.Caption, "WWWWW");

    TRowPicture target(120, 20, Green);
    RECT r = Row;
    EXPECT_EQ(SendMessageA(drag.Handle(), WM_AM2000_DRAWDRAGITEM, reinterpret_cast<WPARAM>(target.Dc),
                           reinterpret_cast<LPARAM>(&r)),
              1);
    // Left of TextLeft (20) the source picture stays, so x 10 is still green. From x 20 to the
    // right edge the highlight brush fills the row, so (20, 1) and (119, 18) are red.
    EXPECT_EQ(GetPixel(target.Dc, 10, 10), Green);  // the glyph part keeps the picture
    EXPECT_EQ(GetPixel(target.Dc, 20, 1), Red);
    EXPECT_EQ(GetPixel(target.Dc, 119, 18), Red);
    EXPECT_TRUE(target.Has(Blue, {22, 0, 110, 20}));  // the caption
    EXPECT_FALSE(target.Has(Blue, {0, 0, 20, 20}));

    // A chosen row's fading window has no item of its own to draw.
    T_AM2000_DragWindow fade(Item, Source.Dc, Row, T_AM2000_DragWindow::drFade);
    TRowPicture untouched(120, 20, Green);
    EXPECT_FALSE(fade.HasDrawState());
    EXPECT_EQ(SendMessageA(fade.Handle(), WM_AM2000_DRAWDRAGITEM, reinterpret_cast<WPARAM>(untouched.Dc),
                           reinterpret_cast<LPARAM>(&r)),
              0);
    EXPECT_FALSE(untouched.Has(Red, Row));
}

TEST_F(DragWindow, TheShownPictureFollowsItsDrawingState)
{
    T_AM2000_DragWindow drag(Item, Source.Dc, Row);
    // The window is placed before it is shown. Column 10 lies in the 20-pixel left margin and
    // column 21 just past it, inside the highlight.
    drag.PlaceAt(300, 300);
    drag.ShowAt();
    EXPECT_EQ(ShownPixel(drag, 10, 10), Green);
    EXPECT_EQ(ShownPixel(drag, 21, 1), Red);

    // A copy of the state is changed and handed back. Moving TextLeft to 40 leaves x 30 green and
    // makes x 41 yellow, which shows the window repaints with the new state.
    TDragDrawState state = drag.DrawState();
    state.Brush = Yellow;
    state.TextLeft = 40;
    drag.SetDrawState(state);
    EXPECT_EQ(ShownPixel(drag, 30, 1), Green);
    EXPECT_EQ(ShownPixel(drag, 41, 1), Yellow);
    EXPECT_EQ(ShownPixel(drag, 119, 18), Yellow);

    state.NoBrush = true;  // no selected-item colour: the picture shows under the caption
    drag.SetDrawState(state);
    EXPECT_EQ(ShownPixel(drag, 41, 1), Green);
    drag.HideWindow();
}

TEST_F(DragWindow, ASourceWithoutAFontLeavesNoMenuFontBehind)
{
    { T_AM2000_DragWindow warm(Item, nullptr, Row); }  // what the class library makes once
    // The hooks go in only after the warm-up window, so objects that are made once and kept are
    // not counted.
    RealCreateFont = reinterpret_cast<TCreateFont>(
        ReplaceImport("gdi32.dll", "CreateFontIndirectA", reinterpret_cast<void*>(CountedCreateFont)));
    RealDeleteObject = reinterpret_cast<TDeleteObject>(
        ReplaceImport("gdi32.dll", "DeleteObject", reinterpret_cast<void*>(CountedDeleteObject)));
    ASSERT_NE(RealCreateFont, nullptr);
    ASSERT_NE(RealDeleteObject, nullptr);
    // Cleared after hooking, so only fonts made inside the loop are counted.
    LiveFonts.clear();
    bool menuFont = false;
    for (int i = 0; i < 3; ++i) {
        T_AM2000_DragWindow drag(Item, nullptr, Row);  // no picture, no font: the menu font's face
        menuFont = menuFont || drag.DrawState().Font.lfHeight != 0;
    }
    // Counted while the hooks are still in place. The original entries are restored before the
    // checks below.
    const size_t left = LiveFonts.size();
    ReplaceImport("gdi32.dll", "CreateFontIndirectA", reinterpret_cast<void*>(RealCreateFont));
    ReplaceImport("gdi32.dll", "DeleteObject", reinterpret_cast<void*>(RealDeleteObject));
    EXPECT_TRUE(menuFont);
    EXPECT_EQ(left, 0u);
}

TEST_F(DragWindow, MovesWithoutLayeredWindowsAddNoDesktopSnapshots)
{
    // Layered windows are off and the opacity is below full. Ten moves across the screen and one
    // show must still leave the desktop cache with no snapshots.
    SetMenuLayeredWindows(false);
    T_AM2000_Desktop& desktop = T_AM2000_Desktop::Instance();
    // Held is cleared before Release, so the release empties any snapshots an earlier test kept.
    desktop.Held = false;
    desktop.Release();
    {
        T_AM2000_DragWindow drag(Item, Source.Dc, Row);
        drag.SetOpacity(50);
        for (int step = 0; step < 10; ++step)
            drag.PlaceAt(100 + 60 * step, 100 + 40 * step);
        drag.ShowAt();
        EXPECT_EQ(desktop.SnapshotCount(), 0);
        drag.HideWindow();
    }
    // The cache is emptied and layered windows are switched back on for the tests that follow.
    desktop.Release();
    SetMenuLayeredWindows(true);
}
