// The connections of the network source against the test's server, one at a time: the head's
// deadline, interim answers, a proxy that is not there, a cancel while the automatic proxy is
// looked up, a secure answer read whole, and what a cancelled HTTPS wait leaves behind.
#include "engine/NetConnection.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TlsTestServer.h"
#include "tests/support/WineGraph.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace pvltest;

namespace {

using namespace std::chrono_literals;

const TNetProxySettings NoProxy{0, {}, 0};

class NetConnectionTest : private TWatchedCase, public ::testing::Test {
protected:
    NetConnectionTest() : TWatchedCase(120000, ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
    THttpTestServer Server;
};

std::vector<uint8_t> Body(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    return bytes;
}

// A byte now and then does not keep an open going: the whole head comes within the idle time.
TEST_F(NetConnectionTest, TheWholeHeadComesWithinTheIdleTime)
{
    // About 230 bytes of head, a byte every 400 ms: each within the idle time, all of it not.
    Server.AddFile("/drip.mp3", Body(1000), {.ContentType = "audio/mpeg", .HeadByteEveryMs = 400});
    Server.AddFile("/quick.mp3", Body(1000), {.ContentType = "audio/mpeg"});
    const TNetConnector connector = MakeNetConnector(NoProxy, {5000, 3000});
    THttpHead head;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connector(Server.Url("/drip.mp3"))->Open({}, head), TNetError::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "the dripping head was waited for to its end";
    EXPECT_EQ(connector(Server.Url("/quick.mp3"))->Open({}, head), TNetError::None) << "a head that comes in time";
    EXPECT_EQ(head.Status, 206);
}

TEST_F(NetConnectionTest, InterimAnswersArePassedOver)
{
    Server.AddFile("/a.mp3", Body(5000), {.ContentType = "audio/mpeg", .Interim = true});
    const std::unique_ptr<INetConnection> connection = MakeNetConnector(NoProxy)(Server.Url("/a.mp3"));
    THttpHead head;
    ASSERT_EQ(connection->Open({}, head), TNetError::None);
    EXPECT_EQ(head.Status, 206);
    EXPECT_EQ(head.RangeTotal, 5000);
    std::vector<uint8_t> body(6000);
    size_t in = 0;
    for (size_t got = 1; got > 0; in += got)
        ASSERT_EQ(connection->Read(body.data() + in, body.size() - in, got), TNetError::None);
    body.resize(in);
    EXPECT_EQ(body, Body(5000)) << "the body's first bytes are not taken for the head's";
}

TEST_F(NetConnectionTest, AProxyThatIsNotThereIsNamed)
{
    Server.AddFile("/a.mp3", Body(5000), {.ContentType = "audio/mpeg"});
    THttpTestServer gone;
    const int port = gone.Port();
    gone.Stop();
    for (const char* address : {"http://127.0.0.1:%d/a.mp3", "https://127.0.0.1:%d/a.mp3"}) {
        SCOPED_TRACE(address);
        char text[128];
        std::snprintf(text, sizeof text, address, Server.Port());
        THttpHead head;
        const TNetError error = MakeNetConnector({2, "127.0.0.1", port}, {5000, 5000})(text)->Open({}, head);
        EXPECT_EQ(error, TNetError::ProxyRefused);
        EXPECT_NE(NetErrorText({error, 0, {}}).find("proxy"), std::string::npos);
    }
}

// The automatic proxy's lookup can take long; a Stop, Close or Exit does not wait for it.
TEST_F(NetConnectionTest, ACancelDuringProxyDetectionReturnsAtOnce)
{
    Server.AddFile("/a.mp3", Body(5000), {.ContentType = "audio/mpeg"});
    struct TLookup {
        std::mutex Lock;
        std::condition_variable Changed;
        bool Entered = false;
        bool Released = false;
    };
    const auto lookup = std::make_shared<TLookup>();
    const TNetProxyLookup slow = [lookup](const TNetProxySettings&, const std::string&) {
        std::unique_lock<std::mutex> lock(lookup->Lock);
        lookup->Entered = true;
        lookup->Changed.notify_all();
        lookup->Changed.wait(lock, [&] { return lookup->Released; });
        return std::pair<std::string, int>{};
    };
    TNetStream stream(Server.Url("/a.mp3"), MakeNetConnector({1, {}, 0}, {60000, 60000}, slow), nullptr, nullptr);
    std::thread download([&] { stream.Run(); });
    {
        std::unique_lock<std::mutex> lock(lookup->Lock);
        ASSERT_TRUE(lookup->Changed.wait_for(lock, 30s, [&] { return lookup->Entered; }));
    }
    auto cancelled = std::async(std::launch::async, [&] {
        stream.Cancel();
        download.join();
    });
    const bool returned = cancelled.wait_for(10s) == std::future_status::ready;
    {
        const std::lock_guard<std::mutex> lock(lookup->Lock);
        lookup->Released = true;
        lookup->Changed.notify_all();
    }
    cancelled.wait();
    EXPECT_TRUE(returned) << "the download waited for the proxy's lookup";
    EXPECT_EQ(Server.Requests("/a.mp3"), 0);
}

// A secure answer of many reads comes byte for byte, from a server the prefix trusts.
TEST_F(NetConnectionTest, ASecureAnswerComesWhole)
{
    ASSERT_TRUE(HaveTlsServer()) << "openssl is missing";
    const std::vector<uint8_t> sent = Body(3 << 20);
    TTlsTestServer secure({{"/a.mp3", TTlsTestServer::Answer("audio/mpeg", sent)}});
    const std::unique_ptr<INetConnection> connection = MakeNetConnector(NoProxy)(secure.Url("/a.mp3"));
    THttpHead head;
    ASSERT_EQ(connection->Open({}, head), TNetError::None);
    EXPECT_EQ(head.Status, 200);
    EXPECT_EQ(head.ContentLength, static_cast<int64_t>(sent.size()));
    std::vector<uint8_t> body(sent.size() + 1000);
    size_t in = 0;
    for (size_t got = 1; got > 0 && in < body.size(); in += got)
        ASSERT_EQ(connection->Read(body.data() + in, std::min<size_t>(body.size() - in, 100000), got), TNetError::None);
    body.resize(in);
    EXPECT_TRUE(body == sent) << in << " bytes of " << sent.size();
}

// A secure connection cancelled while its handshake waits returns at once, and what it leaves
// goes once the platform's client lets go of it (under Wine, when the server closes: its
// handshake does not time out).
TEST_F(NetConnectionTest, CancelledHttpsWaitsLeaveNothingBehind)
{
    for (int round = 0; round < 3; ++round) {
        // The test server never answers a handshake: it waits for a request's empty line.
        THttpTestServer silent;
        const std::string address = "https://127.0.0.1:" + std::to_string(silent.Port()) + "/a.mp3";
        std::unique_ptr<INetConnection> connection = MakeNetConnector(NoProxy, {3000, 3000})(address);
        auto opened = std::async(std::launch::async, [&] {
            THttpHead head;
            return connection->Open({}, head);
        });
        ASSERT_TRUE(PumpUntil([&] { return silent.OpenConnections() > 0; }, 20000)) << "no connection came";
        connection->Cancel();
        ASSERT_EQ(opened.wait_for(10s), std::future_status::ready) << "the cancel did not reach the handshake";
        EXPECT_EQ(opened.get(), TNetError::Cancelled);
        connection.reset();
        silent.Stop();
        EXPECT_TRUE(PumpUntil([&] { return LiveWinHttpStates() == 0; }, 30000)) << LiveWinHttpStates() << " states left";
    }
}

}  // namespace
