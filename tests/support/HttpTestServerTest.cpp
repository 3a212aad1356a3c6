// The network source's test server and proxy, seen from a plain Winsock client.
#include "tests/support/HttpTestServer.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace pvltest;

namespace {

using TClock = std::chrono::steady_clock;

// Fills the buffer from a 32-bit linear congruential generator seeded with the same value on each
// call. A given size therefore always yields the same bytes, and a shorter pattern is a prefix of
// a longer one, so a test can rebuild a body by calling Pattern again. Bits 16 to 23 are taken
// because the low bits of such a generator repeat with short periods.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        // uint32_t arithmetic wraps, so the modulus is 2^32 with no explicit reduction.
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}

// Copies bytes [first, first + count) into a std::string so they compare directly with
// TAnswer::Body. first + count must not exceed the vector's size. Slice(body, 1000, 1000) gives
// bytes 1000 to 1999.
std::string Slice(const std::vector<uint8_t>& bytes, size_t first, size_t count)
{
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.begin() + static_cast<std::ptrdiff_t>(first + count));
}

// Turns the null pointers in the case tables into nullopt, so they compare with TAnswer::Header,
// which gives nullopt for an absent header.
std::optional<std::string> Optional(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// Polls the condition every 20 ms until it holds or the time has passed. The condition is checked
// before the clock, so one that already holds returns true even with a zero timeout. False comes
// only after a last failed check past the deadline.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = TClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (TClock::now() >= end)
            return false;
        Sleep(20);
    }
    return true;
}

// Runs the step on a thread of its own and ends the run with a failure when it has not returned
// within the limit: a hung join cannot be interrupted, and the run must fail rather than hang.
void WithinOrEndRun(const char* name, const std::function<void()>& step, std::chrono::seconds limit)
{
    // The packaged_task stores anything the step throws in the future instead of ending the
    // thread, so it can be rethrown on the caller's thread.
    std::packaged_task<void()> task(step);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "[  FAILED  ] %s did not return within %d s; ending the run\n", name, static_cast<int>(limit.count()));
        std::fflush(stderr);
        std::fflush(stdout);
        // TerminateProcess does not flush the C streams, which is why both are flushed first. The
        // whole process then ends with exit code 3, runner thread included.
        TerminateProcess(GetCurrentProcess(), 3);
    }
    runner.join();
    // get() rethrows on this thread whatever the step threw. Joining first keeps the thread object
    // from being destroyed while joinable, which would call std::terminate.
    done.get();
}

// A client socket to 127.0.0.1 whose reads give up after their time, so that a broken server
// fails the test instead of hanging it. Its waits use an event, not select(), as the server's do.
class TClient {
public:
    // Each client makes its own WSAStartup call, balanced by WSACleanup in the destructor only
    // when it succeeded, so clients can be made and destroyed in any order.
    explicit TClient(uint16_t port)
    {
        WSADATA data;
        FStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        FSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        // connect still blocks here because the socket is not yet in event-select mode. A refused
        // port leaves FConnected false, which the Stop test uses to see that the port is closed.
        FConnected = FSocket != INVALID_SOCKET &&
                     connect(FSocket, reinterpret_cast<const sockaddr*>(&address), static_cast<int>(sizeof address)) == 0;
        // Chosen once connected; from here on the socket does not block.
        FEvent = WSACreateEvent();
        // WSAEventSelect puts the socket in non-blocking mode, so every later send and recv
        // returns WSAEWOULDBLOCK instead of waiting, and the waits go through WaitUntil. Any
        // failure on the way leaves Connected() false.
        FConnected = FConnected && FEvent != WSA_INVALID_EVENT &&
                     WSAEventSelect(FSocket, FEvent, FD_READ | FD_WRITE | FD_CLOSE) != SOCKET_ERROR;
    }
    // Closing the socket here is how tests end a connection from the client side: leaving a block
    // that holds a TClient is what the server's OpenConnections count then waits for.
    ~TClient()
    {
        if (FSocket != INVALID_SOCKET)
            closesocket(FSocket);
        if (FEvent != WSA_INVALID_EVENT)
            WSACloseEvent(FEvent);
        if (FStarted)
            WSACleanup();
    }
    TClient(const TClient&) = delete;
    TClient& operator=(const TClient&) = delete;

    bool Connected() const { return FConnected; }
    bool Closed() const { return FClosed; }
    const std::string& Received() const { return FReceived; }

    // Sends the whole text, waiting on the event whenever the socket's buffer is full. All waits
    // share one five-second deadline. Returns false on any error other than WSAEWOULDBLOCK, or
    // when the deadline passes with bytes still unsent.
    bool Send(const std::string& text)
    {
        const auto end = TClock::now() + std::chrono::seconds(5);
        for (size_t sent = 0; sent < text.size();) {
            const int count = send(FSocket, text.data() + sent, static_cast<int>(text.size() - sent), 0);
            if (count > 0)
                sent += static_cast<size_t>(count);
            else if (WSAGetLastError() != WSAEWOULDBLOCK || !WaitUntil(end))
                return false;
        }
        return true;
    }
    // The Host port is passed separately from the socket's port because, through the proxy, the
    // client connects to one port and names the server's. Each header in `headers` must end in
    // CRLF; the final CRLF here closes the head.
    bool Get(const std::string& target, uint16_t hostPort, const std::string& headers = {})
    {
        return Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(hostPort) + "\r\n" + headers + "\r\n");
    }

    // Reads until the server closes, the time passes or `enough` holds.
    void ReadFor(int ms, const std::function<bool(const std::string&)>& enough = {})
    {
        const auto end = TClock::now() + std::chrono::milliseconds(ms);
        char buffer[16384];
        // `enough` is checked before each recv, so reading stops as soon as it holds and later
        // bytes stay in the socket for a following call. A client that is already closed returns
        // at once.
        while (!FClosed && !(enough && enough(FReceived))) {
            const int count = recv(FSocket, buffer, static_cast<int>(sizeof buffer), 0);
            // A zero count is the server's orderly close. Any other error, such as a reset, is
            // also taken as closed, so Closed() does not tell the two apart.
            if (count > 0)
                FReceived.append(buffer, static_cast<size_t>(count));
            else if (count == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
                FClosed = true;
            else if (!WaitUntil(end))
                return;
        }
    }

private:
    // Waits for the socket's next event; false once the time has passed.
    bool WaitUntil(TClock::time_point end)
    {
        // Remaining time in whole milliseconds; a deadline less than a millisecond away counts as
        // passed.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now()).count();
        if (left <= 0)
            return false;
        WSAWaitForMultipleEvents(1, &FEvent, FALSE, static_cast<DWORD>(left), FALSE);
        WSANETWORKEVENTS recorded{};
        // Enumerating the network events resets the event object. Without it, a signal already
        // handled would end every later wait at once and the loops would spin.
        WSAEnumNetworkEvents(FSocket, FEvent, &recorded);
        // Returns true even when the wait timed out. The caller's next send or recv then fails
        // with WSAEWOULDBLOCK again, and the call after that finds the deadline passed and returns
        // false.
        return true;
    }

    bool FStarted = false;
    SOCKET FSocket = INVALID_SOCKET;
    WSAEVENT FEvent = WSA_INVALID_EVENT;
    bool FConnected = false;
    bool FClosed = false;
    std::string FReceived;
};

// Serves as ReadFor's `enough` test, ending a read once the blank line after the head has arrived.
bool HeadArrived(const std::string& received)
{
    return received.find("\r\n\r\n") != std::string::npos;
}

struct TAnswer {
    std::string Head;  // through the blank line
    std::string Body;
    bool Closed = false;

    std::string StatusLine() const { return Head.substr(0, Head.find("\r\n")); }
    // Reads the number after the first space, so "HTTP/1.1 206 Partial Content" and "ICY 200 OK"
    // both work. A head with no space gives 0.
    int Status() const
    {
        const size_t space = Head.find(' ');
        return space == std::string::npos ? 0 : std::atoi(Head.c_str() + space + 1);
    }
    // Checks each header line after the status line, matching the name case-insensitively. The
    // colon must sit at exactly the name's length, so a longer name that begins the same way does
    // not match. "Content-Length: 50000" gives "50000", with spaces after the colon skipped. The
    // blank line at the head's end matches nothing and moves start to the head's size, ending the
    // loop.
    std::optional<std::string> Header(std::string_view name) const
    {
        for (size_t start = Head.find("\r\n") + 2; start < Head.size();) {
            const size_t end = Head.find("\r\n", start);
            const std::string line = Head.substr(start, end - start);
            const size_t colon = line.find(':');
            if (colon == name.size() && _strnicmp(line.c_str(), name.data(), name.size()) == 0)
                return line.substr(line.find_first_not_of(' ', colon + 1));
            start = end + 2;
        }
        return std::nullopt;
    }
};

// Splits what the client received at the first blank line, keeping the CRLFs with the head.
// Without a blank line the whole text becomes Head and the body stays empty, so a partial answer
// still yields a status line to compare.
TAnswer Answer(const TClient& client)
{
    const std::string& received = client.Received();
    const size_t end = received.find("\r\n\r\n");
    if (end == std::string::npos)
        return {received, {}, client.Closed()};
    return {received.substr(0, end + 4), received.substr(end + 4), client.Closed()};
}

// A GET read until the server closes.
TAnswer Get(uint16_t port, const std::string& target, const std::string& headers = {})
{
    // Opens a fresh connection per request, since the server closes after each answer; five
    // seconds is the longest this waits for the close.
    TClient client(port);
    EXPECT_TRUE(client.Connected());
    client.Get(target, port, headers);
    client.ReadFor(5000);
    EXPECT_TRUE(client.Closed()) << target;
    return Answer(client);
}

// A chunked body decoded, with the sizes its chunks had; nullopt when the framing is broken.
std::optional<std::string> Dechunk(const std::string& body, std::set<size_t>& sizes)
{
    // Each chunk is a hex size line, then the data, then CRLF. The last chunk is a zero size
    // followed by exactly one CRLF with nothing after it, so trailers or extra bytes count as
    // broken. "5\r\nhello\r\n0\r\n\r\n" decodes to "hello" with sizes {5}. A size line with no hex
    // digits makes stoul throw rather than return nullopt.
    std::string decoded;
    for (size_t at = 0;;) {
        const size_t lineEnd = body.find("\r\n", at);
        if (lineEnd == std::string::npos)
            return std::nullopt;
        const size_t size = std::stoul(body.substr(at, lineEnd - at), nullptr, 16);
        at = lineEnd + 2;
        if (size == 0)
            return body.compare(at, std::string::npos, "\r\n") == 0 ? std::optional<std::string>(decoded) : std::nullopt;
        // A chunk shorter than its size line claims, or one not followed by CRLF, ends the
        // decoding as broken.
        if (at + size + 2 > body.size() || body.compare(at + size, 2, "\r\n") != 0)
            return std::nullopt;
        sizes.insert(size);
        decoded += body.substr(at, size);
        at += size + 2;
    }
}

}  // namespace

TEST(HttpTestServer, RangesAnswerTheBytesAsked)
{
    THttpTestServer server;
    const std::vector<uint8_t> body = Pattern(100000);
    server.AddFile("/clip.bin", body);
    struct TCase {
        const char* Range;
        int Status;
        const char* ContentRange;
        size_t First;
        size_t Count;
    };
    const TCase cases[] = {
        {nullptr, 200, nullptr, 0, 100000},
        {"bytes=0-", 206, "bytes 0-99999/100000", 0, 100000},
        {"bytes=1000-1999", 206, "bytes 1000-1999/100000", 1000, 1000},
        {"bytes=99999-", 206, "bytes 99999-99999/100000", 99999, 1},
        {"bytes=99000-200000", 206, "bytes 99000-99999/100000", 99000, 1000},
        {"bytes=-500", 206, "bytes 99500-99999/100000", 99500, 500},
        {"bytes=100000-", 416, "bytes */100000", 0, 0},
        {"bytes=2000-1000", 200, nullptr, 0, 100000},  // malformed: ignored, as a server may
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Range ? c.Range : "no Range");
        const TAnswer answer = Get(server.Port(), "/clip.bin", c.Range ? "Range: " + std::string(c.Range) + "\r\n" : "");
        EXPECT_EQ(answer.Status(), c.Status);
        EXPECT_EQ(answer.Header("Content-Range"), Optional(c.ContentRange));
        // Content-Length must match the bytes actually received, the 416 body included.
        EXPECT_EQ(answer.Header("Content-Length"), std::to_string(answer.Body.size()));
        EXPECT_EQ(answer.Header("Connection"), "close");
        // A 416 body is not part of the file, so only the other answers are compared with it.
        if (c.Status != 416) {
            EXPECT_EQ(answer.Header("Accept-Ranges"), "bytes");
            EXPECT_EQ(answer.Header("Content-Type"), "application/octet-stream");
            EXPECT_TRUE(answer.Body == Slice(body, c.First, c.Count)) << answer.Body.size() << " bytes";
        }
    }
    // Every request is counted, the refused and ignored Ranges too, one connection each.
    EXPECT_EQ(server.Requests("/clip.bin"), static_cast<int>(std::size(cases)));
}

TEST(HttpTestServer, WholeAndChunkedBodiesIgnoreTheRange)
{
    THttpTestServer server;
    const std::vector<uint8_t> body = Pattern(200000);
    const std::string whole = Slice(body, 0, body.size());
    // The same path is added again for the second kind. Because a re-added path answers the new
    // way from its next request, both kinds can share /movie.mp4.
    for (const THttpRoute::TKind kind : {THttpRoute::WholeBody, THttpRoute::Chunked}) {
        SCOPED_TRACE(kind == THttpRoute::Chunked ? "chunked" : "whole");
        server.AddFile("/movie.mp4", body, {.Kind = kind, .ContentType = "video/mp4"});
        const TAnswer answer = Get(server.Port(), "/movie.mp4", "Range: bytes=100-199\r\n");
        EXPECT_EQ(answer.StatusLine(), "HTTP/1.1 200 OK");
        EXPECT_EQ(answer.Header("Content-Type"), "video/mp4");
        EXPECT_EQ(answer.Header("Accept-Ranges"), std::nullopt);
        EXPECT_EQ(answer.Header("Content-Range"), std::nullopt);
        if (kind == THttpRoute::Chunked) {
            EXPECT_EQ(answer.Header("Transfer-Encoding"), "chunked");
            EXPECT_EQ(answer.Header("Content-Length"), std::nullopt);
            std::set<size_t> sizes;
            const std::optional<std::string> decoded = Dechunk(answer.Body, sizes);
            ASSERT_TRUE(decoded);
            EXPECT_TRUE(*decoded == whole) << decoded->size() << " bytes";
            // At least four distinct chunk sizes show that the chunks are uneven.
            EXPECT_GE(sizes.size(), 4u);  // uneven chunks, so a reader cannot count on one size
        } else {
            EXPECT_EQ(answer.Header("Content-Length"), "200000");
            EXPECT_TRUE(answer.Body == whole) << answer.Body.size() << " bytes";
        }
    }
    // Both answers sent the whole 200000-byte body, and chunk framing is not counted, so the total
    // is exactly twice the body.
    EXPECT_EQ(server.BytesSent(), 2 * body.size());
}

TEST(HttpTestServer, StatusRoutesAnswerTheirCodeAndReason)
{
    THttpTestServer server;
    struct TCase {
        std::optional<THttpRoute> Route;  // none: a path the server does not know
        const char* StatusLine;
        const char* Location;
    };
    // A Redirect without a 3xx StatusCode sends 302. Code 418 has no reason known to the server,
    // so its line reads "Error". The last case adds no route, so its path gets the server's own
    // 404. Every answer, redirects included, carries a text/html page with a matching
    // Content-Length.
    const TCase cases[] = {
        {THttpRoute{.Kind = THttpRoute::Status, .StatusCode = 404}, "HTTP/1.1 404 Not Found", nullptr},
        {THttpRoute{.Kind = THttpRoute::Status, .StatusCode = 401}, "HTTP/1.1 401 Unauthorized", nullptr},
        {THttpRoute{.Kind = THttpRoute::Status, .StatusCode = 403}, "HTTP/1.1 403 Forbidden", nullptr},
        {THttpRoute{.Kind = THttpRoute::Status, .StatusCode = 500}, "HTTP/1.1 500 Internal Server Error", nullptr},
        {THttpRoute{.Kind = THttpRoute::Status, .StatusCode = 503}, "HTTP/1.1 503 Service Unavailable", nullptr},
        {THttpRoute{.Kind = THttpRoute::Status, .StatusCode = 418}, "HTTP/1.1 418 Error", nullptr},
        {THttpRoute{.Kind = THttpRoute::Redirect, .Location = "/elsewhere.mp3"}, "HTTP/1.1 302 Found", "/elsewhere.mp3"},
        {THttpRoute{.Kind = THttpRoute::Redirect, .StatusCode = 301, .Location = "http://127.0.0.1:1/a.mp3"},
         "HTTP/1.1 301 Moved Permanently", "http://127.0.0.1:1/a.mp3"},
        {std::nullopt, "HTTP/1.1 404 Not Found", nullptr},
    };
    int index = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.StatusLine);
        // Each case gets a path of its own, so each Requests count is exactly 1.
        const std::string path = "/answer" + std::to_string(index++);
        if (c.Route)
            server.AddFile(path, Pattern(100), *c.Route);
        const TAnswer answer = Get(server.Port(), path);
        EXPECT_EQ(answer.StatusLine(), c.StatusLine);
        EXPECT_EQ(answer.Header("Location"), Optional(c.Location));
        EXPECT_EQ(answer.Header("Content-Type"), "text/html");
        EXPECT_FALSE(answer.Body.empty());
        EXPECT_EQ(answer.Header("Content-Length"), std::to_string(answer.Body.size()));
        EXPECT_EQ(server.Requests(path), 1);
    }
    EXPECT_EQ(server.BytesSent(), 0u);  // status pages are not the routes' bodies
}

TEST(HttpTestServer, StalledAndHalfClosedBodiesEndWhereTheySay)
{
    THttpTestServer server;
    const std::vector<uint8_t> body = Pattern(50000);
    struct TCase {
        THttpRoute Route;
        size_t Arrives;
        bool Closes;
    };
    // The stall sends 3000 of the 50000 bytes and keeps the connection open, so ReadFor runs its
    // full 800 ms and the client stays unclosed. CloseHalfway sends 50000 / 2 = 25000 bytes and
    // closes. Both still announce the full Content-Length.
    const TCase cases[] = {
        {{.Kind = THttpRoute::StallAfterHead, .StallAfterBytes = 3000}, 3000, false},
        {{.Kind = THttpRoute::CloseHalfway}, 25000, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Closes ? "close halfway" : "stall");
        server.AddFile("/cut.bin", body, c.Route);
        {
            TClient client(server.Port());
            client.Get("/cut.bin", server.Port());
            client.ReadFor(800);
            const TAnswer answer = Answer(client);
            EXPECT_EQ(answer.StatusLine(), "HTTP/1.1 200 OK");
            EXPECT_EQ(answer.Header("Content-Length"), "50000");
            EXPECT_TRUE(answer.Body == Slice(body, 0, c.Arrives)) << answer.Body.size() << " bytes";
            EXPECT_EQ(answer.Closed, c.Closes);
            if (!c.Closes) {
                // Only the stalled connection is certain to be open while the client holds it; the
                // halfway one may already be gone.
                EXPECT_EQ(server.OpenConnections(), 1);
            }
        }
        // The client's socket closed when the block ended, and the server must notice this and
        // drop its count.
        EXPECT_TRUE(WaitFor([&] { return server.OpenConnections() == 0; }, 2000));
    }
}

TEST(HttpTestServer, BodiesArriveAtTheirPace)
{
    THttpTestServer server;
    struct TCase {
        const char* Name;
        THttpRoute Route;
        size_t BodySize;
        const char* StatusLine;
        const char* IcyBitRate;
    };
    // At 16000 bytes per second, a one-second read should bring about 16000 bytes, checked between
    // 8000 and 32000, so the 1000- or 777-byte endless body repeats many times. The expected
    // icy-br of 128 equals 16000 × 8 / 1000, the pace in kilobits per second. The paced clip's
    // 200000 bytes at 20000 per second would take ten seconds, so its connection is still open
    // after one.
    const TCase cases[] = {
        {"endless", {.Kind = THttpRoute::Endless, .ContentType = "audio/mpeg", .BytesPerSecond = 16000}, 1000, "HTTP/1.0 200 OK", "128"},
        {"endless icy",
         {.Kind = THttpRoute::Endless, .ContentType = "audio/mpeg", .IcyStatusLine = true, .BytesPerSecond = 16000},
         777,
         "ICY 200 OK",
         "128"},
        {"paced clip", {.Kind = THttpRoute::WholeBody, .BytesPerSecond = 20000}, 200000, "HTTP/1.1 200 OK", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> body = Pattern(c.BodySize);
        server.AddFile("/stream", body, c.Route);
        TClient client(server.Port());
        client.Get("/stream", server.Port());
        client.ReadFor(1000);
        const TAnswer answer = Answer(client);
        EXPECT_FALSE(answer.Closed);
        EXPECT_EQ(answer.StatusLine(), c.StatusLine);
        EXPECT_EQ(answer.Header("Content-Type"), c.Route.ContentType);
        EXPECT_EQ(answer.Header("icy-br"), Optional(c.IcyBitRate));
        EXPECT_EQ(answer.Header("icy-name"), c.IcyBitRate ? Optional("Test Radio") : std::nullopt);
        EXPECT_EQ(answer.Header("Content-Length").has_value(), c.Route.Kind == THttpRoute::WholeBody);
        // Loose: a loaded machine may run late either way.
        const size_t expected = c.Route.BytesPerSecond;
        EXPECT_GE(answer.Body.size(), expected / 2);
        EXPECT_LE(answer.Body.size(), expected * 2);
        // Counts the leading bytes that match the route's body repeated from its start, so a
        // repeat that restarts in the wrong place shows up as the first differing byte. For the
        // clip, which is longer than what arrives, the modulo changes nothing.
        size_t mismatch = 0;
        while (mismatch < answer.Body.size() && static_cast<uint8_t>(answer.Body[mismatch]) == body[mismatch % body.size()])
            ++mismatch;
        EXPECT_EQ(mismatch, answer.Body.size()) << "the body differs from the route's, repeated, at this byte";
    }
}

TEST(HttpTestServer, RequestsAreCountedByPathWithTheirHeads)
{
    THttpTestServer server;
    server.AddFile("/a.bin", Pattern(1000));
    // The query is stripped for counting, so "/a.bin?x=1" counts under /a.bin while its head keeps
    // the query. The unknown /missing.bin is counted as well.
    Get(server.Port(), "/a.bin?x=1", "X-Test: one\r\n");
    Get(server.Port(), "/a.bin");
    Get(server.Port(), "/missing.bin");
    EXPECT_EQ(server.Requests("/a.bin"), 2);
    EXPECT_EQ(server.Requests("/missing.bin"), 1);
    EXPECT_EQ(server.Requests("/never.bin"), 0);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
    // Heads hold the request line and headers in order of arrival, without the blank line that
    // ended them.
    EXPECT_EQ(server.RequestHeads("/a.bin"),
              (std::vector<std::string>{"GET /a.bin?x=1 HTTP/1.1\r\n" + host + "X-Test: one\r\n", "GET /a.bin HTTP/1.1\r\n" + host}));
    // Two 1000-byte bodies make 2000; the 404 page for /missing.bin is not counted.
    EXPECT_EQ(server.BytesSent(), 2000u);
    EXPECT_EQ(server.Url("/a.bin"), "http://127.0.0.1:" + std::to_string(server.Port()) + "/a.bin");
    EXPECT_TRUE(WaitFor([&] { return server.OpenConnections() == 0; }, 2000));
}

TEST(HttpTestServer, ClientClosingMidBodyEndsOnlyItsConnection)
{
    THttpTestServer server;
    // 1000000 bytes at 100000 per second would take ten seconds, so the client's close after about
    // 300 ms comes mid-body.
    server.AddFile("/slow.bin", Pattern(1000000), {.Kind = THttpRoute::WholeBody, .BytesPerSecond = 100000});
    server.AddFile("/quick.bin", Pattern(5000));
    {
        TClient client(server.Port());
        client.Get("/slow.bin", server.Port());
        client.ReadFor(300);
        EXPECT_FALSE(client.Closed());
        EXPECT_EQ(server.OpenConnections(), 1);
    }
    EXPECT_TRUE(WaitFor([&] { return server.OpenConnections() == 0; }, 2000));
    // Once the connection is gone, the count must stay still over the next 300 ms, showing the
    // server stopped sending. A following request must still be served in full.
    const uint64_t sent = server.BytesSent();
    EXPECT_LT(sent, 1000000u);
    Sleep(300);
    EXPECT_EQ(server.BytesSent(), sent);
    const TAnswer answer = Get(server.Port(), "/quick.bin");
    EXPECT_EQ(answer.Status(), 200);
    EXPECT_TRUE(answer.Body == Slice(Pattern(5000), 0, 5000));
}

TEST(HttpTestServer, StopEndsEndlessStalledAndBlockedConnectionsWithinTwoSeconds)
{
    THttpTestServer server;
    THttpTestProxy proxy;
    server.AddFile("/radio", Pattern(1000), {.Kind = THttpRoute::Endless, .BytesPerSecond = 8000});
    server.AddFile("/stall", Pattern(100000), {.Kind = THttpRoute::StallAfterHead, .StallAfterBytes = 100});
    // More than the sockets buffer: a client that reads none of it leaves the server in send.
    server.AddFile("/big", Pattern(32u << 20), {.Kind = THttpRoute::WholeBody});
    std::vector<std::unique_ptr<TClient>> clients;
    for (const char* path : {"/radio", "/stall", "/big"}) {
        clients.push_back(std::make_unique<TClient>(server.Port()));
        clients.back()->Get(path, server.Port());
    }
    clients.push_back(std::make_unique<TClient>(proxy.Port()));
    clients.back()->Get(server.Url("/radio"), server.Port());
    // Four server connections: the three direct clients plus the proxy's onward connection for the
    // proxied /radio. The proxy itself has one client.
    ASSERT_TRUE(WaitFor([&] { return server.OpenConnections() == 4 && proxy.OpenConnections() == 1; }, 3000));
    // Clients 0, 1 and 3 (/radio, /stall and the proxied /radio) wait for their heads, so their
    // connections are answering when Stop comes. Client 2 reads nothing, which keeps the /big
    // answer stuck in send.
    for (const size_t index : {0u, 1u, 3u}) {
        clients[index]->ReadFor(2000, HeadArrived);
        EXPECT_TRUE(HeadArrived(clients[index]->Received())) << index;
    }

    const auto start = TClock::now();
    // If Stop hangs, the run ends after 10 s instead of hanging; the test itself asks for under 2
    // s.
    WithinOrEndRun("Stop", [&] {
        proxy.Stop();
        server.Stop();
    }, std::chrono::seconds(10));
    EXPECT_LT(TClock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(server.OpenConnections(), 0);
    EXPECT_EQ(proxy.OpenConnections(), 0);
    // Each client that was reading must now see its connection closed.
    for (const size_t index : {0u, 1u, 3u}) {
        clients[index]->ReadFor(2000);
        EXPECT_TRUE(clients[index]->Closed()) << index;
    }
    // A new client to the stopped server's port must fail to connect; the temporary is destroyed
    // at the end of the statement.
    EXPECT_FALSE(TClient(server.Port()).Connected());
}

TEST(HttpTestProxy, RelaysAbsoluteFormRequestsInOriginForm)
{
    THttpTestServer server;
    THttpTestProxy proxy;
    const std::vector<uint8_t> body = Pattern(10000);
    server.AddFile("/clip.mp4", body);
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    const std::string headers = "Host: " + host + "\r\nRange: bytes=10-19\r\nUser-Agent: Parvolux test\r\n";
    // The client sends the absolute form with a query. The server must receive the origin form
    // "/clip.mp4?t=1" with the very same headers, Host and Range included, while the proxy records
    // what the client sent.
    const std::string asked = "GET http://" + host + "/clip.mp4?t=1 HTTP/1.1\r\n" + headers;
    TAnswer answer;
    {
        TClient client(proxy.Port());
        client.Send(asked + "\r\n");
        client.ReadFor(5000);
        answer = Answer(client);
    }
    EXPECT_TRUE(answer.Closed);
    EXPECT_EQ(answer.StatusLine(), "HTTP/1.1 206 Partial Content");
    // Range bytes=10-19 on the 10000-byte file gives 10 bytes, numbers 10 to 19.
    EXPECT_EQ(answer.Header("Content-Range"), "bytes 10-19/10000");
    EXPECT_TRUE(answer.Body == Slice(body, 10, 10));
    EXPECT_EQ(proxy.Requests(), 1);
    EXPECT_EQ(proxy.RequestHeads(), std::vector<std::string>{asked});
    EXPECT_EQ(server.RequestHeads("/clip.mp4"), std::vector<std::string>{"GET /clip.mp4?t=1 HTTP/1.1\r\n" + headers});
    // Both sides must close after the answer: the server because it answers with Connection:
    // close, and the proxy by relaying that close.
    EXPECT_TRUE(WaitFor([&] { return proxy.OpenConnections() == 0 && server.OpenConnections() == 0; }, 2000));
}

TEST(HttpTestProxy, AnswersWhatItCannotForwardWithAnError)
{
    THttpTestProxy proxy;
    // Takes the port of a server already destroyed, so a connection there is refused and the proxy
    // must answer 502.
    uint16_t closedPort = 0;
    {
        THttpTestServer gone;
        closedPort = gone.Port();
    }
    struct TCase {
        std::string RequestLine;
        const char* StatusLine;
    };
    // An origin-form target has nowhere to go and CONNECT is not forwarded, so both get 400; the
    // refused target gets 502.
    const TCase cases[] = {
        {"GET /clip.mp4 HTTP/1.1", "HTTP/1.1 400 Bad Request"},
        {"CONNECT 127.0.0.1:443 HTTP/1.1", "HTTP/1.1 400 Bad Request"},
        {"GET http://127.0.0.1:" + std::to_string(closedPort) + "/clip.mp4 HTTP/1.1", "HTTP/1.1 502 Bad Gateway"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.RequestLine);
        TClient client(proxy.Port());
        client.Send(c.RequestLine + "\r\nHost: 127.0.0.1\r\n\r\n");
        client.ReadFor(5000);
        EXPECT_TRUE(client.Closed());
        EXPECT_EQ(Answer(client).StatusLine(), c.StatusLine);
    }
    // All three count as requests, though none reached a server.
    EXPECT_EQ(proxy.Requests(), static_cast<int>(std::size(cases)));
}
