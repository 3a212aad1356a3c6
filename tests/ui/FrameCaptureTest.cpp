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
#include "tests/support/TagWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WineGraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace pvltest;

namespace {

// The splitter's video pin linked straight to a renderer; both pins handed back.
struct TRendererGraph {
    ComPtr<IGraphBuilder> Graph;
    ComPtr<IBaseFilter> Renderer;
    ComPtr<IPin> Upstream, RendererInput;
};

TRendererGraph AviFileToRenderer(const std::string& path, const CLSID& renderer = CLSID_VideoRenderer)
{
    TRendererGraph g;
    g.Graph = NewGraph();
    ComPtr<IBaseFilter> source, splitter;
    if (FAILED(g.Graph->AddSourceFilter(AnsiToWide(path).c_str(), L"Source", &source)) ||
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

TRendererGraph AviToRenderer(const char* fixture, const CLSID& renderer = CLSID_VideoRenderer)
{
    return AviFileToRenderer(FixturePath(fixture), renderer);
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

namespace {
// A decoder whose output pin takes one link only: the tap's link, and then the way back to the
// renderer, are refused.
class TLinksOnceDouble : public TSameTypeTransform {
public:
    TLinksOnceDouble() : TSameTypeTransform(L"Links-once double", nullptr, GUID_NULL) {}
    HRESULT CheckInputType(const AM_MEDIA_TYPE* type) override
    {
        return type->majortype == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckConnect(PIN_DIRECTION direction, IPin*) override
    {
        return direction == PINDIR_OUTPUT && FLinked ? VFW_E_NO_ACCEPTABLE_TYPES : S_OK;
    }
    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin*) override
    {
        FLinked = FLinked || direction == PINDIR_OUTPUT;
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override
    {
        ALLOCATOR_PROPERTIES wanted{1, 1 << 20, 1, 0}, actual{};
        return allocator->SetProperties(&wanted, &actual);
    }

private:
    bool FLinked = false;
};
}  // namespace

// The plain renderer connects, but neither the tap in front of it nor, after that, the
// renderer's own link again can be made: the renderer is not reported as connected (the graph
// build then shows its page for the video), and nothing of the attempt stays in the graph.
TEST(FrameCapture, ATapThatLeavesThePlainRendererUnlinkedFailsTheRenderer)
{
    TComInit com;
    TApplication app;
    app.ShowExceptions = false;
    auto* video = app.CreateForm<TVideoForm>();
    TVideoRenderItem normal;
    normal.ShortName = "Normal";
    video->SetPreferredRenderers({&normal});
    TRendererGraph g = AviToRenderer("bars_8s.avi");
    ASSERT_TRUE(g.Graph);
    g.Graph->RemoveFilter(g.Renderer.Get());
    auto decoder = NewComObject<TLinksOnceDouble>();
    ASSERT_EQ(g.Graph->AddFilter(decoder.Get(), L"Decoder"), S_OK);
    ASSERT_EQ(g.Graph->ConnectDirect(g.Upstream.Get(), decoder->InputPin(), nullptr), S_OK);
    const std::wstring before = FilterNames(g.Graph.Get());

    EXPECT_TRUE(FAILED(video->ConnectPreferredRenderer(g.Graph.Get(), decoder->OutputPin())));
    EXPECT_EQ(video->RendererKind(), vrNone);
    EXPECT_EQ(FilterNames(g.Graph.Get()), before);
    EXPECT_NE(IsPinConnected(decoder->OutputPin()), S_OK);
    video->ReleaseRenderer();
    g.Graph->RemoveFilter(decoder.Get());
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

namespace {

// 24-bit frames of 160 x 120 at ten a second, each one grey all over at a level of its own, so
// that a picture tells its frame: level 8 + 4 * frame.
constexpr int CountedFrames = 60;
int FrameOfLevel(int level) { return (level - 8 + 2) / 4; }

TBytes CountedFramesAvi()
{
    constexpr uint32_t width = 160, height = 120, frameBytes = width * 3 * height;
    const auto u32 = [](TByteWriter& w, std::initializer_list<uint32_t> values) -> TByteWriter& {
        for (uint32_t v : values)
            w.U32(v);
        return w;
    };
    TByteWriter main;
    u32(main, {100000, frameBytes * 10, 0, 0x10 /* has an index */, CountedFrames, 0, 1, frameBytes, width, height, 0, 0, 0, 0});
    TByteWriter header;
    header.Text("vids").Text("DIB ");
    u32(header, {0, 0, 0, 1, 10, 0, CountedFrames, frameBytes, 0xFFFFFFFF, 0});
    header.U16(0).U16(0).U16(static_cast<uint16_t>(width)).U16(static_cast<uint16_t>(height));
    TByteWriter format;
    u32(format, {40, width, height}).U16(1).U16(24);
    u32(format, {0, frameBytes, 0, 0, 0, 0});
    const TBytes streamList = RiffList("strl", RiffChunk("strh", header.Bytes) + RiffChunk("strf", format.Bytes));
    const TBytes head = RiffList("hdrl", RiffChunk("avih", main.Bytes) + streamList);
    TBytes movie;
    TByteWriter index;
    for (uint32_t frame = 0; frame < CountedFrames; ++frame) {
        u32(index.Text("00db"), {0x10 /* key frame */, static_cast<uint32_t>(movie.size() + 4), frameBytes});
        movie = movie + RiffChunk("00db", TBytes(frameBytes, static_cast<uint8_t>(8 + 4 * frame)));
    }
    return AviFile(head, movie, RiffChunk("idx1", index.Bytes));
}

// The frame the renderer's window shows: its middle pixel's level. -1 for no grey of ours.
int FrameOnScreen(POINT middle)
{
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, middle.x, middle.y);
    ReleaseDC(nullptr, screen);
    const int level = GetGValue(colour);
    return GetRValue(colour) == level && GetBValue(colour) == level && level >= 8 ? FrameOfLevel(level) : -1;
}

int FrameOf(const TBitmap* frame)
{
    return frame && frame->Width() == 160 && frame->Height() == 120 ? FrameOfLevel(frame->Pixels()[60 * 160 + 80] & 0xFF) : -1;
}

}  // namespace

// The tap in front of the plain renderer keeps the last frame that passed: the one on the screen
// or the one about to show, never an older one, at once and without holding playback up. The
// kept sample takes one of the link's buffers; across stop, seek and run the stream goes on.
TEST(FrameCapture, FrameTapGivesTheFrameOnScreenWhilePlaybackGoesOn)
{
    TComInit com;
    TTempDir folder;
    WriteAll(folder.File("counted.avi"), CountedFramesAvi());
    TRendererGraph g = AviFileToRenderer(folder.File("counted.avi"));
    ASSERT_TRUE(g.Graph);
    std::unique_ptr<TFrameTap> tap;
    ASSERT_EQ(TFrameTap::Insert(g.Graph.Get(), g.RendererInput.Get(), tap), S_OK);
    ASSERT_TRUE(tap);
    EXPECT_TRUE(tap->KeepsLastFrame()) << "the link's allocator spares a buffer here";
    EXPECT_FALSE(tap->LastFrame()) << "nothing has passed yet";
    // The renderer's own window, without a frame, where the test can look at it.
    ComPtr<IVideoWindow> window;
    ASSERT_EQ(g.Renderer.As(&window), S_OK);
    window->put_WindowStyle(WS_POPUP | WS_CLIPSIBLINGS);
    window->SetWindowPosition(40, 40, 160, 120);
    window->put_AutoShow(OATRUE);
    const POINT middle = {40 + 80, 40 + 60};

    ComPtr<IMediaControl> control;
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(g.Graph.As(&control), S_OK);
    ASSERT_EQ(g.Graph.As(&seeking), S_OK);
    int shots = 0, atMostOneAhead = 0;
    const auto snapshots = [&](const char* when) {
        // At different places within the frames' period.
        for (int shot = 0; shot < 8; ++shot, ++shots) {
            PumpMessages(37);
            const int before = FrameOnScreen(middle);
            const std::unique_ptr<TBitmap> frame = tap->LastFrame();
            PumpMessages(30);
            // The window's picture reaches the display a little after the renderer draws it.
            const int shortlyAfter = FrameOnScreen(middle);
            const int taken = FrameOf(frame.get());
            EXPECT_LE(before, taken) << when << ", shot " << shot << ": older than the one on screen";
            EXPECT_LE(taken, shortlyAfter + 1) << when << ", shot " << shot << ": more than a frame ahead";
            atMostOneAhead += taken <= before + 1;
        }
        // Playback went on meanwhile and goes on: the kept sample starves nothing.
        const int last = FrameOnScreen(middle);
        EXPECT_TRUE(PumpUntil([&] { return FrameOnScreen(middle) >= last + 3; }, 3000))
            << when << ": frame " << last << ", then " << FrameOnScreen(middle);
    };
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ASSERT_TRUE(PumpUntil([&] { return FrameOnScreen(middle) >= 0; }, 5000)) << "nothing shown";
    snapshots("first run");
    // Stopped with a sample kept, the allocator gave up its buffers: they come back on the run.
    StopIt(g.Graph.Get());
    LONGLONG start = 0;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ASSERT_TRUE(PumpUntil([&] { return FrameOnScreen(middle) >= 0 && FrameOnScreen(middle) < 5; }, 5000)) << FrameOnScreen(middle);
    snapshots("run after a stop");
    // Back while running: the renderer is flushed, the kept sample replaced by the first after.
    ASSERT_TRUE(PumpUntil([&] { return FrameOnScreen(middle) >= 15; }, 3000)) << FrameOnScreen(middle);
    LONGLONG back = 5000000;
    ASSERT_EQ(seeking->SetPositions(&back, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return FrameOnScreen(middle) >= 5 && FrameOnScreen(middle) < 10; }, 3000)) << FrameOnScreen(middle);
    snapshots("after a seek back");
    // The screen runs about a frame behind the renderer's queue; a tap that waited for the next
    // frame would give two ahead nearly every time.
    EXPECT_GE(2 * atMostOneAhead, shots) << atMostOneAhead << " of " << shots << " at most one frame ahead";
    StopIt(g.Graph.Get());
    window->put_Visible(OAFALSE);
    window.Reset();
    // The graph goes first, the tap with its kept sample after.
    g = {};
    tap.reset();
}
