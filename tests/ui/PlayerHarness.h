#pragma once
// Drives the real Parvolux.exe under Wine: its own install folder and registry state, the
// process, its windows and its dialogs.
#include "framework/Types.h"
#include "framework/WinHandles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WineGraph.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pvltest {

// The player's program file, as a Windows path.
std::string PlayerExe();

inline constexpr char kVideoCaption[] = "Parvolux VideoWindow";
// The plain Video Renderer's device name.
inline constexpr char kVideoRenderer[] =
    "@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\{70E102B0-5556-11CE-97C0-00AA0055595A}";

// An install folder ("Data" with the file-types file, "MediaID") named by the machine-wide
// "InstallPath", an empty per-user settings key, and the installed DirectX version; all put
// back as they were at the end.
class TPlayerInstall {
public:
    TPlayerInstall();
    ~TPlayerInstall();
    const std::string& Folder() const { return FDir.Path(); }
    std::string DataFile(const std::string& name) const { return FDir.Path() + "Data\\" + name; }
    // A fixture copied into the install folder under a name of the test's own.
    std::string Media(const char* fixture, const std::string& name) const;
    void SetDirectXVersion(const char* version);  // none deletes the value
    void SetInstallPath(const std::string& path); // empty deletes it
    // Marks the settings as present, so no first-run page shows.
    void MarkNotFirstRun();
    // Settings of an earlier run that chose the plain Video Renderer.
    void ChoosePlainVideoRenderer();
    // Clips of equal streams and length are one movie to the player's memory: each starts
    // from the beginning instead of asking.
    void StartFromTheBeginning();
    // A stored place for the play-list window below the face (which stands at the screen's top
    // left), so that neither covers the other and a person's clicks reach both.
    void PlacePlaylistBelowTheFace();
    static void ClearUserSettings();

private:
    TTempDir FDir;
    std::string FSavedDirectX;
    bool FHadDirectX = false;
};

class TPlayerProcess {
public:
    TPlayerProcess() = default;
    ~TPlayerProcess();  // ends a player the test left running
    TPlayerProcess(const TPlayerProcess&) = delete;
    TPlayerProcess& operator=(const TPlayerProcess&) = delete;

    // Starts Parvolux.exe with the arguments appended to its quoted path.
    void Start(const std::string& arguments = {});
    // The same with a wide command line, as the shell starts it for names outside the code page.
    void StartWide(const std::wstring& arguments);
    DWORD Id() const { return FId; }
    bool Running() const;
    // Waits for the process to end, pumping this thread's messages; its exit code, or -1 on time-out.
    int WaitExit(DWORD timeoutMs);

    // Top-level windows of the process.
    std::vector<HWND> Windows() const;
    // The first top-level window of the class (and caption, when given) that appears in time.
    HWND WaitForWindow(const std::string& className, const std::string& caption, DWORD timeoutMs) const;
    // The player opens the files it is given before its window shows, a while on a busy machine.
    HWND WaitForMainWindow(DWORD timeoutMs = 60000) const;
    // A dialog's button by its caption, clicked with the mouse.
    static bool PressButton(HWND dialog, const std::string& caption);
    // The text of the dialog's visible memo (the system-check page shown).
    static std::string VisibleMemoText(HWND dialog);
    static bool ChildVisible(HWND dialog, const std::string& className, const std::string& text);
    // The first-run page ("Info...") of a first start, shown in time and closed by its "Ok".
    bool AcceptFirstRunPage(DWORD timeoutMs = 20000) const;
    // A first start shows the settings dialog after the first-run page: waits for it and
    // presses its "Ok"; the dialog, or none when it did not come.
    HWND AcceptFirstRunSettings(DWORD timeoutMs = 20000) const;
    // Closes the main window like its close box and waits for the process to end.
    int Close(DWORD timeoutMs = 20000);
    // The skinned popup menu window that shows, once it has opened (RemoteControls' MenuOpen),
    // or none within the time.
    HWND WaitForPopupMenu(DWORD timeoutMs = 20000) const;
    // Drops the main menu from the face's menu button, the pointer moved off where it shows;
    // its menu window, or none.
    HWND OpenMainMenu(HWND main) const;
    // Right-clicks the video window at its centre; its context menu window, or none.
    HWND OpenVideoMenu(HWND video) const;
    // Closes an open popup menu as cancelled; true when its window has hidden.
    static bool CloseMenu(HWND menu);
    // How many of the player's menu windows show.
    size_t ShownMenus() const;
    // The menu window besides `menu` that shows (its open submenu), once it has opened, or none
    // within the time.
    HWND WaitForSubmenu(HWND menu, DWORD timeoutMs = 20000) const;
    // True when one of the player's windows is the foreground one (and takes the keys).
    bool InFront() const;
    // A key pressed (with modifiers held) as a person would at the player: when none of its
    // windows has the keyboard, the window's own is brought to the front first.
    bool PressKeyAt(HWND wnd, WORD key, const std::vector<WORD>& modifiers = {}) const;
    // Keys pressed in an open menu (the deepest open submenu takes them); true when then Shown
    // menu windows show.
    bool MenuKeys(HWND menu, const std::vector<WPARAM>& keys, size_t shown) const;

private:
    TKernelHandle FProcess;
    DWORD FId = 0;
};

std::string WindowText(HWND wnd);
// A window's text asked of its own thread: a control of another process that keeps its text
// itself (a combo box, an edit) answers too.
std::string RemoteText(HWND wnd);
// A message sent with a time-out, so a player that hangs does not hang the test; its answer.
LRESULT Ask(HWND wnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// The main window's title box (its 343 x 12 display box): a double click opens the information
// window. None when it is not there.
HWND TitleBox(HWND main);
// A track bar's thumb on the screen.
RECT ThumbOnScreen(HWND bar);
// A window's bounds on the screen.
RECT BoundsOnScreen(HWND wnd);
// The child of a window at a client point, hidden and disabled ones too; none at the window itself.
HWND ChildAt(HWND parent, int x, int y);
// A left click of the mouse at a client point of the window; false when it cannot be reached.
bool Click(HWND wnd, int x = 2, int y = 2);
std::string WindowClass(HWND wnd);
// The texts of a window's children, at every depth.
std::vector<std::string> ChildTexts(HWND parent);
// A window's children at every depth that match, in the order the system lists them.
std::vector<HWND> Children(HWND parent, std::function<bool(HWND)> match);
// A track bar's thumb clicked where it is (the bar takes the keys, the thumb stays); false
// when it cannot be reached.
bool ClickThumb(HWND bar);
// A track bar moved by a person: its thumb dragged near the position, then arrow keys to it;
// true when the bar shows the position.
bool SlideTo(HWND bar, int position);
// The main window's extras panel stepped with its arrows until the page that holds the control
// shows; true when it does.
bool ShowExtrasPageOf(HWND main, HWND control);
// True once a drop-down list shows its list (with false: once it has closed it). A click drops
// it; the keys a person then presses go to the list only once it shows.
bool ListDropsDown(HWND combo, bool dropped = true, DWORD timeoutMs = 20000);
// A drop-down list clicked at its client point (its centre when none is given) as a person
// opens it; an empty string once its list shows, else the reason.
std::string DropList(HWND combo, std::optional<POINT> at = std::nullopt);
// A drop-down list opened so, the keys pressed in its list and Enter; an empty string once the
// list has closed (its text follows each key while it is down), else the reason.
std::string ChooseWithKeys(HWND combo, const std::vector<WORD>& keys, std::optional<POINT> at = std::nullopt);
// The play list's icon of the entry that plays.
constexpr int kPlayingImage = 3;
// True once the play list's row shows the playing icon: its file has opened and plays.
bool EntryPlays(const TPlayerProcess& player, int row, DWORD timeoutMs = 20000);
// The play-list window (made at the start when a file is given, else when first shown); none
// when there is none.
HWND PlaylistWindow(const TPlayerProcess& player);
// The play list's rows (its list view), readable whether or not its window shows; none when
// there is none yet.
HWND PlaylistRowsNow(const TPlayerProcess& player);
// The same, waited for.
HWND PlaylistRows(const TPlayerProcess& player);
// A render-result page ("Error..." or "Warning...") of the player that shows; none when none does.
HWND ShownResultPage(const TPlayerProcess& player);
// The texts of a page's visible children, each followed by "|".
std::string PageText(HWND page);
// The full screen's strip: the video window's child along the whole top of the monitor given,
// 25 pixels high, shown or not; none when there is none.
HWND FullScreenStrip(HWND video, const TRect& monitor);
// The video window's time label, "hh:mm:ss"; empty when there is none.
std::string VideoTimeText(HWND video);
// A picture of the whole screen as a JPEG file beside the test program; the file's path.
std::string SaveScreenshot(const std::string& name);

}  // namespace pvltest
