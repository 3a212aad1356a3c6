/*
 * Shows a borderless, top-most, non-activating window holding a 24-bit copy of one menu row, which
 * follows the pointer while an item is dragged and also stands in for a fading row. Module state
 * (Current, DropTarget, DropPosition, SavedCursor) is shared by the free functions. A window built
 * in the drag role replaces and becomes Current. Track feeds synthetic mouse moves to the menu
 * under the pointer and records it as the drop target, DragAccept and DragReject switch the cursor
 * and visibility, and EndDragFeedback deletes the window and restores the cursor saved before the
 * drag. Painting combines the row picture with the item redrawn by the window's own message and,
 * without layered windows, blends it over a desktop copy taken at each placing.
 */
#include "DragWindow.h"

#include "DropShadow.h"
#include "MenuBar2000.h"
#include "MenuHooks.h"
#include "MenuInputCore.h"
#include "MenuUtils.h"
#include "MenuUtilsCore.h"
#include "PopupMenu2000.h"
#include "PopupMenu2000Form.h"
#include "framework/ColorNames.h"

#include <algorithm>

namespace {

// The window of the drag in progress, or null. The constructor in the drag role deletes any
// previous one, and the destructor clears this when it is the one being destroyed.
T_AM2000_DragWindow* Current = nullptr;
HWND DropTarget = nullptr;  // the menu window under the pointer
// -1 means no position; reset whenever the target changes, on reject and when the drag ends.
int DropPosition = -1;
// The cursor to restore when the drag ends; DragAccept records it unless it is one of the two
// cursors the drag sets itself.
TCursor SavedCursor = crDefault;

// Bytes per 24-bit DIB row, rounded up to a multiple of four: a width of 5 gives 15 + 3 = 18,
// masked down to 16.
size_t Stride(int width) { return static_cast<size_t>((width * 3 + 3) & ~3); }

// The 24-bit rows of a DC's rectangle.
std::vector<uint8_t> CopyBits(HDC source, int x, int y, int w, int h)
{
    // Zero-filled, so every failure path below still returns rows of the right size.
    std::vector<uint8_t> rows(Stride(w) * static_cast<size_t>(h));
    const HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIB24(dc, w, h, bits);
    if (!bitmap) {  // refused: the rows stay black
        DeleteDC(dc);
        return rows;
    }
    const HGDIOBJ old = SelectObject(dc, bitmap);
    // Without a DC the picture comes from the desktop cache's Peek, which adds no snapshot for a
    // window that keeps moving.
    if (source)
        BitBlt(dc, 0, 0, w, h, source, x, y, SRCCOPY);
    else
        T_AM2000_Desktop::Instance().Peek(dc, x, y, w, h);
    // GDI may batch drawing; the flush makes the section's bits complete before they are read.
    GdiFlush();
    std::copy_n(static_cast<const uint8_t*>(bits), rows.size(), rows.begin());
    // The bitmap is deselected before it is deleted, since a bitmap still selected into a DC is
    // not deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return rows;
}

// The dragged item's drawing state: its menu's margins and selected-item colours, and the font
// the source picture was written in.
TDragDrawState MakeDrawState(TMenuItem* item, HDC source)
{
    using M = T_AM2000_Margins;
    using C = T_AM2000_Colors;
    TDragDrawState state;
    state.Caption = item ? item->Caption : std::string();
    // System defaults first: default margins and the system highlight colours, which are kept when
    // the item is not a TMenuItem2000 or has no owning menu.
    state.TextLeft = M::Defaults[M::Left];
    state.TextRight = M::Defaults[M::Right];
    TColor brush = clHighlight, text = clHighlightText;
    auto* skinned = dynamic_cast<TMenuItem2000*>(item);
    if (TCustomPopupMenu2000* menu = skinned ? skinned->OwningMenu() : nullptr) {
        T_AM2000_MenuOptions& options = menu->Options();
        state.TextLeft = options.Margins().Get(M::Left);
        state.TextRight = options.Margins().Get(M::Right);
        brush = options.Colors().Get(C::Highlight);
        text = options.Colors().Get(C::HighlightText);
    }
    // clNone has no RGB value, so it is kept as a flag and the brush left at zero; DrawItem then
    // fills no background.
    state.NoBrush = brush == clNone;
    state.Brush = state.NoBrush ? 0 : static_cast<COLORREF>(ResolveColor(brush));
    state.Text = static_cast<COLORREF>(ResolveColor(text));
    const HGDIOBJ font = source ? GetCurrentObject(source, OBJ_FONT) : nullptr;
    // GetObjectA returns the bytes written, so anything short of a full LOGFONTA, or no font in
    // the source, falls back to the menu font.
    if (!font || GetObjectA(font, sizeof state.Font, &state.Font) != sizeof state.Font) {
        const HFONT menuFont = MenuFont();  // made for the reading only
        GetObjectA(menuFont, sizeof state.Font, &state.Font);
        DeleteObject(menuFont);
    }
    return state;
}

struct TMenuWindowList {
    std::vector<HWND> Found;
    // Enumeration callback: keeps visible windows whose control is a popup menu form, and returns
    // TRUE so every thread window is visited.
    static BOOL CALLBACK Add(HWND wnd, LPARAM param)
    {
        if (IsWindowVisible(wnd) && dynamic_cast<TPopupMenu2000Form*>(TWinControl::FromHandle(wnd)))
            reinterpret_cast<TMenuWindowList*>(param)->Found.push_back(wnd);
        return TRUE;
    }
};

}  // namespace

T_AM2000_DragWindow* CurrentDragWindow() { return Current; }
bool IsDragActive() { return Current != nullptr; }

namespace {
unsigned DragButtons = 1u << mbLeft;
}  // namespace

void SetDragButtons(std::initializer_list<TMouseButton> buttons)
{
    // Replaces the whole mask, so an empty list leaves no button able to drag.
    DragButtons = 0;
    for (const TMouseButton button : buttons)
        DragButtons |= 1u << button;
}

bool CanStartDrag(TMouseButton button)
{
    // All three must hold: the button's bit in the mask, the left button down at the moment of the
    // call (the high bit of GetAsyncKeyState), and a current drag window.
    return (DragButtons & (1u << button)) && (GetAsyncKeyState(VK_LBUTTON) & 0x8000) && IsDragActive();
}
int DragDropPosition() { return DropPosition; }
HWND DragTargetWindow() { return DropTarget; }

// Width and height are at least 1, so an empty source rectangle still gives a one-pixel window and
// a non-empty buffer.
T_AM2000_DragWindow::T_AM2000_DragWindow(TMenuItem* item, HDC source, const RECT& sourceRect, TRole role)
    : TForm(nullptr), FItem(item), FWidth(std::max<int>(1, sourceRect.right - sourceRect.left)),
      FHeight(std::max<int>(1, sourceRect.bottom - sourceRect.top))
{
    BorderStyle = bsNone;
    FormStyle = fsStayOnTop;
    Position = poDesigned;
    FPicture = CopyBits(source, sourceRect.left, sourceRect.top, FWidth, FHeight);
    GetCursorPos(&FLastCursor);
    if (role == drDrag) {
        FState = MakeDrawState(item, source);
        FHasState = true;
        // Only the drag role replaces the current window: the previous one is deleted (its
        // destructor clears Current) before this one takes its place.
        delete Current;
        Current = this;
        SetLastHitItem(item);  // the pressed item keeps its plain look while it is dragged
    }
    // Sized at the origin; PlaceAt moves it later. The handle is made now so that painting and
    // messages can reach it.
    TWinControl::SetBounds(0, 0, FWidth, FHeight);
    HandleNeeded();
}

T_AM2000_DragWindow::~T_AM2000_DragWindow()
{
    // Hidden first; Current is cleared only if it still points here, so deleting a fade window
    // leaves a drag untouched.
    HideWindow();
    if (Current == this)
        Current = nullptr;
}

void T_AM2000_DragWindow::CreateParams(TCreateParams& params)
{
    TForm::CreateParams(params);
    params.WinClassName = "T_AM2000_DragWindow";
    params.Style = WS_POPUP;
    // Together with WndProc's hit-test and activation answers, these styles leave pointer input
    // and focus with the windows underneath.
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT;
    // Layered only when layered windows are in use; otherwise PaintTo produces the opacity by
    // blending.
    if (MenuLayeredWindows())
        params.ExStyle |= WS_EX_LAYERED;
    params.ClassStyle |= CS_SAVEBITS;
}

void T_AM2000_DragWindow::PlaceAt(int left, int top)
{
    TWinControl::SetBounds(left, top, FWidth, FHeight);
    // Without layered windows, the desktop under the new place is copied now, before the window
    // paints over it, for PaintTo's blend.
    if (!MenuLayeredWindows())
        FDesktop = CopyBits(nullptr, left, top, FWidth, FHeight);
}

void T_AM2000_DragWindow::ShowAt()
{
    // Set before painting, because Repaint and HideWindow test this flag.
    FVisible = true;
    const HWND wnd = Handle();
    if (MenuLayeredWindows())
        MenuEntryPoints().SetLayeredWindowAttributes(wnd, 0, static_cast<BYTE>(PercentToAlpha(FOpacity)), LWA_ALPHA);
    ShowWindow(wnd, SW_SHOWNA);
    // Raised into the top-most band again each time, without moving, sizing or activating it.
    SetWindowPos(wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    const HDC dc = GetDC(wnd);
    // Painted at once through a window DC rather than waiting for WM_PAINT.
    PaintTo(dc);
    ReleaseDC(wnd, dc);
}

void T_AM2000_DragWindow::HideWindow()
{
    if (FVisible && HandleAllocated())
        ShowWindow(HandleOrNull(), SW_HIDE);
    FVisible = false;
}

void T_AM2000_DragWindow::SetOpacity(int percent)
{
    // Clamped to 0..100 and stored even without a handle, so a later ShowAt applies it.
    FOpacity = std::clamp(percent, 0, 100);
    if (!HandleAllocated())
        return;
    const HWND wnd = HandleOrNull();
    if (MenuLayeredWindows())
        MenuEntryPoints().SetLayeredWindowAttributes(wnd, 0, static_cast<BYTE>(PercentToAlpha(FOpacity)), LWA_ALPHA);
    Repaint();
}

void T_AM2000_DragWindow::SetDrawState(const TDragDrawState& state)
{
    FState = state;
    FHasState = true;
    Repaint();
}

void T_AM2000_DragWindow::Repaint()
{
    // Does nothing while hidden or before the handle exists; the next ShowAt paints with the
    // current state.
    if (!FVisible || !HandleAllocated())
        return;
    const HDC dc = GetDC(HandleOrNull());
    PaintTo(dc);
    ReleaseDC(HandleOrNull(), dc);
}

void T_AM2000_DragWindow::DrawItem(HDC dc, const RECT& r) const
{
    // The text area starts TextLeft into the rectangle; when that reaches the right edge nothing
    // is drawn.
    RECT text{r.left + FState.TextLeft, r.top, r.right, r.bottom};
    if (text.left >= text.right)
        return;
    if (!FState.NoBrush) {
        const HBRUSH brush = CreateSolidBrush(FState.Brush);
        FillRect(dc, &text, brush);
        DeleteObject(brush);
    }
    // A font is made from the stored LOGFONT for each draw and deleted afterwards; the DC's font,
    // mode and colour are restored first.
    const HFONT font = CreateFontIndirectA(&FState.Font);
    const HGDIOBJ oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, FState.Text);
    // Two pixels in from the fill and TextRight clear of the right edge. Example: r from 0 to 120,
    // TextLeft 20, TextRight 10: the fill runs 20..120 and the text 22..110.
    text.left += 2;
    text.right -= FState.TextRight;
    DrawTextA(dc, FState.Caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

// The item's picture with the item drawn over it by the window's own draw message.
std::vector<uint8_t> T_AM2000_DragWindow::Composed()
{
    // Without a drawing state (a fade window) or a handle to send the message to, the plain
    // picture is shown.
    if (!FHasState || !HandleAllocated())
        return FPicture;
    const HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIB24(dc, FWidth, FHeight, bits);
    if (!bitmap) {  // refused: the picture without the item drawn over it
        DeleteDC(dc);
        return FPicture;
    }
    const HGDIOBJ old = SelectObject(dc, bitmap);
    std::copy(FPicture.begin(), FPicture.end(), static_cast<uint8_t*>(bits));
    RECT r{0, 0, FWidth, FHeight};
    // The item is drawn through the window's own WM_AM2000_DRAWDRAGITEM case; if it answers 0, the
    // copied picture stays unchanged.
    SendMessageA(HandleOrNull(), WM_AM2000_DRAWDRAGITEM, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&r));
    GdiFlush();
    // Read back at FPicture's size, since both hold bottom-up 24-bit rows of FWidth by FHeight.
    std::vector<uint8_t> composed(static_cast<const uint8_t*>(bits), static_cast<const uint8_t*>(bits) + FPicture.size());
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return composed;
}

void T_AM2000_DragWindow::PaintTo(HDC dc)
{
    const std::vector<uint8_t> picture = Composed();
    std::vector<uint8_t> shown = picture;
    // Blends only when there is no layered alpha, the window is below full opacity and the desktop
    // copy matches in size; otherwise the composed picture shows as it is.
    if (!MenuLayeredWindows() && FOpacity < 100 && FDesktop.size() == picture.size()) {
        BlendRow(picture.data(), FDesktop.data(), shown.data(), 0, shown.size(), SharedBlendTable(FOpacity));
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = FWidth;
    // A positive height makes the DIB bottom-up, which matches how the rows are stored.
    info.bmiHeader.biHeight = FHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(FWidth), static_cast<DWORD>(FHeight), 0, 0, 0,
                      static_cast<UINT>(FHeight), shown.data(), &info, DIB_RGB_COLORS);
}

void T_AM2000_DragWindow::WndProc(TMessage& message)
{
    switch (message.Msg) {
    // Erasing is skipped because PaintTo covers the whole client area.
    case WM_ERASEBKGND: message.Result = 1; return;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(HandleOrNull(), &ps);
        PaintTo(dc);
        EndPaint(HandleOrNull(), &ps);
        message.Result = 0;
        return;
    }
    case WM_AM2000_DRAWDRAGITEM:
        // Answers 0 without a state, or without both a DC and a rectangle; answers 1 once the item
        // is drawn.
        if (!FHasState || !message.WParam || !message.LParam) {
            message.Result = 0;
            return;
        }
        DrawItem(reinterpret_cast<HDC>(message.WParam), *reinterpret_cast<const RECT*>(message.LParam));
        message.Result = 1;
        return;
    case WM_MOUSEACTIVATE: message.Result = MA_NOACTIVATE; return;
    // Hit tests fall through to the window below, so the menu under the pointer still gets mouse
    // input.
    case WM_NCHITTEST: message.Result = HTTRANSPARENT; return;
    default: break;
    }
    TForm::WndProc(message);
}

void T_AM2000_DragWindow::Track()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    TMenuWindowList list;
    // Only this thread's visible popup menu forms are candidates; the first one whose window
    // rectangle holds the cursor wins.
    EnumThreadWindows(GetCurrentThreadId(), TMenuWindowList::Add, reinterpret_cast<LPARAM>(&list));
    HWND target = nullptr;
    // Button and modifier bits for the synthetic WM_MOUSEMOVE, taken from the current key state.
    const WPARAM keys = (GetKeyState(VK_LBUTTON) < 0 ? MK_LBUTTON : 0) | (GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0) |
                        (GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0);
    for (HWND wnd : list.Found) {
        RECT r{};
        GetWindowRect(wnd, &r);
        if (!PtInRect(&r, cursor))
            continue;
        POINT client = cursor;
        ScreenToClient(wnd, &client);
        // The menu sees an ordinary move at the cursor's client position. If the screen cursor is
        // then anything but the arrow, DragAccept sets the arrow and shows the window.
        SendMessageA(wnd, WM_MOUSEMOVE, keys, MAKELPARAM(client.x, client.y));
        target = wnd;
        if (Screen->Cursor() != crArrow)
            DragAccept();
        break;
    }
    // Over no menu: an item of an active menu bar under the pointer takes the move (its
    // drop-down follows the pointer along the bar).
    if (!target) {
        const HWND under = WindowFromPoint(cursor);
        for (int i = 0; i < MenuBarCount() && !target; ++i) {
            TMenuBar2000* bar = MenuBarAt(i);
            // A bar counts only when its window is the one under the cursor and its form is
            // active.
            if (!bar->HandleAllocated() || bar->HandleOrNull() != under || !IsActiveWindowOf(bar->OwningForm()))
                continue;
            POINT client = cursor;
            ScreenToClient(under, &client);
            SendMessageA(under, WM_MOUSEMOVE, keys, MAKELPARAM(client.x, client.y));
            target = under;
        }
    }
    // On a change of target, the old one gets CM_MOUSELEAVE if it still exists, and the drop
    // position is cleared.
    if (target != DropTarget) {
        if (DropTarget && IsWindow(DropTarget))
            SendMessageA(DropTarget, CM_MOUSELEAVE, 0, 0);
        DropPosition = -1;
        DropTarget = target;
    }
    // Neither a menu nor a bar is under the pointer: no-drop cursor, and the window hides.
    if (!target)
        DragReject();
    // The window moves by the cursor's change since the last track. Example: last (100, 50), now
    // (104, 47): dx 4, dy -3, so Left grows by 4 and Top shrinks by 3. No change returns before
    // any placing.
    const int dx = cursor.x - FLastCursor.x, dy = cursor.y - FLastCursor.y;
    if (dx == 0 && dy == 0)
        return;
    FLastCursor = cursor;
    PlaceAt(Left() + dx, Top() + dy);
    // A hidden window is only placed; a shown one repaints at its new place, after PlaceAt has
    // copied the desktop under it.
    if (FVisible) {
        InvalidateRect(HandleOrNull(), nullptr, FALSE);
        ShowAt();
    }
}

void DragAccept()
{
    // crNo and crArrow are the drag's own feedback cursors, so they never overwrite the cursor
    // saved from before the drag.
    const TCursor now = Screen->Cursor();
    if (now != crNo && now != crArrow)
        SavedCursor = now;
    Screen->SetCursor(crArrow);
    if (Current)
        Current->ShowAt();
}

void DragReject()
{
    Screen->SetCursor(crNo);
    DropPosition = -1;
    if (Current)
        Current->HideWindow();
    // The target is told the pointer left, if it is still a window, before it is forgotten.
    if (DropTarget && IsWindow(DropTarget))
        SendMessageA(DropTarget, CM_MOUSELEAVE, 0, 0);
    DropTarget = nullptr;
}

void EndDragFeedback()
{
    // Deleting the window clears Current through its destructor. The cursor returns to the one
    // DragAccept saved, or crDefault if none was saved.
    delete Current;
    DropTarget = nullptr;
    DropPosition = -1;
    Screen->SetCursor(SavedCursor);
    SavedCursor = crDefault;
}
