// The network source's store and download over connections of a fake server: each kind of
// answer, reads anywhere, the memory bound, failures, cancelling and buffering.
#include "engine/NetStreamCore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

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

enum class TKind { Ranges, Whole, NoLength, Endless, Status, Redirect, CloseHalfway, StallAfterHead, RangePastEnd };

// The server behind every connection the stream makes.
struct TFakeServer {
    TKind Kind = TKind::Ranges;
    std::vector<uint8_t> Body = Pattern(1 << 20);
    size_t Piece = 8192;
    int64_t CloseAfter = -1;  // a ranged connection ends early after this many bytes
    std::string ContentType = "video/mp4";
    std::chrono::microseconds PieceDelay{0};  // the server's pace
    std::chrono::milliseconds OpenDelay{0};   // how long a connection takes to answer, after the first

    std::mutex Lock;
    std::vector<std::pair<std::string, int64_t>> Opens;  // address, offset
    int OpenCount()
    {
        const std::lock_guard<std::mutex> lock(Lock);
        return static_cast<int>(Opens.size());
    }
};

class TFakeConnection final : public INetConnection {
public:
    TFakeConnection(TFakeServer& server, std::string address) : FServer(server), FAddress(std::move(address)) {}

    TNetError Open(int64_t offset, THttpHead& head) override
    {
        {
            const std::lock_guard<std::mutex> lock(FServer.Lock);
            FServer.Opens.emplace_back(FAddress, offset);
        }
        if (FServer.OpenCount() > 1) {
            std::unique_lock<std::mutex> lock(FLock);
            FWake.wait_for(lock, FServer.OpenDelay, [&] { return FCancelled.load(); });
        }
        if (FCancelled)
            return TNetError::Cancelled;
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
            break;
        case TKind::Redirect:
            if (FAddress.find("/moved") == std::string::npos) {
                head.Status = 302;
                head.Location = "/moved/clip.mp4";
                return TNetError::None;
            }
            head.Status = 200;
            head.ContentLength = size;
            break;
        case TKind::Whole:
        case TKind::CloseHalfway:
        case TKind::StallAfterHead:
            head.Status = 200;
            head.ContentLength = size;
            break;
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
        case TKind::RangePastEnd:  // an empty body: its range is past the end, and the answer has a page
            head.Status = 416;
            head.ContentLength = size;
            break;
        }
        return TNetError::None;
    }

    TNetError Read(uint8_t* buffer, size_t size, size_t& got) override
    {
        got = 0;
        const int64_t total = static_cast<int64_t>(FServer.Body.size());
        const int64_t sent = FAt - FStart;
        if (FServer.Kind == TKind::StallAfterHead && sent >= 4096) {
            std::unique_lock<std::mutex> lock(FLock);
            FWake.wait(lock, [&] { return FCancelled.load(); });
        }
        if (FCancelled)
            return TNetError::Cancelled;
        if (FServer.Kind == TKind::CloseHalfway && FAt >= total / 2)
            return TNetError::None;  // the end, early
        if (FServer.Kind == TKind::Ranges && FServer.CloseAfter >= 0 && sent >= FServer.CloseAfter)
            return TNetError::None;
        std::this_thread::sleep_for(FServer.PieceDelay);
        size_t n = std::min(size, FServer.Piece);
        if (FServer.Kind == TKind::Endless) {
            for (size_t i = 0; i < n; ++i)
                buffer[i] = ByteAt(FAt + static_cast<int64_t>(i));
        } else {
            n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), total - FAt));
            std::copy_n(FServer.Body.begin() + FAt, n, buffer);
        }
        FAt += static_cast<int64_t>(n);
        got = n;
        return TNetError::None;
    }

    void Cancel() override
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FCancelled = true;
        FWake.notify_all();
    }

private:
    TFakeServer& FServer;
    std::string FAddress;
    int64_t FAt = 0;
    int64_t FStart = 0;
    std::mutex FLock;
    std::condition_variable FWake;
    std::atomic<bool> FCancelled{false};
};

class TMemorySpill final : public INetSpill {
public:
    explicit TMemorySpill(std::vector<uint8_t>& bytes) : FBytes(bytes) {}
    bool Append(const uint8_t* data, size_t size) override
    {
        FBytes.insert(FBytes.end(), data, data + size);
        return true;
    }
    bool ReadAt(uint64_t offset, uint8_t* out, size_t size) override
    {
        if (offset + size > FBytes.size())
            return false;
        std::copy_n(FBytes.begin() + static_cast<std::ptrdiff_t>(offset), size, out);
        return true;
    }

private:
    std::vector<uint8_t>& FBytes;
};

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
    explicit TStreamRun(TFakeServer& server, TNetStreamSettings settings = {}, std::string address = "http://h/clip.mp4", bool spill = true)
        : Stream(std::move(address), [&server](const std::string& a) { return std::make_unique<TFakeConnection>(server, a); },
                 [this, spill] { return spill ? std::make_unique<TMemorySpill>(Spilled) : nullptr; }, &Events, settings),
          Download([this] { Stream.Run(); })
    {
    }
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
    settings.MemoryBound = 256 << 10;  // four blocks: the far reads below evict what came before
    TStreamRun run(server, settings);
    ASSERT_TRUE(run.Stream.WaitForStart(1000));
    EXPECT_TRUE(run.Stream.Ranged());
    EXPECT_EQ(run.Stream.Length(), 1 << 20);
    EXPECT_TRUE(run.ReadsRight(0, 100));
    EXPECT_TRUE(run.ReadsRight(70000, 5000)) << "a read across blocks";
    EXPECT_EQ(server.OpenCount(), 1) << "near reads wait for the running download";

    EXPECT_TRUE(run.ReadsRight((1 << 20) - 300, 300)) << "the end, as a splitter reads an index";
    EXPECT_GE(server.OpenCount(), 2);
    {
        const std::lock_guard<std::mutex> lock(server.Lock);
        EXPECT_EQ(server.Opens.back().second % (64 << 10), 0) << "the download restarts at a block's start";
    }
    EXPECT_TRUE(run.ReadsRight(10, 90)) << "evicted bytes are fetched again";
    EXPECT_TRUE(run.ReadsRight(500000, 65536));

    std::vector<uint8_t> out(100);
    size_t got = 0;
    EXPECT_EQ(run.Stream.Read((1 << 20) - 40, 100, out.data(), got), TNetStream::TRead::End);
    EXPECT_EQ(got, 40u);
}

// A loaded machine: a new connection takes longer than a read waits between its looks.
TEST(NetStream, AFarReadWaitsForTheSlowConnectionItAskedFor)
{
    TFakeServer server;
    server.Body = Pattern(8 << 20);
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
        EXPECT_EQ(run.Stream.Read((1 << 20) - 10, 1000, out.data(), got), TNetStream::TRead::End);
        EXPECT_EQ(got, 10u);
        EXPECT_EQ(run.Stream.Length(), 1 << 20) << "a body of no length has one once it ended";
    }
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
    EXPECT_EQ(run.Stream.Read(int64_t{1} << 40, 32, probe.data(), probed), TNetStream::TRead::End) << "a tag looked for at the end";
    std::this_thread::sleep_for(100ms);
    EXPECT_LE(run.Stream.Downloaded(), 256 << 10) << "the download waits for a reader that does not read";
    for (int64_t at = 0; at < (4 << 20); at += 32768)
        ASSERT_TRUE(run.ReadsRight(at, 32768));
    std::vector<uint8_t> out(10);
    size_t got = 0;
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
        EXPECT_EQ(run.Stream.Read((1 << 20) - 1000, 1000, out.data(), got), TNetStream::TRead::Failed);
        EXPECT_EQ(run.Stream.Failure().Error, c.Error);
    }
    TFakeServer missing;
    missing.Kind = TKind::Status;
    TStreamRun run(missing);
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
        EXPECT_LE(run.Spilled.size(), 500000u);
    }
}

TEST(NetStream, AnEmptyBodyStaysEmpty)
{
    TFakeServer server;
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
    EXPECT_TRUE(run.ReadsRight(0, 4096));
    std::vector<uint8_t> out(10);
    size_t got = 0;
    EXPECT_EQ(run.Stream.Read(100000, 10, out.data(), got), TNetStream::TRead::Flushed);
    run.Stream.SetReadsReleased(false);
    std::atomic<int> result{-1};
    std::thread reader([&] { result = static_cast<int>(run.Stream.Read(100000, 10, out.data(), got)); });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(result, -1) << "a read waits again once the graph runs";
    run.Stream.Cancel();
    reader.join();
}

TEST(NetStream, RedirectsAreFollowed)
{
    TFakeServer server;
    server.Kind = TKind::Redirect;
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
    run.Stream.SetActive(true);
    EXPECT_TRUE(run.ReadsRight(0, 1000));
    EXPECT_GE(run.Stream.Downloaded(), 601000) << "the read came once the buffer was in";
    EXPECT_LT(run.Stream.Downloaded(), 4 << 20) << "the read waited for more than its buffer";
    EXPECT_TRUE(run.Events.Has("buffering"));
    EXPECT_TRUE(run.Events.Has("buffered"));
    EXPECT_EQ(run.Stream.BufferingProgress(), 100);
    EXPECT_FALSE(run.Stream.Buffering());
}

TEST(NetStream, ABufferLargerThanTheStoreHoldsStillFills)
{
    // Seconds of a wide stream can be more than the download may run ahead of its reader.
    for (const TKind kind : {TKind::Ranges, TKind::Endless}) {
        TFakeServer server;
        server.Kind = kind;
        server.PieceDelay = std::chrono::microseconds(200);
        TNetStreamSettings settings;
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

}  // namespace
