#include "tests/ui/WalkParts.h"

#include "tests/ui/RemoteControls.h"

#include "framework/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace pvltest {

namespace {

// The main menu's rows: Open File, Open URL, Reopen, -, View, -, Settings, -, Online Help,
// About, -, Exit.
constexpr int kSettingsRow = 6;

struct TChildMatch {
    std::string Class, Text;
    HWND Found = nullptr;
};

BOOL CALLBACK MatchChildProc(HWND wnd, LPARAM data)
{
    auto* m = reinterpret_cast<TChildMatch*>(data);
    if (IsWindowVisible(wnd) && SameText(WindowClass(wnd), m->Class) && (m->Text.empty() || WindowText(wnd) == m->Text)) {
        m->Found = wnd;
        return FALSE;
    }
    return TRUE;
}

std::string ProgramFolder()
{
    char exe[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    return ExtractFilePath(exe);
}

// The shown menu windows of the player other than those given.
HWND NewMenuWindow(const TPlayerProcess& player, const std::vector<HWND>& known)
{
    for (const HWND wnd : player.Windows())
        if (IsWindowVisible(wnd) && WindowClass(wnd) == "TPopupMenu2000Form" &&
            std::find(known.begin(), known.end(), wnd) == known.end())
            return wnd;
    return nullptr;
}

}  // namespace

std::string TWalk::Title(const std::string& path)
{
    const std::string name = ExtractFileName(path);
    return name.substr(0, name.size() - ExtractFileExt(name).size());
}

HWND TWalk::Playlist() const
{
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
    if (text.size() != 8)
        return -1;
    return std::atoi(text.substr(0, 2).c_str()) * 3600 + std::atoi(text.substr(3, 2).c_str()) * 60 +
           std::atoi(text.substr(6, 2).c_str());
}

bool TWalk::TimeMoves(DWORD timeoutMs) const
{
    const std::string first = VideoTimeText(Video);
    return PumpUntil([&] { return VideoTimeText(Video) != first; }, timeoutMs);
}

bool TWalk::TimeStands(DWORD forMs) const
{
    // The graph takes its new state a little after the input; then the time holds still.
    std::string first = VideoTimeText(Video);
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
    std::vector<HWND> open{menu};
    HWND current = menu;
    for (size_t level = 0; level < path.size(); ++level) {
        if (!current)
            return false;
        PumpUntil([] { return false; }, 400);  // the menu's show animation ends
        const std::vector<RECT> rows = MenuRows(current);
        if (path[level] < 0 || static_cast<size_t>(path[level]) >= rows.size())
            return false;
        const RECT& r = rows[static_cast<size_t>(path[level])];
        MouseClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        if (level + 1 == path.size())
            break;
        HWND submenu = nullptr;
        PumpUntil([&] { return (submenu = NewMenuWindow(Player, open)) != nullptr; }, 5000);
        open.push_back(submenu);
        current = submenu;
    }
    // A chosen command closes the whole chain.
    return PumpUntil([&] { return Player.ShownMenus() == 0; }, 5000);
}

HWND TWalk::MainMenu() const
{
    const HWND strip = ChildAt(Main, 5, 5);
    const HWND button = strip ? ChildAt(strip, 4, 4) : nullptr;
    if (!button || !ClickWindow(button))
        return nullptr;
    return Player.WaitForPopupMenu();
}

HWND TWalk::WaitWindow(const std::string& className, const std::string& caption, DWORD timeoutMs) const
{
    return Player.WaitForWindow(className, caption, timeoutMs);
}

void TWalk::Shot(const std::string& name) const
{
    SaveScreenshot("walk-" + name + ".jpg");
}

HWND TWalk::Child(HWND parent, const std::string& className, const std::string& text)
{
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
    const HWND dialog = WaitWindow("#32770", {}, 10000);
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
        5000);
    if (!edit || !ClickWindow(edit))
        return false;
    PressKey(VK_END);
    PressKey(VK_HOME, {VK_SHIFT});
    TypeText(fileName);
    PressKey(VK_RETURN);
    return PumpUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 10000);
}

std::string TWalk::WriteSettingsNow() const
{
    const HWND menu = MainMenu();
    if (!menu)
        return "(settings: the main menu does not drop) ";
    if (!ChooseMenuRow(menu, {kSettingsRow}))
        return "(settings: the row was not chosen) ";
    const HWND dialog = WaitWindow("TPvlForm", "Settings");
    if (!dialog)
        return "(settings: no dialog) ";
    if (!PressButton(dialog, "Ok") || !PumpUntil([&] { return !IsWindowVisible(dialog); }, 5000))
        return "(settings: Ok did not close it) ";
    return {};
}

std::string Expect(bool held, const std::string& otherwise)
{
    return held ? std::string() : otherwise;
}

void RunWalk(const char* name, TWalk& walk, const std::vector<TWalkRow>& rows)
{
    std::vector<std::string> outcomes(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].WhyNot)
            continue;
        try {
            outcomes[i] = rows[i].Do(walk);
        } catch (const std::exception& e) {
            outcomes[i] = std::string("exception: ") + e.what();
        }
        if (!outcomes[i].empty())
            walk.Shot(std::string(name) + "-row" + std::to_string(i + 1));
    }

    std::string table;
    int working = 0, failing = 0, cannot = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TWalkRow& row = rows[i];
        const std::string what = std::string(row.Window) + " / " + row.Control + ": " + row.Input + " -> " + row.Effect;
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
    table += Format("%d controls: %d work, %d fail, %d cannot work here\n", working + failing + cannot, working, failing,
                    cannot);
    if (FILE* file = std::fopen((ProgramFolder() + "walk-" + name + ".txt").c_str(), "w")) {
        std::fputs(table.c_str(), file);
        std::fclose(file);
    }
    std::printf("%s", table.c_str());
}

}  // namespace pvltest
