// StopGraph stops the parsers ahead of the filters they feed. Its last step, the graph's own
// stop, stops every filter again; a filter there that never comes back (this platform's parser
// waiting for a stream thread that a decoder holds, after which a player never closed) is given
// up like a splitter that does not stop.
#include "engine/MyDSUtils.h"
#include "tests/engine/OpenFixture.h"
#include "tests/support/ComDoubles.h"
#include "tests/support/TestFilters.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace pvltest;

namespace {

// A filter in the middle whose stop waits until the test lets it go.
class THangingStop : public TSameTypeTransform {
public:
    explicit THangingStop(HANDLE release) : TSameTypeTransform(L"Hanging stop", nullptr, GUID_NULL), FRelease(release) {}
    HRESULT CheckInputType(const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override
    {
        ALLOCATOR_PROPERTIES wanted{1, 4096, 1, 0}, actual{};
        return allocator->SetProperties(&wanted, &actual);
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        WaitForSingleObject(FRelease, INFINITE);
        return TSameTypeTransform::Stop();
    }

private:
    HANDLE FRelease;
};

}  // namespace

TEST(StopGraph, AGraphWhoseOwnStopNeverEndsIsGivenUp)
{
    TComInit com;
    const HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
        const TBCMediaType type = AudioType(8000, 1, 16);
        TTestChain<THangingStop> chain(NewComObject<THangingStop>(release), *type.Get(), {}, TTestSourceOptions{.Manual = true});
        ASSERT_EQ(chain.Connect(), S_OK);
        const ComPtr<IMediaControl> control = chain.Control();
        ASSERT_TRUE(SUCCEEDED(control->Pause()));
        // Let go well after StopGraph should have given up, so that a StopGraph that waits
        // still ends, with the stop's own result.
        std::thread releaser([release] {
            Sleep(StopGraphTimeoutMs + 15000);
            SetEvent(release);
        });
        EXPECT_EQ(StopGraph(control.Get()), VFW_E_TIMEOUT);
        SetEvent(release);
        releaser.join();
        // The given-up stop ends once let go; the graph can then go.
        OAFilterState state = State_Running;
        for (int i = 0; i < 100 && (control->GetState(50, &state), state != State_Stopped); ++i)
            Sleep(50);
        EXPECT_EQ(state, State_Stopped);
    }
    CloseHandle(release);
}

namespace {

// The platform's parser of WAV files.
constexpr CLSID WaveParser = {0xD51BD5A1, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};

// A filter in the middle that notes, as it is stopped, whether the filter feeding it had
// stopped already.
class TUpstreamWatch : public TSameTypeTransform {
public:
    TUpstreamWatch() : TSameTypeTransform(L"Upstream watch", nullptr, GUID_NULL) {}
    HRESULT CheckInputType(const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override
    {
        ALLOCATOR_PROPERTIES wanted{2, 65536, 1, 0}, actual{};
        return allocator->SetProperties(&wanted, &actual);
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        ComPtr<IPin> peer;
        PIN_INFO info{};
        if (SUCCEEDED(InputPin()->ConnectedTo(&peer)) && SUCCEEDED(peer->QueryPinInfo(&info)) && info.pFilter) {
            FILTER_STATE state = State_Running;
            info.pFilter->GetState(0, &state);
            info.pFilter->Release();
            if (FStops++ == 0)
                FUpstreamStoppedFirst = state == State_Stopped;
        }
        return TSameTypeTransform::Stop();
    }
    std::atomic<int> FStops{0};
    std::atomic<bool> FUpstreamStoppedFirst{false};
};

}  // namespace

// This platform's decoders free their sample queue as they stop, whether or not the parser
// ahead of them still delivers (a crash as a radio stopped under load). The graph's own order
// stops the decoder first, so a parser of one stream is stopped ahead of it, as splitters are.
TEST(StopGraph, AParserOfOneStreamStopsBeforeTheFilterItFeeds)
{
    TComInit com;
    TTempDir dir;
    const std::string file = dir.File("tone.wav");
    WriteWav(file, TWavSpec{.Seconds = 10}, Sine(440, 0.2, 44100));
    const ComPtr<IGraphBuilder> graph = NewGraph();
    ComPtr<IBaseFilter> source, parser;
    ComPtr<IFileSourceFilter> load;
    ASSERT_EQ(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&source)), S_OK);
    ASSERT_EQ(source.As(&load), S_OK);
    ASSERT_EQ(load->Load(std::wstring(file.begin(), file.end()).c_str(), nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(WaveParser, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&parser)), S_OK);
    const ComPtr<TUpstreamWatch> watch = NewComObject<TUpstreamWatch>();
    const ComPtr<TTestSink> sink = NewComObject<TTestSink>();
    ASSERT_EQ(AddAndConnect(graph.Get(),
                            {{source.Get(), L"Source"}, {parser.Get(), L"Parser"}, {watch.Get(), L"Watch"}, {sink.Get(), L"Sink"}}),
              S_OK);
    ComPtr<IMediaControl> control;
    ASSERT_EQ(graph.As(&control), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ASSERT_TRUE(PumpUntil([&] { return !sink->Samples().empty(); }, 10000)) << "the tone plays";
    EXPECT_EQ(StopGraph(control.Get()), S_OK);
    EXPECT_GE(watch->FStops.load(), 1);
    EXPECT_TRUE(watch->FUpstreamStoppedFirst) << "the parser still ran when the filter it feeds was stopped";
}

namespace {

// The "AudioRender" device as a renderer whose stop waits until the test lets it go.
constexpr wchar_t HangingDevice[] =
    L"@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\{70E102B0-5556-11CE-97C0-00AA0055595A}";

class THangingRenderer : public TTestSink {
public:
    THangingRenderer(HANDLE release, std::atomic<bool>& stopped) : FRelease(release), FStopped(stopped) {}
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        WaitForSingleObject(FRelease, INFINITE);
        const HRESULT hr = TTestSink::Stop();
        FStopped = true;
        return hr;
    }

private:
    HANDLE FRelease;
    std::atomic<bool>& FStopped;
};

class GivenUpGraph : public TOpenFixture {
protected:
    // A WAV played through the hanging renderer, closed (the stop is given up), and the
    // renderer let go; then the engine closes again and opens another file as a play list does.
    void GivenUpStopThenLetGo();
};

void GivenUpGraph::GivenUpStopThenLetGo()
{
    const HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> stopped{false};
    const std::string held = Dir.File("held.wav");
    const std::string next = Dir.File("next.wav");
    for (const std::string& file : {held, next})
        WriteWav(file, TWavSpec{.Seconds = 2}, Sine(440, 0.2, 44100));
    {
        TClassRegistration renderer(CLSID_VideoRenderer, [&](IUnknown* outer, REFIID iid, void** object) {
            return outer ? CLASS_E_NOAGGREGATION : NewComObject<THangingRenderer>(release, stopped)->QueryInterface(iid, object);
        });
        ASSERT_EQ(renderer.Result(), S_OK);
        TCommonModule& e = Engine();
        e.AudioRender = HangingDevice;
        Add({held, next});
        ASSERT_TRUE(e.PlayInList(0, true));
        PumpMessages(300);
        e.ClosePlayingFile();
        EXPECT_EQ(e.GetFilterState(), esNoGraph);
        EXPECT_TRUE(FileHeld(held)) << "the given-up graph holds its file while its stop goes on";
        e.AudioRender = DefaultAudioRender;
    }
    SetEvent(release);
    EXPECT_TRUE(PumpUntil([&] { return stopped.load(); }, 5000)) << "the given-up stop ends once let go";
    Sleep(200);  // the stop's thread returns from the graph
    TCommonModule& e = Engine();
    EXPECT_TRUE(e.PlayInList(1, true)) << "the next entry opens";
    EXPECT_FALSE(FileHeld(held)) << "the graph went with its stop, and its file with it";
    e.ClosePlayingFile();
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), HasFailure() ? 1 : 0);
}

}  // namespace

// A graph whose own stop was given up lets its file go once that stop has ended: the file can
// be renamed or deleted without the player closing. In a process of its own: a graph left
// behind crashes this Wine's process end.
TEST_F(GivenUpGraph, ReleasesItsFileOnceItsStopHasEnded)
{
    EXPECT_EXIT(GivenUpStopThenLetGo(), ::testing::ExitedWithCode(0), "");
}
