/*
 * Implements forms, the application object with its message loop, the screen's cursor and
 * active-form queries, and the monitor list. TApplication owns a message-only utility window that
 * receives the hint timers and the WM_NULL wake-ups posted from other threads. Its loop
 * (ProcessMessage, HandleMessage, Run) passes each message to system dialogs, OnMessage, menu
 * keys, key preview and dialog keys before dispatching it, then runs queued synchronizations and
 * deletes the forms that Release queued. TCustomForm turns its border style, icons and position
 * into window styles. It runs a modal loop by disabling the thread's other windows and pumping
 * HandleMessage until a result is set, and it docks into, or floats out of, dock-site forms.
 */
#include "Forms.h"
#include "StdCtrls.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "Threads.h"

#include <commctrl.h>

#include <vector>

// Set by the TApplication constructor; cleared by its destructor while it still points to that
// object.
TApplication* Application = nullptr;

namespace {
// A static object, so Screen points to something valid from program start to program end.
TScreen ScreenObject;
}
TScreen* Screen = &ScreenObject;

void TScreen::SetCursor(TCursor value)
{
    if (value == FCursor)
        return;
    FCursor = value;
    // Shown at once; the windows keep it through WM_SETCURSOR, and their own comes back with
    // the next move after crDefault.
    ::SetCursor(CursorHandle(value));
}

TCustomForm* TScreen::ActiveForm() const
{
    // Walks up the parent chain, so an active child window resolves to the form around it; null
    // when no window in the chain is a form.
    for (HWND wnd = GetActiveWindow(); wnd; wnd = GetParent(wnd))
        if (auto* form = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(wnd)))
            return form;
    return nullptr;
}

// ---- TCustomForm ----

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner)
{
    // Forms start hidden at 320 by 240, until they are shown or sized.
    FVisible = false;
    FWidth = 320;
    FHeight = 240;
}

TCustomForm::~TCustomForm()
{
    if (OnDestroy)
        CallGuarded([&] { OnDestroy(this); });
    // A child going changes its frame's active child; its window is gone before it could tell.
    if (TCustomForm* frame = MDIFrame(); frame && frame->HandleAllocated())
        PostMessageA(frame->HandleOrNull(), CM_MENUCHANGED, 0, 0);
    // The application must not keep a pointer to a form that is being destroyed.
    if (Application && Application->FMainForm == this)
        Application->FMainForm = nullptr;
}

void TCustomForm::DoCreate()
{
    if (OnCreate)
        CallGuarded([&] { OnCreate(this); });
}

void TCustomForm::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WinClassName = "TPvlForm";
    params.Icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");  // the program's icon, when it has one
    // Forms are top-level and are shown by Show, so the base class's child and visible bits are
    // taken off.
    params.Style &= ~(WS_CHILD | WS_VISIBLE);
    params.WndParent = nullptr;
    // bsSizeable has no case of its own and gets the default WS_OVERLAPPEDWINDOW.
    switch (BorderStyle) {
    case bsNone: params.Style |= WS_POPUP; break;
    case bsSingle: params.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX; break;
    case bsDialog:
        params.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
        params.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    case bsToolWindow:
        params.Style |= WS_CAPTION | WS_SYSMENU;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        params.Style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    default: params.Style |= WS_OVERLAPPEDWINDOW; break;
    }
    // BorderIcons can only remove buttons: a bsDialog form gets no minimize button even with
    // biMinimize set.
    if (!(BorderIcons & biSystemMenu))
        params.Style &= ~WS_SYSMENU;
    if (!(BorderIcons & biMinimize))
        params.Style &= ~WS_MINIMIZEBOX;
    if (!(BorderIcons & biMaximize))
        params.Style &= ~WS_MAXIMIZEBOX;
    if (FormStyle == fsStayOnTop)
        params.ExStyle |= WS_EX_TOPMOST;
    // Secondary forms belong to the main form: they stay above it and have no taskbar button.
    if (Application && Application->MainForm() && Application->MainForm() != this)
        params.WndParent = Application->MainForm()->Handle();
    MDICreateParams(params);
    // Centred in the primary work area: a work area of 0..1920 and a width of 320 give X = 800.
    if (Position == poScreenCenter) {
        RECT work;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        params.X = work.left + (work.right - work.left - params.Width) / 2;
        params.Y = work.top + (work.bottom - work.top - params.Height) / 2;
    }
}

void TCustomForm::SetVisible(bool value)
{
    // Showing again goes ahead when the window is not yet made or is not actually visible, even
    // though FVisible already says shown.
    if (FVisible == value && (!value || (HandleAllocated() && IsWindowVisible(HandleOrNull()))))
        return;
    TWinControl::SetVisible(value);
}

void TCustomForm::Show()
{
    SetVisible(true);
    // Raises the form to the top of the z-order without moving or sizing it.
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (FormStyle == fsMDIChild && MDIFrame())
        SendMessageA(MDIFrame()->ClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(HandleOrNull()), 0);
    // The stored window state is applied only after the window is visible.
    if (FWindowState != wsNormal)
        SetWindowState(FWindowState);
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close()
{
    // A modal form only sets its result here; the loop in ShowModal sees it, runs OnClose and
    // hides the form.
    if (FModal) {
        if (CloseQuery())
            FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    const bool isMain = Application && Application->MainForm() == this;
    // An MDI child cannot hide: it goes to an icon when it may.
    const TCloseAction other = FormStyle != fsMDIChild ? caHide : (BorderIcons & biMinimize) ? caMinimize : caNone;
    // The main form defaults to caFree, but after OnClose any action other than caNone ends the
    // application.
    TCloseAction action = isMain ? caFree : other;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        return;
    if (isMain) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: ShowWindow(Handle(), SW_MINIMIZE); break;
    case caFree: Release(); break;
    default: break;
    }
}

int TCustomForm::ShowModal()
{
    if (Visible())
        throw Exception("Cannot make a visible window modal");
    // Releases any mouse capture, so that no window about to be disabled keeps the mouse.
    ReleaseCapture();
    FModal = true;
    FModalResult = mrNone;
    // Every other window of this thread is disabled while the form is up.
    struct Collect {
        HWND Self;
        std::vector<HWND> Disabled;
    } collect{Handle(), {}};
    struct Enumerator {
        static BOOL CALLBACK Add(HWND wnd, LPARAM param)
        {
            auto* c = reinterpret_cast<Collect*>(param);
            if (wnd != c->Self && IsWindowVisible(wnd) && IsWindowEnabled(wnd))
                c->Disabled.push_back(wnd);
            return TRUE;
        }
    };
    // Only the thread's top-level windows that are visible and enabled are recorded, so
    // re-enabling later touches only what this call disabled.
    EnumThreadWindows(GetCurrentThreadId(), Enumerator::Add, reinterpret_cast<LPARAM>(&collect));
    for (const HWND wnd : collect.Disabled)
        EnableWindow(wnd, FALSE);
    // Self was read before the enumeration so the form's own window is left out of it.
    const HWND self = collect.Self;
    Show();
    SetActiveWindow(self);
    // Termination forces mrCancel. OnClose answering caNone resets the result and keeps the form
    // up.
    while (FModalResult == mrNone) {
        Application->HandleMessage();
        if (Application->Terminated())
            FModalResult = mrCancel;
        if (FModalResult != mrNone) {
            TCloseAction action = caHide;
            if (OnClose)
                OnClose(this, action);
            if (action == caNone)
                FModalResult = mrNone;
        }
    }
    // IsWindow skips windows that were destroyed while the form was up.
    for (const HWND wnd : collect.Disabled)
        if (IsWindow(wnd))
            EnableWindow(wnd, TRUE);
    // The form is hidden, not freed; the caller owns what happens to it next.
    Hide();
    FModal = false;
    return FModalResult;
}

SIZE TCustomForm::FrameSize()
{
    if (HandleAllocated()) {
        const TRect client = ClientRect();
        return {Width() - client.Width(), Height() - client.Height()};
    }
    // A docked form's frame comes with its host; other forms than dialogs keep their outer
    // size until their window exists (the player's face takes its frame away as it shows).
    if (Parent() || BorderStyle != bsDialog)
        return {0, 0};
    // Before the window exists its frame is what its style will give it.
    TCreateParams params;
    CreateParams(params);
    // A 100 by 100 client box grows by the frame: a result of -3,-26,103,103 gives a frame of 6 by
    // 29.
    RECT r{0, 0, 100, 100};
    AdjustWindowRectEx(&r, params.Style, FALSE, params.ExStyle);
    return {r.right - r.left - 100, r.bottom - r.top - 100};
}

void TCustomForm::SetClientWidth(int value)
{
    // For example, a client width of 400 with a frame of 16 sets an outer width of 416.
    SetWidth(value + FrameSize().cx);
}

void TCustomForm::SetClientHeight(int value)
{
    SetHeight(value + FrameSize().cy);
}

void TCustomForm::Release()
{
    if (!Application)
        return;
    Hide();
    // Deletion waits for DeleteReleased in the loop; WM_NULL to the utility window wakes the loop
    // if it is waiting.
    Application->FReleased.push_back(this);
    PostMessageA(Application->Handle(), WM_NULL, 0, 0);
}

void TCustomForm::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_CLOSE:
        // WM_CLOSE goes through Close, so CloseQuery and OnClose decide; it is not passed on to
        // the default handling.
        Close();
        message.Result = 0;
        return;
    case WM_SHOWWINDOW:
        if (message.WParam && OnShow)
            OnShow(this);
        else if (!message.WParam && OnHide)
            OnHide(this);
        break;
    case WM_ENTERSIZEMOVE:
        if (DragKind == dkDock && Floating() && OnStartDock)
            OnStartDock(this);
        break;
    case WM_EXITSIZEMOVE:
        if (DragKind == dkDock && Floating()) {
            // Where the move's loop took the button's release. The pointer asked for now can lie
            // elsewhere: Wine answers a late ask from the X pointer, which input given while the
            // move holds the pointer grab (another program's, a test's) never moved.
            const DWORD released = GetMessagePos();
            // Casting to short keeps negative coordinates, as on monitors to the left of or above
            // the primary one.
            DockAt(TPoint(static_cast<short>(LOWORD(released)), static_cast<short>(HIWORD(released))));
        }
        break;
    case WM_ACTIVATEAPP:
        // Every top-level form hears it; the application raises its event once per change.
        if (Application)
            Application->AppActivated(message.WParam != 0);
        break;
    case WM_SETTINGCHANGE:
        // Only the main form forwards the setting change, so the handler runs once for each
        // change.
        if (Application && Application->MainForm() == this && Application->OnSettingChange)
            CallGuarded([&] {
                Application->OnSettingChange(this, static_cast<int>(message.WParam),
                                             message.LParam ? reinterpret_cast<const char*>(message.LParam) : "");
            });
        break;
    case CM_MENUCHANGED:
        // Handled fully here; the return keeps the message from reaching the base class.
        CallGuarded([this] { MenuChanged(); });
        message.Result = 0;
        return;
    case WM_MDIACTIVATE:
    case WM_SIZE:
        // The frame's menu and bar follow its active child and that child's size state.
        if (FormStyle == fsMDIChild && MDIFrame() && MDIFrame()->HandleAllocated())
            PostMessageA(MDIFrame()->HandleOrNull(), CM_MENUCHANGED, 0, 0);
        break;
    case WM_ACTIVATE:
        if (LOWORD(message.WParam) != WA_INACTIVE && OnActivate)
            OnActivate(this);
        else if (LOWORD(message.WParam) == WA_INACTIVE && OnDeactivate)
            OnDeactivate(this);
        break;
    default:
        break;
    }
    TWinControl::WndProc(message);
}

// ---- keys ----

bool PreviewKeyMessage(const MSG& msg)
{
    // The first form up the chain that has OnKeyDown and either KeyPreview or the message's own
    // window decides the key; forms further up are not asked.
    for (HWND wnd = msg.hwnd; wnd; wnd = GetAncestor(wnd, GA_PARENT)) {
        auto* form = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(wnd));
        if (!form || !form->OnKeyDown || !(form->KeyPreview || wnd == msg.hwnd))
            continue;
        WORD key = static_cast<WORD>(msg.wParam);
        TShiftState shift = 0;
        if (GetKeyState(VK_SHIFT) < 0)
            shift |= ssShift;
        if (GetKeyState(VK_CONTROL) < 0)
            shift |= ssCtrl;
        // Bit 29 of lParam is the context code, set while Alt is held.
        if (msg.message == WM_SYSKEYDOWN && (msg.lParam & (1 << 29)))
            shift |= ssAlt;
        form->OnKeyDown(form, key, shift);
        // The handler swallows the key by setting it to 0.
        return key == 0;
    }
    return false;
}

namespace {
// The first visible, enabled button below the control that the test picks.
TButton* FindButton(TWinControl* parent, const std::function<bool(TButton&)>& test)
{
    // Depth-first in control order; hidden or disabled controls and everything inside them are
    // skipped.
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(parent->Controls(i));
        if (!child || !child->Visible() || !child->Enabled())
            continue;
        if (auto* button = dynamic_cast<TButton*>(child); button && test(*button))
            return button;
        if (TButton* found = FindButton(child, test))
            return found;
    }
    return nullptr;
}
}

bool DialogKeyMessage(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE))
        return false;
    // Only a modal form's root window gets Enter and Esc handling.
    auto* form = dynamic_cast<TCustomForm*>(TWinControl::FromHandle(GetAncestor(msg.hwnd, GA_ROOT)));
    if (!form || !form->Modal())
        return false;
    // What takes these keys itself: a memo's new line, an open drop-down list, a focused button.
    char name[32] = {};
    GetClassNameA(msg.hwnd, name, sizeof name);
    // A multiline edit keeps Enter for its new line.
    if (msg.wParam == VK_RETURN && lstrcmpiA(name, "Edit") == 0 && (GetWindowLongA(msg.hwnd, GWL_STYLE) & ES_MULTILINE))
        return false;
    // Walks up from the focused window, so an edit inside a combo box with its list dropped also
    // keeps the key.
    for (HWND wnd = msg.hwnd; wnd; wnd = GetParent(wnd)) {
        GetClassNameA(wnd, name, sizeof name);
        if (lstrcmpiA(name, "ComboBox") == 0 && SendMessageA(wnd, CB_GETDROPPEDSTATE, 0, 0))
            return false;
    }
    // A focused button takes Enter itself.
    if (msg.wParam == VK_RETURN && dynamic_cast<TButton*>(TWinControl::FromHandle(msg.hwnd)))
        return false;
    TButton* button = FindButton(form, [&](TButton& b) {
        // Enter looks for the Default button; Esc looks for a button whose ModalResult is
        // mrCancel.
        return msg.wParam == VK_RETURN ? b.Default : b.ModalResult == mrCancel;
    });
    if (!button)
        return false;
    button->Click();
    return true;
}

// ---- docking ----

void TCustomForm::ManualDock(TCustomForm* site, TAlign align)
{
    if (!site || site == this || site == FHostDockSite)
        return;
    // Floating first puts back the saved styles before they are saved again for the new site.
    if (FHostDockSite)
        ManualFloat(BoundsRect());
    const HWND wnd = Handle();
    // Saved for ManualFloat to restore.
    FFloatingStyle = static_cast<DWORD>(GetWindowLongA(wnd, GWL_STYLE));
    FFloatingExStyle = static_cast<DWORD>(GetWindowLongA(wnd, GWL_EXSTYLE));
    SetWindowLongA(wnd, GWL_STYLE, static_cast<LONG>((FFloatingStyle & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) | WS_CHILD));
    SetWindowLongA(wnd, GWL_EXSTYLE, static_cast<LONG>(FFloatingExStyle & ~(WS_EX_APPWINDOW | WS_EX_TOPMOST | WS_EX_DLGMODALFRAME)));
    FHostDockSite = site;
    ::SetParent(wnd, site->Handle());
    // SWP_FRAMECHANGED makes the system recompute the frame after the style change.
    SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED | SWP_NOACTIVATE);
    SetAlign(align);
    TControl::SetParent(site);
    Show();
    site->Realign();
}

void TCustomForm::ManualFloat(const TRect& screenBounds)
{
    TCustomForm* site = FHostDockSite;
    // A form that is already floating is left as it is.
    if (!site)
        return;
    bool allow = true;
    // The site may refuse; no new target is passed.
    if (site->OnUnDock)
        site->OnUnDock(site, this, nullptr, allow);
    if (!allow)
        return;
    FHostDockSite = nullptr;
    TControl::SetParent(nullptr);
    const HWND wnd = Handle();
    ::SetParent(wnd, nullptr);
    SetWindowLongA(wnd, GWL_STYLE, static_cast<LONG>(FFloatingStyle));
    SetWindowLongA(wnd, GWL_EXSTYLE, static_cast<LONG>(FFloatingExStyle));
    // A top-level form stays owned by the main form, as it was made.
    if (Application && Application->MainForm() && Application->MainForm() != this)
        SetWindowLongPtrA(wnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Application->MainForm()->Handle()));
    SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED | SWP_NOACTIVATE);
    // Now that the form is top-level, the bounds are screen coordinates.
    SetBounds(screenBounds.left, screenBounds.top, screenBounds.Width(), screenBounds.Height());
    Show();
    site->Realign();
}

bool TCustomForm::DockAt(const TPoint& screen)
{
    if (!Application)
        return false;
    // Forms among the application's components are tried in order, and the first visible dock site
    // with OnDockOver that accepts takes the form.
    for (int i = 0; i < Application->ComponentCount(); ++i) {
        auto* site = dynamic_cast<TCustomForm*>(Application->Components(i));
        if (!site || site == this || !site->DockSite || !site->OnDockOver || !site->HandleAllocated() ||
            !IsWindowVisible(site->HandleOrNull()))
            continue;
        POINT p = screen;
        ScreenToClient(site->HandleOrNull(), &p);
        const TRect client = site->ClientRect();
        // The point is tested in client coordinates, half-open on the right and bottom edges.
        if (p.x < client.left || p.x >= client.right || p.y < client.top || p.y >= client.bottom)
            continue;
        bool accept = false;
        TRect preview;
        site->OnDockOver(site, this, p.x, p.y, accept, preview);
        if (!accept)
            continue;
        // The preview arrives in screen coordinates and is stored in the site's client
        // coordinates.
        POINT corners[2] = {{preview.left, preview.top}, {preview.right, preview.bottom}};
        ScreenToClient(site->HandleOrNull(), &corners[0]);
        ScreenToClient(site->HandleOrNull(), &corners[1]);
        FDockRect = TRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
        // A form docked by a move is always aligned to the bottom.
        ManualDock(site, alBottom);
        if (OnEndDock)
            CallGuarded([&] { OnEndDock(this, site); });
        return true;
    }
    return false;
}

// ---- TApplication ----

namespace {
LRESULT CALLBACK UtilWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Only timers on the application's utility window go to HintTimer; everything else, including
    // the WM_NULL wake-ups, goes to DefWindowProcA.
    if (msg == WM_TIMER && Application && Application->Handle() == wnd) {
        CallGuarded([&] { Application->HintTimer(static_cast<UINT_PTR>(wParam)); });
        return 0;
    }
    return DefWindowProcA(wnd, msg, wParam, lParam);
}

// The two hint timer ids on the utility window.
constexpr UINT_PTR kHintShowTimer = 1, kHintHideTimer = 2;
}

TApplication::TApplication()
{
    Application = this;
    SetMainThread(std::this_thread::get_id());
    // Exceptions from guarded calls anywhere in the framework reach HandleException.
    SetGuardedExceptionHandler([this](const std::exception& e) { HandleException(e); });
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = UtilWndProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "TPvlApplicationUtil";
    RegisterClassExA(&cls);
    // HWND_MESSAGE makes a message-only window: never shown, it only receives messages.
    FUtilWindow.Reset(CreateWindowExA(0, cls.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance, nullptr));
    const HWND util = FUtilWindow.Get();
    // Other threads post WM_NULL here, so a waiting HandleMessage returns and runs
    // CheckSynchronize.
    SetWakeMainThread([util] { PostMessageA(util, WM_NULL, 0, 0); });
}

TApplication::~TApplication()
{
    // Forms are destroyed while Application still points here, so their destructors can clear the
    // main form.
    DestroyComponents();
    SetWakeMainThread(nullptr);
    SetGuardedExceptionHandler(nullptr);
    if (Application == this)
        Application = nullptr;
}

std::string TApplication::ExeName() const
{
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

namespace {
// A system dialog (a file dialog, a message box) runs its own loop, which gives its keys to the
// dialog; a loop of ours that runs inside it (an open waiting for its graph) must do the same,
// or the dialog's Enter, Esc and Tab reach its edit as plain keys and are lost.
bool SystemDialogMessage(MSG& msg)
{
    // Only windows the framework does not own can belong to a system dialog.
    const HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (!root || TWinControl::FromHandle(root))
        return false;
    // Eight characters fit "#32770", the system dialog class, and its closing zero.
    char name[8] = {};
    GetClassNameA(root, name, sizeof name);
    return std::strcmp(name, "#32770") == 0 && IsDialogMessageA(root, &msg);
}
}

bool TApplication::ProcessMessage(MSG& msg)
{
    // False when the queue is empty; callers then go idle or stop draining.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    // WM_QUIT ends the loop and is never dispatched.
    if (msg.message == WM_QUIT) {
        FTerminated = true;
        return true;
    }
    if (SystemDialogMessage(msg))
        return true;
    bool handled = false;
    if (OnMessage)
        CallGuarded([&] { OnMessage(msg, handled); });
    if (!handled && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN))
        CallGuarded([&] { handled = IsMenuKeyMessage(msg) || PreviewKeyMessage(msg) || DialogKeyMessage(msg); });
    if (!handled) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

void TApplication::ProcessMessages()
{
    MSG msg;
    while (ProcessMessage(msg)) {
    }
    CheckSynchronize();
    DeleteReleased();
}

void TApplication::HandleMessage()
{
    MSG msg;
    if (!ProcessMessage(msg)) {
        if (OnIdle)
            CallGuarded([&] { OnIdle(this); });
        // Waits only when no synchronization ran and the loop is not ending; MWMO_INPUTAVAILABLE
        // also returns for input already in the queue but not yet taken.
        if (!CheckSynchronize() && !FTerminated)
            MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    CheckSynchronize();
    DeleteReleased();
}

void TApplication::Run()
{
    // The main form is shown only when ShowMainForm allows it.
    if (FMainForm && ShowMainForm)
        FMainForm->Show();
    while (!FTerminated)
        HandleMessage();
}

void TApplication::AppActivated(bool active)
{
    if (active == FActive)
        return;
    FActive = active;
    // Picks the activate or deactivate handler for this change.
    const TNotifyEvent& event = active ? OnActivate : OnDeactivate;
    if (event)
        CallGuarded([&] { event(this); });
}

void TApplication::Terminate()
{
    // The loop ends when it takes the quit message, so none is left for a later loop.
    PostQuitMessage(0);
}

void TApplication::Minimize()
{
    if (FMainForm)
        ShowWindow(FMainForm->Handle(), SW_MINIMIZE);
}

void TApplication::Restore()
{
    if (FMainForm && IsIconic(FMainForm->Handle()))
        ShowWindow(FMainForm->Handle(), SW_RESTORE);
}

void TApplication::BringToFront()
{
    if (FMainForm)
        SetForegroundWindow(FMainForm->Handle());
}

bool TApplication::Minimized() const
{
    return FMainForm && FMainForm->HandleAllocated() && IsIconic(FMainForm->HandleOrNull());
}

void TApplication::HandleException(const std::exception& e)
{
    // Recorded even when OnException handles the exception.
    LastException = e.what();
    if (OnException) {
        OnException(e);
        return;
    }
    if (ShowExceptions)
        MessageBoxA(FMainForm ? FMainForm->HandleOrNull() : nullptr, e.what(), Title.c_str(), MB_OK | MB_ICONERROR);
}

void TApplication::ActivateHint(const TPoint& screen, const std::string& text)
{
    if (!FHintWindow) {
        // Made once, at the first hint: a tracking tooltip with a single tool, id 1, whose text is
        // replaced at every call.
        FHintWindow.Reset(CreateWindowExA(WS_EX_TOPMOST, "tooltips_class32", nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                          0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
        if (!FHintWindow)
            return;
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
        tool.uId = 1;
        tool.lpszText = const_cast<char*>("");
        SendMessageA(FHintWindow.Get(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uId = 1;
    tool.lpszText = const_cast<char*>(text.c_str());
    SendMessageA(FHintWindow.Get(), TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    // Places the tip 12 pixels right of and 16 below the pointer.
    SendMessageA(FHintWindow.Get(), TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x + 12, screen.y + 16));
    SendMessageA(FHintWindow.Get(), TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    // Each call restarts the hide timer.
    if (HintHidePause > 0)
        SetTimer(Handle(), kHintHideTimer, static_cast<UINT>(HintHidePause), nullptr);
}

void TApplication::CancelHint()
{
    KillTimer(Handle(), kHintHideTimer);
    if (!FHintWindow)
        return;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uId = 1;
    SendMessageA(FHintWindow.Get(), TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

void TApplication::HintMouse(TWinControl* control, THintMouse event)
{
    switch (event) {
    case THintMouse::Enter:
        KillTimer(Handle(), kHintShowTimer);
        FHintControl = control;
        if (control->ShowHint && !control->Hint.empty())
            SetTimer(Handle(), kHintShowTimer, static_cast<UINT>(std::max(1, HintPause)), nullptr);
        break;
    case THintMouse::Leave:
    case THintMouse::Button:
    case THintMouse::Gone:
        // A control left behind as the pointer moved into another (a child too) tells it late.
        if (event != THintMouse::Button && control != FHintControl)
            break;
        KillTimer(Handle(), kHintShowTimer);
        if (event != THintMouse::Button)
            FHintControl = nullptr;
        CancelHint();
        break;
    }
}

void TApplication::HintTimer(UINT_PTR id)
{
    // Both timers fire once: each is killed when it fires.
    KillTimer(Handle(), id);
    if (id == kHintHideTimer) {
        CancelHint();
        return;
    }
    if (id != kHintShowTimer || !FHintControl || !FHintControl->ShowHint || FHintControl->Hint.empty() ||
        !FHintControl->HandleAllocated())
        return;
    POINT cursor{};
    GetCursorPos(&cursor);
    const HWND under = WindowFromPoint(cursor);
    const HWND wnd = FHintControl->HandleOrNull();
    // The hint shows only if the pointer is still over the control or one of its children.
    if (under != wnd && !IsChild(wnd, under))
        return;
    ActivateHint(TPoint(cursor.x, cursor.y), FHintControl->Hint);
}

void TApplication::SetHint(const std::string& value)
{
    if (value == FHint)
        return;
    FHint = value;
    if (OnHint)
        OnHint(this);
}

bool TApplication::HelpContext(int context)
{
    bool callHelp = true;
    bool result = false;
    if (OnHelp)
        result = OnHelp(HELP_CONTEXT, context, callHelp);
    // When help is not called, OnHelp's own result is returned.
    if (!callHelp || HelpFile.empty())
        return result;
    // Help is owned by the main form once its window exists, otherwise by the utility window.
    const HWND owner = FMainForm && FMainForm->HandleAllocated() ? FMainForm->HandleOrNull() : Handle();
    return WinHelpA(owner, HelpFile.c_str(), HELP_CONTEXT, static_cast<ULONG_PTR>(context)) != FALSE;
}

void TApplication::DeleteReleased()
{
    while (!FReleased.empty()) {
        TCustomForm* form = FReleased.back();
        FReleased.pop_back();
        // Deleted from the back of the queue; the unique_ptr deletes at the end of each pass.
        std::unique_ptr<TCustomForm> owned(form);  // leaves its owner's list as it goes
    }
}

// ---- monitors ----

namespace {
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    auto* list = reinterpret_cast<std::vector<TMonitor>*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info)) {
        TMonitor m;
        m.Handle = monitor;
        // Numbers run 0..n-1 in enumeration order; a monitor whose info cannot be read is skipped
        // and takes no number.
        m.MonitorNum = static_cast<int>(list->size());
        m.BoundsRect = info.rcMonitor;
        m.WorkareaRect = info.rcWork;
        m.Primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
        list->push_back(m);
    }
    // TRUE keeps the enumeration going.
    return TRUE;
}
}

std::vector<TMonitor> ScreenMonitors()
{
    std::vector<TMonitor> list;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

TRect ScreenDesktopRect()
{
    // The virtual screen can start at a negative point, for example x = -1920 with a monitor on
    // the left.
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return TRect(x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

int MonitorNumFromRect(const TRect& rect)
{
    const RECT r = rect;
    // MONITOR_DEFAULTTONEAREST always gives a monitor; -1 comes only when that handle is not in
    // the list.
    const HMONITOR nearest = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    for (const TMonitor& m : ScreenMonitors())
        if (m.Handle == nearest)
            return m.MonitorNum;
    return -1;
}
