// The whole player against a bare graph program, as a person starts them: each started with the
// same uncompressed 320x240 AVI, timed from the process start to its first frame on the screen
// (the screen grabbed every few milliseconds), then its resident memory after 10 s of playback
// and its processor time over those 10 s, with the main thread's share beside it (the player's
// windows and timers run there). Both show the video through the plain Video Renderer.
// The two run in interleaved pairs (the order alternates); the figures are medians and the
// ratios medians of the pairs' ratios. The player also writes when each start-up step happened,
// printed as a timeline. PVL_BENCH_RUNS sets the pairs (at least 5).
#include "bench/support/PlayerProcess.h"

#include "framework/WinHandles.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace pvlbench;

// ---- one run ----

struct TRun {
    bool Ok = false;
    std::string Failure;
    double FirstFrameMs = 0;
    double ResidentMB = 0;
    double CpuMs = 0;      // user and kernel time over the 10 s after the first frame
    double MainCpuMs = 0;  // the same for the main thread alone (the player's windows run there)
    bool StillShows = false;
    std::vector<std::pair<std::string, double>> Steps;  // the player's notes, ms from the start
};

TRun RunOnce(const std::string& program, const std::string& file, const std::string& timelinePath, TScreenWatch& screen)
{
    TRun run;
    DeleteFileA(timelinePath.c_str());
    TBenchInstall::EarlierRunSettings();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::string mutableLine = "\"" + program + "\" \"" + file + "\"";
    const uint64_t start = NowTicks();
    if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        run.Failure = "cannot start " + program;
        return run;
    }
    TKernelHandle process(info.hProcess), thread(info.hThread);
    uint64_t firstFrame = 0;
    while (NowTicks() - start < 30ull * 10000000) {
        const uint64_t grab = NowTicks();
        if (screen.ShowsFrame()) {
            firstFrame = grab;
            break;
        }
        if (WaitForSingleObject(process.Get(), 2) == WAIT_OBJECT_0)
            break;
    }
    if (!firstFrame) {
        run.Failure = "no frame on the screen";
    } else {
        run.FirstFrameMs = static_cast<double>(firstFrame - start) / 1e4;
        const std::string host = FindHostProcess(program);
        const TPlaybackFigures playback = MeasurePlayback(process.Get(), host, screen);
        run.Ok = playback.Ok;
        run.Failure = host.empty() ? "the host process of " + program + " not found" : playback.Failure;
        run.CpuMs = playback.CpuMs;
        run.MainCpuMs = playback.MainCpuMs;
        run.ResidentMB = playback.ResidentMB;
        run.StillShows = playback.StillShows;
    }
    TerminateProcess(process.Get(), 0);
    WaitForSingleObject(process.Get(), 10000);
    run.Steps = ReadStartupSteps(timelinePath, start);
    Sleep(500);  // the X server and the system's own bookkeeping settle before the next start
    return run;
}

// ---- the player's timeline ----

// What the notes mark, in the order the start-up writes them; the progress dots by their count.
const char* const kDotSteps[] = {
    "5  application set up (dot 1)",  "6  TControlForm, TAbout (dot 2)", "6  TInfoForm (dot 3)",
    "6  TURLForm (dot 4)",            "6  TProxyForm (dot 5)",           "7  main window's values (dot 6)",
    "8  engine TCommonModule (dot 7)", "8  TVideoForm (dot 8)",          "8  TSysButtons (dot 9)",
    "8  TPlaylistForm (dot 10)",      "8  TSettingsForm (dot 11)",       "8  TSnapShotForm (dot 12)",
    "8  TStartPlaybackForm (dot 13)", "8  TAddDirForm (dot 14)",         "8  TOSDForm (dot 15)",
    "8  TRenderResultForm (dot 16)",  "9  PreparePlayer (dot 17)",       "9  NoDXWarning (dot 18)",
    "10 params (dot 19)",
};

std::string StepName(const std::string& note, int dots)
{
    if (note == "dot")
        return dots < static_cast<int>(std::size(kDotSteps)) ? kDotSteps[dots] : "dot " + std::to_string(dots + 1);
    static const std::map<std::string, std::string> names = {
        {"main block", "1  main block"},
        {"splash", "3  splash created"},
        {"splash shown", "3  splash shown"},
        {"system check", "4  RunSystemCheck"},
        {"processor measured", "   MeasureCpuMhz done"},
        {"system check done", "4  RunSystemCheck done"},
        {"splash hidden", "11 splash hidden"},
        {"message loop", "11 message loop"},
    };
    const auto known = names.find(note);
    return known != names.end() ? known->second : "   " + note;
}

void PrintTimeline(const char* title, const std::vector<TRun>& runs)
{
    std::map<std::string, std::vector<double>> times;
    for (const TRun& run : runs) {
        if (!run.Ok)
            continue;
        int dots = 0;
        for (const auto& [note, ms] : run.Steps) {
            times[StepName(note, dots)].push_back(ms);
            dots += note == "dot";
        }
        times["-- first frame on the screen"].push_back(run.FirstFrameMs);
    }
    std::vector<std::pair<double, std::string>> order;
    for (const auto& [name, values] : times)
        order.emplace_back(Median(values), name);
    std::sort(order.begin(), order.end());
    std::printf("\n%s (median ms from the process start):\n", title);
    std::printf("  %-40s %10s %10s\n", "step (ends at)", "ms", "+ms");
    double previous = 0;
    for (const auto& [ms, name] : order) {
        std::printf("  %-40s %10.1f %10.1f\n", name.c_str(), ms, ms - previous);
        previous = ms;
    }
}

}  // namespace

int main()
{
    try {
        const int pairs = BenchPairs();
        std::string folder;
        const std::string avi = BenchFolderWithClip("pvl_firstframe\\", folder);
        TBenchInstall install(folder);
        const std::string timeline = folder + "timeline.txt";
        SetEnvironmentVariableA("PVL_STARTUP_TIMES", timeline.c_str());
        // PVL_PLAYER names another build of the player (a Windows path), to compare two builds.
        const std::string player = std::getenv("PVL_PLAYER") ? std::getenv("PVL_PLAYER") : WindowsPath(PVL_PLAYER_EXE);
        const std::string bare = WindowsPath(PVL_BARE_EXE);

        SYSTEM_INFO system;
        GetSystemInfo(&system);
        std::printf("cores: %lu; %d interleaved pairs after one warm-up pair; uncompressed %dx%d AVI, %d fps, %d s; "
                    "both through the plain Video Renderer\n",
                    system.dwNumberOfProcessors, pairs, kClipWidth, kClipHeight, kClipFramesPerSecond, kClipSeconds);
        std::printf("%-6s %-7s %14s %12s %12s %12s  %s\n", "pair", "program", "first frame", "resident", "cpu 10 s",
                    "main thread", "");
        TScreenWatch screen;
        RunOnce(player, avi, timeline, screen);
        RunOnce(bare, avi, timeline, screen);
        std::vector<TRun> players, bares;
        for (int p = 0; p < pairs; ++p) {
            const bool playerFirst = p % 2 == 0;
            for (int k = 0; k < 2; ++k) {
                const bool isPlayer = (k == 0) == playerFirst;
                TRun run = RunOnce(isPlayer ? player : bare, avi, timeline, screen);
                std::printf("%-6d %-7s %11.1f ms %9.1f MB %9.1f ms %9.1f ms  %s\n", p + 1, isPlayer ? "player" : "bare",
                            run.FirstFrameMs, run.ResidentMB, run.CpuMs, run.MainCpuMs,
                            run.Ok ? (run.StillShows ? "" : "(video gone at the end)") : run.Failure.c_str());
                std::fflush(stdout);
                (isPlayer ? players : bares).push_back(std::move(run));
            }
        }
        PrintTimeline("The player's start-up, by the steps of its main block", players);
        PrintTimeline("The bare program", bares);

        struct TFigure {
            const char* Name;
            double TRun::*Field;
            double Goal;
            const char* Unit;
        };
        const TFigure figures[] = {
            {"start to first frame on the screen", &TRun::FirstFrameMs, 1.3, "ms"},
            {"resident memory after 10 s of playback", &TRun::ResidentMB, 1.2, "MB"},
            {"processor time over 10 s of playback", &TRun::CpuMs, 1.1, "ms"},
            {"  of it the main thread's (no goal)", &TRun::MainCpuMs, 0, "ms"},
        };
        std::printf("\n%-42s %12s %12s %8s %8s %8s\n", "figure (medians)", "player", "bare", "ratio", "min", "max");
        bool allMet = true;
        for (const TFigure& f : figures) {
            std::vector<double> a, b, ratios;
            for (int p = 0; p < pairs; ++p) {
                if (!players[p].Ok || !bares[p].Ok)
                    continue;
                a.push_back(players[p].*f.Field);
                b.push_back(bares[p].*f.Field);
                ratios.push_back(players[p].*f.Field / bares[p].*f.Field);
            }
            if (ratios.empty()) {
                std::printf("%-42s no complete pair\n", f.Name);
                allMet = false;
                continue;
            }
            const double ratio = Median(ratios);
            if (f.Goal <= 0) {
                std::printf("%-42s %9.1f %s %9.1f %s\n", f.Name, Median(a), f.Unit, Median(b), f.Unit);
                continue;
            }
            allMet = allMet && ratio <= f.Goal;
            std::printf("%-42s %9.1f %s %9.1f %s %8.2f %8.2f %8.2f   goal <= %.1f: %s\n", f.Name, Median(a), f.Unit,
                        Median(b), f.Unit, ratio, *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()), f.Goal, ratio <= f.Goal ? "met" : "MISSED");
        }
        std::printf("%s\n", allMet ? "every goal met" : "a goal missed");
        return 0;
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 2;
    }
}
