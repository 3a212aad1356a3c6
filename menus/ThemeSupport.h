#pragma once
// Theme detection and the tool-tip window that shows item hints.
#include <windows.h>

#include <string>

// ThemeActive "1" under the theme manager's key, and no "DISABLETHEMES" in the program's
// compatibility layers.
bool IsThemeActive();
// Loads "uxtheme.dll" when themes are active (once), frees it and closes open theme handles at end.
void ThemeUnitStart();
// The theme library, or none when themes are off.
HMODULE ThemeLibrary();
// The five theme-data handles menu painters may open; each one set is closed at the end.
constexpr int ThemeHandleCount = 5;
HANDLE& ThemeHandle(int slot);
// Closes a theme-data handle through CloseThemeData, bound by name on first use: its result, or
// failure code 6 without the library and 190 without the entry point.
long CloseThemeHandle(HANDLE theme);
// Tests put another library (or none) in the theme library's place; RestoreThemeLibrary undoes it.
void SetThemeLibraryForTest(HMODULE library);
void RestoreThemeLibrary();

class T_AM2000_ToolTipWindow {
public:
    explicit T_AM2000_ToolTipWindow(HWND owner);
    ~T_AM2000_ToolTipWindow();
    T_AM2000_ToolTipWindow(const T_AM2000_ToolTipWindow&) = delete;
    T_AM2000_ToolTipWindow& operator=(const T_AM2000_ToolTipWindow&) = delete;

    void AddTool(const RECT& rect, const std::string& text);
    void RelayMouseMove(POINT pos);
    // TTM_ACTIVATE only when the state changes.
    void Activate();
    void Deactivate();
    HWND Handle() const { return FTip; }
    bool Active() const { return FActive; }

private:
    HWND FOwner;
    HWND FTip = nullptr;
    UINT FNextId = 0;
    bool FActive = false;
};
