#pragma once
// The bytes of one network address as the program's own network source serves them, without a
// socket or a filter: the download that fills them on a thread of its own, the store that
// keeps them (NetStores.h, chosen by the server's answer), and the reads of the splitter that
// wait for them.
//
// One place decides where the download goes and whether a connection is made again: the
// download. Reads only say which byte they wait for; a read far from the running connection
// has it moved there. The download keeps a bounded window ahead of the reader, and where the
// server takes ranges it asks for each byte once.
#include "engine/HttpCore.h"
#include "engine/NetStores.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <mutex>
#include <string>
#include <vector>
// Why a network read or open failed.
enum class TNetError {
    None,
    Cancelled,    // the stream was closed (Stop, Close, Exit)
    TimedOut,     // no answer, or no byte, for the idle time
    Refused,      // the connection was refused or could not be made
    NotResolved,  // the host name does not resolve
    Closed,       // the server closed the connection before the end
    Tls,          // the secure connection failed
    BadAnswer,    // no HTTP answer, a malformed one, or too many redirects
    Status,       // an HTTP status that is no success (THttpHead::Status)
    Storage,      // the bytes could not be kept (no spill file)
    Unsupported,  // a scheme that neither the platform nor the program's source opens
    SwitchedOff,  // "HTTP" is off in the settings
    Changed,      // the file on the server changed between two connections
    Downgraded,   // a secure address redirected to one that is not
    ProxyRefused, // the proxy refused the connection or could not be reached
};

// What a connection asks of the server.
struct TNetRequest {
    int64_t Offset = 0;
    int64_t Last = -1;    // the last byte wanted, -1 for all that follow
    std::string IfRange;  // the first answer's validator: a changed file then answers whole
};

// One HTTP exchange at a time, on the download thread; Cancel from any thread.
class INetConnection {
public:
    virtual ~INetConnection() = default;
    // Sends the GET and reads the answer's head (any final status).
    virtual TNetError Open(const TNetRequest& request, THttpHead& head) = 0;
    // Up to `size` body bytes, chunks already taken apart; `got` 0 at the body's end. Waits at
    // most the idle time for a byte (TimedOut).
    virtual TNetError Read(uint8_t* buffer, size_t size, size_t& got) = 0;
    // A waiting Open or Read returns Cancelled at once, and so does every later call.
    virtual void Cancel() = 0;
};

// Makes the connection of an address (http or https); never null.
using TNetConnector = std::function<std::unique_ptr<INetConnection>(const std::string& address)>;

// What the stream tells the graph (on the download thread or a reader's).
class INetStreamEvents {
public:
    virtual ~INetStreamEvents() = default;
    virtual void Connecting() = 0;
    virtual void Connected() = 0;
    virtual void Receiving(int percent) = 0;        // while the start of the stream comes in
    virtual void BufferingChanged(bool buffering) = 0;
    virtual void WaitingForData() = 0;              // playback caught up with the download
    virtual void Lost(TNetError error) = 0;         // the stream failed while it was open
};

struct TNetStreamSettings {
    size_t MemoryBound = 16u << 20;       // a ranged store's pieces, a whole body's bytes before the spill
    int64_t SpillBound = int64_t{4} << 30;  // a whole body's bytes beyond memory (a live stream's would fill the disk)
    size_t WindowBytes = 8u << 20;        // an endless stream's bytes kept
    size_t BlockSize = 64u << 10;         // a ranged store's piece
    size_t ReadAhead = 4u << 20;          // how far a ranged download runs ahead of its reader
    int64_t SeekDistance = 512 << 10;     // a read this far past the download moves it
    int MaxRedirects = 5;
    int MaxRetries = 3;                   // connections in a row that break off without a byte
};

struct TNetFailure {
    TNetError Error = TNetError::None;
    int Status = 0;      // the HTTP status, for TNetError::Status
    std::string Reason;  // and its reason phrase
};

class TNetStream {
public:
    // `events` may be null, and can be changed (SetEvents) while the stream runs.
    TNetStream(std::string address, TNetConnector connector, TNetSpillMaker spill, INetStreamEvents* events,
               TNetStreamSettings settings = {});
    ~TNetStream();
    TNetStream(const TNetStream&) = delete;
    TNetStream& operator=(const TNetStream&) = delete;

    // The download thread's body: returns when the stream failed, was cancelled, or (for a
    // whole body) is complete. Throws nothing.
    void Run();
    // Ends the download and every wait at once; later reads fail as cancelled.
    void Cancel();
    // Where the events go from now on.
    void SetEvents(INetStreamEvents* events);
    // The same, only when they go to `from` now (an older reader's going does
    // not unhook a newer one); an event being told meanwhile is over when this returns.
    void ReplaceEvents(INetStreamEvents* from, INetStreamEvents* to);

    // Waits until the answer's head is in and `bytes` bytes from the start (fewer when the
    // stream is shorter); false when the stream failed or was cancelled first.
    bool WaitForStart(size_t bytes);

    enum class TRead { Ok, End, Failed, Cancelled, Flushed };
    // Reads `size` bytes at `offset`, waiting for them; End when the stream ends first (`got`
    // says how many there were), Failed when they will never come.
    TRead Read(int64_t offset, size_t size, uint8_t* out, size_t& got);
    // While flushing, waiting reads return Flushed at once.
    void BeginFlush();
    void EndFlush();
    // While released, a read that would wait returns Flushed instead (the graph stops, and its
    // splitter's stop waits for its reads); bytes that are in are still read.
    void SetReadsReleased(bool released);

    // Buffering: once armed, the next read waits until `bytes` more bytes than it asks for are
    // in (or the end). Armed when the graph starts, and again when a read ran dry while it runs.
    void SetBufferBytes(int64_t bytes);
    void SetActive(bool active);
    void ArmBuffering();
    // Before playback starts: waits until the buffer's bytes are in ahead of the reader (or the
    // stream ended), telling the buffering as it fills; false when it failed or was cancelled.
    bool FillBuffer();
    bool Buffering() const;
    int BufferingProgress() const;  // 0..100
    // What was in ahead of the reader when the last FillBuffer returned (0 before one did).
    int64_t FilledAhead() const;

    // -1 while unknown (before the head, and for a body of no length until its end).
    int64_t Length() const;
    // Bytes in from the start, without a gap (the whole length for a ranged store's reach).
    int64_t Downloaded() const;
    bool HeadKnown() const;
    bool Ranged() const;
    bool Endless() const;
    THttpHead Head() const;
    TNetFailure Failure() const;
    // The address the bytes came from, after redirects.
    std::string FinalAddress() const;
    // The bytes at the start (at most `size`), for a type check; fewer while they are coming.
    std::vector<uint8_t> FirstBytes(size_t size);
    // Connections made so far, redirects and reconnections included.
    int Connections() const;
    // Bytes the store holds in memory.
    size_t MemoryUsed() const;

private:
    enum class TMode { Unknown, Ranged, Whole, Endless };

    // The download's steps.
    TNetError Connect(const TNetRequest& request, std::unique_ptr<INetConnection>& connection, THttpHead& head);
    TNetError AdoptHead(const THttpHead& head);
    TNetError CheckRangeAnswer(const THttpHead& head, const TNetRequest& request) const;
    void RunOnce(INetConnection& connection);
    void RunRanged(TNetError error, int64_t at);
    TNetError Transfer(INetConnection& connection, int64_t& at, int64_t last);
    bool NextRequest(TNetRequest& request);  // false once cancelled
    void Fail(TNetError error, const THttpHead* head = nullptr);
    void Publish(INetConnection* connection);

    // Under FLock.
    int64_t WaitedFor() const;  // the byte the download works for
    int64_t ReadAheadWindow() const;
    int64_t RequestEnd(int64_t from) const;
    bool HasRoom(int64_t at) const;         // the download may go on at `at`
    int64_t EndlessRoom(int64_t at) const;
    bool ShouldLeave(int64_t at, int64_t last) const;  // the running connection has done its part
    bool Ended() const;  // no more bytes will come
    int64_t BufferRoom() const;  // the most a buffer can hold ahead of its reader
    void WantBytes(int64_t offset);  // a read waits there: the download may have to move
    template <class Tell>
    void TellEvents(std::unique_lock<std::mutex>& lock, Tell tell);

    const std::string FAddress;
    TNetConnector FConnector;
    TNetSpillMaker FSpillMaker;
    const TNetStreamSettings FSettings;

    std::mutex FEventsLock;  // taken while an event is told, and to change the receiver
    INetStreamEvents* FEvents;

    mutable std::mutex FLock;
    std::condition_variable FChanged;  // bytes, head, failure, flush, reader moved, restart
    std::atomic<bool> FCancelled{false};
    INetConnection* FConnection = nullptr;  // the download's, for Cancel and moves
    bool FFlushing = false;
    bool FReleased = false;
    TMode FMode = TMode::Unknown;
    std::unique_ptr<INetStore> FStore;
    TRangedStore* FRanged = nullptr;  // FStore, when ranged
    bool FHeadKnown = false;
    THttpHead FHead;
    std::string FValidator;
    std::string FFinalAddress;
    TNetFailure FFailure;
    int64_t FLength = -1;
    int64_t FTotalIn = 0;     // whole and endless: bytes in from the start
    bool FComplete = false;   // a whole body or an endless stream reached its end
    int FConnections = 0;

    // Where reads are, for the download.
    int64_t FNewestRead = 0;   // the reader's place
    int64_t FFurthestRead = 0;  // the furthest any read came
    std::multiset<int64_t> FWaiting;  // where reads wait (a splitter reads on several threads)
    int64_t FDownloadAt = -1;  // where the running connection writes next; -1 when none runs
    int64_t FMoveTo = -1;      // a read far from the connection wants it here

    // Buffering.
    int64_t FBufferBytes = 0;
    bool FActive = false;
    bool FArmed = false;
    bool FFilled = false;  // FillBuffer filled it, for the start that follows
    int64_t FFilledAhead = 0;
    bool FBuffering = false;
    int FBufferProgress = 0;
};

// The error's words for a page ("the server did not answer in time").
std::string NetErrorText(const TNetFailure& failure);

// Result codes of an address that fails (customer codes, so that no platform code means them):
// the kind of failure in bits 12-15, an HTTP status in the low twelve bits.
inline constexpr uint32_t NetResultBase = 0xA0500000u;
// The last kind, 15, is no failure's: the engine's own code of an address that gave a play list.
static_assert(static_cast<uint32_t>(TNetError::ProxyRefused) < 0xFu, "a failure's kind would take the play list's code");
int32_t NetResultCode(const TNetFailure& failure);
// False for a code that is no address's failure.
bool NetFailureFromCode(int32_t code, TNetFailure& failure);
