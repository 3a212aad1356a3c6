// The popup component around its open window: the close query, the chain of open windows, the
// owners' WM_INITMENUPOPUP for an item menu, and item changes reaching an open menu.
#include "menus/DragWindow.h"
#include "menus/MenuHooks.h"
#include "menus/MenuItem2000.h"
#include "menus/MenuUtils.h"
#include "menus/PopupMenu2000.h"
#include "menus/PopupMenu2000Form.h"
#include "framework/ImgList.h"
#include "tests/menus/InputParts.h"
#include "tests/menus/ScreenParts.h"
#include "tests/support/WineGraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The WM_INITMENUPOPUP menus the test form heard.
std::vector<HMENU> InitMenus;
// Holds the form's window procedure from before HearInitMenu was installed; TearDown puts it back
// only while it is non-null, then resets it so the next test starts unhooked.
WNDPROC FormProc = nullptr;

// Records the menu handle that WM_INITMENUPOPUP carries in wParam, then passes every message on to
// the saved procedure so the form still behaves normally.
LRESULT CALLBACK HearInitMenu(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITMENUPOPUP)
        InitMenus.push_back(reinterpret_cast<HMENU>(wParam));
    return CallWindowProcA(FormProc, wnd, msg, wParam, lParam);
}

// The WM_INITMENUPOPUP messages an owner window heard.
int OwnerHeard = 0;
WNDPROC OwnerProc = nullptr;

// Counts WM_INITMENUPOPUP at the extra owner window and forwards all messages to its saved STATIC
// procedure, which must be set before this runs.
LRESULT CALLBACK HearOwner(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITMENUPOPUP)
        ++OwnerHeard;
    return CallWindowProcA(OwnerProc, wnd, msg, wParam, lParam);
}

// A real menu on a form: Play/Pause, Speed (Slow, Fast), Exit.
class MenuComponent : public testing::Test {
protected:
    // Order matters here: the cursor is parked first, the form is shown and made active, and only
    // then is the menu built, so each test starts with an active owner and a mouse that rests over
    // no row.
    void SetUp() override
    {
        MenuUnitStart();
        UseMenuWindows();
        // The bottom-right corner lies away from the form at (20,20) and the popup at (100,100),
        // so no row is selected just because the cursor happens to be over it when the menu opens.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
        Form = App.CreateForm<TForm>();
        Form->SetBounds(20, 20, 200, 100);
        Form->Show();
        SetForegroundWindow(Form->Handle());
        // A failed ASSERT in SetUp ends the test before its body runs; the wait allows up to five
        // seconds of message pumping.
        ASSERT_TRUE(pvltest::PumpUntil([this] { return App.Active(); }, 5000)) << "the test form never became active";
        Menu = NewComponent<TPopupMenu2000>(Form);
        // With no animation, the window is full size as soon as IsShowing turns true, so row
        // rectangles and pixels can be read at once.
        Menu->Options().SetAnimation(anNone);
        Play = Add(Menu->Items(), "Play/Pause");
        Speed = Add(Menu->Items(), "Speed");
        Add(Speed, "Slow");
        Add(Speed, "Fast");
        Exit = Add(Menu->Items(), "Exit");
    }
    // Menus are closed before the popup window factory is reset, and the form's procedure is
    // restored only if a test subclassed it.
    void TearDown() override
    {
        CloseMenus();
        SetPopupWindowFactory(nullptr);
        if (FormProc)
            SetWindowLongPtrA(Form->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FormProc));
        FormProc = nullptr;
    }
    // Each item is created with the popup component as its owner but is added under the given
    // parent, so submenu items such as Slow and Fast share the same owner as the top rows.
    TMenuItem2000* Add(TMenuItem2000* parent, const std::string& caption)
    {
        auto* item = NewComponent<TMenuItem2000>(Menu);
        item->SetCaption(caption);
        parent->Add(item);
        return item;
    }
    // A reference dynamic_cast throws std::bad_cast rather than returning null, so a popup form of
    // another type stops the test at this point.
    TPopupMenu2000Form& Window() { return dynamic_cast<TPopupMenu2000Form&>(Menu->GetPopupForm()); }
    void Open()
    {
        SetForegroundWindow(Form->Handle());
        // The menu opens at screen point (100,100); the form is brought to the foreground again
        // because an earlier step may have moved activation away.
        Menu->ShowPopup(100, 100);
        ASSERT_TRUE(pvltest::PumpUntil([this] { return Menu->IsShowing(); }, 2000));
    }
    RECT Row(TPopupMenu2000Form& window, int row)
    {
        RECT r{};
        // The window reports a row's rectangle through its own message; r stays all zero if
        // nothing answers, and the tests use the result as screen coordinates.
        SendMessageA(window.HandleOrNull(), WM_AM2000_ROWRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static RECT Screen(const TPopupMenu2000Form& window)
    {
        RECT r{};
        GetWindowRect(window.HandleOrNull(), &r);
        return r;
    }
    static POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // The predicate never returns true, so this pumps messages for the full time given instead of
    // stopping early.
    static void Pump(int ms) { pvltest::PumpUntil([] { return false; }, static_cast<DWORD>(ms)); }
    void PointAt(TPopupMenu2000Form& window, int row)
    {
        // Moves to the centre of the row and then pumps 30 ms so the window can handle the move
        // and select the row.
        const POINT p = Middle(Row(window, row));
        MoveTo(p.x, p.y);
        Pump(30);
    }
    TApplication App;
    TForm* Form = nullptr;
    TPopupMenu2000* Menu = nullptr;
    TMenuItem2000 *Play = nullptr, *Speed = nullptr, *Exit = nullptr;
};

}  // namespace

TEST_F(MenuComponent, TheCloseQueryKeepsTheMenuOpenAtAPressOutside)
{
    int asked = 0;
    bool allow = false;
    TObject* sender = nullptr;
    Menu->OnCloseQuery = [&](TObject* from, bool& canClose) {
        sender = from;
        ++asked;
        canClose = allow;
    };
    Open();
    // The point (40,90) lies on the form, which spans x 20 to 220, and to the left of the popup,
    // so the press is outside the menu.
    MoveTo(40, 90);  // on the form's client area, beside the menu
    ClickHere();
    Pump(100);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(sender, Menu);
    EXPECT_TRUE(Menu->IsShowing());

    // The same press repeated with the handler allowing it closes the menu; asked reaching 2 shows
    // the query is made once per press.
    allow = true;
    ClickHere();
    Pump(100);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(Menu->IsShowing());

    // A copy of the component takes the query along.
    TPopupMenu2000 copy(nullptr);
    // Assign carries the handler over, and calling the copy's handler still writes to allow and
    // asked through the lambda's references.
    copy.Assign(*Menu);
    ASSERT_TRUE(copy.OnCloseQuery);
    bool canClose = true;
    allow = false;
    copy.OnCloseQuery(&copy, canClose);
    EXPECT_FALSE(canClose);
    // Cleared because the lambda captures locals of this test that are destroyed when it returns.
    Menu->OnCloseQuery = nullptr;
}

TEST_F(MenuComponent, TheChainOfOpenWindowsAnswersItsDeepestAndTheOneAtAPoint)
{
    // Before the first ShowPopup there is no window, so the deepest window is null instead of an
    // empty form.
    EXPECT_EQ(Menu->DeepestWindow(), nullptr);  // no window made yet
    Open();
    TPopupMenu2000Form& top = Window();
    EXPECT_EQ(Menu->DeepestWindow(), &top);
    PointAt(top, 1);
    Tap(VK_RIGHT);
    // Right arrow on the hovered Speed row opens its submenu; the wait checks both that the child
    // exists and that its window is visible.
    ASSERT_TRUE(pvltest::PumpUntil([&top] { return top.ChildWindow() && IsWindowVisible(top.ChildWindow()->HandleOrNull()); }, 2000));
    TPopupMenu2000Form* child = top.ChildWindow();
    EXPECT_EQ(Menu->DeepestWindow(), child);
    EXPECT_EQ(Menu->WindowAtPoint(Middle(Screen(*child))), child);
    // The middle of Exit's row is inside the top window and not inside the child, so the top
    // window answers for that point.
    EXPECT_EQ(Menu->WindowAtPoint(Middle(Row(top, 2))), &top);
    const RECT both = Screen(top);
    // A point five pixels up and to the left of the top window is outside every open window.
    EXPECT_EQ(Menu->WindowAtPoint(POINT{both.left - 5, both.top - 5}), nullptr);
    CloseMenus();
    Pump(30);
    EXPECT_EQ(Menu->WindowAtPoint(Middle(both)), nullptr);  // a closed window holds no point
}

TEST_F(MenuComponent, TheOwnerFormHearsWMInitMenuPopupForAnItemMenu)
{
    InitMenus.clear();
    // Subclasses the form and keeps the old procedure so HearInitMenu can forward to it and
    // TearDown can restore it.
    FormProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(Form->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HearInitMenu)));
    Open();
    ASSERT_EQ(InitMenus.size(), 1u);
    EXPECT_EQ(InitMenus[0], Menu->Items()->ItemHandle());
    // The native menu mirrors the visible items.
    EXPECT_EQ(GetMenuItemCount(InitMenus[0]), 3);
    // A submenu of items is heard with its item's handle, and shows the same rows.
    PointAt(Window(), 1);
    Tap(VK_RIGHT);
    ASSERT_TRUE(pvltest::PumpUntil([this] { return Window().ChildWindow() && Window().ChildWindow()->IsShowing(); }, 5000));
    ASSERT_EQ(InitMenus.size(), 2u);
    EXPECT_EQ(InitMenus[1], Speed->ItemHandle());
    EXPECT_EQ(GetMenuItemCount(InitMenus[1]), 2);
    EXPECT_EQ(Window().ChildWindow()->RowCount(), 2);
    CloseMenus();
    Pump(30);
    // Dropping the submenu's entry leaves only the first, so the next Open brings the count back
    // to exactly two.
    InitMenus.erase(InitMenus.begin() + 1);

    // A native handle of the item's own is the one the owners hear.
    const HMENU own = CreatePopupMenu();
    // With NativeHandle set, the owners are sent this handle instead of the item's own ItemHandle;
    // it is cleared before DestroyMenu so the item never keeps a destroyed handle.
    Menu->Items()->NativeHandle = own;
    Open();
    ASSERT_EQ(InitMenus.size(), 2u);
    EXPECT_EQ(InitMenus[1], own);
    CloseMenus();
    Pump(30);
    Menu->Items()->NativeHandle = nullptr;
    DestroyMenu(own);

    // Held off, the owner window hears nothing; the owning form hears it all the same.
    const HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    OwnerProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HearOwner)));
    // Hands the window the extra owner handle; sending 0 at the end removes it again before the
    // owner is destroyed.
    Window().Perform(WM_AM2000_SETOPTION, 12, reinterpret_cast<LPARAM>(owner));
    // Both settings run in the same test: held off gives the owner 0 messages and otherwise 1,
    // while the form gets exactly one message each time.
    for (bool heldOff : {true, false}) {
        OwnerHeard = 0;
        InitMenus.clear();
        Window().Perform(WM_AM2000_SETOPTION, 5, heldOff);
        Open();
        EXPECT_EQ(InitMenus.size(), 1u) << heldOff;
        EXPECT_EQ(OwnerHeard, heldOff ? 0 : 1);
        CloseMenus();
        Pump(30);
    }
    Window().Perform(WM_AM2000_SETOPTION, 12, 0);
    DestroyWindow(owner);
}

namespace {

// Reads the screen device context row by row and stops at the first matching pixel. It sees
// whatever is on top, so it checks what is actually shown, at the cost of one GetPixel call per
// pixel.
bool ScreenHas(const RECT& r, COLORREF color)
{
    const HDC dc = GetDC(nullptr);
    bool found = false;
    for (int y = r.top; y < r.bottom && !found; ++y)
        for (int x = r.left; x < r.right && !found; ++x)
            found = GetPixel(dc, x, y) == color;
    ReleaseDC(nullptr, dc);
    return found;
}


}  // namespace

// The player writes item properties directly while its menus may show; each write reaches the
// open window at once.
TEST_F(MenuComponent, ItemPropertiesWrittenDirectlyRefreshAnOpenMenu)
{
    TImageList images(nullptr, 16, 16);
    // A single 16 by 16 strip gives the list exactly one image, at index 0.
    const std::vector<uint32_t> red(16 * 16, 0xFFFF0000);
    images.AddStrip(16, 16, red.data());
    Menu->Images = &images;
    Open();
    TPopupMenu2000Form& window = Window();
    ASSERT_EQ(window.RowCount(), 3);

    // Hiding Exit takes the open window from three rows to two after one pump, with no reopen
    // needed.
    Exit->Visible = false;
    Pump(30);
    EXPECT_EQ(window.RowCount(), 2);
    EXPECT_FALSE(Exit->Visible);
    Exit->Visible = true;
    Pump(30);
    EXPECT_EQ(window.RowCount(), 3);

    // The width is taken before the caption change; the longer caption must widen the window by
    // more than 50 pixels.
    const int narrow = Screen(window).right - Screen(window).left;
    Play->Caption = "Play or pause the file that is open now";
    Pump(30);
    EXPECT_GT(Screen(window).right - Screen(window).left, narrow + 50);
    EXPECT_EQ(Play->GetCaption(), "Play or pause the file that is open now");

    // Checked and Enabled change the row's look; ImageIndex shows the list's glyph.
    const std::vector<COLORREF> plain = menutest::ScreenPixels(Row(window, 0));
    Play->Checked = true;
    Pump(30);
    const std::vector<COLORREF> checked = menutest::ScreenPixels(Row(window, 0));
    EXPECT_NE(plain, checked);
    Play->Enabled = false;
    Pump(30);
    EXPECT_NE(checked, menutest::ScreenPixels(Row(window, 0)));
    // Play has no ImageIndex yet, so the glyph colour must be absent before index 0 is set.
    EXPECT_FALSE(ScreenHas(Row(window, 0), RGB(255, 0, 0)));
    Play->ImageIndex = 0;
    Play->Enabled = true;
    Pump(30);
    EXPECT_TRUE(ScreenHas(Row(window, 0), RGB(255, 0, 0)));
    Menu->Images = nullptr;
}

TEST_F(MenuComponent, AnItemIsToldBeforeItsRowPaintsAndAboutItsDrag)
{
    std::vector<T_AM2000_its> states;
    std::vector<int> heights;
    Play->OnBeforeDrawItem = [&](TObject* sender, const T_AM2000_DrawInfo& info) {
        EXPECT_EQ(sender, Play);
        EXPECT_NE(info.Canvas, nullptr);
        states.push_back(info.State);
        heights.push_back(info.ItemRect.bottom - info.ItemRect.top);
    };
    Open();
    ASSERT_FALSE(states.empty());
    // The first paints happen with no row under the cursor, so the state has no selected bit.
    EXPECT_FALSE(states.back() & ItsBit(isSelected));
    const RECT play = Row(Window(), 0);
    EXPECT_EQ(heights.back(), play.bottom - play.top);
    PointAt(Window(), 0);
    EXPECT_TRUE(states.back() & ItsBit(isSelected));

    // Dragging the item: asked first (a refusal starts nothing), told at the end.
    Menu->Options().SetCustomizable(true);
    int asked = 0;
    bool allow = false;
    std::vector<bool> ended;
    Play->OnStartDrag = [&](TObject* sender, bool& canDrag) {
        EXPECT_EQ(sender, Play);
        ++asked;
        canDrag = allow;
    };
    Play->OnEndDrag = [&](TObject* sender, bool accepted) {
        EXPECT_EQ(sender, Play);
        ended.push_back(accepted);
    };
    // The refused attempt must not create a drag window and the allowed one must; the menu is
    // reopened if a release closed it.
    for (const bool allowed : {false, true}) {
        allow = allowed;
        PointAt(Window(), 0);
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        Pump(30);
        PointAt(Window(), 2);
        Pump(50);
        EXPECT_EQ(CurrentDragWindow() != nullptr, allowed);
        SendMouse(MOUSEEVENTF_LEFTUP);
        Pump(50);
        if (!Menu->IsShowing())
            Open();
    }
    // With the family's drag switch off, nothing starts and nobody is asked.
    SetMenuItemDrag(false);
    allow = true;
    const int askedBefore = asked;
    PointAt(Window(), 0);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Pump(30);
    PointAt(Window(), 2);
    Pump(50);
    EXPECT_EQ(CurrentDragWindow(), nullptr);
    EXPECT_EQ(asked, askedBefore);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Pump(50);
    SetMenuItemDrag(true);
    if (!Menu->IsShowing())
        Open();
    EXPECT_GE(asked, 2);
    // Only the allowed drag reaches its end; the refused one never calls OnEndDrag.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0]);  // dropped on the menu

    // A copy of the item takes every handler along.
    Play->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {};
    Play->OnMouseUp = [](TObject*, TMouseButton, TShiftState, int, int) {};
    Play->OnMouseMove = [](TObject*, TShiftState, int, int) {};
    Play->OnEnter = [](TObject*) {};
    Play->OnExit = [](TObject*) {};
    Play->OnClick = [](TObject*) {};
    TMenuItem2000 copy(nullptr);
    copy.Assign(*Play);
    EXPECT_TRUE(copy.OnBeforeDrawItem && copy.OnStartDrag && copy.OnEndDrag && copy.OnMouseDown && copy.OnMouseUp &&
                copy.OnMouseMove && copy.OnEnter && copy.OnExit && copy.OnClick);
    CloseMenus();
    Menu->Options().SetCustomizable(false);
}

TEST(MenuItemSkin, AnItemsSkinSetToNoneGivesItTheDefaultLookAtOnce)
{
    TComponent form;
    auto* item = NewComponent<TMenuItem2000>(&form);
    auto* skin = NewComponent<TAnimatedSkin2000>(&form);
    skin->Colors().Set(T_AM2000_Colors::Menu, 0x112233);
    item->SetAnimatedSkin(skin);
    EXPECT_EQ(item->Options().Colors().Get(T_AM2000_Colors::Menu), 0x112233);
    item->SetAnimatedSkin(nullptr);
    EXPECT_EQ(item->Options().Colors().Get(T_AM2000_Colors::Menu), clMenu);
    item->SetAnimatedSkin(skin);
    // Deleting the skin must leave the item with no link to it, so the item never reads a freed
    // skin.
    delete skin;  // freeing the skin clears the link
    EXPECT_EQ(item->AnimatedSkin(), nullptr);
}

TEST_F(MenuComponent, TheSkinsPaintersDrawTheBackgroundTheRowsAndTheExpandButton)
{
    const COLORREF back = RGB(10, 200, 30), selected = RGB(200, 10, 150), unhide = RGB(30, 40, 220);
    auto fill = [](void* canvas, const TRect& r, COLORREF color) {
        const HBRUSH brush = CreateSolidBrush(color);
        const RECT rect = r;
        FillRect(static_cast<HDC>(canvas), &rect, brush);
        DeleteObject(brush);
    };
    T_AM2000_Skin& skin = Menu->Options().Skin();
    std::vector<T_AM2000_its> rowStates, unhideStates;
    skin.OnPaintBackground = [&](void* canvas, const TRect& r, T_AM2000_its) { fill(canvas, r, back); };
    skin.OnPaintItemBackground = [&](void* canvas, const TRect& r, T_AM2000_its its) {
        rowStates.push_back(its);
        if (its & ItsBit(isSelected))
            fill(canvas, r, selected);
    };
    skin.OnPaintUnhideBackground = [&](void* canvas, const TRect& r, T_AM2000_its its) {
        unhideStates.push_back(its);
        fill(canvas, r, unhide);
    };
    // A hidden item takes its row away, leaving two rows, and makes the expand button appear below
    // them.
    Exit->SetHidden(true);  // the expand button shows
    Open();
    TPopupMenu2000Form& window = Window();
    ASSERT_EQ(window.RowCount(), 2);
    EXPECT_FALSE(rowStates.empty());
    EXPECT_FALSE(unhideStates.empty());
    const RECT play = Row(window, 0);
    EXPECT_TRUE(ScreenHas(play, back));
    EXPECT_FALSE(ScreenHas(play, selected));
    const RECT whole = Screen(window);
    // The band from the bottom of the first row to the bottom of the window holds the expand
    // button, painted by the unhide handler.
    EXPECT_TRUE(ScreenHas(RECT{whole.left, play.bottom, whole.right, whole.bottom}, unhide));
    PointAt(window, 0);
    EXPECT_TRUE(rowStates.back() & ItsBit(isSelected));
    EXPECT_TRUE(ScreenHas(play, selected));
    CloseMenus();
    skin.OnPaintBackground = nullptr;
    skin.OnPaintItemBackground = nullptr;
    skin.OnPaintUnhideBackground = nullptr;
}

namespace {

// The rows (top, bottom) of the pixels in r that differ from the background colour.
std::pair<int, int> InkRows(const RECT& r, COLORREF background)
{
    const HDC dc = GetDC(nullptr);
    int top = r.bottom, bottom = r.top;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (GetPixel(dc, x, y) != background) {
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    ReleaseDC(nullptr, dc);
    return {top, bottom};
}

}  // namespace

TEST_F(MenuComponent, TinyShortcutsAreDrawnInTheSmallFontTheyWereMeasuredWith)
{
    Menu->Options().SetFlags(Menu->Options().Flags() | FlagBit(mfTinyShortCuts));
    Play->SetCaption("Ctrl+F12");
    Play->SetShortCut("Ctrl+F12");
    Open();
    TPopupMenu2000Form& window = Window();
    const RECT row = Row(window, 0);
    const int middle = (row.left + row.right) / 2;
    const COLORREF background = GetSysColor(COLOR_MENU);
    // The middle column must carry no text colour, so splitting the row there cuts neither the
    // caption nor the shortcut.
    ASSERT_FALSE(ScreenHas(RECT{middle, row.top, middle + 1, row.bottom}, GetSysColor(COLOR_MENUTEXT)));
    const auto caption = InkRows(RECT{row.left, row.top, middle, row.bottom}, background);
    const auto shortcut = InkRows(RECT{middle, row.top, row.right, row.bottom}, background);
    ASSERT_LT(caption.first, caption.second);
    ASSERT_LT(shortcut.first, shortcut.second);
    // The same text, "Ctrl+F12", is drawn in both halves, so a smaller ink height on the right
    // shows that the smaller font was used.
    EXPECT_LT(shortcut.second - shortcut.first, caption.second - caption.first);
    CloseMenus();
}

TEST_F(MenuComponent, TheWindowTakesTheSelectedItemsHelpContext)
{
    Play->HelpContext = 120;
    Speed->HelpContext = 0;
    Exit->HelpContext = 340;
    Open();
    TPopupMenu2000Form& window = Window();
    // With nothing selected, Up wraps round to the last row, index 2, which is Exit.
    Tap(VK_UP);  // from no selection round to the last row
    EXPECT_EQ(window.Selection(), 2);
    EXPECT_EQ(window.HelpContext, 340);
    Tap(VK_UP);
    // Two more presses move from row 2 through row 1 to row 0, so the window takes Play's 120.
    Tap(VK_UP);
    EXPECT_EQ(window.Selection(), 0);
    EXPECT_EQ(window.HelpContext, 120);
}

TEST_F(MenuComponent, TheReleaseAfterADragEndedByEscRunsNothing)
{
    Menu->Options().SetCustomizable(true);
    int exits = 0;
    Exit->OnClick = [&exits](TObject*) { ++exits; };
    Open();
    TPopupMenu2000Form& window = Window();
    PointAt(window, 0);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Pump(30);
    PointAt(window, 2);
    ASSERT_TRUE(pvltest::PumpUntil([] { return CurrentDragWindow() != nullptr; }, 1000));
    Tap(VK_ESCAPE);
    EXPECT_EQ(CurrentDragWindow(), nullptr);
    EXPECT_TRUE(Menu->IsShowing());
    // The cursor is still over Exit's row from PointAt(window, 2), so running its click here would
    // show the release was not swallowed.
    SendMouse(MOUSEEVENTF_LEFTUP);  // over Exit
    Pump(50);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(Menu->IsShowing());
    EXPECT_EQ(Menu->Items()->Items(0), Play);  // nothing moved

    // The next release is a release again.
    ClickHere();
    Pump(50);
    EXPECT_EQ(exits, 1);
    Menu->Options().SetCustomizable(false);
}
