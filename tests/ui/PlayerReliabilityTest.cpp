// What a person meets over a longer session of the real program: a play list of many mixed
// clips played through by the ends of their streams, names with characters outside the code
// page reached from the command line, a hand-over and a drop, and the page of every failed open.
#include "tests/ui/FileDrag.h"
#include "tests/ui/PlayerHarness.h"
#include "tests/ui/RealInput.h"
#include "tests/ui/RemoteControls.h"
#include "tests/ui/ScreenCapture.h"

#include "engine/OutlinedText.h"
#include "framework/SysUtils.h"
#include "graphics/Bitmap32.h"
#include "tests/support/MediaClips.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace pvltest;

namespace {

// Cyrillic and CJK in one name: no single-byte code page holds both.
const wchar_t* const kForeignName = L"\x041F\x0440\x0438\x0432\x0435\x0442 \x4E16\x754C";

int PlayingRow(const std::vector<TRemoteRow>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Image == 3)
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> Captions(const std::vector<TRemoteRow>& rows)
{
    std::vector<std::string> captions;
    for (const TRemoteRow& row : rows)
        captions.push_back(row.Caption);
    return captions;
}

// A quiet tone at a low rate: small files of any length.
void WriteSilence(const std::string& fileName, double seconds)
{
    TWavSpec spec;
    spec.SampleRate = 8000;
    spec.Channels = 1;
    spec.Seconds = seconds;
    WriteWav(fileName, spec, Sine(440, 0.2, spec.SampleRate));
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::wstring WideFileName(const std::wstring& name) { return name.substr(name.find_last_of(L"\\/") + 1); }

std::wstring WideText(HWND wnd)
{
    wchar_t text[512] = {};
    GetWindowTextW(wnd, text, 512);
    return text;
}

// A picture laid on a rectangle of the screen, compared with what shows there.
struct TComparison {
    size_t Compared = 0;
    size_t Different = 0;
};
// Only the picture's pixels that `where` picks (by their place and colour) are compared.
TComparison Compare(const std::vector<uint32_t>& screen, const TBitmap32& picture, const TRect& box,
                    const std::function<bool(int x, int y, uint32_t color)>& where)
{
    TComparison result;
    for (int y = 0; y < std::min(box.Height(), picture.Height()); ++y)
        for (int x = 0; x < std::min(box.Width(), picture.Width()); ++x) {
            const uint32_t expected = picture.Bits()[y * picture.Width() + x] & 0xFFFFFF;
            const size_t at = static_cast<size_t>(y * box.Width() + x);
            if (at >= screen.size() || !where(x, y, expected))
                continue;
            ++result.Compared;
            result.Different += (screen[at] & 0xFFFFFF) != expected;
        }
    return result;
}

// The accessible name of a menu window's row (1 the first), as it is told in wide characters.
std::wstring MenuRowName(HWND menu, LONG row)
{
    Microsoft::WRL::ComPtr<IAccessible> popup;
    if (FAILED(AccessibleObjectFromWindow(menu, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(popup.GetAddressOf()))) ||
        !popup)
        return {};
    VARIANT id;
    id.vt = VT_I4;
    id.lVal = row;
    Microsoft::WRL::ComPtr<IDispatch> dispatch;
    Microsoft::WRL::ComPtr<IAccessible> item;
    if (FAILED(popup->get_accChild(id, dispatch.GetAddressOf())) || !dispatch || FAILED(dispatch.As(&item)))
        return {};
    id.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (FAILED(item->get_accName(id, &text)) || !text)
        return {};
    std::wstring name = text;
    SysFreeString(text);
    return name;
}

std::wstring Utf8ToWide(const std::vector<uint8_t>& bytes)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(std::max(n, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

class Reliability : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Install.ChoosePlainVideoRenderer());
        ASSERT_NO_FATAL_FAILURE(Install.StartFromTheBeginning());
    }

    // A silent WAV under the foreign name in the install folder; its wide path.
    std::wstring ForeignWav(const std::string& suffix, double seconds)
    {
        const std::string plain = Install.Folder() + "plain" + suffix + ".wav";
        WriteSilence(plain, seconds);
        const std::wstring wide = Wide(Install.Folder()) + kForeignName + Wide(suffix) + L".wav";
        EXPECT_TRUE(MoveFileW(Wide(plain).c_str(), wide.c_str()));
        return wide;
    }

    // A video under the foreign name; its wide path.
    std::wstring ForeignVideo(const std::string& suffix)
    {
        const std::string plain = Install.Media("clip_16s.avi", "plain" + suffix + ".avi");
        const std::wstring wide = Wide(Install.Folder()) + kForeignName + Wide(suffix) + L".avi";
        EXPECT_TRUE(MoveFileW(Wide(plain).c_str(), wide.c_str()));
        return wide;
    }

    TPlayerInstall Install;
};

}  // namespace

// Every entry ends by its end of stream and the next one opens, while the detail thread still
// opens the later entries for their times; no entry stays longer than its length and 5 s.
TEST_F(Reliability, APlayListOfMixedClipsPlaysThroughByTheEndsOfTheirStreams)
{
    if (!HaveClipMaker())
        GTEST_SKIP() << "no ffmpeg to make the clips";
    const int count = 40, seconds = 2;
    const std::vector<std::string> clips = MakeMixedClips(Install.Folder(), count, seconds);
    ASSERT_EQ(clips.size(), static_cast<size_t>(count)) << "the clips were made";
    const std::string listFile = Install.Folder() + "run.m3u";
    {
        std::ofstream out(listFile, std::ios::binary);
        for (const std::string& clip : clips)
            out << clip << "\r\n";
    }
    TPlayerProcess player;
    player.Start("\"" + listFile + "\"");
    ASSERT_NE(player.WaitForMainWindow(), nullptr);
    const HWND list = PlaylistRows(player);
    ASSERT_NE(list, nullptr);

    const DWORD limitMs = (seconds + 5) * 1000;
    std::vector<int> order;
    DWORD since = GetTickCount();
    std::string stall;
    std::vector<TRemoteRow> rows;
    const bool ended = PumpUntil(
        [&] {
            // A look reads every row with messages of its own, which a busy player answers
            // slowly (seconds on a loaded machine): an entry's stay runs from the end of the look
            // that first saw it to the start of the last look that still saw it, so that the
            // looks' own time never counts as the player's.
            const DWORD lookStart = GetTickCount();
            try {
                rows = ListViewRows(list);
            } catch (const std::runtime_error&) {
                return false;  // a player busy for a moment (giving up a graph that does not stop) answers later
            }
            const DWORD lookEnd = GetTickCount();
            if (HWND page = ShownResultPage(player)) {
                stall = "a page shows: " + PageText(page);
                return true;
            }
            const int playing = PlayingRow(rows);
            if (playing >= 0 && (order.empty() || order.back() != playing)) {
                order.push_back(playing);
                since = lookEnd;
                return false;
            }
            // The first entry waits on the player's start too, as any first open does.
            const DWORD allowedMs = order.empty() ? 20000 : limitMs;
            if (static_cast<LONG>(lookStart - since) <= static_cast<LONG>(allowedMs))
                return false;
            // The last entry has ended when the list stands still on it and no graph runs.
            if (playing == count - 1)
                return true;
            stall = "entry " + std::to_string(playing) + " (" + (playing >= 0 ? rows[static_cast<size_t>(playing)].Caption : "") +
                    ") stays more than " + std::to_string(allowedMs) + " ms; the last look at the list took " +
                    std::to_string(lookEnd - lookStart) + " ms";
            return true;
        },
        static_cast<DWORD>(count) * limitMs + 60000);
    ASSERT_TRUE(ended) << "the run ended in time";
    EXPECT_EQ(stall, "") << "screen in " << SaveScreenshot("reliability_stall.jpg");
    std::vector<int> expected;
    for (int i = 0; i < count; ++i)
        expected.push_back(i);
    EXPECT_EQ(order, expected) << "every entry plays once, in order";
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        EXPECT_EQ(rows[i].Image, 2) << "opened: " << rows[i].Caption;
    // Every entry's time arrived (from the detail thread or its own open); an MPEG stream
    // can measure a little short.
    for (const TRemoteRow& row : rows)
        EXPECT_TRUE(row.Time == "00:00:02" || row.Time == "00:00:01") << row.Caption << " " << row.Time;
    EXPECT_EQ(player.Close(), 0);
}

// A name with characters outside the code page plays from the command line, from a second
// start's hand-over and from a drop; the play list shows its real name, not the short name it
// was reached by.
TEST_F(Reliability, ANameOutsideTheCodePageOpensFromTheCommandLineAHandOverAndADrop)
{
    const std::wstring first = ForeignWav(" 1", 30), second = ForeignWav(" 2", 20), third = ForeignWav(" 3", 10);
    TPlayerProcess player;
    player.StartWide(L"\"" + first + L"\"");
    const HWND main = player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    const HWND list = PlaylistRows(player);
    ASSERT_NE(list, nullptr);
    std::vector<TRemoteRow> rows;
    const auto rowsBecome = [&](const std::function<bool()>& done) {
        return PumpUntil(
            [&] {
                rows = ListViewRows(list);
                return done();
            },
            20000);
    };
    EXPECT_TRUE(rowsBecome([&] { return rows.size() == 1 && rows[0].WideCaption == WideFileName(first) && PlayingRow(rows) == 0; }))
        << "from the command line: " << ::testing::PrintToString(Captions(rows));

    // A second start hands its name over and ends.
    TPlayerProcess secondStart;
    secondStart.StartWide(L"/ADD \"" + second + L"\"");
    EXPECT_EQ(secondStart.WaitExit(10000), 0) << "the second start ended";
    EXPECT_TRUE(rowsBecome([&] { return rows.size() == 2 && rows[1].WideCaption == WideFileName(second); }))
        << "by a hand-over: " << ::testing::PrintToString(Captions(rows));

    // A drag from the screen's corner let go over the main window's face.
    const POINT corner{GetSystemMetrics(SM_CXSCREEN) - 3, GetSystemMetrics(SM_CYSCREEN) - 3};
    RECT face{};
    GetWindowRect(main, &face);
    const POINT onFace{face.right - 30, face.top + 40};
    ASSERT_EQ(GetAncestor(WindowFromPoint(onFace), GA_ROOT), main) << "the face can be reached";
    const int effect = DragFiles(std::vector<std::wstring>{third}, corner, onFace);
    ASSERT_NE(effect, -1) << "the drag ran";
    EXPECT_TRUE(rowsBecome([&] { return rows.size() == 3 && rows[2].WideCaption == WideFileName(third); }))
        << "by a drop (effect " << effect << "): " << ::testing::PrintToString(Captions(rows));
    // The times the detail thread measures through the names arrive, and the first plays on.
    EXPECT_TRUE(rowsBecome([&] {
        return rows.size() == 3 && rows[0].Time == "00:00:30" && rows[1].Time == "00:00:20" && rows[2].Time == "00:00:10";
    })) << ::testing::PrintToString(Captions(rows));
    EXPECT_EQ(PlayingRow(rows), 0);
    EXPECT_EQ(ShownResultPage(player), nullptr) << "no error page";
    SaveScreenshot("reliability_foreign_names.jpg");
    EXPECT_EQ(player.Close(), 0);
}

// The title line, the on-screen text over the video, the video window's own title and the
// information window name such a file by its real name, not by the short name it was opened
// through; no window's caption holds the short name.
TEST_F(Reliability, ANameOutsideTheCodePageShowsUnderItsRealNameInTheTitleLineAndOverTheVideo)
{
    const std::wstring clip = ForeignVideo(" osd"), name = WideFileName(clip);
    wchar_t shortPath[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(clip.c_str(), shortPath, MAX_PATH), 0u);
    const std::wstring shortName = WideFileName(shortPath);
    ASSERT_NE(shortName, name) << "the file is reached by a short name";
    TPlayerProcess player;
    player.StartWide(L"\"" + clip + L"\"");
    const HWND main = player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    const HWND video = player.WaitForWindow("TPvlForm", kVideoCaption, 20000);
    ASSERT_NE(video, nullptr);

    // The on-screen text: as wide as the name in its font (Arial 12 bold, 6 pixels either
    // side), and its outlined letters where the player draws them.
    HWND osd = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<HWND> shown =
                Children(video, [](HWND wnd) { return WindowClass(wnd) == "TPvlOSDForm" && IsWindowVisible(wnd); });
            osd = shown.empty() ? nullptr : shown.front();
            return osd != nullptr;
        },
        15000))
        << "the name's display";
    const TRect osdBox = BoundsOnScreen(osd);
    SaveJpeg(CaptureScreen(ClientOnScreen(video)), ClientOnScreen(video), "reliability_foreign_osd.jpg");
    TFont font;
    font.SetName("Arial");
    font.SetSize(12);
    font.SetStyle(fsBold);
    TBitmap32 letters;
    letters.SetSize(osdBox.Width() + 100, 100);
    letters.Clear(0);
    DrawOutlinedText(letters.DC(), name, TRect(5, 0, letters.Width(), letters.Height()), 2, static_cast<TColor>(0x3C3C3C),
                     static_cast<TColor>(0xFFFFFF), font);
    GdiFlush();
    SIZE extent{};
    {
        TSelectObject selected(letters.DC(), font.Handle());
        GetTextExtentPoint32W(letters.DC(), name.c_str(), static_cast<int>(name.size()), &extent);
    }
    EXPECT_EQ(osdBox.Width(), extent.cx + 12) << "the display's width";
    // The letters are compared where the display is the window on top (the main window may
    // lie over the video window's corner), as it stands at each look: windows still settle.
    std::vector<bool> onTop(static_cast<size_t>(osdBox.Width() * osdBox.Height()));
    const auto seeWhatIsOnTop = [&] {
        for (int y = 0; y < osdBox.Height(); ++y)
            for (int x = 0; x < osdBox.Width(); ++x)
                onTop[static_cast<size_t>(y * osdBox.Width() + x)] = WindowFromPoint(POINT{osdBox.left + x, osdBox.top + y}) == osd;
    };
    const auto onLetters = [&](int x, int y, uint32_t color) {
        return color != 0 && onTop[static_cast<size_t>(y * osdBox.Width() + x)];
    };
    std::vector<uint32_t> osdPixels;
    TComparison osdLetters;
    EXPECT_TRUE(PumpUntil(
        [&] {
            seeWhatIsOnTop();
            osdPixels = CaptureScreen(osdBox);
            osdLetters = Compare(osdPixels, letters, osdBox, onLetters);
            return osdLetters.Compared > 0 && osdLetters.Different == 0;
        },
        3000))
        << osdLetters.Different << " of " << osdLetters.Compared << " pixels of the letters differ; the display in "
        << SaveJpeg(osdPixels, osdBox, "reliability_foreign_osd_box.jpg");
    EXPECT_GT(osdLetters.Compared, 300u) << "enough of the letters show to compare";

    // The title line holds "File: " and the name, drawn white over the display's background.
    const HWND box = TitleBox(main);
    ASSERT_NE(box, nullptr);
    const TRect titleBox = ClientOnScreen(box);
    const std::wstring line = L"File: " + name;
    TBitmap32 title;
    title.SetSize(titleBox.Width(), titleBox.Height());
    title.Font().SetName("Small Fonts");
    title.Font().SetSize(7);
    std::vector<uint32_t> titlePixels;
    size_t titleDifferences = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            titlePixels = CaptureScreen(titleBox);
            if (titlePixels.empty())
                return false;
            title.Clear(0xFF000000 | titlePixels[0]);
            const int y = static_cast<int>(std::nearbyint(title.Height() / 2.0)) -
                          static_cast<int>(std::nearbyint(title.TextHeight(line) / 2.0));
            title.DrawAntialiasedText(2, y, line, 0, 200u << 24 | 0xFFFFFF);
            titleDifferences = Compare(titlePixels, title, titleBox, [](int, int, uint32_t) { return true; }).Different;
            return titleDifferences == 0;
        },
        15000))
        << titleDifferences << " pixels differ; title in " << SaveJpeg(titlePixels, titleBox, "reliability_foreign_title.jpg");

    // The video window's title for full screen names the file too.
    EXPECT_FALSE(Children(video, [&](HWND wnd) { return WideText(wnd) == name; }).empty()) << "the video window's title";
    // The information window, opened by a double click on the title, shows the whole real path.
    ASSERT_TRUE(ClickWindowAt(box, 5, 5, TButton::Left, 2));
    const HWND info = player.WaitForWindow("TPvlForm", "InfoForm", 10000);
    ASSERT_NE(info, nullptr) << "the information window opens";
    wchar_t longPath[MAX_PATH] = {};
    ASSERT_GT(GetLongPathNameW(clip.c_str(), longPath, MAX_PATH), 0u);
    EXPECT_FALSE(Children(info, [&](HWND wnd) { return WideText(wnd) == longPath; }).empty()) << "the information window's file";
    SaveScreenshot("reliability_foreign_info.jpg");

    // No caption of the player's windows, nor of their children, names the file by its short name.
    for (const HWND wnd : player.Windows()) {
        EXPECT_EQ(WideText(wnd).find(shortName), std::wstring::npos) << WindowText(wnd);
        for (const HWND child : Children(wnd, [](HWND) { return true; }))
            EXPECT_EQ(WideText(child).find(shortName), std::wstring::npos) << WindowClass(child) << " " << WindowText(child);
    }
    ASSERT_TRUE(TPlayerProcess::PressButton(info, "Cancel"));
    EXPECT_EQ(ShownResultPage(player), nullptr) << "no error page";
    EXPECT_EQ(player.Close(), 0);
}

// Where the player keeps a name outside the code page, it keeps the real one: the file history
// in the registry, the list of the last session, and the "Reopen" menu. The next start lists,
// shows and plays the file from the kept list as before.
TEST_F(Reliability, ANameOutsideTheCodePageIsKeptWholeInTheHistoryTheLastListAndReopen)
{
    const TComInit com;
    MouseMoveTo(POINT{GetSystemMetrics(SM_CXSCREEN) - 3, GetSystemMetrics(SM_CYSCREEN) - 3});  // off the menus
    const std::wstring song = ForeignWav(" kept", 30), name = WideFileName(song);
    wchar_t realPath[MAX_PATH] = {};
    ASSERT_GT(GetLongPathNameW(song.c_str(), realPath, MAX_PATH), 0u);
    wchar_t shortPath[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameW(song.c_str(), shortPath, MAX_PATH), 0u);
    ASSERT_NE(std::wstring(shortPath), std::wstring(realPath)) << "the file is reached by a short name";
    const auto playsIt = [&](HWND list) {
        std::vector<TRemoteRow> rows;
        const bool plays = PumpUntil(
            [&] {
                rows = ListViewRows(list);
                return rows.size() == 1 && rows[0].WideCaption == name && PlayingRow(rows) == 0;
            },
            20000);
        EXPECT_TRUE(plays) << ::testing::PrintToString(Captions(rows));
        return plays;
    };
    {
        TPlayerProcess player;
        player.StartWide(L"\"" + song + L"\"");
        ASSERT_NE(player.WaitForMainWindow(), nullptr);
        const HWND list = PlaylistRows(player);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(playsIt(list));
        ASSERT_EQ(player.Close(), 0);
    }
    // The registry's history, read as the system keeps it.
    wchar_t kept[MAX_PATH] = {};
    DWORD size = sizeof kept;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Kestrel Forge\\Parvolux\\History\\Files", L"File0", RRF_RT_REG_SZ,
                           nullptr, kept, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(kept), std::wstring(realPath)) << "the history keeps the real name";
    // The last list, in UTF-8 behind its mark.
    const std::vector<uint8_t> bytes = ReadAll(Install.DataFile("LastPlayed.pls"));
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_TRUE(bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) << "UTF-8, marked";
    const std::wstring text = Utf8ToWide(std::vector<uint8_t>(bytes.begin() + 3, bytes.end()));
    EXPECT_NE(text.find(L"File1=" + std::wstring(realPath) + L"\r\n"), std::wstring::npos) << "the list keeps the real name";

    // The next start: the kept list shows and plays the file; "Reopen" names it.
    TPlayerProcess player;
    player.Start();
    const HWND main = player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    const HWND list = PlaylistRows(player);
    ASSERT_NE(list, nullptr);
    std::vector<TRemoteRow> rows;
    ASSERT_TRUE(PumpUntil(
        [&] {
            rows = ListViewRows(list);
            return rows.size() == 1;
        },
        20000));
    EXPECT_EQ(rows[0].WideCaption, name);
    ASSERT_TRUE(player.PressKeyAt(main, VK_SPACE));
    EXPECT_TRUE(playsIt(list)) << "the kept entry plays";
    EXPECT_EQ(ShownResultPage(player), nullptr) << "no error page";
    // "Open File", "Open URL", "Reopen": the third entry, and Right opens its list.
    const HWND menu = player.OpenMainMenu(main);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(player.MenuKeys(menu, {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT}, 2)) << "\"Reopen\" opens its list";
    const HWND reopen = player.WaitForSubmenu(menu);
    ASSERT_NE(reopen, nullptr);
    EXPECT_EQ(MenuRowName(reopen, 1), name) << "\"Reopen\" names the file by its real name";
    SaveScreenshot("reliability_foreign_reopen.jpg");
    EXPECT_TRUE(player.MenuKeys(menu, {VK_ESCAPE, VK_ESCAPE}, 0));
    EXPECT_EQ(player.Close(), 0);
}

// A name outside the code page that has no short name (it does not exist) is named plainly,
// and the player starts without it.
TEST_F(Reliability, ANameOutsideTheCodePageWithoutAShortNameIsNamedAsUnopenable)
{
    TPlayerProcess player;
    player.StartWide(L"\"" + Wide(Install.Folder()) + kForeignName + L" gone.mp3\"");
    HWND box = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (const HWND wnd : player.Windows())
                if (IsWindowVisible(wnd) && WindowClass(wnd) == "#32770")
                    box = wnd;
            return box != nullptr;
        },
        20000));
    const std::vector<std::string> texts = ChildTexts(box);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.find("cannot be opened") != std::string::npos; }))
        << ::testing::PrintToString(texts);
    ASSERT_TRUE(TPlayerProcess::PressButton(box, "OK"));
    ASSERT_NE(player.WaitForMainWindow(), nullptr);
    EXPECT_EQ(ShownResultPage(player), nullptr) << "nothing was opened";
    EXPECT_EQ(player.Close(), 0);
}

// A file that does not open shows its page whichever way it was reached: first on the command
// line, and as the next entry at the end of a stream.
TEST_F(Reliability, EveryFailedOpenShowsItsRenderResultPage)
{
    const std::string good = Install.Folder() + "short.wav";
    WriteSilence(good, 1);
    // Bytes that no splitter takes under a name of a listed kind, and a file that is not there.
    const std::string refused = Install.Folder() + "refused.flv";
    {
        std::ofstream out(refused, std::ios::binary);
        for (int i = 0; i < 4096; ++i)
            out.put(static_cast<char>((i * 37) & 0xFF));
    }
    const std::string missing = Install.Folder() + "missing.flv";
    const struct {
        std::string Arguments;
        int Pages;  // pages to answer, in order
        const char* Text;
    } cases[] = {
        {"\"" + refused + "\"", 1, "unsupported format"},
        {"\"" + missing + "\"", 1, "File not found"},
        // The end of a stream opens the next entry only: a failed one stops there.
        {"\"" + good + "\" \"" + refused + "\" \"" + missing + "\"", 1, "after an end of stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TPlayerProcess player;
        player.Start(c.Arguments);
        // A page of the command line's file shows before the main window does.
        for (int page = 0; page < c.Pages; ++page) {
            HWND shown = nullptr;
            EXPECT_TRUE(PumpUntil([&] { return (shown = ShownResultPage(player)) != nullptr; }, 20000))
                << "page " << page << " shows; screen in " << SaveScreenshot("reliability_no_page.jpg");
            if (!shown)
                break;
            EXPECT_EQ(WindowText(shown), "Error...") << PageText(shown);
            ASSERT_TRUE(TPlayerProcess::PressButton(shown, "Ok"));
            PumpUntil([&] { return !IsWindowVisible(shown); }, 5000);
        }
        ASSERT_NE(player.WaitForMainWindow(), nullptr);
        EXPECT_EQ(player.Close(), 0);
    }
}

// A file that does not open is the person's again once its page is answered: it can be
// renamed and deleted without opening another file or closing the player.
TEST_F(Reliability, AFileThatFailedToOpenIsLetGoWhenItsPageIsAnswered)
{
    std::string noise;
    for (int i = 0; i < 4096; ++i)
        noise += static_cast<char>((i * 7919 >> 3) & 0xFF);
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {{"empty.mp4", ""}, {"noise.mp4", noise}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Install.Folder() + c.Name;
        WriteAll(file, c.Bytes);
        TPlayerProcess player;
        player.Start("\"" + file + "\"");
        HWND shown = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (shown = ShownResultPage(player)) != nullptr; }, 20000))
            << "screen in " << SaveScreenshot("reliability_no_page.jpg");
        const std::string text = TPlayerProcess::VisibleMemoText(shown);
        EXPECT_NE(text.find("unsupported format, or corrupt"), std::string::npos) << text;
        ASSERT_TRUE(TPlayerProcess::PressButton(shown, "Ok"));
        PumpUntil([&] { return !IsWindowVisible(shown); }, 5000);
        const std::string moved = file + ".moved";
        EXPECT_TRUE(PumpUntil([&] { return MoveFileA(file.c_str(), moved.c_str()) != FALSE; }, 3000))
            << "renamed after its page: " << GetLastError();
        EXPECT_TRUE(DeleteFileA(moved.c_str())) << GetLastError();
        ASSERT_NE(player.WaitForMainWindow(), nullptr);
        EXPECT_EQ(player.Close(), 0);
    }
}

// A file handed over while the page of a failed entry is up waits for that open to end, then
// opens and shows its own page: it is neither refused as a second open nor lost.
TEST_F(Reliability, AFailedFileHandedOverWhileAPageIsUpShowsItsOwnPageAfter)
{
    const std::string good = Install.Folder() + "first.wav";
    WriteSilence(good, 1);
    const std::string refused = Install.Folder() + "refused.flv";
    {
        std::ofstream out(refused, std::ios::binary);
        for (int i = 0; i < 4096; ++i)
            out.put(static_cast<char>((i * 37) & 0xFF));
    }
    const std::string missing = Install.Folder() + "handed over.flv";
    TPlayerProcess player;
    player.Start("\"" + good + "\" \"" + refused + "\"");
    ASSERT_NE(player.WaitForMainWindow(), nullptr);
    HWND shown = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (shown = ShownResultPage(player)) != nullptr; }, 20000))
        << "the refused entry's page after the end of the first; screen in " << SaveScreenshot("reliability_no_page.jpg");
    const std::string refusedPage = PageText(shown);

    TPlayerProcess secondStart;
    secondStart.Start("\"" + missing + "\"");
    EXPECT_EQ(secondStart.WaitExit(10000), 0) << "the second start ended";
    ASSERT_TRUE(TPlayerProcess::PressButton(shown, "Ok"));

    HWND next = nullptr;
    // The not-found page: another page of the window than the refused entry's.
    EXPECT_TRUE(PumpUntil([&] { return (next = ShownResultPage(player)) != nullptr && PageText(next) != refusedPage; }, 20000))
        << "the handed-over file's page; " << (next ? PageText(next) : "none") << "; screen in " << SaveScreenshot("reliability_no_page.jpg");
    if (next) {
        EXPECT_EQ(WindowText(next), "Error...");
        ASSERT_TRUE(TPlayerProcess::PressButton(next, "Ok"));
        PumpUntil([&] { return !IsWindowVisible(next); }, 5000);
    }
    const std::vector<TRemoteRow> rows = ListViewRows(PlaylistRows(player));
    EXPECT_EQ(Captions(rows), std::vector<std::string>{"handed over.flv"}) << "the list the hand-over made";
    EXPECT_EQ(player.Close(), 0);
}
