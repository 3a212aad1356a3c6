#pragma once
// The walk through the real player: a table of every control a person can reach, each row the
// input that reaches it (given as system input only) and the effect it must have. A row that
// cannot work on this platform says why instead.
#include "tests/support/LayoutCheck.h"
#include "tests/ui/PlayerHarness.h"
#include "tests/ui/RealInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pvltest {

// What the rows share: the player, its windows and the media it was given.
struct TWalk {
    TWalk(TPlayerInstall& install, TPlayerProcess& player) : Install(install), Player(player) {}
    TPlayerInstall& Install;
    TPlayerProcess& Player;
    HWND Main = nullptr;
    HWND Video = nullptr;
    std::vector<std::string> Clips;  // Windows paths of the media in the install folder

    // A file name that the checks below can find as the playing title.
    static std::string Title(const std::string& path);
    // The play-list window ("Playlist..."), floating or docked; none when it does not exist.
    HWND Playlist() const;
    mutable HWND PlaylistWindow = nullptr;
    // The play list's rows, by caption.
    std::vector<std::string> PlaylistCaptions() const;
    // True once the video window's title shows the file (the player opened it).
    bool Plays(const std::string& path, DWORD timeoutMs = 20000) const;
    // The video window's time in seconds (-1 without one), and whether it moves.
    int TimeSeconds() const;
    bool TimeMoves(DWORD timeoutMs = 15000) const;
    bool TimeStands(DWORD forMs = 1500) const;
    // A popup-menu row chosen by a click at its place: `path` names the rows from the top
    // menu down, counting visible rows of each menu (separators included) from 0, or from the
    // end when negative (-1 the last).
    bool ChooseMenuRow(HWND menu, const std::vector<int>& path) const;
    // The menu that drops from the main window's menu button.
    HWND MainMenu() const;
    // The visible top-level window of the player with the class and caption that shows in time.
    HWND WaitWindow(const std::string& className, const std::string& caption, DWORD timeoutMs = 20000) const;
    // A screenshot of the whole screen under the build folder, named after what it shows; the
    // layout of every window of the player that shows then is checked (LayoutFaults, kept in
    // `Layout`).
    void Shot(const std::string& name) const;
    mutable std::vector<std::string> Layout;  // the faults found, each once
    // The on-screen display and the full-screen strips stand over the picture by design.
    std::vector<TLayoutAllowance> OverlapsAllowed{{nullptr, nullptr, "TPvlOSDForm", "wine_quartz_window"},
                                                  {nullptr, nullptr, "TPvlWinControl", "wine_quartz_window"},
                                                  {nullptr, nullptr, "TPvlWinControl", "TPvlOSDForm"}};
    // A dialog's child of the class with the text (any when empty), visible ones only.
    static HWND Child(HWND parent, const std::string& className, const std::string& text = {});
    // Presses a dialog's button by its caption with a click; false when there is none.
    static bool PressButton(HWND dialog, const std::string& caption);
    // A file dialog answered as a person would: the name typed into it, then Enter.
    bool AnswerFileDialog(const std::string& fileName) const;
    // A check of the running row that can only be made once the player has closed (the
    // settings it wrote then); RunWalk runs it after the last row.
    void AfterClose(std::function<std::string()> check) { Deferred.push_back({CurrentRow, std::move(check)}); }

    struct TDeferred {
        size_t Row;
        std::function<std::string()> Check;
    };
    std::vector<TDeferred> Deferred;
    size_t CurrentRow = 0;
};

struct TWalkRow {
    const char* Window;
    const char* Control;
    const char* Input;
    const char* Effect;
    // Gives the input and checks the effect: empty when it held, else what went wrong.
    std::function<std::string(TWalk&)> Do;
    // Set for a control that cannot work on this platform: why.
    const char* WhyNot = nullptr;
};

// Windows in the order they stand on the screen, left to right.
std::vector<HWND> LeftToRight(std::vector<HWND> windows);
// The face's buttons on the main window's caption strip, left to right: menu, minimise, close.
std::vector<HWND> FaceButtons(HWND main);
// The face's close button clicked: "" once the player has ended.
std::string CloseByFace(TWalk& w);

// Runs the rows in order, reports each (a failure with its reason) and writes the table,
// with its counts, to "walk-<name>.txt" beside the test program. A row failing does not stop
// the walk; every failure is a test failure.
void RunWalk(const char* name, TWalk& walk, const std::vector<TWalkRow>& rows);

// The transport row's buttons of the main window, left to right.
enum TTransport { kPrev, kPlayPause, kStop, kNext, kOpen, kPlaylist, kShuffle, kRepeat, kBookmark, kSnapshot, kMute };
std::vector<HWND> TransportButtons(HWND main);
// A transport button clicked at its place.
std::string Click(HWND main, TTransport button);
// A point of the display panel (its own coordinates) on the screen.
POINT OnPanel(HWND main, int x, int y);

// An address typed into the "Open URL" dialog (opened from the main menu) and confirmed with
// Enter: "" once it was given.
std::string OpenAddress(const TWalk& w, const std::string& address);

// "" when the condition became true in time, else the text.
std::string Expect(bool held, const std::string& otherwise);

// A string value of the user's registry (empty when missing), and a number of the player's
// settings section (`missing` when not there).
std::string ReadString(const std::string& key, const std::string& name);
int ReadSetting(const std::string& section, const std::string& name, int missing = -12345);
// True once the file holds the text.
bool FileHolds(const std::string& fileName, const std::string& text, DWORD timeoutMs = 20000);

// The shell's "open" of a web address runs the handler of its protocol: here a command that
// writes the address into a file, so that the test sees what a browser would have been given.
class TBrowserStandIn {
public:
    explicit TBrowserStandIn(const std::string& file);
    ~TBrowserStandIn();
    TBrowserStandIn(const TBrowserStandIn&) = delete;
    TBrowserStandIn& operator=(const TBrowserStandIn&) = delete;
    const std::string File;

private:
    bool FHad = false;
    std::string FSaved;
};

// The sound device's double registered in the prefix as a device of the audio renderer
// category for the life of the object; what reaches it is logged to a file through the
// player's environment. Use() makes it the player's device before the player starts.
class TSoundOutputDouble {
public:
    static constexpr const char* kFriendlyName = "Walk Digital Output";
    // A second device of the same double, without the digital output.
    static constexpr const char* kAnalogName = "Walk Analog Output";
    explicit TSoundOutputDouble(const std::string& logFile);
    ~TSoundOutputDouble();
    TSoundOutputDouble(const TSoundOutputDouble&) = delete;
    TSoundOutputDouble& operator=(const TSoundOutputDouble&) = delete;
    static std::string DisplayName();
    static std::string AnalogDisplayName();
    void Use() const;
    // The last volume the graph set on it (1 when none was), and the last quarter second's
    // peak level and frequency of the sound that reached it (-1 when none did).
    int Volume() const;
    int Level() const;
    int Hertz() const;
    // The number of quarter seconds of sound logged so far: a check waits for new ones.
    size_t Quarters() const;
    // The frequencies logged so far, each run of one frequency once ("440 x12, 880 x3").
    std::string HertzHistory() const;
    // Waits until sound newer than now has come and the condition holds on it.
    bool SoundBecomes(const std::function<bool()>& condition, DWORD timeoutMs = 20000) const;
    // The same server also answers as the outside subtitle filter (registered until the end),
    // which logs what it is told: the last hide it was given, -1 before any.
    void RegisterSubtitleFilter();
    int Hide() const;
    // It answers too as the two surround effects ("ts" TruSurround XT, "cs" CircleSurround
    // II), which name a property page of its own (registered until the end): the values an
    // effect was given at a slot of its control interface, in order (a get call gives none,
    // NaN); the bytes of sound that passed through it so far (0 before any); how often the
    // page was shown.
    void RegisterSurroundEffects();
    std::vector<double> EffectCalls(const std::string& effect, int slot) const;
    long long EffectBytes(const std::string& effect) const;
    int PagesShown() const;
    const std::string Log;

private:
    bool FSubtitles = false;
    std::vector<std::string> FEffectKeys;
    std::vector<std::string> Lines(const char* prefix) const;
};

// The real player with the plain renderer from a fresh start, its input parked after clicks.
class PlayerWalk : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the player with the clips in its play list, playing the first.
    void StartWith(const std::vector<std::string>& clips);

    TPlayerInstall Install;
    TPlayerProcess Player;
    TWalk Walk{Install, Player};
};

}  // namespace pvltest
