/*
 * Reads an ID3v2.3 or 2.4 tag from a file or a buffer into a frame index, and gets and sets text,
 * comment and user-URL frames in it. Load checks the 10-byte header, then streams the body through
 * TTagReadBuffer, which removes 2.3 whole-tag unsynchronisation as it reads, parses the extended
 * header and walks frame headers until padding or the body's end. Each frame keeps its raw bytes
 * with a State of what they are now; PrepareFrame resyncs and inflates a frame on demand before
 * DecodeFrameText reads its text. Setters store plain bytes, clear the frame's state and mark the
 * tag Changed. Results are codes in a status word rather than exceptions, except for a bad index
 * given to TFrameIndex.
 */
#include "playlist/id3v2.h"

#include "playlist/TagFile.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// One past the largest value 28 syncsafe bits hold (0x0FFFFFFF): a 2.3 frame reaching past it is
// corrupt, and a declared inflated length is capped to it.
constexpr uint32_t MaxTagBody = 0x10000000;
// Real tags hold tens of frames; a body of millions of empty ones is taken as corrupt rather
// than held in memory.
constexpr int MaxFrames = 65536;
// Inflation never goes past the declared size, nor past this when no size is declared.
constexpr uint32_t DefaultInflateCap = 64u << 20;

uint16_t WithError(uint16_t status, uint16_t code)
{
    // Keeps only the low eight bits of status, the warnings gathered so far, and ORs the code in,
    // so any higher bits already set are replaced by this code.
    return static_cast<uint16_t>((status & 0xFF) | code);
}

uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint32_t SyncSafe32(const uint8_t* p)
{
    // Seven bits from each of the four bytes, 28 in all; for example 00 00 02 01 gives 2 * 128 + 1
    // = 257.
    return (uint32_t{p[0] & 0x7Fu} << 21) | (uint32_t{p[1] & 0x7Fu} << 14) | (uint32_t{p[2] & 0x7Fu} << 7) | (p[3] & 0x7Fu);
}

bool IsTagHeader(const uint8_t* h)
{
    // The header starts with the three letters, has version and revision bytes below 0xFF and four
    // size bytes with the top bit clear, as a syncsafe size needs; the flags in byte 5 are not
    // checked here.
    return std::memcmp(h, "ID3", 3) == 0 && h[3] < 0xFF && h[4] < 0xFF && h[6] < 0x80 && h[7] < 0x80 && h[8] < 0x80 &&
           h[9] < 0x80;
}

bool NeedsUnsync(uint8_t next)
{
    // After a 0xFF, these are the bytes before which unsynchronisation inserts a zero.
    return next == 0x00 || next >= 0xE0;
}

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    // Built at compile time: each entry is its index run through eight right shifts, XORed with
    // the constant whenever the bit shifted out was set; UpdateTagCrc looks bytes up in it.
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

// Removes unsynchronisation zeros from a stream fed in blocks: a zero after 0xFF is held
// back until the byte after it shows whether it was inserted.
class TResyncStream {
public:
    // Appends the decoded bytes to out; returns the zeros removed.
    uint32_t Feed(const uint8_t* in, size_t count, std::vector<uint8_t>& out)
    {
        // Decoded bytes are only appended to out, never removed, so a caller can feed several
        // blocks into one vector.
        uint32_t removed = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t b = in[i];
            // The zero held back last step, perhaps at the end of the previous block, is judged by
            // this byte: before a byte that needs unsynchronisation it was inserted and is
            // dropped, otherwise it is real and emitted. The current byte then follows a zero, not
            // a 0xFF.
            if (FPendingZero) {
                FPendingZero = false;
                if (NeedsUnsync(b))
                    ++removed;
                else
                    out.push_back(0x00);
                FPreviousFF = false;
            }
            // A zero right after 0xFF is held rather than emitted, since the next byte decides it;
            // FF 00 E0 becomes FF E0, while FF 00 41 stays FF 00 41.
            if (FPreviousFF && b == 0x00) {
                FPendingZero = true;
                FPreviousFF = false;
                continue;
            }
            out.push_back(b);
            FPreviousFF = b == 0xFF;
        }
        return removed;
    }
    void Finish(std::vector<uint8_t>& out)
    {
        // At the end of the stream no byte follows, so a held zero is kept as real data.
        if (FPendingZero)
            out.push_back(0x00);
        FPendingZero = false;
    }

private:
    bool FPreviousFF = false;
    bool FPendingZero = false;
};

// The tag body read from the file in blocks of at most 64 KiB, with a 2.3 tag's
// unsynchronisation removed as the bytes come in. Remaining counts the body bytes not yet
// consumed, less the zeros removed so far; it never grows, so the frame loop always ends.
class TTagReadBuffer {
public:
    TTagReadBuffer(TTagFile& file, int64_t start, uint32_t bodySize, bool unsync)
        : FFile(file), FNext(start), FFileLeft(bodySize), FUnsync(unsync), FRemaining(bodySize)
    {
        // One byte more than a file block, because a zero held back from the previous block can
        // come out ahead of the new block's bytes.
        FBuffer.reserve(BufferSize + 1);
    }

    uint32_t Remaining() const { return FRemaining; }
    uint32_t Consumed() const { return FConsumed; }
    int64_t FilePosition() const { return FNext; }
    bool ReadFailed() const { return FReadFailed; }

    // Takes count bytes of the body; false when the body (or the file) holds fewer.
    bool Take(uint8_t* out, size_t count)
    {
        // Count is checked against Remaining before any file access, so a frame size beyond the
        // body fails without reading.
        if (count > FRemaining)
            return false;
        while (count > 0) {
            // Bytes are served from the buffer until it is used up, then from the next refill or
            // straight from the file.
            if (FHead == FBuffer.size()) {
                // A long plain run (a picture) goes from the file straight to its place.
                if (!FUnsync && count >= BufferSize)
                    return TakeFromFile(out, count);
                if (!Refill())
                    return false;
            }
            const size_t n = std::min(count, FBuffer.size() - FHead);
            std::memcpy(out, FBuffer.data() + FHead, n);
            FHead += n;
            out += n;
            count -= n;
            Consume(static_cast<uint32_t>(n));
        }
        return true;
    }

    bool Take(std::vector<uint8_t>& out, size_t count)
    {
        if (count > FRemaining)
            return false;
        out.resize(count);
        return Take(out.data(), count);
    }

    // The rest of the body counts as consumed (padding).
    void Drop() { FRemaining = 0; }

private:
    static constexpr size_t BufferSize = 65536;
    static constexpr size_t BlockSize = 16384;

    void Consume(uint32_t n)
    {
        // Remaining is clamped at zero rather than wrapping; Consumed counts every decoded byte
        // handed out and gives the frame offsets.
        FRemaining -= std::min(FRemaining, n);
        FConsumed += n;
    }

    // With the buffer empty and no unsynchronisation, the file position is the consumed one.
    bool TakeFromFile(uint8_t* out, size_t count)
    {
        // The direct read must stay inside the body's bytes in the file; a failed or short read
        // sets ReadFailed, which the loader reports as a read error rather than as corruption.
        if (count > FFileLeft || !FFile.ReadAt(FNext, out, count)) {
            FReadFailed = true;
            return false;
        }
        FNext += static_cast<int64_t>(count);
        FFileLeft -= static_cast<uint32_t>(count);
        Consume(static_cast<uint32_t>(count));
        return true;
    }

    bool Refill()
    {
        FBuffer.clear();
        FHead = 0;
        // Loops because a block of unsynchronised bytes can decode to nothing, such as a single
        // zero held back, and runs one Finish pass after the last file byte so a held zero still
        // comes out.
        while (FBuffer.empty() && (FFileLeft > 0 || FPendingFinish)) {
            if (FFileLeft == 0) {
                FResync.Finish(FBuffer);
                FPendingFinish = false;
                break;
            }
            const size_t n = static_cast<size_t>(std::min<uint32_t>(FFileLeft, BufferSize));
            std::vector<uint8_t>& target = FUnsync ? FRaw : FBuffer;  // plain bytes need no second copy
            target.resize(n);
            if (!FFile.ReadAt(FNext, target.data(), n)) {
                FBuffer.clear();
                FReadFailed = true;
                return false;
            }
            FNext += static_cast<int64_t>(n);
            FFileLeft -= static_cast<uint32_t>(n);
            if (FUnsync) {
                // Decoded in 16 KiB slices; each slice's removed zeros come off Remaining, which
                // then counts the decoded bytes still to come.
                for (size_t at = 0; at < n; at += BlockSize) {
                    const uint32_t removed = FResync.Feed(FRaw.data() + at, std::min(BlockSize, n - at), FBuffer);
                    FRemaining -= std::min(FRemaining, removed);
                }
                // Set after the last block, so the next Refill runs Finish instead of reading.
                FPendingFinish = FFileLeft == 0;
            }
        }
        // An empty buffer here means the body is used up, and Take then reports false.
        return !FBuffer.empty();
    }

    TTagFile& FFile;
    int64_t FNext;
    uint32_t FFileLeft;
    bool FUnsync;
    bool FPendingFinish = false;
    bool FReadFailed = false;
    uint32_t FRemaining;
    uint32_t FConsumed = 0;
    std::vector<uint8_t> FBuffer;
    std::vector<uint8_t> FRaw;
    size_t FHead = 0;
    TResyncStream FResync;
};

bool ValidFrameID(std::string& id)
{
    // The id is uppercased in place, so a lowercase id from a file is stored and compared in upper
    // case; any other length, or a character other than a letter or digit, is refused.
    if (id.size() != 4)
        return false;
    id = UpperCase(id);
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Whether the frame headers from start chain up to the padding or the tag's end, each size
// read as syncsafe or as a plain integer.
// Reads the bytes of start..end through a window of a few KiB, so that a run of small frame
// headers costs one read of the file rather than one each.
class TWindowReader {
public:
    TWindowReader(TTagFile& file, int64_t end) : FFile(file), FEnd(end) {}

    bool ReadAt(int64_t at, uint8_t* out, size_t count)
    {
        // A request outside the current window reloads one starting at at, up to 4 KiB but never
        // past end; a request longer than what lies before end fails.
        if (at < FStart || at + static_cast<int64_t>(count) > FStart + static_cast<int64_t>(FBytes.size())) {
            const size_t size = static_cast<size_t>(std::min<int64_t>(WindowSize, FEnd - at));
            if (size < count)
                return false;
            FBytes.resize(size);
            if (!FFile.ReadAt(at, FBytes.data(), size)) {
                FBytes.clear();
                return false;
            }
            FStart = at;
        }
        std::memcpy(out, FBytes.data() + (at - FStart), count);
        return true;
    }

private:
    static constexpr int64_t WindowSize = 4096;
    TTagFile& FFile;
    int64_t FEnd;
    int64_t FStart = 0;
    std::vector<uint8_t> FBytes;
};

bool FramesChain(TTagFile& file, int64_t start, int64_t end, bool plain)
{
    // Works on file positions, which match body positions only when the body has no whole-tag
    // unsynchronisation; Load calls it just for 2.4 tags.
    TWindowReader window(file, end);
    int64_t at = start;
    while (at < end) {
        uint8_t fh[10] = {};
        const size_t got = static_cast<size_t>(std::min<int64_t>(10, end - at));
        if (!window.ReadAt(at, fh, got))
            return false;
        // All-zero bytes, or a header starting with those four characters, are taken as padding,
        // so the chain is complete; a short tail of zeros counts too.
        if (std::all_of(fh, fh + got, [](uint8_t b) { return b == 0; }) || (got >= 4 && std::memcmp(fh, "MP3e", 4) == 0))
            return true;
        std::string id(reinterpret_cast<const char*>(fh), 4);
        if (got < 10 || !ValidFrameID(id))
            return false;
        const uint32_t size = plain ? BigEndian32(fh + 4) : SyncSafe32(fh + 4);
        // A frame claiming more than remains before end breaks the chain; at 100 with end 150, any
        // size above 40 fails.
        if (size > end - at - 10)
            return false;
        at += 10 + int64_t{size};
    }
    return true;
}

bool IsTextFrameID(const std::string& id)
{
    // T frames except TXXX, whose data also carries a description.
    return id.size() == 4 && id[0] == 'T' && id != "TXXX";
}

int ZlibLevel(uint8_t level)
{
    // The caller's levels 0, 1 and 3 map to zlib's 0, 1 and 9; any other value, 2 included, gets
    // zlib's default.
    switch (level) {
    case 0: return 0;
    case 1: return 1;
    case 3: return 9;
    default: return Z_DEFAULT_COMPRESSION;
    }
}

enum class TInflateResult { Done, Broken, TooLong };

// Inflates a zlib stream into at most cap bytes, growing the output as it comes.
TInflateResult Inflate(const std::vector<uint8_t>& in, uint32_t cap, std::vector<uint8_t>& out)
{
    // A failed inflateInit returns Broken before out is touched, so out keeps whatever it held.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return TInflateResult::Broken;
    // One byte beyond the cap shows a stream that is longer than allowed.
    const size_t limit = size_t{cap} + 1;
    // First output size is four times the input, at least 256 bytes, never more than the limit; it
    // doubles each time inflate fills it.
    out.assign(std::min<size_t>(limit, std::max<size_t>(in.size() * 4, 256)), 0);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    TInflateResult result = TInflateResult::Broken;
    while (true) {
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        const int code = inflate(&z, Z_NO_FLUSH);
        // Writing the one spare byte beyond cap shows the stream is too long, before more memory
        // is spent on it.
        if (z.total_out > cap) {
            result = TInflateResult::TooLong;
            break;
        }
        if (code == Z_STREAM_END) {
            result = TInflateResult::Done;
            break;
        }
        // Growing only helps when the output is full; with room left and no end marker the input
        // ran out, and any other code is a broken stream.
        if ((code != Z_OK && code != Z_BUF_ERROR) || z.avail_out > 0)
            break;  // a broken stream, or one that ends before its end marker
        // Doubling stops at the limit, after which a full output ends in TooLong above.
        out.resize(std::min(limit, out.size() * 2));
    }
    const size_t produced = z.total_out;
    inflateEnd(&z);
    // The output is trimmed to the bytes inflate produced, whatever the result.
    out.resize(std::min(produced, out.size()));
    return result;
}

}  // namespace

// ---- Shared byte helpers ----

void UpdateTagCrc(const uint8_t* Buffer, size_t Length, uint32_t& CRC)
{
    // Updates CRC in place; the caller supplies the starting value and applies any final step,
    // none happens here.
    for (size_t i = 0; i < Length; ++i)
        CRC = CrcTable[(CRC ^ Buffer[i]) & 0xFF] ^ (CRC >> 8);
}

std::vector<uint8_t> UnsyncBytes(std::span<const uint8_t> Bytes)
{
    std::vector<uint8_t> out;
    // Only a reservation: more inserted zeros than one per 64 bytes simply grow the vector.
    out.reserve(Bytes.size() + Bytes.size() / 64 + 1);
    for (size_t i = 0; i < Bytes.size(); ++i) {
        out.push_back(Bytes[i]);
        // A zero goes in after every 0xFF followed by a zero or a byte of 0xE0 and above, so FF E0
        // becomes FF 00 E0; a last 0xFF gets none, since no byte follows it.
        if (Bytes[i] == 0xFF && i + 1 < Bytes.size() && NeedsUnsync(Bytes[i + 1]))
            out.push_back(0x00);
    }
    return out;
}

std::vector<uint8_t> ResyncBytes(std::span<const uint8_t> Bytes)
{
    std::vector<uint8_t> out;
    out.reserve(Bytes.size());
    TResyncStream resync;
    resync.Feed(Bytes.data(), Bytes.size(), out);
    // A zero after the final 0xFF belongs to the unsynchronisation, so no Finish.
    return out;
}

uint8_t DecodeFrameText(std::span<const uint8_t> Data, uint32_t Start, bool MultiLine, std::string& Text,
                        uint8_t Encoding, uint32_t& Length)
{
    // Decodes text at Start. Encodings 0 and 3 are single bytes, 3 folding two-byte sequences led
    // by C0 to C3 into one char; 1 needs a byte-order mark; 2 is big-endian and 9 little-endian
    // 16-bit. Length 0 on entry means measure: scan to the data's end and return in Length the
    // bytes used; otherwise at most Length bytes are read. Results: 0 done, 2 nothing at Start, 4
    // a character above 0xFF, 5 an unknown encoding, 8 malformed, with Text cleared.
    Text.clear();
    const bool measure = Length == 0;
    if (Start >= Data.size()) {
        if (measure)
            Length = 0;
        return 2;
    }
    const size_t end = measure ? Data.size() : Start + std::min<size_t>(Length, Data.size() - Start);
    size_t pos = Start;
    const auto finish = [&](uint8_t code) {
        if (measure)
            Length = static_cast<uint32_t>(pos - Start);
        if (code == 8)
            Text.clear();
        return code;
    };
    const auto lineBreak = [&](unsigned c) { return MultiLine && (c == 0x0A || c == 0x0D); };

    switch (Encoding) {
    case 0:
    case 3: {
        uint8_t last = 0;
        while (pos < end) {
            const uint8_t b = Data[pos++];
            last = b;
            if (Encoding == 3 && b >= 0x80) {
                // A lone byte from 80 to BF keeps only its low six bits; a lead above C3 would
                // give a character beyond one byte, so it returns 4.
                if (b <= 0xBF) {
                    Text += static_cast<char>(b & 0x3F);
                } else if (b <= 0xC3) {
                    if (pos >= end)
                        return finish(8);
                    last = Data[pos++];
                    Text += static_cast<char>(((b & 0x1F) << 6) | (last & 0x3F));
                } else {
                    return finish(4);
                }
                continue;
            }
            Text += static_cast<char>(b);
            // Decoding stops after the first control character that is not an allowed line break;
            // a terminating zero stays in Text. Measuring 41 42 00 43 gives Text "AB" plus the
            // zero and Length 3.
            if (b < 0x20 && !lineBreak(b))
                break;
        }
        // A single-line text ending on a control character other than zero, LF or CR is malformed.
        if (!MultiLine && last < 0x20 && last != 0x00 && last != 0x0A && last != 0x0D)
            return finish(8);
        return finish(0);
    }
    case 1:
    case 2:
    case 9: {
        bool bigEndian = Encoding == 2;
        if (Encoding == 1) {
            // Encoding 1 needs a two-byte byte-order mark; without one the text is malformed.
            if (end - pos < 2)
                return finish(8);
            if (Data[pos] == 0xFF && Data[pos + 1] == 0xFE)
                bigEndian = false;
            else if (Data[pos] == 0xFE && Data[pos + 1] == 0xFF)
                bigEndian = true;
            else
                return finish(8);
            pos += 2;
        }
        while (end - pos >= 2) {
            const unsigned c = bigEndian ? (Data[pos] << 8) | Data[pos + 1] : Data[pos] | (Data[pos + 1] << 8);
            pos += 2;
            // A zero character ends the text and, unlike the single-byte case, is not added to
            // Text.
            if (c == 0)
                return finish(0);
            if (c > 0xFF)
                return finish(4);
            if (c < 0x20 && !lineBreak(c))
                return finish(8);
            Text += static_cast<char>(c);
        }
        pos = end;  // an odd last byte belongs to no character
        return finish(0);
    }
    default:
        return finish(5);
    }
}

// ---- TFrameIndex ----

TFrameRecord& TFrameIndex::At(int Index)
{
    // Indexes are 1-based; 0 or one beyond Count throws ERangeError.
    if (Index < 1 || Index > Count())
        throw ERangeError("Array range out of bounds.");
    return FFrames[static_cast<size_t>(Index - 1)];
}

const TFrameRecord& TFrameIndex::At(int Index) const
{
    // The const form shares the checked lookup of the other.
    return const_cast<TFrameIndex*>(this)->At(Index);
}

int TFrameIndex::Byte(int K)
{
    // Maps the flag byte number 1 or 2 to array index 0 or 1; anything else throws.
    if (K < 1 || K > 2)
        throw ERangeError("Array range out of bounds.");
    return K - 1;
}

int TFrameIndex::AddFrame(const std::string& ID)
{
    // Returns the new frame's 1-based index, or 0 for an id that is not four letters or digits;
    // the record holds the uppercased id, starts Changed and may duplicate an existing id.
    std::string id = ID;
    if (!ValidFrameID(id))
        return 0;
    TFrameRecord record;
    record.ID = id;
    record.Changed = true;
    FFrames.push_back(std::move(record));
    return Count();
}

bool TFrameIndex::DeleteFrameAt(int Index)
{
    if (Index < 1 || Index > Count())
        return false;
    FFrames.erase(FFrames.begin() + (Index - 1));
    return true;
}

bool TFrameIndex::DeleteFrame(const std::string& ID)
{
    bool deleted = false;
    // Walks from the end, so erasing does not shift frames still to be checked; every frame with
    // the exact id is removed.
    for (int i = Count(); i >= 1; --i)
        if (FFrames[static_cast<size_t>(i - 1)].ID == ID)
            deleted = DeleteFrameAt(i) || deleted;
    return deleted;
}

void TFrameIndex::SetEncryptionMethod(int Index, uint8_t Value)
{
    TFrameRecord& r = At(Index);
    // Changed is set only when the value really differs.
    if (r.EncryptionMethod != Value)
        r.Changed = true;
    r.EncryptionMethod = Value;
}

void TFrameIndex::SetGroupID(int Index, uint8_t Value)
{
    TFrameRecord& r = At(Index);
    if (r.GroupID != Value)
        r.Changed = true;
    r.GroupID = Value;
}

void TFrameIndex::SetData(int Index, std::vector<uint8_t> Value)
{
    TFrameRecord& r = At(Index);
    r.Data = std::move(Value);
    r.Changed = true;
}

void TFrameIndex::SetFlags(int Index, int K, uint8_t Value)
{
    TFrameRecord& r = At(Index);
    // Sets the flag bytes kept beside State; Changed is set whether or not the byte differs.
    r.Flags[Byte(K)] = Value;
    r.Changed = true;
}

int32_t TFrameIndex::CompressFrame(int Index, uint8_t Level)
{
    // Returns 2 for an unsynchronised frame, 1 for an encrypted one, 0 when already compressed or
    // once compressed, 4 when zlib fails; DataLength keeps the plain size, which DecompressFrame
    // later uses as its limit.
    TFrameRecord& r = At(Index);
    if (r.State[1] & ffUnsynchronisation)
        return 2;
    if (r.State[1] & ffEncryption)
        return 1;
    if (r.State[1] & ffCompression)
        return 0;
    uLongf size = compressBound(static_cast<uLong>(r.Data.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, r.Data.data(), static_cast<uLong>(r.Data.size()), ZlibLevel(Level)) != Z_OK)
        return 4;
    packed.resize(size);
    r.DataLength = static_cast<uint32_t>(r.Data.size());
    r.Data = std::move(packed);
    r.State[1] |= ffCompression;
    r.Changed = true;
    return 0;
}

int32_t TFrameIndex::DecompressFrame(int Index)
{
    TFrameRecord& r = At(Index);
    if (r.State[1] & ffUnsynchronisation)
        return 2;
    if (r.State[1] & ffEncryption)
        return 1;
    if (!(r.State[1] & ffCompression))
        return 0;
    std::vector<uint8_t> plain;
    // The inflate limit is the declared length, capped at MaxTagBody, or 64 MiB when no length was
    // declared.
    const uint32_t cap = r.DataLength != 0 ? std::min(r.DataLength, MaxTagBody) : DefaultInflateCap;
    switch (Inflate(r.Data, cap, plain)) {
    case TInflateResult::Broken: return 4;
    // With a declared length, more or fewer bytes than declared give -2; without one, a stream
    // past the default cap counts as broken, 4.
    case TInflateResult::TooLong: return r.DataLength != 0 ? -2 : 4;
    case TInflateResult::Done: break;
    }
    if (r.DataLength != 0 && plain.size() != r.DataLength)
        return -2;
    r.Data = std::move(plain);
    // DataLength goes with the flag, since the data is now plain.
    r.DataLength = 0;
    r.State[1] &= static_cast<uint8_t>(~ffCompression);
    r.Changed = true;
    return 0;
}

int32_t TFrameIndex::UnsyncFrame(int Index)
{
    TFrameRecord& r = At(Index);
    // Returns -1 when already unsynchronised; a frame neither compressed nor encrypted gets
    // DataLength set to its plain size, and UnsyncSize always records the size before zeros go in.
    if (r.State[1] & ffUnsynchronisation)
        return -1;
    if (!(r.State[1] & (ffCompression | ffEncryption)))
        r.DataLength = static_cast<uint32_t>(r.Data.size());
    r.UnsyncSize = static_cast<uint32_t>(r.Data.size());
    r.Data = UnsyncBytes(r.Data);
    r.State[1] |= ffUnsynchronisation;
    r.Changed = true;
    return 0;
}

int32_t TFrameIndex::ResyncFrame(int Index)
{
    TFrameRecord& r = At(Index);
    // Returns -1 when the frame is not unsynchronised; DataLength and UnsyncSize are left as they
    // were.
    if (!(r.State[1] & ffUnsynchronisation))
        return -1;
    r.Data = ResyncBytes(r.Data);
    r.State[1] &= static_cast<uint8_t>(~ffUnsynchronisation);
    r.Changed = true;
    return 0;
}

// ---- Loading ----

uint16_t Tid3v2tag::LoadFromFile(const std::string& FileName_, int64_t Offset)
{
    if (!FileExists(FileName_))
        return id3NoFile;
    // ReadOnly follows the file's attributes, not whether it could be opened for writing; the file
    // itself is opened for reading only, shared with other openers.
    ReadOnly = IsFileProtected(FileName_);
    const auto file = TTagDiskFile::Open(FileName_, fmOpenRead | fmShareDenyNone);
    if (!file)
        return id3NoFile;
    const uint16_t status = Load(*file, Offset);
    // FileName is taken on every result but id3FileTooShort, a missing tag or a read error
    // included.
    if (status != id3FileTooShort)
        FileName = FileName_;
    return status;
}

uint16_t Tid3v2tag::LoadFromBuffer(std::span<const uint8_t> Bytes, int64_t Offset)
{
    TTagMemoryFile file(Bytes);
    return Load(file, Offset);
}

uint16_t Tid3v2tag::Load(TTagFile& File, int64_t Offset64)
{
    const uint32_t offset = static_cast<uint32_t>(Offset64);
    const int64_t fileSize = File.Size();
    if (fileSize < 0)
        return id3IOError;
    // A file no longer than the offset has nothing to read.
    if (fileSize <= offset)
        return id3FileTooShort;
    Complete = false;
    Progress = 0;
    StatusText = "Loading tag";

    uint8_t header[10];
    // Fewer than 10 bytes after the offset cannot hold a header.
    if (fileSize - offset < 10)
        return id3NoTag;
    if (!File.ReadAt(offset, header, sizeof header))
        return id3ReadError;
    if (!IsTagHeader(header))
        return id3NoTag;
    Version = header[3];
    Revision = header[4];
    TagOffset = offset;
    if (Version != 3 && Version != 4)
        return id3BadVersion;
    // A non-zero revision is refused unless AcceptRevision is set, and then only warned about.
    if (Revision != 0 && AcceptRevision == 0)
        return id3BadRevision;
    uint16_t status = Revision != 0 ? id3WarnRevision : 0;

    // Header flags and size.
    const uint8_t flags = header[5];
    // Keeps the flag bits each version defines, the top four for 2.4 and the top three for 2.3; a
    // lower bit set is a warning.
    HeaderFlags = flags & (Version == 4 ? 0xF0 : 0xE0);
    if (flags & (Version == 4 ? 0x0F : 0x1F))
        status |= id3WarnHeaderFlags;
    // TagSize counts the body after the 10-byte header.
    TagSize = SyncSafe32(header + 6);
    // Reset so a tag without an extended header keeps none of a previous load's values.
    ExtendedFlags = 0;
    ExtendedHeaderSize = 0;
    PaddingSize = 0;
    CRC = 0;
    Restrictions = 0;

    // Every exit of the parse, early ones included, returns through Load, which records the status
    // and marks the load complete.
    const auto parse = [&]() -> uint16_t {
        Frames.Clear();  // a failed parse must not leave another file's frames behind
        Changed = false;
        // The whole body must lie inside the file before any of it is read.
        if (fileSize < int64_t{offset} + 10 + TagSize)
            return WithError(status, id3TagPastEnd);
        // Only 2.3 unsynchronises the body as one stream; a 2.4 tag's flag is applied to every
        // frame below instead.
        const bool wholeUnsync = Version == 3 && (HeaderFlags & thUnsynchronisation);
        TTagReadBuffer body(File, int64_t{offset} + 10, TagSize, wholeUnsync);
        const auto progress = [&] {
            // Percent of header plus body read from the file; with TagSize 990 and the reader 500
            // bytes past the offset it gives 50.
            Progress = static_cast<uint8_t>(std::min<int64_t>(100, (body.FilePosition() - offset) * 100 / (int64_t{TagSize} + 10)));
        };
        // A failed file read is reported as a read error, any other shortfall as corruption.
        const auto corrupt = [&] { return WithError(status, body.ReadFailed() ? id3ReadError : id3Corrupt); };

        // Extended header.
        if (Version == 3 && (HeaderFlags & thExtendedHeader) && body.Remaining() >= 11) {
            // The ten fixed bytes: a 4-byte size that excludes itself, two flag bytes and a 4-byte
            // padding size; a size of 10 means a 4-byte CRC follows, kept only when the CRC flag
            // is set.
            uint8_t ext[10];
            if (!body.Take(ext, sizeof ext))
                return corrupt();
            ExtendedHeaderSize = BigEndian32(ext);
            if (ext[4] & 0x80)
                ExtendedFlags |= teCRC;
            if ((ext[4] & 0x7F) || ext[5])
                status |= id3WarnExtendedHeader;
            PaddingSize = BigEndian32(ext + 6);
            if (ExtendedHeaderSize == 10) {
                uint8_t crc[4];
                if (!body.Take(crc, sizeof crc))
                    return corrupt();
                if (CRCPresent())
                    CRC = BigEndian32(crc);
            }
        } else if (Version == 4 && (HeaderFlags & thExtendedHeader) && body.Remaining() >= 7) {
            // The 2.4 size is syncsafe and includes its own four bytes, so 6 is the least that
            // holds the flag-byte count and one flag byte.
            uint8_t size[4];
            if (!body.Take(size, sizeof size))
                return corrupt();
            ExtendedHeaderSize = SyncSafe32(size);
            if (ExtendedHeaderSize < 6)
                return WithError(status, id3Corrupt);
            std::vector<uint8_t> ext;
            if (!body.Take(ext, ExtendedHeaderSize - 4))
                return corrupt();
            // ext[0] is the number of flag bytes, which must be at least one and fit in the
            // header.
            const size_t flagBytes = ext[0];
            if (flagBytes == 0 || 1 + flagBytes > ext.size())
                return WithError(status, id3Corrupt);
            const uint8_t extFlags = ext[1];
            ExtendedFlags = extFlags & (teUpdate | teCRC | teRestrictions);
            if ((extFlags & 0x8F) || flagBytes > 1)
                status |= id3WarnExtendedHeader;
            size_t at = 1 + flagBytes;
            // Each set flag among these four, from the top bit down, owns a length-prefixed item
            // after the flag bytes; an item running past the header is corruption.
            for (const uint8_t bit : {uint8_t{0x80}, uint8_t{teUpdate}, uint8_t{teCRC}, uint8_t{teRestrictions}}) {
                if (!(extFlags & bit))
                    continue;
                if (at >= ext.size() || ext[at] > ext.size() - at - 1)
                    return WithError(status, id3Corrupt);
                const size_t length = ext[at];
                const uint8_t* item = ext.data() + at + 1;
                if (bit == teCRC) {
                    if (length < 5)
                        return WithError(status, id3Corrupt);
                    uint64_t value = 0;
                    // The CRC item is five bytes of seven bits each, 35 bits, of which the low 32
                    // are kept.
                    for (int k = 0; k < 5; ++k)
                        value = (value << 7) | (item[k] & 0x7F);
                    CRC = static_cast<uint32_t>(value);
                } else if (bit == teRestrictions) {
                    if (length < 1)
                        return WithError(status, id3Corrupt);
                    Restrictions = item[0];
                }
                at += 1 + length;
            }
        }
        progress();

        // Some encoders write 2.4 frame sizes as plain integers: when only that reading chains
        // the frames, the whole tag is read so.
        const int64_t framesStart = int64_t{offset} + 10 + body.Consumed();
        const int64_t tagEnd = int64_t{offset} + 10 + TagSize;
        // Decided once for the whole tag by walking the headers both ways; 2.3 sizes are always
        // read plain.
        const bool plainSizes = Version == 4
                             && !FramesChain(File, framesStart, tagEnd, false) && FramesChain(File, framesStart, tagEnd, true);

        while (body.Remaining() > 0) {
            // Frame header, or padding.
            uint8_t fh[10] = {};
            // Near the body's end fewer than ten bytes may remain; they are still taken, to tell
            // padding from a cut-off header.
            const size_t got = std::min<size_t>(10, body.Remaining());
            // Offset from the tag's start, header included, counted in decoded bytes.
            const uint32_t frameOffset = 10 + body.Consumed();
            if (!body.Take(fh, got))
                return corrupt();
            progress();
            const bool zeros = std::all_of(fh, fh + got, [](uint8_t b) { return b == 0; });
            if (zeros || (got >= 4 && std::memcmp(fh, "MP3e", 4) == 0)) {
                // The padding is the bytes just taken plus the rest of the body; when a 2.3
                // extended header declared a different padding size, the declared value stays and
                // only a warning is added.
                const uint32_t found = static_cast<uint32_t>(got) + body.Remaining();
                body.Drop();
                if (Version == 3 && PaddingSize != 0 && PaddingSize != found)
                    status |= id3WarnPadding;
                else
                    PaddingSize = found;
                break;
            }
            // A partial header is corruption, as is a header with nothing after it at the body's
            // end unless padding was declared.
            if (got < 10 || (body.Remaining() == 0 && PaddingSize == 0))
                return WithError(status, id3Corrupt);

            if (Frames.Count() >= MaxFrames)
                return WithError(status, id3Corrupt);
            std::string id(reinterpret_cast<const char*>(fh), 4);
            const int index = Frames.AddFrame(id);
            // A bad id stops the whole load; frames read before it stay in the index.
            if (index == 0)
                return WithError(status, id3BadFrameID);
            TFrameRecord& frame = Frames.Record(index);
            // Removes only the frame being read, so the frames before it stay with the error
            // status.
            const auto broken = [&](uint16_t code) {
                Frames.DeleteFrameAt(index);
                return WithError(status, code);
            };
            uint32_t size = Version == 3 || plainSizes ? BigEndian32(fh + 4) : SyncSafe32(fh + 4);
            if (size > body.Remaining())
                return broken(id3Corrupt);
            // For 2.3 the frame's end, counted from the tag's start, must stay within MaxTagBody.
            if (Version == 3 && uint64_t{frameOffset} + size > MaxTagBody)
                return broken(id3Corrupt);
            frame.FrameOffset = frameOffset;
            if (Version == 3) {
                // The three 2.3 status bits at the top of byte 8 move one place down to where 2.4
                // keeps them, and the format bits map to the 2.4 names, compression bringing a
                // data-length field with it.
                frame.State[0] = static_cast<uint8_t>((fh[8] >> 1) & 0x70);
                uint8_t format = 0;
                if (fh[9] & 0x80)
                    format |= ffCompression | ffDataLengthIndicator;
                if (fh[9] & 0x40)
                    format |= ffEncryption;
                if (fh[9] & 0x20)
                    format |= ffGrouping;
                frame.State[1] = format;
            } else {
                frame.State[0] = fh[8];
                // The header's flag makes every frame unsynchronised, flagged or not.
                frame.State[1] = fh[9] | ((HeaderFlags & thUnsynchronisation) ? ffUnsynchronisation : 0);
            }
            // Flags starts as a copy of State; ResyncFrame, DecompressFrame and ReplaceData later
            // change State only.
            frame.Flags[0] = frame.State[0];
            frame.Flags[1] = frame.State[1];

            // Extra header bytes, each taken out of the frame's size.
            const auto extra = [&](uint8_t* out, uint32_t count) {
                if (size < count || !body.Take(out, count))
                    return false;
                size -= count;
                return true;
            };
            uint8_t bytes[4];
            const uint8_t format = frame.State[1];
            bool ok = true;
            // 2.3 orders the extra fields length, encryption, group; 2.4 orders them group,
            // encryption, length, with the length syncsafe.
            if (Version == 3) {
                if (ok && (format & ffCompression) && (ok = extra(bytes, 4)))
                    frame.DataLength = BigEndian32(bytes);
                if (ok && (format & ffEncryption) && (ok = extra(bytes, 1)))
                    frame.EncryptionMethod = bytes[0];
                if (ok && (format & ffGrouping) && (ok = extra(bytes, 1)))
                    frame.GroupID = bytes[0];
            } else {
                if (ok && (format & ffGrouping) && (ok = extra(bytes, 1)))
                    frame.GroupID = bytes[0];
                if (ok && (format & ffEncryption) && (ok = extra(bytes, 1)))
                    frame.EncryptionMethod = bytes[0];
                if (ok && (format & ffDataLengthIndicator) && (ok = extra(bytes, 4)))
                    frame.DataLength = SyncSafe32(bytes);
            }
            if (!ok && !body.ReadFailed()) {
                // Only this frame is lost: its bytes are passed over and its neighbours read.
                std::vector<uint8_t> rest;
                // The frame's remaining bytes are read and thrown away, so the next header starts
                // at the right place.
                if (!body.Take(rest, size))
                    return broken(body.ReadFailed() ? id3ReadError : id3Corrupt);
                Frames.DeleteFrameAt(index);
                status |= id3WarnFrameDropped;
                continue;
            }
            // A failed file read stops the load.
            if (!ok)
                return broken(id3ReadError);
            // Ten header bytes plus the extra fields just taken; with grouping and a data length
            // that is 15.
            frame.HeaderLength = body.Consumed() + 10 - frameOffset;
            if (!body.Take(frame.Data, size))
                return broken(body.ReadFailed() ? id3ReadError : id3Corrupt);
            // A frame as read is not Changed, unlike one AddFrame creates.
            frame.Changed = false;
        }
        return status;
    };

    status = parse();
    LoadStatus = status;
    Complete = true;
    Progress = 100;
    StatusText = "Load Complete";
    return status;
}

// ---- Frame access ----

void Tid3v2tag::SetBit(uint8_t& Field, uint8_t Bit, bool Value)
{
    // Any bit change marks the whole tag Changed, even when the value was already so.
    Field = Value ? static_cast<uint8_t>(Field | Bit) : static_cast<uint8_t>(Field & ~Bit);
    Changed = true;
}

// Brings a frame's data to plain bytes: 0, 9 encrypted, 8 compressed data that cannot be inflated.
uint8_t Tid3v2tag::PrepareFrame(int Index)
{
    // The resync stays done even when the frame then proves unreadable, and a failed inflate
    // leaves the compressed bytes in place.
    if (Frames.StateUnsynchronisation(Index))
        Frames.ResyncFrame(Index);
    if (Frames.StateEncryption(Index))
        return 9;
    if (Frames.StateCompression(Index) && Frames.DecompressFrame(Index) != 0)
        return 8;
    return 0;
}

namespace {
int FindFrame(const TFrameIndex& frames, const std::string& id)
{
    // The first frame with the id, as a 1-based index; 0 when there is none.
    for (int i = 1; i <= frames.Count(); ++i)
        if (frames.ID(i) == id)
            return i;
    return 0;
}

// Replaces a frame's data by plain new bytes: the writer brings it to the wanted flags.
void ReplaceData(TFrameRecord& frame, std::vector<uint8_t> data)
{
    frame.Data = std::move(data);
    // Status and format bits both go, since the new bytes are plain: not compressed, encrypted or
    // unsynchronised.
    frame.State[0] = frame.State[1] = 0;
    frame.DataLength = 0;
    frame.UnsyncSize = 0;
    frame.Changed = true;
}

void AppendText(std::vector<uint8_t>& data, const std::string& text)
{
    data.insert(data.end(), text.begin(), text.end());
}

// A description followed by exactly one zero byte.
void AppendDescription(std::vector<uint8_t>& data, const std::string& description)
{
    AppendText(data, description);
    // "abc" gives a b c 0, and "abc" with a zero already at its end gives the same bytes; an empty
    // description gives a single zero.
    if (description.empty() || description.back() != '\0')
        data.push_back(0);
}

// Decodes a description at start: true with its text and the bytes it takes, one trailing
// zero character dropped.
bool DecodeDescription(std::span<const uint8_t> data, uint32_t start, uint8_t encoding, std::string& text, uint32_t& length)
{
    length = 0;
    const uint8_t code = DecodeFrameText(data, start, false, text, encoding, length);
    // Nothing at start reads as an empty description taking no bytes.
    if (code == 2) {
        text.clear();
        length = 0;
        return true;
    }
    if (code != 0)
        return false;
    // Length still counts the dropped zero, so start + length is where the text after the
    // description begins.
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return true;
}
}

uint8_t Tid3v2tag::GetTextFrame(const std::string& ID, std::string& Text)
{
    Text.clear();
    // 3 for an id that is not a plain text frame, 1 when the frame is absent, 2 when it has no
    // data.
    if (!IsTextFrameID(ID))
        return 3;
    const int index = FindFrame(Frames, ID);
    if (index == 0)
        return 1;
    if (Frames.DataSize(index) == 0)
        return 2;
    if (const uint8_t code = PrepareFrame(index); code != 0)
        return code;
    const std::vector<uint8_t>& data = Frames.Data(index);
    if (data.empty())
        return 2;
    uint32_t length = 0;
    // Byte 0 holds the encoding; a frame of only that byte gets 2 back from DecodeFrameText.
    return DecodeFrameText(data, 1, false, Text, data[0], length);
}

int8_t Tid3v2tag::SetTextFrame(const std::string& ID, const std::string& Text)
{
    if (!IsTextFrameID(ID))
        return 3;
    int index = FindFrame(Frames, ID);
    // Empty text deletes the first frame with the id and returns -1, or returns 0 when there was
    // none.
    if (Text.empty()) {
        if (index == 0)
            return 0;
        Frames.DeleteFrameAt(index);
        Changed = true;
        return -1;
    }
    if (index == 0 && (index = Frames.AddFrame(ID)) == 0)
        return 3;
    // Written as encoding 0 with no terminating zero.
    std::vector<uint8_t> data{0};
    AppendText(data, Text);
    ReplaceData(Frames.Record(index), std::move(data));
    Changed = true;
    return 0;
}

uint8_t Tid3v2tag::UnreadableFrame(int Index)
{
    if (Frames.DataSize(Index) == 0)
        return 2;
    return PrepareFrame(Index);
}

int Tid3v2tag::FindComment(const std::string& Description, const std::string& Language, TCOMMRecord* Rec, uint8_t* TextCode,
                           uint8_t& Unreadable)
{
    Unreadable = 0;
    // Unreadable keeps the code of the first COMM frame that could not be read; callers return it
    // when nothing matches.
    for (int i = 1; i <= Frames.Count(); ++i) {
        if (Frames.ID(i) != "COMM")
            continue;
        if (const uint8_t code = UnreadableFrame(i); code != 0) {
            if (Unreadable == 0)
                Unreadable = code;
            continue;
        }
        const std::vector<uint8_t>& data = Frames.Data(i);
        if (data.size() < 4)
            continue;  // not even the language is there
        std::string description;
        uint32_t length = 0;
        // The description follows the encoding byte and the 3-byte language, in the frame's
        // encoding; a frame whose description cannot be decoded is passed over.
        if (!DecodeDescription(data, 4, data[0], description, length))
            continue;
        const std::string language(reinterpret_cast<const char*>(data.data()) + 1, 3);
        // A Language not exactly three characters matches any language; the description must match
        // exactly.
        if (description != Description || (Language.size() == 3 && language != Language))
            continue;
        if (Rec) {
            Rec->Encoding = data[0];
            Rec->Language = language;
            Rec->Description = description;
            uint32_t textLength = 0;
            // Text after the description is read in multi-line mode; nothing after it, code 2,
            // counts as an empty text and reports 0.
            const uint8_t code = DecodeFrameText(data, 4 + length, true, Rec->Text, data[0], textLength);
            *TextCode = code == 2 ? 0 : code;
        }
        return i;
    }
    return 0;
}

uint8_t Tid3v2tag::GetComment(TCOMMRecord& Rec, const std::string& Description, const std::string& Language)
{
    Rec = TCOMMRecord{};
    uint8_t code = 0, unreadable = 0;
    if (FindComment(Description, Language, &Rec, &code, unreadable) != 0)
        return code;
    // 1 when no comment matches and none was unreadable.
    return unreadable != 0 ? unreadable : 1;
}

namespace {
// A frame of the kind whose bytes cannot be read (encrypted, or compressed past repair) may be
// the very one a setter is asked for: it is neither doubled by a new frame nor deleted in its
// stead. A frame without data names nothing, and the writer drops it.
bool RefusesSetter(uint8_t unreadable)
{
    return unreadable == 8 || unreadable == 9;
}
}

int8_t Tid3v2tag::SetComment(const TCOMMRecord& Rec, const std::string& Description, const std::string& Language)
{
    uint8_t unreadable = 0;
    int index = FindComment(Description, Language, nullptr, nullptr, unreadable);
    // With no match, the code of an unreadable COMM becomes the result, so no new frame is made
    // beside it.
    if (index == 0 && RefusesSetter(unreadable))
        return static_cast<int8_t>(unreadable);
    // Empty text deletes the matching comment and returns -1, or returns 0 when there was none.
    if (Rec.Text.empty()) {
        if (index == 0)
            return 0;
        Frames.DeleteFrameAt(index);
        Changed = true;
        return -1;
    }
    // 6 for an encoding above 3, 7 for a language not exactly three characters or holding a
    // control character.
    if (Rec.Encoding > 3)
        return 6;
    if (Rec.Language.size() != 3 ||
        std::any_of(Rec.Language.begin(), Rec.Language.end(), [](char c) { return static_cast<uint8_t>(c) < 0x20; }))
        return 7;
    if (index == 0)
        index = Frames.AddFrame("COMM");
    // Encoding byte, the 3-byte language, the description with one zero after it, then the text
    // bytes as given.
    std::vector<uint8_t> data{Rec.Encoding};
    AppendText(data, Rec.Language);
    AppendDescription(data, Rec.Description);
    AppendText(data, Rec.Text);
    ReplaceData(Frames.Record(index), std::move(data));
    Changed = true;
    return 0;
}

int Tid3v2tag::FindUserURL(const std::string& Description, TWXXXRecord* Rec, uint8_t& Unreadable)
{
    Unreadable = 0;
    for (int i = 1; i <= Frames.Count(); ++i) {
        if (Frames.ID(i) != "WXXX")
            continue;
        if (const uint8_t code = UnreadableFrame(i); code != 0) {
            if (Unreadable == 0)
                Unreadable = code;
            continue;
        }
        const std::vector<uint8_t>& data = Frames.Data(i);
        std::string description;
        uint32_t length = 0;
        // The description follows the encoding byte; a frame whose description cannot be decoded
        // or differs is passed over.
        if (!DecodeDescription(data, 1, data[0], description, length) || description != Description)
            continue;
        if (Rec) {
            Rec->Encoding = data[0];
            Rec->Description = description;
            uint32_t urlLength = 0;
            // The URL is always decoded as single bytes, encoding 0, whatever the frame's own
            // encoding byte says.
            DecodeFrameText(data, 1 + length, false, Rec->URL, 0, urlLength);
        }
        return i;
    }
    return 0;
}

uint8_t Tid3v2tag::GetUserURL(TWXXXRecord& Rec, const std::string& Description)
{
    Rec = TWXXXRecord{};
    uint8_t unreadable = 0;
    if (FindUserURL(Description, &Rec, unreadable) != 0)
        return 0;
    return unreadable != 0 ? unreadable : 1;
}

uint8_t Tid3v2tag::SetUserURL(const TWXXXRecord& Rec, const std::string& Description)
{
    // An empty URL is refused with 2 instead of deleting a frame, unlike SetComment.
    if (Rec.URL.empty())
        return 2;
    if (Rec.Encoding > 3)
        return 6;
    uint8_t unreadable = 0;
    int index = FindUserURL(Description, nullptr, unreadable);
    if (index == 0 && RefusesSetter(unreadable))
        return unreadable;
    if (index == 0)
        index = Frames.AddFrame("WXXX");
    // Encoding byte, the description with one zero after it, then the URL bytes as given.
    std::vector<uint8_t> data{Rec.Encoding};
    AppendDescription(data, Rec.Description);
    AppendText(data, Rec.URL);
    ReplaceData(Frames.Record(index), std::move(data));
    Changed = true;
    return 0;
}
