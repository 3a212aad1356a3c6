// The menu window under real input: hover with delayed submenus, keys, commands and the
// selection fade. The menu shows through the component's non-modal path; keys are posted to
// the menu window, as the family's hooks hand them on.
#include "menus/DragWindow.h"
#include "menus/MenuBar2000.h"
#include "menus/MenuPersistence.h"
#include "menus/MenuUtils.h"
#include "menus/PopupMenu2000Form.h"
#include "framework/ListView.h"
#include "tests/menus/InputParts.h"
#include "tests/menus/SpiSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

bool WaitFor(const std::function<bool()>& done, DWORD ms)
{
    const DWORD end = GetTickCount() + ms;
    for (;;) {
        PumpMenuMessages();
        if (done())
            return true;
        if (static_cast<long>(end - GetTickCount()) <= 0)
            return false;
        Sleep(1);
    }
}

// What is left of ms since start (none when it has passed).
DWORD Remaining(DWORD start, DWORD ms)
{
    const DWORD spent = GetTickCount() - start;
    return spent < ms ? ms - spent : 0;
}

std::vector<std::pair<DWORD, std::pair<HWND, LONG>>> WinEvents;

void CALLBACK RecordWinEvent(HWINEVENTHOOK, DWORD event, HWND wnd, LONG object, LONG child, DWORD, DWORD)
{
    if (object == OBJID_MENU)
        WinEvents.push_back({event, {wnd, child}});
}

std::vector<MSG> FilteredMoves;

LRESULT CALLBACK RecordFilteredMove(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* m = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_MENU && m->message == WM_MOUSEMOVE)
        FilteredMoves.push_back(*m);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The keyboard messages that reach a window's procedure, logged while it lives.
class TKeysReaching {
public:
    explicit TKeysReaching(HWND wnd) : FWnd(wnd)
    {
        Current = this;
        FOld = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
    }
    ~TKeysReaching()
    {
        SetWindowLongPtrA(FWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FOld));
        Current = nullptr;
    }
    std::vector<std::pair<UINT, WPARAM>> Heard;

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_KEYDOWN || msg == WM_CHAR)
            Current->Heard.emplace_back(msg, wParam);
        return CallWindowProcA(Current->FOld, wnd, msg, wParam, lParam);
    }
    static inline TKeysReaching* Current = nullptr;
    HWND FWnd;
    WNDPROC FOld = nullptr;
};

// A character typed as an input method gives it: no key of its own, the character alone.
void TypeCharacter(wchar_t c)
{
    INPUT in[2]{};
    for (INPUT& i : in) {
        i.type = INPUT_KEYBOARD;
        i.ki.wScan = c;
        i.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    in[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof in[0]);
}

class MenuInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        MenuUnitStart();
        UseMenuWindows();
        SetMenuSoundPlayer([this](const std::string& name) { Log.push_back("sound " + name); });
        SetMenuBeeper([this] { Log.push_back("beep"); });
        Form = new TForm(nullptr);
        Form->SetBounds(20, 20, 200, 100);
        Form->Show();
        Menu = NewComponent<TPopupMenu2000>(Form);
        Menu->Options().SetAnimation(anNone);
        Menu->SystemSelectionFade = false;
        Menu->OnMenuCommand = [this](TObject*) { Log.push_back("command"); };
        Play = Add(Menu->Items(), "&Play");
        Add(Menu->Items(), "Stop");
        Sub = Add(Menu->Items(), "Sub&menu");
        Add(Sub, "Alpha");
        Add(Sub, "Beta");
        Add(Menu->Items(), "-");
        Check = Add(Menu->Items(), "Check");
        Check->AutoCheck = true;
        Second = Add(Menu->Items(), "Second");
        Add(Second, "Gamma");
        Add(Menu->Items(), "E&xit");
        WinEvents.clear();
        Hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, RecordWinEvent, GetCurrentProcessId(), 0,
                               WINEVENT_OUTOFCONTEXT);
    }
    void TearDown() override
    {
        if (Hook)
            UnhookWinEvent(Hook);
        CloseMenus();
        // The pointer goes where no later test opens a menu.
        MoveTo(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
        delete Form;
        SetMenuSoundPlayer(nullptr);
        SetMenuBeeper(nullptr);
        SetMenuFadeObserver(nullptr);
        SetPopupWindowFactory(nullptr);
    }
    // Keys reach the menus through an active application: the form is shown to it anew.
    std::unique_ptr<TApplication> ActiveApplication()
    {
        Form->Hide();
        auto app = std::make_unique<TApplication>();
        Form->Show();
        SetForegroundWindow(Form->Handle());
        WaitFor([&] { return app->Active(); }, 5000);
        return app;
    }
    TMenuItem2000* Add(TMenuItem* parent, const std::string& caption)
    {
        auto* item = NewComponent<TMenuItem2000>(Menu);
        item->Caption = caption;
        item->OnClick = [this, item](TObject*) {
            Log.push_back("click " + item->Caption + (Menu->IsShowing() ? " open" : " closed"));
        };
        parent->Add(item);
        return item;
    }
    TPopupMenu2000Form& Window() { return dynamic_cast<TPopupMenu2000Form&>(Menu->GetPopupForm()); }
    TPopupMenu2000Form* Child() { return Window().ChildWindow(); }
    bool ChildOpen() { return Child() && Child()->IsShowing(); }
    HWND Open()
    {
        MoveTo(10, 10);
        Menu->ShowPopup(100, 100);
        WaitFor([this] { return Menu->IsShowing(); }, 1000);
        return Window().HandleOrNull();
    }
    POINT RowCentre(TPopupMenu2000Form& w, int row)
    {
        const RECT r = w.RowRect(row);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Moves the pointer onto a row (dx right of its centre) and waits until the row is selected.
    bool Hover(TPopupMenu2000Form& w, int row, int dx = 0)
    {
        const POINT p = RowCentre(w, row);
        MoveTo(p.x + dx, p.y);
        return WaitFor([&] { return w.Selection() == row; }, 1000);
    }
    void Key(HWND wnd, WPARAM key, UINT msg = WM_KEYDOWN)
    {
        PostMessageA(wnd, msg, key, 0);
        WaitFor([] { return false; }, 5);
    }
    int Events(DWORD event, HWND wnd)
    {
        WaitFor([] { return false; }, 10);
        int n = 0;
        for (const auto& [e, where] : WinEvents)
            n += e == event && where.first == wnd;
        return n;
    }
    TForm* Form = nullptr;
    TPopupMenu2000* Menu = nullptr;
    TMenuItem2000 *Play = nullptr, *Sub = nullptr, *Check = nullptr, *Second = nullptr;
    std::vector<std::string> Log;
    HWINEVENTHOOK Hook = nullptr;
};

}  // namespace

TEST_F(MenuInput, HoverOpensASubmenuAfterItsDelayAndAPlainRowClosesIt)
{
    Open();
    MoveTo(RowCentre(Window(), 1).x, RowCentre(Window(), 1).y);
    ASSERT_TRUE(WaitFor([this] { return Window().Selection() == 1; }, 1000));
    // A move of one pixel out of the last handled place changes nothing.
    const RECT stop = Window().RowRect(1);
    MoveTo(stop.left + 20, stop.bottom - 1);
    ASSERT_TRUE(WaitFor([this] { return Window().Selection() == 1; }, 1000));
    MoveTo(stop.left + 20, stop.bottom);
    EXPECT_EQ(Window().Selection(), 1);

    const POINT sub = RowCentre(Window(), 2);
    MoveTo(sub.x, sub.y);
    const DWORD reached = GetTickCount();
    ASSERT_TRUE(WaitFor([this] { return Window().Selection() == 2; }, 1000));
    // Not open 180 ms after the pointer came, open by 700 ms.
    const bool opened = WaitFor([this] { return ChildOpen(); }, Remaining(reached, 700));
    const DWORD openedAfter = GetTickCount() - reached;
    EXPECT_TRUE(opened);
    EXPECT_GE(openedAfter, 180u);
    // Its first row lines up with the row that opened it.
    EXPECT_EQ(Child()->RowRect(0).top, Window().RowRect(2).top);

    // Into the submenu: the parent's row stays selected, even after it strayed.
    SendMessageA(Window().HandleOrNull(), WM_AM2000_SELECTROW, 0, 0);
    const POINT alpha = RowCentre(*Child(), 1);
    MoveTo(alpha.x, alpha.y);
    EXPECT_TRUE(WaitFor([this] { return Child()->Selection() == 1 && Window().Selection() == 2; }, 1000));

    // A plain row closes the submenu 250 ms later.
    const POINT play = RowCentre(Window(), 0);
    MoveTo(play.x, play.y);
    EXPECT_TRUE(ChildOpen());
    EXPECT_TRUE(WaitFor([this] { return !ChildOpen(); }, 1000));
    EXPECT_TRUE(Menu->IsShowing());
}

TEST_F(MenuInput, LeavingTheWindowDropsAPlainRowButKeepsASubmenuRow)
{
    std::vector<std::string> events;
    Play->OnEnter = [&](TObject*) { events.push_back("enter"); };
    Play->OnExit = [&](TObject*) { events.push_back("exit"); };
    Play->OnMouseMove = [&](TObject*, TShiftState, int x, int y) {
        events.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    Open();
    const RECT play = Window().RowRect(0);
    MoveTo(play.left + 10, play.top + 5);
    ASSERT_TRUE(WaitFor([this] { return Window().Selection() == 0; }, 1000));
    MoveTo(play.left + 30, play.top + 5);
    MoveTo(play.left - 30, (play.top + play.bottom) / 2);
    EXPECT_TRUE(WaitFor([this] { return Window().Selection() == -1; }, 1000));
    // Enter, moves relative to the row (the platform may add steps on the way), exit.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0], "enter");
    EXPECT_EQ(events[1], "move 10,5");
    EXPECT_EQ(events.back(), "exit");
    const RECT sub = Window().RowRect(2);
    MoveTo(sub.left + 10, (sub.top + sub.bottom) / 2);
    ASSERT_TRUE(WaitFor([this] { return Window().Selection() == 2; }, 1000));
    MoveTo(sub.left - 30, (sub.top + sub.bottom) / 2);
    EXPECT_TRUE(WaitFor([this] { return ChildOpen(); }, 1000));
    EXPECT_EQ(Window().Selection(), 2);
}

// The moves that the menu hands to the message-filter hooks carry the cursor point, as the
// system's own menus' do.
TEST_F(MenuInput, MovesHandedToTheMessageFilterCarryTheCursorPoint)
{
    FilteredMoves.clear();
    const HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, RecordFilteredMove, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    Open();
    const RECT play = Window().RowRect(0);
    MoveTo(play.left + 12, play.top + 4);
    EXPECT_TRUE(WaitFor([this] { return Window().Selection() == 0; }, 1000));
    UnhookWindowsHookEx(hook);
    ASSERT_FALSE(FilteredMoves.empty());
    const MSG& last = FilteredMoves.back();
    EXPECT_EQ(last.hwnd, Window().HandleOrNull());
    EXPECT_EQ(last.pt.x, play.left + 12);
    EXPECT_EQ(last.pt.y, play.top + 4);
    EXPECT_EQ(last.lParam, MAKELPARAM(play.left + 12, play.top + 4));
}

TEST_F(MenuInput, LaterSubmenusOfAWindowOpenAsSiblingsWithoutAnimation)
{
    Menu->Options().SetAnimation(anVertSlide);
    Open();
    WaitFor([this] { return !Window().State(TPopupMenu2000Form::wsAnimating); }, 1000);
    MoveTo(RowCentre(Window(), 2).x, RowCentre(Window(), 2).y);
    ASSERT_TRUE(WaitFor([this] { return ChildOpen(); }, 1000));
    EXPECT_FALSE(Child()->State(TPopupMenu2000Form::wsSibling));
    MoveTo(RowCentre(Window(), 5).x, RowCentre(Window(), 5).y);
    ASSERT_TRUE(WaitFor([this] { return ChildOpen() && Child()->ParentRow() == 5; }, 1000));
    EXPECT_TRUE(Child()->State(TPopupMenu2000Form::wsSibling));
    EXPECT_EQ(Child()->EffectiveKind(), anNone);
    EXPECT_FALSE(Child()->State(TPopupMenu2000Form::wsAnimating));
}

TEST_F(MenuInput, ARowSelectedWhileTheWindowGrowsOpensItsSubmenuAfterwards)
{
    Menu->Options().SetAnimation(anVertSlide);
    MoveTo(10, 10);
    Menu->ShowPopup(100, 100);  // its later steps wait in the queue
    ASSERT_TRUE(Window().State(TPopupMenu2000Form::wsAnimating));
    SendMessageA(Window().HandleOrNull(), WM_AM2000_SELECTROW, 2, 0);
    EXPECT_FALSE(ChildOpen());
    ASSERT_TRUE(WaitFor([this] { return ChildOpen(); }, 2000));
    EXPECT_EQ(Child()->ParentRow(), 2);
}

TEST_F(MenuInput, KeysMoveOpenCloseAndExecute)
{
    const auto app = ActiveApplication();
    ASSERT_TRUE(app->Active()) << "the test form never became active";
    const HWND wnd = Open();
    Key(wnd, VK_DOWN);
    EXPECT_EQ(Window().Selection(), 0);
    EXPECT_EQ(Events(EVENT_OBJECT_FOCUS, wnd), 1);
    ASSERT_FALSE(WinEvents.empty());
    EXPECT_EQ(WinEvents.back().second.second, 1);  // child 1: the first row
    SendMessageA(wnd, WM_AM2000_SELECTROW, static_cast<WPARAM>(-1), 0);
    Key(wnd, VK_UP);
    EXPECT_EQ(Window().Selection(), 6);  // the last row
    Key(wnd, VK_DOWN);
    EXPECT_EQ(Window().Selection(), -1);  // past the last: none
    for (int i = 0; i < 4; ++i)
        Key(wnd, VK_UP);
    EXPECT_EQ(Window().Selection(), 2);  // over the separator

    // Right opens the submenu at its first row, without animation; Esc closes only it.
    Menu->Options().SetAnimation(anVertSlide);
    SendMessageA(wnd, WM_AM2000_SELECTROW, 2, 0);
    Key(wnd, VK_RIGHT);
    ASSERT_TRUE(ChildOpen());
    EXPECT_EQ(Child()->Selection(), 0);
    EXPECT_EQ(Child()->EffectiveKind(), anNone);
    const HWND child = Child()->HandleOrNull();
    WinEvents.clear();
    Key(wnd, VK_ESCAPE);
    EXPECT_FALSE(ChildOpen());
    EXPECT_TRUE(Menu->IsShowing());
    EXPECT_EQ(Events(EVENT_SYSTEM_MENUPOPUPEND, child), 1);
    EXPECT_EQ(Events(EVENT_OBJECT_HIDE, child), 1);
    Key(wnd, VK_RIGHT);
    ASSERT_TRUE(ChildOpen());
    Key(wnd, VK_LEFT);
    EXPECT_FALSE(ChildOpen());

    // Every key is the menu's, Shift and Ctrl included, and so is a typed character's key: none
    // reaches the focused window, and the menu stays.
    {
        ASSERT_EQ(GetFocus(), Form->Handle());
        TKeysReaching focused(Form->Handle());
        Tap(VK_SHIFT);
        Tap(VK_CONTROL);
        TypeCharacter(L'q');
        WaitFor([] { return false; }, 100);
        EXPECT_TRUE(focused.Heard.empty()) << focused.Heard.size() << " keyboard messages reached the focused window";
        EXPECT_TRUE(Menu->IsShowing());
    }
    // Since a key's press is the menu's, no character is translated from it: a WM_CHAR comes only
    // as another program or an input method posts it. The answer the hook reads then leaves it
    // to the window it was meant for, unless it is NUL.
    EXPECT_EQ(SendMessageA(wnd, WM_CHAR, 'q', 0), 0);
    EXPECT_EQ(SendMessageA(wnd, WM_CHAR, 0, 0), 1);

    // Enter executes the selected row after the menu closed.
    SendMessageA(wnd, WM_AM2000_SELECTROW, 0, 0);
    Log.clear();
    Key(wnd, VK_RETURN);
    EXPECT_FALSE(Menu->IsShowing());
    EXPECT_EQ(Log, (std::vector<std::string>{"sound MenuCommand", "command", "click &Play closed"}));
}

TEST_F(MenuInput, AMenuWindowOutlivesTheCommandItRuns)
{
    // The command runs a loop of its own (a dialog's), which runs the timers that free windows.
    bool aliveInCommand = false;
    HWND wnd = Open();
    Play->OnClick = [&](TObject*) {
        WaitFor([] { return false; }, 50);
        aliveInCommand = IsWindow(wnd);
    };
    // No input of a person's closes a menu window itself: a close message comes from another
    // program (one that closes windows), so the test sends it as that program would.
    // Closed so and shown again before it went: in use again, it stays.
    SendMessageA(wnd, WM_CLOSE, 0, 0);
    Menu->ShowPopup(100, 100);
    ASSERT_TRUE(WaitFor([this] { return Menu->IsShowing(); }, 1000));
    ASSERT_EQ(Window().HandleOrNull(), wnd);
    ASSERT_TRUE(Hover(Window(), 0));
    ClickHere();
    ASSERT_TRUE(WaitFor([&] { return aliveInCommand; }, 1000)) << "the click ran no command, or the window went under it";
    EXPECT_TRUE(IsWindow(wnd));
    EXPECT_EQ(Window().HandleOrNull(), wnd);

    // A close message while its command runs: the window goes once the command is over.
    aliveInCommand = false;
    Play->OnClick = [&](TObject*) {
        SendMessageA(wnd, WM_CLOSE, 0, 0);
        WaitFor([] { return false; }, 50);
        aliveInCommand = IsWindow(wnd);
    };
    wnd = Open();
    ASSERT_TRUE(Hover(Window(), 0));
    ClickHere();
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(wnd); }, 1000));
    EXPECT_TRUE(aliveInCommand);
    EXPECT_EQ(Menu->PopupForm(), nullptr);
    Play->OnClick = nullptr;
    wnd = Open();  // a new window for the next popup
    EXPECT_TRUE(Menu->IsShowing());
}

TEST_F(MenuInput, AcceleratorsEscAndAltCloseOrBeep)
{
    HWND wnd = Open();
    Log.clear();
    EXPECT_EQ(SendMessageA(wnd, WM_KEYDOWN, 'Q', 0), 1);
    EXPECT_EQ(Log, std::vector<std::string>{"beep"});
    EXPECT_TRUE(Menu->IsShowing());
    Key(wnd, 'M');  // "Sub&menu" opens at its first row, its OnClick raised once
    ASSERT_TRUE(ChildOpen());
    EXPECT_EQ(Child()->Selection(), 0);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "click Sub&menu open"), 1);
    Key(wnd, 'B');  // the first letter of "Beta", in the submenu
    EXPECT_FALSE(Menu->IsShowing());
    EXPECT_EQ(Log.back(), "click Beta closed");

    wnd = Open();
    Key(wnd, VK_ESCAPE);
    EXPECT_FALSE(Menu->IsShowing());
    EXPECT_EQ(Window().Left(), 0);
    EXPECT_EQ(Window().Top(), 0);
    EXPECT_EQ(Window().Width(), 0);
    EXPECT_EQ(Window().Height(), 0);
    EXPECT_TRUE(Window().Cancelled());

    wnd = Open();
    Key(wnd, VK_MENU, WM_SYSKEYDOWN);
    EXPECT_FALSE(Menu->IsShowing());

    // Enter on a submenu row opens it with one OnClick too.
    wnd = Open();
    SendMessageA(wnd, WM_AM2000_SELECTROW, 2, 0);
    Log.clear();
    Key(wnd, VK_RETURN);
    ASSERT_TRUE(ChildOpen());
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "click Sub&menu open"), 1);
}

TEST_F(MenuInput, ThePreviousSelectionOutlastsThePaintThatShowsTheNewOne)
{
    Open();
    ASSERT_TRUE(Hover(Window(), 0));
    ASSERT_TRUE(Hover(Window(), 1));
    WaitFor([] { return false; }, 30);  // painted meanwhile
    EXPECT_EQ(Window().PreviousSelection(), 0);
}

TEST_F(MenuInput, AUsedHiddenItemIsPromotedOnlyWhileTheSwitchIsOn)
{
    Second->SetHidden(true);
    Menu->Options().SetFlags(Menu->Options().Flags() | FlagBit(mfHiddenIsVisible));
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        TPopupMenu2000Form::PromotionEnabled = on;
        HWND wnd = Open();
        ASSERT_EQ(Window().ItemAtRow(5), Second);
        SendMessageA(wnd, WM_AM2000_SELECTROW, 5, 0);
        Key(wnd, VK_RETURN);  // Second has a submenu: opens it
        ASSERT_TRUE(ChildOpen());
        Key(wnd, 'G');  // Gamma, by its first letter
        EXPECT_FALSE(Menu->IsShowing());
        EXPECT_EQ(Second->GetHidden(), !on);
        // The closed window paints no more until it shows again.
        EXPECT_TRUE(Window().State(TPopupMenu2000Form::wsRepaintSuspended));
        wnd = Open();
        EXPECT_FALSE(Window().State(TPopupMenu2000Form::wsRepaintSuspended));
        CloseMenus();
    }
    TPopupMenu2000Form::PromotionEnabled = true;
}

TEST_F(MenuInput, AutoCheckTogglesOnceByMouseAndByAccelerator)
{
    Open();
    const POINT check = RowCentre(Window(), 4);
    MoveTo(check.x, check.y);
    ASSERT_TRUE(WaitFor([this] { return Window().Selection() == 4; }, 1000));
    Log.clear();
    ClickHere();
    ASSERT_TRUE(WaitFor([this] { return !Menu->IsShowing(); }, 1000));
    WaitFor([this] { return !Log.empty() && Log.back().rfind("click", 0) == 0; }, 1000);
    EXPECT_TRUE(Check->Checked);
    EXPECT_EQ(Log, (std::vector<std::string>{"sound MenuCommand", "command", "click Check closed"}));

    const HWND wnd = Open();
    Key(wnd, 'C');
    EXPECT_FALSE(Menu->IsShowing());
    EXPECT_FALSE(Check->Checked);
}

TEST_F(MenuInput, TheSelectionFadeIsALayeredCopyOfTheRowInTenSteps)
{
    struct TStep {
        BYTE Alpha = 0;
        RECT Rect{};
        bool Layered = false;
    };
    std::vector<TStep> steps;
    SetMenuFadeObserver([&](HWND fade) {
        TStep s;
        BYTE alpha = 0;
        DWORD flags = 0;
        s.Layered = GetLayeredWindowAttributes(fade, nullptr, &alpha, &flags) && (flags & LWA_ALPHA) &&
                    IsWindowVisible(fade);
        s.Alpha = alpha;
        GetWindowRect(fade, &s.Rect);
        steps.push_back(s);
    });
    Menu->OnMenuCommand = [&](TObject*) { Log.push_back("command after " + std::to_string(steps.size())); };

    // Off: no fade window.
    HWND wnd = Open();
    SendMessageA(wnd, WM_AM2000_SELECTROW, 1, 0);
    Key(wnd, VK_RETURN);
    EXPECT_TRUE(steps.empty());

    Menu->SystemSelectionFade = true;
    TSpiSetting fade(SPI_GETSELECTIONFADE, SPI_SETSELECTIONFADE, true);
    BOOL on = FALSE;
    SystemParametersInfoA(SPI_GETSELECTIONFADE, 0, &on, 0);
    if (!on)
        Menu->Options().SetAnimation(anAlpha);  // an alpha kind fades without the system setting
    wnd = Open();
    WaitFor([this] { return !Window().State(TPopupMenu2000Form::wsAnimating); }, 1000);
    SendMessageA(wnd, WM_AM2000_SELECTROW, 1, 0);
    const RECT row = Window().RowRect(1);
    Log.clear();
    Key(wnd, VK_RETURN);
    ASSERT_EQ(steps.size(), 10u);
    // 90 % down to 0 %, halves rounded to even.
    const BYTE alphas[10] = {230, 204, 178, 153, 128, 102, 76, 51, 26, 0};
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_TRUE(steps[i].Layered);
        EXPECT_EQ(steps[i].Alpha, alphas[i]) << i;
        EXPECT_TRUE(EqualRect(&steps[i].Rect, &row));
    }
    EXPECT_EQ(Log, (std::vector<std::string>{"sound MenuCommand", "command after 10", "click Stop closed"}));
    EXPECT_EQ(CurrentDragWindow(), nullptr);
}

TEST_F(MenuInput, TheDefaultAnimationFadesTheChosenRowWhereTheSystemFadesMenus)
{
    int fadeSteps = 0;
    SetMenuFadeObserver([&](HWND) { ++fadeSteps; });
    // Not through the selection-fade setting: through the kind the default animation takes.
    Menu->SystemSelectionFade = false;
    Menu->Options().SetAnimation(anDefault);
    const TSpiSetting animation(SPI_GETMENUANIMATION, SPI_SETMENUANIMATION, true);
    const TSpiSetting fade(SPI_GETMENUFADE, SPI_SETMENUFADE, true);
    BOOL on = FALSE;
    SystemParametersInfoA(SPI_GETMENUFADE, 0, &on, 0);
    ASSERT_TRUE(on) << "the system's menu fade cannot be set here";
    Open();
    ASSERT_TRUE(WaitFor([this] { return !Window().State(TPopupMenu2000Form::wsAnimating); }, 2000));
    ASSERT_TRUE(Hover(Window(), 1));
    ClickHere();
    ASSERT_TRUE(WaitFor([this] { return !Log.empty() && Log.back() == "click Stop closed"; }, 2000));
    EXPECT_EQ(fadeSteps, 10);
}

TEST_F(MenuInput, TheWheelSkipsWhatTheKeysSkipAndShowsTheNewItemsHint)
{
    const auto app = ActiveApplication();
    ASSERT_TRUE(app->Active()) << "the test form never became active";
    Menu->Options().SetFlags(Menu->Options().Flags() | FlagBit(mfNoHighDisabled));
    Menu->Items()->Items(1)->SetEnabled(false);  // Stop
    Sub->SetHint("More to choose");
    Open();
    ASSERT_TRUE(Hover(Window(), 0));
    app->SetHint("");
    // One notch down, over the form that has the focus: past the disabled row.
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_WHEEL;
    in.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
    SendInput(1, &in, sizeof in);
    EXPECT_TRUE(WaitFor([this] { return Window().Selection() != 0; }, 2000));
    EXPECT_EQ(Window().Selection(), 2);
    EXPECT_EQ(app->Hint(), "More to choose");
    // And back up: the disabled row is skipped again.
    in.mi.mouseData = static_cast<DWORD>(WHEEL_DELTA);
    SendInput(1, &in, sizeof in);
    EXPECT_TRUE(WaitFor([this] { return Window().Selection() != 2; }, 2000));
    EXPECT_EQ(Window().Selection(), 0);
}

TEST_F(MenuInput, AnItemDragWithCustomizableFollowsThePointer)
{
    Menu->Options().SetCustomizable(true);
    Open();
    const POINT play = RowCentre(Window(), 0);
    MoveTo(play.x, play.y);
    ASSERT_TRUE(WaitFor([this] { return Window().Selection() == 0; }, 1000));
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    const POINT stop = RowCentre(Window(), 1);
    MoveTo(stop.x, stop.y);
    ASSERT_TRUE(WaitFor([] { return CurrentDragWindow() != nullptr; }, 1000));
    EXPECT_EQ(Screen->Cursor(), crArrow);
    EXPECT_TRUE(IsDragActive());
    EXPECT_TRUE(CanStartDrag(mbLeft));
    EXPECT_FALSE(CanStartDrag(mbRight));  // not a drag button
    SetDragButtons({mbLeft, mbRight});
    EXPECT_TRUE(CanStartDrag(mbRight));
    SetDragButtons({mbLeft});
    RECT before{};
    GetWindowRect(CurrentDragWindow()->HandleOrNull(), &before);
    MoveTo(stop.x + 10, stop.y + 3);
    RECT after{};
    WaitFor([&] { GetWindowRect(CurrentDragWindow()->HandleOrNull(), &after); return after.left == before.left + 10; },
            1000);
    EXPECT_EQ(after.left - before.left, 10);
    EXPECT_EQ(after.top - before.top, 3);
    // Away from every menu: the no-drop cursor.
    MoveTo(Window().Left() + Window().Width() + 60, stop.y);
    EXPECT_TRUE(WaitFor([] { return Screen->Cursor() == crNo; }, 1000));
    SendMouse(MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(WaitFor([] { return CurrentDragWindow() == nullptr; }, 1000));
    EXPECT_FALSE(IsDragActive());
    EXPECT_FALSE(CanStartDrag(mbLeft));
    EXPECT_EQ(Menu->Items()->Items(0), Play);  // a drop ends the drag unmoved
}

namespace {

// The centre of the area of a window where the hit test answers the code, on the screen.
bool FindArea(TPopupMenu2000Form& w, int code, POINT& screen)
{
    RECT box{w.Width(), w.Height(), -1, -1};
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            if (w.HitTest(x, y) == code) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x);
                box.bottom = std::max<LONG>(box.bottom, y);
            }
    screen = POINT{w.Left() + (box.left + box.right) / 2, w.Top() + (box.top + box.bottom) / 2};
    return box.right >= 0;
}

}  // namespace

// A busy menu reads the press on the thumb and the move after it only once the pointer is
// already at the move's place: the drag still counts from where the press happened.
TEST_F(MenuInput, TheThumbDragsFromWhereItsPressHappenedThoughTheMenuReadsItLate)
{
    for (int i = 0; i < 80; ++i)
        Add(Menu->Items(), "Row " + std::to_string(i));
    Open();
    ASSERT_TRUE(Window().State(TPopupMenu2000Form::wsScroll));
    POINT thumb{};
    ASSERT_TRUE(FindArea(Window(), -6, thumb));
    MoveTo(thumb.x, thumb.y);
    const int before = Window().FirstShownRow();
    // Press, move and release given before the menu reads any of them.
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, thumb.x, thumb.y + 60);
    SendMouse(MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(WaitFor([&] { return Window().FirstShownRow() > before; }, 20000)) << "the rows follow the thumb";
    EXPECT_TRUE(Menu->IsShowing());
}

TEST_F(MenuInput, ScrollButtonsRepeatWhileHeldAndTheThumbDragsByRows)
{
    for (int i = 0; i < 80; ++i)
        Add(Menu->Items(), "Row " + std::to_string(i));
    Open();
    ASSERT_TRUE(Window().State(TPopupMenu2000Form::wsScroll));
    POINT down{};
    ASSERT_TRUE(FindArea(Window(), -9, down));
    MoveTo(down.x, down.y);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(WaitFor([this] { return Window().FirstShownRow() >= 5; }, 2000));  // the press repeats
    SendMouse(MOUSEEVENTF_LEFTUP);
    WaitFor([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }, 1000);
    WaitFor([] { return false; }, 20);
    const int stopped = Window().FirstShownRow();
    WaitFor([] { return false; }, 150);
    EXPECT_EQ(Window().FirstShownRow(), stopped);  // the release ends the repeat

    POINT thumb{};
    ASSERT_TRUE(FindArea(Window(), -6, thumb));
    MoveTo(thumb.x, thumb.y + 1);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    WaitFor([] { return false; }, 20);
    MoveTo(thumb.x, thumb.y + 4);  // less than a row's pixels
    EXPECT_EQ(Window().FirstShownRow(), stopped);
    MoveTo(thumb.x, thumb.y + 60);
    // A busy machine takes the moves late: the rows follow once it has.
    EXPECT_TRUE(WaitFor([&] { return Window().FirstShownRow() > stopped; }, 20000));
    const int dragged = Window().FirstShownRow();
    MoveTo(thumb.x, thumb.y - 10);
    EXPECT_TRUE(WaitFor([&] { return Window().FirstShownRow() < dragged; }, 20000));
    SendMouse(MOUSEEVENTF_LEFTUP);
    WaitFor([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }, 1000);
    EXPECT_TRUE(Menu->IsShowing());
}

TEST_F(MenuInput, HiddenItemsShowByTheExpandButtonAndPastTheLastRow)
{
    Second->SetHidden(true);
    HWND wnd = Open();
    ASSERT_EQ(Window().RowCount(), 6);
    POINT button{};
    ASSERT_TRUE(FindArea(Window(), -3, button));
    MoveTo(button.x, button.y);
    ClickHere();
    EXPECT_TRUE(WaitFor([this] { return Window().RowCount() == 7; }, 1000));
    EXPECT_TRUE(Menu->IsShowing());
    // The component keeps them shown: opened again, the menu shows them at once.
    EXPECT_TRUE(Menu->Options().Flags() & FlagBit(mfHiddenIsVisible));
    CloseMenus();
    Open();
    EXPECT_EQ(Window().RowCount(), 7);
    CloseMenus();

    // Down past the last row expands them too.
    Menu->Options().SetFlags(Menu->Options().Flags() & ~FlagBit(mfHiddenIsVisible));
    wnd = Open();
    ASSERT_EQ(Window().RowCount(), 6);
    SendMessageA(wnd, WM_AM2000_SELECTROW, 5, 0);
    Key(wnd, VK_DOWN);
    EXPECT_EQ(Window().RowCount(), 7);
    EXPECT_EQ(Window().Selection(), -1);
    EXPECT_TRUE(Menu->IsShowing());
    EXPECT_TRUE(Menu->Options().Flags() & FlagBit(mfHiddenIsVisible));
}

TEST_F(MenuInput, AScrolledMenuKeepsItsExpandButtonAtItsFootAboveTheRows)
{
    Second->SetHidden(true);
    for (int i = 0; i < 80; ++i)
        Add(Menu->Items(), "Row " + std::to_string(i));
    const COLORREF text = RGB(170, 0, 0);
    Menu->Options().Colors().Set(T_AM2000_Colors::MenuText, static_cast<TColor>(text));
    Open();
    ASSERT_TRUE(Window().State(TPopupMenu2000Form::wsScroll));
    const int rows = Window().RowCount();
    POINT button{};
    ASSERT_TRUE(FindArea(Window(), -3, button));
    EXPECT_LT(button.y, Window().Top() + Window().Height());
    // The chevron shows on the screen there.
    bool chevron = false;
    const HDC screen = GetDC(nullptr);
    for (int y = button.y - 5; y <= button.y + 5 && !chevron; ++y)
        for (int x = button.x - 5; x <= button.x + 5 && !chevron; ++x)
            chevron = GetPixel(screen, x, y) == text;
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(chevron);
    MoveTo(button.x, button.y);
    ClickHere();
    EXPECT_TRUE(WaitFor([&] { return Window().RowCount() == rows + 1; }, 1000));
}

TEST_F(MenuInput, ExpandedHiddenItemsGrowTheWindowOnceFromItsHeightLessTheExpandBand)
{
    Second->SetHidden(true);
    const auto app = ActiveApplication();
    ASSERT_TRUE(app->Active()) << "the test form never became active";
    Open();
    const int before = Window().Height();
    POINT button{};
    ASSERT_TRUE(FindArea(Window(), -3, button));
    MoveTo(button.x, button.y);
    ClickHere();  // the expand button
    // Message by message, the heights the window takes.
    std::vector<int> heights;
    const DWORD end = GetTickCount() + 3000;
    MSG m{};
    while (GetTickCount() < end && (heights.empty() || Window().State(TPopupMenu2000Form::wsAnimating))) {
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            Sleep(1);
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
        if (Window().RowCount() == 7 && (heights.empty() || heights.back() != Window().Height()))
            heights.push_back(Window().Height());
    }
    ASSERT_FALSE(Window().State(TPopupMenu2000Form::wsAnimating));
    ASSERT_GE(heights.size(), 3u);
    EXPECT_LT(heights.front(), before);  // from the height less the band
    EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end()));
    EXPECT_GT(heights.back(), before);
    EXPECT_FALSE(Window().State(TPopupMenu2000Form::wsOneOff));
    // Shown again, the window opens as before (no animation in this fixture).
    CloseMenus();
    Open();
    EXPECT_EQ(Window().EffectiveKind(), anNone);
}

TEST_F(MenuInput, ADraggedRowsWindowStaysAboveAMenuThatOpensUnderIt)
{
    Open();
    const RECT source{0, 0, 40, 12};
    T_AM2000_DragWindow drag(Play, Window().BufferDC(), source);
    CloseMenus();
    drag.PlaceAt(110, 110);
    drag.ShowAt();
    ASSERT_EQ(CurrentDragWindow(), &drag);
    const HWND menu = Open();
    ASSERT_TRUE(Menu->IsShowing());
    bool menuBelow = false;
    for (HWND w = GetWindow(drag.HandleOrNull(), GW_HWNDNEXT); w && !menuBelow; w = GetWindow(w, GW_HWNDNEXT))
        menuBelow = w == menu;
    EXPECT_TRUE(menuBelow);
    drag.HideWindow();
}

TEST_F(MenuInput, ANativeEntrySendsItsCommandToTheOwnerAfterTheMenuClosed)
{
    static std::vector<std::string>* log = nullptr;
    static TPopupMenu2000* menu = nullptr;
    log = &Log;
    menu = Menu;
    struct Proc {
        static LRESULT CALLBACK Record(HWND wnd, UINT msg, WPARAM w, LPARAM l)
        {
            if (msg == WM_COMMAND && log)
                log->push_back("WM_COMMAND " + std::to_string(LOWORD(w)) + (menu->IsShowing() ? " open" : " closed"));
            return CallWindowProcA(reinterpret_cast<WNDPROC>(GetPropA(wnd, "TestOldProc")), wnd, msg, w, l);
        }
    };
    const HWND formWnd = Form->Handle();
    SetPropA(formWnd, "TestOldProc",
             reinterpret_cast<HANDLE>(SetWindowLongPtrA(formWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc::Record))));
    const HMENU native = CreatePopupMenu();
    AppendMenuA(native, MF_STRING, 41, "&Open");
    AppendMenuA(native, MF_STRING | MF_GRAYED, 42, "&Save");
    AppendMenuA(native, MF_STRING, 43, "&Close");
    Menu->Items()->Clear();
    Menu->RootHandle = native;
    HWND wnd = Open();
    ASSERT_EQ(Window().RowCount(), 3);
    Key(wnd, VK_DOWN);
    Key(wnd, VK_DOWN);
    EXPECT_EQ(Window().Selection(), 2);  // the greyed entry is passed over
    Log.clear();
    Key(wnd, VK_RETURN);
    EXPECT_FALSE(Menu->IsShowing());
    EXPECT_EQ(Log, (std::vector<std::string>{"sound MenuCommand", "command", "WM_COMMAND 43 closed"}));
    // An accelerator only selects a native entry.
    wnd = Open();
    Key(wnd, 'C');
    EXPECT_EQ(Window().Selection(), 2);
    EXPECT_TRUE(Menu->IsShowing());
    CloseMenus();
    SetWindowLongPtrA(formWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RemovePropA(formWnd, "TestOldProc")));
    log = nullptr;
    Menu->RootHandle = nullptr;
    DestroyMenu(native);
}

TEST_F(MenuInput, AnEditBoxRowShowsTheIBeamRightOfItsCaption)
{
    Add(Menu->Items(), "Find")->SetControl(ctlEditbox);
    Open();
    const RECT find = Window().RowRect(7);
    MoveTo(find.right - 10, (find.top + find.bottom) / 2);
    EXPECT_TRUE(WaitFor([] { return Screen->Cursor() == crIBeam; }, 1000));
    MoveTo(find.left + 3, (find.top + find.bottom) / 2);
    EXPECT_TRUE(WaitFor([] { return Screen->Cursor() == crDefault; }, 1000));
    MoveTo(find.right - 10, (find.top + find.bottom) / 2);
    EXPECT_TRUE(WaitFor([] { return Screen->Cursor() == crIBeam; }, 1000));
    const RECT play = Window().RowRect(0);
    MoveTo(play.right - 10, (play.top + play.bottom) / 2);
    EXPECT_TRUE(WaitFor([] { return Screen->Cursor() == crDefault; }, 1000));
}

TEST_F(MenuInput, AHiddenItemThatIsUsedComesBackWithItsSeparator)
{
    TMenuItem2000* line = Add(Menu->Items(), "-");
    TMenuItem2000* late = Add(Menu->Items(), "&Late");
    line->SetHidden(true);
    late->SetHidden(true);
    const HWND wnd = Open();
    SendMessageA(wnd, WM_AM2000_SHOWHIDDEN, reinterpret_cast<WPARAM>(late), 0);
    ASSERT_EQ(Window().Selection(), 8);
    Key(wnd, VK_RETURN);
    EXPECT_EQ(Log.back(), "click &Late closed");
    EXPECT_FALSE(late->GetHidden());
    EXPECT_FALSE(line->GetHidden());
}

TEST_F(MenuInput, AWindowAskedToShowAHiddenItemGrowsToItByItsAnimation)
{
    TMenuItem2000* late = Add(Menu->Items(), "&Late");
    for (TMenuItem2000* hidden : {late, Add(Menu->Items(), "Later"), Add(Menu->Items(), "Last")})
        hidden->SetHidden(true);
    Menu->Options().SetAnimation(anVertSlide);
    const HWND wnd = Open();
    ASSERT_TRUE(WaitFor([this] { return !Window().State(TPopupMenu2000Form::wsAnimating); }, 2000));
    const int before = Window().Height();
    RECT rect{};
    SendMessageA(wnd, WM_AM2000_SHOWHIDDEN, reinterpret_cast<WPARAM>(late), reinterpret_cast<LPARAM>(&rect));
    EXPECT_EQ(Window().Selection(), 7);
    EXPECT_EQ(rect.top, Window().RowRect(7).top);
    EXPECT_GT(rect.bottom, rect.top);
    EXPECT_TRUE(Window().State(TPopupMenu2000Form::wsAnimating));  // input waits for the growth
    EXPECT_LT(Window().Height(), Window().TargetHeight());
    ASSERT_TRUE(WaitFor([this] { return !Window().State(TPopupMenu2000Form::wsAnimating); }, 2000));
    EXPECT_GT(Window().Height(), before);
    EXPECT_EQ(Window().Height(), Window().TargetHeight());
}

TEST_F(MenuInput, AnItemSelectedFromOutsideOpensItsSubmenuOrClosesTheOpenOne)
{
    Open();
    Window().SelectDownTo(Sub);  // the item's own submenu opens, nothing selected in it yet
    EXPECT_EQ(Window().Selection(), 2);
    ASSERT_TRUE(ChildOpen());
    EXPECT_EQ(Child()->Root(), Sub);
    EXPECT_EQ(Child()->Selection(), -1);
    Window().SelectDownTo(Sub->Items(1));  // down a level
    ASSERT_TRUE(ChildOpen());
    EXPECT_EQ(Child()->Selection(), 1);
    Window().SelectDownTo(Play);  // an item without submenu closes the open one
    EXPECT_EQ(Window().Selection(), 0);
    EXPECT_FALSE(ChildOpen());
    EXPECT_TRUE(Menu->IsShowing());
    // With no row selected any more, the window still answers the item it was given.
    const HWND wnd = Window().HandleOrNull();
    SendMessageA(wnd, WM_AM2000_SELECTROW, static_cast<WPARAM>(-1), 0);
    ASSERT_EQ(Window().Selection(), -1);
    EXPECT_EQ(reinterpret_cast<TMenuItem*>(SendMessageA(wnd, WM_AM2000_SELECTEDITEM, 0, 0)), Play);
    // An item that is gone is not answered.
    auto* late = Add(Menu->Items(), "Late");
    Window().SelectDownTo(late);
    SendMessageA(wnd, WM_AM2000_SELECTROW, static_cast<WPARAM>(-1), 0);
    delete late;
    EXPECT_EQ(SendMessageA(wnd, WM_AM2000_SELECTEDITEM, 0, 0), 0);
}

TEST_F(MenuInput, ARightReleaseOnAnItemOpensItsContextMenuBesideIt)
{
    auto* context = NewComponent<TPopupMenu2000>(Form);
    context->Options().SetAnimation(anNone);
    context->OnPopup = [this](TObject*) { Log.push_back("context popup"); };
    auto* rename = NewComponent<TMenuItem2000>(context);
    rename->Caption = "Rename";
    rename->OnClick = [this](TObject*) { Log.push_back(std::string("click Rename") + (Menu->IsShowing() ? " open" : " closed")); };
    context->Items()->Add(rename);
    Play->SetPopupMenu(context);
    Menu->OnContextMenu = [this](TObject* sender) { Log.push_back(sender == Menu ? "context menu" : "?"); };
    Open();

    // An item without one: the event, and nothing opens.
    ASSERT_TRUE(Hover(Window(), 1));
    Log.clear();
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    WaitFor([this] { return !Log.empty(); }, 1000);
    EXPECT_EQ(Log, std::vector<std::string>{"context menu"});
    EXPECT_FALSE(ChildOpen());
    EXPECT_TRUE(Menu->IsShowing());

    ASSERT_TRUE(Hover(Window(), 0));
    const POINT play = RowCentre(Window(), 0);
    Log.clear();
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    ASSERT_TRUE(WaitFor([this] { return ChildOpen(); }, 1000));
    EXPECT_EQ(Log, (std::vector<std::string>{"context menu", "context popup", "sound MenuPopup"}));
    EXPECT_EQ(Child()->RowCount(), 1);
    // At the pointer, not at the row's submenu anchor.
    EXPECT_EQ(Child()->Left(), play.x);
    EXPECT_EQ(Child()->Top(), play.y);

    // Its command closes the whole chain first.
    ASSERT_TRUE(Hover(*Child(), 0));
    ClickHere();
    ASSERT_TRUE(WaitFor([this] { return !Menu->IsShowing(); }, 1000));
    WaitFor([this] { return Log.back().rfind("click", 0) == 0; }, 1000);
    EXPECT_EQ(Log.back(), "click Rename closed");
}

TEST_F(MenuInput, ADropDownThatClosesOnLeaveGoesHalfASecondAfterThePointerLeft)
{
    Open();
    SendMessageA(Window().HandleOrNull(), WM_AM2000_SETOPTION, 6, 1);
    ASSERT_TRUE(Hover(Window(), 0));
    const POINT play = RowCentre(Window(), 0);
    MoveTo(Window().Left() - 40, play.y);
    const DWORD left = GetTickCount();
    ASSERT_TRUE(WaitFor([this] { return Window().Selection() == -1; }, 1000));
    const bool closed = WaitFor([this] { return !Menu->IsShowing(); }, 2000);
    EXPECT_TRUE(closed);
    EXPECT_GE(GetTickCount() - left, 450u);
    EXPECT_TRUE(Window().Cancelled());

    // Without the bit the menu stays.
    Open();
    SendMessageA(Window().HandleOrNull(), WM_AM2000_SETOPTION, 6, 0);
    ASSERT_TRUE(Hover(Window(), 0, 5));  // the last handled place of the first showing would be ignored
    MoveTo(Window().Left() - 40, play.y);
    EXPECT_FALSE(WaitFor([this] { return !Menu->IsShowing(); }, 800));
}

TEST_F(MenuInput, AMenuThatKeepsItselfOpenRunsTheCommandAndStays)
{
    Open();
    SendMessageA(Window().HandleOrNull(), WM_AM2000_SETOPTION, 8, 0);
    ASSERT_TRUE(Hover(Window(), 4));
    Log.clear();
    ClickHere();
    ASSERT_TRUE(WaitFor([this] { return !Log.empty() && Log.back().rfind("click", 0) == 0; }, 1000));
    EXPECT_EQ(Log, (std::vector<std::string>{"sound MenuCommand", "command", "click Check open"}));
    EXPECT_TRUE(Check->Checked);
    EXPECT_EQ(Window().Selection(), 4);
    // Again: toggled back, still open; then the option's default closes as before.
    ClickHere();
    ASSERT_TRUE(WaitFor([this] { return Log.size() == 6; }, 1000));
    EXPECT_FALSE(Check->Checked);
    EXPECT_TRUE(Menu->IsShowing());
    SendMessageA(Window().HandleOrNull(), WM_AM2000_SETOPTION, 8, 1);
    ClickHere();
    EXPECT_TRUE(WaitFor([this] { return !Menu->IsShowing(); }, 1000));
    EXPECT_TRUE(Check->Checked);
}

TEST_F(MenuInput, ClosingTellsTheRootItUnlessTheMenuKeepsItselfOpen)
{
    int exits = 0;
    Menu->Items()->OnExit = [&](TObject*) { ++exits; };
    Key(Open(), VK_ESCAPE);
    EXPECT_EQ(exits, 1);
    const HWND wnd = Open();
    SendMessageA(wnd, WM_AM2000_SETOPTION, 8, 0);
    Key(wnd, VK_ESCAPE);
    EXPECT_FALSE(Menu->IsShowing());
    EXPECT_EQ(exits, 1);
}

TEST_F(MenuInput, F1OpensTheHelpAtTheSelectedItemsContext)
{
    TApplication app;
    std::vector<std::pair<WORD, LONG_PTR>> asked;
    app.OnHelp = [&](WORD command, LONG_PTR data, bool& callHelp) {
        asked.push_back({command, data});
        callHelp = false;  // no help program under test
        return true;
    };
    Play->HelpContext = 42;
    struct Case {
        const char* Name;
        const char* File;
        int Row;
        bool Opens;
    };
    for (const Case& c : {Case{"no help file", "", 0, false}, Case{"no context", "player.hlp", 1, false},
                          Case{"context", "player.hlp", 0, true}}) {
        SCOPED_TRACE(c.Name);
        app.HelpFile = c.File;
        asked.clear();
        const HWND wnd = Open();
        SendMessageA(wnd, WM_AM2000_SELECTROW, static_cast<WPARAM>(c.Row), 0);
        Key(wnd, VK_F1);
        EXPECT_EQ(Menu->IsShowing(), !c.Opens);
        if (c.Opens) {
            EXPECT_EQ(asked, (std::vector<std::pair<WORD, LONG_PTR>>{{HELP_CONTEXT, 42}}));
            EXPECT_TRUE(Window().Cancelled());
        } else {
            EXPECT_TRUE(asked.empty());
        }
        CloseMenus();
    }
}

TEST_F(MenuInput, TheKeysMovingTheSelectionShowItsHintAndEnterIsTheItemsRelease)
{
    TApplication app;
    Play->SetHint("Starts the file");
    Check->SetHint("Ticks it");
    Play->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int, int) {
        Log.push_back(button == mbLeft ? "release left" : "release other");
    };
    const HWND wnd = Open();
    Key(wnd, VK_DOWN);
    EXPECT_EQ(Window().Selection(), 0);
    EXPECT_EQ(app.Hint(), "Starts the file");
    Key(wnd, VK_END);
    EXPECT_EQ(Window().Selection(), 6);
    EXPECT_NE(app.Hint(), "Starts the file");  // Exit's own, from the standard commands
    Key(wnd, VK_UP);
    Key(wnd, VK_UP);
    EXPECT_EQ(Window().Selection(), 4);
    EXPECT_EQ(app.Hint(), "Ticks it");
    Key(wnd, VK_HOME);
    EXPECT_EQ(app.Hint(), "Starts the file");
    Log.clear();
    Key(wnd, VK_RETURN);
    EXPECT_EQ(Log, (std::vector<std::string>{"release left", "sound MenuCommand", "command", "click &Play closed"}));
}

TEST_F(MenuInput, ShowingTakesTheMenuColourAndPaintsWhatWaitsBeforeTheFirstStep)
{
    Menu->Options().Colors().Set(T_AM2000_Colors::Menu, RGB(10, 20, 30));
    Menu->OnPopup = [this](TObject*) {
        UpdateWindow(Form->Handle());
        InvalidateRect(Form->Handle(), nullptr, FALSE);
    };
    Menu->ShowPopup(300, 300);
    EXPECT_EQ(static_cast<TControl&>(Window()).Color(), static_cast<TColor>(RGB(10, 20, 30)));
    RECT waiting{};
    EXPECT_FALSE(GetUpdateRect(Form->Handle(), &waiting, FALSE));
}

TEST_F(MenuInput, ShownThroughTheClassLibraryTheWindowLeavesTheActivationWhereItWas)
{
    SetForegroundWindow(Form->Handle());
    ASSERT_TRUE(WaitFor([this] { return GetActiveWindow() == Form->Handle(); }, 2000));
    TControl& window = Window();
    Window().HandleNeeded();
    window.Show();
    EXPECT_TRUE(IsWindowVisible(Window().HandleOrNull()));
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    window.Hide();
    EXPECT_FALSE(IsWindowVisible(Window().HandleOrNull()));
}

TEST_F(MenuInput, CtrlDownShowsTheWindowAgainWithItsHiddenItems)
{
    const auto app = ActiveApplication();
    ASSERT_TRUE(app->Active()) << "the test form never became active";
    for (const char* caption : {"Late", "Later", "Last"})
        Add(Menu->Items(), caption)->SetHidden(true);
    const HWND wnd = Open();
    ASSERT_EQ(Window().RowCount(), 7);
    EXPECT_EQ(Events(EVENT_OBJECT_SHOW, wnd), 1);
    Press(VK_CONTROL);
    Tap(VK_DOWN);
    Press(VK_CONTROL, true);
    EXPECT_TRUE(WaitFor([this] { return Window().RowCount() == 10; }, 1000));
    EXPECT_EQ(Events(EVENT_OBJECT_SHOW, wnd), 2);  // shown again
    EXPECT_TRUE(Menu->IsShowing());
    ASSERT_TRUE(WaitFor([this] { return !Window().State(TPopupMenu2000Form::wsAnimating); }, 2000));
    EXPECT_EQ(Window().Height(), Window().TargetHeight());

    // Down past the last row does the same.
    CloseMenus();
    Menu->Options().SetFlags(Menu->Options().Flags() & ~FlagBit(mfHiddenIsVisible));
    WinEvents.clear();
    Open();
    ASSERT_EQ(Window().RowCount(), 7);
    SendMessageA(wnd, WM_AM2000_SELECTROW, 6, 0);
    Tap(VK_DOWN);
    EXPECT_TRUE(WaitFor([this] { return Window().RowCount() == 10; }, 1000));
    EXPECT_EQ(Events(EVENT_OBJECT_SHOW, wnd), 2);  // shown again
    EXPECT_FALSE(Window().State(TPopupMenu2000Form::wsOneOff));
    ASSERT_TRUE(WaitFor([this] { return !Window().State(TPopupMenu2000Form::wsAnimating); }, 2000));
    EXPECT_EQ(Window().Height(), Window().TargetHeight());
}

TEST_F(MenuInput, TheExpandMessageShowsAHiddenWindowAgainWithItsHiddenItems)
{
    Second->SetHidden(true);
    const HWND wnd = Open();
    ASSERT_EQ(Window().RowCount(), 6);
    SendMessageA(wnd, WM_AM2000_HIDE, 0, 0);  // hidden at once
    ASSERT_FALSE(IsWindowVisible(wnd));
    SendMessageA(wnd, WM_AM2000_EXPAND, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(wnd) && Menu->IsShowing(); }, 2000));
    EXPECT_EQ(Window().RowCount(), 7);
    EXPECT_EQ(Window().Left(), 100);  // where it opened
    EXPECT_EQ(Window().Top(), 100);
}

TEST_F(MenuInput, HoverPutsTheItemsHintIntoTheStatusBarAndTheApplication)
{
    TApplication app;
    int hints = 0;
    app.OnHint = [&](TObject*) { ++hints; };
    auto* bar = NewComponent<TStatusBar>(Form);
    bar->SetParent(Form);
    bar->SetPanelWidths({60, -1});
    bar->SetPanelText(1, "ready");
    Menu->StatusBar = bar;
    Menu->StatusBarIndex = 1;
    Play->SetHint("Starts &#123the file");
    Open();
    ASSERT_TRUE(Hover(Window(), 0));
    EXPECT_EQ(bar->PanelText(1), "Starts  the file");
    EXPECT_EQ(app.Hint(), "Starts &#123the file");
    EXPECT_EQ(hints, 1);
    ASSERT_TRUE(Hover(Window(), 1));
    EXPECT_EQ(bar->PanelText(1), "");
    EXPECT_EQ(app.Hint(), "");
    EXPECT_EQ(hints, 2);

    // In simple mode the one text takes it and the panels keep theirs.
    bar->SetPanelText(1, "ready");
    bar->SetSimplePanel(true);
    EXPECT_NE(SendMessageA(bar->HandleOrNull(), SB_ISSIMPLE, 0, 0), 0);
    ASSERT_TRUE(Hover(Window(), 0));
    EXPECT_EQ(bar->SimpleText(), "Starts  the file");
    EXPECT_EQ(bar->PanelText(1), "ready");
    // A panel index past the panels shows nothing.
    bar->SetSimplePanel(false);
    Menu->StatusBarIndex = 2;
    ASSERT_TRUE(Hover(Window(), 1));
    EXPECT_EQ(bar->PanelText(1), "ready");
    Menu->StatusBar = nullptr;
}

TEST_F(MenuInput, AltAndEscOnABarsDropDownResetTheBar)
{
    auto* bar = NewComponent<TMenuBar2000>(Form);
    bar->SetParent(Form);
    bar->SetMenu(Menu);
    bar->HandleNeeded();
    auto open = [&] {
        bar->SelectIndex(2, Sub);
        bar->OpenDropDown(false, false);
        EXPECT_TRUE(WaitFor([&] { return bar->DropDown().IsShowing(); }, 1000));
        return dynamic_cast<TPopupMenu2000Form&>(bar->DropDown().GetPopupForm()).HandleOrNull();
    };
    Key(open(), VK_MENU, WM_SYSKEYDOWN);
    EXPECT_FALSE(bar->DropDown().IsShowing());
    EXPECT_TRUE(bar->MenuKeyReset());
    EXPECT_EQ(bar->ItemState(), 0);
    EXPECT_EQ(bar->HotItem(), Sub);

    bar->SetMenuKeyReset(false);
    Key(open(), VK_ESCAPE);
    EXPECT_FALSE(bar->DropDown().IsShowing());
    EXPECT_FALSE(bar->MenuKeyReset());
    EXPECT_EQ(bar->HotItem(), nullptr);
    EXPECT_EQ(bar->HotIndex(), -1);
}

namespace {

// Presses on one row, moves over the others and releases there.
void DragThrough(const std::vector<POINT>& path)
{
    MoveTo(path[0].x, path[0].y);
    WaitFor([] { return false; }, 20);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    for (size_t i = 1; i < path.size(); ++i)
        MoveTo(path[i].x, path[i].y);
    SendMouse(MOUSEEVENTF_LEFTUP);
    WaitFor([] { return CurrentDragWindow() == nullptr && !(GetAsyncKeyState(VK_LBUTTON) & 0x8000); }, 1000);
    WaitFor([] { return false; }, 20);
}

std::vector<std::string> Captions(TMenuItem* parent)
{
    std::vector<std::string> out;
    for (int i = 0; i < parent->Count(); ++i)
        out.push_back(parent->Items(i)->Caption);
    return out;
}

}  // namespace

TEST_F(MenuInput, ADropMovesTheItemBeforeTheRowOrIntoASubmenu)
{
    Menu->Options().SetCustomizable(true);
    Open();
    DragThrough({RowCentre(Window(), 0), RowCentre(Window(), 1), RowCentre(Window(), 4)});
    EXPECT_EQ(Captions(Menu->Items()),
              (std::vector<std::string>{"Stop", "Sub&menu", "-", "&Play", "Check", "Second", "E&xit"}));
    ASSERT_TRUE(Menu->IsShowing());
    EXPECT_FALSE(Window().State(TPopupMenu2000Form::wsDragMode));

    // Over a submenu row its submenu opens at once; a drop there moves the item into it.
    const POINT down = RowCentre(Window(), 0);  // Stop
    const POINT sub = RowCentre(Window(), 1);   // Sub&menu
    MoveTo(down.x, down.y);
    WaitFor([] { return false; }, 20);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    MoveTo(sub.x, sub.y);
    ASSERT_TRUE(WaitFor([this] { return ChildOpen(); }, 1000));
    const POINT beta = RowCentre(*Child(), 1);
    MoveTo(beta.x, beta.y);
    SendMouse(MOUSEEVENTF_LEFTUP);
    WaitFor([] { return CurrentDragWindow() == nullptr; }, 1000);
    WaitFor([] { return false; }, 20);
    EXPECT_EQ(Captions(Sub), (std::vector<std::string>{"Alpha", "Stop", "Beta"}));
    EXPECT_EQ(Captions(Menu->Items()).front(), "Sub&menu");
    EXPECT_EQ(MenuDragState().Dragged, nullptr);
}

TEST_F(MenuInput, ADropBelowTheLastRowOfASubmenuAppendsTheItemThere)
{
    // Beta hidden: the submenu's expand button lies below its last row, where the end is marked.
    Sub->Items(1)->SetHidden(true);
    Menu->Options().SetCustomizable(true);
    Open();
    const POINT stop = RowCentre(Window(), 1), sub = RowCentre(Window(), 2);
    MoveTo(stop.x, stop.y);
    WaitFor([] { return false; }, 20);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    MoveTo(sub.x, sub.y);
    ASSERT_TRUE(WaitFor([this] { return ChildOpen(); }, 1000));
    POINT below{};
    ASSERT_TRUE(FindArea(*Child(), -3, below));
    MoveTo(below.x, below.y);
    WaitFor([] { return false; }, 20);
    EXPECT_EQ(MenuDragState().TargetCode, TMenuDragState::AppendTarget);
    EXPECT_EQ(MenuDragState().NewParent, Sub);
    SendMouse(MOUSEEVENTF_LEFTUP);
    WaitFor([] { return CurrentDragWindow() == nullptr; }, 1000);
    WaitFor([] { return false; }, 20);
    EXPECT_EQ(Captions(Sub), (std::vector<std::string>{"Alpha", "Beta", "Stop"}));
    EXPECT_EQ(Captions(Menu->Items()),
              (std::vector<std::string>{"&Play", "Sub&menu", "-", "Check", "Second", "E&xit"}));
    EXPECT_EQ(MenuDragState().Dragged, nullptr);
}

TEST_F(MenuInput, ADropIntoTheItemsOwnSubmenuIsRefused)
{
    std::vector<std::string> errors;
    SetGuardedExceptionHandler([&](const std::exception& e) { errors.push_back(e.what()); });
    Menu->Options().SetCustomizable(true);
    Open();
    const POINT sub = RowCentre(Window(), 2), stop = RowCentre(Window(), 1);
    MoveTo(sub.x, sub.y);
    ASSERT_TRUE(WaitFor([this] { return ChildOpen(); }, 1000));
    // Pressed on its row, out to the next row and back (its submenu stays), then into the submenu.
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    MoveTo(stop.x, stop.y);
    MoveTo(sub.x, sub.y + 1);
    const POINT beta = RowCentre(*Child(), 1);
    MoveTo(beta.x, beta.y);
    SendMouse(MOUSEEVENTF_LEFTUP);
    WaitFor([] { return CurrentDragWindow() == nullptr; }, 1000);
    WaitFor([&] { return !errors.empty(); }, 1000);
    SetGuardedExceptionHandler(nullptr);
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot move menu item into it's own submenu"});
    EXPECT_EQ(Captions(Sub), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(Menu->Items()->Items(2), Sub);
    EXPECT_EQ(MenuDragState().Dragged, nullptr);
}

TEST_F(MenuInput, AnEmptyAttachedMenuSaysSoAsASubmenuButPopsUpEmptyOnItsOwn)
{
    auto* attached = NewComponent<TPopupMenu2000>(Form);
    attached->Options().SetAnimation(anNone);
    Second->Clear();
    Second->SetAttachMenu(attached);
    const HWND wnd = Open();
    SendMessageA(wnd, WM_AM2000_SELECTROW, 5, 0);  // "Second"
    Key(wnd, VK_RIGHT);
    ASSERT_TRUE(ChildOpen());
    ASSERT_EQ(Child()->RowCount(), 1);
    const TMenuItem* empty = Child()->ItemAtRow(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Caption, "(Empty)");
    EXPECT_FALSE(empty->Enabled);
    Key(wnd, VK_LEFT);
    Key(wnd, VK_RIGHT);  // opened again: still one
    ASSERT_TRUE(ChildOpen());
    EXPECT_EQ(attached->Items()->Count(), 1);
    CloseMenus();

    // Popped up as a component of its own, an empty attached menu shows the empty window.
    auto* plain = NewComponent<TPopupMenu2000>(Form);
    plain->Options().SetAnimation(anNone);
    Check->SetAttachMenu(plain);
    plain->ShowPopup(100, 100);
    EXPECT_EQ(plain->Items()->Count(), 0);
    CloseMenus();
}

// The window slides open over the resting pointer, and Up, pressed while it still grows, selects
// the last row before the move the system makes up when the window comes under the pointer:
// that move, at the frame where the pointer rests, takes nothing back.
TEST_F(MenuInput, TheKeysSelectionOutlastsAMoveWhereThePointerRests)
{
    const auto app = ActiveApplication();
    ASSERT_TRUE(app->Active()) << "the test form never became active";
    Menu->Options().SetAnimation(anVertSlide);
    MoveTo(101, 150);
    Menu->ShowPopup(100, 100);  // its later steps wait in the queue, the keys behind them
    ASSERT_TRUE(Window().State(TPopupMenu2000Form::wsAnimating));
    ASSERT_LT(Window().Top() + Window().Height(), 150) << "the pointer is not under the first step";
    Press(VK_UP);
    Press(VK_UP, true);
    ASSERT_TRUE(WaitFor([this] { return !Window().State(TPopupMenu2000Form::wsAnimating); }, 2000));
    POINT rest{101, 150};
    ScreenToClient(Window().HandleOrNull(), &rest);
    ASSERT_EQ(Window().HitTest(rest.x, rest.y), -1) << "the pointer rests on the frame";
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Window().Selection(), Window().RowCount() - 1);
    // A real move still takes the selection.
    MoveTo(RowCentre(Window(), 0).x, RowCentre(Window(), 0).y);
    EXPECT_TRUE(WaitFor([this] { return Window().Selection() == 0; }, 1000));
}

// A click on a row is read by a busy thread after the pointer has gone on: the press is judged
// by where it happened, so the row runs instead of the menus closing as at a press outside.
TEST_F(MenuInput, APressOnARowCountsWhereItHappenedThoughThePointerHasGoneOn)
{
    const auto app = ActiveApplication();  // the hook that closes menus at a press outside acts for it
    ASSERT_TRUE(app->Active()) << "the test form never became active";
    Open();
    ASSERT_TRUE(Hover(Window(), 0));
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
    EXPECT_TRUE(WaitFor([this] { return !Menu->IsShowing(); }, 2000));
    WaitFor([] { return false; }, 50);
    EXPECT_NE(std::find_if(Log.begin(), Log.end(), [](const std::string& line) { return line.rfind("click &Play", 0) == 0; }),
              Log.end())
        << "the row ran";
}
