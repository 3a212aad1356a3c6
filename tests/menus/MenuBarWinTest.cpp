/*
 * Tests a menu bar through window messages sent straight to it rather than real input, except one
 * test that uses key presses. SetUp installs a popup window factory, so every drop-down the bar
 * opens is a TDropWindow stub that writes into the fixture's one TDropLog; tests read that log to
 * see which item a drop-down was rooted at, how often one was shown and whether it is still
 * showing. The tests check item layout, the bar's states, hot tracking, merged main menus,
 * vertical captions and glyphs, tool regions and the skin's colours and pictures. For drawing they
 * read pixels back from the bar's window after forcing pending paints, through the bounding-box
 * and pixel helpers.
 */
#include "framework/Forms.h"
#include "framework/ImgList.h"
#include "framework/MainMenu.h"
#include "menus/MenuBar2000.h"
#include "menus/MenuPersistence.h"
#include "menus/MenuUtils.h"
#include "menus/ThemeSupport.h"
#include "tests/menus/BarTestParts.h"
#include "tests/menus/InputParts.h"
#include "tests/support/TestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The drop-down's window: records its root and shows until hidden.
struct TDropLog {
    // SetRoot sets Root to the item each drop-down opened for. Shows counts ShowMenu calls.
    // ShowMenu and HideMenu switch Showing on and off.
    TMenuItem* Root = nullptr;
    int Shows = 0;
    bool Showing = false;
};

// Implements the popup window interface as a recorder. Only the root and the show and hide calls
// reach the log; Enabled and Cancelled always return true, and every other call does nothing.
class TDropWindow : public IPopupMenuWindow {
public:
    explicit TDropWindow(TDropLog& log) : FLog(log) {}
    void SetRoot(TMenuItem* item, HMENU) override { FLog.Root = item; }
    void SetAnimation(T_AM2000_Animation) override {}
    void SetWindowOption(int, int) override {}
    void SetStateFlags(unsigned) override {}
    bool Enabled() const override { return true; }
    void Enable() override {}
    void PlaceAt(int, int) override {}
    bool ShowMenu() override
    {
        ++FLog.Shows;
        return FLog.Showing = true;
    }
    void HideMenu() override { FLog.Showing = false; }
    bool IsShowing() const override { return FLog.Showing; }
    void RebuildItems() override {}
    void ItemChanged(TMenuItem*, int) override {}
    bool Cancelled() const override { return true; }

private:
    // A reference, so the log must outlive each window. The fixture's Log member does.
    TDropLog& FLog;
};

class MenuBar : public testing::Test {
protected:
    void SetUp() override
    {
        // Every drop-down gets a new stub writing to this fixture's Log. The factory captures
        // this, which is why TearDown clears it.
        SetPopupWindowFactory([this](TCustomPopupMenu2000&) { return std::make_unique<TDropWindow>(Log); });
        SetLastHitItem(nullptr);  // an item of an earlier test, whose place a new item may take
        // The real pointer rests away from the bar: on an item, it would make that item hot.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
        Form = App.CreateForm<TForm>();
        Form->SetBounds(100, 100, 400, 200);
        // File and Edit each have one sub-item. Help has none, so pressing it runs OnClick, which
        // HelpClicks counts.
        Menu = NewComponent<TPopupMenu2000>(Form);
        File = Add(Menu->Items(), "&File");
        Add(File, "Open");
        Edit = Add(Menu->Items(), "&Edit");
        Add(Edit, "Copy");
        Help = Add(Menu->Items(), "Help");
        Help->OnClick = [this](TObject*) { ++HelpClicks; };
        Bar = NewComponent<TMenuBar2000>(Form);
        Bar->SetParent(Form);
        Bar->SetMenu(Menu);
        Form->Show();
        Bar->HandleNeeded();
    }
    void TearDown() override { SetPopupWindowFactory(nullptr); }

    TMenuItem2000* Add(TMenuItem* parent, const std::string& caption) { return AddItem(Form, parent, caption); }
    LPARAM Centre(int index) const { return ItemCentre(*Bar, index); }
    // The key state MK_LBUTTON goes only with a button-down; every other message is sent with 0.
    void Send(UINT msg, int index) { SendMessageA(Bar->Handle(), msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, Centre(index)); }

    TApplication App;
    TForm* Form = nullptr;
    TPopupMenu2000* Menu = nullptr;
    TMenuItem2000 *File = nullptr, *Edit = nullptr, *Help = nullptr;
    TMenuBar2000* Bar = nullptr;
    TDropLog Log;
    int HelpClicks = 0;
};

}  // namespace

TEST_F(MenuBar, ItemsAreLaidOutLeftToRightOrTopToBottom)
{
    EXPECT_EQ(Bar, FindMenuBar(Menu));
    const auto& rects = Bar->ItemRects();
    ASSERT_EQ(3u, rects.size());
    int at = 0;
    for (int k = 0; k < 3; ++k) {
        const TSize size = Bar->MeasureItem(Bar->GetItem(k));
        // Each item is its measured size plus 12 wide and 5 high, starting where the last ended.
        // For example, an item measuring 30 x 14 at x 0 takes (0, 0, 42, 19), and the next starts
        // at 42.
        EXPECT_EQ(TRect(at, 0, at + size.cx + 12, size.cy + 5), rects[static_cast<size_t>(k)].Rect) << k;
        at += size.cx + 12;
    }
    // The bar is exactly as wide as its items put together and as high as they are.
    EXPECT_EQ(at, Bar->Width());
    EXPECT_EQ(rects[0].Rect.bottom, Bar->Height());
    // After a rebuild without a hot item the first item is hot, idle.
    EXPECT_EQ(File, Bar->HotItem());
    EXPECT_EQ(0, Bar->HotIndex());
    EXPECT_EQ(0, Bar->ItemState());

    // Orientation 1 stacks the items top to bottom. The reference rects already reads the rebuilt
    // rectangles.
    Bar->Orientation = 1;
    Bar->Rebuild(true);
    EXPECT_EQ(0, rects[0].Rect.top);
    EXPECT_EQ(rects[0].Rect.bottom, rects[1].Rect.top);
    EXPECT_EQ(rects[2].Rect.bottom, Bar->Height());
    EXPECT_EQ(rects[0].Rect.right, Bar->Width());

    const int bars = MenuBarCount();
    {
        // MenuBarCount goes up by one while a bar exists and back down when it is destroyed.
        TMenuBar2000 another(nullptr);
        EXPECT_EQ(bars + 1, MenuBarCount());
    }
    EXPECT_EQ(bars, MenuBarCount());
}

TEST_F(MenuBar, HoverPressSwitchAndClose)
{
    // Hovering makes the item hot with state 1, and leaving returns it to 0. A press gives 2, with
    // the drop-down open.
    Send(WM_MOUSEMOVE, 1);
    EXPECT_EQ(Edit, Bar->HotItem());
    EXPECT_EQ(1, Bar->HotIndex());
    EXPECT_EQ(1, Bar->ItemState());
    SendMessageA(Bar->Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(0, Bar->ItemState());

    Send(WM_LBUTTONDOWN, 0);  // press opens the item's drop-down below it
    EXPECT_EQ(2, Bar->ItemState());
    EXPECT_EQ(File, Log.Root);
    EXPECT_TRUE(Log.Showing);
    Send(WM_MOUSEMOVE, 1);  // moving over another item switches drop-downs at once
    EXPECT_EQ(Edit, Log.Root);
    // Two shows so far, one for File and one for Edit.
    EXPECT_EQ(2, Log.Shows);
    EXPECT_EQ(2, Bar->ItemState());
    Send(WM_LBUTTONDOWN, 1);  // a second press closes it
    EXPECT_EQ(0, Bar->ItemState());
    EXPECT_FALSE(Log.Showing);

    // Help has no sub-items, so its click runs once and the show count stays at 2.
    Send(WM_LBUTTONDOWN, 2);  // an item without sub-items clicks and opens nothing
    EXPECT_EQ(1, HelpClicks);
    EXPECT_EQ(2, Log.Shows);
}

TEST_F(MenuBar, HotTrackOpensAfterHalfASecond)
{
    Bar->SetHotTrack(true);
    POINT p{(Bar->ItemRects()[1].Rect.left + Bar->ItemRects()[1].Rect.right) / 2, 5};
    ClientToScreen(Bar->Handle(), &p);
    // The real pointer is put on Edit's item too, so it agrees with the message sent to the bar.
    SetCursorPos(p.x, p.y);
    Send(WM_MOUSEMOVE, 1);
    EXPECT_EQ(1, Bar->ItemState());
    EXPECT_EQ(0, Log.Shows);
    const DWORD start = GetTickCount();
    // Pumps for up to 1500 ms and stops as soon as the stub shows, so the bar's delayed opening
    // can run.
    while (GetTickCount() - start < 1500 && Log.Shows == 0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(10);
    }
    // At least 450 ms must have passed, which leaves 50 ms of slack under half a second.
    EXPECT_GE(GetTickCount() - start, 450u);
    EXPECT_EQ(Edit, Log.Root);
    EXPECT_EQ(2, Bar->ItemState());
}

TEST(MenuBarMain, ShowsTheMergedItemsOfAMainMenu)
{
    TApplication app;
    TForm* form = app.CreateForm<TForm>();
    auto* frame = NewComponent<TMainMenu>(form);
    // Merging the child, whose item has GroupIndex 1, puts Child in Edit's place. The bar
    // therefore shows File and Child.
    frame->Items()->AddNew("File")->GroupIndex = 0;
    frame->Items()->AddNew("Edit")->GroupIndex = 1;
    TMainMenu child(nullptr);
    child.Items()->AddNew("Child")->GroupIndex = 1;
    frame->Merge(&child);
    auto* bar = NewComponent<TMenuBar2000>(form);
    bar->SetParent(form);
    bar->SetMenu(frame);
    bar->HandleNeeded();
    ASSERT_EQ(2, bar->GetItemCount());
    EXPECT_EQ("Child", bar->GetItem(1)->Caption);
    EXPECT_EQ(2u, bar->ItemRects().size());
}

namespace {

// The bounding box of the pixels that match within a bar item (inset by `inset`) as drawn on screen.
TRect BoxOf(TMenuBar2000& bar, const TRect& item, int inset, const std::function<bool(COLORREF)>& match)
{
    // Any pending paint is done first, so the pixels read are current.
    UpdateWindow(bar.Handle());
    const HDC window = GetDC(bar.Handle());
    // The box starts inside out, left at the item's right and right at its left. With no match its
    // width stays at or below zero, which callers use to mean nothing was found.
    TRect box(item.right, item.bottom, item.left, item.top);
    for (int y = item.top + inset; y < item.bottom - inset; ++y)
        for (int x = item.left + inset; x < item.right - inset; ++x)
            if (match(GetPixel(window, x, y))) {
                box.left = std::min<int>(box.left, x);
                box.top = std::min<int>(box.top, y);
                box.right = std::max<int>(box.right, x + 1);
                box.bottom = std::max<int>(box.bottom, y + 1);
            }
    ReleaseDC(bar.Handle(), window);
    return box;
}

// The dark (text) pixels of a bar item.
TRect InkOf(TMenuBar2000& bar, const TRect& item)
{
    // Dark means the three channels add up to under 200. Black text gives 0, while light
    // backgrounds sum far higher. The 2-pixel inset leaves out the item's edge.
    return BoxOf(bar, item, 2, [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 200; });
}

}  // namespace

TEST_F(MenuBar, AVerticalBarTurnsItsCaptions)
{
    Edit->SetCaption("Wide caption");
    Bar->SetAlign(alNone);
    Bar->Rebuild(true);
    // Flat, the caption's ink is more than twice as wide as it is high. After turning, it must be
    // more than twice as high as it is wide.
    const TRect flat = InkOf(*Bar, Bar->ItemRects()[1].Rect);
    ASSERT_GT(flat.Width(), 0);
    EXPECT_GT(flat.Width(), 2 * flat.Height());

    Bar->Orientation = 1;
    Bar->Rebuild(true);
    const TRect turned = InkOf(*Bar, Bar->ItemRects()[1].Rect);
    ASSERT_GT(turned.Height(), 0);
    EXPECT_GT(turned.Height(), 2 * turned.Width());
}

TEST_F(MenuBar, AVerticalBarDrawsGlyphsTurnedAboveTheirCaptions)
{
    // A glyph whose top four rows are red and the rest blue, so that its turn shows.
    TImageList images(nullptr, 16, 16);
    std::vector<uint32_t> glyph(16 * 16, 0xFF0000FF);
    // The first 4 rows, 64 pixels, get the value that reads back as red, and the rest the one that
    // reads back as blue.
    std::fill(glyph.begin(), glyph.begin() + 4 * 16, 0xFFFF0000);
    images.AddStrip(16, 16, glyph.data());
    Menu->Images = &images;
    Edit->ImageIndex = 0;
    Edit->SetCaption("Wide caption");
    Bar->SetAlign(alNone);
    const struct {
        bool Vertical;
        TRect Red;  // within the glyph's 16 x 16 box
    } cases[] = {
        {false, {0, 0, 16, 4}},   // flat: the red rows on top
        {true, {12, 0, 16, 16}},  // turned a quarter clockwise: the red rows at the right
    };
    for (const auto& c : cases) {
        Bar->Orientation = c.Vertical ? 1 : 0;
        Bar->Rebuild(true);
        const TRect item = Bar->ItemRects()[1].Rect;
        const TRect red = BoxOf(*Bar, item, 0, [](COLORREF c) { return c == RGB(255, 0, 0); });
        const TRect blue = BoxOf(*Bar, item, 0, [](COLORREF c) { return c == RGB(0, 0, 255); });
        // Together the red and blue boxes make up the glyph, which must be 16 x 16 however it is
        // turned.
        const TRect box(std::min(red.left, blue.left), std::min(red.top, blue.top), std::max(red.right, blue.right),
                        std::max(red.bottom, blue.bottom));
        ASSERT_EQ(TSize(16, 16), TSize(box.Width(), box.Height())) << c.Vertical;
        // The red box is measured from the glyph's own corner: rows 0 to 4 when flat, columns 12
        // to 16 when turned.
        EXPECT_EQ(c.Red, TRect(red.left - box.left, red.top - box.top, red.right - box.left, red.bottom - box.top))
            << c.Vertical;
        // 4 pixels in from the item's start, centred across it; the caption follows it.
        const TRect ink = InkOf(*Bar, item);
        if (c.Vertical) {
            EXPECT_EQ(item.top + 4, box.top);
            EXPECT_NEAR((item.Width() - 16) / 2, box.left - item.left, 1);
            EXPECT_GE(ink.top, box.bottom);
            EXPECT_GT(ink.Height(), 2 * ink.Width());
        } else {
            EXPECT_EQ(item.left + 4, box.left);
            EXPECT_NEAR((item.Height() - 16) / 2, box.top - item.top, 1);
            EXPECT_GE(ink.left, box.right);
        }
    }
    // The menu lets go of the local image list before it goes out of scope.
    Menu->Images = nullptr;
}

TEST_F(MenuBar, TheEndOfAnItemDragRefreshesTheBar)
{
    TMenuDragState& drag = MenuDragState();
    drag.Dragged = Help;
    SetDropTarget(File);
    // Moving Help onto File rebuilds the bar without an explicit Rebuild, so Help comes first and
    // File second.
    MoveMenuItem(true);
    ASSERT_EQ(3u, Bar->ItemRects().size());
    EXPECT_EQ(Help, Bar->ItemRects()[0].Item);
    EXPECT_EQ(File, Bar->ItemRects()[1].Item);
}

namespace {

// The tool regions of the bar's tip window, in the order they were added.
std::vector<std::pair<TRect, std::string>> ToolRegions(TMenuBar2000& bar)
{
    std::vector<std::pair<TRect, std::string>> regions;
    // A bar without a tip window gives no regions.
    if (!bar.ToolTip())
        return regions;
    const HWND tip = bar.ToolTip()->Handle();
    const int count = static_cast<int>(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0));
    for (int k = 0; k < count; ++k) {
        char text[80] = {};
        TOOLINFOA info{};
        // The version-1 structure size is used, and the 80-character buffer receives each tool's
        // text. A tool is added only when enumeration succeeds.
        info.cbSize = TTTOOLINFOA_V1_SIZE;
        info.lpszText = text;
        if (SendMessageA(tip, TTM_ENUMTOOLSA, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&info)))
            regions.emplace_back(TRect(info.rect), text);
    }
    return regions;
}

}  // namespace

TEST_F(MenuBar, GlyphsMeasureAndHintsBecomeToolRegions)
{
    TImageList images(nullptr, 16, 16);
    const std::vector<uint32_t> strip(16 * 16, 0xFF102030);
    images.AddStrip(16, 16, strip.data());
    Menu->Images = &images;
    File->Caption = "";
    File->ImageIndex = 0;
    File->Hint = "Files";
    Help->Hint = "About";
    // A glyph without a caption: 16 - 6 wide, 16 - 3 high.
    EXPECT_EQ(TSize(10, 13), Bar->MeasureItem(File));
    // The image list gives File a 16 x 16 glyph. An item with neither an image nor a bitmap gets
    // (0, 0).
    EXPECT_EQ(TSize(16, 16), Bar->GetGlyphSize(File));
    TMenuItem2000 plain(nullptr);
    plain.Caption = "Plain words";
    EXPECT_EQ(TSize(0, 0), Bar->GetGlyphSize(&plain));

    Bar->Rebuild(true);
    EXPECT_EQ(nullptr, Bar->ToolTip());  // the menu shows no hints
    Menu->SetShowHint(true);
    Bar->Rebuild(true);
    // An item without a hint of its own shows the one the standard-command table has for it.
    const auto regions = ToolRegions(*Bar);
    ASSERT_EQ(3u, regions.size());
    // File measures 10 x 13, so its region is 10 + 12 wide and 13 + 5 high, which gives (0, 0, 22,
    // 18). Edit's region begins at 22.
    EXPECT_EQ(TRect(0, 0, 22, 18), regions[0].first);
    EXPECT_EQ("Files", regions[0].second);
    const TSize edit = Bar->MeasureItem(Edit), help = Bar->MeasureItem(Help);
    EXPECT_EQ(TRect(22, 0, 22 + edit.cx + 12, edit.cy + 5), regions[1].first);
    EXPECT_EQ("Edits the selection", regions[1].second);
    EXPECT_EQ(TRect(22 + edit.cx + 12, 0, 22 + edit.cx + 12 + help.cx + 12, help.cy + 5), regions[2].first);
    EXPECT_EQ("About", regions[2].second);
    Menu->Images = nullptr;
}

namespace {

COLORREF BarPixel(TMenuBar2000& bar, int x, int y)
{
    // Finishes pending painting before reading, as BoxOf does.
    UpdateWindow(bar.Handle());
    const HDC dc = GetDC(bar.Handle());
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(bar.Handle(), dc);
    return c;
}

bool Has(TMenuBar2000& bar, const TRect& item, COLORREF color)
{
    // True when any pixel in the item exactly matches the colour.
    return BoxOf(bar, item, 0, [color](COLORREF c) { return c == color; }).Width() > 0;
}

}  // namespace

TEST_F(MenuBar, ItemsTakeTheSkinsColoursAndTheFlatLookHighlightsOnlyItsItem)
{
    using C = T_AM2000_Colors;
    const COLORREF menu = RGB(0, 160, 0), text = RGB(128, 0, 128), high = RGB(255, 0, 0), highText = RGB(0, 0, 255);
    // SetCtl3D(false) selects the flat look. The skin colours set next apply after the rebuild.
    Menu->SetCtl3D(false);
    auto& colors = Menu->Options().Colors();
    colors.Set(C::Menu, menu);
    colors.Set(C::MenuText, text);
    colors.Set(C::Highlight, high);
    colors.Set(C::HighlightText, highText);
    Bar->Rebuild(true);
    const auto rect = [this](int k) { return Bar->ItemRects()[static_cast<size_t>(k)].Rect; };
    for (int k = 0; k < 3; ++k) {
        // Every item shows the menu colour just inside its corner and its text in the text colour,
        // with no highlight anywhere.
        EXPECT_EQ(menu, BarPixel(*Bar, rect(k).left + 1, rect(k).top + 1)) << k;
        EXPECT_TRUE(Has(*Bar, rect(k), text)) << k;
        EXPECT_FALSE(Has(*Bar, rect(k), high)) << k;
    }

    Send(WM_MOUSEMOVE, 1);
    ASSERT_EQ(1, Bar->ItemState());
    // The hot item takes the highlight and the highlight text colour. Its neighbours keep the idle
    // look.
    EXPECT_EQ(high, BarPixel(*Bar, rect(1).left + 1, rect(1).top + 1));
    EXPECT_TRUE(Has(*Bar, rect(1), highText));
    EXPECT_FALSE(Has(*Bar, rect(1), text));
    for (int k : {0, 2}) {  // the neighbours keep their look
        EXPECT_EQ(menu, BarPixel(*Bar, rect(k).left + 1, rect(k).top + 1)) << k;
        EXPECT_FALSE(Has(*Bar, rect(k), high)) << k;
    }

    // A highlight of no colour leaves the item on the menu colour, its text still highlighted.
    colors.Set(C::Highlight, clNone);
    Bar->Rebuild(true);
    // After the rebuild the hot item is drawn again, so it picks up the highlight set to clNone.
    Bar->RedrawHotItem();
    EXPECT_FALSE(Has(*Bar, rect(1), high));
    EXPECT_TRUE(Has(*Bar, rect(1), highText));
}

// A skin's item pictures: the flat look's hot item lies on the highlight picture, its pushed
// state on the pressed one; an idle item last hit is framed.
TEST_F(MenuBar, HotItemsShowTheSkinsPicturesAndTheLastHitItemIsFramed)
{
    const COLORREF high = RGB(200, 30, 30), pressed = RGB(30, 200, 30), black = RGB(0, 0, 0);
    // Each row is six pixels in blue, green, red byte order. The negative height makes the bitmap
    // top-down, and the bytes return as a string for the skin.
    const auto solid = [](COLORREF c) {  // a 6 x 6 picture of one colour, as a stored bitmap file
        std::vector<uint8_t> row;
        for (int x = 0; x < 6; ++x)
            row.insert(row.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
        const std::vector<uint8_t> file = pvltest::BitmapFile(6, -6, 24, {}, std::vector<std::vector<uint8_t>>(6, row));
        return std::string(file.begin(), file.end());
    };
    Menu->SetCtl3D(false);
    T_AM2000_Skin& skin = Menu->Options().Skin();
    skin.Set(T_AM2000_Skin::ItemBackgroundHighlight, solid(high));
    skin.Set(T_AM2000_Skin::ItemBackgroundPressed, solid(pressed));
    skin.SetItemCornerWidth(2);
    skin.SetItemCornerHeight(2);
    Bar->UpdateBar();
    const auto rect = [this](int k) { return Bar->ItemRects()[static_cast<size_t>(k)].Rect; };
    const auto centre = [&](int k) {
        const TRect r = rect(k);
        // Sampled at the item's horizontal centre, 2 pixels below its top.
        return BarPixel(*Bar, (r.left + r.right) / 2, r.top + 2);
    };
    EXPECT_NE(high, centre(1));
    Send(WM_MOUSEMOVE, 1);
    ASSERT_EQ(1, Bar->ItemState());
    EXPECT_EQ(high, centre(1));
    EXPECT_NE(high, centre(0));
    Bar->PushHotItem(false);
    ASSERT_EQ(2, Bar->ItemState());
    // Pushing the hot item shows the pressed picture. CloseItem then brings the bar back to idle.
    EXPECT_EQ(pressed, centre(1));
    Bar->CloseItem();
    ASSERT_EQ(0, Bar->ItemState());

    SetLastHitItem(Help);
    Bar->Invalidate();
    const TRect help = rect(2);
    const int mid = (help.top + help.bottom) / 2;
    // The last-hit Help item gets black in its two leftmost and two rightmost columns at mid
    // height. Item 0's left edge stays unframed.
    for (int x : {help.left, help.left + 1, help.right - 2, help.right - 1})
        EXPECT_EQ(black, BarPixel(*Bar, x, mid)) << x;
    EXPECT_NE(black, BarPixel(*Bar, rect(0).left, mid));
    SetLastHitItem(nullptr);
}

TEST_F(MenuBar, BarModeMarksTheHotItemUnlessItWasLastHit)
{
    // The keys reach the bar through an active application: the form is shown to it anew.
    Form->Hide();
    ASSERT_TRUE(PumpUntil([this] { return !App.Active(); }));
    Form->Show();
    SetForegroundWindow(Form->Handle());
    ASSERT_TRUE(PumpUntil([this] { return App.Active(); })) << "the test form never became active";
    Press(VK_F10);
    // F10 goes down then up, which puts the bar in state 3 with File hot. Right then moves the hot
    // item to Edit.
    Press(VK_F10, true);
    ASSERT_TRUE(PumpUntil([this] { return Bar->ItemState() == 3; })) << "F10 never reached the bar";
    ASSERT_EQ(File, Bar->HotItem());
    Tap(VK_RIGHT);
    ASSERT_TRUE(PumpUntil([this] { return Bar->HotItem() == Edit; })) << "Right never reached the bar";
    UpdateWindow(Bar->Handle());
    const TRect r = Bar->HotRect();
    const int mid = (r.top + r.bottom) / 2;
    const COLORREF black = RGB(0, 0, 0);
    // The last-hit item is framed instead: two black rings inside its rectangle, no mark outside.
    struct TCase {
        const TObject* LastHit;
        bool Marked, Framed;
    } const cases[] = {{nullptr, true, false}, {Edit, false, true}, {File, true, false}};
    for (const TCase& c : cases) {
        SetLastHitItem(c.LastHit);
        Bar->RedrawHotItem();
        // Both looks blacken the hot rectangle's first two columns. Only the mark reaches 2 pixels
        // outside it, and only the frame its right side. Column 3 stays clear in every case.
        EXPECT_EQ(c.Marked || c.Framed, BarPixel(*Bar, r.left, mid) == black) << (&c - cases);
        EXPECT_EQ(c.Marked || c.Framed, BarPixel(*Bar, r.left + 1, mid) == black) << (&c - cases);
        EXPECT_EQ(c.Marked, BarPixel(*Bar, r.left - 2, r.top) == black) << (&c - cases);
        EXPECT_EQ(c.Framed, BarPixel(*Bar, r.right - 2, mid) == black) << (&c - cases);
        EXPECT_NE(black, BarPixel(*Bar, r.left + 3, mid)) << (&c - cases);
    }
    SetLastHitItem(nullptr);
}

TEST_F(MenuBar, GlyphsStandAtTheReadingStartAndTheirOwnBitmapsDrawDisabled)
{
    // A 16 x 16 bitmap of the item's own: red over a white bottom row, which the bottom-left
    // pixel makes the transparent colour.
    std::vector<uint32_t> pixels(16 * 16, 0xFFFF0000);
    // The bottom row is made white, so the drawn red glyph is 16 x 15.
    std::fill(pixels.end() - 16, pixels.end(), 0xFFFFFFFF);
    TBitmap picture;
    picture.SetPixels(16, 16, pixels.data());
    Edit->SetBitmap(picture);
    Edit->SetCaption("Wide caption");
    Bar->SetAlign(alNone);
    const auto isRed = [](COLORREF c) { return c == RGB(255, 0, 0); };
    for (const TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
        Menu->BiDiMode = mode;
        Bar->Rebuild(true);
        const TRect item = Bar->ItemRects()[1].Rect;
        EXPECT_EQ(TSize(16, 16), Bar->GetGlyphSize(Edit));
        const TRect glyph = BoxOf(*Bar, item, 0, isRed);
        ASSERT_EQ(TSize(16, 15), TSize(glyph.Width(), glyph.Height())) << mode;
        // Left to right, the glyph starts 4 pixels into the item. Right to left, it ends 2 pixels
        // before the item's right edge. In both, the caption follows the glyph in reading order.
        EXPECT_EQ(mode == bdLeftToRight ? item.left + 4 : item.right - 16 - 2, glyph.left) << mode;
        const TRect ink = InkOf(*Bar, item);
        if (mode == bdLeftToRight)
            EXPECT_GE(ink.left, glyph.right);
        else
            EXPECT_LE(ink.right, glyph.left);
    }
    // Disabled, the picture shows only its shape in the disabled colours.
    Menu->BiDiMode = bdLeftToRight;
    Edit->Enabled = false;
    Bar->Rebuild(true);
    // Disabled, the bitmap keeps none of its red, so the box of red pixels has no positive width.
    EXPECT_LE(BoxOf(*Bar, Bar->ItemRects()[1].Rect, 0, isRed).Width(), 0);
}
