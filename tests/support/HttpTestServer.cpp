// The test server and proxy: a listener with a thread per connection over non-blocking sockets,
// whose every wait is short enough to see a stop within a twentieth of a second.
#include "tests/support/HttpTestServer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

namespace pvltest {
namespace {

using TClock = std::chrono::steady_clock;

// The longest a wait on a socket lasts before it looks at the stop again.
constexpr std::chrono::milliseconds PollStep{50};
// After an answer, how long to wait for the client's own close: closing with its request bytes
// unread would reset the connection and could cost the client the end of the answer.
constexpr std::chrono::milliseconds CloseGrace{1000};
constexpr size_t MaxHeadSize = 64 * 1024;
constexpr size_t UnpacedSliceSize = 64 * 1024;
constexpr size_t ChunkSizes[] = {1000, 4096, 17, 65536};

class TWinsock {
public:
    TWinsock()
    {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("Winsock did not start");
    }
    ~TWinsock() { WSACleanup(); }
    TWinsock(const TWinsock&) = delete;
    TWinsock& operator=(const TWinsock&) = delete;
};

// A socket with the event its waits use. The waits go through WSAEventSelect, not select():
// this Wine's server can fail an assertion as it completes a select() on a socket (its log:
// "complete_async_poll: Assertion `output->count == signaled_count' failed") and end, which
// leaves every process of the session waiting for it for ever.
class TSocket {
public:
    TSocket() = default;
    explicit TSocket(SOCKET socket) : FSocket(socket) {}
    TSocket(TSocket&& other) noexcept
        : FSocket(std::exchange(other.FSocket, INVALID_SOCKET)), FEvent(std::exchange(other.FEvent, WSA_INVALID_EVENT))
    {
    }
    TSocket& operator=(TSocket&& other) noexcept
    {
        if (this != &other) {
            Reset();
            FSocket = std::exchange(other.FSocket, INVALID_SOCKET);
            FEvent = std::exchange(other.FEvent, WSA_INVALID_EVENT);
        }
        return *this;
    }
    ~TSocket() { Reset(); }
    SOCKET Get() const { return FSocket; }
    bool Valid() const { return FSocket != INVALID_SOCKET; }
    void Reset()
    {
        if (Valid())
            closesocket(FSocket);
        FSocket = INVALID_SOCKET;
        if (FEvent != WSA_INVALID_EVENT)
            WSACloseEvent(FEvent);
        FEvent = WSA_INVALID_EVENT;
    }

    // The event set by every network event of the socket, made at its first use;
    // WSA_INVALID_EVENT when it cannot be had.
    WSAEVENT Event()
    {
        if (FEvent == WSA_INVALID_EVENT && Valid()) {
            FEvent = WSACreateEvent();
            if (FEvent != WSA_INVALID_EVENT &&
                WSAEventSelect(FSocket, FEvent, FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE) == SOCKET_ERROR) {
                WSACloseEvent(FEvent);
                FEvent = WSA_INVALID_EVENT;
            }
        }
        return FEvent;
    }

private:
    SOCKET FSocket = INVALID_SOCKET;
    WSAEVENT FEvent = WSA_INVALID_EVENT;
};

bool SetNonBlocking(SOCKET socket)
{
    u_long on = 1;
    return ioctlsocket(socket, FIONBIO, &on) == 0;
}

bool WouldBlock()
{
    return WSAGetLastError() == WSAEWOULDBLOCK;
}

enum class TReady { Yes, NotYet, Failed };

// Waits up to the time for any network event of the sockets (the caller then tries its read or
// write again); a failed connect shows as Failed.
TReady WaitSockets(std::initializer_list<TSocket*> sockets, std::chrono::milliseconds timeout)
{
    WSAEVENT events[2] = {};
    DWORD count = 0;
    for (TSocket* socket : sockets) {
        if (count == std::size(events) || (events[count] = socket->Event()) == WSA_INVALID_EVENT)
            return TReady::Failed;
        ++count;
    }
    const DWORD waited = WSAWaitForMultipleEvents(count, events, FALSE, static_cast<DWORD>(timeout.count()), FALSE);
    if (waited == WSA_WAIT_FAILED)
        return TReady::Failed;
    bool happened = false;
    for (TSocket* socket : sockets) {
        WSANETWORKEVENTS recorded{};
        if (WSAEnumNetworkEvents(socket->Get(), socket->Event(), &recorded) == SOCKET_ERROR)
            return TReady::Failed;
        if ((recorded.lNetworkEvents & FD_CONNECT) && recorded.iErrorCode[FD_CONNECT_BIT] != 0)
            return TReady::Failed;
        happened = happened || recorded.lNetworkEvents != 0;
    }
    return happened ? TReady::Yes : TReady::NotYet;
}

// One socket of a listener, whose waits give up as soon as the listener stops.
class TConnection {
public:
    TConnection(TSocket socket, const std::atomic<bool>& stopping) : FSocket(std::move(socket)), FStopping(stopping) {}

    SOCKET Handle() const { return FSocket.Get(); }
    TSocket& Socket() { return FSocket; }
    const std::atomic<bool>& StopFlag() const { return FStopping; }
    bool Stopping() const { return FStopping.load(); }

    // Reads up to the blank line that ends a request head; what follows it stays for TakePending.
    bool ReadHead(std::string& head)
    {
        char buffer[4096];
        for (;;) {
            const size_t end = FPending.find("\r\n\r\n");
            if (end != std::string::npos) {
                head = FPending.substr(0, end + 4);
                FPending.erase(0, end + 4);
                return true;
            }
            if (FPending.size() > MaxHeadSize)
                return false;
            const int count = Receive(buffer, static_cast<int>(sizeof buffer));
            if (count <= 0)
                return false;
            FPending.append(buffer, static_cast<size_t>(count));
        }
    }
    std::string TakePending() { return std::exchange(FPending, std::string()); }

    // Bytes received (waiting for some), 0 when the peer closed, -1 on failure or stop.
    int Receive(char* buffer, int size)
    {
        for (;;) {
            const int count = recv(Handle(), buffer, size, 0);
            if (count >= 0)
                return count;
            if (!WouldBlock() || !WaitStep())
                return -1;
        }
    }

    bool Send(const char* data, size_t size)
    {
        while (size > 0) {
            if (Stopping())
                return false;
            const int count = send(Handle(), data, static_cast<int>(std::min(size, UnpacedSliceSize)), 0);
            if (count > 0) {
                data += count;
                size -= static_cast<size_t>(count);
            } else if (!WouldBlock() || !WaitStep()) {
                return false;
            }
        }
        return true;
    }
    bool Send(const std::string& text) { return Send(text.data(), text.size()); }

    // Waits until the time, dropping what the peer sends; false when it closes first or the
    // listener stops.
    bool WaitWhileOpen(TClock::time_point until)
    {
        char scratch[4096];
        for (;;) {
            if (Stopping())
                return false;
            // Read before each wait: a socket's read and close events are recorded once, and a
            // wait for a write may have taken them.
            const int count = recv(Handle(), scratch, static_cast<int>(sizeof scratch), 0);
            if (count == 0 || (count < 0 && !WouldBlock()))
                return false;
            if (count > 0)
                continue;
            const auto now = TClock::now();
            if (now >= until)
                return true;
            const auto step = std::chrono::ceil<std::chrono::milliseconds>(std::min<TClock::duration>(until - now, PollStep));
            if (WaitSockets({&FSocket}, step) == TReady::Failed)
                return false;
        }
    }

    // No more bytes from us, a short wait for the client's own close, then the socket goes.
    void Close()
    {
        shutdown(Handle(), SD_SEND);
        WaitWhileOpen(TClock::now() + CloseGrace);
        FSocket.Reset();
    }

private:
    // One poll step's wait; false on failure or stop.
    bool WaitStep() { return !Stopping() && WaitSockets({&FSocket}, PollStep) != TReady::Failed; }

    TSocket FSocket;
    const std::atomic<bool>& FStopping;
    std::string FPending;
};

// A listening socket on 127.0.0.1 at a free port, with a thread per accepted connection.
class TListener {
public:
    using TServe = std::function<void(TConnection&)>;

    explicit TListener(TServe serve) : FServe(std::move(serve))
    {
        FSocket = TSocket(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = static_cast<int>(sizeof address);
        if (!FSocket.Valid() || bind(FSocket.Get(), reinterpret_cast<const sockaddr*>(&address), length) == SOCKET_ERROR ||
            listen(FSocket.Get(), SOMAXCONN) == SOCKET_ERROR || !SetNonBlocking(FSocket.Get()) ||
            getsockname(FSocket.Get(), reinterpret_cast<sockaddr*>(&address), &length) == SOCKET_ERROR)
            throw std::runtime_error("The test server could not listen on 127.0.0.1");
        FPort = ntohs(address.sin_port);
        FAcceptThread = std::thread([this] { AcceptLoop(); });
    }
    ~TListener() { Stop(); }
    TListener(const TListener&) = delete;
    TListener& operator=(const TListener&) = delete;

    uint16_t Port() const { return FPort; }
    int OpenConnections() const { return FOpen.load(); }
    const std::atomic<bool>& StopFlag() const { return FStopping; }

    void Stop()
    {
        const std::lock_guard<std::mutex> stopLock(FStopMutex);
        FStopping = true;
        if (FAcceptThread.joinable())
            FAcceptThread.join();
        FSocket.Reset();
        const std::lock_guard<std::mutex> lock(FMutex);
        for (TWorker& worker : FWorkers)
            if (worker.Thread.joinable())
                worker.Thread.join();
        FWorkers.clear();
    }

private:
    struct TWorker {
        std::thread Thread;
        std::atomic<bool> Done{false};
    };

    void AcceptLoop()
    {
        try {
            while (!FStopping) {
                const TReady ready = WaitSockets({&FSocket}, PollStep);
                if (ready == TReady::Failed)
                    return;
                if (ready == TReady::NotYet)
                    continue;
                // An accepted socket shares its listener's event until it has its own, and the
                // listener's goes first when the listener stops: it takes its own at once.
                TSocket accepted(accept(FSocket.Get(), nullptr, nullptr));
                if (!accepted.Valid() || !SetNonBlocking(accepted.Get()) || accepted.Event() == WSA_INVALID_EVENT)
                    continue;
                // Paced slices are small; they should leave at once, not wait for an ACK.
                const BOOL noDelay = TRUE;
                setsockopt(accepted.Get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
                StartWorker(std::move(accepted));
            }
        } catch (...) {
            // The listener goes deaf; the test sees its requests refused.
        }
    }

    void StartWorker(TSocket socket)
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FWorkers.remove_if([](TWorker& worker) {
            if (!worker.Done)
                return false;
            worker.Thread.join();
            return true;
        });
        TWorker& worker = FWorkers.emplace_back();
        ++FOpen;
        try {
            worker.Thread = std::thread([this, &worker, socket = std::move(socket)]() mutable { Serve(worker, std::move(socket)); });
        } catch (...) {
            --FOpen;
            FWorkers.pop_back();
        }
    }

    void Serve(TWorker& worker, TSocket socket)
    {
        try {
            TConnection connection(std::move(socket), FStopping);
            FServe(connection);
            connection.Close();
        } catch (...) {
            // A connection that fails ends alone; the others go on.
        }
        --FOpen;
        worker.Done = true;
    }

    TWinsock FWinsock;
    TSocket FSocket;
    uint16_t FPort = 0;
    TServe FServe;
    std::atomic<bool> FStopping{false};
    std::atomic<int> FOpen{0};
    std::mutex FStopMutex;
    std::mutex FMutex;  // FWorkers
    std::list<TWorker> FWorkers;
    std::thread FAcceptThread;
};

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::optional<uint64_t> Number(std::string_view text)
{
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

struct TRequest {
    std::string Method;
    std::string Target;
    std::string Version;
    std::string Head;  // request line and headers, each ending in CRLF, without the blank line

    std::string Path() const { return Target.substr(0, Target.find_first_of("?#")); }
    bool HeadOnly() const { return Method == "HEAD"; }
    std::string Header(std::string_view name) const
    {
        for (size_t start = Head.find("\r\n") + 2; start < Head.size();) {
            const size_t end = Head.find("\r\n", start);
            const std::string_view line(Head.data() + start, end - start);
            const size_t colon = line.find(':');
            if (colon != std::string_view::npos && EqualNoCase(line.substr(0, colon), name))
                return std::string(Trim(line.substr(colon + 1)));
            start = end + 2;
        }
        return {};
    }
};

// Splits a head that ReadHead returned; nullopt for a request line without three fields.
std::optional<TRequest> ParseRequest(const std::string& head)
{
    TRequest request;
    request.Head = head.substr(0, head.size() - 2);
    const std::string line = head.substr(0, head.find("\r\n"));
    const size_t first = line.find(' ');
    const size_t second = line.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos || line.find(' ', second + 1) != std::string::npos)
        return std::nullopt;
    request.Method = line.substr(0, first);
    request.Target = line.substr(first + 1, second - first - 1);
    request.Version = line.substr(second + 1);
    if (request.Method.empty() || request.Target.empty() || request.Version.empty())
        return std::nullopt;
    return request;
}

struct TByteRange {
    bool Satisfiable = true;
    uint64_t First = 0;
    uint64_t Last = 0;
};

// The single "bytes=" range asked of a body of `size` bytes; nullopt for a Range header to
// ignore (several ranges, another unit, malformed), as a server may.
std::optional<TByteRange> ParseRange(std::string_view value, uint64_t size)
{
    constexpr std::string_view unit = "bytes=";
    if (value.substr(0, unit.size()) != unit || value.find(',') != std::string_view::npos)
        return std::nullopt;
    const std::string_view bounds = Trim(value.substr(unit.size()));
    const size_t dash = bounds.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::string_view firstText = Trim(bounds.substr(0, dash));
    const std::string_view lastText = Trim(bounds.substr(dash + 1));
    const std::optional<uint64_t> first = Number(firstText);
    const std::optional<uint64_t> last = Number(lastText);
    if (firstText.empty()) {  // the last n bytes
        if (!last)
            return std::nullopt;
        if (*last == 0 || size == 0)
            return TByteRange{false};
        return TByteRange{true, size - std::min(*last, size), size - 1};
    }
    if (!first || (!lastText.empty() && (!last || *last < *first)))
        return std::nullopt;
    if (*first >= size)
        return TByteRange{false};
    return TByteRange{true, *first, std::min(last.value_or(size - 1), size - 1)};
}

const char* Reason(int code)
{
    switch (code) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

std::string StatusLine(int code, const std::string& protocol = "HTTP/1.1")
{
    return protocol + " " + std::to_string(code) + " " + Reason(code) + "\r\n";
}

// A status with a small HTML page; `headers` are extra lines, each ending in CRLF.
void AnswerStatus(TConnection& connection, bool headOnly, int code, const std::string& headers = {})
{
    const std::string page = "<html><body><h1>" + std::to_string(code) + " " + Reason(code) + "</h1></body></html>\n";
    const std::string head = StatusLine(code) + "Content-Type: text/html\r\n" + headers + "Content-Length: " +
                             std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n";
    connection.Send(headOnly ? head : head + page);
}

// Spreads a body over time: each slice waits until the rate allows it.
class TPacer {
public:
    explicit TPacer(uint32_t bytesPerSecond, size_t burst = 0) : FRate(bytesPerSecond), FBurst(burst), FStart(TClock::now()) {}
    size_t SliceSize() const { return FRate == 0 ? UnpacedSliceSize : std::max<size_t>(1, FRate / 10); }
    // False when the client closed or the listener stopped meanwhile.
    bool WaitTurn(TConnection& connection) const
    {
        if (FRate == 0)
            return true;
        const uint64_t paced = FSent > FBurst ? FSent - FBurst : 0;
        const auto due = FStart + std::chrono::microseconds(static_cast<int64_t>(paced * 1000000 / FRate));
        return connection.WaitWhileOpen(due);
    }
    void Sent(size_t count) { FSent += count; }

private:
    const uint32_t FRate;
    const uint64_t FBurst;
    const TClock::time_point FStart;
    uint64_t FSent = 0;
};

bool SendBody(TConnection& connection, TPacer& pacer, const uint8_t* data, size_t size, std::atomic<uint64_t>& sent)
{
    while (size > 0) {
        const size_t slice = std::min(size, pacer.SliceSize());
        if (!pacer.WaitTurn(connection) || !connection.Send(reinterpret_cast<const char*>(data), slice))
            return false;
        pacer.Sent(slice);
        sent += slice;
        data += slice;
        size -= slice;
    }
    return true;
}

struct TFile {
    std::vector<uint8_t> Body;
    THttpRoute Route;
    std::vector<uint8_t> Changed;  // the file as it is after its change
};

// A head as the route sends it: interim answers first, and byte by byte when paced.
bool SendHead(TConnection& connection, const THttpRoute& route, const std::string& head)
{
    if (route.Interim && !connection.Send("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </x>\r\n\r\n"))
        return false;
    if (route.HeadByteEveryMs == 0)
        return connection.Send(head);
    for (const char c : head)
        if (!connection.WaitWhileOpen(TClock::now() + std::chrono::milliseconds(route.HeadByteEveryMs)) || !connection.Send(&c, 1))
            return false;
    return true;
}

// What every answer of a route needs: the connection, the request, the file and the counter.
struct TAnswer {
    TConnection& Connection;
    const TRequest& Request;
    const TFile& File;
    std::atomic<uint64_t>& Sent;
    int Number = 0;  // of the path's requests, from 1

    // A 200 with the body's full length and `count` bytes of it.
    void FullLength(size_t count, const std::string& headers = {}) const
    {
        const std::string head = StatusLine(200) + "Content-Type: " + File.Route.ContentType + "\r\n" + headers +
                                 "Content-Length: " + std::to_string(File.Body.size()) + "\r\nConnection: close\r\n\r\n";
        TPacer pacer(File.Route.BytesPerSecond, File.Route.BurstBytes);
        if (SendHead(Connection, File.Route, head) && !Request.HeadOnly())
            SendBody(Connection, pacer, File.Body.data(), count, Sent);
    }

    void Ranges() const
    {
        const THttpRoute& route = File.Route;
        const bool changed = route.ChangedFromRequest > 0 && Number >= route.ChangedFromRequest;
        const std::vector<uint8_t>& body = changed ? File.Changed : File.Body;
        const std::string tag = changed ? "\"2\"" : "\"1\"";
        const uint64_t size = body.size();
        const std::string range = Request.Header("Range");
        const std::string ifRange = Request.Header("If-Range");
        // A Range asked of another file than the one the client has is answered with the whole.
        const bool sameFile = ifRange.empty() || ifRange == tag;
        const std::optional<TByteRange> asked = range.empty() || !sameFile ? std::nullopt : ParseRange(range, size);
        TPacer pacer(route.BytesPerSecond, route.BurstBytes);
        if (!asked) {
            const std::string head = StatusLine(200) + "Content-Type: " + route.ContentType + "\r\nAccept-Ranges: bytes\r\nETag: " + tag +
                                     "\r\nContent-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n";
            if (SendHead(Connection, route, head) && !Request.HeadOnly())
                SendBody(Connection, pacer, body.data(), body.size(), Sent);
            return;
        }
        if (!asked->Satisfiable) {
            AnswerStatus(Connection, Request.HeadOnly(), 416, "Content-Range: bytes */" + std::to_string(size) + "\r\n");
            return;
        }
        const size_t count = static_cast<size_t>(asked->Last - asked->First + 1);
        const std::string head = StatusLine(206) + "Content-Type: " + route.ContentType + "\r\nAccept-Ranges: bytes\r\nETag: " + tag +
                                 "\r\nContent-Range: bytes " + std::to_string(asked->First) + "-" + std::to_string(asked->Last) + "/" +
                                 std::to_string(size) + "\r\nContent-Length: " + std::to_string(count) + "\r\nConnection: close\r\n\r\n";
        if (!SendHead(Connection, route, head) || Request.HeadOnly())
            return;
        // A range that reaches the stalling place stops there, as a server that got stuck.
        const size_t stallAt = route.StallAfterBytes;
        if (stallAt > 0 && stallAt >= asked->First && stallAt <= asked->Last) {
            SendBody(Connection, pacer, body.data() + asked->First, static_cast<size_t>(stallAt - asked->First), Sent);
            Connection.WaitWhileOpen(TClock::time_point::max());
            return;
        }
        if (route.StallEachAnswerAfter > 0 && route.StallEachAnswerAfter < count) {
            SendBody(Connection, pacer, body.data() + asked->First, route.StallEachAnswerAfter, Sent);
            Connection.WaitWhileOpen(TClock::time_point::max());
            return;
        }
        SendBody(Connection, pacer, body.data() + asked->First, route.AnswerBytes > 0 ? std::min(count, route.AnswerBytes) : count, Sent);
    }

    void Chunked() const
    {
        const std::string head = StatusLine(200) + "Content-Type: " + File.Route.ContentType +
                                 "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        if (!Connection.Send(head) || Request.HeadOnly())
            return;
        TPacer pacer(File.Route.BytesPerSecond, File.Route.BurstBytes);
        size_t offset = 0;
        for (size_t index = 0; offset < File.Body.size(); ++index) {
            const size_t count = std::min(ChunkSizes[index % std::size(ChunkSizes)], File.Body.size() - offset);
            char line[24];
            const auto written = std::to_chars(line, line + sizeof line, count, 16).ptr;
            if (!Connection.Send(line, static_cast<size_t>(written - line)) || !Connection.Send("\r\n", 2) ||
                !SendBody(Connection, pacer, File.Body.data() + offset, count, Sent) || !Connection.Send("\r\n", 2))
                return;
            offset += count;
        }
        Connection.Send("0\r\n\r\n", 5);
    }

    void Endless() const
    {
        const THttpRoute& route = File.Route;
        const std::string head = (route.IcyStatusLine ? "ICY 200 OK\r\n" : "HTTP/1.0 200 OK\r\n") + std::string("Content-Type: ") +
                                 route.ContentType + "\r\nicy-name: " + route.IcyName + "\r\nicy-br: " +
                                 std::to_string(static_cast<uint64_t>(route.BytesPerSecond) * 8 / 1000) + "\r\n\r\n";
        if (!SendHead(Connection, route, head) || Request.HeadOnly())
            return;
        TPacer pacer(route.BytesPerSecond, route.BurstBytes);
        std::vector<uint8_t> slice(pacer.SliceSize());
        for (size_t offset = 0;;) {
            for (uint8_t& byte : slice) {
                byte = File.Body[offset];
                offset = (offset + 1) % File.Body.size();
            }
            if (!SendBody(Connection, pacer, slice.data(), slice.size(), Sent))
                return;
        }
    }

    void Stall() const
    {
        FullLength(std::min(File.Route.StallAfterBytes, File.Body.size()));
        Connection.WaitWhileOpen(TClock::time_point::max());
    }

    void Redirect() const
    {
        const int code = File.Route.StatusCode / 100 == 3 ? File.Route.StatusCode : 302;
        AnswerStatus(Connection, Request.HeadOnly(), code, "Location: " + File.Route.Location + "\r\n");
    }
};

struct TTarget {
    std::string Host;
    std::string Port;
    std::string Path;  // origin form, query included
};

// Host, port and path of an absolute-form target; nullopt for any other form.
std::optional<TTarget> SplitAbsoluteTarget(const std::string& target)
{
    constexpr std::string_view scheme = "http://";
    if (target.size() <= scheme.size() || !EqualNoCase(std::string_view(target).substr(0, scheme.size()), scheme))
        return std::nullopt;
    const size_t authorityEnd = target.find_first_of("/?#", scheme.size());
    std::string authority = target.substr(scheme.size(), authorityEnd - scheme.size());
    authority.erase(0, authority.find('@') + 1);
    TTarget split;
    split.Path = authorityEnd == std::string::npos ? "/" : target.substr(authorityEnd);
    if (split.Path.front() != '/')
        split.Path.insert(0, "/");
    const size_t colon = authority.rfind(':');
    split.Host = authority.substr(0, colon);
    split.Port = colon == std::string::npos ? "80" : authority.substr(colon + 1);
    if (split.Host.empty() || !Number(split.Port))
        return std::nullopt;
    return split;
}

struct TAddressesFree {
    void operator()(addrinfo* addresses) const { freeaddrinfo(addresses); }
};

// A connected socket to the target; invalid when it refuses, cannot be found or the stop comes.
TSocket ConnectTo(const TTarget& target, const std::atomic<bool>& stopping)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(target.Host.c_str(), target.Port.c_str(), &hints, &found) != 0 || !found)
        return {};
    const std::unique_ptr<addrinfo, TAddressesFree> addresses(found);
    TSocket socket(::socket(found->ai_family, found->ai_socktype, found->ai_protocol));
    // The socket's events are chosen before the connect starts, so that its end is recorded.
    if (!socket.Valid() || !SetNonBlocking(socket.Get()) || socket.Event() == WSA_INVALID_EVENT)
        return {};
    if (connect(socket.Get(), found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0)
        return socket;
    if (!WouldBlock())
        return {};
    while (!stopping) {
        const TReady ready = WaitSockets({&socket}, PollStep);
        if (ready == TReady::Yes)
            return socket;
        if (ready == TReady::Failed)
            return {};
    }
    return {};
}

// Copies bytes each way until either side closes or the listener stops.
void Relay(TConnection& client, TConnection& server)
{
    std::vector<char> buffer(UnpacedSliceSize);
    TConnection* const sides[2][2] = {{&client, &server}, {&server, &client}};
    while (!client.Stopping()) {
        // Both sides are read at each turn, whatever woke the wait: a side's read event is
        // recorded once, and a send's wait on that side may have taken it.
        for (const auto& [from, to] : sides) {
            const int count = recv(from->Handle(), buffer.data(), static_cast<int>(buffer.size()), 0);
            if (count == 0 || (count < 0 && !WouldBlock()))
                return;
            if (count > 0 && !to->Send(buffer.data(), static_cast<size_t>(count)))
                return;
        }
        if (WaitSockets({&client.Socket(), &server.Socket()}, PollStep) == TReady::Failed)
            return;
    }
}

}  // namespace

class THttpTestServer::TImpl {
public:
    TImpl() : FListener([this](TConnection& connection) { Serve(connection); }) {}

    void Serve(TConnection& connection)
    {
        std::string head;
        if (!connection.ReadHead(head))
            return;
        const std::optional<TRequest> request = ParseRequest(head);
        if (!request) {
            AnswerStatus(connection, false, 400);
            return;
        }
        const std::string path = request->Path();
        std::shared_ptr<const TFile> file;
        int number = 0;
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            FHeads[path].push_back(request->Head);
            number = static_cast<int>(FHeads[path].size());
            const auto found = FFiles.find(path);
            if (found != FFiles.end())
                file = found->second;
        }
        if (!file) {
            AnswerStatus(connection, request->HeadOnly(), 404);
            return;
        }
        const TAnswer answer{connection, *request, *file, FBytesSent, number};
        switch (file->Route.Kind) {
        case THttpRoute::Ranges: answer.Ranges(); break;
        case THttpRoute::WholeBody: answer.FullLength(file->Body.size()); break;
        case THttpRoute::Chunked: answer.Chunked(); break;
        case THttpRoute::Endless: answer.Endless(); break;
        case THttpRoute::Status: AnswerStatus(connection, request->HeadOnly(), file->Route.StatusCode); break;
        case THttpRoute::StallAfterHead: answer.Stall(); break;
        case THttpRoute::CloseHalfway: answer.FullLength(file->Body.size() / 2); break;
        case THttpRoute::Redirect: answer.Redirect(); break;
        }
    }

    mutable std::mutex FMutex;  // FFiles, FHeads
    std::map<std::string, std::shared_ptr<const TFile>> FFiles;
    std::map<std::string, std::vector<std::string>> FHeads;
    std::atomic<uint64_t> FBytesSent{0};
    TListener FListener;  // last: its threads use the members above
};

THttpTestServer::THttpTestServer() : FImpl(std::make_unique<TImpl>()) {}

THttpTestServer::~THttpTestServer()
{
    Stop();
}

uint16_t THttpTestServer::Port() const
{
    return FImpl->FListener.Port();
}

std::string THttpTestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
}

void THttpTestServer::AddFile(const std::string& path, std::vector<uint8_t> body, THttpRoute route)
{
    if (path.empty() || path.front() != '/')
        throw std::invalid_argument("A test server path begins with a slash");
    if (route.Kind == THttpRoute::Endless && (body.empty() || route.BytesPerSecond == 0))
        throw std::invalid_argument("An endless route needs a body and a pace");
    std::vector<uint8_t> changed;
    if (route.ChangedFromRequest > 0) {
        changed = body;
        changed.insert(changed.end(), 1000, 0x5A);
    }
    auto file = std::make_shared<const TFile>(TFile{std::move(body), std::move(route), std::move(changed)});
    const std::lock_guard<std::mutex> lock(FImpl->FMutex);
    FImpl->FFiles[path] = std::move(file);
}

void THttpTestServer::Stop()
{
    FImpl->FListener.Stop();
}

int THttpTestServer::Requests(const std::string& path) const
{
    return static_cast<int>(RequestHeads(path).size());
}

std::vector<std::string> THttpTestServer::RequestHeads(const std::string& path) const
{
    const std::lock_guard<std::mutex> lock(FImpl->FMutex);
    const auto found = FImpl->FHeads.find(path);
    return found == FImpl->FHeads.end() ? std::vector<std::string>() : found->second;
}

int THttpTestServer::OpenConnections() const
{
    return FImpl->FListener.OpenConnections();
}

uint64_t THttpTestServer::BytesSent() const
{
    return FImpl->FBytesSent.load();
}

class THttpTestProxy::TImpl {
public:
    TImpl() : FListener([this](TConnection& connection) { Serve(connection); }) {}

    void Serve(TConnection& client)
    {
        std::string head;
        if (!client.ReadHead(head))
            return;
        const std::optional<TRequest> request = ParseRequest(head);
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            FHeads.push_back(head.substr(0, head.size() - 2));
        }
        const std::optional<TTarget> target = request ? SplitAbsoluteTarget(request->Target) : std::nullopt;
        if (!target) {
            AnswerStatus(client, false, 400);
            return;
        }
        TSocket socket = ConnectTo(*target, client.StopFlag());
        if (!socket.Valid()) {
            AnswerStatus(client, request->HeadOnly(), 502);
            return;
        }
        TConnection server(std::move(socket), client.StopFlag());
        const std::string forwarded = request->Method + " " + target->Path + " " + request->Version + head.substr(head.find("\r\n"));
        if (server.Send(forwarded + client.TakePending()))
            Relay(client, server);
    }

    mutable std::mutex FMutex;  // FHeads
    std::vector<std::string> FHeads;
    TListener FListener;  // last: its threads use the members above
};

THttpTestProxy::THttpTestProxy() : FImpl(std::make_unique<TImpl>()) {}

THttpTestProxy::~THttpTestProxy()
{
    Stop();
}

uint16_t THttpTestProxy::Port() const
{
    return FImpl->FListener.Port();
}

void THttpTestProxy::Stop()
{
    FImpl->FListener.Stop();
}

int THttpTestProxy::Requests() const
{
    return static_cast<int>(RequestHeads().size());
}

std::vector<std::string> THttpTestProxy::RequestHeads() const
{
    const std::lock_guard<std::mutex> lock(FImpl->FMutex);
    return FImpl->FHeads;
}

int THttpTestProxy::OpenConnections() const
{
    return FImpl->FListener.OpenConnections();
}

class TTlsRefusingServer::TImpl {
public:
    TListener Listener{[](TConnection& connection) {
        char hello[4096];
        if (connection.Receive(hello, static_cast<int>(sizeof hello)) <= 0)
            return;
        // Alert record, TLS 1.2, two bytes: fatal (2), handshake_failure (40).
        static const char alert[] = {0x15, 0x03, 0x03, 0x00, 0x02, 0x02, 0x28};
        connection.Send(alert, sizeof alert);
    }};
};

TTlsRefusingServer::TTlsRefusingServer() : FImpl(std::make_unique<TImpl>()) {}
TTlsRefusingServer::~TTlsRefusingServer() = default;

uint16_t TTlsRefusingServer::Port() const
{
    return FImpl->Listener.Port();
}

}  // namespace pvltest
