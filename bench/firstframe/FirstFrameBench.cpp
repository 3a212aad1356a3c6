// The whole player against a bare graph program, as a person starts them: each started with the
// same uncompressed 320x240 AVI, timed from the process start to its first frame on the screen
// (the screen grabbed every few milliseconds), then its resident memory after 10 s of playback
// and its processor time over those 10 s, with the main thread's share beside it (the player's
// windows and timers run there). Both show the video through the plain Video Renderer.
// The two run in interleaved pairs (the order alternates); the figures are medians and the
// ratios medians of the pairs' ratios. The player also writes when each start-up step happened,
// printed as a timeline. PVL_BENCH_RUNS sets the pairs (at least 5).
#include "ui/SettingsModel.h"

#include "framework/WinHandles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 240, kFramesPerSecond = 25, kSeconds = 16;
constexpr int kSampleRate = 44100;
// The colour that fills every frame (a moving white bar aside): nothing else on the screen has it.
constexpr uint8_t kRed = 0xD2, kGreen = 0x2E, kBlue = 0x9C;
constexpr DWORD kPlaybackMs = 10000;
const char* const kPlainVideoRenderer =
    "@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\{70E102B0-5556-11CE-97C0-00AA0055595A}";

std::string WindowsPath(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

uint64_t NowTicks()
{
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t m = values.size() / 2;
    return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

// ---- the file ----

class TChunkWriter {
public:
    explicit TChunkWriter(const std::string& path) : FOut(path, std::ios::binary)
    {
        if (!FOut)
            throw std::runtime_error("cannot write " + path);
    }
    void FourCC(const char* code) { FOut.write(code, 4); }
    void U32(uint32_t v) { FOut.write(reinterpret_cast<const char*>(&v), 4); }
    void U16(uint16_t v) { FOut.write(reinterpret_cast<const char*>(&v), 2); }
    void Bytes(const void* data, size_t size) { FOut.write(static_cast<const char*>(data), static_cast<std::streamsize>(size)); }
    uint32_t Position() { return static_cast<uint32_t>(FOut.tellp()); }
    // A chunk or list whose size is written when it ends.
    uint32_t Begin(const char* code, const char* listType = nullptr)
    {
        FourCC(code);
        const uint32_t at = Position();
        U32(0);
        if (listType)
            FourCC(listType);
        return at;
    }
    void End(uint32_t sizeAt)
    {
        const uint32_t end = Position();
        FOut.seekp(sizeAt);
        U32(end - sizeAt - 4);
        FOut.seekp(end);
    }
    bool Good() const { return FOut.good(); }

private:
    std::ofstream FOut;
};

void StreamHeader(TChunkWriter& w, const char* type, uint32_t scale, uint32_t rate, uint32_t length, uint32_t bufferSize,
                  uint32_t sampleSize)
{
    const uint32_t at = w.Begin("strh");
    w.FourCC(type);
    w.U32(0);  // handler
    w.U32(0);  // flags
    w.U16(0);  // priority
    w.U16(0);  // language
    w.U32(0);  // initial frames
    w.U32(scale);
    w.U32(rate);
    w.U32(0);  // start
    w.U32(length);
    w.U32(bufferSize);
    w.U32(0xFFFFFFFF);  // quality
    w.U32(sampleSize);
    w.U16(0);
    w.U16(0);
    w.U16(kWidth);
    w.U16(kHeight);
    w.End(at);
}

// kSeconds of 24-bit frames in the signature colour with a white bar that moves, and a quiet
// 16-bit mono tone, interleaved a frame at a time, with an index.
void WriteSignatureAvi(const std::string& path)
{
    const uint32_t frames = kFramesPerSecond * kSeconds;
    const uint32_t frameBytes = kWidth * kHeight * 3;
    const uint32_t samplesPerFrame = kSampleRate / kFramesPerSecond;
    const uint32_t audioBytes = samplesPerFrame * 2;
    TChunkWriter w(path);
    const uint32_t riff = w.Begin("RIFF", "AVI ");
    const uint32_t hdrl = w.Begin("LIST", "hdrl");
    const uint32_t avih = w.Begin("avih");
    w.U32(1000000 / kFramesPerSecond);
    w.U32((frameBytes + audioBytes) * kFramesPerSecond);
    w.U32(0);
    w.U32(0x10 | 0x100);  // has an index, interleaved
    w.U32(frames);
    w.U32(0);
    w.U32(2);
    w.U32(frameBytes);
    w.U32(kWidth);
    w.U32(kHeight);
    for (int i = 0; i < 4; ++i)
        w.U32(0);
    w.End(avih);
    uint32_t strl = w.Begin("LIST", "strl");
    StreamHeader(w, "vids", 1, kFramesPerSecond, frames, frameBytes, 0);
    uint32_t strf = w.Begin("strf");
    w.U32(40);
    w.U32(kWidth);
    w.U32(kHeight);
    w.U16(1);
    w.U16(24);
    w.U32(0);  // BI_RGB
    w.U32(frameBytes);
    for (int i = 0; i < 4; ++i)
        w.U32(0);
    w.End(strf);
    w.End(strl);
    strl = w.Begin("LIST", "strl");
    StreamHeader(w, "auds", 1, kSampleRate, frames * samplesPerFrame, audioBytes, 2);
    strf = w.Begin("strf");
    w.U16(1);  // PCM
    w.U16(1);
    w.U32(kSampleRate);
    w.U32(kSampleRate * 2);
    w.U16(2);
    w.U16(16);
    w.U16(0);
    w.End(strf);
    w.End(strl);
    w.End(hdrl);

    struct TEntry {
        const char* Id;
        uint32_t Offset, Size;
    };
    std::vector<TEntry> index;
    const uint32_t movi = w.Begin("LIST", "movi");
    std::vector<uint8_t> picture(frameBytes);
    std::vector<int16_t> sound(samplesPerFrame);
    for (uint32_t f = 0; f < frames; ++f) {
        const int bar = static_cast<int>(f * 4 % (kWidth - 16));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &picture[(static_cast<size_t>(y) * kWidth + x) * 3];
                const bool white = x >= bar && x < bar + 16;
                p[0] = white ? 255 : kBlue;
                p[1] = white ? 255 : kGreen;
                p[2] = white ? 255 : kRed;
            }
        for (uint32_t s = 0; s < samplesPerFrame; ++s)
            sound[s] = static_cast<int16_t>(2000 * std::sin(2 * 3.14159265358979 * 440 * (f * samplesPerFrame + s) / kSampleRate));
        index.push_back({"00db", w.Position() - (movi + 4), frameBytes});
        const uint32_t video = w.Begin("00db");
        w.Bytes(picture.data(), picture.size());
        w.End(video);
        index.push_back({"01wb", w.Position() - (movi + 4), audioBytes});
        const uint32_t audio = w.Begin("01wb");
        w.Bytes(sound.data(), audioBytes);
        w.End(audio);
    }
    w.End(movi);
    const uint32_t idx1 = w.Begin("idx1");
    for (const TEntry& e : index) {
        w.FourCC(e.Id);
        w.U32(0x10);  // key frame
        w.U32(e.Offset);
        w.U32(e.Size);
    }
    w.End(idx1);
    w.End(riff);
    if (!w.Good())
        throw std::runtime_error("cannot write " + path);
}

// ---- the player's install and settings ----

LONG SetString(HKEY root, const std::string& key, const char* name, const std::string& value)
{
    HKEY opened = nullptr;
    LONG r = RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr);
    if (r != ERROR_SUCCESS)
        return r;
    TRegKey owned(opened);
    return RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
}

LONG SetInteger(HKEY root, const std::string& key, const char* name, DWORD value)
{
    HKEY opened = nullptr;
    LONG r = RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr);
    if (r != ERROR_SUCCESS)
        return r;
    TRegKey owned(opened);
    return RegSetValueExA(opened, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::string RelativeKey(const std::string& section)
{
    std::string key = SettingsKeyPath(section);
    while (!key.empty() && key.front() == '\\')
        key.erase(0, 1);
    while (!key.empty() && key.back() == '\\')
        key.pop_back();
    return key;
}

// An install folder named by the machine-wide key, a DirectX 9 system (the check then measures
// the processor), and per-user settings as an earlier run left them: the plain Video
// Renderer, every file from its beginning.
class TBenchInstall {
public:
    explicit TBenchInstall(const std::string& folder) : FFolder(folder)
    {
        CreateDirectoryA(folder.c_str(), nullptr);
        CreateDirectoryA((folder + "Data").c_str(), nullptr);
        CreateDirectoryA((folder + "MediaID").c_str(), nullptr);
        const std::string types = WindowsPath(PVL_SOURCE_DIR "/Data/filetypes.cfg");
        if (!CopyFileA(types.c_str(), (folder + "Data\\filetypes.cfg").c_str(), FALSE))
            throw std::runtime_error("cannot copy " + types);
        if (SetString(HKEY_LOCAL_MACHINE, RelativeKey(""), "InstallPath", folder) != ERROR_SUCCESS ||
            SetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", "Version", "4.09.00.0904") != ERROR_SUCCESS)
            throw std::runtime_error("cannot write the install keys");
    }
    ~TBenchInstall()
    {
        ClearUserSettings();
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string("Software\\") + kMakerName).c_str());
    }
    static void ClearUserSettings() { RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("Software\\") + kMakerName).c_str()); }
    static void EarlierRunSettings()
    {
        ClearUserSettings();
        SetInteger(HKEY_CURRENT_USER, RelativeKey("General"), "ResumeMode", 1);
        SetString(HKEY_CURRENT_USER, RelativeKey("Advanced Video"), "PerferedVideoRender0", kPlainVideoRenderer);
    }

private:
    std::string FFolder;
};

// ---- the screen ----

// The whole screen grabbed into one picture, searched for the signature colour.
class TScreenWatch {
public:
    TScreenWatch()
        : FWidth(GetSystemMetrics(SM_CXSCREEN)), FHeight(GetSystemMetrics(SM_CYSCREEN)), FScreen(nullptr),
          FMemory(CreateCompatibleDC(FScreen.Get())), FBitmap(NewPicture()), FSelect(FMemory.Get(), FBitmap.Get())
    {
        if (!FBitmap || !FBits)
            throw std::runtime_error("cannot make the screen picture");
    }

    // True when at least an eighth of a frame's area shows the signature colour.
    bool ShowsFrame()
    {
        BitBlt(FMemory.Get(), 0, 0, FWidth, FHeight, FScreen.Get(), 0, 0, SRCCOPY);
        GdiFlush();
        constexpr int kStep = 4, kTolerance = 12;
        constexpr int kEnough = kWidth / kStep * (kHeight / kStep) / 8;
        int found = 0;
        for (int y = 0; y < FHeight; y += kStep) {
            const uint32_t* row = FBits + static_cast<size_t>(y) * FWidth;
            for (int x = 0; x < FWidth; x += kStep) {
                const uint32_t p = row[x];
                if (std::abs(static_cast<int>((p >> 16) & 0xFF) - kRed) <= kTolerance &&
                    std::abs(static_cast<int>((p >> 8) & 0xFF) - kGreen) <= kTolerance &&
                    std::abs(static_cast<int>(p & 0xFF) - kBlue) <= kTolerance && ++found >= kEnough)
                    return true;
            }
        }
        return false;
    }

private:
    HBITMAP NewPicture()
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = FWidth;
        info.bmiHeader.biHeight = -FHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        return CreateDIBSection(FScreen.Get(), &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&FBits), nullptr, 0);
    }

    int FWidth, FHeight;
    uint32_t* FBits = nullptr;
    TWindowDC FScreen;
    TMemoryDC FMemory;
    TBitmapHandle FBitmap;
    TSelectObject FSelect;
};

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

// The system of this platform does not report another process's times, so they are read where
// the host keeps them: the host process whose command line starts with the program's path.
std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FindHostProcess(const std::string& program)
{
    WIN32_FIND_DATAA found;
    TFindHandle find(FindFirstFileA("Z:\\proc\\*", &found));
    if (!find)
        return {};
    do {
        const std::string name = found.cFileName;
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string folder = "Z:\\proc\\" + name + "\\";
        const std::string commandLine = ReadHostFile(folder + "cmdline");
        if (commandLine.size() >= program.size() && _strnicmp(commandLine.c_str(), program.c_str(), program.size()) == 0)
            return folder;
    } while (FindNextFileA(find.Get(), &found));
    return {};
}

// User and system time of every thread of the host process, in ms.
double CpuMs(const std::string& hostFolder)
{
    const std::string stat = ReadHostFile(hostFolder + "stat");
    const size_t name = stat.rfind(')');
    if (name == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(name + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::atof(field.c_str());
        if (i == 15)
            system = std::atof(field.c_str());
    }
    return (user + system) * 10.0;  // the host counts in hundredths of a second
}

// The host keeps each thread's times under the process's folder; the main thread's has the
// process's own number.
std::string MainThreadFolder(const std::string& hostFolder)
{
    if (hostFolder.empty())
        return {};
    const std::string trimmed = hostFolder.substr(0, hostFolder.size() - 1);
    return hostFolder + "task\\" + trimmed.substr(trimmed.rfind('\\') + 1) + "\\";
}

double ResidentMB(const std::string& hostFolder)
{
    std::istringstream lines(ReadHostFile(hostFolder + "status"));
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

std::vector<std::pair<std::string, double>> ReadSteps(const std::string& path, uint64_t start)
{
    std::vector<std::pair<std::string, double>> steps;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        uint64_t ticks = 0;
        fields >> ticks;
        std::string what;
        std::getline(fields >> std::ws, what);
        if (ticks)
            steps.emplace_back(what, (static_cast<double>(ticks) - static_cast<double>(start)) / 1e4);
    }
    return steps;
}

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
        const uint64_t cpuFrom = NowTicks();
        const std::string mainThread = MainThreadFolder(host);
        const double cpuAtFrame = CpuMs(host);
        const double mainCpuAtFrame = CpuMs(mainThread);
        const DWORD waited = WaitForSingleObject(process.Get(), kPlaybackMs);
        if (host.empty()) {
            run.Failure = "the host process of " + program + " not found";
        } else if (waited == WAIT_OBJECT_0) {
            run.Failure = "the process ended while playing";
        } else {
            const double scale = kPlaybackMs * 1e4 / static_cast<double>(NowTicks() - cpuFrom);
            run.CpuMs = (CpuMs(host) - cpuAtFrame) * scale;
            run.MainCpuMs = (CpuMs(mainThread) - mainCpuAtFrame) * scale;
            run.ResidentMB = ResidentMB(host);
            run.StillShows = screen.ShowsFrame();
            run.Ok = true;
        }
    }
    TerminateProcess(process.Get(), 0);
    WaitForSingleObject(process.Get(), 10000);
    run.Steps = ReadSteps(timelinePath, start);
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
        const int pairs = std::max(5, std::getenv("PVL_BENCH_RUNS") ? std::atoi(std::getenv("PVL_BENCH_RUNS")) : 5);
        char temp[MAX_PATH + 1] = {};
        GetTempPathA(MAX_PATH, temp);
        const std::string folder = std::string(temp) + "pvl_firstframe\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        const std::string avi = folder + "signature 320x240.avi";
        WIN32_FILE_ATTRIBUTE_DATA attributes{};
        if (!GetFileAttributesExA(avi.c_str(), GetFileExInfoStandard, &attributes) || attributes.nFileSizeLow == 0)
            WriteSignatureAvi(avi);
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
                    system.dwNumberOfProcessors, pairs, kWidth, kHeight, kFramesPerSecond, kSeconds);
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
