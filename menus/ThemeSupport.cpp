/*
 * Decides from two registry values whether visual themes apply to this program and, if so, loads
 * uxtheme.dll once. One process-wide record holds that library, a library that tests can put in
 * its place, the lazily bound CloseThemeData entry and the theme-handle slots. CloseThemeHandle
 * binds the entry on its first call after each library switch. At exit, the record's destructor
 * closes any slot still set and frees the library. T_AM2000_ToolTipWindow wraps a tool-tip control
 * owned by one window: hints are added by rectangle, mouse moves are relayed to it, and activation
 * is sent only on a change.
 */
#include "ThemeSupport.h"

#include "framework/WinHandles.h"

#include <commctrl.h>

namespace {

bool ReadString(const char* key, const char* name, std::string& value)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    char buffer[1024] = {};
    // One byte is held back so the zero-filled buffer still ends in a terminator when the value
    // fills the rest, e.g. 1023 bytes read leave buffer[1023] at zero.
    DWORD size = sizeof buffer - 1, type = 0;
    // Only string types count; a number or binary value of that name gives false and leaves value
    // untouched.
    const bool ok = RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
                        ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
    RegCloseKey(handle);
    if (ok)
        value = buffer;
    return ok;
}

using TCloseThemeData = HRESULT(WINAPI*)(HANDLE);

struct TThemeLibrary {
    HMODULE Library = nullptr;
    HMODULE Override = nullptr;
    bool TestOverride = false;
    TCloseThemeData Close = nullptr;
    bool Bound = false;
    HANDLE Handles[ThemeHandleCount] = {};
    HMODULE Current() const { return TestOverride ? Override : Library; }
    ~TThemeLibrary()
    {
        if (TestOverride || !Bound) {
            Close = EntryPoint<TCloseThemeData>(Library, "CloseThemeData");
        }
        for (HANDLE& handle : Handles)
            if (handle) {
                if (Close)
                    Close(handle);
                handle = nullptr;
            }
        if (Library)
            FreeLibrary(Library);
    }
};

TThemeLibrary& Theme()
{
    static TThemeLibrary theme;
    return theme;
}

}  // namespace

bool IsThemeActive()
{
    std::string active;
    if (!ReadString("Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager", "ThemeActive", active) ||
        active != "1")
        return false;
    char path[MAX_PATH] = {};
    // The compatibility-layer value is named by the program's full path, so the executable's path
    // is the value name looked up below.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string layers;
    if (ReadString("Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers", path, layers) &&
        layers.find("DISABLETHEMES") != std::string::npos)
        return false;
    return true;
}

void ThemeUnitStart()
{
    // A function-local static initialiser runs once even when several threads call here, so the
    // library is loaded at most once.
    static const bool started = [] {
        if (IsThemeActive())
            Theme().Library = LoadLibraryA("uxtheme.dll");
        return true;
    }();
    (void)started;
}

HMODULE ThemeLibrary() { return Theme().Current(); }

HANDLE& ThemeHandle(int slot)
{
    static HANDLE none = nullptr;
    // An out-of-range slot gets a shared dummy that is reset to null on each such call, so a write
    // through it never reaches a real slot.
    if (slot < 0 || slot >= ThemeHandleCount) {
        none = nullptr;
        return none;
    }
    return Theme().Handles[slot];
}

long CloseThemeHandle(HANDLE theme)
{
    TThemeLibrary& t = Theme();
    const HMODULE library = t.Current();
    if (!library)
        return 6;
    // Bound is cleared whenever the library is switched, so the next close looks the entry point
    // up again in the library now in force.
    if (!t.Bound) {
        t.Close = EntryPoint<TCloseThemeData>(library, "CloseThemeData");
        t.Bound = true;
    }
    if (!t.Close)
        return 190;
    return t.Close(theme);
}

void SetThemeLibraryForTest(HMODULE library)
{
    TThemeLibrary& t = Theme();
    t.TestOverride = true;
    t.Override = library;
    t.Bound = false;
    t.Close = nullptr;
}

void RestoreThemeLibrary()
{
    TThemeLibrary& t = Theme();
    t.TestOverride = false;
    t.Override = nullptr;
    t.Bound = false;
    t.Close = nullptr;
}

T_AM2000_ToolTipWindow::T_AM2000_ToolTipWindow(HWND owner) : FOwner(owner)
{
    FTip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!FTip)
        return;
    // A maximum width makes the control wrap long hints at 300 pixels; the auto-pop delay keeps a
    // hint shown for seven seconds.
    SendMessageA(FTip, TTM_SETMAXTIPWIDTH, 0, 300);
    SendMessageA(FTip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 7000);
}

T_AM2000_ToolTipWindow::~T_AM2000_ToolTipWindow()
{
    Deactivate();
    if (FTip)
        DestroyWindow(FTip);
}

void T_AM2000_ToolTipWindow::AddTool(const RECT& rect, const std::string& text)
{
    TOOLINFOA info{};
    info.cbSize = TTTOOLINFOA_V1_SIZE;  // the 44-byte record of the first common controls
    info.uFlags = 0;
    info.hwnd = FOwner;
    info.uId = FNextId++;
    info.rect = rect;
    info.hinst = GetModuleHandleA(nullptr);
    info.lpszText = const_cast<char*>(text.c_str());
    SendMessageA(FTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

void T_AM2000_ToolTipWindow::RelayMouseMove(POINT pos)
{
    MSG msg{};
    msg.hwnd = FOwner;
    msg.message = WM_MOUSEMOVE;
    msg.wParam = 0;
    msg.lParam = MAKELPARAM(pos.x, pos.y);
    SendMessageA(FTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

void T_AM2000_ToolTipWindow::Activate()
{
    if (FActive)
        return;
    FActive = true;
    SendMessageA(FTip, TTM_ACTIVATE, TRUE, 0);
}

void T_AM2000_ToolTipWindow::Deactivate()
{
    if (!FActive)
        return;
    FActive = false;
    SendMessageA(FTip, TTM_ACTIVATE, FALSE, 0);
}
