#include "engine/NetStreamCore.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace {

constexpr size_t ReadPiece = 256u << 10;
// A read that has waited this long counts as playback that ran dry.
constexpr auto DryAfter = std::chrono::milliseconds(300);
// A ranged download that has not brought a waiting read its bytes in this time is moved there.
constexpr auto StandingAfter = std::chrono::milliseconds(1000);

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

}  // namespace

TNetStream::TNetStream(std::string address, TNetConnector connector, TNetSpillMaker spill, INetStreamEvents* events,
                       TNetStreamSettings settings)
    : FAddress(std::move(address)), FConnector(std::move(connector)), FSpillMaker(std::move(spill)), FEvents(events),
      FSettings(settings), FFinalAddress(FAddress)
{
}

TNetStream::~TNetStream() = default;

// ---- The download ----

void TNetStream::Run()
{
    try {
        int64_t offset = 0;
        int retries = 0;
        bool first = true;
        while (!FCancelled) {
            if (first && FEvents)
                FEvents->Connecting();
            std::unique_ptr<INetConnection> connection;
            // However the round ends, Cancel must not reach its connection once it is gone.
            struct TForget {
                TNetStream& Stream;
                ~TForget()
                {
                    const std::lock_guard<std::mutex> lock(Stream.FLock);
                    Stream.FConnection = nullptr;
                }
            } forget{*this};
            THttpHead head;
            {
                const std::lock_guard<std::mutex> lock(FLock);
                FConnecting = true;
            }
            TNetError error = Connect(offset, connection, head);
            {
                const std::lock_guard<std::mutex> lock(FLock);
                FConnecting = false;
            }
            if (error == TNetError::None) {
                if (first) {
                    if (!AdoptHead(head, offset))
                        return;
                    first = false;
                    retries = 0;
                    // An empty body is complete with its head; what the answer carries is a page.
                    if (Complete())
                        return;
                } else if (head.Status != 206 || head.RangeStart != offset) {
                    error = TNetError::BadAnswer;  // the server no longer keeps to its ranges
                }
            }
            if (error == TNetError::None) {
                int64_t from = 0;
                {
                    const std::lock_guard<std::mutex> lock(FLock);
                    if (FMode == TMode::Ranged)
                        FDownloadAt = offset;
                    from = FDownloadAt;
                }
                error = Download(*connection);
                // Only a server that breaks off again and again without new bytes is given up.
                const std::lock_guard<std::mutex> lock(FLock);
                if (FDownloadAt > std::max(from, FFurthest))
                    retries = 0;
                FFurthest = std::max(FFurthest, FDownloadAt);
            }
            {
                const std::lock_guard<std::mutex> lock(FLock);
                FConnection = nullptr;
            }
            connection.reset();
            if (FCancelled)
                return;

            std::unique_lock<std::mutex> lock(FLock);
            if (FMode != TMode::Ranged) {
                if (error != TNetError::None) {
                    lock.unlock();
                    Fail(error, &head);
                    return;
                }
                FComplete = true;
                if (FLength < 0)
                    FLength = FTotalIn;
                FChanged.notify_all();
                return;
            }
            // A ranged download goes where a read wants it, or waits at the end for one.
            if (FRestartAt >= 0) {
                offset = TakeRestart();
                continue;
            }
            if (error == TNetError::None) {
                FDownloadIdle = true;
                FChanged.notify_all();
                lock.unlock();
                if (!WaitForRestart())
                    return;
                lock.lock();
                offset = TakeRestart();
                FDownloadIdle = false;
                continue;
            }
            // A connection that broke off is made again; a server that stalls gets one more try.
            const int limit = error == TNetError::TimedOut ? 1 : FSettings.MaxRetries;
            const bool retry = (error == TNetError::Closed || error == TNetError::TimedOut) && retries < limit;
            if (!retry) {
                lock.unlock();
                Fail(error, &head);
                return;
            }
            ++retries;
            offset = BlockStart(FDownloadAt);
        }
    } catch (...) {
        try {
            Fail(TNetError::Storage);
        } catch (...) {
            // Nothing leaves the download's thread.
        }
    }
}

bool TNetStream::Complete() const
{
    const std::lock_guard<std::mutex> lock(FLock);
    return FComplete;
}

TNetError TNetStream::Connect(int64_t offset, std::unique_ptr<INetConnection>& connection, THttpHead& head)
{
    std::string address;
    {
        const std::lock_guard<std::mutex> lock(FLock);
        address = FFinalAddress;
    }
    for (int redirects = 0;; ++redirects) {
        connection = FConnector(address);
        {
            const std::lock_guard<std::mutex> lock(FLock);
            FConnection = connection.get();
        }
        if (FCancelled)
            return TNetError::Cancelled;
        const TNetError error = connection->Open(offset, head);
        if (error != TNetError::None)
            return error;
        if (IsRedirect(head.Status) && !head.Location.empty()) {
            if (redirects >= FSettings.MaxRedirects)
                return TNetError::BadAnswer;
            address = ResolveAddress(address, head.Location);
            if (!IsHttpAddress(address))
                return TNetError::BadAnswer;
            const std::lock_guard<std::mutex> lock(FLock);
            FConnection = nullptr;
            continue;
        }
        // A range past the end of an empty body.
        if (head.Status == 416 && offset == 0)
            head.ContentLength = 0;
        else if (head.Status < 200 || head.Status >= 300)
            return TNetError::Status;
        const std::lock_guard<std::mutex> lock(FLock);
        FFinalAddress = address;
        return TNetError::None;
    }
}

bool TNetStream::AdoptHead(const THttpHead& head, int64_t offset)
{
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FHead = head;
        if (head.Status == 416) {
            FMode = TMode::Whole;
            FLength = 0;
            FComplete = true;
        } else if (head.Status == 206 && head.RangeStart == offset && head.RangeTotal >= 0) {
            FMode = TMode::Ranged;
            FLength = head.RangeTotal;
        } else if (head.Status == 206 && head.RangeStart != offset) {
            FMode = TMode::Whole;
        } else if (head.Icy || (head.ContentLength < 0 && AudioType(head.ContentType))) {
            FMode = TMode::Endless;
            FRing.resize(FSettings.WindowBytes);
        } else {
            FMode = TMode::Whole;
            FLength = head.Status == 206 ? -1 : head.ContentLength;
        }
        FHeadKnown = true;
        FChanged.notify_all();
    }
    if (head.Status == 206 && head.RangeStart != offset) {
        Fail(TNetError::BadAnswer);
        return false;
    }
    if (FEvents)
        FEvents->Connected();
    return true;
}

TNetError TNetStream::Download(INetConnection& connection)
{
    std::vector<uint8_t> buffer(ReadPiece);
    for (;;) {
        size_t want = buffer.size();
        {
            std::unique_lock<std::mutex> lock(FLock);
            if (!WaitForRoom(lock))
                return TNetError::Cancelled;
            if (FMode == TMode::Ranged && FRestartAt >= 0)
                return TNetError::None;
            if (FMode == TMode::Ranged)
                want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(want), FLength - FDownloadAt));
            if (FMode == TMode::Endless)
                want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(want), EndlessRoom()));
            if (want == 0)
                return TNetError::None;
        }
        size_t got = 0;
        const TNetError error = connection.Read(buffer.data(), want, got);
        if (error != TNetError::None) {
            const std::lock_guard<std::mutex> lock(FLock);
            // A connection cancelled to move the download is no failure.
            return FMode == TMode::Ranged && FRestartAt >= 0 && !FCancelled ? TNetError::None : error;
        }
        std::unique_lock<std::mutex> lock(FLock);
        if (got == 0) {
            if (FMode == TMode::Ranged)
                return FDownloadAt < FLength ? TNetError::Closed : TNetError::None;
            if (FMode == TMode::Whole && FLength >= 0 && FTotalIn < FLength)
                return TNetError::Closed;
            return TNetError::None;
        }
        if (!Store(buffer.data(), got))
            return TNetError::Storage;
        // A reader that could not read what was kept has failed the stream.
        if (FFailure.Error != TNetError::None)
            return FFailure.Error;
        FChanged.notify_all();
    }
}

// Holds the download back while the reader is far behind it; false once cancelled.
bool TNetStream::WaitForRoom(std::unique_lock<std::mutex>& lock)
{
    FChanged.wait(lock, [&] {
        if (FCancelled)
            return true;
        if (FMode == TMode::Endless)
            return EndlessRoom() >= static_cast<int64_t>(std::min(ReadPiece, FSettings.WindowBytes / 4));
        if (FMode == TMode::Ranged)
            return FRestartAt >= 0 || FDownloadAt - FNewestRead <= static_cast<int64_t>(FSettings.MemoryBound / 2);
        return true;
    });
    return !FCancelled;
}

// What the window can take before it would overwrite bytes its reader has not passed.
int64_t TNetStream::EndlessRoom() const
{
    return static_cast<int64_t>(FSettings.WindowBytes) - (FTotalIn - FReadMark);
}

// The download is on its way to where a read asked for it: reads wait for that connection
// instead of moving it again while it is made. Under FLock.
int64_t TNetStream::TakeRestart()
{
    const int64_t offset = FRestartAt;
    FRestartAt = -1;
    FDownloadAt = offset;
    FChanged.notify_all();
    return offset;
}

bool TNetStream::WaitForRestart()
{
    std::unique_lock<std::mutex> lock(FLock);
    FChanged.wait(lock, [&] { return FCancelled || FRestartAt >= 0; });
    return !FCancelled;
}

bool TNetStream::Store(const uint8_t* data, size_t size)
{
    if (FMode == TMode::Ranged) {
        StoreRanged(data, size);
        return true;
    }
    if (FMode == TMode::Endless) {
        const size_t window = FRing.size();
        for (size_t done = 0; done < size;) {
            const size_t at = static_cast<size_t>(FTotalIn % static_cast<int64_t>(window));
            const size_t piece = std::min(size - done, window - at);
            std::memcpy(FRing.data() + at, data + done, piece);
            done += piece;
            FTotalIn += static_cast<int64_t>(piece);
        }
        return true;
    }
    // A whole body: memory first, then the spill file.
    size_t done = 0;
    if (FTotalIn < static_cast<int64_t>(FSettings.MemoryBound)) {
        const size_t room = FSettings.MemoryBound - static_cast<size_t>(FTotalIn);
        done = std::min(room, size);
        FHeadBytes.insert(FHeadBytes.end(), data, data + done);
    }
    if (done < size) {
        const int64_t spilled = FTotalIn + static_cast<int64_t>(done) - static_cast<int64_t>(FSettings.MemoryBound);
        if (spilled + static_cast<int64_t>(size - done) > FSettings.SpillBound)
            return false;
        if (!FSpill && FSpillMaker)
            FSpill = FSpillMaker();
        if (!FSpill || !FSpill->Append(data + done, size - done))
            return false;
    }
    FTotalIn += static_cast<int64_t>(size);
    return true;
}

void TNetStream::StoreRanged(const uint8_t* data, size_t size)
{
    const int64_t blockSize = static_cast<int64_t>(FSettings.BlockSize);
    for (size_t done = 0; done < size;) {
        const int64_t index = FDownloadAt / blockSize;
        const size_t inBlock = static_cast<size_t>(FDownloadAt % blockSize);
        TBlock& block = FBlocks[index];
        if (block.Data.empty())
            block.Data.resize(static_cast<size_t>(std::min(blockSize, FLength - index * blockSize)));
        const size_t piece = std::min(size - done, block.Data.size() - inBlock);
        // A download that passes bytes the block has already keeps them.
        if (inBlock + piece > block.Filled && inBlock <= block.Filled) {
            const size_t skip = block.Filled - inBlock;
            std::memcpy(block.Data.data() + block.Filled, data + done + skip, piece - skip);
            block.Filled = inBlock + piece;
        }
        block.LastUse = ++FUseClock;
        done += piece;
        FDownloadAt += static_cast<int64_t>(piece);
    }
    EvictBlocks();
}

void TNetStream::EvictBlocks()
{
    const int64_t blockSize = static_cast<int64_t>(FSettings.BlockSize);
    while (FBlocks.size() * FSettings.BlockSize > FSettings.MemoryBound) {
        // The least recently used block that neither the download nor the newest read is in.
        auto victim = FBlocks.end();
        for (auto it = FBlocks.begin(); it != FBlocks.end(); ++it) {
            if (it->first == FDownloadAt / blockSize || it->first == FNewestRead / blockSize)
                continue;
            if (victim == FBlocks.end() || it->second.LastUse < victim->second.LastUse)
                victim = it;
        }
        if (victim == FBlocks.end())
            return;
        FBlocks.erase(victim);
    }
}

void TNetStream::Fail(TNetError error, const THttpHead* head)
{
    bool report = false;
    {
        const std::lock_guard<std::mutex> lock(FLock);
        if (FFailure.Error == TNetError::None) {
            FFailure = {error, 0, {}};
            if (error == TNetError::Status && head)
                FFailure = {error, head->Status, head->Reason};
            report = FHeadKnown && !FCancelled;
        }
        FChanged.notify_all();
    }
    if (report && FEvents)
        FEvents->Lost(error);
}

void TNetStream::Cancel()
{
    const std::lock_guard<std::mutex> lock(FLock);
    FCancelled = true;
    if (FConnection)
        FConnection->Cancel();
    FChanged.notify_all();
}

// ---- The store ----

bool TNetStream::HasBytes(int64_t offset, size_t size) const
{
    const int64_t end = offset + static_cast<int64_t>(size);
    switch (FMode) {
    case TMode::Ranged:
        return ContiguousFrom(offset) >= end;
    case TMode::Whole:
        return end <= FTotalIn;
    case TMode::Endless:
        return offset >= FTotalIn - static_cast<int64_t>(FRing.size()) && end <= FTotalIn;
    case TMode::Unknown:
        break;
    }
    return false;
}

int64_t TNetStream::ContiguousFrom(int64_t offset) const
{
    if (FMode != TMode::Ranged)
        return std::max(offset, FTotalIn);
    const int64_t blockSize = static_cast<int64_t>(FSettings.BlockSize);
    int64_t at = offset;
    while (at < FLength) {
        const auto it = FBlocks.find(at / blockSize);
        if (it == FBlocks.end())
            return at;
        const int64_t filledEnd = it->first * blockSize + static_cast<int64_t>(it->second.Filled);
        if (filledEnd <= at)
            return at;
        at = filledEnd;
        if (it->second.Filled < it->second.Data.size())
            return at;
    }
    return at;
}

bool TNetStream::CopyBytes(int64_t offset, size_t size, uint8_t* out)
{
    if (FMode == TMode::Ranged) {
        const int64_t blockSize = static_cast<int64_t>(FSettings.BlockSize);
        for (size_t done = 0; done < size;) {
            const int64_t at = offset + static_cast<int64_t>(done);
            TBlock& block = FBlocks.at(at / blockSize);
            const size_t inBlock = static_cast<size_t>(at % blockSize);
            const size_t piece = std::min(size - done, block.Filled - inBlock);
            std::memcpy(out + done, block.Data.data() + inBlock, piece);
            block.LastUse = ++FUseClock;
            done += piece;
        }
        return true;
    }
    if (FMode == TMode::Endless) {
        const size_t window = FRing.size();
        for (size_t done = 0; done < size;) {
            const size_t at = static_cast<size_t>((offset + static_cast<int64_t>(done)) % static_cast<int64_t>(window));
            const size_t piece = std::min(size - done, window - at);
            std::memcpy(out + done, FRing.data() + at, piece);
            done += piece;
        }
        return true;
    }
    const int64_t inMemory = static_cast<int64_t>(FHeadBytes.size());
    size_t done = 0;
    if (offset < inMemory) {
        done = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), inMemory - offset));
        std::memcpy(out, FHeadBytes.data() + offset, done);
    }
    return done == size || (FSpill && FSpill->ReadAt(static_cast<uint64_t>(offset + static_cast<int64_t>(done) - inMemory), out + done, size - done));
}

int64_t TNetStream::BufferRoom() const
{
    // No more than the download goes ahead of its reader, else the buffer would never fill.
    const int64_t ahead = FMode == TMode::Ranged ? static_cast<int64_t>(FSettings.MemoryBound / 2)
                          : FMode == TMode::Endless ? static_cast<int64_t>(FSettings.WindowBytes)
                                                    : std::numeric_limits<int64_t>::max() / 4;
    return std::max<int64_t>(0, ahead - 2 * static_cast<int64_t>(std::max(FSettings.BlockSize, ReadPiece)));
}

int64_t TNetStream::BlockStart(int64_t offset) const
{
    return offset - offset % static_cast<int64_t>(FSettings.BlockSize);
}

int64_t TNetStream::Reach() const
{
    return FMode == TMode::Ranged ? ContiguousFrom(FNewestRead) : FTotalIn;
}

bool TNetStream::Ended() const
{
    return FFailure.Error != TNetError::None || (FMode != TMode::Ranged && FComplete);
}

void TNetStream::RequestRestart(int64_t offset)
{
    const int64_t aligned = BlockStart(offset);
    if (FRestartAt == aligned)
        return;
    FRestartAt = aligned;
    if (FConnection)
        FConnection->Cancel();
    FChanged.notify_all();
}

// ---- Reading ----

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
            const int64_t in = FMode == TMode::Ranged ? ContiguousFrom(0) : FTotalIn;
            if (in >= wanted)
                return true;
            if (FFailure.Error != TNetError::None)
                return false;
            if (Ended())
                return true;
            const int percent = wanted > 0 ? static_cast<int>(in * 100 / wanted) : 100;
            if (percent / 10 != reported / 10 && FEvents) {
                reported = percent;
                lock.unlock();
                FEvents->Receiving(percent);
                lock.lock();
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
    // A look far past an endless stream's newest byte (a tag at the end) is no reader's place.
    if (FMode != TMode::Endless || offset <= FTotalIn + static_cast<int64_t>(FRing.size())) {
        FNewestRead = offset;
        FReadMark = offset;
        FChanged.notify_all();  // a download held back may go on
    }
    bool dry = false;
    const auto waitedSince = std::chrono::steady_clock::now();
    auto restartCheck = waitedSince;
    int64_t downloadAtCheck = FDownloadAt;
    for (;;) {
        if (FCancelled)
            return TRead::Cancelled;
        if (FFlushing)
            return TRead::Flushed;
        if (!FHeadKnown) {
            if (FFailure.Error != TNetError::None)
                return TRead::Failed;
            if (FReleased)
                return TRead::Flushed;
            FChanged.wait(lock);
            continue;
        }
        if (FLength >= 0 && offset >= FLength)
            return TRead::End;
        const int64_t end = FLength >= 0 ? std::min(offset + static_cast<int64_t>(size), FLength) : offset + static_cast<int64_t>(size);

        if (FArmed) {
            const int64_t buffer = std::min(FBufferBytes, BufferRoom());
            const int64_t target = FLength >= 0 ? std::min(end + buffer, FLength) : end + buffer;
            const int64_t reach = Reach();
            if (reach >= target || Ended()) {
                FArmed = false;
                if (FBuffering) {
                    FBuffering = false;
                    FBufferProgress = 100;
                    lock.unlock();
                    if (FEvents)
                        FEvents->BufferingChanged(false);
                    lock.lock();
                    continue;
                }
            } else {
                FBufferProgress = static_cast<int>(std::clamp<int64_t>((reach - offset) * 100 / std::max<int64_t>(target - offset, 1), 0, 99));
                if (!FBuffering) {
                    FBuffering = true;
                    lock.unlock();
                    if (FEvents)
                        FEvents->BufferingChanged(true);
                    lock.lock();
                    continue;
                }
            }
        }

        if (!FArmed && HasBytes(offset, static_cast<size_t>(end - offset))) {
            if (!CopyBytes(offset, static_cast<size_t>(end - offset), out)) {
                lock.unlock();
                Fail(TNetError::Storage);
                return TRead::Failed;
            }
            got = static_cast<size_t>(end - offset);
            return got == size ? TRead::Ok : TRead::End;
        }
        if (FMode == TMode::Endless && offset < FTotalIn - static_cast<int64_t>(FRing.size()))
            return TRead::Failed;  // gone from the window
        // A stream without end has no last bytes: a reader looking for them (a tag at the end)
        // finds the end at once rather than waiting for ever.
        if (FMode == TMode::Endless && offset > FTotalIn + static_cast<int64_t>(FRing.size()))
            return TRead::End;
        if (Ended()) {
            if (FFailure.Error != TNetError::None)
                return TRead::Failed;
            if (FLength >= 0)
                continue;  // the end is known now
            return TRead::End;
        }
        if (FMode == TMode::Ranged) {
            // A download a little behind the read is waited for, while it comes; one that stands
            // is moved there like one far away.
            const int64_t missing = ContiguousFrom(offset);
            const bool reachedSoon = !FDownloadIdle && missing >= BlockStart(FDownloadAt) &&
                                     missing <= FDownloadAt + FSettings.SeekDistance;
            const auto now = std::chrono::steady_clock::now();
            if (FDownloadAt != downloadAtCheck) {
                downloadAtCheck = FDownloadAt;
                restartCheck = now;
            }
            // A connection being made is no download that stands.
            if (FConnecting)
                restartCheck = now;
            const bool standing = now - restartCheck >= StandingAfter;
            if ((!reachedSoon || standing) && FRestartAt < 0) {
                RequestRestart(missing);
                restartCheck = now;
            }
        }
        if (!dry && !FArmed && FActive && std::chrono::steady_clock::now() - waitedSince >= DryAfter) {
            dry = true;
            if (FBufferBytes > 0)
                FArmed = true;
            lock.unlock();
            if (FEvents)
                FEvents->WaitingForData();
            lock.lock();
            continue;
        }
        if (FReleased)
            return TRead::Flushed;
        FChanged.wait_for(lock, DryAfter);
    }
}

void TNetStream::BeginFlush()
{
    const std::lock_guard<std::mutex> lock(FLock);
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
    FReleased = released;
    FChanged.notify_all();
}

void TNetStream::SetBufferBytes(int64_t bytes)
{
    const std::lock_guard<std::mutex> lock(FLock);
    FBufferBytes = std::max<int64_t>(bytes, 0);
}

void TNetStream::SetActive(bool active)
{
    const std::lock_guard<std::mutex> lock(FLock);
    FActive = active;
    FArmed = active && FBufferBytes > 0;
    FChanged.notify_all();
}

void TNetStream::ArmBuffering()
{
    const std::lock_guard<std::mutex> lock(FLock);
    FArmed = FBufferBytes > 0;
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

int64_t TNetStream::Downloaded() const
{
    const std::lock_guard<std::mutex> lock(FLock);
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

std::vector<uint8_t> TNetStream::FirstBytes(size_t size)
{
    const std::lock_guard<std::mutex> lock(FLock);
    int64_t in = 0;
    if (FMode == TMode::Ranged)
        in = ContiguousFrom(0);
    else if (FMode == TMode::Whole || (FMode == TMode::Endless && FTotalIn <= static_cast<int64_t>(FRing.size())))
        in = FTotalIn;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), in)));
    if (!bytes.empty() && !CopyBytes(0, bytes.size(), bytes.data()))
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
        const std::string reason = !failure.Reason.empty() ? failure.Reason : StandardReason(failure.Status);
        return "The server answered with status " + std::to_string(failure.Status) + (reason.empty() ? std::string(".") : " (" + reason + ").");
    }
    case TNetError::Storage: return "There is no room to keep the stream.";
    case TNetError::Unsupported: return "Only http:// and https:// addresses can be opened here.";
    case TNetError::SwitchedOff: return "Opening addresses over HTTP is switched off in the settings (Advanced, Network).";
    }
    return {};
}

int32_t NetResultCode(const TNetFailure& failure)
{
    if (failure.Error == TNetError::None)
        return 0;
    return static_cast<int32_t>(NetResultBase | (static_cast<uint32_t>(failure.Error) << 12) |
                                (static_cast<uint32_t>(failure.Status) & 0xFFFu));
}

bool NetFailureFromCode(int32_t code, TNetFailure& failure)
{
    const uint32_t value = static_cast<uint32_t>(code);
    if ((value & 0xFFFF0000u) != NetResultBase)
        return false;
    const uint32_t kind = (value >> 12) & 0xFu;
    if (kind == 0 || kind > static_cast<uint32_t>(TNetError::SwitchedOff))
        return false;
    failure = {static_cast<TNetError>(kind), static_cast<int>(value & 0xFFFu), {}};
    return true;
}
