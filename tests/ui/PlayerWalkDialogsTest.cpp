// The walk's second half: the settings dialog with every control of every page, the proxy
// dialog it opens, and what each control stores once the dialog is confirmed.
#include "tests/ui/WalkParts.h"
#include "tests/ui/WalkSettings.h"

#include "tests/ui/RemoteControls.h"
#include "tests/ui/ScreenCapture.h"

#include "ui/SettingsModel.h"

#include "framework/Registry.h"
#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace pvltest;

namespace {

// Registry path prefix for per-extension file associations; the extension is appended as given, so
// it must carry its leading dot, e.g. ".avi".
const char* const kFileExts = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

// A drop-down list opened with a click and an item chosen with a key.
std::string ChooseByKey(HWND combo, WORD key)
{
    // Outcome strings throughout are empty on success and otherwise carry the fault text, which is
    // why callers add them together; a null combo reports a fault without sending any key.
    return combo ? ChooseWithKeys(combo, {key}) : "the list cannot be reached";
}

// A drop-down list opened with a click and the item of that text chosen with keys.
std::string ChooseItem(HWND combo, const std::string& text)
{
    // A null combo gives an empty item list, so the search below fails and the fault is reported
    // without touching the control.
    const std::vector<std::string> items = combo ? ComboTexts(combo) : std::vector<std::string>{};
    const auto at = std::find(items.begin(), items.end(), text);
    if (at == items.end())
        return "the list has no \"" + text + "\"";
    // One key per step: Home reaches item 0, then one Down for each further index. For the item at
    // index 2 the vector is sized 3 and becomes Home, Down, Down.
    std::vector<WORD> keys(static_cast<size_t>(at - items.begin()) + 1, VK_DOWN);
    keys.front() = VK_HOME;
    // A non-empty result from ChooseWithKeys is already a fault and is passed on before any
    // waiting.
    if (std::string chosen = ChooseWithKeys(combo, keys); !chosen.empty())
        return chosen;
    // Waits up to 20000 ms for the closed list to show the chosen text; the message reads the text
    // again, so it shows what stood there when the wait gave up.
    return Expect(PumpUntil([&] { return RemoteText(combo) == text; }, 20000), "the list shows \"" + RemoteText(combo) + "\"");
}

std::string ReadFileExt(const std::string& extension)
{
    // Reads the "Application" value under the extension's key; the callers compare it with
    // "Parvolux.exe" to decide whether the type belongs to the player.
    return ReadString(kFileExts + extension, "Application");
}

// The file types the shell page lists (the system carries a list box's texts between processes).
std::vector<std::string> ListedExtensions(HWND list)
{
    std::vector<std::string> texts;
    // A count below one leaves the loop unrun and the result empty.
    const int count = static_cast<int>(Ask(list, LB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        // The buffer starts zeroed, so an item that is not fetched reads as an empty text and is
        // dropped below.
        wchar_t text[64] = {};
        DWORD_PTR length = 0;
        // LB_GETTEXTLEN excludes the terminator, so only texts of at most 63 characters are
        // fetched and the 64-character buffer always keeps its zero end; a timeout after 30000 ms
        // also leaves the buffer empty.
        if (Ask(list, LB_GETTEXTLEN, static_cast<WPARAM>(i)) < 64)
            SendMessageTimeoutW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                                30000, &length);
        // Each wide character is cut to one byte, which holds only for the plain ASCII texts the
        // list carries.
        std::string narrow;
        for (const wchar_t* c = text; *c; ++c)
            narrow += static_cast<char>(*c);  // the extensions are plain letters and digits
        // Skipped or empty items are left out, so positions in the result can differ from
        // positions in the list.
        if (!narrow.empty())
            texts.push_back(narrow);
    }
    return texts;
}

// Row captions in the order ListViewRows returns them, used to compare list contents before and
// after a button.
std::vector<std::string> Captions(HWND list)
{
    std::vector<std::string> captions;
    for (const TRemoteRow& row : ListViewRows(list))
        captions.push_back(row.Caption);
    return captions;
}

// Formats texts for fault messages, e.g. {"a", "b"} gives "[a, b]" and an empty vector gives "[]".
std::string Join(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : ", ") + text;
    return "[" + joined + "]";
}

// The renderer lists of the advanced video page: Available, Preferred.
struct TRendererLists {
    HWND Available = nullptr, Preferred = nullptr;
    // Only when the dialog holds exactly two list views are they taken, the first returned as
    // Available and the second as Preferred; any other count leaves both null.
    explicit TRendererLists(HWND dialog)
    {
        const std::vector<HWND> lists = Controls(dialog, "SysListView32");
        if (lists.size() == 2) {
            Available = lists[0];
            Preferred = lists[1];
        }
    }
    bool Found() const { return Available && Preferred; }
};

bool ClickRow(HWND list, int row)
{
    // Clicks 20 pixels in from the row's left edge at its vertical middle, and reports whether the
    // click could be made.
    const RECT r = ListViewRowRect(list, row);
    return ClickWindowAt(list, r.left + 20, (r.top + r.bottom) / 2);
}

int PreferredCount()
{
    // Counts the values "PerferedVideoRender0", "PerferedVideoRender1" and onward until the first
    // missing index; stored 0, 1 and 3 give 2, and a key that cannot be opened gives 0.
    int count = 0;
    TRegistry reg(KEY_READ);
    if (reg.OpenKeyReadOnly(SettingsKeyPath("Advanced Video")))
        while (reg.ValueExists("PerferedVideoRender" + std::to_string(count)))
            ++count;
    return count;
}

// The associations are the user's and outlive the install: cleared before and after.
struct TAssociations {
    // Clearing on construction removes associations left from before, and the destructor removes
    // those the shell rows create; the extensions are appended directly to kFileExts, so they need
    // their dot.
    explicit TAssociations(std::vector<std::string> extensions) : Extensions(std::move(extensions)) { Clear(); }
    ~TAssociations() { Clear(); }
    void Clear() const
    {
        TRegistry reg;
        for (const std::string& extension : Extensions)
            reg.DeleteKey(kFileExts + extension);
    }
    std::vector<std::string> Extensions;
};

// The first row of one renderer list moved to the other with its arrow button, then Ok: it
// stands in the other list (at Preferred's end) and one more or fewer is stored.
std::string MoveRenderer(const TWalk& w, bool toPreferred)
{
    // The count is read before the dialog opens, so the check after Ok compares against what was
    // stored before this move.
    const int before = PreferredCount();
    return Visit(
        w, {"Advanced", "Video"},
        [&](HWND dialog) {
            const TRendererLists lists(dialog);
            if (!lists.Found())
                return std::string("no renderer lists");
            // The direction picks the source and target lists; the button caption matches it, ">"
            // into Preferred and "<" back to Available.
            const HWND from = toPreferred ? lists.Available : lists.Preferred;
            const HWND to = toPreferred ? lists.Preferred : lists.Available;
            const std::vector<std::string> moving = Captions(from);
            // An empty source list, a failed row click and a missing arrow button all end the step
            // with the same fault.
            if (moving.empty() || !ClickRow(from, 0) || !TWalk::PressButton(dialog, toPreferred ? ">" : "<"))
                return std::string("nothing to move");
            const std::vector<std::string> now = Captions(to);
            // A move into Preferred must land at its end; a move back into Available only has to
            // appear somewhere in it.
            const bool arrived = toPreferred ? !now.empty() && now.back() == moving[0]
                                             : std::find(now.begin(), now.end(), moving[0]) != now.end();
            return Expect(arrived, "the other list is " + Join(now) + ", the first was " + Join(moving));
        },
        [&] {
            // One renderer more or fewer than before: with 3 stored, a move back to Available
            // expects 2.
            const int expected = before + (toPreferred ? 1 : -1);
            return Expect(PreferredCount() == expected, std::to_string(PreferredCount()) + " stored");
        });
}

// The shell page's button that checks or clears every file type, then Ok: each listed type is
// the player's, or none is.
std::string SelectEveryType(const TWalk& w, const char* button, bool players)
{
    // Filled in the dialog step and read in the check step, so it lives outside both lambdas and
    // is captured by reference.
    std::vector<std::string> listed;
    return Visit(
        w, {"Shell integration"},
        [&](HWND dialog) {
            const HWND list = Control(dialog, "ListBox");
            listed = list ? ListedExtensions(list) : std::vector<std::string>{};
            // Both expectations are added together, so a missing list and a missing button are
            // reported at once, and the button is pressed even when nothing is listed.
            return Expect(!listed.empty(), "nothing listed") + Expect(TWalk::PressButton(dialog, button), "no button");
        },
        [&] {
            std::string outcome;
            // The comparison with players flags, for Select all, a type that is not the player's,
            // and for Select None, a type that still is.
            for (const std::string& extension : listed)
                if ((ReadFileExt("." + extension) == "Parvolux.exe") != players)
                    outcome += "." + extension + (players ? " is not the player's; " : " is still the player's; ");
            return outcome;
        });
}

}  // namespace

TEST_F(PlayerWalk, SettingsDialogAndWhatEachControlStores)
{
    // The clip is installed under a name with a space, and the player is started with it below.
    const std::string clip = Install.Media("clip_10min.avi", "walk settings.avi");
    // Records what would be handed to a browser in browser.txt; the About row reads that file to
    // see the address was opened.
    TBrowserStandIn browser(Install.Folder() + "browser.txt");
    // Created before the player starts, so every type the shell rows may associate begins
    // unassociated and is cleared again when the test ends.
    const TAssociations associations({".avi", ".mpg", ".mp3", ".wav", ".asf", ".wmv", ".mpeg", ".mov"});
    // Devices with and without a digital output, which this platform may not have: the player
    // lists both.
    const TSoundOutputDouble devices(Install.Folder() + "sound.log");
    // Stops the test if starting the player failed fatally, since every row needs the running
    // player.
    ASSERT_NO_FATAL_FAILURE(StartWith({clip}));
    // Tree node paths handed to Visit; each names a node's caption and, for nested pages, its
    // child.
    const std::vector<std::string> general{"General"}, audio{"General", "Audio"}, video{"General", "Video"},
        history{"General", "History"}, network{"General", "Network"}, advancedVideo{"Advanced", "Video"},
        advancedNetwork{"Advanced", "Network"}, shell{"Shell integration"};

    // Each row names the area, the control, the action and the expected result, and its lambda
    // returns an outcome string that is empty when the row passes.
    const std::vector<TWalkRow> rows = {
        {"settings", "TreeView1", "each node clicked", "its page shows",
         [](TWalk& w) {
             // A null handle means the dialog did not appear, and the row fails without touching
             // any page.
             const HWND dialog = OpenSettings(w);
             if (!dialog)
                 return std::string("the settings do not show");
             // Each node and a control that only its page shows; the two advanced heads have
             // empty pages of their own: a sheet that no other node shows, with nothing on it.
             const struct {
                 std::vector<std::string> Path;
                 const char* Class;
                 const char* Text;
             } pages[] = {
                 {{"General"}, "Button", "Start Playback after opening movie."},
                 {{"General", "Audio"}, "Button", "Prefer SPDIF for digital source."},
                 {{"General", "Video"}, "Button", "Fit to player at start"},
                 {{"General", "History"}, "Static", "Playlists"},
                 {{"General", "Network"}, "Button", "Use Default buffering."},
                 {{"Advanced"}, nullptr, nullptr},
                 {{"Advanced", "Audio"}, nullptr, nullptr},
                 {{"Advanced", "Video"}, "Button", "Prefer AGP Memory."},
                 {{"Advanced", "Network"}, "Button", "Multicast"},
                 {{"Shell integration"}, "Button", "Select all"},
                 {{"About"}, "Static", "Parvolux media player"},
             };
             // The one visible tab sheet, or null when none or more than one is visible, so a page
             // switch that leaves two sheets showing counts as a fault.
             const auto shownSheet = [&] {
                 const std::vector<HWND> sheets = Children(dialog, [](HWND wnd) {
                     return IsWindowVisible(wnd) && WindowClass(wnd) == "TPvlTabSheet";
                 });
                 return sheets.size() == 1 ? sheets[0] : nullptr;
             };
             // Sheets shown by earlier nodes, used to prove each node shows a page of its own.
             std::vector<HWND> seen;
             std::string outcome;
             for (const auto& page : pages) {
                 // A two-part path becomes "General / Audio", used in messages and, lowered with
                 // dashes, as the shot name "settings-general-audio".
                 const std::string name = page.Path.size() == 1 ? page.Path[0] : page.Path[0] + " / " + page.Path[1];
                 if (!ShowPage(dialog, page.Path)) {
                     outcome += name + ": " + ShowPageFault + "; ";
                     continue;
                 }
                 w.Shot("settings-" + LowerCase(StringReplaceAll(name, " / ", "-")));
                 // Only pages with a known control are checked for it; the two advanced heads are
                 // checked below by their emptiness instead.
                 if (page.Text && !Control(dialog, page.Class, page.Text))
                     outcome += name + ": its page does not show; ";
                 HWND sheet = nullptr;
                 // Waits for a visible sheet not yet seen; pages with a known control get no
                 // waiting time because the control has already proved the switch, while the empty
                 // pages wait up to 2000 ms.
                 PumpUntil([&] { return (sheet = shownSheet()) != nullptr && std::find(seen.begin(), seen.end(), sheet) == seen.end(); },
                           page.Text ? 0 : 2000);
                 // The sheet keeps its last value even when the wait fails, so null means no
                 // single sheet showed, while a sheet already in seen means an earlier node's page
                 // stayed.
                 if (!sheet) {
                     outcome += name + ": not one page shows; ";
                     continue;
                 }
                 if (std::find(seen.begin(), seen.end(), sheet) != seen.end())
                     outcome += name + ": the page of an earlier node shows; ";
                 seen.push_back(sheet);
                 // An empty page must have no visible child at all.
                 if (!page.Text && !Children(sheet, [](HWND wnd) { return IsWindowVisible(wnd) != FALSE; }).empty())
                     outcome += name + ": its page is not the empty one; ";
             }
             // Cancel stores nothing, and waiting up to 5000 ms for the dialog to hide lets the
             // next row open it afresh.
             TWalk::PressButton(dialog, "Cancel");
             PumpUntil([&] { return !IsWindowVisible(dialog); }, 5000);
             return outcome;
         }},
        {"settings", "AlwaysContinue \"Start from last known position.\"", "click, Ok", "ResumeMode 0",
         [&](TWalk& w) { return ChooseRadio(w, general, "Start from last known position.", "General", "ResumeMode", 0); }},
        {"settings", "AskMe \"Ask me before doing anything.\"", "click, Ok", "ResumeMode 2",
         [&](TWalk& w) { return ChooseRadio(w, general, "Ask me before doing anything.", "General", "ResumeMode", 2); }},
        {"settings", "AlwaysStartover \"Always start from the beginning.\"", "click, Ok", "ResumeMode 1",
         [&](TWalk& w) { return ChooseRadio(w, general, "Always start from the beginning.", "General", "ResumeMode", 1); }},
        {"settings", "Autoplay_Enabled", "click, Ok", "Autoplay flips",
         [&](TWalk& w) { return FlipBox(w, general, "Start Playback after opening movie.", "General", "Autoplay"); }},
        {"settings", "NoTimeinBookmarkMenu_Chkbox", "click, Ok", "ShowTimeStampWithBookmarks flips (the opposite of the box)",
         [&](TWalk& w) {
             // The final true marks the stored value as the opposite of the box, as the row's
             // expected text says.
             return FlipBox(w, general, "Don't display time for bookmarks in the menu.", "Interface", "ShowTimeStampWithBookmarks",
                            true);
         }},
        {"settings", "Speakers_Selection and Image1", "\"Headphones\" (or the last) chosen, Ok",
         "the speaker picture changes; SpeakerType 0 (or 8)",
         [&](TWalk& w) {
             bool headphones = true;
             return Visit(
                 w, audio,
                 [&](HWND dialog) {
                     const std::vector<HWND> combos = Controls(dialog, "ComboBox");
                     if (combos.empty())
                         return std::string("no speaker list");
                     RECT page{};
                     // The list's screen rectangle is the reference for where the speaker picture
                     // is captured.
                     GetWindowRect(combos[0], &page);
                     // The picture stands to the right of the list.
                     const TRect picture(page.right + 8, page.top - 24, page.right + 140, page.top + 80);
                     const std::vector<uint32_t> before = CaptureScreen(picture);
                     // The other end of the list from where it stands.
                     headphones = RemoteText(combos[0]) != "Headphones";
                     std::string outcome = ChooseByKey(combos[0], headphones ? VK_HOME : VK_END);
                     // Home reaches "Headphones", stored as SpeakerType 0, and End reaches "9
                     // Speakers (8.1)", stored as 8.
                     const char* expected = headphones ? "Headphones" : "9 Speakers (8.1)";
                     outcome += Expect(RemoteText(combos[0]) == expected, "the list shows \"" + RemoteText(combos[0]) + "\"");
                     // A change count above 100 between the two captures counts as a new picture.
                     return outcome + Expect(ComparePictures(before, CaptureScreen(picture)).Changed > 100,
                                             "the picture did not change");
                 },
                 [&] { return IsSetting("Audio", "SpeakerType", headphones ? 0 : 8); });
         }},
        {"settings", "SPDIF_ChkBox",
         "in AudioDevice_ComboBox a device without a digital output chosen, then one with it (doubles), the box clicked, Ok",
         "the box disabled, then enabled by the device; PerfereSPDIF 1 and AudioRender names the device",
         [&](TWalk& w) {
             return Visit(
                 w, audio,
                 [&](HWND dialog) {
                     const std::vector<HWND> combos = Controls(dialog, "ComboBox");
                     const HWND box = Control(dialog, "Button", "Prefer SPDIF for digital source.");
                     if (combos.size() < 2 || !box)
                         return std::string("no device list or no box");
                     // The device without a digital output is chosen first, so the later enabling
                     // of the box can only come from the digital device.
                     std::string outcome = ChooseItem(combos[1], TSoundOutputDouble::kAnalogName);
                     outcome += Expect(PumpUntil([&] { return !IsWindowEnabled(box); }, 2000),
                                       "the box stays enabled for the device without a digital output");
                     outcome += ChooseItem(combos[1], TSoundOutputDouble::kFriendlyName);
                     outcome += Expect(PumpUntil([&] { return IsWindowEnabled(box) != FALSE; }, 2000),
                                       "the box stays disabled for the digital device");
                     // The box is clicked only when unchecked, so the click can never clear it.
                     if (!Checked(box))
                         ClickWindow(box);
                     return outcome + Expect(PumpUntil([&] { return Checked(box); }, 2000), "the box is not checked");
                 },
                 [] {
                     // AudioRender must hold the double's display name, which can differ from the
                     // friendly name chosen in the list.
                     return IsSetting("Audio", "PerfereSPDIF", 1) +
                            Expect(ReadString(SettingsKeyPath("Audio"), "AudioRender") == TSoundOutputDouble::DisplayName(),
                                   "AudioRender is \"" + ReadString(SettingsKeyPath("Audio"), "AudioRender") + "\"");
                 });
         }},
        {"settings", "AudioDevice_ComboBox", "another device (the double without a digital output) chosen, Ok",
         "that device stored; the digital output's box is off (PerfereSPDIF 0)",
         [&](TWalk& w) {
             return Visit(
                 w, audio,
                 [&](HWND dialog) {
                     const std::vector<HWND> combos = Controls(dialog, "ComboBox");
                     if (combos.size() < 2)
                         return std::string("no device list");
                     // The previous row stores PerfereSPDIF 1, so the 0 expected after choosing
                     // this device shows the choice clears it.
                     return ChooseItem(combos[1], TSoundOutputDouble::kAnalogName);
                 },
                 [] {
                     const std::string stored = ReadString(SettingsKeyPath("Audio"), "AudioRender");
                     return IsSetting("Audio", "PerfereSPDIF", 0) +
                            Expect(stored == TSoundOutputDouble::AnalogDisplayName(), "AudioRender is \"" + stored + "\"");
                 });
         }},
        // One monitor gives the list two items, and the dialog takes input on it only from three
        // (two monitors) on: a click is all a person can try, and it must change nothing.
        {"settings", "FullScreen_ComboBox", "click",
         "with one monitor: \"Active Monitor\" and the primary, disabled, a click opens nothing; FullScreenMonitor 0",
         [&](TWalk& w) {
             return Visit(
                 w, video,
                 [](HWND dialog) {
                     const std::vector<HWND> combos = Controls(dialog, "ComboBox");
                     if (combos.empty())
                         return std::string("no monitor list");
                     const HWND list = combos[0];
                     const std::vector<std::string> items = ComboTexts(list);
                     std::string shown;
                     for (const std::string& item : items)
                         shown += " \"" + item + "\"";
                     // With one monitor the list must hold exactly "Active Monitor" and one entry
                     // ending in " [Primary]".
                     std::string outcome = Expect(items.size() == 2 && items[0] == "Active Monitor" &&
                                                      items[1].ends_with(" [Primary]"),
                                                  "the list holds" + shown + "; ");
                     outcome += Expect(!IsWindowEnabled(list), "the list is enabled with one monitor; ");
                     RECT place{};
                     GetWindowRect(list, &place);
                     // Clicks the middle of the list on screen, as a person would.
                     MouseClickAt({(place.left + place.right) / 2, (place.top + place.bottom) / 2});
                     // The predicate is never true, so this only pumps messages for 300 ms, giving
                     // a drop-down time to open.
                     PumpUntil([] { return false; }, 300);
                     // An open drop-down is a fault and is closed with Escape so the dialog can
                     // still be confirmed.
                     if (Ask(list, CB_GETDROPPEDSTATE)) {
                         outcome += "a click opened the list; ";
                         PressKey(VK_ESCAPE);
                     }
                     return outcome + Expect(RemoteText(list) == "Active Monitor",
                                             "it shows \"" + RemoteText(list) + "\"");
                 },
                 [] { return IsSetting("Video", "FullScreenMonitor", 0); });
         }},
        {"settings", "FitToPlayer_ChkBox", "click, Ok", "SizeMode 0; the other box clears",
         [&](TWalk& w) {
             return Visit(
                 w, video,
                 [](HWND dialog) {
                     const HWND player = Control(dialog, "Button", "Fit to player at start");
                     const HWND video = Control(dialog, "Button", "Fit to video at start");
                     if (!player || !video)
                         return std::string("the boxes are missing");
                     // Checking one box clears the other, so the player box is clicked only when
                     // unchecked to end up checked.
                     if (!Checked(player))
                         ClickWindow(player);
                     return Expect(PumpUntil([&] { return Checked(player) && !Checked(video); }, 2000), "not a pair");
                 },
                 [] { return IsSetting("Video", "SizeMode", 0); });
         }},
        {"settings", "FitToVideo_ChkBox", "click, Ok", "SizeMode 1; the other box clears",
         [&](TWalk& w) {
             return Visit(
                 w, video,
                 [](HWND dialog) {
                     const HWND player = Control(dialog, "Button", "Fit to player at start");
                     const HWND video = Control(dialog, "Button", "Fit to video at start");
                     if (!player || !video)
                         return std::string("the boxes are missing");
                     // Clicked without a check: it counts on the video box being unchecked, as the
                     // previous row leaves it.
                     ClickWindow(video);
                     return Expect(PumpUntil([&] { return Checked(video) && !Checked(player); }, 2000), "not a pair");
                 },
                 [] { return IsSetting("Video", "SizeMode", 1); });
         }},
        {"settings", "SpinEdit3 (history: Files)", "7 typed, Ok", "Files 7",
         [&](TWalk& w) { return TypeNumber(w, history, 0, "History", "Files", 7); }},
        {"settings", "SpinEdit4 (history: Playlists)", "8 typed, Ok", "Playlists 8",
         [&](TWalk& w) { return TypeNumber(w, history, 1, "History", "Playlists", 8); }},
        {"settings", "SpinEdit5 (history: URLs)", "9 typed, Ok", "URLs 9",
         [&](TWalk& w) { return TypeNumber(w, history, 2, "History", "URLs", 9); }},
        {"settings", "RadioButton1 \"Use Default buffering.\"", "click, Ok", "the seconds box disabled; BufferMode 0",
         [&](TWalk& w) {
             return Visit(
                 w, network,
                 [](HWND dialog) {
                     const HWND radio = Control(dialog, "Button", "Use Default buffering.");
                     if (!radio)
                         return std::string("no button");
                     ClickWindow(radio);
                     const std::vector<HWND> edits = Controls(dialog, "Edit");
                     // The first Edit on the network page is taken as the seconds box; it must
                     // become disabled within 2000 ms.
                     return Expect(!edits.empty() && PumpUntil([&] { return !IsWindowEnabled(edits[0]); }, 2000),
                                   "the seconds box stays enabled");
                 },
                 [] { return IsSetting("Network", "BufferMode", 0); });
         }},
        {"settings", "RadioButton2 \"Buffer\"", "click, Ok", "the seconds box enabled; BufferMode 1",
         [&](TWalk& w) {
             return Visit(
                 w, network,
                 [](HWND dialog) {
                     const HWND radio = Control(dialog, "Button", "Buffer");
                     if (!radio)
                         return std::string("no button");
                     ClickWindow(radio);
                     const std::vector<HWND> edits = Controls(dialog, "Edit");
                     // The same seconds box must become enabled within 2000 ms once "Buffer" is
                     // chosen.
                     return Expect(!edits.empty() && PumpUntil([&] { return IsWindowEnabled(edits[0]) != FALSE; }, 2000),
                                   "the seconds box stays disabled");
                 },
                 [] { return IsSetting("Network", "BufferMode", 1); });
         }},
        {"settings", "SpinEdit1 \"seconds of data.\"", "12 typed, Ok", "BufferSecs 12",
         [&](TWalk& w) { return TypeNumber(w, network, 0, "Network", "BufferSecs", 12); }},
        {"settings", "UseAGPMem_Chkbox", "click, Ok", "PerfereAGPMem flips",
         [&](TWalk& w) { return FlipBox(w, advancedVideo, "Prefer AGP Memory.", "Advanced Video", "PerfereAGPMem"); }},
        {"settings", "LoadDefauleVideo_Btn \"Load Default\"", "click, Ok", "the default order in Preferred, stored",
         [&](TWalk& w) {
             // The number shown in Preferred after Load Default, compared with the count stored
             // once Ok is pressed.
             size_t shown = 0;
             return Visit(
                 w, advancedVideo,
                 [&](HWND dialog) {
                     if (!TWalk::PressButton(dialog, "Load Default"))
                         return std::string("no button");
                     const TRendererLists lists(dialog);
                     if (!lists.Found())
                         return std::string("no renderer lists");
                     const std::vector<std::string> preferred = Captions(lists.Preferred);
                     shown = preferred.size();
                     // This platform has the mixing renderers and the plain one, no overlay mixer.
                     return Expect(preferred.size() >= 2 && preferred.back().find("Mixing") == std::string::npos,
                                   "Preferred is " + Join(preferred) + ", Available " + Join(Captions(lists.Available)));
                 },
                 [&] { return Expect(static_cast<size_t>(PreferredCount()) == shown, std::to_string(PreferredCount()) + " stored"); });
         }},
        {"settings", "SpeedButton8 \"<\"", "Preferred's first row, click, Ok", "it moves to Available; one fewer stored",
         [&](TWalk& w) { return MoveRenderer(w, false); }},
        {"settings", "SpeedButton7 \">\"", "Available's first row, click, Ok", "it moves to the end of Preferred; one more stored",
         [&](TWalk& w) { return MoveRenderer(w, true); }},
        {"settings", "SpeedButton9 \"Up\" and SpeedButton10 \"Down\"", "Preferred's last row up, then down",
         "it changes places with its neighbour and back, staying selected",
         [&](TWalk& w) {
             return Visit(
                 w, advancedVideo,
                 [](HWND dialog) {
                     const TRendererLists lists(dialog);
                     if (!lists.Found())
                         return std::string("no renderer lists");
                     const std::vector<std::string> before = Captions(lists.Preferred);
                     // At least two rows are needed and the last must take a click, so Up has a
                     // neighbour to swap with.
                     if (before.size() < 2 || !ClickRow(lists.Preferred, static_cast<int>(before.size()) - 1))
                         return "Preferred is " + Join(before) + ", Available " + Join(Captions(lists.Available));
                     std::vector<std::string> swapped = before;
                     // The expected order after Up: [A, B, C] becomes [A, C, B], and Down on the
                     // still-selected row must restore [A, B, C].
                     std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 2]);
                     TWalk::PressButton(dialog, "Up");
                     const std::vector<std::string> up = Captions(lists.Preferred);
                     std::string outcome = Expect(up == swapped, "after Up: " + Join(up));
                     TWalk::PressButton(dialog, "Down");
                     const std::vector<std::string> down = Captions(lists.Preferred);
                     return outcome + Expect(down == before, "after Down: " + Join(down));
                 },
                 [] { return std::string(); });
         }},
        {"settings", "CheckBox2 \"Multicast\"", "click, Ok", "Multicast flips",
         [&](TWalk& w) { return FlipBox(w, advancedNetwork, "Multicast", "Advanced Network", "Multicast"); }},
        {"settings", "CheckBox5 \"TCP\"", "click, Ok", "TCP flips",
         [&](TWalk& w) { return FlipBox(w, advancedNetwork, "TCP", "Advanced Network", "TCP"); }},
        {"settings", "CheckBox3 \"UDP\"", "click, Ok", "UDP flips",
         [&](TWalk& w) { return FlipBox(w, advancedNetwork, "UDP", "Advanced Network", "UDP"); }},
        {"settings", "CheckBox4 \"Use port\" and SpinEdit2", "UDP and the box checked, 5004 typed, Ok",
         "the port box enabled; UDP FIXED PORT 1, UDP PORT 5004",
         [&](TWalk& w) {
             // Before typing, UDP and "Use port" are checked when unchecked, since the port box is
             // enabled only with them.
             const std::string outcome = TypeNumber(w, advancedNetwork, 0, "Advanced Network", "UDP PORT", 5004, [](HWND dialog) {
                 for (const char* caption : {"UDP", "Use port"})
                     if (const HWND box = Control(dialog, "Button", caption); box && !Checked(box))
                         ClickWindow(box);
             });
             return outcome + IsSetting("Advanced Network", "UDP FIXED PORT", 1);
         }},
        {"settings", "CheckBox6 \"HTTP\"", "click, Ok", "HTTP flips; the proxy choices follow it",
         [&](TWalk& w) {
             std::string outcome = FlipBox(w, advancedNetwork, "HTTP", "Advanced Network", "HTTP");
             // The stored value after the flip decides whether the proxy choices must now be
             // enabled or disabled.
             const bool on = ReadSetting("Advanced Network", "HTTP") == 1;
             outcome += Visit(
                 w, advancedNetwork,
                 [on](HWND dialog) {
                     const HWND radio = Control(dialog, "Button", "No Proxy");
                     return Expect(radio && (IsWindowEnabled(radio) != FALSE) == on, "the proxy choices do not follow it");
                 },
                 [] { return std::string(); });
             return outcome;
         }},
        {"settings", "RadioButton3 \"No Proxy\"", "HTTP on, click, Ok", "HTTP Proxy Mode 0",
         [&](TWalk& w) {
             // HTTP is turned on first because the proxy choices follow it; the flip's own outcome
             // is not used here.
             if (ReadSetting("Advanced Network", "HTTP") != 1)
                 FlipBox(w, advancedNetwork, "HTTP", "Advanced Network", "HTTP");
             return ChooseRadio(w, advancedNetwork, "No Proxy", "Advanced Network", "HTTP Proxy Mode", 0);
         }},
        {"settings", "RadioButton4 \"Use Browser proxy settings\"", "click, Ok", "HTTP Proxy Mode 1",
         [&](TWalk& w) {
             return ChooseRadio(w, advancedNetwork, "Use Browser proxy settings", "Advanced Network", "HTTP Proxy Mode", 1);
         }},
        {"settings", "RadioButton5 \"Use Proxy\" and Button3 \"Configure Proxy settings\"",
         "click, the button, a name and port typed in the proxy dialog, Ok, Ok",
         "the button enabled only with it; HTTP Proxy Mode 2, the name and port stored",
         [&](TWalk& w) {
             std::string outcome = Visit(
                 w, advancedNetwork,
                 [&](HWND dialog) {
                     const HWND configure = Control(dialog, "Button", "Configure Proxy settings");
                     const HWND radio = Control(dialog, "Button", "Use Proxy");
                     if (!configure || !radio)
                         return std::string("the controls are missing");
                     // The configure button must be disabled until "Use Proxy" is chosen; the
                     // earlier rows leave the mode at 0 or 1.
                     std::string result = Expect(!IsWindowEnabled(configure), "the button is enabled before \"Use Proxy\"");
                     ClickWindow(radio);
                     if (!PumpUntil([&] { return IsWindowEnabled(configure) != FALSE; }, 2000))
                         return result + "the button stays disabled";
                     ClickWindow(configure);
                     const HWND proxy = w.WaitWindow("TPvlForm", "Configure proxy", 5000);
                     if (!proxy)
                         return result + "the proxy dialog does not show";
                     w.Shot("settings-proxy");
                     const std::vector<HWND> edits = Controls(proxy, "Edit");
                     // The proxy dialog must have exactly two boxes, taken as the name first and
                     // the port second.
                     if (edits.size() != 2)
                         return result + "the proxy dialog has " + std::to_string(edits.size()) + " boxes";
                     result += Expect(TypeInto(edits[0], "proxy.example"), "the name was not taken");
                     result += Expect(TypeInto(edits[1], "8080"), "the port was not taken");
                     result += Expect(TWalk::PressButton(proxy, "Ok"), "no Ok");
                     return result + Expect(PumpUntil([&] { return !IsWindowVisible(proxy); }, 5000), "it stays");
                 },
                 [] {
                     // The mode, the port and the name are all checked only after both dialogs are
                     // confirmed.
                     return IsSetting("Advanced Network", "HTTP Proxy Mode", 2) + IsSetting("Advanced Network", "HTTP Proxy Port", 8080) +
                            Expect(ReadString(SettingsKeyPath("Advanced Network"), "HTTP Proxy Name") == "proxy.example",
                                   "the name is not stored");
                 });
             return outcome;
         }},
        {"proxy dialog", "Button2 \"Cancel\"", "another name typed, Cancel, Ok", "the name stays as it was",
         [&](TWalk& w) {
             return Visit(
                 w, advancedNetwork,
                 [&](HWND dialog) {
                     const HWND configure = Control(dialog, "Button", "Configure Proxy settings");
                     if (!configure || !ClickWindow(configure))
                         return std::string("the button cannot be reached");
                     const HWND proxy = w.WaitWindow("TPvlForm", "Configure proxy", 5000);
                     if (!proxy)
                         return std::string("the proxy dialog does not show");
                     const std::vector<HWND> edits = Controls(proxy, "Edit");
                     // The proxy dialog must open with the name the previous row stored.
                     std::string result = Expect(edits.size() == 2 && RemoteText(edits[0]) == "proxy.example",
                                                 "it does not show the stored name");
                     // The other name is typed whenever at least one box exists, so Cancel is
                     // tested even when the count is off.
                     if (!edits.empty())
                         TypeInto(edits[0], "other.example");
                     result += Expect(TWalk::PressButton(proxy, "Cancel"), "no Cancel");
                     return result + Expect(PumpUntil([&] { return !IsWindowVisible(proxy); }, 5000), "it stays");
                 },
                 [] {
                     return Expect(ReadString(SettingsKeyPath("Advanced Network"), "HTTP Proxy Name") == "proxy.example",
                                   "the name changed");
                 });
         }},
        {"settings", "CheckListBox1", "the first line's box clicked, Ok", "that file type is the player's",
         [&](TWalk& w) {
             // Set in the dialog step with a leading dot and read in the check step.
             std::string first;
             return Visit(
                 w, shell,
                 [&](HWND dialog) {
                     const HWND list = Control(dialog, "ListBox");
                     if (!list)
                         return std::string("no list");
                     const std::vector<std::string> listed = ListedExtensions(list);
                     if (listed.empty())
                         return std::string("the list is empty");
                     first = "." + listed[0];
                     // A click 5 pixels in from the list's top left lands on the first line's box.
                     return Expect(ClickWindowAt(list, 5, 5), "the line cannot be reached");
                 },
                 [&] { return Expect(ReadFileExt(first) == "Parvolux.exe", first + " is not the player's"); });
         }},
        {"settings", "Button1 \"Select all\"", "click, Ok", "every listed file type is the player's",
         [&](TWalk& w) { return SelectEveryType(w, "Select all", true); }},
        {"settings", "Button2 \"Select None\"", "click, Ok", "no listed file type is the player's",
         [&](TWalk& w) { return SelectEveryType(w, "Select None", false); }},
        {"settings", "VersionLabel and Label20", "the About page; the address clicked", "the version shows; the maker's page opens",
         [&](TWalk& w) {
             const HWND dialog = OpenSettings(w);
             if (!dialog)
                 return std::string("the settings do not show");
             std::string outcome = Expect(ShowPage(dialog, {"About"}), "no About node");
             const HWND version = Control(dialog, "Static", {});
             bool versionShown = false;
             // Any static label starting with "v" and holding a dot is taken as the version.
             for (const HWND label : Controls(dialog, "Static"))
                 versionShown |= RemoteText(label).starts_with("v") && RemoteText(label).find('.') != std::string::npos;
             outcome += Expect(version && versionShown, "no version");
             const HWND address = Control(dialog, "Static", "https://kestrelforge.example/");
             outcome += Expect(address && ClickWindow(address), "the address cannot be reached");
             outcome += Expect(FileHolds(browser.File, "kestrelforge.example"), "the browser was not given the page");
             TWalk::PressButton(dialog, "Cancel");
             PumpUntil([&] { return !IsWindowVisible(dialog); }, 5000);
             return outcome;
         }},
        {"settings", "OKBtn \"Ok\"", "click", "the dialog goes and every section is written at once",
         [&](TWalk& w) {
             // A value put out of place behind the player's back comes back with the others.
             {
                 // The stored URLs value is changed outside the player to 77; confirming the
                 // dialog untouched must write back 9, the value the history row stored, proving
                 // Ok rewrites every section and not just changed ones.
                 TRegistry reg;
                 if (reg.OpenKey(SettingsKeyPath("History"), false))
                     reg.WriteInteger("URLs", 77);
             }
             const HWND dialog = OpenSettings(w);
             if (!dialog)
                 return std::string("the settings do not show");
             std::string outcome = Confirm(dialog);
             // Waits up to 3000 ms for the value to come back, and reports the value read at
             // failure.
             outcome += Expect(PumpUntil([] { return ReadSetting("History", "URLs") == 9; }, 3000),
                               "URLs is " + std::to_string(ReadSetting("History", "URLs")));
             // On a fault, a shot is taken and every visible player window's class and text are
             // added for diagnosis.
             if (!outcome.empty()) {
                 w.Shot("settings-ok");
                 for (HWND wnd : w.Player.Windows())
                     if (IsWindowVisible(wnd))
                         outcome += " [" + WindowClass(wnd) + ": " + WindowText(wnd) + "]";
             }
             return outcome;
         }},
    };
    // Runs the rows under the "settings" name with the walk built by the fixture; the player is
    // closed once all rows have run.
    RunWalk("settings", Walk, rows);
    Player.Close();
}
