// The family's hooks and the modal wait on a real, active test form: what reaches the open
// menu and what reaches the other windows.
#include "framework/Forms.h"
#include "menus/MenuBar2000.h"
#include "menus/MenuControls.h"
#include "menus/MenuHooks.h"
#include "menus/MenuUtils.h"
#include "menus/PopupMenu2000Form.h"
#include "tests/menus/InputParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {


// A window that logs the messages its procedure gets.
template <class Base>
class TLogging : public Base {
public:
    using Base::Base;
    // Every message number the procedure receives, in arrival order, logged before the base class
    // handles it, so a message the base consumes is still counted; tests clear it to count only
    // what arrives after a chosen point.
    std::vector<UINT> Messages;
    // Counts the log entries equal to msg; with two WM_KEYDOWN entries logged, Count(WM_KEYDOWN)
    // returns 2.
    int Count(UINT msg) const { return static_cast<int>(std::count(Messages.begin(), Messages.end(), msg)); }

protected:
    // Logs first and then always forwards, so logging never changes how the wrapped window
    // behaves.
    void WndProc(TMessage& message) override
    {
        Messages.push_back(message.Msg);
        Base::WndProc(message);
    }
};

// The menu window, logging too; it answers keys itself: 1 with AnswerKeys (as the real one
// does), 0 without, so that the hook's pass-on road can be seen.
class TLoggingMenuWindow : public TPopupMenu2000Form {
public:
    using TPopupMenu2000Form::TPopupMenu2000Form;
    // Static, so one log is shared by every menu window the factory makes, submenus included:
    // counts are totals over all menu windows, and SetUp clears the log because it outlives each
    // test.
    static inline std::vector<UINT> Messages;
    // Read on each key message, so a test can change it between posts; SetUp resets it to false.
    static inline bool AnswerKeys = false;
    static int Count(UINT msg) { return static_cast<int>(std::count(Messages.begin(), Messages.end(), msg)); }

protected:
    void WndProc(TMessage& message) override
    {
        Messages.push_back(message.Msg);
        // The range covers WM_KEYDOWN through WM_SYSKEYUP, WM_CHAR included; such keys never reach
        // the base procedure, and the result alone tells the hook whether the key was taken or
        // goes on.
        if (message.Msg >= WM_KEYDOWN && message.Msg <= WM_SYSKEYUP) {
            message.Result = AnswerKeys ? 1 : 0;
            return;
        }
        TPopupMenu2000Form::WndProc(message);
    }
};

// Each test gets an active form whose logging child holds the focus, and every popup window the
// menu family creates is a logging menu window, so both sides of each routing decision can be
// counted.
class MenuHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        MenuUnitStart();
        // Replacing the factory is what makes menu windows log; TearDown restores it with nullptr
        // after the menus are closed.
        SetPopupWindowFactory([](TCustomPopupMenu2000& menu) -> std::unique_ptr<IPopupMenuWindow> {
            return std::make_unique<TLoggingMenuWindow>(nullptr, &menu);
        });
        // Static state carries over from the previous test, so it is reset before anything can
        // open.
        TLoggingMenuWindow::Messages.clear();
        TLoggingMenuWindow::AnswerKeys = false;
        Form = App.CreateForm<TLogging<TForm>>();
        Form->SetBounds(300, 300, 300, 200);
        Child = NewComponent<TLogging<TCustomControl>>(Form);
        Child->SetParent(Form);
        Child->SetBounds(10, 10, 100, 50);
        Form->Show();
        SetForegroundWindow(Form->Handle());
        Child->SetFocus();
        ASSERT_TRUE(PumpUntil([this] { return App.Active(); })) << "the test form never became active";
    }
    void TearDown() override
    {
        // Closing and then pumping lets messages queued by the close be handled while the logging
        // factory is still installed.
        CloseMenus();
        PumpMenuMessages();
        SetPopupWindowFactory(nullptr);
    }

    // Animation is off so the window shows in full at once; the three captions become rows 0 to 2.
    // A null owner leaves freeing the component to the caller.
    TPopupMenu2000* NewMenu(TComponent* owner)
    {
        auto* menu = NewComponent<TPopupMenu2000>(owner);
        menu->Options().SetAnimation(anNone);
        for (const char* caption : {"Play/Pause", "Stop", "Next"})
            menu->Items()->AddNew(caption);
        return menu;
    }
    // Opens the menu at the top left of the screen, the pointer well away from it.
    void Open(TPopupMenu2000* menu)
    {
        SetCursorPos(450, 400);
        menu->ShowPopup(10, 10);
        ASSERT_TRUE(PumpUntil([] { return IsMenuShowing(); }));
        // Logs are cleared only once the menu shows, so counts cover just the messages a test
        // sends afterwards, not those of opening.
        TLoggingMenuWindow::Messages.clear();
        Form->Messages.clear();
        Child->Messages.clear();
    }
    // Assumes PopupForm is a TPopupMenu2000Form, which holds for every menu the factory above
    // builds.
    HWND MenuWindow(TPopupMenu2000* menu) { return static_cast<TPopupMenu2000Form*>(menu->PopupForm())->HandleOrNull(); }

    TApplication App;
    TLogging<TForm>* Form = nullptr;
    TLogging<TCustomControl>* Child = nullptr;
};

}  // namespace

TEST_F(MenuHooks, PressesOutsideCloseAndStillArriveReleasesDoNot)
{
    // Three button presses must close the menu and a release must not; in every case the message
    // must still reach the child exactly once.
    struct TCase {
        UINT Msg;
        bool Closes;
    } const cases[] = {{WM_LBUTTONDOWN, true}, {WM_RBUTTONDOWN, true}, {WM_MBUTTONDOWN, true}, {WM_LBUTTONUP, false}};
    TPopupMenu2000* menu = NewMenu(Form);
    for (const TCase& c : cases) {
        Open(menu);
        PostMessageA(Child->Handle(), c.Msg, 0, MAKELPARAM(5, 5));
        ASSERT_TRUE(PumpUntil([&] { return Child->Count(c.Msg) == 1; })) << c.Msg;
        EXPECT_EQ(menu->IsShowing(), !c.Closes) << c.Msg;
        // CurrentPopupMenu must be cleared only in the cases where the menu closed.
        EXPECT_EQ(CurrentPopupMenu() == menu, !c.Closes) << c.Msg;
        if (c.Closes) {
            EXPECT_TRUE(menu->PopupForm()->Cancelled());
        }
        // Closes whatever is left, so the next case opens fresh; for the release case this is what
        // closes the menu.
        CloseMenus();
    }
}

TEST_F(MenuHooks, APressOverTheMenuLeavesItOpen)
{
    TPopupMenu2000* menu = NewMenu(Form);
    Open(menu);
    RECT r;
    GetWindowRect(MenuWindow(menu), &r);
    // The pointer and the posted client point both sit 3 pixels inside the window's corner, so the
    // hook sees the press over the menu either way.
    SetCursorPos(r.left + 3, r.top + 3);
    PostMessageA(MenuWindow(menu), WM_LBUTTONDOWN, 0, MAKELPARAM(3, 3));
    ASSERT_TRUE(PumpUntil([] { return TLoggingMenuWindow::Count(WM_LBUTTONDOWN) == 1; }));
    EXPECT_TRUE(menu->IsShowing());
}

TEST_F(MenuHooks, TheWheelWhileOpenGoesToTheMenuOnly)
{
    TPopupMenu2000* menu = NewMenu(Form);
    Open(menu);
    // One notch down (delta -120 in the high word) at screen point 450,400, outside the menu; it
    // must go to the menu and leave row 0 selected.
    PostMessageA(Child->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(450, 400));
    // Posted messages of one thread are handled in posting order, so once the form has seen this
    // marker the wheel before it has been handled.
    PostMessageA(Form->Handle(), WM_APP, 0, 0);
    ASSERT_TRUE(PumpUntil([this] { return Form->Count(WM_APP) == 1; }));
    EXPECT_EQ(TLoggingMenuWindow::Count(WM_MOUSEWHEEL), 1);
    EXPECT_EQ(static_cast<TPopupMenu2000Form*>(menu->PopupForm())->Selection(), 0);
    EXPECT_EQ(Child->Count(WM_MOUSEWHEEL), 0);
    EXPECT_EQ(Form->Count(WM_MOUSEWHEEL), 0);

    // After closing, the same wheel must reach the child again, proving the diversion lasts only
    // while a menu is open.
    CloseMenus();  // closed, the wheel is the window's again
    PostMessageA(Child->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(450, 400));
    ASSERT_TRUE(PumpUntil([this] { return Child->Count(WM_MOUSEWHEEL) == 1; }));
}

TEST_F(MenuHooks, KeysGoToTheDeepestMenuWindowFirst)
{
    TPopupMenu2000* menu = NewMenu(Form);
    Open(menu);
    TLoggingMenuWindow::AnswerKeys = true;
    // Every key kind is posted with 'A' and a repeat count of 1 in lParam, then the marker below
    // shows that all of them have been handled.
    for (UINT msg : {WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP})
        PostMessageA(Child->Handle(), msg, 'A', 1);
    PostMessageA(Form->Handle(), WM_APP, 0, 0);
    ASSERT_TRUE(PumpUntil([this] { return Form->Count(WM_APP) == 1; }));
    for (UINT msg : {WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP}) {
        EXPECT_EQ(TLoggingMenuWindow::Count(msg), 1) << msg;
        EXPECT_EQ(Child->Count(msg), 0) << msg;
    }

    // The menu window still sees this key first, which makes its WM_KEYDOWN count 2, but it
    // returns 0, so the key goes on to the child and the menu stays open.
    TLoggingMenuWindow::AnswerKeys = false;  // a key the menu leaves goes on to the focused control
    PostMessageA(Child->Handle(), WM_KEYDOWN, 'B', 1);
    ASSERT_TRUE(PumpUntil([this] { return Child->Count(WM_KEYDOWN) == 1; }));
    EXPECT_EQ(TLoggingMenuWindow::Count(WM_KEYDOWN), 2);
    EXPECT_TRUE(menu->IsShowing());
}

TEST_F(MenuHooks, DeactivatingTheApplicationClosesAsCancelled)
{
    TPopupMenu2000* menu = NewMenu(Form);
    Open(menu);
    // wParam 1 means the application is being activated, which leaves the menu; 0 means
    // deactivation, which must close it as cancelled and clear the current popup.
    SendMessageA(Form->Handle(), WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(menu->IsShowing());
    SendMessageA(Form->Handle(), WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(menu->IsShowing());
    EXPECT_TRUE(menu->PopupForm()->Cancelled());
    EXPECT_EQ(CurrentPopupMenu(), nullptr);
}

TEST_F(MenuHooks, CloseMenusLeavesTheUpdateLockAsItFoundIt)
{
    TPopupMenu2000* menu = NewMenu(Form);
    Open(menu);
    // held includes this Begin; if it reads 1, it must still read 1 after the close and 0 after
    // End. CloseMenus returns true both with a menu open and with none.
    BeginMenuUpdate();
    const int held = MenuUpdateCount();
    EXPECT_TRUE(CloseMenus());
    EXPECT_EQ(MenuUpdateCount(), held);
    EndMenuUpdate();
    EXPECT_TRUE(CloseMenus());  // nothing open: still true
    EXPECT_EQ(MenuUpdateCount(), held - 1);
}

namespace {
// The test's action for each thread-timer tick; tests set it back to nullptr after Popup returns
// so a late tick does nothing.
std::function<void()> OnTick;
void CALLBACK TickProc(HWND, UINT, UINT_PTR, DWORD)
{
    if (OnTick)
        OnTick();
}
}  // namespace

// Popup waits until the menu closes, and only the fifth tick closes it, so Popup returns only if
// the wait keeps dispatching this thread timer.
TEST_F(MenuHooks, ModalWaitKeepsOtherTimersFiring)
{
    TPopupMenu2000* menu = NewMenu(Form);
    int ticks = 0;
    OnTick = [&] {
        if (++ticks == 5)
            CloseMenus();
    };
    // A null window gives a thread timer whose id SetTimer returns; it is killed once Popup
    // returns.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, TickProc);
    menu->Popup(10, 10);
    KillTimer(nullptr, timer);
    OnTick = nullptr;
    EXPECT_GE(ticks, 5);
    EXPECT_FALSE(menu->IsShowing());
}

TEST_F(MenuHooks, ModalWaitEndsOnQuitAndPassesItsCode)
{
    TPopupMenu2000* menu = NewMenu(Form);
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, TickProc);
    // The tick kills its own timer so the quit is posted once, and posting it while the wait runs
    // must end the wait.
    OnTick = [&] {
        KillTimer(nullptr, timer);
        PostQuitMessage(42);
    };
    menu->Popup(10, 10);
    OnTick = nullptr;
    EXPECT_FALSE(menu->IsShowing());
    MSG msg{};
    // After Popup returns, a WM_QUIT still carrying code 42 must be in the queue, left for an
    // outer loop to see.
    ASSERT_TRUE(PumpUntil([&] { return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0; }));
    EXPECT_EQ(msg.wParam, 42u);
}

TEST_F(MenuHooks, MessagesPostedAsTheMenuClosesAreDispatchedOnceInOrder)
{
    TPopupMenu2000* menu = NewMenu(Form);
    std::vector<WPARAM> seen;
    Form->Messages.clear();
    const HWND wnd = Form->Handle();
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, TickProc);
    // Message 1 is posted before the close and 2 and 3 after it; none may be dispatched by the
    // wait, and all three must then go through the application loop once each, in posting order.
    OnTick = [&] {
        KillTimer(nullptr, timer);
        PostMessageA(wnd, WM_APP, 1, 0);
        CloseMenus();
        PostMessageA(wnd, WM_APP, 2, 0);
        PostMessageA(wnd, WM_APP, 3, 0);
    };
    // The OnMessage lambda captures nothing, so it reaches seen through this static; it is nulled
    // at the end so later WM_APP messages are not written to a vector that no longer exists.
    static std::vector<WPARAM>* log = nullptr;
    log = &seen;
    App.OnMessage = [](MSG& m, bool&) {
        if (m.message == WM_APP && log)
            log->push_back(m.wParam);
    };
    menu->Popup(10, 10);
    OnTick = nullptr;
    EXPECT_EQ(Form->Count(WM_APP), 0);  // nothing was taken after the close
    App.ProcessMessages();
    EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2, 3}));
    EXPECT_EQ(Form->Count(WM_APP), 3);
    log = nullptr;
    App.OnMessage = nullptr;
}

TEST_F(MenuHooks, TwoComponentsHookOnceAndFreeingBothUnhooks)
{
    const int before = MenuHookCount();
    auto* first = NewMenu(nullptr);
    auto* second = NewMenu(nullptr);
    // The count rises by one per component, while the hooks themselves must be installed only
    // once.
    EXPECT_EQ(MenuHookCount(), before + 2);
    // One mouse move outside the open menu tells its window once: one hook, not two.
    Open(second);
    PostMessageA(Child->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(PumpUntil([this] { return Child->Count(WM_MOUSEMOVE) >= 1; }));
    // Each move that reached the form or the child must give the menu window exactly one
    // CM_MOUSELEAVE; a second hook would double it.
    EXPECT_EQ(TLoggingMenuWindow::Count(CM_MOUSELEAVE), Child->Count(WM_MOUSEMOVE) + Form->Count(WM_MOUSEMOVE));
    CloseMenus();
    delete first;
    EXPECT_EQ(MenuHookCount(), before + 1);
    delete second;
    ASSERT_EQ(MenuHookCount(), before);
    // With other holders still in the process the count cannot reach zero, so the design-time
    // check below could not be told apart.
    if (before > 0)
        GTEST_SKIP() << "other components of the process still hold the hooks";

    // A design-time component installs nothing: with no hooks a press outside leaves it open.
    TComponent designer;
    // A component built under a designing owner must take no hooks, so the count is zero and a
    // press outside leaves the menu open.
    designer.SetDesigning(true);
    TPopupMenu2000 designed(&designer);
    designed.Options().SetAnimation(anNone);
    designed.Items()->AddNew("Stop");
    EXPECT_EQ(MenuHookCount(), 0);
    designed.ShowPopup(10, 10);
    ASSERT_TRUE(PumpUntil([] { return IsMenuShowing(); }));
    PostMessageA(Child->Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(PumpUntil([this] { return Child->Count(WM_LBUTTONDOWN) == 1; }));
    EXPECT_TRUE(designed.IsShowing());
    CloseMenus();
}

TEST_F(MenuHooks, AComponentReleasesTheHooksExactlyWhenItTookThem)
{
    // The design state may change after construction, either way: what the component took at
    // construction is what it gives back.
    struct TCase {
        // {false, true} took hooks at construction and must release them although it now designs;
        // {true, false} took none and must release none.
        bool OwnerDesigning, DesigningLater;
    } const cases[] = {{false, true}, {true, false}};
    for (const TCase& c : cases) {
        const int before = MenuHookCount();
        TComponent owner;
        owner.SetDesigning(c.OwnerDesigning);
        // Deleted explicitly before the stack owner goes out of scope at the end of the loop body.
        auto* menu = new TPopupMenu2000(&owner);
        menu->SetDesigning(c.DesigningLater);
        delete menu;
        EXPECT_EQ(MenuHookCount(), before) << c.OwnerDesigning;
    }
}

namespace {
HHOOK EarlierHook = nullptr;
int EarlierMoves = 0;
LRESULT CALLBACK EarlierGetMessage(int code, WPARAM wParam, LPARAM lParam)
{
    // Only removals are counted, so a peek that leaves a move in the queue is not counted twice;
    // negative codes go straight down the chain.
    if (code >= 0 && wParam == PM_REMOVE && reinterpret_cast<MSG*>(lParam)->message == WM_MOUSEMOVE)
        ++EarlierMoves;
    // Passing on with the stored handle keeps later hooks in the chain running.
    return CallNextHookEx(EarlierHook, code, wParam, lParam);
}
}  // namespace

TEST_F(MenuHooks, AnEarlierGetMessageHookStillSeesEveryMouseMove)
{
    // With no menu hooks yet, this hook is installed before the menu's, so its count shows whether
    // the menu's hooks pass moves on.
    ASSERT_EQ(MenuHookCount(), 0);
    EarlierHook = SetWindowsHookExA(WH_GETMESSAGE, EarlierGetMessage, nullptr, GetCurrentThreadId());
    ASSERT_NE(EarlierHook, nullptr);
    TPopupMenu2000* menu = NewMenu(Form);
    Open(menu);
    EarlierMoves = 0;
    for (int k = 0; k < 5; ++k)
        PostMessageA(Child->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5 + k, 5));
    ASSERT_TRUE(PumpUntil([this] { return Child->Count(WM_MOUSEMOVE) >= 5; }));
    // Must equal the hook's count: every move that reached a window went past this hook once.
    const int reached = Child->Count(WM_MOUSEMOVE) + Form->Count(WM_MOUSEMOVE);
    CloseMenus();
    UnhookWindowsHookEx(EarlierHook);
    EXPECT_EQ(EarlierMoves, reached);
}

namespace {
// Popup only counts calls, so a test can see which menu was asked to show without opening any
// window.
class TRecordingMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    int Shown = 0;
    void Popup(int, int) override { ++Shown; }
};
}  // namespace

TEST_F(MenuHooks, MenuKeyStepAsksThePopupMenusOfTheFocusedControlAndItsParents)
{
    // The form's skinned popup and the child's plain one share F9; F8 is the form's only.
    TPopupMenu2000* formMenu = NewMenu(Form);
    int formF9 = 0, formF8 = 0, childF9 = 0;
    auto* f9 = formMenu->Items()->AddNew("Full Screen", [&](TObject*) { ++formF9; });
    f9->ShortCut = VK_F9;
    formMenu->Items()->AddNew("Stay On Top", [&](TObject*) { ++formF8; })->ShortCut = VK_F8;
    Form->PopupMenu = formMenu;
    auto* childMenu = NewComponent<TPopupMenu>(Form);
    childMenu->Items()->AddNew("Snapshot", [&](TObject*) { ++childF9; })->ShortCut = VK_F9;

    // The child has no popup menu yet, so F8 must be found in its parent's menu, run that item,
    // and never reach the child.
    PostMessageA(Child->Handle(), WM_KEYDOWN, VK_F8, 1);
    App.ProcessMessages();
    EXPECT_EQ(formF8, 1);
    EXPECT_EQ(Child->Count(WM_KEYDOWN), 0);

    // Both menus now have an F9 item; the child's own must answer and the form's must not.
    Child->PopupMenu = childMenu;  // the nearest menu answers first
    PostMessageA(Child->Handle(), WM_KEYDOWN, VK_F9, 1);
    App.ProcessMessages();
    EXPECT_EQ(childF9, 1);
    EXPECT_EQ(formF9, 0);
    EXPECT_EQ(Child->Count(WM_KEYDOWN), 0);

    // A shortcut on a disabled item counts as none: VK_F7 and 'Q' must both reach the child, and
    // the handler total stays at 2, one F8 and one F9.
    auto* disabled = childMenu->Items()->AddNew("Save Snapshot", [&](TObject*) { ++childF9; });
    disabled->ShortCut = VK_F7;
    disabled->Enabled = false;
    // No menu's key, or a disabled item's: the control gets it.
    for (WPARAM key : {WPARAM('Q'), WPARAM(VK_F7)})
        PostMessageA(Child->Handle(), WM_KEYDOWN, key, 1);
    App.ProcessMessages();
    EXPECT_EQ(Child->Count(WM_KEYDOWN), 2);
    EXPECT_EQ(formF8 + formF9 + childF9, 2);
}

TEST_F(MenuHooks, ContextMenuShowsTheNearestPopupMenu)
{
    auto* formMenu = NewComponent<TRecordingMenu>(Form);
    auto* childMenu = NewComponent<TRecordingMenu>(Form);
    Form->PopupMenu = formMenu;
    POINT p{20, 20};
    ClientToScreen(Child->Handle(), &p);
    // Sent, not posted, so it is handled before the checks below; lParam carries the screen point
    // 20,20 of the child.
    SendMessageA(Child->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Child->Handle()), MAKELPARAM(p.x, p.y));
    EXPECT_EQ(formMenu->Shown, 1);  // the child has none: its parent's
    Child->PopupMenu = childMenu;
    SendMessageA(Child->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Child->Handle()), MAKELPARAM(p.x, p.y));
    EXPECT_EQ(childMenu->Shown, 1);
    EXPECT_EQ(formMenu->Shown, 1);
}

TEST_F(MenuHooks, WindowTests)
{
    TPopupMenu2000* menu = NewMenu(Form);
    Open(menu);
    auto* window = static_cast<TPopupMenu2000Form*>(menu->PopupForm());
    EXPECT_TRUE(IsMenuWindow(window));
    EXPECT_FALSE(IsMenuWindow(Child));
    EXPECT_FALSE(IsMenuWindow(nullptr));
    // Form owns the child's window but the menu window does not; disabling the form, or hiding the
    // child, makes the chain count as disabled.
    EXPECT_TRUE(ControlOwnsWindow(Form->Handle(), Child));
    EXPECT_FALSE(ControlOwnsWindow(window->HandleOrNull(), Child));
    EXPECT_TRUE(IsControlChainEnabled(Child));
    EXPECT_TRUE(IsActiveWindowOf(Form));
    Form->SetEnabled(false);
    EXPECT_FALSE(IsControlChainEnabled(Child));
    EXPECT_FALSE(IsActiveWindowOf(Form));
    Form->SetEnabled(true);
    Child->Hide();
    EXPECT_FALSE(IsControlChainEnabled(Child));
    Child->Show();
    RECT r;
    GetWindowRect(window->HandleOrNull(), &r);
    SetCursorPos(r.left + 2, r.top + 2);
    EXPECT_TRUE(IsOverMenuWindow());
    SetCursorPos(450, 400);
    EXPECT_FALSE(IsOverMenuWindow());

    // Items made with the menu as owner must be found by their command; one with no owner must not
    // be.
    auto* play = NewComponent<TMenuItem>(menu);
    auto* stop = NewComponent<TMenuItem>(menu);
    const TMenuItem elsewhere(nullptr);
    EXPECT_EQ(FindItemByCommand(menu, static_cast<WORD>(play->Command())), play);
    EXPECT_EQ(FindItemByCommand(menu, static_cast<WORD>(stop->Command())), stop);
    EXPECT_EQ(FindItemByCommand(menu, static_cast<WORD>(elsewhere.Command())), nullptr);
}

namespace {
// A form of the class the design environment's inspector has.
class TInspectorForm : public TForm {
public:
    using TForm::TForm;

protected:
    void CreateParams(TCreateParams& params) override
    {
        TForm::CreateParams(params);
        // Only the window class name is changed; the test below relies on it for
        // IsOverPropertyInspector.
        params.WinClassName = "TPropertyInspector";
    }
};
}  // namespace

TEST_F(MenuHooks, ACustomisingMenuStaysOpenOnAPressOverTheInspector)
{
    auto* inspector = App.CreateForm<TInspectorForm>();
    // Placed right of the form, which ends at x 600, so the two never overlap.
    inspector->SetBounds(650, 300, 200, 200);
    auto* grid = NewComponent<TLogging<TCustomControl>>(inspector);
    grid->SetParent(inspector);
    grid->SetBounds(10, 10, 100, 100);
    inspector->Show();
    SetForegroundWindow(Form->Handle());
    ASSERT_TRUE(PumpUntil([this] { return App.Active(); }));
    POINT inside{20, 20};
    ClientToScreen(grid->Handle(), &inside);
    SetCursorPos(inside.x, inside.y);
    // The pointer is over a grid on the inspector, so recognition must climb from the control to
    // its form.
    EXPECT_TRUE(IsOverPropertyInspector());  // a control on it, climbed to the form
    SetCursorPos(450, 400);
    EXPECT_FALSE(IsOverPropertyInspector());

    // A customising menu stays open on a press over the inspector, and closes on one elsewhere.
    TPopupMenu2000* menu = NewMenu(Form);
    for (bool overInspector : {true, false}) {
        Open(menu);
        SendMessageA(MenuWindow(menu), WM_AM2000_SETOPTION, 4, 1);
        TLogging<TCustomControl>* target = overInspector ? grid : Child;
        POINT at{20, 20};
        ClientToScreen(target->Handle(), &at);
        MoveTo(at.x, at.y);
        target->Messages.clear();
        // A real press at the pointer, not a posted message, so it reaches the hooks as the system
        // delivers input.
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        ASSERT_TRUE(PumpUntil([&] { return target->Count(WM_LBUTTONDOWN) == 1; })) << overInspector;
        EXPECT_EQ(menu->IsShowing(), overInspector);
        SendMouse(MOUSEEVENTF_LEFTUP);
        // The release is awaited but not checked, so it cannot leak into the next round.
        PumpUntil([&] { return target->Count(WM_LBUTTONUP) == 1; });
        CloseMenus();
    }
}

TEST_F(MenuHooks, KeysGoToTheMenuWindowWhileAPopupIsSetAndCloseMenusHidesAtOnce)
{
    TPopupMenu2000* menu = NewMenu(Form);
    // With a sliding animation the window is still animating right after ShowPopup, which the
    // assertion below requires.
    menu->Options().SetAnimation(anVertSlide);
    menu->ShowPopup(10, 10);
    const HWND wnd = MenuWindow(menu);
    ASSERT_TRUE(IsWindowVisible(wnd));
    ASSERT_TRUE(static_cast<TPopupMenu2000Form*>(menu->PopupForm())->State(TPopupMenu2000Form::wsAnimating));
    // Mid-animation the menu goes at once, not after its last step.
    EXPECT_TRUE(CloseMenus());
    // The window must be hidden at once and no menu window counted as open.
    EXPECT_FALSE(IsWindowVisible(wnd));
    EXPECT_EQ(OpenMenuWindows(), 0);

    // A popup set whose window hid itself still hears the keys first.
    menu->Options().SetAnimation(anNone);
    Open(menu);
    // The window hides itself, yet the menu stays the current popup, and that alone must keep its
    // window first in line for keys.
    SendMessageA(wnd, WM_AM2000_HIDE, 0, 0);
    ASSERT_FALSE(menu->IsShowing());
    ASSERT_EQ(CurrentPopupMenu(), menu);
    TLoggingMenuWindow::AnswerKeys = true;
    ASSERT_EQ(GetFocus(), Child->Handle());
    Tap('A');
    EXPECT_TRUE(PumpUntil([] { return TLoggingMenuWindow::Count(WM_KEYDOWN) == 1; }));
    EXPECT_EQ(Child->Count(WM_KEYDOWN), 0);
}

TEST_F(MenuHooks, APressOutsideClosesTheMenuBarsOpenItemButNotOneOnTheBar)
{
    TPopupMenu2000* source = NewMenu(Form);
    auto* file = NewComponent<TMenuItem2000>(Form);
    file->Caption = "&File";
    file->AddNew("Open");
    source->Items()->Insert(0, file);
    auto* bar = NewComponent<TMenuBar2000>(Form);
    bar->SetParent(Form);
    bar->SetBounds(0, 100, 10, 10);
    bar->SetMenu(source);
    bar->HandleNeeded();
    // inBar is in the bar's client coordinates, onItem the same point in screen coordinates for
    // the pointer.
    const TRect first = bar->ItemRects().at(0).Rect;
    const POINT inBar{(first.left + first.right) / 2, (first.top + first.bottom) / 2};
    POINT onItem = inBar;
    ClientToScreen(bar->Handle(), &onItem);

    SetCursorPos(450, 400);
    // Selecting and pushing the first item opens its dropdown; ItemState must read 2 while it is
    // open and 0 once it is closed.
    bar->SelectIndex(0, file);
    bar->PushHotItem(false);
    ASSERT_TRUE(PumpUntil([] { return IsMenuShowing(); }));
    EXPECT_EQ(bar->ItemState(), 2);
    // A press on the bar's item is the bar's own business (the middle button: the bar ignores it).
    SetCursorPos(onItem.x, onItem.y);
    // The bar ignores the middle button, so if the menu closed here it would be the hook's doing;
    // the WM_APP marker shows the press has been handled.
    PostMessageA(bar->Handle(), WM_MBUTTONDOWN, 0, MAKELPARAM(inBar.x, inBar.y));
    PostMessageA(Form->Handle(), WM_APP, 0, 0);
    ASSERT_TRUE(PumpUntil([this] { return Form->Count(WM_APP) == 1; }));
    EXPECT_EQ(bar->ItemState(), 2);
    EXPECT_TRUE(IsMenuShowing());

    SetCursorPos(450, 400);
    PostMessageA(Child->Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(PumpUntil([this] { return Child->Count(WM_LBUTTONDOWN) == 1; }));
    EXPECT_FALSE(IsMenuShowing());
    EXPECT_EQ(bar->ItemState(), 0);
}

TEST_F(MenuHooks, AKeyTypedIntoAnEditedBoxArrivesOnceAndNotAtTheFocusedControl)
{
    UseMenuWindows();
    TPopupMenu2000* menu = NewMenu(Form);
    auto* name = NewComponent<TMenuItem2000>(menu);
    name->Caption = "Name:";
    name->SetControl(ctlEditbox);
    menu->Items()->Add(name);
    Open(menu);
    auto& window = dynamic_cast<TPopupMenu2000Form&>(*menu->PopupForm());
    // Down moves through the rows to the edit box row, which comes after NewMenu's three.
    for (int row = 0; row < 4; ++row)
        Tap(VK_DOWN);
    Tap(VK_RETURN);  // Enter on the row starts the editing
    ASSERT_TRUE(PumpUntil([&] { return window.EditingItem() == name; }));
    // The key goes where the keyboard sends it: the focused control; the hook hands it to the menu.
    ASSERT_EQ(GetFocus(), Child->Handle());
    Tap('Q');
    // Pumping after the buffer fills lets a second delivery of the same key show, as "qq" instead
    // of "q".
    ASSERT_TRUE(PumpUntil([name] { return !name->AsEditbox().Buffer.Text.empty(); }));
    PumpMenuMessages();
    EXPECT_EQ(name->AsEditbox().Buffer.Text, "q");
    EXPECT_EQ(Child->Count(WM_KEYDOWN), 0);
    EXPECT_EQ(Child->Count(WM_CHAR), 0);
    EXPECT_TRUE(menu->IsShowing());
}

TEST_F(MenuHooks, AButtonArraysHintIsTheHintOfItsHotCell)
{
    auto* menu = NewMenu(Form);
    auto* item = NewComponent<TMenuItem2000>(Form);
    item->Caption = "Size";
    item->Hint = "The picture's size";
    menu->Items()->Add(item);
    item->SetControl(ctlButtonArray);
    T_AM2000_ButtonArrayControl& array = item->AsButtonArray();
    array.Columns = 4;
    array.Hints = {"Half", "Normal", "Double"};  // the fourth cell has none
    struct TCase {
        int Hot;
        const char* Hint;
    } const cases[] = {{1, "Normal"}, {2, "Double"}, {-1, "The picture's size"}, {3, "The picture's size"}};
    for (const TCase& c : cases) {
        array.HotIndex = c.Hot;
        ShowItemHint(item, Child);
        EXPECT_EQ(App.Hint(), c.Hint) << c.Hot;
        EXPECT_EQ(Child->Hint, c.Hint) << c.Hot;
    }
}
