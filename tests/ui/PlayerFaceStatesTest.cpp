// What a person sees of the main window's face in its states: the transport glyphs by what can
// be used, the volume's direction, the hints, the gain read-out, the extras pages drawn in full.
#include "tests/ui/PlayerHarness.h"
#include "tests/ui/RealInput.h"
#include "tests/ui/RemoteControls.h"
#include "tests/ui/ScreenCapture.h"

#include "ui/DisplayPanelCore.h"
#include "ui/SettingsModel.h"

#include "framework/Registry.h"
#include "framework/SysUtils.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace pvltest;

namespace {

TRect WindowOnScreen(HWND wnd)
{
    RECT r{};
    GetWindowRect(wnd, &r);
    return TRect(r.left, r.top, r.right, r.bottom);
}

std::string ShotOf(HWND wnd, const std::string& name)
{
    PumpUntil([] { return false; }, 700);
    const TRect r = WindowOnScreen(wnd);
    return SaveJpeg(CaptureScreen(r), r, name);
}

HWND PageStepper(HWND main)
{
    const std::vector<HWND> arrows = Children(main, [](HWND wnd) { return WindowClass(wnd) == UPDOWN_CLASSA; });
    return arrows.size() == 1 ? arrows.front() : nullptr;
}

class PlayerFaceStates : public ::testing::Test {
protected:
    void SetUp() override
    {
        ParkAfterClick = true;
        ASSERT_NO_FATAL_FAILURE(Install.ChoosePlainVideoRenderer());
        ASSERT_NO_FATAL_FAILURE(Install.StartFromTheBeginning());
    }
    void TearDown() override { ParkAfterClick = false; }
    TPlayerInstall Install;
    TPlayerProcess Player;
};

}  // namespace

TEST_F(PlayerFaceStates, EveryExtrasPageIsDrawnInFull)
{
    const std::string clip = Install.Media("clip_8s.avi", "face.avi");
    Player.Start("\"" + clip + "\"");
    const HWND main = Player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(Player.WaitForWindow("TPvlForm", kVideoCaption, 30000), nullptr);
    PumpUntil([] { return false; }, 2000);
    BringToFront(main);
    const HWND stepper = PageStepper(main);
    ASSERT_NE(stepper, nullptr);
    RECT r{};
    GetClientRect(stepper, &r);
    // A bookmark, so that its page shows a row.
    const std::vector<HWND> buttons = Children(main, [](HWND wnd) {
        RECT b{};
        GetWindowRect(wnd, &b);
        return b.right - b.left == 26 && b.bottom - b.top == 26;
    });
    ASSERT_EQ(buttons.size(), 11u);
    ClickWindow(buttons[8]);
    for (int page = 0; page < 8; ++page) {
        ShotOf(main, "face-page" + std::to_string(page) + ".jpg");
        Click(stepper, r.right * 3 / 4, r.bottom / 2);
    }
    EXPECT_EQ(Player.Close(), 0);
}
