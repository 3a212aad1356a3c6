#pragma once
// What the benchmarks that start the real player as a process share: the signature clip, an
// install for the player to find, the screen watched for the clip's colour, and the figures the
// host keeps of a process (processor time, resident memory). A target that compiles
// PlayerProcess.cpp defines PVL_SOURCE_DIR (the install copies Data\filetypes.cfg from there).
#include <windows.h>

#include "framework/WinHandles.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pvlbench {

// The signature clip: uncompressed 24-bit frames and a 16-bit mono tone, interleaved.
constexpr int kClipWidth = 320, kClipHeight = 240, kClipFramesPerSecond = 25, kClipSeconds = 16;
constexpr int kClipSampleRate = 44100;
// How long playback is measured after the first frame.
constexpr DWORD kPlaybackMs = 10000;

// "Z:" and backslashes: a path of the host as the programs under Wine name it.
std::string WindowsPath(std::string path);
// The system time in 100 ns units.
uint64_t NowTicks();
double Median(std::vector<double> values);
// The player's start-up notes (the file PVL_STARTUP_TIMES names: system ticks and a step's name
// a line), in their order, in ms from `start`.
std::vector<std::pair<std::string, double>> ReadStartupSteps(const std::string& path, uint64_t start);

// kClipSeconds of frames in the signature colour with a white bar that moves, and a quiet
// tone, with an index.
void WriteSignatureAvi(const std::string& path);

// PVL_BENCH_RUNS, at least 5.
int BenchPairs();
// The bench's own folder in the temporary folder (name ends in a backslash), with the signature
// clip written there once; the clip's path.
std::string BenchFolderWithClip(const std::string& name, std::string& folder);

// An install folder named by the machine-wide key, a DirectX 9 system (the check then measures
// the processor), and per-user settings as an earlier run left them: the plain Video
// Renderer, every file from its beginning.
class TBenchInstall {
public:
    explicit TBenchInstall(const std::string& folder);
    ~TBenchInstall();
    TBenchInstall(const TBenchInstall&) = delete;
    TBenchInstall& operator=(const TBenchInstall&) = delete;
    static void ClearUserSettings();
    static void EarlierRunSettings();
};

// The whole screen grabbed into one picture, searched for the signature colour.
class TScreenWatch {
public:
    TScreenWatch();
    // True when at least an eighth of a frame's area shows the signature colour.
    bool ShowsFrame();
    // Where the moving bar ends in the picture's middle row, in screen pixels from the
    // picture's right; -1 when no picture shows. Changes every frame.
    int BarEdge();

private:
    HBITMAP NewPicture();
    void Grab();
    static bool IsSignature(uint32_t pixel);
    static bool IsWhite(uint32_t pixel);

    int FWidth, FHeight;
    uint32_t* FBits = nullptr;
    TWindowDC FScreen;
    TMemoryDC FMemory;
    TBitmapHandle FBitmap;
    TSelectObject FSelect;
};

// The system of this platform does not report another process's times, so they are read where
// the host keeps them (its /proc): the folder of the host process whose command line starts
// with the program's path, "" when there is none.
std::string FindHostProcess(const std::string& program);
// The host's folder of the process's main thread (the thread numbered as the process).
std::string MainThreadFolder(const std::string& hostFolder);
// User and system time of every thread of a host process (or of one thread's folder), in ms.
double CpuMs(const std::string& hostFolder);
double ResidentMB(const std::string& hostFolder);

// What a process costs while it plays.
struct TPlaybackFigures {
    bool Ok = false;
    std::string Failure;
    double CpuMs = 0;      // user and kernel time over kPlaybackMs
    double MainCpuMs = 0;  // the same for the main thread alone (the player's windows run there)
    double ResidentMB = 0;
    bool StillShows = false;  // the frame is on the screen at the end
    // With watchMotion: pairs of looks that both saw the bar, and those where it had moved.
    int Looks = 0, Moves = 0;
};

// Waits kPlaybackMs on the process, measuring its processor time over that span (scaled to
// the span exactly), then its resident memory and the screen. With watchMotion the picture is
// looked at twice a second meanwhile: a picture that stands still plays nothing.
TPlaybackFigures MeasurePlayback(HANDLE process, const std::string& hostFolder, TScreenWatch& screen,
                                 bool watchMotion = false);

}  // namespace pvlbench
