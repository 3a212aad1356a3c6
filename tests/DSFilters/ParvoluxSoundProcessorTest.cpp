// The sound-processor component: its filter, property caches with and without a filter,
// the equaliser bands, callbacks as events, the visual timer and leaving a graph.
#include "DSFilters/ParvoluxSoundProcessor.h"
#include "tests/DSFilters/PvlEqGraph.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace pvltest;

namespace {

// Turns the component's filter into the concrete filter type; a component made under a designing
// owner has no filter, and the null passes through, so callers use the result to tell the two
// cases apart.
TPvlSPFilter* FilterOf(const TParvoluxSoundProcessor& processor)
{
    return static_cast<TPvlSPFilter*>(processor.Filter());
}

// Every property as the component and the filter's interfaces see it.
struct TProperty {
    const char* name;
    // Reads the value through the component, which answers from the filter when there is one and
    // from its own cache when there is not.
    std::function<int32_t(TParvoluxSoundProcessor&)> get;
    std::function<void(TParvoluxSoundProcessor&, int32_t)> set;
    // Reads the same value straight from the filter's state; for Amplify only channel 0 of the
    // chain's array is compared.
    std::function<int32_t(TPvlSPFilter&)> inFilter;
    // What the getter reports on a component without a filter right after construction; with a
    // filter the getter may show the filter's default instead, e.g. DynamicMaxAmplify 0 here
    // against 10000 from the filter.
    int32_t constructed;
    // A value that differs from the constructed one, so a set that is lost shows up as a mismatch.
    int32_t other;
    int32_t resource;  // as the engine's window resource sets it
};

// Builds a fresh table on each call; the tests below walk all eleven entries in the same order.
std::vector<TProperty> Properties()
{
    using P = TParvoluxSoundProcessor;
    using F = TPvlSPFilter;
    return {
        {"EqualizerEnabled", [](P& p) { return p.EqualizerEnabled(); }, [](P& p, int32_t v) { p.SetEqualizerEnabled(v); },
         [](F& f) { return static_cast<int32_t>(f.Chain().EqualizerEnabled); }, 0, 1, 0},
        {"AmplifyEnabled", [](P& p) { return p.AmplifyEnabled(); }, [](P& p, int32_t v) { p.SetAmplifyEnabled(v); },
         [](F& f) { return static_cast<int32_t>(f.Chain().AmplifyEnabled); }, 0, 1, 0},
        {"Amplify", [](P& p) { return p.Amplify(); }, [](P& p, int32_t v) { p.SetAmplify(v); },
         [](F& f) { return static_cast<int32_t>(f.Chain().Amplify[0]); }, 10000, 15000, 10000},
        {"DynamicAmplifyEnabled", [](P& p) { return p.DynamicAmplifyEnabled(); }, [](P& p, int32_t v) { p.SetDynamicAmplifyEnabled(v); },
         [](F& f) { return static_cast<int32_t>(f.Chain().DynamicAmplifyEnabled); }, 0, 1, 0},
        {"DynamicMaxAmplify", [](P& p) { return p.DynamicMaxAmplify(); }, [](P& p, int32_t v) { p.SetDynamicMaxAmplify(v); },
         [](F& f) { return static_cast<int32_t>(f.Chain().DynamicMaxAmplify); }, 0, 4000, 0},
        {"DynamicAttackTime", [](P& p) { return p.DynamicAttackTime(); }, [](P& p, int32_t v) { p.SetDynamicAttackTime(v); },
         [](F& f) { return static_cast<int32_t>(f.Chain().DynamicAttackTime); }, 0, 1500, 1000},
        {"DynamicReleaseTime", [](P& p) { return p.DynamicReleaseTime(); }, [](P& p, int32_t v) { p.SetDynamicReleaseTime(v); },
         [](F& f) { return static_cast<int32_t>(f.Chain().DynamicReleaseTime); }, 0, 2500, 3000},
        {"DelayEnabled", [](P& p) { return p.DelayEnabled(); }, [](P& p, int32_t v) { p.SetDelayEnabled(v); },
         [](F& f) { return static_cast<int32_t>(f.DelayEnabled); }, 0, 1, 0},
        {"Delay", [](P& p) { return p.Delay(); }, [](P& p, int32_t v) { p.SetDelay(v); }, [](F& f) { return static_cast<int32_t>(f.Delay); }, 0, 350, 0},
        {"Sound3DEnabled", [](P& p) { return p.Sound3DEnabled(); }, [](P& p, int32_t v) { p.SetSound3DEnabled(v); },
         [](F& f) { return static_cast<int32_t>(f.Chain().Sound3DEnabled); }, 0, 1, 0},
        {"Sound3DVolume", [](P& p) { return p.Sound3DVolume(); }, [](P& p, int32_t v) { p.SetSound3DVolume(v); },
         [](F& f) { return static_cast<int32_t>(f.Chain().Sound3DVolume); }, 0, 1526, 0},
    };
}

}  // namespace

// The instance count is taken before the component exists, so the checks can show that
// constructing makes exactly one filter and that destroying frees it again.
TEST(ParvoluxSoundProcessor, MakesItsFilterWithBothPins)
{
    TComInit com;
    const long before = TPvlSPFilter::InstanceCount();
    {
        TParvoluxSoundProcessor processor(nullptr);
        ASSERT_NE(processor.Filter(), nullptr);
        EXPECT_EQ(TPvlSPFilter::InstanceCount(), before + 1);
        EXPECT_EQ(FilterOf(processor)->ObjectName(), L"Parvolux Sound Processor Filter");
        PIN_DIRECTION direction;
        ASSERT_NE(processor.InputPin(), nullptr);
        processor.InputPin()->QueryDirection(&direction);
        EXPECT_EQ(direction, PINDIR_INPUT);
        ASSERT_NE(processor.OutputPin(), nullptr);
        processor.OutputPin()->QueryDirection(&direction);
        EXPECT_EQ(direction, PINDIR_OUTPUT);
        // The component answers for the filter's interfaces.
        ComPtr<IPvlSPVisualInterface> visual;
        // The query goes to the component but succeeds through its filter; a component without a
        // filter answers E_NOINTERFACE for the same interface.
        EXPECT_EQ(processor.QueryInterface(IID_PPV_ARGS(&visual)), S_OK);
        EXPECT_FALSE(processor.VisualEnabled());
        EXPECT_EQ(processor.VisualInterval(), 25);
        EXPECT_FALSE(processor.Timer()->Enabled());
        EXPECT_EQ(processor.Timer()->Interval(), 25u);
        // Every entry of the gain table starts at 2.0, which the band tests below use as the
        // untouched value.
        EXPECT_EQ(std::count(processor.GainTable().begin(), processor.GainTable().end(), 2.0f), EQGainTableSize);
    }
    EXPECT_EQ(TPvlSPFilter::InstanceCount(), before);
}

TEST(ParvoluxSoundProcessor, PropertiesGoThroughTheFilter)
{
    TComInit com;
    TParvoluxSoundProcessor processor(nullptr);
    TPvlSPFilter& filter = *FilterOf(processor);
    for (const TProperty& p : Properties()) {
        SCOPED_TRACE(p.name);
        // The getter answers the filter's value, whatever the constructor cached.
        EXPECT_EQ(p.get(processor), p.inFilter(filter));
        // Each set must reach the filter at once, and the getter must read the new value back from
        // it.
        p.set(processor, p.other);
        EXPECT_EQ(p.inFilter(filter), p.other);
        EXPECT_EQ(p.get(processor), p.other);
    }
    // The filter's own defaults show through the component's zero: dynamic amplification
    // switched on right away reaches up to ×10.
    TParvoluxSoundProcessor fresh(nullptr);
    EXPECT_EQ(fresh.DynamicMaxAmplify(), 10000);
    EXPECT_EQ(fresh.DynamicAttackTime(), 1000);
    EXPECT_EQ(fresh.DynamicReleaseTime(), 3000);
    // Before dynamic amplification is switched on the current gain reads 0; switching it on makes
    // the filter report 1000.
    EXPECT_EQ(fresh.DynamicCurrentGain(), 0);
    fresh.SetDynamicAmplifyEnabled(true);
    EXPECT_EQ(fresh.DynamicCurrentGain(), 1000);
}

TEST(ParvoluxSoundProcessor, DesignedComponentKeepsItsValuesWithoutAFilter)
{
    TComInit com;
    TComponent owner;
    // With a designing owner the component is built without a filter or pins, so every property
    // lives only in its cache.
    owner.SetDesigning(true);
    auto* processor = NewComponent<TParvoluxSoundProcessor>(&owner);
    ASSERT_EQ(processor->Filter(), nullptr);
    EXPECT_EQ(processor->InputPin(), nullptr);
    for (const TProperty& p : Properties()) {
        SCOPED_TRACE(p.name);
        // Without a filter the getter returns the cached constructed value, e.g. 0 for
        // DynamicMaxAmplify, where a filter would report 10000.
        EXPECT_EQ(p.get(*processor), p.constructed);
        p.set(*processor, p.other);
        EXPECT_EQ(p.get(*processor), p.other);
    }
    EXPECT_EQ(processor->DynamicCurrentGain(), 0);
    // S_FALSE, not an error, when there is no filter to take out.
    EXPECT_EQ(processor->RemoveFilterFromGraph(), S_FALSE);
    processor->SetEqualizerBand(2, 30);  // only the component's table
    // The gain for band 2 at 30 works out as 2.0 × 10^(30/100) ≈ 3.9905, and bin 10 lies inside
    // that band.
    EXPECT_NEAR(processor->GainTable()[10], 2.0 * std::pow(10.0, 0.3), 1e-5);
    ComPtr<IPvlSPVisualInterface> visual;
    EXPECT_EQ(processor->QueryInterface(IID_PPV_ARGS(&visual)), E_NOINTERFACE);

    // The timer still fires, with no data and a description that carries none.
    int fired = 0;
    // The sender is the component's timer and not the component itself.
    processor->SetOnVisualData([&](TObject* sender, void* buffer, int32_t size, PDSStream stream) {
        ++fired;
        EXPECT_EQ(sender, processor->Timer());
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(size, 0);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(*stream, TDSStream{});
    });
    processor->SetVisualInterval(15);
    processor->SetVisualEnabled(true);
    // WaitFor pumps messages between its checks; at a 15 ms interval two firings fit well inside
    // the 2000 ms limit.
    EXPECT_TRUE(WaitFor([&] { return fired >= 2; }, 2000));
}

TEST(ParvoluxSoundProcessor, ResourceValuesReachTheFilterOrStayInTheCache)
{
    TComInit com;
    TComponent designer;
    designer.SetDesigning(true);
    auto* withoutFilter = NewComponent<TParvoluxSoundProcessor>(&designer);
    TParvoluxSoundProcessor withFilter(nullptr);
    for (TParvoluxSoundProcessor* processor : {withoutFilter, &withFilter}) {
        SCOPED_TRACE(processor->Filter() ? "with a filter" : "without a filter");
        // The filter's own defaults must not hide a value that never reached it.
        if (TPvlSPFilter* filter = FilterOf(*processor)) {
            // 1000 and 3000 are both the filter's defaults and the resource's values; setting 7
            // first means a value that never reached the filter shows up as 7.
            filter->Chain().DynamicAttackTime = 7;
            filter->Chain().DynamicReleaseTime = 7;
        }
        processor->ApplyResourceValues();
        for (const TProperty& p : Properties()) {
            SCOPED_TRACE(p.name);
            TPvlSPFilter* filter = FilterOf(*processor);
            // Values the resource leaves as constructed leave the filter's own defaults alone.
            if (filter && p.resource == p.constructed)
                continue;
            EXPECT_EQ(p.get(*processor), p.resource);
            if (filter) {
                EXPECT_EQ(p.inFilter(*filter), p.resource);
            }
        }
        // Applying the resource values also switches the visual timer on and sets its interval to
        // 30.
        EXPECT_TRUE(processor->VisualEnabled());
        EXPECT_TRUE(processor->Timer()->Enabled());
        EXPECT_EQ(processor->Timer()->Interval(), 30u);
    }
}

TEST(ParvoluxSoundProcessor, VisualSettingsTouchTheTimerOnlyWhenTheyChange)
{
    TComInit com;
    TParvoluxSoundProcessor processor(nullptr);
    processor.Timer()->SetEnabled(true);
    // The setter compares with the component's own flag, not with the timer, so a timer switched
    // on directly stays on.
    processor.SetVisualEnabled(false);  // already false: the timer is left alone
    EXPECT_TRUE(processor.Timer()->Enabled());
    processor.SetVisualEnabled(true);
    // Going true and then false counts as a change, so this time the timer is switched off.
    processor.SetVisualEnabled(false);
    EXPECT_FALSE(processor.Timer()->Enabled());
    processor.Timer()->SetInterval(99);
    // 25 is the current interval, so the timer keeps the 99 it was given directly.
    processor.SetVisualInterval(25);
    EXPECT_EQ(processor.Timer()->Interval(), 99u);
    // 30 is a change, so it reaches both the timer and the getter.
    processor.SetVisualInterval(30);
    EXPECT_EQ(processor.Timer()->Interval(), 30u);
    EXPECT_EQ(processor.VisualInterval(), 30);
}

TEST(ParvoluxSoundProcessor, EqualizerBandsReachTheFilter)
{
    TComInit com;
    TParvoluxSoundProcessor processor(nullptr);
    ComPtr<IPvlSPEqualizerInterface> equalizer;
    // The band is set through the component, but the check reads the table back through the
    // filter's own equaliser interface.
    ASSERT_EQ(processor.Filter()->QueryInterface(IID_PPV_ARGS(&equalizer)), S_OK);
    // Sized to hold the whole table that GetGainTable writes.
    std::vector<float> inFilter(EQGainTableSize);

    processor.SetEqualizerBand(4, -50);
    const auto& table = processor.GainTable();
    // The table is row-major, EQGainRows rows of EQGainBins entries, and each band covers the same
    // bins in every row.
    for (int row = 0; row < EQGainRows; ++row) {
        // Band 4 at -50 gives 2.0 × 10^(-50/100) = 2.0 × 0.316228 ≈ 0.632456 on bins 29 through
        // 47.
        EXPECT_NEAR(table[row * EQGainBins + 29], 0.632456, 1e-5);
        EXPECT_NEAR(table[row * EQGainBins + 47], 0.632456, 1e-5);
        // Bins 28 and 48 sit just outside band 4 and keep the starting 2.0.
        EXPECT_EQ(table[row * EQGainBins + 28], 2.0f);
        EXPECT_EQ(table[row * EQGainBins + 48], 2.0f);
    }
    equalizer->GetGainTable(inFilter.data());
    EXPECT_EQ(inFilter, table);

    const std::vector<float> kept = table;
    // Band indexes 10 and -1 are ignored: neither the component's table nor the filter's table
    // changes.
    processor.SetEqualizerBand(10, 50);
    processor.SetEqualizerBand(-1, 50);
    EXPECT_EQ(processor.GainTable(), kept);
    equalizer->GetGainTable(inFilter.data());
    EXPECT_EQ(inFilter, kept);
}

TEST(ParvoluxSoundProcessor, CallbacksBecomeEventsAndBlocksKeepTheirLength)
{
    TComInit com;
    std::vector<TTestSample> samples;
    // Four blocks of 4096 bytes, each filled with its own index, with back-to-back timestamps.
    for (int i = 0; i < 4; ++i)
        samples.push_back(TimedSample(std::vector<uint8_t>(4096, static_cast<uint8_t>(i)), i * 232199LL, (i + 1) * 232199LL));
    // The run without a PCM handler checks that blocks still flow to the sink unchanged when
    // nobody takes the callback.
    for (const bool withHandler : {true, false}) {
        SCOPED_TRACE(withHandler);
        TParvoluxSoundProcessor processor(nullptr);
        int changes = 0, blocks = 0, flushes = 0;
        TDSStream reported{};
        processor.SetOnMediaTypeChange([&](TObject* sender, PDSStream stream) {
            EXPECT_EQ(sender, &processor);
            reported = *stream;
            ++changes;
        });
        processor.SetOnFilterFlush([&](TObject* sender) {
            EXPECT_EQ(sender, &processor);
            ++flushes;
        });
        if (withHandler)
            processor.SetOnPCMDataCallBack([&](TObject* sender, void*, int32_t length, int32_t& newSize, PDSStream) {
                EXPECT_EQ(sender, &processor);
                // newSize comes in equal to length; the handler leaves it alone, so each block
                // should leave the filter at full length.
                EXPECT_EQ(newSize, length);
                ++blocks;
            });
        // A manual source sends nothing by itself; each block goes out only through Send below.
        auto source = NewComObject<TTestSource>(*AudioType(32000, 2, 16).Get(), samples, TTestSourceOptions{.Manual = true});
        auto sink = NewComObject<TTestSink>();
        auto graph = NewGraph();
        ASSERT_EQ(AddAndConnect(graph.Get(), {{source.Get(), L"Source"}, {processor.Filter(), L"Sound processor"}, {sink.Get(), L"Sink"}}), S_OK);
        // Connecting the pins is enough to raise the media-type event once, before the graph runs.
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(reported.Frequency, 32000);
        EXPECT_EQ(processor.Stream().Frequency, 32000);
        EXPECT_EQ(processor.Stream().Channels, 2);
        ComPtr<IMediaControl> control;
        graph.As(&control);
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        for (const auto& sample : samples)
            ASSERT_EQ(source->Send(sample), S_OK);
        // A begin and end flush pair must reach the component as exactly one OnFilterFlush.
        ASSERT_EQ(source->SendBeginFlush(), S_OK);
        ASSERT_EQ(source->SendEndFlush(), S_OK);
        control->Stop();
        EXPECT_EQ(flushes, 1);
        EXPECT_EQ(blocks, withHandler ? 4 : 0);
        // 4 × 4096 = 16384 bytes reach the sink in both runs.
        EXPECT_EQ(sink->AllData().size(), 4u * 4096);
        // The filter is taken out while the graph still exists, before the locals go out of scope.
        processor.RemoveFilterFromGraph();
    }
}

TEST(ParvoluxSoundProcessor, VisualTimerHandsOnThePlayingBlock)
{
    TComInit com;
    TTempDir dir;
    const std::string wav = dir.File("tone.wav");
    // A 3-second 440 Hz sine at 44100 Hz, long enough for several timer firings during playback.
    WriteWav(wav, TWavSpec{.Seconds = 3}, Sine(440, 0.5, 44100));
    TParvoluxSoundProcessor processor(nullptr);
    int withData = 0;
    TObject* from = nullptr;
    processor.SetOnVisualData([&](TObject* sender, void* buffer, int32_t size, PDSStream stream) {
        from = sender;
        // Only firings that carry a buffer of 16384 × 4 = 65536 bytes at 44100 Hz are counted;
        // other firings only record the sender.
        if (buffer && size == 16384 * 4 && stream->Frequency == 44100)
            ++withData;
    });
    auto graph = NewGraph();
    // The DirectSound renderer plays in real time, so blocks are being processed while the timer
    // fires.
    ASSERT_EQ(RenderWavThrough(graph.Get(), wav, processor.Filter(), processor.InputPin(), processor.OutputPin(), CLSID_DSoundRender), S_OK);
    processor.SetVisualInterval(30);
    processor.SetVisualEnabled(true);
    ComPtr<IMediaControl> control;
    graph.As(&control);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // Three qualifying firings within 3000 ms, on a 30 ms timer, while the 3-second file plays.
    EXPECT_TRUE(WaitFor([&] { return withData >= 3; }, 3000));
    EXPECT_EQ(from, processor.Timer());
    control->Stop();
    processor.SetVisualEnabled(false);
    // Leaving the graph keeps no reference to it: a kept one would hold the whole graph,
    // its file and its threads after the engine lets the file go.
    const ULONG graphRefs = RefCount(graph.Get());
    processor.RemoveFilterFromGraph();
    EXPECT_EQ(RefCount(graph.Get()), graphRefs);
}

TEST(ParvoluxSoundProcessor, RemoveFilterFromGraphFreesItForTheNextGraph)
{
    TComInit com;
    TTempDir dir;
    const std::string wav = dir.File("tone.wav");
    WriteWav(wav, TWavSpec{.Seconds = 0.3}, Sine(440, 0.5, 44100));
    TParvoluxSoundProcessor processor(nullptr);
    // The removal is called through the interface the engine uses, not through the class.
    IGraphFilterComponent& asTheEngineSeesIt = processor;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto graph = NewGraph();
        ASSERT_EQ(RenderWavThrough(graph.Get(), wav, processor.Filter(), processor.InputPin(), processor.OutputPin(), CLSID_NullRendererFilter),
                  S_OK);
        EXPECT_EQ(RunUntilComplete(graph.Get(), 10000), EC_COMPLETE);
        // The peers are kept before removal so that both sides can be checked for disconnection
        // afterwards.
        ComPtr<IPin> upstream, downstream;
        ASSERT_EQ(processor.InputPin()->ConnectedTo(&upstream), S_OK);
        ASSERT_EQ(processor.OutputPin()->ConnectedTo(&downstream), S_OK);

        EXPECT_EQ(asTheEngineSeesIt.RemoveFilterFromGraph(), S_OK);
        // The filter's name must no longer be among the graph's filters.
        EXPECT_EQ(FilterNames(graph.Get()).find(L"Sound processor"), std::wstring::npos);
        ComPtr<IPin> peer;
        EXPECT_EQ(upstream->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
        EXPECT_EQ(downstream->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
        // Both neighbours and the filter's own input must be disconnected, so the second round can
        // add and connect the same filter again.
        EXPECT_EQ(processor.InputPin()->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    }
    // Outside a graph there is nothing to take out.
    FILTER_INFO info{};
    // pGraph is null here, so the info holds no graph reference that would need releasing.
    ASSERT_EQ(processor.Filter()->QueryFilterInfo(&info), S_OK);
    EXPECT_EQ(info.pGraph, nullptr);
}

TEST(ParvoluxSoundProcessor, DestructionTakesTheFilterOutOfItsGraph)
{
    TComInit com;
    auto graph = NewGraph();
    const long before = TPvlSPFilter::InstanceCount();
    {
        TParvoluxSoundProcessor processor(nullptr);
        // The graph outlives the component, so only the component's destructor can take the filter
        // out of it.
        ASSERT_EQ(graph->AddFilter(processor.Filter(), L"Sound processor"), S_OK);
    }
    // An empty name list shows the filter was removed, and the instance count below shows it was
    // freed too.
    EXPECT_EQ(FilterNames(graph.Get()), L"");
    EXPECT_EQ(TPvlSPFilter::InstanceCount(), before);
}
