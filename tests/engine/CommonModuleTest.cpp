// The engine module under Wine: creation, state codes, transport, positions and volume on a
// real graph, closing and flushing, and stepping through the play list.
#include "engine/CommonUnit.h"

#include "playlist/PlayList.h"
#include "tests/support/AC3DecoderDouble.h"
#include "tests/support/SurroundEffectDoubles.h"

#include "tests/engine/EngineFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavWriter.h"
#include "tests/support/WineGraph.h"

#include <gtest/gtest.h>

#include <thread>

using namespace pvltest;

namespace {

// 100,000,000 in the engine's 100-nanosecond units: the length of the default WAV that OpenWav
// writes.
constexpr int64_t TenSeconds = 100000000;

// Fixture with a temporary install folder, fake windows that all record into one log, and an
// engine made on first use. Members are built in declaration order, so Log, Dir and List exist
// before the fakes that take them. They are torn down in reverse, so the engine goes before the
// fakes it refers to, and Com goes last.
class EngineTest : public ::testing::Test {
protected:
    // Each test gets a fresh Data\filetypes.cfg whose first line starts with "//". A test that
    // needs another file replaces or deletes it before its first Engine() call, because the engine
    // reads the file while it is being made.
    void SetUp() override
    {
        ForceDirectories(Dir.File("Data"));
        WriteAll(Dir.File("Data\\filetypes.cfg"), "//All|*.avi;*.wav\r\nVideo|*.avi\r\nAudio|*.wav;*.mp3\r\n");
        // Services is filled before the engine exists because the engine takes it in its
        // constructor, so a test that changes a service must also do so before Engine().
        Services.ControlForm = &ControlForm;
        Services.VideoForm = &VideoForm;
        Services.OSDForm = &OSD;
        Services.PlaylistForm = &PlaylistForm;
    }

    // Creates the engine on the first call, so a test can change filetypes.cfg or Services
    // beforehand; later calls return the same object.
    TTestEngine& Engine()
    {
        if (!FEngine)
            FEngine = std::make_unique<TTestEngine>(Services, Log);
        return *FEngine;
    }

    // A 10-second WAV rendered by the platform, its interfaces handed to the engine as the
    // graph build hands them over.
    ComPtr<IGraphBuilder> OpenWav(double seconds = 10)
    {
        const std::string wav = Dir.File("tone.wav");
        WriteWav(wav, TWavSpec{.Seconds = seconds}, Sine(440, 0.25, 44100));
        // The platform builds the playback chain from the file, and the engine is then given its
        // own reference to each interface it uses, which FlushGraph and ClosePlayingFile later
        // release.
        ComPtr<IGraphBuilder> graph = NewGraph();
        EXPECT_EQ(graph->RenderFile(AnsiToWide(wav).c_str(), nullptr), S_OK);
        TCommonModule& e = Engine();
        e.Graph = graph;
        graph.As(&e.GraphConfig);
        graph.As(&e.GraphSite);
        graph.As(&e.MediaEvent);
        graph.As(&e.MediaSeeking);
        graph.As(&e.BasicAudio);
        // Graph events go as WM_PLAYEVENT to window 0, since the fake control form's Handle() is
        // null.
        e.MediaEvent->SetNotifyWindow(0, WM_PLAYEVENT, 0);
        // Calls logged so far are dropped, so each test's expectations start from the opened
        // graph.
        Log.Calls.clear();
        // Returned so the test keeps its own reference and can inspect the graph after the engine
        // has let go of it.
        return graph;
    }

    // Polls GetFilterState up to 100 times and pumps messages between polls so that state changes
    // can finish. It returns the last state seen, so on a timeout the failing comparison shows the
    // state actually reached.
    uint8_t WaitForState(uint8_t wanted)
    {
        uint8_t state = Engine().GetFilterState();
        for (int i = 0; i < 100 && state != wanted; ++i) {
            PumpMessages(20);
            state = Engine().GetFilterState();
        }
        return state;
    }

    // Declared first so that COM stays initialised until every other member, the engine and its
    // graph included, is destroyed.
    TComInit Com;
    TTempDir Dir;
    TEngineLog Log;
    TFakeControlForm ControlForm{Log, Dir.Path()};
    TFakeVideoForm VideoForm{Log};
    TFakeOSDForm OSD{Log};
    TFakePlayList List{Log};
    TFakePlaylistForm PlaylistForm{&List};
    TEngineServices Services;
    // Null until Engine() is first called.
    std::unique_ptr<TTestEngine> FEngine;
};

// Reads the level straight from the graph, not through the engine. It starts at 1, so a failed
// get_Volume shows as 1, which matches none of the expected levels (all at or below 0).
long GraphVolume(TCommonModule& engine)
{
    long volume = 1;
    engine.BasicAudio->get_Volume(&volume);
    return volume;
}

}  // namespace

TEST_F(EngineTest, CreationReadsTheFileTypesOfTheInstallFolder)
{
    TCommonModule& e = Engine();
    // The "//" first line stays out of the dialog but still names the known extensions.
    EXPECT_EQ(e.OpenFilesDialog->Filter, "Video|*.avi|Audio|*.wav;*.mp3|");
    EXPECT_EQ(e.OpenFilesDialog->FilterIndex, 0);
    // Only the "//" line supplies known extensions, upper-cased, so *.MP3 from the Audio line is
    // not among them.
    ASSERT_EQ(e.KnownExtensions().Count(), 2);
    EXPECT_EQ(e.KnownExtensions()[0], "*.AVI");
    EXPECT_EQ(e.KnownExtensions()[1], "*.WAV");
    EXPECT_EQ(e.OpenFilesDialog->Options, (TOpenOptions{ofHideReadOnly, ofAllowMultiSelect, ofEnableSizing}));
    // Dir.Path() is also the install folder that the fake control form reports.
    EXPECT_EQ(e.MediaIDFolder, Dir.Path() + "MediaID");
}

TEST_F(EngineTest, CreationWithoutFileTypesLeavesFilterAndExtensionsEmpty)
{
    // Deleted before the first Engine() call, so construction finds no file.
    FileDelete(Dir.File("Data\\filetypes.cfg"));
    EXPECT_TRUE(Engine().OpenFilesDialog->Filter.empty());
    EXPECT_EQ(Engine().KnownExtensions().Count(), 0);
}

TEST_F(EngineTest, CreationReadsTheShippedFileTypes)
{
    // Copies the file from the source tree, so this checks that its first line is the all-media
    // filter.
    WriteAll(Dir.File("Data\\filetypes.cfg"), ReadAll(SourcePath("Data/filetypes.cfg")));
    EXPECT_TRUE(Engine().OpenFilesDialog->Filter.starts_with("All Media Files|*.avi;"));
    EXPECT_GE(Engine().KnownExtensions().IndexOf("*.WMV"), 0);
    EXPECT_GE(Engine().KnownExtensions().IndexOf("*.MP3"), 0);
}

TEST_F(EngineTest, CreationMakesTheComponentsInTheModulesOrder)
{
    TCommonModule& e = Engine();
    // Checked index by index, so the order of creation matters as well as the names.
    const std::vector<std::string> names = {"OpenFilesDialog", "SRS_CS1", "DirectVobSub1", "AC3Filter1", "SRS_TS1"};
    ASSERT_EQ(e.ComponentCount(), static_cast<int>(names.size()));
    for (int i = 0; i < e.ComponentCount(); ++i)
        EXPECT_EQ(e.Components(i)->Name, names[static_cast<size_t>(i)]);
    // The outside filters are not installed here: the controls work on their caches.
    EXPECT_FALSE(e.SRS_CS1->IsFilterPresent() || e.DirectVobSub1->IsFilterPresent() ||
                 e.AC3Filter1->IsFilterPresent() || e.SRS_TS1->IsFilterPresent());
    // Values held by the controls themselves while no filter stands behind them.
    EXPECT_EQ(e.SRS_TS1->TruBassLevel(), 80);
    EXPECT_EQ(e.DirectVobSub1->SelectedLanguage(), -1);
}

TEST_F(EngineTest, CreationSetsTheSettingsVisualsAndBitmaps)
{
    TCommonModule& e = Engine();
    EXPECT_EQ(e.AudioRender, L"@device:cm:{E0F158E1-CB04-11D0-BD4E-00A0C911CE86}\\Default DirectSound Device");
    EXPECT_EQ(e.BufferMode, 1);
    EXPECT_EQ(e.BufferSecs, 5);
    EXPECT_TRUE(e.Multicast && e.TCP && e.UDP && e.HTTP);
    EXPECT_FALSE(e.UDPFixedPort);
    EXPECT_EQ(e.HTTPProxyMode, 1);
    EXPECT_EQ(e.Visual.Mode, 2);
    EXPECT_TRUE(e.Visual.ShowPeaks && e.Visual.UseFade);
    EXPECT_EQ(e.VisualBackColor, 0xBB7B42u);
    // The two visual bitmaps: 255 wide, as high as the main window's visualisation display.
    for (const auto* bitmap : {e.VisualBitmap.get(), e.FadeBitmap.get()}) {
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->Width(), 255);
        // 48 is what TFakeControlForm::VisualHeight returns.
        EXPECT_EQ(bitmap->Height(), 48);
    }
    // Two separate bitmaps, not one shared object.
    EXPECT_NE(e.VisualBitmap.get(), e.FadeBitmap.get());
    // The spectrum transform: 1024 points, unscaled, in natural order.
    ASSERT_TRUE(e.VisualFFT);
    EXPECT_EQ(e.VisualFFT->FFTSizeInt(), 1024);
    EXPECT_FALSE(e.VisualFFT->Scale);
    EXPECT_TRUE(e.VisualFFT->ReOrder);
}

TEST_F(EngineTest, VideoRenderersListTheCreatableRenderersOfThisPlatform)
{
    TCommonModule& e = Engine();
    // The overlay mixers cannot be created here.
    const CLSID vmr = {0x6BC1CFFA, 0x8FC1, 0x4261, {0xAC, 0x22, 0xCF, 0xB4, 0xCC, 0x38, 0xDB, 0x50}};
    const std::vector<std::pair<std::string, CLSID>> expected = {
        {"VMR9", CLSID_VideoMixingRenderer9}, {"VMR", vmr}, {"Normal", CLSID_VideoRenderer}};
    ASSERT_EQ(e.VideoRenderers.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TVideoRenderItem& item = *e.VideoRenderers[i];
        EXPECT_EQ(item.Index, static_cast<int>(i));
        EXPECT_EQ(item.ShortName, expected[i].first);
        EXPECT_EQ(item.ClassID, expected[i].second);
    }
    EXPECT_EQ(e.VideoRenderers[0]->FriendlyName, L"Video Mixing Renderer 9");
    EXPECT_EQ(e.VideoRenderers[0]->DisplayName,
              L"@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\{51B4ABF3-748F-4E3B-A276-C828330E926A}");
    EXPECT_EQ(e.VideoRenderers[2]->FriendlyName, L"VideoRenderer");
}

TEST_F(EngineTest, WithoutAGraphEverythingIsQuietAndStateIsThree)
{
    TTestEngine& e = Engine();
    Log.Calls.clear();
    VideoForm.IsVisible = true;
    EXPECT_EQ(e.GetFilterState(), esNoGraph);
    e.SetFilterState(esNoGraph);
    e.SetFilterState(esRunning);
    e.Play();
    e.Pause();
    e.Stop();
    e.GotoPercent(50);
    EXPECT_EQ(e.GetDurication(), 0);
    EXPECT_EQ(e.GetPosition(), 0);
    EXPECT_FALSE(e.SetPosition(10));
    EXPECT_EQ(e.GetMSecfromPercent(50), 0);
    EXPECT_EQ(e.GetVolume(), 0);
    e.SetVolume(5000);
    // Every call above must be a silent no-op. front() in the message is only evaluated when the
    // check fails, that is, when Calls is not empty.
    EXPECT_TRUE(Log.Calls.empty()) << Log.Calls.front();
}

TEST_F(EngineTest, StateCodesFollowTheGraph)
{
    auto graph = OpenWav();
    TTestEngine& e = Engine();
    // A freshly rendered graph starts out stopped.
    EXPECT_EQ(e.GetFilterState(), esStopped);
    e.SetFilterState(esPaused);
    // State changes can finish later, so each one is waited for.
    EXPECT_EQ(WaitForState(esPaused), esPaused);
    e.SetFilterState(esRunning);
    EXPECT_EQ(WaitForState(esRunning), esRunning);
    e.SetFilterState(esStopped);
    EXPECT_EQ(WaitForState(esStopped), esStopped);
    // 7 is not a state code, so the graph stays stopped.
    e.SetFilterState(7);
    EXPECT_EQ(e.GetFilterState(), esStopped);
    // esNoGraph releases the graph rather than changing its state.
    e.SetFilterState(esNoGraph);
    EXPECT_EQ(e.GetFilterState(), esNoGraph);
    EXPECT_FALSE(e.Graph);
}

TEST_F(EngineTest, TransportShowsItsTextOnlyWhileTheVideoWindowIsVisible)
{
    auto graph = OpenWav();
    TTestEngine& e = Engine();
    e.Play();
    EXPECT_EQ(WaitForState(esRunning), esRunning);
    e.Pause();
    EXPECT_EQ(WaitForState(esPaused), esPaused);
    // With the video window hidden, transport still changes the state but shows no on-screen text.
    EXPECT_TRUE(Log.Calls.empty());

    VideoForm.IsVisible = true;
    // From paused, PlayPause runs and logs "OSD Play 3". From running, it pauses with a blinking
    // text and logs "OSD blink Pause on". The trailing number is the seconds argument given to
    // ShowTextTimed.
    e.PlayPause();
    EXPECT_EQ(WaitForState(esRunning), esRunning);
    e.PlayPause();
    EXPECT_EQ(WaitForState(esPaused), esPaused);
    e.Play();
    EXPECT_EQ(WaitForState(esRunning), esRunning);
    e.Pause();
    EXPECT_EQ(WaitForState(esPaused), esPaused);
    const std::vector<std::string> texts = {"OSD Play 3", "OSD blink Pause on", "OSD Play 3", "OSD Pause 3"};
    EXPECT_EQ(Log.Calls, texts);
}

TEST_F(EngineTest, StopSeeksToTheStartAndStops)
{
    auto graph = OpenWav();
    TTestEngine& e = Engine();
    VideoForm.IsVisible = true;
    e.Pause();
    ASSERT_EQ(WaitForState(esPaused), esPaused);
    // Moves to 4 s (40,000,000 units) so that a return to 0 can be seen.
    ASSERT_TRUE(e.SetPosition(40000000));
    // Cleared so that only Stop's own on-screen text is compared.
    Log.Calls.clear();
    e.Stop();
    EXPECT_EQ(WaitForState(esStopped), esStopped);
    EXPECT_EQ(e.GetPosition(), 0);
    EXPECT_EQ(Log.Calls, std::vector<std::string>{"OSD Stop 5"});
}

TEST_F(EngineTest, DurationsAndPositionsAreInHundredNanoseconds)
{
    auto graph = OpenWav();
    TTestEngine& e = Engine();
    EXPECT_EQ(e.GetDurication(), TenSeconds);
    EXPECT_EQ(e.GetMSecfromPercent(50), 50);
    EXPECT_EQ(e.GetMSecfromPercent(0), 0);
    EXPECT_EQ(e.GetMSecfromPercent(-5), 0);
    e.Pause();
    ASSERT_EQ(WaitForState(esPaused), esPaused);

    // 7 s, which must not move the stop position.
    EXPECT_TRUE(e.SetPosition(70000000));
    EXPECT_EQ(e.GetPosition(), 70000000);
    EXPECT_EQ(e.GetDurication(), TenSeconds);  // the stop position stays where it was
    const std::pair<double, int64_t> percents[] = {{25, 25000000}, {0, 0}, {99.5, 99500000}, {-5, 0}};
    for (const auto& [percent, position] : percents) {
        // Each case first restores 7 s, so a GotoPercent that did nothing would leave 70,000,000
        // and fail. Expected positions are percent × TenSeconds / 100, e.g. 25 gives 25,000,000,
        // and -5 is held at 0.
        ASSERT_TRUE(e.SetPosition(70000000));
        e.GotoPercent(percent);
        EXPECT_EQ(e.GetPosition(), position) << percent;
    }
}

TEST_F(EngineTest, SetVolumeReachesTheGraphThroughTheCurve)
{
    auto graph = OpenWav();
    TTestEngine& e = Engine();
    const std::pair<int32_t, long> cases[] = {
        {10000, 0}, {5000, -903}, {1000, -3000}, {100, -6000}, {0, -10000}, {3, -10000}, {20000, 0}, {-50, -10000}};
    for (const auto& [volume, level] : cases) {
        // A marker level that no case expects, so a SetVolume that never reached the graph fails.
        e.BasicAudio->put_Volume(-1234);
        e.SetVolume(volume);
        EXPECT_EQ(GraphVolume(e), level) << volume;
        EXPECT_EQ(e.GetVolume(), level) << volume;
    }
}

TEST_F(EngineTest, FlushGraphLeavesNoFilterAndNoInterface)
{
    // The outside filters as doubles, so that the controls hold filters to put into the graph.
    TCircleSurroundDouble circleSurround;
    TTruSurroundDouble truSurround;
    TAC3DecoderDouble decoder;
    // The doubles exist before OpenWav first creates the engine, so the controls find their
    // filters when the engine is made.
    auto graph = OpenWav();
    TTestEngine& e = Engine();
    ASSERT_TRUE(e.SRS_CS1->IsFilterPresent() && e.SRS_TS1->IsFilterPresent() && e.AC3Filter1->IsFilterPresent());
    // Records RemoveFilterFromGraph, so the flush's call order can be checked.
    TFakeFilterComponent processor(Log, "SP");
    e.PvlSprocessor = &processor;
    ASSERT_EQ(graph->AddFilter(e.SRS_CS1->Filter(), L"SRS CircleSurround II Filter"), S_OK);
    ASSERT_EQ(graph->AddFilter(e.SRS_TS1->Filter(), L"SRS TruSurround XT Filter"), S_OK);
    ASSERT_EQ(graph->AddFilter(e.AC3Filter1->Filter(), L"AC3Filter"), S_OK);
    ComPtr<IBaseFilter> renderer;
    ASSERT_EQ(graph->FindFilterByName(L"Default DirectSound Device", &renderer), S_OK);
    e.AudioRenderer = renderer;
    ComPtr<IPin> pin = FindPin(renderer.Get(), PINDIR_INPUT);
    ASSERT_TRUE(pin);
    e.AudioChainInput = pin;
    // These lists and interfaces are filled by hand so the test can check that FlushGraph empties
    // each of them.
    e.AudioPins.push_back({pin, pinRenders});
    e.VideoPins.push_back({pin, pinFailed});
    e.AudioStreams.push_back({renderer, 0, "eng"});
    e.ChapterStreams.push_back({renderer, 1, "chapter"});
    e.DecoderColorControl = renderer;
    e.Play();
    ASSERT_EQ(WaitForState(esRunning), esRunning);
    Log.Calls.clear();

    e.FlushGraph();
    // The processor is a local of this test while the engine lives until the fixture ends, so the
    // pointer is cleared before the local goes.
    e.PvlSprocessor = nullptr;
    // The renderer is released before the processor leaves the graph.
    EXPECT_EQ(Log.Calls, (std::vector<std::string>{"ReleaseRenderer", "RemoveFilterFromGraph SP"}));
    // Every filter is removed from the graph, including the surround and AC3 filters added above.
    EXPECT_EQ(FilterNames(graph.Get()), L"");
    // The controls keep their filters for the next graph.
    EXPECT_TRUE(e.SRS_CS1->IsFilterPresent() && e.SRS_TS1->IsFilterPresent() && e.AC3Filter1->IsFilterPresent());
    EXPECT_FALSE(e.SRS_CS1->IsInGraph() || e.SRS_TS1->IsInGraph());
    EXPECT_FALSE(e.Graph || e.GraphConfig || e.GraphSite || e.MediaEvent || e.MediaSeeking || e.BasicAudio ||
                 e.AudioRenderer || e.AudioChainInput || e.DecoderColorControl || e.NetShowConfig ||
                 e.NetworkStatus || e.NetShowExProps);
    EXPECT_TRUE(e.AudioPins.empty() && e.VideoPins.empty() && e.AudioStreams.empty() && e.ChapterStreams.empty());
    EXPECT_EQ(e.GetFilterState(), esNoGraph);
    // Only the test's own references are left.
    pin.Reset();
    renderer.Reset();
    // Release returns the new count. A count of 1 after this AddRef/Release pair means only the
    // test's graph variable still holds the graph, so neither the engine nor its controls kept a
    // reference.
    graph->AddRef();
    EXPECT_EQ(graph->Release(), 1u);
}

TEST_F(EngineTest, ClosePlayingFileSavesTheMemoryFirstThenReleasesAndResetsTheWindow)
{
    auto graph = OpenWav();
    TTestEngine& e = Engine();
    e.ClosePlayingFile();
    // SaveMovieInfo logs "with graph" only while the graph is still held, so this entry coming
    // first shows that the memory is saved before anything is released.
    const std::vector<std::string> order = {"SaveMovieInfo with graph", "ReleaseRenderer", "ClearBookmarks", "PrepareNewFile"};
    EXPECT_EQ(Log.Calls, order);
    EXPECT_FALSE(e.Graph);
    EXPECT_EQ(FilterNames(graph.Get()), L"");

    Log.Calls.clear();
    e.ClosePlayingFile();  // nothing open: no memory to save
    EXPECT_EQ(Log.IndexOf("SaveMovieInfo with graph"), -1);
    EXPECT_GE(Log.IndexOf("PrepareNewFile"), 0);
}

TEST_F(EngineTest, ClosePlayingFileReleasesTheGraphWhenSavingTheMemoryFails)
{
    auto graph = OpenWav();
    TTestEngine& e = Engine();
    // TTestEngine::SaveMovieInfo then throws after logging. ClosePlayingFile is expected to absorb
    // the throw and still release the graph.
    e.SaveFails = true;
    EXPECT_NO_THROW(e.ClosePlayingFile());
    EXPECT_GE(Log.IndexOf("SaveMovieInfo with graph"), 0);
    EXPECT_FALSE(e.Graph);
    EXPECT_FALSE(e.MediaSeeking);
    EXPECT_EQ(FilterNames(graph.Get()), L"");
    EXPECT_GE(Log.IndexOf("PrepareNewFile"), 0);
}

TEST_F(EngineTest, AppClosingClosesSavesTheListAndWritesTheSettings)
{
    auto graph = OpenWav();
    TTestEngine& e = Engine();
    e.AppClosing();
    // The log positions give the order: memory saved first, then the list written to
    // Data\LastPlayed.pls, then the settings.
    const int saved = Log.IndexOf("SaveMovieInfo with graph");
    const int list = Log.IndexOf("SavePlaylistFile " + Dir.Path() + "Data\\LastPlayed.pls");
    const int settings = Log.IndexOf("WriteSettings");
    EXPECT_GE(saved, 0);
    EXPECT_GT(list, saved);
    EXPECT_GT(settings, list);
    EXPECT_FALSE(e.Graph);
}

TEST_F(EngineTest, GetFilterByGUIDFindsAGraphFilterByClass)
{
    auto graph = OpenWav();
    TTestEngine& e = Engine();
    ComPtr<IBaseFilter> found;
    // The rendered WAV has a DirectSound renderer but no video renderer.
    e.GetFilterByGUID(CLSID_DSoundRender, found);
    ASSERT_TRUE(found);
    CLSID id{};
    found->GetClassID(&id);
    EXPECT_EQ(id, CLSID_DSoundRender);
    // found still holds the earlier filter, so this also checks that a miss clears the out
    // parameter.
    e.GetFilterByGUID(CLSID_VideoRenderer, found);
    EXPECT_FALSE(found);
}

TEST_F(EngineTest, NextAndPrevTryEachEntryOnceAndStopAtTheFirstThatRenders)
{
    // Each case gives a direction, a list size, a starting playing index, Repeat, the indices that
    // render, the expected result and the entries tried, in order.
    const struct {
        bool Forward;
        int Count, Playing;
        bool Repeat;
        std::set<int> Renders;
        bool Result;
        std::vector<std::string> Tried;
    } cases[] = {
        {true, 4, 0, false, {2}, true, {"PlayInList 1 play", "PlayInList 2 play"}},
        {true, 3, 2, false, {0}, false, {}},
        {true, 3, -1, false, {0}, true, {"PlayInList 0 play"}},
        // With Repeat and nothing that renders, each entry once, then give up.
        {true, 3, 0, true, {}, false, {"PlayInList 1 play", "PlayInList 2 play", "PlayInList 0 play"}},
        {false, 3, 1, true, {}, false, {"PlayInList 0 play", "PlayInList 2 play", "PlayInList 1 play"}},
        {false, 3, 2, false, {0}, true, {"PlayInList 1 play", "PlayInList 0 play"}},
        {false, 3, 0, false, {1}, false, {}},
        {true, 0, -1, true, {}, false, {}},
    };
    // E.g. the first case goes forward from 0 in four entries: it tries 1, which fails, then 2,
    // which renders, and stops. Going forward from the last entry without Repeat, or backward from
    // the first, tries nothing. An empty list tries nothing even with Repeat.
    for (const auto& c : cases) {
        // Entries of their own, each with its key, as the list's are.
        List.Items.clear();
        for (int i = 0; i < c.Count; ++i)
            List.Items.push_back(TPlayListItem{});
        // TTestEngine::PlayInList moves the playing index, so each try starts the next step from
        // the entry just tried.
        List.PlayingIndex = c.Playing;
        List.Repeat = c.Repeat;
        // Only the indices in Renders make a try succeed.
        Engine().Renders = c.Renders;
        Log.Calls.clear();
        EXPECT_EQ(c.Forward ? Engine().Next() : Engine().Prev(), c.Result) << c.Forward << " from " << c.Playing;
        EXPECT_EQ(Log.Calls, c.Tried) << c.Forward << " from " << c.Playing;
    }
}

// Entries added or removed while Next goes through the list (a search adds files, a second start
// hands names over): every entry is still tried once, those added meanwhile too.
TEST_F(EngineTest, NextTriesEntriesThatChangedPlaceOrCameMeanwhile)
{
    // Entries made from a plain record, so each one gets a new key.
    const auto named = [](const char* name) { return TPlayListItem{name, "", -1, 0}; };
    const struct {
        const char* Change;
        std::vector<const char*> Start;  // the first playing
        bool Repeat;
        std::set<int> Renders;
        std::function<void(TFakePlayList&)> Apply;  // after the first entry is tried
        bool Result;
        std::vector<std::string> Tried;
    } cases[] = {
        {"two added at the end", {"a", "b", "c"}, false, {4},
         [&](TFakePlayList& l) { l.Items.insert(l.Items.end(), {named("d"), named("e")}); }, true, {"b", "c", "d", "e"}},
        {"one removed before", {"a", "b", "c", "d"}, true, {},
         [](TFakePlayList& l) {
             l.Items.erase(l.Items.begin());
             --l.PlayingIndex;
         },
         false, {"b", "c", "d"}},
        {"one inserted before", {"a", "b", "c", "d"}, true, {},
         [&](TFakePlayList& l) {
             l.Items.insert(l.Items.begin(), named("x"));
             ++l.PlayingIndex;
         },
         false, {"b", "c", "d", "x", "a"}},
    };
    // In the third case, x is inserted before a once b has been tried, so the playing index moves
    // to 2. The walk then goes c, d and wraps to x and a: five entries, each tried once. In the
    // first case, e at index 4 renders after d and e have been appended.
    for (const auto& c : cases) {
        List.Items.clear();
        for (const char* name : c.Start)
            List.Items.push_back(named(name));
        List.PlayingIndex = 0;
        List.Repeat = c.Repeat;
        Engine().Renders = c.Renders;
        std::vector<std::string> tried;
        // Records the file name at the tried index at the moment of the try, then changes the list
        // once, right after the first try.
        Engine().OnTry = [&](int index) {
            tried.push_back(List.Items[static_cast<size_t>(index)].FileName);
            if (tried.size() == 1)
                c.Apply(List);
        };
        EXPECT_EQ(Engine().Next(), c.Result) << c.Change;
        EXPECT_EQ(tried, c.Tried) << c.Change;
        // Cleared so that the lambda, which refers to this iteration's locals, is not called after
        // the case ends.
        Engine().OnTry = nullptr;
    }
}

TEST_F(EngineTest, NextWithoutPlayListWindowDoesNothing)
{
    // Set before the engine exists, so the engine is made with no play list window.
    Services.PlaylistForm = nullptr;
    EXPECT_FALSE(Engine().Next());
    EXPECT_FALSE(Engine().Prev());
}

TEST_F(EngineTest, PlayPauseWithoutGraphOpensTheSelectedEntryOrTheFirst)
{
    const struct {
        int Count, Selected;
        std::vector<std::string> Calls;
    } cases[] = {
        {0, -1, {}},
        {3, 2, {"PlayInList 2 play"}},
        {3, -1, {"PlayInList 0 play"}},
    };
    // The engine is made before the cases and holds no graph, so PlayPause turns to the list.
    Engine();
    for (const auto& c : cases) {
        // assign builds Count new entries. Selected -1 means no selection, which falls back to
        // entry 0.
        List.Items.assign(static_cast<size_t>(c.Count), TPlayListItem{});
        PlaylistForm.Selected = c.Selected;
        Log.Calls.clear();
        Engine().PlayPause();
        EXPECT_EQ(Log.Calls, c.Calls) << c.Count << " " << c.Selected;
    }
}

TEST_F(EngineTest, ThePlayListAndTheEngineWorkThroughEachOther)
{
    TTestEngine& e = Engine();
    // The real play list, bound to this engine, takes the fake's place behind the play list window
    // for this test.
    TPlayList list(&e);
    PlaylistForm.List = &list;
    for (const char* name : {"a.avi", "b.avi", "c.avi"})
        list.AddPlaylistFile(Dir.File(name));
    list.Repeat = true;
    Log.Calls.clear();
    // Nothing renders: each entry once, from the first, then Next gives up.
    EXPECT_FALSE(e.Next());
    const std::vector<std::string> tried = {"PlayInList 0 play", "PlayInList 1 play", "PlayInList 2 play"};
    EXPECT_EQ(Log.Calls, tried);
    // After the failed Next, the playing index is 2, the last entry tried, so Prev tries 1, which
    // now renders.
    e.Renders = {1};
    Log.Calls.clear();
    EXPECT_TRUE(e.Prev());
    EXPECT_EQ(Log.Calls, std::vector<std::string>{"PlayInList 1 play"});
    EXPECT_EQ(list.GetPlayingIndex(), 1);

    // Clearing the list closes the playing file through the engine; closing the program saves it.
    auto graph = OpenWav();
    // ClearItems reaches the engine, which closes the open WAV and drops the graph.
    list.ClearItems();
    EXPECT_FALSE(e.Graph);
    list.AddPlaylistFile(Dir.File("d.avi"));
    e.AppClosing();
    TPlayList reloaded;
    // Reads back what AppClosing saved: only d.avi, which was added after the clear.
    reloaded.LoadPLS(Dir.File("Data\\LastPlayed.pls"));
    ASSERT_EQ(reloaded.ItemCount(), 1);
    TPlayListItem item;
    reloaded.GetItem(0, item);
    EXPECT_EQ(item.FileName, Dir.File("d.avi"));
    // Points the window back at the fixture's fake before list goes out of scope.
    PlaylistForm.List = &List;
}

namespace {
// Records what reaches the visualisation display and the analysis buffer it finds.
class TRecordingVisualDisplay : public IVisualDisplay {
public:
    // Holds a reference to the test's engine pointer. The display has to be in Services before the
    // engine is made, and the pointer is only filled in afterwards.
    explicit TRecordingVisualDisplay(TCommonModule*& engine) : FEngine(engine) {}
    void VisualData(const void* buffer, int32_t size, const TDSStream* stream) override
    {
        Calls.push_back({buffer, size, stream});
        // Index 5 of the analysis buffer is read at the moment of delivery, which shows whether a
        // pending flush cleared the buffer first.
        FirstValue = FEngine->Visual.Analysis[5];
    }
    struct TCall {
        const void* Buffer;
        int32_t Size;
        const TDSStream* Stream;
    };
    std::vector<TCall> Calls;
    // -1 until the first call.
    int32_t FirstValue = -1;

private:
    TCommonModule*& FEngine;
};
}

TEST_F(EngineTest, VisualDataReachesTheDisplayAndAFlushClearsTheBufferBeforeItsNextUse)
{
    TCommonModule* engine = nullptr;
    TRecordingVisualDisplay display(engine);
    Services.VisualDisplay = &display;
    engine = &Engine();
    // A nonzero mark that only a clearing would change.
    engine->Visual.Analysis[5] = 77;
    int16_t pcm[8] = {};
    TDSStream stream{.Size = 16, .Frequency = 44100, .Channels = 2, .Bits = 16};
    // 16 bytes, that is, eight 16-bit samples.
    engine->PvlSprocessorVisualData(nullptr, pcm, sizeof pcm, &stream);
    ASSERT_EQ(display.Calls.size(), 1u);
    EXPECT_EQ(display.Calls[0].Buffer, pcm);
    EXPECT_EQ(display.Calls[0].Size, 16);
    EXPECT_EQ(display.Calls[0].Stream, &stream);
    EXPECT_EQ(display.FirstValue, 77);  // no flush: the buffer is left as it was

    // The flush comes on another thread and only marks the buffer.
    std::thread([engine] { engine->PvlSprocessorFilterFlush(nullptr); }).join();
    EXPECT_EQ(engine->Visual.Analysis[5], 77);
    // This delivery clears the marked buffer before the display sees it, so the mark reads 0. A
    // null, empty buffer is still passed on.
    engine->PvlSprocessorVisualData(nullptr, nullptr, 0, &stream);
    EXPECT_EQ(display.FirstValue, 0);
    EXPECT_EQ(display.Calls.back().Buffer, nullptr);
    // A fresh mark after the clearing delivery; the next call leaves it alone, so one flush clears
    // the buffer once.
    engine->Visual.Analysis[5] = 9;
    engine->PvlSprocessorVisualData(nullptr, nullptr, 0, &stream);
    EXPECT_EQ(display.FirstValue, 9);  // once only
}
