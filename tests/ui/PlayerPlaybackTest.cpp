// What a person meets while a file plays in the real program: a source that fails in the
// middle of its stream or loses the end of it, full screen left after the clip ended, and the
// end of a clip reached by a paused seek.
#include "tests/ui/PlayerHarness.h"
#include "tests/ui/RealInput.h"
#include "tests/ui/RemoteControls.h"
#include "tests/ui/ScreenCapture.h"

#include "ui/DisplayPanelCore.h"

#include "framework/Registry.h"
#include "framework/SysUtils.h"
#include "tests/support/FailingSourceDouble.h"
#include "tests/support/MediaClips.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace pvltest;

namespace {

std::string WindowsPath(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

// One of the sources that go wrong in the prefix, as the source of the files that begin with
// its eight bytes, for the life of the object.
class TSourceRegistration {
public:
    // The class key ("CLSID\\{...}"), the subtype that names its files, their first bytes.
    TSourceRegistration(const char* classKey, const char* subtype, const char* magic)
        : FClassKey(classKey), FPatternKey(std::string("Media Type\\{E436EB83-524F-11CE-9F53-0020AF0BA770}\\") + subtype), FMagic(magic)
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        if (reg.OpenKey("\\" + FClassKey + "\\InprocServer32", true)) {
            reg.WriteString("", WindowsPath(PVL_FAILING_SOURCE_DOUBLE));
            reg.WriteString("ThreadingModel", "Both");
            reg.CloseKey();
        }
        std::string hex;
        for (size_t i = 0; i < 8 && i < FMagic.size(); ++i)
            hex += Format("%02X", static_cast<unsigned char>(FMagic[i]));
        // By its first bytes, as the platform finds the source of a file.
        if (reg.OpenKey("\\" + FPatternKey, true)) {
            reg.WriteString("0", "0,8,," + hex);
            reg.WriteString("Source Filter", FClassKey.substr(6));
        }
    }
    ~TSourceRegistration()
    {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, FClassKey.c_str());
        RegDeleteTreeA(HKEY_CLASSES_ROOT, FPatternKey.c_str());
    }
    // A file the source plays.
    void WriteFile(const std::string& fileName) const
    {
        std::ofstream(fileName, std::ios::binary) << FMagic << " bytes the source does not read";
    }

private:
    std::string FClassKey, FPatternKey;
    std::string FMagic;
};

void WriteTone(const std::string& fileName, double seconds)
{
    TWavSpec spec;
    spec.SampleRate = 8000;
    spec.Channels = 1;
    spec.Seconds = seconds;
    WriteWav(fileName, spec, Sine(440, 0.2, spec.SampleRate));
}

TRect WindowBounds(HWND wnd)
{
    RECT r{};
    GetWindowRect(wnd, &r);
    return TRect(r);
}

// The bars of the fixture "bars_8s.avi" (160 x 120, eight bars 20 pixels wide) that show along
// the middle row of the picture's area, as 0xRRGGBB, left to right; black is the background.
constexpr uint32_t kBars[7] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF};

int BarsShown(const std::vector<uint32_t>& pixels, const TRect& area)
{
    int shown = 0;
    const size_t row = static_cast<size_t>(area.Height() / 2) * static_cast<size_t>(area.Width());
    for (const uint32_t bar : kBars) {
        for (int x = 0; x < area.Width(); ++x) {
            const uint32_t pixel = pixels[row + static_cast<size_t>(x)] & 0xFFFFFF;
            const auto similar = [](uint32_t a, uint32_t b, int shift) { return std::abs(static_cast<int>((a >> shift & 0xFF) - (b >> shift & 0xFF))) <= 24; };
            if (similar(pixel, bar, 16) && similar(pixel, bar, 8) && similar(pixel, bar, 0)) {
                ++shown;
                break;
            }
        }
    }
    return shown;
}

// A pixel of the screen as 0xRRGGBB, near enough to the colour in every channel.
bool PixelIs(uint32_t pixel, uint32_t colour)
{
    for (const int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((pixel >> shift & 0xFF) - (colour >> shift & 0xFF))) > 24)
            return false;
    return true;
}

uint32_t ScreenPixel(int x, int y)
{
    const std::vector<uint32_t> pixel = CaptureScreen(TRect(x, y, x + 1, y + 1));
    return pixel.empty() ? 0 : pixel.front() & 0xFFFFFF;
}

// The columns of a picture that hold anything but black: the first and one past the last.
std::pair<int, int> InkColumns(const std::vector<uint32_t>& pixels, int width)
{
    int first = width, last = -1;
    for (size_t i = 0; i < pixels.size(); ++i)
        if ((pixels[i] & 0xFFFFFF) != 0) {
            first = std::min(first, static_cast<int>(i % static_cast<size_t>(width)));
            last = std::max(last, static_cast<int>(i % static_cast<size_t>(width)));
        }
    return {first, last + 1};
}

// How wide the ink of a text is in a font, drawn white on black as the labels of the video
// window's strip draw it.
int InkWidth(const std::string& text, const char* fontName, int fontHeight)
{
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 40);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const HFONT font = CreateFontA(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, fontName);
    const HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all{0, 0, 200, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 10, 10, text.c_str(), static_cast<int>(text.size()));
    int first = 200, last = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if ((GetPixel(dc, x, y) & 0xFFFFFF) != 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return last - first + 1;
}

// The face's Stop button: the third of its 26 x 26 transport buttons from the left.
HWND StopButton(HWND main)
{
    std::vector<HWND> buttons = Children(main, [](HWND wnd) {
        const TRect r = BoundsOnScreen(wnd);
        return r.Width() == 26 && r.Height() == 26;
    });
    std::sort(buttons.begin(), buttons.end(), [](HWND a, HWND b) { return BoundsOnScreen(a).left < BoundsOnScreen(b).left; });
    return buttons.size() > 2 ? buttons[2] : nullptr;
}

// The display's panel: the main window's child of the display's size.
HWND DisplayPanelOf(HWND main)
{
    const std::vector<HWND> found = Children(main, [&](HWND child) {
        const TRect r = BoundsOnScreen(child);
        return GetParent(child) == main && r.Width() == 385 && r.Height() == kDisplayLayout.PanelHeight;
    });
    return found.empty() ? nullptr : found.front();
}

class PlayerPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Install.ChoosePlainVideoRenderer());
        ASSERT_NO_FATAL_FAILURE(Install.StartFromTheBeginning());
    }

    TPlayerInstall Install;
};

}  // namespace

// A file whose source gives up after two seconds of playing is a failed open of its entry: the
// page for its code, the entry marked as failed, and the next entry plays.
TEST_F(PlayerPlayback, AFailureWhileAFilePlaysShowsItsPageMarksTheEntryAndPlaysTheNext)
{
    const TSourceRegistration registration(kFailingSourceClassKey, "{6B1C5A9E-2D1E-4C55-9F0A-3E2B7C1D4A22}", "PVLCUT01");
    const std::string failing = Install.Folder() + "cut short.pvlcut";
    registration.WriteFile(failing);
    const std::string next = Install.Folder() + "next.wav";
    WriteTone(next, 4);
    TPlayerProcess player;
    player.Start("\"" + failing + "\" \"" + next + "\"");
    const HWND main = player.WaitForMainWindow();
    if (!main) {
        std::string windows;
        for (const HWND wnd : player.Windows())
            windows += "[" + WindowClass(wnd) + " \"" + WindowText(wnd) + "\" " + (IsWindowVisible(wnd) ? "shown" : "") + " " + PageText(wnd) + "] ";
        FAIL() << windows << SaveScreenshot("playback_no_main.jpg");
    }
    const HWND list = PlaylistRows(player);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<TRemoteRow> rows = ListViewRows(list);
            return !rows.empty() && rows[0].Image == 3;
        },
        20000))
        << "the failing file opens and plays first";

    HWND page = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (page = ShownResultPage(player)) != nullptr; }, 20000))
        << "a page when the source gives up; screen in " << SaveScreenshot("playback_no_failure_page.jpg");
    EXPECT_EQ(WindowText(page), "Error...");
    EXPECT_NE(PageText(page).find("Parvolux encounted an unknown error."), std::string::npos) << PageText(page);
    ASSERT_TRUE(TPlayerProcess::PressButton(page, "Ok"));

    // Each cell is read with a message of its own, and the player goes on between them: the
    // rows are waited for together.
    std::vector<TRemoteRow> rows;
    EXPECT_TRUE(PumpUntil(
        [&] {
            rows = ListViewRows(list);
            return rows.size() == 2 && rows[1].Image == 3 && rows[0].Image == 0;
        },
        20000))
        << "the next entry plays and the failed one is marked: rows' images "
        << (rows.size() == 2 ? std::to_string(rows[0].Image) + ", " + std::to_string(rows[1].Image) : "not two rows");
    EXPECT_EQ(ShownResultPage(player), nullptr) << "no second page";
    EXPECT_EQ(player.Close(), 0);
}

// A clip that ends in full screen stops there; full screen left by a double click shows the
// whole picture fitted to the window again, not the corner of the enlarged one.
TEST_F(PlayerPlayback, FullScreenLeftAfterTheEndShowsTheWholePicture)
{
    const std::string clip = Install.Media("bars_8s.avi", "bars.avi");
    TPlayerProcess player;
    player.Start("\"" + clip + "\"");
    ASSERT_NE(player.WaitForMainWindow(), nullptr);
    const HWND video = player.WaitForWindow("TPvlForm", kVideoCaption, 20000);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return VideoTimeText(video) >= "00:00:01"; }, 10000)) << "the clip plays";
    const TRect windowed = WindowBounds(video);
    {
        const TRect area = ClientOnScreen(video);
        const std::vector<uint32_t> pixels = CaptureScreen(area);
        SaveJpeg(pixels, area, "playback_bars_windowed.jpg");
        ASSERT_EQ(BarsShown(pixels, area), 7) << "every bar shows while it plays";
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(video, MONITOR_DEFAULTTONEAREST), &monitor);
    const TRect screen(monitor.rcMonitor);
    MouseClickAt(ScreenCentre(video), TButton::Left, 2);
    ASSERT_TRUE(PumpUntil([&] { return WindowBounds(video) == screen; }, 5000)) << "a double click enters full screen";

    // The end of the only entry stops at the start.
    ASSERT_TRUE(PumpUntil([&] { return VideoTimeText(video) >= "00:00:05"; }, 15000)) << VideoTimeText(video);
    ASSERT_TRUE(PumpUntil([&] { return VideoTimeText(video) == "00:00:00"; }, 15000)) << "the clip ends: " << VideoTimeText(video);
    PumpUntil([] { return false; }, 500);

    MouseClickAt(ScreenCentre(video), TButton::Left, 2);
    ASSERT_TRUE(PumpUntil([&] { return WindowBounds(video) == windowed; }, 5000)) << "a double click leaves full screen";
    PumpUntil([] { return false; }, 1000);
    const TRect area = ClientOnScreen(video);
    const std::vector<uint32_t> pixels = CaptureScreen(area);
    SaveJpeg(pixels, area, "playback_bars_after_full_screen.jpg");
    EXPECT_EQ(BarsShown(pixels, area), 7) << "the whole picture shows; screen in " << SaveScreenshot("playback_after_full_screen.jpg");
    EXPECT_EQ(player.Close(), 0);
}

// Stop goes back to the start and shows the first picture there, not the last one played; full
// screen entered while stopped shows that picture whole, fitted to the screen, with the strip's
// time right-aligned next to its seek bar in the window's own font.
TEST_F(PlayerPlayback, StopShowsTheFirstPictureAndFullScreenWhileStoppedShowsItWhole)
{
    if (!HaveClipMaker())
        GTEST_SKIP() << "no ffmpeg to make the clip";
    // One red picture, then blue ones: which picture shows tells where the clip stands.
    const std::string clip = Install.Folder() + "red then blue.avi";
    ASSERT_TRUE(MakeClip(clip, "-f lavfi -i 'color=c=red:s=160x120:r=10:d=1[a];color=c=blue:s=160x120:r=10:d=9[b];"
                               "[a][b]concat=n=2:v=1:a=0[out0]' -f lavfi -i sine=frequency=440:sample_rate=44100:duration=10 "
                               "-map 0:v -map 1:a -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le -f avi"));
    TPlayerProcess player;
    player.Start("\"" + clip + "\"");
    const HWND main = player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    const HWND video = player.WaitForWindow("TPvlForm", kVideoCaption, 20000);
    ASSERT_NE(video, nullptr);
    const auto centre = [&] {
        const TRect area = ClientOnScreen(video);
        return ScreenPixel((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    };
    ASSERT_TRUE(PumpUntil([&] { return VideoTimeText(video) >= "00:00:02" && PixelIs(centre(), 0x0000FF); }, 15000))
        << "the blue part plays; screen in " << SaveScreenshot("playback_stop_playing.jpg");

    const HWND stop = StopButton(main);
    ASSERT_NE(stop, nullptr);
    ASSERT_TRUE(player.PressKeyAt(main, VK_MEDIA_STOP));
    // Until the face shows the stop done (its Stop button disabled): the picture shows as the
    // stop cues it, before the stop has ended.
    EXPECT_TRUE(PumpUntil([&] { return VideoTimeText(video) == "00:00:00" && PixelIs(centre(), 0xFF0000) && !IsWindowEnabled(stop); },
                          10000))
        << "Stop shows the first picture at the start: " << VideoTimeText(video) << "; screen in "
        << SaveScreenshot("playback_stop_stopped.jpg");

    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(video, MONITOR_DEFAULTTONEAREST), &monitor);
    const TRect screen(monitor.rcMonitor);
    MouseClickAt(ScreenCentre(video), TButton::Left, 2);
    ASSERT_TRUE(PumpUntil([&] { return WindowBounds(video) == screen; }, 5000))
        << "a double click enters full screen; the window is at " << WindowBounds(video).left << "," << WindowBounds(video).top
        << " " << WindowBounds(video).Width() << "x" << WindowBounds(video).Height() << "; screen in "
        << SaveScreenshot("playback_stopped_no_full_screen.jpg");
    // The renderer's window fitted to the screen's picture area, red from edge to edge.
    const std::vector<HWND> pictures = Children(video, [](HWND wnd) { return WindowText(wnd) == "VideoWindow"; });
    ASSERT_EQ(pictures.size(), 1u) << "the renderer's window";
    TRect fit;
    ASSERT_TRUE(PumpUntil(
        [&] {
            fit = BoundsOnScreen(pictures.front());
            return fit.Width() > screen.Width() / 2;
        },
        5000))
        << "the picture's place grows with the window";
    const std::vector<POINT> inside = {{fit.left + fit.Width() / 10, fit.top + fit.Height() / 4},
                                       {fit.right - fit.Width() / 10, fit.top + fit.Height() / 2},
                                       {fit.left + fit.Width() / 2, fit.bottom - fit.Height() / 10},
                                       {fit.right - fit.Width() / 10, fit.bottom - fit.Height() / 10}};
    std::string seen;
    EXPECT_TRUE(PumpUntil(
        [&] {
            seen.clear();
            bool whole = true;
            for (const POINT& p : inside) {
                const uint32_t pixel = ScreenPixel(p.x, p.y);
                seen += Format(" %06X", pixel);
                whole = whole && PixelIs(pixel, 0xFF0000);
            }
            return whole;
        },
        5000))
        << "the whole picture shows red:" << seen << "; screen in " << SaveScreenshot("playback_stopped_full_screen.jpg");

    // The strip's time: its text ends at the label's right edge, and is as wide as the form's
    // font ("MS Sans Serif", 8 points) writes it.
    // A move of the pointer shows the strip, which hides after a rest.
    const POINT moved{ScreenCentre(video).x + 40, ScreenCentre(video).y + 40};
    std::vector<HWND> labels;
    MouseMoveTo(moved);
    ASSERT_TRUE(PumpUntil(
        [&] {
            labels = Children(video, [](HWND wnd) {
                const std::string text = WindowText(wnd);
                return IsWindowVisible(wnd) && text.size() == 8 && text[2] == ':' && text[5] == ':';
            });
            return labels.size() == 1;
        },
        5000))
        << "the strip's time shows";
    const TRect label = BoundsOnScreen(labels.front());
    std::pair<int, int> ink;
    PumpUntil(
        [&] {
            ink = InkColumns(CaptureScreen(label), label.Width());
            return ink.second > ink.first;
        },
        3000);
    EXPECT_GE(ink.second, label.Width() - 2) << "right-aligned: the text ends at " << ink.second << " of " << label.Width();
    EXPECT_NEAR(ink.second - ink.first, InkWidth(WindowText(labels.front()), "MS Sans Serif", -11), 1)
        << "in the window's font";

    MouseClickAt(ScreenCentre(video), TButton::Left, 2);
    EXPECT_TRUE(PumpUntil([&] { return WindowBounds(video) != screen; }, 5000)) << "a double click leaves full screen";
    EXPECT_EQ(player.Close(), 0);
}

// A stream whose end never arrives (a decoder lost it, after a pause and a seek) stops at its
// length: the time does not run on past it, and the next entry plays.
TEST_F(PlayerPlayback, AStreamWhoseEndIsLostEndsByItsLengthAndTheNextEntryPlays)
{
    const TSourceRegistration registration(kEndlessSourceClassKey, "{6B1C5A9E-2D1E-4C55-9F0A-3E2B7C1D4A24}", "PVLEND01");
    const std::string endless = Install.Folder() + "lost end.pvlend";
    registration.WriteFile(endless);
    const std::string next = Install.Folder() + "next.wav";
    WriteTone(next, 4);
    TPlayerProcess player;
    player.Start("\"" + endless + "\" \"" + next + "\"");
    ASSERT_NE(player.WaitForMainWindow(), nullptr);
    const HWND list = PlaylistRows(player);
    ASSERT_NE(list, nullptr);
    std::vector<TRemoteRow> rows;
    ASSERT_TRUE(PumpUntil(
        [&] {
            rows = ListViewRows(list);
            return !rows.empty() && rows[0].Image == 3;
        },
        20000))
        << "the first entry plays";
    const DWORD started = GetTickCount();
    // The video window's time label follows the poll, shown or not.
    HWND video = nullptr;
    for (const HWND wnd : player.Windows())
        if (WindowText(wnd) == kVideoCaption)
            video = wnd;
    ASSERT_NE(video, nullptr);
    std::string latest;
    // Two seconds long: its end is due by then, and a little later at the most.
    EXPECT_TRUE(PumpUntil(
        [&] {
            rows = ListViewRows(list);
            if (rows.size() == 2 && rows[1].Image == 3)
                return true;
            latest = std::max(latest, VideoTimeText(video));
            return false;
        },
        15000))
        << "the next entry plays; screen in " << SaveScreenshot("playback_lost_end.jpg");
    EXPECT_LT(GetTickCount() - started, 8000u) << "the stream ended soon after its length";
    EXPECT_NE(latest, "") << "the time was read";
    EXPECT_LE(latest, "00:00:02") << "the time stops at the length";
    EXPECT_EQ(ShownResultPage(player), nullptr) << "no page: the stream played whole";
    EXPECT_EQ(player.Close(), 0);
}

// What a person did: a pause, a click near the end of the progress bar, and Space to go on.
// The clip ends at its length and stops; the time never shows more than the length.
TEST_F(PlayerPlayback, APausedSeekNearTheEndEndsAtTheLengthAfterResuming)
{
    const std::string clip = Install.Media("clip_4s.mp4", "paused seek.mp4");
    TPlayerProcess player;
    player.Start("\"" + clip + "\"");
    const HWND main = player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    const HWND video = player.WaitForWindow("TPvlForm", kVideoCaption, 20000);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return VideoTimeText(video) >= "00:00:01"; }, 10000)) << "the clip plays";
    const HWND panel = DisplayPanelOf(main);
    ASSERT_NE(panel, nullptr);

    ASSERT_TRUE(player.PressKeyAt(main, VK_SPACE));
    // Paused: the time stands still where it was. The label follows the once-a-second poll a
    // little later, so a playing clip changes it within any two seconds; a lost Space would
    // let the clip end and stand at the start.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::string before = VideoTimeText(video);
            PumpUntil([] { return false; }, 2000);
            return VideoTimeText(video) == before && before != "00:00:00";
        },
        5000))
        << "Space pauses; screen in " << SaveScreenshot("playback_paused_seek_pause.jpg");

    const TRect& bar = kDisplayLayout.Progress;
    ASSERT_TRUE(ClickWindowAt(panel, bar.left + bar.Width() * 96 / 100, bar.top + bar.Height() / 2));
    ASSERT_TRUE(PumpUntil([&] { return VideoTimeText(video) == "00:00:03"; }, 5000)) << "the click seeks near the end: " << VideoTimeText(video);
    ASSERT_TRUE(player.PressKeyAt(main, VK_SPACE));
    std::string latest;
    ASSERT_TRUE(PumpUntil(
        [&] {
            latest = std::max(latest, VideoTimeText(video));
            return VideoTimeText(video) != "00:00:03";
        },
        5000))
        << "Space plays on; screen in " << SaveScreenshot("playback_paused_seek_resume.jpg");

    EXPECT_TRUE(PumpUntil(
        [&] {
            const std::string now = VideoTimeText(video);
            latest = std::max(latest, now);
            return now == "00:00:00";
        },
        8000))
        << "the clip ends and stops at the start: " << VideoTimeText(video) << "; screen in "
        << SaveScreenshot("playback_paused_seek_end.jpg");
    EXPECT_LE(latest, "00:00:04") << "the time stops at the length";
    EXPECT_EQ(player.Close(), 0);
}
