// The running player opening a clip from a local HTTP server against the same clip from disk,
// as a person opens an address or a file while it plays: each run starts the player with no
// file, waits for its main window, then hands it the clip by a second start
// (`Parvolux.exe "<file or address>"`, which exits at once) and times from that second start to
// the clip's first frame on the screen; then the player's processor time over 10 s of playback
// and its resident memory. "disk" opens the signature AVI from its file, "network" the same
// bytes from http://127.0.0.1 (byte ranges, served from memory by this process). The two run in
// interleaved pairs (the order alternates); the figures are medians and the ratios medians of
// the pairs' ratios. PVL_BENCH_RUNS sets the pairs (at least 5).
#include "bench/support/PlayerProcess.h"
#include "tests/support/HttpTestServer.h"

#include "framework/WinHandles.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace pvlbench;

// The player's main window (ui/Control_Unit.h): once it shows, a second start hands over to it.
const char* const kMainWindowClass = "QRV-604519-LT";
const char* const kClipPath = "/signature.avi";
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr DWORD kStartTimeoutMs = 30000;
constexpr uint64_t kOpenTimeoutTicks = 30 * kTicksPerSecond;
// After its window shows, the player ends its start-up (the play list, the splash); the open
// is timed on a player that has nothing else left to do.
constexpr DWORD kSettleMs = 1000;

struct TSource {
    const char* Name;
    std::string Address;  // what the second start hands over
};

struct TRun {
    bool Ok = false;
    std::string Failure;
    double FirstFrameMs = 0;    // from the second start to the first frame on the screen
    double HandOverMs = 0;      // the second start's life
    double FirstRequestMs = 0;  // from the second start to the server's first request (network)
    double CpuMs = 0;
    double MainCpuMs = 0;
    double ResidentMB = 0;
    bool StillShows = false;
    double MovingShare = 0;  // of the looks at the picture during playback, those that saw it move
    int Requests = 0;
    double MBByFrame = 0;  // the server's body bytes sent by the first frame
    double MBSent = 0;     // and by the end of the 10 s of playback
};

struct TProcess {
    TKernelHandle Process, Thread;
    DWORD Id = 0;
};

bool Start(std::string commandLine, TProcess& started)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    started.Process.Reset(info.hProcess);
    started.Thread.Reset(info.hThread);
    started.Id = info.dwProcessId;
    return true;
}

bool ShowsMainWindow(DWORD processId)
{
    for (HWND wnd = FindWindowExA(nullptr, nullptr, kMainWindowClass, nullptr); wnd;
         wnd = FindWindowExA(nullptr, wnd, kMainWindowClass, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(wnd, &owner);
        if (owner == processId && IsWindowVisible(wnd))
            return true;
    }
    return false;
}

double TicksToMs(uint64_t ticks)
{
    return static_cast<double>(ticks) / 1e4;
}

double MB(uint64_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

uint64_t Ticks(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// From the process's creation to its end; 0 while it runs.
double LifeMs(HANDLE process)
{
    FILETIME created, ended, kernel, user;
    if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0 || !GetProcessTimes(process, &created, &ended, &kernel, &user))
        return 0;
    return TicksToMs(Ticks(ended) - Ticks(created));
}

// One run's three steps on the player as a person meets it: started with no file, handed the
// clip by a second start, then watched while it plays.
class TRunner {
public:
    TRunner(std::string program, std::string lastPlayed, TScreenWatch& screen, const pvltest::THttpTestServer& server)
        : FProgram(std::move(program)), FLastPlayed(std::move(lastPlayed)), FScreen(screen), FServer(server)
    {
    }

    TRun RunOnce(const TSource& source)
    {
        TRun run;
        TProcess player, handOver;
        run.Failure = StartIdlePlayer(player);
        // Found before the second start, whose command line begins as the player's does.
        const std::string host = run.Failure.empty() ? FindHostProcess(FProgram) : std::string();
        if (run.Failure.empty() && host.empty())
            run.Failure = "the host process of " + FProgram + " not found";
        const int requestsBefore = FServer.Requests(kClipPath);
        const uint64_t bytesBefore = FServer.BytesSent();
        if (run.Failure.empty())
            run.Failure = OpenByHandOver(source, player, handOver, run);
        if (run.Failure.empty())
            MeasurePlaying(player, host, run);
        run.MBSent = MB(FServer.BytesSent() - bytesBefore);
        run.Requests = FServer.Requests(kClipPath) - requestsBefore;
        if (handOver.Process) {
            WaitForSingleObject(handOver.Process.Get(), 5000);
            run.HandOverMs = LifeMs(handOver.Process.Get());
            TerminateProcess(handOver.Process.Get(), 0);
        }
        if (player.Process) {
            TerminateProcess(player.Process.Get(), 0);
            WaitForSingleObject(player.Process.Get(), 10000);
        }
        Sleep(500);  // the X server and the system's own bookkeeping settle before the next start
        return run;
    }

private:
    // 1. The player with no file, its main window shown and its start-up over; "" or what
    //    went wrong.
    std::string StartIdlePlayer(TProcess& player)
    {
        TBenchInstall::EarlierRunSettings();
        DeleteFileA(FLastPlayed.c_str());  // no earlier list to load and play at the start
        if (!Start("\"" + FProgram + "\"", player))
            return "cannot start " + FProgram;
        const DWORD start = GetTickCount();
        while (!ShowsMainWindow(player.Id)) {
            if (WaitForSingleObject(player.Process.Get(), 10) == WAIT_OBJECT_0)
                return "the player ended before its window showed";
            if (GetTickCount() - start > kStartTimeoutMs)
                return "no main window";
        }
        WaitForInputIdle(player.Process.Get(), kStartTimeoutMs);
        Sleep(kSettleMs);
        return FScreen.ShowsFrame() ? "the clip showed before it was opened" : "";
    }

    // 2. The second start with the clip's address, timed to the first frame on the screen,
    //    noting when the server heard the first request; "" or what went wrong.
    std::string OpenByHandOver(const TSource& source, const TProcess& player, TProcess& handOver, TRun& run)
    {
        const int requestsBefore = FServer.Requests(kClipPath);
        const uint64_t bytesBefore = FServer.BytesSent();
        const uint64_t start = NowTicks();
        if (!Start("\"" + FProgram + "\" \"" + source.Address + "\"", handOver))
            return "cannot start " + FProgram + " a second time";
        uint64_t firstRequest = 0;
        while (NowTicks() - start < kOpenTimeoutTicks) {
            const uint64_t grab = NowTicks();
            if (!firstRequest && FServer.Requests(kClipPath) > requestsBefore)
                firstRequest = grab;
            if (FScreen.ShowsFrame()) {
                run.FirstFrameMs = TicksToMs(grab - start);
                run.FirstRequestMs = firstRequest ? TicksToMs(firstRequest - start) : 0;
                run.MBByFrame = MB(FServer.BytesSent() - bytesBefore);
                return {};
            }
            if (WaitForSingleObject(player.Process.Get(), 2) == WAIT_OBJECT_0)
                return "the player ended while opening";
        }
        return "no frame on the screen";
    }

    // 3. Processor time, resident memory and the picture's motion over the playback.
    void MeasurePlaying(const TProcess& player, const std::string& host, TRun& run)
    {
        const TPlaybackFigures playback = MeasurePlayback(player.Process.Get(), host, FScreen, true);
        run.Ok = playback.Ok;
        run.Failure = playback.Failure;
        run.CpuMs = playback.CpuMs;
        run.MainCpuMs = playback.MainCpuMs;
        run.ResidentMB = playback.ResidentMB;
        run.StillShows = playback.StillShows;
        run.MovingShare = playback.Looks ? static_cast<double>(playback.Moves) / playback.Looks : 0;
    }

    const std::string FProgram, FLastPlayed;
    TScreenWatch& FScreen;
    const pvltest::THttpTestServer& FServer;
};

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

void PrintRun(int pair, const TSource& source, const TRun& run)
{
    std::printf("%-5d %-8s %11.1f ms %9.1f ms %9.1f MB %9.1f ms %9.1f ms %7.0f %%", pair, source.Name, run.FirstFrameMs,
                run.HandOverMs, run.ResidentMB, run.CpuMs, run.MainCpuMs, run.MovingShare * 100);
    if (run.Requests > 0)
        std::printf("   first request %6.1f ms, %3d requests, %6.1f MB by the frame, %6.1f MB in all", run.FirstRequestMs,
                    run.Requests, run.MBByFrame, run.MBSent);
    if (!run.Ok)
        std::printf("   %s", run.Failure.c_str());
    else if (!run.StillShows)
        std::printf("   (video gone at the end)");
    std::printf("\n");
    std::fflush(stdout);
}

struct TFigure {
    const char* Name;
    double TRun::*Field;
    double Goal;  // at most; 0 for a ratio shown without a goal
    const char* Unit;
    bool OfPlayback;  // compares only while both pictures move
};

// The medians of both and of the pairs' ratios; false when the goal is missed or cannot be
// judged.
bool PrintFigure(const TFigure& f, const std::vector<TRun>& disk, const std::vector<TRun>& network, bool bothPlay)
{
    std::vector<double> a, b, ratios;
    for (size_t p = 0; p < disk.size(); ++p) {
        if (!disk[p].Ok || !network[p].Ok)
            continue;
        a.push_back(disk[p].*f.Field);
        b.push_back(network[p].*f.Field);
        if (disk[p].*f.Field > 0)
            ratios.push_back(network[p].*f.Field / disk[p].*f.Field);
    }
    if (ratios.empty()) {
        std::printf("%-44s no complete pair\n", f.Name);
        return f.Goal <= 0;
    }
    const double ratio = Median(ratios);
    std::printf("%-44s %9.1f %s %9.1f %s %8.2f %8.2f %8.2f", f.Name, Median(a), f.Unit, Median(b), f.Unit, ratio,
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    const bool judged = bothPlay || !f.OfPlayback;
    const char* verdict = !judged ? "NOT JUDGED (a picture stood still)" : ratio <= f.Goal ? "met" : "MISSED";
    if (f.Goal > 0)
        std::printf("   goal <= %.1f: %s", f.Goal, verdict);
    std::printf("\n");
    return f.Goal <= 0 || (judged && ratio <= f.Goal);
}

// Processor time compares playback only while both pictures move; true when they do.
bool PrintMotion(const std::vector<TRun>& disk, const std::vector<TRun>& network)
{
    std::vector<double> a, b;
    for (size_t p = 0; p < disk.size(); ++p) {
        if (!disk[p].Ok || !network[p].Ok)
            continue;
        a.push_back(disk[p].MovingShare * 100);
        b.push_back(network[p].MovingShare * 100);
    }
    std::printf("%-44s %9.0f %%  %9.0f %%\n", "picture seen moving during playback", Median(a), Median(b));
    constexpr double kPlaying = 80;
    return Median(a) >= kPlaying && Median(b) >= kPlaying;
}

// Where the network run's time goes, and what the server sent.
void PrintNetworkDetail(const std::vector<TRun>& network, size_t fileBytes)
{
    std::vector<double> firstRequest, afterRequest, requests, byFrame, sent;
    for (const TRun& run : network) {
        if (!run.Ok)
            continue;
        if (run.FirstRequestMs > 0) {
            firstRequest.push_back(run.FirstRequestMs);
            afterRequest.push_back(run.FirstFrameMs - run.FirstRequestMs);
        }
        requests.push_back(run.Requests);
        byFrame.push_back(run.MBByFrame);
        sent.push_back(run.MBSent);
    }
    std::printf("\nnetwork (medians): first request %.1f ms after the second start, first frame %.1f ms after it;\n",
                Median(firstRequest), Median(afterRequest));
    std::printf("server per run: %.0f requests, %.1f MB of body by the first frame, %.1f MB in all "
                "(the file is %.1f MB, 10 s of it %.1f MB)\n",
                Median(requests), Median(byFrame), Median(sent), MB(fileBytes),
                MB(fileBytes) * kPlaybackMs / 1000.0 / kClipSeconds);
}

}  // namespace

int main()
{
    try {
        const int pairs = BenchPairs();
        std::string folder;
        const std::string avi = BenchFolderWithClip("pvl_network\\", folder);
        TBenchInstall install(folder);
        const std::string lastPlayed = folder + "Data\\LastPlayed.pls";
        // PVL_PLAYER names another build of the player (a Windows path), to compare two builds.
        const std::string player = std::getenv("PVL_PLAYER") ? std::getenv("PVL_PLAYER") : WindowsPath(PVL_PLAYER_EXE);

        std::vector<uint8_t> clip = ReadWholeFile(avi);
        const size_t clipBytes = clip.size();
        pvltest::THttpTestServer server;
        server.AddFile(kClipPath, std::move(clip), {.Kind = pvltest::THttpRoute::Ranges, .ContentType = "video/x-msvideo"});
        const TSource disk{"disk", avi}, network{"network", server.Url(kClipPath)};

        SYSTEM_INFO system;
        GetSystemInfo(&system);
        std::printf("cores: %lu; %d interleaved pairs after one warm-up pair; uncompressed %dx%d AVI, %d fps, %d s, "
                    "%.1f MB; the plain Video Renderer\n",
                    system.dwNumberOfProcessors, pairs, kClipWidth, kClipHeight, kClipFramesPerSecond, kClipSeconds,
                    MB(clipBytes));
        std::printf("network: %s\n", network.Address.c_str());
        std::printf("%-5s %-8s %14s %12s %12s %12s %12s %9s\n", "pair", "source", "first frame", "hand-over", "resident",
                    "cpu 10 s", "main thread", "moving");
        TScreenWatch screen;
        TRunner runner(player, lastPlayed, screen, server);
        PrintRun(0, disk, runner.RunOnce(disk));
        PrintRun(0, network, runner.RunOnce(network));
        std::vector<TRun> disks, networks;
        for (int p = 0; p < pairs; ++p) {
            const bool diskFirst = p % 2 == 0;
            for (int k = 0; k < 2; ++k) {
                const bool isDisk = (k == 0) == diskFirst;
                const TSource& source = isDisk ? disk : network;
                TRun run = runner.RunOnce(source);
                PrintRun(p + 1, source, run);
                (isDisk ? disks : networks).push_back(std::move(run));
            }
        }

        const TFigure figures[] = {
            {"second start to first frame on the screen", &TRun::FirstFrameMs, 1.5, "ms", false},
            {"processor time over 10 s of playback", &TRun::CpuMs, 1.1, "ms", true},
            {"resident memory after 10 s of playback", &TRun::ResidentMB, 0, "MB", true},
            {"  main thread's processor time", &TRun::MainCpuMs, 0, "ms", true},
            {"  the second start's life", &TRun::HandOverMs, 0, "ms", false},
        };
        std::printf("\n%-44s %12s %12s %8s %8s %8s\n", "figure (medians; ratio network/disk)", "disk", "network", "ratio",
                    "min", "max");
        const bool bothPlay = PrintMotion(disks, networks);
        bool allMet = true;
        for (const TFigure& f : figures)
            allMet = PrintFigure(f, disks, networks, bothPlay) && allMet;
        PrintNetworkDetail(networks, clipBytes);
        std::printf("%s\n", allMet ? "every goal met" : "a goal missed");
        server.Stop();
        return 0;
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 2;
    }
}
