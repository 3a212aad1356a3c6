#pragma once
// What a person does with the mouse and the keyboard, given to the system as input
// (SendInput): the system then routes it to whatever window is at the point or has the focus,
// as it would a person's. Nothing here posts or sends input messages to a window.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace pvltest {

// The centre of a window on the screen, or a client point of it.
POINT ScreenCentre(HWND wnd);
POINT ScreenPoint(HWND wnd, int x, int y);

// True when a press at the screen point reaches the window (or a child of it): nothing else
// lies over it there.
bool ReachableAt(HWND wnd, POINT screen);

void MouseMoveTo(POINT screen);
// The left button pressed or let go at the point (a drag in parts).
void MouseLeftButton(POINT screen, bool down);
// A press and release of the button at the point; `count` 2 is a double click.
enum class TButton { Left, Right };
// With ParkAfterClick the pointer is then parked where no window lies (ParkMouse), so that no
// hint window opens over the next control; else it stays where it clicked.
void MouseClickAt(POINT screen, TButton button = TButton::Left, int count = 1);
void ParkMouse();
// A left click (count 2: a double click) at a person's pace: the pointer rests on the point,
// each press is held a moment and the clicks stand apart; the pointer stays there.
void MouseClickPaced(POINT screen, int count = 1);
extern bool ParkAfterClick;
// Returns once the last press is older than the double-click time: a press at its place before
// then is a double click, which a drop-down list takes as no click at all.
void WaitOutDoubleClick();
// The left button pressed at `from`, moved in steps to `to` and let go there.
void MouseDrag(POINT from, POINT to);
// The same through several stops, let go at the last; `atStop` runs at each stop with the
// button still held.
void MouseDragVia(POINT from, const std::vector<POINT>& stops, const std::function<void(size_t)>& atStop = {});
// The wheel turned by `notches` (positive away from the user) at the point.
void MouseWheelAt(POINT screen, int notches);

// Clicks at a window's centre, or at a client point of it; false, with the reason in
// LastUnreachable, when another window covers the point (nothing is raised to reach it).
bool ClickWindow(HWND wnd, TButton button = TButton::Left, int count = 1);
bool ClickWindowAt(HWND wnd, int x, int y, TButton button = TButton::Left, int count = 1);
// The class of the window that lay over the last window that could not be reached.
extern std::string LastUnreachable;

// The part of a window that its parents let show, on the screen; empty when none does.
RECT VisiblePart(HWND wnd);
// Clicks at the centre of what shows of a window (a control its window cuts off shows only in
// part); false when nothing of it can be reached there.
bool ClickVisible(HWND wnd, TButton button = TButton::Left, int count = 1);

// One key given to the input queue, pressed or let go, and not waited for: for a test whose own
// loop must be the one that takes it.
void SendKey(WORD key, bool up);
// A key pressed and released, with modifier keys held around it (VK_SHIFT, VK_CONTROL, VK_MENU).
void PressKey(WORD key, const std::vector<WORD>& modifiers = {});
// Text typed as characters (each as a key of its own, whatever the keyboard layout).
void TypeText(const std::string& text);

// Clicks into an edit, selects all it holds and types the text over it; true when the edit
// then holds exactly the text.
bool TypeInto(HWND edit, const std::string& text);

// The window dragged by its caption until the pointer is at the point; false, with
// LastUnreachable saying why, when another window covers the caption or the system's move of
// the window does not start and end.
bool DragByCaption(HWND wnd, POINT to);
// The window dragged from the point (on its caption, or where it starts its own move) until the
// pointer is at the other, pausing until the system's move has started; false, with
// LastUnreachable saying why, when the point is covered or the move does not start and end.
bool DragWindowBy(HWND wnd, POINT grip, POINT to);
// Closes the window's top-level window with a click on its close box; true when it has hidden.
bool ClickCloseBox(HWND wnd);

// Raises the window's top-level window and makes it the foreground one, as a click on its task
// bar button does (the test screen has no task bar), so keys reach it; true when it is.
bool BringToFront(HWND wnd);

}  // namespace pvltest
