// A menu bar and what it takes from its source: a class-library menu's items and an item with
// only native entries drop down; a popup of the family hands its command, close and hint
// handling to the drop-down. Also the bar's own drawing (a transparent bar over its parent's
// picture), the hot item's events and the family's refresh reaching open menus and bars.
#include "framework/ImgList.h"
#include "framework/ListView.h"
#include "framework/Forms.h"
#include "menus/DragWindow.h"
#include "menus/MainMenu2000.h"
#include "menus/ThemeSupport.h"
#include "menus/MenuBar2000.h"
#include "menus/MenuControls.h"
#include "menus/MenuUtils.h"
#include "menus/MenuUtilsCore.h"
#include "menus/PopupMenu2000Form.h"
#include "tests/menus/BarTestParts.h"
#include "tests/menus/InputParts.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A parent that paints itself in two colours, left and right half.
class TTwoTonePanel : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // The transparent-bar test expects to read these two colours back through the bar at points
    // just either side of the panel's middle.
    static constexpr COLORREF LeftColor = RGB(0, 128, 255), RightColor = RGB(255, 160, 0);

protected:
    // The split sits at half the client width, so for the 400-wide panel used below the halves
    // meet at x 200. Both brushes are made for each paint and deleted once the halves are filled.
    void Paint(HDC dc) override
    {
        const RECT r = ClientRect();
        const RECT left{0, 0, r.right / 2, r.bottom}, right{r.right / 2, 0, r.right, r.bottom};
        const HBRUSH a = CreateSolidBrush(LeftColor), b = CreateSolidBrush(RightColor);
        FillRect(dc, &left, a);
        FillRect(dc, &right, b);
        DeleteObject(a);
        DeleteObject(b);
    }
};

// Reads whatever is on screen in the window's client area through a window DC, which is released
// before returning, so callers repaint first when they need current content.
COLORREF PixelOf(HWND wnd, int x, int y)
{
    const HDC dc = GetDC(wnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(wnd, dc);
    return c;
}

// Each test gets a shown, active form whose menus use real windows and whose menu sounds go to a
// lambda that does nothing.
class BarSources : public ::testing::Test {
protected:
    // The form is brought to the foreground and the ASSERT stops the test early if the application
    // never turns active, because the tests then send real pointer input at this form.
    void SetUp() override
    {
        MenuUnitStart();
        UseMenuWindows();
        SetMenuSoundPlayer([](const std::string&) {});
        Form = App.CreateForm<TForm>();
        Form->SetBounds(100, 100, 420, 220);
        Form->Show();
        SetForegroundWindow(Form->Handle());
        ASSERT_TRUE(PumpUntil([this] { return App.Active(); })) << "the test form never became active";
    }
    // Open menus are closed and their messages pumped before the hooks are cleared. This keeps a
    // drop-down from the test from outliving it.
    void TearDown() override
    {
        CloseMenus();
        PumpMenuMessages();
        SetPopupWindowFactory(nullptr);
        SetMenuSoundPlayer(nullptr);
    }

    // The predicate never holds, so PumpUntil just pumps until its limit of 30 runs out. This lets
    // the new bar handle its pending messages before a test reads its item rectangles.
    TMenuBar2000* NewBar(TComponent* menu, TWinControl* parent = nullptr)
    {
        auto* bar = NewComponent<TMenuBar2000>(Form);
        bar->SetParent(parent ? parent : Form);
        bar->SetMenu(menu);
        bar->HandleNeeded();
        PumpUntil([] { return false; }, 30);
        return bar;
    }
    // A real press on the bar's item, then on a row of its drop-down.
    void ClickItem(TMenuBar2000& bar, int index)
    {
        // The item rectangle is in the bar's client coordinates, so its centre is turned into
        // screen coordinates before the real pointer moves there. The at() call throws on a bad
        // index instead of reading past the rectangles.
        const TRect r = bar.ItemRects().at(static_cast<size_t>(index)).Rect;
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(bar.Handle(), &p);
        MoveTo(p.x, p.y);
        ClickHere();
    }
    // Returns null when the drop-down has no popup form, or when that form is not a
    // TPopupMenu2000Form.
    static TPopupMenu2000Form* DropWindow(TMenuBar2000& bar)
    {
        return dynamic_cast<TPopupMenu2000Form*>(bar.DropDown().PopupForm());
    }
    void ClickRow(TPopupMenu2000Form& window, int row)
    {
        // The row rectangle goes to MoveTo unconverted, unlike the bar's item rectangles in
        // ClickItem.
        const RECT r = window.RowRect(row);
        MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ClickHere();
    }

    TApplication App;
    TForm* Form = nullptr;
};

}  // namespace

TEST_F(BarSources, AClassLibraryMenusItemOpensItsDropDownAndRunsItsCommand)
{
    auto* menu = NewComponent<TPopupMenu>(Form);
    TMenuItem* file = menu->Items()->AddNew("&File");
    int opened = 0;
    // Counts how often Open's handler runs. The click on row 0 below must bring it to exactly 1.
    file->AddNew("Open", [&](TObject*) { ++opened; });
    file->AddNew("Close");
    menu->Items()->AddNew("&Help");
    TMenuBar2000* bar = NewBar(menu);
    std::vector<std::pair<TMenuItem*, HMENU>> popups;
    // Records each item and menu handle the bar reports as it drops down, so the test can check
    // that File was reported once.
    bar->OnMenuPopup = [&](TObject*, TMenuItem* item, HMENU handle) { popups.push_back({item, handle}); };
    // There are two top-level items, File and Help. File's two sub-items become the drop-down's
    // rows.
    ASSERT_EQ(bar->GetItemCount(), 2);

    ClickItem(*bar, 0);
    // The press arrives as real input, so the drop-down opens only as messages are handled; hence
    // the pumped wait.
    ASSERT_TRUE(PumpUntil([bar] { return bar->DropDown().IsShowing(); })) << "a plain item never dropped down";
    EXPECT_EQ(bar->DropDown().RootItem, file);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].first, file);
    TPopupMenu2000Form* window = DropWindow(*bar);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->RowCount(), 2);
    // A class-library source leaves the drop-down without hints, status bar or handlers.
    EXPECT_FALSE(bar->DropDown().ShowHint());
    EXPECT_EQ(bar->DropDown().StatusBar, nullptr);
    EXPECT_FALSE(bar->DropDown().OnMenuCommand);
    EXPECT_EQ(bar->DropDown().PopupComponent, bar);
    // Both outputs start at values GetStatusBar must overwrite, a non-null component and 5. The
    // expectations then prove it writes null and 0 rather than leaving them alone.
    TComponent* statusBar = Form;
    int statusIndex = 5;
    bar->GetStatusBar(statusBar, statusIndex);
    EXPECT_EQ(statusBar, nullptr);
    EXPECT_EQ(statusIndex, 0);

    // Clicking Open runs its handler through the drop-down. The bar then falls back to item state
    // 0, idle.
    ClickRow(*window, 0);
    ASSERT_TRUE(PumpUntil([&] { return opened == 1; })) << "the row's item never ran";
    EXPECT_TRUE(PumpUntil([bar] { return bar->ItemState() == 0; }));
}

TEST_F(BarSources, AnItemWithOnlyNativeEntriesDropsThemDown)
{
    auto* menu = NewComponent<TPopupMenu2000>(Form);
    menu->Options().SetAnimation(anNone);
    TMenuItem2000* window = AddItem(Form, menu->Items(), "&Window");
    // A native popup with two string entries is attached to an item that has no sub-items of its
    // own. The drop-down must turn those entries into two rows and report this handle in
    // OnMenuPopup.
    const HMENU native = CreatePopupMenu();
    AppendMenuA(native, MF_STRING, 101, "Cascade");
    AppendMenuA(native, MF_STRING, 102, "Tile");
    window->NativeHandle = native;
    TMenuBar2000* bar = NewBar(menu);
    HMENU heard = nullptr;
    bar->OnMenuPopup = [&](TObject*, TMenuItem*, HMENU handle) { heard = handle; };

    ClickItem(*bar, 0);
    ASSERT_TRUE(PumpUntil([bar] { return bar->DropDown().IsShowing(); })) << "native entries never dropped down";
    EXPECT_EQ(heard, native);
    ASSERT_NE(DropWindow(*bar), nullptr);
    EXPECT_EQ(DropWindow(*bar)->RowCount(), 2);
    // The menus are closed and the item detached before DestroyMenu. This way no item or open
    // drop-down is left holding a destroyed handle.
    CloseMenus();
    window->NativeHandle = nullptr;
    DestroyMenu(native);
}

TEST_F(BarSources, AFamilySourceHandsItsCommandCloseAndHintsToTheDropDown)
{
    auto* menu = NewComponent<TPopupMenu2000>(Form);
    menu->Options().SetAnimation(anNone);
    TMenuItem2000* file = AddItem(Form, menu->Items(), "&File");
    TMenuItem2000* open = AddItem(Form, file, "Open");
    open->SetHint("Opens a file");
    AddItem(Form, file, "Close");
    auto* status = NewComponent<TStatusBar>(Form);
    status->SetParent(Form);
    // There are two panels, 60 pixels wide and the rest. The source's StatusBarIndex of 1 sends
    // hints to the second.
    status->SetPanelWidths({60, -1});
    menu->StatusBar = status;
    menu->StatusBarIndex = 1;
    menu->SetShowHint(true);
    std::vector<TObject*> commands;
    std::vector<bool> closes;
    menu->OnMenuCommand = [&](TObject* sender) { commands.push_back(sender); };
    menu->OnMenuClose = [&](TObject*, bool cancelled) { closes.push_back(cancelled); };
    TMenuBar2000* bar = NewBar(menu);

    // The source's status bar takes the hints while no popup with one of its own shows.
    SetCurrentPopupMenu(nullptr);
    ShowMenuHint("ready");
    EXPECT_EQ(status->PanelText(1), "ready");

    ClickItem(*bar, 0);
    ASSERT_TRUE(PumpUntil([bar] { return bar->DropDown().IsShowing(); }));
    // Unlike the class-library case, the drop-down now carries the source's ShowHint, StatusBar
    // and StatusBarIndex.
    EXPECT_TRUE(bar->DropDown().ShowHint());
    EXPECT_EQ(bar->DropDown().StatusBar, status);
    EXPECT_EQ(bar->DropDown().StatusBarIndex, 1);
    TPopupMenu2000Form* window = DropWindow(*bar);
    ASSERT_NE(window, nullptr);
    const RECT row = window->RowRect(0);
    // Hovering row 0, Open, must put its hint into panel 1. The failure message shows whatever
    // text arrived instead.
    MoveTo((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    EXPECT_TRUE(PumpUntil([&] { return status->PanelText(1) == "Opens a file"; })) << status->PanelText(1);

    ClickRow(*window, 0);
    ASSERT_TRUE(PumpUntil([&] { return commands.size() == 1; })) << "the source's OnMenuCommand never ran";
    // The sender is the drop-down, not the source menu, so the source's handler is reached by way
    // of the drop-down.
    EXPECT_EQ(commands[0], &bar->DropDown());
    ASSERT_TRUE(PumpUntil([&] { return !closes.empty(); })) << "the source's OnMenuClose never ran";
    // False means the menu closed after a command rather than being cancelled.
    EXPECT_FALSE(closes.back());
    EXPECT_TRUE(PumpUntil([bar] { return bar->ItemState() == 0; })) << "the bar's own close handling was lost";
}

TEST_F(BarSources, ATransparentBarShowsItsParentsPictureBehindItsItems)
{
    auto* panel = NewComponent<TTwoTonePanel>(Form);
    panel->SetParent(Form);
    panel->SetBounds(0, 0, 400, 60);
    auto* menu = NewComponent<TPopupMenu2000>(Form);
    AddItem(Form, AddItem(Form, menu->Items(), "&File"), "Open");
    AddItem(Form, AddItem(Form, menu->Items(), "&Edit"), "Copy");
    TMenuBar2000* bar = NewBar(menu, panel);
    bar->SetBounds(150, 10, 0, 0);
    bar->Rebuild(true);
    // The bar was placed at x 150 in the panel, so panel x 200 is bar x 50. The probes sit at 40
    // and 60, and the bar must be wider than 60 for both to fall on it.
    ASSERT_GT(bar->Width(), 60);
    const int y = 1, leftX = 200 - bar->Left() - 10, rightX = 200 - bar->Left() + 10;  // the panel's halves meet at 200
    // Repaints the whole bar at once before reading row 1 at the given x.
    auto shown = [&](int x) {
        RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return PixelOf(bar->Handle(), x, y);
    };
    // An opaque bar paints the menu colour on both sides of the panel's seam.
    EXPECT_EQ(shown(leftX), GetSysColor(COLOR_MENU));
    EXPECT_EQ(shown(rightX), GetSysColor(COLOR_MENU));

    EXPECT_TRUE(bar->ControlStyle & TControl::csOpaque);
    EXPECT_FALSE(bar->BackgroundMade());
    bar->SetTransparent(true);
    // The picture behind the bar is taken at once; the window is no longer opaque.
    EXPECT_TRUE(bar->BackgroundMade());
    EXPECT_FALSE(bar->ControlStyle & TControl::csOpaque);
    EXPECT_EQ(shown(leftX), TTwoTonePanel::LeftColor);
    EXPECT_EQ(shown(rightX), TTwoTonePanel::RightColor);

    // A hot item is drawn again over the same picture, only its rectangle reaching the window.
    MoveTo(0, 0);
    const TRect first = bar->ItemRects().at(0).Rect;
    POINT p{(first.left + first.right) / 2, (first.top + first.bottom) / 2};
    ClientToScreen(bar->Handle(), &p);
    MoveTo(p.x, p.y);
    ASSERT_TRUE(PumpUntil([bar] { return bar->ItemState() == 1; }));
    // BufferValid staying true shows that the bar's buffer was not rebuilt just to draw a hot
    // item.
    EXPECT_TRUE(bar->BufferValid()) << "a hot item must not redraw the whole bar";
    // A point 3 pixels inside the hot item's corner must still show the panel's left half through
    // the redrawn item.
    EXPECT_EQ(PixelOf(bar->Handle(), first.left + 3, first.top + 3), TTwoTonePanel::LeftColor);

    // Turning transparency off drops the stored picture and restores the opaque style, so the menu
    // colour returns.
    bar->SetTransparent(false);
    EXPECT_FALSE(bar->BackgroundMade());
    EXPECT_TRUE(bar->ControlStyle & TControl::csOpaque);
    EXPECT_EQ(shown(leftX), GetSysColor(COLOR_MENU));
}

TEST_F(BarSources, TheHotItemHearsEnterAndExitAndShowsItsHint)
{
    auto* menu = NewComponent<TPopupMenu2000>(Form);
    menu->Options().SetAnimation(anNone);
    TMenuItem2000* file = AddItem(Form, menu->Items(), "&File");
    AddItem(Form, file, "Open");
    TMenuItem2000* edit = AddItem(Form, menu->Items(), "&Edit");
    AddItem(Form, edit, "Copy");
    file->SetHint("The file commands");
    auto* status = NewComponent<TStatusBar>(Form);
    status->SetParent(Form);
    // A single panel takes the whole status bar, and the source's hints go to panel 0.
    status->SetPanelWidths({-1});
    menu->StatusBar = status;
    TMenuBar2000* bar = NewBar(menu);
    std::vector<std::string> log;
    for (TMenuItem2000* item : {file, edit}) {
        item->OnEnter = [&log, item](TObject*) { log.push_back("enter " + item->Caption); };
        item->OnExit = [&log, item](TObject*) { log.push_back("exit " + item->Caption); };
    }
    // Selecting File shows its hint at once. PushHotItem then opens its drop-down without any
    // pumping.
    bar->SelectIndex(0, file);
    EXPECT_EQ(status->PanelText(0), "The file commands");
    bar->PushHotItem(false);
    ASSERT_TRUE(bar->DropDown().IsShowing());
    ASSERT_NE(DropWindow(*bar), nullptr);
    // A drop-down opened straight from its item is not flagged as a sibling. One reached by
    // switching, as on the next lines, is.
    EXPECT_FALSE(DropWindow(*bar)->State(TPopupMenu2000Form::wsSibling));
    bar->SelectIndex(1, edit);  // switching: the open drop-down follows, told it was switched to
    ASSERT_TRUE(bar->DropDown().IsShowing());
    EXPECT_EQ(bar->DropDown().RootItem, edit);
    EXPECT_TRUE(DropWindow(*bar)->State(TPopupMenu2000Form::wsSibling));
    EXPECT_FALSE(bar->OpenedBySwitching());
    CloseMenus();
    // CloseMenus leaves the bar idle without pumping, and the expected log shows each item's exit
    // came exactly once.
    EXPECT_EQ(bar->ItemState(), 0);
    // Each exit once, whether the drop-down or the bar saw it first.
    EXPECT_EQ(log, (std::vector<std::string>{"enter &File", "exit &File", "enter &Edit", "exit &Edit"}));
    EXPECT_EQ(status->PanelText(0), "");
    // The handlers capture log by reference, so they are cleared before log goes out of scope. The
    // items, owned by the form, may see events later in teardown.
    for (TMenuItem2000* item : {file, edit})
        item->OnEnter = item->OnExit = nullptr;
}

TEST_F(BarSources, AnOutsidePressClosesTheBarAndShowsTheCaretAgain)
{
    auto* menu = NewComponent<TPopupMenu2000>(Form);
    menu->Options().SetAnimation(anNone);
    AddItem(Form, AddItem(Form, menu->Items(), "&File"), "Open");
    TMenuBar2000* bar = NewBar(menu);
    bar->SelectIndex(0, bar->GetItem(0));
    bar->PushHotItem(false);
    ASSERT_TRUE(bar->DropDown().IsShowing());
    // A caret is made and shown on the form, then hidden through HideMenuCaret, which counts it as
    // one hidden caret.
    CreateCaret(Form->Handle(), nullptr, 2, 12);
    ShowCaret(Form->Handle());
    HideMenuCaret();
    ASSERT_EQ(HiddenCaretCount(), 1);
    // The point lies in the form's client area, away from the bar's single item.
    POINT outside{300, 150};
    ClientToScreen(Form->Handle(), &outside);
    MoveTo(outside.x, outside.y);
    ClickHere();
    ASSERT_TRUE(PumpUntil([bar] { return bar->ItemState() == 0 && !bar->DropDown().IsShowing(); }));
    // The outside press must close the bar and its drop-down, and give the hidden caret back so
    // the count returns to 0.
    EXPECT_EQ(HiddenCaretCount(), 0);
    DestroyCaret();
}

// A change written straight into an item tells no menu; the family's refresh (run by a hosted
// button's SetDown) reaches the open menu and every bar, once, after the last update lock.
TEST_F(BarSources, RefreshingAllMenusReachesAnOpenMenuAndTheBars)
{
    auto* menu = NewComponent<TPopupMenu2000>(Form);
    menu->Options().SetAnimation(anNone);
    TMenuItem2000* file = AddItem(Form, menu->Items(), "&File");
    TMenuItem2000* button = AddItem(Form, file, "Loop");
    button->SetControl(ctlButton);
    button->AsButton().AllowAllUp = true;
    TMenuItem2000* other = AddItem(Form, file, "Shuffle");
    AddItem(Form, file, "Repeat");
    TMenuItem2000* help = AddItem(Form, menu->Items(), "Help");
    TMenuBar2000* bar = NewBar(menu);
    bar->SelectIndex(0, file);
    bar->PushHotItem(false);
    ASSERT_TRUE(bar->DropDown().IsShowing());
    TPopupMenu2000Form* window = DropWindow(*bar);
    ASSERT_NE(window, nullptr);
    // The three rows are Loop, Shuffle and Repeat. Help's width is saved before its caption grows.
    ASSERT_EQ(window->RowCount(), 3);
    const int helpWidth = bar->ItemRects().at(1).Rect.Width();

    other->Visible = false;  // no notice
    // Written directly, like the hidden Shuffle above, so no menu hears of it.
    help->Caption = "Help and about";
    // The refresh that SetDown triggers is held while the update lock is taken. The row count
    // stays 3 until EndMenuUpdate, and only then does Shuffle's row go and Help's item widen.
    BeginMenuUpdate();
    button->AsButton().SetDown(true);
    EXPECT_EQ(window->RowCount(), 3) << "refreshed under the update lock";
    EndMenuUpdate();
    EXPECT_EQ(window->RowCount(), 2) << "the open menu was not refreshed";
    EXPECT_GT(bar->ItemRects().at(1).Rect.Width(), helpWidth) << "the bar was not refreshed";
    // The refresh keeps the drop-down open.
    EXPECT_TRUE(bar->DropDown().IsShowing());
}

// An item's own picture is measured and drawn on the bar; a disabled item's image-list glyph is
// drawn in the disabled look, never in its own colours.
TEST_F(BarSources, OwnPicturesAndDisabledImageGlyphsOnTheBar)
{
    auto* menu = NewComponent<TPopupMenu>(Form);
    TMenuItem* pictured = menu->Items()->AddNew("");
    const COLORREF red = RGB(220, 0, 0), blue = RGB(0, 0, 200);
    // The 20 x 12 bitmap is white except for a block filled with the same value as red, from x 2
    // to 17 and y 2 to 9.
    std::vector<uint32_t> pixels(20 * 12, 0xFFFFFFFF);  // white edge: the transparent colour
    for (int y = 2; y < 10; ++y)
        for (int x = 2; x < 18; ++x)
            pixels[static_cast<size_t>(y * 20 + x)] = 0xFFDC0000;
    pictured->Bitmap.SetPixels(20, 12, pixels.data());
    pictured->AddNew("One");
    TMenuBar2000* bar = NewBar(menu);
    // The glyph size is the item bitmap's own size, not a fixed image-list size.
    EXPECT_EQ(bar->GetGlyphSize(pictured), TSize(20, 12));
    EXPECT_EQ(bar->MeasureItem(pictured), TSize(20 - 6, 12 - 3));  // no caption: the glyph less 6 and 3
    RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const TRect r = bar->ItemRects().at(0).Rect;
    bool redShown = false;
    // Scans the item's middle row and stops at the first pixel of the block's red.
    for (int x = r.left; x < r.right && !redShown; ++x)
        redShown = PixelOf(bar->Handle(), x, (r.top + r.bottom) / 2) == red;
    EXPECT_TRUE(redShown) << "the item's own picture was not drawn";

    // The image list holds one 16 x 16 image filled with the same value as blue.
    TImageList images(nullptr, 16, 16);
    std::vector<uint32_t> strip(16 * 16, 0xFF0000C8);
    images.AddStrip(16, 16, strip.data());
    auto* skinned = NewComponent<TPopupMenu2000>(Form);
    skinned->Images = &images;
    TMenuItem2000* off = AddItem(Form, skinned->Items(), "Off");
    off->ImageIndex = 0;
    off->Enabled = false;
    AddItem(Form, off, "Sub");
    // The same bar switches to a second menu whose only item is disabled and shows image 0.
    bar->SetMenu(skinned);
    RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const TRect g = bar->ItemRects().at(0).Rect;
    int blues = 0, grey = 0;
    // Counts over the first 24 columns of the item, where the glyph is drawn. No pixel may keep
    // the image's blue, and more than 100 must be the gray-text colour.
    for (int y = g.top; y < g.bottom; ++y)
        for (int x = g.left; x < g.left + 24; ++x) {
            const COLORREF c = PixelOf(bar->Handle(), x, y);
            blues += c == blue;
            grey += c == GetSysColor(COLOR_GRAYTEXT);
        }
    EXPECT_EQ(blues, 0) << "a disabled glyph kept its colours";
    EXPECT_GT(grey, 100) << "no disabled look";
    // The bar and menu let go of the image list before the local list is destroyed.
    bar->SetMenu(nullptr);
    skinned->Images = nullptr;
}

// Dragging an item out of a drop-down onto the bar: no menu lies under the pointer there, so the
// bar's item takes the move and becomes the drop target; its drop-down opens under it.
TEST_F(BarSources, AnItemDraggedOntoTheBarMovesItsHotItem)
{
    auto* menu = NewComponent<TPopupMenu2000>(Form);
    menu->Options().SetAnimation(anNone);
    // Customizable options let a row of the drop-down be dragged.
    menu->Options().SetCustomizable(true);
    TMenuItem2000* file = AddItem(Form, menu->Items(), "&File");
    AddItem(Form, file, "Open");
    AddItem(Form, file, "Close");
    TMenuItem2000* edit = AddItem(Form, menu->Items(), "&Edit");
    AddItem(Form, edit, "Copy");
    TMenuBar2000* bar = NewBar(menu);
    ClickItem(*bar, 0);
    ASSERT_TRUE(PumpUntil([bar] { return bar->DropDown().IsShowing(); }));
    TPopupMenu2000Form* window = DropWindow(*bar);
    ASSERT_NE(window, nullptr);
    const RECT open = window->RowRect(0), close = window->RowRect(1);
    MoveTo((open.left + open.right) / 2, (open.top + open.bottom) / 2);
    // The test waits until Open is selected, so the button press lands on that row.
    ASSERT_TRUE(PumpUntil([window] { return window->Selection() == 0; }));
    // The left button stays down while the pointer moves to the Close row, which must start a
    // drag.
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    MoveTo((close.left + close.right) / 2, (close.top + close.bottom) / 2);
    ASSERT_TRUE(PumpUntil([] { return CurrentDragWindow() != nullptr; })) << "no drag started";

    const TRect r = bar->ItemRects().at(1).Rect;
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(bar->Handle(), &p);
    MoveTo(p.x, p.y);
    // Over Edit's item the bar becomes the drop target, and its hot item moves to Edit.
    EXPECT_TRUE(PumpUntil([bar] { return DragTargetWindow() == bar->HandleOrNull(); })) << "the bar was not the target";
    EXPECT_EQ(bar->HotItem(), edit);
    SendMouse(MOUSEEVENTF_LEFTUP);
    // Releasing over the bar must end the drag within the longer limit of 1000.
    EXPECT_TRUE(PumpUntil([] { return CurrentDragWindow() == nullptr && !IsDragActive(); }, 1000))
        << "the release over the bar left the drag running";
    EXPECT_EQ(file->Count(), 2);  // a drop on the bar moves nothing
}

// A main menu of the family gives tool tips only with its ShowHint; a class-library menu's bar
// works with options of its own.
TEST_F(BarSources, AMainMenusHintsFollowItsShowHint)
{
    auto* main = NewComponent<TMainMenu2000>(Form);
    TMenuItem2000* file = AddItem(Form, main->Items(), "&File");
    file->SetHint("Files");
    AddItem(Form, file, "Open");
    TMenuBar2000* bar = NewBar(main);
    // Without ShowHint, a rebuild gives the bar no tool tip window.
    bar->Rebuild(true);
    EXPECT_EQ(bar->ToolTip(), nullptr);
    main->ShowHint = true;
    bar->Rebuild(true);
    ASSERT_NE(bar->ToolTip(), nullptr);
    // The single item File becomes the tip window's single tool.
    EXPECT_EQ(SendMessageA(bar->ToolTip()->Handle(), TTM_GETTOOLCOUNT, 0, 0), 1);
    // A family main menu's bar uses that menu's own options object.
    EXPECT_EQ(&bar->GetOptions(), &main->Options());

    auto* plain = NewComponent<TPopupMenu>(Form);
    plain->Items()->AddNew("Help")->AddNew("About");
    bar->SetMenu(plain);
    // A class-library menu has no family options, so the bar hands out an object of its own, and
    // later calls return that same object.
    T_AM2000_MenuOptions& own = bar->GetOptions();
    EXPECT_NE(&own, &main->Options());
    EXPECT_EQ(&own, &bar->GetOptions());  // made once
}
