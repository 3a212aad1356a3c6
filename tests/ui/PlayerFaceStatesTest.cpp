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
#include "tests/support/WavWriter.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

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

// The text of the player's hint window while it shows; empty when none does.
std::string ShownHint(const TPlayerProcess& player)
{
    for (const HWND wnd : player.Windows()) {
        if (!SameText(WindowClass(wnd), TOOLTIPS_CLASSA) || !IsWindowVisible(wnd))
            continue;
        constexpr size_t kText = 256;
        TRemoteMemory memory(wnd, sizeof(TOOLINFOA) + kText);
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.uId = 1;
        tool.lpszText = memory.At(sizeof tool);
        const std::vector<char> empty(kText, 0);
        memory.Write(empty.data(), kText, sizeof tool);
        memory.Write(&tool, sizeof tool);
        DWORD_PTR result = 0;
        SendMessageTimeoutA(wnd, TTM_GETTEXTA, kText, reinterpret_cast<LPARAM>(memory.At()), SMTO_NORMAL, 30000, &result);
        std::vector<char> text(kText, 0);
        memory.Read(text.data(), kText - 1, sizeof tool);
        return text.data();
    }
    return {};
}

bool HintBecomes(const TPlayerProcess& player, const std::string& text, DWORD timeoutMs = 3000)
{
    return PumpUntil([&] { return ShownHint(player) == text; }, timeoutMs);
}

// The main strip's volume: of the 0..10000 bars the topmost.
HWND VolumeBar(HWND main)
{
    std::vector<HWND> bars = Children(main, [](HWND wnd) {
        return SameText(WindowClass(wnd), TRACKBAR_CLASSA) && Ask(wnd, TBM_GETRANGEMIN) == 0 &&
               Ask(wnd, TBM_GETRANGEMAX) == 10000;
    });
    std::sort(bars.begin(), bars.end(), [](HWND a, HWND b) { return WindowOnScreen(a).top < WindowOnScreen(b).top; });
    return bars.empty() ? nullptr : bars.front();
}

// The transport row, left to right: Prev, Play/Pause, Stop, Next, ... Mute.
std::vector<HWND> TransportButtons(HWND main)
{
    std::vector<HWND> buttons = Children(main, [](HWND wnd) {
        const TRect r = WindowOnScreen(wnd);
        return r.Width() == 26 && r.Height() == 26;
    });
    std::sort(buttons.begin(), buttons.end(), [](HWND a, HWND b) { return WindowOnScreen(a).left < WindowOnScreen(b).left; });
    return buttons;
}
enum : size_t { kPrev, kPlayPause, kStop, kNext, kBookmark = 8 };

// What a transport button shows: pixels of the glyphs' own ink, and pixels of the embossed
// shape a disabled glyph is drawn as.
struct TGlyphLook {
    size_t Ink = 0, Embossed = 0;
};
TGlyphLook GlyphLook(HWND button)
{
    const std::vector<uint32_t> pixels = CaptureScreen(ClientOnScreen(button));
    const uint32_t shadow = GetSysColor(COLOR_BTNSHADOW);
    const uint32_t shadowRgb = (shadow & 0xFF) << 16 | (shadow & 0xFF00) | (shadow >> 16 & 0xFF);
    TGlyphLook look;
    for (const uint32_t p : pixels) {
        look.Ink += (p & 0xFFFFFF) == 0x1E2846;  // the glyphs' dark blue
        look.Embossed += (p & 0xFFFFFF) == shadowRgb;
    }
    return look;
}

// A label of the main window by the start of its text.
HWND LabelStarting(HWND main, const std::string& prefix)
{
    const std::vector<HWND> found =
        Children(main, [&](HWND wnd) { return SameText(WindowClass(wnd), "Static") && WindowText(wnd).starts_with(prefix); });
    return found.empty() ? nullptr : found.front();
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
    const HWND stepper = PageStepper(main);
    ASSERT_NE(stepper, nullptr);
    RECT r{};
    GetClientRect(stepper, &r);
    // A bookmark, so that its page shows a row.
    const std::vector<HWND> buttons = TransportButtons(main);
    ASSERT_EQ(buttons.size(), 11u);
    ASSERT_TRUE(ClickWindow(buttons[kBookmark]));
    const std::vector<HWND> lists = Children(main, [](HWND wnd) { return SameText(WindowClass(wnd), WC_LISTVIEWA); });
    ASSERT_EQ(lists.size(), 1u);
    const HWND bookmarks = lists.front();
    for (int page = 0; page < 8; ++page) {
        ShotOf(main, "face-page" + std::to_string(page) + ".jpg");
        if (IsWindowVisible(bookmarks)) {
            // The row's thumbnail lies in the list's view and shows the picture, not the black.
            TRemoteMemory memory(bookmarks, sizeof(RECT));
            RECT icon{LVIR_ICON, 0, 0, 0};
            memory.Write(&icon, sizeof icon);
            ASSERT_TRUE(Ask(bookmarks, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(memory.At())));
            memory.Read(&icon, sizeof icon);
            RECT client{};
            GetClientRect(bookmarks, &client);
            RECT seen{};
            ASSERT_TRUE(IntersectRect(&seen, &icon, &client)) << "the row is scrolled out of view";
            EXPECT_EQ(seen.bottom - seen.top, icon.bottom - icon.top) << "the whole thumbnail shows";
            MapWindowPoints(bookmarks, nullptr, reinterpret_cast<POINT*>(&seen), 2);
            const std::vector<uint32_t> pixels = CaptureScreen(TRect(seen.left, seen.top, seen.right, seen.bottom));
            const size_t lit = static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) {
                return (p & 0xFFFFFF) != 0;
            }));
            EXPECT_GT(lit, pixels.size() / 2) << "the thumbnail is drawn";
        }
        Click(stepper, r.right * 3 / 4, r.bottom / 2);
    }
    EXPECT_EQ(Player.Close(), 0);
}

TEST_F(PlayerFaceStates, TransportGlyphsFollowWhatCanBeUsed)
{
    const std::string first = Install.Media("clip_10min.avi", "first.avi");
    const std::string second = Install.Media("clip_10min.avi", "second.avi");
    Player.Start("\"" + first + "\" \"" + second + "\"");
    const HWND main = Player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(Player.WaitForWindow("TPvlForm", kVideoCaption, 30000), nullptr);
    const std::vector<HWND> buttons = TransportButtons(main);
    ASSERT_EQ(buttons.size(), 11u);
    // The first of two plays: no previous entry, a next one, something to stop.
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(buttons[kStop]) != FALSE; }, 15000));
    const auto expectLook = [&](size_t button, bool usable, const char* name) {
        EXPECT_EQ(IsWindowEnabled(buttons[button]) != FALSE, usable) << name;
        const bool drawn = PumpUntil(
            [&] {
                const TGlyphLook look = GlyphLook(buttons[button]);
                // A usable glyph in its ink; a disabled one as an embossed shape, not a filled square.
                return usable ? look.Ink > 20 && look.Embossed == 0 : look.Ink == 0 && look.Embossed > 20 && look.Embossed < 200;
            },
            3000);
        EXPECT_TRUE(drawn) << name << (usable ? " should show its glyph" : " should show its disabled glyph");
    };
    expectLook(kPrev, false, "Prev");
    expectLook(kStop, true, "Stop");
    expectLook(kNext, true, "Next");
    ShotOf(main, "face-transport-playing.jpg");
    // Stopped: Stop can no longer be used and says so at once.
    ASSERT_TRUE(ClickWindow(buttons[kStop]));
    ASSERT_TRUE(PumpUntil([&] { return !IsWindowEnabled(buttons[kStop]); }, 5000));
    expectLook(kStop, false, "Stop once stopped");
    expectLook(kPlayPause, true, "Play/Pause");
    ShotOf(main, "face-transport-stopped.jpg");
    EXPECT_EQ(Player.Close(), 0);
}

TEST_F(PlayerFaceStates, HintsOfButtonsAndVolumeComeAndGoAndTheVolumeRunsDownwards)
{
    Install.MarkNotFirstRun();
    Player.Start();
    const HWND main = Player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    const std::vector<HWND> buttons = TransportButtons(main);
    ASSERT_EQ(buttons.size(), 11u);
    // Nothing to play: the transport shows it cannot be used.
    for (const size_t button : {kPrev, kPlayPause, kStop, kNext}) {
        EXPECT_FALSE(IsWindowEnabled(buttons[button])) << button;
        EXPECT_EQ(GlyphLook(buttons[button]).Ink, 0u) << button;
    }
    // A button's hint after the pointer rests on it, gone when the pointer leaves (without a
    // file the transport is disabled, and a disabled control shows no hint).
    const struct {
        size_t Button;
        const char* Hint;
    } rests[] = {{4, "Open file"}, {kBookmark, "Insert Bookmark at current position"}, {10, "Mute Audio"}};
    for (const auto& rest : rests) {
        MouseMoveTo(ScreenCentre(buttons[rest.Button]));
        EXPECT_TRUE(HintBecomes(Player, rest.Hint)) << rest.Hint << ", shown: \"" << ShownHint(Player) << "\"";
        ParkMouse();
        EXPECT_TRUE(HintBecomes(Player, "", 2000)) << rest.Hint << " stays";
    }

    const HWND volume = VolumeBar(main);
    ASSERT_NE(volume, nullptr);
    EXPECT_NE(GetWindowLongA(volume, GWL_STYLE) & TBS_VERT, 0) << "a vertical bar";
    EXPECT_EQ(Ask(volume, TBM_GETPOS), 2000);
    // Dragged down while held: quieter, the hint says how loud; gone once let go.
    const RECT thumb = ThumbOnScreen(volume);
    const POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    MouseMoveTo(from);
    MouseLeftButton(from, true);
    for (int dy = 2; dy <= 12; dy += 2)
        MouseMoveTo(POINT{from.x, from.y + dy});
    // The moves are taken late on a busy machine: the bar is read until it has moved and the
    // hint tells its position.
    const auto percentOf = [](int position) {
        return std::to_string(static_cast<int>(std::lround((10000 - position) / 100.0))) + " %";
    };
    int held = 0;
    EXPECT_TRUE(PumpUntil([&] { held = static_cast<int>(Ask(volume, TBM_GETPOS));
                                return held > 2000 && ShownHint(Player) == percentOf(held); }, 20000))
        << "down is quieter: the position grows and the hint tells it; at " << held << ", shown: \"" << ShownHint(Player) << "\"";
    MouseLeftButton(POINT{from.x, from.y + 12}, false);
    EXPECT_TRUE(HintBecomes(Player, "", 1000)) << "the volume's hint stays after the release";
    held = static_cast<int>(Ask(volume, TBM_GETPOS));
    ParkMouse();
    ASSERT_EQ(Player.Close(), 0);
    TRegistry reg(KEY_READ);
    ASSERT_TRUE(reg.OpenKeyReadOnly(SettingsKeyPath("Audio")));
    EXPECT_EQ(reg.ReadInteger("MasterVolume"), held) << "the bar's position, the volume being 10000 less it";
}

TEST_F(PlayerFaceStates, GainReadOutFollowsTheDynamicAmplifier)
{
    Install.MarkNotFirstRun();
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKeyPath("Extras EQ"), true));
        reg.WriteInteger("DynAmp_MaxAmp", 10000);
    }
    const std::string tone = Install.Media("tone_10s.mp3", "tone.mp3");
    Player.Start("\"" + tone + "\"");
    const HWND main = Player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    const HWND label = LabelStarting(main, "Curr. :");
    ASSERT_NE(label, nullptr);
    // The processor's gain, raised over the quiet tone (it reads 0.0 without the processor).
    double gain = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            gain = std::atof(WindowText(label).substr(7).c_str());
            return gain >= 1.0;
        },
        15000))
        << WindowText(label);
    EXPECT_EQ(Player.Close(), 0);
}

// The sound-processing page: the stereo enhancer's note stands beside its own row, clear of the
// dynamic amplifier's; the maximum's hint names the highest gain, and the read-out climbs past
// the slider's own number towards it.
TEST_F(PlayerFaceStates, TheStereoNoteSitsOnItsRowAndTheMaxAmpHintNamesTheHighestGain)
{
    Install.MarkNotFirstRun();
    const std::string quiet = Install.Folder() + "quiet.wav";
    TWavSpec spec;
    spec.SampleRate = 8000;
    spec.Channels = 1;
    spec.Seconds = 40;
    WriteWav(quiet, spec, Sine(440, 0.05, spec.SampleRate));
    Player.Start("\"" + quiet + "\"");
    const HWND main = Player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    const HWND note = LabelStarting(main, "Works only with 2 ch. audio");
    const HWND stereo = LabelStarting(main, "Stereo Enhancer"), dynamic = LabelStarting(main, "Dyn. Amplify");
    const HWND maxAmp = LabelStarting(main, "Max Amp:"), gain = LabelStarting(main, "Curr. :");
    ASSERT_TRUE(note && stereo && dynamic && maxAmp && gain);
    const std::vector<HWND> sliders = Children(GetParent(maxAmp), [&](HWND wnd) {
        const TRect r = WindowOnScreen(wnd), label = WindowOnScreen(maxAmp);
        return SameText(WindowClass(wnd), TRACKBAR_CLASSA) && r.top < label.bottom && r.bottom > label.top;
    });
    ASSERT_EQ(sliders.size(), 1u) << "the maximum's slider on its label's row";
    ASSERT_TRUE(ShowExtrasPageOf(main, sliders.front()));
    ShotOf(main, "face-sound-processing.jpg");

    const TRect noteBox = WindowOnScreen(note), stereoRow = WindowOnScreen(stereo), dynamicRow = WindowOnScreen(dynamic);
    EXPECT_TRUE(noteBox.top > stereoRow.top && noteBox.bottom <= dynamicRow.top)
        << "the note lies at " << noteBox.top << ".." << noteBox.bottom << ", not between the stereo enhancer's row at "
        << stereoRow.top << " and the dynamic amplifier's heading at " << dynamicRow.top;
    for (const HWND other : Children(GetParent(note), [&](HWND wnd) { return wnd != note && IsWindowVisible(wnd); })) {
        RECT overlap{};
        const RECT a = WindowOnScreen(note), b = WindowOnScreen(other);
        EXPECT_FALSE(IntersectRect(&overlap, &a, &b)) << "the note lies over \"" << WindowText(other) << "\"";
    }

    // The thumb dragged right while held: the hint says what the processor is given.
    const HWND slider = sliders.front();
    const RECT thumb = ThumbOnScreen(slider);
    const POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    MouseMoveTo(from);
    MouseLeftButton(from, true);
    for (int dx = 5; dx <= 50; dx += 5)
        MouseMoveTo(POINT{from.x + dx, from.y});
    const int position = static_cast<int>(Ask(slider, TBM_GETPOS));
    ASSERT_GT(position, 0) << "the drag moves the maximum";
    const std::string highest = Format("%.1f x", (position + 10000) / 1000.0);
    EXPECT_TRUE(HintBecomes(Player, highest)) << "at " << position << " shown: \"" << ShownHint(Player) << "\"";
    MouseLeftButton(POINT{from.x + 50, from.y}, false);
    ParkMouse();
    // The gain climbs past the slider's own number.
    double gainSeen = 0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            gainSeen = std::max(gainSeen, std::atof(WindowText(gain).substr(7).c_str()));
            return gainSeen > position / 1000.0 + 0.5;
        },
        30000))
        << "the gain reached " << gainSeen;
    EXPECT_EQ(Player.Close(), 0);
}

TEST_F(PlayerFaceStates, WindowIsDraggedByItsDisplay)
{
    Install.MarkNotFirstRun();
    Player.Start();
    const HWND main = Player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    PumpUntil([] { return false; }, 500);
    const TRect before = WindowOnScreen(main);
    // The title line of the display, below the 16-pixel caption strip.
    const POINT from = ScreenPoint(main, 150, kDisplayLayout.StripHeight + kDisplayLayout.Title.top + 4);
    MouseDrag(from, POINT{from.x + 40, from.y + 30});
    // The move starts with the first step of the drag: the rest of it moves the window.
    EXPECT_TRUE(PumpUntil([&] { return WindowOnScreen(main).left >= before.left + 20; }, 3000));
    const TRect after = WindowOnScreen(main);
    EXPECT_TRUE(after.left - before.left >= 20 && after.left - before.left <= 40) << after.left - before.left;
    EXPECT_TRUE(after.top - before.top >= 15 && after.top - before.top <= 30) << after.top - before.top;
    EXPECT_EQ(Player.Close(), 0);
}

TEST_F(PlayerFaceStates, PresetPutsTheEqualiserThumbsAtTheirValuesWithNothingLeftBehind)
{
    Install.MarkNotFirstRun();
    Player.Start();
    const HWND main = Player.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    std::vector<HWND> bands = Children(main, [](HWND wnd) {
        return SameText(WindowClass(wnd), TRACKBAR_CLASSA) && Ask(wnd, TBM_GETRANGEMIN) == -100 &&
               (GetWindowLongA(wnd, GWL_STYLE) & TBS_VERT) != 0;
    });
    std::sort(bands.begin(), bands.end(), [](HWND a, HWND b) { return WindowOnScreen(a).left < WindowOnScreen(b).left; });
    ASSERT_EQ(bands.size(), 10u);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(bands.front()) != FALSE; }, 5000)) << "the equaliser's page";
    // Where a band's thumb is drawn: rows lit in a column of the thumb beside the channel, all
    // inside the thumb's place (a thumb at another place, or an old one, lights other rows).
    const auto thumbDrawnOnlyAtItsPlace = [](HWND band) {
        const RECT thumb = ThumbOnScreen(band);
        const TRect client = ClientOnScreen(band);
        const std::vector<uint32_t> pixels = CaptureScreen(client);
        const int x = thumb.left - client.left + 2;
        int lit = 0, outside = 0;
        for (int y = 0; y < client.Height(); ++y) {
            if ((pixels[static_cast<size_t>(y * client.Width() + x)] & 0xFFFFFF) == 0)
                continue;
            ++lit;
            outside += client.top + y < thumb.top - 1 || client.top + y > thumb.bottom;
        }
        // The place itself by the value: top is -100, the bottom 100.
        const double at = ((thumb.top + thumb.bottom) / 2.0 - client.top) / client.Height();
        const double value = (static_cast<double>(Ask(band, TBM_GETPOS)) + 100) / 200;
        return lit > 4 && outside == 0 && std::abs(at - value) < 0.2;
    };
    // The face paints its bands one after another: on a loaded machine the first look can come
    // before the last band is drawn, so each is waited for.
    for (const HWND band : bands)
        EXPECT_TRUE(PumpUntil([&] { return thumbDrawnOnlyAtItsPlace(band); }, 15000)) << "at the start";

    const std::vector<HWND> eq = Children(main, [](HWND wnd) { return WindowText(wnd) == "EQ"; });
    ASSERT_EQ(eq.size(), 1u);
    ASSERT_TRUE(ClickWindow(eq.front()));
    const HWND menu = Player.WaitForPopupMenu();
    ASSERT_NE(menu, nullptr);
    MouseMoveTo(POINT{0, GetSystemMetrics(SM_CYSCREEN) - 1});
    ASSERT_TRUE(Player.MenuKeys(menu, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 0));
    ASSERT_TRUE(PumpUntil([&] { return LabelStarting(main, "Full Bass & Treble") != nullptr; }, 5000))
        << "the sixth preset, its name as it is";
    const int expected[10] = {-30, -20, 0, 30, 20, -10, -40, -50, -50, -50};
    for (size_t b = 0; b < bands.size(); ++b) {
        EXPECT_TRUE(PumpUntil([&] { return Ask(bands[b], TBM_GETPOS) == expected[b]; }, 15000))
            << "band " << b << " at " << Ask(bands[b], TBM_GETPOS) << ", not " << expected[b];
        EXPECT_TRUE(PumpUntil([&] { return thumbDrawnOnlyAtItsPlace(bands[b]); }, 15000)) << "band " << b;
    }
    ShotOf(main, "face-preset.jpg");
    EXPECT_EQ(Player.Close(), 0);
}

// The shell list of the add-directory dialog draws its sort arrow from the program's bitmaps.
TEST(PlayerResources, SortArrowsPointUpForAscendingAndDownForDescending)
{
    const HMODULE program = LoadLibraryExA(PlayerExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    for (const int n : {0, 1}) {
        const std::string name = "SORT_ARROW_" + std::to_string(n);
        const auto bitmap = static_cast<HBITMAP>(LoadImageA(program, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(bitmap, nullptr) << name;
        BITMAP info{};
        GetObjectA(bitmap, sizeof info, &info);
        EXPECT_LE(info.bmWidth, 16);
        EXPECT_LE(info.bmHeight, 16);
        // Ink per row: the wide edge at the bottom for ascending, at the top for descending.
        const HDC dc = CreateCompatibleDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        const COLORREF face = GetPixel(dc, 0, 0);
        std::vector<int> ink(static_cast<size_t>(info.bmHeight), 0);
        for (int y = 0; y < info.bmHeight; ++y)
            for (int x = 0; x < info.bmWidth; ++x)
                ink[static_cast<size_t>(y)] += GetPixel(dc, x, y) != face;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
        const auto widest = std::max_element(ink.begin(), ink.end()) - ink.begin();
        const auto firstInk = std::find_if(ink.begin(), ink.end(), [](int c) { return c > 0; }) - ink.begin();
        if (n == 0)
            EXPECT_GT(widest, firstInk) << "ascending points up";
        else
            EXPECT_EQ(widest, firstInk) << "descending points down";
    }
    FreeLibrary(program);
}
