// Opening network addresses through the engine under Wine, whose graph builder opens none: the
// program's own source over a server of the test's, for each way a server answers, seeking,
// an endless radio, play lists at addresses, proxies, buffering and every failure's page.
#include "tests/engine/OpenFixture.h"

#include "engine/NetConnection.h"
#include "engine/NetworkSource.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/Watchdog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace pvltest;

namespace {

// "At once": a stop or close that waited for a stalled read would take the idle time; a loaded
// machine may take seconds over the graph's own stop.
const auto BeforeAReadTimesOut = std::chrono::milliseconds(TNetTimeouts{}.IdleMs);

constexpr int64_t Second = 10000000;

std::vector<uint8_t> Fixture(const char* name)
{
    return ReadAll(FixturePath(name));
}

class NetworkOpenTest : private TWatchedCase, public TOpenFixture {
protected:
    NetworkOpenTest() : TWatchedCase(120000, ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
    // The server's end and the engine's are watched too: either can wait on the other.
    ~NetworkOpenTest() override
    {
        Dog.Arm(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ", its end");
        Server.Stop();
        EndEngine();
    }

    // Opens entry 0, an address of the server; the time the open took.
    bool Open(const std::string& path, std::chrono::milliseconds* took = nullptr)
    {
        List.Items.clear();
        Add({path.find("://") == std::string::npos ? Server.Url(path) : path});
        const auto start = std::chrono::steady_clock::now();
        const bool opened = Engine().PlayInList(0, true);
        if (took)
            *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return opened;
    }
    TNetFailure PageFailure()
    {
        TNetFailure failure;
        if (RenderResult.Results.empty() || !NetFailureFromCode(RenderResult.Results.back(), failure))
            return {};
        return failure;
    }
    // The network events the graph queued, by code.
    std::vector<long> Events()
    {
        std::vector<long> codes;
        long code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        while (Engine().MediaEvent && SUCCEEDED(Engine().MediaEvent->GetEvent(&code, &p1, &p2, 0))) {
            Engine().MediaEvent->FreeEventParams(code, p1, p2);
            codes.push_back(code == EC_BUFFERING_DATA ? (p1 ? 0x1100 : 0x1101) : code);
        }
        return codes;
    }

    THttpTestServer Server;
};

TEST_F(NetworkOpenTest, AddressesPlayAsTheirFilesDo)
{
    const struct {
        const char* Fixture;
        const char* Path;
        THttpRoute::TKind Kind;
        int VideoPins;
    } cases[] = {
        {"clip.mp4", "/ranged/clip.mp4", THttpRoute::Ranges, 1},
        {"clip.mp4", "/whole/clip.mp4", THttpRoute::WholeBody, 1},
        {"clip.mp4", "/chunked/clip.mp4", THttpRoute::Chunked, 1},
        {"tone.mp3", "/ranged/tone.mp3", THttpRoute::Ranges, 0},
        {"tone.mp3", "/ranged/tone", THttpRoute::Ranges, 0},  // no extension: the content type says
        {"mpeg4_mp3.avi", "/whole/clip.avi", THttpRoute::WholeBody, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        THttpRoute route;
        route.Kind = c.Kind;
        route.ContentType = std::string(c.Path).find("tone") != std::string::npos ? "audio/mpeg" : "video/mp4";
        Server.AddFile(c.Path, Fixture(c.Fixture), route);
        ASSERT_TRUE(Open(c.Path));
        EXPECT_TRUE(Engine().NetSource) << "the platform opened the address itself";
        EXPECT_EQ(List.Items[0].State, 2);
        EXPECT_EQ(static_cast<int>(Engine().VideoPins.size()), c.VideoPins);
        EXPECT_EQ(Engine().AudioPins.size(), 1u);
        EXPECT_TRUE(ProcessorFeedsRenderer());
        EXPECT_GT(Engine().GetDurication(), Second / 2);
        EXPECT_TRUE(PumpUntilComplete(Engine().MediaEvent, 15000)) << "plays to its end";
        EXPECT_TRUE(RenderResult.Results.empty() || RenderResult.Results.back() == S_OK);
        if (c.Kind != THttpRoute::Ranges) {
            EXPECT_EQ(Server.Requests(c.Path), 1) << "a server without ranges is asked once";
        }
        Engine().ClosePlayingFile();
    }
}

TEST_F(NetworkOpenTest, RangedAddressSeeksAsAFileDoes)
{
    Server.AddFile("/clip_4s.mp4", Fixture("clip_4s.mp4"), {.ContentType = "video/mp4"});
    ASSERT_TRUE(Open("/clip_4s.mp4"));
    EXPECT_TRUE(Engine().NetSource->Ranged());
    ASSERT_TRUE(Engine().SetPosition(3 * Second));
    EXPECT_GE(Engine().GetPosition(), 3 * Second - Second / 2);
    EXPECT_TRUE(PumpUntilComplete(Engine().MediaEvent, 8000));
    const std::vector<std::string> heads = Server.RequestHeads("/clip_4s.mp4");
    ASSERT_FALSE(heads.empty());
    EXPECT_NE(heads[0].find("Range: bytes=0-"), std::string::npos);
}

// The far place is not in yet when the graph runs again: its first reads wait for the new
// connection instead of failing as reads of a stopping graph do.
TEST_F(NetworkOpenTest, AFarSeekPlaysOnOnceItsBytesCome)
{
    Server.AddFile("/slow.avi", Fixture("clip_10min.avi"), {.ContentType = "video/x-msvideo", .BytesPerSecond = 200000});
    ASSERT_TRUE(Open("/slow.avi"));
    const int64_t target = Engine().GetDurication() * 3 / 4;
    ASSERT_TRUE(Engine().SetPosition(target));
    const int before = Blocks;
    EXPECT_TRUE(PumpUntil([&] { return Blocks > before + 100; }, 8000)) << Blocks - before << " blocks of sound since the seek";
}

TEST_F(NetworkOpenTest, RadioPlaysWithoutLengthAndStopsAtOnce)
{
    for (const bool icy : {false, true}) {
        SCOPED_TRACE(icy ? "ICY" : "HTTP");
        Server.AddFile("/radio", ReadAll(FixturePath("radio.mp3")),
                       {.Kind = THttpRoute::Endless, .ContentType = "audio/mpeg", .IcyStatusLine = icy, .BytesPerSecond = 16000,
                        .BurstBytes = 64 << 10});
        // A second of buffer: the open waits for it, not for the end.
        Engine().BufferSecs = 1;
        ASSERT_TRUE(Open("/radio"));
        EXPECT_GT(Server.OpenConnections(), 0) << "the radio opens without waiting for its end";
        EXPECT_TRUE(Engine().EndlessStream());
        EXPECT_EQ(Engine().GetDurication(), 0) << "a radio has no length";
        EXPECT_TRUE(AudioFlows());
        EXPECT_TRUE(PumpUntil([&] { return Engine().GetPosition() >= 2 * Second; }, 20000)) << "the time counts";
        EXPECT_FALSE(Engine().SetPosition(0)) << "nothing to seek in";
        const auto start = std::chrono::steady_clock::now();
        Engine().Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, BeforeAReadTimesOut);
        EXPECT_FALSE(Engine().Graph) << "Stop lets the radio go";
        EXPECT_TRUE(PumpUntil([&] { return Server.OpenConnections() == 0; }, 20000)) << "and its connection";
    }
}

TEST_F(NetworkOpenTest, FailuresNameTheirReasonAndMarkTheEntry)
{
    std::vector<uint8_t> clip = Fixture("clip.mp4");
    Server.AddFile("/missing.mp4", {}, {.Kind = THttpRoute::Status, .StatusCode = 404});
    Server.AddFile("/forbidden.mp4", {}, {.Kind = THttpRoute::Status, .StatusCode = 403});
    Server.AddFile("/broken.mp4", clip, {.Kind = THttpRoute::Status, .StatusCode = 503});
    Server.AddFile("/half.mp4", clip, {.Kind = THttpRoute::CloseHalfway, .ContentType = "video/mp4"});
    // Six redirects in a row, one more than are followed; and one to a file of this machine.
    for (int i = 0; i < 6; ++i)
        Server.AddFile("/loop" + std::to_string(i), {}, {.Kind = THttpRoute::Redirect, .Location = "/loop" + std::to_string(i + 1)});
    Server.AddFile("/loop6", clip, {.ContentType = "video/mp4"});
    Server.AddFile("/local.mp4", {}, {.Kind = THttpRoute::Redirect, .Location = "file:///C:/windows/win.ini"});
    TTlsRefusingServer secure;
    THttpTestServer gone;  // a port nobody listens on any more
    const std::string refused = gone.Url("/clip.mp4");
    gone.Stop();
    const struct {
        std::string Address;
        TNetError Error;
        int Status;
    } cases[] = {
        {Server.Url("/missing.mp4"), TNetError::Status, 404},
        {Server.Url("/forbidden.mp4"), TNetError::Status, 403},
        {Server.Url("/broken.mp4"), TNetError::Status, 503},
        {Server.Url("/half.mp4"), TNetError::Closed, 0},
        {Server.Url("/loop0"), TNetError::BadAnswer, 0},
        {Server.Url("/local.mp4"), TNetError::BadAnswer, 0},
        {refused, TNetError::Refused, 0},
        {"http://no-such-host.invalid/clip.mp4", TNetError::NotResolved, 0},
        {"https://127.0.0.1:" + std::to_string(secure.Port()) + "/clip.mp4", TNetError::Tls, 0},
        {"mms://127.0.0.1/clip.asf", TNetError::Unsupported, 0},
        {"rtsp://127.0.0.1/clip", TNetError::Unsupported, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Address);
        RenderResult.Results.clear();
        EXPECT_FALSE(Open(c.Address));
        const TNetFailure failure = PageFailure();
        EXPECT_EQ(failure.Error, c.Error) << std::hex << (RenderResult.Results.empty() ? 0 : RenderResult.Results.back());
        EXPECT_EQ(failure.Status, c.Status);
        EXPECT_EQ(List.Items[0].State, RenderResult.Results.empty() ? 0 : RenderResult.Results.back()) << "the entry is marked";
        EXPECT_FALSE(Engine().Graph);
    }
}

// A secure address plays through the program's own source; one that sends the player on to a
// plain address gets its page, and the plain address is never asked.
TEST_F(NetworkOpenTest, ASecureAddressPlaysAndIsNotSentOnToAPlainOne)
{
    ASSERT_TRUE(HaveTlsServer()) << "openssl is missing";
    const std::vector<uint8_t> clip = Fixture("clip.mp4");
    Server.AddFile("/clip.mp4", clip, {.ContentType = "video/mp4"});
    TTlsTestServer secure({{"/clip.mp4", TTlsTestServer::Answer("video/mp4", clip)},
                           {"/moved", "HTTP/1.0 302 Found\r\nLocation: " + Server.Url("/clip.mp4") + "\r\nContent-Length: 0\r\n\r\n"}});
    ASSERT_TRUE(Open(secure.Url("/clip.mp4"))) << std::hex << (RenderResult.Results.empty() ? 0 : RenderResult.Results.back());
    EXPECT_TRUE(Engine().NetSource) << "the platform opened the address itself";
    EXPECT_EQ(List.Items[0].State, 2);
    EXPECT_EQ(Engine().VideoPins.size(), 1u);
    EXPECT_TRUE(PumpUntilComplete(Engine().MediaEvent, 15000)) << "plays to its end";
    Engine().ClosePlayingFile();

    RenderResult.Results.clear();
    EXPECT_FALSE(Open(secure.Url("/moved")));
    EXPECT_EQ(PageFailure().Error, TNetError::Downgraded);
    EXPECT_EQ(List.Items[0].State, RenderResult.Results.empty() ? 0 : RenderResult.Results.back()) << "the entry is marked";
    EXPECT_EQ(Server.Requests("/clip.mp4"), 0) << "the plain address was asked";
}

TEST_F(NetworkOpenTest, AServerThatStallsTimesOut)
{
    Server.AddFile("/stall.mp4", Fixture("clip.mp4"), {.Kind = THttpRoute::StallAfterHead, .ContentType = "video/mp4", .StallAfterBytes = 1000});
    std::chrono::milliseconds took{};
    EXPECT_FALSE(Open("/stall.mp4", &took));
    EXPECT_EQ(PageFailure().Error, TNetError::TimedOut);
    EXPECT_LT(took.count(), 30000);
}

// The server stalls at a place every connection reaches: Stop and Close return at once while a
// read waits there, and the address opens again right after.
TEST_F(NetworkOpenTest, StopAndCloseWhileTheServerStallsReturnAtOnce)
{
    // Ten seconds of sound of which the first six come.
    const std::vector<uint8_t> sound = Fixture("radio.mp3");
    const size_t stall = sound.size() * 6 / 10;
    Server.AddFile("/stall.mp3", sound, {.ContentType = "audio/mpeg", .StallAfterBytes = stall});
    Engine().BufferMode = 0;
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "stop");
        const uint64_t sentBefore = Server.BytesSent();
        ASSERT_TRUE(Open("/stall.mp3"));
        // It plays, and the server has sent all it will: the reads run into the stall.
        EXPECT_TRUE(PumpUntil([&] { return Engine().GetFilterState() == 1 && Server.BytesSent() - sentBefore >= stall; }, 20000))
            << "state " << Engine().GetFilterState() << ", " << Server.BytesSent() - sentBefore << " bytes sent";
        const auto start = std::chrono::steady_clock::now();
        if (close)
            Engine().ClosePlayingFile();
        else
            Engine().Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, BeforeAReadTimesOut);
        Engine().ClosePlayingFile();
    }
}

TEST_F(NetworkOpenTest, HttpSwitchedOffRefusesAddresses)
{
    Server.AddFile("/clip.mp4", Fixture("clip.mp4"), {.ContentType = "video/mp4"});
    Engine().HTTP = false;
    EXPECT_FALSE(Open("/clip.mp4"));
    EXPECT_EQ(PageFailure().Error, TNetError::SwitchedOff);
    EXPECT_EQ(Server.Requests("/clip.mp4"), 0);
    Engine().HTTP = true;
    EXPECT_TRUE(Open("/clip.mp4"));
}

TEST_F(NetworkOpenTest, NamedProxyCarriesTheRequests)
{
    Server.AddFile("/clip.mp4", Fixture("clip.mp4"), {.ContentType = "video/mp4"});
    THttpTestProxy proxy;
    const struct {
        int Mode;
        std::string Name;
        bool ThroughProxy;
    } cases[] = {
        {2, "127.0.0.1", true},
        {2, "", false},  // an empty name is no proxy
        {0, "127.0.0.1", false},
        {1, "127.0.0.1", false},  // the platform's automatic proxy: none here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        Engine().HTTPProxyMode = c.Mode;
        Engine().HTTPProxyName = AnsiToWide(c.Name);
        Engine().HTTPProxyPort = proxy.Port();
        const int before = proxy.Requests();
        ASSERT_TRUE(Open("/clip.mp4"));
        EXPECT_EQ(proxy.Requests() > before, c.ThroughProxy);
        Engine().ClosePlayingFile();
    }
}

TEST_F(NetworkOpenTest, PlayListAtAnAddressOpensItsEntries)
{
    Server.AddFile("/media/clip.mp4", Fixture("clip.mp4"), {.ContentType = "video/mp4"});
    Server.AddFile("/media/tone.mp3", Fixture("tone.mp3"), {.ContentType = "audio/mpeg"});
    const std::string m3u = "#EXTM3U\r\n#EXTINF:1,Clip\r\nclip.mp4\r\n/media/tone.mp3\r\n";
    Server.AddFile("/media/list.m3u", std::vector<uint8_t>(m3u.begin(), m3u.end()), {.ContentType = "audio/x-mpegurl"});
    const std::string pls = "[playlist]\r\nFile1=" + Server.Url("/media/tone.mp3") + "\r\nTitle1=Tone\r\nNumberOfEntries=1\r\n";
    Server.AddFile("/station", std::vector<uint8_t>(pls.begin(), pls.end()), {.Kind = THttpRoute::Chunked, .ContentType = "audio/x-scpls"});

    ASSERT_TRUE(Open("/media/list.m3u"));
    ASSERT_EQ(List.Items.size(), 2u);
    EXPECT_EQ(List.Items[0].FileName, Server.Url("/media/clip.mp4"));
    EXPECT_EQ(List.Items[1].FileName, Server.Url("/media/tone.mp3"));
    EXPECT_EQ(List.Items[0].State, 2) << "the list's first entry plays";
    EXPECT_EQ(Engine().VideoPins.size(), 1u);
    Engine().ClosePlayingFile();

    ASSERT_TRUE(Open("/station")) << "a list known by its content type";
    ASSERT_EQ(List.Items.size(), 1u);
    EXPECT_EQ(List.Items[0].FileName, Server.Url("/media/tone.mp3"));
}

// A person's click arriving as a message that the waiting open serves.
TCommonModule* TimerEngine = nullptr;
std::chrono::steady_clock::time_point Stopped;

void CALLBACK StopOnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    Stopped = std::chrono::steady_clock::now();
    TimerEngine->Stop();
}

void CALLBACK CloseOnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    Stopped = std::chrono::steady_clock::now();
    TimerEngine->AppClosing();
}

void CALLBACK OpenSecondOnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    TimerEngine->PlayInList(1, true);
}

TEST_F(NetworkOpenTest, StopWhileConnectingEndsTheOpenAtOnce)
{
    Server.AddFile("/stall.mp4", Fixture("clip.mp4"), {.Kind = THttpRoute::StallAfterHead, .ContentType = "video/mp4", .StallAfterBytes = 0});
    Server.AddFile("/clip.mp4", Fixture("clip.mp4"), {.ContentType = "video/mp4"});
    TimerEngine = &Engine();
    ASSERT_NE(SetTimer(nullptr, 0, 500, StopOnTimer), 0u);
    EXPECT_FALSE(Open("/stall.mp4"));
    EXPECT_LT(std::chrono::steady_clock::now() - Stopped, BeforeAReadTimesOut);
    EXPECT_TRUE(RenderResult.Results.empty()) << "a cancelled open shows no page";
    EXPECT_EQ(List.Items[0].State, 0) << "nor marks its entry";
    EXPECT_FALSE(Engine().Graph);

    // The player closing (its main window's close) ends the wait as Stop does.
    ASSERT_NE(SetTimer(nullptr, 0, 500, CloseOnTimer), 0u);
    EXPECT_FALSE(Open("/stall.mp4"));
    EXPECT_LT(std::chrono::steady_clock::now() - Stopped, BeforeAReadTimesOut);
    EXPECT_FALSE(Engine().Graph);

    // Another entry chosen while the first connects opens once the first has let go.
    List.Items.clear();
    Add({Server.Url("/stall.mp4"), Server.Url("/clip.mp4")});
    ASSERT_NE(SetTimer(nullptr, 0, 500, OpenSecondOnTimer), 0u);
    EXPECT_FALSE(Engine().PlayInList(0, true));
    EXPECT_EQ(List.PlayingIndex, 1);
    EXPECT_EQ(List.Items[1].State, 2);
    EXPECT_TRUE(Engine().Graph);
}

// The buffer's seconds are in before playback starts: a longer buffer has that much more of a
// radio in when the open returns.
TEST_F(NetworkOpenTest, TheBufferSettingHoldsTheStartForItsSeconds)
{
    Server.AddFile("/radio", ReadAll(FixturePath("radio.mp3")), {.Kind = THttpRoute::Endless, .ContentType = "audio/mpeg", .BytesPerSecond = 16000});
    Engine().BufferMode = 1;
    // What was in ahead of the splitter's reads when playback began: a loaded machine's slower
    // open takes more in before the fill, so the total says nothing of the setting.
    for (const int seconds : {1, 5}) {
        SCOPED_TRACE(seconds);
        Engine().BufferSecs = seconds;
        ASSERT_TRUE(Open("/radio"));
        EXPECT_GE(Engine().NetSource->Stream()->FilledAhead(), seconds * 16000 * 8 / 10);
        Engine().Stop();
    }
}

TEST_F(NetworkOpenTest, BufferingWaitsForItsSecondsAndSaysSo)
{
    // A radio that sends at half the rate it plays: playback runs dry, and buffers again. All of
    // it goes at the server's pace (the open alone takes about nine seconds), so a loaded
    // machine's slower start is given room.
    Server.AddFile("/slow", ReadAll(FixturePath("radio.mp3")), {.Kind = THttpRoute::Endless, .ContentType = "audio/mpeg", .BytesPerSecond = 8000});
    Engine().BufferMode = 1;
    Engine().BufferSecs = 1;
    ASSERT_TRUE(Open("/slow"));
    std::vector<long> events;
    const auto seen = [&](long code) { return std::find(events.begin(), events.end(), code) != events.end(); };
    PumpUntil([&] {
        const std::vector<long> more = Events();
        events.insert(events.end(), more.begin(), more.end());
        return seen(0x1101) && seen(0x68);
    }, 30000);
    EXPECT_TRUE(seen(0x43)) << "trying to connect";
    EXPECT_TRUE(seen(0x48)) << "connected";
    EXPECT_TRUE(seen(0x68)) << "waiting for new data " << ::testing::PrintToString(events);
    EXPECT_TRUE(seen(0x1100)) << "buffering";
    EXPECT_TRUE(seen(0x1101)) << "buffered";
    Engine().Stop();
}

// A server that takes ranges and then stalls on every connection: playback runs into the bytes
// that do not come, and the stream is given up after the idle time, on a few connections.
TEST_F(NetworkOpenTest, AStalledRangeServerIsGivenUpAfterItsIdleTime)
{
    Server.AddFile("/stall.avi", Fixture("clip_10min.avi"), {.ContentType = "video/x-msvideo", .StallEachAnswerAfter = 300 << 10});
    Engine().BufferMode = 0;
    ASSERT_TRUE(Open("/stall.avi"));
    std::vector<long> events;
    const auto lost = [&] {
        const std::vector<long> more = Events();
        events.insert(events.end(), more.begin(), more.end());
        return std::find(events.begin(), events.end(), 0x45) != events.end() || std::find(events.begin(), events.end(), 0x44) != events.end();
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(PumpUntil(lost, 60000)) << "no loss told; " << Server.Requests("/stall.avi") << " connections";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(Engine().NetSource->Stream()->Failure().Error, TNetError::TimedOut);
    std::string ranges;
    for (const std::string& head : Server.RequestHeads("/stall.avi"))
        ranges += head.substr(head.find("Range:"), head.find("\r\n", head.find("Range:")) - head.find("Range:")) + "; ";
    // The splitter reads the index at the end and each stream's place: each move is a connection
    // of its own. Two stalls in a row give the stream up.
    EXPECT_LE(Server.Requests("/stall.avi"), 8) << "connections made again and again: " << ranges;
    std::printf("the stalled server was given up after %lld ms, %d connections\n", static_cast<long long>(took.count()),
                Server.Requests("/stall.avi"));
    Engine().ClosePlayingFile();
}

// A server whose every answer is less than a block still brings the whole file.
TEST_F(NetworkOpenTest, AnswersBelowABlockPlay)
{
    Server.AddFile("/short.mp4", Fixture("clip_4s.mp4"), {.ContentType = "video/mp4", .AnswerBytes = 16 << 10});
    ASSERT_TRUE(Open("/short.mp4"));
    EXPECT_TRUE(PumpUntilComplete(Engine().MediaEvent, 15000)) << "plays to its end";
    EXPECT_GT(Server.Requests("/short.mp4"), 10);
}

// The file changes on the server between two connections: the open fails and says so, instead
// of mixing the two files.
TEST_F(NetworkOpenTest, AFileThatChangesFailsWithItsPage)
{
    // Paced, so that the far seek comes before the download whatever the machine's pace.
    Server.AddFile("/changing.avi", Fixture("clip_10min.avi"),
                   {.ContentType = "video/x-msvideo", .BytesPerSecond = 200000, .ChangedFromRequest = 2});
    RenderResult.Results.clear();
    if (Open("/changing.avi")) {
        // This platform's splitter reads the index at the file's end while it opens, which is
        // the second connection, and the stream has failed already. Its stop after those failed
        // reads can outlast the engine's limit, which then closes the file as stuck: a far seek
        // makes the second connection only where the open did not.
        const auto failure = [&] { return Engine().NetSource ? Engine().NetSource->Stream()->Failure().Error : TNetError::None; };
        bool sought = true;
        if (failure() == TNetError::None)
            sought = Engine().SetPosition(Engine().GetDurication() * 3 / 4);
        EXPECT_TRUE(PumpUntil([&] { return failure() != TNetError::None; }, 20000))
            << "the seek " << (sought ? "went" : "failed") << "; the file is " << (Engine().NetSource ? "open" : "closed");
        EXPECT_EQ(failure(), TNetError::Changed);
    } else {
        EXPECT_EQ(PageFailure().Error, TNetError::Changed);
    }
    const std::vector<std::string> heads = Server.RequestHeads("/changing.avi");
    ASSERT_GE(heads.size(), 2u);
    EXPECT_NE(heads[1].find("\r\nIf-Range: \"1\"\r\n"), std::string::npos) << heads[1];
}

// An answer with interim heads before it opens; a radio's name with line breaks in it shows,
// and is saved, on one line.
TEST_F(NetworkOpenTest, ARadioNameCarriesNoLineBreak)
{
    Server.AddFile("/radio", ReadAll(FixturePath("radio.mp3")),
                   {.Kind = THttpRoute::Endless, .ContentType = "audio/mpeg", .BytesPerSecond = 16000, .BurstBytes = 64 << 10,
                    .Interim = true, .IcyName = "Radio\rFile2=\\\\attacker\\share\\x.mp3\rNumberOfEntries=2"});
    ASSERT_TRUE(Open("/radio"));
    const std::string title = List.Items[0].Title;
    EXPECT_EQ(title, "Radio File2=\\\\attacker\\share\\x.mp3 NumberOfEntries=2");
    Engine().Stop();
}

TEST_F(NetworkOpenTest, AProxyThatIsNotThereGetsItsPage)
{
    Server.AddFile("/clip.mp4", Fixture("clip.mp4"), {.ContentType = "video/mp4"});
    THttpTestServer gone;
    Engine().HTTPProxyMode = 2;
    Engine().HTTPProxyName = L"127.0.0.1";
    Engine().HTTPProxyPort = gone.Port();
    gone.Stop();
    EXPECT_FALSE(Open("/clip.mp4"));
    EXPECT_EQ(PageFailure().Error, TNetError::ProxyRefused);
    EXPECT_EQ(Server.Requests("/clip.mp4"), 0);
}

// The spill file of a long body goes with the stream, and with a process that is killed.
std::vector<std::wstring> SpillFiles()
{
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, folder);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((std::wstring(folder) + L"pvl*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

TEST_F(NetworkOpenTest, TheSpillFileGoesWithTheStreamAndTheProcess)
{
    // 93 MB without ranges: beyond the memory bound, the rest is kept in a spill file.
    Server.AddFile("/whole.avi", Fixture("bars_1080p.avi"), {.Kind = THttpRoute::WholeBody, .ContentType = "video/x-msvideo"});
    const size_t before = SpillFiles().size();
    ASSERT_TRUE(Open("/whole.avi"));
    EXPECT_TRUE(PumpUntil([&] { return SpillFiles().size() > before; }, 30000)) << "no spill file";
    Engine().ClosePlayingFile();
    EXPECT_TRUE(PumpUntil([&] { return SpillFiles().size() == before; }, 10000)) << "the spill file stays after the close";

    EXPECT_EXIT(
        {
            if (Open("/whole.avi") && PumpUntil([&] { return SpillFiles().size() > before; }, 30000))
                TerminateProcess(GetCurrentProcess(), 7);
            ExitProcess(1);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_TRUE(PumpUntil([&] { return SpillFiles().size() == before; }, 10000)) << "the spill file stays after the process was killed";
}

}  // namespace
