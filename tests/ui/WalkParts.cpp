/*
 * Drives a running player through its windows for the walk tests. TWalk finds the playlist, video
 * and menu windows, follows menu rows by position, reads the video's time text, answers file
 * dialogs and gathers layout faults with each screenshot. Free helpers find the face and transport
 * buttons by size, read registry values and poll files. TBrowserStandIn and TSoundOutputDouble
 * write keys under HKEY_CLASSES_ROOT when built and remove or restore them when destroyed, and the
 * double's log file is reread on every query. RunWalk runs each TWalkRow, then its deferred
 * checks, and writes the table of outcomes to a file and to stdout.
 */
#include "tests/ui/WalkParts.h"

#include "tests/support/LayoutCheck.h"
#include "tests/ui/RemoteControls.h"

#include "ui/DisplayPanelCore.h"
#include "ui/SettingsModel.h"

#include "framework/Registry.h"
#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace pvltest {

namespace {

// Holds the search for MatchChildProc and its result. An empty Text matches any caption.
struct TChildMatch {
    std::string Class, Text;
    HWND Found = nullptr;
};

BOOL CALLBACK MatchChildProc(HWND wnd, LPARAM data)
{
    auto* m = reinterpret_cast<TChildMatch*>(data);
    // Returning FALSE ends EnumChildWindows at the first visible match, so Found holds the first
    // such child in enumeration order.
    if (IsWindowVisible(wnd) && SameText(WindowClass(wnd), m->Class) && (m->Text.empty() || WindowText(wnd) == m->Text)) {
        m->Found = wnd;
        return FALSE;
    }
    return TRUE;
}

std::string ProgramFolder()
{
    char exe[MAX_PATH + 1] = {};
    // Gets the path of the running executable; its folder is where RunWalk writes the
    // walk-<name>.txt table.
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    return ExtractFilePath(exe);
}

// The shown menu windows of the player other than those given.
HWND NewMenuWindow(const TPlayerProcess& player, const std::vector<HWND>& known)
{
    // Returns the first such window, or nullptr while the submenu has not yet shown.
    for (const HWND wnd : player.Windows())
        if (IsWindowVisible(wnd) && WindowClass(wnd) == "TPopupMenu2000Form" &&
            std::find(known.begin(), known.end(), wnd) == known.end())
            return wnd;
    return nullptr;
}

}  // namespace

std::string TWalk::Title(const std::string& path)
{
    // The file name without its extension is the text that Plays looks for among the video
    // window's children.
    const std::string name = ExtractFileName(path);
    return name.substr(0, name.size() - ExtractFileExt(name).size());
}

HWND TWalk::Playlist() const
{
    // The handle is cached in PlaylistWindow and searched for again, by the caption "Playlist...",
    // once the cached one is no longer a window.
    if (PlaylistWindow && IsWindow(PlaylistWindow))
        return PlaylistWindow;
    for (const HWND wnd : Player.Windows())
        if (WindowText(wnd) == "Playlist...")
            return PlaylistWindow = wnd;
    return nullptr;
}

std::vector<std::string> TWalk::PlaylistCaptions() const
{
    std::vector<std::string> captions;
    const HWND playlist = Playlist();
    if (!playlist)
        return captions;
    // Only the first list view child is read. The result is empty when there is no playlist window
    // or no list view.
    const std::vector<HWND> lists = Children(playlist, [](HWND wnd) { return SameText(WindowClass(wnd), "SysListView32"); });
    if (lists.empty())
        return captions;
    for (const TRemoteRow& row : ListViewRows(lists.front()))
        captions.push_back(row.Caption);
    return captions;
}

bool TWalk::Plays(const std::string& path, DWORD timeoutMs) const
{
    const std::string title = Title(path);
    // Polls until any child text of the video window contains the title, and gives false if none
    // does within timeoutMs.
    return PumpUntil(
        [&] {
            for (const std::string& text : ChildTexts(Video))
                if (text.find(title) != std::string::npos)
                    return true;
            return false;
        },
        timeoutMs);
}

int TWalk::TimeSeconds() const
{
    const std::string text = VideoTimeText(Video);
    // The text must be "hh:mm:ss": "01:02:03" gives 3600 + 120 + 3 = 3723, and any other length
    // gives -1.
    if (text.size() != 8)
        return -1;
    return std::atoi(text.substr(0, 2).c_str()) * 3600 + std::atoi(text.substr(3, 2).c_str()) * 60 +
           std::atoi(text.substr(6, 2).c_str());
}

bool TWalk::TimeMoves(DWORD timeoutMs) const
{
    const std::string first = VideoTimeText(Video);
    // Succeeds at the first reading that differs from the one taken on entry.
    return PumpUntil([&] { return VideoTimeText(Video) != first; }, timeoutMs);
}

bool TWalk::TimeStands(DWORD forMs) const
{
    // The graph takes its new state a little after the input; then the time holds still.
    std::string first = VideoTimeText(Video);
    // Every change restarts the still period, and the whole wait ends after 6000 ms. forMs must
    // therefore be under 6000 to ever succeed. Unsigned tick differences keep this right across
    // the counter's wrap.
    const DWORD start = GetTickCount();
    DWORD stillSince = start;
    while (GetTickCount() - start < 6000) {
        PumpUntil([] { return false; }, 100);
        const std::string now = VideoTimeText(Video);
        if (now != first) {
            first = now;
            stillSince = GetTickCount();
        } else if (GetTickCount() - stillSince >= forMs) {
            return true;
        }
    }
    return false;
}

bool TWalk::ChooseMenuRow(HWND menu, const std::vector<int>& path) const
{
    // open lists every menu window already shown, so that NewMenuWindow takes only the submenu the
    // last click opened and not a parent.
    std::vector<HWND> open{menu};
    HWND current = menu;
    for (size_t level = 0; level < path.size(); ++level) {
        // A person reads a menu once it has opened, then clicks the row: once.
        if (!current || !PumpUntil([&] { return MenuOpen(current); }, 20000)) {
            std::printf("menu level %zu did not open\n", level);
            return false;
        }
        const std::vector<RECT> rows = MenuRows(current);
        // A negative entry counts from the end: with 5 rows, -1 picks row 4.
        const int index = path[level] < 0 ? static_cast<int>(rows.size()) + path[level] : path[level];
        if (index < 0 || static_cast<size_t>(index) >= rows.size())
            return false;
        const RECT& r = rows[static_cast<size_t>(index)];
        const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        const bool last = level + 1 == path.size();
        HWND submenu = nullptr;
        MouseClickAt(at);
        // A command may take a while before the menu goes (a dialog that gathers its lists first).
        const bool done = PumpUntil(
            [&] { return last ? Player.ShownMenus() == 0 : (submenu = NewMenuWindow(Player, open)) != nullptr; }, 30000);
        // On failure it prints the window under the click point, every shown menu window, and the
        // GUI thread's capture, focus and active windows.
        if (!done) {
            std::printf("menu row %d of %zu at %ld,%ld-%ld,%ld was not taken; the window under it: %s %p (the menu %p, %s)\n",
                        path[level], rows.size(), r.left, r.top, r.right, r.bottom, WindowClass(WindowFromPoint(at)).c_str(),
                        static_cast<void*>(WindowFromPoint(at)), static_cast<void*>(current),
                        IsWindowVisible(current) ? "shown" : "hidden");
            for (const HWND wnd : Player.Windows())
                if (IsWindowVisible(wnd) && WindowClass(wnd) == "TPopupMenu2000Form") {
                    RECT m{};
                    GetWindowRect(wnd, &m);
                    std::printf("  shown menu window %p at %ld,%ld-%ld,%ld\n", static_cast<void*>(wnd), m.left, m.top, m.right, m.bottom);
                }
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            GetGUIThreadInfo(GetWindowThreadProcessId(current, nullptr), &info);
            RECT c{};
            GetWindowRect(info.hwndCapture, &c);
            std::printf("  flags %lx capture %s at %ld,%ld-%ld,%ld, focus %s, active %s\n", info.flags, WindowClass(info.hwndCapture).c_str(), c.left,
                        c.top, c.right, c.bottom, WindowClass(info.hwndFocus).c_str(), WindowClass(info.hwndActive).c_str());
            return false;
        }
        if (last)
            return true;
        open.push_back(submenu);
        current = submenu;
    }
    return true;
}

HWND TWalk::MainMenu() const
{
    // The menu button is found by position: the child at 5,5 of the main window, then the child at
    // 4,4 of that strip. It is clicked, and the popup it drops is awaited.
    const HWND strip = ChildAt(Main, 5, 5);
    const HWND button = strip ? ChildAt(strip, 4, 4) : nullptr;
    if (!button)
        return nullptr;
    if (!ClickWindow(button))
        return nullptr;
    return Player.WaitForPopupMenu();
}

HWND TWalk::WaitWindow(const std::string& className, const std::string& caption, DWORD timeoutMs) const
{
    return Player.WaitForWindow(className, caption, timeoutMs);
}

void TWalk::Shot(const std::string& name) const
{
    // Each fault is stored as "caption / fault" and added only once, so repeated shots of the same
    // window do not repeat its faults.
    SaveScreenshot("walk-" + name + ".jpg");
    for (const HWND wnd : Player.Windows()) {
        // The system's own dialogs (the file dialogs, the message boxes) are not the player's layout.
        if (!IsWindowVisible(wnd) || WindowClass(wnd) == "#32770")
            continue;
        char caption[256] = {};
        GetWindowTextA(wnd, caption, sizeof caption);
        for (const std::string& fault : LayoutFaults(wnd, OverlapsAllowed)) {
            const std::string line = "\"" + std::string(caption) + "\" / " + fault;
            if (std::find(Layout.begin(), Layout.end(), line) == Layout.end())
                Layout.push_back(line);
        }
    }
}

HWND TWalk::Child(HWND parent, const std::string& className, const std::string& text)
{
    // Returns the first visible child that matches, or nullptr.
    TChildMatch match{className, text};
    EnumChildWindows(parent, MatchChildProc, reinterpret_cast<LPARAM>(&match));
    return match.Found;
}

bool TWalk::PressButton(HWND dialog, const std::string& caption)
{
    const HWND button = Child(dialog, "Button", caption);
    return button && ClickWindow(button);
}

bool TWalk::AnswerFileDialog(const std::string& fileName) const
{
    // Takes the first dialog-class window to show, then polls up to 20 s for a visible Edit child
    // marked by its own control id or its parent's.
    const HWND dialog = WaitWindow("#32770", {});
    if (!dialog)
        return false;
    HWND edit = nullptr;
    PumpUntil(
        [&] {
            for (const HWND child : Children(dialog, [](HWND wnd) { return SameText(WindowClass(wnd), "Edit"); }))
                if (IsWindowVisible(child) && (GetDlgCtrlID(child) == 0x480 || GetDlgCtrlID(GetParent(child)) == 0x47C))
                    edit = child;
            return edit != nullptr;
        },
        20000);
    // Enter only once the box holds the whole name: a busy dialog takes the letters late.
    if (!edit || !TypeInto(edit, fileName))
        return false;
    PressKey(VK_RETURN);
    // Succeeds once the dialog is destroyed or hidden within 20 s.
    return PumpUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 20000);
}

std::string Expect(bool held, const std::string& otherwise)
{
    // An empty string means the check held; every row outcome uses this convention.
    return held ? std::string() : otherwise;
}

// Windows in the order they stand on the screen, left to right.
std::vector<HWND> LeftToRight(std::vector<HWND> windows)
{
    // Sorted only by the left edge, so the order of windows with equal edges is not fixed.
    std::sort(windows.begin(), windows.end(), [](HWND a, HWND b) {
        RECT ra{}, rb{};
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.left < rb.left;
    });
    return windows;
}

// The face's buttons on its caption strip, left to right: menu, minimise, close.
std::vector<HWND> FaceButtons(HWND main)
{
    RECT face{};
    GetWindowRect(main, &face);
    std::vector<HWND> buttons = Children(main, [&](HWND wnd) {
        RECT r{};
        GetWindowRect(wnd, &r);
        // Only 12x12 children within the top 40 pixels of the face count.
        return r.right - r.left == 12 && r.bottom - r.top == 12 && r.top < face.top + 40;
    });
    return LeftToRight(std::move(buttons));
}

std::string CloseByFace(TWalk& w)
{
    std::vector<HWND> face;
    // Waits up to 5 s for exactly three buttons and clicks the third, the close button.
    PumpUntil([&] { return (face = FaceButtons(w.Main)).size() == 3; }, 5000);
    const HWND button = face.size() == 3 ? face[2] : nullptr;
    if (!button || !ClickWindow(button))
        return "the close button cannot be reached: " +
               (button ? LastUnreachable : std::to_string(face.size()) + " buttons on the face");
    // The player must end within 30 s, with WaitExit returning 0.
    return Expect(w.Player.WaitExit(30000) == 0, "the player did not end");
}

std::string ReadString(const std::string& key, const std::string& name)
{
    TRegistry reg(KEY_READ);
    // A missing key or value gives the empty string.
    if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name))
        return {};
    return reg.ReadString(name);
}

int ReadSetting(const std::string& section, const std::string& name, int missing)
{
    TRegistry reg(KEY_READ);
    // A missing key or value gives `missing` instead of a read.
    if (!reg.OpenKeyReadOnly(SettingsKeyPath(section)) || !reg.ValueExists(name))
        return missing;
    return reg.ReadInteger(name);
}

bool FileHolds(const std::string& fileName, const std::string& text, DWORD timeoutMs)
{
    // Rereads the whole file on each poll and looks for text anywhere in it.
    return PumpUntil(
        [&] {
            const std::vector<uint8_t> bytes = ReadAll(fileName);
            return std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos;
        },
        timeoutMs);
}

namespace {
constexpr const char* kHttpsOpen = "\\https\\shell\\open\\command";
}

TBrowserStandIn::TBrowserStandIn(const std::string& file) : File(file)
{
    // The file is deleted first so that only new output can satisfy FileHolds. The existing
    // default value is saved before the command that echoes its %1 argument into the file replaces
    // it.
    DeleteFileA(File.c_str());
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    if (!reg.OpenKey(kHttpsOpen, true))
        return;
    FHad = reg.ValueExists("");
    if (FHad)
        FSaved = reg.ReadString("");
    reg.WriteString("", "cmd.exe /c echo %1> \"" + File + "\"");
}

TBrowserStandIn::~TBrowserStandIn()
{
    // Puts back the saved default value, or deletes the value if there was none before.
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    if (!reg.OpenKey(kHttpsOpen, true))
        return;
    if (FHad)
        reg.WriteString("", FSaved);
    else
        reg.DeleteValue("");
}

namespace {
constexpr const char* kDoubleClass = "{6A1E2F43-8C52-4D7B-9E31-5B0C7A2D9F10}";
constexpr const char* kAnalogClass = "{6A1E2F43-8C52-4D7B-9E31-5B0C7A2D9F11}";
constexpr const char* kSubtitleClass = "\\CLSID\\{93A22E7A-5091-45EF-BA61-6DA26156A5D0}";
constexpr const char* kAudioRenderers = "\\CLSID\\{E0F158E1-CB04-11D0-BD4E-00A0C911CE86}\\Instance\\";

std::string WindowsPathOf(std::string path)
{
    // For example "/tmp/x.dll" becomes "Z:\tmp\x.dll".
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}
}  // namespace

TSoundOutputDouble::TSoundOutputDouble(const std::string& logFile) : Log(logFile)
{
    DeleteFileA(Log.c_str());
    // Each class is registered as an in-process server at the double's path with the "Both"
    // threading model, and is listed under the audio renderer instances with its friendly name and
    // class id.
    for (const auto& [clsid, name] : {std::pair{kDoubleClass, kFriendlyName}, std::pair{kAnalogClass, kAnalogName}}) {
        TRegistry reg;
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        if (reg.OpenKey(std::string("\\CLSID\\") + clsid + "\\InprocServer32", true)) {
            reg.WriteString("", WindowsPathOf(PVL_SOUND_OUTPUT_DOUBLE));
            reg.WriteString("ThreadingModel", "Both");
            reg.CloseKey();
        }
        if (reg.OpenKey(std::string(kAudioRenderers) + clsid, true)) {
            reg.WriteString("FriendlyName", name);
            reg.WriteString("CLSID", clsid);
        }
    }
    // The log path goes into the environment, and the destructor clears it again.
    SetEnvironmentVariableA("PVL_SOUND_OUTPUT_LOG", Log.c_str());
}

void TSoundOutputDouble::RegisterSubtitleFilter()
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // An existing class is left untouched, and FSubtitles records a write so the destructor
    // removes only a key this object made.
    if (reg.KeyExists(kSubtitleClass))
        return;  // a real one: left alone
    if (reg.OpenKey(std::string(kSubtitleClass) + "\\InprocServer32", true)) {
        reg.WriteString("", WindowsPathOf(PVL_SOUND_OUTPUT_DOUBLE));
        reg.WriteString("ThreadingModel", "Both");
        FSubtitles = true;
    }
}

void TSoundOutputDouble::RegisterSurroundEffects()
{
    // TruSurround XT, CircleSurround II and the page they name.
    for (const char* clsid : {"{91866113-708B-4EE3-B800-9BCA13CD4D99}", "{8967E796-9227-425D-9140-419CDA226B30}",
                              "{6A1E2F43-8C52-4D7B-9E31-5B0C7A2D9F12}"}) {
        const std::string key = std::string("CLSID\\") + clsid;
        TRegistry reg;
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        // Keys already present are skipped. FEffectKeys keeps each key that was written, without
        // its leading backslash, as RegDeleteTreeA wants a path below the root.
        if (reg.KeyExists("\\" + key))
            continue;  // a real one: left alone
        if (reg.OpenKey("\\" + key + "\\InprocServer32", true)) {
            reg.WriteString("", WindowsPathOf(PVL_SOUND_OUTPUT_DOUBLE));
            reg.WriteString("ThreadingModel", "Both");
            FEffectKeys.push_back(key);
        }
    }
}

std::vector<double> TSoundOutputDouble::EffectCalls(const std::string& effect, int slot) const
{
    std::vector<double> values;
    // A line that ends right after the prefix adds NaN, and one followed by a space adds the
    // number after it. "slot=12" does not pass for slot 1, because its next character is '2'.
    const std::string prefix = effect + " slot=" + std::to_string(slot);
    for (const std::string& line : Lines(prefix.c_str())) {
        if (line.size() == prefix.size())
            values.push_back(std::nan(""));
        else if (line[prefix.size()] == ' ')
            values.push_back(std::atof(line.c_str() + prefix.size() + 1));
    }
    return values;
}

long long TSoundOutputDouble::EffectBytes(const std::string& effect) const
{
    const std::string prefix = effect + " bytes=";
    const std::vector<std::string> lines = Lines(prefix.c_str());
    // Reads the value on the last bytes= line, or 0 when there is none.
    return lines.empty() ? 0 : std::atoll(lines.back().c_str() + prefix.size());
}

int TSoundOutputDouble::PagesShown() const
{
    return static_cast<int>(Lines("page shown").size());
}

int TSoundOutputDouble::Hide() const
{
    const std::vector<std::string> lines = Lines("hide=");
    // Reads the value of the last "hide=" line (5 characters of prefix), or -1 when there is none.
    return lines.empty() ? -1 : std::atoi(lines.back().c_str() + 5);
}

TSoundOutputDouble::~TSoundOutputDouble()
{
    // The subtitle and effect classes are removed only when this object created them, and the log
    // variable is cleared.
    if (FSubtitles)
        RegDeleteTreeA(HKEY_CLASSES_ROOT, kSubtitleClass + 1);
    for (const std::string& key : FEffectKeys)
        RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
    SetEnvironmentVariableA("PVL_SOUND_OUTPUT_LOG", nullptr);
    for (const char* clsid : {kDoubleClass, kAnalogClass}) {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string(kAudioRenderers + 2) + clsid).c_str());
        RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + clsid).c_str());
    }
}

std::string TSoundOutputDouble::DisplayName()
{
    // Use stores this name as the Audio section's AudioRender setting.
    return std::string("@device:sw:{E0F158E1-CB04-11D0-BD4E-00A0C911CE86}\\") + kDoubleClass;
}

std::string TSoundOutputDouble::AnalogDisplayName()
{
    return std::string("@device:sw:{E0F158E1-CB04-11D0-BD4E-00A0C911CE86}\\") + kAnalogClass;
}

void TSoundOutputDouble::Use() const
{
    TRegistry reg;
    if (reg.OpenKey(SettingsKeyPath("Audio"), true))
        reg.WriteString("AudioRender", DisplayName());
}

std::vector<std::string> TSoundOutputDouble::Lines(const char* prefix) const
{
    // The whole log is reread on each call. Only lines ended by '\n' are returned, so a line still
    // being written is left out.
    const std::vector<uint8_t> bytes = ReadAll(Log);
    std::vector<std::string> lines;
    std::string line;
    for (const uint8_t c : bytes) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (line.starts_with(prefix))
            lines.push_back(line);
        line.clear();
    }
    return lines;
}

int TSoundOutputDouble::Volume() const
{
    const std::vector<std::string> lines = Lines("volume=");
    // Reads the last "volume=" value (7 characters of prefix), or 1 when no such line exists.
    return lines.empty() ? 1 : std::atoi(lines.back().c_str() + 7);
}

int TSoundOutputDouble::Level() const
{
    const std::vector<std::string> lines = Lines("level=");
    return lines.empty() ? -1 : std::atoi(lines.back().c_str() + 6);
}

int TSoundOutputDouble::Hertz() const
{
    const std::vector<std::string> lines = Lines("level=");
    // Takes the hz= field of the last level line, giving -1 when there is no level line or it has
    // no such field.
    const size_t at = lines.empty() ? std::string::npos : lines.back().find("hz=");
    return at == std::string::npos ? -1 : std::atoi(lines.back().c_str() + at + 3);
}

std::string TSoundOutputDouble::HertzHistory() const
{
    std::string history;
    int last = -1, count = 0;
    const auto flush = [&] {
        if (count > 0)
            history += (history.empty() ? "" : ", ") + std::to_string(last) + " x" + std::to_string(count);
    };
    for (const std::string& line : Lines("level=")) {
        const size_t at = line.find("hz=");
        // Rates are rounded down to a multiple of 20, so 440, 445 and 460 read as "440 x2, 460
        // x1". A line without hz= counts as -1.
        const int hz = at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 3) / 20 * 20;
        if (hz != last) {
            flush();
            last = hz;
            count = 0;
        }
        ++count;
    }
    flush();
    return history;
}

size_t TSoundOutputDouble::Quarters() const
{
    return Lines("level=").size();
}

bool TSoundOutputDouble::SoundBecomes(const std::function<bool()>& condition, DWORD timeoutMs) const
{
    // What was already on its way to the device when the input came is let pass first.
    const size_t from = Quarters() + 3;
    return PumpUntil([&] { return Quarters() > from && condition(); }, timeoutMs);
}

void PlayerWalk::SetUp()
{
    // ParkAfterClick holds only between SetUp and TearDown.
    ParkAfterClick = true;
    ASSERT_NO_FATAL_FAILURE(Install.ChoosePlainVideoRenderer());
    ASSERT_NO_FATAL_FAILURE(Install.StartFromTheBeginning());
    // As a person arranges them: the play list below the face, so that neither covers the other.
    ASSERT_NO_FATAL_FAILURE(Install.PlacePlaylistBelowTheFace());
}

void PlayerWalk::TearDown()
{
    ParkAfterClick = false;
}

void PlayerWalk::StartWith(const std::vector<std::string>& clips)
{
    Walk.Clips = clips;
    std::string arguments;
    // Each clip is quoted and followed by a space. clips must not be empty, since the first one is
    // expected to play.
    for (const std::string& clip : clips)
        arguments += "\"" + clip + "\" ";
    Player.Start(arguments);
    Walk.Main = Player.WaitForMainWindow();
    ASSERT_NE(Walk.Main, nullptr) << "the main window";
    Walk.Video = Player.WaitForWindow("TPvlForm", kVideoCaption, 30000);
    ASSERT_NE(Walk.Video, nullptr) << "the video window";
    ASSERT_TRUE(Walk.Plays(clips.front())) << "the first clip plays";
    ASSERT_TRUE(Walk.TimeMoves(8000)) << "its time moves";
}

namespace {
// The position of the "Open URL" row in the main menu, used by OpenAddress.
constexpr int kOpenUrlRow = 1;  // of the main menu
}  // namespace

std::vector<HWND> TransportButtons(HWND main)
{
    std::vector<HWND> buttons = Children(main, [](HWND wnd) {
        RECT r{};
        GetWindowRect(wnd, &r);
        // Transport buttons are the 26x26 children, and Click indexes them left to right by
        // TTransport value.
        return r.right - r.left == 26 && r.bottom - r.top == 26;
    });
    return LeftToRight(std::move(buttons));
}

std::string Click(HWND main, TTransport button)
{
    const std::vector<HWND> buttons = TransportButtons(main);
    // If the row has too few buttons for that index, a message says how many it has instead.
    if (buttons.size() <= static_cast<size_t>(button))
        return "the transport row has " + std::to_string(buttons.size()) + " buttons";
    return Expect(ClickWindow(buttons[static_cast<size_t>(button)]), "the button cannot be reached: " + LastUnreachable);
}

POINT OnPanel(HWND main, int x, int y)
{
    // y counts from below the display's strip, so panel coordinates start under it.
    return ScreenPoint(main, x, kDisplayLayout.StripHeight + y);
}


// An address typed into the "Open URL" dialog and confirmed with Enter.
std::string OpenAddress(const TWalk& w, const std::string& address)
{
    const HWND menu = w.MainMenu();
    if (!menu)
        return "the main menu does not drop";
    if (!w.ChooseMenuRow(menu, {kOpenUrlRow}))
        return "the row was not chosen";
    const HWND dialog = w.WaitWindow("TPvlForm", "Open URL", 30000);
    if (!dialog)
        return "the address dialog does not show";
    const HWND combo = TWalk::Child(dialog, "ComboBox");
    // The edit box is taken as the combo box's first child window.
    const HWND edit = combo ? GetWindow(combo, GW_CHILD) : nullptr;
    if (!edit)
        return "the address box cannot be reached";
    if (!TypeInto(edit, address))
        return "the address was not taken";
    PressKey(VK_RETURN);
    // Succeeds as soon as Enter is pressed; whether the address opens is left to the caller.
    return {};
}

void RunWalk(const char* name, TWalk& walk, const std::vector<TWalkRow>& rows)
{
    std::vector<std::string> outcomes(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].WhyNot)
            continue;
        // Rows with WhyNot set are not run. CurrentRow holds the index of the row being run, and
        // an exception becomes that row's outcome.
        walk.CurrentRow = i;
        try {
            outcomes[i] = rows[i].Do(walk);
        } catch (const std::exception& e) {
            outcomes[i] = std::string("exception: ") + e.what();
        }
        if (!outcomes[i].empty()) {
            walk.Shot(std::string(name) + "-row" + std::to_string(i + 1));
            // What the row left open does not stand in the next row's way.
            for (const HWND wnd : walk.Player.Windows())
                if (IsWindowVisible(wnd) && WindowClass(wnd) == "TPopupMenu2000Form")
                    TPlayerProcess::CloseMenu(wnd);
            PumpUntil([&] { return walk.Player.ShownMenus() == 0; }, 3000);
        }
    }
    // Deferred checks run after every row, and only for rows that have not already failed, so a
    // later check can still fail a row.
    for (const TWalk::TDeferred& later : walk.Deferred)
        if (outcomes[later.Row].empty())
            outcomes[later.Row] = later.Check();

    std::string table;
    int working = 0, failing = 0, cannot = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TWalkRow& row = rows[i];
        std::string what = std::string(row.Window) + " / " + row.Control + ": " + row.Input + " -> " + row.Effect;
        if (row.WhyNot) {
            ++cannot;
            table += "[cannot work here] " + what + " (" + row.WhyNot + ")\n";
        } else if (outcomes[i].empty()) {
            ++working;
            table += "[works] " + what + "\n";
        } else {
            ++failing;
            table += "[FAILS] " + what + ": " + outcomes[i] + "\n";
            ADD_FAILURE() << "row " << i + 1 << ", " << what << ": " << outcomes[i];
        }
    }
    // Every failing row and every layout fault is also reported through ADD_FAILURE. The table
    // goes to walk-<name>.txt in the program's folder and to stdout.
    table += Format("%d controls: %d work, %d fail, %d cannot work here\n", working + failing + cannot, working, failing, cannot);
    // What the screenshots showed wrong in the windows' layout.
    table += Format("layout: %d faults\n", static_cast<int>(walk.Layout.size()));
    for (const std::string& fault : walk.Layout) {
        table += "[layout] " + fault + "\n";
        ADD_FAILURE() << "layout: " << fault;
    }
    if (FILE* file = std::fopen((ProgramFolder() + "walk-" + name + ".txt").c_str(), "w")) {
        std::fputs(table.c_str(), file);
        std::fclose(file);
    }
    std::printf("%s", table.c_str());
}

}  // namespace pvltest
