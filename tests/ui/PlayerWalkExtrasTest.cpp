// The walk through the extras panel of the main window: its page stepper and page menu, the
// equaliser with its presets, the sound processing sliders, the surround and colour pages, the
// audio delay, the bookmarks and the media information, each reached with system input.
#include "tests/ui/WalkParts.h"

#include "tests/ui/RemoteControls.h"
#include "tests/ui/ScreenCapture.h"

#include "ui/SettingsModel.h"

#include "framework/Registry.h"
#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace pvltest;

namespace {

// Visible children of the main window of a class, left to right (top to bottom on a tie).
std::vector<HWND> Shown(HWND main, const char* className, const std::function<bool(HWND)>& also = {})
{
    std::vector<HWND> found = Children(main, [&](HWND wnd) {
        return IsWindowVisible(wnd) && SameText(WindowClass(wnd), className) && (!also || also(wnd));
    });
    std::sort(found.begin(), found.end(), [](HWND a, HWND b) {
        const RECT ra = BoundsOnScreen(a), rb = BoundsOnScreen(b);
        return ra.left != rb.left ? ra.left < rb.left : ra.top < rb.top;
    });
    return found;
}

// Picks out visible trackbars by their exact range, so a range names a group of sliders. For
// example, minus 100 to 100 matches both the equaliser's bands and the colour page's sliders, and
// minus 5000 to 5000 matches the delay slider. The result keeps Shown's left to right order.
std::vector<HWND> Sliders(HWND main, int min, int max)
{
    return Shown(main, TRACKBAR_CLASSA, [&](HWND wnd) {
        return Ask(wnd, TBM_GETRANGEMIN) == min && Ask(wnd, TBM_GETRANGEMAX) == max;
    });
}

// Reads the thumb's position from the other process through TBM_GETPOS and narrows it to int;
// every slider check in the walk compares this value.
int Position(HWND bar)
{
    return static_cast<int>(Ask(bar, TBM_GETPOS));
}

// The name of the page the extras panel shows (Label19): a label of one of the page names.
std::string PageName(HWND main)
{
    // The first visible label whose whole text equals one of these names wins, with labels scanned
    // left to right. Another label that only contains a page name does not count.
    static const char* const pages[] = {"Equalizer",   "Sound Processing", "SRS TruSurround XT", "SRS CircleSurround II",
                                        "Video Color Settings", "Smart Sync", "BookMarks", "Media Info"};
    for (const HWND label : Shown(main, "Static"))
        for (const char* page : pages)
            if (RemoteText(label) == page)
                return page;
    // No label shows a page name, so the result is empty; PageBecomes then keeps waiting until it
    // times out.
    return {};
}

// Polls the page label for up to 3000 ms, since the panel switches pages only after the input
// message has been handled.
bool PageBecomes(HWND main, const std::string& page)
{
    return PumpUntil([&] { return PageName(main) == page; }, 3000);
}

// The stepper's arrows: the left or right half of the up-down control.
std::string Step(HWND main, bool next)
{
    // Only the leftmost visible up-down control is used; the walk assumes the stepper is the first
    // one on the window.
    const std::vector<HWND> steppers = Shown(main, UPDOWN_CLASSA);
    if (steppers.empty())
        return "no page stepper";
    RECT r{};
    GetClientRect(steppers[0], &r);
    // Clicks at three quarters of the client width for the next page, or a quarter for the
    // previous one, at half height. A 32-pixel wide stepper, for example, is clicked at x 24 or x
    // 8.
    return Expect(ClickWindowAt(steppers[0], next ? r.right * 3 / 4 : r.right / 4, r.bottom / 2), "the stepper cannot be reached");
}

// The page menu ("...") and the preset menu ("EQ") buttons of the extras' head.
HWND HeadButton(HWND main, const std::string& caption)
{
    // Matches any visible child by its whole text, whatever its class, so the same helper also
    // finds labels such as "0 Sec." or the preset's name. The first match is returned, or null
    // when nothing carries the text.
    const std::vector<HWND> found = Children(main, [&](HWND wnd) { return IsWindowVisible(wnd) && RemoteText(wnd) == caption; });
    return found.empty() ? nullptr : found.front();
}

// A page of the panel chosen from its page menu by its row.
std::string ChoosePage(const TWalk& w, int row, const std::string& page)
{
    const HWND button = HeadButton(w.Main, "...");
    // A missing button and a failed click give the same outcome; the menu is not waited for in
    // either case.
    if (!button || !ClickWindow(button))
        return "the page menu's button cannot be reached";
    // The page menu is a popup of the player's own process, so it is looked up through the player
    // rather than as a child of the main window.
    const HWND menu = w.Player.WaitForPopupMenu();
    if (!menu)
        return "the page menu does not show";
    // The row's outcome and the page check are joined, so a failed choice still reports which page
    // the panel ended on.
    std::string outcome = Expect(w.ChooseMenuRow(menu, {row}), "the row was not chosen");
    return outcome + Expect(PageBecomes(w.Main, page), "the panel shows \"" + PageName(w.Main) + "\"");
}

// The page menu's rows here: the surround pages are left out without their effects.
enum TPageRow { kEqualizerRow, kSoundRow, kColourRow, kSyncRow, kBookmarksRow, kInfoRow };

// A slider clicked on its track at a fraction of its length: the thumb moves towards there.
std::string MoveSlider(HWND bar, int& now, double at = 0.8)
{
    // The position is read before the click, so the wait below can tell a real move from a thumb
    // that already sat where it stays.
    const int before = Position(bar);
    RECT r{};
    GetClientRect(bar, &r);
    // The style decides the axis. A vertical bar is clicked at `at` of its height on its middle
    // column, and a horizontal one at `at` of its width on its middle row. At 0.8, a 200-pixel
    // wide track is clicked at x 160.
    const bool vertical = (GetWindowLongA(bar, GWL_STYLE) & TBS_VERT) != 0;
    if (!(vertical ? ClickWindowAt(bar, r.right / 2, static_cast<int>(r.bottom * at))
                   : ClickWindowAt(bar, static_cast<int>(r.right * at), r.bottom / 2)))
        return "the slider cannot be reached";
    // Each poll stores the position in `now`, so the caller gets the last position read even when
    // the thumb never moved within 2000 ms.
    const bool moved = PumpUntil([&] { return (now = Position(bar)) != before; }, 2000);
    return Expect(moved, "the thumb stays at " + std::to_string(before));
}

// Reads the binary "Eq" value of the "Extras EQ" settings and turns each byte into a signed value,
// one per band. When the key or the value is missing it returns an empty vector, which callers
// catch with their size check.
std::vector<int8_t> StoredBands()
{
    TRegistry reg(KEY_READ);
    if (!reg.OpenKeyReadOnly(SettingsKeyPath("Extras EQ")) || !reg.ValueExists("Eq"))
        return {};
    const std::vector<uint8_t> bytes = reg.ReadBinary("Eq");
    return std::vector<int8_t>(bytes.begin(), bytes.end());
}

// A slider of the sound processing page whose position is kept in the settings at the close;
// with `louder`, the sound that reaches the device grows by a tenth or more after the move.
// With `dragTo`, the thumb is dragged there instead: a click steps a fifth of the range only.
TWalkRow SoundSlider(const char* control, int min, int max, size_t nth, const char* name, const TSoundOutputDouble* louder = nullptr,
                     int dragTo = -1)
{
    // The row's expected text is chosen from the arguments. With no `louder`, only the move and
    // the stored value are checked. With `louder` but no `name`, the 3D slider's stereo check
    // applies and nothing is read back after the close.
    return {"extras: Sound Processing", control, dragTo >= 0 ? "its thumb dragged to four fifths" : "a click on its track",
            louder ? (name ? "the thumb moves; the sound at the device grows; stored at the close"
                           : "the thumb moves; the left channel of a stereo clip with a silent right one grows at the device "
                             "(the 3D setting is read, never written)")
                   : "the thumb moves; stored at the close",
            [=](TWalk& w) {
                // The page's sliders top to bottom; the main strip's volume above the panel is not one.
                std::vector<HWND> bars = Sliders(w.Main, min, max);
                // Keeps only sliders whose top lies at least 125 pixels below the main window's
                // top; anything higher belongs to the strip above the panel.
                std::erase_if(bars, [&](HWND bar) { return BoundsOnScreen(bar).top < BoundsOnScreen(w.Main).top + 125; });
                // Sorting by top alone makes `nth` count from the top of the page, so the three
                // DynAmp sliders, which share one range, are told apart by their order.
                std::sort(bars.begin(), bars.end(), [](HWND a, HWND b) { return BoundsOnScreen(a).top < BoundsOnScreen(b).top; });
                // Too few sliders of that range means the page is not the one expected; the count
                // is reported instead of a click.
                if (bars.size() <= nth)
                    return "the page has " + std::to_string(bars.size()) + " such sliders";
                int before = -1;
                // The sound reaching the device is sampled until it is above zero and kept as the
                // baseline. If no sound comes, `before` stays at zero or below, and the check
                // after the move then fails.
                if (louder)
                    louder->SoundBecomes([&] { return (before = louder->Level()) > 0; });
                int now = 0;
                std::string outcome;
                // The 3D slider is dragged because a click only moves the thumb a fifth of its
                // range. Its drag target of 720 is four fifths of 900.
                if (dragTo >= 0) {
                    const bool moved = SlideTo(bars[nth], dragTo);
                    now = Position(bars[nth]);
                    outcome = Expect(moved, "the thumb is at " + std::to_string(now));
                } else
                    outcome = MoveSlider(bars[nth], now);
                // The level check runs only when the thumb moved. Level times 10 must reach
                // baseline times 11, a rise of at least a tenth: a baseline of 200 needs 220.
                if (louder && outcome.empty())
                    outcome += Expect(before > 0 && louder->SoundBecomes([&] { return louder->Level() * 10 >= before * 11; }),
                                      "the level at the device went from " + std::to_string(before) + " to " +
                                          std::to_string(louder->Level()) + " (thumb at " + std::to_string(now) + ")");
                // Without a setting name nothing is checked after the close; the 3D slider's value
                // is not written to the settings.
                if (!name)
                    return outcome;
                // The check is deferred until the player has ended and written its settings; `now`
                // is copied into it, because the row's locals are gone by then.
                w.AfterClose([=] {
                    const int stored = ReadSetting("Extras EQ", name);
                    return Expect(stored == now, std::string(name) + " is " + std::to_string(stored) + ", the slider " +
                                                     std::to_string(now));
                });
                return outcome;
            }};
}

// A row that is listed but never run: it has no check function, "-" for its action and
// expectation, and the reason in place of a result.
TWalkRow Cannot(const char* window, const char* control, const char* why)
{
    return {window, control, "-", "-", nullptr, why};
}

constexpr const char* kNoColour =
    "this platform's video renderers offer no colour controls: the page disables its sliders and says so (row above)";

// Waits up to 5000 ms for the play time to come back to the mark, allowing one second past it. A
// mark at 2 s accepts any time from 0 to 3 s; a negative time never passes.
std::string TimeBack(const TWalk& w, int marked)
{
    return Expect(PumpUntil([&] { return w.TimeSeconds() >= 0 && w.TimeSeconds() <= marked + 1; }, 5000),
                  "marked at " + std::to_string(marked) + " s, now " + std::to_string(w.TimeSeconds()) + " s");
}

}  // namespace

TEST_F(PlayerWalk, ExtrasPanelEveryPage)
{
    // Stereo: the 3D sound widens two channels only.
    const std::string clip = Install.Media("stereo_10min.avi", "walk extras.avi");
    // The sound output's log lies in the install folder; it is set to be used before the player
    // starts, so the order of these calls matters.
    const TSoundOutputDouble sound(Install.Folder() + "sound.log");
    sound.Use();
    // StartWith asserts inside a helper, so its fatal failure has to be caught here to stop the
    // test.
    ASSERT_NO_FATAL_FAILURE(StartWith({clip}));
    // The page's name is drawn in a small font of its own (measured by the face's tests).
    for (const char* page : {"Equalizer", "Sound Processing", "SRS TruSurround XT", "SRS CircleSurround II",
                             "Video Color Settings", "Smart Sync", "BookMarks", "Media Info"})
        Walk.OverlapsAllowed.push_back({nullptr, nullptr, page});
    // Taken before any row runs; the first row expects the next page to be "Sound Processing", so
    // the panel opens on the equaliser.
    Walk.Shot("extras-equalizer");

    // The rows run in order and share the player. Each row finds the panel on the page the
    // previous row left, and the menu rows depend on that.
    std::vector<TWalkRow> rows = {
        {"extras", "UpDown1 (page stepper)", "the right arrow", "the next page, \"Sound Processing\"",
         [](TWalk& w) {
             // Appends the page check to the click's outcome, so a stepper that cannot be found
             // still reports what the panel shows.
             std::string outcome = Step(w.Main, true);
             outcome += Expect(PageBecomes(w.Main, "Sound Processing"), "the panel shows \"" + PageName(w.Main) + "\"");
             w.Shot("extras-sound-processing");
             return outcome;
         }},
        {"extras", "UpDown1 (page stepper)", "the right arrow again", "the surround page skipped without its effect: colours",
         [](TWalk& w) {
             // With no surround effect registered in this test, one more step has to land on the
             // colour page.
             std::string outcome = Step(w.Main, true);
             outcome += Expect(PageBecomes(w.Main, "Video Color Settings"), "the panel shows \"" + PageName(w.Main) + "\"");
             w.Shot("extras-video-color");
             return outcome;
         }},
        {"extras", "UpDown1 (page stepper)", "the left arrow", "back past the surround page to \"Sound Processing\"",
         [](TWalk& w) {
             // Stepping back from the colour page must again skip the surround pages.
             const std::string outcome = Step(w.Main, false);
             return outcome + Expect(PageBecomes(w.Main, "Sound Processing"), "the panel shows \"" + PageName(w.Main) + "\"");
         }},
        {"extras", "SpeedButton3 \"...\" (Extras_PopupMenu)", "click, \"Smart Sync\"", "that page shows",
         [](TWalk& w) {
             // The Smart Sync row of the page menu; the shot is taken whatever the outcome.
             const std::string outcome = ChoosePage(w, kSyncRow, "Smart Sync");
             w.Shot("extras-smart-sync");
             return outcome;
         }},
        {"extras: Smart Sync", "AVSync_TrackBar", "a click on its track", "the delay label shows the new delay",
         [](TWalk& w) {
             // The delay slider is the only one spanning minus 5000 to 5000, which lets it be
             // found without its name.
             const std::vector<HWND> bars = Sliders(w.Main, -5000, 5000);
             if (bars.empty())
                 return std::string("no delay slider");
             int now = 0;
             // A click at nine tenths of the track moves the thumb towards the positive end, away
             // from the zero the next row returns to.
             std::string outcome = MoveSlider(bars[0], now, 0.9);
             const auto delayLabel = [&] {
                 for (const HWND label : Shown(w.Main, "Static"))
                     if (RemoteText(label).starts_with("Curr. Delay"))
                         return RemoteText(label);
                 return std::string();
             };
             // The position is in milliseconds and shown in seconds with three decimals. A
             // position of 1000 gives "Curr. Delay: 1.000 Sec.", and minus 1000 gives "Curr.
             // Delay: -1.000 Sec.".
             const std::string expected = Format("Curr. Delay: %3.3f Sec.", now / 1000.0);
             return outcome + Expect(PumpUntil([&] { return delayLabel() == expected; }, 2000),
                                     "the label says \"" + delayLabel() + "\", not \"" + expected + "\"");
         }},
        {"extras: Smart Sync", "Label30 \"0 Sec.\"", "click", "the delay goes back to 0",
         [](TWalk& w) {
             const std::vector<HWND> bars = Sliders(w.Main, -5000, 5000);
             // The "0 Sec." label is found by its text like a button; the slider, not the label,
             // tells whether the click was taken.
             const HWND label = HeadButton(w.Main, "0 Sec.");
             if (bars.empty() || !label || !ClickWindow(label))
                 return std::string("the label cannot be reached");
             // The slider itself must return to zero within 2000 ms.
             return Expect(PumpUntil([&] { return Position(bars[0]) == 0; }, 2000),
                           "the slider is at " + std::to_string(Position(bars[0])));
         }},
        {"extras", "SpeedButton3 \"...\" (Extras_PopupMenu)", "click, \"Equalizer\"", "that page shows",
         [](TWalk& w) { return ChoosePage(w, kEqualizerRow, "Equalizer"); }},
        {"extras: Equalizer", "SpeedButton1 \"EQ\" (EQ_Preset_Popupmenu)", "click, \"Rock\"",
         "the bands take the preset and Label22 names it",
         [](TWalk& w) {
             // The preset menu's button is found by its caption "EQ".
             const HWND button = HeadButton(w.Main, "EQ");
             if (!button || !ClickWindow(button))
                 return std::string("the preset button cannot be reached");
             const HWND menu = w.Player.WaitForPopupMenu();
             if (!menu)
                 return std::string("the preset menu does not show");
             w.Shot("extras-presets");
             std::string outcome = Expect(w.ChooseMenuRow(menu, {14}), "the row was not chosen");
             // The expected positions of the ten bands, left to right, once the preset is chosen.
             static const std::array<int, 10> rock = {-40, -30, 30, 40, 20, -20, -40, -40, -40, -40};
             std::vector<HWND> bands = Sliders(w.Main, -100, 100);
             // Only vertical sliders are kept; the colour page's sliders share the same range but
             // are horizontal.
             std::erase_if(bands, [](HWND bar) { return (GetWindowLongA(bar, GWL_STYLE) & TBS_VERT) == 0; });
             const auto positions = [&] {
                 std::array<int, 10> p{};
                 // Bands beyond those found stay at zero in the array, so fewer than ten bands
                 // cannot match the preset.
                 for (size_t b = 0; b < p.size() && b < bands.size(); ++b)
                     p[b] = Position(bands[b]);
                 return p;
             };
             // All ten positions must equal the preset's at once within 3000 ms.
             outcome += Expect(PumpUntil([&] { return positions() == rock; }, 3000), "the bands are not the preset's");
             // The preset's name must appear as the text of some visible child.
             outcome += Expect(HeadButton(w.Main, "Rock") != nullptr, "no label names the preset");
             return outcome;
         }},
    };

    // The ten bands: each clicked low on its track (a cut), kept at the close as a custom curve.
    static const char* const bandNames[] = {"EQ_60", "EQ_170", "EQ_310", "EQ_600", "EQ_1K",
                                            "EQ_3K", "EQ_6K",  "EQ_12K", "EQ_14K", "EQ_16K"};
    // One row per band, with the index copied into each check so every row keeps its own band.
    for (size_t band = 0; band < 10; ++band)
        rows.push_back({"extras: Equalizer", bandNames[band], "a click low on its track",
                        "the thumb moves down; the curve, now a custom one, is kept at the close",
                        [band](TWalk& w) {
                            std::vector<HWND> bands = Sliders(w.Main, -100, 100);
                            std::erase_if(bands, [](HWND bar) { return (GetWindowLongA(bar, GWL_STYLE) & TBS_VERT) == 0; });
                            // Exactly ten vertical bands must show, or the indices would point at
                            // the wrong sliders.
                            if (bands.size() != 10)
                                return "the page has " + std::to_string(bands.size()) + " bands";
                            int now = 0;
                            // At 0.85 of a vertical track the click lands near its bottom.
                            const std::string outcome = MoveSlider(bands[band], now, 0.85);
                            // Only the last curve is kept: the later bands' rows check theirs too.
                            w.AfterClose([band, now] {
                                const std::vector<int8_t> stored = StoredBands();
                                // An "EqPreset" of minus 1 marks the curve as custom. The stored
                                // value for this band must equal the position the slider reached,
                                // for example minus 85 stored as minus 85.
                                return Expect(ReadSetting("Extras EQ", "EqPreset") == -1 && stored.size() == 10 && stored[band] == now,
                                              "the stored band is " +
                                                  (stored.size() == 10 ? std::to_string(stored[band]) : std::string("missing")) +
                                                  ", the slider " + std::to_string(now));
                            });
                            return outcome;
                        }});

    // The sound sliders differ by range and order. PreAmp spans 0 to 1000, and the 3D slider 0 to
    // 900. The three DynAmp sliders share 0 to 10000, so their `nth` of 0, 1 and 2 picks them top
    // to bottom. Only the first three are checked at the device.
    const std::vector<TWalkRow> more = {
        {"extras", "SpeedButton3 \"...\" (Extras_PopupMenu)", "click, \"Sound Processing\"", "that page shows",
         [](TWalk& w) { return ChoosePage(w, kSoundRow, "Sound Processing"); }},
        SoundSlider("PreAmp_Slider", 0, 1000, 0, "PreAmp", &sound),
        SoundSlider("Snd3D_Slider", 0, 900, 0, nullptr, &sound, 720),
        SoundSlider("DynAmp_MaxAmp_Slider", 0, 10000, 0, "DynAmp_MaxAmp", &sound),
        SoundSlider("DynAmp_Attack_Slider", 0, 10000, 1, "DynAmp_Attack"),
        SoundSlider("DynAmp_Release_Slider", 0, 10000, 2, "DynAmp_Release"),
        {"extras", "SpeedButton3 \"...\" (Extras_PopupMenu)", "click, \"Video Color Settings\"",
         "the page shows its sliders disabled and says there are no colour controls",
         [](TWalk& w) {
             // The colour page sits at row 2 of the menu here, since no surround rows come before
             // it.
             std::string outcome = ChoosePage(w, kColourRow, "Video Color Settings");
             const std::vector<HWND> sliders = Sliders(w.Main, -100, 100);
             // Vertical sliders of the same range pass, since they are the equaliser's bands.
             // Every horizontal one must be disabled, and with none found the check still holds.
             const bool disabled = std::all_of(sliders.begin(), sliders.end(), [](HWND bar) {
                 return (GetWindowLongA(bar, GWL_STYLE) & TBS_VERT) != 0 || !IsWindowEnabled(bar);
             });
             outcome += Expect(disabled, "a colour slider is enabled");
             // The page's message is found as a child whose whole text matches.
             return outcome + Expect(HeadButton(w.Main, "No ColorControls for this video") != nullptr, "nothing says so");
         }},
        Cannot("extras: Video Color Settings", "VideoHue_Slider", kNoColour),
        Cannot("extras: Video Color Settings", "VideoBrightness_Slider", kNoColour),
        Cannot("extras: Video Color Settings", "VideoSaturation_Slider", kNoColour),
        Cannot("extras: Video Color Settings", "VideoContrast_Slider", kNoColour),
        Cannot("extras: Video Color Settings", "VideoColor_Default_Btn", kNoColour),
        {"extras", "SpeedButton3 \"...\" (Extras_PopupMenu)", "click, \"BookMarks\"", "that page shows",
         [](TWalk& w) {
             // The bookmarks page is reached by its menu row; nothing more is checked here than
             // that it shows.
             const std::string outcome = ChoosePage(w, kBookmarksRow, "BookMarks");
             return outcome;
         }},
        {"extras: BookMarks", "Bkmark_ListView", "a bookmark made, later its row double-clicked", "the clip goes back to it",
         [](TWalk& w) {
             // The panel's buttons are told apart from other children by their 26 by 26 size on
             // screen.
             const std::vector<HWND> buttons = Children(w.Main, [](HWND wnd) {
                 const RECT r = BoundsOnScreen(wnd);
                 return IsWindowVisible(wnd) && r.right - r.left == 26 && r.bottom - r.top == 26;
             });
             const std::vector<HWND> lists = Children(w.Main, [](HWND wnd) { return SameText(WindowClass(wnd), "SysListView32"); });
             // At least nine such buttons and one list view are needed; the counts are reported
             // otherwise.
             if (buttons.size() < 9 || lists.empty())
                 return "no bookmark button or list (" + std::to_string(buttons.size()) + " buttons, " +
                        std::to_string(lists.size()) + " lists)";
             std::vector<HWND> ordered = buttons;
             // Ordered left to right so that a button's place on screen names it: the ninth one
             // makes the bookmark.
             std::sort(ordered.begin(), ordered.end(), [](HWND a, HWND b) { return BoundsOnScreen(a).left < BoundsOnScreen(b).left; });
             // Waiting until 2 s in keeps the mark away from the start, so a return to it can be
             // told apart from a restart.
             PumpUntil([&] { return w.TimeSeconds() >= 2; }, 5000);
             const int marked = w.TimeSeconds();
             ClickWindow(ordered[8]);
             // The list must gain a row within 5000 ms of the click.
             if (!PumpUntil([&] { return !ListViewRows(lists[0]).empty(); }, 5000))
                 return std::string("no row");
             w.Shot("extras-bookmarks");
             // Playing on to 4 s past the mark leaves a gap that TimeBack's one-second allowance
             // cannot bridge by chance.
             PumpUntil([&] { return w.TimeSeconds() >= marked + 4; }, 8000);
             const RECT row = ListViewRowRect(lists[0], 0);
             // A double click with the left button at the centre of the first row.
             ClickWindowAt(lists[0], (row.left + row.right) / 2, (row.top + row.bottom) / 2, TButton::Left, 2);
             return TimeBack(w, marked);
         }},
        {"extras: BookMarks", "Bkmark_ListView", "its row selected, Delete pressed", "the row goes",
         [](TWalk& w) {
             // The list is looked up again; a row is needed, so this row depends on the previous
             // one having made it.
             const std::vector<HWND> lists = Children(w.Main, [](HWND wnd) { return SameText(WindowClass(wnd), "SysListView32"); });
             if (lists.empty() || ListViewRows(lists[0]).empty())
                 return std::string("no row");
             const RECT row = ListViewRowRect(lists[0], 0);
             // A single click first selects the row, so the Delete key acts on it.
             ClickWindowAt(lists[0], (row.left + row.right) / 2, (row.top + row.bottom) / 2);
             PressKey(VK_DELETE);
             // The list must be empty within 3000 ms.
             return Expect(PumpUntil([&] { return ListViewRows(lists[0]).empty(); }, 3000), "the row stays");
         }},
        {"extras", "SpeedButton3 \"...\" (Extras_PopupMenu)", "click, \"Media Info\"", "that page shows the graph's filters",
         [](TWalk& w) {
             std::string outcome = ChoosePage(w, kInfoRow, "Media Info");
             w.Shot("extras-media-info");
             // The first visible list box, left to right, must list at least two entries.
             const std::vector<HWND> lists = Shown(w.Main, "ListBox");
             return outcome + Expect(!lists.empty() && Ask(lists[0], LB_GETCOUNT) >= 2, "ListBox1 does not list the filters");
         }},
        {"extras", "PaintBox5 \"Hide Extras.\"", "click", "the panel hides and the window shrinks to its strip",
         [](TWalk& w) {
             // The window's bounds before the click are the baseline for its shrink.
             const RECT before = BoundsOnScreen(w.Main);
             // The close box: a 12-pixel box at the panel's top right, below the face's strip.
             std::vector<HWND> boxes = Children(w.Main, [&](HWND wnd) {
                 const RECT r = BoundsOnScreen(wnd);
                 // A 12 by 12 box more than 100 pixels below the window's top; boxes of that size
                 // in the strip above are left out.
                 return IsWindowVisible(wnd) && r.right - r.left == 12 && r.bottom - r.top == 12 && r.top > before.top + 100;
             });
             if (boxes.empty() || !ClickWindow(boxes.front()))
                 return std::string("the close box cannot be reached");
             // The bottom edge must rise by more than 50 pixels within 3000 ms.
             return Expect(PumpUntil([&] { return BoundsOnScreen(w.Main).bottom < before.bottom - 50; }, 3000), "the window keeps its height");
         }},
        {"main window", "Image326 (close)", "click", "the player ends and keeps the panel's settings", CloseByFace},
    };
    // The two lists are joined in order, the equaliser's band rows between them.
    rows.insert(rows.end(), more.begin(), more.end());
    // Runs the rows under the walk's name "extras".
    RunWalk("extras", Walk, rows);
}

namespace {

// The surround effects' page rows of the page menu, between the sound processing and the
// colours once an effect is there.
constexpr int kSurroundRow = 2, kInfoRowWithSurround = kInfoRow + 1;

// The shown surround page's power button: its 43 x 17 box.
HWND PowerButton(HWND main)
{
    // The only visible TPvlWinControl exactly 43 by 17 pixels. With none or more than one, null is
    // returned and the rows that need the button report it.
    const std::vector<HWND> found = Shown(main, "TPvlWinControl", [](HWND wnd) {
        const RECT r = BoundsOnScreen(wnd);
        return r.right - r.left == 43 && r.bottom - r.top == 17;
    });
    return found.size() == 1 ? found.front() : nullptr;
}

// Children of the page's frame (the power button's parent) of a size, top to bottom and left to
// right: the radio buttons and check boxes (17 x 17), the effect's mark (56 x 18).
std::vector<HWND> OnPage(HWND main, int width, int height)
{
    // The page's frame is reached through the power button, so with no power button nothing is
    // found on the page.
    const HWND power = PowerButton(main);
    if (!power)
        return {};
    // Only direct children of the frame count, matched by exact size and visibility.
    std::vector<HWND> found = Children(GetParent(power), [&](HWND wnd) {
        const RECT r = BoundsOnScreen(wnd);
        return IsWindowVisible(wnd) && r.right - r.left == width && r.bottom - r.top == height;
    });
    // Sorted top first and left on a tie, unlike Shown, so rows of boxes read like text: the three
    // modes come first among the 17 by 17 boxes.
    std::sort(found.begin(), found.end(), [](HWND a, HWND b) {
        const RECT ra = BoundsOnScreen(a), rb = BoundsOnScreen(b);
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    return found;
}

// The surround page's trackbars, children of the frame, in the same reading order; the rows expect
// exactly three of them.
std::vector<HWND> PageSliders(HWND main)
{
    const HWND power = PowerButton(main);
    if (!power)
        return {};
    std::vector<HWND> found = Children(GetParent(power), [](HWND wnd) {
        return IsWindowVisible(wnd) && SameText(WindowClass(wnd), TRACKBAR_CLASSA);
    });
    std::sort(found.begin(), found.end(), [](HWND a, HWND b) {
        const RECT ra = BoundsOnScreen(a), rb = BoundsOnScreen(b);
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    return found;
}

// The calls an effect gets at a slot from the moment the watch is made.
class TEffectWatch {
public:
    // The number of calls at the slot is counted when the watch is made; only later calls count
    // towards Got.
    TEffectWatch(const TSoundOutputDouble& sound, std::string effect, int slot)
        : FSound(sound), FEffect(std::move(effect)), FSlot(slot), FBefore(sound.EffectCalls(FEffect, slot).size())
    {
    }
    // "" once a new call gave the value.
    std::string Got(double value) const
    {
        // Waits up to 3000 ms for a call past the counted ones whose latest value is within 1e-4
        // of `value`. For example, 0.8 is met by a latest call of 0.80004.
        const bool held = PumpUntil(
            [&] {
                const std::vector<double> calls = FSound.EffectCalls(FEffect, FSlot);
                return calls.size() > FBefore && std::fabs(calls.back() - value) < 1e-4;
            },
            3000);
        // Read again so the message shows the state at the end of the wait, including how many new
        // calls came.
        const std::vector<double> calls = FSound.EffectCalls(FEffect, FSlot);
        return Expect(held, Format("the effect's slot %d got %d new calls, the last %s, not %g", FSlot,
                                   static_cast<int>(calls.size() - FBefore),
                                   calls.size() > FBefore ? Format("%g", calls.back()).c_str() : "none", value));
    }

private:
    // Held by reference: the watch must not outlive the sound output it reads.
    const TSoundOutputDouble& FSound;
    const std::string FEffect;
    const int FSlot;
    // The call count at construction; calls at or below it are ignored.
    const size_t FBefore;
};

// Two outcomes as one: "" when both held.
std::string And(const std::string& first, const std::string& second)
{
    // Joins with "; " only when both carry text: "a" and "b" give "a; b", and "" and "b" give "b".
    return first.empty() || second.empty() ? first + second : first + "; " + second;
}

// "" once sound passes through the effect again (its bytes grow) and reaches the device.
std::string SoundPassesThrough(const TSoundOutputDouble& sound, const std::string& effect)
{
    // The effect's byte count is taken first; then it must grow while the device also hears sound.
    const long long before = sound.EffectBytes(effect);
    return Expect(sound.SoundBecomes([&] { return sound.EffectBytes(effect) > before && sound.Level() > 0; }),
                  Format("the effect passed %lld bytes, then %lld", before, sound.EffectBytes(effect)));
}

// "" when the sound reaches the device without passing through the effect.
std::string SoundGoesAround(const TSoundOutputDouble& sound, const std::string& effect)
{
    // What was on its way when the effect left passes first.
    sound.SoundBecomes([] { return true; });
    // The effect's count after the flush is the one that must not change.
    const long long before = sound.EffectBytes(effect);
    // The device must hear sound.
    const bool heard = sound.SoundBecomes([&] { return sound.Level() > 0; });
    // The device then has to receive more, a positive Quarters, while the effect's byte count
    // stays where it was.
    const bool still = sound.SoundBecomes([&] { return sound.Quarters() > 0; }) && sound.EffectBytes(effect) == before;
    return Expect(heard && still, Format("the device %s sound; the effect passed %lld bytes, then %lld", heard ? "hears" : "hears no",
                                         before, sound.EffectBytes(effect)));
}

// A slider of the surround page clicked on its track; the effect gets the position at the
// slot, through `value`.
TWalkRow EffectSlider(const char* window, const char* control, const TSoundOutputDouble& sound, const char* effect, size_t nth,
                      int slot, std::function<double(int)> value, const char* what)
{
    // The page must show exactly three sliders. The watch is made before the click, so only the
    // calls the move causes are judged, against `value` applied to the thumb's final position.
    return {window, control, "a click on its track", what, [=, &sound](TWalk& w) {
                const std::vector<HWND> bars = PageSliders(w.Main);
                if (bars.size() != 3)
                    return "the page shows " + std::to_string(bars.size()) + " sliders";
                const TEffectWatch watch(sound, effect, slot);
                int now = 0;
                const std::string outcome = MoveSlider(bars[nth], now);
                return outcome.empty() ? watch.Got(value(now)) : outcome;
            }};
}

// The power button clicked while the clip plays: the effect leaves the chain, and comes back
// with its settings at the second click.
TWalkRow PowerWhilePlaying(const char* window, const char* control, const TSoundOutputDouble& sound, const char* effect,
                           int settingSlot)
{
    // The first click takes the effect out of the chain, and the sound must then go around it. The
    // watch is made between the two clicks, so only settings sent after the second click count.
    return {window, control, "click while the clip plays, click again",
            "the sound goes around the effect; then through it again, the effect's settings sent again",
            [=, &sound](TWalk& w) {
                const HWND power = PowerButton(w.Main);
                if (!power || !ClickWindow(power))
                    return std::string("the power button cannot be reached");
                std::string outcome = SoundGoesAround(sound, effect);
                const TEffectWatch settings(sound, effect, settingSlot);
                if (!ClickWindow(power))
                    return And(outcome, "the power button cannot be reached again");
                outcome = And(outcome, SoundPassesThrough(sound, effect));
                // Read after the sound passed again, so the latest call may already be the re-sent
                // one. Got still needs a call newer than the watch, and with no call at all it
                // expects 0.
                const std::vector<double> calls = sound.EffectCalls(effect, settingSlot);
                return And(outcome, settings.Got(calls.empty() ? 0 : calls.back()));
            }};
}

// The frame of the effects' double's property page, once it shows (none after 8 s).
HWND EffectPageFrame(TWalk& w)
{
    // Scans the player's windows for a visible one with a static child reading "Walk effect page".
    // The last match wins, and the result is null after 8000 ms.
    HWND frame = nullptr;
    PumpUntil(
        [&] {
            for (const HWND wnd : w.Player.Windows())
                if (IsWindowVisible(wnd) && TWalk::Child(wnd, "Static", "Walk effect page"))
                    frame = wnd;
            return frame != nullptr;
        },
        8000);
    return frame;
}

// The effect's mark: a double click shows the property page its effect names, a right click
// the effect's gain in a message.
TWalkRow EffectMark(const char* window, const char* control, const TSoundOutputDouble& sound, const char* gain,
                    const char* what)
{
    // Exactly one 56 by 18 mark must show on the page.
    return {window, control, "a double click; a right click", what,
            [=, &sound](TWalk& w) {
                const std::vector<HWND> marks = OnPage(w.Main, 56, 18);
                if (marks.size() != 1)
                    return "the page shows " + std::to_string(marks.size()) + " marks";
                // The count of pages shown so far; it must grow after the double click, so an
                // earlier page does not count.
                const int pages = sound.PagesShown();
                // A double click at the mark's centre, half of 56 by 18.
                std::string outcome = Expect(ClickWindowAt(marks[0], 28, 9, TButton::Left, 2), "the mark cannot be reached");
                const HWND frame = EffectPageFrame(w);
                outcome = And(outcome, Expect(frame && sound.PagesShown() > pages, "no property page shows"));
                w.Shot("surround-property-page");
                // The frame must close through its Cancel button within 5000 ms; otherwise the
                // right click is not tried.
                if (frame && !(TWalk::PressButton(frame, "Cancel") && PumpUntil([&] { return !IsWindow(frame); }, 5000)))
                    return And(outcome, "the page's frame does not close with its Cancel");
                if (!ClickWindow(marks[0], TButton::Right))
                    return And(outcome, "the mark cannot be reached again");
                // Waits up to 8000 ms for a dialog-class window, which must hold a static with the
                // gain's text and close with its OK.
                const HWND message = w.WaitWindow("#32770", {}, 8000);
                outcome = And(outcome, Expect(message && TWalk::Child(message, "Static", gain), std::string("no message with the gain ") + gain));
                if (message && !(TWalk::PressButton(message, "OK") && PumpUntil([&] { return !IsWindow(message); }, 5000)))
                    outcome = And(outcome, "the message does not close with its OK");
                return outcome;
            }};
}

// The media information's list: the effect's filter row double-clicked shows the page the
// effect names.
TWalkRow FilterPages(const char* filterName, const TSoundOutputDouble& sound)
{
    // With the surround effect registered, the menu gains a row, so "Media Info" moves down by
    // one.
    return {"extras: Media Info", "ListBox1 (double click: property pages)", "its effect's row double-clicked",
            "the filter's property page shows", [=, &sound](TWalk& w) {
                std::string outcome = ChoosePage(w, kInfoRowWithSurround, "Media Info");
                const std::vector<HWND> lists = Shown(w.Main, "ListBox");
                if (lists.empty())
                    return And(outcome, "no filter list");
                const HWND list = lists[0];
                int row = -1;
                // Each entry's text is fetched until the first one equals the filter's name; the
                // names are collected for the message.
                const int count = static_cast<int>(Ask(list, LB_GETCOUNT));
                std::string names;
                for (int i = 0; i < count && row < 0; ++i) {
                    // The system carries a list box's wide texts between processes.
                    wchar_t text[128] = {};
                    DWORD_PTR length = 0;
                    // Only texts shorter than 128 characters are fetched; a longer one leaves the
                    // name empty.
                    if (Ask(list, LB_GETTEXTLEN, static_cast<WPARAM>(i)) < 128)
                        SendMessageTimeoutW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text),
                                            SMTO_NORMAL, 30000, &length);
                    std::string name;
                    // Each wide character is cut to a single char, which keeps plain ASCII names
                    // as they are.
                    for (const wchar_t* c = text; *c; ++c)
                        name += static_cast<char>(*c);
                    names += (names.empty() ? "" : ", ") + name;
                    if (name == filterName)
                        row = i;
                }
                if (row < 0)
                    return And(outcome, "the list has no row \"" + std::string(filterName) + "\" (" + names + ")");
                // The row's centre lies (row minus top) times the height plus half a height from
                // the list's top. Row 3 with top 1 and rows 16 pixels high, for example, gives y
                // 40.
                const int height = static_cast<int>(Ask(list, LB_GETITEMHEIGHT, 0));
                const int top = static_cast<int>(Ask(list, LB_GETTOPINDEX));
                // Rows above the first one shown cannot be clicked.
                if (row < top)
                    return And(outcome, "the row is scrolled out of sight");
                const int pages = sound.PagesShown();
                // A left double click 20 pixels in from the left.
                ClickWindowAt(list, 20, (row - top) * height + height / 2, TButton::Left, 2);
                const HWND frame = EffectPageFrame(w);
                outcome = And(outcome, Expect(frame && sound.PagesShown() > pages,
                                              Format("no property page shows (row %d selected)", static_cast<int>(Ask(list, LB_GETCURSEL)))));
                if (frame && !(TWalk::PressButton(frame, "Cancel") && PumpUntil([&] { return !IsWindow(frame); }, 5000)))
                    outcome = And(outcome, "the page's frame does not close with its Cancel");
                return outcome;
            }};
}

// A player with the surround effects allowed ("UseSRS") for the speakers, started without a file.
void AllowSurround(int speakerType)
{
    // Opens the "General" and then the "Audio" settings, passing true so they may be created. The
    // key is closed between them, and "UseSRS" is written as text while the speaker type is
    // written as an integer.
    TRegistry reg;
    if (reg.OpenKey(SettingsKeyPath("General"), true))
        reg.WriteString("UseSRS", "1");
    reg.CloseKey();
    if (reg.OpenKey(SettingsKeyPath("Audio"), true))
        reg.WriteInteger("SpeakerType", speakerType);
}

// The player started without a file, the surround effects' doubles loaded and allowed for the
// speakers; the extras pages may lie over the other windows.
void StartSurround(TWalk& walk, TSoundOutputDouble& sound, int speakerType, const std::string& clip)
{
    // The order matters: the sound output and the effects come before the settings and the
    // player's start.
    sound.Use();
    sound.RegisterSurroundEffects();
    AllowSurround(speakerType);
    for (const char* page : {"Equalizer", "Sound Processing", "SRS TruSurround XT", "SRS CircleSurround II",
                             "Video Color Settings", "Smart Sync", "BookMarks", "Media Info"})
        walk.OverlapsAllowed.push_back({nullptr, nullptr, page});
    // Started without a file, so the surround page can be switched on before a clip opens.
    walk.Player.Start();
    walk.Main = walk.Player.WaitForMainWindow();
    // Returns from this helper only; the test's ASSERT_NO_FATAL_FAILURE stops the test.
    ASSERT_NE(walk.Main, nullptr) << "the main window";
    // The walk's clip list holds the clip the rows open later.
    walk.Clips = {clip};
}

// The surround page reached with the stepper; its power button clicked before a file is open
// (the effect is wanted) and the clip then opened: it plays through the effect.
std::vector<TWalkRow> SurroundStart(const char* window, const char* page, const TSoundOutputDouble& sound, const char* effect,
                                    const std::string& clip)
{
    return {
        {"extras", "UpDown1 (page stepper)", "the right arrow twice", "the effect's page",
         [=](TWalk& w) {
             // Two steps from the equaliser, once an effect is registered; both outcomes are kept.
             std::string outcome = Step(w.Main, true);
             outcome += Step(w.Main, true);
             outcome = And(outcome, Expect(PageBecomes(w.Main, page), "the panel shows \"" + PageName(w.Main) + "\""));
             // The shot's name carries the effect's short name, "ts" or "cs".
             w.Shot(std::string("surround-") + effect);
             return outcome;
         }},
        {window, effect[0] == 't' ? "SRS_TS_ONOFF" : "SRS_CS_ONOFF", "click before a file is open; a clip opened",
         "the clip then opened plays through the effect",
         [=, &sound](TWalk& w) {
             // The power button is clicked before a file is open; the clip opened next must pass
             // through the effect.
             const HWND power = PowerButton(w.Main);
             if (!power || !ClickWindow(power))
                 return std::string("the power button cannot be reached");
             // The open command runs through the main window, and the file dialog is answered with
             // the clip.
             std::string outcome = Click(w.Main, kOpen);
             outcome = And(outcome, Expect(w.AnswerFileDialog(clip), "the file dialog was not answered"));
             // Waits up to 30000 ms for the video window, then requires the clip to play.
             w.Video = w.Player.WaitForWindow("TPvlForm", kVideoCaption, 30000);
             outcome = And(outcome, Expect(w.Video && w.Plays(clip), "the clip does not play"));
             // Sound must reach the device with the effect's bytes growing.
             return And(outcome, SoundPassesThrough(sound, effect));
         }},
    };
}

}  // namespace

// The TruSurround page (two speakers): the power button, the three sliders, the effect's
// mark, and the effect's filter in the media information, each checked at the effect.
TEST_F(PlayerWalk, TruSurroundPage)
{
    const std::string clip = Install.Media("stereo_10min.avi", "walk surround.avi");
    TSoundOutputDouble sound(Install.Folder() + "sound.log");
    // Speaker type 1; the rows expect the TruSurround page two steps from the equaliser.
    ASSERT_NO_FATAL_FAILURE(StartSurround(Walk, sound, 1, clip));

    constexpr const char* page = "extras: SRS TruSurround XT";
    std::vector<TWalkRow> rows = SurroundStart(page, "SRS TruSurround XT", sound, "ts", clip);
    // Slot 22 carries the setting re-sent after power, and the sliders report at slots 16, 12 and
    // 14. A TruBass position of 50 sends 0.5, while the speaker size is sent as the position
    // itself.
    const std::vector<TWalkRow> more = {
        PowerWhilePlaying(page, "SRS_TS_ONOFF", sound, "ts", 22),
        EffectSlider(page, "SRS_TS_TBLevel", sound, "ts", 0, 16, [](int p) { return p / 100.0; },
                     "the effect's TruBass level is the position / 100"),
        EffectSlider(page, "SRS_TS_FocusLevel", sound, "ts", 1, 12, [](int p) { return p / 100.0; },
                     "the effect's focus level is the position / 100"),
        EffectSlider(page, "SRS_TS_SpkSize", sound, "ts", 2, 14, [](int p) { return double(p); },
                     "the effect's speaker size is the position"),
        EffectMark(page, "Image1 (property pages, gains)", sound, "500",
                   "the effect's property page shows; a message shows its output gain, 500"),
        FilterPages("SRS TruSurround XT Filter", sound),
        {"main window", "Image326 (close)", "click", "the player ends", CloseByFace},
    };
    // The start rows come first; the later ones rely on the clip playing through the effect.
    rows.insert(rows.end(), more.begin(), more.end());
    RunWalk("trusurround", Walk, rows);
}

// The CircleSurround page (six speakers: the rear-centre box shows): the power button, the
// modes, the five boxes, the three sliders and the effect's mark, each checked at the effect.
TEST_F(PlayerWalk, CircleSurroundPage)
{
    const std::string clip = Install.Media("stereo_10min.avi", "walk surround.avi");
    TSoundOutputDouble sound(Install.Folder() + "sound.log");
    // Speaker type 6 shows the rear-centre box, giving eight 17 by 17 boxes on the page.
    ASSERT_NO_FATAL_FAILURE(StartSurround(Walk, sound, 6, clip));

    constexpr const char* page = "extras: SRS CircleSurround II";
    std::vector<TWalkRow> rows = SurroundStart(page, "SRS CircleSurround II", sound, "cs", clip);
    // Slot 30 carries the mode; it is re-sent after the power button's second click.
    rows.push_back(PowerWhilePlaying(page, "SRS_CS_ONOFF", sound, "cs", 30));
    rows.push_back({page, "SRS_CS_ModeCinema, SRS_CS_ModeMusic, SRS_CS_ModeMono", "Music, Mono, then Cinema clicked",
                    "the effect's mode follows: 1, 2, 0", [&sound](TWalk& w) {
                        // The first three boxes in reading order are the mode buttons, so a mode's
                        // number is also its box's index.
                        const std::vector<HWND> boxes = OnPage(w.Main, 17, 17);
                        if (boxes.size() != 8)
                            return "the page shows " + std::to_string(boxes.size()) + " boxes";
                        std::string outcome;
                        // Music, Mono, then Cinema, so each click changes the mode and must bring
                        // a new call; a fresh watch counts from before each click.
                        for (const int mode : {1, 2, 0}) {
                            const TEffectWatch watch(sound, "cs", 30);
                            if (!ClickWindow(boxes[static_cast<size_t>(mode)]))
                                return And(outcome, "the mode's button cannot be reached");
                            outcome = And(outcome, watch.Got(mode));
                        }
                        return outcome;
                    }});
    // The boxes below the modes, top to bottom and left to right, with their set slots.
    const struct {
        // The control's name, as shown in the walk's report.
        const char* Control;
        // Its index among the eight boxes in reading order.
        size_t Nth;
        // The slot at which the effect gets the box's state.
        int Slot;
    } boxes[] = {{"SRS_CS_TBFront", 3, 22}, {"SRS_CS_TBSub", 4, 24}, {"SRS_CS_PhantomCenter", 5, 8},
                 {"SRS_CS_FullBwFront", 6, 12}, {"SRS_CS_FullBwRear", 7, 43}};
    // Each box's entry is copied into its check.
    for (const auto& box : boxes)
        rows.push_back({page, box.Control, "click", "the box turns; the effect gets the box's new state (-1 on, 0 off)",
                        [&sound, box](TWalk& w) {
                            const std::vector<HWND> found = OnPage(w.Main, 17, 17);
                            if (found.size() != 8)
                                return "the page shows " + std::to_string(found.size()) + " boxes";
                            // The box's state is taken from the latest call at its slot. With none
                            // it counts as off, so minus 1 is then expected.
                            const std::vector<double> before = sound.EffectCalls("cs", box.Slot);
                            const bool wasOn = !before.empty() && before.back() != 0;
                            const TEffectWatch watch(sound, "cs", box.Slot);
                            if (!ClickWindow(found[box.Nth]))
                                return std::string("the box cannot be reached");
                            // A box that was on must send 0, and one that was off minus 1.
                            return watch.Got(wasOn ? 0 : -1);
                        }});
    // The sliders report at slots 26, 36 and 28. The speaker type is the position plus one:
    // position 2 sends 3.
    const std::vector<TWalkRow> more = {
        EffectSlider(page, "SRS_CS_TBLevel", sound, "cs", 0, 26, [](int p) { return p / 100.0; },
                     "the effect's TruBass level is the position / 100"),
        EffectSlider(page, "SRS_CS_FocusLevel", sound, "cs", 1, 36, [](int p) { return p / 100.0; },
                     "the effect's focus level is the position / 100"),
        EffectSlider(page, "SRS_CS_SpkSize", sound, "cs", 2, 28, [](int p) { return double(p + 1); },
                     "the effect's speaker type is the position + 1"),
        EffectMark(page, "Image2 (property pages, gains)", sound, "0",
                   "the effect's property page shows; a message shows its input gain, 0"),
        {"main window", "Image326 (close)", "click", "the player ends", CloseByFace},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    // Runs the CircleSurround rows under the name "circlesurround".
    RunWalk("circlesurround", Walk, rows);
}
