/*
 * Keeps a process-wide cache of screen snapshots and uses it, or layered windows, to draw menu
 * drop shadows. T_AM2000_Desktop pairs TSnapshotList entries (the bounds) with TShot memory DCs at
 * the same indices. CopyRect adds a snapshot with earlier snapshots painted over the live screen,
 * Peek reads the same combined picture without storing it, and Release frees everything unless
 * held. Each T_AM2000_DropShadow owns two tool windows, the right strip then the bottom strip,
 * which Place positions from the menu's window rectangle and repaints only when a strip's length
 * changes. Without layered windows a strip shows a darkened cache copy kept in window properties
 * for WM_PAINT; with them it gets a per-pixel-alpha image through UpdateLayeredWindow.
 */
#include "DropShadow.h"

#include "MenuUtils.h"
#include "framework/Graphics.h"
#include "PopupMenu2000Form.h"

#include <algorithm>
#include <vector>

// ---- T_AM2000_Desktop ----

T_AM2000_Desktop& T_AM2000_Desktop::Instance()
{
    static T_AM2000_Desktop desktop;
    return desktop;
}

T_AM2000_Desktop::~T_AM2000_Desktop()
{
    // Held is cleared first, so Release frees every snapshot instead of only ending a hold.
    Held = false;
    Release();
}

void T_AM2000_Desktop::Free(int index)
{
    // The index is shared by FShots and FList; both are erased together to keep them in step.
    TShot& s = FShots[static_cast<size_t>(index)];
    SelectObject(s.Dc, s.Old);
    DeleteObject(s.Bitmap);
    DeleteDC(s.Dc);
    FShots.erase(FShots.begin() + index);
    FList.Remove(index);
}

void T_AM2000_Desktop::CopyRect(HDC dest, int x, int y, int w, int h, bool keep)
{
    const int found = FList.Find(x, y, w, h);
    // A cached snapshot serves the request without touching the screen; the source offset is the
    // requested origin minus the snapshot's bounds.
    if (found >= 0) {
        if (dest) {
            const TRect& b = FList.At(found).Bounds;
            BitBlt(dest, 0, 0, w, h, FShots[static_cast<size_t>(found)].Dc, x - b.left, y - b.top, SRCCOPY);
        }
        return;
    }
    // The shot is sized by the bounds the list reports for the new entry, and the request is read
    // from it at (x - left, y - top).
    const int index = FList.Add(x, y, w, h, keep);
    const TRect b = FList.At(index).Bounds;
    const HDC screen = GetDC(nullptr);
    TShot shot;
    shot.Dc = CreateCompatibleDC(screen);
    shot.Bitmap = CreateCompatibleBitmap(screen, b.right - b.left, b.bottom - b.top);
    shot.Old = SelectObject(shot.Dc, shot.Bitmap);
    BitBlt(shot.Dc, 0, 0, b.right - b.left, b.bottom - b.top, screen, b.left, b.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    ++FScreenCopies;
    // What earlier snapshots saw wins over the screen, where menus may stand by now.
    for (int older : FList.Older(index)) {
        // Each older snapshot lands at its offset from the new bounds: one at left 80 over a new
        // shot at left 100 is blitted at x = -20 and clipped.
        const TRect& o = FList.At(older).Bounds;
        BitBlt(shot.Dc, o.left - b.left, o.top - b.top, o.right - o.left, o.bottom - o.top,
               FShots[static_cast<size_t>(older)].Dc, 0, 0, SRCCOPY);
    }
    // Stored only after the older shots have been read through their indices.
    FShots.push_back(shot);
    if (dest)
        BitBlt(dest, 0, 0, w, h, shot.Dc, x - b.left, y - b.top, SRCCOPY);
}

void T_AM2000_Desktop::Peek(HDC dest, int x, int y, int w, int h)
{
    const int found = FList.Find(x, y, w, h);
    if (found >= 0) {
        const TRect& b = FList.At(found).Bounds;
        BitBlt(dest, 0, 0, w, h, FShots[static_cast<size_t>(found)].Dc, x - b.left, y - b.top, SRCCOPY);
        return;
    }
    // Nothing cached: the live screen is read, then every snapshot is laid over it at its offset,
    // as in CopyRect, but nothing is kept.
    const HDC screen = GetDC(nullptr);
    BitBlt(dest, 0, 0, w, h, screen, x, y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    ++FScreenCopies;
    for (int i = 0; i < FList.Count(); ++i) {
        const TRect& o = FList.At(i).Bounds;
        BitBlt(dest, o.left - x, o.top - y, o.right - o.left, o.bottom - o.top, FShots[static_cast<size_t>(i)].Dc, 0, 0,
               SRCCOPY);
    }
}

void T_AM2000_Desktop::Invalidate(int x, int y, int w, int h) { FList.Invalidate(x, y, w, h); }

// A hold defers one release: the first call only ends it; the next frees the snapshots from the
// last index down.
void T_AM2000_Desktop::Release()
{
    if (Held) {
        Held = false;
        return;
    }
    while (FList.Count() > 0)
        Free(FList.Count() - 1);
}

// ---- T_AM2000_DropShadow ----

namespace {

// One window class per kind of shadow: [style][side], side 0 the right strip, 1 the bottom one.
const char* const ShadowClasses[2][2] = {{"TVerticalShadow98", "THorizontalShadow98"},
                                         {"TVerticalShadow2000", "THorizontalShadow2000"}};

// Shadow strips never activate and let the pointer through. WM_PAINT copies the image in the
// AM2000Image property, and a strip without one paints nothing.
LRESULT CALLBACK ShadowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(wnd, &ps);
        // The image lives in the window's memory DC, kept as a property.
        if (const auto image = static_cast<HDC>(GetPropA(wnd, "AM2000Image"))) {
            RECT r;
            GetClientRect(wnd, &r);
            BitBlt(dc, 0, 0, r.right, r.bottom, image, 0, 0, SRCCOPY);
        }
        EndPaint(wnd, &ps);
        return 0;
    }
    default: return DefWindowProcA(wnd, msg, wParam, lParam);
    }
}

HWND MakeShadowWindow(HWND owner, bool layered, int which)
{
    // All four classes are registered once per process, when the first shadow window is made.
    static const bool registered = [] {
        WNDCLASSA cls{};
        cls.style = CS_SAVEBITS;
        cls.lpfnWndProc = ShadowProc;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        for (const auto& style : ShadowClasses)
            for (const char* name : style) {
                cls.lpszClassName = name;
                RegisterClassA(&cls);
            }
        return true;
    }();
    (void)registered;
    DWORD ex = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    if (layered)
        ex |= WS_EX_LAYERED;
    // The row picks the style by layered, the column the side (0 right, 1 bottom); the menu window
    // is the owner.
    return CreateWindowExA(ex, ShadowClasses[layered ? 1 : 0][which], "", WS_POPUP, 0, 0, 0, 0, owner, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

void FreeImage(HWND wnd)
{
    // The bitmap and the saved original object are taken only when an image was set. The original
    // is selected back before the bitmap and DC are deleted.
    if (const auto image = static_cast<HDC>(RemovePropA(wnd, "AM2000Image"))) {
        const auto bitmap = static_cast<HBITMAP>(RemovePropA(wnd, "AM2000Bitmap"));
        const auto old = static_cast<HGDIOBJ>(RemovePropA(wnd, "AM2000Old"));
        SelectObject(image, old);
        DeleteObject(bitmap);
        DeleteDC(image);
    }
}

// A top-down 24-bit image kept with the window for its paints.
uint8_t* NewImage(HWND wnd, int w, int h, int& stride)
{
    // Any previous image is freed first, so a window holds at most one.
    FreeImage(wnd);
    TDIBSection section(w, h, 24);
    void* const bits = section.Bits();
    // If no section could be made, null is returned and the window is left without an image.
    if (!bits)
        return nullptr;
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = section.Release();
    SetPropA(wnd, "AM2000Image", dc);
    SetPropA(wnd, "AM2000Bitmap", bitmap);
    SetPropA(wnd, "AM2000Old", SelectObject(dc, bitmap));
    // Row stride for 24 bits, four-byte aligned: width 10 gives 30 + 3 = 33, masked to 32.
    stride = (w * 3 + 3) & ~3;
    return static_cast<uint8_t*>(bits);
}

}  // namespace

T_AM2000_DropShadow::T_AM2000_DropShadow(HWND menu) : FMenu(menu), FLayered(MenuLayeredWindows())
{
    // Both strips exist from construction and stay hidden until Show; FLayered fixes their style
    // here.
    for (int which = 0; which < 2; ++which)
        FWindows[which] = MakeShadowWindow(menu, FLayered, which);
}

T_AM2000_DropShadow::~T_AM2000_DropShadow()
{
    for (HWND w : FWindows) {
        FreeImage(w);
        DestroyWindow(w);
    }
}

void T_AM2000_DropShadow::Hide()
{
    for (HWND w : FWindows)
        ShowWindow(w, SW_HIDE);
}

void T_AM2000_DropShadow::Show(HWND insertAfter)
{
    for (HWND w : FWindows) {
        // With insertAfter, each strip goes just below that window in z-order; both are then
        // placed and painted.
        ShowWindow(w, SW_SHOWNOACTIVATE);
        if (insertAfter)
            SetWindowPos(w, insertAfter, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    }
    Update();
}

void T_AM2000_DropShadow::Update()
{
    Place(0);
    Place(1);
}

void T_AM2000_DropShadow::SetColor(COLORREF color)
{
    FColor = color;
    // -1 forces a repaint at the next placing, even if the length is unchanged.
    FPainted[0] = FPainted[1] = -1;
    // A shown shadow takes the new colour at once; a hidden one when it next shows.
    for (int which = 0; which < 2; ++which)
        if (FWindows[which] && IsWindowVisible(FWindows[which]))
            Place(which);
}

void T_AM2000_DropShadow::SetOpacity(int alpha)
{
    // The alpha matters only to layered strips; the 98 style ignores it.
    if (!FLayered)
        return;
    FAlpha = alpha;
    FPainted[0] = FPainted[1] = -1;
    Update();
}

void T_AM2000_DropShadow::Place(int which)
{
    RECT r;
    if (!GetWindowRect(FMenu, &r))
        return;
    // Both strips start t pixels in from the menu's corner. Example: menu (10, 20)-(110, 220), t
    // 4: the right strip is at (110, 24), 4 by 200; the bottom strip is at (14, 220), 96 by 4.
    const int t = Thickness();
    int x, y, w, h;
    if (which == 0) {
        x = r.right;
        y = r.top + t;
        w = t;
        h = r.bottom - r.top;
    } else {
        x = r.left + t;
        y = r.bottom;
        w = r.right - r.left - t;
        h = t;
    }
    const HWND wnd = FWindows[which];
    SetWindowPos(wnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    const int length = which == 0 ? h : w;
    // Only the strip's long side is compared, so a move that keeps the length repaints nothing,
    // and an empty strip is never painted.
    if (length <= 0 || length == FPainted[which])
        return;
    FPainted[which] = length;
    if (FLayered)
        Paint2000(which, w, h);
    else if (!Paint98(which, w, h))
        FPainted[which] = -1;  // tried again at the next placing
}

bool T_AM2000_DropShadow::Paint98(int which, int w, int h)
{
    const HWND wnd = FWindows[which];
    RECT r;
    GetWindowRect(wnd, &r);
    int stride = 0;
    uint8_t* bits = NewImage(wnd, w, h, stride);
    if (!bits)
        return false;  // no picture could be made: the strip stays unpainted
    // The strip's screen rectangle, already set by Place, is copied from the cache into the image
    // DC as an unkept snapshot; after the flush the bits are darkened in place.
    T_AM2000_Desktop::Instance().CopyRect(static_cast<HDC>(GetPropA(wnd, "AM2000Image")), r.left, r.top, w, h, false);
    GdiFlush();
    if (which == 0)
        DarkenVertical98(bits, h, stride);
    else
        DarkenHorizontal98(bits, w, stride);
    InvalidateRect(wnd, nullptr, FALSE);
    UpdateWindow(wnd);
    return true;
}

void T_AM2000_DropShadow::Paint2000(int which, int w, int h)
{
    const HWND wnd = FWindows[which];
    // One pixel value per strip pixel is expected; an empty result or a count other than w times h
    // leaves the strip as it was.
    std::vector<uint32_t> pixels = which == 0 ? VerticalShadow2000(FColor, h) : HorizontalShadow2000(FColor, w);
    if (pixels.empty())
        return;
    // The vertical strip is stored bottom-up; the horizontal one top-down (row 0 at the menu).
    const TDIBSection section(w, h, 32, which != 0);
    if (!section || pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        return;
    // Written straight into the section, before it is selected: SetDIBits must not be given a
    // bitmap that is selected into a device context.
    std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(section.Bits()));
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HGDIOBJ old = SelectObject(dc, section.Get());
    RECT r;
    GetWindowRect(wnd, &r);
    POINT pos{r.left, r.top}, src{0, 0};
    SIZE size{w, h};
    // A constant alpha of FAlpha is applied on top of each pixel's own alpha (AC_SRC_ALPHA).
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(FAlpha), AC_SRC_ALPHA};
    UpdateLayeredWindow(wnd, screen, &pos, &size, dc, &src, 0, &blend, ULW_ALPHA);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}
