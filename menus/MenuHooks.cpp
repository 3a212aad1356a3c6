#include "MenuHooks.h"

#include "DragWindow.h"
#include "MenuBar2000.h"
#include "MenuControls.h"
#include "MenuUtils.h"
#include "MenuUtilsCore.h"
#include "PopupMenu2000.h"
#include "PopupMenu2000Form.h"
#include "PopupMenu2000FormParts.h"
#include "RaisedItemForm.h"
#include "framework/Forms.h"
#include "framework/ListView.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

HHOOK CbtHook = nullptr, CallWndProcHook = nullptr, GetMessageHook = nullptr;
int HookRefs = 0;
TCustomPopupMenu2000* Current = nullptr;

constexpr UINT CM_BARACTIVATE = 0x508;  // to a menu bar: its form's activation changed (wParam 0: lost)

// The current popup's first-level window, when it is a real menu window.
TPopupMenu2000Form* TopMenuWindow()
{
    if (!Current)
        return nullptr;
    auto* window = dynamic_cast<TPopupMenu2000Form*>(Current->PopupForm());
    return window && window->HandleAllocated() ? window : nullptr;
}

// The last open submenu level below a window.
TPopupMenu2000Form* DeepestMenuWindow(TPopupMenu2000Form* window)
{
    while (window && window->ChildWindow() && window->ChildWindow()->HandleAllocated() &&
           window->ChildWindow()->IsShowing())
        window = window->ChildWindow();
    return window;
}

bool IsCustomising(TPopupMenu2000Form* window)
{
    return window && SendMessageA(window->HandleOrNull(), WM_AM2000_QUERY, 4, 0) != 0;
}

bool IsMouseDown(UINT message)
{
    return message == WM_LBUTTONDOWN || (message >= WM_LBUTTONDBLCLK && message <= WM_MBUTTONDBLCLK) ||
           message == WM_NCLBUTTONDOWN || message == WM_NCRBUTTONDOWN ||
           (message >= WM_NCRBUTTONDBLCLK && message <= WM_NCMBUTTONDBLCLK);
}

bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

// What the get-message hook does with a message after its branch: pass it on to the next hook,
// stop (the message reaches its window, the later hooks do not see it), or zero it as well.
enum THookAction { haPass, haStop, haZero };

// A press outside the menus closes them, unless a menu or bar refuses: then the hook stops.
// Where the press happened decides, not where the pointer is by the time the press is read.
THookAction MouseDownOutside(const MSG& msg)
{
    FloatingPress(GetAncestor(msg.hwnd, GA_ROOT));
    if (IsOverMenuWindow(msg.pt))
        return haStop;
    if (IsMenuShowing()) {
        if (TPopupMenu2000Form* window = TopMenuWindow()) {
            if (IsCustomising(window) && IsOverPropertyInspector(msg.pt))
                return haStop;
            if (window->BorderStyle != bsNone)
                return haStop;  // a menu shown as a bordered window stays
        }
        if (!CloseMenus(true, 0))
            return haStop;
    }
    for (int i = 0; i < MenuBarCount(); ++i)
        if (!MenuBarAt(i)->CloseOnOutsideClick())
            return haStop;
    RestoreCaret();
    return haPass;
}

// Keys go to the open menu first, else to the bars from the last to the first.
THookAction KeyToMenus(const MSG& msg)
{
    if (Current) {
        // A hidden window answers 0, so that the keys of a menu closed but not yet let go by its
        // wait still reach the windows.
        if (IsCustomising(TopMenuWindow()))
            return haStop;
        TPopupMenu2000Form* deepest = DeepestMenuWindow(TopMenuWindow());
        if (deepest && SendMessageA(deepest->HandleOrNull(), msg.message, msg.wParam, msg.lParam) != 0)
            return haZero;
        return haPass;
    }
    if (TPopupMenu2000Form* floating = FloatingKeyWindow())
        if (SendMessageA(DeepestMenuWindow(floating)->HandleOrNull(), msg.message, msg.wParam, msg.lParam) != 0)
            return haZero;
    for (int i = MenuBarCount() - 1; i >= 0; --i) {
        TMenuBar2000* bar = MenuBarAt(i);
        if (bar->Designing())
            return haStop;
        if (bar->Visible() && IsControlChainEnabled(bar) &&
            SendMessageA(bar->Handle(), msg.message, msg.wParam, msg.lParam) != 0)
            return haZero;
        if (IsActiveWindowOf(bar))
            break;
    }
    return haPass;
}

// The messages GetMessageAction can do anything with.
bool IsActedOn(UINT message)
{
    return IsMouseDown(message) || message == WM_MOUSEWHEEL || message == WM_MOUSEMOVE || IsKeyMessage(message);
}

bool IsActiveWindowIconic()
{
    const HWND active = GetActiveWindow();
    return active && IsIconic(active);
}

THookAction GetMessageAction(MSG& msg)
{
    if (IsMouseDown(msg.message)) {
        return MouseDownOutside(msg);
    } else if (msg.message == WM_MOUSEWHEEL) {
        if (IsMenuShowing())
            if (TPopupMenu2000Form* window = TopMenuWindow()) {
                SendMessageA(window->HandleOrNull(), WM_MOUSEWHEEL, msg.wParam, msg.lParam);
                return haZero;
            }
    } else if (msg.message == WM_MOUSEMOVE) {
        if (IsMenuShowing() && !IsOverMenuWindow(msg.pt))
            if (TPopupMenu2000Form* window = TopMenuWindow())
                SendMessageA(window->HandleOrNull(), CM_MOUSELEAVE, 0, 0);
        // Mouse moves go on to the later hooks: stopping them here would starve every hook set
        // before ours (tool tips, accessibility tools) of the pointer while a menu is open.
        return haPass;
    } else if (IsKeyMessage(msg.message)) {
        return KeyToMenus(msg);
    }
    return haPass;
}

LRESULT CALLBACK GetMessageProc(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    // Only pointer and key messages can be acted on; the rest (timers, paints) pass at once,
    // without asking the window server for the active window.
    if (code >= HC_ACTION && wParam == PM_REMOVE && IsActedOn(msg->message) && Application && Application->Active() &&
        !IsActiveWindowIconic()) {
        THookAction action = haPass;
        CallGuarded([&] { action = GetMessageAction(*msg); });
        if (action == haZero)
            std::memset(msg, 0, sizeof *msg);  // the window gets WM_NULL
        if (action != haPass)
            return 0;
    }
    return CallNextHookEx(GetMessageHook, code, wParam, lParam);
}

// Activation and focus changes can change an MDI frame's active child: its bars update.
LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE || code == HCBT_SETFOCUS)
        for (int i = 0; i < MenuBarCount(); ++i) {
            TMenuBar2000* bar = MenuBarAt(i);
            const TCustomForm* form = bar->OwningForm();
            if (form && form->FormStyle == fsMDIForm && bar->HandleAllocated())
                PostMessageA(bar->HandleOrNull(), 0x507, 2, 0);
        }
    return CallNextHookEx(CbtHook, code, wParam, lParam);
}

void ActivationChanged(const CWPSTRUCT& call)
{
    const int value = call.message == WM_ACTIVATE ? static_cast<int>(call.wParam) : LOWORD(call.wParam);
    char text[256] = {};
    GetWindowTextA(call.hwnd, text, sizeof text);
    const bool inspector = std::strstr(text, "Object Inspector") != nullptr;
    for (int i = 0; i < MenuBarCount(); ++i) {
        TMenuBar2000* bar = MenuBarAt(i);
        if (!ControlOwnsWindow(call.hwnd, bar))
            continue;
        if (bar->HandleAllocated())
            SendMessageA(bar->HandleOrNull(), CM_BARACTIVATE, static_cast<WPARAM>(value), 0);
        if (value == 0 && inspector)
            CloseMenus(true, 0);
    }
    // A context menu must not stay above another program.
    if (value == 0 && Current && (inspector || call.message == WM_ACTIVATEAPP))
        CloseMenus(true, 0);
}

// A raised item taking or giving the activation (either side of it), or the drag window taking
// it: the menus stay as they are.
bool FamilyActivation(const CWPSTRUCT& call)
{
    const auto other = reinterpret_cast<HWND>(call.lParam);
    for (int i = 0; i < MenuBarCount(); ++i)
        if (T_AM2000_RaisedItemForm* raised = MenuBarAt(i)->RaisedItem(); raised && raised->HandleAllocated())
            if (raised->HandleOrNull() == call.hwnd || (call.message == WM_ACTIVATE && raised->HandleOrNull() == other))
                return true;
    T_AM2000_DragWindow* drag = CurrentDragWindow();
    return drag && drag->HandleAllocated() && drag->HandleOrNull() == call.hwnd;
}

LRESULT CALLBACK CallWndProc(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && (call->message == WM_ACTIVATE || call->message == WM_ACTIVATEAPP)) {
        if (FamilyActivation(*call))
            return 0;
        // The family's other windows (a menu window) coming and going change nothing either.
        if (!IsMenuWindow(TWinControl::FromHandle(call->hwnd)))
            CallGuarded([&] { ActivationChanged(*call); });
    }
    return CallNextHookEx(CallWndProcHook, code, wParam, lParam);
}

HHOOK SetHook(int kind, HOOKPROC proc) { return SetWindowsHookExA(kind, proc, nullptr, GetCurrentThreadId()); }

// A window of a menu-family form that is not the menu window itself, told by its class name.
bool IsMenuFamilyWindowClass(const TWinControl* control)
{
    if (!control || !control->HandleAllocated())
        return false;
    char name[64] = {};
    GetClassNameA(control->HandleOrNull(), name, sizeof name);
    return std::strcmp(name, "T_AM2000_DragWindow") == 0 || std::strcmp(name, "T_AM2000_RaisedItemForm") == 0;
}

std::string HintText(TComponent* item)
{
    if (auto* skinned = dynamic_cast<TMenuItem2000*>(item)) {
        // A button array speaks for the cell under the pointer, when that cell has a hint.
        if (skinned->Control() == ctlButtonArray) {
            const T_AM2000_ButtonArrayControl& array = skinned->AsButtonArray();
            if (array.HotIndex >= 0 && array.HotIndex < static_cast<int>(array.Hints.size()))
                return array.Hints[static_cast<size_t>(array.HotIndex)];
        }
        return skinned->GetHint();
    }
    if (auto* control = dynamic_cast<TControl*>(item))
        return control->Hint;
    if (auto* plain = dynamic_cast<TMenuItem*>(item))
        return plain->Hint;
    return {};
}

}  // namespace

// ---- Hooks ----

void InstallMenuHooks()
{
    if (++HookRefs != 1)
        return;
    if (!CbtHook)
        CbtHook = SetHook(WH_CBT, CbtProc);
    if (!CallWndProcHook)
        CallWndProcHook = SetHook(WH_CALLWNDPROC, CallWndProc);
    if (!GetMessageHook)
        GetMessageHook = SetHook(WH_GETMESSAGE, GetMessageProc);
}

void RemoveMenuHooks()
{
    if (HookRefs <= 0)
        return;
    if (--HookRefs >= 1)
        return;
    for (HHOOK* hook : {&CbtHook, &CallWndProcHook, &GetMessageHook}) {
        if (*hook)
            UnhookWindowsHookEx(*hook);
        *hook = nullptr;
    }
}

int MenuHookCount() { return HookRefs; }

// ---- The current popup ----

TCustomPopupMenu2000* CurrentPopupMenu() { return Current; }
void SetCurrentPopupMenu(TCustomPopupMenu2000* menu) { Current = menu; }
bool IsMenuShowing() { return Current && Current->IsShowing(); }

bool CloseMenus(bool closeBars, BYTE key)
{
    BeginMenuUpdate();
    struct TUnlock {
        ~TUnlock() { EndMenuUpdate(); }
    } unlock;
    // 1.
    if (IsMenuShowing()) {
        ShowMenuHint("");
        if (TPopupMenu2000Form* window = TopMenuWindow()) {
            const HWND wnd = window->HandleOrNull();
            if (SendMessageA(wnd, WM_AM2000_CLOSE, key, 0) == 0)
                return false;
            SendMessageA(wnd, WM_AM2000_STOPTIMER, 0, 0);
            SendMessageA(wnd, WM_AM2000_HIDE, 0, 0);  // at once, even during the opening animation
        } else {
            Current->PopupForm()->HideMenu();  // a window that is no window of ours
        }
    }
    // 2.
    if (closeBars)
        for (int i = 0; i < MenuBarCount(); ++i) {
            TMenuBar2000* bar = MenuBarAt(i);
            bar->CloseItem();
            if (bar->HandleAllocated())
                NotifyMenuEvent(EVENT_SYSTEM_MENUEND, bar->HandleOrNull(), CHILDID_SELF);
        }
    // 3.
    StopMenuTimer();
    Current = nullptr;
    PumpPaint();
    return true;
}

// ---- The family's refresh ----

namespace {

class TFamilyRefresh final : public IMenuRefreshTarget {
public:
    void RefreshMenuWindow() override
    {
        // The current popup's window and the submenus it opened; the floating ones likewise.
        std::vector<TPopupMenu2000Form*> tops;
        if (Current)
            if (auto* window = dynamic_cast<TPopupMenu2000Form*>(Current->PopupForm()))
                tops.push_back(window);
        for (TPopupMenu2000Form* floating : FloatingMenuWindows())
            tops.push_back(floating);
        for (TPopupMenu2000Form* window : tops)
            for (TPopupMenu2000Form* w = window; w && w->HandleAllocated() && w->IsShowing(); w = w->ChildWindow())
                w->RebuildItems();
        for (int i = 0; i < MenuBarCount(); ++i)
            MenuBarAt(i)->UpdateBar();
    }
};

}  // namespace

void RegisterFamilyRefresh()
{
    static TFamilyRefresh family;
    RegisterMenuRefreshTarget(&family);
}

// ---- Pumps ----

void PumpMessages(UINT first, UINT last)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, first, last, PM_NOREMOVE)) {
        const BOOL got = GetMessageA(&msg, nullptr, first, last);
        if (got == -1)
            return;
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        DispatchMessageA(&msg);
    }
}

void PumpPaint() { PumpMessages(WM_PAINT, WM_PAINT); }
void PumpMouse() { PumpMessages(WM_MOUSEMOVE, WM_MOUSEWHEEL); }

void PumpForModalMenu()
{
    MSG msg;
    while (IsMenuShowing() && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            return;
        if (msg.message == WM_QUIT) {
            // The program is ending: the wait ends with the menu, the quit goes on to the main loop.
            CloseMenus(true, 0);
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void PumpMenuMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// ---- Hints ----

void ShowMenuHint(const std::string& hint)
{
    // "&#" with the three characters after it becomes one blank.
    const std::string trimmed = Trim(hint);
    std::string text;
    for (size_t i = 0; i < trimmed.size();) {
        if (trimmed.compare(i, 2, "&#") == 0) {
            text += ' ';
            i += 5;
        } else {
            text += trimmed[i++];
        }
    }
    TComponent* target = nullptr;
    int index = 0;
    if (Current && Current->StatusBar) {
        target = Current->StatusBar;
        index = Current->StatusBarIndex;
    } else if (MenuBarCount() > 0) {
        MenuBarAt(0)->GetStatusBar(target, index);
    }
    auto* bar = dynamic_cast<TStatusBar*>(target);
    if (!bar)
        return;
    if (bar->SimplePanel())
        bar->SetSimpleText(text);
    else if (index < bar->PanelCount())
        bar->SetPanelText(index, text);
}

void ShowItemHint(TComponent* item, TControl* target)
{
    const std::string hint = HintText(item);
    if (Application)
        Application->SetHint(hint);
    if (target)
        target->Hint = hint;
    if ((Current && Current->StatusBar) || MenuBarCount() > 0)
        ShowMenuHint(hint);
}

// ---- Window tests ----

bool IsMenuWindow(const TControl* control)
{
    for (const TControl* c = control; c; c = c->Parent())
        if (dynamic_cast<const TPopupMenu2000Form*>(c) || IsMenuFamilyWindowClass(dynamic_cast<const TWinControl*>(c)))
            return true;
    return false;
}

bool IsOverMenuWindow()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    return IsOverMenuWindow(cursor);
}

bool IsOverMenuWindow(POINT cursor)
{
    TControl* control = FindDragTarget(TPoint(cursor), true);
    if (auto* bar = dynamic_cast<TMenuBar2000*>(control); bar && bar->HandleAllocated()) {
        POINT client = cursor;
        ScreenToClient(bar->HandleOrNull(), &client);
        if (bar->HitTest(TPoint(client)))
            return true;
    }
    return IsMenuWindow(control);
}

bool IsOverPropertyInspector()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    return IsOverPropertyInspector(cursor);
}

bool IsOverPropertyInspector(POINT cursor)
{
    TControl* control = FindDragTarget(TPoint(cursor), true);
    while (control && control->Parent())
        control = control->Parent();
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (!windowed || !windowed->HandleAllocated())
        return false;
    char name[64] = {};
    GetClassNameA(windowed->HandleOrNull(), name, sizeof name);
    return std::strcmp(name, "TPropertyInspector") == 0;
}

bool IsControlChainEnabled(const TControl* control)
{
    for (const TControl* c = control; c; c = c->Parent()) {
        if (!c->Visible() || c->InState(TComponent::csLoading | TComponent::csDestroying))
            return false;
        if (auto* windowed = dynamic_cast<const TWinControl*>(c);
            windowed && windowed->HandleAllocated() && !IsWindowEnabled(windowed->HandleOrNull()))
            return false;
    }
    return true;
}

bool IsActiveWindowOf(const TControl* control)
{
    if (!control || control->InState(TComponent::csLoading | TComponent::csDestroying))
        return false;
    auto* windowed = dynamic_cast<const TWinControl*>(control);
    if (windowed && windowed->HandleAllocated() && !IsWindowEnabled(windowed->HandleOrNull()))
        return false;
    if (TCustomForm* active = Screen ? Screen->ActiveForm() : nullptr) {
        // The active form or one of the forms that own it; an MDI frame whose active child it is.
        for (const TComponent* c = active; c; c = c->Owner())
            if (c == control)
                return true;
        auto* form = dynamic_cast<const TCustomForm*>(control);
        return form && form->ActiveMDIChild() == active;
    }
    return windowed && windowed->HandleAllocated() && windowed->HandleOrNull() == GetForegroundWindow();
}

bool ControlOwnsWindow(HWND window, const TControl* control)
{
    for (const TControl* c = control; c; c = c->Parent())
        if (auto* windowed = dynamic_cast<const TWinControl*>(c); windowed && windowed->HandleOrNull() == window && window)
            return true;
    return false;
}

TMenuItem* FindItemByCommand(const TComponent* menu, WORD command)
{
    if (!menu)
        return nullptr;
    for (int i = 0; i < menu->ComponentCount(); ++i)
        if (auto* item = dynamic_cast<TMenuItem*>(menu->Components(i)); item && LOWORD(item->Command()) == command)
            return item;
    return nullptr;
}
