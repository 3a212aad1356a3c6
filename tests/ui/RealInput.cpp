#include "tests/ui/RealInput.h"

#include "tests/support/WineGraph.h"

#include <cstdio>

namespace pvltest {

namespace {

// Lets the system deliver what was given and the target answer it.
void Settle(DWORD ms = 60)
{
    PumpUntil([] { return false; }, ms);
}

void SendMouse(DWORD flags, POINT at, LONG data = 0)
{
    // Absolute coordinates in 1/65536 of the screen, rounded up so that they land on the pixel.
    const LONG cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Every press and release carries its place too. A window that appeared under the pointer
    // tells the system where the pointer stood then, and a busy player passes that on late: a
    // press alone would happen there, and a release there would take a click back.
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | (flags == MOUSEEVENTF_WHEEL ? 0 : MOUSEEVENTF_MOVE);
    input.mi.dx = static_cast<LONG>((static_cast<LONGLONG>(at.x) * 65536 + cx - 1) / cx);
    input.mi.dy = static_cast<LONG>((static_cast<LONGLONG>(at.y) * 65536 + cy - 1) / cy);
    input.mi.mouseData = static_cast<DWORD>(data);
    SendInput(1, &input, sizeof input);
}

// A window named for a report: class, caption, its top-level window's owner and its place.
std::string Describe(HWND wnd)
{
    if (!wnd)
        return "nothing";
    char name[64] = {}, caption[128] = {}, ownerName[64] = {};
    GetClassNameA(wnd, name, sizeof name);
    GetWindowTextA(wnd, caption, sizeof caption);
    const HWND top = GetAncestor(wnd, GA_ROOT);
    const HWND owner = top ? GetWindow(top, GW_OWNER) : nullptr;
    if (owner)
        GetClassNameA(owner, ownerName, sizeof ownerName);
    RECT r{};
    GetWindowRect(wnd, &r);
    std::string text = std::string(name) + " \"" + caption + "\"";
    if (top && top != wnd) {
        char topName[64] = {}, topCaption[128] = {};
        GetClassNameA(top, topName, sizeof topName);
        GetWindowTextA(top, topCaption, sizeof topCaption);
        RECT t{};
        GetWindowRect(top, &t);
        text += " in " + std::string(topName) + " \"" + topCaption + "\" [" + std::to_string(t.left) + "," +
                std::to_string(t.top) + "-" + std::to_string(t.right) + "," + std::to_string(t.bottom) + "]";
    }
    text += " [" + std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
            std::to_string(r.bottom) + "]";
    const HWND styled = top ? top : wnd;
    if (GetWindowLongA(styled, GWL_EXSTYLE) & WS_EX_TOPMOST)
        text += " topmost";
    if (!(GetWindowLongA(styled, GWL_STYLE) & WS_POPUP))
        text += " overlapped";
    if (owner) {
        char ownerCaption[128] = {};
        GetWindowTextA(owner, ownerCaption, sizeof ownerCaption);
        text += " owned by " + std::string(ownerName) + " \"" + ownerCaption + "\"";
    }
    return text;
}

bool IsSelfOrChild(HWND wnd, HWND found)
{
    return found && (found == wnd || IsChild(wnd, found));
}

constexpr int kDragSteps = 8;

// The pointer moved with the button held, in even steps a drag's loop sees one by one.
void MoveInSteps(POINT from, POINT to)
{
    for (int i = 1; i <= kDragSteps; ++i) {
        SendMouse(0, POINT{from.x + (to.x - from.x) * i / kDragSteps, from.y + (to.y - from.y) * i / kDragSteps});
        Settle(30);
    }
}

}  // namespace

void SendKey(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    switch (key) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_INSERT: case VK_DELETE: case VK_APPS:
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        break;
    default: break;
    }
    SendInput(1, &input, sizeof input);
}

POINT ScreenCentre(HWND wnd)
{
    RECT r{};
    GetWindowRect(wnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

POINT ScreenPoint(HWND wnd, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(wnd, &p);
    return p;
}

bool ReachableAt(HWND wnd, POINT screen)
{
    return IsSelfOrChild(wnd, WindowFromPoint(screen));
}

void MouseMoveTo(POINT screen)
{
    SendMouse(0, screen);
    Settle(30);
}

void MouseLeftButton(POINT screen, bool down)
{
    SendMouse(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP, screen);
    Settle(100);
}

// The last press given, for a click that must not join it into a double click.
DWORD LastPressTick = 0;

void MouseClickAt(POINT screen, TButton button, int count)
{
    const DWORD down = button == TButton::Left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN;
    const DWORD up = button == TButton::Left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP;
    SendMouse(0, screen);
    Settle(30);
    for (int i = 0; i < count; ++i) {
        SendMouse(down, screen);
        SendMouse(up, screen);
    }
    LastPressTick = GetTickCount();
    Settle();
    if (ParkAfterClick)
        ParkMouse();
}

void MouseClickPaced(POINT screen, int count)
{
    // The pointer comes to rest first; each press is held and the clicks of a double click
    // stand apart, well inside the double-click time.
    SendMouse(0, screen);
    Settle(400);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            Settle(120);
        SendMouse(MOUSEEVENTF_LEFTDOWN, screen);
        LastPressTick = GetTickCount();
        Settle(80);
        SendMouse(MOUSEEVENTF_LEFTUP, screen);
    }
    Settle();
}

void WaitOutDoubleClick()
{
    const DWORD span = GetDoubleClickTime() + 50;
    PumpUntil([&] { return GetTickCount() - LastPressTick > span; }, span + 100);
}

bool ParkAfterClick = false;

void ParkMouse()
{
    // The screen's bottom right corner: no window of the player lies there, so no hint
    // window opens over the next control to be clicked.
    SendMouse(0, POINT{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1});
    Settle(30);
}

void MouseDrag(POINT from, POINT to)
{
    MouseDragVia(from, {to});
}

void MouseDragVia(POINT from, const std::vector<POINT>& stops, const std::function<void(size_t)>& atStop)
{
    SendMouse(0, from);
    Settle(30);
    SendMouse(MOUSEEVENTF_LEFTDOWN, from);
    Settle(30);
    POINT at = from;
    for (size_t stop = 0; stop < stops.size(); ++stop) {
        MoveInSteps(at, stops[stop]);
        at = stops[stop];
        if (atStop) {
            Settle();
            atStop(stop);
        }
    }
    SendMouse(MOUSEEVENTF_LEFTUP, at);
    Settle();
}

void MouseWheelAt(POINT screen, int notches)
{
    SendMouse(0, screen);
    Settle(30);
    SendMouse(MOUSEEVENTF_WHEEL, screen, notches * WHEEL_DELTA);
    Settle();
}

bool BringToFront(HWND wnd)
{
    const HWND top = GetAncestor(wnd, GA_ROOT);
    if (!top)
        return false;
    SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(top);
    return PumpUntil([&] { return GetForegroundWindow() == top; }, 2000);
}

bool DragByCaption(HWND wnd, POINT to)
{
    RECT r{};
    GetWindowRect(wnd, &r);
    const POINT client = ScreenPoint(wnd, 0, 0);
    const POINT grip{r.left + 40, (r.top + client.y) / 2 + 1};
    return DragWindowBy(wnd, grip, to);
}

bool DragWindowBy(HWND wnd, POINT grip, POINT to)
{
    if (!ReachableAt(wnd, grip)) {
        LastUnreachable = Describe(WindowFromPoint(grip)) + " lies over " + Describe(wnd);
        return false;
    }
    // The system's move starts only while it finds the button held: a loaded player that
    // reaches the press late would find it released already, so the pointer goes on once the
    // window's thread is in the move, as a person's hand waits for the window to follow. The
    // first few pixels start the move where a window starts it on a drag, not on the press.
    const auto moving = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(wnd, nullptr), &info) && (info.flags & GUI_INMOVESIZE) != 0;
    };
    const POINT start{grip.x + (to.x - grip.x) / (kDragSteps * 4), grip.y + (to.y - grip.y) / (kDragSteps * 4)};
    SendMouse(0, grip);
    Settle(30);
    SendMouse(MOUSEEVENTF_LEFTDOWN, grip);
    Settle(30);
    SendMouse(0, start);
    if (!PumpUntil(moving, 5000)) {
        SendMouse(MOUSEEVENTF_LEFTUP, start);
        Settle();
        LastUnreachable = "the window's move did not start";
        return false;
    }
    MoveInSteps(start, to);
    // The hand rests over the place before it lets go.
    Settle(300);
    if (!moving()) {
        SendMouse(MOUSEEVENTF_LEFTUP, to);
        Settle();
        LastUnreachable = "the window's move ended before the button was let go";
        return false;
    }
    // The button is let go where the hand rests, whatever late motion from the display has
    // done to the pointer meanwhile (a release alone happens wherever the pointer is).
    POINT at{};
    GetCursorPos(&at);
    if (at.x != to.x || at.y != to.y)
        std::fprintf(stderr, "[drag] the pointer stands at %ld,%ld, not at %ld,%ld, as the button is let go\n",
                     static_cast<long>(at.x), static_cast<long>(at.y), static_cast<long>(to.x), static_cast<long>(to.y));
    SendMouse(MOUSEEVENTF_LEFTUP, to);
    if (!PumpUntil([&] { return !moving(); }, 5000)) {
        LastUnreachable = "the window's move did not end";
        return false;
    }
    Settle();
    return true;
}

bool ClickCloseBox(HWND wnd)
{
    const HWND top = GetAncestor(wnd, GA_ROOT);
    RECT r{};
    if (!top || !GetWindowRect(top, &r))
        return false;
    // The close box is where the window answers HTCLOSE; only a part that shows is clicked.
    for (LONG y = r.top + 1; y < r.top + 40 && y < r.bottom; y += 2) {
        for (LONG x = r.right - 2; x > r.left && x > r.right - 120; x -= 2) {
            const POINT p{x, y};
            if (WindowFromPoint(p) != top)
                continue;
            DWORD_PTR hit = HTNOWHERE;
            SendMessageTimeoutA(top, WM_NCHITTEST, 0, MAKELPARAM(static_cast<short>(x), static_cast<short>(y)),
                                SMTO_NORMAL, 30000, &hit);
            if (hit == HTCLOSE) {
                // The middle of the box, not its edge: a press and release there close.
                MouseClickAt({p.x - 6, p.y + 6});
                return PumpUntil([&] { return !IsWindowVisible(top); }, 5000);
            }
        }
    }
    LastUnreachable = "no close box shows";
    return false;
}

bool ClickWindowAt(HWND wnd, int x, int y, TButton button, int count)
{
    const POINT at = ScreenPoint(wnd, x, y);
    // A person cannot reach what another window covers: that is reported, never hidden by a
    // raise. A window that is still coming to the front is given a moment, a loaded machine's.
    if (!PumpUntil([&] { return ReachableAt(wnd, at); }, 10000)) {
        LastUnreachable = IsWindowEnabled(wnd) ? Describe(WindowFromPoint(at)) + " lies over " + Describe(wnd) + " at (" +
                                                     std::to_string(at.x) + "," + std::to_string(at.y) + ")"
                                               : "it is disabled";
        return false;
    }
    MouseClickAt(at, button, count);
    return true;
}

std::string LastUnreachable;

bool ClickWindow(HWND wnd, TButton button, int count)
{
    RECT r{};
    GetClientRect(wnd, &r);
    return ClickWindowAt(wnd, r.right / 2, r.bottom / 2, button, count);
}

RECT VisiblePart(HWND wnd)
{
    RECT visible{};
    GetWindowRect(wnd, &visible);
    // A child shows only inside its parent's client area, and that parent inside its own.
    for (HWND child = wnd; (GetWindowLongA(child, GWL_STYLE) & WS_CHILD) && GetParent(child); child = GetParent(child)) {
        RECT client{};
        GetClientRect(GetParent(child), &client);
        MapWindowPoints(GetParent(child), nullptr, reinterpret_cast<POINT*>(&client), 2);
        IntersectRect(&visible, &visible, &client);
    }
    return visible;
}

bool ClickVisible(HWND wnd, TButton button, int count)
{
    const RECT visible = VisiblePart(wnd);
    if (IsRectEmpty(&visible))
        return false;
    POINT at{(visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2};
    ScreenToClient(wnd, &at);
    return ClickWindowAt(wnd, at.x, at.y, button, count);
}

void PressKey(WORD key, const std::vector<WORD>& modifiers)
{
    for (const WORD modifier : modifiers)
        SendKey(modifier, false);
    SendKey(key, false);
    SendKey(key, true);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        SendKey(*it, true);
    Settle();
}

void TypeText(const std::string& text)
{
    for (const char c : text) {
        INPUT input[2]{};
        for (INPUT& i : input) {
            i.type = INPUT_KEYBOARD;
            i.ki.wScan = static_cast<unsigned char>(c);
            i.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
    }
    Settle();
}

bool TypeInto(HWND edit, const std::string& text)
{
    if (!ClickWindow(edit))
        return false;
    // From the end back to the start with Shift held: all of it, on one line or many.
    PressKey(VK_END, {VK_CONTROL});
    PressKey(VK_HOME, {VK_CONTROL, VK_SHIFT});
    TypeText(text);
    return PumpUntil(
        [&] {
            // The edit may live in another process: its text is asked for.
            char got[1024] = {};
            DWORD_PTR length = 0;
            SendMessageTimeoutA(edit, WM_GETTEXT, sizeof got, reinterpret_cast<LPARAM>(got), SMTO_NORMAL, 30000, &length);
            return text == got;
        },
        10000);
}

}  // namespace pvltest
