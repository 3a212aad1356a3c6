#pragma once
// Where the network source keeps the bytes of an address, one store per kind of answer:
// - ranged: pieces of a file read anywhere, the least recently used let go beyond the memory
//   bound (they can be fetched again);
// - whole: a body that can only come from its start: memory up to the bound, then a spill file,
//   so that reads behind the newest byte work;
// - endless: a radio's newest bytes only, in a window that moves on.
// None of them is locked: the stream that owns one calls it under its own lock.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Room for the bytes of a whole body beyond the memory bound (a temporary file).
class INetSpill {
public:
    virtual ~INetSpill() = default;
    virtual bool Append(const uint8_t* data, size_t size) = 0;
    virtual bool ReadAt(uint64_t offset, uint8_t* out, size_t size) = 0;
};
using TNetSpillMaker = std::function<std::unique_ptr<INetSpill>()>;  // null when none can be made

class INetStore {
public:
    virtual ~INetStore() = default;
    // Keeps bytes that belong at `at`; false when they cannot be kept.
    virtual bool Put(int64_t at, const uint8_t* data, size_t size) = 0;
    // Where the bytes kept from `offset` on end without a gap; `offset` when its byte is not kept.
    virtual int64_t ContiguousFrom(int64_t offset) const = 0;
    // Copies bytes that ContiguousFrom says are kept; false when they cannot be read back.
    virtual bool Copy(int64_t offset, size_t size, uint8_t* out) = 0;
    // The first byte still kept (an endless stream's window moves on).
    virtual int64_t KeptFrom() const { return 0; }
    // The reader is at `offset` and goes on for `ahead` bytes: those are not let go.
    virtual void Reading(int64_t offset, int64_t ahead)
    {
        static_cast<void>(offset);
        static_cast<void>(ahead);
    }
    // Bytes held in memory.
    virtual size_t MemoryUsed() const = 0;
};

class TRangedStore final : public INetStore {
public:
    TRangedStore(size_t pieceSize, size_t memoryBound) : FPieceSize(pieceSize), FMemoryBound(memoryBound) {}
    bool Put(int64_t at, const uint8_t* data, size_t size) override;
    int64_t ContiguousFrom(int64_t offset) const override;
    bool Copy(int64_t offset, size_t size, uint8_t* out) override;
    void Reading(int64_t offset, int64_t ahead) override;
    size_t MemoryUsed() const override { return FUsed; }
    // The first kept byte after `offset` (where a gap from there ends); -1 when none.
    int64_t NextKept(int64_t offset) const;

private:
    struct TPiece {
        std::vector<uint8_t> Data;  // contiguous bytes from the piece's key on
        uint64_t LastUse = 0;
    };
    using TPieces = std::map<int64_t, TPiece>;
    // The piece that holds `offset`, or end().
    TPieces::const_iterator Holding(int64_t offset) const;
    void Evict(int64_t writing);

    const size_t FPieceSize;
    const size_t FMemoryBound;
    TPieces FPieces;
    size_t FUsed = 0;
    uint64_t FClock = 0;
    int64_t FReadFrom = 0;
    int64_t FReadTo = 0;
};

class TWholeStore final : public INetStore {
public:
    TWholeStore(size_t memoryBound, int64_t spillBound, TNetSpillMaker spill)
        : FMemoryBound(memoryBound), FSpillBound(spillBound), FSpillMaker(std::move(spill))
    {
    }
    bool Put(int64_t at, const uint8_t* data, size_t size) override;
    int64_t ContiguousFrom(int64_t offset) const override { return offset < FTotal ? FTotal : offset; }
    bool Copy(int64_t offset, size_t size, uint8_t* out) override;
    size_t MemoryUsed() const override { return FMemory.size(); }

private:
    const size_t FMemoryBound;
    const int64_t FSpillBound;
    TNetSpillMaker FSpillMaker;
    std::vector<uint8_t> FMemory;  // the first bytes
    std::unique_ptr<INetSpill> FSpill;  // the rest
    int64_t FTotal = 0;
};

class TEndlessStore final : public INetStore {
public:
    explicit TEndlessStore(size_t window) : FRing(window) {}
    bool Put(int64_t at, const uint8_t* data, size_t size) override;
    int64_t ContiguousFrom(int64_t offset) const override
    {
        return offset >= KeptFrom() && offset < FTotal ? FTotal : offset;
    }
    bool Copy(int64_t offset, size_t size, uint8_t* out) override;
    int64_t KeptFrom() const override { return std::max<int64_t>(0, FTotal - static_cast<int64_t>(FRing.size())); }
    size_t MemoryUsed() const override { return FRing.size(); }
    size_t Window() const { return FRing.size(); }

private:
    std::vector<uint8_t> FRing;
    int64_t FTotal = 0;
};
