// The Windows side of the setup program's test:
//   SetupDriver.exe run <command line>   runs it and waits for it and for the processes it
//       started (an uninstaller runs on from a copy of itself); exits with the last one's code
//   SetupDriver.exe play <program> <clip> [wait-ms]   starts the installed player with the clip,
//       sees it pass its system check (no page of its own before the main window) and play (the
//       video window's time moves), prints "playing", then waits for something else to end it
//       and prints "ended" (exit 0), or "still running" (exit 1, the player ended here)
//   SetupDriver.exe version <program>   prints its four-part file version
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kPlayerClass[] = "QRV-604519-LT";
constexpr char kVideoCaption[] = "Parvolux VideoWindow";

struct TWindowSearch {
    DWORD Process;
    std::vector<HWND> Found;
};

BOOL CALLBACK CollectWindow(HWND wnd, LPARAM data)
{
    auto* search = reinterpret_cast<TWindowSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(wnd, &process);
    if (process == search->Process && IsWindowVisible(wnd))
        search->Found.push_back(wnd);
    return TRUE;
}

std::vector<HWND> ShownWindows(DWORD process)
{
    TWindowSearch search{process, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

std::string Text(HWND wnd)
{
    char text[512] = {};
    GetWindowTextA(wnd, text, sizeof text);
    return text;
}

std::string ClassOf(HWND wnd)
{
    char name[128] = {};
    GetClassNameA(wnd, name, sizeof name);
    return name;
}

BOOL CALLBACK CollectText(HWND wnd, LPARAM data)
{
    reinterpret_cast<std::vector<std::string>*>(data)->push_back(Text(wnd));
    return TRUE;
}

// A visible edit's text asked of its own thread (a memo of another process keeps its text).
BOOL CALLBACK CollectShownEdit(HWND wnd, LPARAM data)
{
    char name[16] = {};
    GetClassNameA(wnd, name, sizeof name);
    if (IsWindowVisible(wnd) && _stricmp(name, "Edit") == 0) {
        char text[1024] = {};
        DWORD_PTR copied = 0;
        SendMessageTimeoutA(wnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 30000, &copied);
        reinterpret_cast<std::vector<std::string>*>(data)->push_back(text);
    }
    return TRUE;
}

std::vector<std::string> ChildTexts(HWND parent)
{
    std::vector<std::string> texts;
    EnumChildWindows(parent, CollectText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

std::string TimeText(HWND video)
{
    for (const std::string& text : ChildTexts(video))
        if (text.size() == 8 && text[2] == ':' && text[5] == ':')
            return text;
    return {};
}

// The system's own processes that a setup program can start on the way (the desktop's shell,
// a console, the menu builder): they live on after it.
bool SystemHelper(const char* exe)
{
    for (const char* name : {"explorer.exe", "conhost.exe", "winemenubuilder.exe", "rundll32.exe"})
        if (_stricmp(exe, name) == 0)
            return true;
    return false;
}

// Waits for a process and then for every process it started, the way a shell waits for a
// setup program; the exit code of the last one waited for.
int Run(const char* commandLine)
{
    std::string line = commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        std::printf("cannot start %s (error %lu)\n", commandLine, GetLastError());
        return 1;
    }
    CloseHandle(info.hThread);
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    std::vector<DWORD> waiting{info.dwProcessId};
    while (!waiting.empty()) {
        const DWORD parent = waiting.back();
        waiting.pop_back();
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE)
            break;
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
            if (entry.th32ParentProcessID != parent || entry.th32ProcessID == parent || SystemHelper(entry.szExeFile))
                continue;
            if (const HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID)) {
                WaitForSingleObject(child, INFINITE);
                GetExitCodeProcess(child, &code);
                CloseHandle(child);
                waiting.push_back(entry.th32ProcessID);
            }
        }
        CloseHandle(snapshot);
    }
    std::printf("exit %lu\n", code);
    return static_cast<int>(code);
}

int Play(const char* program, const char* clip, DWORD waitMs)
{
    std::string line = std::string("\"") + program + "\" \"" + clip + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        std::printf("cannot start %s (error %lu)\n", program, GetLastError());
        return 1;
    }
    CloseHandle(info.hThread);
    auto fail = [&](const char* why) {
        std::printf("%s\n", why);
        TerminateProcess(info.hProcess, 99);
        WaitForSingleObject(info.hProcess, 5000);
        return 1;
    };

    // Up to the main window: any window of the player's own before it is a page of its system check.
    HWND main = nullptr, video = nullptr;
    std::string firstTime, lastTime;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 60000) {
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0)
            return fail("the player ended by itself");
        for (const HWND wnd : ShownWindows(info.dwProcessId)) {
            const std::string caption = Text(wnd);
            if (ClassOf(wnd) == kPlayerClass) {
                main = wnd;
            } else if (caption == kVideoCaption) {
                video = wnd;
            } else if (!main && (caption == "Error..." || caption == "Info...")) {
                std::printf("the system check showed a page \"%s\":", caption.c_str());
                for (const std::string& text : ChildTexts(wnd))
                    if (!text.empty())
                        std::printf(" [%s]", text.c_str());
                std::vector<std::string> shown;
                EnumChildWindows(wnd, CollectShownEdit, reinterpret_cast<LPARAM>(&shown));
                for (const std::string& text : shown)
                    std::printf(" \"%s\"", text.c_str());
                std::printf("\n");
                return fail("the player did not pass its system check");
            }
        }
        if (main && video) {
            const std::string now = TimeText(video);
            if (firstTime.empty())
                firstTime = now;
            lastTime = now;
            if (!now.empty() && now != firstTime)
                break;
        }
        Sleep(200);
    }
    if (!main)
        return fail("no main window");
    if (!video)
        return fail("no video window");
    if (lastTime.empty() || lastTime == firstTime) {
        std::printf("the video time stayed at \"%s\"\n", lastTime.c_str());
        return fail("the clip did not play");
    }
    std::printf("playing (%s, then %s)\n", firstTime.c_str(), lastTime.c_str());
    std::fflush(stdout);

    if (WaitForSingleObject(info.hProcess, waitMs) != WAIT_OBJECT_0)
        return fail("still running");
    std::printf("ended\n");
    CloseHandle(info.hProcess);
    return 0;
}

int PrintVersion(const char* path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    std::vector<char> info(size);
    void* value = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoA(path, 0, size, info.data()) ||
        !VerQueryValueA(info.data(), "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
        std::printf("no version in %s\n", path);
        return 1;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    std::printf("%lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xFFFF,
                fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc >= 3 && std::strcmp(argv[1], "run") == 0)
        return Run(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "play") == 0)
        return Play(argv[2], argv[3], argc > 4 ? static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10)) : 120000);
    if (argc >= 3 && std::strcmp(argv[1], "version") == 0)
        return PrintVersion(argv[2]);
    std::printf("usage: SetupDriver run <command line> | play <program> <clip> [wait-ms] | version <program>\n");
    return 2;
}
