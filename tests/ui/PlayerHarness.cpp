/*
 * Drives the player under test from a GoogleTest process. TPlayerInstall's constructor prepares a
 * temporary install folder and writes the install path and a DirectX version under
 * HKEY_LOCAL_MACHINE, and its destructor removes or restores them; its setting helpers write
 * registry values before the player is started. TPlayerProcess owns the started player's process
 * handle and id, and every window lookup filters the desktop's top-level windows by that id. The
 * free helpers find child windows by class, caption or size and work them through real mouse and
 * keyboard input or cross-process messages with timeouts, polling with PumpUntil. A listener
 * registered at static initialisation saves a screenshot at each test's first failure.
 */
#include "tests/ui/PlayerHarness.h"
#include "tests/ui/RealInput.h"
#include "tests/ui/RemoteControls.h"
#include "tests/ui/ScreenCapture.h"

#include "ui/SettingsModel.h"

#include "framework/Registry.h"
#include "framework/SysUtils.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <stdexcept>

namespace pvltest {

// An environment override wins only when set and non-empty. Otherwise the build's PVL_PLAYER_EXE
// path is prefixed with "Z:" by literal concatenation and its slashes are turned round, so
// "/out/pvl.exe" becomes "Z:\out\pvl.exe".
std::string PlayerExe()
{
    // A benchmark can set another build of the program beside this one.
    if (const char* other = std::getenv("PVL_OTHER_PLAYER_EXE"); other && *other)
        return other;
    std::string path = "Z:" PVL_PLAYER_EXE;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// ---- install folder and registry ----

TPlayerInstall::TPlayerInstall()
{
    ForceDirectories(FDir.Path() + "Data");
    ForceDirectories(FDir.Path() + "MediaID");
    // An empty read counts as a missing file. The throw comes before any registry write, so a
    // failed construction leaves the registry as it was.
    const std::vector<uint8_t> types = ReadAll(SourcePath("Data/filetypes.cfg"));
    if (types.empty())
        throw std::runtime_error("Data/filetypes.cfg not found");
    WriteAll(DataFile("filetypes.cfg"), types);
    SetInstallPath(FDir.Path());
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    // The old Version is read through a read-only handle so the destructor can put it back.
    // FHadDirectX tells an absent value from an empty one.
    if (reg.OpenKeyReadOnly("\\Software\\Microsoft\\DirectX") && reg.ValueExists("Version")) {
        FHadDirectX = true;
        FSavedDirectX = reg.ReadString("Version");
    }
    SetDirectXVersion("4.09.00.0904");
    // Each test starts with no saved user settings, whatever an earlier run left behind.
    ClearUserSettings();
}

TPlayerInstall::~TPlayerInstall()
{
    // Undoes the constructor in reverse: user settings first, then the maker's whole key, then the
    // DirectX value, which is deleted again when none existed before.
    ClearUserSettings();
    SetInstallPath({});
    SetDirectXVersion(FHadDirectX ? FSavedDirectX.c_str() : nullptr);
}

// OpenKey's true flag creates the key when it is missing. A null version deletes the value instead
// of writing one.
void TPlayerInstall::SetDirectXVersion(const char* version)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey("\\Software\\Microsoft\\DirectX", true))
        throw std::runtime_error("cannot open the DirectX key");
    if (version)
        reg.WriteString("Version", version);
    else
        reg.DeleteValue("Version");
}

// An empty path is the destructor's request to delete the maker's key rather than write a value.
void TPlayerInstall::SetInstallPath(const std::string& path)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (path.empty()) {
        reg.DeleteKey(Format("\\Software\\%s", kMakerName));
        return;
    }
    if (!reg.OpenKey(SettingsKeyPath(""), true))
        throw std::runtime_error("cannot open the install key");
    reg.WriteString("InstallPath", path);
}

// Copies a fixture into the install folder under the given name. Failures are non-fatal EXPECTs
// and the target path is still returned, so the test goes on and fails at a later check.
std::string TPlayerInstall::Media(const char* fixture, const std::string& name) const
{
    const std::string source = FixturePath(fixture);
    EXPECT_FALSE(source.empty()) << fixture;
    const std::string target = Folder() + name;
    EXPECT_TRUE(CopyFileA(source.c_str(), target.c_str(), FALSE)) << target;
    return target;
}

void TPlayerInstall::MarkNotFirstRun()
{
    TRegistry reg;
    // Opening with create set only makes the key exist; no value is written.
    reg.OpenKey(SettingsKeyPath("General"), true);
}

void TPlayerInstall::ChoosePlainVideoRenderer()
{
    MarkNotFirstRun();
    TRegistry reg;
    // ASSERT_TRUE in a void method returns from this method alone on failure; the test itself
    // keeps running.
    ASSERT_TRUE(reg.OpenKey(SettingsKeyPath("Advanced Video"), true));
    reg.WriteString("PerferedVideoRender0", kVideoRenderer);
}

void TPlayerInstall::StartFromTheBeginning()
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(SettingsKeyPath("General"), true));
    reg.WriteInteger("ResumeMode", 1);
}

void TPlayerInstall::PlacePlaylistBelowTheFace()
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(SettingsKeyPath("Interface"), true));
    // The position record goes through EncodeWindowPos and is stored as raw binary data.
    const std::vector<uint8_t> record = EncodeWindowPos(TWindowPosRecord{0, 0, 300, 248, 381});
    reg.WriteBinaryData("PlaylistPos", record.data(), static_cast<int>(record.size()));
}

void TPlayerInstall::ClearUserSettings()
{
    TRegistry reg;
    // Called at construction and at destruction, so settings a test wrote never reach the next
    // test.
    reg.DeleteKey(Format("\\Software\\%s\\%s", kMakerName, kProductName));
}

// ---- process ----

TPlayerProcess::~TPlayerProcess()
{
    // A player still alive is killed with exit code 99, and the destructor waits up to five
    // seconds so no process outlives the test.
    if (Running()) {
        TerminateProcess(FProcess.Get(), 99);
        WaitForSingleObject(FProcess.Get(), 5000);
    }
}

void TPlayerProcess::Start(const std::string& arguments)
{
    // The path is quoted so spaces in it survive. CreateProcessA needs a writable buffer, hence
    // data() on a non-const string.
    std::string commandLine = "\"" + PlayerExe() + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        const DWORD error = GetLastError();
        throw std::runtime_error("cannot start " + PlayerExe() + ": error " + std::to_string(error));
    }
    // Only the process handle is kept; the thread handle is closed at once so it does not leak.
    CloseHandle(info.hThread);
    FProcess.Reset(info.hProcess);
    FId = info.dwProcessId;
}

void TPlayerProcess::StartWide(const std::wstring& arguments)
{
    const std::string exe = PlayerExe();
    // Each char of the narrow path is widened one to one, which leaves ASCII paths unchanged. The
    // separating space is added even when the arguments are empty.
    std::wstring commandLine = L"\"" + std::wstring(exe.begin(), exe.end()) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        const DWORD error = GetLastError();
        throw std::runtime_error("cannot start " + exe + ": error " + std::to_string(error));
    }
    CloseHandle(info.hThread);
    FProcess.Reset(info.hProcess);
    FId = info.dwProcessId;
}

bool TPlayerProcess::Running() const
{
    // A null handle means the player was never started. A zero-timeout wait gives WAIT_TIMEOUT
    // only while the process is alive.
    return FProcess && WaitForSingleObject(FProcess.Get(), 0) == WAIT_TIMEOUT;
}

int TPlayerProcess::WaitExit(DWORD timeoutMs)
{
    // Returns -1 on timeout. An exit code of 0xFFFFFFFF also casts to -1, so the two cases look
    // the same.
    if (!PumpUntil([this] { return !Running(); }, timeoutMs))
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(FProcess.Get(), &code);
    return static_cast<int>(code);
}

namespace {
struct TProcessWindows {
    DWORD Id;
    std::vector<HWND> Found;
};

// Keeps every top-level window, visible or not, whose thread belongs to process Id. Returning TRUE
// lets EnumWindows go on.
BOOL CALLBACK AddProcessWindow(HWND wnd, LPARAM data)
{
    auto* s = reinterpret_cast<TProcessWindows*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    if (owner == s->Id)
        s->Found.push_back(wnd);
    return TRUE;
}

// Match points at the caller's function, which must outlive the enumeration.
struct TChildSearch {
    const std::function<bool(HWND)>* Match;
    HWND Found;
};

BOOL CALLBACK MatchChild(HWND wnd, LPARAM data)
{
    auto* s = reinterpret_cast<TChildSearch*>(data);
    if ((*s->Match)(wnd)) {
        s->Found = wnd;
        // FALSE stops EnumChildWindows at the first match.
        return FALSE;
    }
    return TRUE;
}
}

std::vector<HWND> TPlayerProcess::Windows() const
{
    TProcessWindows search{FId, {}};
    EnumWindows(AddProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

std::string WindowText(HWND wnd)
{
    char text[1024] = {};
    // GetWindowText reads only captions from another process's windows and cuts the text at 1023
    // characters.
    GetWindowTextA(wnd, text, sizeof text);
    return text;
}

std::string RemoteText(HWND wnd)
{
    char text[512] = {};
    DWORD_PTR length = 0;
    // WM_GETTEXT makes the control answer with its own text. The 30-second timeout keeps a hung
    // player from blocking the test; on timeout the zeroed buffer gives an empty string.
    SendMessageTimeoutA(wnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 30000, &length);
    return text;
}

LRESULT Ask(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    // A timeout or failure leaves the result at 0, which cannot be told from a real 0 reply.
    SendMessageTimeoutA(wnd, msg, wParam, lParam, SMTO_NORMAL, 30000, &result);
    return static_cast<LRESULT>(result);
}

HWND TitleBox(HWND main)
{
    // The first descendant whose client area is exactly 343 by 12 pixels; nullptr when there is
    // none.
    const auto boxes = Children(main, [](HWND wnd) {
        RECT r;
        GetClientRect(wnd, &r);
        return r.right == 343 && r.bottom == 12;
    });
    return boxes.empty() ? nullptr : boxes.front();
}

RECT BoundsOnScreen(HWND wnd)
{
    RECT r{};
    GetWindowRect(wnd, &r);
    return r;
}

std::string WindowClass(HWND wnd)
{
    char name[256] = {};
    GetClassNameA(wnd, name, sizeof name);
    return name;
}

namespace {
BOOL CALLBACK CollectText(HWND child, LPARAM list)
{
    // Uses WindowText, so only captions are collected, not the text an edit control keeps itself.
    reinterpret_cast<std::vector<std::string>*>(list)->push_back(WindowText(child));
    return TRUE;
}
}  // namespace

namespace {
struct TFound {
    std::function<bool(HWND)> Match;
    std::vector<HWND> Windows;
};

BOOL CALLBACK CollectMatching(HWND wnd, LPARAM data)
{
    auto* found = reinterpret_cast<TFound*>(data);
    if (found->Match(wnd))
        found->Windows.push_back(wnd);
    return TRUE;
}
}  // namespace

std::vector<HWND> Children(HWND parent, std::function<bool(HWND)> match)
{
    TFound found{std::move(match), {}};
    // EnumChildWindows visits all descendants, not only direct children, and CollectMatching keeps
    // every match.
    EnumChildWindows(parent, CollectMatching, reinterpret_cast<LPARAM>(&found));
    return found.Windows;
}

std::vector<std::string> ChildTexts(HWND parent)
{
    std::vector<std::string> texts;
    EnumChildWindows(parent, CollectText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

HWND PlaylistWindow(const TPlayerProcess& player)
{
    // Hidden windows count too; the first one captioned "Playlist..." wins.
    for (const HWND wnd : player.Windows())
        if (WindowText(wnd) == "Playlist...")
            return wnd;
    return nullptr;
}

HWND PlaylistRowsNow(const TPlayerProcess& player)
{
    const HWND playlist = PlaylistWindow(player);
    // Looks once and does not wait. It returns nullptr when the playlist or its list view does not
    // exist yet.
    const std::vector<HWND> found =
        playlist ? Children(playlist, [](HWND wnd) { return WindowClass(wnd) == "SysListView32"; }) : std::vector<HWND>{};
    return found.empty() ? nullptr : found.front();
}

HWND PlaylistRows(const TPlayerProcess& player)
{
    HWND list = nullptr;
    // Polls up to 20 seconds. On timeout the handle stays null and the caller gets nullptr.
    PumpUntil([&] { return (list = PlaylistRowsNow(player)) != nullptr; }, 20000);
    return list;
}

HWND ShownResultPage(const TPlayerProcess& player)
{
    // Only a visible page counts, so a hidden Error or Warning form left over from earlier is
    // skipped.
    for (const HWND wnd : player.Windows())
        if (IsWindowVisible(wnd) && (WindowText(wnd) == "Error..." || WindowText(wnd) == "Warning..."))
            return wnd;
    return nullptr;
}

std::string PageText(HWND page)
{
    // Each visible descendant's text is followed by "|", so children "A" and "B" give "A|B|".
    std::string text;
    for (const HWND child : Children(page, [](HWND wnd) { return IsWindowVisible(wnd) != FALSE; }))
        text += RemoteText(child) + "|";  // the page's memo keeps its text itself
    return text;
}

std::string VideoTimeText(HWND video)
{
    // The first caption shaped like "00:01:23": 8 characters with colons at positions 2 and 5. The
    // digits are not checked.
    for (const std::string& text : ChildTexts(video))
        if (text.size() == 8 && text[2] == ':' && text[5] == ':')
            return text;
    return {};
}

HWND TPlayerProcess::WaitForWindow(const std::string& className, const std::string& caption, DWORD timeoutMs) const
{
    HWND found = nullptr;
    // Also stops as soon as the player exits, so a crash does not cost the full timeout.
    PumpUntil(
        [&] {
            for (const HWND wnd : Windows())
                if (IsWindowVisible(wnd) && WindowClass(wnd) == className && (caption.empty() || WindowText(wnd) == caption)) {
                    found = wnd;
                    return true;
                }
            return !Running();
        },
        timeoutMs);
    DWORD code = 0;
    // When the player ended first, prints its exit code in decimal and hex to explain the null
    // result.
    if (!found && FProcess && !Running() && GetExitCodeProcess(FProcess.Get(), &code))
        std::printf("the player ended (exit code %lu, 0x%08lx) before a window \"%s\" of class %s showed\n", code, code,
                    caption.c_str(), className.c_str());
    return found;
}

HWND TPlayerProcess::WaitForMainWindow(DWORD timeoutMs) const
{
    // Any caption matches the main window's class.
    return WaitForWindow("QRV-604519-LT", "", timeoutMs);
}

namespace {
HWND FindChild(HWND dialog, const std::function<bool(HWND)>& match)
{
    // Returns the first match in enumeration order, or nullptr.
    TChildSearch search{&match, nullptr};
    EnumChildWindows(dialog, MatchChild, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}
}

bool TPlayerProcess::PressButton(HWND dialog, const std::string& caption)
{
    // The button must be visible, so a hidden button with the same caption is never clicked.
    const HWND button = FindChild(dialog, [&](HWND wnd) {
        return SameText(WindowClass(wnd), "Button") && WindowText(wnd) == caption && IsWindowVisible(wnd);
    });
    if (!button)
        return false;
    return ClickVisible(button);
}

std::string TPlayerProcess::VisibleMemoText(HWND dialog)
{
    const HWND memo = FindChild(dialog, [](HWND wnd) { return SameText(WindowClass(wnd), "Edit") && IsWindowVisible(wnd); });
    if (!memo)
        return {};
    // An edit control keeps its text itself: another process has to ask for it.
    char text[2048] = {};
    DWORD_PTR length = 0;
    // Text beyond 2047 characters is cut. A timeout gives an empty string.
    SendMessageTimeoutA(memo, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 30000, &length);
    return text;
}

bool TPlayerProcess::ChildVisible(HWND dialog, const std::string& className, const std::string& text)
{
    return FindChild(dialog, [&](HWND wnd) {
               return SameText(WindowClass(wnd), className) && WindowText(wnd) == text && IsWindowVisible(wnd);
           }) != nullptr;
}

bool TPlayerProcess::AcceptFirstRunPage(DWORD timeoutMs) const
{
    // Clicks Ok on the first-run Info page. False when the page never shows or has no visible Ok
    // button.
    const HWND page = WaitForWindow("TPvlForm", "Info...", timeoutMs);
    return page && PressButton(page, "Ok");
}

HWND TPlayerProcess::AcceptFirstRunSettings(DWORD timeoutMs) const
{
    const HWND dialog = WaitForWindow("TPvlForm", "Settings", timeoutMs);
    if (!dialog || !PressButton(dialog, "Ok"))
        return nullptr;
    // Waits up to five seconds for the dialog to hide, but returns its handle whether or not it
    // did.
    PumpUntil([&] { return !IsWindowVisible(dialog); }, 5000);
    return dialog;
}

int TPlayerProcess::Close(DWORD timeoutMs)
{
    // The end of a test, not a person's step: the walk's close-box row is the person's way out.
    for (const HWND wnd : Windows())
        if (WindowClass(wnd) == "QRV-604519-LT")
            PostMessageA(wnd, WM_CLOSE, 0, 0);
    // WM_CLOSE is posted, not sent, so a busy player cannot block the test. Gives -1 if the player
    // still runs when the timeout ends.
    return WaitExit(timeoutMs);
}

HWND TPlayerProcess::WaitForPopupMenu(DWORD timeoutMs) const
{
    HWND menu = nullptr;
    PumpUntil(
        [&] {
            for (const HWND wnd : Windows())
                if (IsWindowVisible(wnd) && WindowClass(wnd) == "TPopupMenu2000Form" && MenuOpen(wnd)) {
                    menu = wnd;
                    return true;
                }
            return !Running();
        },
        timeoutMs);
    return menu;
}

HWND TPlayerProcess::OpenVideoMenu(HWND video) const
{
    // The centre is taken on screen and turned into client coordinates for the right click.
    POINT at = ScreenCentre(video);
    ScreenToClient(video, &at);
    if (!ClickWindowAt(video, at.x, at.y, TButton::Right))
        return nullptr;
    return WaitForPopupMenu();
}

bool TPlayerProcess::CloseMenu(HWND menu)
{
    // As a person leaves a menu without a choice: Esc, a level at a time.
    for (int level = 0; level < 4 && IsWindowVisible(menu); ++level) {
        PressKey(VK_ESCAPE);
        PumpUntil([&] { return !IsWindowVisible(menu); }, 1000);
    }
    return PumpUntil([&] { return !IsWindowVisible(menu); }, 5000);
}

HWND TPlayerProcess::OpenMainMenu(HWND main) const
{
    // The caption strip at the face's top left, its menu button at the strip's.
    const HWND strip = ChildAt(main, 5, 5);
    // Both points are client coordinates of their parent. A miss at either level gives nullptr.
    const HWND button = strip ? ChildAt(strip, 4, 4) : nullptr;
    if (!button)
        return nullptr;
    if (!ClickWindowAt(button, 4, 4))
        return nullptr;
    const HWND menu = WaitForPopupMenu();
    // A pointer resting where the menu drops would select a row under it.
    MouseMoveTo(POINT{GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2});
    return menu;
}

size_t TPlayerProcess::ShownMenus() const
{
    // Counts every visible menu form, opened or not, unlike WaitForPopupMenu.
    size_t shown = 0;
    for (const HWND wnd : Windows())
        if (IsWindowVisible(wnd) && WindowClass(wnd) == "TPopupMenu2000Form")
            ++shown;
    return shown;
}

HWND TPlayerProcess::WaitForSubmenu(HWND menu, DWORD timeoutMs) const
{
    HWND submenu = nullptr;
    PumpUntil(
        [&] {
            // The given menu is excluded; if several others show, the last one found in the pass
            // is kept.
            for (const HWND wnd : Windows())
                if (wnd != menu && IsWindowVisible(wnd) && WindowClass(wnd) == "TPopupMenu2000Form" && MenuOpen(wnd))
                    submenu = wnd;
            return submenu != nullptr;
        },
        timeoutMs);
    return submenu;
}

// shown is the number of visible menus expected after the keys: Esc in a submenu while two menus
// show, with shown 1, waits until only one is left.
bool TPlayerProcess::MenuKeys(HWND menu, const std::vector<WPARAM>& keys, size_t shown) const
{
    // The menus read keys through a hook in the player's thread: the player must have the
    // keyboard. Raising a window while a menu shows would close it, so only when it has not.
    if (!InFront())
        BringToFront(GetWindow(menu, GW_OWNER) ? GetWindow(menu, GW_OWNER) : menu);
    // A person reads the menu before pressing: keys given while it still slides open can come
    // before it takes them, and a pointer just moved off it may still hold a row.
    if (!PumpUntil([&] { return MenuOpen(menu); }, 20000))
        return false;
    // The predicate is never true, so this is a fixed 600 ms pause.
    PumpUntil([] { return false; }, 600);
    for (const WPARAM key : keys)
        PressKey(static_cast<WORD>(key));
    return PumpUntil([&] { return ShownMenus() == shown; }, 20000);
}

bool TPlayerProcess::InFront() const
{
    DWORD owner = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &owner);
    // True only when the foreground window belongs to the player's process id.
    return owner == FId;
}

bool TPlayerProcess::PressKeyAt(HWND wnd, WORD key, const std::vector<WORD>& modifiers) const
{
    // Raises wnd only when the player is not already in front; false when that fails, and then no
    // key is pressed.
    if (!InFront() && !BringToFront(wnd))
        return false;
    PressKey(key, modifiers);
    return true;
}

HWND ChildAt(HWND parent, int x, int y)
{
    // CWP_ALL includes hidden and disabled children. A point on the parent itself gives nullptr.
    const HWND child = ChildWindowFromPointEx(parent, POINT{x, y}, CWP_ALL);
    return child == parent ? nullptr : child;
}

bool Click(HWND wnd, int x, int y)
{
    return ClickWindowAt(wnd, x, y);
}

RECT ThumbOnScreen(HWND bar)
{
    // TBM_GETTHUMBRECT writes into the receiver's memory, so the RECT is allocated in the bar's
    // process, read back, then mapped from bar client to screen coordinates as two points.
    TRemoteMemory memory(bar, sizeof(RECT));
    Ask(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(memory.At()));
    RECT r{};
    memory.Read(&r, sizeof r);
    MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

namespace {
// Integer halves: a rect 10..21 wide gives x 15.
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
}  // namespace

bool ClickThumb(HWND bar)
{
    POINT at = Centre(ThumbOnScreen(bar));
    ScreenToClient(bar, &at);
    return ClickWindowAt(bar, at.x, at.y);
}

bool SlideTo(HWND bar, int position)
{
    const auto pos = [&] { return static_cast<int>(Ask(bar, TBM_GETPOS)); };
    const int min = static_cast<int>(Ask(bar, TBM_GETRANGEMIN)), max = static_cast<int>(Ask(bar, TBM_GETRANGEMAX));
    // Fails at once for a target outside the range, an empty range, or a thumb that cannot be
    // clicked.
    if (position < min || position > max || max <= min || !ClickThumb(bar))
        return false;
    const bool vertical = (GetWindowLongA(bar, GWL_STYLE) & TBS_VERT) != 0;
    RECT client{};
    GetClientRect(bar, &client);
    // Dragged a few times: the scale of pixels to steps is only guessed from the bar's length.
    for (int attempt = 0; attempt < 3 && pos() != position; ++attempt) {
        const RECT thumb = ThumbOnScreen(bar);
        // Pixels available for travel: the client length minus the thumb length minus a 10-pixel
        // margin.
        const int track = (vertical ? client.bottom - (thumb.bottom - thumb.top) : client.right - (thumb.right - thumb.left)) - 10;
        // Range 0..100, a 190-pixel track and a move from 0 to 50 give 50*190/100 = 95 pixels. The
        // long long product cannot overflow.
        const int pixels = static_cast<int>(static_cast<long long>(position - pos()) * track / (max - min));
        if (pixels == 0)
            break;
        const POINT from = Centre(thumb);
        MouseDrag(from, vertical ? POINT{from.x, from.y + pixels} : POINT{from.x + pixels, from.y});
    }
    // The rest by arrow keys, the bar given the keyboard by a click on its thumb (once the
    // pointer has left it and the position's tip has gone).
    if (pos() != position) {
        MouseMoveTo(POINT{GetSystemMetrics(SM_CXSCREEN) - 3, GetSystemMetrics(SM_CYSCREEN) - 3});
        PumpUntil([&] { return ReachableAt(bar, Centre(ThumbOnScreen(bar))); }, 2000);
        if (!ClickThumb(bar))
            return false;
    }
    // Line size is at least 1. Stepping stops once the gap is under one line or after 200 presses;
    // the same Right and Left keys serve vertical bars.
    const int line = std::max(1, static_cast<int>(Ask(bar, TBM_GETLINESIZE)));
    for (int i = 0; i < 200 && pos() != position; ++i) {
        const int now = pos();
        if (std::abs(position - now) < line)
            break;
        PressKey(position > now ? VK_RIGHT : VK_LEFT);
    }
    // Succeeds only if the bar settles exactly on the target within a second.
    return PumpUntil([&] { return pos() == position; }, 1000);
}

bool ShowExtrasPageOf(HWND main, HWND control)
{
    // Exactly one up-down control must exist, or the page is not searched.
    const std::vector<HWND> arrows = Children(main, [](HWND wnd) { return WindowClass(wnd) == UPDOWN_CLASSA; });
    if (arrows.size() != 1)
        return false;
    const HWND stepper = arrows.front();
    // Positions are signed 16-bit values, hence the cast through short. UDM_GETRANGE keeps the
    // upper bound in the low word and the lower bound in the high word.
    const auto position = [stepper] { return static_cast<int>(static_cast<short>(LOWORD(Ask(stepper, UDM_GETPOS)))); };
    const LRESULT range = Ask(stepper, UDM_GETRANGE);
    const int upper = static_cast<short>(LOWORD(range));
    const int lower = static_cast<short>(HIWORD(range));
    // Forward (the arrows' right half) to the last page, then back (the left half). Each click
    // waits for the stepper to move: one taken late would otherwise be followed by another and
    // step past the page.
    RECT r{};
    GetClientRect(stepper, &r);
    // At most eight steps each way. The loop ends as soon as the control shows or the stepper
    // reaches its bound.
    for (const bool forward : {true, false})
        for (int step = 0; step < 8 && !IsWindowVisible(control); ++step) {
            const int before = position();
            if (before == (forward ? upper : lower))
                break;
            if (!Click(stepper, forward ? r.right * 3 / 4 : r.right / 4, r.bottom / 2) ||
                !PumpUntil([&] { return position() != before; }, 20000))
                return false;
        }
    return IsWindowVisible(control) != FALSE;
}

HWND FullScreenStrip(HWND video, const TRect& monitor)
{
    // Walks direct children only. The match is a child at the monitor's top, exactly as wide as
    // the monitor and 25 pixels high.
    for (HWND child = GetWindow(video, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        if (r.top == monitor.top && r.right - r.left == monitor.Width() && r.bottom - r.top == 25)
            return child;
    }
    return nullptr;
}

bool ListDropsDown(HWND combo, bool dropped, DWORD timeoutMs)
{
    // CB_GETDROPPEDSTATE is nonzero while the list is open; dropped chooses which state to wait
    // for.
    return PumpUntil([&] { return (Ask(combo, CB_GETDROPPEDSTATE) != 0) == dropped; }, timeoutMs);
}

std::string DropList(HWND combo, std::optional<POINT> at)
{
    // Choosing twice in a row clicks the same place: too soon, that is a double click.
    WaitOutDoubleClick();
    RECT r{};
    GetClientRect(combo, &r);
    const POINT p = at.value_or(POINT{r.right / 2, r.bottom / 2});
    if (!ClickWindowAt(combo, p.x, p.y))
        return "the list cannot be reached: " + LastUnreachable;
    return ListDropsDown(combo) ? std::string() : "the list does not drop down";
}

std::string ChooseWithKeys(HWND combo, const std::vector<WORD>& keys, std::optional<POINT> at)
{
    // Drops the list, types the keys, presses Enter, then waits for the list to close.
    if (std::string dropped = DropList(combo, at); !dropped.empty())
        return dropped;
    for (const WORD key : keys)
        PressKey(key);
    PressKey(VK_RETURN);
    return ListDropsDown(combo, false) ? std::string() : "the list stays down";
}

bool EntryPlays(const TPlayerProcess& player, int row, DWORD timeoutMs)
{
    // Row is zero-based. The list is looked up again on each poll, so a playlist that appears late
    // is still seen.
    return PumpUntil(
        [&] {
            const HWND rows = PlaylistRowsNow(player);
            const std::vector<TRemoteRow> now = rows ? ListViewRows(rows) : std::vector<TRemoteRow>{};
            return static_cast<int>(now.size()) > row && now[static_cast<size_t>(row)].Image == kPlayingImage;
        },
        timeoutMs);
}

std::string SaveScreenshot(const std::string& name)
{
    // The predicate is never true, so this is a fixed 700 ms pause. The capture covers the primary
    // screen only.
    PumpUntil([] { return false; }, 700);  // the windows finish painting
    const TRect screen(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return SaveJpeg(CaptureScreen(screen), screen, name);
}

}  // namespace pvltest

namespace pvltest {

namespace {

// The screen as it was at a test's first failure, beside the program ("failed-Suite.Case.jpg"):
// a run on a loaded machine shows what the player showed when the check gave up.
class TScreenAtFailure : public ::testing::EmptyTestEventListener {
    // FTaken is reset for each test, so only a test's first failing part takes a screenshot.
    void OnTestStart(const ::testing::TestInfo&) override { FTaken = false; }
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        if (!result.failed() || FTaken || !test)
            return;
        FTaken = true;
        std::string name = std::string("failed-") + test->test_suite_name() + "." + test->name() + ".jpg";
        // Parameterised test names contain "/", which would otherwise become a folder separator in
        // the file name.
        std::replace(name.begin(), name.end(), '/', '_');
        const TRect screen(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        SaveJpeg(CaptureScreen(screen), screen, name);
    }
    bool FTaken = false;
};

// Runs during static initialisation of this file, before any test starts. GoogleTest takes
// ownership of an appended listener.
const bool ScreenAtFailureListened = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TScreenAtFailure);
    return true;
}();

}  // namespace

}  // namespace pvltest
