#pragma once
// The bytes of one network address as the program's own network source serves them, without a
// socket or a filter: the download that fills them on a thread of its own, the store that
// keeps them, and the reads of the splitter that wait for them.
//
// How the store keeps bytes follows the server's answer:
// - a server that takes ranges: blocks read anywhere, the least recently used dropped beyond the
//   memory bound; a read far from the download moves the download there;
// - a whole body (no ranges, or chunked): everything from the start, in memory up to the bound,
//   then in a spill file, so that reads behind the newest byte work;
// - an endless stream (a radio: an ICY answer, or audio of no length): the newest bytes only, the
//   download held back while the reader is a window behind.
#include "engine/HttpCore.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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
};

// One HTTP exchange at a time, on the download thread; Cancel from any thread.
class INetConnection {
public:
    virtual ~INetConnection() = default;
    // Sends the GET from `offset` on and reads the answer's head (any status).
    virtual TNetError Open(int64_t offset, THttpHead& head) = 0;
    // Up to `size` body bytes, chunks already taken apart; `got` 0 at the body's end. Waits at
    // most the idle time for a byte (TimedOut).
    virtual TNetError Read(uint8_t* buffer, size_t size, size_t& got) = 0;
    // A waiting Open or Read returns Cancelled at once, and so does every later call.
    virtual void Cancel() = 0;
};

// Makes the connection of an address (http or https); never null.
using TNetConnector = std::function<std::unique_ptr<INetConnection>(const std::string& address)>;

// Room for the bytes of a whole body beyond the memory bound (a temporary file).
class INetSpill {
public:
    virtual ~INetSpill() = default;
    virtual bool Append(const uint8_t* data, size_t size) = 0;
    virtual bool ReadAt(uint64_t offset, uint8_t* out, size_t size) = 0;
};
using TNetSpillMaker = std::function<std::unique_ptr<INetSpill>()>;  // null when none can be made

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
    size_t MemoryBound = 32u << 20;
    int64_t SpillBound = int64_t{4} << 30;  // a whole body's bytes beyond memory (a live stream's would fill the disk)
    size_t WindowBytes = 8u << 20;        // an endless stream's bytes kept
    size_t BlockSize = 64u << 10;         // a ranged store's unit
    int64_t SeekDistance = 512 << 10;     // a read this far past the download moves it
    int MaxRedirects = 5;
    int MaxRetries = 3;                   // reconnects of a ranged download that broke off
};

struct TNetFailure {
    TNetError Error = TNetError::None;
    int Status = 0;      // the HTTP status, for TNetError::Status
    std::string Reason;  // and its reason phrase
};

class TNetStream {
public:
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
    bool Buffering() const;
    int BufferingProgress() const;  // 0..100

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

private:
    enum class TMode { Unknown, Ranged, Whole, Endless };
    struct TBlock {
        std::vector<uint8_t> Data;
        size_t Filled = 0;
        uint64_t LastUse = 0;
    };

    // The download's steps.
    TNetError Connect(int64_t offset, std::unique_ptr<INetConnection>& connection, THttpHead& head);
    bool AdoptHead(const THttpHead& head, int64_t offset);
    TNetError Download(INetConnection& connection);
    bool Store(const uint8_t* data, size_t size);  // false when the bytes cannot be kept
    void StoreRanged(const uint8_t* data, size_t size);
    void EvictBlocks();
    void Fail(TNetError error, const THttpHead* head = nullptr);
    bool WaitForRoom(std::unique_lock<std::mutex>& lock);
    bool WaitForRestart();
    int64_t EndlessRoom() const;
    int64_t TakeRestart();

    // The store's answers, under FLock.
    bool HasBytes(int64_t offset, size_t size) const;
    bool CopyBytes(int64_t offset, size_t size, uint8_t* out);  // false when the spill cannot be read
    int64_t ContiguousFrom(int64_t offset) const;
    int64_t BlockStart(int64_t offset) const;
    bool Complete() const;  // takes FLock
    int64_t Reach() const;  // where the bytes in end, from the read's point of view
    int64_t BufferRoom() const;  // the most a buffer can hold ahead of its reader
    bool Ended() const;     // no more bytes will come without a restart
    void RequestRestart(int64_t offset);

    const std::string FAddress;
    TNetConnector FConnector;
    TNetSpillMaker FSpillMaker;
    INetStreamEvents* FEvents;
    const TNetStreamSettings FSettings;

    mutable std::mutex FLock;
    std::condition_variable FChanged;  // bytes, head, failure, flush, restart
    std::atomic<bool> FCancelled{false};
    INetConnection* FConnection = nullptr;  // the download's, for Cancel and restarts
    bool FFlushing = false;
    bool FReleased = false;
    TMode FMode = TMode::Unknown;
    bool FHeadKnown = false;
    THttpHead FHead;
    std::string FFinalAddress;
    TNetFailure FFailure;
    int64_t FLength = -1;
    bool FComplete = false;  // a whole body or an endless stream reached its end
    uint64_t FUseClock = 0;

    // Ranged store.
    std::map<int64_t, TBlock> FBlocks;  // by block index
    int64_t FDownloadAt = 0;            // where the download writes next
    int64_t FFurthest = 0;              // the furthest the download has come, for its retries
    int64_t FRestartAt = -1;            // where a read wants the download to go
    int64_t FNewestRead = 0;
    bool FDownloadIdle = false;         // the ranged download reached the end and waits
    bool FConnecting = false;           // a connection is being made

    // Whole body and endless stream: contiguous bytes from the start.
    std::vector<uint8_t> FHeadBytes;   // the first MemoryBound bytes of a whole body
    std::unique_ptr<INetSpill> FSpill; // the rest of it
    std::vector<uint8_t> FRing;        // an endless stream's window
    int64_t FTotalIn = 0;              // bytes in from the start
    int64_t FReadMark = 0;             // the endless stream's reader, for holding the download back

    // Buffering.
    int64_t FBufferBytes = 0;
    bool FActive = false;
    bool FArmed = false;
    bool FBuffering = false;
    int FBufferProgress = 0;
};

// The error's words for a page ("the server did not answer in time").
std::string NetErrorText(const TNetFailure& failure);

// Result codes of an address that fails (customer codes, so that no platform code means them):
// the kind of failure in bits 12-15, an HTTP status in the low twelve bits.
inline constexpr uint32_t NetResultBase = 0xA0500000u;
int32_t NetResultCode(const TNetFailure& failure);
// False for a code that is no address's failure.
bool NetFailureFromCode(int32_t code, TNetFailure& failure);
