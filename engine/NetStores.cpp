/*
 * Implements the three byte stores. The ranged store keeps a map of pieces keyed by their first
 * offset, each at most one piece size long: Put fills pieces or starts new ones without
 * overwriting bytes already kept, and Copy and ContiguousFrom walk the pieces through Holding.
 * Evict drops the least recently used pieces, charging one full piece size for each. It spares the
 * piece being written and any piece that overlaps the range last given to Reading. The whole store
 * takes bytes only in order, in memory first and then in a spill file made on first need. The
 * endless store writes into a ring indexed by the total byte count modulo the window.
 */
#include "engine/NetStores.h"

#include <cstring>
#include <iterator>
#include <limits>

// ---- Ranged ----

TRangedStore::TPieces::const_iterator TRangedStore::Holding(int64_t offset) const
{
    // upper_bound gives the first piece that starts after offset, so only the piece before it can
    // hold offset. With pieces at 0 (100 bytes) and 200, offset 150 gives the piece at 0, and 150
    // < 100 fails, so the result is end().
    auto it = FPieces.upper_bound(offset);
    if (it == FPieces.begin())
        return FPieces.end();
    --it;
    return offset < it->first + static_cast<int64_t>(it->second.Data.size()) ? it : FPieces.end();
}

bool TRangedStore::Put(int64_t at, const uint8_t* data, size_t size)
{
    for (size_t done = 0; done < size;) {
        const int64_t position = at + static_cast<int64_t>(done);
        // Bytes already kept stay as they are.
        if (const int64_t kept = ContiguousFrom(position); kept > position) {
            // Skips to the end of the kept run, or to the end of the input when that comes first.
            done += static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size - done), kept - position));
            continue;
        }
        const auto next = FPieces.upper_bound(position);
        // The start of the next piece bounds this write, so new bytes never run into bytes kept
        // after a gap.
        const int64_t limit = next == FPieces.end() ? std::numeric_limits<int64_t>::max() : next->first;
        TPiece* piece = nullptr;
        if (next != FPieces.begin()) {
            TPiece& before = std::prev(next)->second;
            // Appending to a piece that ends exactly here and still has room lets in-order writes
            // fill one piece rather than starting many small ones.
            if (std::prev(next)->first + static_cast<int64_t>(before.Data.size()) == position && before.Data.size() < FPieceSize)
                piece = &before;
        }
        if (!piece) {
            piece = &FPieces[position];
            piece->Data.reserve(FPieceSize);
            // FUsed counts the reserved piece size, not the bytes written, so the memory bound is
            // compared against whole pieces.
            FUsed += FPieceSize;
        }
        const size_t take = static_cast<size_t>(
            std::min<int64_t>({static_cast<int64_t>(size - done), static_cast<int64_t>(FPieceSize - piece->Data.size()), limit - position}));
        piece->Data.insert(piece->Data.end(), data + done, data + done + take);
        piece->LastUse = ++FClock;
        done += take;
    }
    // Passes the last byte written, so the piece that holds it is not evicted.
    Evict(at + static_cast<int64_t>(size) - 1);
    return true;
}

int64_t TRangedStore::ContiguousFrom(int64_t offset) const
{
    int64_t at = offset;
    // Hops from piece to piece for as long as the next piece starts exactly where the last one
    // ended. It returns offset itself when that byte is not held.
    for (auto it = Holding(at); it != FPieces.end(); it = Holding(at))
        at = it->first + static_cast<int64_t>(it->second.Data.size());
    return at;
}

bool TRangedStore::Copy(int64_t offset, size_t size, uint8_t* out)
{
    for (size_t done = 0; done < size;) {
        const int64_t at = offset + static_cast<int64_t>(done);
        const auto it = Holding(at);
        // Stops at the first byte that is not held; bytes before it may already have been copied
        // to out.
        if (it == FPieces.end())
            return false;
        // Holding gives a const_iterator, so the piece is looked up again to update its LastUse.
        TPiece& piece = FPieces.at(it->first);
        const size_t inPiece = static_cast<size_t>(at - it->first);
        const size_t take = std::min(size - done, piece.Data.size() - inPiece);
        std::memcpy(out + done, piece.Data.data() + inPiece, take);
        piece.LastUse = ++FClock;
        done += take;
    }
    return true;
}

void TRangedStore::Reading(int64_t offset, int64_t ahead)
{
    FReadFrom = offset;
    // Keeps ahead at least 1, so the reader's own piece is protected even when ahead is zero.
    FReadTo = offset + std::max<int64_t>(ahead, 1);
}

int64_t TRangedStore::NextKept(int64_t offset) const
{
    // upper_bound is strictly after offset, so a piece that starts at offset itself is not
    // returned.
    const auto it = FPieces.upper_bound(offset);
    return it == FPieces.end() ? -1 : it->first;
}

void TRangedStore::Evict(int64_t writing)
{
    while (FUsed > FMemoryBound) {
        // The least recently used piece that is neither being written nor before the reader.
        auto victim = FPieces.end();
        for (auto it = FPieces.begin(); it != FPieces.end(); ++it) {
            const int64_t start = it->first;
            const int64_t end = start + static_cast<int64_t>(it->second.Data.size());
            // Protected pieces hold the writing byte or overlap the half-open range [FReadFrom,
            // FReadTo).
            if ((writing >= start && writing < end) || (start < FReadTo && end > FReadFrom))
                continue;
            if (victim == FPieces.end() || it->second.LastUse < victim->second.LastUse)
                victim = it;
        }
        if (victim == FPieces.end())
            return;
        FPieces.erase(victim);
        FUsed -= FPieceSize;
    }
}

// ---- Whole body ----

bool TWholeStore::Put(int64_t at, const uint8_t* data, size_t size)
{
    if (at != FTotal)
        return false;  // a body without ranges comes in order
    size_t done = 0;
    if (FTotal < static_cast<int64_t>(FMemoryBound)) {
        done = std::min(FMemoryBound - static_cast<size_t>(FTotal), size);
        FMemory.insert(FMemory.end(), data, data + done);
    }
    if (done < size) {
        // Bytes already in the spill. Example: bound 100, FTotal 90, 30 bytes: 10 go to memory,
        // spilled is 0 and 20 go to the spill if the spill bound allows them.
        const int64_t spilled = FTotal + static_cast<int64_t>(done) - static_cast<int64_t>(FMemoryBound);
        if (spilled + static_cast<int64_t>(size - done) > FSpillBound)
            return false;
        if (!FSpill && FSpillMaker)
            FSpill = FSpillMaker();
        if (!FSpill || !FSpill->Append(data + done, size - done))
            return false;
    }
    // FTotal moves on only once every byte is kept, so a failed Put leaves the store as it was.
    FTotal += static_cast<int64_t>(size);
    return true;
}

bool TWholeStore::Copy(int64_t offset, size_t size, uint8_t* out)
{
    if (offset < 0 || offset + static_cast<int64_t>(size) > FTotal)
        return false;
    const int64_t inMemory = static_cast<int64_t>(FMemory.size());
    size_t done = 0;
    // Example: 100 bytes in memory, offset 90, size 20: 10 come from memory and 10 from spill
    // offset 0.
    if (offset < inMemory) {
        done = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), inMemory - offset));
        std::memcpy(out, FMemory.data() + offset, done);
    }
    return done == size ||
           (FSpill && FSpill->ReadAt(static_cast<uint64_t>(offset + static_cast<int64_t>(done) - inMemory), out + done, size - done));
}

// ---- Endless ----

bool TEndlessStore::Put(int64_t at, const uint8_t* data, size_t size)
{
    if (at != FTotal || FRing.empty())
        return false;
    const size_t window = FRing.size();
    for (size_t done = 0; done < size;) {
        // Example: window 8, FTotal 6, 5 bytes: 2 go to slots 6..7 and 3 to slots 0..2, and FTotal
        // becomes 11.
        const size_t into = static_cast<size_t>(FTotal % static_cast<int64_t>(window));
        const size_t take = std::min(size - done, window - into);
        std::memcpy(FRing.data() + into, data + done, take);
        done += take;
        FTotal += static_cast<int64_t>(take);
    }
    return true;
}

bool TEndlessStore::Copy(int64_t offset, size_t size, uint8_t* out)
{
    // Only [KeptFrom, FTotal) can be read; older bytes have been overwritten by the ring.
    if (offset < KeptFrom() || offset + static_cast<int64_t>(size) > FTotal)
        return false;
    const size_t window = FRing.size();
    for (size_t done = 0; done < size;) {
        const size_t from = static_cast<size_t>((offset + static_cast<int64_t>(done)) % static_cast<int64_t>(window));
        const size_t take = std::min(size - done, window - from);
        std::memcpy(out + done, FRing.data() + from, take);
        done += take;
    }
    return true;
}
