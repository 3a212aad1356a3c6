#include "PopupMenu2000Form.h"

#include "DragWindow.h"
#include "DropShadow.h"
#include "MenuBar2000.h"
#include "MenuUtils.h"
#include "PopupMenu2000FormParts.h"
#include "RaisedItemForm.h"
#include "ThemeSupport.h"

#include <algorithm>
#include <vector>

namespace {
// The windows whose close frees them, and the timer that does.
std::vector<TPopupMenu2000Form*> ToFree;
UINT_PTR FreeTimer = 0;
// Menu-window handlers running now: a command's own loop (a dialog) runs the timer meanwhile, and
// the window or the chain that runs it must outlive it.
int HandlerDepth = 0;
}  // namespace

TMenuHandlerScope::TMenuHandlerScope() { ++HandlerDepth; }

TMenuHandlerScope::~TMenuHandlerScope()
{
    if (--HandlerDepth == 0 && !ToFree.empty() && !FreeTimer)
        FreeTimer = SetTimer(nullptr, 0, 0, TPopupMenu2000Form::FreeClosedWindows);
}

void ForgetWindowToFree(const TPopupMenu2000Form* form)
{
    ToFree.erase(std::remove(ToFree.begin(), ToFree.end(), form), ToFree.end());
}

// ---- Close ----

void TPopupMenu2000Form::CloseMenu(bool atOnce)
{
    if (!HandleAllocated())
        return;
    const HWND wnd = HandleOrNull();
    // 1.
    StopMenuTimer();
    SetState(wsClosing, true);
    // 2. A submenu closing on its own (Esc, Left) takes its parent's raised row with it.
    if (FRaised)
        FRaised->HideItem();
    if (FParentWindow && FParentWindow->FRaised)
        FParentWindow->FRaised->HideItem();
    // 3.
    if (FChild) {
        TPopupMenu2000Form* child = FChild;
        child->SetState(wsClosedByParent, true);
        child->FParentWindow = nullptr;
        FChild = nullptr;
        child->CloseMenu(atOnce);
    }
    // 4.
    FShadow.reset();
    // 5. The animation goes on to its end (a close request may have stopped its steps); a
    // timer then closes the window.
    if (!atOnce && !State(wsAnimationDone) && Width() > 0 && IsWindowVisible(wnd)) {
        SetState(wsClosePending, true);
        SetState(wsClosing, false);
        SetState(wsAnimating, true);
        if (!FStepQueued)
            FStepQueued = PostMessageA(wnd, WM_AM2000_STEP, GetTickCount(), AnimationStepDelay) != 0;
        ArmPendingCloses();
        return;
    }
    SetState(wsClosePending, false);
    SetState(wsAnimating, false);
    if (State(wsOneOff)) {  // an expansion cut short gives its own animation back
        SetState(wsOneOff, false);
        FKind = FSavedKind;
    }
    // 6.
    const bool wasShown = Width() > 0 && Height() > 0;
    if (wasShown) {
        ShowWindow(wnd, SW_HIDE);
        SetBoundsNow(0, 0, 0, 0);
    }
    if (FCounted) {
        FCounted = false;
        AddOpenMenuWindows(-1);
    }
    // 7.
    if (auto* root = dynamic_cast<TMenuItem2000*>(FRoot); root && root->OnExit && !State(wsKeepOpen))
        root->OnExit(root);
    // 8.
    EndEditing();
    FSelection = FPrevSelection = FPaintedSelection = -1;
    SetState(wsOpenedSubmenu, false);
    FBlend.Reset();
    FDesktopCopy.Reset();
    // 9. and 10.
    if (wasShown)
        PlayMenuSound(MenuCloseSound);
    FToolTip.reset();
    AllocateBuffer(1, 1);
    if (wasShown && !FParentWindow && !State(wsClosedByParent) && !Floating() && FMenu &&
        !FMenu->InState(csDestroying))
        FMenu->DoMenuClose();
    // 11.
    T_AM2000_DragWindow* drag = CurrentDragWindow();
    if (FCaptureSaved && IsWindow(FCaptureSaved))
        SetCapture(FCaptureSaved);
    else if (drag && drag->Showing())
        SetCapture(drag->HandleOrNull());  // the drag goes on over other menus
    else if (GetCapture() == wnd)
        ReleaseCapture();
    FCaptureSaved = nullptr;
    // 12.
    if (OpenMenuWindows() == 0)
        T_AM2000_Desktop::Instance().Release();
    // 13. Freed once the message that closed it is over.
    if (State(wsFreeAfterClose) && std::find(ToFree.begin(), ToFree.end(), this) == ToFree.end()) {
        ToFree.push_back(this);
        if (!FreeTimer)
            FreeTimer = SetTimer(nullptr, 0, 0, FreeClosedWindows);
    }
}

void TPopupMenu2000Form::HideAtOnce()
{
    // The queued steps find the windows no longer animating; the component still hears the close.
    for (TPopupMenu2000Form* w = this; w; w = w->FChild) {
        w->SetState(wsAnimating, false);
        w->SetState(wsClosePending, false);
    }
    CloseMenu(true);
}

void CALLBACK TPopupMenu2000Form::FreeClosedWindows(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    if (timer == FreeTimer)
        FreeTimer = 0;
    if (HandlerDepth > 0)
        return;  // the last handler to end asks again
    while (!ToFree.empty()) {
        TPopupMenu2000Form* w = ToFree.back();
        ToFree.pop_back();
        if (w->IsShowing() || !w->State(wsFreeAfterClose))
            continue;  // shown again meanwhile: it stays
        // Whoever holds it lets go: its parent window, its component; an owning component
        // hears of it as it goes.
        for (TPopupMenu2000Form* p : MenuWindowList()) {
            if (p->FChildWindow.get() == w)
                (void)p->FChildWindow.release();
            if (p->FChild == w)
                p->FChild = nullptr;
        }
        if (w->FMenu && w->FMenu->FPopupForm.get() == w)
            (void)w->FMenu->FPopupForm.release();
        delete w;
    }
}

void TPopupMenu2000Form::DeferClose(UINT elapse)
{
    StartMenuTimer(elapse, [this] {
        StopMenuTimer();
        // The pointer went on to an item of a menu bar: the bar decides what opens next.
        POINT cursor{};
        GetCursorPos(&cursor);
        for (int i = 0; i < MenuBarCount(); ++i)
            if (TMenuBar2000* bar = MenuBarAt(i); bar->HandleAllocated() && IsWindowVisible(bar->HandleOrNull())) {
                POINT client = cursor;
                ScreenToClient(bar->HandleOrNull(), &client);
                if (WindowFromPoint(cursor) == bar->HandleOrNull() && bar->HitTest(TPoint(client)))
                    return;
            }
        TPopupMenu2000Form* top = this;
        while (top->FParentWindow)
            top = top->FParentWindow;
        top->FCancelled = true;
        CloseMenus(true, 0);
        if (top->IsShowing())
            top->CloseMenu();
    }, this);
}

void TPopupMenu2000Form::CopyDesktopUnder(int left, int top)
{
    // Taken in the cache's own section of the back buffer's size; only its bytes are kept.
    FDesktopCopy.Reset();
    FDesktopCopy.SetSource(FBuffer, false);
    const HDC dc = FDesktopCopy.DIB();
    if (!dc) {  // no copy: the menu shows without a blend
        FDesktopCopy.Reset();
        return;
    }
    T_AM2000_Desktop::Instance().CopyRect(dc, left, top, FTargetWidth, FTargetHeight, false);
    GdiFlush();
    FDesktopCopy.Store(FDesktopCopy.DIBSection(), FDesktopCopy.DIBBits());
    FDesktopCopy.Clear();
}

void TPopupMenu2000Form::RebuildItems()
{
    if (!HandleAllocated() || !IsShowing())
        return;
    const int oldRight = Left() + Width(), oldBottom = Top() + Height();
    // An open submenu keeps its place beside its item.
    const bool childOpen = FChild && FChild->IsShowing() && !State(wsAnimating) && FChild->FParentRow >= 0 &&
                           FChild->FParentRow < RowCount();
    TMenuItem* childItem = childOpen ? RowItem(FChild->FParentRow) : nullptr;
    const POINT childAt = childOpen ? SubmenuPoint(FChild->FParentRow) : POINT{};
    Prepare();
    FillRows();
    if (State(wsScroll) && WindowHeight() <= FTargetHeight)
        SetState(wsScroll, false);  // every row fits again: no scroll buttons
    FTargetWidth = WindowWidth();
    FTargetHeight = State(wsScroll) ? std::min(WindowHeight(), FTargetHeight) : WindowHeight();
    const int left = State(wsOpensLeftwards) ? oldRight - FTargetWidth : Left();
    const int top = State(wsOpensUpwards) ? oldBottom - FTargetHeight : Top();
    AllocateBuffer(FTargetWidth, FTargetHeight);
    // The software blend needs the desktop under the new size (snapshots keep what lay under the menu).
    if (!MenuLayeredWindows() && FOptions.Opacity() != 100 && !State(wsAnimating))
        CopyDesktopUnder(Floating() ? Left() : left, Floating() ? Top() : top);
    if (Floating())
        SizeFloating(Left(), Top());
    else if (!State(wsAnimating))
        SetBoundsNow(left, top, FTargetWidth, FTargetHeight);
    if (FSelection >= RowCount())
        FSelection = -1;
    if (FEditing) {
        bool shown = false;
        for (int row = 0; row < RowCount() && !shown; ++row)
            shown = RowItem(row) == FEditing;
        if (!shown)
            EndEditing();
    }
    // Rows may have gone while the menu was scrolled down.
    FFirstRow = State(wsScroll) ? ClampFirstRow(FLayout, FLayoutInput, FTargetHeight, FFirstRow) : 0;
    FLastRow = State(wsScroll) ? LastRowThatFits(FLayout, FLayoutInput, FTargetHeight, FFirstRow) : RowCount() - 1;
    if (FShadow)
        FShadow->Update();
    BuildToolRegions();
    Repaint();
    if (childOpen && FChild && FChild->IsShowing()) {
        int row = childItem ? -1 : FChild->FParentRow;
        for (int r = 0; r < RowCount() && row < 0; ++r)
            if (RowItem(r) == childItem)
                row = r;
        if (row >= 0 && row < RowCount()) {
            FChild->FParentRow = row;
            const POINT at = SubmenuPoint(row);
            FChild->SetBoundsNow(FChild->Left() + at.x - childAt.x, FChild->Top() + at.y - childAt.y,
                                 FChild->Width(), FChild->Height());
            FChild->RebuildItems();
        }
    }
}

void TPopupMenu2000Form::Repaint()
{
    if (!HandleAllocated() || State(wsAnimating) || InState(csLoading | csDestroying))
        return;
    SetState(wsFullRepaint, true);
    Paint();
    if (FChild)
        FChild->Repaint();
    if (FRaised)
        FRaised->Redraw();
}

