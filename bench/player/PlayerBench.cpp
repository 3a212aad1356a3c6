// The real player as a person meets it over a long session, under Wine:
// 1. A start loop: PVL_BENCH_STARTS (20) cold starts with a file, each until the main window
//    shows and the file plays (30 s at most); how many did not, the time of each and the median,
//    beside a bare graph's start to its first frame in a process of its own.
// 2. A play-list run: PVL_BENCH_FILES (60) one-second clips of mixed kinds in one player process:
//    entries that stay more than their length + 5 s (stalls), and the threads and memory the
//    process gains per file, beside a bare RenderFile loop of the same files run meanwhile, as
//    ratios; both print where they stand every 25 entries.
#include "tests/support/MediaClips.h"
#include "tests/ui/PlayerHarness.h"
#include "tests/ui/RemoteControls.h"

#include "dshow/DShow.h"
#include "framework/SysUtils.h"

#include <wrl/client.h>

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace pvltest;

namespace {

using Clock = std::chrono::steady_clock;
using Microsoft::WRL::ComPtr;

int EnvInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int ThreadCount(DWORD process)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == process;
    CloseHandle(snapshot);
    return count;
}

double PrivateMegabytes(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    // Under Wine the private bytes can read 0: the committed bytes then.
    const SIZE_T bytes = counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// The row with the playing glyph, looked for from `from` on (a long list is not read whole at
// every look); -1 when none has it or the player is too busy to answer (a long list being filled).
int PlayingRow(HWND list, int from = 0)
{
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &count))
        return -1;
    TRemoteMemory memory(list, sizeof(LVITEMA));
    for (int pass = 0; pass < 2; ++pass)
        for (int i = pass == 0 ? std::max(from, 0) : 0; i < static_cast<int>(count); ++i) {
            LVITEMA item{};
            item.mask = LVIF_IMAGE;
            item.iItem = i;
            memory.Write(&item, sizeof item);
            DWORD_PTR answered = 0;
            if (!SendMessageTimeoutA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(memory.At()), SMTO_NORMAL, 5000, &answered))
                return -1;
            memory.Read(&item, sizeof item);
            if (item.iImage == 3)
                return i;
        }
    return -1;
}

// ---- the bare graph, in a process of its own (this program started again)

struct TBareGraph {
    ComPtr<IGraphBuilder> Graph;
    ComPtr<IMediaControl> Control;
    ComPtr<IMediaEvent> Events;
    bool Open(const std::string& file)
    {
        return SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&Graph))) &&
               SUCCEEDED(Graph->RenderFile(AnsiToWide(file).c_str(), nullptr)) && SUCCEEDED(Graph.As(&Control)) &&
               SUCCEEDED(Graph.As(&Events)) && SUCCEEDED(Control->Run());
    }
    bool WaitRunning()
    {
        OAFilterState state = State_Stopped;
        return Control->GetState(5000, &state) == S_OK && state == State_Running;
    }
    bool WaitComplete(long timeoutMs)
    {
        long code = 0;
        return SUCCEEDED(Events->WaitForCompletion(timeoutMs, &code));
    }
    void Close()
    {
        if (Control)
            Control->Stop();
        Events.Reset();
        Control.Reset();
        Graph.Reset();
    }
};

// Child: opens the file and signals the named event at its first frame.
int BareStart(const char* file, const char* eventName)
{
    CoInitialize(nullptr);
    TBareGraph graph;
    const bool ok = graph.Open(file) && graph.WaitRunning();
    if (ok)
        SetEvent(OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName));
    graph.Close();
    return ok ? 0 : 1;
}

// Every this many entries both runs print where they stand, so a run cut short still gives
// its figures.
constexpr int kProgressEvery = 25;

// Child: plays every file of the list to its end; prints "files threads memory" after the
// first, after every kProgressEvery-th and after the last.
int BareLoop(const char* listFile)
{
    CoInitialize(nullptr);
    std::vector<std::string> files;
    std::ifstream in(listFile);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            files.push_back(line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
    int stalls = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        TBareGraph graph;
        if (!graph.Open(files[i]) || !graph.WaitComplete(6000))
            ++stalls;
        graph.Close();
        const size_t done = i + 1;
        if (done == 1 || done % kProgressEvery == 0 || done == files.size()) {
            std::printf("%zu %d %.2f\n", done, ThreadCount(GetCurrentProcessId()), PrivateMegabytes(GetCurrentProcess()));
            std::fflush(stdout);
        }
    }
    return stalls;
}

std::string SelfPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// Starts this program in a child mode with its output to a file; its process, or null.
HANDLE StartSelf(const std::string& arguments, HANDLE output)
{
    std::string commandLine = "\"" + SelfPath() + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
        return nullptr;
    CloseHandle(info.hThread);
    return info.hProcess;
}

// ---- 1. the start loop

void StartLoop(TPlayerInstall& install, const std::string& clip, int starts)
{
    std::vector<double> player, bare;
    int failed = 0;
    // PVL_BENCH_QUICK_RESTART: the next start follows as soon as the main window has gone, as
    // a person starts the next file, while the player before may still be ending.
    const bool quick = EnvInt("PVL_BENCH_QUICK_RESTART", 0) > 0;
    std::vector<std::unique_ptr<TPlayerProcess>> ending;
    for (int i = 0; i < starts; ++i) {
        double bareSeconds = 0;
        if (!quick) {
            // The bare graph's start: process to first frame.
            const std::string eventName = "pvl-bench-bare-" + std::to_string(i);
            const HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
            const auto start = Clock::now();
            std::string commandLine = "\"" + SelfPath() + "\" --bare-start \"" + clip + "\" " + eventName;
            STARTUPINFOA startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION info{};
            if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
                if (WaitForSingleObject(ready, 30000) == WAIT_OBJECT_0) {
                    bareSeconds = std::chrono::duration<double>(Clock::now() - start).count();
                    bare.push_back(bareSeconds);
                }
                WaitForSingleObject(info.hProcess, 30000);
                CloseHandle(info.hThread);
                CloseHandle(info.hProcess);
            }
            CloseHandle(ready);
        }
        auto owned = std::make_unique<TPlayerProcess>();
        TPlayerProcess& process = *owned;
        const auto start = Clock::now();
        process.Start("\"" + clip + "\"");
        HWND list = nullptr;
        const bool reached = PumpUntil(
            [&] {
                const HWND main = process.WaitForWindow("QRV-604519-LT", {}, 0);
                if (!main || !IsWindowVisible(main))
                    return false;
                list = list ? list : PlaylistRows(process);
                return list && PlayingRow(list) == 0;
            },
            30000);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("start %3d: %s %.3f s (bare graph's first frame %.3f s)\n", i + 1, reached ? "playing" : "NO PLAYING WINDOW",
                    seconds, bareSeconds);
        if (!reached) {
            // What became of it: still running (with which windows) or ended (with which code).
            std::string windows;
            for (const HWND wnd : process.Windows())
                windows += "[" + WindowClass(wnd) + " \"" + WindowText(wnd) + "\"" + (IsWindowVisible(wnd) ? " visible" : "") + "] ";
            std::printf("  %s %s\n", process.Running() ? "running, windows:" : "ended, code", process.Running()
                        ? windows.c_str() : std::to_string(process.WaitExit(0)).c_str());
        }
        std::fflush(stdout);
        if (reached)
            player.push_back(seconds);
        else
            ++failed;
        if (quick && reached) {
            const HWND main = process.WaitForWindow("QRV-604519-LT", {}, 0);
            PostMessageA(main, WM_CLOSE, 0, 0);
            PumpUntil([&] { return !IsWindow(main); }, 20000);
            ending.push_back(std::move(owned));
            std::erase_if(ending, [](const auto& p) { return !p->Running(); });
            continue;
        }
        if (process.Close(20000) != 0 && process.Running())
            TerminateProcess(OpenProcess(PROCESS_TERMINATE, FALSE, process.Id()), 1);
    }
    for (const auto& p : ending)
        p->WaitExit(20000);
    const double playerMedian = Median(player), bareMedian = Median(bare);
    std::printf("start loop: %d of %d cold starts did not reach the playing main window\n", failed, starts);
    std::printf("start to playing main window: median %.3f s; bare graph start to first frame: median %.3f s (%zu); ratio %.2f\n",
                playerMedian, bareMedian, bare.size(), bareMedian > 0 ? playerMedian / bareMedian : 0.0);
}

// ---- 2. the play-list run

void PlaylistRun(TPlayerInstall& install, int files)
{
    // A few clips of every kind made, the rest copies of them under names of their own: ffmpeg
    // takes longer over a clip than the player over its entry.
    const int made = std::min(files, 40);
    std::vector<std::string> clips = MakeMixedClips(install.Folder(), made, 1, "run");
    if (clips.size() != static_cast<size_t>(made)) {
        std::printf("play-list run: the clips could not be made (ffmpeg)\n");
        return;
    }
    for (int i = made; i < files; ++i) {
        const std::string& original = clips[static_cast<size_t>(i % made)];
        const std::string copy = install.Folder() + "run copy " + std::to_string(i + 1) + ExtractFileExt(original);
        CopyFileA(original.c_str(), copy.c_str(), FALSE);
        clips.push_back(copy);
    }
    const std::string listFile = install.Folder() + "run.m3u";
    {
        std::ofstream out(listFile, std::ios::binary);
        for (const std::string& clip : clips)
            out << clip << "\r\n";
    }

    // The bare loop of the same files runs meanwhile in a process of its own.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const std::string outFile = install.Folder() + "bare.txt";
    std::printf("play-list run of %d files; the bare loop writes to %s\n", files, outFile.c_str());
    std::fflush(stdout);
    const HANDLE out = CreateFileA(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    const HANDLE bareProcess = StartSelf("--bare-loop \"" + listFile + "\"", out);
    CloseHandle(out);

    TPlayerProcess player;
    player.Start("\"" + listFile + "\"");
    player.WaitForMainWindow(30000);
    HWND list = nullptr;
    PumpUntil([&] { return (list = PlaylistRowsNow(player)) != nullptr; }, 20000);
    TKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, player.Id()));
    int stalls = 0, last = -1, firstThreads = 0, pages = 0;
    double firstMemory = 0;
    auto since = Clock::now();
    const auto limit = std::chrono::seconds(1 + 5);
    const auto start = Clock::now();
    PumpUntil(
        [&] {
            // A failed open's page is counted and answered, as a person would.
            for (const HWND wnd : player.Windows())
                if (IsWindowVisible(wnd) && (WindowText(wnd) == "Error..." || WindowText(wnd) == "Warning...")) {
                    ++pages;
                    std::printf("page \"%s\" at entry %d\n", WindowText(wnd).c_str(), last);
                    std::fflush(stdout);
                    TPlayerProcess::PressButton(wnd, "Ok");
                    since = Clock::now();
                }
            const int playing = list ? PlayingRow(list, last) : -1;
            if (playing != last && playing >= 0) {
                if (last == 0) {
                    firstThreads = ThreadCount(player.Id());
                    firstMemory = PrivateMegabytes(process.Get());
                }
                // Entries done so far: every one before the playing one.
                if (playing > 0 && playing % kProgressEvery == 0) {
                    std::printf("entry %d: threads %d, memory %.2f MB, stalls %d, pages %d, %.1f s\n", playing, ThreadCount(player.Id()),
                                PrivateMegabytes(process.Get()), stalls, pages,
                                std::chrono::duration<double>(Clock::now() - start).count());
                    std::fflush(stdout);
                }
                last = playing;
                since = Clock::now();
            }
            if (Clock::now() - since > limit) {
                if (last == files - 1)
                    return true;
                // A stall: counted, and the run moved on as a person would, by the next key.
                ++stalls;
                std::printf("stall at entry %d\n", last);
                std::fflush(stdout);
                since = Clock::now();
                player.PressKeyAt(player.WaitForMainWindow(1000), VK_MEDIA_NEXT_TRACK);
            }
            return false;
        },
        static_cast<DWORD>(files) * 15000);
    const double runSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const int endThreads = ThreadCount(player.Id());
    const double endMemory = PrivateMegabytes(process.Get());
    player.Close(30000);

    DWORD bareStalls = static_cast<DWORD>(-1);
    if (bareProcess) {
        if (WaitForSingleObject(bareProcess, static_cast<DWORD>(files) * 15000) == WAIT_OBJECT_0)
            GetExitCodeProcess(bareProcess, &bareStalls);
        else
            TerminateProcess(bareProcess, 1);
        CloseHandle(bareProcess);
    }
    // Its first line is after the first file, its last after the last.
    int bareFirstThreads = 0, bareEndThreads = 0;
    double bareFirstMemory = 0, bareEndMemory = 0;
    std::ifstream in(outFile);
    bool first = true;
    for (int done = 0, threads = 0; in >> done >> threads;) {
        double memory = 0;
        in >> memory;
        if (first)
            bareFirstThreads = threads, bareFirstMemory = memory, first = false;
        bareEndThreads = threads;
        bareEndMemory = memory;
    }

    const double perFile = files > 1 ? 1.0 / (files - 1) : 1.0;
    const double threads = (endThreads - firstThreads) * perFile, memory = (endMemory - firstMemory) * perFile;
    const double bareThreads = (bareEndThreads - bareFirstThreads) * perFile, bareMemory = (bareEndMemory - bareFirstMemory) * perFile;
    std::printf("play-list run: %d files in %.1f s, %d stalls, %d pages of failed opens (bare loop: %d failed or late)\n", files,
                runSeconds, stalls, pages, static_cast<int>(bareStalls));
    std::printf("threads per file: player %.3f, bare loop %.3f, ratio %.2f\n", threads, bareThreads,
                bareThreads > 0 ? threads / bareThreads : 0.0);
    std::printf("memory per file: player %.3f MB, bare loop %.3f MB, ratio %.2f\n", memory, bareMemory,
                bareMemory > 0 ? memory / bareMemory : 0.0);
}

// ---- 3. fresh lists started again and again (PVL_BENCH_LIST_STARTS, 0: left out)

// Each start plays a fresh copy of a long list of two-second clips; its first entries are
// watched while the detail thread still opens the later ones.
void ListStarts(TPlayerInstall& install, int starts)
{
    const int files = 120, watched = 12, seconds = 2;
    const std::vector<std::string> clips = MakeMixedClips(install.Folder(), files, seconds, "fresh");
    if (clips.size() != static_cast<size_t>(files))
        return;
    int stalled = 0;
    for (int start = 0; start < starts; ++start) {
        const std::string folder = install.Folder() + "list" + std::to_string(start) + "\\";
        ForceDirectories(folder);
        const std::string listFile = folder + "fresh.m3u";
        {
            std::ofstream out(listFile, std::ios::binary);
            for (const std::string& clip : clips) {
                const std::string copy = folder + ExtractFileName(clip);
                CopyFileA(clip.c_str(), copy.c_str(), FALSE);
                out << copy << "\r\n";
            }
        }
        TPlayerProcess player;
        player.Start("\"" + listFile + "\"");
        player.WaitForMainWindow(30000);
        HWND list = nullptr;
        PumpUntil([&] { return (list = PlaylistRowsNow(player)) != nullptr; }, 20000);
        int last = -1;
        auto since = Clock::now();
        std::string stall;
        PumpUntil(
            [&] {
                const int playing = list ? PlayingRow(list) : -1;
                if (playing != last && playing >= 0) {
                    last = playing;
                    since = Clock::now();
                }
                if (last >= watched)
                    return true;
                if (Clock::now() - since > std::chrono::seconds(seconds + 5)) {
                    stall = "entry " + std::to_string(last);
                    return true;
                }
                return false;
            },
            static_cast<DWORD>(watched + 2) * 10000);
        std::printf("list start %2d: %s\n", start + 1, stall.empty() ? "played on" : ("STALL at " + stall).c_str());
        std::fflush(stdout);
        if (!stall.empty()) {
            ++stalled;
            if (std::getenv("PVL_BENCH_KEEP_STALLED")) {
                std::printf("stalled player left running: process %lu\n", player.Id());
                std::fflush(stdout);
                Sleep(INFINITE);
            }
        }
        if (player.Close(20000) != 0 && player.Running())
            TerminateProcess(OpenProcess(PROCESS_TERMINATE, FALSE, player.Id()), 1);
    }
    std::printf("fresh list starts: %d of %d stalled in their first %d entries\n", stalled, starts, watched);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::string(argv[1]) == "--bare-start")
        return BareStart(argv[2], argv[3]);
    if (argc >= 3 && std::string(argv[1]) == "--bare-loop")
        return BareLoop(argv[2]);
    if (!std::getenv("PVL_SOURCE"))
        _putenv("PVL_SOURCE=Z:" PVL_SOURCE_DIR);
    if (!HaveClipMaker()) {
        std::printf("player_bench: no ffmpeg to make the clips\n");
        return 0;
    }
    try {
        TPlayerInstall install;
        install.ChoosePlainVideoRenderer();
        install.StartFromTheBeginning();
        const std::vector<std::string> start = MakeMixedClips(install.Folder(), 1, 10, "start");
        if (!start.empty() && EnvInt("PVL_BENCH_STARTS", 20) > 0)
            StartLoop(install, start.front(), EnvInt("PVL_BENCH_STARTS", 20));
        if (EnvInt("PVL_BENCH_FILES", 60) > 1)
            PlaylistRun(install, EnvInt("PVL_BENCH_FILES", 60));
        if (const int listStarts = EnvInt("PVL_BENCH_LIST_STARTS", 0); listStarts > 0)
            ListStarts(install, listStarts);
    } catch (const std::exception& e) {
        std::printf("player_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
