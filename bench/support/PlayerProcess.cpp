// The signature clip's writer, the bench install, the screen watch and the host's figures of a
// process; see PlayerProcess.h.
#include "bench/support/PlayerProcess.h"

#include "ui/SettingsModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace pvlbench {
namespace {

// The colour that fills every frame (a moving white bar aside): nothing else on the screen has it.
constexpr uint8_t kRed = 0xD2, kGreen = 0x2E, kBlue = 0x9C;
// Stored by EarlierRunSettings as the first preferred video renderer, so each started player reads
// the same choice.
const char* const kPlainVideoRenderer =
    "@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\{70E102B0-5556-11CE-97C0-00AA0055595A}";

// Writes a RIFF file front to back. Begin puts a zero size in place and returns where it sits; End
// goes back and fills it in. Nested chunks must therefore be ended innermost first, as
// WriteSignatureAvi does. U32 and U16 copy the value's bytes as they lie in memory, which on
// Windows is the little-endian order RIFF uses.
class TChunkWriter {
public:
    explicit TChunkWriter(const std::string& path) : FOut(path, std::ios::binary)
    {
        // Failing to open throws at once, so no caller writes into a closed stream.
        if (!FOut)
            throw std::runtime_error("cannot write " + path);
    }
    void FourCC(const char* code) { FOut.write(code, 4); }
    void U32(uint32_t v) { FOut.write(reinterpret_cast<const char*>(&v), 4); }
    void U16(uint16_t v) { FOut.write(reinterpret_cast<const char*>(&v), 2); }
    void Bytes(const void* data, size_t size) { FOut.write(static_cast<const char*>(data), static_cast<std::streamsize>(size)); }
    // Offsets are kept as 32 bits, the width of every RIFF size and index offset written here.
    uint32_t Position() { return static_cast<uint32_t>(FOut.tellp()); }
    // A chunk or list whose size is written when it ends.
    uint32_t Begin(const char* code, const char* listType = nullptr)
    {
        FourCC(code);
        // The returned offset is that of the size field, not of the four-letter code before it.
        const uint32_t at = Position();
        U32(0);
        // A list's type follows its size and is counted inside it.
        if (listType)
            FourCC(listType);
        return at;
    }
    void End(uint32_t sizeAt)
    {
        const uint32_t end = Position();
        FOut.seekp(sizeAt);
        // The size counts every byte after the size field. For example, a size field at 100 and an
        // end at 132 give 132 - 100 - 4 = 28, the list type included.
        U32(end - sizeAt - 4);
        // Back to the end, so the next write appends instead of overwriting chunk data.
        FOut.seekp(end);
    }
    bool Good() const { return FOut.good(); }

private:
    std::ofstream FOut;
};

// Writes an AVI stream header. Rate divided by scale is units per second: frames for video,
// samples for audio. Length and buffer size are in those units. The last four 16-bit values are
// the frame rectangle: left, top, right and bottom.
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
    // A sample size of zero marks samples of varying size (video); audio passes its block size of
    // 2.
    w.U32(sampleSize);
    w.U16(0);
    w.U16(0);
    w.U16(kClipWidth);
    w.U16(kClipHeight);
    w.End(at);
}

// Creates the key if it is missing. The value's size includes the terminating null, so "abc" is
// stored as 4 bytes. The first failing registry code is returned unchanged.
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

// Removes leading and trailing backslashes from the settings path, so that "\\A\\B\\" becomes
// "A\\B". RegCreateKeyExA takes the result as a subkey of a root.
std::string RelativeKey(const std::string& section)
{
    std::string key = SettingsKeyPath(section);
    while (!key.empty() && key.front() == '\\')
        key.erase(0, 1);
    while (!key.empty() && key.back() == '\\')
        key.pop_back();
    return key;
}

// Returns the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Maps a host path onto Wine's Z: drive by flipping slashes, so "/tmp/a" becomes "Z:\\tmp\\a";
// only an absolute path gives a usable result.
std::string WindowsPath(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

// Each line holds a tick count and then the note. Ticks are 100 ns units like NowTicks, so a note
// 25000 ticks after start becomes 2.5 ms. Lines without a leading number read as 0 and are
// dropped. File order is kept, so a repeated note appears each time.
std::vector<std::pair<std::string, double>> ReadStartupSteps(const std::string& path, uint64_t start)
{
    std::vector<std::pair<std::string, double>> steps;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        uint64_t ticks = 0;
        fields >> ticks;
        std::string what;
        // std::ws drops the blanks after the number, so the note starts at its first word.
        std::getline(fields >> std::ws, what);
        if (ticks)
            steps.emplace_back(what, (static_cast<double>(ticks) - static_cast<double>(start)) / 1e4);
    }
    return steps;
}

// 100 ns units of the precise system clock; the same unit that ReadStartupSteps and RunOnce divide
// by 1e4 to get milliseconds.
uint64_t NowTicks()
{
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// Takes a copy, so the caller's order is untouched. An even count averages the middle pair: {1, 2,
// 3, 10} gives 2.5.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t m = values.size() / 2;
    return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

// ---- the file ----

int BenchPairs()
{
    // A missing or non-numeric PVL_BENCH_RUNS reads as 0, and any value below 5 becomes 5.
    return std::max(5, std::getenv("PVL_BENCH_RUNS") ? std::atoi(std::getenv("PVL_BENCH_RUNS")) : 5);
}

// The name is appended as it stands, so it must end in a backslash. An existing, non-empty clip is
// reused, and the clip is written only when it is missing or empty.
std::string BenchFolderWithClip(const std::string& name, std::string& folder)
{
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    folder = std::string(temp) + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string avi = folder + "signature 320x240.avi";
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExA(avi.c_str(), GetFileExInfoStandard, &attributes) || attributes.nFileSizeLow == 0)
        WriteSignatureAvi(avi);
    return avi;
}

// Writes an uncompressed clip: a header list, then one 24-bit RGB video stream and one mono 16-bit
// PCM stream. The movi list interleaves one video and one audio chunk per frame, and an idx1 index
// follows it.
void WriteSignatureAvi(const std::string& path)
{
    const uint32_t frames = kClipFramesPerSecond * kClipSeconds;
    const uint32_t frameBytes = kClipWidth * kClipHeight * 3;
    // Integer division: when the sample rate is not a multiple of the frame rate, the sound falls
    // slightly short of the clip.
    const uint32_t samplesPerFrame = kClipSampleRate / kClipFramesPerSecond;
    const uint32_t audioBytes = samplesPerFrame * 2;
    TChunkWriter w(path);
    const uint32_t riff = w.Begin("RIFF", "AVI ");
    const uint32_t hdrl = w.Begin("LIST", "hdrl");
    const uint32_t avih = w.Begin("avih");
    // Main header in order: microseconds per frame, bytes per second, padding, flags, frame count,
    // initial frames, two streams, buffer size, width, height and four reserved words.
    w.U32(1000000 / kClipFramesPerSecond);
    w.U32((frameBytes + audioBytes) * kClipFramesPerSecond);
    w.U32(0);
    w.U32(0x10 | 0x100);  // has an index, interleaved
    w.U32(frames);
    w.U32(0);
    w.U32(2);
    w.U32(frameBytes);
    w.U32(kClipWidth);
    w.U32(kClipHeight);
    for (int i = 0; i < 4; ++i)
        w.U32(0);
    w.End(avih);
    uint32_t strl = w.Begin("LIST", "strl");
    StreamHeader(w, "vids", 1, kClipFramesPerSecond, frames, frameBytes, 0);
    uint32_t strf = w.Begin("strf");
    // Bitmap header of 40 bytes. A positive height means bottom-up rows, which does not matter for
    // a picture that is the same down every column.
    w.U32(40);
    w.U32(kClipWidth);
    w.U32(kClipHeight);
    w.U16(1);
    w.U16(24);
    w.U32(0);  // BI_RGB
    w.U32(frameBytes);
    for (int i = 0; i < 4; ++i)
        w.U32(0);
    w.End(strf);
    w.End(strl);
    strl = w.Begin("LIST", "strl");
    StreamHeader(w, "auds", 1, kClipSampleRate, frames * samplesPerFrame, audioBytes, 2);
    strf = w.Begin("strf");
    // WAVEFORMATEX: PCM, one channel, the sample rate, two bytes per sample per second, a block of
    // 2, 16 bits and no extra bytes.
    w.U16(1);  // PCM
    w.U16(1);
    w.U32(kClipSampleRate);
    w.U32(kClipSampleRate * 2);
    w.U16(2);
    w.U16(16);
    w.U16(0);
    w.End(strf);
    w.End(strl);
    w.End(hdrl);

    // One entry per chunk written, kept for the idx1 table after movi.
    struct TEntry {
        const char* Id;
        uint32_t Offset, Size;
    };
    std::vector<TEntry> index;
    const uint32_t movi = w.Begin("LIST", "movi");
    std::vector<uint8_t> picture(frameBytes);
    std::vector<int16_t> sound(samplesPerFrame);
    for (uint32_t f = 0; f < frames; ++f) {
        // The 16-pixel bar moves 4 pixels a frame and wraps before it can pass the right side.
        // With a width of 320, frame 76 gives 304 % 304 = 0.
        const int bar = static_cast<int>(f * 4 % (kClipWidth - 16));
        for (int y = 0; y < kClipHeight; ++y)
            for (int x = 0; x < kClipWidth; ++x) {
                // 24-bit DIB pixels are stored blue, green, red, hence kBlue first.
                uint8_t* p = &picture[(static_cast<size_t>(y) * kClipWidth + x) * 3];
                const bool white = x >= bar && x < bar + 16;
                p[0] = white ? 255 : kBlue;
                p[1] = white ? 255 : kGreen;
                p[2] = white ? 255 : kRed;
            }
        // A 440 Hz tone that uses the running sample number, so the wave continues smoothly from
        // one frame's chunk to the next.
        for (uint32_t s = 0; s < samplesPerFrame; ++s)
            sound[s] = static_cast<int16_t>(2000 * std::sin(2 * 3.14159265358979 * 440 * (f * samplesPerFrame + s) / kClipSampleRate));
        // Index offsets are measured from the 'movi' type word at movi + 4 and point at the
        // chunk's four-letter code, which Begin writes next.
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
        // Every chunk is flagged as a key frame, since each uncompressed frame stands alone.
        w.U32(0x10);  // key frame
        w.U32(e.Offset);
        w.U32(e.Size);
    }
    w.End(idx1);
    // RIFF is closed last, so its size covers the index too.
    w.End(riff);
    // Stream errors are checked only here; any earlier failed write leaves the stream bad until
    // this point.
    if (!w.Good())
        throw std::runtime_error("cannot write " + path);
}

// ---- the player's install and settings ----

TBenchInstall::TBenchInstall(const std::string& folder)
{
    // Existing folders are left as they are, so an install can be set up again over an earlier
    // one.
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "Data").c_str(), nullptr);
    CreateDirectoryA((folder + "MediaID").c_str(), nullptr);
    const std::string types = WindowsPath(PVL_SOURCE_DIR "/Data/filetypes.cfg");
    if (!CopyFileA(types.c_str(), (folder + "Data\\filetypes.cfg").c_str(), FALSE))
        throw std::runtime_error("cannot copy " + types);
    // Either key failing throws, so a half-made install is not used.
    if (SetString(HKEY_LOCAL_MACHINE, RelativeKey(""), "InstallPath", folder) != ERROR_SUCCESS ||
        SetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", "Version", "4.09.00.0904") != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the install keys");
}

// Deletes both registry trees. The folder and its files stay for the next run.
TBenchInstall::~TBenchInstall()
{
    ClearUserSettings();
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string("Software\\") + kMakerName).c_str());
}

void TBenchInstall::ClearUserSettings()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("Software\\") + kMakerName).c_str());
}

// Called before each start in StartListBench. Every start therefore sees the same resume mode and
// renderer, not whatever the previous run saved.
void TBenchInstall::EarlierRunSettings()
{
    ClearUserSettings();
    SetInteger(HKEY_CURRENT_USER, RelativeKey("General"), "ResumeMode", 1);
    SetString(HKEY_CURRENT_USER, RelativeKey("Advanced Video"), "PerferedVideoRender0", kPlainVideoRenderer);
}

// ---- the screen ----

TScreenWatch::TScreenWatch()
    : FWidth(GetSystemMetrics(SM_CXSCREEN)), FHeight(GetSystemMetrics(SM_CYSCREEN)), FScreen(nullptr),
      FMemory(CreateCompatibleDC(FScreen.Get())), FBitmap(NewPicture()), FSelect(FMemory.Get(), FBitmap.Get())
{
    // NewPicture reads FWidth, FHeight and FScreen and stores the pixel pointer in FBits, so both
    // the handle and that pointer are checked here.
    if (!FBitmap || !FBits)
        throw std::runtime_error("cannot make the screen picture");
}

// Samples every fourth pixel on both axes. The answer is true once an eighth of the samples a
// clip-size picture would give have the signature colour: a 320x240 clip needs 80 * 60 / 8 = 600.
bool TScreenWatch::ShowsFrame()
{
    Grab();
    constexpr int kStep = 4;
    constexpr int kEnough = kClipWidth / kStep * (kClipHeight / kStep) / 8;
    int found = 0;
    for (int y = 0; y < FHeight; y += kStep) {
        const uint32_t* row = FBits + static_cast<size_t>(y) * FWidth;
        for (int x = 0; x < FWidth; x += kStep)
            if (IsSignature(row[x]) && ++found >= kEnough)
                return true;
    }
    return false;
}

// Rows with at least half a clip width of signature samples count as picture rows; the middle one
// is used. The rightmost signature pixel marks the picture's right side. Scanning leftwards, the
// first signature pixel with white within kBlend to its left is the bar's edge. The result is the
// distance, e.g. 900 - 700 = 200; -1 means no picture or no bar.
int TScreenWatch::BarEdge()
{
    Grab();
    // The picture's middle row: its top may carry the on-screen title.
    constexpr int kStep = 4;
    int first = -1, last = -1;
    for (int y = 0; y < FHeight; y += kStep) {
        const uint32_t* row = FBits + static_cast<size_t>(y) * FWidth;
        int signature = 0;
        for (int x = 0; x < FWidth; x += kStep)
            signature += IsSignature(row[x]);
        if (signature >= kClipWidth / kStep / 2) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    if (first < 0)
        return -1;
    const uint32_t* row = FBits + static_cast<size_t>((first + last) / 2) * FWidth;
    int right = FWidth - 1;
    // Stops at 0 when the row has no signature pixel.
    while (right > 0 && !IsSignature(row[right]))
        --right;
    // The bar's right edge, counted from the picture's: the bar never reaches the right side,
    // while on the left it can meet the window's white frame. A scaled picture blends the edge.
    constexpr int kBlend = 3;
    for (int x = right; x > 0; --x) {
        if (!IsSignature(row[x]))
            continue;
        for (int n = x - 1; n >= std::max(0, x - kBlend); --n)
            if (IsWhite(row[n]))
                return right - x;
    }
    return -1;
}

// Copies the whole screen into the DIB. GdiFlush makes the copy finish before FBits is read.
void TScreenWatch::Grab()
{
    BitBlt(FMemory.Get(), 0, 0, FWidth, FHeight, FScreen.Get(), 0, 0, SRCCOPY);
    GdiFlush();
}

// DIB pixels are 0x00RRGGBB, and each channel may differ by up to 12 to allow for scaling and
// colour conversion.
bool TScreenWatch::IsSignature(uint32_t p)
{
    constexpr int kTolerance = 12;
    return std::abs(static_cast<int>((p >> 16) & 0xFF) - kRed) <= kTolerance &&
           std::abs(static_cast<int>((p >> 8) & 0xFF) - kGreen) <= kTolerance &&
           std::abs(static_cast<int>(p & 0xFF) - kBlue) <= kTolerance;
}

bool TScreenWatch::IsWhite(uint32_t p)
{
    return ((p >> 16) & 0xFF) >= 240 && ((p >> 8) & 0xFF) >= 240 && (p & 0xFF) >= 240;
}

// A negative height makes the DIB top-down, so row y starts at FBits + y * FWidth, as the scans
// assume.
HBITMAP TScreenWatch::NewPicture()
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = FWidth;
    info.bmiHeader.biHeight = -FHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return CreateDIBSection(FScreen.Get(), &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&FBits), nullptr, 0);
}

// ---- the host's figures ----

std::string FindHostProcess(const std::string& program)
{
    // Lists the host's /proc through Z:, skipping names that are not numbers. Returns the first
    // process whose command line begins with program, compared without case, as
    // "Z:\\proc\\<id>\\". Empty means no match.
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

// The command name may hold spaces or brackets, so fields are taken after the last ')'. The text
// then starts at field 3, and fields 14 and 15 are user and system time. An unreadable file gives
// 0.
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

// A main thread's task folder has the process id as its name: "Z:\\proc\\12\\" gives
// "Z:\\proc\\12\\task\\12\\".
std::string MainThreadFolder(const std::string& hostFolder)
{
    if (hostFolder.empty())
        return {};
    const std::string trimmed = hostFolder.substr(0, hostFolder.size() - 1);
    return hostFolder + "task\\" + trimmed.substr(trimmed.rfind('\\') + 1) + "\\";
}

// VmRSS is given in kB, so dividing by 1024 gives MB; a missing line gives 0.
double ResidentMB(const std::string& hostFolder)
{
    std::istringstream lines(ReadHostFile(hostFolder + "status"));
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

namespace {

// Waits out the playback, looking at the picture every kMotionStepMs when asked.
DWORD WaitPlayback(HANDLE process, TScreenWatch& screen, bool watchMotion, TPlaybackFigures& figures)
{
    // WAIT_OBJECT_0 means the process ended early, and WAIT_TIMEOUT that the full playback time
    // passed.
    if (!watchMotion)
        return WaitForSingleObject(process, kPlaybackMs);
    constexpr DWORD kMotionStepMs = 500;
    const DWORD start = GetTickCount();
    int previous = screen.BarEdge();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= kPlaybackMs)
            return WAIT_TIMEOUT;
        const DWORD waited = WaitForSingleObject(process, std::min(kMotionStepMs, kPlaybackMs - elapsed));
        if (waited != WAIT_TIMEOUT)
            return waited;
        const int edge = screen.BarEdge();
        // A look counts only when both readings found the bar; a frozen picture gives Looks but no
        // Moves.
        if (edge >= 0 && previous >= 0) {
            ++figures.Looks;
            figures.Moves += edge != previous;
        }
        previous = edge;
    }
}

}  // namespace

TPlaybackFigures MeasurePlayback(HANDLE process, const std::string& hostFolder, TScreenWatch& screen, bool watchMotion)
{
    TPlaybackFigures figures;
    const uint64_t cpuFrom = NowTicks();
    const std::string mainThread = MainThreadFolder(hostFolder);
    const double cpuAtFrame = CpuMs(hostFolder);
    const double mainCpuAtFrame = CpuMs(mainThread);
    const DWORD waited = WaitPlayback(process, screen, watchMotion, figures);
    if (hostFolder.empty()) {
        figures.Failure = "the host process not found";
    } else if (waited == WAIT_OBJECT_0) {
        figures.Failure = "the process ended while playing";
    } else {
        // Scales both processor times to exactly kPlaybackMs of wall time. If 10000 ms were meant
        // and 10.5 s passed, the scale is about 0.952.
        const double scale = kPlaybackMs * 1e4 / static_cast<double>(NowTicks() - cpuFrom);
        figures.CpuMs = (CpuMs(hostFolder) - cpuAtFrame) * scale;
        figures.MainCpuMs = (CpuMs(mainThread) - mainCpuAtFrame) * scale;
        figures.ResidentMB = ResidentMB(hostFolder);
        // Checked after the wait, to tell whether the picture is still on screen at the end.
        figures.StillShows = screen.ShowsFrame();
        figures.Ok = true;
    }
    return figures;
}

}  // namespace pvlbench
