// The three stores of the network source, each alone: pieces of a ranged file kept within a
// memory bound, a whole body in memory and a spill file, and a radio's moving window.
#include "engine/NetStores.h"
#include "tests/engine/MemorySpill.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Each byte is computed from its absolute offset, so any slice can be checked against
// Bytes(offset, size) wherever it was put. For example, offset 2 gives 2*13+5 = 31.
std::vector<uint8_t> Bytes(int64_t from, size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((from + static_cast<int64_t>(i)) * 13 + 5);
    return bytes;
}

::testing::AssertionResult Holds(INetStore& store, int64_t offset, size_t size)
{
    // Returning an AssertionResult lets a failure name the offset. A Copy that refuses is reported
    // apart from one that copies the wrong bytes.
    std::vector<uint8_t> out(size);
    if (!store.Copy(offset, size, out.data()))
        return ::testing::AssertionFailure() << "no copy at " << offset;
    return out == Bytes(offset, size) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "wrong bytes at " << offset;
}

// The ASSERT inside this void helper returns only from Put, not from the calling test, so the test
// goes on and reports its own checks as well.
void Put(INetStore& store, int64_t at, size_t size)
{
    const std::vector<uint8_t> bytes = Bytes(at, size);
    ASSERT_TRUE(store.Put(at, bytes.data(), bytes.size()));
}

TEST(RangedStore, KeepsBytesAtAnyPlaceAndTellsWhereTheyEnd)
{
    // The test expects pieces of 1000 bytes (see the comments below) and a bound of 100000 bytes,
    // which none of these puts come near.
    TRangedStore store(1000, 100000);
    // 2500..4300 starts in the piece at 2000 and ends in the one at 4000.
    Put(store, 2500, 1800);  // not at a piece's start, over two pieces' worth
    Put(store, 0, 700);
    // ContiguousFrom gives the end of the unbroken run that starts at the offset. Where nothing is
    // kept, it gives the offset itself, as at 700.
    EXPECT_EQ(store.ContiguousFrom(0), 700);
    EXPECT_EQ(store.ContiguousFrom(700), 700) << "a gap";
    EXPECT_EQ(store.ContiguousFrom(2600), 4300);
    // NextKept gives the start of the next kept run after the offset, or -1 when there is none
    // (4300 is the last kept byte's end).
    EXPECT_EQ(store.NextKept(700), 2500);
    EXPECT_EQ(store.NextKept(4300), -1);
    Put(store, 600, 2000);  // overlaps both sides: the gap fills, kept bytes stay
    EXPECT_EQ(store.ContiguousFrom(0), 4300);
    EXPECT_TRUE(Holds(store, 0, 4300));
    // 2999..3001 straddles the piece boundary at 3000.
    EXPECT_TRUE(Holds(store, 2999, 2));
    std::vector<uint8_t> out(10);
    // 4295 + 10 = 4305 runs 5 bytes past the kept end at 4300.
    EXPECT_FALSE(store.Copy(4295, 10, out.data())) << "past what is kept";
}

TEST(RangedStore, LetsGoOfTheLeastRecentlyUsedButNotWhatTheReaderIsAt)
{
    // Four 1000-byte pieces fill the 4000-byte bound exactly, so the next put must evict one.
    TRangedStore store(1000, 4000);
    for (int64_t at = 0; at < 4000; at += 1000)
        Put(store, at, 1000);
    store.Reading(0, 1000);
    std::vector<uint8_t> out(10);
    ASSERT_TRUE(store.Copy(1000, 10, out.data()));  // piece 1 used again
    // Use order is now piece 2, piece 3, then piece 0 (the reader's) and piece 1 (just copied).
    // Piece 2 is least recently used.
    Put(store, 10000, 1000);                        // one over the bound
    EXPECT_EQ(store.ContiguousFrom(0), 2000) << "the reader's piece and the one used last stay";
    EXPECT_EQ(store.ContiguousFrom(2000), 2000) << "the least recently used went";
    EXPECT_EQ(store.ContiguousFrom(3000), 4000);
    EXPECT_LE(store.MemoryUsed(), 4000u);
    // Where the reader goes on, nothing it will read is let go, even beyond the bound.
    store.Reading(10000, 5000);
    Put(store, 11000, 3000);
    // Pieces 10000..14000 stay with 0, 1 and 3: 7000 bytes, over the 4000 bound, because they lie
    // in the reader's 10000..15000.
    EXPECT_EQ(store.ContiguousFrom(10000), 14000);
}

TEST(WholeStore, KeepsEverythingInMemoryThenInTheSpill)
{
    std::vector<uint8_t> spilled;
    // The test expects 1000 bytes in memory and 5000 for the spill. The spill's bytes land in the
    // local vector, so the test can measure them.
    TWholeStore store(1000, 5000, [&] { return std::make_unique<TMemorySpill>(spilled); });
    Put(store, 0, 700);
    Put(store, 700, 2000);
    // Of the 2700 bytes put, 1000 stay in memory and the other 1700 go to the spill.
    EXPECT_EQ(spilled.size(), 1700u);
    EXPECT_EQ(store.MemoryUsed(), 1000u);
    // A whole body is one run from its start, so any offset inside it reaches the end, 2700.
    EXPECT_EQ(store.ContiguousFrom(5), 2700);
    EXPECT_EQ(store.ContiguousFrom(2700), 2700);
    EXPECT_TRUE(Holds(store, 0, 2700)) << "across memory and the spill";
    const std::vector<uint8_t> more = Bytes(5000, 10);
    EXPECT_FALSE(store.Put(5000, more.data(), more.size())) << "a body comes in order";
    const std::vector<uint8_t> tooMany = Bytes(2700, 5000);
    // 5000 more bytes would take the spill from 1700 to 6700, over its 5000 bound.
    EXPECT_FALSE(store.Put(2700, tooMany.data(), tooMany.size())) << "beyond the spill's bound";

    // The factory hands back an empty pointer, which stands for a spill file that could not be
    // made.
    TWholeStore noSpill(1000, 5000, [] { return std::unique_ptr<INetSpill>(); });
    Put(noSpill, 0, 1000);
    const std::vector<uint8_t> over = Bytes(1000, 1);
    // Memory is full at 1000, so the 1001st byte has nowhere to go.
    EXPECT_FALSE(noSpill.Put(1000, over.data(), 1)) << "no spill file to be had";
}

TEST(EndlessStore, KeepsTheNewestWindow)
{
    // TEndlessStore keeps only the newest 1000 bytes.
    TEndlessStore store(1000);
    // Five puts of 700 bytes cover 0..3500, so the window is 2500..3500.
    for (int64_t at = 0; at < 3500; at += 700)
        Put(store, at, 700);
    EXPECT_EQ(store.KeptFrom(), 2500);
    EXPECT_EQ(store.ContiguousFrom(2500), 3500);
    EXPECT_EQ(store.ContiguousFrom(2499), 2499) << "gone from the window";
    EXPECT_TRUE(Holds(store, 2500, 1000)) << "across the ring's end";
    std::vector<uint8_t> out(10);
    // This copy starts 5 bytes before the window.
    EXPECT_FALSE(store.Copy(2495, 10, out.data()));
    // 3495 + 10 runs 5 bytes past the newest byte, 3500.
    EXPECT_FALSE(store.Copy(3495, 10, out.data()));
}

}  // namespace
