/*
 * Runs one address's download on a thread of its own (Run) and serves reads of it from other
 * threads, with FLock guarding the shared state and FChanged waking both sides. Run connects and
 * follows redirects, and AdoptHead picks a mode and store from the first answer. A 206 with a
 * total gives ranged, ICY or audio without a length gives endless, and any other answer gives
 * whole. Transfer writes into the store and is held back when the reader is a window behind. Read
 * copies out what is kept, records in FWaiting where it waits so NextRequest fetches there, and
 * handles buffering. Events go out through TellEvents, which drops FLock first.
 */
#include "engine/NetStreamCore.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace {

// The download's read buffer size, also counted in the read-ahead window and the buffer room.
constexpr size_t ReadPiece = 256u << 10;
// A read that has waited this long counts as playback that ran dry.
constexpr auto DryAfter = std::chrono::milliseconds(300);

bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The usual words of a status, for a code that arrives without its own.
std::string StandardReason(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 410: return "Gone";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return {};
    }
}

bool AudioType(const std::string& contentType)
{
    return contentType.rfind("audio/", 0) == 0;
}

// What an If-Range can carry of the first answer: a strong entity tag, else its date.
std::string Validator(const THttpHead& head)
{
    const std::string tag = head.Header("ETag");
    if (!tag.empty() && tag.rfind("W/", 0) != 0)
        return tag;
    return head.Header("Last-Modified");
}

// Failures a new connection cannot mend.
bool Final(TNetError error)
{
    // RunRanged gives these up at once rather than reconnecting.
    return error == TNetError::Changed || error == TNetError::Storage || error == TNetError::Downgraded ||
           error == TNetError::Cancelled;
}

}  // namespace

TNetStream::TNetStream(std::string address, TNetConnector connector, TNetSpillMaker spill, INetStreamEvents* events,
                       TNetStreamSettings settings)
    : FAddress(std::move(address)), FConnector(std::move(connector)), FSpillMaker(std::move(spill)), FSettings(settings),
      FEvents(events), FFinalAddress(FAddress)
{
}

TNetStream::~TNetStream() = default;

void TNetStream::SetEvents(INetStreamEvents* events)
{
    const std::lock_guard<std::mutex> lock(FEventsLock);
    FEvents = events;
}

void TNetStream::ReplaceEvents(INetStreamEvents* from, INetStreamEvents* to)
{
    const std::lock_guard<std::mutex> lock(FEventsLock);
    // Swaps only when the current handler is `from`, so a handler set meanwhile by someone else is
    // kept.
    if (FEvents == from)
        FEvents = to;
}

template <class Tell>
void TNetStream::TellEvents(std::unique_lock<std::mutex>& lock, Tell tell)
{
    // FLock is dropped before FEventsLock is taken, so a handler may call the getters that take
    // FLock. It always returns with the lock held, even when it came in unlocked, and the state
    // may have changed, which is why callers loop again.
    if (lock.owns_lock())
        lock.unlock();
    {
        const std::lock_guard<std::mutex> events(FEventsLock);
        if (FEvents)
            tell(*FEvents);
    }
    lock.lock();
}

// ---- The download ----

void TNetStream::Run()
{
    try {
        std::unique_lock<std::mutex> lock(FLock, std::defer_lock);
        TellEvents(lock, [](INetStreamEvents& e) { e.Connecting(); });
        lock.unlock();
        // Even the first answer tells whether the server takes ranges: it asks for a window.
        TNetRequest first;
        // Example: ReadAhead 4 MiB gives a first request for bytes 0..4194303, a window whose
        // answer also shows whether ranges are taken.
        first.Last = static_cast<int64_t>(std::max(FSettings.ReadAhead, FSettings.BlockSize)) - 1;
        std::unique_ptr<INetConnection> connection;
        THttpHead head;
        TNetError error = Connect(first, connection, head);
        if (error == TNetError::None)
            error = AdoptHead(head);
        if (error != TNetError::None) {
            // FConnection is cleared before Fail and before the connection is destroyed on return,
            // so Cancel never reaches a destroyed connection.
            Publish(nullptr);
            Fail(error, &head);
            return;
        }
        lock.lock();
        const TMode mode = FMode;
        const bool complete = FComplete;
        lock.unlock();
        // An empty body is complete with its head; what the answer carries is a page.
        if (complete) {
            Publish(nullptr);
            return;
        }
        if (mode != TMode::Ranged) {
            RunOnce(*connection);
            Publish(nullptr);
            return;
        }
        int64_t at = 0;
        // at starts at 0 and Transfer moves it on; RunRanged goes on from wherever the first
        // window stopped.
        error = Transfer(*connection, at, first.Last);
        Publish(nullptr);
        connection.reset();
        RunRanged(error, at);
    } catch (...) {
        // Any exception (an allocation, say) becomes a Storage failure.
        try {
            Publish(nullptr);
            Fail(TNetError::Storage);
        } catch (...) {
            // Nothing leaves the download's thread.
        }
    }
}

// FConnection is a plain pointer that Cancel and WantBytes use under FLock. FDownloadAt of -1
// tells WantBytes that nothing is running to be moved, and FConnections counts every connection,
// redirect hops included.
void TNetStream::Publish(INetConnection* connection)
{
    const std::lock_guard<std::mutex> lock(FLock);
    FConnection = connection;
    FDownloadAt = -1;
    if (connection)
        ++FConnections;
}

void TNetStream::RunOnce(INetConnection& connection)
{
    // Whole and endless bodies come over this one connection only; there is no reconnection.
    int64_t at = 0;
    const TNetError error = Transfer(connection, at, -1);
    // A cancelled stream is neither failed nor completed.
    if (FCancelled)
        return;
    if (error != TNetError::None) {
        Fail(error);
        return;
    }
    const std::lock_guard<std::mutex> lock(FLock);
    // A body of no length (a list in chunks, a radio that ended) has one once it ended.
    FComplete = true;
    if (FLength < 0)
        FLength = FTotalIn;
    FChanged.notify_all();
}

// The one reconnection policy. A connection that was moved, or that ended its range, is made
// again where the reads need bytes; one that broke off is made again from there too (the first
// byte missing), and given up after a few in a row that brought nothing. A server that stalls
// (no byte for the idle time) gets one more connection, bytes or not: the second stall in a
// row fails the stream.
void TNetStream::RunRanged(TNetError error, int64_t at)
{
    TNetRequest request;
    int failures = 0;
    int stalls = 0;
    for (;;) {
        if (FCancelled)
            return;
        if (error == TNetError::None) {
            stalls = 0;
        } else {
            // A connection that moved at past its request's start resets the count to 1; one that
            // brought nothing adds to it. Example: with MaxRetries 3, the fourth empty failure in
            // a row fails the stream.
            failures = at > request.Offset ? 1 : failures + 1;
            // Only timeouts in a row count as stalls; any other error resets the count.
            stalls = error == TNetError::TimedOut ? stalls + 1 : 0;
            if (Final(error) || stalls > 1 || failures > FSettings.MaxRetries) {
                Fail(error);
                return;
            }
        }
        if (at > request.Offset && error == TNetError::None)
            failures = 0;
        if (!NextRequest(request))
            return;
        std::unique_ptr<INetConnection> connection;
        THttpHead head;
        error = Connect(request, connection, head);
        // While ranged, a 416 means the asked offset is now past the file's end.
        if (error == TNetError::Status && head.Status == 416)
            error = TNetError::Changed;  // the file became shorter
        if (error == TNetError::None)
            error = CheckRangeAnswer(head, request);
        // Transfer moves on from the requested offset, and a failure before any byte leaves at
        // equal to Offset, so the next pass counts it as no progress.
        at = request.Offset;
        // A non-2xx status is final and is not retried.
        if (error == TNetError::Status) {
            Publish(nullptr);
            Fail(error, &head);
            return;
        }
        if (error == TNetError::None)
            error = Transfer(*connection, at, request.Last);
        Publish(nullptr);
        connection.reset();
    }
}

TNetError TNetStream::CheckRangeAnswer(const THttpHead& head, const TNetRequest& request) const
{
    if (head.Status != 206)
        return request.IfRange.empty() ? TNetError::BadAnswer : TNetError::Changed;
    if (head.RangeStart != request.Offset)
        return TNetError::BadAnswer;
    const std::lock_guard<std::mutex> lock(FLock);
    // A different total means the file changed size since the first answer.
    return head.RangeTotal != FLength ? TNetError::Changed : TNetError::None;
}

bool TNetStream::NextRequest(TNetRequest& request)
{
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        if (FCancelled)
            return false;
        const bool waited = FMoveTo >= 0 || !FWaiting.empty();
        // The place to fetch is a pending move, else the lowest waiting read, else the newest
        // read.
        const int64_t from = FMoveTo >= 0 ? FMoveTo : WaitedFor();
        const int64_t gap = FRanged->ContiguousFrom(from);
        // Fetches when a read is waiting or the gap lies within a window of the newest read.
        // Otherwise it sleeps, and once everything up to FLength is kept it sleeps until a gap
        // appears by eviction or the stream is cancelled.
        if (gap < FLength && (waited || gap < FNewestRead + ReadAheadWindow())) {
            FMoveTo = -1;
            request.Offset = gap;
            request.Last = RequestEnd(gap);
            request.IfRange = FValidator;
            return true;
        }
        FMoveTo = -1;
        FChanged.wait(lock);
    }
}

// The last byte a connection from `from` asks for: up to the next byte kept, and one window at
// most, so that a move leaves little sent and unread; -1 for the rest of the file.
int64_t TNetStream::RequestEnd(int64_t from) const
{
    const int64_t next = FRanged ? FRanged->NextKept(from) : -1;
    // Example: FLength 1000, from 100, next kept 400, window 200: last is min(399, 299) = 299.
    // From 900 with nothing kept after it, last 999 reaches the end, so -1 is returned.
    int64_t last = next >= 0 && next < FLength ? next - 1 : FLength - 1;
    last = std::min(last, from + ReadAheadWindow() - 1);
    return FLength >= 0 && last >= FLength - 1 ? -1 : last;
}

int64_t TNetStream::ReadAheadWindow() const
{
    // Example: ReadAhead 4 MiB and a buffer of 8 MiB give wanted 8.5 MiB. With MemoryBound 32 MiB
    // and blocks of 64 KiB, most is 31.75 MiB, so the window is 8.5 MiB. The window never falls
    // below one block.
    const int64_t wanted = std::max(static_cast<int64_t>(FSettings.ReadAhead), FBufferBytes + static_cast<int64_t>(2 * ReadPiece));
    const int64_t most = static_cast<int64_t>(FSettings.MemoryBound) - 4 * static_cast<int64_t>(FSettings.BlockSize);
    return std::max<int64_t>(std::min(wanted, most), static_cast<int64_t>(FSettings.BlockSize));
}

bool TNetStream::HasRoom(int64_t at) const
{
    if (FMode == TMode::Ranged)
        return at < FNewestRead + ReadAheadWindow();
    // An endless download goes on only when at least min(ReadPiece, a quarter of the window) can
    // be written without overwriting unread bytes.
    if (FMode == TMode::Endless)
        return EndlessRoom(at) >= static_cast<int64_t>(std::min(ReadPiece, FSettings.WindowBytes / 4));
    return true;
}

// What the window can take before it would overwrite bytes its reader has not passed.
int64_t TNetStream::EndlessRoom(int64_t at) const
{
    // Example: window 1 MiB, reader at 100 KiB and download at 600 KiB: 500 KiB are unread, so the
    // room is 524 KiB.
    return static_cast<int64_t>(FSettings.WindowBytes) - (at - std::min(FNewestRead, at));
}

bool TNetStream::ShouldLeave(int64_t at, int64_t last) const
{
    if (FMode != TMode::Ranged)
        return false;
    // A ranged connection is left when a move is asked for, at reaches the end or passes its last
    // byte, or it runs into bytes another connection already kept.
    return FMoveTo >= 0 || at >= FLength || (last >= 0 && at > last) || FRanged->ContiguousFrom(at) > at;
}

// at is both input and output, so the caller learns how far the connection came even when it
// fails.
TNetError TNetStream::Transfer(INetConnection& connection, int64_t& at, int64_t last)
{
    std::vector<uint8_t> buffer(ReadPiece);
    for (;;) {
        size_t want = buffer.size();
        {
            std::unique_lock<std::mutex> lock(FLock);
            // Published for WantBytes, which decides from it whether to move the download.
            FDownloadAt = at;
            // Held back while the reader is a window behind.
            FChanged.wait(lock, [&] { return FCancelled || ShouldLeave(at, last) || HasRoom(at); });
            if (FCancelled)
                return TNetError::Cancelled;
            if (ShouldLeave(at, last))
                return TNetError::None;
            // Caps the read so a ranged connection never reads past its range or the file, and an
            // endless one never reads more than the ring can take.
            if (FMode == TMode::Ranged)
                want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(want), (last >= 0 ? last + 1 : FLength) - at));
            else if (FMode == TMode::Endless)
                want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(want), EndlessRoom(at)));
        }
        size_t got = 0;
        // Reads without FLock, so Read, Cancel and WantBytes can run while the connection blocks.
        const TNetError error = connection.Read(buffer.data(), want, got);
        std::unique_lock<std::mutex> lock(FLock);
        if (error != TNetError::None)
            // A connection cancelled to move the download is no failure.
            return error == TNetError::Cancelled && !FCancelled && FMoveTo >= 0 ? TNetError::None : error;
        if (got == 0) {
            if (FMode == TMode::Ranged)
                return at < (last >= 0 ? last + 1 : FLength) ? TNetError::Closed : TNetError::None;
            if (FMode == TMode::Whole && FLength >= 0 && FTotalIn < FLength)
                return TNetError::Closed;
            return TNetError::None;
        }
        if (!FStore->Put(at, buffer.data(), got))
            return TNetError::Storage;
        at += static_cast<int64_t>(got);
        // For whole and endless bodies, FTotalIn is the count of body bytes taken in so far.
        if (FMode != TMode::Ranged)
            FTotalIn = at;
        // A reader that could not read what was kept has failed the stream.
        if (FFailure.Error != TNetError::None)
            return FFailure.Error;
        FChanged.notify_all();
    }
}

TNetError TNetStream::Connect(const TNetRequest& request, std::unique_ptr<INetConnection>& connection, THttpHead& head)
{
    std::string address;
    {
        const std::lock_guard<std::mutex> lock(FLock);
        address = FFinalAddress;
    }
    for (int redirects = 0;; ++redirects) {
        // Republished around each hop so that Cancel always reaches the connection of the current
        // hop.
        Publish(nullptr);
        connection = FConnector(address);
        Publish(connection.get());
        // Checked after publishing: a Cancel that came before missed this connection, and any
        // later one reaches it.
        if (FCancelled)
            return TNetError::Cancelled;
        const TNetError error = connection->Open(request, head);
        if (error != TNetError::None)
            return error;
        if (IsRedirect(head.Status) && !head.Location.empty()) {
            if (redirects >= FSettings.MaxRedirects)
                return TNetError::BadAnswer;
            const std::string next = ResolveAddress(address, head.Location);
            // Only http and https: never a file of this machine or a share.
            if (!IsHttpAddress(next))
                return TNetError::BadAnswer;
            // An https address redirected to anything else fails the stream.
            if (AddressScheme(address) == "https" && AddressScheme(next) != "https")
                return TNetError::Downgraded;
            address = next;
            continue;
        }
        // A range past the end of an empty body.
        if (head.Status == 416 && request.Offset == 0)
            head.ContentLength = 0;
        else if (head.Status < 200 || head.Status >= 300)
            return TNetError::Status;
        const std::lock_guard<std::mutex> lock(FLock);
        // Later ranged connections go straight to the address the redirects ended at.
        FFinalAddress = address;
        return TNetError::None;
    }
}

TNetError TNetStream::AdoptHead(const THttpHead& head)
{
    // A first answer that starts elsewhere than 0 is not the asked window.
    if (head.Status == 206 && head.RangeStart != 0)
        return TNetError::BadAnswer;
    std::unique_lock<std::mutex> lock(FLock);
    FHead = head;
    FValidator = Validator(head);
    // A 416 to the first window means the body is empty.
    if (head.Status == 416) {
        FMode = TMode::Whole;
        FLength = 0;
        FComplete = true;
        FStore = std::make_unique<TWholeStore>(0, 0, nullptr);
    } else if (head.Status == 206 && head.RangeTotal >= 0) {
        FMode = TMode::Ranged;
        FLength = head.RangeTotal;
        auto ranged = std::make_unique<TRangedStore>(FSettings.BlockSize, FSettings.MemoryBound);
        // FRanged points into FStore and is set only in ranged mode, for the ranged-only NextKept.
        FRanged = ranged.get();
        FStore = std::move(ranged);
    } else if (head.Icy || (head.ContentLength < 0 && AudioType(head.ContentType))) {
        FMode = TMode::Endless;
        FStore = std::make_unique<TEndlessStore>(FSettings.WindowBytes);
    } else {
        FMode = TMode::Whole;
        // A 206 without a total is kept as a whole body of unknown length.
        FLength = head.Status == 206 ? -1 : head.ContentLength;
        FStore = std::make_unique<TWholeStore>(FSettings.MemoryBound, FSettings.SpillBound, FSpillMaker);
    }
    FHeadKnown = true;
    FChanged.notify_all();
    TellEvents(lock, [](INetStreamEvents& e) { e.Connected(); });
    return TNetError::None;
}

void TNetStream::Fail(TNetError error, const THttpHead* head)
{
    std::unique_lock<std::mutex> lock(FLock);
    // The first failure wins; later ones are ignored.
    if (FFailure.Error != TNetError::None)
        return;
    FFailure = {error, 0, {}};
    if (error == TNetError::Status && head)
        FFailure = {error, head->Status, head->Reason};
    // Lost goes out only once the head is known and the stream is not cancelled. Earlier failures
    // reach WaitForStart and Read through FFailure.
    const bool report = FHeadKnown && !FCancelled;
    FChanged.notify_all();
    if (report)
        TellEvents(lock, [error](INetStreamEvents& e) { e.Lost(error); });
}

void TNetStream::Cancel()
{
    const std::lock_guard<std::mutex> lock(FLock);
    FCancelled = true;
    // Cancelling the running connection makes its blocked Read return, so the download thread sees
    // FCancelled at once.
    if (FConnection)
        FConnection->Cancel();
    FChanged.notify_all();
}

// A read waits at `missing`: a running connection far from there is moved (the download takes
// the place up at its next look); one that will soon come there is waited for.
void TNetStream::WantBytes(int64_t missing)
{
    // Called with FLock held, from Read and FillBuffer. Example: SeekDistance 1 MiB and download
    // at 10 MiB: missing 10.5 MiB is waited for, while missing 20 MiB moves the download.
    FChanged.notify_all();
    if (FMode != TMode::Ranged || FDownloadAt < 0 || FMoveTo == missing)
        return;
    if (missing >= FDownloadAt && missing <= FDownloadAt + FSettings.SeekDistance)
        return;
    FMoveTo = missing;
    if (FConnection)
        FConnection->Cancel();
}

// ---- Reading ----

int64_t TNetStream::WaitedFor() const
{
    return FWaiting.empty() ? FNewestRead : *FWaiting.begin();
}

bool TNetStream::Ended() const
{
    // A ranged stream ends only by failing; whole and endless ones also end when complete.
    return FFailure.Error != TNetError::None || (FMode != TMode::Ranged && FComplete);
}

int64_t TNetStream::BufferRoom() const
{
    // No more than the download goes ahead of its reader, else the buffer would never fill.
    const int64_t ahead = FMode == TMode::Ranged    ? ReadAheadWindow()
                          : FMode == TMode::Endless ? static_cast<int64_t>(FSettings.WindowBytes)
                                                    : std::numeric_limits<int64_t>::max() / 4;
    // Example: a ranged window of 8.5 MiB with 64 KiB blocks leaves 8.5 MiB minus 2 × 256 KiB = 8
    // MiB.
    return std::max<int64_t>(0, ahead - 2 * static_cast<int64_t>(std::max(FSettings.BlockSize, ReadPiece)));
}

bool TNetStream::WaitForStart(size_t bytes)
{
    std::unique_lock<std::mutex> lock(FLock);
    int reported = -1;
    for (;;) {
        if (FCancelled)
            return false;
        if (FHeadKnown) {
            // Bytes that came before a failure are there all the same.
            const int64_t wanted = FLength >= 0 ? std::min<int64_t>(static_cast<int64_t>(bytes), FLength) : static_cast<int64_t>(bytes);
            const int64_t in = FMode == TMode::Ranged ? FStore->ContiguousFrom(0) : FTotalIn;
            if (in >= wanted)
                return true;
            if (FFailure.Error != TNetError::None)
                return false;
            if (Ended())
                return true;
            const int percent = wanted > 0 ? static_cast<int>(in * 100 / wanted) : 100;
            // Receiving goes out each time the percentage enters another tens band; the loop then
            // rechecks because TellEvents dropped the lock.
            if (percent / 10 != reported / 10) {
                reported = percent;
                TellEvents(lock, [percent](INetStreamEvents& e) { e.Receiving(percent); });
                continue;
            }
        } else if (FFailure.Error != TNetError::None) {
            return false;
        }
        FChanged.wait(lock);
    }
}

TNetStream::TRead TNetStream::Read(int64_t offset, size_t size, uint8_t* out, size_t& got)
{
    got = 0;
    std::unique_lock<std::mutex> lock(FLock);
    if (offset < 0)
        return TRead::Failed;
    // Bytes are copied out as they come, so a read of any size needs no room in the store.
    size_t done = 0;
    // Where this read waits, for the download; under FLock.
    auto waiting = FWaiting.end();
    // Moves this read's single entry in FWaiting to `at`; -1 removes it.
    const auto waitAt = [&](int64_t at) {
        if (waiting != FWaiting.end() && *waiting == at)
            return;
        if (waiting != FWaiting.end())
            FWaiting.erase(waiting);
        waiting = at >= 0 ? FWaiting.insert(at) : FWaiting.end();
    };
    const auto finish = [&](TRead result) {
        waitAt(-1);
        // Partial bytes count only for Ok and End; any other result reports none.
        got = result == TRead::Ok || result == TRead::End ? done : 0;
        return result;
    };
    bool dry = false;
    // The dry deadline is fixed when the read begins, not reset on each wake.
    const auto dryAt = std::chrono::steady_clock::now() + DryAfter;
    for (;;) {
        const int64_t at = offset + static_cast<int64_t>(done);
        if (FCancelled)
            return finish(TRead::Cancelled);
        if (FFlushing)
            return finish(TRead::Flushed);
        if (!FHeadKnown) {
            if (FFailure.Error != TNetError::None)
                return finish(TRead::Failed);
            if (FReleased)
                return finish(TRead::Flushed);
            FChanged.wait(lock);
            continue;
        }
        // A stream without end has no last bytes: a reader looking for them (a tag at the end)
        // finds the end at once rather than waiting for ever.
        if (FMode == TMode::Endless && at > FTotalIn + static_cast<int64_t>(FSettings.WindowBytes))
            return finish(TRead::End);
        if (FLength >= 0 && at >= FLength)
            return finish(TRead::End);
        const int64_t end = FLength >= 0 ? std::min(offset + static_cast<int64_t>(size), FLength) : offset + static_cast<int64_t>(size);
        FFurthestRead = std::max(FFurthestRead, at);
        if (FNewestRead != at) {
            FNewestRead = at;
            FChanged.notify_all();  // a download held back may go on
        }
        // Protects the pieces from the reader on, for the rest of this read or a window, whichever
        // is longer.
        FStore->Reading(at, std::max(end - at, ReadAheadWindow()));

        if (FArmed) {
            const int64_t buffer = std::min(FBufferBytes, BufferRoom());
            // While armed, a read waits until the bytes from here reach end plus the buffer
            // (capped by BufferRoom and the length), or until the stream ended.
            const int64_t target = FLength >= 0 ? std::min(end + buffer, FLength) : end + buffer;
            const int64_t reach = FStore->ContiguousFrom(at);
            if (reach >= target || Ended()) {
                FArmed = false;
                if (FBuffering) {
                    FBuffering = false;
                    FBufferProgress = 100;
                    TellEvents(lock, [](INetStreamEvents& e) { e.BufferingChanged(false); });
                    continue;
                }
            } else {
                // Progress stays in 0..99 until the target is reached.
                FBufferProgress = static_cast<int>(std::clamp<int64_t>((reach - at) * 100 / std::max<int64_t>(target - at, 1), 0, 99));
                if (!FBuffering) {
                    FBuffering = true;
                    TellEvents(lock, [](INetStreamEvents& e) { e.BufferingChanged(true); });
                    continue;
                }
            }
        }

        const int64_t kept = FStore->ContiguousFrom(at);
        if (!FArmed && kept > at) {
            const size_t take = static_cast<size_t>(std::min(kept, end) - at);
            if (!FStore->Copy(at, take, out + done)) {
                waitAt(-1);
                // The lock is dropped because Fail takes FLock itself.
                lock.unlock();
                Fail(TNetError::Storage);
                return TRead::Failed;
            }
            done += take;
            if (offset + static_cast<int64_t>(done) >= end)
                return finish(done == size ? TRead::Ok : TRead::End);
            continue;
        }
        if (at < FStore->KeptFrom())
            return finish(TRead::Failed);  // gone from the window
        if (Ended()) {
            if (FFailure.Error != TNetError::None)
                return finish(TRead::Failed);
            // A whole body of unknown length now has one, so the next pass returns End at FLength.
            if (FLength >= 0)
                continue;  // the end is known now
            return finish(TRead::End);
        }
        waitAt(at);
        WantBytes(kept);
        // After 300 ms of waiting during active playback, the read counts as dry once: it arms
        // buffering when a buffer is set and tells WaitingForData.
        if (!dry && !FArmed && FActive && std::chrono::steady_clock::now() >= dryAt) {
            dry = true;
            if (FBufferBytes > 0)
                FArmed = true;
            TellEvents(lock, [](INetStreamEvents& e) { e.WaitingForData(); });
            continue;
        }
        if (FReleased)
            return finish(TRead::Flushed);
        // wait_until wakes the read at the dry deadline even when nothing else changes.
        if (!dry && !FArmed && FActive)
            FChanged.wait_until(lock, dryAt);
        else
            FChanged.wait(lock);
    }
}

void TNetStream::BeginFlush()
{
    const std::lock_guard<std::mutex> lock(FLock);
    // Reads return Flushed until EndFlush.
    FFlushing = true;
    FChanged.notify_all();
}

void TNetStream::EndFlush()
{
    const std::lock_guard<std::mutex> lock(FLock);
    FFlushing = false;
}

void TNetStream::SetReadsReleased(bool released)
{
    const std::lock_guard<std::mutex> lock(FLock);
    // Reads that would block return Flushed; reads whose bytes are kept still succeed.
    FReleased = released;
    FChanged.notify_all();
}

void TNetStream::SetBufferBytes(int64_t bytes)
{
    const std::lock_guard<std::mutex> lock(FLock);
    FBufferBytes = std::max<int64_t>(bytes, 0);
    FChanged.notify_all();
}

void TNetStream::SetActive(bool active)
{
    const std::lock_guard<std::mutex> lock(FLock);
    FActive = active;
    // A buffer filled just before the start is not waited for again.
    FArmed = active && FBufferBytes > 0 && !FFilled;
    FFilled = false;
    FChanged.notify_all();
}

void TNetStream::ArmBuffering()
{
    const std::lock_guard<std::mutex> lock(FLock);
    FArmed = FBufferBytes > 0;
}

// Blocks until the buffer after the reader's position is kept, telling BufferingChanged around the
// wait, and moves the download to the first gap. It returns false on cancel or failure.
bool TNetStream::FillBuffer()
{
    std::unique_lock<std::mutex> lock(FLock);
    bool told = false;
    for (;;) {
        if (FCancelled || FFailure.Error != TNetError::None || !FStore) {
            if (told)
                FBuffering = false;
            return !FCancelled && FFailure.Error == TNetError::None;
        }
        // A radio's splitter has taken in all it read, wherever it reads now: the buffer is
        // what comes after that.
        const int64_t from = FMode == TMode::Endless ? std::max(FNewestRead, FFurthestRead) : FNewestRead;
        const int64_t target = FLength >= 0 ? std::min(from + std::min(FBufferBytes, BufferRoom()), FLength)
                                            : from + std::min(FBufferBytes, BufferRoom());
        const int64_t reach = FStore->ContiguousFrom(from);
        if (reach >= target || Ended()) {
            FBufferProgress = 100;
            // FFilled tells the next SetActive(true) not to arm buffering again.
            FFilled = FBufferBytes > 0;
            FFilledAhead = reach - from;
            if (told) {
                FBuffering = false;
                TellEvents(lock, [](INetStreamEvents& e) { e.BufferingChanged(false); });
            }
            return true;
        }
        FBufferProgress = static_cast<int>(std::clamp<int64_t>((reach - from) * 100 / std::max<int64_t>(target - from, 1), 0, 99));
        if (!told) {
            told = true;
            FBuffering = true;
            TellEvents(lock, [](INetStreamEvents& e) { e.BufferingChanged(true); });
            continue;
        }
        WantBytes(reach);
        FChanged.wait(lock);
    }
}

bool TNetStream::Buffering() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FBuffering;
}

int TNetStream::BufferingProgress() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FBuffering ? FBufferProgress : 100;
}

// ---- What the stream knows ----

int64_t TNetStream::Length() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FLength;
}

int64_t TNetStream::FilledAhead() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FFilledAhead;
}

int64_t TNetStream::Downloaded() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    // A ranged stream reports its full length here, not the bytes received.
    return FMode == TMode::Ranged ? FLength : FTotalIn;
}

bool TNetStream::HeadKnown() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FHeadKnown;
}

bool TNetStream::Ranged() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FMode == TMode::Ranged;
}

bool TNetStream::Endless() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FMode == TMode::Endless;
}

THttpHead TNetStream::Head() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FHead;
}

TNetFailure TNetStream::Failure() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FFailure;
}

std::string TNetStream::FinalAddress() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FFinalAddress;
}

int TNetStream::Connections() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FConnections;
}

size_t TNetStream::MemoryUsed() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FStore ? FStore->MemoryUsed() : 0;
}

std::vector<uint8_t> TNetStream::FirstBytes(size_t size)
{
    const std::lock_guard<std::mutex> lock(FLock);
    // Empty once an endless window has moved past byte 0; otherwise limited to the bytes kept
    // without a gap from 0.
    if (!FStore || FStore->KeptFrom() > 0)
        return {};
    const int64_t in = FStore->ContiguousFrom(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), in)));
    if (!bytes.empty() && !FStore->Copy(0, bytes.size(), bytes.data()))
        bytes.clear();
    return bytes;
}

std::string NetErrorText(const TNetFailure& failure)
{
    switch (failure.Error) {
    case TNetError::None: return {};
    case TNetError::Cancelled: return "The connection was closed.";
    case TNetError::TimedOut: return "The server did not answer in time.";
    case TNetError::Refused: return "The server refused the connection.";
    case TNetError::NotResolved: return "The server's name could not be found.";
    case TNetError::Closed: return "The server closed the connection before the end.";
    case TNetError::Tls: return "The secure connection to the server failed.";
    case TNetError::BadAnswer: return "The server's answer could not be understood.";
    case TNetError::Status: {
        // The server's own words when it sent any, else the standard ones. Example: 404 with no
        // reason gives "status 404 (Not Found)."
        const std::string reason = !failure.Reason.empty() ? failure.Reason : StandardReason(failure.Status);
        return "The server answered with status " + std::to_string(failure.Status) + (reason.empty() ? std::string(".") : " (" + reason + ").");
    }
    case TNetError::Storage: return "There is no room to keep the stream.";
    case TNetError::Unsupported: return "Only http:// and https:// addresses can be opened here.";
    case TNetError::SwitchedOff: return "Opening addresses over HTTP is switched off in the settings (Advanced, Network).";
    case TNetError::Changed: return "The file changed on the server while it was being read.";
    case TNetError::Downgraded: return "The secure address was sent on to an address that is not secure.";
    case TNetError::ProxyRefused: return "The proxy server refused the connection or could not be reached (Advanced, Network).";
    }
    return {};
}

int32_t NetResultCode(const TNetFailure& failure)
{
    if (failure.Error == TNetError::None)
        return 0;
    // The error kind goes in bits 12..15 and the status in the low 12 bits, on top of
    // NetResultBase; NetFailureFromCode reverses this.
    return static_cast<int32_t>(NetResultBase | (static_cast<uint32_t>(failure.Error) << 12) |
                                (static_cast<uint32_t>(failure.Status) & 0xFFFu));
}

bool NetFailureFromCode(int32_t code, TNetFailure& failure)
{
    const uint32_t value = static_cast<uint32_t>(code);
    if ((value & 0xFFFF0000u) != NetResultBase)
        return false;
    const uint32_t kind = (value >> 12) & 0xFu;
    // Rejects kind 0 and kinds past the last error; the reason is not carried in the code and
    // comes back empty.
    if (kind == 0 || kind > static_cast<uint32_t>(TNetError::ProxyRefused))
        return false;
    failure = {static_cast<TNetError>(kind), static_cast<int>(value & 0xFFFu), {}};
    return true;
}
