/*
 * Implements the control hierarchy. TControl holds bounds, visibility and alignment and paints
 * inside its parent, while TWinControl owns a window that Handle makes on demand through
 * CreateWnd, either of a class registered here or as a subclassed system class. Messages reach
 * Dispatch through StdWndProc or SubclassWndProc, which find the control from the window's extra
 * bytes or from a window property. WndProc reflects child notifications back to the child, turns
 * mouse messages into virtual handlers and ends in the default handler, and Realign lays out
 * aligned children. Handler exceptions are caught by CallGuarded and passed to a hook; cursor
 * handles, drag-target search and menu shortcut lookup sit alongside.
 */
#include "Controls.h"

#include "Forms.h"
#include "Menus.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <windowsx.h>

namespace {
const char* const kControlProp = "PvlControl";
// Offset 0 of cbWndExtra, which CreateWnd sizes to one LONG_PTR.
constexpr int kControlSlot = 0;  // the extra bytes of our own window classes

// A function-local static, so the hook exists before any window procedure runs and is shared by
// every control.
std::function<void(const std::exception&)>& ExceptionHook()
{
    static std::function<void(const std::exception&)> hook;
    return hook;
}
}

void SetGuardedExceptionHandler(std::function<void(const std::exception&)> handler)
{
    ExceptionHook() = std::move(handler);
}

// Keeps exceptions from leaving a window procedure. A std::exception goes to the hook, or to the
// debugger output when no hook is set. Anything else reaches the hook as an Exception with a fixed
// message, and is dropped when there is no hook.
void CallGuarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        if (ExceptionHook())
            ExceptionHook()(e);
        else
            OutputDebugStringA(e.what());
    } catch (...) {
        const Exception unknown("Unknown exception");
        if (ExceptionHook())
            ExceptionHook()(unknown);
    }
}

// ---- TControl ----

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl()
{
    // Leaves the parent's list so that the list keeps no pointer to this object.
    if (FParent)
        FParent->RemoveControl(this);
}

// Only detaches from the old parent and attaches to the new one; RemoveControl and AddControl set
// FParent.
void TControl::SetParent(TWinControl* parent)
{
    if (parent == FParent)
        return;
    if (FParent)
        FParent->RemoveControl(this);
    if (parent)
        parent->AddControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Invalidating before and after the change repaints both the old and the new area in the
    // parent.
    Invalidate();
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    Invalidate();
    if (FParent && FAlign != alNone)
        FParent->Realign();
}

void TControl::SetVisible(bool value)
{
    if (FVisible == value)
        return;
    FVisible = value;
    if (FParent) {
        FParent->Invalidate();
        // Aligned siblings take over the space this control frees, or give up the space it claims.
        if (FAlign != alNone)
            FParent->Realign();
    }
}

void TControl::SetEnabled(bool value)
{
    FEnabled = value;
    Invalidate();
}

void TControl::SetCaption(const std::string& value)
{
    FCaption = value;
    Invalidate();
}

void TControl::SetAlign(TAlign value)
{
    FAlign = value;
    if (FParent)
        FParent->Realign();
}

void TControl::SetColor(TColor value)
{
    if (value == FColor)
        return;
    FColor = value;
    Invalidate();
}

void TControl::Invalidate()
{
    // A windowless control repaints through its parent's window, covering only its own rectangle
    // and without erasing.
    if (FParent && FParent->HandleAllocated()) {
        const RECT r = BoundsRect();
        InvalidateRect(FParent->HandleOrNull(), &r, FALSE);
    }
}

// ---- window procedures ----

// A window of our own classes keeps its control in the class's extra bytes as well: reading
// them stays in the process, where a property lookup is a round trip to the window server on
// every message.
LRESULT CALLBACK StdWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Slot 0 is read first, so a bound window of our own class is answered from its extra bytes.
    // Before WM_NCCREATE the slot is 0, and such messages go to DefWindowProcA.
    auto* control = reinterpret_cast<TWinControl*>(GetWindowLongPtrA(wnd, kControlSlot));
    if (!control && msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        void* param = create->lpCreateParams;
        // An MDI child's own creation data is inside the client window's record.
        if (param && (create->dwExStyle & WS_EX_MDICHILD))
            param = reinterpret_cast<void*>(static_cast<MDICREATESTRUCTA*>(param)->lParam);
        // The pointer comes from CreateWnd, which passes this as the creation parameter for our
        // own classes.
        control = static_cast<TWinControl*>(param);
        if (control) {
            SetWindowLongPtrA(wnd, kControlSlot, reinterpret_cast<LONG_PTR>(control));
            // The property is set as well, because FromHandle reads only properties and must work
            // for windows of either kind.
            SetPropA(wnd, kControlProp, control);
            control->FHandle = wnd;
            // Our own classes have no earlier procedure to chain to, so default handling goes to
            // DefWindowProcA.
            control->FDefWndProc = DefWindowProcA;
        }
    }
    if (!control)
        return DefWindowProcA(wnd, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam, 0};
    control->Dispatch(message);
    return message.Result;
}

LRESULT CALLBACK SubclassWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Subclassed system windows have no extra bytes of ours, so the control is found through the
    // property that CreateWnd sets.
    auto* control = static_cast<TWinControl*>(GetPropA(wnd, kControlProp));
    if (!control)
        return DefWindowProcA(wnd, msg, wParam, lParam);
    TMessage message{msg, wParam, lParam, 0};
    control->Dispatch(message);
    return message.Result;
}

void TWinControl::Dispatch(TMessage& message)
{
    // The window is kept in wnd so that on WM_NCDESTROY, after WndProc, the unbinding uses the
    // window the message came for. A subclassed window gets its original procedure back, so later
    // messages no longer reach this object.
    const HWND wnd = FHandle;
    CallGuarded([&] { WndProc(message); });
    if (message.Msg == WM_NCDESTROY && wnd) {
        Detach(wnd);
        if (!FOwnClass && FDefWndProc)
            SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FDefWndProc));
        FHandle = nullptr;
    }
}

void TWinControl::Detach(HWND wnd)
{
    // Removes both ways of finding the control from the window; the slot exists only for our own
    // classes.
    RemovePropA(wnd, kControlProp);
    if (FOwnClass)
        SetWindowLongPtrA(wnd, kControlSlot, 0);
}

TWinControl* TWinControl::FromHandle(HWND wnd)
{
    return wnd ? static_cast<TWinControl*>(GetPropA(wnd, kControlProp)) : nullptr;
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    // Tells the application this control is gone before its children and its window go.
    if (Application)
        Application->HintMouse(this, TApplication::THintMouse::Gone);
    DestroyComponents();
    // Children still listed are unlinked so they keep no pointer to this object.
    for (TControl* child : FControls)
        child->FParent = nullptr;
    FControls.clear();
    if (FHandle) {
        // Detach first: the window's last messages must not reach a half-destroyed object.
        const HWND wnd = FHandle;
        Detach(wnd);
        if (!FOwnClass && FDefWndProc)
            SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FDefWndProc));
        FHandle = nullptr;
        // DestroyWindow runs after the unbinding, so WM_DESTROY and WM_NCDESTROY go to the default
        // procedures and not to this object.
        DestroyWindow(wnd);
    }
}

void TWinControl::CreateParams(TCreateParams& params)
{
    params.Caption = FCaption;
    // The visible and enabled states set before the window exists are carried into its style.
    params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (FVisible ? WS_VISIBLE : 0) | (FEnabled ? 0 : WS_DISABLED);
    if (FParent) {
        params.Style |= WS_CHILD;
        // Handle() may create the parent's window first.
        params.WndParent = FParent->Handle();
    }
    params.X = FLeft;
    params.Y = FTop;
    params.Width = FWidth;
    params.Height = FHeight;
    params.WinClassName = "TPvlWinControl";
    // A system colour index plus one is how a system colour is given as a class background brush.
    params.Background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

HWND TWinControl::Handle()
{
    if (!FHandle)
        CreateWnd();
    return FHandle;
}

void TWinControl::CreateWnd()
{
    // Gathers the params, registers our class if needed, creates and binds the window, then gives
    // child TWinControls their windows, runs CreateWindowHandle and lays out the children.
    TCreateParams params;
    CreateParams(params);
    // Asking for the parent's window can make it, and with it this window among its children.
    if (FHandle)
        return;
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    FOwnClass = true;
    // FOwnClass follows the class's procedure: a class registered in this module with StdWndProc
    // is ours, and any other class is subclassed.
    if (GetClassInfoExA(instance, params.WinClassName.c_str(), &info)) {
        FOwnClass = info.lpfnWndProc == StdWndProc;
    } else if (GetClassInfoExA(nullptr, params.WinClassName.c_str(), &info)) {
        FOwnClass = false;  // a system class: subclass it
    } else {
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.style = params.ClassStyle;
        cls.lpfnWndProc = StdWndProc;
        // Room for the control pointer in slot 0.
        cls.cbWndExtra = sizeof(LONG_PTR);
        cls.hInstance = instance;
        cls.hCursor = params.Cursor ? params.Cursor : LoadCursorA(nullptr, IDC_ARROW);
        cls.hbrBackground = params.Background;
        cls.hIcon = params.Icon;
        cls.lpszClassName = params.WinClassName.c_str();
        if (!RegisterClassExA(&cls))
            throw Exception("Cannot register window class " + params.WinClassName);
    }
    static UINT nextId = 100;
    // Child windows get a control id, which notifications carry. The static counter runs across
    // all controls and ids are not reused.
    const HMENU id = (params.Style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nextId++)) : nullptr;
    const HWND wnd = CreateWindowExA(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style,
                                     params.X, params.Y, params.Width, params.Height, params.WndParent, id, instance,
                                     FOwnClass ? this : params.Param);
    if (!wnd)
        throw Exception("Error creating window " + params.WinClassName);
    // A system class never sees this control during creation, so the window is bound here. Its
    // procedure is replaced by SubclassWndProc, and the old one is kept in FDefWndProc for
    // DefaultHandler; messages sent during CreateWindowExA went straight to the class's own
    // procedure.
    if (!FOwnClass) {
        FHandle = wnd;
        SetPropA(wnd, kControlProp, this);
        FDefWndProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassWndProc)));
        // Without this, system controls draw with the system font.
        SendMessageA(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    }
    // Each child TWinControl is asked for its window now that the parent has one.
    for (TControl* child : FControls)
        if (auto* win = dynamic_cast<TWinControl*>(child))
            win->HandleNeeded();
    // CreateWindowHandle runs after the children are made, then Realign fits the aligned children
    // to the new client area.
    CreateWindowHandle();
    Realign();
}

void TWinControl::DestroyHandle()
{
    // FHandle is cleared later, by Dispatch on WM_NCDESTROY.
    if (FHandle)
        DestroyWindow(FHandle);
}

void TWinControl::SetParent(TWinControl* parent)
{
    TControl::SetParent(parent);
    // Reparents an existing window, or makes a window when the new parent already has one.
    if (FHandle && parent)
        ::SetParent(FHandle, parent->Handle());
    else if (!FHandle && parent && parent->HandleAllocated())
        HandleNeeded();
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    // The window's own notice sees the new size already stored, so the resize is told here.
    const bool resized = width != FWidth || height != FHeight;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    if (FHandle)
        SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (FParent && FAlign != alNone)
        FParent->Realign();
    if (resized && FHandle) {
        Realign();
        Resize();
    }
}

void TWinControl::SetVisible(bool value)
{
    // FVisible is stored even before a window exists, because CreateParams reads it.
    FVisible = value;
    // A child whose parent has no window yet is made with the parent, in this state.
    if (value && FParent && !FParent->HandleAllocated())
        return;
    // Showing goes through Handle(), which may create the window; hiding never creates one.
    if (value)
        ShowWindow(Handle(), SW_SHOW);
    else if (FHandle)
        ShowWindow(FHandle, SW_HIDE);
    if (FParent && FAlign != alNone)
        FParent->Realign();
}

void TWinControl::SetEnabled(bool value)
{
    const bool changed = value != FEnabled;
    FEnabled = value;
    if (!FHandle)
        return;
    EnableWindow(FHandle, value);
    // A window of our own class paints its state itself; the system classes repaint on their own.
    if (changed && FOwnClass)
        InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinControl::SetCaption(const std::string& value)
{
    FCaption = value;
    if (FHandle)
        SetWindowTextA(FHandle, value.c_str());
}

TRect TWinControl::ClientRect() const
{
    if (!FHandle)
        return TControl::ClientRect();
    RECT r;
    GetClientRect(FHandle, &r);
    return TRect(r);
}

void TWinControl::Invalidate()
{
    // csOpaque controls skip the background erase.
    if (FHandle)
        InvalidateRect(FHandle, nullptr, (ControlStyle & csOpaque) ? FALSE : TRUE);
}

void TWinControl::SetFocus()
{
    ::SetFocus(Handle());
}

bool TWinControl::Focused() const
{
    return FHandle && GetFocus() == FHandle;
}

LRESULT TWinControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Runs WndProc directly, not through the window procedure or CallGuarded, so exceptions from
    // handlers reach the caller; the window is made first if needed.
    HandleNeeded();
    TMessage message{msg, wParam, lParam, 0};
    WndProc(message);
    return message.Result;
}

void TWinControl::AddControl(TControl* control)
{
    FControls.push_back(control);
    control->FParent = this;
    // Only aligned controls change the layout.
    if (control->Align() != alNone)
        Realign();
}

void TWinControl::RemoveControl(TControl* control)
{
    const auto it = std::find(FControls.begin(), FControls.end(), control);
    if (it == FControls.end())
        return;
    FControls.erase(it);
    control->FParent = nullptr;
    if (control->Align() != alNone)
        Realign();
}

void TWinControl::Realign()
{
    // Guards against reentry, because SetBounds on an aligned child calls Parent->Realign again.
    if (FRealigning)
        return;
    FRealigning = true;
    // Clears the flag on every exit, including an exception from a child's SetBounds.
    struct TEnd {
        bool& Flag;
        ~TEnd() { Flag = false; }
    } end{FRealigning};
    TRect area = ClientRect();
    // The passes run top, bottom, left, right, then client: each aligned child takes a strip from
    // the remaining area, and client children fill what is left. For example, a 300x200 area with
    // a 30-high top child and a 100-wide left child leaves the client child at (100,30), sized
    // 200x170.
    for (const TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        // Within one pass children go in list order, so the first alTop child sits highest.
        for (TControl* c : FControls) {
            if (c->Align() != pass || !c->Visible())
                continue;
            switch (pass) {
            case alTop:
                c->SetBounds(area.left, area.top, area.Width(), c->Height());
                area.top += c->Height();
                break;
            case alBottom:
                c->SetBounds(area.left, area.bottom - c->Height(), area.Width(), c->Height());
                area.bottom -= c->Height();
                break;
            case alLeft:
                c->SetBounds(area.left, area.top, c->Width(), area.Height());
                area.left += c->Width();
                break;
            case alRight:
                c->SetBounds(area.right - c->Width(), area.top, c->Width(), area.Height());
                area.right -= c->Width();
                break;
            default:
                c->SetBounds(area.left, area.top, area.Width(), area.Height());
                break;
            }
        }
    }
}

void TWinControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

void TWinControl::DefaultHandler(TMessage& message)
{
    // Subclassed windows chain to their original procedure, and our own classes to DefWindowProcA.
    const WNDPROC proc = FDefWndProc ? FDefWndProc : DefWindowProcA;
    message.Result = CallWindowProcA(proc, FHandle, message.Msg, message.WParam, message.LParam);
}

void TWinControl::PaintHandler(TMessage& message)
{
    PAINTSTRUCT ps;
    // A DC passed in WParam is painted into directly, without BeginPaint and EndPaint.
    const HDC dc = message.WParam ? reinterpret_cast<HDC>(message.WParam) : BeginPaint(FHandle, &ps);
    PaintWindow(dc);
    // Windowless children are painted after the control, in list order. Each is clipped to its
    // bounds, with the origin moved to its corner so it paints at 0,0.
    for (TControl* c : FControls) {
        if (dynamic_cast<TWinControl*>(c) || !c->Visible())
            continue;
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
        SetViewportOrgEx(dc, c->Left(), c->Top(), nullptr);
        c->Paint(dc);
        RestoreDC(dc, saved);
    }
    if (!message.WParam)
        EndPaint(FHandle, &ps);
    message.Result = 0;
}

namespace {
// Finds the child window a notification came from, so WndProc can reflect the notification back to
// that child's ReflectedMessage.
HWND NotifyingWindow(const TMessage& m)
{
    switch (m.Msg) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
        return reinterpret_cast<HWND>(m.LParam);
    case WM_NOTIFY:
        return reinterpret_cast<NMHDR*>(m.LParam)->hwndFrom;
    case WM_NOTIFYFORMAT:  // a child asks in which form it is to notify
        // With NF_QUERY, the child that asks is in WParam.
        return m.LParam == NF_QUERY ? reinterpret_cast<HWND>(m.WParam) : nullptr;
    case WM_DRAWITEM:
        return reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam)->hwndItem;
    default:
        return nullptr;
    }
}
}

void TWinControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TWinControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TWinControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TWinControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TWinControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TWinControl::MouseEnter()
{
    if (Application)
        Application->HintMouse(this, TApplication::THintMouse::Enter);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TWinControl::MouseLeave()
{
    if (Application)
        Application->HintMouse(this, TApplication::THintMouse::Leave);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

namespace {
TShiftState ShiftFromKeys(WPARAM keys)
{
    TShiftState shift = 0;
    if (keys & MK_SHIFT)
        shift |= ssShift;
    if (keys & MK_CONTROL)
        shift |= ssCtrl;
    if (keys & MK_LBUTTON)
        shift |= ssLeft;
    if (keys & MK_RBUTTON)
        shift |= ssRight;
    if (keys & MK_MBUTTON)
        shift |= ssMiddle;
    // Alt is not among the mouse key flags, so it is read from the keyboard state, where a
    // negative value means the key is down.
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}
}

// Turns the window's mouse messages into the virtual mouse handlers; true for a mouse message.
bool TWinControl::MouseMessage(const TMessage& message)
{
    switch (message.Msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_LBUTTONUP:
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_RBUTTONUP:
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_MBUTTONUP:
        // Any button press, double-click or release is reported for hint handling before the
        // handlers run.
        if (Application)
            Application->HintMouse(this, TApplication::THintMouse::Button);
        break;
    default: break;
    }
    const int x = GET_X_LPARAM(message.LParam);
    const int y = GET_Y_LPARAM(message.LParam);
    const TShiftState shift = ShiftFromKeys(message.WParam);
    switch (message.Msg) {
    case WM_MOUSEMOVE:
        // The first move after entering asks for WM_MOUSELEAVE, which the system sends once for
        // each TrackMouseEvent call.
        if (!FMouseInside) {
            FMouseInside = true;
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, FHandle, 0};
            TrackMouseEvent(&track);
            MouseEnter();
        }
        MouseMove(shift, x, y);
        return true;
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE:
        // A CM_MOUSELEAVE while the mouse is not inside is ignored, so MouseLeave is not raised a
        // second time.
        if (message.Msg == CM_MOUSELEAVE && !FMouseInside)
            return true;
        FMouseInside = false;
        MouseLeave();
        return true;
    case CM_MOUSEENTER:
        if (!FMouseInside) {
            FMouseInside = true;
            MouseEnter();
        }
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Only our own classes capture the mouse and mark a press for Click; system controls
        // handle clicks themselves.
        if (FOwnClass) {
            FClicked = true;
            SetCapture(FHandle);
        }
        if (message.Msg == WM_LBUTTONDBLCLK)
            DblClick();
        MouseDown(mbLeft, shift | (message.Msg == WM_LBUTTONDBLCLK ? ssDouble : 0), x, y);
        return true;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        MouseDown(mbRight, shift, x, y);
        return true;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        MouseDown(mbMiddle, shift, x, y);
        return true;
    case WM_LBUTTONUP: {
        // A click needs a press in this control and a release inside its client area. For example,
        // releasing at x = -5 after dragging off the control gives MouseUp but no Click.
        const bool clicked = FClicked;
        FClicked = false;
        if (FOwnClass && GetCapture() == FHandle)
            ReleaseCapture();
        MouseUp(mbLeft, shift, x, y);
        const TRect client = ClientRect();
        if (clicked && x >= client.left && x < client.right && y >= client.top && y < client.bottom)
            Click();
        return true;
    }
    case WM_RBUTTONUP:
        MouseUp(mbRight, shift, x, y);
        return true;
    case WM_MBUTTONUP:
        MouseUp(mbMiddle, shift, x, y);
        return true;
    default:
        return false;
    }
}

// The popup menu of the control under the point (a child without a window, or this one).
bool TWinControl::ContextPopup(const TMessage& message)
{
    POINT screen{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    // An LParam of -1 comes from the keyboard; the menu then opens at the top-left corner of the
    // client area.
    if (message.LParam == -1) {  // from the keyboard: at the control's corner
        screen = POINT{0, 0};
        ClientToScreen(FHandle, &screen);
    }
    POINT client = screen;
    ScreenToClient(FHandle, &client);
    TControl* target = this;
    // Later children lie above earlier ones, so the search runs from the end. Only visible
    // windowless children with a menu or a handler are candidates.
    for (int i = ControlCount() - 1; i >= 0; --i) {
        TControl* child = Controls(i);
        const RECT bounds = child->BoundsRect();
        if (!dynamic_cast<TWinControl*>(child) && child->Visible() && (child->PopupMenu || child->OnContextPopup) &&
            PtInRect(&bounds, client)) {
            target = child;
            break;
        }
    }
    if (target->OnContextPopup) {
        // Keyboard requests pass (-1,-1); otherwise the point is in the target's own coordinates.
        TPoint at(-1, -1);
        if (message.LParam != -1)
            at = target == this ? TPoint(client.x, client.y)
                                : TPoint(client.x - target->Left(), client.y - target->Top());
        bool handled = false;
        target->OnContextPopup(target, at, handled);
        if (handled)
            return true;
    }
    if (!target->PopupMenu)
        return false;
    target->PopupMenu->Popup(screen.x, screen.y);
    return true;
}

bool IsMenuKeyMessage(const MSG& msg)
{
    // Walks up from the message's window to the first window bound to a control, then up that
    // control's parents, asking each popup menu about the shortcut.
    TWinControl* focused = nullptr;
    for (HWND wnd = msg.hwnd; wnd && !focused; wnd = GetParent(wnd))
        focused = TWinControl::FromHandle(wnd);
    for (TControl* c = focused; c; c = c->Parent())
        if (c->PopupMenu && c->PopupMenu->IsShortCut(msg.wParam, msg.lParam))
            return true;
    return false;
}

void TWinControl::WndProc(TMessage& message)
{
    // Notifications from a child window are offered to that child first, and if it handles one,
    // the parent's processing ends here.
    if (const HWND from = NotifyingWindow(message); from && from != FHandle) {
        TWinControl* child = FromHandle(from);
        if (child && child->ReflectedMessage(message))
            return;
    }
    // The mouse handlers run, but the message still goes on to default processing below.
    MouseMessage(message);
    switch (message.Msg) {
    case WM_SETCURSOR:
        // A screen-wide cursor set on Screen overrides the control's own cursor in the client area
        // of any window.
        if (Screen && Screen->Cursor() != crDefault && LOWORD(message.LParam) == HTCLIENT) {
            ::SetCursor(CursorHandle(Screen->Cursor()));
            message.Result = TRUE;
            return;
        }
        // WParam is the window under the mouse, and requiring it to be this window leaves
        // children's cursors to the children.
        if (Cursor != crDefault && LOWORD(message.LParam) == HTCLIENT &&
            reinterpret_cast<HWND>(message.WParam) == FHandle) {
            ::SetCursor(CursorHandle(Cursor));
            message.Result = TRUE;
            return;
        }
        break;
    case WM_PAINT:
        // System classes paint themselves through the default handler.
        if (FOwnClass) {
            PaintHandler(message);
            return;
        }
        break;
    case WM_CONTEXTMENU:
        if (ContextPopup(message)) {
            message.Result = 0;
            return;
        }
        break;  // the parent's menu, through the default handling
    case WM_WINDOWPOSCHANGED: {
        RECT r;
        // The window rectangle is in screen coordinates. For a child it is mapped to the parent's
        // client coordinates, so FLeft and FTop match what SetBounds uses.
        GetWindowRect(FHandle, &r);
        if (GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD)
            MapWindowPoints(nullptr, GetParent(FHandle), reinterpret_cast<POINT*>(&r), 2);
        const bool resized = r.right - r.left != FWidth || r.bottom - r.top != FHeight;
        FLeft = r.left;
        FTop = r.top;
        FWidth = r.right - r.left;
        FHeight = r.bottom - r.top;
        // Realign and Resize run only when the size changes, not on a move; when SetBounds already
        // stored the new size, SetBounds runs them itself.
        if (resized) {
            Realign();
            Resize();
        }
        break;
    }
    default:
        break;
    }
    DefaultHandler(message);
}

namespace {
// The drag cursor, made once: "X" black, "o" white, the rest clear; the hot spot is the tip.
HCURSOR MakeDragCursor()
{
    static const char* const kRows[] = {
        "X",
        "XX",
        "XoX",
        "XooX",
        "XoooX",
        "XooooX",
        "XoooooX",
        "XooooooX",
        "XoooooooX",
        "XooooXXXXX",
        "XooXooX",
        "XoX XooX",
        "XX  XooX",
        "X    XooX",
        "     XooX   XXXXXXXXX",
        "      XX    XoooooooX",
        "            XoXXXXXoX",
        "            XoooooooX",
        "            XoXXXXXoX",
        "            XoooooooX",
        "            XXXXXXXXX",
    };
    const int cx = GetSystemMetrics(SM_CXCURSOR), cy = GetSystemMetrics(SM_CYCURSOR);
    // Each mask row is a whole number of 16-bit words, 2 bytes per 16 pixels; for example, a
    // 32-pixel-wide cursor gives 4 bytes a row.
    const size_t stride = static_cast<size_t>((cx + 15) / 16 * 2);
    // AND bits start at 1 (clear) and XOR bits at 0. Clearing the AND bit gives black while XOR
    // stays 0, and white when the XOR bit is also set.
    std::vector<uint8_t> andMask(stride * static_cast<size_t>(cy), 0xFF), xorMask(stride * static_cast<size_t>(cy), 0);
    for (int y = 0; y < static_cast<int>(std::size(kRows)) && y < cy; ++y)
        for (int x = 0; kRows[y][x] && x < cx; ++x) {
            // The bit for column x is in byte x/8, most significant bit first; for example, x = 10
            // is byte 1 with mask 0x20.
            const size_t at = static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8);
            const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
            if (kRows[y][x] == 'X' || kRows[y][x] == 'o')
                andMask[at] &= static_cast<uint8_t>(~bit);
            if (kRows[y][x] == 'o')
                xorMask[at] |= bit;
        }
    return CreateCursor(GetModuleHandleA(nullptr), 0, 0, cx, cy, andMask.data(), xorMask.data());
}
}  // namespace

HCURSOR CursorHandle(TCursor cursor)
{
    LPCSTR id = IDC_ARROW;
    switch (cursor) {
    case crDrag: {
        // Made on first use and kept for the rest of the process; if creation failed, the arrow is
        // used instead.
        static const HCURSOR drag = MakeDragCursor();
        if (drag)
            return drag;
        break;
    }
    case crIBeam: id = IDC_IBEAM; break;
    case crNoDrop:
    // crNoDrop and crNo share the system no-entry cursor, and any other value gets the arrow.
    case crNo: id = IDC_NO; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    case crHandPoint: id = IDC_HAND; break;
    default: break;
    }
    return LoadCursorA(nullptr, id);
}

namespace {
// The deepest child window at a point, hidden ones skipped; disabled ones only when asked.
HWND DeepestWindowAt(POINT pt, bool allowDisabled)
{
    HWND wnd = WindowFromPoint(pt);
    if (!wnd)
        return nullptr;
    if (allowDisabled) {
        // WindowFromPoint passes over disabled children; go down from the top window instead.
        HWND top = GetAncestor(wnd, GA_ROOT);
        wnd = top;
        for (;;) {
            POINT client = pt;
            ScreenToClient(wnd, &client);
            // Descends one level at a time until no deeper child holds the point. Without
            // CWP_SKIPDISABLED, disabled children are returned too.
            const HWND child = ChildWindowFromPointEx(wnd, client, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
            if (!child || child == wnd)
                break;
            wnd = child;
        }
    }
    return wnd;
}
}

TControl* FindDragTarget(const TPoint& pos, bool allowDisabled)
{
    const POINT pt{pos.x, pos.y};
    TWinControl* control = nullptr;
    // Walks up to the nearest window that is bound to a control.
    for (HWND wnd = DeepestWindowAt(pt, allowDisabled); wnd && !control; wnd = GetParent(wnd))
        control = TWinControl::FromHandle(wnd);
    if (!control)
        return nullptr;
    if (!control->HandleAllocated())
        return control;
    POINT client = pt;
    ScreenToClient(control->HandleOrNull(), &client);
    // Later children lie above earlier ones.
    for (int i = control->ControlCount() - 1; i >= 0; --i) {
        TControl* child = control->Controls(i);
        // Only windowless children are tested here, since child windows were already found by the
        // point search. Hidden children are skipped, and disabled ones too unless allowDisabled is
        // set.
        if (dynamic_cast<TWinControl*>(child) || !child->Visible() || (!allowDisabled && !child->Enabled()))
            continue;
        if (client.x >= child->Left() && client.x < child->Left() + child->Width() && client.y >= child->Top() &&
            client.y < child->Top() + child->Height())
            return child;
    }
    return control;
}
