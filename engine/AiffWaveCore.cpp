/*
 * Reads an AIFF or AIFF-C header through a byte-reader callback and serves the same samples as a
 * WAVE file. ReadAiffLayout walks the FORM's chunks until it has seen both COMM and SSND, and it
 * fills TAiffLayout only when every check passes. TAiffAsWave builds a 46-byte RIFF header once,
 * in its constructor. Its Read serves offsets below 46 from that header and maps later offsets
 * into the SSND data, turning whole samples (byte order reversed, or the sign bit of 8-bit samples
 * flipped) before copying the asked range.
 */
#include "engine/AiffWaveCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

uint32_t Big32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint16_t Big16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// The 80-bit extended number of the sample rate, rounded to whole hertz; 0 when out of range.
uint32_t ExtendedRate(const uint8_t* p)
{
    // The value is mantissa × 2^(exponent − 16383 − 63). For 44100 Hz the exponent is 16398 and
    // the mantissa is 44100 × 2^48, so the shift is −48 and the result is 44100.
    const int exponent = (p[0] & 0x7F) << 8 | p[1];
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | p[2 + i];
    if ((p[0] & 0x80) || mantissa == 0)
        return 0;
    const double rate = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    // The 1..1e7 bounds also keep the rounded value inside uint32_t.
    return rate >= 1 && rate <= 1e7 ? static_cast<uint32_t>(std::lround(rate)) : 0;
}

bool ReadExactly(const TByteReader& read, uint64_t offset, uint8_t* out, size_t size)
{
    return read(offset, out, size) == size;
}

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

bool ReadAiffLayout(const TByteReader& read, uint64_t fileSize, TAiffLayout& layout)
{
    uint8_t head[12];
    // The file must open with a 12-byte FORM header: tag, size, then form type.
    if (fileSize < 12 || !ReadExactly(read, 0, head, sizeof head) || std::memcmp(head, "FORM", 4) != 0)
        return false;
    const bool compressedForm = std::memcmp(head + 8, "AIFC", 4) == 0;
    if (!compressedForm && std::memcmp(head + 8, "AIFF", 4) != 0)
        return false;
    // The form's declared end (8 header bytes plus its size) is clamped to the file's size, so an
    // oversized size field cannot send the walk past the file.
    const uint64_t end = std::min<uint64_t>(fileSize, 8 + static_cast<uint64_t>(Big32(head + 4)));
    TAiffLayout found;
    uint32_t frames = 0;
    int bits = 0;
    bool common = false, sound = false;
    for (uint64_t at = 12; at + 8 <= end && !(common && sound);) {
        uint8_t chunk[8];
        if (!ReadExactly(read, at, chunk, sizeof chunk))
            return false;
        const uint64_t size = Big32(chunk + 4);
        const uint64_t body = at + 8;
        if (std::memcmp(chunk, "COMM", 4) == 0) {
            uint8_t comm[22];
            // A COMM body needs 18 bytes (channels, frames, bits, 10-byte rate). Up to 22 are read
            // so that an AIFF-C compression tag at offset 18 comes along.
            if (size < 18 || !ReadExactly(read, body, comm, std::min<uint64_t>(size, sizeof comm)))
                return false;
            found.Channels = Big16(comm);
            frames = Big32(comm + 2);
            bits = Big16(comm + 6);
            found.SampleRate = ExtendedRate(comm + 8);
            if (compressedForm) {
                if (size < 22)
                    return false;
                const auto is = [&](const char* tag) { return std::memcmp(comm + 18, tag, 4) == 0; };
                if (is("sowt"))
                    found.BigEndian = false;
                else if (is("fl32") || is("FL32") || is("fl64") || is("FL64"))
                    found.Float = true;
                else if (!is("NONE") && !is("twos"))
                    return false;  // a compressed kind: not plain samples
            }
            common = true;
        } else if (std::memcmp(chunk, "SSND", 4) == 0) {
            uint8_t offset[4];
            if (size < 8 || !ReadExactly(read, body, offset, sizeof offset))
                return false;
            // The SSND body opens with a 4-byte offset and a 4-byte block size; the samples start
            // after both, plus that offset.
            found.DataOffset = body + 8 + Big32(offset);
            found.DataSize = std::min(body + size, end) > found.DataOffset ? std::min(body + size, end) - found.DataOffset : 0;
            sound = true;
        }
        // Chunks are padded to even length: a 7-byte chunk at 12 puts the next header at 12 + 8 +
        // 7 + 1 = 28.
        at = body + size + (size & 1);
    }
    if (!common || !sound || found.Channels == 0 || found.Channels > 32 || bits < 1 || bits > 64 || found.SampleRate == 0)
        return false;
    // The stored width rounds bits up to whole bytes: 12 bits take 2, 24 take 3.
    found.BytesPerSample = static_cast<uint16_t>((bits + 7) / 8);
    if (found.Float && found.BytesPerSample != 4 && found.BytesPerSample != 8)
        return false;
    const uint64_t frameBytes = static_cast<uint64_t>(found.Channels) * found.BytesPerSample;
    found.DataSize = std::min<uint64_t>(found.DataSize, static_cast<uint64_t>(frames) * frameBytes);
    // The frame count caps the size, then a partial frame is dropped: stereo 16-bit frames are 4
    // bytes, so 1003 bytes become 1000.
    found.DataSize -= found.DataSize % frameBytes;
    // With this limit the RIFF size, 38 bytes more than the data, still fits in 32 bits.
    if (found.DataSize > 0xFFFFFFFFull - 64)
        return false;  // beyond what a WAVE header can say
    layout = found;
    return true;
}

TAiffAsWave::TAiffAsWave(const TAiffLayout& layout, TByteReader read) : FLayout(layout), FRead(std::move(read))
{
    const uint32_t blockAlign = static_cast<uint32_t>(layout.Channels) * layout.BytesPerSample;
    const uint32_t dataSize = static_cast<uint32_t>(layout.DataSize);
    PutTag(FHeader, "RIFF");
    // Counts everything after the first 8 bytes: 4 for WAVE, 26 for the fmt chunk with its header,
    // and 8 for the data chunk header.
    Put32(FHeader, 4 + 26 + 8 + dataSize);
    PutTag(FHeader, "WAVE");
    PutTag(FHeader, "fmt ");
    Put32(FHeader, 18);
    Put16(FHeader, layout.Float ? 3 : 1);  // IEEE float or PCM
    Put16(FHeader, layout.Channels);
    Put32(FHeader, layout.SampleRate);
    Put32(FHeader, layout.SampleRate * blockAlign);
    Put16(FHeader, blockAlign);
    // The declared bits are the stored width, so 12-bit samples are described as 16.
    Put16(FHeader, layout.BytesPerSample * 8u);
    Put16(FHeader, 0);
    PutTag(FHeader, "data");
    Put32(FHeader, dataSize);
}

size_t TAiffAsWave::Read(uint64_t offset, uint8_t* out, size_t size) const
{
    size_t done = 0;
    // Offsets inside the header are served from FHeader; the loop below then continues right after
    // it.
    if (offset < FHeader.size()) {
        done = static_cast<size_t>(std::min<uint64_t>(size, FHeader.size() - offset));
        std::memcpy(out, FHeader.data() + offset, done);
    }
    const size_t width = FLayout.BytesPerSample;
    std::vector<uint8_t> buffer;
    while (done < size) {
        const uint64_t at = offset + done - FHeader.size();  // in the samples
        if (at >= FLayout.DataSize)
            break;
        // Whole samples are read and turned, then the asked part of them copied.
        const uint64_t first = at - at % width;
        const size_t want = static_cast<size_t>(std::min<uint64_t>({size - done, FLayout.DataSize - at, 1 << 16}));
        // Reads span whole samples. With width 2, at 5 and 4 bytes wanted, first is 4 and last is
        // 10, so skip is 1 and 4 of the 6 turned bytes are copied.
        const uint64_t last = std::min<uint64_t>(FLayout.DataSize, (at + want + width - 1) / width * width);
        buffer.resize(static_cast<size_t>(last - first));
        const size_t got = FRead(FLayout.DataOffset + first, buffer.data(), buffer.size());
        // A trailing partial sample from a short read is neither turned nor copied.
        const size_t whole = got - got % width;
        for (size_t i = 0; i < whole; i += width) {
            if (width == 1)
                buffer[i] ^= 0x80;  // signed to unsigned
            else if (FLayout.BigEndian)
                std::reverse(buffer.begin() + static_cast<ptrdiff_t>(i), buffer.begin() + static_cast<ptrdiff_t>(i + width));
        }
        const size_t skip = static_cast<size_t>(at - first);
        if (whole <= skip)
            break;
        const size_t copy = std::min(want, whole - skip);
        std::memcpy(out + done, buffer.data() + skip, copy);
        done += copy;
        if (copy < want)
            break;
    }
    return done;
}
