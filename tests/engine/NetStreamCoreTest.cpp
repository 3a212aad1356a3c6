// The network source's store and download over connections of a fake server: each kind of
// answer, reads anywhere, the memory bound, failures, cancelling and buffering.
#include "engine/NetStreamCore.h"
#include "tests/engine/MemorySpill.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The i/251 term breaks the 256-byte period of i*7. Bytes 256 apart then differ: ByteAt(0) = 0 but
// ByteAt(256) = (1792+1) & 255 = 1. A read from a shifted offset therefore fails the check. The
// endless server also draws from this function for any offset.
uint8_t ByteAt(int64_t i)
{
    return static_cast<uint8_t>(i * 7 + i / 251);
}

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = ByteAt(static_cast<int64_t>(i));
    return bytes;
}

// Each kind picks one shape of answer in TFakeConnection::Open, and some kinds also pick how Read
// ends or stalls.
enum class TKind { Ranges, Whole, NoLength, Endless, Status, Redirect, CloseHalfway, StallAfterHead, RangePastEnd, Found };

// The server behind every connection the stream makes.
struct TFakeServer {
    TKind Kind = TKind::Ranges;
    // The default server is a 1 MiB file that takes ranges.
    std::vector<uint8_t> Body = Pattern(1 << 20);
    // Piece is the most bytes one Read hands back.
    size_t Piece = 8192;
    int64_t CloseAfter = -1;  // a ranged connection ends early after this many bytes
    std::string ContentType = "video/mp4";
    std::chrono::microseconds PieceDelay{0};  // the server's pace
    std::chrono::milliseconds OpenDelay{0};   // how long a connection takes to answer, after the first
    std::string ETag;                         // sent with every answer when not empty
    int64_t StallAfter = -1;                  // each connection stalls after this many bytes...
    std::chrono::milliseconds Idle{1500};     // ...and times out after this long, as a socket does
    // The number passed to Answer is this connection's place in Opens. Answer runs after the
    // kind's head and ETag are set, so it can override any of them.
    std::function<void(int open, const TNetRequest& request, THttpHead& head)> Answer;  // changes the n-th answer (from 1)

    std::mutex Lock;
    // Opens and Requests are written under Lock from the download's thread, in the order the
    // connections opened.
    std::vector<std::pair<std::string, int64_t>> Opens;  // address, offset
    std::vector<TNetRequest> Requests;
    // Served is atomic because the download's connections add to it while the test thread reads
    // it.
    std::atomic<int64_t> Served{0};  // body bytes sent
    int OpenCount()
    {
        const std::lock_guard<std::mutex> lock(Lock);
        return static_cast<int>(Opens.size());
    }
};

class TFakeConnection final : public INetConnection {
public:
    // The connection keeps a reference to the server, so the server must outlive every stream that
    // uses it.
    TFakeConnection(TFakeServer& server, std::string address) : FServer(server), FAddress(std::move(address)) {}

    TNetError Open(const TNetRequest& request, THttpHead& head) override
    {
        // Each open is recorded before any delay. This way OpenCount also counts connections that
        // have not answered yet.
        const int64_t offset = request.Offset;
        int open = 0;
        {
            const std::lock_guard<std::mutex> lock(FServer.Lock);
            FServer.Opens.emplace_back(FAddress, offset);
            FServer.Requests.push_back(request);
            open = static_cast<int>(FServer.Opens.size());
        }
        // Only the first open answers at once; each later one waits out OpenDelay. A Cancel wakes
        // it early through the predicate.
        if (FServer.OpenCount() > 1) {
            std::unique_lock<std::mutex> lock(FLock);
            FWake.wait_for(lock, FServer.OpenDelay, [&] { return FCancelled.load(); });
        }
        if (FCancelled)
            return TNetError::Cancelled;
        // The head is reset so nothing left in the caller's head survives into this answer.
        head = THttpHead{};
        head.ContentType = FServer.ContentType;
        const int64_t size = static_cast<int64_t>(FServer.Body.size());
        switch (FServer.Kind) {
        case TKind::Ranges:
            head.Status = 206;
            head.RangeStart = offset;
            head.RangeTotal = size;
            FAt = offset;
            FStart = offset;
            // When the request names a last byte, the range stops just after it. For example, Last
            // 65535 gives FEnd 65536, and a Last past the file is clamped to its size.
            FEnd = request.Last >= 0 ? std::min(request.Last + 1, size) : size;
            break;
        case TKind::Redirect:
            // Any address without "/moved" gets a relative 302. The address the stream makes from
            // it contains "/moved" and gets the 200.
            if (FAddress.find("/moved") == std::string::npos) {
                head.Status = 302;
                head.Location = "/moved/clip.mp4";
                return TNetError::None;
            }
            head.Status = 200;
            head.ContentLength = size;
            break;
        case TKind::Whole:
        // These kinds ignore the request's offset: FAt stays 0 and the whole body is sent from its
        // start.
        case TKind::CloseHalfway:
        case TKind::StallAfterHead:
            head.Status = 200;
            head.ContentLength = size;
            break;
        // No ContentLength is set, so THttpHead's default stands.
        case TKind::NoLength:
            head.Status = 200;
            break;
        case TKind::Endless:
            head.Status = 200;
            head.Icy = true;
            head.ContentType = "audio/mpeg";
            break;
        case TKind::Status:
            head.Status = 404;
            head.Reason = "Not Found";
            break;
        case TKind::Found:  // redirects as Answer says
            head.Status = 200;
            head.ContentLength = size;
            break;
        case TKind::RangePastEnd:  // an empty body: its range is past the end, and the answer has a page
            head.Status = 416;
            head.ContentLength = size;
            break;
        }
        if (!FServer.ETag.empty())
            head.Headers.emplace_back("ETag", FServer.ETag);
        if (FServer.Answer)
            FServer.Answer(open, request, head);
        // Kinds other than Ranges reach here with FEnd still -1 and so serve to the body's end.
        if (FEnd < 0)
            FEnd = size;
        return TNetError::None;
    }

    // A Read that gives got 0 with None is the body's end. Each call hands back at most Piece
    // bytes.
    TNetError Read(uint8_t* buffer, size_t size, size_t& got) override
    {
        got = 0;
        const int64_t total = static_cast<int64_t>(FServer.Body.size());
        // sent counts only this connection's bytes, from the offset it opened at.
        const int64_t sent = FAt - FStart;
        // After 4096 bytes this kind blocks with no timeout. Only Cancel ends the wait.
        if (FServer.Kind == TKind::StallAfterHead && sent >= 4096) {
            std::unique_lock<std::mutex> lock(FLock);
            FWake.wait(lock, [&] { return FCancelled.load(); });
        }
        if (FCancelled)
            return TNetError::Cancelled;
        // For the 1 MiB body, this ends at 512 KiB as if finished. The stream test expects this to
        // come out as a Closed failure.
        if (FServer.Kind == TKind::CloseHalfway && FAt >= total / 2)
            return TNetError::None;  // the end, early
        if (FServer.Kind == TKind::Ranges && FServer.CloseAfter >= 0 && sent >= FServer.CloseAfter)
            return TNetError::None;
        // The idle wait returns Cancelled when a Cancel woke it, and TimedOut when Idle ran out.
        if (FServer.StallAfter >= 0 && sent >= FServer.StallAfter) {
            std::unique_lock<std::mutex> lock(FLock);
            return FWake.wait_for(lock, FServer.Idle, [&] { return FCancelled.load(); }) ? TNetError::Cancelled : TNetError::TimedOut;
        }
        std::this_thread::sleep_for(FServer.PieceDelay);
        size_t n = std::min(size, FServer.Piece);
        if (FServer.Kind == TKind::Endless) {
            for (size_t i = 0; i < n; ++i)
                buffer[i] = ByteAt(FAt + static_cast<int64_t>(i));
        } else {
            // The count is clamped to what is left before the range's end. At FEnd this gives 0,
            // the end.
            n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), std::min(total, FEnd) - FAt));
            if (FServer.StallAfter >= 0)
                n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), FServer.StallAfter - sent));
            std::copy_n(FServer.Body.begin() + FAt, n, buffer);
        }
        FAt += static_cast<int64_t>(n);
        FServer.Served += static_cast<int64_t>(n);
        got = n;
        return TNetError::None;
    }

    // Setting the flag under FLock means a waiter cannot check the predicate, miss the notify and
    // then sleep forever.
    void Cancel() override
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FCancelled = true;
        FWake.notify_all();
    }

private:
    TFakeServer& FServer;
    std::string FAddress;
    // FAt is the absolute offset of the next byte, FStart is where this connection began, and FEnd
    // is one past its last byte (-1 until Open sets it).
    int64_t FAt = 0;
    int64_t FStart = 0;
    int64_t FEnd = -1;
    std::mutex FLock;
    std::condition_variable FWake;
    std::atomic<bool> FCancelled{false};
};

// The events are recorded by name in arrival order under Lock. Receiving is left out, so Seen
// holds only state changes.
struct TEvents final : INetStreamEvents {
    std::mutex Lock;
    std::vector<std::string> Seen;
    void Note(const std::string& what)
    {
        const std::lock_guard<std::mutex> lock(Lock);
        Seen.push_back(what);
    }
    void Connecting() override { Note("connecting"); }
    void Connected() override { Note("connected"); }
    void Receiving(int) override {}
    void BufferingChanged(bool on) override { Note(on ? "buffering" : "buffered"); }
    void WaitingForData() override { Note("dry"); }
    void Lost(TNetError) override { Note("lost"); }
    bool Has(const std::string& what)
    {
        const std::lock_guard<std::mutex> lock(Lock);
        return std::find(Seen.begin(), Seen.end(), what) != Seen.end();
    }
};

// A stream of the fake server, downloading on a thread of its own for the test's life.
struct TStreamRun {
    // Members are built in declaration order: Spilled, Events, Stream, then Download. So the
    // download thread starts only once the stream and everything it points at exist. The spill
    // factory returns nullptr when spill is false.
    explicit TStreamRun(TFakeServer& server, TNetStreamSettings settings = {}, std::string address = "http://h/clip.mp4", bool spill = true)
        : Stream(std::move(address), [&server](const std::string& a) { return std::make_unique<TFakeConnection>(server, a); },
                 [this, spill] { return spill ? std::make_unique<TMemorySpill>(Spilled) : nullptr; }, &Events, settings),
          Download([this] { Stream.Run(); })
    {
    }
    // Cancel must come before join. StallAfterHead connections block until cancelled, so Run would
    // otherwise never return.
    ~TStreamRun()
    {
        Stream.Cancel();
        Download.join();
    }
    // Reads and checks the bytes against the pattern.
    ::testing::AssertionResult ReadsRight(int64_t offset, size_t size)
    {
        std::vector<uint8_t> out(size);
        size_t got = 0;
        const TNetStream::TRead result = Stream.Read(offset, size, out.data(), got);
        // A short read counts as a failure here even when the result is Ok.
        if (result != TNetStream::TRead::Ok || got != size)
            return ::testing::AssertionFailure() << "read at " << offset << " gave " << static_cast<int>(result) << ", " << got;
        for (size_t i = 0; i < size; ++i)
            if (out[i] != ByteAt(offset + static_cast<int64_t>(i)))
                return ::testing::AssertionFailure() << "wrong byte at " << offset + static_cast<int64_t>(i);
        return ::testing::AssertionSuccess();
    }
    std::vector<uint8_t> Spilled;
    TEvents Events;
    TNetStream Stream;
    std::thread Download;
};

TEST(NetStream, RangedReadsAnywhereAndMovesTheDownloadOnlyForFarReads)
{
    TFakeServer server;
    TNetStreamSettings settings;
    // At 256 KiB, the reads at the end and at 500000 leave no room for the first bytes. That is
    // why the later read at 10 has to fetch them again.
    settings.MemoryBound = 256 << 10;  // four blocks: the far reads below evict what came before
    TStreamRun run(server, settings);
    ASSERT_TRUE(run.Stream.WaitForStart(1000));
    EXPECT_TRUE(run.Stream.Ranged());
    EXPECT_EQ(run.Stream.Length(), 1 << 20);
    EXPECT_TRUE(run.ReadsRight(0, 100));
    EXPECT_TRUE(run.ReadsRight(70000, 5000)) << "a read across blocks";
    // Bytes up to 75000 lie ahead of the first connection's position, so no second connection is
    // opened for them.
    EXPECT_EQ(server.OpenCount(), 1) << "near reads wait for the running download";

    EXPECT_TRUE(run.ReadsRight((1 << 20) - 300, 300)) << "the end, as a splitter reads an index";
    EXPECT_GE(server.OpenCount(), 2);
    {
        const std::lock_guard<std::mutex> lock(server.Lock);
        EXPECT_EQ(server.Opens.back().second, (1 << 20) - 300) << "the download goes on at the first byte missing";
    }
    EXPECT_TRUE(run.ReadsRight(10, 90)) << "evicted bytes are fetched again";
    EXPECT_TRUE(run.ReadsRight(500000, 65536));

    std::vector<uint8_t> out(100);
    size_t got = 0;
    // Only 40 bytes are left before 1 MiB. The read returns them with End rather than Ok.
    EXPECT_EQ(run.Stream.Read((1 << 20) - 40, 100, out.data(), got), TNetStream::TRead::End);
    EXPECT_EQ(got, 40u);
}

// A loaded machine: a new connection takes longer than a read waits between its looks.
TEST(NetStream, AFarReadWaitsForTheSlowConnectionItAskedFor)
{
    TFakeServer server;
    server.Body = Pattern(8 << 20);
    // With pieces of 8192 bytes every 2 ms, the end of an 8 MiB body is seconds away, so the read
    // must open a connection there.
    server.PieceDelay = std::chrono::milliseconds(2);  // 4 MB/s: the end is far from the download
    server.OpenDelay = std::chrono::milliseconds(1500);
    TStreamRun run(server);
    ASSERT_TRUE(run.Stream.WaitForStart(1000));
    auto read = std::async(std::launch::async, [&] { return run.ReadsRight((8 << 20) - 70000, 5000); });
    const bool done = read.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
    if (!done)
        run.Stream.Cancel();
    EXPECT_TRUE(done && read.get()) << "the read never came back";
    EXPECT_LE(server.OpenCount(), 3) << "the connection was moved again before it could answer";
}

TEST(NetStream, RangedDownloadThatBreaksOffReconnects)
{
    TFakeServer server;
    // Each connection ends after 100000 bytes, so 300000 bytes need at least three connections.
    server.CloseAfter = 100000;
    TStreamRun run(server);
    EXPECT_TRUE(run.ReadsRight(0, 300000));
    EXPECT_GE(server.OpenCount(), 3);
    EXPECT_EQ(run.Stream.Failure().Error, TNetError::None);
}

TEST(NetStream, WholeBodyKeepsEverythingAndSpillsBeyondTheBound)
{
    for (const TKind kind : {TKind::Whole, TKind::NoLength}) {
        TFakeServer server;
        server.Kind = kind;
        TNetStreamSettings settings;
        // With only 100000 bytes of memory, most of a 1 MiB body kept whole must go to the spill.
        settings.MemoryBound = 100000;
        TStreamRun run(server, settings);
        ASSERT_TRUE(run.Stream.WaitForStart(10));
        EXPECT_FALSE(run.Stream.Ranged());
        EXPECT_FALSE(run.Stream.Endless());
        EXPECT_TRUE(run.ReadsRight(900000, 1000)) << "a read ahead waits for the bytes";
        EXPECT_TRUE(run.ReadsRight(10, 200000)) << "reads behind the newest byte, across memory and the spill";
        EXPECT_EQ(server.OpenCount(), 1) << "a server without ranges is asked once";
        EXPECT_FALSE(run.Spilled.empty());
        std::vector<uint8_t> out(1000);
        size_t got = 0;
        // The read asks for 1000 bytes 10 before the end and gets those 10 with End.
        EXPECT_EQ(run.Stream.Read((1 << 20) - 10, 1000, out.data(), got), TNetStream::TRead::End);
        EXPECT_EQ(got, 10u);
        EXPECT_EQ(run.Stream.Length(), 1 << 20) << "a body of no length has one once it ended";
    }
}

// A list in chunks with an audio type looks endless at first; once it ended it is whole.
TEST(NetStream, ABodyThatLookedEndlessHasALengthOnceItEnded)
{
    TFakeServer server;
    server.Kind = TKind::NoLength;
    // A playlist type with no length. The test expects the stream to end and then have a length.
    server.ContentType = "audio/x-scpls";
    server.Body = Pattern(2000);
    TStreamRun run(server);
    ASSERT_TRUE(run.Stream.WaitForStart(1 << 20));
    EXPECT_EQ(run.Stream.Length(), 2000);
    // FirstBytes(5000) gives the 2000 bytes there are, no more.
    EXPECT_EQ(run.Stream.FirstBytes(5000), server.Body);
}

TEST(NetStream, EndlessStreamKeepsAWindowAndWaitsForItsReader)
{
    TFakeServer server;
    server.Kind = TKind::Endless;
    TNetStreamSettings settings;
    settings.WindowBytes = 256 << 10;
    TStreamRun run(server, settings);
    ASSERT_TRUE(run.Stream.WaitForStart(1000));
    EXPECT_TRUE(run.Stream.Endless());
    EXPECT_EQ(run.Stream.Length(), -1);
    std::vector<uint8_t> probe(32);
    size_t probed = 0;
    // An endless stream has no end to seek, so a probe at 2^40 returns End at once.
    EXPECT_EQ(run.Stream.Read(int64_t{1} << 40, 32, probe.data(), probed), TNetStream::TRead::End) << "a tag looked for at the end";
    std::this_thread::sleep_for(100ms);
    EXPECT_LE(run.Stream.Downloaded(), 256 << 10) << "the download waits for a reader that does not read";
    // 4 MiB in 32 KiB steps is 16 windows' worth, so the download must keep up with the reader and
    // not stop at the first window.
    for (int64_t at = 0; at < (4 << 20); at += 32768)
        ASSERT_TRUE(run.ReadsRight(at, 32768));
    std::vector<uint8_t> out(10);
    size_t got = 0;
    // By now offset 0 lies far behind the window.
    EXPECT_EQ(run.Stream.Read(0, 10, out.data(), got), TNetStream::TRead::Failed) << "bytes gone from the window";
    EXPECT_EQ(run.Stream.Read(int64_t{1} << 40, 10, out.data(), got), TNetStream::TRead::End) << "no end to look for";
    EXPECT_EQ(got, 0u);
}

TEST(NetStream, FailuresEndTheWaitsWithTheirReason)
{
    const struct {
        TKind Kind;
        TNetError Error;
        bool Starts;
    } cases[] = {
        {TKind::Status, TNetError::Status, false},
        {TKind::CloseHalfway, TNetError::Closed, true},
    };
    for (const auto& c : cases) {
        TFakeServer server;
        server.Kind = c.Kind;
        TStreamRun run(server);
        EXPECT_EQ(run.Stream.WaitForStart(1000), c.Starts);
        std::vector<uint8_t> out(1000);
        size_t got = 0;
        // 1 MiB - 1000 lies past the half where CloseHalfway stops.
        EXPECT_EQ(run.Stream.Read((1 << 20) - 1000, 1000, out.data(), got), TNetStream::TRead::Failed);
        EXPECT_EQ(run.Stream.Failure().Error, c.Error);
    }
    TFakeServer missing;
    missing.Kind = TKind::Status;
    TStreamRun run(missing);
    // The same 404, checked for the text the user is given.
    EXPECT_FALSE(run.Stream.WaitForStart(10));
    EXPECT_EQ(NetErrorText(run.Stream.Failure()), "The server answered with status 404 (Not Found).");
}

// Bytes that cannot be kept end the stream as a failure the graph hears of, however many come.
TEST(NetStream, BytesThatCannotBeKeptFailTheStream)
{
    for (const bool spill : {false, true}) {
        SCOPED_TRACE(spill ? "a spill file that reached its bound" : "no spill file");
        TFakeServer server;
        server.Kind = TKind::NoLength;
        // With no length, 4 MiB must be kept whole. 100000 in memory plus 500000 in the spill is
        // far below the 3 MiB read.
        server.Body = Pattern(4 << 20);
        TNetStreamSettings settings;
        settings.MemoryBound = 100000;
        settings.SpillBound = 500000;
        TStreamRun run(server, settings, "http://h/clip.mp4", spill);
        ASSERT_TRUE(run.Stream.WaitForStart(10));
        EXPECT_TRUE(run.ReadsRight(0, 50000)) << "what came before is there";
        std::vector<uint8_t> out(1000);
        size_t got = 0;
        EXPECT_EQ(run.Stream.Read(3 << 20, 1000, out.data(), got), TNetStream::TRead::Failed);
        EXPECT_EQ(run.Stream.Failure().Error, TNetError::Storage);
        // The graph hears of it from the download's thread, just after the read failed.
        for (int i = 0; i < 200 && !run.Events.Has("lost"); ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(run.Events.Has("lost"));
        // The spill never passes its 500000 bound, even while bytes keep coming.
        EXPECT_LE(run.Spilled.size(), 500000u);
    }
}

TEST(NetStream, AnEmptyBodyStaysEmpty)
{
    TFakeServer server;
    // A 416 carries a ContentLength of the page it has. The test expects that page not to become
    // stream bytes.
    server.Kind = TKind::RangePastEnd;
    TStreamRun run(server);
    ASSERT_TRUE(run.Stream.WaitForStart(100));
    std::this_thread::sleep_for(100ms);  // time for a download that should not be
    EXPECT_EQ(run.Stream.Length(), 0);
    EXPECT_TRUE(run.Stream.FirstBytes(100).empty()) << "the answer's page is no byte of the stream";
    EXPECT_EQ(run.Stream.Downloaded(), 0);
}

// While the graph stops, a read that would wait gives way; what is in is still read.
TEST(NetStream, ReleasedReadsGiveWayOnlyWhereTheyWouldWait)
{
    TFakeServer server;
    server.Kind = TKind::StallAfterHead;
    TStreamRun run(server);
    ASSERT_TRUE(run.Stream.WaitForStart(4096));
    run.Stream.SetReadsReleased(true);
    // The first 4096 bytes came before the stall, so they are read even with reads released.
    EXPECT_TRUE(run.ReadsRight(0, 4096));
    std::vector<uint8_t> out(10);
    size_t got = 0;
    // Offset 100000 is past the stall and would wait, so a released read returns Flushed.
    EXPECT_EQ(run.Stream.Read(100000, 10, out.data(), got), TNetStream::TRead::Flushed);
    run.Stream.SetReadsReleased(false);
    std::atomic<int> result{-1};
    // -1 stays in result while the read is still waiting.
    std::thread reader([&] { result = static_cast<int>(run.Stream.Read(100000, 10, out.data(), got)); });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(result, -1) << "a read waits again once the graph runs";
    // Cancel ends the waiting read, so join returns.
    run.Stream.Cancel();
    reader.join();
}

TEST(NetStream, RedirectsAreFollowed)
{
    TFakeServer server;
    server.Kind = TKind::Redirect;
    // The relative location keeps the host and port 81, as FinalAddress shows.
    TStreamRun run(server, {}, "http://h:81/a/clip.mp4");
    ASSERT_TRUE(run.Stream.WaitForStart(100));
    EXPECT_TRUE(run.ReadsRight(0, 5000));
    EXPECT_EQ(run.Stream.FinalAddress(), "http://h:81/moved/clip.mp4");
}

TEST(NetStream, CancelAndFlushEndAWaitingReadAtOnce)
{
    for (const bool flush : {false, true}) {
        TFakeServer server;
        server.Kind = TKind::StallAfterHead;
        TStreamRun run(server);
        ASSERT_TRUE(run.Stream.WaitForStart(100));
        std::atomic<int> result{-1};
        std::thread reader([&] {
            std::vector<uint8_t> out(1000);
            size_t got = 0;
            // Offset 100000 is past the 4096 bytes the stall lets through, so this read can only
            // end by cancel or flush.
            result = static_cast<int>(run.Stream.Read(100000, 1000, out.data(), got));
        });
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(result, -1) << "the read waits for bytes that do not come";
        const auto start = std::chrono::steady_clock::now();
        if (flush)
            run.Stream.BeginFlush();
        else
            run.Stream.Cancel();
        reader.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
        // BeginFlush gives Flushed and Cancel gives Cancelled, both within 500 ms.
        EXPECT_EQ(result, static_cast<int>(flush ? TNetStream::TRead::Flushed : TNetStream::TRead::Cancelled));
    }
}

TEST(NetStream, BufferingHoldsTheFirstReadUntilTheBufferIsIn)
{
    TFakeServer server;
    server.Kind = TKind::Whole;
    server.Body = Pattern(8 << 20);
    server.PieceDelay = 1ms;  // a megabyte in about a eighth of a second
    TStreamRun run(server);
    ASSERT_TRUE(run.Stream.WaitForStart(10));
    run.Stream.SetBufferBytes(600000);
    // SetActive after SetBufferBytes makes the next read wait for the buffer.
    run.Stream.SetActive(true);
    EXPECT_TRUE(run.ReadsRight(0, 1000));
    // 601000 is the 600000-byte buffer plus the 1000 bytes the read asked for.
    EXPECT_GE(run.Stream.Downloaded(), 601000) << "the read came once the buffer was in";
    EXPECT_LT(run.Stream.Downloaded(), 4 << 20) << "the read waited for more than its buffer";
    EXPECT_TRUE(run.Events.Has("buffering"));
    EXPECT_TRUE(run.Events.Has("buffered"));
    EXPECT_EQ(run.Stream.BufferingProgress(), 100);
    EXPECT_FALSE(run.Stream.Buffering());
}

// The buffer fills before playback starts: what the setting asks for is in when it begins.
TEST(NetStream, TheBufferFillsBeforePlaybackStarts)
{
    // The buffer must fill for each kind: ranged, endless and whole.
    for (const TKind kind : {TKind::Ranges, TKind::Endless, TKind::Whole}) {
        TFakeServer server;
        server.Kind = kind;
        server.Body = Pattern(4 << 20);
        server.PieceDelay = std::chrono::microseconds(500);
        TStreamRun run(server);
        ASSERT_TRUE(run.Stream.WaitForStart(10));
        ASSERT_TRUE(run.ReadsRight(0, 1000));  // the splitter's first look
        run.Stream.SetBufferBytes(500000);
        // FillBuffer returns true once the buffer is in.
        ASSERT_TRUE(run.Stream.FillBuffer()) << static_cast<int>(kind);
        // However much came before it was asked (a fast machine), the buffer is in when it returns.
        EXPECT_GE(server.Served.load(), 501000) << static_cast<int>(kind);
        // Both events or neither: a buffering start is always followed by its end.
        EXPECT_EQ(run.Events.Has("buffering"), run.Events.Has("buffered")) << "a buffering told and never ended";
        EXPECT_FALSE(run.Stream.Buffering());
    }
}

TEST(NetStream, ABufferLargerThanTheStoreHoldsStillFills)
{
    // Seconds of a wide stream can be more than the download may run ahead of its reader.
    for (const TKind kind : {TKind::Ranges, TKind::Endless}) {
        TFakeServer server;
        server.Kind = kind;
        server.PieceDelay = std::chrono::microseconds(200);
        TNetStreamSettings settings;
        // A 64 MiB buffer can never be held in 512 KiB. The read must still come back and
        // buffering must end.
        settings.MemoryBound = 512 << 10;
        settings.WindowBytes = 512 << 10;
        TStreamRun run(server, settings);
        ASSERT_TRUE(run.Stream.WaitForStart(10));
        run.Stream.SetBufferBytes(64 << 20);
        run.Stream.SetActive(true);
        EXPECT_TRUE(run.ReadsRight(0, 1000)) << static_cast<int>(kind);
        EXPECT_FALSE(run.Stream.Buffering());
    }
}

// A server that stalls on every connection: the download gives up after the idle time, once
// on each of two connections, and the reads fail with the reason (no connection a second).
TEST(NetStream, ARangeServerThatStallsOnEveryConnectionFailsTheStream)
{
    TFakeServer server;
    server.Body = Pattern(4 << 20);
    // Each connection stalls after 300000 bytes, and the Idle default of 1500 ms then ends it with
    // TimedOut.
    server.StallAfter = 300000;
    TStreamRun run(server);
    ASSERT_TRUE(run.Stream.WaitForStart(1000));
    auto reads = std::async(std::launch::async, [&] {
        std::vector<uint8_t> out(65536);
        for (int64_t at = 0; at < (2 << 20); at += 65536) {
            size_t got = 0;
            if (run.Stream.Read(at, out.size(), out.data(), got) != TNetStream::TRead::Ok)
                return at;
        }
        // -1 means every read up to 2 MiB succeeded. Otherwise the offset of the first failing
        // read is returned.
        return int64_t{-1};
    });
    const bool ended = reads.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!ended)
        run.Stream.Cancel();
    ASSERT_TRUE(ended) << server.OpenCount() << " connections and no end";
    EXPECT_GE(reads.get(), 0) << "the stalled stream read to its end";
    EXPECT_EQ(run.Stream.Failure().Error, TNetError::TimedOut);
    // One first connection and one retry, plus room for one more. There is no new connection a
    // second.
    EXPECT_LE(server.OpenCount(), 3);
    EXPECT_EQ(run.Stream.Connections(), server.OpenCount()) << "every connection is counted";
}

// A splitter reads on two threads: one waits for the next bytes while the other looks at the
// end; the download serves the look and goes back for the waiting read.
TEST(NetStream, AReadWaitingWhileAnotherMovesTheDownloadGetsItsBytes)
{
    // Ten rounds, because the forgotten read depends on how the two threads interleave.
    for (int round = 0; round < 10; ++round) {
        TFakeServer server;
        server.Body = Pattern(4 << 20);
        server.PieceDelay = std::chrono::microseconds(300);
        TNetStreamSettings settings;
        // A read ahead of 64 KiB leaves offset 400000 beyond the download at first, so that read
        // waits.
        settings.ReadAhead = 64 << 10;
        TStreamRun run(server, settings);
        ASSERT_TRUE(run.ReadsRight(0, 1000));
        auto waiting = std::async(std::launch::async, [&] { return run.ReadsRight(400000, 1000); });
        // The read at the end moves the download while the read at 400000 is still waiting.
        EXPECT_TRUE(run.ReadsRight((4 << 20) - 300, 300));
        const bool done = waiting.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!done)
            run.Stream.Cancel();
        ASSERT_TRUE(done && waiting.get()) << "the waiting read was forgotten, round " << round;
    }
}

// Two sources of one open's build attempts share a download: the older one's going does not
// unhook the events of the one that reads it now.
TEST(NetStream, AnOlderReaderLeavingKeepsTheNewOnesEvents)
{
    TFakeServer server;
    server.Kind = TKind::StallAfterHead;
    TStreamRun run(server);
    ASSERT_TRUE(run.Stream.WaitForStart(100));
    TEvents newer;
    run.Stream.SetEvents(&newer);
    // ReplaceEvents(old, nullptr) drops the older sink only, because the newer one is set now.
    run.Stream.ReplaceEvents(&run.Events, nullptr);  // the older source goes
    run.Stream.SetActive(true);
    std::vector<uint8_t> out(10);
    size_t got = 0;
    // Offset 100000 is past the stall, so the read waits, and the active stream reports it as
    // "dry".
    std::thread reader([&] { run.Stream.Read(100000, 10, out.data(), got); });
    for (int i = 0; i < 500 && !newer.Has("dry"); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(newer.Has("dry")) << "the newer source hears nothing";
    EXPECT_FALSE(run.Events.Has("dry"));
    run.Stream.Cancel();
    reader.join();
    // newer is destroyed before run, so the stream is pointed back at run.Events first.
    run.Stream.SetEvents(&run.Events);
}

// Reads larger than the store holds, and a read across what a small store must let go.
TEST(NetStream, AReadOfAnySizeReturns)
{
    TFakeServer server;
    TNetStreamSettings settings;
    settings.MemoryBound = 256 << 10;
    settings.ReadAhead = 128 << 10;
    TStreamRun run(server, settings);
    ASSERT_TRUE(run.Stream.WaitForStart(1000));
    // The first read is four times the memory bound. The second, 300000..900000, spans more than
    // the store can hold.
    auto read = std::async(std::launch::async, [&] { return run.ReadsRight(0, 1 << 20) && run.ReadsRight(300000, 600000); });
    const bool done = read.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!done)
        run.Stream.Cancel();
    EXPECT_TRUE(done && read.get()) << "the large read never came back";
}

// A file that changes between connections fails clearly instead of mixing its two versions.
TEST(NetStream, AFileThatChangesBetweenConnectionsFails)
{
    const struct {
        const char* Name;
        std::function<void(int, const TNetRequest&, THttpHead&)> Answer;
    } cases[] = {
        {"another total", [](int open, const TNetRequest&, THttpHead& head) {
             if (open > 1)
                 head.RangeTotal += 1000;
         }},
        {"another validator: the whole new file", [](int open, const TNetRequest& request, THttpHead& head) {
             // A later connection that does not carry "v2" as its If-Range gets the whole file as
             // a 200, as a server does when the validator no longer matches.
             if (open > 1 && request.IfRange != "\"v2\"") {
                 head.Status = 200;
                 head.RangeStart = head.RangeTotal = -1;
                 head.ContentLength = 1 << 20;
             }
         }},
        {"shorter now", [](int open, const TNetRequest&, THttpHead& head) {
             if (open > 1) {
                 // A later connection says its range lies past the end.
                 head.Status = 416;
                 head.RangeStart = head.RangeTotal = -1;
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeServer server;
        // Connections close after 100000 bytes, so the 300000-byte read needs a second connection,
        // which meets the changed answer.
        server.CloseAfter = 100000;
        server.ETag = "\"v1\"";
        server.Answer = c.Answer;
        TStreamRun run(server);
        std::vector<uint8_t> out(300000);
        size_t got = 0;
        EXPECT_EQ(run.Stream.Read(0, out.size(), out.data(), got), TNetStream::TRead::Failed);
        EXPECT_EQ(run.Stream.Failure().Error, TNetError::Changed);
        EXPECT_EQ(NetErrorText(run.Stream.Failure()), "The file changed on the server while it was being read.");
        // The lock is held until the end of the iteration, while Requests is read.
        const std::lock_guard<std::mutex> lock(server.Lock);
        ASSERT_GE(server.Requests.size(), 2u);
        EXPECT_EQ(server.Requests[0].IfRange, "");
        EXPECT_EQ(server.Requests[1].IfRange, "\"v1\"") << "the next connection asks for the same file";
    }
}

TEST(NetStream, RedirectsAreBoundAndStayHttpAndSecure)
{
    // The first count opens get a 302. A location ending in '/' gets the open's number appended,
    // for example /r/1, /r/2, so each redirect goes to a new address.
    const auto redirect = [](int count, std::string location) {
        return [count, location](int open, const TNetRequest&, THttpHead& head) {
            if (open <= count) {
                head.Status = 302;
                head.Location = location + (location.back() == '/' ? std::to_string(open) : "");
            }
        };
    };
    const struct {
        const char* Address;
        int Redirects;
        const char* Location;
        TNetError Error;
    } cases[] = {
        {"http://h/a.mp4", 5, "/r/", TNetError::None},
        {"http://h/a.mp4", 6, "/r/", TNetError::BadAnswer},
        {"https://h/a.mp4", 1, "http://h/a.mp4", TNetError::Downgraded},
        {"https://h/a.mp4", 1, "//h/b.mp4", TNetError::None},
        {"https://h/a.mp4", 1, "https://other/b.mp4", TNetError::None},
        {"http://h/a.mp4", 1, "https://h/b.mp4", TNetError::None},
        {"http://h/a.mp4", 1, "file:///C:/clip.mp4", TNetError::BadAnswer},
        {"http://h/a.mp4", 1, "\\\\host\\share\\clip.mp4", TNetError::BadAnswer},
        {"http://h/a.mp4", 1, "mms://h/clip.asf", TNetError::BadAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Address) + " -> " + c.Location);
        TFakeServer server;
        server.Kind = TKind::Found;
        server.Answer = redirect(c.Redirects, c.Location);
        TStreamRun run(server, {}, c.Address);
        // The test expects five redirects to be followed and a sixth to fail. From https, only an
        // http location fails (Downgraded); scheme-relative, other hosts and http to https pass.
        // Locations of other schemes fail as BadAnswer.
        EXPECT_EQ(run.Stream.WaitForStart(100), c.Error == TNetError::None);
        EXPECT_EQ(run.Stream.Failure().Error, c.Error);
    }
}

// 16 KB a connection, a quarter of a block: each connection goes on where the last ended.
TEST(NetStream, AnswersBelowABlockStillBringTheStream)
{
    TFakeServer server;
    server.CloseAfter = 16 << 10;
    TStreamRun run(server);
    EXPECT_TRUE(run.ReadsRight(0, 300000));
    EXPECT_EQ(run.Stream.Failure().Error, TNetError::None);
    // 300000 / 16384 is 18 in integer division, so at least 18 connections were needed.
    EXPECT_GE(server.OpenCount(), 300000 / (16 << 10));
}

// Read ahead no further than the window; where the server takes ranges, each byte comes once,
// however the reader jumps (a splitter reads the index at the end, then from the start).
TEST(NetStream, TheDownloadReadsABoundedWindowAheadAndFetchesEachByteOnce)
{
    TFakeServer server;
    server.Body = Pattern(4 << 20);
    TNetStreamSettings settings;
    settings.ReadAhead = 512 << 10;
    // A 2 MiB bound holds half of the 4 MiB body, so the jump from the end back to the start must
    // not refetch what is kept.
    settings.MemoryBound = 2 << 20;
    TStreamRun run(server, settings);
    ASSERT_TRUE(run.ReadsRight(0, 1000));
    std::this_thread::sleep_for(200ms);  // time for a download that should hold
    // The limit is the 512 KiB read ahead plus 256 KiB of slack for the pieces in flight.
    EXPECT_LE(server.Served.load(), (512 << 10) + (256 << 10)) << "the download ran ahead of its reader";
    ASSERT_TRUE(run.ReadsRight((4 << 20) - 300, 300));
    for (int64_t at = 0; at < (4 << 20) - 300; at += 65536)
        ASSERT_TRUE(run.ReadsRight(at, static_cast<size_t>(std::min<int64_t>(65536, (4 << 20) - 300 - at))));
    // The whole body plus one 8192-byte piece: no byte was fetched twice.
    EXPECT_LE(server.Served.load(), (4 << 20) + 8192) << "bytes fetched twice";
    EXPECT_LE(run.Stream.MemoryUsed(), settings.MemoryBound);
    // The stream's own count of connections must match every open the server saw.
    EXPECT_EQ(run.Stream.Connections(), server.OpenCount());
}

}  // namespace
