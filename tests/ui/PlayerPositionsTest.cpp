// Where the real player stores its windows when it closes with them away from their place: a
// video window in full screen and a play list docked into the video window.
#include "tests/ui/PlayerHarness.h"
#include "tests/ui/RealInput.h"

#include "ui/SettingsModel.h"

#include "framework/Registry.h"
#include "framework/Types.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

using namespace pvltest;

namespace {

// Presses the keys in order and releases them in reverse, as one chord.
void PressKeys(std::initializer_list<WORD> keys)
{
    std::vector<INPUT> inputs;
    for (const WORD key : keys) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = key;
        inputs.push_back(in);
    }
    for (auto key = keys.end(); key != keys.begin();) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = *--key;
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

TRect ScreenRect(HWND wnd)
{
    RECT r{};
    GetWindowRect(wnd, &r);
    return TRect(r);
}

TRect MonitorOf(HWND wnd)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), &monitor);
    return TRect(monitor.rcMonitor);
}

// The record the player keeps for bounds on the only monitor.
TWindowPosRecord RecordOf(const TRect& bounds, const TRect& monitor)
{
    return TWindowPosRecord{0, bounds.left - monitor.left, bounds.top - monitor.top, bounds.Width(), bounds.Height()};
}

std::optional<TWindowPosRecord> StoredPosition(const char* name)
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(SettingsKeyPath("Interface")) || !reg.ValueExists(name))
        return std::nullopt;
    return DecodeWindowPos(reg.ReadBinary(name));
}

std::string Describe(const std::optional<TWindowPosRecord>& r)
{
    if (!r)
        return "none";
    return std::to_string(r->MonitorNum) + ": " + std::to_string(r->Left) + "," + std::to_string(r->Top) + " " +
           std::to_string(r->Width) + "x" + std::to_string(r->Height);
}

class PlayerPositions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Install.ChoosePlainVideoRenderer());
        ASSERT_NO_FATAL_FAILURE(Install.StartFromTheBeginning());
    }

    // The player playing a clip, its video window shown; none when it does not come.
    HWND StartPlaying(const char* name)
    {
        Player.Start("\"" + Install.Media("clip_16s.avi", name) + "\"");
        if (!Player.WaitForMainWindow())
            return nullptr;
        const HWND video = Player.WaitForWindow("TPvlForm", kVideoCaption, 20000);
        if (video && !PumpUntil([&] { return VideoTimeText(video) >= "00:00:01"; }, 10000))
            ADD_FAILURE() << "the clip does not play";
        return video;
    }

    TPlayerInstall Install;
    TPlayerProcess Player;
};

}  // namespace

TEST_F(PlayerPositions, VideoClosedInFullScreenKeepsItsWindowedBounds)
{
    const HWND video = StartPlaying("full screen clip.avi");
    ASSERT_NE(video, nullptr);
    SetForegroundWindow(video);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == video; }, 5000));
    const TRect windowed = ScreenRect(video);
    const TRect monitor = MonitorOf(video);
    ASSERT_NE(windowed, monitor);

    PressKeys({VK_MENU, VK_RETURN});
    ASSERT_TRUE(PumpUntil([&] { return ScreenRect(video) == monitor; }, 5000)) << "Alt+Enter enters full screen";
    ASSERT_EQ(Player.Close(), 0);

    const auto stored = StoredPosition("VideoPos");
    EXPECT_EQ(stored, RecordOf(windowed, monitor)) << Describe(stored);
}

TEST_F(PlayerPositions, PlaylistClosedDockedKeepsItsFloatingBounds)
{
    const HWND video = StartPlaying("docked clip.avi");
    ASSERT_NE(video, nullptr);
    HWND playlist = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (const HWND wnd : Player.Windows())
                if (WindowText(wnd) == "Playlist...")
                    playlist = wnd;
            return playlist != nullptr;
        },
        20000));
    ShowWindow(playlist, SW_SHOWNOACTIVATE);
    SetWindowPos(playlist, HWND_TOP, 30, 40, 248, 381, SWP_NOACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(playlist) != FALSE; }, 5000));
    const TRect floating = ScreenRect(playlist);
    const TRect monitor = MonitorOf(playlist);

    // A drag of the window by its caption that ends over the video window's right edge docks it there.
    RECT client{};
    GetClientRect(video, &client);
    MapWindowPoints(video, nullptr, reinterpret_cast<POINT*>(&client), 2);
    ASSERT_TRUE(DragByCaption(playlist, POINT{client.right - 30, (client.top + client.bottom) / 2})) << LastUnreachable;
    ASSERT_TRUE(PumpUntil([&] { return GetParent(playlist) == video; }, 5000)) << "docked into the video window";
    ASSERT_NE(ScreenRect(playlist), floating);
    ASSERT_EQ(Player.Close(), 0);

    const auto stored = StoredPosition("PlaylistPos");
    EXPECT_EQ(stored, RecordOf(floating, monitor)) << Describe(stored);
}
