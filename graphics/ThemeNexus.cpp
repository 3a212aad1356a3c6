/*
 * Keeps the uxtheme entry points and two open theme handles, for scrollbars and globals, and
 * renews them when the visual style changes. The constructor registers a window class, creates a
 * hidden window that holds a pointer back to the object, and calls Refresh. The window procedure
 * answers WM_THEMECHANGED with Release and then Refresh. Release closes the handles and unloads
 * the library, so the next Refresh loads and binds it again.
 */
#include "graphics/ThemeNexus.h"

#include "framework/WinHandles.h"

#include <memory>

namespace {
const char* const kClassName = "TPvlThemeNexus";
}

TThemeNexus::TThemeNexus()
{
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    // Another instance in this module may already have registered the class, and a second
    // registration would fail, so only a missing class is registered.
    if (!GetClassInfoExA(instance, kClassName, &cls)) {
        cls.lpfnWndProc = WndProc;
        cls.hInstance = instance;
        cls.lpszClassName = kClassName;
        RegisterClassExA(&cls);
    }
    // A hidden top-level window: WM_THEMECHANGED is sent to top-level windows only.
    FWindow.Reset(CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                                  nullptr));
    // WndProc reads this pointer back to reach the object; the destructor sets it to zero.
    SetWindowLongPtrA(FWindow.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Refresh();
}

TThemeNexus::~TThemeNexus()
{
    Release();
    if (FWindow)
        SetWindowLongPtrA(FWindow.Get(), GWLP_USERDATA, 0);
}

void TThemeNexus::Refresh()
{
    FThemesInUse = false;
    // The library is loaded only when none is held, so after Release it is loaded and bound again.
    if (!FLibrary) {
        FLibrary.Reset(LoadLibraryA("uxtheme.dll"));
        if (FLibrary) {
            const HMODULE lib = FLibrary.Get();
            BindEntryPoint(FApi.OpenThemeData, lib, "OpenThemeData");
            BindEntryPoint(FApi.CloseThemeData, lib, "CloseThemeData");
            BindEntryPoint(FApi.DrawThemeBackground, lib, "DrawThemeBackground");
            BindEntryPoint(FApi.DrawThemeEdge, lib, "DrawThemeEdge");
            BindEntryPoint(FApi.GetThemeColor, lib, "GetThemeColor");
            BindEntryPoint(FApi.GetThemeMetric, lib, "GetThemeMetric");
            BindEntryPoint(FApi.GetThemeMargins, lib, "GetThemeMargins");
            BindEntryPoint(FApi.SetWindowTheme, lib, "SetWindowTheme");
            BindEntryPoint(FApi.IsThemeActive, lib, "IsThemeActive");
            BindEntryPoint(FApi.IsAppThemed, lib, "IsAppThemed");
            BindEntryPoint(FApi.EnableTheming, lib, "EnableTheming");
            // Without any of these five entries the library counts as absent; the drawing, colour,
            // metric and margin entries may stay null.
            if (!FApi.OpenThemeData || !FApi.CloseThemeData || !FApi.IsThemeActive || !FApi.IsAppThemed ||
                !FApi.EnableTheming) {
                FApi = TUxTheme{};
                FLibrary.Reset();
            }
        }
    }
    // Both handles are overwritten without being closed, which is why WndProc calls Release first.
    if (FLibrary && FApi.IsAppThemed() && FApi.IsThemeActive()) {
        FThemesInUse = true;
        FScrollbarTheme = FApi.OpenThemeData(FWindow.Get(), L"SCROLLBAR");
        FGlobalsTheme = FApi.OpenThemeData(FWindow.Get(), L"GLOBALS");
    }
}

void TThemeNexus::Release()
{
    // Handles are closed only when Refresh opened them, and either one is null when OpenThemeData
    // failed.
    if (FThemesInUse) {
        if (FScrollbarTheme)
            FApi.CloseThemeData(FScrollbarTheme);
        if (FGlobalsTheme)
            FApi.CloseThemeData(FGlobalsTheme);
    }
    FScrollbarTheme = nullptr;
    FGlobalsTheme = nullptr;
    FThemesInUse = false;
    FApi = TUxTheme{};
    FLibrary.Reset();
}

LRESULT CALLBACK TThemeNexus::WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_THEMECHANGED) {
        // The pointer is zero before the constructor stores it and after the destructor clears it,
        // so a message in either window is passed on without touching the object.
        if (auto* self = reinterpret_cast<TThemeNexus*>(GetWindowLongPtrA(wnd, GWLP_USERDATA))) {
            self->Release();
            self->Refresh();
        }
    }
    return DefWindowProcA(wnd, msg, wParam, lParam);
}

TThemeNexus& ThemeNexus()
{
    // Built on the first call and destroyed at program exit; the language makes that first
    // initialization thread-safe.
    static const std::unique_ptr<TThemeNexus> nexus = std::make_unique<TThemeNexus>();
    return *nexus;
}
