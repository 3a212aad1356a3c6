// The menu window's painting rules read off the screen: drawn marks, the gutter through the frame,
// gradient separators and the text colour taken from the menu's font.
#include "tests/menus/ScreenParts.h"
#include "menus/MenuUtils.h"
#include "menus/PopupMenu2000Form.h"
#include "tests/support/TestSupport.h"
#include "tests/menus/ScreenParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using menutest::Pump;
using menutest::ScreenPixel;
using menutest::CountColor;

using C = T_AM2000_Colors;
using M = T_AM2000_Margins;

constexpr COLORREF Ink = RGB(10, 20, 30), Paper = RGB(250, 250, 240), Gutter = RGB(40, 180, 90),
                   Border = RGB(200, 60, 60), LineColor = RGB(20, 20, 160);

class MenuPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        MenuUnitStart();
        UseMenuWindows();
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
        Form = new TForm(nullptr);
        Form->SetBounds(20, 20, 200, 100);
        Form->Show();
        Menu = NewComponent<TPopupMenu2000>(Form);
        TPopupMenu source(nullptr);
        TMenuItem& items = *source.Items();
        items.AddNew("Checked")->Checked = true;
        TMenuItem* on = items.AddNew("Radio on");
        TMenuItem* off = items.AddNew("Radio off");
        for (TMenuItem* item : {on, off}) {
            item->RadioItem = true;
            item->GroupIndex = 1;
        }
        on->Checked = true;
        items.AddNew("-");
        items.AddNew("A rather long last item");
        items.AddNew("Hidden one");
        Menu->Assign(source);
        T_AM2000_MenuOptions& o = Menu->Options();
        o.SetAnimation(anNone);
        o.Colors().Set(C::MenuText, Ink);
        o.Colors().Set(C::Menu, Paper);
        o.Colors().Set(C::Border, Border);
        o.Colors().Set(C::Line, LineColor);
        o.Colors().Set(C::LineShadow, clNone);
        o.Margins().Set(M::Border, 3);
    }
    void TearDown() override
    {
        CloseMenus();
        delete Form;
    }
    HWND Open()
    {
        Menu->ShowPopup(100, 100);
        Pump(30);
        return Window().HandleOrNull();
    }
    TPopupMenu2000Form& Window() { return dynamic_cast<TPopupMenu2000Form&>(Menu->GetPopupForm()); }
    TMenuItem2000* Item(int i) { return static_cast<TMenuItem2000*>(Menu->Items()->Items(i)); }
    RECT Row(int row) { return menutest::RowRectOf(Window().HandleOrNull(), row); }
    void UseGutter()
    {
        Menu->Options().Colors().Set(C::Gutter, Gutter);
        Menu->Options().Margins().Set(M::Gutter, 20);
        Menu->Options().Margins().Set(M::Left, 24);
    }
    TForm* Form = nullptr;
    TPopupMenu2000* Menu = nullptr;
};

}  // namespace

TEST_F(MenuPaint, XpMarksAreDrawnTicksAndRadioCirclesInTheirBoxes)
{
    Menu->Options().SetFlags(FlagBit(mfXpControls));
    Item(1)->RadioItem = Item(2)->RadioItem = true;
    Open();
    // The mark column: the row's left part up to the caption.
    const auto column = [this](int row) {
        RECT r = Row(row);
        r.right = r.left + 24;
        return r;
    };
    const int tick = CountColor(column(0), Ink), on = CountColor(column(1), Ink), off = CountColor(column(2), Ink);
    EXPECT_GT(tick, 8);  // the drawn tick
    EXPECT_GT(off, 20);  // an unchecked radio item still shows its circle
    EXPECT_GE(on, off + 30);  // the checked one adds the 6 x 6 dot
    // Checked marks sit in a box framed in the frame colour; the unchecked circle has none.
    const COLORREF frame = static_cast<COLORREF>(ResolveColor(Menu->Options().UpToDateColors().Get(C::Frame)));
    EXPECT_GT(CountColor(column(0), frame), 20);
    EXPECT_EQ(CountColor(column(2), frame), 0);
}

TEST_F(MenuPaint, SystemMarksWithoutTheXpLookUseNoDrawnTick)
{
    Open();
    const auto column = [this](int row) {
        RECT r = Row(row);
        r.right = r.left + 24;
        return r;
    };
    const COLORREF black = RGB(0, 0, 0);  // the system's check and radio pictures
    // The checked row shows the system's check picture, not a tick in the menu text colour.
    EXPECT_GE(CountColor(column(0), black), 10);
    EXPECT_LT(CountColor(column(0), Ink), 4);
    EXPECT_GE(CountColor(column(1), black), 10);  // the radio item that is on: the radio picture
    EXPECT_LT(CountColor(column(1), Ink), 4);
    EXPECT_EQ(CountColor(column(2), black), 0);  // the one that is off: no mark
    EXPECT_EQ(CountColor(column(4), black), 0);  // a plain item: none
}

TEST_F(MenuPaint, TheGutterRunsThroughTheBandsUnderTheRowsAndBesideTheExpandButton)
{
    UseGutter();
    Item(5)->SetHidden(true);
    const HWND wnd = Open();
    RECT w{};
    GetWindowRect(wnd, &w);
    const RECT first = Row(0), last = Row(4);
    const int inGutter = first.left + 5, outside = first.left + 30;
    // Top band (above the first row) and bottom band.
    EXPECT_EQ(ScreenPixel(inGutter, first.top - 1), Gutter);
    EXPECT_EQ(ScreenPixel(outside, first.top - 1), Border);
    EXPECT_EQ(ScreenPixel(inGutter, w.bottom - 3 - 1), Gutter);
    EXPECT_EQ(ScreenPixel(outside, w.bottom - 3 - 1), Border);
    // Below the last row and beside the expand button, down to the bottom band.
    for (int y = last.bottom; y < w.bottom - 4; ++y)
        EXPECT_EQ(ScreenPixel(inGutter, y), Gutter) << y - last.bottom;
    const int buttonMid = last.bottom + 3 + 6;
    EXPECT_EQ(ScreenPixel(outside, buttonMid), Paper);  // the button's face keeps the menu colour
}

TEST_F(MenuPaint, GradientSeparatorsFadeInAtTheirEnds)
{
    // The leftmost pixel of the separator in the line colour, with and without the fade.
    const auto firstLinePixel = [this] {
        const RECT r = Row(3);
        const HDC dc = GetDC(nullptr);
        int found = -1;
        for (int x = r.left; x < r.right && found < 0; ++x)
            for (int y = r.top; y < r.bottom && found < 0; ++y)
                if (GetPixel(dc, x, y) == LineColor)
                    found = x - r.left;
        ReleaseDC(nullptr, dc);
        return found;
    };
    Open();
    const int plain = firstLinePixel();
    CloseMenus();
    Menu->Options().SetFlags(FlagBit(mfGradientSeparators));
    Open();
    const int faded = firstLinePixel();
    ASSERT_GE(plain, 0);
    ASSERT_GE(faded, 0);  // the middle is still the line colour
    EXPECT_GE(faded - plain, 10);
}

TEST_F(MenuPaint, MenuTextAtTheSystemColourTakesTheFontsColour)
{
    struct Case {
        const char* name;
        COLORREF color;
        bool parentFont;
    } const cases[] = {{"own font", RGB(0, 140, 10), false}, {"owner form's font", RGB(150, 0, 120), true}};
    for (const Case& c : cases) {
        Menu->Options().Colors().Set(C::MenuText, clMenuText);
        if (c.parentFont) {
            Form->Font.SetColor(c.color);
            Menu->SetParentFont(true);
        } else {
            const T_AM2000_Font font("Arial", -13, c.color, 0);
            Menu->SetFont(&font);
        }
        Open();
        RECT r = Row(4);  // a plain item's caption
        EXPECT_GT(CountColor(r, c.color), 10) << c.name;
        CloseMenus();
    }
}

TEST_F(MenuPaint, TheScrollBarIsDrawnInTheMenusColours)
{
    const COLORREF disabled = RGB(170, 110, 30);
    Menu->Options().Colors().Set(C::DisabledText, disabled);
    Menu->Items()->Clear();
    for (int i = 0; i < 100; ++i)
        Menu->Items()->Add(NewItem2000(Menu, "Item " + std::to_string(i), 0, false, true, nullptr, 0, ""));
    const HWND wnd = Open();
    ASSERT_TRUE(Window().State(TPopupMenu2000Form::wsScroll));
    RECT w{};
    GetWindowRect(wnd, &w);
    const int bar = GetSystemMetrics(SM_CXVSCROLL) + 6, arrow = GetSystemMetrics(SM_CYVSCROLL) + 6;
    const RECT up{w.right - bar, w.top, w.right, w.top + arrow}, down{w.right - bar, w.bottom - arrow, w.right, w.bottom};
    // At the first row the up arrow is embossed in the disabled colours; the down arrow is live.
    EXPECT_GT(CountColor(up, disabled), 3);
    EXPECT_EQ(CountColor(up, Ink), 0);
    EXPECT_GT(CountColor(down, Ink), 3);
    EXPECT_GT(CountColor(down, Paper), 20);  // the button's face
    EXPECT_EQ(CountColor(down, GetSysColor(COLOR_BTNFACE)), 0);
    // Scrolled to the end the two change places.
    SendMessageA(wnd, WM_AM2000_SELECTROW, 99, 0);
    Pump(10);
    EXPECT_GT(CountColor(up, Ink), 3);
    EXPECT_EQ(CountColor(down, Ink), 0);
    EXPECT_GT(CountColor(down, disabled), 3);
}

TEST_F(MenuPaint, ASeparatorLabelHidesTheLineOnTheRowsOwnBackground)
{
    const COLORREF sunken = RGB(0, 200, 200);
    Menu->Options().Colors().Set(C::Sunken, sunken);
    Menu->Options().SetFlags(FlagBit(mfHiddenIsVisible));
    Item(3)->SetCaption("-   Free   ");
    // The pixels of the line's own row, in the middle third of the separator's row.
    const auto lineRow = [this](COLORREF color) {
        const RECT r = Row(3);
        const int third = (r.right - r.left) / 3;
        return CountColor(RECT{r.left + third, (r.top + r.bottom) / 2, r.right - third, (r.top + r.bottom) / 2 + 1},
                          color);
    };
    Open();
    EXPECT_GT(lineRow(Paper), 0);  // the blanks of the label in the menu colour
    EXPECT_EQ(lineRow(sunken), 0);
    CloseMenus();
    // Between two hidden items the separator joins their sunken band, and so does its label.
    Item(2)->SetHidden(true);
    Item(4)->SetHidden(true);
    Open();
    EXPECT_GT(lineRow(sunken), 0);
    EXPECT_EQ(lineRow(Paper), 0);
}

TEST_F(MenuPaint, APlainRowWearsTheColoursItsItemHasOfItsOwn)
{
    const COLORREF ownPaper = RGB(230, 200, 120), ownInk = RGB(160, 20, 20);
    Item(4)->Options().Colors().Set(C::Menu, ownPaper);
    Item(4)->Options().Colors().Set(C::MenuText, ownInk);
    Open();
    // The item's row in its own colours; its neighbours keep the menu's.
    const RECT own = Row(4), other = Row(0);
    EXPECT_GT(CountColor(own, ownPaper), 100);
    EXPECT_GT(CountColor(own, ownInk), 10);
    EXPECT_EQ(CountColor(own, Paper), 0);
    EXPECT_EQ(CountColor(other, ownPaper), 0);
    EXPECT_GT(CountColor(other, Paper), 100);
}
