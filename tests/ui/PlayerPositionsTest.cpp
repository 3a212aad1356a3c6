// The real player's windows moved as a person moves them (the face docked into the video window
// by a drag and floated again, the full screen's strip at rest and at a move), and where it
// stores them when it closes with them away from their place: a video window in full screen
// and a play list docked into the video window.
#include "tests/ui/PlayerHarness.h"
#include "tests/ui/RealInput.h"
#include "tests/ui/ScreenCapture.h"

#include "ui/DisplayPanelCore.h"
#include "ui/SettingsModel.h"

#include "framework/Registry.h"
#include "framework/Types.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <utility>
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

// Alt+Enter as people often press it: Alt let go before Enter.
void PressAltEnterLettingAltGoFirst()
{
    std::vector<INPUT> inputs;
    for (const auto& [key, flags] : {std::pair<WORD, DWORD>{VK_MENU, 0}, {VK_RETURN, 0}, {VK_MENU, KEYEVENTF_KEYUP}, {VK_RETURN, KEYEVENTF_KEYUP}}) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = key;
        in.ki.dwFlags = flags;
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

std::string Describe(const TRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," + std::to_string(r.bottom);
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

// The face is dragged by its display's title line, as the borderless window is moved.
TEST_F(PlayerPositions, MainWindowDocksIntoTheVideoWindowByADragAndFloatsAgainByADoubleClick)
{
    const HWND video = StartPlaying("docking face.avi");
    ASSERT_NE(video, nullptr);
    const HWND main = Player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    const auto title = [&] { return ScreenPoint(main, 150, kDisplayLayout.StripHeight + kDisplayLayout.Title.top + 4); };

    // The clip's window is smaller than the face: it is made larger by its corner first, as a
    // person makes room for the face below the picture.
    const TRect small = ScreenRect(video);
    ASSERT_TRUE(DragWindowBy(video, POINT{small.right - 2, small.bottom - 2}, POINT{small.right + 300, small.bottom + 300}))
        << LastUnreachable;
    ASSERT_GT(ScreenRect(video).Height(), small.Height() + 200) << "the corner's drag sizes the window";

    // A drag that ends in the middle of the picture only moves the window.
    const TRect before = ScreenRect(main);
    TRect client = ClientOnScreen(video);
    ASSERT_TRUE(DragWindowBy(main, title(), POINT{client.left + client.Width() / 2, client.top + client.Height() / 3}))
        << LastUnreachable;
    const TRect floating = ScreenRect(main);
    EXPECT_NE(floating, before) << "the drag moves the window";
    EXPECT_EQ(GetAncestor(main, GA_PARENT), GetDesktopWindow()) << "and leaves it floating";

    // One that ends over the picture's bottom strip docks it there, along the bottom.
    client = ClientOnScreen(video);
    ASSERT_TRUE(DragWindowBy(main, title(), POINT{client.left + client.Width() / 2, client.bottom - 20})) << LastUnreachable;
    ASSERT_TRUE(PumpUntil([&] { return GetParent(main) == video; }, 20000)) << "docked into the video window";
    // The face is taken in first and laid along the bottom after.
    EXPECT_TRUE(PumpUntil([&] { return ScreenRect(main).bottom == ClientOnScreen(video).bottom; }, 20000))
        << "along the bottom: the face is at " << Describe(ScreenRect(main)) << ", the picture's client at " << Describe(ClientOnScreen(video));

    // A double click on the face's panel, where none of its controls lies, floats it at the
    // bounds it had.
    const HWND face = ChildWindowFromPointEx(main, POINT{1, kDisplayLayout.StripHeight + 1}, CWP_SKIPINVISIBLE);
    ASSERT_TRUE(face && face != main) << "the face's panel";
    POINT empty{-1, -1};
    for (int y = kDisplayLayout.StripHeight + 2; y < kDisplayLayout.StripHeight + kDisplayLayout.PanelHeight && empty.x < 0; y += 3)
        for (int x = 2; x < 380 && empty.x < 0; x += 3)
            if (WindowFromPoint(ScreenPoint(main, x, y)) == face)
                empty = POINT{x, y};
    ASSERT_GE(empty.x, 0) << "an empty place on the face's panel";
    ASSERT_TRUE(ClickWindowAt(main, empty.x, empty.y, TButton::Left, 2)) << LastUnreachable;
    // The window is taken out of the video window before it is given its bounds: both are waited for.
    EXPECT_TRUE(PumpUntil([&] { return GetAncestor(main, GA_PARENT) == GetDesktopWindow() && ScreenRect(main) == floating; }, 5000))
        << "floating again at the bounds it had";
    ASSERT_EQ(Player.Close(), 0);
}

// A pointer at rest over a full-screen picture hides the seek strip; a tremble of two pixels
// leaves it hidden, a move of three brings it back.
TEST_F(PlayerPositions, FullScreenStripHidesAtRestAndComesBackOnlyForARealMove)
{
    const HWND video = StartPlaying("still clip.avi");
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(Player.PressKeyAt(video, VK_RETURN, {VK_MENU}));
    const TRect monitor = MonitorOf(video);
    ASSERT_TRUE(PumpUntil([&] { return ScreenRect(video) == monitor; }, 5000)) << "Alt+Enter enters full screen";
    const auto strip = [&] { return FullScreenStrip(video, monitor); };
    const POINT rest{monitor.left + 300, monitor.top + 300};
    MouseMoveTo(POINT{rest.x + 20, rest.y + 20});
    MouseMoveTo(rest);
    ASSERT_TRUE(PumpUntil([&] { return strip() && IsWindowVisible(strip()); }, 3000)) << "a move shows the strip";
    const HWND bar = strip();
    const DWORD still = GetTickCount();
    ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(bar); }, 15000)) << "the strip hides at rest";
    EXPECT_GE(GetTickCount() - still, 2900u) << "not before three seconds of rest";

    MouseMoveTo(POINT{rest.x + 2, rest.y - 2});
    PumpUntil([] { return false; }, 600);
    EXPECT_FALSE(IsWindowVisible(bar)) << "a tremble of two pixels";
    MouseMoveTo(POINT{rest.x + 3, rest.y});
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(bar) != FALSE; }, 3000)) << "a move of three pixels";
    ASSERT_EQ(Player.Close(), 0);
}

// What a new user did on the first day: a click on the picture, Alt+Enter (Alt let go first), a
// rest until the strip hides, Esc. The first Esc leaves full screen; the face comes back as it was after every trip,
// and is stored so.
TEST_F(PlayerPositions, TheFirstEscAtRestLeavesFullScreenAndTripsThereKeepTheFacesBounds)
{
    TPlayerInstall::ClearUserSettings();
    Player.Start("\"" + Install.Media("clip_16s.avi", "trips clip.avi") + "\"");
    ASSERT_TRUE(Player.AcceptFirstRunPage()) << "the first-run page";
    ASSERT_NE(Player.AcceptFirstRunSettings(), nullptr);
    const HWND main = Player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    const HWND video = Player.WaitForWindow("TPvlForm", kVideoCaption, 20000);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return VideoTimeText(video) >= "00:00:01"; }, 10000)) << "the clip plays";
    const TRect face = ScreenRect(main);
    const TRect windowed = ScreenRect(video);
    const TRect monitor = MonitorOf(video);
    ASSERT_TRUE(ClickWindow(video)) << LastUnreachable;
    // Keys go to the window that is in front when they are given: the click has to have
    // brought the picture's window there first, as a person sees before pressing on.
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == GetAncestor(video, GA_ROOT); }, 20000)) << "the click activates the picture";
    PressAltEnterLettingAltGoFirst();
    ASSERT_TRUE(PumpUntil([&] { return ScreenRect(video) == monitor; }, 20000)) << "Alt+Enter enters full screen";
    ASSERT_TRUE(PumpUntil([&] { return FullScreenStrip(video, monitor) && !IsWindowVisible(FullScreenStrip(video, monitor)); }, 15000))
        << "the strip hides at rest";
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return ScreenRect(video) == windowed; }, 5000))
        << "the first Esc leaves full screen; the window is at " << Describe(ScreenRect(video)) << "; screen in "
        << SaveScreenshot("positions_first_esc.jpg");
    EXPECT_TRUE(PumpUntil([&] { return ScreenRect(main) == face; }, 5000))
        << "the face at " << Describe(ScreenRect(main)) << ", it was at " << Describe(face);

    // Two more trips, by double clicks.
    for (int trip = 0; trip < 2; ++trip) {
        SCOPED_TRACE("trip " + std::to_string(trip + 2));
        MouseClickAt(ScreenCentre(video), TButton::Left, 2);
        ASSERT_TRUE(PumpUntil([&] { return ScreenRect(video) == monitor; }, 5000)) << "a double click enters full screen";
        MouseClickAt(ScreenCentre(video), TButton::Left, 2);
        ASSERT_TRUE(PumpUntil([&] { return ScreenRect(video) == windowed; }, 5000)) << "a double click leaves it";
        EXPECT_TRUE(PumpUntil([&] { return ScreenRect(main) == face; }, 5000))
            << "the face at " << Describe(ScreenRect(main)) << ", it was at " << Describe(face);
    }
    ASSERT_EQ(Player.Close(), 0);
    const auto stored = StoredPosition("ControlPos");
    EXPECT_EQ(stored, RecordOf(face, monitor)) << Describe(stored);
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
    const TRect client = ClientOnScreen(video);
    const POINT to{client.right - 30, (client.top + client.bottom) / 2};
    ASSERT_TRUE(DragByCaption(playlist, to)) << LastUnreachable;
    ASSERT_TRUE(PumpUntil([&] { return GetParent(playlist) == video; }, 20000))
        << "docked into the video window: the play list is at " << Describe(ScreenRect(playlist)) << " after a drag to "
        << to.x << "," << to.y << "; the video window is at " << Describe(ScreenRect(video)) << ", its client at "
        << Describe(client);
    ASSERT_NE(ScreenRect(playlist), floating);
    ASSERT_EQ(Player.Close(), 0);

    const auto stored = StoredPosition("PlaylistPos");
    EXPECT_EQ(stored, RecordOf(floating, monitor)) << Describe(stored);
}


