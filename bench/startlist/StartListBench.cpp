// The player started with no file and a last-played list of N entries (PVL_BENCH_LIST_SIZES,
// "0 500 2000 10000"), timed from the process start to its main window on the screen, each
// size in turn with the empty start, PVL_BENCH_RUNS rounds (at least 5); the figures are
// medians, and what a size costs more than the empty start is the median of the rounds'
// differences. Half the entries name clips that are there, half names that are not, so that
// whatever looks at the files meets both. The player's start-up notes (PVL_STARTUP_TIMES)
// show where the time went: reading the list, its rows, the rest until the message loop.
#include "bench/support/PlayerProcess.h"

#include "framework/WinHandles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace pvlbench;

constexpr char kMainWindowClass[] = "QRV-604519-LT";

struct TRun {
    bool Ok = false;
    double MainWindowMs = 0;
    std::map<std::string, double> Steps;  // the player's notes, ms from the start (the last of a name)
};

void WriteList(const std::string& folder, const std::string& clip, int entries)
{
    std::ofstream out(folder + "Data\\LastPlayed.pls", std::ios::binary);
    out << "[playlist]\r\n";
    for (int i = 1; i <= entries; ++i) {
        out << "File" << i << "=" << (i % 2 ? clip : folder + "gone" + std::to_string(i) + ".avi") << "\r\n";
        if (i % 3 == 0)
            out << "Title" << i << "=Entry " << i << "\r\n";
        if (i % 4 == 0)
            out << "Length" << i << "=" << 60 + i % 100 << "\r\n";
    }
    out << "NumberOfEntries=" << entries << "\r\nVersion=2\r\n";
}

struct TFind {
    DWORD Process;
    HWND Found;
};

BOOL CALLBACK FindMain(HWND wnd, LPARAM data)
{
    auto* find = reinterpret_cast<TFind*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(wnd, &process);
    char name[64] = {};
    GetClassNameA(wnd, name, sizeof name);
    if (process == find->Process && IsWindowVisible(wnd) && std::string(name) == kMainWindowClass) {
        find->Found = wnd;
        return FALSE;
    }
    return TRUE;
}

TRun RunOnce(const std::string& program, const std::string& timeline)
{
    TRun run;
    DeleteFileA(timeline.c_str());
    TBenchInstall::EarlierRunSettings();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::string line = "\"" + program + "\"";
    const uint64_t start = NowTicks();
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return run;
    TKernelHandle process(info.hProcess), thread(info.hThread);
    TFind find{info.dwProcessId, nullptr};
    while (NowTicks() - start < 60ull * 10000000) {
        const uint64_t look = NowTicks();
        EnumWindows(FindMain, reinterpret_cast<LPARAM>(&find));
        if (find.Found) {
            run.Ok = true;
            run.MainWindowMs = static_cast<double>(look - start) / 1e4;
            break;
        }
        if (WaitForSingleObject(process.Get(), 5) == WAIT_OBJECT_0)
            break;
    }
    // Closed as a person closes it would save the list again; the next start must find it as written.
    TerminateProcess(process.Get(), 0);
    WaitForSingleObject(process.Get(), 10000);
    for (const auto& [what, ms] : ReadStartupSteps(timeline, start))
        if (what != "dot")
            run.Steps[what] = ms;
    Sleep(500);
    return run;
}

double StepMs(const TRun& run, const std::string& name) { return run.Steps.count(name) ? run.Steps.at(name) : -1; }

}  // namespace

int main()
{
    try {
        const int rounds = BenchPairs();
        std::string folder;
        const std::string clip = BenchFolderWithClip("pvl_startlist\\", folder);
        TBenchInstall install(folder);
        const std::string timeline = folder + "timeline.txt";
        SetEnvironmentVariableA("PVL_STARTUP_TIMES", timeline.c_str());
        const std::string player = std::getenv("PVL_PLAYER") ? std::getenv("PVL_PLAYER") : WindowsPath(PVL_PLAYER_EXE);
        std::vector<int> sizes;
        {
            std::istringstream in(std::getenv("PVL_BENCH_LIST_SIZES") ? std::getenv("PVL_BENCH_LIST_SIZES") : "0 500 2000 10000");
            for (int n = 0; in >> n;)
                if (n > 0)
                    sizes.push_back(n);
        }
        std::printf("%d rounds after a warm-up; each size started in turn with an empty start\n", rounds);
        WriteList(folder, clip, 0);
        RunOnce(player, timeline);
        std::map<int, std::vector<TRun>> runs;
        for (int round = 0; round < rounds; ++round)
            for (const int size : sizes)
                for (const int n : {0, size}) {
                    WriteList(folder, clip, n);
                    TRun run = RunOnce(player, timeline);
                    std::printf("round %d, %5d entries: %s %8.1f ms\n", round + 1, n, run.Ok ? "main window at" : "FAILED",
                                run.MainWindowMs);
                    std::fflush(stdout);
                    runs[n].push_back(std::move(run));
                }
        // The empty start of each pair is compared with the size started right after it.
        std::printf("\n%8s %14s %14s %14s %14s %14s %14s\n", "entries", "main window", "more than empty",
                    "list read", "rows made", "to the loop", "loop to window");
        for (const int n : [&] { std::vector<int> all{0}; all.insert(all.end(), sizes.begin(), sizes.end()); return all; }()) {
            std::vector<double> window, more, read, rows, loop, shown;
            const std::vector<TRun>& mine = runs[n];
            for (size_t i = 0; i < mine.size(); ++i) {
                const TRun& run = mine[i];
                if (!run.Ok)
                    continue;
                window.push_back(run.MainWindowMs);
                if (n > 0) {
                    // The empty start made just before this one.
                    const size_t sizeIndex = static_cast<size_t>(std::find(sizes.begin(), sizes.end(), n) - sizes.begin());
                    const TRun& empty = runs[0][i * sizes.size() + sizeIndex];
                    if (empty.Ok)
                        more.push_back(run.MainWindowMs - empty.MainWindowMs);
                }
                const double begin = StepMs(run, "status loading last used playlist..."), listRead = StepMs(run, "list read"),
                             rowsMade = StepMs(run, "list rows made"), loopAt = StepMs(run, "message loop");
                if (begin >= 0 && listRead >= 0)
                    read.push_back(listRead - begin);
                if (listRead >= 0 && rowsMade >= 0)
                    rows.push_back(rowsMade - listRead);
                if (begin >= 0 && loopAt >= 0)
                    loop.push_back(loopAt - begin);
                if (loopAt >= 0)
                    shown.push_back(run.MainWindowMs - loopAt);
            }
            const auto median = [](const std::vector<double>& v) { return v.empty() ? -1.0 : Median(v); };
            std::printf("%8d %11.1f ms %11.1f ms %11.1f ms %11.1f ms %11.1f ms %11.1f ms\n", n, median(window),
                        n > 0 ? median(more) : 0.0, median(read), median(rows), median(loop), median(shown));
        }
        std::printf("(list read: from the splash's \"loading last used playlist...\" to the list's entries read; rows "
                    "made: to the play-list window's rows; to the loop: the whole list step and what follows it up "
                    "to the message loop; -1: the player made no such note)\n");
        return 0;
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 2;
    }
}
