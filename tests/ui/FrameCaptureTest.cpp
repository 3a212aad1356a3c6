// Frame capture on real graphs under Wine: the YUY2 Sample Grabber put between the AVI splitter
// and a renderer, the frame it gives, and the plain Video Renderer's frames, running and paused.
#include "ui/Video_Capture.h"
#include "ui/Video_Unit.h"

#include "engine/Common_TypesCom.h"
#include "engine/MyDSUtils.h"
#include "framework/Graphics.h"
#include "framework/SysUtils.h"
#include "tests/support/ComDoubles.h"
#include "tests/support/TestFilters.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WineGraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace pvltest;

namespace {

// The Null Renderer, which takes any type.
constexpr CLSID CLSID_NullRendererFilter = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

// The splitter's video pin linked straight to a renderer; both pins handed back.
struct TRendererGraph {
    ComPtr<IGraphBuilder> Graph;
    ComPtr<IBaseFilter> Renderer;
    ComPtr<IPin> Upstream, RendererInput;
};

TRendererGraph AviToRenderer(const char* fixture, const CLSID& renderer = CLSID_VideoRenderer)
{
    TRendererGraph g;
    g.Graph = NewGraph();
    ComPtr<IBaseFilter> source, splitter;
    if (FAILED(g.Graph->AddSourceFilter(AnsiToWide(FixturePath(fixture)).c_str(), L"Source", &source)) ||
        FAILED(CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&splitter))) ||
        FAILED(g.Graph->AddFilter(splitter.Get(), L"Splitter")) ||
        FAILED(g.Graph->Connect(FindPin(source.Get(), PINDIR_OUTPUT).Get(), FindPin(splitter.Get(), PINDIR_INPUT).Get())) ||
        FAILED(CoCreateInstance(renderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&g.Renderer))) ||
        FAILED(g.Graph->AddFilter(g.Renderer.Get(), L"VideoRenderer")))
        return {};
    g.Upstream = FindPin(splitter.Get(), PINDIR_OUTPUT);
    g.RendererInput = FindPin(g.Renderer.Get(), PINDIR_INPUT);
    if (!g.Upstream || !g.RendererInput || FAILED(g.Graph->Connect(g.Upstream.Get(), g.RendererInput.Get())))
        return {};
    return g;
}

// Paused, the first frame has passed every filter.
bool PauseUntilFrame(IGraphBuilder* graph)
{
    ComPtr<IMediaControl> control;
    if (FAILED(graph->QueryInterface(IID_PPV_ARGS(&control))) || FAILED(control->Pause()))
        return false;
    OAFilterState state = State_Stopped;
    return PumpUntil([&] { return control->GetState(50, &state) == S_OK && state == State_Paused; }, 5000);
}

void StopIt(IGraphBuilder* graph)
{
    ComPtr<IMediaControl> control;
    if (SUCCEEDED(graph->QueryInterface(IID_PPV_ARGS(&control))))
        StopGraph(control.Get());
}

bool HasFilter(IGraphBuilder* graph, const wchar_t* name) { return FilterNames(graph).find(name) != std::wstring::npos; }

// The fixture's bars, 20 pixels wide, as 0xRRGGBB.
constexpr uint32_t Bars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};

}  // namespace

TEST(FrameCapture, GrabberBetweenSplitterAndRendererGivesTheBars)
{
    TComInit com;
    // This platform's Video Renderer takes no YUY2 and no converter makes RGB of it, so the
    // Null Renderer stands behind the grabber here.
    TRendererGraph g = AviToRenderer("yuy2_bars.avi", CLSID_NullRendererFilter);
    ASSERT_TRUE(g.Graph);
    g.Graph->Disconnect(g.Upstream.Get());
    g.Graph->Disconnect(g.RendererInput.Get());
    ComPtr<ISampleGrabber> grabber;
    ASSERT_EQ(InsertYUY2Grabber(g.Graph.Get(), g.Upstream.Get(), g.RendererInput.Get(), grabber), S_OK);
    ASSERT_TRUE(grabber);
    EXPECT_TRUE(HasFilter(g.Graph.Get(), L"Sample Grabber")) << WideToAnsi(FilterNames(g.Graph.Get()));
    EXPECT_EQ(IsPinConnected(g.RendererInput.Get()), S_OK);

    // Nothing has passed yet.
    long size = 0;
    const HRESULT before = grabber->GetCurrentBuffer(&size, nullptr);
    RecordProperty("GetCurrentBufferBeforeFirstFrame", Format("0x%08lX", static_cast<unsigned long>(before)));
    EXPECT_FALSE(GrabberFrame(grabber.Get()));

    ASSERT_TRUE(PauseUntilFrame(g.Graph.Get()));
    const std::unique_ptr<TBitmap> frame = GrabberFrame(grabber.Get());
    ASSERT_TRUE(frame);
    const HRESULT after = grabber->GetCurrentBuffer(&size, nullptr);
    RecordProperty("GetCurrentBufferAfterFirstFrame", Format("0x%08lX %ld", static_cast<unsigned long>(after), size));
    EXPECT_EQ(frame->Width(), 160);
    EXPECT_EQ(frame->Height(), 120);
    for (int bar = 0; bar < 8; ++bar)
        for (int y : {0, 60, 119}) {
            const uint32_t got = frame->Pixels()[y * 160 + bar * 20 + 10] & 0xFFFFFF;
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((Bars[bar] >> shift) & 0xFF), 4)
                    << "bar " << bar << " row " << y << Format(" got %06X", got);
        }
    StopIt(g.Graph.Get());
}

TEST(FrameCapture, FailedInsertionLeavesNoGrabber)
{
    TComInit com;
    const struct {
        const char* What;
        const char* Fixture;
        bool DirectLinkTakes;
    } cases[] = {
        // 24-bit RGB: nothing turns it into YUY2 here.
        {"the grabber refuses the type", "uncompressed.avi", true},
        // YUY2 passes the grabber, but this Video Renderer takes none.
        {"the renderer refuses the grabber's output", "yuy2_bars.avi", false},
    };
    for (const auto& c : cases) {
        TRendererGraph g = AviToRenderer(c.Fixture);
        ComPtr<IPin> upstream = g.Upstream;
        if (!g.Graph) {
            // The Video Renderer takes no YUY2 even directly: link the pins by hand for the case.
            ASSERT_FALSE(c.DirectLinkTakes) << c.What;
            g = AviToRenderer(c.Fixture, CLSID_NullRendererFilter);
            ASSERT_TRUE(g.Graph) << c.What;
            g.Graph->Disconnect(g.Upstream.Get());
            g.Graph->Disconnect(g.RendererInput.Get());
            g.Graph->RemoveFilter(g.Renderer.Get());
            ASSERT_EQ(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&g.Renderer)), S_OK);
            ASSERT_EQ(g.Graph->AddFilter(g.Renderer.Get(), L"VideoRenderer"), S_OK);
            g.RendererInput = FindPin(g.Renderer.Get(), PINDIR_INPUT);
        } else {
            g.Graph->Disconnect(g.Upstream.Get());
            g.Graph->Disconnect(g.RendererInput.Get());
        }
        ComPtr<ISampleGrabber> grabber;
        EXPECT_TRUE(FAILED(InsertYUY2Grabber(g.Graph.Get(), g.Upstream.Get(), g.RendererInput.Get(), grabber))) << c.What;
        EXPECT_FALSE(grabber) << c.What;
        EXPECT_FALSE(HasFilter(g.Graph.Get(), L"Sample Grabber")) << c.What << ": " << WideToAnsi(FilterNames(g.Graph.Get()));
        EXPECT_NE(IsPinConnected(g.Upstream.Get()), S_OK) << c.What;
        EXPECT_NE(IsPinConnected(g.RendererInput.Get()), S_OK) << c.What;
        // The caller's direct link takes where the renderer takes the type.
        EXPECT_EQ(SUCCEEDED(g.Graph->Connect(g.Upstream.Get(), g.RendererInput.Get())), c.DirectLinkTakes) << c.What;
    }
}

namespace {
// The overlay mixer's double: takes any video and offers the same type on.
class TMixerDouble : public TSameTypeTransform {
public:
    TMixerDouble() : TSameTypeTransform(L"Overlay Mixer double", nullptr, CLSID_OverlayMixer) {}
    HRESULT CheckInputType(const AM_MEDIA_TYPE* type) override
    {
        return type->majortype == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override
    {
        ALLOCATOR_PROPERTIES wanted{1, 1 << 20, 1, 0}, actual{};
        return allocator->SetProperties(&wanted, &actual);
    }
};
}  // namespace

// An overlay mixer that reaches no renderer: the double passes YUY2 on, and this platform's
// Video Renderer takes no YUY2. The attempt takes out all it put
// in, the Sample Grabber too, so that the pin is free for the next renderer of the list.
TEST(FrameCapture, OverlayThatReachesNoRendererLeavesThePinFree)
{
    TComInit com;
    const TClassRegistration mixer(CLSID_OverlayMixer, [](IUnknown* outer, REFIID iid, void** object) -> HRESULT {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return NewComObject<TMixerDouble>()->QueryInterface(iid, object);
    });
    ASSERT_EQ(mixer.Result(), S_OK);
    TApplication app;
    app.ShowExceptions = false;
    auto* video = app.CreateForm<TVideoForm>();
    TVideoRenderItem overlay;
    overlay.ShortName = "Overlay";
    video->SetPreferredRenderers({&overlay});
    TRendererGraph g = AviToRenderer("yuy2_bars.avi", CLSID_NullRendererFilter);
    ASSERT_TRUE(g.Graph);
    g.Graph->RemoveFilter(g.Renderer.Get());
    const std::wstring before = FilterNames(g.Graph.Get());

    EXPECT_EQ(video->ConnectPreferredRenderer(g.Graph.Get(), g.Upstream.Get()), E_FAIL);
    EXPECT_EQ(video->RendererKind(), vrNone);
    EXPECT_EQ(FilterNames(g.Graph.Get()), before);
    EXPECT_NE(IsPinConnected(g.Upstream.Get()), S_OK);
    // A renderer that takes the type connects where the mixer was tried.
    ASSERT_EQ(g.Graph->AddFilter(g.Renderer.Get(), L"Null Renderer"), S_OK);
    EXPECT_EQ(g.Graph->Connect(g.Upstream.Get(), g.RendererInput.Get()), S_OK);
    video->ReleaseRenderer();
}

TEST(FrameCapture, PlainRendererGivesTheFrameWhileRunningAndPaused)
{
    TComInit com;
    TApplication app;
    app.ShowExceptions = false;
    auto* video = app.CreateForm<TVideoForm>();
    TVideoRenderItem normal;
    normal.ShortName = "Normal";
    video->SetPreferredRenderers({&normal});
    // 24-bit bars, which this platform's plain renderer takes.
    TRendererGraph g = AviToRenderer("bars_8s.avi");
    ASSERT_TRUE(g.Graph);
    g.Graph->RemoveFilter(g.Renderer.Get());
    ASSERT_EQ(video->ConnectPreferredRenderer(g.Graph.Get(), g.Upstream.Get()), S_OK);
    ASSERT_EQ(video->RendererKind(), vrNormal);
    EXPECT_TRUE(HasFilter(g.Graph.Get(), L"Frame Grabber")) << WideToAnsi(FilterNames(g.Graph.Get()));
    EXPECT_FALSE(video->ColorControlsAvailable()) << "neither this renderer nor a decoder offers colour controls";
    const auto expectBars = [](const TBitmap* frame, const char* when) {
        ASSERT_TRUE(frame) << when;
        ASSERT_EQ(frame->Width(), 160) << when;
        ASSERT_EQ(frame->Height(), 120) << when;
        for (int bar = 0; bar < 8; ++bar)
            for (int y : {0, 60, 119}) {
                const uint32_t got = frame->Pixels()[y * 160 + bar * 20 + 10] & 0xFFFFFF;
                for (int shift : {16, 8, 0})
                    EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((Bars[bar] >> shift) & 0xFF), 4)
                        << when << ": bar " << bar << " row " << y << Format(" got %06X", got);
            }
    };

    ComPtr<IMediaControl> control;
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(g.Graph.As(&control), S_OK);
    ASSERT_EQ(g.Graph.As(&seeking), S_OK);
    EXPECT_FALSE(video->GrabVideoFrame()) << "stopped: no frame";
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    LONGLONG position = 0;
    ASSERT_TRUE(PumpUntil([&] { return SUCCEEDED(seeking->GetCurrentPosition(&position)) && position > 3000000; }, 5000));
    for (int shot = 0; shot < 3; ++shot) {
        const std::unique_ptr<TBitmap> frame = video->GrabVideoFrame();
        expectBars(frame.get(), "running");
    }
    // Playback went on: the position moves after the snapshots.
    LONGLONG after = 0;
    EXPECT_TRUE(PumpUntil([&] { return SUCCEEDED(seeking->GetCurrentPosition(&after)) && after > position + 3000000; }, 3000))
        << position << " then " << after;
    OAFilterState state = State_Running;
    EXPECT_EQ(control->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Running);

    ASSERT_TRUE(PauseUntilFrame(g.Graph.Get()));
    PumpMessages(500);  // paused from running, the renderer holds the next frame once it came
    const std::unique_ptr<TBitmap> paused = video->GrabVideoFrame();
    expectBars(paused.get(), "paused");
    StopIt(g.Graph.Get());
    video->ReleaseRenderer();
}
