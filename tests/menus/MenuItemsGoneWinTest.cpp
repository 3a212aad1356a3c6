// What an open menu does when what it shows goes away under it: items deleted or cleared while
// their submenu is open, rows of a scrolled menu taken away, a bar's status bar freed.
#include "framework/ListView.h"
#include "menus/MenuBar2000.h"
#include "menus/MenuHooks.h"
#include "menus/MenuUtils.h"
#include "menus/PopupMenu2000Form.h"
#include "tests/support/WineGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <vector>

using pvltest::PumpUntil;

namespace {

void Pump(int ms)
{
    PumpUntil([] { return false; }, static_cast<DWORD>(ms));
}

// Memory spoiled as it is freed: whatever reads the object afterwards fails at once (its virtual
// table is gone) instead of by chance.
template <class T>
class TSpoiled : public T {
public:
    using T::T;
    static void* operator new(std::size_t size)
    {
        if (void* p = std::malloc(size))
            return p;
        throw std::bad_alloc();
    }
    static void operator delete(void* p, std::size_t size)
    {
        std::memset(p, 0xDD, size);
        std::free(p);
    }
};

// A skinned item that says whether it still lives.
class TProbeItem : public TSpoiled<TMenuItem2000> {
public:
    explicit TProbeItem(TComponent* owner) : TSpoiled<TMenuItem2000>(owner) { Live().insert(this); }
    ~TProbeItem() override { Live().erase(this); }
    static std::set<const void*>& Live()
    {
        static std::set<const void*> live;
        return live;
    }
};

// Play/Pause, Audio Tracks (Track 1, Track 2, Languages (English, German)), Exit: the video
// popup's submenu that the player clears when the next file opens.
class MenuItemsGone : public ::testing::Test {
protected:
    void SetUp() override
    {
        MenuUnitStart();
        UseMenuWindows();
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
        Build();
    }
    void TearDown() override
    {
        Free();
        SetPopupWindowFactory(nullptr);
    }
    void Build()
    {
        Form = new TForm(nullptr);
        Form->SetBounds(20, 20, 200, 100);
        Form->Show();
        Menu = NewComponent<TPopupMenu2000>(Form);
        Menu->Options().SetAnimation(anNone);
        Add(Menu->Items(), "Play/Pause");
        Tracks = Add(Menu->Items(), "Audio Tracks");
        Add(Tracks, "Track 1");
        Add(Tracks, "Track 2");
        Languages = Add(Tracks, "Languages");
        Add(Languages, "English");
        Add(Languages, "German");
        Add(Menu->Items(), "Exit");
    }
    void Free()
    {
        CloseMenus();
        delete Form;
        Form = nullptr;
    }
    TMenuItem2000* Add(TMenuItem* parent, const std::string& caption)
    {
        auto* item = NewComponent<TProbeItem>(Menu);
        item->Caption = caption;
        parent->Add(item);
        return item;
    }
    TPopupMenu2000Form& Window() { return dynamic_cast<TPopupMenu2000Form&>(Menu->GetPopupForm()); }
    // Opens the menu and, from the keyboard, the submenu of each row in turn.
    void OpenDown(const std::vector<int>& rows)
    {
        Menu->ShowPopup(100, 100);
        ASSERT_TRUE(PumpUntil([this] { return Menu->IsShowing(); }, 2000));
        TPopupMenu2000Form* w = &Window();
        for (int row : rows) {
            SendMessageA(w->HandleOrNull(), WM_AM2000_SELECTROW, static_cast<WPARAM>(row), 0);
            w->OpenSubmenu(true);
            ASSERT_TRUE(PumpUntil([w] { return w->ChildWindow() && w->ChildWindow()->IsShowing(); }, 2000));
            w = w->ChildWindow();
        }
    }
    bool Alive(const TMenuItem* item) const { return item == Menu->Items() || TProbeItem::Live().count(item) > 0; }
    // Every window of the open chain roots at and shows live items only (pointers compared).
    void ExpectOnlyLiveItems()
    {
        for (TPopupMenu2000Form* w = &Window(); w; w = w->ChildWindow()) {
            EXPECT_TRUE(!w->Root() || Alive(w->Root()));
            for (int row = 0; row < w->RowCount(); ++row)
                EXPECT_TRUE(!w->ItemAtRow(row) || Alive(w->ItemAtRow(row))) << "row " << row;
        }
    }
    // The open windows' row counts, top first.
    std::vector<int> ShownRows()
    {
        std::vector<int> rows;
        for (TPopupMenu2000Form* w = &Window(); w && w->IsShowing(); w = w->ChildWindow())
            rows.push_back(w->RowCount());
        return rows;
    }
    TForm* Form = nullptr;
    TPopupMenu2000* Menu = nullptr;
    TMenuItem2000 *Tracks = nullptr, *Languages = nullptr;
};

}  // namespace

TEST_F(MenuItemsGone, AnOpenSubmenuNeverShowsFreedItems)
{
    const struct {
        const char* Name;
        std::vector<int> Open;
        std::function<void()> Act;
        std::vector<int> RowsAfter;  // the open windows' rows, top first
    } cases[] = {
        {"the open submenu's item is cleared", {1}, [this] { Tracks->Clear(); }, {3}},
        {"a row of the open submenu is deleted", {1}, [this] { Tracks->Delete(0); }, {3, 2}},
        {"a row of the open submenu is freed", {1}, [this] { delete Tracks->Items(1); }, {3, 2}},
        {"the open submenu's item is deleted", {1}, [this] { Menu->Items()->Delete(1); }, {2}},
        {"the open submenu's item is freed", {1}, [this] { delete Tracks; }, {2}},
        {"a row is added to the open submenu", {1}, [this] { Add(Tracks, "Track 3"); }, {3, 4}},
        {"a deeper open submenu's item is cleared", {1, 2}, [this] { Languages->Clear(); }, {3, 3}},
        {"the item above two open submenus is cleared", {1, 2}, [this] { Tracks->Clear(); }, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (&c != cases) {
            Free();
            Build();
        }
        OpenDown(c.Open);
        c.Act();
        Pump(30);
        ExpectOnlyLiveItems();
        EXPECT_EQ(ShownRows(), c.RowsAfter);
        EXPECT_TRUE(Menu->IsShowing());
    }
}

TEST_F(MenuItemsGone, AScrolledMenuThatLostRowsScrollsBackOverThem)
{
    Menu->Items()->Clear();
    for (int i = 0; i < 100; ++i)
        Add(Menu->Items(), "Item " + std::to_string(i));
    Menu->Options().SetDraggable(true);  // the tear-off bar reads the first shown row too
    Menu->ShowPopup(100, 50);
    ASSERT_TRUE(PumpUntil([this] { return Menu->IsShowing(); }, 2000));
    const HWND wnd = Window().HandleOrNull();
    ASSERT_TRUE(Window().State(TPopupMenu2000Form::wsScroll));
    SendMessageA(wnd, WM_AM2000_SELECTROW, 99, 0);
    ASSERT_GT(Window().FirstShownRow(), 40);
    RECT window{};
    GetWindowRect(wnd, &window);
    for (int left : {60, 3, 0}) {
        SCOPED_TRACE(left);
        while (Menu->Items()->Count() > left)
            Menu->Items()->Delete(Menu->Items()->Count() - 1);
        Pump(20);
        ASSERT_EQ(Window().RowCount(), left);
        EXPECT_LE(Window().FirstShownRow(), std::max(left - 1, 0));
        if (left == 0)
            continue;
        // The last row is shown at the bottom, or every row from the top when all fit.
        GetWindowRect(wnd, &window);
        RECT first{}, last{};
        ASSERT_EQ(SendMessageA(wnd, WM_AM2000_ROWRECT, static_cast<WPARAM>(Window().FirstShownRow()),
                               reinterpret_cast<LPARAM>(&first)),
                  1);
        ASSERT_EQ(SendMessageA(wnd, WM_AM2000_ROWRECT, static_cast<WPARAM>(left - 1), reinterpret_cast<LPARAM>(&last)), 1);
        EXPECT_GE(first.top, window.top);
        EXPECT_LE(last.bottom, window.bottom);
        EXPECT_GT(last.bottom, window.bottom - 2 * (last.bottom - last.top) - 40) << "rows end well above the bottom";
        if (left == 3) {
            EXPECT_EQ(Window().FirstShownRow(), 0);
        }
    }
}

TEST_F(MenuItemsGone, ABarsStatusBarIsForgottenWhenTheStatusBarIsFreed)
{
    auto* bar = NewComponent<TMenuBar2000>(Form);
    bar->SetParent(Form);
    bar->SetMenu(Menu);
    auto* status = NewComponent<TSpoiled<TStatusBar>>(Form);
    status->SetParent(Form);
    status->SetPanelWidths({-1});
    Menu->StatusBar = status;
    SetCurrentPopupMenu(nullptr);  // the hint goes to the first bar's status bar: its source's
    ShowMenuHint("Plays the file");
    EXPECT_EQ(status->PanelText(0), "Plays the file");
    delete status;
    TComponent* shown = Form;
    int index = 1;
    bar->GetStatusBar(shown, index);
    EXPECT_EQ(shown, nullptr);
    ShowMenuHint("Stops");  // nothing to show it in
}

TEST_F(MenuItemsGone, ItemsHearThatTheirMenusWentWhoeverOwnsThem)
{
    // An item made by AddNew (owned by its parent item) and a copy of it (owned by the menu)
    // link an attached menu and a context menu of the form's, which go first.
    auto* attached = NewComponent<TSpoiled<TPopupMenu2000>>(Form);
    attached->Items()->AddNew("Inside");
    auto* context = NewComponent<TSpoiled<TPopupMenu2000>>(Form);
    TMenuItem2000* made = Menu->Items()->AddNew("Attached");
    made->SetAttachMenu(attached);
    made->SetPopupMenu(context);
    auto* copy = NewComponent<TMenuItem2000>(Menu);
    copy->Assign(*made);
    Menu->Items()->Add(copy);
    EXPECT_EQ(copy->AttachMenu(), attached);
    EXPECT_EQ(copy->PopupMenu(), context);
    EXPECT_EQ(attached->AttachedTo, copy);
    delete attached;
    delete context;
    for (TMenuItem2000* item : {made, copy}) {
        EXPECT_EQ(item->AttachMenu(), nullptr) << item->MenuIndex();
        EXPECT_EQ(item->PopupMenu(), nullptr) << item->MenuIndex();
    }
    ASSERT_EQ(made->AttachMenu(), nullptr);
    ASSERT_EQ(copy->AttachMenu(), nullptr);
    // Their rows open nothing.
    Menu->ShowPopup(100, 100);
    ASSERT_TRUE(PumpUntil([this] { return Menu->IsShowing(); }, 2000));
    for (int row : {3, 4}) {
        SendMessageA(Window().HandleOrNull(), WM_AM2000_SELECTROW, static_cast<WPARAM>(row), 0);
        Window().OpenSubmenu(true);
        Pump(20);
        EXPECT_FALSE(Window().ChildWindow() && Window().ChildWindow()->IsShowing()) << row;
    }
}
