#pragma once
// What the menu window tests read back from the screen, and the pump between their steps.
#include "menus/MenuHooks.h"
#include "menus/PopupMenu2000Form.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace menutest {

// Runs the menus' messages for ms milliseconds.
inline void Pump(int ms)
{
    const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    do {
        PumpMenuMessages();
        Sleep(2);
    } while (static_cast<long>(end - GetTickCount()) > 0);
}

inline COLORREF ScreenPixel(int x, int y)
{
    const HDC dc = GetDC(nullptr);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(nullptr, dc);
    return c;
}

// The pixels of a rectangle of the screen, row by row.
inline std::vector<COLORREF> ScreenPixels(const RECT& r)
{
    std::vector<COLORREF> pixels;
    const HDC dc = GetDC(nullptr);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(nullptr, dc);
    return pixels;
}

// How many pixels of r on the screen have the colour.
inline int CountColor(const RECT& r, COLORREF color)
{
    const HDC dc = GetDC(nullptr);
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            count += GetPixel(dc, x, y) == color;
    ReleaseDC(nullptr, dc);
    return count;
}

// A row's rectangle on the screen, as the menu window answers it.
inline RECT RowRectOf(HWND wnd, int row)
{
    RECT r{};
    EXPECT_EQ(SendMessageA(wnd, WM_AM2000_ROWRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)), 1);
    return r;
}

}  // namespace menutest
