// The per-pixel-alpha drop shadow hands the platform what it allows: its strips' pixels reach
// UpdateLayeredWindow, and no bitmap selected into a device context is given to SetDIBits.
#include "menus/DropShadow.h"
#include "menus/PopupMenu2000Form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Points the program's import of a system function at another one; answers the old one, or
// none when the program does not import it.
void* ReplaceImport(const char* dll, const char* function, void* replacement)
{
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0)
                continue;
            DWORD protection = 0;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
            void* old = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return old;
        }
    }
    return nullptr;
}

using TSetDIBits = int(WINAPI*)(HDC, HBITMAP, UINT, UINT, const void*, const BITMAPINFO*, UINT);
using TUpdateLayered = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);

struct TCalls {
    TSetDIBits SetDIBits = nullptr;
    TUpdateLayered UpdateLayered = nullptr;
    int SelectedBitmaps = 0;  // SetDIBits given the bitmap its device context holds
    std::vector<std::vector<uint32_t>> Strips;  // the pixels UpdateLayeredWindow was given
} Calls;

int WINAPI CheckedSetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                            UINT use)
{
    if (dc && GetCurrentObject(dc, OBJ_BITMAP) == bitmap)
        ++Calls.SelectedBitmaps;
    return Calls.SetDIBits(dc, bitmap, start, lines, bits, info, use);
}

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

}  // namespace

TEST(DropShadow, LayeredStripsReachTheWindowsWithoutSetDIBitsOnASelectedBitmap)
{
    SetMenuLayeredWindows(true);
    if (!MenuLayeredWindows())
        GTEST_SKIP() << "no layered windows";
    Calls = TCalls{};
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
