// A person's walk through the real player: every control of the main window, its menus and
// the small dialogs, the video window and the play list, reached with the mouse and the
// keyboard as system input, each with the effect it must have. The tables and their counts
// are written beside the test program ("walk-*.txt"), with screenshots ("walk-*.jpg").
#include "tests/ui/WalkParts.h"

#include "tests/ui/RemoteControls.h"
#include "tests/ui/ScreenCapture.h"

#include "ui/DisplayPanelCore.h"
#include "ui/DialogServices.h"
#include "ui/SettingsModel.h"
#include "ui/SoundControlsCore.h"

#include "engine/CommonUnitCore.h"

#include "framework/Registry.h"
#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace pvltest;

namespace {

// The main menu's "View": Playlist, Snapshot Browser, then (when it has pages) Extras, Visuals,
// Display Color.
constexpr int kVisualsRow = 3;

// How many pixels of the visualisation box change within half a second.
size_t VisualMoves(HWND main)
{
    // The box is given in panel coordinates. It is mapped to the screen once, so both captures
    // cover the same place.
    const TRect& box = kDisplayLayout.Visual;
    const POINT topLeft = OnPanel(main, box.left, box.top);
    const TRect onScreen(topLeft.x, topLeft.y, topLeft.x + box.Width(), topLeft.y + box.Height());
    const std::vector<uint32_t> first = CaptureScreen(onScreen);
    // A predicate that is always false makes PumpUntil a 500 ms wait that keeps messages pumping,
    // so the player can draw in between.
    PumpUntil([] { return false; }, 500);
    // The result is the number of changed pixels. A value of 0 means the box is still.
    return ComparePictures(first, CaptureScreen(onScreen)).Changed;
}

std::string PictureOf(HWND wnd, std::vector<uint32_t>& pixels)
{
    // The button's client area is captured into the caller's vector. The returned string is always
    // empty.
    pixels = CaptureScreen(ClientOnScreen(wnd));
    return {};
}


}  // namespace

TEST_F(PlayerWalk, MainWindowAndItsMenus)
{
    // Alpha and beta share the same media under different names, so Plays can only tell them apart
    // by name.
    const std::string alpha = Install.Media("clip_10min.avi", "walk alpha.avi");
    const std::string beta = Install.Media("clip_10min.avi", "walk beta.avi");
    const std::string gamma = Install.Media("clip_8s.avi", "walk gamma.avi");
    TBrowserStandIn browser(Install.Folder() + "browser.txt");
    const TSoundOutputDouble sound(Install.Folder() + "sound.log");
    // The sound double is put in use before the player starts, so the player's output reaches its
    // log.
    sound.Use();
    ASSERT_NO_FATAL_FAILURE(StartWith({alpha, beta}));
    // The walk starts only once sound reaches the device within 8 s. The volume and mute rows
    // depend on that.
    ASSERT_TRUE(PumpUntil([&] { return sound.Level() > 0; }, 8000)) << "no sound reaches the device";
    Walk.Shot("main-playing");

    // This picture is shared between the two Shuffle rows. The first fills it before its click,
    // and the second compares against it, so those rows must keep their order.
    std::vector<uint32_t> before;
    // The rows run in the order written, and each leaves the player in the state the next row
    // needs, such as which clip is playing, whether it is paused or shuffled, and which windows
    // are open.
    const std::vector<TWalkRow> rows = {
        {"main window", "PlayPauseBtn", "click", "the playing clip pauses",
         [](TWalk& w) { std::string o = Click(w.Main, kPlayPause);
             return o + Expect(w.TimeStands(), "the time goes on"); }},
        {"main window", "PlayPauseBtn", "click again", "it plays on",
         [](TWalk& w) { std::string o = Click(w.Main, kPlayPause);
             return o + Expect(w.TimeMoves(), "the time stands"); }},
        {"main window", "key Space", "press", "pauses",
         [](TWalk& w) {
             // The main window is brought to the front so the key goes to it. The later key rows
             // rely on it still having focus.
             BringToFront(w.Main);
             PressKey(VK_SPACE);
             return Expect(w.TimeStands(), "the time goes on");
         }},
        {"main window", "key Space", "press again", "plays on",
         [](TWalk& w) {
             PressKey(VK_SPACE);
             return Expect(w.TimeMoves(), "the time stands");
         }},
        {"main window", "NextBtn", "click", "the next clip plays",
         [&](TWalk& w) { std::string o = Click(w.Main, kNext);
             return o + Expect(w.Plays(beta), "beta does not play"); }},
        {"main window", "PrevBtn", "click", "the previous clip plays",
         [&](TWalk& w) { std::string o = Click(w.Main, kPrev);
             return o + Expect(w.Plays(alpha), "alpha does not play"); }},
        {"main window", "key Page Down", "press", "the next clip plays",
         [&](TWalk& w) {
             BringToFront(w.Main);
             PressKey(VK_NEXT);
             return Expect(w.Plays(beta), "beta does not play");
         }},
        {"main window", "key Page Up", "press", "the previous clip plays",
         [&](TWalk& w) {
             PressKey(VK_PRIOR);
             return Expect(w.Plays(alpha), "alpha does not play");
         }},
        {"main window", "key Media Next Track", "press", "the next clip plays",
         [&](TWalk& w) {
             PressKey(VK_MEDIA_NEXT_TRACK);
             return Expect(w.Plays(beta), "beta does not play");
         }},
        {"main window", "key Media Previous Track", "press", "the previous clip plays",
         [&](TWalk& w) {
             PressKey(VK_MEDIA_PREV_TRACK);
             return Expect(w.Plays(alpha), "alpha does not play");
         }},
        {"main window", "key Media Stop", "press", "stops at the start",
         [](TWalk& w) {
             PressKey(VK_MEDIA_STOP);
             // The time must both return to 0 and stay there. A stop that rewinds but keeps
             // playing fails the second part.
             return Expect(PumpUntil([&] { return w.TimeSeconds() == 0; }, 5000) && w.TimeStands(), "it did not stop");
         }},
        {"main window", "key Media Play/Pause", "press", "plays",
         [](TWalk& w) {
             PressKey(VK_MEDIA_PLAY_PAUSE);
             return Expect(w.TimeMoves(), "the time stands");
         }},
        {"main window", "StopBtn", "click", "stops at the start",
         [](TWalk& w) {
             const std::string o = Click(w.Main, kStop);
             // 20 s is allowed for the rewind to show.
             return o +
                    Expect(PumpUntil([&] { return w.TimeSeconds() == 0; }, 20000) && w.TimeStands(), "it did not stop");
         }},
        {"main window", "PlayPauseBtn", "click after a stop", "plays from the start",
         [](TWalk& w) { std::string o = Click(w.Main, kPlayPause);
             return o + Expect(w.TimeMoves(), "the time stands"); }},
        {"main window", "PaintBox327 (progress)", "click at three quarters", "the clip jumps there",
         [](TWalk& w) {
             const TRect& bar = kDisplayLayout.Progress;
             // The click lands at 3/4 of the bar's width. The jump is only accepted at 400 s or
             // later.
             MouseClickAt(OnPanel(w.Main, bar.left + bar.Width() * 3 / 4, (bar.top + bar.bottom) / 2));
             return Expect(PumpUntil([&] { return w.TimeSeconds() >= 400; }, 5000),
                           "the time is " + std::to_string(w.TimeSeconds()) + " s");
         }},
        {"main window", "PaintBox321 (time)", "click", "the time counts down (remaining)",
         [](TWalk& w) {
             const TRect& box = kDisplayLayout.Time;
             // The click lands 10 px right of and 5 px below the time box's corner, which is
             // inside the box.
             MouseClickAt(OnPanel(w.Main, box.left + 10, box.top + 5));
             const auto remaining = [&] {
                 for (const std::string& text : ChildTexts(w.Video))
                     if (text.size() == 9 && text[0] == '-' && text[3] == ':')
                         return true;
                 return false;
             };
             // AfterClose checks run after the player has exited, because it writes its settings
             // at close.
             w.AfterClose([] { return Expect(ReadSetting("Interface", "TimeMode") == 1, "TimeMode is not 1"); });
             return Expect(PumpUntil(remaining, 3000), "the video window's time is not the remaining time");
         }},
        {"main window", "Volume_TrkBar", "click on its track", "the graph's volume follows the bar (stored at close)",
         [&](TWalk& w) {
             // The volume bar is the visible trackbar whose maximum is 10000, which tells it apart
             // from other trackbars.
             const std::vector<HWND> bars = Children(w.Main, [](HWND wnd) {
                 return SameText(WindowClass(wnd), TRACKBAR_CLASSA) && SendMessageA(wnd, TBM_GETRANGEMAX, 0, 0) == 10000 &&
                        IsWindowVisible(wnd);
             });
             if (bars.empty())
                 return std::string("no volume bar");
             const LRESULT was = SendMessageA(bars.front(), TBM_GETPOS, 0, 0);
             RECT r{};
             GetClientRect(bars.front(), &r);
             // The click lands at 7/8 of the track's width, away from where the thumb usually
             // sits, so the position changes.
             ClickWindowAt(bars.front(), r.right * 7 / 8, r.bottom / 2);
             LRESULT now = was;
             // The predicate stores the position it read. If nothing moved within 2 s, now stays
             // equal to was, and the row fails below.
             PumpUntil([&] { return (now = SendMessageA(bars.front(), TBM_GETPOS, 0, 0)) != was; }, 2000);
             // The position is captured by value, because this check runs after the row has
             // returned.
             w.AfterClose([now] {
                 return Expect(ReadSetting("Audio", "MasterVolume") == now,
                               "MasterVolume is " + std::to_string(ReadSetting("Audio", "MasterVolume")) + ", the bar " +
                                   std::to_string(now));
             });
             // The expected device volume comes from the bar position through the same two
             // conversion functions. The row therefore checks the mapping between bar and device,
             // not a fixed number.
             const int expected = GraphVolumeFromVolume(VolumeFromTrackBar(static_cast<int>(now)));
             return Expect(now != was, "the bar did not move") +
                    Expect(PumpUntil([&] { return sound.Volume() == expected; }, 3000),
                           "the device's volume is " + std::to_string(sound.Volume()) + ", not " + std::to_string(expected));
         }},
        {"main window", "Mute_Btn", "click", "the graph's volume is silence (stored at close)",
         [&](TWalk& w) {
             // The check is registered before the click, so it still runs if the click itself
             // fails.
             w.AfterClose([] { return Expect(ReadSetting("Audio", "MasterVolumeMute") == 1, "MasterVolumeMute is not set"); });
             const std::string o = Click(w.Main, kMute);
             // -10000 is the device volume these checks take as silence.
             return o + Expect(PumpUntil([&] { return sound.Volume() == -10000; }, 3000),
                               "the device's volume is " + std::to_string(sound.Volume()));
         }},
        {"main window", "Shuffle_Btn", "click", "the button stays down",
         [&](TWalk& w) {
             const HWND button = TransportButtons(w.Main)[kShuffle];
             // The face before the click is kept in the shared picture for both Shuffle rows.
             PictureOf(button, before);
             std::vector<uint32_t> after;
             const std::string clicked = Click(w.Main, kShuffle);
             return clicked + Expect(PumpUntil([&] { PictureOf(button, after);
                                                     // More than 20 changed pixels counts as a changed
                                                     // face. 20 s covers a slow redraw.
                                                     return ComparePictures(before, after).Changed > 20; }, 20000),
                                     "its face did not change");
         }},
        {"main window", "Shuffle_Btn", "click again", "the button is up again",
         [&](TWalk& w) {
             const HWND button = TransportButtons(w.Main)[kShuffle];
             std::vector<uint32_t> after;
             const std::string clicked = Click(w.Main, kShuffle);
             return clicked + Expect(PumpUntil([&] { PictureOf(button, after);
                                                     // Fewer than 20 changed pixels against the face
                                                     // before the first click counts as up again.
                                                     return ComparePictures(before, after).Changed < 20; }, 20000),
                                     "its face is not as before");
         }},
        {"main window", "Repeat_Btn", "click, then Next on the last clip", "the list starts again",
         [&](TWalk& w) {
             // Repeat is switched on first. The first Next goes from alpha to beta, and a Next on
             // the last clip must then wrap to alpha.
             std::string outcome = Click(w.Main, kRepeat);
             outcome += Click(w.Main, kNext);
             outcome += Expect(w.Plays(beta), "beta does not play");
             outcome += Click(w.Main, kNext);
             return outcome + Expect(w.Plays(alpha), "Next on the last clip did not start alpha");
         }},
        {"main window", "ShowPlayListBtn", "click", "the play-list window shows, and goes at the next click",
         [](TWalk& w) {
             std::string outcome = Click(w.Main, kPlaylist);
             outcome += Expect(PumpUntil([&] { return w.Playlist() && IsWindowVisible(w.Playlist()); }, 5000), "it does not show");
             w.Shot("playlist");
             outcome += Click(w.Main, kPlaylist);
             return outcome + Expect(PumpUntil([&] { return !IsWindowVisible(w.Playlist()); }, 5000), "it does not go");
         }},
        {"main window", "AddBkmark_Btn", "click", "a bookmark row appears",
         [](TWalk& w) {
             const std::string outcome = Click(w.Main, kBookmark);
             // The bookmark list is any list view of the main window that has rows, so no fixed
             // position or name is assumed.
             const auto rows = [&] {
                 for (const HWND list : Children(w.Main, [](HWND wnd) { return SameText(WindowClass(wnd), "SysListView32"); }))
                     if (!ListViewRows(list).empty())
                         return true;
                 return false;
             };
             return outcome + Expect(PumpUntil(rows, 5000), "no bookmark row");
         }},
        {"main window", "OpenBtn", "click, a file chosen in the dialog", "the file replaces the list and plays",
         [&](TWalk& w) {
             std::string outcome = Click(w.Main, kOpen);
             w.Shot("open-dialog");
             outcome += Expect(w.AnswerFileDialog(gamma), "the file dialog was not answered");
             outcome += Expect(w.Plays(gamma), "gamma does not play");
             // After the open, the list must hold only gamma, because the chosen file replaces the
             // list.
             return outcome + Expect(w.PlaylistCaptions().size() == 1, "the list has " +
                                                                             std::to_string(w.PlaylistCaptions().size()) + " rows");
         }},
        {"main menu", "OpenFile1 \"Open File\"", "menu row, a file chosen", "the file plays",
         [&](TWalk& w) {
             const HWND menu = w.MainMenu();
             if (!menu)
                 return std::string("the main menu does not drop");
             w.Shot("main-menu");
             // Menu rows are chosen by a path of indices. {0} is the first row of the main menu.
             std::string outcome = Expect(w.ChooseMenuRow(menu, {0}), "the row was not chosen");
             outcome += Expect(w.AnswerFileDialog(alpha), "the file dialog was not answered");
             return outcome + Expect(w.Plays(alpha), "alpha does not play");
         }},
        {"main menu", "OpenURL1 \"Open URL\"", "menu row, an address typed, Enter", "it plays and joins the address history",
         [&](TWalk& w) {
             const HWND menu = w.MainMenu();
             if (!menu)
                 return std::string("the main menu does not drop");
             std::string outcome = Expect(w.ChooseMenuRow(menu, {1}), "the row was not chosen");
             const HWND dialog = w.WaitWindow("TPvlForm", "Open URL");
             if (!dialog)
                 return outcome + "the address dialog does not show";
             w.Shot("open-url");
             const HWND combo = TWalk::Child(dialog, "ComboBox");
             if (!combo || !ClickWindow(combo))
                 return outcome + "the address box cannot be reached";
             // Beta's local path is typed into the address box.
             TypeText(beta);
             PressKey(VK_RETURN);
             outcome += Expect(w.Plays(beta), "beta does not play");
             // The history's first value must equal the typed text exactly.
             return outcome + Expect(ReadString("\\Software\\Kestrel Forge\\Parvolux\\History\\URL", "URL0") == beta,
                                     "the address history does not begin with it");
         }},
        {"main menu", "Reopen1 \"Reopen\"", "its first entry", "the last opened file plays",
         [&](TWalk& w) {
             const HWND menu = w.MainMenu();
             if (!menu)
                 return std::string("the main menu does not drop");
             // {2, 0} is the first entry of Reopen's submenu. That must be alpha, which the Open
             // File row opened after gamma.
             const std::string o = Expect(w.ChooseMenuRow(menu, {2, 0}), "the entry was not chosen");
             return o +
                    Expect(w.Plays(alpha), "alpha (the last file opened) does not play");
         }},
        {"main menu", "ViewPlaylist1 \"View / Playlist\"", "menu row", "the play-list window shows",
         [](TWalk& w) {
             const HWND menu = w.MainMenu();
             if (!menu)
                 return std::string("the main menu does not drop");
             // {4, 0} is View, then Playlist.
             const std::string o = Expect(w.ChooseMenuRow(menu, {4, 0}), "the row was not chosen");
             const bool shown = PumpUntil([&] { return w.Playlist() && IsWindowVisible(w.Playlist()); }, 5000);
             // It opens where it was last, over the face's strip here: closed again for the next rows.
             if (shown)
                 ClickCloseBox(w.Playlist());
             // This waits even if the list never showed, so a window that appears late is not left
             // over the face for the next rows.
             PumpUntil([&] { return !w.Playlist() || !IsWindowVisible(w.Playlist()); }, 5000);
             return o + Expect(shown, "it does not show");
         }},
        {"main menu", "ViewSnapshotbrowser1 \"View / Snapshot Browser\"", "menu row", "the snapshot window shows",
         [](TWalk& w) {
             const HWND menu = w.MainMenu();
             if (!menu)
                 return std::string("the main menu does not drop");
             std::string outcome = Expect(w.ChooseMenuRow(menu, {4, 1}), "the row was not chosen");
             // The snapshot window is matched by its caption, apostrophe included.
             const HWND snapshots = w.WaitWindow("TPvlForm", "Snapshot's", 5000);
             w.Shot("snapshots");
             // The window is closed before the check, so it does not cover later rows even when
             // the row fails.
             if (snapshots)
                 ClickCloseBox(snapshots);
             return outcome + Expect(snapshots != nullptr, "it does not show");
         }},
        {"main menu", "ViewVisuals1 \"View / Visuals\"", "\"None\"", "the visualisation box goes blank",
         [](TWalk& w) {
             const HWND menu = w.MainMenu();
             if (!menu)
                 return std::string("the main menu does not drop");
             // Show Peaks, Show Fade effect, then the six modes: "None" first of them.
             const std::string o = Expect(w.ChooseMenuRow(menu, {4, kVisualsRow, 2}), "the row was not chosen");
             // The box must stay fully still for one 500 ms sample. Up to 20 s is allowed for
             // that.
             return o + Expect(PumpUntil([&] { return VisualMoves(w.Main) == 0; }, 20000), "the box still moves");
         }},
        {"main window", "pbVisual", "click", "the next visualisation: the box draws the sound again",
         [](TWalk& w) {
             const TRect& box = kDisplayLayout.Visual;
             // The click lands at the centre of the visualisation box.
             MouseClickAt(OnPanel(w.Main, (box.left + box.right) / 2, (box.top + box.bottom) / 2));
             // From "None" when the menu row before took, else from the start's mode.
             w.AfterClose([] {
                 const int mode = ReadSetting("Interface", "Visuals");
                 // Mode 1 is reached from "None" and mode 3 from the start's mode, so either one
                 // passes.
                 return Expect(mode == 1 || mode == 3, "Visuals is " + std::to_string(mode));
             });
             return Expect(PumpUntil([&] { return VisualMoves(w.Main) > 50; }, 20000), "the box stays blank");
         }},
        {"main menu", "ViewDisplayColor \"View / Display Color\"", "the second theme", "the display's theme (stored at close)",
         [](TWalk& w) {
             const HWND menu = w.MainMenu();
             if (!menu)
                 return std::string("the main menu does not drop");
             w.AfterClose([] { return Expect(ReadSetting("Interface", "DisplayColor") == 1, "DisplayColor is not 1"); });
             // Display Color is the row after Visuals, and 1 is the second theme.
             return Expect(w.ChooseMenuRow(menu, {4, kVisualsRow + 1, 1}), "the row was not chosen");
         }},
        {"main menu", "Settings1 \"Settings\"", "menu row, then Cancel", "the settings dialog shows and goes",
         [](TWalk& w) {
             const HWND menu = w.MainMenu();
             if (!menu)
                 return std::string("the main menu does not drop");
             // {6} is Settings in the main menu.
             std::string outcome = Expect(w.ChooseMenuRow(menu, {6}), "the row was not chosen");
             const HWND dialog = w.WaitWindow("TPvlForm", "Settings");
             if (!dialog)
                 return outcome + "the settings do not show";
             w.Shot("settings");
             outcome += Expect(TWalk::PressButton(dialog, "Cancel"), "no Cancel");
             return outcome + Expect(PumpUntil([&] { return !IsWindowVisible(dialog); }, 5000), "it stays");
         }},
        {"main menu", "OnlineHelp1 \"Online Help\"", "menu row", "the help page opens in the browser",
         [&](TWalk& w) {
             const HWND menu = w.MainMenu();
             if (!menu)
                 return std::string("the main menu does not drop");
             const std::string o = Expect(w.ChooseMenuRow(menu, {8}), "the row was not chosen");
             return o +
                    Expect(FileHolds(browser.File, kHelpAddress), "the browser was not given the help page");
         }},
        {"main menu", "ExitAbout1 \"About\"", "menu row, then Help and Close", "the about box shows; Help opens the page",
         [&](TWalk& w) {
             // The file is removed so that the Help check below cannot pass on what the Online
             // Help row wrote before.
             DeleteFileA(browser.File.c_str());
             const HWND menu = w.MainMenu();
             if (!menu)
                 return std::string("the main menu does not drop");
             std::string outcome = Expect(w.ChooseMenuRow(menu, {9}), "the row was not chosen");
             const HWND about = w.WaitWindow("TPvlForm", "About Parvolux");
             if (!about)
                 return outcome + "the about box does not show";
             w.Shot("about");
             outcome += Expect(TWalk::PressButton(about, "Help"), "no Help button");
             outcome += Expect(FileHolds(browser.File, kHelpAddress), "Help did not open the page");
             outcome += Expect(TWalk::PressButton(about, "Close"), "no Close button");
             return outcome + Expect(PumpUntil([&] { return !IsWindow(about) || !IsWindowVisible(about); }, 5000), "it stays");
         }},
        {"main window", "Image325 (minimise)", "click; a second start restores", "the player hides and comes back",
         [](TWalk& w) {
             const std::vector<HWND> face = FaceButtons(w.Main);
             // The face must have exactly three buttons, and the middle one is taken as minimise.
             const HWND button = face.size() == 3 ? face[1] : nullptr;
             if (!button || !ClickWindow(button))
                 return "the minimise button cannot be reached: " + (button ? LastUnreachable : std::string("none there"));
             std::string outcome = Expect(PumpUntil([&] { return !IsWindowVisible(w.Main) || IsIconic(w.Main); }, 5000),
                                          "the main window stays");
             TPlayerProcess second;
             // A second start of the player must end within 10 s and bring the first back.
             second.Start();
             second.WaitExit(10000);
             return outcome + Expect(PumpUntil([&] { return IsWindowVisible(w.Main) && !IsIconic(w.Main); }, 5000),
                                     "a second start did not bring it back");
         }},
        {"main window", "Image326 (close)", "click", "the player ends", CloseByFace},
    };
    // The table is written under the name "main".
    RunWalk("main", Walk, rows);
}

namespace {

// The video popup's rows: Play/Pause, Stop, Previous, Next, -, Audio Tracks (with two streams
// or more), Subtitles, Chapters (with chapters), Bookmarks, -, FullScreen, Stay On Top, -,
// Settings, View, -, Exit; those after the optional ones counted from the end.
enum TVideoRow {
    // Negative rows count from the end. With all 17 rows, -1 is Exit at 16 and -9 is Bookmarks at
    // 8. Without Chapters there are 16 rows, and Bookmarks falls at 7. Rows 5 and 6 hold only
    // while Audio Tracks is present, which the first clip's two streams provide.
    kPlayPauseRow = 0, kStopRow = 1, kPreviousRow = 2, kNextRow = 3, kAudioRow = 5, kSubtitlesRow = 6, kBookmarksRow = -9,
    kFullScreenRow = -7, kOnTopRow = -6, kVideoSettingsRow = -4, kViewRow = -3, kExitRow = -1
};

HWND VideoMenu(const TWalk& w)
{
    // LastUnreachable is cleared first, so NoVideoMenu can tell a failed click from a menu that
    // never came.
    LastUnreachable.clear();
    // A right click on the video window opens its popup.
    if (!ClickWindow(w.Video, TButton::Right))
        return nullptr;
    return w.Player.WaitForPopupMenu();
}

// Why the video popup did not show: the window could not be reached, or the menu did not come.
std::string NoVideoMenu()
{
    // An empty LastUnreachable means the click landed, so the failure is the menu that did not
    // show.
    return LastUnreachable.empty() ? "the video popup does not show"
                                   : "the video window cannot be reached: " + LastUnreachable;
}

std::string ChooseVideoRow(const TWalk& w, const std::vector<int>& path)
{
    const HWND menu = VideoMenu(w);
    if (!menu)
        return NoVideoMenu();
    // Every video-popup row goes through here, so it opens a new popup each time.
    return Expect(w.ChooseMenuRow(menu, path), "the row was not chosen");
}

// In full screen the seek strip and the transport stand over the picture's panel by design.
void ShotInFullScreen(TWalk& w, const std::string& name)
{
    // The allowed overlap between the two kinds of control lasts only for this one shot. It is
    // removed again, so later shots still report overlaps.
    w.OverlapsAllowed.push_back({nullptr, nullptr, "TPvlWinControl", "TPvlWinControl"});
    w.Shot(name);
    w.OverlapsAllowed.pop_back();
}

bool CoversMonitor(HWND wnd)
{
    RECT r{};
    GetWindowRect(wnd, &r);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoA(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), &info);
    // The window counts as full screen only if its rectangle equals the whole monitor's exactly. A
    // maximised window that leaves the task bar uncovered does not count.
    return EqualRect(&r, &info.rcMonitor) != 0;
}

bool FullScreenBecomes(HWND video, bool full)
{
    // Waits up to 5 s for the window to reach the wanted state, in either direction.
    return PumpUntil([&] { return CoversMonitor(video) == full; }, 5000);
}

// The video window's caption buttons: the strip that shows over its top right when the mouse
// moves over the picture; its three buttons left to right (minimise, maximise, close).
std::vector<HWND> CaptionButtons(const TWalk& w)
{
    RECT r{};
    GetClientRect(w.Video, &r);
    // Two moves are made, so the window sees the pointer move over the picture, not just arrive
    // there.
    MouseMoveTo(ScreenPoint(w.Video, r.right / 2, r.bottom / 2));
    MouseMoveTo(ScreenPoint(w.Video, r.right / 2 + 20, r.bottom / 2 + 10));
    HWND strip = nullptr;
    PumpUntil(
        [&] {
            for (const HWND wnd : w.Player.Windows())
                if (IsWindowVisible(wnd) && WindowClass(wnd) == "TPvlForm" && wnd != w.Video && wnd != w.Main) {
                    RECT s{};
                    GetWindowRect(wnd, &s);
                    // The size test, at most 24 high and 80 wide, keeps larger forms such as
                    // dialogs out. If several match, the last one found is kept.
                    if (s.bottom - s.top <= 24 && s.right - s.left <= 80)
                        strip = wnd;
                }
            return strip != nullptr;
        },
        20000);
    if (!strip)
        return {};
    // Every child of the strip is taken as a button and sorted left to right. Callers then expect
    // exactly three.
    std::vector<HWND> buttons = Children(strip, [](HWND) { return true; });
    return LeftToRight(std::move(buttons));
}

}  // namespace

// The audio stream switched back and forth from the video popup, as often as a person might
// while comparing the languages: each switch reaches the device. It does not run yet: after
// the first switch the other stream's tone reaches the device for about a second, then no
// sound comes at all, so the later switches cannot be heard (the walk's single switch passes
// or fails by whether that second is long enough for its check).
TEST_F(PlayerWalk, AudioTracksSwitchEveryTime)
{
    // The clip has two audio streams, one playing a 440 Hz tone and one an 880 Hz tone.
    const std::string clip = Install.Media("two_audio_10min.avi", "walk tracks.avi");
    TSoundOutputDouble sound(Install.Folder() + "sound.log");
    sound.Use();
    ASSERT_NO_FATAL_FAILURE(StartWith({clip}));
    // A tone matches within 5% of its frequency. For example, 440 accepts 418 to 462 Hz, and 880
    // accepts 836 to 924 Hz.
    const auto playsAt = [&](int hz) { return std::abs(sound.Hertz() - hz) <= hz / 20; };
    int playing = 0;
    // The assignment inside the predicate records which tone matched. 440 is tried first, and the
    // last value assigned is the one that held.
    ASSERT_TRUE(sound.SoundBecomes([&] { return playsAt(playing = 440) || playsAt(playing = 880); }))
        << "the device plays " << sound.Hertz() << " Hz, neither stream's tone";
    // The first row is the stream that plays at the start (the splitter's streams may come in
    // either order): the second row, then the first, and so on.
    const int first = playing, second = first == 440 ? 880 : 440;
    for (int round = 0; round < 6; ++round) {
        // Even rounds choose row 1 and odd rounds row 0. Over six rounds the rows go 1, 0, 1, 0,
        // 1, 0, and row 0 is expected to give the starting tone.
        const size_t choice = round % 2 == 0 ? 1 : 0;
        const int expected = choice == 0 ? first : second;
        const HWND menu = VideoMenu(Walk);
        ASSERT_NE(menu, nullptr) << "round " << round << ": the video popup does not show";
        const std::vector<RECT> rows = MenuRows(menu);
        // The popup must have a row at index 5 for Audio Tracks. A clip seen with a single stream
        // would fail here.
        ASSERT_GT(rows.size(), static_cast<size_t>(kAudioRow)) << "round " << round;
        // A click at the row's centre opens its submenu of streams.
        MouseClickAt(POINT{(rows[kAudioRow].left + rows[kAudioRow].right) / 2, (rows[kAudioRow].top + rows[kAudioRow].bottom) / 2});
        const HWND tracks = Player.WaitForSubmenu(menu);
        ASSERT_NE(tracks, nullptr) << "round " << round << ": no submenu of streams";
        const std::vector<RECT> streams = MenuRows(tracks);
        ASSERT_EQ(streams.size(), 2u) << "round " << round;
        const RECT row = streams[choice];
        MouseClickAt(POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2});
        // The whole popup must close after the choice. Otherwise the next round would open a menu
        // over a menu.
        ASSERT_TRUE(PumpUntil([&] { return Player.ShownMenus() == 0; }, 20000)) << "round " << round << ": the popup stays";
        // EXPECT lets every round run and report. The message includes the frequency history.
        EXPECT_TRUE(sound.SoundBecomes([&] { return playsAt(expected); }))
            << "round " << round << ": row " << choice << " chosen, the device plays " << sound.Hertz() << " Hz, not "
            << expected << " Hz (so far: " << sound.HertzHistory() << ")";
    }
}

TEST_F(PlayerWalk, VideoWindowAndItsMenu)
{
    // Alpha has the two audio streams that the Audio Tracks row switches between.
    const std::string alpha = Install.Media("two_audio_10min.avi", "walk video one.avi");
    const std::string beta = Install.Media("clip_10min.avi", "walk video two.avi");
    TSoundOutputDouble sound(Install.Folder() + "sound.log");
    sound.Use();
    // Subtitles beside the first clip: the player puts the subtitle filter (its double) in.
    sound.RegisterSubtitleFilter();
    // The .srt file shares alpha's name, and its one cue lasts from 1 s to 9 min, so a subtitle is
    // showing while the rows run.
    WriteAll(ChangeFileExt(alpha, ".srt"), "1\r\n00:00:01,000 --> 00:09:00,000\r\nWalk subtitle\r\n");
    ASSERT_NO_FATAL_FAILURE(StartWith({alpha, beta}));
    Walk.Shot("video-playing");

    const std::vector<TWalkRow> rows = {
        {"video window", "picture (VideoFrameDblClick)", "double click", "full screen",
         [](TWalk& w) {
             // The count of 2 makes this a double click.
             ClickWindow(w.Video, TButton::Left, 2);
             const std::string outcome = Expect(FullScreenBecomes(w.Video, true), "it is not full screen");
             ShotInFullScreen(w, "video-full-screen");
             return outcome;
         }},
        {"video window", "Shape2 (full-screen seek strip)", "the mouse to the top, a click at three quarters", "the clip jumps",
         [](TWalk& w) {
             RECT r{};
             GetClientRect(w.Video, &r);
             // The pointer moves first to the upper middle and then to near the top right, a move
             // over the strip's band.
             MouseMoveTo(ScreenPoint(w.Video, r.right / 2, 40));
             MouseMoveTo(ScreenPoint(w.Video, r.right - 60, 12));
             // The strip, 25 high along the whole top, shows for the move; its seek frame is 188
             // wide at the right. The click comes while it shows (it hides after 3 s at rest),
             // the picture of it after.
             const TRect screen = ClientOnScreen(w.Video);
             // Up to 20 s is allowed for the strip to show. The click must come while it shows.
             if (!PumpUntil([&] { const HWND strip = FullScreenStrip(w.Video, screen); return strip && IsWindowVisible(strip); },
                            20000))
                 return std::string("the strip does not show");
             const int before = w.TimeSeconds();
             // The x is right − 8 − 47. With the 188-wide frame ending 8 px from the edge, that is
             // three quarters along it. For example, with a width of 1920, the click lands at x =
             // 1865.
             MouseClickAt(ScreenPoint(w.Video, r.right - 8 - 188 / 4, 12));
             ShotInFullScreen(w, "video-seek-strip");
             // Only a forward jump of at least 4 s is required, not a particular place.
             return Expect(PumpUntil([&] { return w.TimeSeconds() >= before + 4; }, 20000),
                           "the time went from " + std::to_string(before) + " to " + std::to_string(w.TimeSeconds()));
         }},
        {"video window", "picture (VideoFrameDblClick)", "double click in full screen", "back to the window",
         [](TWalk& w) {
             ClickWindow(w.Video, TButton::Left, 2);
             return Expect(FullScreenBecomes(w.Video, false), "it stays full screen");
         }},
        {"video window", "key Alt+Enter", "press", "full screen",
         [](TWalk& w) {
             BringToFront(w.Video);
             // VK_MENU is the Alt key held with Enter.
             PressKey(VK_RETURN, {VK_MENU});
             return Expect(FullScreenBecomes(w.Video, true), "it is not full screen");
         }},
        {"video window", "key Esc", "press in full screen", "back to the window",
         [](TWalk& w) {
             PressKey(VK_ESCAPE);
             return Expect(FullScreenBecomes(w.Video, false), "it stays full screen");
         }},
        {"video popup", "PlayPause1 \"Play/Pause\"", "right click, the row", "pauses",
         [](TWalk& w) {
             const HWND menu = VideoMenu(w);
             if (!menu)
                 return NoVideoMenu();
             // The screenshot is taken while the popup is open.
             w.Shot("video-popup");
             const std::string o = Expect(w.ChooseMenuRow(menu, {kPlayPauseRow}), "the row was not chosen");
             return o +
                    Expect(w.TimeStands(), "the time goes on");
         }},
        {"video popup", "PlayPause1 \"Play/Pause\"", "again", "plays on",
         [](TWalk& w) { std::string o = ChooseVideoRow(w, {kPlayPauseRow});
             return o + Expect(w.TimeMoves(), "the time stands"); }},
        {"video popup", "Next1 \"Next\"", "the row", "the next clip plays",
         [&](TWalk& w) { std::string o = ChooseVideoRow(w, {kNextRow});
             return o + Expect(w.Plays(beta), "the second clip does not play"); }},
        {"video popup", "Previous1 \"Previous\"", "the row", "the previous clip plays",
         [&](TWalk& w) { std::string o = ChooseVideoRow(w, {kPreviousRow});
             return o + Expect(w.Plays(alpha), "the first clip does not play"); }},
        {"video popup", "AudioTracks1 \"Audio Tracks\"", "the second stream",
         "the popup lists both streams; the choice closes it; the device then plays the other stream (the clip's streams are "
         "tones of 440 Hz and 880 Hz)",
         [&](TWalk& w) {
             const auto playsAt = [&](int hz) { return std::abs(sound.Hertz() - hz) <= hz / 20; };
             int playing = 0;
             // The starting tone is found first, so "the other" tone is known whichever stream
             // plays at the start.
             if (!sound.SoundBecomes([&] { return playsAt(playing = 440) || playsAt(playing = 880); }))
                 return "the device plays " + std::to_string(sound.Hertz()) + " Hz before the choice, neither stream's tone";
             const int other = playing == 440 ? 880 : 440;
             const HWND menu = VideoMenu(w);
             if (!menu)
                 return NoVideoMenu();
             const std::vector<RECT> rows = MenuRows(menu);
             // A popup too short to have an Audio Tracks row fails before any click.
             if (rows.size() <= kAudioRow)
                 return std::string("the popup is short");
             MouseClickAt(POINT{(rows[kAudioRow].left + rows[kAudioRow].right) / 2, (rows[kAudioRow].top + rows[kAudioRow].bottom) / 2});
             const HWND tracks = w.Player.WaitForSubmenu(menu);
             if (!tracks)
                 return std::string("no submenu of streams");
             w.Shot("video-audio-tracks");
             const size_t count = MenuRows(tracks).size();
             // The submenu must list exactly two streams, one for each of the clip's tracks.
             std::string outcome = Expect(count == 2, "it lists " + std::to_string(count) + " streams");
             const std::vector<RECT> streams = MenuRows(tracks);
             if (streams.size() >= 2)
                 MouseClickAt(POINT{(streams[1].left + streams[1].right) / 2, (streams[1].top + streams[1].bottom) / 2});
             outcome += Expect(PumpUntil([&] { return w.Player.ShownMenus() == 0; }, 5000), "the popup stays");
             // The message includes the frequency history, which shows whether the switch was
             // heard at all.
             return outcome + Expect(sound.SoundBecomes([&] { return playsAt(other); }),
                                     "the device plays " + std::to_string(sound.Hertz()) + " Hz, not the other stream's " +
                                         std::to_string(other) + " Hz (so far: " + sound.HertzHistory() + ")");
         }},
        {"video popup", "Subtitles1 \"Subtitles\"", "\"Hide Subtitles.\"", "the subtitle filter (a double) is told to hide them",
         [&](TWalk& w) {
             // {kSubtitlesRow, 1} is the second row of the Subtitles submenu.
             const std::string o = ChooseVideoRow(w, {kSubtitlesRow, 1});
             // The filter double must record a hide of 1 within 3 s.
             return o + Expect(PumpUntil([&] { return sound.Hide() == 1; }, 3000),
                               "the filter's hide is " + std::to_string(sound.Hide()));
         }},
        {"video popup", "Chapters1 \"Chapters\"", "a chapter", "the clip jumps to it", nullptr,
         "no media with chapters that this platform's splitters offer as streams can be made here"},
        {"video popup", "Bookmarks1 \"Bookmarks\"", "a bookmark made with AddBkmark_Btn, chosen", "the clip jumps back to it",
         [](TWalk& w) {
             const std::vector<HWND> buttons = TransportButtons(w.Main);
             if (buttons.size() <= kBookmark)
                 return std::string("no bookmark button");
             // The walk waits until at least 2 s in, so the bookmark is not at the clip's start.
             PumpUntil([&] { return w.TimeSeconds() >= 2; }, 5000);
             const int marked = w.TimeSeconds();
             ClickWindow(buttons[kBookmark]);
             // About 3 s of playing after the mark, so a jump back shows as a drop in the time.
             PumpUntil([&] { return w.TimeSeconds() >= marked + 3; }, 8000);
             // {kBookmarksRow, 0} is the first bookmark in the Bookmarks submenu.
             const std::string o = ChooseVideoRow(w, {kBookmarksRow, 0});
             return o +
                    Expect(PumpUntil([&] { return w.TimeSeconds() <= marked + 1; }, 5000),
                           "marked at " + std::to_string(marked) + " s, now " + std::to_string(w.TimeSeconds()) + " s");
         }},
        {"video popup", "Fullscreen1 \"FullScreen\"", "the row, then Esc", "full screen, then back",
         [](TWalk& w) {
             std::string outcome = ChooseVideoRow(w, {kFullScreenRow});
             outcome += Expect(FullScreenBecomes(w.Video, true), "not full screen");
             // Esc needs the video window in front to reach it.
             BringToFront(w.Video);
             PressKey(VK_ESCAPE);
             return outcome + Expect(FullScreenBecomes(w.Video, false), "Esc did not leave it");
         }},
        {"video popup", "StayOnTop1 \"Stay On Top\"", "the row, twice", "the window stays on top, then no more",
         [](TWalk& w) {
             // Stay On Top is read from the window's extended style.
             const auto topmost = [&] { return (GetWindowLongA(w.Video, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
             std::string outcome = ChooseVideoRow(w, {kOnTopRow});
             outcome += Expect(PumpUntil(topmost, 3000), "not on top");
             // The same row chosen a second time must clear the style again.
             outcome += ChooseVideoRow(w, {kOnTopRow});
             return outcome + Expect(PumpUntil([&] { return !topmost(); }, 3000), "still on top");
         }},
        {"video popup", "Settings2 \"Settings\"", "the row, then Cancel", "the settings dialog shows and goes",
         [](TWalk& w) {
             std::string outcome = ChooseVideoRow(w, {kVideoSettingsRow});
             const HWND dialog = w.WaitWindow("TPvlForm", "Settings");
             if (!dialog)
                 return outcome + "the settings do not show";
             outcome += Expect(TWalk::PressButton(dialog, "Cancel"), "no Cancel");
             return outcome + Expect(PumpUntil([&] { return !IsWindowVisible(dialog); }, 5000), "it stays");
         }},
        {"video popup", "ViewSnapshotBrowser1 \"View / Snapshot Browser\"", "the row", "the snapshot window shows",
         [](TWalk& w) {
             std::string outcome = ChooseVideoRow(w, {kViewRow, 0});
             const HWND snapshots = w.WaitWindow("TPvlForm", "Snapshot's", 5000);
             if (snapshots)
                 ClickCloseBox(snapshots);
             return outcome + Expect(snapshots != nullptr, "it does not show");
         }},
        {"video window", "picture", "dragged with the left button", "the window moves",
         [](TWalk& w) {
             RECT before{}, r{};
             GetWindowRect(w.Video, &before);
             GetClientRect(w.Video, &r);
             const POINT from = ScreenPoint(w.Video, r.right / 3, r.bottom / 3);
             // The drag moves the pointer by 60 px across and 40 px down from a third of the way
             // into the picture.
             MouseDrag(from, POINT{from.x + 60, from.y + 40});
             RECT after{};
             // Only the left edge is compared. Any horizontal move counts.
             return Expect(PumpUntil([&] { GetWindowRect(w.Video, &after); return after.left != before.left; }, 3000),
                           "the window stays where it was");
         }},
        {"caption buttons", "Image2 (maximise)", "click, then again", "the window is maximised, then restored",
         [](TWalk& w) {
             std::vector<HWND> buttons = CaptionButtons(w);
             if (buttons.size() != 3)
                 return std::string("the caption buttons do not show");
             w.Shot("video-caption-buttons");
             // The buttons hide after a rest, which a busy machine's picture can outlast: the
             // pointer moves again to show them for the click.
             buttons = CaptionButtons(w);
             RECT before{};
             if (buttons.size() != 3 || !GetWindowRect(buttons[1], &before) || !ClickWindow(buttons[1]))
                 return "the maximise button cannot be reached: " + LastUnreachable;
             std::string outcome = Expect(PumpUntil([&] { return IsZoomed(w.Video) != 0; }, 20000), "not maximised");
             // The buttons follow the window to its new corner after it has grown.
             RECT now{};
             PumpUntil(
                 [&] {
                     buttons = CaptionButtons(w);
                     // The buttons are only trusted after they have moved away from their old
                     // rectangle. A click on the old place would miss the grown window.
                     return buttons.size() == 3 && GetWindowRect(buttons[1], &now) && !EqualRect(&now, &before);
                 },
                 20000);
             // The same middle button now restores the window.
             if (buttons.size() != 3 || !ClickWindow(buttons[1]))
                 return outcome + "the restore button cannot be reached: " + LastUnreachable;
             return outcome + Expect(PumpUntil([&] { return !IsZoomed(w.Video); }, 20000), "not restored");
         }},
        {"caption buttons", "Image1 (minimise)", "click; a second start restores", "the windows hide and come back",
         [](TWalk& w) {
             const std::vector<HWND> buttons = CaptionButtons(w);
             if (buttons.size() != 3)
                 return std::string("the caption buttons do not show");
             if (!ClickWindow(buttons[0]))
                 return "the minimise button cannot be reached: " + LastUnreachable;
             // Either minimised or hidden counts as gone.
             std::string outcome = Expect(PumpUntil([&] { return IsIconic(w.Video) || !IsWindowVisible(w.Video); }, 20000),
                                          "not minimised");
             TPlayerProcess second;
             second.Start();
             second.WaitExit(10000);
             outcome += Expect(PumpUntil([&] { return IsWindowVisible(w.Main) && !IsIconic(w.Main); }, 20000),
                               "a second start did not bring the player back");
             // The video window comes back from its task-bar button, which this desktop has not.
             if (IsIconic(w.Video))
                 ShowWindow(w.Video, SW_RESTORE);
             // Waits for the video window to be back, so the next row's popup can reach it.
             PumpUntil([&] { return !IsIconic(w.Video) && IsWindowVisible(w.Video); }, 5000);
             return outcome;
         }},
        {"video popup", "Stop1 \"Stop\"", "the row", "stops at the start",
         [](TWalk& w) {
             const std::string o = ChooseVideoRow(w, {kStopRow});
             return o +
                    Expect(PumpUntil([&] { return w.TimeSeconds() == 0; }, 20000) && w.TimeStands(), "it did not stop");
         }},
        {"caption buttons", "Image3 (close)", "click", "the player ends",
         [](TWalk& w) {
             const std::vector<HWND> buttons = CaptionButtons(w);
             if (buttons.size() != 3)
                 return std::string("the caption buttons do not show");
             // The third button, from the left, is close.
             if (!ClickWindow(buttons[2]))
                 return "the close button cannot be reached: " + LastUnreachable;
             // WaitExit returning 0 is taken as the player ending within 30 s.
             return Expect(w.Player.WaitExit(30000) == 0, "the player did not end");
         }},
    };
    // The table is written under the name "video".
    RunWalk("video", Walk, rows);
}

namespace {

// The play list's popup rows: Remove, -, New playlist, -, Add to favorit, -, Add File(s),
// Add Directory, then, only while docked, -, Undock (docking and "Undock" have their own test,
// PlayerPlaylist.DocksIntoTheVideoWindowAndUndocksWhereItWas).
enum TPlaylistRow { kRemoveRow = 0, kNewRow = 2, kFavoritRow = 4, kAddFilesRow = 6, kAddDirRow = 7 };

HWND PlaylistList(const TWalk& w)
{
    const HWND playlist = w.Playlist();
    if (!playlist)
        return nullptr;
    const std::vector<HWND> lists = Children(playlist, [](HWND wnd) { return SameText(WindowClass(wnd), "SysListView32"); });
    // The first list view in the play-list window is taken as its list.
    return lists.empty() ? nullptr : lists.front();
}

POINT RowPoint(HWND list, int row)
{
    const RECT r = ListViewRowRect(list, row);
    // The point is 40 px into the row at its mid-height, and is used as a drag end.
    return ScreenPoint(list, r.left + 40, (r.top + r.bottom) / 2);
}

// A play-list row clicked where it shows; false when another window covers it there.
bool ClickRow(HWND list, int row, TButton button = TButton::Left, int count = 1)
{
    const RECT r = ListViewRowRect(list, row);
    // The click lands at the same spot as RowPoint. ClickWindowAt's result is false when the spot
    // is covered.
    return ClickWindowAt(list, r.left + 40, (r.top + r.bottom) / 2, button, count);
}

HWND PlaylistMenu(const TWalk& w, int row = 0)
{
    const HWND list = PlaylistList(w);
    // A left click selects the row first and the right click then opens the popup, so the popup's
    // rows act on that row.
    if (!list || !ClickRow(list, row) || !ClickRow(list, row, TButton::Right))
        return nullptr;
    return w.Player.WaitForPopupMenu();
}

std::string ChoosePlaylistRow(const TWalk& w, int menuRow, int listRow = 0)
{
    const HWND menu = PlaylistMenu(w, listRow);
    if (!menu)
        return "the play list's popup does not show";
    return Expect(w.ChooseMenuRow(menu, {menuRow}), "the row was not chosen");
}

bool RowsBecome(const TWalk& w, size_t count)
{
    // Waits up to 10 s for the list to hold exactly this many rows.
    return PumpUntil([&] { return w.PlaylistCaptions().size() == count; }, 10000);
}

std::string RowCount(const TWalk& w)
{
    return std::to_string(w.PlaylistCaptions().size()) + " rows";
}

// The play list's speed buttons beside its combo: New, Load, Save.
std::vector<HWND> ListButtons(const TWalk& w)
{
    const HWND playlist = w.Playlist();
    std::vector<HWND> buttons = Children(playlist, [](HWND wnd) {
        RECT r{};
        GetWindowRect(wnd, &r);
        // The list's buttons are the visible children 18 to 26 px wide and at most 26 high, which
        // leaves out the combo.
        return IsWindowVisible(wnd) && r.right - r.left <= 26 && r.bottom - r.top <= 26 && r.right - r.left >= 18 &&
               !SameText(WindowClass(wnd), "ComboBox");
    });
    // Sorted left to right, they are New, Load and Save.
    return LeftToRight(std::move(buttons));
}

}  // namespace

TEST_F(PlayerWalk, PlayListWindowAndTheAddDirectoryDialog)
{
    const std::string alpha = Install.Media("clip_10min.avi", "walk list one.avi");
    const std::string beta = Install.Media("clip_10min.avi", "walk list two.avi");
    const std::string gamma = Install.Media("clip_8s.avi", "walk list three.avi");
    // The folder holds two clips, and a subfolder holds one more. Add Directory without subfolders
    // therefore adds 2 rows (3 to 5), and with subfolders it adds 3 (5 to 8).
    const std::string folder = Install.Folder() + "walk folder";
    ForceDirectories(folder);
    CopyFileA(alpha.c_str(), (folder + "\\folder one.avi").c_str(), FALSE);
    CopyFileA(alpha.c_str(), (folder + "\\folder two.avi").c_str(), FALSE);
    ForceDirectories(folder + "\\deeper");
    CopyFileA(alpha.c_str(), (folder + "\\deeper\\folder three.avi").c_str(), FALSE);
    // The saved list is written by the Save row and read back by the Load row.
    const std::string saved = Install.Folder() + "walk saved.m3u";
    ASSERT_NO_FATAL_FAILURE(StartWith({alpha, beta}));
    {
        const std::vector<HWND> buttons = TransportButtons(Walk.Main);
        // The play-list button must exist. The list window is opened before the rows, and every
        // row expects it open.
        ASSERT_GT(buttons.size(), static_cast<size_t>(kPlaylist));
        ClickWindow(buttons[kPlaylist]);
        ASSERT_TRUE(PumpUntil([&] { return Walk.Playlist() && IsWindowVisible(Walk.Playlist()); }, 5000));
    }
    Walk.Shot("playlist-window");

    const std::vector<TWalkRow> rows = {
        {"play list", "ListView1", "double click on the second row", "that clip plays",
         [&](TWalk& w) {
             const HWND list = PlaylistList(w);
             if (!list)
                 return std::string("no list");
             // The second row is double clicked.
             if (!ClickRow(list, 1, TButton::Left, 2))
                 return "the second row cannot be reached: " + LastUnreachable;
             return Expect(w.Plays(beta), "the second clip does not play");
         }},
        {"play list", "PopupMenu20001 (ListView1)", "right click on a row", "the popup shows",
         [](TWalk& w) {
             const HWND menu = PlaylistMenu(w);
             if (!menu)
                 return std::string("the popup does not show");
             w.Shot("playlist-popup");
             // Esc must close the popup without choosing a row.
             PressKey(VK_ESCAPE);
             return Expect(PumpUntil([&] { return w.Player.ShownMenus() == 0; }, 5000), "Esc did not close it");
         }},
        {"play list", "PopupMenu20001 (ListView1)", "Shift+F10", "the popup shows",
         [](TWalk& w) {
             const HWND list = PlaylistList(w);
             if (!list)
                 return std::string("no list");
             // Clicking the first row gives the list the focus, so Shift+F10 reaches it.
             if (!ClickRow(list, 0))
                 return "the first row cannot be reached: " + LastUnreachable;
             PressKey(VK_F10, {VK_SHIFT});
             const HWND menu = w.Player.WaitForPopupMenu();
             // Esc is pressed only if a popup came, so no other window receives a stray Esc.
             if (menu)
                 PressKey(VK_ESCAPE);
             return Expect(menu != nullptr, "the popup does not show");
         }},
        {"play-list popup", "AddFiles1 \"Add File(s)\"", "the row, a file chosen", "the file joins the list",
         [&](TWalk& w) {
             std::string outcome = ChoosePlaylistRow(w, kAddFilesRow);
             outcome += Expect(w.AnswerFileDialog(gamma), "the file dialog was not answered");
             // Adding gamma takes the two rows to three.
             return outcome + Expect(RowsBecome(w, 3), RowCount(w));
         }},
        {"play-list popup", "AddDirectory1 \"Add Directory\"", "the row; a folder clicked, OK", "its files join the list",
         [&](TWalk& w) {
             std::string outcome = ChoosePlaylistRow(w, kAddDirRow);
             const HWND dialog = w.WaitWindow("TPvlForm", "Add Directory...");
             if (!dialog)
                 return outcome + "the dialog does not show";
             const HWND tree = TWalk::Child(dialog, "SysTreeView32");
             if (!tree)
                 return outcome + "no folder tree";
             // The tree opened down to the folder, which is then clicked as a person would.
             if (TreeSelectPath(tree, folder) <= 0)
                 return outcome + "the folder is not in the tree";
             // The item that now has the caret is the folder that was just selected.
             const auto selected = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
             // The tree lives in the player's process, so TVM_GETITEMRECT must point at memory
             // there.
             TRemoteMemory memory(tree, sizeof(RECT));
             RECT r{};
             // TVM_GETITEMRECT reads the item handle from the start of the RECT buffer, so the
             // handle is written there before the message.
             memory.Write(&selected, sizeof selected);
             // TRUE asks for the rectangle of the item's text only, so the click below lands on
             // the name.
             SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(memory.At()));
             memory.Read(&r, sizeof r);
             ClickWindowAt(tree, r.left + 8, (r.top + r.bottom) / 2);
             w.Shot("add-directory");
             outcome += Expect(TWalk::PressButton(dialog, "Ok"), "no Ok");
             // The folder's two clips take the list from three rows to five.
             return outcome + Expect(RowsBecome(w, 5), RowCount(w));
         }},
        {"add-directory dialog", "Button2 \"Cancel\"", "the dialog opened again, Cancel", "nothing joins the list",
         [](TWalk& w) {
             std::string outcome = ChoosePlaylistRow(w, kAddDirRow);
             const HWND dialog = w.WaitWindow("TPvlForm", "Add Directory...");
             if (!dialog)
                 return outcome + "the dialog does not show";
             const std::vector<std::string> before = w.PlaylistCaptions();
             outcome += Expect(TWalk::PressButton(dialog, "Cancel"), "no Cancel");
             outcome += Expect(PumpUntil([&] { return !IsWindowVisible(dialog); }, 5000), "it stays");
             // The dialog's answer is taken on the play list's thread before that answers again;
             // the folder chosen before is still chosen in it, so a Cancel taken as Ok adds rows.
             Ask(w.Playlist(), WM_NULL);
             const std::vector<std::string> after = w.PlaylistCaptions();
             // The row passes only if there were 5 rows before and the list is unchanged. Rows
             // added by a Cancel fail here.
             return outcome + Expect(before.size() == 5 && after == before,
                                     std::to_string(before.size()) + " rows before, " + RowCount(w) + " after");
         }},
        {"main window", "Shuffle_Btn", "click, then NextBtn through the list's five rows; click again",
         "every row plays once, not in the list's order (shuffled again, up to three times, when a draw kept it)",
         [](TWalk& w) {
             const std::vector<std::string> rows = w.PlaylistCaptions();
             if (rows.size() != 5)
                 return RowCount(w);
             // The row whose caption the video window's title shows (the longest that fits).
             const auto playing = [&] {
                 // The longest caption found in the title wins. This way a caption that is a
                 // substring of another, longer caption cannot be taken for it.
                 int found = -1;
                 for (const std::string& text : ChildTexts(w.Video))
                     for (size_t i = 0; i < rows.size(); ++i)
                         if (text.find(rows[i]) != std::string::npos && (found < 0 || rows[i].size() > rows[static_cast<size_t>(found)].size()))
                             found = static_cast<int>(i);
                 return found;
             };
             std::string outcome;
             // Up to three draws are tried. The loop ends early once a failure is recorded.
             for (int draw = 0; draw < 3 && outcome.empty(); ++draw) {
                 // The order starts with the row playing before Shuffle.
                 std::vector<int> order{playing()};
                 outcome += Click(w.Main, kShuffle);
                 while (outcome.empty() && order.size() < rows.size()) {
                     outcome += Click(w.Main, kNext);
                     int now = -1;
                     // Each Next must bring a row different from the last one within 10 s.
                     if (!PumpUntil([&] { now = playing(); return now >= 0 && now != order.back(); }, 10000))
                         outcome += "after " + std::to_string(order.size()) + " rows NextBtn played no other row";
                     // On failure, -1 is stored. The check below fails on it as well, but the
                     // failure text is already set.
                     order.push_back(now);
                 }
                 // Shuffle is switched off again before the checks, so later rows play in the
                 // list's order.
                 outcome += Click(w.Main, kShuffle);
                 std::vector<int> sorted = order;
                 std::sort(sorted.begin(), sorted.end());
                 // After sorting, a repeated row sits next to its twin. front() >= 0 rules out a
                 // failed lookup.
                 outcome += Expect(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() && sorted.front() >= 0,
                                   "a row played twice");
                 // The list's order, from the playing row on and round again from the top.
                 bool listOrder = true;
                 for (size_t i = 1; i < order.size(); ++i)
                     listOrder = listOrder && order[i] == (order[i - 1] + 1) % static_cast<int>(rows.size());
                 // A draw with no failure and not in list order passes at once.
                 if (outcome.empty() && !listOrder)
                     return std::string();
                 if (outcome.empty() && draw == 2)
                     outcome = "three draws played the rows in the list's order";
             }
             return outcome;
         }},
        {"add-directory dialog", "CheckBox1 \"Include subdirectories\"", "the same folder (still chosen), the box ticked, Ok",
         "its files and its subfolder's join the list",
         [](TWalk& w) {
             std::string outcome = ChoosePlaylistRow(w, kAddDirRow);
             const HWND dialog = w.WaitWindow("TPvlForm", "Add Directory...");
             if (!dialog)
                 return outcome + "the dialog does not show";
             // The box is ticked by a click. The folder chosen earlier is still selected in the
             // tree.
             const HWND box = TWalk::Child(dialog, "Button", "Include subdirectories");
             if (!box || !ClickWindow(box))
                 return outcome + "no box";
             outcome += Expect(TWalk::PressButton(dialog, "Ok"), "no Ok");
             // The three clips from the folder and its subfolder take the list from five rows to
             // eight.
             const bool joined = RowsBecome(w, 8);
             const std::vector<std::string> rows = w.PlaylistCaptions();
             return outcome + Expect(joined && std::find_if(rows.begin(), rows.end(), [](const std::string& r) {
                                                   return r.find("folder three") != std::string::npos;
                                               }) != rows.end(),
                                     RowCount(w));
         }},
        {"play-list popup", "Remove1 \"Remove\"", "the row on the last row", "the row goes",
         [](TWalk& w) { std::string o = ChoosePlaylistRow(w, kRemoveRow, 7);
             // Removing the last row takes eight rows to seven.
             return o + Expect(RowsBecome(w, 7), RowCount(w)); }},
        {"play-list popup", "AddToFavorit1 \"Add to favorit\"", "the row, on the first row", "the selected row joins the favourites",
         [&](TWalk& w) {
             // The row is added to the favourites on the first row. The favourites file must then
             // name "walk list one".
             const std::string o = ChoosePlaylistRow(w, kFavoritRow);
             return o +
                    Expect(FileHolds(Install.DataFile("favorits.pls"), "walk list one"), "favorits.pls does not hold the list");
         }},
        {"play list", "ListView1", "the first row dragged onto the third", "it moves before the third",
         [](TWalk& w) {
             const HWND list = PlaylistList(w);
             if (!list)
                 return std::string("no list");
             const std::vector<std::string> before = w.PlaylistCaptions();
             if (before.size() < 3)
                 return "the list has " + std::to_string(before.size()) + " rows";
             // The drag goes from the first row to the third. The moved row must then be second,
             // in front of the row it was dropped on.
             MouseDrag(RowPoint(list, 0), RowPoint(list, 2));
             return Expect(PumpUntil([&] { const auto now = w.PlaylistCaptions(); return now.size() > 1 && now[1] == before[0]; }, 5000),
                           "the first row did not move");
         }},
        {"play list", "SavePlaylistBtn", "click, a name typed", "the list is written",
         [&](TWalk& w) {
             const std::vector<HWND> buttons = ListButtons(w);
             if (buttons.size() != 3)
                 return "the list has " + std::to_string(buttons.size()) + " buttons";
             // The third button is Save.
             ClickWindow(buttons[2]);
             std::string o = Expect(w.AnswerFileDialog(saved), "the save dialog was not answered");
             // On failure, the visible windows are listed to show what took the dialog's place.
             if (!o.empty())
                 for (const HWND wnd : w.Player.Windows())
                     if (IsWindowVisible(wnd))
                         o += " [" + WindowClass(wnd) + ": " + WindowText(wnd) + "]";
             return o +
                    Expect(FileHolds(saved, "walk list three"), "the file does not hold the list");
         }},
        {"play list", "NewPlaylistBtn", "click", "the list is empty",
         [](TWalk& w) {
             const std::vector<HWND> buttons = ListButtons(w);
             if (buttons.size() != 3)
                 return std::string("no buttons");
             ClickWindow(buttons[0]);
             // New must empty the list without asking.
             return Expect(RowsBecome(w, 0), RowCount(w));
         }},
        {"play list", "LoadPlaylistBtn", "click, the saved list chosen", "its rows come back",
         [&](TWalk& w) {
             const std::vector<HWND> buttons = ListButtons(w);
             if (buttons.size() != 3)
                 return std::string("no buttons");
             ClickWindow(buttons[1]);
             std::string o = Expect(w.AnswerFileDialog(saved), "the open dialog was not answered");
             // The seven saved rows come back.
             return o + Expect(RowsBecome(w, 7), RowCount(w));
         }},
        {"play-list popup", "Newplaylist1 \"New playlist\"", "the row", "the list is empty",
         [](TWalk& w) {
             std::string outcome = ChoosePlaylistRow(w, kNewRow);
             // A list that was changed since it was loaded asks first; this one was not.
             return outcome + Expect(RowsBecome(w, 0), RowCount(w));
         }},
        {"play list", "Playlist_ComboBox", "\"Favorites\" chosen from its list", "the favourites load (the one row added to them)",
         [](TWalk& w) {
             const HWND combo = TWalk::Child(w.Playlist(), "ComboBox");
             if (!combo)
                 return std::string("no combo");
             // A non-empty result from DropList is its failure text.
             if (std::string dropped = DropList(combo); !dropped.empty())
                 return "the combo: " + dropped;
             w.Shot("playlist-combo");
             // "Favorites" by its place in the drop-down list.
             const std::vector<std::string> items = ComboTexts(combo);
             const auto at = std::find(items.begin(), items.end(), "Favorites");
             if (at == items.end())
                 return std::string("the list has no \"Favorites\"");
             // "Favorites" is reached by its position: Home, then one Down for each item before
             // it, then Enter.
             PressKey(VK_HOME);
             for (auto i = items.begin(); i != at; ++i)
                 PressKey(VK_DOWN);
             PressKey(VK_RETURN);
             // The drop-down must close after Enter.
             if (!ListDropsDown(combo, false))
                 return std::string("its list stays down");
             // The favourites hold one row, the clip added to them earlier.
             return Expect(RowsBecome(w, 1) && w.PlaylistCaptions()[0].find("walk list one") != std::string::npos,
                           RowCount(w));
         }},
        {"video popup", "Exit1 \"Exit\"", "the favourite played (a double click on its row), then the row", "the player ends",
         [&](TWalk& w) {
             // The popup is the video window's, which shows while a video is open. What played
             // above may be gone: a clip that ended opens the next entry, and clearing the list
             // while that opens cancels it and hides the window.
             const HWND list = PlaylistList(w);
             // The favourite's row is double clicked, so a video window is open for the popup.
             if (!list || !ClickRow(list, 0, TButton::Left, 2))
                 return "the favourite's row cannot be reached: " + LastUnreachable;
             std::string o;
             // If the favourite does not play, the texts the video window shows are listed, and
             // the walk still tries Exit.
             if (!w.Plays(alpha)) {
                 o = "the favourite does not play; the video window shows:";
                 for (const std::string& text : ChildTexts(w.Video))
                     o += " \"" + text + "\"";
             }
             // kExitRow is the popup's last row.
             o += ChooseVideoRow(w, {kExitRow});
             return o + Expect(w.Player.WaitExit(30000) == 0, "the player did not end"); }},
    };
    // The table is written under the name "playlist".
    RunWalk("playlist", Walk, rows);
}
