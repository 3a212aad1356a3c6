// Opening play-list entries under Wine through the engine's own graph build: every container
// this platform plays, the render results of partial and failed builds, the ".mss" names, the
// surround effects, resuming a known movie, and stepping over entries that fail.
#include "tests/engine/OpenFixture.h"

#include "DSFilters/PvlEq.h"
#include "engine/GraphBuildCore.h"
#include "engine/LocaleNames.h"
#include "engine/MovieMemory.h"
#include "engine/MyDSUtils.h"
#include "playlist/ExtAviTag.h"
#include "tests/engine/AudioChainFixture.h"
#include "tests/support/ComDoubles.h"
#include "tests/support/DirectVobSubDouble.h"
#include "tests/support/Watchdog.h"
#include "tests/support/SurroundEffectDoubles.h"
#include "tests/support/TagWriter.h"
#include "tests/support/TestFilters.h"
#include "tests/support/WavWriter.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace pvltest;

namespace {

constexpr int64_t Second = 10000000;
// The Video Renderer as an "AudioRender" device: it binds, and refuses every audio stream.
constexpr wchar_t VideoRendererDevice[] =
    L"@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\{70E102B0-5556-11CE-97C0-00AA0055595A}";

class OpenItemTest : public TOpenFixture {
public:
    std::string Wav(const std::string& name = "tone.wav", uint16_t channels = 2)
    {
        const std::string file = Dir.File(name);
        WriteWav(file, TWavSpec{.Channels = channels, .Seconds = 2}, Sine(440, 0.25, 44100));
        return file;
    }
    // The MP3 fixture behind an ID3v2 tag.
    std::string TaggedMp3()
    {
        const std::string file = Dir.File("tagged.mp3");
        const TBytes body = Id3Frame(3, "TIT2", Latin1Text("Low Tone")) + Id3Frame(3, "TPE1", Latin1Text("Kestrel")) +
                            Id3Frame(3, "TALB", Latin1Text("Tests"));
        WriteAll(file, Id3Tag(3, 0, body) + ReadAll(FixturePath("tone.mp3")));
        return file;
    }
    // The uncompressed AVI fixture with AVI INFO tags.
    std::string TaggedAvi()
    {
        const std::string file = Dir.File("tagged.avi");
        WriteAll(file, ReadAll(FixturePath("uncompressed.avi")));
        TExtAviINFO_tags tags;
        tags.INAM = L"Colour Bars";
        tags.IWRI = L"Kestrel Forge";
        tags.ICOP = L"(c) nobody";
        EXPECT_EQ(WriteAviInfoTags(file, tags), 0);
        return file;
    }
    // A copy of a fixture in the test's folder, where side files can lie beside it.
    std::string Copy(const char* fixture)
    {
        const std::string file = Dir.File(fixture);
        WriteAll(file, ReadAll(FixturePath(fixture)));
        return file;
    }

protected:
    // Lets the open graph play to its end: this platform's AVI splitter can hang a stop given
    // while its streams start or end, whatever the filters behind it.
    bool PlaysToTheEnd()
    {
        return PumpUntilComplete(Engine().MediaEvent, 8000);
    }

    TPlayListItem Item(int index) const { return List.Items[static_cast<size_t>(index)]; }
};

struct TContainerCase {
    const char* Name;
    std::function<std::string(OpenItemTest&)> File;
    HRESULT Result;
    int VideoPins;
    int AudioPins;
    size_t AudioStreams;
    std::vector<std::string> Titles;
};

TEST_F(OpenItemTest, EveryContainerOpensWithTheSoundProcessorBeforeTheRenderer)
{
    const TContainerCase cases[] = {
        {"WAV", [](OpenItemTest& t) { return t.Wav(); }, S_OK, 0, 1, 0, {"File: tone.wav"}},
        {"MP3 with ID3v2", [](OpenItemTest& t) { return t.TaggedMp3(); }, S_OK, 0, 1, 0,
         {"File: tagged.mp3", "Title: Low Tone", "Artist: Kestrel", "Album: Tests"}},
        // This platform's AVI splitter gives its MPEG-4 video pin no media type; the second
        // attempt, with the splitter that decodes, renders both streams.
        {"AVI MPEG-4 + MP3", [](OpenItemTest&) { return FixturePath("mpeg4_mp3.avi"); }, S_OK, 1, 1, 0, {"File: mpeg4_mp3.avi"}},
        {"AVI uncompressed with INFO", [](OpenItemTest& t) { return t.TaggedAvi(); }, S_OK, 1, 1, 0,
         {"File: tagged.avi", "Title: Colour Bars", "AuthorName: Kestrel Forge", "Copyright: (c) nobody"}},
        {"AVI two audio streams", [](OpenItemTest&) { return FixturePath("two_audio.avi"); }, S_OK, 1, 2, 2, {"File: two_audio.avi"}},
        // No filter registered for these byte streams' exact types connects here: the one
        // registered for any byte stream does.
        {"MPEG-1 system", [](OpenItemTest&) { return FixturePath("mpeg1.mpg"); }, S_OK, 1, 1, 0, {"File: mpeg1.mpg"}},
        {"ASF/WMV", [](OpenItemTest&) { return FixturePath("clip.wmv"); }, S_OK, 1, 1, 0, {"File: clip.wmv"}},
    };
    for (const TContainerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int index = Add({c.File(*this)});
        Form.Titles.clear();
        TCommonModule& e = Engine();
        EXPECT_EQ(e.PlayInList(index, true), SUCCEEDED(c.Result));
        EXPECT_EQ(RenderResult.Results.back(), c.Result);
        EXPECT_EQ(List.PlayingIndex, index);
        if (FAILED(c.Result)) {
            EXPECT_EQ(Item(index).State, c.Result);
            EXPECT_EQ(Item(index).Length, -1);
            EXPECT_EQ(e.GetFilterState(), esNoGraph);
            continue;
        }
        EXPECT_EQ(Item(index).State, plsOpened);
        EXPECT_NEAR(Item(index).Length, 20, 1);
        EXPECT_EQ(static_cast<int>(e.VideoPins.size()), c.VideoPins);
        EXPECT_EQ(static_cast<int>(e.AudioPins.size()), c.AudioPins);
        EXPECT_EQ(e.AudioStreams.size(), c.AudioStreams);
        EXPECT_EQ(Form.Titles, c.Titles);
        EXPECT_EQ(Item(index).Title, c.Titles.size() > 1 ? c.Titles[1].substr(7) : "");
        EXPECT_TRUE(ProcessorFeedsRenderer());
        EXPECT_TRUE(AudioFlows()) << "the processor's PCM callback fires while the graph runs";
        EXPECT_TRUE(PlaysToTheEnd());
    }
}

// Files no splitter takes: the build ends at the splitter's choice, so the page is the one
// for a format that is unsupported or corrupt, not the one that blames a missing decoder; and
// once the open has failed the file is the person's again, to rename or delete.
TEST_F(OpenItemTest, FileNoSplitterTakesShowsTheUnsupportedPageAndIsLetGo)
{
    const TBytes clip = ReadAll(FixturePath("clip.mp4"));
    TBytes noise(256 * 1024);
    uint32_t seed = 12345;
    for (uint8_t& byte : noise) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    const struct {
        const char* Name;
        TBytes Bytes;
    } cases[] = {
        {"empty.mp4", {}},
        {"noise.mp4", noise},
        {"truncated.mp4", TBytes(clip.begin(), clip.begin() + 600)},
        {"half.mp4", TBytes(clip.begin(), clip.begin() + clip.size() / 2)},
    };
    TCommonModule& e = Engine();
    // The platform's parser can hang for ever connecting to bytes it does not know (seen on a
    // busy machine): the engine gives such a connect up after its time, with the same page; a
    // hang anywhere else ends the run at once, naming the file.
    TWatchdog dog{150000};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Dir.File(c.Name);
        WriteAll(file, c.Bytes);
        const int index = Add({file});
        dog.Arm(std::string("opening ") + c.Name);
        EXPECT_FALSE(e.PlayInList(index, true));
        dog.Disarm();
        ASSERT_FALSE(RenderResult.Results.empty());
        EXPECT_EQ(RenderResult.Results.back(), VFW_E_UNSUPPORTED_STREAM);
        EXPECT_EQ(Item(index).State, VFW_E_UNSUPPORTED_STREAM);
        EXPECT_EQ(e.GetFilterState(), esNoGraph);
        const std::string moved = file + ".moved";
        EXPECT_TRUE(MoveFileA(file.c_str(), moved.c_str())) << "renamed after the failed open: " << GetLastError();
        EXPECT_TRUE(DeleteFileA(moved.c_str())) << "deleted after the failed open: " << GetLastError();
    }
}

TEST_F(OpenItemTest, EngineKeepsTheFormatTheProcessorLastReported)
{
    TCommonModule& e = Engine();
    EXPECT_EQ(e.SoundProcessorFormat().Frequency, 0) << "nothing reported yet";
    for (const uint16_t channels : {2, 1}) {
        const int index = Add({Wav("tone" + std::to_string(channels) + ".wav", channels)});
        ASSERT_TRUE(e.PlayInList(index, true));
        ASSERT_TRUE(AudioFlows());
        const TDSStream format = e.SoundProcessorFormat();
        EXPECT_EQ(format.Frequency, 44100);
        EXPECT_EQ(format.Channels, channels);
        EXPECT_EQ(format.Bits, 16);
        EXPECT_TRUE(PlaysToTheEnd());
    }
}

TEST_F(OpenItemTest, MissingFileIsNotFoundAndLeavesNoGraph)
{
    const int index = Add({Dir.File("gone.wav")});
    List.Items[0].Title = "kept";
    TCommonModule& e = Engine();
    EXPECT_FALSE(e.PlayInList(index, true));
    EXPECT_EQ(Item(index).State, plsNotFound);
    EXPECT_EQ(Item(index).Title, "kept");
    EXPECT_EQ(Item(index).Length, -1);
    EXPECT_EQ(EntryStateFromResult(RenderResult.Results.back()), plsNotFound) << "the not-found page";
    EXPECT_EQ(e.GetFilterState(), esNoGraph);
    EXPECT_GE(Log.IndexOf("ClearTitleInfo"), 0);

    // Out of range, a negative index included, nothing happens.
    Log.Calls.clear();
    EXPECT_FALSE(e.PlayInList(1, true));
    EXPECT_FALSE(e.PlayInList(-1, true));
    EXPECT_TRUE(Log.Calls.empty());
}

// A build that throws part way (here where the video meets its renderer) is a failed open
// like any other: the unknown-error page, the entry marked, no half-built graph left, and
// the next open unaffected.
TEST_F(OpenItemTest, BuildThatThrowsShowsTheUnknownErrorPageAndLeavesNoGraph)
{
    const int index = Add({TaggedAvi(), Wav()});
    TCommonModule& e = Engine();
    Video.OnConnect = [] { throw std::runtime_error("renderer lost"); };
    bool opened = true;
    EXPECT_NO_THROW(opened = e.PlayInList(index, true));
    EXPECT_FALSE(opened);
    ASSERT_FALSE(RenderResult.Results.empty()) << "the page shows";
    EXPECT_EQ(RenderResult.Results.back(), E_UNEXPECTED);
    EXPECT_EQ(Item(index).State, E_UNEXPECTED);
    EXPECT_EQ(List.PlayingIndex, index);
    EXPECT_EQ(e.GetFilterState(), esNoGraph);
    EXPECT_GE(Log.IndexOf("ClearTitleInfo"), 0);

    Video.OnConnect = nullptr;
    EXPECT_TRUE(e.Next()) << "the next entry opens";
    EXPECT_EQ(Item(index + 1).State, plsOpened);
    e.ClosePlayingFile();
}

// A renderer that connects and then refuses to start with the code it is given, as one whose
// device has gone does.
class TRendererThatWillNotStart : public TTestSink {
public:
    explicit TRendererThatWillNotStart(HRESULT result) : FResult(result) {}
    HRESULT STDMETHODCALLTYPE Pause() override { return FResult; }
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override { return FResult; }

private:
    HRESULT FResult;
};

// A good build whose graph will not start has not opened: the page for the start's code
// (a device that is not ready is "not found", anything else unknown), the entry marked, no
// graph, the filters the start paused stopped again; and the next entry opens as usual.
TEST_F(OpenItemTest, StartThatFailsAfterAGoodBuildShowsItsPageAndLeavesNoGraph)
{
    const struct {
        const char* Name;
        HRESULT Result;
        int32_t State;
        const char* Files;  // a case's own: on a loaded machine the last case's graph could still hold its files
    } cases[] = {
        {"an unknown failure", E_FAIL, static_cast<int32_t>(E_FAIL), "unknown"},
        {"a device not ready", HRESULT_FROM_WIN32(ERROR_NOT_READY), plsNotFound, "not ready"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The "AudioRender" device made by the double.
        auto renderer = std::make_unique<TClassRegistration>(CLSID_VideoRenderer, [&c](IUnknown* outer, REFIID iid, void** object) {
            return outer ? CLASS_E_NOAGGREGATION : NewComObject<TRendererThatWillNotStart>(c.Result)->QueryInterface(iid, object);
        });
        ASSERT_EQ(renderer->Result(), S_OK);
        TCommonModule& e = Engine();
        e.AudioRender = VideoRendererDevice;
        const int index = Add({Wav(std::string(c.Files) + " start.wav"), Wav(std::string(c.Files) + " after.wav")});
        RenderResult.Results.clear();
        Log.Calls.clear();
        EXPECT_FALSE(e.PlayInList(index, true));
        EXPECT_EQ(RenderResult.Results, (std::vector<HRESULT>{S_OK, c.Result})) << "the start's page after the build's";
        EXPECT_EQ(Item(index).State, c.State);
        EXPECT_EQ(List.PlayingIndex, index);
        EXPECT_EQ(e.GetFilterState(), esNoGraph);
        ASSERT_GE(Log.IndexOf("SetTitleInfo"), 0);
        EXPECT_GT(Log.IndexOf("ClearTitleInfo"), Log.IndexOf("SetTitleInfo")) << "the title lines go again";

        // Opened without starting, the graph stands; the next entry plays.
        EXPECT_TRUE(e.PlayInList(index, false));
        EXPECT_EQ(Item(index).State, plsOpened);
        renderer.reset();
        e.AudioRender = DefaultAudioRender;
        EXPECT_TRUE(e.Next());
        EXPECT_EQ(Item(index + 1).State, plsOpened);
        EXPECT_TRUE(PlaysToTheEnd());
        e.ClosePlayingFile();
    }
}

// The platform writes the sound devices' keys anew whenever any program lists them (a graph
// that renders a file does); the default device is still found by an open meanwhile.
// A graph that gives up while it plays is a failed open of the playing entry: no graph, the
// entry holding the code (a code that names no failure counts as one), its page, the title
// lines cleared; without a graph there is nothing to report.
TEST_F(OpenItemTest, FailureWhilePlayingIsAFailedOpenOfThePlayingEntry)
{
    const struct {
        HRESULT Given;
        int32_t State;
    } cases[] = {
        {HRESULT_FROM_WIN32(ERROR_HANDLE_EOF), static_cast<int32_t>(HRESULT_FROM_WIN32(ERROR_HANDLE_EOF))},
        {S_OK, static_cast<int32_t>(E_FAIL)},
    };
    TCommonModule& e = Engine();
    const int first = Add({Wav("before.wav"), Wav("playing.wav")});
    ASSERT_TRUE(e.PlayInList(first, true));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Given);
        ASSERT_TRUE(e.PlayInList(first + 1, true));
        RenderResult.Results.clear();
        Log.Calls.clear();
        e.PlaybackFailed(c.Given);
        EXPECT_EQ(e.GetFilterState(), esNoGraph);
        EXPECT_EQ(Item(first + 1).State, c.State);
        EXPECT_EQ(List.GetPlayingIndex(), first + 1);
        ASSERT_EQ(RenderResult.Results.size(), 1u);
        EXPECT_EQ(RenderResult.Results[0], static_cast<HRESULT>(c.State));
        EXPECT_GE(Log.IndexOf("ClearTitleInfo"), 0);
        EXPECT_EQ(Item(first).State, plsOpened) << "the other entry keeps its state";
    }
    RenderResult.Results.clear();
    e.PlaybackFailed(E_FAIL);
    EXPECT_TRUE(RenderResult.Results.empty()) << "no graph, nothing to report";
}

// The player lists the devices on threads of its own (the start's warm-up, the engine's listing
// ahead of the first open, the settings dialog) while a file opens.
TEST_F(OpenItemTest, DefaultSoundDeviceIsFoundWhileAnotherThreadListsTheDevices)
{
    std::atomic<bool> quit{false};
    std::atomic<int> listings{0};
    std::thread lister([&] {
        const TComInit com;
        while (!quit) {
            std::vector<WideString> names;
            ListSoundDeviceNames(names);
            ++listings;
            Sleep(1);  // the lock is not fair: the open gets its turn between listings
        }
    });
    TCommonModule& e = Engine();
    const std::string wav = Wav();
    std::vector<HRESULT> failures;
    for (int i = 0; i < 40; ++i)
        if (!e.PlayInList(Add({wav}), false))
            failures.push_back(RenderResult.Results.back());
    quit = true;
    lister.join();
    EXPECT_GT(listings.load(), 40) << "the devices were listed all along";
    EXPECT_EQ(failures, std::vector<HRESULT>{}) << "the device's key was missing while it was written anew";
}

struct TRenderCase {
    const char* Name;
    bool WithVideo;
    bool RefuseVideo;
    const wchar_t* AudioRender;
    HRESULT Result;
};

TEST_F(OpenItemTest, PartialAndFailedBuildsReportTheirCodes)
{
    const TRenderCase cases[] = {
        {"video refused", true, true, DefaultAudioRender, VFW_S_VIDEO_NOT_RENDERED},
        {"audio refused", true, false, VideoRendererDevice, VFW_S_AUDIO_NOT_RENDERED},
        {"both refused", true, true, VideoRendererDevice, VFW_E_CANNOT_RENDER},
        {"the only audio refused", false, false, VideoRendererDevice, VFW_E_CANNOT_RENDER},
        {"an unbindable device falls back to the default one", false, false, L"@device:cm:{E0F158E1-CB04-11D0-BD4E-00A0C911CE86}\\Gone", S_OK},
    };
    const std::string avi = FixturePath("uncompressed.avi");
    const std::string wav = Wav();
    for (const TRenderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int index = Add({c.WithVideo ? avi : wav});
        Video.Refuse = c.RefuseVideo;
        TCommonModule& e = Engine();
        e.AudioRender = c.AudioRender;
        EXPECT_EQ(e.PlayInList(index, false), SUCCEEDED(c.Result));
        EXPECT_EQ(RenderResult.Results.back(), c.Result);
        EXPECT_EQ(Item(index).State, c.Result == S_OK ? plsOpened : c.Result);
        EXPECT_EQ(e.GetFilterState(), SUCCEEDED(c.Result) ? esStopped : esNoGraph);
        if (c.Result == VFW_S_VIDEO_NOT_RENDERED || c.Result == S_OK) {
            EXPECT_TRUE(ProcessorFeedsRenderer());
        }
        if (c.Result == VFW_S_AUDIO_NOT_RENDERED) {
            EXPECT_EQ(e.VideoPins.front().State, pinRenders);
        }
        e.ClosePlayingFile();
    }
}

TEST_F(OpenItemTest, MssFileNamesTheStreamsAndChoosesTheDefault)
{
    const std::string movie = Copy("two_audio.avi");
    struct {
        const char* Text;
        std::vector<std::string> Names;
        int Selected;
    } cases[] = {
        {"[MSS]\r\nAudio_1=0x0409\r\nAudio_2=Deutsch\r\nAudio_def=2\r\n", {GetLocaleString(0x0409, 2), "Deutsch"}, 1},
        // Only four hexadecimal digits name a locale; a default that does not render gives the first.
        {"[MSS]\r\nAudio_1=0x12\r\nAudio_2=0xZZZZ\r\nAudio_def=5\r\n", {"0x12", "0xZZZZ"}, 0},
        // The first missing number ends the names.
        {"[MSS]\r\nAudio_1=One\r\nAudio_3=Three\r\n", {"One", ""}, 0},
    };
    ASSERT_FALSE(GetLocaleString(0x0409, 2).empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        WriteAll(ChangeFileExt(movie, ".mss"), c.Text);
        const int index = Add({movie});
        TCommonModule& e = Engine();
        ASSERT_TRUE(e.PlayInList(index, false));
        std::vector<std::string> names;
        for (const TStreamInfo& stream : e.AudioStreams)
            names.push_back(stream.Name);
        EXPECT_EQ(names, c.Names);
        EXPECT_EQ(e.GetSelectedAudioStream(), c.Selected);
        EXPECT_TRUE(ProcessorFeedsRenderer());
        e.ClosePlayingFile();
    }
}

TEST_F(OpenItemTest, SurroundEffectGoesBeforeTheProcessorOrStaysOut)
{
    struct {
        const char* Name;
        int32_t SpeakerType;
        bool Refuse;
        uint16_t Channels;
        bool Connected;
    } cases[] = {
        {"TruSurround for two speakers", 2, false, 2, true},
        {"TruSurround refusing the format", 2, true, 2, false},
        {"CircleSurround for more speakers", 3, false, 2, true},
        {"CircleSurround refusing the format", 3, true, 2, false},
        {"no effect for mono", 2, false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDmoBehaviour behaviour{.RefuseInput = c.Refuse};
        TCircleSurroundDouble circle(behaviour);
        TTruSurroundDouble tru(behaviour);
        FEngine.reset();  // the controls make their effects when the engine starts
        TCommonModule& e = Engine();
        e.NoSRS = false;
        e.CSActive = e.TSActive = true;
        e.SpeakerType = c.SpeakerType;
        const int index = Add({Wav(std::string(c.Name) + ".wav", c.Channels)});  // a case's own, as above
        ASSERT_TRUE(e.PlayInList(index, true));
        EXPECT_EQ(RenderResult.Results.back(), S_OK);
        TExternalFilterCntl& effect = c.SpeakerType <= 2 ? static_cast<TExternalFilterCntl&>(*e.SRS_TS1) : *e.SRS_CS1;
        EXPECT_EQ(effect.IsFilterConnected(), c.Connected);
        if (c.Connected) {
            EXPECT_TRUE(IsConnectedTo(effect.OutputPin(), Processor().InputPin()));
        }
        if (c.Channels == 2) {
            EXPECT_EQ(c.SpeakerType <= 2 ? e.TSActive : e.CSActive, c.Connected);
        }
        EXPECT_TRUE(ProcessorFeedsRenderer());
        EXPECT_TRUE(AudioFlows());
        e.ClosePlayingFile();
    }
}

TEST_F(OpenItemTest, SubtitleFileBesideTheMovieBringsTheSubtitleFilter)
{
    TDirectVobSubDouble subtitles;
    const std::string movie = Copy("uncompressed.avi");
    const std::string subtitleFile = ChangeFileExt(movie, ".srt");
    WriteAll(subtitleFile, "1\r\n00:00:00,000 --> 00:00:01,000\r\nHello\r\n");
    TCommonModule& e = Engine();
    ASSERT_TRUE(e.DirectVobSub1->IsFilterPresent());
    // Through the subtitle filter; then, with its output refused, straight to the renderer.
    for (const bool outputRefused : {false, true}) {
        SCOPED_TRACE(outputRefused ? "output refused" : "through the subtitles");
        Video.RefuseFirst = outputRefused ? 1 : 0;
        Messages.clear();
        const int index = Add({movie});
        ASSERT_TRUE(e.PlayInList(index, false));
        EXPECT_EQ(RenderResult.Results.back(), S_OK);
        EXPECT_EQ(e.VideoPins.front().State, pinRenders);
        EXPECT_EQ(subtitles.State().FileName, AnsiToWide(subtitleFile));
        EXPECT_TRUE(subtitles.State().PreBuffering);
        EXPECT_EQ(e.DirectVobSub1->IsFilterConnected(), !outputRefused);
        EXPECT_EQ(InGraph(e.Graph.Get(), e.DirectVobSub1->Filter()), !outputRefused);
        EXPECT_EQ(Messages, outputRefused ? std::vector<std::string>{"Error Connection DirectVobsub Output pin to Video render"}
                                          : std::vector<std::string>{});
        e.ClosePlayingFile();
    }
}

TEST_F(OpenItemTest, ResumeFollowsResumeMode)
{
    const int index = Add({FixturePath("uncompressed.avi")});
    TCommonModule& e = Engine();
    ASSERT_TRUE(e.PlayInList(index, false));
    const std::string memoryFile = MediaIdFile(Dir.File("MediaID"), e.MediaID);
    ASSERT_FALSE(e.MediaID.empty());
    e.ClosePlayingFile();

    struct {
        const char* Name;
        int32_t Mode;
        int64_t Stored;
        int Answer;
        bool Continue, DontShow;
        bool Asked;
        int64_t Position;
        int32_t ModeAfter;
    } cases[] = {
        {"0 resumes", 0, Second, 1, false, false, false, Second, 0},
        {"1 starts over", 1, Second, 1, true, false, false, 0, 1},
        {"2 asks, continue", 2, Second, 1, true, false, true, Second, 2},
        {"2 asks, continue, don't ask again", 2, Second, 1, true, true, true, Second, 0},
        {"2 asks, start over, don't ask again", 2, Second, 1, false, true, true, 0, 1},
        {"2 asks, cancelled", 2, Second, 2, true, true, true, 0, 2},
        {"the last 2 % count as finished", 2, Second * 198 / 100, 1, true, false, false, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMovieMemory memory;
        memory.LastPosition = c.Stored;
        memory.Delay = 120;
        ASSERT_TRUE(SaveMovieMemory(memoryFile, memory));
        e.ResumeMode = c.Mode;
        Question.Result = c.Answer;
        Question.Continue = c.Continue;
        Question.DontShow = c.DontShow;
        Question.Shown = 0;
        ASSERT_TRUE(e.PlayInList(index, false));
        EXPECT_EQ(Question.Shown, c.Asked ? 1 : 0);
        EXPECT_EQ(e.GetPosition(), c.Position);
        EXPECT_EQ(e.ResumeMode, c.ModeAfter);
        EXPECT_EQ(Form.Delay, 120);
        e.FlushGraph();  // without saving the memory
    }
}

TEST_F(OpenItemTest, NextAndPrevStepOverEntriesThatFail)
{
    const int first = Add({Wav("a.wav"), Dir.File("gone1.wav"), Dir.File("gone2.wav"), Wav("b.wav")});
    TCommonModule& e = Engine();
    ASSERT_TRUE(e.PlayInList(first, false));
    EXPECT_TRUE(e.Next());
    EXPECT_EQ(List.PlayingIndex, 3);
    EXPECT_EQ(Item(1).State, plsNotFound);
    EXPECT_EQ(Item(2).State, plsNotFound);
    EXPECT_EQ(e.PlayingFileName, Dir.File("b.wav"));
    EXPECT_FALSE(e.Next()) << "no entry after the last";
    EXPECT_TRUE(e.Prev());
    EXPECT_EQ(List.PlayingIndex, 0);
    EXPECT_EQ(e.PlayingFileName, Dir.File("a.wav"));
}

// The build's message boxes pump messages, and the play list can be edited meanwhile: the
// outcome goes to the opened entry wherever it now stands, and nowhere when it is gone, also
// when another entry holds the same file.
TEST_F(OpenItemTest, ListEditedDuringTheBuildGetsTheOutcomeOnTheOpenedEntry)
{
    const std::string avi = FixturePath("uncompressed.avi");
    const TPlayListItem before{Dir.File("before.wav"), "Before", 11, 0};
    const TPlayListItem twin{avi, "Twin", 22, 0};
    const TPlayListItem after{Dir.File("after.wav"), "After", 33, 0};
    const TPlayListItem inserted{Dir.File("inserted.wav"), "Inserted", 55, 0};
    using TEntries = std::vector<TFakeEntry>;
    const auto insertFirst = [&](TEntries& l) { l.insert(l.begin(), inserted); };
    const auto deleteIt = [](TEntries& l) { l.erase(l.begin() + 1); };
    const auto moveLast = [](TEntries& l) { std::rotate(l.begin() + 1, l.begin() + 2, l.end()); };
    const auto replaceIt = [&](TEntries& l) { l[1] = inserted; };
    const auto replaceByTwin = [&](TEntries& l) { l[1] = TPlayListItem{avi, "", -1, 0}; };
    const auto clearAll = [](TEntries& l) { l.clear(); };
    const struct {
        const char* Name;
        std::function<void(TEntries&)> Edit;
        bool Fails;  // video and sound refused: the build fails
        int Opened;  // where the opened entry stands afterwards; -1 gone
        bool Twin;   // the entry before it holds the same file
    } cases[] = {
        {"an entry inserted before it", insertFirst, false, 2, false},
        {"an entry inserted before it, the build failing", insertFirst, true, 2, false},
        {"it deleted", deleteIt, false, -1, false},
        {"it deleted, the build failing", deleteIt, true, -1, false},
        {"it moved to the end", moveLast, false, 2, false},
        {"it replaced by another file", replaceIt, false, -1, false},
        {"the list cleared", clearAll, false, -1, false},
        {"an entry inserted before it and its twin", insertFirst, false, 2, true},
        {"an entry inserted before it and its twin, the build failing", insertFirst, true, 2, true},
        {"it deleted, its twin kept", deleteIt, false, -1, true},
        {"it deleted, its twin kept, the build failing", deleteIt, true, -1, true},
        {"it moved to the end past its twin", moveLast, false, 2, true},
        {"it replaced by a new entry of the same file", replaceByTwin, false, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        List.Items = {c.Twin ? twin : before, TPlayListItem{avi, "", -1, 0}, after};
        List.PlayingIndex = -1;
        Video.Refuse = c.Fails;
        TCommonModule& e = Engine();
        e.AudioRender = c.Fails ? VideoRendererDevice : DefaultAudioRender;
        TEntries expected = List.Items;
        c.Edit(expected);
        Video.OnConnect = [&] {
            c.Edit(List.Items);
            Video.OnConnect = nullptr;
        };
        EXPECT_EQ(e.PlayInList(1, false), !c.Fails);
        ASSERT_EQ(List.Items.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const TPlayListItem& got = List.Items[i];
            if (static_cast<int>(i) == c.Opened) {
                EXPECT_EQ(got.FileName, avi);
                EXPECT_EQ(got.State, c.Fails ? VFW_E_CANNOT_RENDER : plsOpened);
                if (!c.Fails) {
                    EXPECT_NEAR(got.Length, 20, 1);
                }
                continue;
            }
            EXPECT_EQ(got.FileName, expected[i].FileName) << i;
            EXPECT_EQ(got.Title, expected[i].Title) << i;
            EXPECT_EQ(got.Length, expected[i].Length) << i;
            EXPECT_EQ(got.State, expected[i].State) << i;
        }
        EXPECT_EQ(List.PlayingIndex, c.Opened);
        e.ClosePlayingFile();
    }
}

TEST_F(OpenItemTest, NoSecondOpenWhileTheRenderResultPageIsUp)
{
    const int index = Add({Dir.File("gone.wav"), Wav()});
    TCommonModule& e = Engine();
    bool inner = true;
    RenderResult.OnShow = [&] { inner = e.PlayInList(index + 1, true); };
    EXPECT_FALSE(e.PlayInList(index, true));
    EXPECT_FALSE(inner);
    EXPECT_EQ(Item(index + 1).State, plsNotOpened);
    RenderResult.OnShow = nullptr;
    EXPECT_TRUE(e.PlayInList(index + 1, false)) << "open again once the page is closed";
}

// This platform's MPEG-1 splitter with the MP3 decoder it feeds delivered into the decoder
// after the decoder's queue had gone, now and then as playback stopped, and the process crashed:
// within a few rounds of this.
TEST_F(OpenItemTest, ClosingAPlayingMp3AgainAndAgainKeepsThePlayerAlive)
{
    const std::string mp3 = Copy("tone_10s.mp3");
    for (int round = 0; round < 8; ++round) {
        List.Items.clear();
        Add({mp3});
        ASSERT_TRUE(Engine().PlayInList(0, true)) << round;
        EXPECT_TRUE(PumpUntil([&] { return Engine().GetPosition() >= Second / 2 * (1 + round % 3); }, 6000)) << round;
        Engine().ClosePlayingFile();
    }
}

}  // namespace
