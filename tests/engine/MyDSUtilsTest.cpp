// Graph utilities on real Wine graphs.
#include "engine/MyDSUtils.h"

#include "engine/CommonUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavWriter.h"
#include "tests/support/WineGraph.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pvltest;

namespace {

// Uses the first output pin FindPin reports, which for the sources here is the one pin that
// carries their stream.
ComPtr<IPin> OutputPinOf(IBaseFilter* filter)
{
    return FindPin(filter, PINDIR_OUTPUT);
}

// A failure is recorded with EXPECT but does not stop the test, so the returned pointer may be
// null.
ComPtr<IBaseFilter> AddSource(IGraphBuilder* graph, const std::string& fileName)
{
    ComPtr<IBaseFilter> source;
    EXPECT_EQ(graph->AddSourceFilter(AnsiToWide(fileName).c_str(), L"source", &source), S_OK) << fileName;
    return source;
}

}  // namespace

TEST(MyDSUtils, FriendlyNameOfTheDefaultSoundDevice)
{
    TComInit com;
    ComPtr<IBaseFilter> filter;
    WideString name = L"stale";
    // The out name is overwritten, so the "stale" text must not survive a successful call.
    EXPECT_EQ(GetFriendlyNameFromDisplayName(DefaultAudioRender, filter, name), S_OK);
    EXPECT_EQ(name, L"Default DirectSound Device");
    ASSERT_TRUE(filter);
    CLSID id{};
    filter->GetClassID(&id);
    EXPECT_EQ(id, CLSID_DSoundRender);
}

TEST(MyDSUtils, AMissingDeviceGivesNoFilterAndANameOnlyWhenTheNameParses)
{
    TComInit com;
    ComPtr<IBaseFilter> filter;
    WideString name = L"stale";
    // A display name that does not parse as a moniker yields no filter and clears the name.
    EXPECT_TRUE(FAILED(GetFriendlyNameFromDisplayName(L"not a moniker", filter, name)));
    EXPECT_FALSE(filter);
    EXPECT_TRUE(name.empty());
    // A device name of the right form whose device is not there: no filter, no readable name.
    EXPECT_TRUE(FAILED(GetFriendlyNameFromDisplayName(
        L"@device:cm:{E0F158E1-CB04-11D0-BD4E-00A0C911CE86}\\No Such Device", filter, name)));
    EXPECT_FALSE(filter);
    // A name that parses but has no device behind it fills in "Unknown" instead of leaving the
    // name empty.
    EXPECT_EQ(name, L"Unknown");
}

// A device the system does not list is not waited for (a stale setting, or no sound device at
// all, would hold every open); one it lists is, since its key may be being written anew.
TEST(MyDSUtils, BindSoundDeviceWaitsOnlyForADeviceTheSystemLists)
{
    TComInit com;
    std::vector<WideString> listed;
    // The list must hold the default device, or the "present" case below would have nothing to
    // bind.
    ASSERT_EQ(ListSoundDeviceNames(listed), S_OK);
    ASSERT_NE(std::find(listed.begin(), listed.end(), WideString(DefaultAudioRender)), listed.end());
    const WideString unplugged = L"@device:cm:{E0F158E1-CB04-11D0-BD4E-00A0C911CE86}\\Unplugged Headset";

    ComPtr<IBaseFilter> renderer;
    TSoundDeviceBind gone;
    EXPECT_TRUE(FAILED(BindSoundDevice(unplugged, renderer, &listed, &gone)));
    EXPECT_FALSE(renderer);
    // No pause is spent on a device missing from the list, and Gone records why the bind failed.
    EXPECT_EQ(gone.Pauses, 0);
    EXPECT_TRUE(gone.Gone);

    TSoundDeviceBind present;
    EXPECT_EQ(BindSoundDevice(DefaultAudioRender, renderer, &listed, &present), S_OK);
    EXPECT_TRUE(renderer);
    EXPECT_FALSE(present.Gone);

    // Listed (as a device is while its key is written anew), its bind is tried again.
    listed.push_back(unplugged);
    TSoundDeviceBind waited;
    EXPECT_TRUE(FAILED(BindSoundDevice(unplugged, renderer, &listed, &waited)));
    // Once the same device is listed, the failing bind is retried with pauses, and it is not
    // marked Gone.
    EXPECT_GT(waited.Pauses, 0);
    EXPECT_FALSE(waited.Gone);
}

TEST(MyDSUtils, CanCreateFilterTellsRegisteredClassesFromOthers)
{
    TComInit com;
    // The second value is whether CanCreateFilter should say yes. GUID_NULL and a creatable class
    // that is not a filter both count as no.
    const std::pair<CLSID, bool> cases[] = {
        {CLSID_DSoundRender, true},
        {CLSID_AviSplitter, true},
        {CLSID_VideoRenderer, true},
        {CLSID_OverlayMixer, false},
        {GUID_NULL, false},
        {CLSID_FilterGraph, false},  // creatable, but no filter
    };
    for (const auto& [id, creatable] : cases)
        EXPECT_EQ(CanCreateFilter(id), creatable);
}

TEST(MyDSUtils, IsPinConnectedReportsThePinsOwnAnswer)
{
    TComInit com;
    auto graph = NewGraph();
    TTempDir dir;
    // The test writes a 0.2-second 440 Hz tone at 44100 Hz, so the source has a real output pin to
    // render.
    WriteWav(dir.File("x.wav"), TWavSpec{.Seconds = 0.2}, Sine(440, 0.2, 44100));
    auto source = AddSource(graph.Get(), dir.File("x.wav"));
    ComPtr<IPin> out = OutputPinOf(source.Get());
    // A null pin gives E_POINTER. An unconnected pin gives VFW_E_NOT_CONNECTED, and the same pin
    // gives S_OK after Render connects it.
    EXPECT_EQ(IsPinConnected(nullptr), E_POINTER);
    EXPECT_EQ(IsPinConnected(out.Get()), VFW_E_NOT_CONNECTED);
    ASSERT_EQ(graph->Render(out.Get()), S_OK);
    EXPECT_EQ(IsPinConnected(out.Get()), S_OK);
}

TEST(MyDSUtils, GetPinMediaTypeGivesTheFirstTypeOrAFailure)
{
    TComInit com;
    auto graph = NewGraph();
    auto source = AddSource(graph.Get(), FixturePath("mpeg4_mp3.avi"));
    TMediaTypePtr type;
    // A null pin gives E_FAIL and leaves the type empty.
    EXPECT_EQ(GetPinMediaType(nullptr, type), E_FAIL);
    EXPECT_FALSE(type);
    ASSERT_EQ(GetPinMediaType(OutputPinOf(source.Get()).Get(), type), S_OK);
    ASSERT_TRUE(type);
    // The file source's pin offers a byte stream typed as AVI, not the decoded audio or video.
    EXPECT_EQ(type->majortype, MEDIATYPE_Stream);
    EXPECT_EQ(type->subtype, MEDIASUBTYPE_Avi);
}

TEST(MyDSUtils, RemoveAllFiltersEmptiesARenderedGraph)
{
    TComInit com;
    // A null graph counts as already empty and succeeds.
    EXPECT_EQ(RemoveAllFilters(nullptr), S_OK);
    auto graph = NewGraph();
    ASSERT_TRUE(SUCCEEDED(graph->RenderFile(AnsiToWide(FixturePath("mpeg4_mp3.avi")).c_str(), nullptr)));
    ASSERT_FALSE(FilterNames(graph.Get()).empty());
    EXPECT_EQ(RemoveAllFilters(graph.Get()), S_OK);
    // FilterNames gives the graph's filter names joined by ", ", so an empty string means no
    // filter is left.
    EXPECT_EQ(FilterNames(graph.Get()), L"");
}

TEST(MyDSUtils, RemoveGraphFromRotRevokesARegistration)
{
    TComInit com;
    auto graph = NewGraph();
    ComPtr<IRunningObjectTable> table;
    ASSERT_EQ(GetRunningObjectTable(0, &table), S_OK);
    ComPtr<IMoniker> moniker;
    ASSERT_EQ(CreateItemMoniker(L"!", L"PvlTestGraph", &moniker), S_OK);
    DWORD cookie = 0;
    // ROTFLAGS_REGISTRATIONKEEPSALIVE makes the table hold the graph, so only RemoveGraphFromRot
    // ends the registration.
    ASSERT_TRUE(SUCCEEDED(table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, graph.Get(), moniker.Get(), &cookie)));
    EXPECT_EQ(RemoveGraphFromRot(cookie), S_OK);
    // After the cookie has been revoked once, revoking it again fails.
    EXPECT_TRUE(FAILED(RemoveGraphFromRot(cookie)));
}

TEST(MyDSUtils, ConnectMatchingSplitterFindsTheSplitterOfAStream)
{
    TComInit com;
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"mpeg4_mp3.avi", L"AVI Splitter"},
        {"tone.mp3", L"MPEG-I Stream Splitter"},
    };
    for (const auto& [file, splitterName] : cases) {
        auto graph = NewGraph();
        auto source = AddSource(graph.Get(), FixturePath(file));
        ComPtr<IBaseFilter> splitter;
        EXPECT_TRUE(SUCCEEDED(ConnectMatchingSplitter(graph.Get(), OutputPinOf(source.Get()).Get(), splitter))) << file;
        ASSERT_TRUE(splitter) << file;
        EXPECT_EQ(IsPinConnected(OutputPinOf(source.Get()).Get()), S_OK);
        // Only the splitter is added: the graph holds exactly the splitter and the source, listed
        // with the splitter first.
        EXPECT_EQ(FilterNames(graph.Get()), std::wstring(splitterName) + L", source") << file;
        EXPECT_TRUE(OutputPinOf(splitter.Get()));
    }
}

TEST(MyDSUtils, ConnectMatchingSplitterWithoutTakerLeavesTheGraphAsItWas)
{
    TComInit com;
    TTempDir dir;
    std::vector<uint8_t> noise(4096);
    // Shifting i * 7919 right by 3 and keeping the low byte fills 4096 bytes that no splitter in
    // these cases takes.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
    WriteAll(dir.File("noise.bin"), noise);
    auto graph = NewGraph();
    auto source = AddSource(graph.Get(), dir.File("noise.bin"));
    ComPtr<IBaseFilter> splitter;
    // The result is not checked here; what matters is that no splitter is given back, the graph
    // holds only the source, and the pin is still unconnected.
    ConnectMatchingSplitter(graph.Get(), OutputPinOf(source.Get()).Get(), splitter);
    EXPECT_FALSE(splitter);
    EXPECT_EQ(FilterNames(graph.Get()), L"source");
    EXPECT_EQ(IsPinConnected(OutputPinOf(source.Get()).Get()), VFW_E_NOT_CONNECTED);
    // A null graph or pin gives E_POINTER.
    EXPECT_EQ(ConnectMatchingSplitter(nullptr, nullptr, splitter), E_POINTER);
}

TEST(MyDSUtils, AddMPEG1SplitterConnectsAnMpegAudioStream)
{
    TComInit com;
    auto graph = NewGraph();
    auto source = AddSource(graph.Get(), FixturePath("tone.mp3"));
    ComPtr<IBaseFilter> splitter;
    ASSERT_EQ(AddMPEG1Splitter(graph.Get(), OutputPinOf(source.Get()).Get(), splitter), S_OK);
    ASSERT_TRUE(splitter);
    // The added splitter's output must carry audio, which confirms the MPEG audio stream was
    // parsed.
    EXPECT_EQ(FilterNames(graph.Get()), L"MPEG I Stream Splitter, source");
    TMediaTypePtr type;
    ASSERT_EQ(GetPinMediaType(OutputPinOf(splitter.Get()).Get(), type), S_OK);
    EXPECT_EQ(type->majortype, MEDIATYPE_Audio);
}

TEST(MyDSUtils, AddMPEG1SplitterThatCannotConnectLeavesNoFilterBehind)
{
    TComInit com;
    auto graph = NewGraph();
    auto source = AddSource(graph.Get(), FixturePath("mpeg4_mp3.avi"));
    ComPtr<IBaseFilter> splitter;
    // An AVI stream cannot connect to the MPEG-1 splitter, and the failed splitter must be removed
    // so the graph again holds only the source.
    EXPECT_TRUE(FAILED(AddMPEG1Splitter(graph.Get(), OutputPinOf(source.Get()).Get(), splitter)));
    EXPECT_FALSE(splitter);
    EXPECT_EQ(FilterNames(graph.Get()), L"source");
}

TEST(MyDSUtils, FindAC3SpdifPinFindsTheInputThatTakesAc3OverSpdif)
{
    TComInit com;
    ComPtr<IPin> pin;
    // A null filter gives E_FAIL.
    EXPECT_EQ(FindAC3SpdifPin(nullptr, pin), E_FAIL);
    ComPtr<IBaseFilter> splitter;
    ASSERT_EQ(CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&splitter)), S_OK);
    // The pin must also come back empty when the filter has no input that takes S/PDIF.
    EXPECT_EQ(FindAC3SpdifPin(splitter.Get(), pin), E_FAIL);  // its input takes streams, not audio
    EXPECT_FALSE(pin);
    ComPtr<IBaseFilter> sound;
    ASSERT_EQ(CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&sound)), S_OK);
    // This platform's DirectSound renderer takes the S/PDIF format.
    ASSERT_EQ(FindAC3SpdifPin(sound.Get(), pin), S_OK);
    ASSERT_TRUE(pin);
    PIN_DIRECTION direction;
    pin->QueryDirection(&direction);
    // The pin found is an input pin, the one the S/PDIF audio would be connected to.
    EXPECT_EQ(direction, PINDIR_INPUT);
}
