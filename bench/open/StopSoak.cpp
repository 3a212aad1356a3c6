// A list of WAV clips opened one after another, each played to its end and then closed, as a
// play list plays them: how many stops were slow (longer than a second) and how many clips were
// still held open after their close, for the engine's graph (the sound processor before the
// renderer) beside a bare RenderFile graph of the same clips, interleaved in one run.
// Then PVL_SOAK_MP3 (40) times an MP3 closed soon after it starts, as a player closed while it
// plays (0 to 400 ms in).
// PVL_SOAK_CLIPS (80) clips of PVL_SOAK_SECONDS (2) each: written here in mixed formats, and
// every other one made by ffmpeg (a tone at 44.1 kHz with the writer's own chunks) where it is.
#include "DSFilters/ParvoluxSoundProcessor.h"
#include "engine/CommonUnit.h"
#include "engine/MyDSUtils.h"
#include "tests/support/MediaClips.h"
#include "tests/support/WavWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace pvltest;

namespace {

using Clock = std::chrono::steady_clock;

int EnvInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

double Milliseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the graph until it reports its end (pumping messages), at most `limitMs`.
bool PlayToTheEnd(IGraphBuilder* graph, DWORD limitMs)
{
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    if (FAILED(graph->QueryInterface(IID_PPV_ARGS(&control))) || FAILED(graph->QueryInterface(IID_PPV_ARGS(&events))) ||
        FAILED(control->Run()))
        return false;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < limitMs) {
        long code = 0;
        LONG_PTR first = 0, second = 0;
        while (events->GetEvent(&code, &first, &second, 0) == S_OK) {
            events->FreeEventParams(code, first, second);
            if (code == EC_COMPLETE)
                return true;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(5);
    }
    return false;
}

// True while some handle still keeps others from opening the file for writing.
bool FileHeld(const std::string& fileName)
{
    const HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
}

struct TTally {
    int Played = 0;
    int SlowStops = 0;
    int Held = 0;
    double StopMs = 0;
    double WorstMs = 0;

    void Add(bool played, double stopMs, bool held)
    {
        Played += played ? 1 : 0;
        SlowStops += stopMs > 1000 ? 1 : 0;
        Held += held ? 1 : 0;
        StopMs += stopMs;
        WorstMs = stopMs > WorstMs ? stopMs : WorstMs;
    }
};

void Report(const char* title, int count, const TTally& ours, const TTally& bare)
{
    std::printf("%s:\n%-8s %8s %12s %8s %14s %12s\n", title, "graph", "played", "slow stops", "held", "mean stop ms", "worst ms");
    for (const auto& [name, tally] : {std::pair<const char*, const TTally&>{"engine", ours}, {"bare", bare}})
        std::printf("%-8s %8d %12d %8d %14.1f %12.1f\n", name, tally.Played, tally.SlowStops, tally.Held, tally.StopMs / count,
                    tally.WorstMs);
    std::printf("mean stop ratio engine/bare: %.2f\n", bare.StopMs > 0 ? ours.StopMs / bare.StopMs : 0.0);
}

// Runs the graph for `ms` once it runs (pumping messages).
bool PlayFor(IGraphBuilder* graph, DWORD ms)
{
    ComPtr<IMediaControl> control;
    if (FAILED(graph->QueryInterface(IID_PPV_ARGS(&control))) || FAILED(control->Run()))
        return false;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(5);
    }
    return true;
}

}  // namespace

int main()
{
    const int clips = EnvInt("PVL_SOAK_CLIPS", 80);
    TComApartment apartment;
    TEngineServices services;
    TCommonModule engine(nullptr, services);
    auto* processor = NewComponent<TParvoluxSoundProcessor>(&engine);
    // As the player binds it: the visual timer reads the processor while the clip plays.
    processor->SetOnVisualData([&engine](TObject* sender, void* buffer, int32_t size, PDSStream stream) {
        engine.PvlSprocessorVisualData(sender, buffer, size, stream);
    });
    processor->ApplyResourceValues();
    engine.PvlSprocessor = processor;

    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string base = std::string(folder) + "pvl_stop_soak_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(base.c_str(), nullptr);
    const double seconds = EnvInt("PVL_SOAK_SECONDS", 2);
    const TWavSpec kinds[] = {
        {.SampleRate = 44100, .Channels = 2, .Bits = 16, .Seconds = seconds},
        {.SampleRate = 48000, .Channels = 2, .Bits = 16, .Seconds = seconds},
        {.SampleRate = 22050, .Channels = 1, .Bits = 8, .Seconds = seconds},
        {.SampleRate = 44100, .Channels = 2, .Bits = 24, .Seconds = seconds},
        {.SampleRate = 44100, .Channels = 1, .Bits = 16, .Seconds = seconds},
        {.SampleRate = 44100, .Channels = 2, .Bits = 32, .Float = true, .Seconds = seconds},
    };
    // A few made by ffmpeg, the rest of that kind copies of them.
    std::vector<std::string> made;
    for (int i = 0; HaveClipMaker() && i < 6; ++i) {
        const std::string file = base + "made" + std::to_string(i) + ".wav";
        if (MakeClip(file, "-f lavfi -i sine=frequency=" + std::to_string(220 + 7 * i) + ":sample_rate=44100:duration=" +
                               std::to_string(static_cast<int>(seconds)) + " -c:a pcm_s16le -f wav"))
            made.push_back(file);
    }
    std::vector<std::string> files;
    for (int i = 0; i < clips; ++i) {
        files.push_back(base + "clip" + std::to_string(i) + ".wav");
        if (i % 2 == 1 && !made.empty()) {
            CopyFileA(made[static_cast<size_t>(i / 2) % made.size()].c_str(), files.back().c_str(), FALSE);
            continue;
        }
        const TWavSpec& spec = kinds[static_cast<size_t>(i / 2) % std::size(kinds)];
        WriteWav(files.back(), spec, Sine(330 + 10 * (i % 20), 0.2, spec.SampleRate));
    }
    std::printf("%d clips of %.0f s, %zu kinds made by ffmpeg\n", clips, seconds, made.size());

    TTally ours, bare;
    for (int i = 0; i < clips; ++i) {
        const std::string& file = files[static_cast<size_t>(i)];
        // The engine: its build, played to the end, then its close.
        bool played = SUCCEEDED(engine.Renderfile(AnsiToWide(file))) && PlayToTheEnd(engine.Graph.Get(), 5000);
        auto start = Clock::now();
        engine.ClosePlayingFile();
        const double stopMs = Milliseconds(start);
        ours.Add(played, stopMs, FileHeld(file));
        if (stopMs > 1000)
            std::printf("clip %d (%s): the engine's stop took %.0f ms\n", i, file.c_str(), stopMs);

        // The bare graph, the same clip.
        ComPtr<IGraphBuilder> graph;
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph));
        played = SUCCEEDED(graph->RenderFile(AnsiToWide(file).c_str(), nullptr)) && PlayToTheEnd(graph.Get(), 5000);
        start = Clock::now();
        ComPtr<IMediaControl> control;
        graph.As(&control);
        const bool givenUp = StopGraph(control.Get()) == VFW_E_TIMEOUT;
        if (!givenUp) {
            RemoveAllFilters(graph.Get());
            graph.Reset();
        } else {
            graph.Detach();  // a graph still stopping is never released
        }
        bare.Add(played, Milliseconds(start), FileHeld(file));
        if ((i + 1) % 20 == 0)
            std::printf("%4d clips: engine %d slow stops, %d held; bare %d slow stops, %d held\n", i + 1, ours.SlowStops, ours.Held,
                        bare.SlowStops, bare.Held);
        std::fflush(stdout);
    }

    Report("WAV clips played to their end", clips, ours, bare);

    // An MP3 closed while it plays.
    const int rounds = EnvInt("PVL_SOAK_MP3", 40);
    const char* fixtures = std::getenv("PVL_FIXTURES");
    const std::string mp3 = base + "playing.mp3";
    TTally oursPlaying, barePlaying;
    if (rounds > 0 && fixtures && CopyFileA((std::string(fixtures) + "\\tone_10s.mp3").c_str(), mp3.c_str(), FALSE)) {
        for (int i = 0; i < rounds; ++i) {
            const DWORD playMs = static_cast<DWORD>(i % 5) * 100;
            bool played = SUCCEEDED(engine.Renderfile(AnsiToWide(mp3))) && PlayFor(engine.Graph.Get(), playMs);
            auto start = Clock::now();
            engine.ClosePlayingFile();
            const double stopMs = Milliseconds(start);
            oursPlaying.Add(played, stopMs, FileHeld(mp3));
            if (stopMs > 1000)
                std::printf("round %d (%lu ms in): the engine's stop took %.0f ms\n", i, static_cast<unsigned long>(playMs), stopMs);

            ComPtr<IGraphBuilder> graph;
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph));
            played = SUCCEEDED(graph->RenderFile(AnsiToWide(mp3).c_str(), nullptr)) && PlayFor(graph.Get(), playMs);
            start = Clock::now();
            ComPtr<IMediaControl> control;
            graph.As(&control);
            if (StopGraph(control.Get()) != VFW_E_TIMEOUT) {
                RemoveAllFilters(graph.Get());
                graph.Reset();
            } else {
                graph.Detach();
            }
            barePlaying.Add(played, Milliseconds(start), FileHeld(mp3));
        }
        Report("MP3 closed while it plays", rounds, oursPlaying, barePlaying);
    }
    DeleteFileA(mp3.c_str());
    for (const auto* list : {&files, &made})
        for (const std::string& file : *list)
            DeleteFileA(file.c_str());
    RemoveDirectoryA(base.c_str());
    return 0;
}
