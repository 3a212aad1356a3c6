// AIFF files seen as WAVE files: the header the wave parser reads, the samples turned to its
// byte order at any offset, and the files that are not plain samples left to the system.
#include "engine/AiffWaveCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TAiffSpec {
    const char* Form = "AIFF";
    const char* Compression = "NONE";  // AIFC only
    int Channels = 2;
    int Bits = 16;
    uint32_t Rate = 44100;
    uint32_t Frames = 0;               // 0: as many as the samples hold
    bool ChunkBefore = false;          // an odd-sized chunk before COMM (its pad byte)
    std::vector<uint8_t> Samples;
};

void Put(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

void Big(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Aiff builds a whole FORM file from a spec: the form type, an optional NAME chunk, COMM, then
// SSND holding the samples. Each chunk size is worked out from the bytes just written, so any spec
// gives sizes that agree, apart from the cases the tests cut afterwards.
std::vector<uint8_t> Aiff(const TAiffSpec& spec)
{
    const bool aifc = std::strcmp(spec.Form, "AIFC") == 0;
    std::vector<uint8_t> body;
    Put(body, spec.Form);
    // The NAME chunk claims 3 bytes but carries a fourth, zero pad byte. COMM then starts on an
    // even offset only if the reader skips size + 1 for odd sizes.
    if (spec.ChunkBefore) {
        Put(body, "NAME");
        Big(body, 3, 4);
        body.insert(body.end(), {'a', 'b', 'c', 0});
    }
    Put(body, "COMM");
    // COMM is 18 bytes for AIFF. AIFC adds the 4-byte compression type and a 2-byte empty name,
    // making 24.
    Big(body, aifc ? 24 : 18, 4);
    Big(body, static_cast<uint64_t>(spec.Channels), 2);
    // Bits round up to whole bytes, so 12 bits take 2. With 4 bytes of 16-bit stereo the frame
    // count is 4 / (2 * 2) = 1. The no-channels case sets Frames, so this division never runs with
    // a zero divisor there.
    const int width = (spec.Bits + 7) / 8;
    const uint32_t frames = spec.Frames ? spec.Frames : static_cast<uint32_t>(spec.Samples.size() / (spec.Channels * width));
    Big(body, frames, 4);
    Big(body, static_cast<uint64_t>(spec.Bits), 2);
    // The rate as an 80-bit extended number.
    int top = 31;
    while (top > 0 && !(spec.Rate >> top))
        --top;
    Big(body, static_cast<uint64_t>(16383 + top), 2);
    Big(body, static_cast<uint64_t>(spec.Rate) << (63 - top), 8);
    if (aifc) {
        Put(body, spec.Compression);
        body.insert(body.end(), {0, 0});  // an empty name, padded
    }
    Put(body, "SSND");
    // The SSND size counts its 8 bytes of offset and block size, both written as zero, ahead of
    // the samples.
    Big(body, 8 + spec.Samples.size(), 4);
    Big(body, 0, 8);
    body.insert(body.end(), spec.Samples.begin(), spec.Samples.end());
    std::vector<uint8_t> file;
    Put(file, "FORM");
    // The FORM size covers everything after the size field, the form type included.
    Big(file, body.size(), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// The reader holds file by reference, so the vector must outlive every use of it. It returns 0 at
// or past the end and a short count for a read that runs over the end.
TByteReader ReaderOf(const std::vector<uint8_t>& file)
{
    return [&file](uint64_t offset, uint8_t* out, size_t size) {
        if (offset >= file.size())
            return size_t{0};
        const size_t n = std::min<size_t>(size, file.size() - static_cast<size_t>(offset));
        std::memcpy(out, file.data() + offset, n);
        return n;
    };
}

// Reads width bytes as little-endian. For example, {0x34, 0x12} at at gives 0x1234.
uint32_t Little(const std::vector<uint8_t>& bytes, size_t at, int width)
{
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}

// Whole asks for 16 bytes more than Size() and keeps only what Read returns. The size check after
// it then catches a Read that stops short or runs past Size().
std::vector<uint8_t> Whole(const TAiffAsWave& wave)
{
    std::vector<uint8_t> out(static_cast<size_t>(wave.Size()) + 16, 0xEE);
    out.resize(wave.Read(0, out.data(), out.size()));
    return out;
}

}  // namespace

TEST(AiffWave, TheHeaderAndSamplesAreThoseOfTheSameWaveFile)
{
    struct TCase {
        const char* Name;
        TAiffSpec Spec;
        std::vector<uint8_t> WaveSamples;
        int FormatTag;
    };
    // Expected samples show each sample's bytes reversed. 8-bit values flip their sign bit (0x80
    // to 0x00, 0x7F to 0xFF), sowt bytes pass through, and fl32 gets format tag 3 instead of 1.
    const TCase cases[] = {
        {"16-bit stereo", {.Channels = 2, .Bits = 16, .Rate = 44100, .Samples = {0x12, 0x34, 0xAB, 0xCD}}, {0x34, 0x12, 0xCD, 0xAB}, 1},
        {"8-bit mono is unsigned", {.Channels = 1, .Bits = 8, .Rate = 22050, .Samples = {0x80, 0x00, 0x7F}}, {0x00, 0x80, 0xFF}, 1},
        {"24-bit after a padded chunk",
         {.Channels = 1, .Bits = 24, .Rate = 48000, .ChunkBefore = true, .Samples = {1, 2, 3, 4, 5, 6}},
         {3, 2, 1, 6, 5, 4},
         1},
        {"12-bit in two bytes", {.Channels = 1, .Bits = 12, .Rate = 8000, .Samples = {0x7F, 0xF0}}, {0xF0, 0x7F}, 1},
        {"AIFC twos", {.Form = "AIFC", .Compression = "twos", .Channels = 1, .Bits = 16, .Rate = 11025, .Samples = {1, 2}}, {2, 1}, 1},
        {"AIFC sowt is little-endian already",
         {.Form = "AIFC", .Compression = "sowt", .Channels = 1, .Bits = 16, .Rate = 11025, .Samples = {1, 2}},
         {1, 2},
         1},
        {"AIFC fl32 is float", {.Form = "AIFC", .Compression = "fl32", .Channels = 1, .Bits = 32, .Samples = {0x3F, 0x80, 0, 0}}, {0, 0, 0x80, 0x3F}, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> file = Aiff(c.Spec);
        TAiffLayout layout;
        ASSERT_TRUE(ReadAiffLayout(ReaderOf(file), file.size(), layout));
        const TAiffAsWave wave(layout, ReaderOf(file));
        const std::vector<uint8_t> bytes = Whole(wave);
        ASSERT_EQ(bytes.size(), wave.Size());
        const int width = (c.Spec.Bits + 7) / 8;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        // The RIFF size leaves out the "RIFF" tag and the size field itself, so it is 8 less than
        // the total.
        EXPECT_EQ(Little(bytes, 4, 4), bytes.size() - 8);
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(Little(bytes, 20, 2), static_cast<uint32_t>(c.FormatTag));
        EXPECT_EQ(Little(bytes, 22, 2), static_cast<uint32_t>(c.Spec.Channels));
        EXPECT_EQ(Little(bytes, 24, 4), c.Spec.Rate);
        // For 16-bit stereo at 44100 this gives a byte rate of 44100 * 4 = 176400 and a block
        // align of 4. A 12-bit file reports 16 bits, since the bits field is width * 8.
        EXPECT_EQ(Little(bytes, 28, 4), c.Spec.Rate * static_cast<uint32_t>(c.Spec.Channels * width));
        EXPECT_EQ(Little(bytes, 32, 2), static_cast<uint32_t>(c.Spec.Channels * width));
        EXPECT_EQ(Little(bytes, 34, 2), static_cast<uint32_t>(width * 8));
        // The "data" tag and its size are taken as the header's last 8 bytes, so the test does not
        // fix the header's length.
        const size_t data = wave.Header().size();
        EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(data) - 8, bytes.begin() + static_cast<long>(data) - 4), "data");
        EXPECT_EQ(Little(bytes, data - 4, 4), c.WaveSamples.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<long>(data), bytes.end()), c.WaveSamples);
    }
}

// Offsets fall inside the header, across the 3-byte sample boundaries, and near and past the end.
// Each read must match the same slice of one whole read.
TEST(AiffWave, AReadAtAnyOffsetIsThatPartOfTheWholeFile)
{
    std::vector<uint8_t> samples(3 * 2 * 1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(i * 7 + i / 5);
    const std::vector<uint8_t> file = Aiff({.Channels = 2, .Bits = 24, .Rate = 44100, .Samples = samples});
    TAiffLayout layout;
    ASSERT_TRUE(ReadAiffLayout(ReaderOf(file), file.size(), layout));
    const TAiffAsWave wave(layout, ReaderOf(file));
    const std::vector<uint8_t> whole = Whole(wave);
    for (const uint64_t offset : {0, 1, 20, 45, 46, 47, 48, 1000, 5999, 6040, 6045})
        for (const size_t size : {1, 2, 3, 5, 64, 4096}) {
            std::vector<uint8_t> part(size, 0xEE);
            const size_t got = wave.Read(offset, part.data(), size);
            // The expected count is clipped the same way ReaderOf clips.
            const size_t expected = offset >= whole.size() ? 0 : std::min<size_t>(size, whole.size() - static_cast<size_t>(offset));
            ASSERT_EQ(got, expected) << offset << "+" << size;
            EXPECT_TRUE(std::equal(part.begin(), part.begin() + static_cast<long>(got), whole.begin() + static_cast<long>(offset)))
                << offset << "+" << size;
        }
}

TEST(AiffWave, FilesThatAreNoPlainSamplesAreLeftToTheSystem)
{
    const std::vector<uint8_t> plain = Aiff({.Channels = 1, .Bits = 16, .Samples = {1, 2, 3, 4}});
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
    };
    std::vector<uint8_t> wave = plain;
    // Bytes 8 to 11 hold the form type.
    std::memcpy(wave.data() + 8, "WAVE", 4);
    std::vector<uint8_t> noSound = plain;
    // plain is 12 + 26 (COMM) + 20 (SSND) = 58 bytes. Dropping 20 removes SSND, while the FORM
    // size still claims it.
    noSound.resize(plain.size() - 4 - 8 - 8);  // the SSND chunk cut off
    std::vector<uint8_t> truncatedCommon = plain;
    // This keeps only 10 of COMM's 18 bytes.
    truncatedCommon.resize(12 + 8 + 10);
    const TCase cases[] = {
        {"a compressed AIFF-C", Aiff({.Form = "AIFC", .Compression = "ulaw", .Channels = 1, .Bits = 16, .Samples = {1, 2}})},
        {"another form", wave},
        {"no sound chunk", noSound},
        {"a truncated common chunk", truncatedCommon},
        {"no channels", Aiff({.Channels = 0, .Bits = 16, .Frames = 1, .Samples = {1, 2}})},
        {"an empty file", {}},
    };
    for (const TCase& c : cases) {
        TAiffLayout layout;
        EXPECT_FALSE(ReadAiffLayout(ReaderOf(c.File), c.File.size(), layout)) << c.Name;
    }
}

TEST(AiffWave, ACutFileGivesItsWholeFramesOnly)
{
    // The header promises 10 stereo 16-bit frames; the file ends inside the third.
    std::vector<uint8_t> file = Aiff({.Channels = 2, .Bits = 16, .Frames = 10, .Samples = std::vector<uint8_t>(40, 1)});
    // Only 10 of the 40 sample bytes are left. That is two whole 4-byte frames plus 2 bytes of the
    // third, so DataSize should be 8, even though SSND and COMM still claim more.
    file.resize(file.size() - 40 + 10);
    TAiffLayout layout;
    ASSERT_TRUE(ReadAiffLayout(ReaderOf(file), file.size(), layout));
    EXPECT_EQ(layout.DataSize, 8u);
    const TAiffAsWave wave(layout, ReaderOf(file));
    EXPECT_EQ(Whole(wave).size(), wave.Header().size() + 8);
}
