/*
 * Probes the player without asserting anything. It installs two copies of a ten-minute clip,
 * starts the player on both and waits for the first to play and its time to move. It then clicks
 * three quarters along a bar and, as environment variables ask, presses keys or media keys, clicks
 * transport buttons or the time display. Next it opens the main menu twice, hovering over and
 * clicking rows 6 and then 0, and prints the selected item, the cursor, the shown menus and the
 * visible windows. A Settings dialog is left with Ok or Cancel as PROBE_OK says, and a standard
 * dialog is closed, before the player itself is closed.
 */
#include "tests/ui/WalkParts.h"
#include "tests/ui/RemoteControls.h"
#include "framework/SysUtils.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <algorithm>
using namespace pvltest;
TEST(Probe, Menu)
{
    TPlayerInstall install;
    install.ChoosePlainVideoRenderer();
    install.StartFromTheBeginning();
    const std::string a = install.Media("clip_10min.avi", "probe a.avi");
    const std::string b = install.Media("clip_10min.avi", "probe b.avi");
    TPlayerProcess player;
    player.Start("\"" + a + "\" \"" + b + "\"");
    TWalk w{install, player};
    w.Main = player.WaitForMainWindow();
    w.Video = player.WaitForWindow("TPvlForm", kVideoCaption, 30000);
    w.Plays(a);
    w.TimeMoves(8000);
    {
        // The bar's edges in the main window's client area. The click lands at its three-quarter x
        // and at y 16 + 75, where 75 is midway between the bar's top and bottom.
        struct { int left = 4, top = 71, right = 381, bottom = 79; int Width() const { return right - left; } } bar;
        MouseClickAt(ScreenPoint(w.Main, bar.left + bar.Width() * 3 / 4, 16 + 75));
        // A predicate that is never true makes PumpUntil wait out the whole time while messages
        // are pumped.
        PumpUntil([] { return false; }, 2000);
        printf("after progress click\n");
        if (getenv("PROBE_KEYS")) { BringToFront(w.Main); for (WORD k : {VK_SPACE, VK_SPACE, VK_NEXT, VK_PRIOR}) { PressKey(k); PumpUntil([] { return false; }, 1500); } printf("after keys\n"); }
        if (getenv("PROBE_MEDIA")) { BringToFront(w.Main); for (WORD k : {VK_MEDIA_NEXT_TRACK, VK_MEDIA_PREV_TRACK, VK_MEDIA_STOP, VK_MEDIA_PLAY_PAUSE}) { PressKey(k); PumpUntil([] { return false; }, 1500); } printf("after media keys\n"); }
        if (getenv("PROBE_BTN")) {
            std::vector<HWND> buttons = Children(w.Main, [](HWND wnd) { RECT r{}; GetWindowRect(wnd, &r); return r.right - r.left == 26 && r.bottom - r.top == 26; });
            std::sort(buttons.begin(), buttons.end(), [](HWND a, HWND b) { RECT ra{}, rb{}; GetWindowRect(a, &ra); GetWindowRect(b, &rb); return ra.left < rb.left; });
            // Counted from the left after the sort: button 1 is clicked twice, then button 2, then
            // button 1 again, each followed by a 1.5 second wait.
            for (int k = 0; k < 2; ++k) { ClickWindow(buttons[1]); PumpUntil([] { return false; }, 1500); }
            ClickWindow(buttons[2]); PumpUntil([] { return false; }, 1500);
            ClickWindow(buttons[1]); PumpUntil([] { return false; }, 1500);
            printf("after buttons\n");
        }
        if (getenv("PROBE_TIME")) { MouseClickAt(ScreenPoint(w.Main, 14, 16 + 23)); PumpUntil([] { return false; }, 2000); printf("after time click\n"); }
    }
    // Row 6 is tried first, then row 0, each on a freshly opened main menu.
    for (int row : {6, 0}) {
        HWND menu = w.MainMenu();
        printf("menu %p\n", (void*)menu);
        PumpUntil([] { return false; }, 800);
        std::vector<RECT> rows = MenuRows(menu);
        RECT r = rows[row];
        POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        MouseMoveTo(at);
        // Five reads 100 ms apart show whether the hover alone selected the row before it is
        // clicked.
        for (int i = 0; i < 5; ++i) { PumpUntil([] { return false; }, 100); printf(" sel %llx cursor ", (unsigned long long)MenuSelectedItem(menu)); POINT c; GetCursorPos(&c); printf("%ld,%ld\n", c.x, c.y); }
        MouseClickAt(at);
        for (int i = 0; i < 10; ++i) { PumpUntil([] { return false; }, 300); printf(" shown %zu sel %llx\n", player.ShownMenus(), (unsigned long long)MenuSelectedItem(menu)); }
        for (HWND wnd : player.Windows()) if (IsWindowVisible(wnd)) printf("  win %s '%s'\n", WindowClass(wnd).c_str(), WindowText(wnd).c_str());
        HWND dialog = w.WaitWindow("TPvlForm", "Settings", 3000);
        // PROBE_OK set picks Ok; otherwise Cancel leaves the settings as they were.
        if (dialog) TWalk::PressButton(dialog, getenv("PROBE_OK") ? "Ok" : "Cancel");
        // #32770 is the system's standard dialog class; any such window is closed with a posted
        // WM_CLOSE.
        HWND fd = w.WaitWindow("#32770", {}, 3000);
        if (fd) PostMessageA(fd, WM_CLOSE, 0, 0);
        PumpUntil([] { return false; }, 1000);
    }
    player.Close();
}
