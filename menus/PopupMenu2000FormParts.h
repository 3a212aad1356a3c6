#pragma once
// What the menu window's own files share: native entries and the accessibility notices.
#include <windows.h>

#include <string>
#include <vector>

struct TNativeEntry {
    UINT Type = 0, State = 0, Id = 0;
    HMENU SubMenu = nullptr;
    std::string Text;
};
// The entry at a position of a native menu (a 256-byte text at most).
TNativeEntry ReadNativeEntry(HMENU menu, int position);
// NotifyWinEvent, bound by name, for the window's menu object.
void NotifyMenuEvent(DWORD event, HWND wnd, LONG child);

class TPopupMenu2000Form;
// A floating window leaves the family's list as it goes.
void ForgetFloatingWindow(const TPopupMenu2000Form* form);
// Every menu window, for the notices of items going away.
void EnterMenuWindowList(TPopupMenu2000Form* form);
void LeaveMenuWindowList(const TPopupMenu2000Form* form);
// Runs the closes that waited for their window's animation; waits on while one still animates.
void RunPendingCloses();
// Runs them after the next animation step, on a timer of their own.
void ArmPendingCloses();
// The count of shown menu windows, kept by showing and closing.
void AddOpenMenuWindows(int delta);
// A window going away is no longer freed by the close timer.
void ForgetWindowToFree(const TPopupMenu2000Form* form);
// The menu windows there are now.
std::vector<TPopupMenu2000Form*> MenuWindowList();
// Held while a menu window's handler runs (its messages, the keys the hooks hand it): windows
// whose close frees them go only once no handler runs.
struct TMenuHandlerScope {
    TMenuHandlerScope();
    ~TMenuHandlerScope();
    TMenuHandlerScope(const TMenuHandlerScope&) = delete;
    TMenuHandlerScope& operator=(const TMenuHandlerScope&) = delete;
};
