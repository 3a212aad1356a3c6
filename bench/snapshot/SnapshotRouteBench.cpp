// A snapshot of a playing full-HD frame from the click to the item in the snapshot window,
// under Wine: the plain Video Renderer's route (a grabber of the link's type that keeps a
// reference to the last sample and copies it when asked) against the YUY2 grabber that copies
// every frame, on a Null Renderer, as the overlay path has it. Both graphs play the same bars at
// once (24-bit RGB at 25 frames a second for the renderer, YUY2 for the grabber); each figure is
// the time of one snapshot. Then what the plain renderer's route costs playback while no
// snapshot is taken: the process's processor time for the clip played with the grabber and
// without it.
#include "bench/support/Interleaved.h"

#include "ui/SnapShot_Unit.h"
#include "ui/Video_Capture.h"
#include "ui/Video_Unit.h"

#include "engine/Common_TypesCom.h"
#include "engine/MyDSUtils.h"
#include "framework/Forms.h"
#include "framework/Graphics.h"
#include "framework/SysUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

ComPtr<IPin> PinOf(IBaseFilter* filter, PIN_DIRECTION wanted)
{
    ComPtr<IEnumPins> pins;
    ComPtr<IPin> pin;
    if (SUCCEEDED(filter->EnumPins(&pins)))
        while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
            PIN_DIRECTION direction;
            if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted)
                return pin;
        }
    return nullptr;
}

// The clip's source and splitter in a new graph; the splitter's video pin.
ComPtr<IPin> SplitClip(const std::wstring& file, ComPtr<IGraphBuilder>& graph)
{
    ComPtr<IBaseFilter> source, splitter;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph))) ||
        FAILED(graph->AddSourceFilter(file.c_str(), L"Source", &source)) ||
        FAILED(CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&splitter))) ||
        FAILED(graph->AddFilter(splitter.Get(), L"Splitter")) ||
        FAILED(graph->Connect(PinOf(source.Get(), PINDIR_OUTPUT).Get(), PinOf(splitter.Get(), PINDIR_INPUT).Get())))
        return nullptr;
    return PinOf(splitter.Get(), PINDIR_OUTPUT);
}

void Pump(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    MSG message;
    while (GetTickCount() - start < milliseconds) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(1);
    }
}

struct TPlaying {
    ComPtr<IGraphBuilder> Graph;
    ComPtr<IMediaControl> Control;
    ComPtr<IMediaSeeking> Seeking;
    // Keeps the clip playing: back to the start before it ends.
    void KeepPlaying()
    {
        LONGLONG position = 0, duration = 0;
        if (SUCCEEDED(Seeking->GetCurrentPosition(&position)) && SUCCEEDED(Seeking->GetDuration(&duration)) &&
            position > duration - 2000000) {
            SeekGraph(Control.Get(), Seeking.Get(), 0);
            Pump(100);
        }
    }
    bool Start()
    {
        if (FAILED(Graph.As(&Control)) || FAILED(Graph.As(&Seeking)) || FAILED(Control->Run()))
            return false;
        OAFilterState state = State_Stopped;
        return Control->GetState(5000, &state) == S_OK && state == State_Running;
    }
};

}  // namespace

int main()
{
    const char* fixtures = std::getenv("PVL_FIXTURES");
    if (!fixtures) {
        std::printf("skipped: PVL_FIXTURES names no fixture folder\n");
        return 0;
    }
    const std::wstring clip = AnsiToWide(std::string(fixtures) + "\\bars_1080p.avi");
    const std::wstring yuy2Clip = AnsiToWide(std::string(fixtures) + "\\bars_1080p_yuy2.avi");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        TApplication app;
        app.ShowExceptions = false;
        auto* video = app.CreateForm<TVideoForm>();
        auto* snapshots = app.CreateForm<TSnapShotForm>();

        // The plain renderer's route, as the video window builds it.
        TPlaying plain;
        TVideoRenderItem normal;
        normal.ShortName = "Normal";
        video->SetPreferredRenderers({&normal});
        const ComPtr<IPin> plainPin = SplitClip(clip, plain.Graph);
        const HRESULT connected = plainPin ? video->ConnectPreferredRenderer(plain.Graph.Get(), plainPin.Get()) : E_POINTER;
        if (FAILED(connected) || !plain.Start()) {
            std::printf("the plain renderer's graph did not play: %08lX\n", static_cast<unsigned long>(connected));
            return 1;
        }
        // The kept YUY2 frame on a Null Renderer.
        TPlaying kept;
        ComPtr<IBaseFilter> null;
        ComPtr<ISampleGrabber> grabber;
        const ComPtr<IPin> keptPin = SplitClip(yuy2Clip, kept.Graph);
        if (!keptPin || FAILED(CoCreateInstance(CLSID_NullRendererFilter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&null))) ||
            FAILED(kept.Graph->AddFilter(null.Get(), L"Null")) ||
            FAILED(InsertYUY2Grabber(kept.Graph.Get(), keptPin.Get(), PinOf(null.Get(), PINDIR_INPUT).Get(), grabber)) ||
            !kept.Start()) {
            std::printf("the YUY2 grabber's graph did not play\n");
            return 1;
        }
        // Checked once: both give the full-HD frame (the short clip may be between rounds).
        std::unique_ptr<TBitmap> a, b;
        for (int attempt = 0; attempt < 10 && (!a || !b); ++attempt) {
            plain.KeepPlaying();
            kept.KeepPlaying();
            Pump(100);
            if (!a)
                a = video->GrabVideoFrame();
            if (!b)
                b = GrabberFrame(grabber.Get());
        }
        if (!a || !b || a->Width() != 1920 || b->Width() != 1920) {
            std::printf("no full-HD frame: plain %s, kept %s\n", a ? "yes" : "no", b ? "yes" : "no");
            return 1;
        }

        // One snapshot, the click to the item, as the snapshot button does it.
        const auto snapshot = [&](TPlaying& graph, const std::function<std::unique_ptr<TBitmap>()>& grab) {
            return [&graph, grab, snapshots](long n) {
                double ns = 0;
                for (long i = 0; i < n; ++i) {
                    graph.KeepPlaying();
                    Pump(20);
                    const auto start = Clock::now();
                    snapshots->AddSnapshot(grab(), "bars.avi", 0);
                    ns += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
                    if (snapshots->Snapshots().Count() > 0)
                        snapshots->DeleteSnapshot(snapshots->Snapshots().Count() - 1);
                }
                return ns;
            };
        };
        // The grab alone, without the item's thumbnail and row.
        const auto grabOnly = [](TPlaying& graph, const std::function<std::unique_ptr<TBitmap>()>& grab) {
            return [&graph, grab](long n) {
                double ns = 0;
                for (long i = 0; i < n; ++i) {
                    graph.KeepPlaying();
                    Pump(20);
                    const auto start = Clock::now();
                    const std::unique_ptr<TBitmap> frame = grab();
                    if (!frame)
                        std::printf("no frame\n");
                    ns += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
                }
                return ns;
            };
        };
        pvlbench::TInterleaved runs(9, 0.3);
        runs.Add("  grab only, plain renderer's last frame", grabOnly(plain, [&] { return video->GrabVideoFrame(); }));
        runs.Add("  grab only, kept YUY2 frame", grabOnly(kept, [&] { return GrabberFrame(grabber.Get()); }));
        runs.Add("1080p snapshot, plain renderer's last frame", snapshot(plain, [&] { return video->GrabVideoFrame(); }));
        runs.Add("1080p snapshot, kept YUY2 frame (Null Renderer)", snapshot(kept, [&] { return GrabberFrame(grabber.Get()); }));
        const std::map<std::string, double> medians = runs.Run();
        runs.PrintTimes("ms", 1e6);
        runs.PrintRatios({{"1080p snapshot, plain renderer's last frame", "1080p snapshot, kept YUY2 frame (Null Renderer)", 1.5}});
        const double ms = medians.at("1080p snapshot, plain renderer's last frame") / 1e6;
        std::printf("  goal: under 150 ms: %s\n", ms < 150 ? "met" : "MISSED");

        // Playback alone: the clip from its start to its end, the process's processor time.
        StopGraph(kept.Control.Get());
        TPlaying bare;
        ComPtr<IBaseFilter> bareRenderer;
        const ComPtr<IPin> barePin = SplitClip(clip, bare.Graph);
        if (!barePin || FAILED(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&bareRenderer))) ||
            FAILED(bare.Graph->AddFilter(bareRenderer.Get(), L"VideoRenderer")) ||
            FAILED(bare.Graph->Connect(barePin.Get(), PinOf(bareRenderer.Get(), PINDIR_INPUT).Get())) || !bare.Start()) {
            std::printf("the bare renderer's graph did not play\n");
            return 1;
        }
        Pump(1000);  // both at their ends
        const auto play = [](TPlaying& graph) {
            return [&graph](long n) {
                const auto cpu = [] {
                    FILETIME created, exited, kernel, user;
                    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
                    const auto ns = [](FILETIME t) { return (double(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) * 100; };
                    return ns(kernel) + ns(user);
                };
                double ns = 0;
                for (long i = 0; i < n; ++i) {
                    const double start = cpu();
                    SeekGraph(graph.Control.Get(), graph.Seeking.Get(), 0);
                    Pump(800);
                    ns += cpu() - start;
                }
                return ns;
            };
        };
        pvlbench::TInterleaved playing(9, 0.01);
        playing.Add("processor, 0.6 s played with the grabber", play(plain));
        playing.Add("processor, 0.6 s played without it", play(bare));
        playing.Run();
        playing.PrintTimes("ms", 1e6);
        playing.PrintRatios({{"processor, 0.6 s played with the grabber", "processor, 0.6 s played without it", 0}});

        StopGraph(plain.Control.Get());
        StopGraph(bare.Control.Get());
        video->ReleaseRenderer();
    }
    CoUninitialize();
    return 0;
}
