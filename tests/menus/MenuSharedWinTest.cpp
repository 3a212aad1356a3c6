// The family's shared routines that need the platform: the menu font, copying a menu's shared
// properties, shortcut dispatch through items that rebuild themselves, the selection fade's
// own window and the get-message hook's stop branches.
#include "framework/Forms.h"
#include "menus/DragWindow.h"
#include "menus/MainMenu2000.h"
#include "menus/MenuHooks.h"
#include "menus/MenuUtils.h"
#include "menus/PopupMenu2000Form.h"
#include "menus/ThemeSupport.h"
#include "tests/menus/InputParts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(MenuShared, TheMenuFontFallsBackToTheSystemFontWithoutAHeight)
{
    LOGFONTA none{};
    EXPECT_EQ(MenuFontFrom(none), GetStockObject(SYSTEM_FONT));
    LOGFONTA tahoma{};
    tahoma.lfHeight = -13;
    strcpy(tahoma.lfFaceName, "Tahoma");
    const HFONT made = MenuFontFrom(tahoma);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, GetStockObject(SYSTEM_FONT));
    LOGFONTA back{};
    GetObjectA(made, sizeof back, &back);
    EXPECT_EQ(back.lfHeight, -13);
    DeleteObject(made);

    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    const HFONT menu = MenuFont();
    GetObjectA(menu, sizeof back, &back);
    EXPECT_EQ(back.lfHeight, metrics.lfMenuFont.lfHeight);
    EXPECT_STREQ(back.lfFaceName, metrics.lfMenuFont.lfFaceName);
    DeleteObject(menu);
}

TEST(MenuShared, TheOptionalEntryPointsAreBoundByNameFromTheirLibraries)
{
    MenuUnitStart();
    const TMenuEntryPoints& e = MenuEntryPoints();
    const HMODULE user = GetModuleHandleA("user32.dll"), oleacc = GetModuleHandleA("oleacc.dll");
    ASSERT_NE(nullptr, oleacc);  // loaded by the binding itself
    const struct {
        const void* Bound;
        HMODULE Library;
        const char* Name;
    } cases[] = {
        {reinterpret_cast<const void*>(e.SetLayeredWindowAttributes), user, "SetLayeredWindowAttributes"},
        {reinterpret_cast<const void*>(e.UpdateLayeredWindow), user, "UpdateLayeredWindow"},
        {reinterpret_cast<const void*>(e.NotifyWinEvent), user, "NotifyWinEvent"},
        {reinterpret_cast<const void*>(e.LresultFromObject), oleacc, "LresultFromObject"},
        {reinterpret_cast<const void*>(e.ObjectFromLresult), oleacc, "ObjectFromLresult"},
        {reinterpret_cast<const void*>(e.CreateStdAccessibleObject), oleacc, "CreateStdAccessibleObject"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(nullptr, c.Bound) << c.Name;
        EXPECT_EQ(reinterpret_cast<const void*>(GetProcAddress(c.Library, c.Name)), c.Bound) << c.Name;
    }
}

// Every menu gives every field, the class library's menus as much as the family's; the family's
// look reads the image list that arrived.
TEST(MenuShared, CopyMenuPropertiesCarriesEveryFieldBetweenAnyMenus)
{
    TComponent owner;
    auto* images = NewComponent<TComponent>(&owner);
    TMenu* const menus[] = {NewComponent<TPopupMenu2000>(&owner), NewComponent<TMainMenu2000>(&owner),
                            NewComponent<TPopupMenu>(&owner), NewComponent<TMainMenu>(&owner)};
    TMenu& first = *menus[0];
    first.AutoHotkeys = maManual;
    first.AutoLineReduction = maParent;
    first.Images = images;
    first.BiDiMode = bdRightToLeft;
    first.OwnerDraw = true;
    first.ParentBiDiMode = false;
    first.Window = reinterpret_cast<HWND>(0x1234);
    // Around the ring: popup, main, plain popup, plain main, and back to a fresh popup.
    auto* last = NewComponent<TPopupMenu2000>(&owner);
    for (size_t k = 1; k <= 4; ++k) {
        TMenu& to = k < 4 ? *menus[k] : *last;
        CopyMenuProperties(*menus[k - 1], to);
        SCOPED_TRACE(k);
        EXPECT_EQ(to.AutoHotkeys, maManual);
        EXPECT_EQ(to.AutoLineReduction, maParent);
        EXPECT_EQ(to.Images, images);
        EXPECT_EQ(to.BiDiMode, bdRightToLeft);
        EXPECT_TRUE(to.OwnerDraw);
        EXPECT_FALSE(to.ParentBiDiMode);
        EXPECT_EQ(to.Window, reinterpret_cast<HWND>(0x1234));
    }
    EXPECT_EQ(static_cast<T_AM2000_MenuLook&>(*last).Images, images);
    EXPECT_EQ(static_cast<T_AM2000_MenuLook&>(static_cast<TMainMenu2000&>(*menus[1])).Images, images);
    for (TMenu* menu : {menus[0], menus[1], menus[2], menus[3], static_cast<TMenu*>(last)})
        menu->Window = nullptr;
}

// A parent whose click builds its items anew (a list filled as it opens): the shortcut's item is
// looked for again and the new one runs, its action brought up to date first.
TEST(MenuShared, AShortcutFindsItsItemAgainWhenAParentRebuildsItsItems)
{
    TComponent owner;
    auto* menu = NewComponent<TPopupMenu2000>(&owner);
    auto* recent = NewComponent<TMenuItem2000>(&owner);
    recent->Caption = "Recent";
    menu->Items()->Add(recent);
    std::vector<std::string> log;
    auto* action = NewComponent<TBasicAction>(&owner);
    action->OnUpdate = [&](TObject*) { log.push_back("update"); };
    action->OnExecute = [&](TObject*) { log.push_back("run"); };
    auto* stale = NewComponent<TMenuItem2000>(&owner);
    stale->Caption = "Last file";
    stale->SetShortCut("Ctrl+L");
    stale->OnClick = [&](TObject*) { log.push_back("stale"); };
    recent->Add(stale);
    bool filled = false;
    recent->OnClick = [&](TObject*) {
        if (filled)
            return;
        filled = true;
        log.push_back("fill");
        recent->Remove(stale);  // kept by its owner, no longer in the menu
        auto* fresh = NewComponent<TMenuItem2000>(&owner);
        fresh->Caption = "Last file";
        fresh->SetShortCut("Ctrl+L");
        fresh->SetAction(action);
        recent->Add(fresh);
    };
    EXPECT_TRUE(DispatchShortCut(ShortCut('L', scCtrl), menu->Items()));
    EXPECT_EQ(log, (std::vector<std::string>{"fill", "update", "run"}));
}

// CloseThemeData is bound by name on first use: without the library the close reports 6,
// without the entry point 190; with it, the theme library's own answer.
TEST(MenuShared, ClosingAThemeHandleReportsAMissingLibraryOrEntryPoint)
{
    SetThemeLibraryForTest(nullptr);
    EXPECT_EQ(CloseThemeHandle(nullptr), 6);
    SetThemeLibraryForTest(GetModuleHandleA("kernel32.dll"));
    EXPECT_EQ(CloseThemeHandle(nullptr), 190);
    const HMODULE uxtheme = LoadLibraryA("uxtheme.dll");
    if (uxtheme) {
        SetThemeLibraryForTest(uxtheme);
        const long closed = CloseThemeHandle(nullptr);
        EXPECT_NE(closed, 6);
        EXPECT_NE(closed, 190);
    }
    RestoreThemeLibrary();
    if (uxtheme)
        FreeLibrary(uxtheme);
    for (int slot = 0; slot < ThemeHandleCount; ++slot)
        EXPECT_EQ(ThemeHandle(slot), nullptr);
}

namespace {
HHOOK EarlierHook = nullptr;
std::vector<UINT> EarlierSaw;
LRESULT CALLBACK EarlierGetMessage(int code, WPARAM wParam, LPARAM lParam)
{
    const UINT msg = reinterpret_cast<MSG*>(lParam)->message;
    if (code >= 0 && wParam == PM_REMOVE && (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP))
        EarlierSaw.push_back(msg);
    return CallNextHookEx(EarlierHook, code, wParam, lParam);
}

class MenuSharedLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        MenuUnitStart();
        UseMenuWindows();
        SetMenuSoundPlayer([](const std::string&) {});
        Form = App.CreateForm<TForm>();
        Form->SetBounds(100, 100, 400, 300);
        Form->Show();
        SetForegroundWindow(Form->Handle());
        ASSERT_TRUE(PumpUntil([this] { return App.Active(); })) << "the test form never became active";
        Menu = NewComponent<TPopupMenu2000>(Form);
        Menu->SystemSelectionFade = false;
        Menu->Options().SetAnimation(anNone);
        for (const char* caption : {"Play", "Stop", "Pause"})
            Menu->Items()->AddNew(caption);
    }
    void TearDown() override
    {
        CloseMenus();
        PumpMenuMessages();
        SetMenuFadeObserver(nullptr);
        SetMenuSoundPlayer(nullptr);
        SetPopupWindowFactory(nullptr);
    }
    TPopupMenu2000Form& Window() { return dynamic_cast<TPopupMenu2000Form&>(Menu->GetPopupForm()); }
    void Open(int x, int y)
    {
        MoveTo(x - 40, y - 40);
        Menu->ShowPopup(x, y);
        ASSERT_TRUE(PumpUntil([this] { return Menu->IsShowing(); }));
        PumpUntil([this] { return !Window().State(TPopupMenu2000Form::wsAnimating); }, 1000);
    }

    TApplication App;
    TForm* Form = nullptr;
    TPopupMenu2000* Menu = nullptr;
};
}  // namespace

TEST_F(MenuSharedLive, NoDragIsActiveWhileAChosenRowFades)
{
    Menu->Options().SetAnimation(anAlpha);  // an alpha kind fades its chosen row
    std::vector<bool> dragging;
    SetMenuFadeObserver([&](HWND) { dragging.push_back(IsDragActive()); });
    Open(200, 200);
    const RECT row = Window().RowRect(1);
    MoveTo((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    ASSERT_TRUE(PumpUntil([this] { return Window().Selection() == 1; }));
    ClickHere();
    ASSERT_TRUE(PumpUntil([this] { return !Menu->IsShowing(); }));
    ASSERT_FALSE(dragging.empty()) << "no fade ran";
    EXPECT_EQ(std::count(dragging.begin(), dragging.end(), true), 0);
    EXPECT_EQ(CurrentDragWindow(), nullptr);
}

// A press the menus keep (over a menu) stops at the family's hook: hooks set before it never
// see it. A press elsewhere closes the menu and goes on to them.
TEST_F(MenuSharedLive, APressOverAMenuStopsAtTheHookAndAPressElsewhereGoesOn)
{
    // Hooks run newest first: the test's hook is set before the family's, so it comes after it.
    const int refs = MenuHookCount();
    for (int k = 0; k < refs; ++k)
        RemoveMenuHooks();
    ASSERT_EQ(MenuHookCount(), 0);
    EarlierHook = SetWindowsHookExA(WH_GETMESSAGE, EarlierGetMessage, nullptr, GetCurrentThreadId());
    ASSERT_NE(EarlierHook, nullptr);
    for (int k = 0; k < refs; ++k)
        InstallMenuHooks();

    Open(200, 200);
    EarlierSaw.clear();
    const RECT row = Window().RowRect(0);
    MoveTo(row.right - 3, (row.top + row.bottom) / 2);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(std::count(EarlierSaw.begin(), EarlierSaw.end(), WM_LBUTTONDOWN), 0) << "the press over the menu went on";
    SendMouse(MOUSEEVENTF_LEFTUP);  // the release runs the row
    ASSERT_TRUE(PumpUntil([this] { return !Menu->IsShowing(); }));

    Open(200, 200);
    EarlierSaw.clear();
    POINT outside{20, 250};
    ClientToScreen(Form->Handle(), &outside);
    MoveTo(outside.x, outside.y);
    ClickHere();
    ASSERT_TRUE(PumpUntil([this] { return !Menu->IsShowing(); }));
    PumpUntil([] { return std::count(EarlierSaw.begin(), EarlierSaw.end(), WM_LBUTTONDOWN) > 0; }, 500);
    EXPECT_EQ(std::count(EarlierSaw.begin(), EarlierSaw.end(), WM_LBUTTONDOWN), 1);
    UnhookWindowsHookEx(EarlierHook);
    EarlierHook = nullptr;
}
