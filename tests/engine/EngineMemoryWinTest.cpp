// The engine's movie memory, device lists, history lists and tag kind, on real graphs under
// Wine with a recording main window.
#include "engine/CommonUnit.h"
#include "engine/History.h"
#include "engine/HistoryStore.h"
#include "engine/MovieMemory.h"

#include "framework/Registry.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TestFilters.h"
#include "tests/support/TestSplitter.h"
#include "tests/support/WavWriter.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

using namespace pvltest;

namespace {

// Ticks per second in the 100-nanosecond units that DirectShow positions use, so 3.0 seconds is
// 30,000,000 and 9.9 seconds is 99,000,000.
constexpr int64_t Second = 10000000;

// Fixture that gives the engine's shared module a real graph for a WAV file, and adds helpers for
// the memory file's path, one-colour pictures and bookmarks added through the recording main
// window (Form).
class EngineMemoryTest : public TEngineFixture {
protected:
    // The memory files that MemoryFile names live in this folder, so it must exist before any
    // save.
    void SetUp() override { ForceDirectories(Dir.File("MediaID")); }

    // A WAV movie of `seconds` opened as the graph build leaves it, paused at `at` seconds.
    void OpenMovie(double seconds, double at)
    {
        // The WAV is written once per test directory, so a later OpenMovie in the same test reuses
        // it and ignores its own `seconds`.
        const std::string wav = Dir.File("film.wav");
        if (!FileExists(wav))
            WriteWav(wav, TWavSpec{.Seconds = seconds}, Sine(440, 0.25, 44100));
        // Each call builds a fresh graph, and RenderFile must return exactly S_OK, not a
        // partial-success code.
        ComPtr<IGraphBuilder> graph = NewGraph();
        ASSERT_EQ(graph->RenderFile(AnsiToWide(wav).c_str(), nullptr), S_OK);
        TCommonModule& e = Engine();
        // The graph goes in as the build leaves it, with seeking taken from the same graph;
        // MediaID is set by hand, so the memory file's name does not depend on GenIDString.
        e.Graph = graph;
        graph.As(&e.MediaSeeking);
        e.PlayingFileName = wav;
        e.MediaID = "0000ABCD-0001-0002-0003-000000000004";
        // `at` is scaled to ticks, so 2.0 becomes 20,000,000.
        ASSERT_TRUE(e.SetPosition(static_cast<int64_t>(at * Second)));
        ComPtr<IMediaControl> control;
        graph.As(&control);
        // Pausing and then waiting up to 2000 ms in GetState lets the transition finish before the
        // engine reads the position.
        control->Pause();
        OAFilterState state;
        control->GetState(2000, &state);
    }

    // Follows Engine().MediaID at each call, and always points into the fixture's MediaID folder,
    // even when the engine's MediaIDFolder is pointed elsewhere.
    std::string MemoryFile() { return Dir.File("MediaID\\") + Engine().MediaID + ".cid"; }

    // Fills width*height pixels with one packed colour, so 16 by 12 gives 192 equal pixels.
    TFakeImage Picture(int width, int height, uint32_t color)
    {
        return {width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), color)};
    }

    // Copies the pixels straight into a 32-bit bitmap; with a null picture no bitmap is passed,
    // and the bookmark has no thumbnail.
    void AddBookmark(const std::string& name, int64_t position, const TFakeImage* picture)
    {
        TBitmap32 bitmap;
        if (picture) {
            bitmap.SetSize(picture->Width, picture->Height);
            std::copy(picture->Pixels.begin(), picture->Pixels.end(), bitmap.Bits());
        }
        Form.AddBookmark(name, picture ? &bitmap : nullptr, position);
    }
};

// Takes one 8-bit channel of a packed pixel: for 0xFFE01010, shift 16 gives 0xE0, and shifts 8 and
// 0 give 0x10.
int Channel(uint32_t c, int shift)
{
    return static_cast<int>((c >> shift) & 0xFF);
}

// Round trip: the save writes the paused position and both bookmarks, and loading the file back
// replaces what the window holds.
TEST_F(EngineMemoryTest, BookmarksPositionAndThumbnailsComeBackFromTheMemoryFile)
{
    const TFakeImage red = Picture(16, 12, 0xFFE01010);
    AddBookmark("Intro", 1 * Second, &red);
    AddBookmark("Plain", 2 * Second, nullptr);
    OpenMovie(10, 3.0);
    TCommonModule& e = Engine();
    e.SaveMovieInfo();

    TMovieMemory stored;
    ASSERT_TRUE(LoadMovieMemory(MemoryFile(), stored));
    // A fresh save writes version 3.
    EXPECT_EQ(stored.Version, 3);
    // Allows 0.2 s because the paused position can differ a little from the one set.
    EXPECT_NEAR(double(stored.LastPosition) / Second, 3.0, 0.2);
    ASSERT_EQ(stored.Bookmarks.size(), 2u);
    EXPECT_EQ(stored.Bookmarks[0].Name, "Intro");
    EXPECT_EQ(stored.Bookmarks[0].Position, 1 * Second);
    // At least three bytes are required before the first two are read, so a short stream fails
    // here and is never indexed past its end.
    ASSERT_GT(stored.Bookmarks[0].Thumbnail.size(), 2u);
    EXPECT_EQ(stored.Bookmarks[0].Thumbnail[0], 0xFF);  // a JPEG stream
    EXPECT_EQ(stored.Bookmarks[0].Thumbnail[1], 0xD8);
    // The bookmark added without a picture is stored with an empty thumbnail.
    EXPECT_TRUE(stored.Bookmarks[1].Thumbnail.empty());

    Form.ClearBookmarks();
    // A bookmark left in the window before the load must be dropped, so exactly the two stored
    // ones remain afterwards.
    AddBookmark("Left over", 5, nullptr);
    int64_t position = -1;
    int32_t delay = -1, count = -1;
    // CheckPrevLoaded fills the stored position, a delay and the number of bookmarks it loaded
    // into the window.
    ASSERT_TRUE(e.CheckPrevLoaded(position, delay, count));
    EXPECT_EQ(position, stored.LastPosition);
    EXPECT_EQ(delay, 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(Form.Bookmarks.size(), 2u);
    EXPECT_EQ(Form.Bookmarks[0].Name, "Intro");
    EXPECT_EQ(Form.Bookmarks[1].Position, 2 * Second);
    // ImageIndex -1 marks a bookmark without an image, so only the first bookmark adds an entry to
    // Images.
    EXPECT_EQ(Form.Bookmarks[1].ImageIndex, -1);
    ASSERT_EQ(Form.Images.size(), 1u);
    const TFakeImage& back = Form.Images[0];
    ASSERT_EQ(back.Width, 16);
    ASSERT_EQ(back.Height, 12);
    // The thumbnail went through lossy JPEG, so each colour channel of pixel 50 may differ from
    // the original by up to 8.
    for (const int shift : {16, 8, 0})
        EXPECT_NEAR(Channel(back.Pixels[50], shift), Channel(red.Pixels[50], shift), 8);
}

TEST_F(EngineMemoryTest, AMovieClosedNearItsEndStartsOverNextTime)
{
    // 9.9 s of a 10 s movie counts as finished, so the stored place is reset to 0.
    OpenMovie(10, 9.9);
    Engine().SaveMovieInfo();
    TMovieMemory stored;
    ASSERT_TRUE(LoadMovieMemory(MemoryFile(), stored));
    EXPECT_EQ(stored.LastPosition, 0);
}

TEST_F(EngineMemoryTest, MoviesWithoutUsableMemoryStartWithout)
{
    TCommonModule& e = Engine();
    int64_t position = -1;
    int32_t delay = -1, count = -1;
    e.MediaID = "0000ABCD-0001-0002-0003-000000000004";
    // Even when it fails for lack of a graph, CheckPrevLoaded overwrites all three outputs,
    // changing each -1 into 0.
    EXPECT_FALSE(e.CheckPrevLoaded(position, delay, count));  // no graph
    EXPECT_EQ(position, 0);
    EXPECT_EQ(delay, 0);
    EXPECT_EQ(count, 0);

    OpenMovie(10, 1.0);
    AddBookmark("Kept", 1, nullptr);
    EXPECT_FALSE(e.CheckPrevLoaded(position, delay, count));  // no file: the window is left alone
    EXPECT_EQ(Form.Bookmarks.size(), 1u);

    TByteWriter cut;
    cut.U32(MovieMemoryHeader).U32(1);  // one bookmark announced, none there
    WriteAll(MemoryFile(), cut.Bytes);
    // The file announces one bookmark but ends after the count, so the load fails.
    EXPECT_FALSE(e.CheckPrevLoaded(position, delay, count));
    EXPECT_TRUE(Form.Bookmarks.empty());  // a file was there: the bookmarks went
    EXPECT_EQ(count, 0);

    // With MediaIDFolder pointed at a folder that does not exist, the save writes nothing there or
    // in the default folder and shows no message, unlike the blocked save in the next test.
    e.MediaIDFolder = Dir.File("Missing");
    FileDelete(MemoryFile());
    e.SaveMovieInfo();
    EXPECT_FALSE(FileExists(Dir.File("Missing\\") + e.MediaID + ".cid"));
    EXPECT_FALSE(FileExists(MemoryFile()));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(EngineMemoryTest, OldFilesReadWithBitmapThumbnailsAndABadThumbnailDropsAlone)
{
    OpenMovie(10, 1.0);
    // A 2 by 2, 24-bit bitmap file, given one byte row per line of pixels.
    const std::vector<uint8_t> bitmap = BitmapFile(2, 2, 24, {}, {{0, 0, 0xFF, 0, 0, 0xFF}, {0, 0, 0xFF, 0, 0, 0xFF}});
    TByteWriter file;
    // An older header value and a count of two, followed by each bookmark as a name length, name,
    // position in ticks, thumbnail length and thumbnail bytes, and then the last position.
    file.U32(67667701).U32(2);
    file.U32(4).Text("Good").U64(7 * Second).U32(uint32_t(bitmap.size())).Raw(bitmap);
    // These four thumbnail bytes form no image, yet the bookmark is still loaded, only without a
    // picture.
    file.U32(3).Text("Bad").U64(8 * Second).U32(4).Raw({1, 2, 3, 4});
    file.U64(6 * Second);
    WriteAll(MemoryFile(), file.Bytes);

    int64_t position = 0;
    int32_t delay = -1, count = 0;
    ASSERT_TRUE(Engine().CheckPrevLoaded(position, delay, count));
    EXPECT_EQ(position, 6 * Second);
    EXPECT_EQ(delay, 0);
    ASSERT_EQ(count, 2);
    // The good bitmap becomes image 0 and the bad one gets -1, so Images holds a single entry.
    EXPECT_EQ(Form.Bookmarks[0].ImageIndex, 0);
    EXPECT_EQ(Form.Bookmarks[1].Name, "Bad");
    EXPECT_EQ(Form.Bookmarks[1].ImageIndex, -1);
    ASSERT_EQ(Form.Images.size(), 1u);
    // All four pixels come back as the same opaque colour, so a bitmap thumbnail survives the load
    // without loss.
    EXPECT_EQ(Form.Images[0].Pixels, std::vector<uint32_t>(4, 0xFFFF0000));
}

TEST_F(EngineMemoryTest, AFailedSaveIsReportedOnceAndNeverStopsTheClose)
{
    TCommonModule& e = Engine();
    // A directory at the exact .cid path makes each write of the memory file fail.
    ForceDirectories(Dir.File("MediaID\\") + "0000ABCD-0001-0002-0003-000000000004.cid");  // a folder in the way
    // Two closes each meet the failing save: neither may throw or keep the graph, and each must
    // still reach PrepareNewFile on the main window.
    for (int close = 0; close < 2; ++close) {
        OpenMovie(10, 2.0);
        Log.Calls.clear();  // each close must reach the main window on its own
        EXPECT_NO_THROW(e.ClosePlayingFile());
        EXPECT_FALSE(e.Graph);
        EXPECT_GE(Log.IndexOf("PrepareNewFile"), 0);
    }
    // Although the save failed on both closes, only one message is shown, and it names the file.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("0000ABCD-0001-0002-0003-000000000004.cid"), std::string::npos);
}

TEST_F(EngineMemoryTest, ReleasingThePlayingFileWaitsForOtherHoldersToLetItGo)
{
    TCommonModule& e = Engine();
    OpenMovie(10, 2.0);
    const std::string wav = e.PlayingFileName;
    // A detail fetch that still reads the file for a while after the graph has gone.
    HANDLE reader = CreateFileA(wav.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Closes the reader after 400 ms from another thread, while ReleasePlayingFile is running.
    std::thread fetch([reader] {
        Sleep(400);
        CloseHandle(reader);
    });
    // If this returned before the reader closed, the exclusive open below, with share mode 0,
    // would fail with a sharing violation.
    e.ReleasePlayingFile();
    const HANDLE writer = CreateFileA(wav.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE) << "the file can be rewritten at once";
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    // Joining before the test ends makes sure the reader is closed before the directory is
    // removed.
    fetch.join();
    EXPECT_FALSE(e.Graph);
}

TEST_F(EngineMemoryTest, ReleasingGivesUpOnAFileThatStaysHeld)
{
    TCommonModule& e = Engine();
    OpenMovie(10, 2.0);
    const std::string wav = e.PlayingFileName;
    // This handle denies write sharing and stays open through the whole release.
    HANDLE holder = CreateFileA(wav.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const DWORD start = GetTickCount();
    // With an argument of 300 the call must give up on the held file within 3000 ms, and it still
    // drops the graph.
    e.ReleasePlayingFile(300);
    EXPECT_LT(GetTickCount() - start, 3000u) << "the wait has an end";
    EXPECT_FALSE(e.Graph);
    CloseHandle(holder);
}

TEST_F(EngineMemoryTest, MediaIdOfTheOpenGraph)
{
    const std::string avi = FixturePath("mpeg4_mp3.avi");
    ASSERT_FALSE(avi.empty());
    TCommonModule& e = Engine();
    EXPECT_EQ(e.GenIDString(), "");  // nothing open

    // Builds and renders a graph for `file`, marks the splitter's first two output pins as
    // rendering video and audio, reads the ID and then flushes the graph so the next call starts
    // clean.
    const auto idOf = [&](const std::string& file) {
        ComPtr<IGraphBuilder> graph = NewGraph();
        EXPECT_EQ(graph->RenderFile(AnsiToWide(file).c_str(), nullptr), S_OK);
        e.Graph = graph;
        graph.As(&e.MediaSeeking);
        e.PlayingFileName = file;
        // The pins of the filter that splits the file: video first, then audio.
        ComPtr<IEnumFilters> filters;
        graph->EnumFilters(&filters);
        ComPtr<IBaseFilter> filter;
        // Each filter with at least two output pins sets both pin lists, so a later match
        // overwrites an earlier one; ReleaseAndGetAddressOf drops the previous filter on every
        // step.
        while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK)
            if (ComPtr<IPin> video = FindPin(filter.Get(), PINDIR_OUTPUT, 0); video && FindPin(filter.Get(), PINDIR_OUTPUT, 1)) {
                e.VideoPins = {{video, pinRenders}};
                e.AudioPins = {{FindPin(filter.Get(), PINDIR_OUTPUT, 1), pinRenders}};
            }
        const std::string id = e.GenIDString();
        e.FlushGraph();
        return id;
    };
    const std::string id = idOf(avi);
    // A memory ID is always 36 characters long.
    ASSERT_EQ(id.size(), 36u);
    // This platform's splitter hands out I420 video and PCM audio: I420 xor 1.
    EXPECT_EQ(id.substr(0, 9), "30323448-");

    const std::string copy = Dir.File("another name.avi");
    // Identical bytes under another name, so that any difference in the ID can only come from the
    // name.
    WriteAll(copy, ReadAll(avi));
    const std::string other = idOf(copy);
    EXPECT_EQ(other.substr(0, 24), id.substr(0, 24));  // same streams, same length
    EXPECT_NE(other.substr(24), id.substr(24));        // another name

    // An empty graph with the video pins cleared gives no ID, so such a movie gets no memory file.
    e.Graph = NewGraph();
    e.PlayingFileName = avi;
    e.VideoPins.clear();
    EXPECT_EQ(e.GenIDString(), "");  // no video: no memory
    e.Graph.Reset();
}

TEST_F(EngineMemoryTest, MonitorsOfThisDisplay)
{
    TCommonModule& e = Engine();
    // Monitors() fills MonitorList on first use and returns it.
    EXPECT_TRUE(e.MonitorList.empty());  // listed when first asked for
    ASSERT_FALSE(e.Monitors().empty());
    MONITORINFO primary{};
    primary.cbSize = sizeof primary;
    // The engine's primary entry must match what GetMonitorInfoA reports for the primary monitor,
    // both its bounds and its work area.
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary));
    int primaries = 0;
    for (const TMonitorItem& monitor : e.MonitorList)
        if (monitor.Primary) {
            ++primaries;
            EXPECT_EQ(TRect(monitor.Bounds), TRect(primary.rcMonitor));
            EXPECT_EQ(TRect(monitor.WorkArea), TRect(primary.rcWork));
        }
    EXPECT_EQ(primaries, 1);
    // Entries without a device are left only at the end of the list.
    for (size_t i = 0; i + 1 < e.MonitorList.size(); ++i)
        EXPECT_TRUE(e.MonitorList[i].HasDeviceGuid) << i;

    const size_t before = e.MonitorList.size();
    // EnumerateScreens appends to the list instead of replacing it, so the count grows by at least
    // one.
    EXPECT_TRUE(SUCCEEDED(e.EnumerateScreens()));  // appends
    EXPECT_GE(e.MonitorList.size(), before + 1);
}

TEST_F(EngineMemoryTest, AudioRenderersIncludeTheDefaultDirectSoundDevice)
{
    TCommonModule& e = Engine();
    EXPECT_TRUE(e.AudioDevices.empty());  // not listed before it is asked for
    // Lists the devices on first use and returns a reference to AudioDevices itself, which the
    // address comparison below checks.
    const std::vector<TAudioDeviceItem>& devices = e.AudioDeviceList();
    EXPECT_EQ(&devices, &e.AudioDevices);
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [](const TAudioDeviceItem& item) { return item.DisplayName == DefaultAudioRender; });
    ASSERT_NE(found, devices.end());
    EXPECT_EQ(found->FriendlyName, L"Default DirectSound Device");
    EXPECT_TRUE(found->Moniker);

    // A null output list gives E_FAIL.
    EXPECT_EQ(EnumAudioRenderers(CLSID_AudioRendererCategory, nullptr), E_FAIL);
    std::vector<TAudioDeviceItem> none{TAudioDeviceItem{}};
    // A made-up category under which no device is registered.
    const GUID emptyCategory = {0x1234ABCD, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
    // An empty category gives S_FALSE and clears the list passed in, removing the placeholder
    // entry.
    EXPECT_EQ(EnumAudioRenderers(emptyCategory, &none), S_FALSE);
    EXPECT_TRUE(none.empty());
}

// Reads the stored file history as values File0, File1 and so on, stopping at the first missing
// number; an empty list if the key cannot be opened.
std::vector<std::string> StoredFileHistory()
{
    TRegistry registry;
    std::vector<std::string> values;
    if (registry.OpenKeyReadOnly(HistoryKey(hkFiles)))
        for (int i = 0; registry.ValueExists("File" + IntToStr(i)); ++i)
            values.push_back(registry.ReadString("File" + IntToStr(i)));
    return values;
}

TEST_F(EngineMemoryTest, HistoryChangesAreWrittenThrough)
{
    TCommonModule& e = Engine();
    for (const wchar_t* name : {L"C:\\a.avi", L"C:\\b.avi", L"C:\\c.avi"})
        e.AddToHistory(name, hkFiles);
    e.AddToHistory(L"list.pls", hkPlaylists);  // kept elsewhere
    EXPECT_EQ(e.PlaylistHistory.Count(), 0);
    EXPECT_EQ(StoredFileHistory(), (std::vector<std::string>{"C:\\c.avi", "C:\\b.avi", "C:\\a.avi"}));

    WideString name;
    // Taking item 2 returns the oldest entry and moves it to the front, and the registry follows:
    // a, c, b.
    e.GetHistoryItem(hkFiles, 2, name);
    EXPECT_EQ(name, L"C:\\a.avi");
    EXPECT_EQ(StoredFileHistory(), (std::vector<std::string>{"C:\\a.avi", "C:\\c.avi", "C:\\b.avi"}));
    // Index 3 past the end, index -1 and an empty URL list all overwrite the name with an empty
    // string.
    for (const auto& [kind, index] : {std::pair<int, int>{hkFiles, 3}, {hkFiles, -1}, {hkURLs, 0}}) {
        name = L"x";
        e.GetHistoryItem(kind, index, name);
        EXPECT_EQ(name, L"");
    }

    e.AddToHistory(L"http://example.com/stream", hkURLs);
    ASSERT_EQ(e.URLHistory.Count(), 1);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(HistoryKey(hkURLs)));
    // URLs are stored under their own key, as values URL0, URL1 and so on.
    EXPECT_EQ(registry.ReadString("URL0"), "http://example.com/stream");
    registry.CloseKey();
    // The registry outlives the test, so both keys are deleted and later runs start with an empty
    // history.
    registry.DeleteKey(HistoryKey(hkFiles));
    registry.DeleteKey(HistoryKey(hkURLs));
}

TEST_F(EngineMemoryTest, TagKindFollowsTheExtensionOrTheSplitter)
{
    TCommonModule& e = Engine();
    e.PlayingFileName = "clip.mp3";
    // With no graph the answer is 0, whatever the extension.
    EXPECT_EQ(e.SupportsTags(), 0);  // nothing open
    e.Graph = NewGraph();
    // The extension is matched without regard to case: ".Avi" gives 2, ".mp3" gives 1, and ".wav"
    // or no extension gives 0.
    const std::pair<const char*, int> cases[] = {{"clip.mp3", 1}, {"C:\\Film.Avi", 2}, {"tone.wav", 0}, {"stream", 0}};
    for (const auto& [file, kind] : cases) {
        e.PlayingFileName = file;
        EXPECT_EQ(e.SupportsTags(), kind) << file;
    }
    ComPtr<IBaseFilter> splitter;
    ASSERT_EQ(CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&splitter)), S_OK);
    // With no known extension, an AVI splitter in the graph still gives 2.
    ASSERT_EQ(e.Graph->AddFilter(splitter.Get(), L"AVI Splitter"), S_OK);
    e.PlayingFileName = "movie.dat";
    EXPECT_EQ(e.SupportsTags(), 2);
    e.FlushGraph();
}

// A splitter (two outputs, each feeding a sink) whose stop does not end until the test lets it.
class TStuckSplitter : public TBCBaseFilter {
public:
    // Two output pins, Video and Audio, owned by FPins and listed in that order.
    TStuckSplitter() : TBCBaseFilter(L"Stuck splitter", nullptr, GUID_NULL)
    {
        for (const wchar_t* name : {L"Video", L"Audio"})
            FPins.push_back(std::make_unique<TPin>(this, name));
    }
    // Once running or paused, Stop sets Stopping and then blocks with no timeout until Let signals
    // the manual-reset event; a filter that is already stopped returns at once.
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        if (!IsStopped()) {
            Stopping = true;
            WaitForSingleObject(FLet, INFINITE);
        }
        return TBCBaseFilter::Stop();
    }
    int GetPinCount() override { return static_cast<int>(FPins.size()); }
    // An index out of range gives null.
    TBCBasePin* GetPin(int index) override { return index >= 0 && index < GetPinCount() ? FPins[static_cast<size_t>(index)].get() : nullptr; }
    void Let() { SetEvent(FLet); }
    std::atomic<bool> Stopping{false};

private:
    class TPin : public TBCBaseOutputPin {
    public:
        using TBCBaseOutputPin::TBCBaseOutputPin;
        // Both pins accept only video major types and offer one RGB32 type at position 0, so each
        // connects to its sink as video.
        HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override { return type->majortype == MEDIATYPE_Video ? S_OK : S_FALSE; }
        HRESULT GetMediaType(int position, TBCMediaType& type) override
        {
            if (position != 0)
                return VFW_S_NO_MORE_ITEMS;
            type = Rgb32VideoType();
            return S_OK;
        }
        HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override
        {
            // Asks for one buffer of 65,536 bytes with alignment 1 and no prefix; the properties
            // that are passed in are ignored.
            ALLOCATOR_PROPERTIES wanted{1, 1 << 16, 1, 0}, actual{};
            return allocator->SetProperties(&wanted, &actual);
        }
    };
    std::vector<std::unique_ptr<TPin>> FPins;
    HANDLE FLet = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // kept: the graph may outlive the test
};

// The graph's seeking as the engine reads it: a fixed place, and a count of the questions that
// came while the splitter was stopping.
class TPlaceSeeking final : public IMediaSeeking {
public:
    // Keeps a reference to the splitter's flag, so that flag must outlive this object.
    TPlaceSeeking(const std::atomic<bool>& stopping, LONGLONG position, LONGLONG duration)
        : FStopping(stopping), FPosition(position), FDuration(duration) {}
    // Answers only IUnknown and IMediaSeeking; a null output pointer gives E_POINTER.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = iid == IID_IUnknown || iid == IID_IMediaSeeking ? static_cast<IMediaSeeking*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // The count starts at 1, so ComPtr::Attach takes over the construction reference without an
    // AddRef.
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++FRefs); }
    // Deletes itself at zero; the destructor is private, so only Release can end the object.
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG refs = --FRefs;
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }
    // Every query, answered or refused, goes through Asked and is counted while the splitter is
    // stopping.
    STDMETHODIMP GetDuration(LONGLONG* duration) override { return Answer(duration, FDuration); }
    STDMETHODIMP GetCurrentPosition(LONGLONG* position) override { return Answer(position, FPosition); }
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override { return Answer(stop, FDuration); }
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override
    {
        // Writes stop and then current, dropping the stop's result, and both writes count, so one
        // GetPositions during the stop adds 2.
        Answer(stop, FDuration);
        return Answer(current, FPosition);
    }
    // Setters succeed without doing anything but are still counted.
    STDMETHODIMP SetTimeFormat(const GUID*) override { return Asked(); }
    STDMETHODIMP GetCapabilities(DWORD* c) override { return Answer(c, DWORD{0}); }
    // Every query not answered gives E_NOTIMPL and is counted too.
    STDMETHODIMP CheckCapabilities(DWORD*) override { return Asked(E_NOTIMPL); }
    STDMETHODIMP IsFormatSupported(const GUID*) override { return Asked(E_NOTIMPL); }
    STDMETHODIMP QueryPreferredFormat(GUID*) override { return Asked(E_NOTIMPL); }
    STDMETHODIMP GetTimeFormat(GUID*) override { return Asked(E_NOTIMPL); }
    STDMETHODIMP IsUsingTimeFormat(const GUID*) override { return Asked(E_NOTIMPL); }
    STDMETHODIMP ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override { return Asked(E_NOTIMPL); }
    STDMETHODIMP SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) override { return Asked(); }
    STDMETHODIMP GetAvailable(LONGLONG*, LONGLONG*) override { return Asked(E_NOTIMPL); }
    STDMETHODIMP SetRate(double) override { return Asked(E_NOTIMPL); }
    STDMETHODIMP GetRate(double*) override { return Asked(E_NOTIMPL); }
    STDMETHODIMP GetPreroll(LONGLONG*) override { return Asked(E_NOTIMPL); }
    std::atomic<int> AskedWhileStuck{0};

private:
    ~TPlaceSeeking() = default;
    // Counts only while the shared flag is set, so queries made before the stop leave
    // AskedWhileStuck at 0.
    HRESULT Asked(HRESULT result = S_OK)
    {
        if (FStopping)
            ++AskedWhileStuck;
        return result;
    }
    template <class T>
    HRESULT Answer(T* to, T value)
    {
        if (!to)
            return E_POINTER;
        *to = value;
        return Asked();
    }
    std::atomic<LONG> FRefs{1};
    const std::atomic<bool>& FStopping;
    // Fixed answers that never change, whatever the engine sets.
    LONGLONG FPosition, FDuration;
};

class StuckGraphMemory : public EngineMemoryTest {
protected:
    // Runs inside EXPECT_EXIT's child, so its failures show only through the exit code and the
    // error stream.
    void EveryRoadKeepsThePlaceReadBeforeTheStop();
};

// Closing, stopping and seeking a graph whose splitter never stops: the graph is given up, and
// the movie memory keeps the place read before the stop; nothing asks the graph after it.
// Ends the process: its exit code tells whether every road held.
void StuckGraphMemory::EveryRoadKeepsThePlaceReadBeforeTheStop()
{
    const std::string movie = Dir.File("stuck.avi");
    // Sixteen zero bytes: the graph is built by hand, so the file gives only a name and something
    // to release.
    WriteAll(movie, std::vector<uint8_t>(16, 0));
    const struct {
        const char* Name;
        std::function<void(TCommonModule&)> Road;
    } roads[] = {
        {"closing the file", [](TCommonModule& e) { e.ClosePlayingFile(); }},
        {"the transport's stop", [](TCommonModule& e) { e.Stop(); }},
        {"a seek", [](TCommonModule& e) { e.SetPosition(7 * Second); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Name);
        // Each road builds its own graph of the splitter and two sinks and pauses it, so the
        // engine's stop meets a splitter that is running.
        auto splitter = NewComObject<TStuckSplitter>();
        auto video = NewComObject<TTestSink>();
        auto audio = NewComObject<TTestSink>();
        ComPtr<IGraphBuilder> graph = NewGraph();
        graph->AddFilter(splitter.Get(), L"Splitter");
        graph->AddFilter(video.Get(), L"Video");
        graph->AddFilter(audio.Get(), L"Audio");
        ASSERT_EQ(graph->ConnectDirect(splitter->GetPin(0), video->InputPin(), nullptr), S_OK);
        ASSERT_EQ(graph->ConnectDirect(splitter->GetPin(1), audio->InputPin(), nullptr), S_OK);
        ComPtr<IMediaControl> control;
        graph.As(&control);
        control->Pause();
        OAFilterState state;
        control->GetState(2000, &state);

        TCommonModule& e = Engine();
        e.Graph = graph;
        ComPtr<TPlaceSeeking> seeking;
        // The seeking reports 3 s of 10 s, and Attach adopts the reference taken at construction.
        seeking.Attach(new TPlaceSeeking(splitter->Stopping, 3 * Second, 10 * Second));
        e.MediaSeeking = seeking;
        e.PlayingFileName = movie;
        e.MediaID = "0000ABCD-0001-0002-0003-000000000009";
        // Deleting first makes `saved` reflect only this road's save.
        FileDelete(MemoryFile());
        road.Road(e);
        TMovieMemory stored;
        const bool saved = LoadMovieMemory(MemoryFile(), stored);
        // The death test shows only what the child writes to the error stream.
        std::fprintf(stderr, "%s: stop ended %d, graph kept %d, asked while stuck %d, memory saved %d at %lld\n", road.Name,
                     !splitter->Stopping, e.Graph != nullptr, seeking->AskedWhileStuck.load(), saved,
                     static_cast<long long>(stored.LastPosition));
        // Stopping is set only inside Stop while the filter is not stopped, so this shows the
        // engine reached the splitter's stop.
        EXPECT_TRUE(splitter->Stopping) << "the stop did not end";
        EXPECT_FALSE(e.Graph);
        // No seeking query may come once the stop has begun; the saved place must have been read
        // before it.
        EXPECT_EQ(seeking->AskedWhileStuck, 0);
        EXPECT_TRUE(saved);
        // 3 s is what TPlaceSeeking reports, so the save used that read.
        EXPECT_EQ(stored.LastPosition, 3 * Second);
        // Releases the blocked Stop so the thread left waiting in it can finish.
        splitter->Let();
    }
    // TerminateProcess skips the runtime's exit, so buffered output is flushed by hand first.
    std::fflush(stdout);
    std::fflush(stderr);
    // Exit code 1 on any failure and 0 otherwise, which is what ExitedWithCode(0) checks.
    TerminateProcess(GetCurrentProcess(), HasFailure() ? 1 : 0);
}

// This Wine crashes as a process with a graph left behind ends: the roads run in a child.
TEST_F(StuckGraphMemory, EveryRoadKeepsThePlaceReadBeforeTheStop)
{
    // The empty pattern matches any error output; only the exit code decides.
    EXPECT_EXIT(EveryRoadKeepsThePlaceReadBeforeTheStop(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
