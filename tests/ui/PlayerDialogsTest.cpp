// The real program's information window and render-result window: the title box's double
// click edits the playing MP3's tags, and a file that does not open shows its page.
#include "tests/ui/PlayerHarness.h"
#include "tests/ui/RealInput.h"
#include "tests/ui/RemoteControls.h"
#include "tests/ui/ScreenCapture.h"

#include "ui/RenderResultCore.h"
#include "ui/SettingsModel.h"

#include "framework/SysUtils.h"
#include "playlist/ExtAviTag.h"
#include "playlist/id3v2.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WineGraph.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace pvltest;

namespace {

// The edits of a group box of the information window, in the order they were made.
std::vector<HWND> GroupEdits(HWND dialog, const std::string& caption)
{
    // Group boxes are Button-class windows whose text is their caption. Only the first group with
    // that caption is searched, and an empty vector means no group has it.
    const auto groups = Children(dialog, [&](HWND wnd) { return WindowClass(wnd) == "Button" && WindowText(wnd) == caption; });
    if (groups.empty())
        return {};
    // The edits are the group's children in the order Children returns them; callers rely on that
    // order, for example taking edits[1] as the title.
    return Children(groups.front(), [](HWND wnd) { return SameText(WindowClass(wnd), "Edit") && GetParent(wnd) != nullptr; });
}

std::string FrameText(const std::string& file, const char* id)
{
    Tid3v2tag tag;
    if (tag.LoadFromFile(file, 0) >= 0x100)
        return "<no tag>";
    std::string text;
    return tag.GetTextFrame(id, text) == 0 ? text : "<none>";
}

// The file's bytes after its ID3v2 tag.
std::vector<uint8_t> AudioOf(const std::string& file)
{
    const std::vector<uint8_t> bytes = ReadAll(file);
    Tid3v2tag tag;
    // With a tag loaded, the audio starts after TagSize plus the ten-byte tag header: TagSize 1000
    // starts it at byte 1010. Without a tag, the whole file counts as audio. The start is clamped
    // to the file size, so a tag claiming more than the file holds gives an empty vector.
    const size_t start = tag.LoadFromFile(file, 0) < 0x100 ? tag.TagSize + 10 : 0;
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(start, bytes.size())), bytes.end());
}

// The file's last write, read without opening the file.
FILETIME LastWrite(const std::string& file)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

// What SaveThenClose saw. ExitCode stays -1 when OK could not be pressed, because the player is
// then never closed.
struct TSaveOutcome {
    bool Written = false;      // the save changed the file
    bool ErrorShown = false;   // the player's error message showed
    int ExitCode = -1;
    std::string ErrorText;     // what the message said
};

// Presses OK on the information window and closes the player once its save has run, so the
// test reads the file only after the player has let it go: a handle of the test's, even a
// reader's, makes the save fail (this platform refuses to replace a file someone holds open).
// The wait looks at the last write time, which needs no handle; a save that has begun writing
// runs to its end without handling messages, so the close comes after it.
// `beforeClose` looks at the player once the save has run.
TSaveOutcome SaveThenClose(TPlayerProcess& player, HWND info, const std::string& file,
                           const std::function<void()>& beforeClose = {})
{
    TSaveOutcome outcome;
    // Read before OK, so any later change of the write time counts as the save's write.
    const FILETIME before = LastWrite(file);
    if (!TPlayerProcess::PressButton(info, "OK"))
        return outcome;
    HWND box = nullptr;
    // Polls for up to 20 s until the write time moves or an error box appears. WaitForWindow gets
    // 0 ms, so each poll only looks once.
    PumpUntil(
        [&] {
            const FILETIME now = LastWrite(file);
            outcome.Written = CompareFileTime(&before, &now) != 0;
            box = player.WaitForWindow("#32770", "Parvolux", 0);
            return outcome.Written || box != nullptr;
        },
        20000);
    outcome.ErrorShown = box != nullptr;
    if (box) {
        // Joins every child text of the box, each followed by a space, for the failure messages.
        for (const std::string& text : ChildTexts(box))
            outcome.ErrorText += text + " ";
        TPlayerProcess::PressButton(box, "OK");
    }
    // Runs after the save but before Close, while the player's windows still exist.
    if (beforeClose)
        beforeClose();
    // Only this path sets the exit code; the early return above leaves it at -1.
    outcome.ExitCode = player.Close();
    return outcome;
}

// The system draws a dialog's caption buttons with its symbol font; where that font is missing
// a letter stands in the close button instead of the cross. A cross is the same mirrored.
bool CloseButtonShowsACross(HWND dialog)
{
    TITLEBARINFO bar{};
    bar.cbSize = sizeof bar;
    if (!GetTitleBarInfo(dialog, &bar))
        return false;
    const RECT& title = bar.rcTitleBar;
    // The title bar's height gives the side of a square taken at its right end.
    const int size = title.bottom - title.top;
    const TRect square{title.right - size, title.top, title.right, title.bottom};
    const std::vector<uint32_t> pixels = CaptureScreen(square);
    const auto dark = [&](int x, int y) {
        // The capture is read as rows of size pixels, red in bits 16 to 23. A pixel is dark when
        // its channel mean is under 40: (30,30,30) is dark, (60,20,20) is not.
        const uint32_t c = pixels[static_cast<size_t>(y * size + x)];
        return ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3 < 40;
    };
    // Starting left at size and right at -1 lets the first dark pixel set both; they end as the
    // outermost dark columns.
    int left = size, right = -1, marks = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (dark(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                ++marks;
            }
    // Fewer than four dark pixels is taken as no symbol drawn at all.
    if (marks < 4)
        return false;
    // Each dark pixel is checked against its mirror across the middle of the dark span: x maps to
    // left+right-x, so with left 3 and right 9, column 4 pairs with column 8.
    int unmatched = 0;
    for (int y = 0; y < size; ++y)
        for (int x = left; x <= right; ++x)
            if (dark(x, y) && !dark(left + right - x, y))
                ++unmatched;
    // At most a tenth of the marks may lack a mirror: 50 marks allow 5 unmatched.
    return unmatched * 10 <= marks;
}

// Each test gets a fresh install set to the plain video renderer. A fatal failure in that setup
// skips the test body.
class PlayerDialogs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Install.ChoosePlainVideoRenderer()); }
    TPlayerInstall Install;
};
}  // namespace

TEST_F(PlayerDialogs, TitleBoxDoubleClickEditsThePlayingMp3)
{
    const std::string song = Install.Media("tone.mp3", "song.mp3");
    // The audio after the tag is kept, so later compares show that only the tag changed.
    const std::vector<uint8_t> audio = AudioOf(song);
    TPlayerProcess player;
    // The path is quoted so the player takes it as one argument, even with spaces in it.
    player.Start("\"" + song + "\"");
    const HWND main = player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(EntryPlays(player, 0)) << "the file plays";
    const HWND title = TitleBox(main);
    ASSERT_NE(title, nullptr);

    // Cancel leaves the file alone.
    ASSERT_TRUE(ClickWindowAt(title, 5, 5, TButton::Left, 2));
    HWND info = player.WaitForWindow("TPvlForm", "InfoForm", 10000);
    DWORD_PTR answer = 0;
    // When no window came, a WM_NULL sent with a 30 s timeout tells a hung player from one that
    // showed nothing. The result only adds to the failure message.
    const bool answers = info || SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer) != 0;
    ASSERT_NE(info, nullptr) << "the information window opens" << (answers ? "" : "; the player does not answer");
    ASSERT_TRUE(TPlayerProcess::PressButton(info, "Cancel"));
    // The file is compared only after the window has hidden, so Cancel has finished.
    ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(info); }, 5000));
    EXPECT_EQ(AudioOf(song), audio);

    ASSERT_TRUE(ClickWindowAt(title, 5, 5, TButton::Left, 2));
    info = player.WaitForWindow("TPvlForm", "InfoForm", 10000);
    ASSERT_NE(info, nullptr);
    const std::vector<HWND> edits = GroupEdits(info, "ID3v2");
    ASSERT_GE(edits.size(), 2u) << "the ID3v2 group's edits";
    ASSERT_TRUE(TypeInto(edits[1], "Edited title"));  // "Title"
    SaveScreenshot("player_info_id3.jpg");
    // The play list's row takes the new title, and the list the player keeps at its end too.
    const HWND rows = PlaylistRows(player);
    ASSERT_NE(rows, nullptr);
    std::vector<TRemoteRow> shown;
    // After the save, waits up to 5 s for the single row's caption to read the new title; the last
    // rows seen go into the failure message.
    const TSaveOutcome saved = SaveThenClose(player, info, song, [&] {
        EXPECT_TRUE(PumpUntil(
            [&] {
                shown = ListViewRows(rows);
                return shown.size() == 1 && shown[0].Caption == "Edited title";
            },
            5000))
            << "the row reads \"" << (shown.empty() ? std::string() : shown[0].Caption) << "\"";
    });
    EXPECT_FALSE(saved.ErrorShown) << "the error message";
    EXPECT_TRUE(saved.Written);
    EXPECT_EQ(saved.ExitCode, 0);
    // TIT2 is the ID3v2 title frame, the one edited through edits[1].
    EXPECT_EQ(FrameText(song, "TIT2"), "Edited title");
    EXPECT_EQ(AudioOf(song), audio) << "the audio is untouched";
    // LastPlayed.pls is read after the player has exited. Its first entry's title line must carry
    // the new title, ending in CRLF.
    const std::vector<uint8_t> kept = ReadAll(Install.DataFile("LastPlayed.pls"));
    EXPECT_NE(std::string(kept.begin(), kept.end()).find("Title1=Edited title\r\n"), std::string::npos)
        << std::string(kept.begin(), kept.end());
}

TEST_F(PlayerDialogs, MissingFileShowsTheFileNotFoundPage)
{
    // The file is never created, so the player gets a path that does not exist.
    const std::string missing = Install.Folder() + "gone.mp3";
    TPlayerProcess player;
    player.Start("\"" + missing + "\"");
    // The command line's file opens before the main window shows.
    const HWND page = player.WaitForWindow("TPvlForm", "Error...", 20000);
    ASSERT_NE(page, nullptr) << "the render-result window";
    // The memo must hold the fixed message, a CRLF, then the path exactly as it was passed.
    EXPECT_EQ(TPlayerProcess::VisibleMemoText(page), "File not found !!!\r\n" + missing);
    SaveScreenshot("player_render_result.jpg");
    // After Ok the main window must come up and the player must exit with 0.
    ASSERT_TRUE(TPlayerProcess::PressButton(page, "Ok"));
    ASSERT_NE(player.WaitForMainWindow(), nullptr);
    EXPECT_EQ(player.Close(), 0);
}

TEST_F(PlayerDialogs, AFileOfRandomBytesShowsTheErrorPageOfItsCode)
{
    // Builds 20000 bytes from a fixed seed, so every run writes the same file. Each byte is the
    // top byte of the 32-bit state, which wraps on overflow.
    std::vector<uint8_t> noise(20000);
    uint32_t seed = 12345;
    for (uint8_t& b : noise) {
        seed = seed * 1664525 + 1013904223;
        b = static_cast<uint8_t>(seed >> 24);
    }
    const std::string file = Install.Folder() + "noise.avi";
    WriteAll(file, noise);
    TPlayerProcess player;
    player.Start("\"" + file + "\"");
    const HWND page = player.WaitForWindow("TPvlForm", "Error...", 20000);
    ASSERT_NE(page, nullptr);
    const std::string text = TPlayerProcess::VisibleMemoText(page);
    // Which error appears depends on how the player parses the bytes, so any of the three
    // render-result texts is accepted.
    EXPECT_TRUE(text == RenderResultTexts[rpCannotRender] || text == RenderResultTexts[rpUnknownError] ||
                text == RenderResultTexts[rpUnsupportedStream])
        << text;
    ASSERT_TRUE(TPlayerProcess::PressButton(page, "Ok"));
    ASSERT_NE(player.WaitForMainWindow(), nullptr);
    EXPECT_EQ(player.Close(), 0);
}

TEST_F(PlayerDialogs, APageToldNotToShowAgainStaysHiddenForTheNextEntry)
{
    const std::string first = Install.Folder() + "gone 1.avi";
    const std::string second = Install.Folder() + "gone 2.avi";
    TPlayerProcess player;
    // Two missing files become two play list entries; the first one's page shows at start.
    player.Start("\"" + first + "\" \"" + second + "\"");
    HWND page = player.WaitForWindow("TPvlForm", "Error...", 20000);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(TPlayerProcess::PressButton(page, "Ok")) << LastUnreachable;
    const HWND main = player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    // PressKey names no window, so the main window is brought to the front first.
    ASSERT_TRUE(BringToFront(main)) << LastUnreachable;
    PressKey(VK_MEDIA_NEXT_TRACK);
    page = player.WaitForWindow("TPvlForm", "Error...", 20000);
    ASSERT_NE(page, nullptr) << "not ticked: the page shows for the next entry";
    EXPECT_EQ(TPlayerProcess::VisibleMemoText(page), "File not found !!!\r\n" + second);
    // The check box is found by its text; exactly one must exist.
    const auto boxes = Children(page, [](HWND wnd) { return WindowText(wnd) == "Do not show this message again."; });
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_TRUE(ClickVisible(boxes.front())) << LastUnreachable;
    // BM_GETCHECK confirms the tick before Ok is pressed, so Ok cannot act on an unticked box.
    ASSERT_TRUE(PumpUntil([&] { return Ask(boxes.front(), BM_GETCHECK) == BST_CHECKED; }, 5000)) << "the box does not take the click";
    ASSERT_TRUE(TPlayerProcess::PressButton(page, "Ok")) << LastUnreachable;
    // A page still up after 10 s is saved as a screenshot before the assert fails.
    const bool gone = PumpUntil([&] { return !IsWindowVisible(page); }, 10000);
    if (!gone)
        SaveScreenshot("player_page_left_up.jpg");
    ASSERT_TRUE(gone) << "Ok leaves the page up";
    ASSERT_TRUE(BringToFront(main)) << LastUnreachable;
    // Previous goes back to a missing file. With the box ticked, no page may show for it.
    PressKey(VK_MEDIA_PREV_TRACK);
    // A fixed 3 s wait, because a page that never comes has no event to wait for. Every player
    // window is checked afterwards.
    PumpUntil([] { return false; }, 3000);
    for (const HWND wnd : player.Windows())
        EXPECT_FALSE(WindowText(wnd) == "Error..." && IsWindowVisible(wnd)) << "the page shows again";
    EXPECT_EQ(player.Close(), 0);
}

TEST_F(PlayerDialogs, AMovieOpenedAgainAsksHowToStart)
{
    const std::string clip = Install.Media("clip_8s.avi", "resume.avi");
    {
        TPlayerProcess player;
        player.Start("\"" + clip + "\"");
        const HWND video = player.WaitForWindow("TPvlForm", kVideoCaption, 20000);
        ASSERT_NE(video, nullptr);
        // The time texts are fixed-width HH:MM:SS, so string order matches time order: "00:00:05"
        // >= "00:00:04".
        ASSERT_TRUE(PumpUntil([&] { return VideoTimeText(video) >= "00:00:05"; }, 15000)) << VideoTimeText(video);
        ASSERT_EQ(player.Close(), 0);
    }
    // Starts the player on the same file again, clicks the radio button with the given text,
    // presses Ok and returns the first time that is neither empty nor 00:00:00. It returns an
    // empty string when no question came. It uses EXPECT only, since an ASSERT cannot return from
    // a lambda that returns a value.
    const auto openAgain = [&](const char* choice, const char* screenshot) {
        TPlayerProcess player;
        player.Start("\"" + clip + "\"");
        const HWND question = player.WaitForWindow("TPvlForm", "Intelligent Load.", 20000);
        EXPECT_NE(question, nullptr) << "the resume question";
        if (!question)
            return std::string();
        const auto radios = Children(question, [&](HWND wnd) { return WindowText(wnd) == choice; });
        EXPECT_EQ(radios.size(), 1u);
        if (!radios.empty()) {
            EXPECT_TRUE(ClickVisible(radios.front()));
        }
        if (screenshot)
            SaveScreenshot(screenshot);
        EXPECT_TRUE(TPlayerProcess::PressButton(question, "Ok"));
        const HWND video = player.WaitForWindow("TPvlForm", kVideoCaption, 20000);
        EXPECT_NE(video, nullptr);
        std::string time;
        // Waits up to 10 s, and returns the last time read even if the wait runs out.
        PumpUntil([&] { return !(time = VideoTimeText(video)).empty() && time != "00:00:00"; }, 10000);
        EXPECT_EQ(player.Close(), 0);
        return time;
    };
    const std::string resumed = openAgain("Continue from last known", "player_resume_question.jpg");
    // Continue must resume at 4 s or later, near the 5 s reached in the first run; the other
    // choice must show 2 s or less.
    EXPECT_GE(resumed, "00:00:04") << "Continue resumes near where it was closed";
    const std::string restarted = openAgain("Start from the beginning.", nullptr);
    EXPECT_LE(restarted, "00:00:02") << "the other choice starts at 0";
}

// The song's end comes while its information window is up: the next entry, a movie the player
// remembers, waits for the window instead of asking over it. The window's OK writes the song
// only; then the movie opens, asks, and its answer resumes the movie.
TEST_F(PlayerDialogs, TheNextEntryWaitsForTheInformationWindowBeforeItAsksHowToStart)
{
    const std::string song = Install.Media("tone_10s.mp3", "first song.mp3");
    const std::string movie = Install.Media("clip_8s.avi", "remembered.avi");
    {
        TPlayerProcess player;
        player.Start("\"" + movie + "\"");
        const HWND video = player.WaitForWindow("TPvlForm", kVideoCaption, 20000);
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return VideoTimeText(video) >= "00:00:05"; }, 15000)) << VideoTimeText(video);
        ASSERT_EQ(player.Close(), 0);
    }
    // The movie's bytes are kept to show that OK writes only the song.
    const std::vector<uint8_t> movieBytes = ReadAll(movie);
    TPlayerProcess player;
    player.Start("\"" + song + "\" \"" + movie + "\"");
    const HWND main = player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    const HWND rows = PlaylistRows(player);
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<TRemoteRow> now = ListViewRows(rows);
            // Image 3 is read as the mark of the playing row, both here and in the final check.
            return now.size() == 2 && now[0].Image == 3;
        },
        20000))
        << "the song plays";
    ASSERT_TRUE(ClickWindowAt(TitleBox(main), 5, 5, TButton::Left, 2));
    const HWND info = player.WaitForWindow("TPvlForm", "InfoForm", 10000);
    ASSERT_NE(info, nullptr) << "the song's information window";
    const std::vector<HWND> edits = GroupEdits(info, "ID3v2");
    ASSERT_GE(edits.size(), 2u);
    ASSERT_TRUE(TypeInto(edits[1], "Song edited"));

    // The song ends: the time goes back to its start, and no question comes over the window.
    HWND video = nullptr;
    // The video window is found by caption among all the player's windows. For a song it exists
    // even while hidden.
    for (const HWND wnd : player.Windows())
        if (WindowText(wnd) == kVideoCaption)
            video = wnd;
    ASSERT_NE(video, nullptr);
    bool late = false;
    HWND question = nullptr;
    // Each poll records whether the time has reached 8 s. The song counts as ended once the time
    // was that late and then reads 00:00:00. A question appearing first also ends the wait.
    EXPECT_TRUE(PumpUntil(
        [&] {
            late = late || VideoTimeText(video) >= "00:00:08";
            question = player.WaitForWindow("TPvlForm", "Intelligent Load.", 0);
            return question || (late && VideoTimeText(video) == "00:00:00");
        },
        30000))
        << "the song ends; the time is " << VideoTimeText(video);
    // The screenshot call sits in the failure message, so it runs only when a question came over
    // the window.
    EXPECT_EQ(question, nullptr) << "the movie's question over the information window; screen in "
                                 << SaveScreenshot("player_dialogs_stacked.jpg");
    ASSERT_TRUE(IsWindowVisible(info));
    // OK saves the song, and only then may the movie's question appear.
    ASSERT_TRUE(TPlayerProcess::PressButton(info, "OK"));

    // Then the movie asks; Continue resumes it where it was left.
    question = player.WaitForWindow("TPvlForm", "Intelligent Load.", 20000);
    ASSERT_NE(question, nullptr) << "the movie's question after the window";
    EXPECT_FALSE(IsWindowVisible(info));
    const auto radios = Children(question, [&](HWND wnd) { return WindowText(wnd) == "Continue from last known"; });
    ASSERT_EQ(radios.size(), 1u);
    EXPECT_TRUE(ClickVisible(radios.front()));
    ASSERT_TRUE(TPlayerProcess::PressButton(question, "Ok"));
    std::string time;
    // Continue must put the movie at 4 s or later within 10 s.
    EXPECT_TRUE(PumpUntil([&] { return (time = VideoTimeText(video)) >= "00:00:04"; }, 10000)) << "the movie resumes: " << time;
    std::vector<TRemoteRow> now;
    EXPECT_TRUE(PumpUntil(
        [&] {
            now = ListViewRows(rows);
            // The first row must carry the edited title, and the second row, the movie, must hold
            // the playing mark.
            return now.size() == 2 && now[0].Caption == "Song edited" && now[1].Image == 3;
        },
        5000))
        << ::testing::PrintToString(now.size() == 2 ? std::vector<std::string>{now[0].Caption, now[1].Caption} : std::vector<std::string>{});
    EXPECT_EQ(player.Close(), 0);
    EXPECT_EQ(FrameText(song, "TIT2"), "Song edited");
    // The movie's file must match byte for byte: the question and the resume write nothing to it.
    EXPECT_EQ(ReadAll(movie), movieBytes) << "the movie's file is untouched";
}

TEST_F(PlayerDialogs, TitleBoxDoubleClickEditsThePlayingAvisInfo)
{
    const std::string movie = Install.Media("clip_8s.avi", "movie.avi");
    const std::vector<uint8_t> before = ReadAll(movie);
    TPlayerProcess player;
    player.Start("\"" + movie + "\"");
    const HWND main = player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(player.WaitForWindow("TPvlForm", kVideoCaption, 20000), nullptr);
    const HWND title = TitleBox(main);
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(ClickWindowAt(title, 5, 5, TButton::Left, 2));
    const HWND info = player.WaitForWindow("TPvlForm", "InfoForm", 10000);
    ASSERT_NE(info, nullptr);
    // The AVI page: its tabs show, and its first edit is the title.
    const auto tabs = Children(info, [](HWND wnd) {
        // The AVI page is recognised by a visible tab control with four tabs.
        return WindowClass(wnd) == "SysTabControl32" && IsWindowVisible(wnd) && SendMessageA(wnd, TCM_GETITEMCOUNT, 0, 0) == 4;
    });
    EXPECT_EQ(tabs.size(), 1u) << "the AVI page with its four tabs";
    const auto edits = Children(info, [](HWND wnd) { return SameText(WindowClass(wnd), "Edit") && IsWindowVisible(wnd); });
    ASSERT_FALSE(edits.empty());
    // The first visible edit is taken as the title field.
    ASSERT_TRUE(TypeInto(edits.front(), "Edited movie")) << LastUnreachable;
    SaveScreenshot("player_info_avi.jpg");
    const TSaveOutcome saved = SaveThenClose(player, info, movie);
    EXPECT_FALSE(saved.ErrorShown) << "the error message: " << saved.ErrorText;
    EXPECT_TRUE(saved.Written);
    EXPECT_EQ(saved.ExitCode, 0);
    TExtAviINFO_tags tags;
    // INAM is the INFO list's title entry, held as wide text.
    EXPECT_EQ(ReadAviInfoTags(movie, tags), 0);
    EXPECT_EQ(WideToAnsi(tags.INAM), "Edited movie");
    EXPECT_EQ(ReadAll(movie).size(), before.size()) << "the list fits where the padding was; the movie data stays";
}

TEST_F(PlayerDialogs, AReadOnlyFileGivesTheWriteAccessError)
{
    const std::string song = Install.Media("tone.mp3", "locked.mp3");
    // The read-only attribute makes the player's save fail. It is cleared before the final read of
    // the file.
    SetFileAttributesA(song.c_str(), FILE_ATTRIBUTE_READONLY);
    const std::vector<uint8_t> before = ReadAll(song);
    TPlayerProcess player;
    player.Start("\"" + song + "\"");
    const HWND main = player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(EntryPlays(player, 0)) << "the file plays";
    ASSERT_TRUE(ClickWindowAt(TitleBox(main), 5, 5, TButton::Left, 2));
    const HWND info = player.WaitForWindow("TPvlForm", "InfoForm", 10000);
    ASSERT_NE(info, nullptr);
    const std::vector<HWND> edits = GroupEdits(info, "ID3v2");
    ASSERT_GE(edits.size(), 2u);
    ASSERT_TRUE(TypeInto(edits[1], "Never saved"));
    ASSERT_TRUE(TPlayerProcess::PressButton(info, "OK"));
    // The error shows as a standard dialog box, class #32770, not as a player form.
    const HWND box = player.WaitForWindow("#32770", "Parvolux", 10000);
    ASSERT_NE(box, nullptr) << "the error message";
    SaveScreenshot("player_standard_dialog.jpg");
    EXPECT_TRUE(CloseButtonShowsACross(box)) << "the caption's close button shows a letter";
    // The text is matched by substring because the path follows it on a second line.
    const auto texts = Children(box, [](HWND wnd) {
        return WindowText(wnd).find("Error: cannot get write access to") != std::string::npos;
    });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(WindowText(texts.front()), "Error: cannot get write access to\r\n" + song);
    EXPECT_TRUE(TPlayerProcess::PressButton(box, "OK"));
    SetFileAttributesA(song.c_str(), FILE_ATTRIBUTE_NORMAL);
    // After the failed save, the file must be byte for byte as it was before.
    EXPECT_EQ(ReadAll(song), before);
    EXPECT_EQ(player.Close(), 0);
}
