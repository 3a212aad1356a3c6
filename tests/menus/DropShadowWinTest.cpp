// The per-pixel-alpha drop shadow hands the platform what it allows: its strips' pixels reach
// UpdateLayeredWindow, and no bitmap selected into a device context is given to SetDIBits.
#include "menus/DropShadow.h"
#include "menus/PopupMenu2000Form.h"
#include "tests/menus/ImportPatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TSetDIBits = int(WINAPI*)(HDC, HBITMAP, UINT, UINT, const void*, const BITMAPINFO*, UINT);
using TUpdateLayered = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);

// One global record shared by the replacement functions: the real entries they forward to and what
// they saw. Each test resets it with TCalls{} before hooking.
struct TCalls {
    TSetDIBits SetDIBits = nullptr;
    TUpdateLayered UpdateLayered = nullptr;
    int SelectedBitmaps = 0;  // SetDIBits given the bitmap its device context holds
    std::vector<std::vector<uint32_t>> Strips;  // the pixels UpdateLayeredWindow was given
} Calls;

// Counts each call whose context currently has this bitmap selected, then forwards every call
// unchanged, so the drawing still takes place.
int WINAPI CheckedSetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                            UINT use)
{
    if (dc && GetCurrentObject(dc, OBJ_BITMAP) == bitmap)
        ++Calls.SelectedBitmaps;
    return Calls.SetDIBits(dc, bitmap, start, lines, bits, info, use);
}

// GetObjectA fills a whole DIBSECTION only when the source context holds a DIB section. In that
// case GDI's batched drawing is flushed so the bits are current, and width times height 32-bit
// values are copied in their stored order. Every call is then forwarded.
BOOL WINAPI RecordingUpdateLayered(HWND wnd, HDC screen, POINT* pos, SIZE* size, HDC source, POINT* from,
                                   COLORREF key, BLENDFUNCTION* blend, DWORD flags)
{
    DIBSECTION section{};
    if (source && GetObjectA(GetCurrentObject(source, OBJ_BITMAP), sizeof section, &section) == sizeof section) {
        GdiFlush();
        const auto* bits = static_cast<const uint32_t*>(section.dsBm.bmBits);
        Calls.Strips.emplace_back(bits, bits + section.dsBm.bmWidth * section.dsBm.bmHeight);
    }
    return Calls.UpdateLayered(wnd, screen, pos, size, source, from, key, blend, flags);
}

using TCreateDIBSection = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
TCreateDIBSection RealCreateDIBSection = nullptr;
// While set, the replacement below makes every CreateDIBSection call fail; while clear, calls go
// to the real function.
bool RefuseDibs = false;

// Fails the way CreateDIBSection reports failure: a null handle and, when a bits pointer was asked
// for, a null pointer in it.
HBITMAP WINAPI RefusingCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT use, void** bits, HANDLE section,
                                        DWORD offset)
{
    if (RefuseDibs) {
        if (bits)
            *bits = nullptr;
        return nullptr;
    }
    return RealCreateDIBSection(dc, info, use, bits, section, offset);
}

}  // namespace

TEST(DropShadow, ADesktopShadowWithoutAPictureStaysUnpaintedUntilOneCanBeMade)
{
    // The non-layered shadow is used here, and CreateDIBSection is hooked so the strips' pictures
    // can be made to fail on demand.
    SetMenuLayeredWindows(false);
    RealCreateDIBSection = reinterpret_cast<TCreateDIBSection>(
        ReplaceImport("gdi32.dll", "CreateDIBSection", reinterpret_cast<void*>(RefusingCreateDIBSection)));
    ASSERT_NE(RealCreateDIBSection, nullptr);
    const HWND menu = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 120, 80, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
    {
        T_AM2000_DropShadow shadow(menu);
        ASSERT_FALSE(shadow.Layered());
        RefuseDibs = true;
        shadow.Show(nullptr);  // the system refuses the strips' pictures: nothing is written
        // The AM2000Image window property stays empty while no picture could be made.
        EXPECT_EQ(GetPropA(shadow.Vertical(), "AM2000Image"), nullptr);
        EXPECT_EQ(GetPropA(shadow.Horizontal(), "AM2000Image"), nullptr);
        shadow.Hide();
        RefuseDibs = false;
        shadow.Show(nullptr);  // the same place again: now they are made
        EXPECT_NE(GetPropA(shadow.Vertical(), "AM2000Image"), nullptr);
        EXPECT_NE(GetPropA(shadow.Horizontal(), "AM2000Image"), nullptr);
        shadow.Hide();
    }
    // The flag is cleared, the real CreateDIBSection restored, the window destroyed and layered
    // windows switched back on for the tests that follow.
    RefuseDibs = false;
    ReplaceImport("gdi32.dll", "CreateDIBSection", reinterpret_cast<void*>(RealCreateDIBSection));
    DestroyWindow(menu);
    SetMenuLayeredWindows(true);
}

TEST(DropShadow, LayeredStripsReachTheWindowsWithoutSetDIBitsOnASelectedBitmap)
{
    SetMenuLayeredWindows(true);
    // Switching layered windows on may not take effect. MenuLayeredWindows reports what is
    // actually in use, and the test is skipped when layered windows are unavailable.
    if (!MenuLayeredWindows())
        GTEST_SKIP() << "no layered windows";
    Calls = TCalls{};
    // If the program does not import SetDIBits, this stays null and nothing is counted. Without
    // UpdateLayeredWindow, though, the test cannot run.
    Calls.SetDIBits = reinterpret_cast<TSetDIBits>(ReplaceImport("gdi32.dll", "SetDIBits", reinterpret_cast<void*>(CheckedSetDIBits)));
    Calls.UpdateLayered = reinterpret_cast<TUpdateLayered>(
        ReplaceImport("user32.dll", "UpdateLayeredWindow", reinterpret_cast<void*>(RecordingUpdateLayered)));
    ASSERT_NE(Calls.UpdateLayered, nullptr);
    const HWND menu = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 120, 80, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
    {
        T_AM2000_DropShadow shadow(menu);
        ASSERT_TRUE(shadow.Layered());
        shadow.SetColor(RGB(10, 20, 30));
        shadow.Show(nullptr);
        shadow.Hide();
    }
    DestroyWindow(menu);
    if (Calls.SetDIBits)
        ReplaceImport("gdi32.dll", "SetDIBits", reinterpret_cast<void*>(Calls.SetDIBits));
    ReplaceImport("user32.dll", "UpdateLayeredWindow", reinterpret_cast<void*>(Calls.UpdateLayered));

    EXPECT_EQ(Calls.SelectedBitmaps, 0);
    // The right strip as tall as the menu, the bottom one as wide less the thickness.
    ASSERT_EQ(Calls.Strips.size(), 2u);
    // Each recorded strip must equal the pixels that the shadow functions compute for the same
    // colour and length, so the strips reach the windows unchanged.
    EXPECT_EQ(Calls.Strips[0], VerticalShadow2000(RGB(10, 20, 30), 80));
    EXPECT_EQ(Calls.Strips[1], HorizontalShadow2000(RGB(10, 20, 30), 120 - 5));
}

TEST(DropShadow, ANewColourRepaintsAShownShadowAtOnce)
{
    SetMenuLayeredWindows(true);
    if (!MenuLayeredWindows())
        GTEST_SKIP() << "no layered windows";
    Calls = TCalls{};
    Calls.UpdateLayered = reinterpret_cast<TUpdateLayered>(
        ReplaceImport("user32.dll", "UpdateLayeredWindow", reinterpret_cast<void*>(RecordingUpdateLayered)));
    ASSERT_NE(Calls.UpdateLayered, nullptr);
    const HWND menu = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 120, 80, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
    {
        T_AM2000_DropShadow shadow(menu);
        shadow.SetColor(RGB(10, 20, 30));
        shadow.Show(nullptr);
        // Counted before the change. Changing the colour of a shown shadow must add exactly one
        // recording for each of its two strips.
        const size_t shown = Calls.Strips.size();
        shadow.SetColor(RGB(200, 0, 0));
        ASSERT_EQ(Calls.Strips.size(), shown + 2) << "the shown shadow kept its old colour";
        EXPECT_EQ(Calls.Strips[shown], VerticalShadow2000(RGB(200, 0, 0), 80));
        EXPECT_EQ(Calls.Strips[shown + 1], HorizontalShadow2000(RGB(200, 0, 0), 120 - 5));
        shadow.Hide();
        shadow.SetColor(RGB(0, 0, 200));  // hidden: nothing painted until it shows
        EXPECT_EQ(Calls.Strips.size(), shown + 2);
    }
    DestroyWindow(menu);
    ReplaceImport("user32.dll", "UpdateLayeredWindow", reinterpret_cast<void*>(Calls.UpdateLayered));
}

TEST(DropShadow, EachKindOfShadowWindowHasItsOwnClass)
{
    const HWND menu = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 120, 80, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
    // Layered and non-layered shadows each register their own pair of window classes, and every
    // vertical class must carry CS_SAVEBITS.
    struct TCase {
        bool Layered;
        const char* Vertical;
        const char* Horizontal;
    } const cases[] = {{false, "TVerticalShadow98", "THorizontalShadow98"},
                       {true, "TVerticalShadow2000", "THorizontalShadow2000"}};
    for (const TCase& c : cases) {
        SetMenuLayeredWindows(c.Layered);
        if (MenuLayeredWindows() != c.Layered)
            continue;  // no layered windows here
        T_AM2000_DropShadow shadow(menu);
        char name[64] = {};
        GetClassNameA(shadow.Vertical(), name, sizeof name);
        EXPECT_STREQ(name, c.Vertical);
        GetClassNameA(shadow.Horizontal(), name, sizeof name);
        EXPECT_STREQ(name, c.Horizontal);
        const auto style = GetClassLongPtrA(shadow.Vertical(), GCL_STYLE);
        EXPECT_TRUE(style & CS_SAVEBITS) << c.Vertical;
    }
    SetMenuLayeredWindows(true);
    DestroyWindow(menu);
}

// A bar switching between its drop-downs holds the desktop cache: the menu that closes keeps the
// snapshots, so the next menu's copied-desktop shadow still shows the desktop of before.
TEST(DropShadow, AHeldDesktopGivesTheNextShadowThePictureOfBefore)
{
    SetMenuLayeredWindows(false);
    T_AM2000_Desktop& desktop = T_AM2000_Desktop::Instance();
    desktop.Held = false;
    desktop.Release();
    // Five rounds of dispatching pending messages, with a 10 ms sleep after each, give the windows
    // time to paint before the screen is read.
    const auto pump = [] {
        MSG m;
        for (int k = 0; k < 5; ++k, Sleep(10))
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
    };
    // Topmost, visible popups, so the shapes sit at known screen positions above other windows.
    const auto window = [](const char* cls, DWORD style, int x, int y, int w, int h) {
        return CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, cls, "", WS_POPUP | WS_VISIBLE | style, x, y, w, h,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    };
    const HWND white = window("STATIC", SS_WHITERECT, 300, 300, 250, 250);
    // The 120 by 80 menu at (320, 320) lies over the white square, so its right shadow strip falls
    // on white.
    const HWND menu = window("STATIC", 0, 320, 320, 120, 80);
    pump();
    const auto shadowPixel = [] {
        const HDC screen = GetDC(nullptr);
        // x 441 is one pixel past the menu's right edge at 440, and y 360 is its vertical middle.
        const COLORREF c = GetPixel(screen, 440 + 1, 320 + 40);  // inside the right strip
        ReleaseDC(nullptr, screen);
        return c;
    };
    // Held is set before the first shadow is shown, so the desktop snapshots it takes outlive it.
    desktop.Held = true;
    {
        T_AM2000_DropShadow first(menu);
        first.Show(nullptr);
        pump();
        first.Hide();
    }
    desktop.Release();  // the menu closed: the hold ends, the snapshots stay
    EXPECT_FALSE(desktop.Held);
    EXPECT_GT(desktop.SnapshotCount(), 0);
    // The count of screen copies is noted so the second shadow can be shown to take none.
    const int copies = desktop.ScreenCopies();

    // Something black now stands where the shadow falls; the next shadow shows white darkened.
    const HWND black = window("STATIC", SS_BLACKRECT, 430, 310, 40, 120);
    // The menu is raised above the black window, so the black shows only where the shadow falls.
    SetWindowPos(menu, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    pump();
    {
        T_AM2000_DropShadow second(menu);
        second.Show(nullptr);
        pump();
        // No new screen copies are taken: the second shadow draws from the kept snapshot, which
        // still holds the white.
        EXPECT_EQ(desktop.ScreenCopies(), copies);
        const COLORREF c = shadowPixel();
        // Red above 0x40 and below 0xFF means darkened white, not the black now on screen and not
        // plain white.
        EXPECT_GT(GetRValue(c), 0x40) << std::hex << c;
        EXPECT_LT(GetRValue(c), 0xFF) << std::hex << c;
        second.Hide();
    }
    desktop.Release();  // not held: the snapshots go
    EXPECT_EQ(desktop.SnapshotCount(), 0);
    // The windows are destroyed and layered windows switched back on for the tests that follow.
    for (HWND w : {black, menu, white})
        DestroyWindow(w);
    SetMenuLayeredWindows(true);
}
