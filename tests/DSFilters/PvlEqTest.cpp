// The sound-processor filter in Wine's filter graph manager: every PCM format to Wine's
// renderers, real processing, the delay, the callback's new size, flushing, the visual data,
// refused formats, S/PDIF pass-through, buffers and the interfaces.
#include "DSFilters/PvlEq.h"
#include "tests/DSFilters/PvlEqGraph.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include "framework/Registry.h"

#include <atomic>
#include <cstring>
#include <mmreg.h>
#include <oleauto.h>
#include <thread>

using namespace pvltest;

namespace {

// Class id the DVD test's source reports as its own; with this source upstream the filter's DVD()
// answers true.
const CLSID CLSID_DVDNavigatorFilter = {0x9b8c4620, 0x2c1a, 0x11d0, {0x84, 0x93, 0x00, 0xa0, 0x24, 0x38, 0xad, 0x48}};

// Creates a recorder and installs it as the filter's callback, so a test can read the stream
// descriptions, byte counts, peaks, blocks and flushes the filter reported. The tests that use it
// set the callback back to null before they end.
ComPtr<TRecorder> Record(TPvlSPFilter* filter)
{
    auto recorder = NewComObject<TRecorder>();
    filter->SetCallBack(recorder.Get());
    return recorder;
}

// Pairs the shared test chain with a fresh sound processor and the given input type. The last flag
// gives the sink an allocator of its own only, which makes the filter copy into the sink's
// buffers.
struct TChain : TTestChain<TPvlSPFilter> {
    TChain(const TBCMediaType& type, std::vector<TTestSample> samples, TTestSourceOptions options = {}, bool sinkOwnAllocatorOnly = false)
        : TTestChain(NewSoundProcessor(), *type.Get(), std::move(samples), options, sinkOwnAllocatorOnly)
    {
    }
};

// One filter the mapper returned. Merit stays zero when the filter data is absent, not a byte
// array, or shorter than eight bytes, because the offer is zero-initialised.
struct TOffer {
    CLSID ClassId;
    std::wstring Name;
    DWORD Merit;
};

// What the filter mapper offers for an audio input of the subtype: class ids, friendly names
// and the merits their filter data holds. The mapper skips a whole category whose own merit
// lies below the one asked for, so the filters' merits are read from their data.
std::vector<TOffer> MapperOffers(const GUID& subtype)
{
    std::vector<TOffer> offers;
    ComPtr<IFilterMapper2> mapper;
    // Any failure gives an empty list, which callers read as "not offered".
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&mapper))))
        return offers;
    // Major type and subtype in the pair layout that EnumMatchingFilters expects for its input
    // types.
    const GUID input[2] = {MEDIATYPE_Audio, subtype};
    ComPtr<IEnumMoniker> found;
    // Asks for an exact match, a merit above MERIT_DO_NOT_USE, an input pin taking this audio
    // subtype, and an output pin of any type (output needed, zero output types). A null enumerator
    // counts as failure too.
    if (FAILED(mapper->EnumMatchingFilters(&found, 0, TRUE, MERIT_DO_NOT_USE + 1, TRUE, 1, input, nullptr, nullptr, FALSE, TRUE,
                                           0, nullptr, nullptr, nullptr)) || !found)
        return offers;
    ComPtr<IMoniker> moniker;
    // ReleaseAndGetAddressOf drops the previous moniker before Next fills the pointer again.
    while (found->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        // Monikers without a property bag are skipped, not treated as errors.
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag))))
            continue;
        // All three variants are initialised first, so the VariantClear calls at the end of the
        // pass are valid even for reads that never ran or failed.
        VARIANT id, name, data;
        VariantInit(&id);
        VariantInit(&name);
        VariantInit(&data);
        TOffer offer{};
        // The offer is kept only when the class id parses and the friendly name is a string.
        // Because of the short-circuit, the later reads are not attempted once one check fails.
        if (SUCCEEDED(bag->Read(L"CLSID", &id, nullptr)) && id.vt == VT_BSTR && SUCCEEDED(CLSIDFromString(id.bstrVal, &offer.ClassId)) &&
            SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR) {
            offer.Name = name.bstrVal;
            // The filter data starts with its version and its merit, 32 bits each.
            if (SUCCEEDED(bag->Read(L"FilterData", &data, nullptr)) && data.vt == (VT_ARRAY | VT_UI1) &&
                data.parray->rgsabound[0].cElements >= 8)
                std::memcpy(&offer.Merit, static_cast<const BYTE*>(data.parray->pvData) + 4, 4);
            offers.push_back(offer);
        }
        // Cleared on every pass, so each moniker's strings and array are freed before the next one
        // is read.
        VariantClear(&id);
        VariantClear(&name);
        VariantClear(&data);
    }
    return offers;
}

// Finds the sound processor's entry by class id. The pointer points into the vector, so it is
// valid only while that vector lives; a null result means the mapper did not offer the filter.
const TOffer* Ours(const std::vector<TOffer>& offers)
{
    const auto it = std::find_if(offers.begin(), offers.end(), [](const TOffer& o) { return o.ClassId == CLSID_PvlSPFilter; });
    return it == offers.end() ? nullptr : &*it;
}

}  // namespace

// Each PCM layout, played through the filter to each renderer, must reach EC_COMPLETE. Afterwards
// the filter's stream description and callback must match the file.
TEST(PvlSPFilter, EveryPcmFormatPlaysToTheEndOnBothRenderers)
{
    struct Format {
        const char* name;
        TWavSpec wav;
    };
    const Format formats[] = {
        {"16-bit", TWavSpec{.Seconds = 0.4}},
        {"24-bit", TWavSpec{.Bits = 24, .Seconds = 0.4}},
        {"8-bit", TWavSpec{.Bits = 8, .Seconds = 0.4}},
        {"float", TWavSpec{.Bits = 32, .Float = true, .Seconds = 0.4}},
        {"6-channel extensible", TWavSpec{.Channels = 6, .Extensible = true, .Seconds = 0.4}},
    };
    // The same filter must work in front of both the Null Renderer and the DirectSound renderer.
    const std::pair<const char*, CLSID> renderers[] = {{"Null Renderer", CLSID_NullRendererFilter}, {"DirectSound", CLSID_DSoundRender}};
    TComInit com;
    TTempDir dir;
    for (const Format& format : formats) {
        const std::string wav = dir.File(std::string(format.name) + ".wav");
        // Written once per format and reused for both renderers. The specs leave the rate at its
        // default, which the checks below expect to be 44100.
        WriteWav(wav, format.wav, Sine(440, 0.5, format.wav.SampleRate));
        for (const auto& [rendererName, renderer] : renderers) {
            SCOPED_TRACE(std::string(format.name) + " to " + rendererName);
            auto graph = NewGraph();
            auto filter = NewSoundProcessor();
            // A new filter and recorder for every graph, so the byte count covers one run only.
            auto recorder = Record(filter.Get());
            // On failure, the names of the filters the graph holds are printed to show what it
            // built instead.
            ASSERT_EQ(RenderWavThrough(graph.Get(), wav, filter.Get(), filter->InputPin(), filter->OutputPin(), renderer), S_OK)
                << FilterNames(graph.Get());
            // The run is given up to 15000 ms to post EC_COMPLETE.
            EXPECT_EQ(RunUntilComplete(graph.Get(), 15000), EC_COMPLETE);

            const TDSStream stream = filter->Stream();
            EXPECT_EQ(stream.Frequency, 44100);
            EXPECT_EQ(stream.Channels, format.wav.Channels);
            EXPECT_EQ(stream.Bits, format.wav.Bits);
            EXPECT_EQ(stream.Float, format.wav.Float);
            ASSERT_FALSE(recorder->Types.empty());
            // The last type the callback saw is the one streamed; its bits must match the file.
            EXPECT_EQ(recorder->Types.back().Bits, format.wav.Bits);
            // Every frame passed the chain once.
            EXPECT_EQ(recorder->Bytes, static_cast<int64_t>(0.4 * 44100) * format.wav.Channels * format.wav.Bits / 8);
            // Detaches the recorder before it goes out of scope with the graph.
            filter->SetCallBack(nullptr);
        }
    }
}

// Two processors in a row: the first amplifies channel 0 by 20000, while the second only records.
// The defaults test reads 10000 as the Amplify default, so 20000 is twice that.
TEST(PvlSPFilter, AmplifyTwentyThousandDoublesTheSine)
{
    TComInit com;
    TTempDir dir;
    const std::string wav = dir.File("sine.wav");
    WriteWav(wav, TWavSpec{.Seconds = 0.5}, Sine(1000, 0.25, 44100));
    auto graph = NewGraph();
    auto first = NewSoundProcessor();
    auto second = NewSoundProcessor();
    // Each filter gets its own recorder: one shows the input of the first filter, the other shows
    // its output.
    auto before = Record(first.Get());
    auto after = Record(second.Get());
    ComPtr<IPvlSPAmplifyInterface> amplify;
    ASSERT_EQ(first.As(&amplify), S_OK);
    ASSERT_EQ(amplify->SetEnabled(true), S_OK);
    ASSERT_EQ(amplify->SetAmplify(0, 20000), S_OK);

    ASSERT_EQ(graph->AddFilter(first.Get(), L"First"), S_OK);
    ASSERT_EQ(graph->AddFilter(second.Get(), L"Second"), S_OK);
    ASSERT_EQ(ConnectWav(graph.Get(), wav, first->InputPin()), S_OK);
    // The two processors connect directly, with no other filter between them.
    ASSERT_EQ(graph->ConnectDirect(first->OutputPin(), second->InputPin(), nullptr), S_OK);
    ASSERT_EQ(ConnectRenderer(graph.Get(), second->OutputPin(), CLSID_NullRendererFilter), S_OK);
    ASSERT_EQ(RunUntilComplete(graph.Get(), 10000), EC_COMPLETE);

    // The second filter's callback sees what the first one made of the audio.
    EXPECT_NEAR(before->Peak, 8192, 2);
    EXPECT_NEAR(after->Peak, 2 * before->Peak, 1);
    first->SetCallBack(nullptr);
    second->SetCallBack(nullptr);
}

// The delay, in milliseconds, moves both the start and stop times by delay × 10000 units of 100
// ns. It moves them only while enabled, and negative values move them earlier.
TEST(PvlSPFilter, DelayShiftsTheSampleTimes)
{
    struct Case {
        bool enabled;
        int32_t delay;
        REFERENCE_TIME start, stop;
    };
    // For example, 500 ms gives 5000000, so 0..10000000 becomes 5000000..15000000. With delay
    // disabled the times stay as they were; -200 ms moves them back by 2000000.
    const Case cases[] = {{true, 500, 5000000, 15000000}, {false, 500, 0, 10000000}, {true, -200, -2000000, 8000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        TComInit com;
        // One silent 4096-byte sample spanning exactly one second (10000000 units).
        TChain chain(AudioType(44100, 2, 16), {TimedSample(std::vector<uint8_t>(4096), 0, 10000000)});
        ComPtr<IPvlSPDelayInterface> delay;
        ASSERT_EQ(chain.Filter.As(&delay), S_OK);
        // Both settings are made before the connection and the run.
        delay->SetEnabled(c.enabled);
        delay->SetDelay(c.delay);
        ASSERT_EQ(chain.Connect(), S_OK);
        ASSERT_EQ(RunUntilComplete(chain.Graph.Get(), 10000), EC_COMPLETE);
        const auto samples = chain.Sink->Samples();
        ASSERT_EQ(samples.size(), 1u);
        EXPECT_EQ(samples[0].Start, c.start);
        EXPECT_EQ(samples[0].Stop, c.stop);
    }
}

// The callback's Resize answer becomes the length of the sample delivered downstream. When the
// length changes, the stop times are recomputed from it.
TEST(PvlSPFilter, CallbackNewSizeSetsTheLengthAndTheEnd)
{
    struct Case {
        int32_t answer, length;
    };
    // 4096 bytes of 16-bit stereo; the source's buffers hold 65536 bytes.
    const Case cases[] = {{2048, 2048}, {2050, 2048}, {-1, 0}, {4096, 4096}, {999999, 65536}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TComInit com;
        // 4096 bytes are 1024 frames of 16-bit stereo: 1024 × 10000000 / 44100 = 232199 units, so
        // the sample's stop agrees with its data.
        TTestSample sample = TimedSample(std::vector<uint8_t>(4096, 1), 1000, 1000 + 232199);
        sample.MediaTimed = true;
        sample.MediaStart = 50;
        sample.MediaStop = 50 + 232199;
        TChain chain(AudioType(44100, 2, 16), {sample});
        auto recorder = Record(chain.Filter.Get());
        // The answer ignores the size the filter offers and always returns the case's value.
        recorder->Resize = [&](int32_t) { return c.answer; };
        ASSERT_EQ(chain.Connect(), S_OK);
        ASSERT_EQ(RunUntilComplete(chain.Graph.Get(), 10000), EC_COMPLETE);
        const auto samples = chain.Sink->Samples();
        ASSERT_EQ(samples.size(), 1u);
        EXPECT_EQ(samples[0].Data.size(), static_cast<size_t>(c.length));
        // For example, 2048 bytes / 2 bytes / 2 channels = 512 frames, × 10000000 / 44100 = 116099
        // units; so the stop becomes 1000 + 116099 and the media stop 50 + 116099. For length 0
        // the duration is 0.
        const REFERENCE_TIME duration = static_cast<REFERENCE_TIME>(c.length) * 10000000 / 2 / 2 / 44100;
        EXPECT_EQ(samples[0].Start, 1000);
        // An unchanged length keeps the source's own stop times rather than recomputing them.
        EXPECT_EQ(samples[0].Stop, c.length == 4096 ? 1000 + 232199 : 1000 + duration);
        EXPECT_EQ(samples[0].MediaStop, c.length == 4096 ? 50 + 232199 : 50 + duration);
        chain.Filter->SetCallBack(nullptr);
    }
}

// A seek while the graph runs must flush the filter. While its flush callback runs, the visual
// ring must already be empty and the filter must report that it is flushing.
TEST(PvlSPFilter, SeekFlushesTheRingAndCallsBack)
{
    TComInit com;
    TTempDir dir;
    const std::string wav = dir.File("long.wav");
    // Four seconds, so the seek to two seconds below lands inside the file.
    WriteWav(wav, TWavSpec{.Seconds = 4}, Sine(440, 0.5, 44100));
    auto graph = NewGraph();
    auto filter = NewSoundProcessor();
    auto recorder = Record(filter.Get());
    // -2 is a value the ring never reports, so it shows whether the flush callback ran at all. -1
    // is what the ring reports as its start once it is empty.
    int64_t fillAtFlush = -2, startAtFlush = -2;
    bool flushingAtFlush = false;
    recorder->OnFlush = [&] {
        fillAtFlush = filter->VisualRing().Fill();
        startAtFlush = filter->VisualRing().RingStart();
        flushingAtFlush = filter->Flushing();
    };
    ASSERT_EQ(RenderWavThrough(graph.Get(), wav, filter.Get(), filter->InputPin(), filter->OutputPin(), CLSID_DSoundRender), S_OK);
    ComPtr<IMediaControl> control;
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(graph.As(&control), S_OK);
    ASSERT_EQ(graph.As(&seeking), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Run()));

    void* buffer = nullptr;
    int32_t size = 0;
    PDSStream stream = nullptr;
    // True only once the filter has a block to return, which needs a running graph and enough data
    // in the ring.
    auto visual = [&] { return filter->GetVisualData(&buffer, &size, &stream) == S_OK; };
    ASSERT_TRUE(WaitFor(visual, 3000));
    // 16384 × 4 = 65536 bytes, the same block size the visual test below checks.
    EXPECT_EQ(size, 16384 * 4);
    ASSERT_EQ(recorder->Flushes, 0);

    // 20000000 units of 100 ns are two seconds.
    LONGLONG position = 20000000;
    ASSERT_TRUE(SUCCEEDED(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning)));
    // The checks right after SetPositions rely on the flush having run before the call returns.
    EXPECT_GE(recorder->Flushes, 1);
    EXPECT_EQ(fillAtFlush, 0);
    EXPECT_EQ(startAtFlush, -1);
    EXPECT_TRUE(flushingAtFlush);
    EXPECT_FALSE(filter->Flushing());
    // New data after the seek makes the visual data come back.
    EXPECT_TRUE(WaitFor(visual, 3000));
    control->Stop();
    filter->SetCallBack(nullptr);
}

// Running() is true only in the running state; Pause leaves it false; a stop empties the visual
// ring.
TEST(PvlSPFilter, RunningFollowsTheStatesAndStopEmptiesTheRing)
{
    TComInit com;
    TChain chain(AudioType(44100, 2, 16), {}, {.Manual = true});
    ASSERT_EQ(chain.Connect(), S_OK);
    // Straight from stopped to running: the base class pauses on the way.
    ASSERT_EQ(chain.Filter->Run(0), S_OK);
    EXPECT_TRUE(chain.Filter->Running());
    ASSERT_EQ(chain.Filter->Pause(), S_OK);
    EXPECT_FALSE(chain.Filter->Running());
    ASSERT_EQ(chain.Filter->Stop(), S_OK);

    // This time through the graph's control, not by calling the filter directly.
    ASSERT_TRUE(SUCCEEDED(chain.Control()->Run()));
    EXPECT_TRUE(chain.Filter->Running());
    for (const TTestSample& sample : CountingSamples(3))
        ASSERT_EQ(chain.Source->Send(sample), S_OK);
    // Each counting sample adds 4410 frames of four bytes (0.1 s at 44100 Hz): 3 × 17640 = 52920
    // bytes.
    EXPECT_EQ(chain.Filter->VisualRing().Fill(), 3 * 4410 * 4);
    ASSERT_EQ(chain.Control()->Stop(), S_OK);
    EXPECT_FALSE(chain.Filter->Running());
    EXPECT_EQ(chain.Filter->VisualRing().Fill(), 0);
}

// The block returned as visual data must start at the frame playing now, taken from the filter's
// stream time.
TEST(PvlSPFilter, VisualDataIsTheBlockPlayingNow)
{
    TComInit com;
    TChain chain(AudioType(44100, 2, 16), {}, {.Manual = true});
    ASSERT_EQ(chain.Connect(), S_OK);
    void* buffer = nullptr;
    int32_t size = 0;
    PDSStream stream = nullptr;
    // When not running, there is no buffer and the size is zero, but the stream description is
    // still handed out.
    EXPECT_EQ(chain.Filter->GetVisualData(&buffer, &size, &stream), S_FALSE);  // not running
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_NE(stream, nullptr);

    ASSERT_TRUE(SUCCEEDED(chain.Control()->Run()));
    // Thirty samples give three seconds of audio, much more than one 16384-frame block.
    for (const TTestSample& sample : CountingSamples(30))
        ASSERT_EQ(chain.Source->Send(sample), S_OK);
    REFERENCE_TIME before = 0, after = 0;
    // Waits until playback is past 0.2 s, so the block no longer sits at the very start of the
    // ring.
    ASSERT_TRUE(WaitFor([&] { return SUCCEEDED(chain.Filter->StreamTime(before)) && before > 2000000; }, 3000));
    // Stream time is read before and after GetVisualData, so the block's first frame must fall
    // between the two readings.
    ASSERT_EQ(chain.Filter->StreamTime(before), S_OK);
    ASSERT_EQ(chain.Filter->GetVisualData(&buffer, &size, &stream), S_OK);
    ASSERT_EQ(chain.Filter->StreamTime(after), S_OK);
    ASSERT_EQ(size, 16384 * 4);
    const int64_t frame = FirstFrameOf(buffer);
    // The frame for a stream time is time × 44100 / 10000000, with one frame of slack on each
    // side. For example, 2500000 units give frame 11025.
    EXPECT_GE(frame, before * 44100 / 10000000 - 1);
    EXPECT_LE(frame, after * 44100 / 10000000 + 1);
    EXPECT_EQ(stream->Frequency, 44100);
    EXPECT_EQ(stream->Channels, 2);
    chain.Control()->Stop();
}

// With a DVD source upstream, the visual block starts 2.92 s into the ring whatever the stream
// time: 2.92 × 44100 = 128772.
TEST(PvlSPFilter, VisualDataOfADvdLiesTwoPointNineTwoSecondsIntoTheRing)
{
    TComInit com;
    TChain chain(AudioType(44100, 2, 16), {}, {.Manual = true, .ClassId = CLSID_DVDNavigatorFilter});
    ASSERT_EQ(chain.Connect(), S_OK);
    EXPECT_TRUE(chain.Filter->DVD());
    ASSERT_TRUE(SUCCEEDED(chain.Control()->Run()));
    // 35 samples are 3.5 s, past the 2.92 s plus 16384 frames (about 3.29 s in all) that the block
    // spans.
    for (const TTestSample& sample : CountingSamples(35))
        ASSERT_EQ(chain.Source->Send(sample), S_OK);
    void* buffer = nullptr;
    int32_t size = 0;
    PDSStream stream = nullptr;
    ASSERT_TRUE(WaitFor([&] { return chain.Filter->GetVisualData(&buffer, &size, &stream) == S_OK; }, 2000));
    EXPECT_EQ(FirstFrameOf(buffer), 128772u);
    chain.Control()->Stop();
}

// Each refused format must fail with its own error code. It must leave the filter's stream
// description and its callback untouched.
TEST(PvlSPFilter, RefusedFormatsKeepTheStreamDescription)
{
    TComInit com;
    TBCMediaType video;
    video->majortype = MEDIATYPE_Video;
    video->subtype = MEDIASUBTYPE_RGB32;
    video->formattype = FORMAT_VideoInfo;
    TBCMediaType mpeg = AudioType(44100, 2, 16);
    mpeg->subtype = MEDIASUBTYPE_MPEG1AudioPayload;
    TBCMediaType cut = AudioType(44100, 2, 16);
    // 14 bytes, shorter than the 18 bytes of a WAVEFORMATEX.
    cut->cbFormat = 14;
    struct Case {
        const char* name;
        TBCMediaType type;
        HRESULT result;
    };
    const Case cases[] = {
        {"20-bit", AudioType(44100, 2, 20), VFW_E_TYPE_NOT_ACCEPTED}, {"video", video, VFW_E_INVALIDMEDIATYPE},
        {"MPEG audio", mpeg, VFW_E_INVALIDSUBTYPE},                  {"no channels", AudioType(44100, 0, 16), VFW_E_TYPE_NOT_ACCEPTED},
        {"rate 0", AudioType(0, 2, 16), VFW_E_TYPE_NOT_ACCEPTED},    {"short block", cut, VFW_E_TYPE_NOT_ACCEPTED},
    };
    auto filter = NewSoundProcessor();
    auto recorder = Record(filter.Get());
    // The accepted type is 48 kHz 24-bit, unlike every refused case, so a description overwritten
    // by a refused type would show.
    auto source = NewComObject<TTestSource>(*AudioType(48000, 2, 24).Get(), std::vector<TTestSample>{});
    auto graph = NewGraph();
    ASSERT_EQ(AddAndConnect(graph.Get(), {{source.Get(), L"Source"}, {filter.Get(), L"Sound processor"}}), S_OK);
    // After disconnecting, the filter still holds the 24-bit description it accepted, and the pins
    // are free for ReceiveConnection below.
    ASSERT_EQ(graph->Disconnect(source->OutputPin()), S_OK);
    ASSERT_EQ(graph->Disconnect(filter->InputPin()), S_OK);
    const TDSStream accepted = filter->Stream();
    EXPECT_EQ(accepted.Bits, 24);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The return code tells which check refused the type: major type, subtype, or format
        // fields.
        EXPECT_EQ(filter->InputPin()->ReceiveConnection(source->OutputPin(), c.type.Get()), c.result);
        EXPECT_EQ(filter->InputPin()->QueryAccept(c.type.Get()), S_FALSE);
        EXPECT_EQ(filter->Stream(), accepted);
    }
    // Only the one accepted connection reached the callback.
    EXPECT_EQ(recorder->Types.size(), 1u);
    filter->SetCallBack(nullptr);
}

// A sample carrying a type the filter refuses is rejected. The filter posts EC_ERRORABORT to the
// graph, keeps its description and delivers nothing.
TEST(PvlSPFilter, RefusedFormatOnASampleStopsTheStream)
{
    TComInit com;
    TChain chain(AudioType(44100, 2, 16), {}, {.Manual = true});
    ASSERT_EQ(chain.Connect(), S_OK);
    ASSERT_TRUE(SUCCEEDED(chain.Control()->Run()));
    TTestSample refused = TimedSample(std::vector<uint8_t>(64), 0, 1);
    // 20 bits per sample, refused as at connection time.
    refused.NewType = AudioType(44100, 2, 20);
    EXPECT_EQ(chain.Source->Send(refused), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(chain.Filter->Stream().Bits, 16);
    const auto events = chain.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), EC_ERRORABORT), events.end());
    chain.Control()->Stop();
    EXPECT_TRUE(chain.Sink->Samples().empty());
}

// A sample that carries a new type rebuilds the visual ring for that type. The change reaches the
// callback, and both samples still reach the sink.
TEST(PvlSPFilter, FormatOnASampleRebuildsTheRingAndIsReported)
{
    TComInit com;
    TChain chain(AudioType(44100, 2, 16), {}, {.Manual = true});
    auto recorder = Record(chain.Filter.Get());
    ASSERT_EQ(chain.Connect(), S_OK);
    ASSERT_TRUE(SUCCEEDED(chain.Control()->Run()));
    ASSERT_EQ(chain.Source->Send(TimedSample(std::vector<uint8_t>(4096), 0, 232199)), S_OK);
    // The 4096 bytes at 22050 Hz mono are 2048 frames, about 928799 units long, so the stop is
    // 232199 + 928799.
    TTestSample change = TimedSample(std::vector<uint8_t>(4096), 232199, 1160998);
    change.NewType = AudioType(22050, 1, 16);
    ASSERT_EQ(chain.Source->Send(change), S_OK);
    chain.Control()->Stop();
    // One type from the connection, one from the sample.
    ASSERT_EQ(recorder->Types.size(), 2u);
    EXPECT_EQ(recorder->Types[1].Frequency, 22050);
    EXPECT_EQ(recorder->Types[1].Channels, 1);
    // At 22050 Hz, one channel and two bytes per sample, one byte lasts 10000000 / 44100 ≈ 226.76
    // units.
    EXPECT_DOUBLE_EQ(chain.Filter->VisualRing().TimePerByte(), 10000000.0 / 22050 / 1 / 2);
    EXPECT_EQ(chain.Sink->Samples().size(), 2u);
    chain.Filter->SetCallBack(nullptr);
}

// The callbacks get the stream description as it was when they were called: a format taken on
// another thread meanwhile (a reconnection, a format change) does not change it under them.
TEST(PvlSPFilter, CallbacksKeepTheirDescriptionWhileAnotherThreadTakesAFormat)
{
    TComInit com;
    TChain chain(AudioType(44100, 2, 16), {}, {.Manual = true});
    auto recorder = Record(chain.Filter.Get());
    ASSERT_EQ(chain.Connect(), S_OK);
    ASSERT_TRUE(SUCCEEDED(chain.Control()->Run()));
    TPvlSPFilter* filter = chain.Filter.Get();
    std::thread writer;
    // The other thread stores its description and then waits for the callback lock.
    const auto takeFormatElsewhere = [&](uint32_t rate) {
        writer = std::thread([filter, rate] {
            const TBCMediaType type = AudioType(rate, 1, 16);
            filter->CheckInputType(type.Get());
        });
        return WaitFor([&] { return filter->Stream().Frequency == static_cast<int32_t>(rate); }, 5000);
    };

    TDSStream inBlock{};
    bool stored = false;
    // Runs inside the block callback: another thread takes 22050 Hz there, and the callback's
    // stream is copied only after that. The copy must still read 44100.
    recorder->DuringBlock = [&](PDSStream stream) {
        stored = takeFormatElsewhere(22050);
        inBlock = *stream;
    };
    ASSERT_EQ(chain.Source->Send(TimedSample(std::vector<uint8_t>(4096), 0, 232199)), S_OK);
    // The writer finishes only after the callback has returned and the lock was released.
    writer.join();
    recorder->DuringBlock = nullptr;
    ASSERT_TRUE(stored);
    EXPECT_EQ(inBlock.Frequency, 44100);
    EXPECT_EQ(inBlock.Channels, 2);
    // 4096 is the whole sample handed to the block callback.
    EXPECT_EQ(inBlock.Size, 4096);

    TDSStream inType{};
    std::atomic<int> types{0};
    // The first call is the main thread's own CheckInputType; the writer started inside it runs
    // its own notice later.
    recorder->DuringType = [&](PDSStream stream) {
        if (types++ != 0)
            return;  // the other thread's own notice, once it gets the lock
        stored = takeFormatElsewhere(11025);
        inType = *stream;
    };
    const TBCMediaType type = AudioType(48000, 2, 16);
    // Runs on the test thread and triggers DuringType; the type reported there must stay 48000
    // stereo.
    EXPECT_EQ(filter->CheckInputType(type.Get()), S_OK);
    writer.join();
    recorder->DuringType = nullptr;
    ASSERT_TRUE(stored);
    EXPECT_EQ(inType.Frequency, 48000);
    EXPECT_EQ(inType.Channels, 2);
    chain.Control()->Stop();
    chain.Filter->SetCallBack(nullptr);
}

// S/PDIF data must pass byte for byte even with amplification on. The filter must make no blocks,
// no visual data and no ring fill from it.
TEST(PvlSPFilter, SpdifPassesUntouched)
{
    TComInit com;
    std::vector<uint8_t> ac3(6144);
    // A pattern that is not silence, so any change to a byte would show in the comparison.
    for (size_t i = 0; i < ac3.size(); ++i)
        ac3[i] = static_cast<uint8_t>(i * 7 + 3);
    TChain chain(AudioType(48000, 2, 16, false, WAVE_FORMAT_DOLBY_AC3_SPDIF), {}, {.Manual = true});
    auto recorder = Record(chain.Filter.Get());
    ComPtr<IPvlSPAmplifyInterface> amplify;
    ASSERT_EQ(chain.Filter.As(&amplify), S_OK);
    amplify->SetEnabled(true);
    amplify->SetAmplify(0, 20000);
    ASSERT_EQ(chain.Connect(), S_OK);
    EXPECT_TRUE(chain.Filter->Stream().SPDIF);
    ASSERT_TRUE(SUCCEEDED(chain.Control()->Run()));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(chain.Source->Send(TimedSample(ac3, i * 320000LL, (i + 1) * 320000LL)), S_OK);
    void* buffer = nullptr;
    int32_t size = 0;
    PDSStream stream = nullptr;
    EXPECT_EQ(chain.Filter->GetVisualData(&buffer, &size, &stream), S_FALSE);
    chain.Control()->Stop();

    for (const auto& sample : chain.Sink->Samples())
        EXPECT_EQ(sample.Data, ac3);
    EXPECT_EQ(chain.Sink->Samples().size(), 3u);
    EXPECT_EQ(recorder->Blocks, 0);
    EXPECT_EQ(chain.Filter->VisualRing().Fill(), 0);
    chain.Filter->SetCallBack(nullptr);
}

// When the filter copies into the sink's allocator, it asks for ten buffers, each holding eight
// seconds of audio.
TEST(PvlSPFilter, CopiesGetBuffersOfEightSeconds)
{
    TComInit com;
    auto lone = NewSoundProcessor();
    ComPtr<IMemAllocator> allocator;
    ASSERT_EQ(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&allocator)), S_OK);
    ALLOCATOR_PROPERTIES request{};
    // With no connection there is no format to size buffers from, so the filter answers
    // E_UNEXPECTED.
    EXPECT_EQ(lone->DecideBufferSize(allocator.Get(), &request), E_UNEXPECTED);

    // A downstream pin with an allocator of its own makes the filter copy into it.
    TChain chain(AudioType(44100, 2, 16), {TimedSample(std::vector<uint8_t>(4096, 9), 0, 232199)}, {}, true);
    ASSERT_EQ(chain.Connect(), S_OK);
    EXPECT_TRUE(chain.Filter->UsingDifferentAllocators());
    // A null allocator is refused before anything else is checked.
    EXPECT_EQ(chain.Filter->DecideBufferSize(nullptr, &request), E_POINTER);
    ALLOCATOR_PROPERTIES granted{};
    ASSERT_EQ(chain.Sink->Allocator()->GetProperties(&granted), S_OK);
    EXPECT_EQ(granted.cBuffers, 10);
    // 2 × 352800 × 2 = 1411200 bytes, that is 44100 frames × 4 bytes × 8 s.
    EXPECT_EQ(granted.cbBuffer, 2 * 352800 * 2);
    EXPECT_EQ(granted.cbAlign, 16);
    ASSERT_EQ(RunUntilComplete(chain.Graph.Get(), 10000), EC_COMPLETE);
    ASSERT_EQ(chain.Sink->Samples().size(), 1u);
    EXPECT_EQ(chain.Sink->Samples()[0].Data, std::vector<uint8_t>(4096, 9));
}

// Every interface is reachable from the one object. Each reports its default values, keeps values
// that are set, and refuses bad arguments.
TEST(PvlSPFilter, InterfacesAnswerAsDocumented)
{
    TComInit com;
    auto filter = NewSoundProcessor();
    ComPtr<IPvlSPGeneralInterface> general;
    ComPtr<IPvlSPEqualizerInterface> equalizer;
    ComPtr<IPvlSPDelayInterface> delay;
    ComPtr<IPvlSPAmplifyInterface> amplify;
    ComPtr<IPvlSPDynamicAmplifyInterface> dynamic;
    ComPtr<IPvlSP3DSoundInterface> sound3D;
    ComPtr<IPvlSPVisualInterface> visual;
    ComPtr<IAMovieSetup> setup;
    ASSERT_EQ(filter.As(&general), S_OK);
    ASSERT_EQ(filter.As(&equalizer), S_OK);
    ASSERT_EQ(filter.As(&delay), S_OK);
    ASSERT_EQ(filter.As(&amplify), S_OK);
    ASSERT_EQ(filter.As(&dynamic), S_OK);
    ASSERT_EQ(filter.As(&sound3D), S_OK);
    ASSERT_EQ(filter.As(&visual), S_OK);
    ASSERT_EQ(filter.As(&setup), S_OK);
    ComPtr<IMediaSeeking> seeking;
    // Seeking is not among the filter's own interfaces.
    EXPECT_EQ(filter.As(&seeking), E_NOINTERFACE);
    // Every interface belongs to the one filter.
    ComPtr<IUnknown> a, b;
    visual.As(&a);
    delay.As(&b);
    EXPECT_EQ(a.Get(), b.Get());

    // All entries start at 2.0.
    std::vector<float> table(EQGainTableSize, 0.0f);
    ASSERT_EQ(equalizer->GetGainTable(table.data()), S_OK);
    EXPECT_EQ(std::count(table.begin(), table.end(), 2.0f), EQGainTableSize);
    // Changing one entry must come back exactly after the round trip.
    table[100] = 0.5f;
    ASSERT_EQ(equalizer->SetGainTable(table.data()), S_OK);
    std::vector<float> back(EQGainTableSize);
    equalizer->GetGainTable(back.data());
    EXPECT_EQ(back, table);

    int32_t value = 0;
    // Channel 9 is accepted below, while -1 and 10 are refused for both reading and writing.
    for (const int32_t channel : {-1, 10}) {
        EXPECT_EQ(amplify->GetAmplify(channel, &value), E_INVALIDARG);
        EXPECT_EQ(amplify->SetAmplify(channel, 5), E_INVALIDARG);
    }
    EXPECT_EQ(amplify->SetAmplify(9, 12345), S_OK);
    EXPECT_EQ(amplify->GetAmplify(9, &value), S_OK);
    EXPECT_EQ(value, 12345);

    struct Default {
        const char* name;
        std::function<HRESULT(int32_t*)> get;
        std::function<HRESULT(int32_t)> set;
        int32_t value;
    };
    // Defaults expected from a new filter. Each value is then set to 777, read back, and tested
    // with a null pointer.
    const Default defaults[] = {
        {"MaxAmplify", [&](int32_t* v) { return dynamic->GetMaxAmplify(v); }, [&](int32_t v) { return dynamic->SetMaxAmplify(v); }, 10000},
        {"AttackTime", [&](int32_t* v) { return dynamic->GetAttackTime(v); }, [&](int32_t v) { return dynamic->SetAttackTime(v); }, 1000},
        {"ReleaseTime", [&](int32_t* v) { return dynamic->GetReleaseTime(v); }, [&](int32_t v) { return dynamic->SetReleaseTime(v); }, 3000},
        {"Delay", [&](int32_t* v) { return delay->GetDelay(v); }, [&](int32_t v) { return delay->SetDelay(v); }, 0},
        {"Volume", [&](int32_t* v) { return sound3D->GetVolume(v); }, [&](int32_t v) { return sound3D->SetVolume(v); }, 0},
        {"Amplify", [&](int32_t* v) { return amplify->GetAmplify(0, v); }, [&](int32_t v) { return amplify->SetAmplify(0, v); }, 10000},
    };
    for (const Default& d : defaults) {
        SCOPED_TRACE(d.name);
        ASSERT_EQ(d.get(&value), S_OK);
        EXPECT_EQ(value, d.value);
        ASSERT_EQ(d.set(777), S_OK);
        ASSERT_EQ(d.get(&value), S_OK);
        EXPECT_EQ(value, 777);
        EXPECT_EQ(d.get(nullptr), E_POINTER);
    }
    bool enabled = true;
    // All five effects start disabled.
    for (auto get : {std::function<HRESULT(bool*)>([&](bool* v) { return equalizer->GetEnabled(v); }),
                     std::function<HRESULT(bool*)>([&](bool* v) { return delay->GetEnabled(v); }),
                     std::function<HRESULT(bool*)>([&](bool* v) { return amplify->GetEnabled(v); }),
                     std::function<HRESULT(bool*)>([&](bool* v) { return dynamic->GetEnabled(v); }),
                     std::function<HRESULT(bool*)>([&](bool* v) { return sound3D->GetEnabled(v); })}) {
        ASSERT_EQ(get(&enabled), S_OK);
        EXPECT_FALSE(enabled);
    }
    ASSERT_EQ(delay->SetEnabled(true), S_OK);
    ASSERT_EQ(delay->GetEnabled(&enabled), S_OK);
    EXPECT_TRUE(enabled);
    ASSERT_EQ(equalizer->GetEnabled(&enabled), S_OK);
    EXPECT_FALSE(enabled);  // each interface has its own switch

    // While dynamic amplification is off, the gain reads 0. Once it is on, it reads 1 before any
    // audio has passed.
    float gain = -1;
    ASSERT_EQ(dynamic->GetCurrentGain(&gain), S_OK);
    EXPECT_EQ(gain, 0.0f);  // disabled
    dynamic->SetEnabled(true);
    ASSERT_EQ(dynamic->GetCurrentGain(&gain), S_OK);
    EXPECT_EQ(gain, 1.0f);
}

// After one second of silence with dynamic amplification on, the gain must have risen above 1.
// Switching the effect off makes the gain read 0 again.
TEST(PvlSPFilter, CurrentGainIsZeroWhileDynamicAmplificationIsOff)
{
    TComInit com;
    // 44100 frames × 4 bytes of zeros, exactly one second.
    TChain chain(AudioType(44100, 2, 16), {TimedSample(std::vector<uint8_t>(44100 * 4), 0, 10000000)});
    ComPtr<IPvlSPDynamicAmplifyInterface> dynamic;
    ASSERT_EQ(chain.Filter.As(&dynamic), S_OK);
    dynamic->SetEnabled(true);
    // A release time of 0 and an attack of 5000 let the gain change within this one second of
    // silence.
    dynamic->SetReleaseTime(0);
    dynamic->SetAttackTime(5000);
    ASSERT_EQ(chain.Connect(), S_OK);
    ASSERT_EQ(RunUntilComplete(chain.Graph.Get(), 10000), EC_COMPLETE);
    float gain = 0;
    ASSERT_EQ(dynamic->GetCurrentGain(&gain), S_OK);
    EXPECT_GT(gain, 1.0f);  // silence raised the gain
    dynamic->SetEnabled(false);
    ASSERT_EQ(dynamic->GetCurrentGain(&gain), S_OK);
    EXPECT_EQ(gain, 0.0f);
}

TEST(PvlSPFilter, ClassFactoryMakesCountedInstances)
{
    TComInit com;
    // The count is read before creating, so counters left by other tests do not matter.
    const long before = TPvlSPFilter::InstanceCount();
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(TBCClassFactory::Create(&TPvlSPFilter::CreateFromFactory, &factory), S_OK);
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_PPV_ARGS(&filter)), S_OK);
    EXPECT_EQ(TPvlSPFilter::InstanceCount(), before + 1);
    EXPECT_EQ(static_cast<TPvlSPFilter*>(filter.Get())->ObjectName(), L"Parvolux SoundProcessor Filter");
    CLSID clsid{};
    ASSERT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_PvlSPFilter);
    // Dropping the last reference destroys the filter, so the count returns to its earlier value.
    filter.Reset();
    EXPECT_EQ(TPvlSPFilter::InstanceCount(), before);
}

// Register must make the filter visible to the mapper for PCM and float audio, with its name and
// merit. Unregister must remove both the registry key and the offer.
TEST(PvlSPFilter, RegistersWithTheFilterMapperAndUnregistersWithoutTrace)
{
    TComInit com;
    ComPtr<IAMovieSetup> setup;
    ASSERT_EQ(NewSoundProcessor().As(&setup), S_OK);
    // A preferred audio filter left behind would be offered to every later graph.
    struct TUnregister {
        // The destructor runs even when an ASSERT leaves the test early.
        ~TUnregister() { TPvlSPFilter::UnregisterFilter(); }
    } unregisterAtExit;
    // The instance key that registration is expected to create under HKEY_CLASSES_ROOT.
    const std::string instanceKey =
        "CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\{A8B7C7E6-939C-4FE5-B605-101E5D9D522B}";
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);

    ASSERT_EQ(setup->Register(), S_OK);
    EXPECT_TRUE(reg.KeyExists(instanceKey));
    for (const GUID& subtype : {MEDIASUBTYPE_PCM, MEDIASUBTYPE_IEEE_FLOAT}) {
        const std::vector<TOffer> offers = MapperOffers(subtype);
        const TOffer* ours = Ours(offers);
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(ours->Name, L"Parvolux SoundProcessor Filter");
        // 0x800000 is MERIT_PREFERRED.
        EXPECT_EQ(ours->Merit, 0x800000u);
    }
    // MPEG audio is not among the registered input types.
    EXPECT_EQ(Ours(MapperOffers(MEDIASUBTYPE_MPEG1AudioPayload)), nullptr);

    ASSERT_EQ(setup->Unregister(), S_OK);
    EXPECT_FALSE(reg.KeyExists(instanceKey));
    // The mapper no longer offers it after unregistering.
    EXPECT_EQ(Ours(MapperOffers(MEDIASUBTYPE_PCM)), nullptr);
}
