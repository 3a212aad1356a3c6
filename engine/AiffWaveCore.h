#pragma once
// An uncompressed AIFF or AIFF-C file seen as the WAVE file of the same samples: a header, then
// the sample bytes in little-endian order (8-bit ones unsigned), read at any offset. The engine
// hands AIFF files to the platform's wave parser through it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct TAiffLayout {
    uint16_t Channels = 0;
    uint16_t BytesPerSample = 0;  // the stored width: 12-bit samples take 2
    uint32_t SampleRate = 0;
    bool BigEndian = true;        // AIFF-C "sowt" stores little-endian
    bool Float = false;           // AIFF-C "fl32"/"fl64"
    uint64_t DataOffset = 0;      // of the first sample in the file
    uint64_t DataSize = 0;        // whole frames that are in the file
};

// Reads up to `size` bytes at `offset`; answers how many it read.
using TByteReader = std::function<size_t(uint64_t offset, uint8_t* out, size_t size)>;

// The layout of an AIFF or AIFF-C file of uncompressed samples; false for any other file, or
// one whose header is broken or truncated.
bool ReadAiffLayout(const TByteReader& read, uint64_t fileSize, TAiffLayout& layout);

class TAiffAsWave {
public:
    TAiffAsWave(const TAiffLayout& layout, TByteReader read);
    uint64_t Size() const { return FHeader.size() + FLayout.DataSize; }
    // Fills `out` from `offset` of the WAVE file; answers how many bytes it filled (fewer at
    // the end, or where the file gives fewer).
    size_t Read(uint64_t offset, uint8_t* out, size_t size) const;
    const std::vector<uint8_t>& Header() const { return FHeader; }

private:
    TAiffLayout FLayout;
    TByteReader FRead;
    std::vector<uint8_t> FHeader;
};
