#pragma once
// HTTP on 127.0.0.1 for the network source's tests: a server whose answers each test chooses
// per path, and a forwarding proxy. Both run on threads of their own over Winsock, one
// connection per request, and Stop() ends every connection, stalled or endless, at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pvltest {

// How a path answers.
struct THttpRoute {
    enum TKind {
        Ranges,          // 206 for "bytes=a-", "bytes=a-b" and "bytes=-n", 416 past the end, else 200
        WholeBody,       // 200 and the whole body whatever the Range, no Accept-Ranges
        Chunked,         // 200 in chunks of uneven sizes, no Content-Length, whatever the Range
        Endless,         // a radio station: the body repeated for ever at BytesPerSecond
        Status,          // StatusCode and a small HTML page
        StallAfterHead,  // the full Content-Length, StallAfterBytes of the body, then silence
        CloseHalfway,    // the full Content-Length, half the body, then the connection closes
        Redirect         // StatusCode (302 unless a 3xx is given) to Location
    } Kind = Ranges;
    std::string ContentType = "application/octet-stream";
    int StatusCode = 200;
    std::string Location = {};  // initialised, so routes can be written with designators
    bool IcyStatusLine = false;   // Endless: "ICY 200 OK" instead of "HTTP/1.0 200 OK"
    uint32_t BytesPerSecond = 0;  // the body's pace; 0 for as fast as the socket takes it
    size_t StallAfterBytes = 0;  // StallAfterHead; for Ranges, a range that reaches it stalls there
    size_t BurstBytes = 0;  // sent at once before the pace takes over, as a radio station does on connect
    // Ranges: every answer stalls after this many of its bytes (0: none), as a server stuck on
    // every connection.
    size_t StallEachAnswerAfter = 0;
    // Ranges: every answer closes after this many of its bytes (0: none).
    size_t AnswerBytes = 0;
    // Ranges: from this request on (1 for the first; 0 never) the file is another, 1000 bytes
    // longer, with another ETag. Every answer carries its ETag and honours If-Range.
    int ChangedFromRequest = 0;
    uint32_t HeadByteEveryMs = 0;  // the head sent a byte at a time, one every so many ms
    bool Interim = false;          // "100 Continue" and "103 Early Hints" before the answer
    std::string IcyName = "Test Radio";  // Endless: the station's name, sent as it is
};

class THttpTestServer {
public:
    THttpTestServer();  // listening at a free port; throws when it cannot
    ~THttpTestServer();
    THttpTestServer(const THttpTestServer&) = delete;
    THttpTestServer& operator=(const THttpTestServer&) = delete;

    uint16_t Port() const;
    std::string Url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path
    // Answers requests for the path (the target without its query) as the route says; a path
    // added again answers the new way from its next request. Unknown paths get 404.
    void AddFile(const std::string& path, std::vector<uint8_t> body, THttpRoute route = {});
    // Closes every connection and joins every thread; the port then refuses.
    void Stop();

    int Requests(const std::string& path) const;
    // Each request's request line and headers as received, each line ending in CRLF.
    std::vector<std::string> RequestHeads(const std::string& path) const;
    // An answered connection counts until its client closes it, a second at most.
    int OpenConnections() const;
    // Bytes of the routes' bodies sent in all (not heads, chunk framing or status pages).
    uint64_t BytesSent() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Takes absolute-form requests ("GET http://127.0.0.1:1234/clip.mp4 HTTP/1.1"), sends them on
// in origin form with their headers as they were, and relays bytes both ways until either side
// closes. A request it cannot forward gets 400; a target that refuses, 502.
class THttpTestProxy {
public:
    THttpTestProxy();
    ~THttpTestProxy();
    THttpTestProxy(const THttpTestProxy&) = delete;
    THttpTestProxy& operator=(const THttpTestProxy&) = delete;

    uint16_t Port() const;
    void Stop();

    int Requests() const;
    // As the client sent them (absolute form), each line ending in CRLF.
    std::vector<std::string> RequestHeads() const;
    int OpenConnections() const;  // client connections

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// A server that refuses every secure handshake: it answers the first bytes a client sends with
// a fatal TLS alert (handshake failure) and closes.
class TTlsRefusingServer {
public:
    TTlsRefusingServer();
    ~TTlsRefusingServer();
    TTlsRefusingServer(const TTlsRefusingServer&) = delete;
    TTlsRefusingServer& operator=(const TTlsRefusingServer&) = delete;
    uint16_t Port() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

}  // namespace pvltest
