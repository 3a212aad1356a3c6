// Winsock comes before the platform header that DShow.h and WinHandles.h bring in.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winhttp.h>

#include "engine/NetConnection.h"

#include "framework/SysUtils.h"
#include "framework/WinHandles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace {

// Starts Winsock once per process: the function-local static runs the lambda on the first call
// only, and every later call returns that first outcome, so a failed start is never tried again.
bool StartWinsock()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// A poll, not a wait: the zero timeout answers at once whether the event is already set.
bool Signalled(HANDLE event)
{
    return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

// ---- Plain HTTP on a socket ----

// A host's address. A name is looked up on a thread of its own: the resolver cannot be
// interrupted, a cancel can.
TNetError Resolve(const std::string& host, uint16_t port, HANDLE cancel, int timeoutMs, sockaddr_storage& address, int& length)
{
    // A literal is taken as it is: the platform's resolver takes long even for one.
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        std::memcpy(&address, &v4, sizeof v4);
        length = static_cast<int>(sizeof v4);
        return TNetError::None;
    }
    if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        std::memcpy(&address, &v6, sizeof v6);
        length = static_cast<int>(sizeof v6);
        return TNetError::None;
    }
    // Shared by this function and the lookup thread. The thread holds its own shared_ptr, so a
    // return here on cancel or timeout leaves it writing into live memory; the object goes with
    // the last reference.
    struct TLookup {
        std::string Host;
        std::string Port;
        // Manual reset and created unsignalled, so once the thread sets it, it stays set.
        TKernelHandle Done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        int Result = -1;
        sockaddr_storage Address{};
        int Length = 0;
    };
    auto lookup = std::make_shared<TLookup>();
    lookup->Host = host;
    // getaddrinfo takes the port as text (8080 becomes "8080"), and the address it returns then
    // already carries the port.
    lookup->Port = std::to_string(port);
    if (!lookup->Done)
        return TNetError::NotResolved;
    try {
        // Starting a thread can throw; the catch below turns that into NotResolved.
        std::thread([lookup] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_protocol = IPPROTO_TCP;
            addrinfo* found = nullptr;
            lookup->Result = getaddrinfo(lookup->Host.c_str(), lookup->Port.c_str(), &hints, &found);
            // Only the first result is used, and only when it fits in sockaddr_storage. A success
            // with no entry, or with one too large, becomes the failure value -1, so the waiter
            // reports NotResolved.
            if (lookup->Result == 0 && found && found->ai_addrlen <= sizeof(lookup->Address)) {
                std::memcpy(&lookup->Address, found->ai_addr, found->ai_addrlen);
                lookup->Length = static_cast<int>(found->ai_addrlen);
            } else if (lookup->Result == 0) {
                lookup->Result = -1;
            }
            if (found)
                freeaddrinfo(found);
            // The event is set only after Result, Address and Length are written, so the waiter
            // reads finished values once it wakes.
            SetEvent(lookup->Done.Get());
        }).detach();
    } catch (...) {
        return TNetError::NotResolved;
    }
    // Done comes first: when both events are set, WaitForMultipleObjects reports the lower index,
    // so a lookup that finishes as the cancel arrives counts as done.
    HANDLE waits[] = {lookup->Done.Get(), cancel};
    // The connect timeout bounds the lookup. A timeout and a failed wait both end as TimedOut, and
    // the thread is left to finish alone.
    const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(timeoutMs));
    if (woken == WAIT_OBJECT_0 + 1)
        return TNetError::Cancelled;
    if (woken != WAIT_OBJECT_0)
        return TNetError::TimedOut;
    if (lookup->Result != 0)
        return TNetError::NotResolved;
    // The caller's address and length change only on success.
    address = lookup->Address;
    length = lookup->Length;
    return TNetError::None;
}

// Traits for TUniqueHandle over WinHTTP handles: null marks no handle, and WinHttpCloseHandle
// closes one.
struct WinHttpHandleTraits {
    static HINTERNET Invalid() { return nullptr; }
    static void Close(HINTERNET h) { WinHttpCloseHandle(h); }
};
using TWinHttpHandle = TUniqueHandle<HINTERNET, WinHttpHandleTraits>;

using TProxy = std::pair<std::string, int>;

// What the connections of one stream share; used on the download's thread only.
struct TConnectorState {
    TNetProxySettings Proxy;
    TNetTimeouts Timeouts;
    TNetProxyLookup Lookup;
    std::map<std::string, TProxy> Known;  // a server's proxy, looked up once (a seek connects again)
    std::map<std::string, std::pair<sockaddr_storage, int>> Resolved;  // "host:port", looked up once too
    // Key "" for a direct session, otherwise "proxyhost:port".
    std::map<std::string, std::shared_ptr<TWinHttpHandle>> Sessions;  // by proxy
};

// The proxy of an address. The lookup runs on a thread of its own: it cannot be interrupted,
// the wait for it can, and a lookup that takes longer than a connection may goes without one.
TNetError FindProxy(TConnectorState& state, const std::string& address, HANDLE cancel, TProxy& proxy)
{
    TNetAddress parts;
    const std::string server =
        ParseNetAddress(address, parts) ? parts.Scheme + "://" + LowerCase(parts.Host) + ":" + std::to_string(parts.Port) : address;
    if (const auto known = state.Known.find(server); known != state.Known.end()) {
        proxy = known->second;
        return TNetError::None;
    }
    // Owned jointly with the lookup thread, as in Resolve, so a wait given up early never frees
    // what the thread writes.
    struct TLookup {
        TKernelHandle Done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        TProxy Found;
    };
    auto lookup = std::make_shared<TLookup>();
    if (!lookup->Done)
        return TNetError::Refused;
    try {
        // The thread takes copies of the lookup function, the settings and the address, and never
        // touches the state, which only the download's thread uses.
        std::thread([lookup, find = state.Lookup, settings = state.Proxy, address] {
            // An exception from the lookup becomes "no proxy"; nothing may escape a detached
            // thread, since that would end the process.
            try {
                lookup->Found = find(settings, address);
            } catch (...) {
                lookup->Found = {};
            }
            SetEvent(lookup->Done.Get());
        }).detach();
    } catch (...) {
        return TNetError::Refused;
    }
    // Here the cancel is first, so it wins over a lookup that finishes at the same moment.
    HANDLE waits[] = {cancel, lookup->Done.Get()};
    const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(state.Timeouts.ConnectMs));
    if (woken == WAIT_OBJECT_0)
        return TNetError::Cancelled;
    // A timeout or a failed wait gives a direct connection without an error. Nothing is cached, so
    // the next connection to this server asks again.
    if (woken != WAIT_OBJECT_0 + 1) {
        proxy = {};
        return TNetError::None;
    }
    proxy = lookup->Found;
    // emplace keeps an entry that is already there, so the first answer stays.
    state.Known.emplace(server, proxy);
    return TNetError::None;
}

// Milliseconds left until a deadline, 0 once it passed.
int MsLeft(std::chrono::steady_clock::time_point deadline)
{
    // With the deadline 250 ms away this gives 250; once it has passed, the negative count is
    // clamped to 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Plain HTTP on a non-blocking socket. Open finds the proxy, connects to it or to the server,
// sends one GET and reads the head; Read then hands out the body by its framing (Content-Length,
// chunked, or until close). Every wait also watches the cancel event, so Cancel ends the one in
// progress.
class TSocketConnection final : public INetConnection {
public:
    // FTimeouts is read from FState in the initialiser list; this works only because FState is
    // declared before FTimeouts.
    TSocketConnection(std::string address, std::shared_ptr<TConnectorState> state)
        : FAddress(std::move(address)), FState(std::move(state)), FTimeouts(FState->Timeouts)
    {
    }
    ~TSocketConnection() override
    {
        if (FSocket != INVALID_SOCKET)
            closesocket(FSocket);
    }

    TNetError Open(const TNetRequest& request, THttpHead& head) override
    {
        // A null handle here means an event could not be made in the member initialisers.
        if (!FCancel || !FSocketEvent || !StartWinsock())
            return TNetError::Refused;
        TNetAddress parts;
        if (!ParseNetAddress(FAddress, parts))
            return TNetError::BadAnswer;
        TNetError error = FindProxy(*FState, FAddress, FCancel.Get(), FProxy);
        if (error != TNetError::None)
            return error;
        const bool viaProxy = !FProxy.first.empty();
        // Via a proxy, the TCP connection goes to the proxy, and the GET then names the server.
        error = Connect(parts, viaProxy);
        // A proxy that cannot be reached is no fault of the address's server.
        if (viaProxy && (error == TNetError::Refused || error == TNetError::NotResolved || error == TNetError::TimedOut))
            return TNetError::ProxyRefused;
        if (error != TNetError::None)
            return error;
        // The request is built from the parsed address, the byte range Offset..Last, IfRange, and
        // whether it goes through the proxy.
        error = SendAll(HttpGetRequest(parts, request.Offset, viaProxy, request.Last, request.IfRange));
        if (error != TNetError::None)
            return error;
        return ReadHead(head);
    }

    TNetError Connect(const TNetAddress& parts, bool viaProxy)
    {
        const std::string host = viaProxy ? FProxy.first : parts.Host;
        const uint16_t port = viaProxy ? static_cast<uint16_t>(FProxy.second) : parts.Port;
        // Cache key, such as "example.org:80". A seek connects again, and the cached address
        // spares it a second lookup; failures are not cached.
        const std::string key = LowerCase(host) + ":" + std::to_string(port);
        sockaddr_storage address{};
        int length = 0;
        TNetError error = TNetError::None;
        if (const auto known = FState->Resolved.find(key); known != FState->Resolved.end()) {
            address = known->second.first;
            length = known->second.second;
        } else {
            error = Resolve(host, port, FCancel.Get(), FTimeouts.ConnectMs, address, length);
            if (error == TNetError::None)
                FState->Resolved.emplace(key, std::make_pair(address, length));
        }
        if (error != TNetError::None)
            return error;
        // The socket's family follows the resolved address, so IPv4 and IPv6 servers both work.
        FSocket = socket(address.ss_family, SOCK_STREAM, IPPROTO_TCP);
        // A large receive buffer: a fast stream then wakes the download less often.
        const int receiveBuffer = 1 << 20;
        // A failure to enlarge the buffer is ignored, since the connection works without it.
        if (FSocket != INVALID_SOCKET)
            setsockopt(FSocket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer), sizeof receiveBuffer);
        // WSAEventSelect also makes the socket non-blocking and ties its events to FSocketEvent.
        // That is why connect below may answer WSAEWOULDBLOCK and the loop waits for FD_CONNECT.
        if (FSocket == INVALID_SOCKET ||
            WSAEventSelect(FSocket, FSocketEvent.Get(), FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) == SOCKET_ERROR)
            return TNetError::Refused;
        if (connect(FSocket, reinterpret_cast<const sockaddr*>(&address), length) == SOCKET_ERROR &&
            WSAGetLastError() != WSAEWOULDBLOCK)
            return TNetError::Refused;
        // Wait returns None on any event, but only a successful FD_CONNECT sets FConnected. Each
        // pass waits up to ConnectMs afresh.
        while (!FConnected) {
            error = Wait(FTimeouts.ConnectMs);
            if (error != TNetError::None)
                return error;
        }
        return TNetError::None;
    }

    // A return of None with got 0 marks the end of the body: the Content-Length is used up, the
    // chunk decoder is done, or the server closed an until-close body.
    TNetError Read(uint8_t* buffer, size_t size, size_t& got) override
    {
        got = 0;
        if (Signalled(FCancel.Get()))
            return TNetError::Cancelled;
        switch (FBody) {
        case TBody::Length: {
            if (FRemaining == 0)
                return TNetError::None;
            // The read is capped at what the length still allows. With 100 bytes left and size
            // 4096, only 100 are asked for, so nothing past Content-Length is ever read.
            const TNetError error = Raw(buffer, static_cast<size_t>(std::min<int64_t>(FRemaining, static_cast<int64_t>(size))), got);
            FRemaining -= static_cast<int64_t>(got);
            return error;
        }
        case TBody::UntilClose:
            return Raw(buffer, size, got);
        case TBody::Chunked:
            // Refills FDecoded only when every decoded byte has been handed out; one raw read can
            // decode to nothing (a chunk header alone), so the loop goes on until there are bytes
            // or the last chunk is seen.
            while (FDecodedAt == FDecoded.size()) {
                FDecoded.clear();
                FDecodedAt = 0;
                if (FChunks.Done())
                    return TNetError::None;
                uint8_t raw[16384];
                size_t in = 0;
                const TNetError error = Raw(raw, sizeof raw, in);
                if (error != TNetError::None)
                    return error;
                // Raw returns None with zero bytes only when the peer has closed.
                if (in == 0)
                    return TNetError::Closed;  // closed before the last chunk
                FChunks.Feed(raw, in, FDecoded);
                if (FChunks.Failed())
                    return TNetError::BadAnswer;
            }
            // Decoded bytes left over from this call go to the next one without touching the
            // socket.
            got = std::min(size, FDecoded.size() - FDecodedAt);
            std::memcpy(buffer, FDecoded.data() + FDecodedAt, got);
            FDecodedAt += got;
            return TNetError::None;
        }
        return TNetError::None;
    }

    // The event is manual reset and stays set, so every later wait and read of this connection
    // returns Cancelled.
    void Cancel() override { SetEvent(FCancel.Get()); }

private:
    enum class TBody { Length, Chunked, UntilClose };

    // Waits for the socket's next event or the cancel; records what the events say.
    TNetError Wait(int timeoutMs)
    {
        // The cancel is first, so it wins over a socket event that comes at the same time.
        HANDLE waits[] = {FCancel.Get(), FSocketEvent.Get()};
        const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(timeoutMs));
        if (woken == WAIT_OBJECT_0)
            return TNetError::Cancelled;
        if (woken != WAIT_OBJECT_0 + 1)
            return TNetError::TimedOut;
        // WSAEnumNetworkEvents also resets FSocketEvent, so the next Wait sleeps until a new event
        // comes.
        WSANETWORKEVENTS events{};
        if (WSAEnumNetworkEvents(FSocket, FSocketEvent.Get(), &events) == SOCKET_ERROR)
            return TNetError::Closed;
        // Only FD_CONNECT is examined. Read, write and close events just wake the caller, which
        // retries send or recv; after FD_CLOSE, recv returns 0.
        if (events.lNetworkEvents & FD_CONNECT) {
            if (events.iErrorCode[FD_CONNECT_BIT] == WSAETIMEDOUT)
                return TNetError::TimedOut;
            // WSAETIMEDOUT maps to TimedOut; any other connect error, such as a refusal, maps to
            // Refused.
            if (events.iErrorCode[FD_CONNECT_BIT] != 0)
                return TNetError::Refused;
            FConnected = true;
        }
        return TNetError::None;
    }

    TNetError SendAll(const std::string& data)
    {
        // A partial send moves on by the bytes taken. WSAEWOULDBLOCK waits up to IdleMs for an
        // event before trying again, and any other error ends as Closed.
        for (size_t sent = 0; sent < data.size();) {
            const int n = send(FSocket, data.data() + sent, static_cast<int>(data.size() - sent), 0);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (WSAGetLastError() != WSAEWOULDBLOCK)
                return TNetError::Closed;
            const TNetError error = Wait(FTimeouts.IdleMs);
            if (error != TNetError::None)
                return error;
        }
        return TNetError::None;
    }

    // Bytes as they come from the socket, those read past the head first; `got` 0 once closed.
    TNetError Raw(uint8_t* buffer, size_t size, size_t& got) { return Raw(buffer, size, got, FTimeouts.IdleMs); }
    // Bytes that came with the head are served first, without the socket, even if there are fewer
    // than size; only then is recv used.
    TNetError Raw(uint8_t* buffer, size_t size, size_t& got, int timeoutMs)
    {
        got = 0;
        if (FPendingAt < FPending.size()) {
            got = std::min(size, FPending.size() - FPendingAt);
            std::memcpy(buffer, FPending.data() + FPendingAt, got);
            FPendingAt += got;
            return TNetError::None;
        }
        for (;;) {
            if (Signalled(FCancel.Get()))
                return TNetError::Cancelled;
            // Each recv asks for at most 1 MiB, which keeps the length within int. A return of 0
            // means the peer closed and is passed on as got 0.
            const int n = recv(FSocket, reinterpret_cast<char*>(buffer), static_cast<int>(std::min<size_t>(size, 1 << 20)), 0);
            if (n >= 0) {
                got = static_cast<size_t>(n);
                return TNetError::None;
            }
            if (WSAGetLastError() != WSAEWOULDBLOCK)
                return TNetError::Closed;
            const TNetError error = Wait(timeoutMs);
            if (error != TNetError::None)
                return error;
        }
    }

    // The whole head within the idle time: a byte now and then does not keep an open going.
    TNetError ReadHead(THttpHead& head)
    {
        // One deadline for the whole head: with IdleMs 10000 and 9000 ms already spent on earlier
        // pieces, the last read may wait only 1000.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FTimeouts.IdleMs);
        THttpHeadReader reader;
        bool any = false;
        for (;;) {
            uint8_t piece[4096];
            size_t got = 0;
            const int left = MsLeft(deadline);
            if (left == 0)
                return TNetError::TimedOut;
            const TNetError error = Raw(piece, sizeof piece, got, left);
            if (error != TNetError::None)
                return error;
            // A close before any byte is Closed; a close partway through the head is BadAnswer.
            if (got == 0)
                return any ? TNetError::BadAnswer : TNetError::Closed;
            any = true;
            const THttpHeadReader::TState state = reader.Feed(piece, got);
            if (state == THttpHeadReader::TState::Bad)
                return TNetError::BadAnswer;
            if (state == THttpHeadReader::TState::More)
                continue;
            head = reader.Head();
            // Bytes past the end of the head are the body's start; Raw hands them out before
            // reading the socket again.
            FPending.assign(reader.Rest().begin(), reader.Rest().end());
            FPendingAt = 0;
            // Chunked wins over a Content-Length. A head with neither gives a body that runs until
            // the server closes.
            if (head.Chunked) {
                FBody = TBody::Chunked;
            } else if (head.ContentLength >= 0) {
                FBody = TBody::Length;
                FRemaining = head.ContentLength;
            } else {
                FBody = TBody::UntilClose;
            }
            return TNetError::None;
        }
    }

    const std::string FAddress;
    const std::shared_ptr<TConnectorState> FState;
    const TNetTimeouts FTimeouts;
    TProxy FProxy;
    // Manual-reset cancel event, unsignalled at first; Cancel sets it.
    TKernelHandle FCancel{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    TKernelHandle FSocketEvent{WSACreateEvent()};
    SOCKET FSocket = INVALID_SOCKET;
    bool FConnected = false;
    // Body bytes that arrived with the head; FPendingAt is how many of them Raw has handed out.
    std::vector<uint8_t> FPending;
    size_t FPendingAt = 0;
    TBody FBody = TBody::UntilClose;
    // Bytes still owed by a Content-Length body.
    int64_t FRemaining = 0;
    THttpChunkDecoder FChunks;
    // Decoded chunk data not yet handed out begins at FDecodedAt.
    std::vector<uint8_t> FDecoded;
    size_t FDecodedAt = 0;
};

// ---- HTTPS over the platform's client ----

std::atomic<int> LiveStates{0};

// What the client's callbacks report, kept apart from the connection: a callback of an operation
// that was left when the connection was cancelled may still come after the connection has gone.
// The request handle holds a reference until it closes (its last callback).
struct TWinHttpState {
    // The count of live states, which LiveWinHttpStates reports.
    TWinHttpState() { ++LiveStates; }
    ~TWinHttpState() { --LiveStates; }
    TWinHttpState(const TWinHttpState&) = delete;
    TWinHttpState& operator=(const TWinHttpState&) = delete;
    // Auto reset, so each completion wakes one Await. Status, Error and Count are atomic because
    // the client's callback thread writes them while the download's thread reads them.
    TKernelHandle Done{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    std::atomic<DWORD> Status{0};
    std::atomic<DWORD> Error{0};
    std::atomic<DWORD> Count{0};
};
using TWinHttpAnchor = std::shared_ptr<TWinHttpState>;

// The context is a heap-held shared_ptr that the request handle owns. HANDLE_CLOSING deletes it,
// dropping that reference. Other listed statuses record their result and set Done; unlisted ones
// return without waking anyone.
void CALLBACK WinHttpCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length)
{
    auto* anchor = reinterpret_cast<TWinHttpAnchor*>(context);
    // A callback that comes before the context is set carries 0 and is ignored.
    if (!anchor)
        return;
    if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
        delete anchor;
        return;
    }
    TWinHttpState& state = **anchor;
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        // DATA_AVAILABLE points info at the number of bytes ready; READ_COMPLETE gives the number
        // read in length.
        state.Count = info ? *static_cast<DWORD*>(info) : 0;
        break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        state.Count = length;
        break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        state.Error = info ? static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError : ERROR_WINHTTP_INTERNAL_ERROR;
        break;
    default:
        return;
    }
    // Status is written after Count and Error and before the event, so a woken Await sees all
    // three.
    state.Status = status;
    SetEvent(state.Done.Get());
}

// Maps WinHTTP errors onto the stream's kinds: all certificate and channel errors become Tls, and
// any code not listed becomes Refused.
TNetError WinHttpError(DWORD error)
{
    switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return TNetError::NotResolved;
    case ERROR_WINHTTP_CANNOT_CONNECT: return TNetError::Refused;
    case ERROR_WINHTTP_TIMEOUT: return TNetError::TimedOut;
    case ERROR_WINHTTP_CONNECTION_ERROR: return TNetError::Closed;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_REDIRECT_FAILED: return TNetError::BadAnswer;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE: return TNetError::Tls;
    default: return TNetError::Refused;
    }
}

// The stream's session for a proxy (none: ""), made at its first connection.
std::shared_ptr<TWinHttpHandle> WinHttpSession(TConnectorState& state, const TProxy& proxy)
{
    const std::string key = proxy.first.empty() ? std::string() : proxy.first + ":" + std::to_string(proxy.second);
    // operator[] inserts an empty pointer on first use. A live session is reused; one whose open
    // failed is opened again on the next call.
    std::shared_ptr<TWinHttpHandle>& session = state.Sessions[key];
    if (session && *session)
        return session;
    const std::wstring name = AnsiToWide(key);
    // An asynchronous session, which the callbacks of TWinHttpConnection need; with a key, it
    // names the proxy as "host:port".
    session = std::make_shared<TWinHttpHandle>(WinHttpOpen(L"Parvolux/1.0", key.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                                                           key.empty() ? WINHTTP_NO_PROXY_NAME : name.c_str(), WINHTTP_NO_PROXY_BYPASS,
                                                           WINHTTP_FLAG_ASYNC));
    if (*session)
        WinHttpSetTimeouts(session->Get(), state.Timeouts.ConnectMs, state.Timeouts.ConnectMs, state.Timeouts.IdleMs, state.Timeouts.IdleMs);
    return session;
}

// HTTPS through WinHTTP in asynchronous mode. Open builds the connection and request handles,
// sends a GET with a Range header and turns the raw headers into a THttpHead; Read queries what is
// available and then reads it. Each operation is begun, then Await sleeps on the state's event or
// the cancel. The state outlives the connection through the anchor the request owns.
class TWinHttpConnection final : public INetConnection {
public:
    TWinHttpConnection(std::string address, std::shared_ptr<TConnectorState> state)
        : FAddress(std::move(address)), FShared(std::move(state)), FTimeouts(FShared->Timeouts)
    {
    }
    // Closing the request first brings its HANDLE_CLOSING callback, which deletes the anchor;
    // FState may still live a while through it.
    ~TWinHttpConnection() override
    {
        // The request's last callback lets go of its reference to the state.
        FRequest.Reset();
        FConnect.Reset();
    }

    TNetError Open(const TNetRequest& request, THttpHead& head) override
    {
        TNetAddress parts;
        // A missing event or an address that does not parse is reported as BadAnswer.
        if (!FCancel || !FState->Done || !ParseNetAddress(FAddress, parts))
            return TNetError::BadAnswer;
        TNetError error = FindProxy(*FShared, FAddress, FCancel.Get(), FProxy);
        if (error != TNetError::None)
            return error;
        FSession = WinHttpSession(*FShared, FProxy);
        if (!*FSession)
            return TNetError::Refused;
        // The port comes from ParseNetAddress, so an https address without one connects to 443.
        FConnect.Reset(WinHttpConnect(FSession->Get(), AnsiToWide(parts.Host).c_str(), parts.Port, 0));
        if (!FConnect)
            return TNetError::Refused;
        FRequest.Reset(WinHttpOpenRequest(FConnect.Get(), L"GET", AnsiToWide(parts.Target).c_str(), nullptr, WINHTTP_NO_REFERER,
                                          WINHTTP_DEFAULT_ACCEPT_TYPES, parts.Secure() ? WINHTTP_FLAG_SECURE : 0));
        if (!FRequest)
            return TNetError::Refused;
        // Redirects are followed by the stream, as for plain HTTP.
        DWORD feature = WINHTTP_DISABLE_REDIRECTS;
        WinHttpSetOption(FRequest.Get(), WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature);
        // The callback is installed while the context is still 0; any callback before the next
        // step is ignored.
        if (WinHttpSetStatusCallback(FRequest.Get(), WinHttpCallback, WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES, 0) ==
            WINHTTP_INVALID_STATUS_CALLBACK)
            return TNetError::Refused;
        // A heap copy of the shared_ptr, passed as the context. If setting it fails, the
        // unique_ptr frees it; after release, the HANDLE_CLOSING callback does.
        auto anchor = std::make_unique<TWinHttpAnchor>(FState);
        DWORD_PTR context = reinterpret_cast<DWORD_PTR>(anchor.get());
        if (!WinHttpSetOption(FRequest.Get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context))
            return TNetError::Refused;
        anchor.release();  // the request's now, until it closes
        // Offset 1000 and Last 1999 give "bytes=1000-1999"; a Last below Offset leaves the range
        // open, as "bytes=1000-". A Range header is sent even from offset 0.
        std::wstring headers = L"Range: bytes=" + std::to_wstring(request.Offset) + L"-" +
                               (request.Last >= request.Offset ? std::to_wstring(request.Last) : std::wstring());
        if (!request.IfRange.empty())
            headers += L"\r\nIf-Range: " + AnsiToWide(PrintableText(request.IfRange));
        // The header length -1 tells WinHTTP the text is null-terminated. Sending covers lookup,
        // connection, handshake and send, so it gets ConnectMs plus IdleMs.
        error = Await(WinHttpSendRequest(FRequest.Get(), headers.c_str(), static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0, 0, context),
                      FTimeouts.ConnectMs + FTimeouts.IdleMs);
        // A handshake that fails is reported as a handle in a wrong state by some clients: past
        // the name and the connection, a secure request that cannot be sent failed its security.
        if (parts.Secure() && (error == TNetError::Closed || (error == TNetError::Refused && FLastError != ERROR_WINHTTP_CANNOT_CONNECT)))
            error = TNetError::Tls;
        // This runs after the Tls mapping, so a secure request through a proxy keeps Refused only
        // when the last error was CANNOT_CONNECT; that Refused then becomes ProxyRefused.
        if (!FProxy.first.empty() && (error == TNetError::Refused || error == TNetError::NotResolved))
            error = TNetError::ProxyRefused;
        // The response is awaited only after the request was sent.
        if (error == TNetError::None)
            error = Await(WinHttpReceiveResponse(FRequest.Get(), nullptr), FTimeouts.IdleMs);
        if (error != TNetError::None)
            return error;
        // The first query only learns the size in bytes: it fails for want of a buffer and fills
        // size. One more wide character leaves room for the terminator.
        DWORD size = 0;
        WinHttpQueryHeaders(FRequest.Get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                            WINHTTP_NO_HEADER_INDEX);
        std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
        if (!WinHttpQueryHeaders(FRequest.Get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &size,
                                 WINHTTP_NO_HEADER_INDEX))
            return TNetError::BadAnswer;
        // After the second query, size counts the bytes without the terminator, so the text is cut
        // to size/2 characters.
        raw.resize(size / sizeof(wchar_t));
        std::string text = WideToAnsi(raw);
        // Ensures the text ends in the blank line that closes a head, appending one more line
        // break when the client's text lacks it.
        if (text.find("\r\n\r\n") == std::string::npos)
            text += "\r\n";
        if (!ParseHttpHead(text, head))
            return TNetError::BadAnswer;
        // WinHTTP removes the chunk framing, so the bytes Read returns are already plain body.
        head.Chunked = false;  // the client takes the chunks apart itself
        return TNetError::None;
    }

    // Two operations: ask how much is ready, then read at most that much and no more than size.
    // Zero ready with no error is the end of the body.
    TNetError Read(uint8_t* buffer, size_t size, size_t& got) override
    {
        got = 0;
        TNetError error = Await(WinHttpQueryDataAvailable(FRequest.Get(), nullptr), FTimeouts.IdleMs);
        if (error != TNetError::None)
            return error;
        // Set by the DATA_AVAILABLE callback before it signalled.
        const DWORD available = FState->Count;
        if (available == 0)
            return TNetError::None;
        error = Await(WinHttpReadData(FRequest.Get(), buffer, static_cast<DWORD>(std::min<size_t>(size, available)), nullptr),
                      FTimeouts.IdleMs);
        if (error == TNetError::None)
            got = FState->Count;
        return error;
    }

    void Cancel() override { SetEvent(FCancel.Get()); }

private:
    // Waits for the operation just begun to report, or for the cancel.
    TNetError Await(BOOL begun, int timeoutMs)
    {
        // The call failed at once, and no callback will come; the error comes from GetLastError.
        if (!begun) {
            FLastError = GetLastError();
            return WinHttpError(FLastError);
        }
        // The cancel is first, so it wins a tie. On a cancel or a timeout, the operation is left
        // running, and its callback lands on the state, which lives on through the anchor.
        HANDLE waits[] = {FCancel.Get(), FState->Done.Get()};
        const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(timeoutMs));
        if (woken == WAIT_OBJECT_0)
            return TNetError::Cancelled;
        if (woken != WAIT_OBJECT_0 + 1)
            return TNetError::TimedOut;
        // Only REQUEST_ERROR is an error; any other completion that set Done means success.
        if (FState->Status == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR) {
            FLastError = FState->Error;
            return WinHttpError(FLastError);
        }
        return TNetError::None;
    }

    const std::string FAddress;
    const std::shared_ptr<TConnectorState> FShared;
    const TNetTimeouts FTimeouts;
    TProxy FProxy;
    TKernelHandle FCancel{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Shared with the callbacks through the anchor the request owns.
    const TWinHttpAnchor FState = std::make_shared<TWinHttpState>();
    // The last WinHTTP error, so Open can tell a failed connection from a failed handshake.
    DWORD FLastError = 0;
    // Held by both the connector state and every connection, so it closes only after the last of
    // them.
    std::shared_ptr<TWinHttpHandle> FSession;  // the stream's: it outlives every request
    TWinHttpHandle FConnect;
    TWinHttpHandle FRequest;
};

// ---- The spill file ----

class TTempFileSpill final : public INetSpill {
public:
    // Takes ownership of the open file handle, and the TFileHandle closes it.
    explicit TTempFileSpill(HANDLE file) : FFile(file) {}
    bool Append(const uint8_t* data, size_t size) override
    {
        // Seeks to the end on every append, because ReadAt moves the same file pointer.
        LARGE_INTEGER end{};
        if (!SetFilePointerEx(FFile.Get(), LARGE_INTEGER{}, &end, FILE_END))
            return false;
        DWORD written = 0;
        // A short write counts as a failure.
        return WriteFile(FFile.Get(), data, static_cast<DWORD>(size), &written, nullptr) && written == size;
    }
    bool ReadAt(uint64_t offset, uint8_t* out, size_t size) override
    {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD read = 0;
        // A short read, such as one past the end of what was appended, counts as a failure.
        return SetFilePointerEx(FFile.Get(), at, nullptr, FILE_BEGIN) &&
               ReadFile(FFile.Get(), out, static_cast<DWORD>(size), &read, nullptr) && read == size;
    }

private:
    TFileHandle FFile;
};

// ---- Proxies ----

// Calls `visit` with each entry of a list separated by ';' or spaces until it answers true.
bool AnyEntry(const std::string& list, const std::function<bool(const std::string&)>& visit)
{
    // Every piece between separators is visited, empty ones included: "a; b" gives "a", "" and
    // "b", a trailing ';' gives a final "", and an empty list gives one "".
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = list.find_first_of("; ", start);
        if (visit(list.substr(start, end == std::string::npos ? std::string::npos : end - start)))
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// "host:port", "http://host:port" or "http=host:port;https=host:port": the one for the scheme.
std::pair<std::string, int> ParseProxyList(const std::string& list, const std::string& scheme)
{
    // An unlabelled entry is taken only while nothing is chosen; an entry labelled with the scheme
    // replaces whatever was chosen. The visitor never stops the walk, so the last matching label
    // wins: "http=p1:8080;https=p2:443" with "https" gives "p2:443".
    std::string chosen;
    AnyEntry(list, [&](const std::string& entry) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos && chosen.empty() && !entry.empty())
            chosen = entry;
        else if (equals != std::string::npos && LowerCase(entry.substr(0, equals)) == scheme)
            chosen = entry.substr(equals + 1);
        return false;
    });
    if (const size_t scheme_end = chosen.find("://"); scheme_end != std::string::npos)
        chosen.erase(0, scheme_end + 3);
    if (!chosen.empty() && chosen.back() == '/')
        chosen.pop_back();
    if (chosen.empty())
        return {};
    // The last colon splits the port: "p2:443" gives ("p2", 443). No colon, a non-number (atoi
    // gives 0), or a port outside 1..65535 gives 80.
    const size_t colon = chosen.rfind(':');
    int port = 80;
    if (colon != std::string::npos) {
        port = std::atoi(chosen.c_str() + colon + 1);
        chosen.erase(colon);
    }
    return {chosen, port > 0 && port < 65536 ? port : 80};
}

// The bypass list's "<local>" (names without a dot) and host patterns with "*".
bool Bypassed(const std::string& bypass, const std::string& host)
{
    const std::string name = LowerCase(host);
    return AnyEntry(bypass, [&](const std::string& text) {
        const std::string entry = LowerCase(text);
        if (entry == "<local>" && (name.find('.') == std::string::npos || name == "127.0.0.1"))
            return true;
        if (!entry.empty() && entry[0] == '*' && name.size() >= entry.size() - 1 &&
            name.compare(name.size() - (entry.size() - 1), entry.size() - 1, entry, 1) == 0)
            return true;
        return entry == name;
    });
}

// Order of trial: the user's automatic setting (a configuration script or detection), then the
// user's manual list unless the host is bypassed, then the machine's WinHTTP default. An address
// that does not parse, or a case where nothing names a proxy, gives a direct connection.
std::pair<std::string, int> AutomaticProxy(const std::string& address)
{
    TNetAddress parts;
    if (!ParseNetAddress(address, parts))
        return {};
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
    std::pair<std::string, int> proxy;
    if (WinHttpGetIEProxyConfigForCurrentUser(&user)) {
        const std::string list = user.lpszProxy ? WideToAnsi(user.lpszProxy) : std::string();
        const std::string bypass = user.lpszProxyBypass ? WideToAnsi(user.lpszProxyBypass) : std::string();
        if (user.fAutoDetect || user.lpszAutoConfigUrl) {
            // A synchronous session (flags 0) made only for WinHttpGetProxyForUrl and closed at
            // the end of this block.
            TWinHttpHandle session(WinHttpOpen(L"Parvolux/1.0", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
            WINHTTP_AUTOPROXY_OPTIONS options{};
            // When a script address is set, it is used, and detection is not tried.
            options.dwFlags = user.lpszAutoConfigUrl ? WINHTTP_AUTOPROXY_CONFIG_URL : WINHTTP_AUTOPROXY_AUTO_DETECT;
            options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
            options.lpszAutoConfigUrl = user.lpszAutoConfigUrl;
            options.fAutoLogonIfChallenged = TRUE;
            WINHTTP_PROXY_INFO info{};
            if (session && WinHttpGetProxyForUrl(session.Get(), AnsiToWide(address).c_str(), &options, &info)) {
                // Only a named-proxy answer is used; a direct answer leaves the pair empty, so the
                // manual list is tried next.
                if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && info.lpszProxy)
                    proxy = ParseProxyList(WideToAnsi(info.lpszProxy), parts.Scheme);
                // WinHTTP hands these strings to the caller, who frees them with GlobalFree.
                if (info.lpszProxy)
                    GlobalFree(info.lpszProxy);
                if (info.lpszProxyBypass)
                    GlobalFree(info.lpszProxyBypass);
            }
        }
        // The manual list is used only when the automatic step named nothing and the bypass list
        // does not cover the host.
        if (proxy.first.empty() && !list.empty() && !Bypassed(bypass, parts.Host))
            proxy = ParseProxyList(list, parts.Scheme);
        for (LPWSTR text : {user.lpszAutoConfigUrl, user.lpszProxy, user.lpszProxyBypass})
            if (text)
                GlobalFree(text);
    }
    // The machine-wide default, used when the user's settings gave no proxy.
    if (proxy.first.empty()) {
        WINHTTP_PROXY_INFO info{};
        if (WinHttpGetDefaultProxyConfiguration(&info)) {
            const std::string bypass = info.lpszProxyBypass ? WideToAnsi(info.lpszProxyBypass) : std::string();
            if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && info.lpszProxy && !Bypassed(bypass, parts.Host))
                proxy = ParseProxyList(WideToAnsi(info.lpszProxy), parts.Scheme);
            if (info.lpszProxy)
                GlobalFree(info.lpszProxy);
            if (info.lpszProxyBypass)
                GlobalFree(info.lpszProxyBypass);
        }
    }
    return proxy;
}

}  // namespace

// Mode 2 uses the configured name, with port 80 when none is positive, and an empty name means
// direct; mode 1 asks the system; any other mode connects directly.
std::pair<std::string, int> ProxyForAddress(const TNetProxySettings& settings, const std::string& address)
{
    if (settings.Mode == 2)
        return settings.Name.empty() ? std::pair<std::string, int>{} : std::pair<std::string, int>{settings.Name, settings.Port > 0 ? settings.Port : 80};
    if (settings.Mode == 1)
        return AutomaticProxy(address);
    return {};
}

// One state per connector, shared by every connection it makes, so proxies, addresses and sessions
// are looked up once per stream. https addresses go to WinHTTP, all others to the socket. A null
// lookup falls back to ProxyForAddress.
TNetConnector MakeNetConnector(const TNetProxySettings& proxy, const TNetTimeouts& timeouts, TNetProxyLookup lookup)
{
    auto state = std::make_shared<TConnectorState>();
    state->Proxy = proxy;
    state->Timeouts = timeouts;
    state->Lookup = lookup ? std::move(lookup) : TNetProxyLookup(ProxyForAddress);
    return [state](const std::string& address) -> std::unique_ptr<INetConnection> {
        if (AddressScheme(address) == "https")
            return std::make_unique<TWinHttpConnection>(address, state);
        return std::make_unique<TSocketConnection>(address, state);
    };
}

TNetConnector MakeNetConnector(const TNetProxySettings& proxy)
{
    // Uses the default TNetTimeouts.
    return MakeNetConnector(proxy, TNetTimeouts{});
}

// Reaches zero only once every request has delivered its closing callback and every connection is
// gone.
int LiveWinHttpStates()
{
    return LiveStates.load();
}

std::unique_ptr<INetSpill> MakeTempFileSpill()
{
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t name[MAX_PATH + 1] = {};
    // GetTempFileNameW with 0 makes a unique name and creates the empty file.
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"pvl", 0, name))
        return nullptr;
    // Reopened with no sharing, marked temporary, and deleted when the handle closes, so the spill
    // file disappears with the TTempFileSpill.
    const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Removes the empty file that GetTempFileNameW made.
        DeleteFileW(name);
        return nullptr;
    }
    return std::make_unique<TTempFileSpill>(file);
}
