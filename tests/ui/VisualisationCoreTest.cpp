// The visualisation's analysers on synthetic PCM and its drawing into a bitmap: where a sine's
// bin lands, the full scale of every sample format, channel limits, empty blocks, the bars'
// geometry, peak hold and fall, and the fade.
#include "ui/VisualisationCore.h"

#include "DSFilters/dspFastFourier.h"
#include "graphics/Bitmap32Core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {
// This is the height of every test bitmap; the width is TVisualBuffers::Bars, and the tests
// address columns up to 254.
constexpr int kHeight = 40;
constexpr uint32_t kBack = 0xBB7B42;
// kBack goes to DrawVisual as the background, and kBack32 is what Drawn compares each pixel with,
// so the two must name the same colour.
const TColor32 kBack32 = MakeColor32(0x42, 0x7B, 0xBB);

struct TFormat {
    const char* Name;
    int Bits;
    bool Float;
};
// There are four integer widths and one float format; each test that loops over them expects all
// five to read on one scale.
constexpr TFormat kFormats[] = {{"8-bit", 8, false}, {"16-bit", 16, false}, {"24-bit", 24, false},
                                {"32-bit", 32, false}, {"float", 32, true}};

// Interleaved PCM of `channels` channels; sample(frame, channel) in -1..1 of full scale.
template <class F>
std::vector<uint8_t> MakePCM(const TFormat& format, int channels, int frames, F sample)
{
    const int bytes = format.Bits / 8;
    std::vector<uint8_t> pcm(static_cast<size_t>(frames) * channels * bytes);
    uint8_t* p = pcm.data();
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c, p += bytes) {
            const double s = std::clamp(sample(f, c), -1.0, 1.0);
            // 8-bit is unsigned around 128, so -1 gives 0 and +1 gives 256 clamped to 255. Wider
            // integers are signed, scaled by 2^(bits-1) and clamped one below that on top (16-bit
            // +1 gives 32767), and their two's-complement bytes are written low byte first.
            if (format.Float) {
                const float v = static_cast<float>(s);
                std::memcpy(p, &v, 4);
            } else if (format.Bits == 8) {
                *p = static_cast<uint8_t>(std::clamp(std::lround(s * 128) + 128, 0L, 255L));
            } else {
                const double scale = std::ldexp(1.0, format.Bits - 1);
                const int64_t v = std::clamp<int64_t>(std::llround(s * scale), static_cast<int64_t>(-scale),
                                                      static_cast<int64_t>(scale) - 1);
                for (int i = 0; i < bytes; ++i)
                    p[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
            }
        }
    return pcm;
}

// Each fixture holds what one ProcessVisual and DrawVisual round needs: buffers whose Mode picks
// the analyser, the shared state, a 1024-point FFT with reordering on and scaling off, a bitmap to
// draw into, and a fade bitmap that starts as plain background.
struct TVisualFixture {
    TVisualBuffers Visual;
    TVisualState State;
    TDCFFT FFT;
    TCustomBitmap32 Bitmap, Fade;

    explicit TVisualFixture(uint8_t mode)
    {
        Visual.Mode = mode;
        Visual.UseFade = false;
        Visual.ShowPeaks = false;
        State.Top = kHeight;
        FFT.Scale = false;
        FFT.ReOrder = true;
        FFT.FFTSize = fts1024;
        Bitmap.SetSize(TVisualBuffers::Bars, kHeight);
        Fade.SetSize(TVisualBuffers::Bars, kHeight);
        Fade.Clear(kBack32);
    }
    bool Process(const std::vector<uint8_t>& pcm, const TFormat& format, int channels)
    {
        // The whole vector is the block, passed with the format's float flag and bit depth.
        return ProcessVisual(Visual, State, FFT, pcm.data(), static_cast<int32_t>(pcm.size()), format.Float, channels,
                             format.Bits);
    }
    void Draw(int channels, int top = kHeight)
    {
        // Draws the first 512 analysis values from offset 0 over the background colour, passing
        // top on as given.
        DrawVisual(Visual, State, Bitmap, Fade, kBack, Visual.Analysis.data(), 0, channels, 512, top);
    }
    int PeakBin() const
    {
        // Finds the index of the largest of the first 512 values; on a tie std::max_element keeps
        // the lowest index.
        return static_cast<int>(std::max_element(Visual.Analysis.begin(), Visual.Analysis.begin() + 512) -
                                Visual.Analysis.begin());
    }
    bool Drawn(int x, int y) const { return Bitmap.Pixel(x, y) != kBack32; }
    // Rows drawn in column x, counted from the bottom until the first background pixel.
    int ColumnHeight(int x) const
    {
        int h = 0;
        while (h < kHeight && Drawn(x, kHeight - 1 - h))
            ++h;
        return h;
    }
    bool AllBackground() const
    {
        for (int y = 0; y < Bitmap.Height(); ++y)
            for (int x = 0; x < Bitmap.Width(); ++x)
                if (Drawn(x, y))
                    return false;
        return true;
    }
};

const TFormat& Format16()
{
    return kFormats[1];
}
}

TEST(VisualSpectrum, RoundingGivesWhatNearbyintGives)
{
    // Halves either way, both signs, the last doubles with a fraction, whole numbers past them.
    const double values[] = {0.0,      0.4999999999999999, 0.5,  1.5,         2.5,          -0.5,
                             -2.5,     -3.5,               2.4,  2.6,         -2.6,         123456.5,
                             0x1p52 - 0.5, -(0x1p52 - 1.5), 0x1p52, 0x1p53 + 2, -0x1p60,    1e300};
    // std::nearbyint follows the current rounding mode, which is round-to-nearest-even by default.
    // Matching it therefore fixes 0.5 at 0, 2.5 at 2 and -3.5 at -4, including at the edge of the
    // range where doubles still hold a fraction.
    for (const double x : values)
        EXPECT_EQ(RoundHalfEven(x), std::nearbyint(x)) << x;
    // NaN must stay NaN, which EXPECT_EQ cannot check since NaN never equals itself.
    EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""))));
    EXPECT_EQ(RoundHalfEven(HUGE_VAL), HUGE_VAL);
}

TEST(VisualSpectrum, SineLandsInItsBinAtStrideOneAndTen)
{
    const struct {
        int Stride;
        int Frames;
        int Bin;
    } cases[] = {{1, 1024, 100}, {1, 4410, 37}, {10, 5632, 100}, {10, 8000, 200}};
    for (const auto& c : cases) {
        TVisualFixture fx(1);
        fx.State.Stride = c.Stride;
        // The frames taken lie `stride` apart: the bin's frequency at that rate.
        const double cycles = c.Bin / 1024.0 / c.Stride;
        // For example, bin 100 at stride 10 advances 100/10240 cycles per frame, which is 100/1024
        // per frame taken.
        const auto pcm = MakePCM(Format16(), 2, c.Frames,
                                 [&](int f, int) { return 0.5 * std::sin(2 * std::numbers::pi * cycles * f); });
        ASSERT_TRUE(fx.Process(pcm, Format16(), 2));
        EXPECT_EQ(fx.PeakBin(), c.Bin) << "stride " << c.Stride;
        EXPECT_GT(fx.Visual.Analysis[static_cast<size_t>(c.Bin)], 0);
        // A zero 60 bins above the peak shows the energy stays close to its bin.
        EXPECT_EQ(fx.Visual.Analysis[static_cast<size_t>(c.Bin) + 60], 0) << "stride " << c.Stride;
    }
}

TEST(VisualSpectrum, EveryFormatReadsOnTheSameScale)
{
    std::vector<int32_t> reference;
    for (const TFormat& format : kFormats) {
        TVisualFixture fx(2);
        // A sine advancing 0.3 radians a frame lands at 0.3/(2*pi)*1024 = 48.9, so its peak falls
        // in bin 49.
        const auto pcm = MakePCM(format, 2, 1024, [](int f, int) { return 0.05 * std::sin(f * 0.3); });
        ASSERT_TRUE(fx.Process(pcm, format, 2)) << format.Name;
        std::vector<int32_t> bins(fx.Visual.Analysis.begin(), fx.Visual.Analysis.begin() + 512);
        if (reference.empty())
            reference = bins;
        EXPECT_EQ(fx.PeakBin(), 49) << format.Name;
        // 8-bit quantisation moves a bin's value by a little; the others read the same.
        for (size_t k = 0; k < bins.size(); ++k)
            EXPECT_NEAR(bins[k], reference[k], format.Bits == 8 ? 3 : 1) << format.Name << " bin " << k;
    }
}

TEST(VisualLevels, FullScaleReaches128InEveryFormat)
{
    for (const TFormat& format : kFormats)
        for (const double level : {-1.0, 1.0, 0.5}) {
            TVisualFixture fx(5);
            // One sample at frame 7 on channel 1, with silence elsewhere.
            const auto pcm = MakePCM(format, 2, 64, [&](int f, int c) { return f == 7 && c == 1 ? level : 0.0; });
            ASSERT_TRUE(fx.Process(pcm, format, 2));
            // Slot 0 (channel 0) stays 0 and slot 1 reaches |level| * 128, so -1 and +1 both read
            // 128 and 0.5 reads 64.
            EXPECT_EQ(fx.Visual.Analysis[0], 0) << format.Name;
            EXPECT_NEAR(fx.Visual.Analysis[1], std::fabs(level) * 128, 1) << format.Name << " " << level;
            EXPECT_LE(fx.Visual.Analysis[1], 128) << format.Name;
        }
}

TEST(VisualLevels, FloatsBeyondFullScaleAreClamped)
{
    TVisualFixture fx(5);
    std::vector<float> samples = {0.0f, 3.5f, -7.0f, 0.0f};
    // 16 bytes of mono float are four samples, and 3.5 and -7.0 beyond full scale still read 128.
    ASSERT_TRUE(ProcessVisual(fx.Visual, fx.State, fx.FFT, samples.data(), 16, true, 1, 32));
    EXPECT_EQ(fx.Visual.Analysis[0], 128);
}

TEST(VisualWave, FullScaleSpansTheRangeInEveryFormat)
{
    for (const TFormat& format : kFormats) {
        TVisualFixture fx(3);
        // Groups of 8 frames: full positive, full negative, silence.
        const auto pcm = MakePCM(format, 2, 24, [](int f, int) { return f < 8 ? 1.0 : f < 16 ? -1.0 : 0.0; });
        ASSERT_TRUE(fx.Process(pcm, format, 2));
        // Full positive reads kHeight - 1 = 39, full negative reads 0 and silence reads kHeight /
        // 2 = 20, so full scale spans every row with silence on the middle one.
        EXPECT_EQ(fx.Visual.Analysis[0], kHeight - 1) << format.Name;
        EXPECT_EQ(fx.Visual.Analysis[1], 0) << format.Name;
        EXPECT_EQ(fx.Visual.Analysis[2], kHeight / 2) << format.Name;
    }
}

TEST(VisualChannels, OnlyTheFirstTenAreAnalysed)
{
    // The eleventh channel alone carries sound.
    const auto pcm = MakePCM(Format16(), 11, 2048, [](int f, int c) { return c == 10 ? std::sin(f * 0.4) : 0.0; });
    TVisualFixture vu(5);
    // The -7 must come back unchanged, which shows the VU analyser writes no slot for the eleventh
    // channel.
    vu.Visual.Analysis[10] = -7;
    ASSERT_TRUE(vu.Process(pcm, Format16(), 11));
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(vu.Visual.Analysis[static_cast<size_t>(c)], 0) << c;
    EXPECT_EQ(vu.Visual.Analysis[10], -7);

    TVisualFixture spectrum(1);
    ASSERT_TRUE(spectrum.Process(pcm, Format16(), 11));
    // A maximum of 0 over all 512 bins shows the eleventh channel's sine adds nothing to the
    // spectrum.
    EXPECT_EQ(*std::max_element(spectrum.Visual.Analysis.begin(), spectrum.Visual.Analysis.begin() + 512), 0);

    TVisualFixture wave(3);
    ASSERT_TRUE(wave.Process(pcm, Format16(), 11));
    EXPECT_EQ(wave.Visual.Analysis[5], kHeight / 2);

    // Drawn: ten VU rows at most.
    vu.Visual.Analysis.assign(vu.Visual.Analysis.size(), 128);
    // With eleven channels the rows still split into ten bands of kHeight / 10 = 4, so the tenth
    // band's first row is 9*4+1 = 37.
    vu.Draw(11);
    EXPECT_TRUE(vu.Drawn(0, 1));
    EXPECT_TRUE(vu.Drawn(254, 9 * (kHeight / 10) + 1));
}

TEST(VisualBlocks, EmptyOrUnreadableBlocksAreRefused)
{
    const auto pcm = MakePCM(Format16(), 2, 16, [](int f, int) { return f % 2 ? 0.5 : -0.5; });
    // Each mode refuses no data, zero channels, zero bits, 12 bits, float at 16 bits, 3 bytes
    // (less than one frame of two 16-bit samples, 4 bytes) and 0 bytes.
    for (uint8_t mode : {1, 3, 5}) {
        TVisualFixture fx(mode);
        const int32_t size = static_cast<int32_t>(pcm.size());
        EXPECT_FALSE(ProcessVisual(fx.Visual, fx.State, fx.FFT, nullptr, size, false, 2, 16)) << int(mode);
        EXPECT_FALSE(ProcessVisual(fx.Visual, fx.State, fx.FFT, pcm.data(), size, false, 0, 16)) << int(mode);
        EXPECT_FALSE(ProcessVisual(fx.Visual, fx.State, fx.FFT, pcm.data(), size, false, 2, 0)) << int(mode);
        EXPECT_FALSE(ProcessVisual(fx.Visual, fx.State, fx.FFT, pcm.data(), size, false, 2, 12)) << int(mode);
        EXPECT_FALSE(ProcessVisual(fx.Visual, fx.State, fx.FFT, pcm.data(), size, true, 2, 16)) << int(mode);
        EXPECT_FALSE(ProcessVisual(fx.Visual, fx.State, fx.FFT, pcm.data(), 3, false, 2, 16)) << int(mode);
        EXPECT_FALSE(ProcessVisual(fx.Visual, fx.State, fx.FFT, pcm.data(), 0, false, 2, 16)) << int(mode);
    }
    TVisualFixture none(0);
    // Mode 0 refuses even a well-formed block.
    EXPECT_FALSE(none.Process(pcm, Format16(), 2));
}

TEST(VisualBlocks, NothingIsReadPastTheBlock)
{
    // A block of exactly its bytes, ending in a part of a frame: the sanitiser sees any overread.
    for (uint8_t mode : {1, 3, 5})
        for (const TFormat& format : kFormats) {
            TVisualFixture fx(mode);
            fx.State.Stride = 1;
            auto pcm = MakePCM(format, 3, 1100, [](int f, int) { return std::sin(f * 0.1); });
            // Three channels make a frame of 3 to 12 bytes, so one byte fewer leaves the last of
            // the 1100 frames incomplete; shrink_to_fit asks for the allocation to end with the
            // data.
            pcm.resize(pcm.size() - 1);
            pcm.shrink_to_fit();
            EXPECT_TRUE(fx.Process(pcm, format, 3)) << format.Name;
        }
}

// ---- drawing ----

TEST(VisualDraw, SpectrumBarsRiseFromTheBottom)
{
    TVisualFixture fx(1);
    fx.Visual.Analysis[100] = 20;  // bar 8: bins 100..109
    fx.Visual.Analysis[300] = 999; // bar 18: bins 290..339, clamped to the height
    // Here bar 8 fills columns 82 to 89 with 81 and 90 clear, bar 18 starts at 182, and bar 0 at
    // 2. A bar's height is its level rounded down to even plus a 2-row floor, and 999 is clamped
    // to kHeight - 1 = 39 rows, so row 0 stays clear.
    fx.Draw(2);
    EXPECT_EQ(fx.ColumnHeight(82), 22);  // even(20) + 2
    EXPECT_EQ(fx.ColumnHeight(89), 22);
    EXPECT_FALSE(fx.Drawn(81, kHeight - 1));
    EXPECT_FALSE(fx.Drawn(90, kHeight - 1));
    EXPECT_EQ(fx.ColumnHeight(182), kHeight - 1);
    EXPECT_FALSE(fx.Drawn(182, 0));
    EXPECT_EQ(fx.ColumnHeight(2), 2);  // silence leaves the 2-pixel floor
    EXPECT_FALSE(fx.Drawn(0, kHeight - 1));
}

TEST(VisualDraw, PeaksHoldThenFallPerMode)
{
    const struct {
        uint8_t Mode;
        int Index;  // bar or channel
        int Hold;   // frames a peak stays after the first
        int Fall;   // per frame afterwards
    } modes[] = {{1, 8, 26, 1}, {2, 100, 25, 1}, {5, 0, 21, 2}};
    // Each peak starts at 30, stays for Hold more frames after the one that set it, then drops by
    // Fall each frame. Mode 1 holds 26 and falls 1, mode 2 holds 25 and falls 1, and mode 5 holds
    // 21 and falls 2.
    for (const auto& m : modes) {
        TVisualFixture fx(m.Mode);
        fx.Visual.ShowPeaks = true;
        // In mode 1 the value goes into bin 100 while the peak is kept for bar 8, which covers
        // that bin.
        const size_t slot = m.Mode == 1 ? 100 : static_cast<size_t>(m.Index);
        fx.Visual.Analysis[slot] = 30;
        fx.Draw(1);
        EXPECT_EQ(fx.Visual.Peaks[static_cast<size_t>(m.Index)], 30) << int(m.Mode);
        fx.Visual.Analysis[slot] = 0;
        for (int frame = 0; frame < m.Hold; ++frame) {
            fx.Draw(1);
            ASSERT_EQ(fx.Visual.Peaks[static_cast<size_t>(m.Index)], 30) << int(m.Mode) << " frame " << frame;
        }
        fx.Draw(1);
        EXPECT_EQ(fx.Visual.Peaks[static_cast<size_t>(m.Index)], 30 - m.Fall) << int(m.Mode);
        fx.Draw(1);
        EXPECT_EQ(fx.Visual.Peaks[static_cast<size_t>(m.Index)], 30 - 2 * m.Fall) << int(m.Mode);
    }
}

TEST(VisualDraw, BarsFallByTheirStep)
{
    TVisualFixture fx(1);
    fx.Visual.Analysis[100] = 30;
    fx.Draw(2);
    fx.Visual.Analysis[100] = 0;
    fx.Draw(2);
    // One silent frame takes the bar from 30 to 27, a step of 3, and it is drawn as even(27) + 2 =
    // 28 rows. Twenty more frames bring it to 0, which leaves the 2-row floor.
    EXPECT_EQ(fx.Visual.Levels[8], 27);
    EXPECT_EQ(fx.ColumnHeight(85), 28);  // even(27) + 2
    for (int i = 0; i < 20; ++i)
        fx.Draw(2);
    EXPECT_EQ(fx.Visual.Levels[8], 0);
    EXPECT_EQ(fx.ColumnHeight(85), 2);
}

TEST(VisualDraw, FullSpectrumColumnsAndPeakMarks)
{
    TVisualFixture fx(2);
    fx.Visual.ShowPeaks = true;
    fx.Visual.Analysis[10] = 15;
    fx.Visual.Analysis[11] = 500;
    fx.Draw(2);
    // In mode 2, column x shows bin x: 15 draws 15 rows, and 500 clamps to 39 rows with row 0
    // clear.
    EXPECT_EQ(fx.ColumnHeight(10), 15);
    EXPECT_EQ(fx.ColumnHeight(11), kHeight - 1);
    EXPECT_FALSE(fx.Drawn(11, 0));
    // The column falls by 3; its peak mark stays on the old top.
    fx.Visual.Analysis[10] = 0;
    fx.Draw(2);
    // The column is now 12 rows (28 to 39), row 26 is clear, and row 25, the top of the old 15-row
    // column, holds the peak mark.
    EXPECT_EQ(fx.ColumnHeight(10), 12);
    EXPECT_TRUE(fx.Drawn(10, kHeight - 15));
    EXPECT_FALSE(fx.Drawn(10, kHeight - 14));
}

TEST(VisualDraw, VUBarsFromTheLeftInTheirBands)
{
    TVisualFixture fx(5);
    fx.Visual.ShowPeaks = true;
    fx.Visual.Analysis[0] = 64;
    fx.Visual.Analysis[1] = 400;  // clamped to a full bar
    // Two channels split the rows into bands of 20 starting at row 1. Level 64 of 128 draws
    // columns 0 to 126 with its peak mark on the last, and 400 is clamped to the whole width.
    fx.Draw(2);
    // Channel 0: rows 1..20, 127 pixels and the peak mark at 126.
    EXPECT_TRUE(fx.Drawn(0, 1));
    EXPECT_TRUE(fx.Drawn(126, 20));
    EXPECT_FALSE(fx.Drawn(127, 10));
    EXPECT_FALSE(fx.Drawn(0, 0));
    // Channel 1: rows 21..39 (the band's last row lies outside), the whole width.
    EXPECT_TRUE(fx.Drawn(254, 21));
    EXPECT_TRUE(fx.Drawn(254, 39));
}

TEST(VisualDraw, BackgroundOnlyForModeNoneAndNoChannels)
{
    // Mode 0 draws nothing even with data and fade on.
    TVisualFixture none(0);
    none.Visual.UseFade = true;
    none.Visual.Analysis.assign(none.Visual.Analysis.size(), 30);
    none.Draw(2);
    EXPECT_TRUE(none.AllBackground());

    TVisualFixture vu(5);
    vu.Visual.Analysis.assign(vu.Visual.Analysis.size(), 100);
    // Zero channels leave even a mode-5 bitmap blank.
    vu.Draw(0);
    EXPECT_TRUE(vu.AllBackground());
}

TEST(VisualDraw, WaveformLinesAndTheEmptyState)
{
    TVisualFixture fx(3);
    // With top 0 the waveform is only a line on row 20 across the width.
    fx.Draw(2, 0);  // no data: a flat line across the middle
    for (int x : {0, 100, 254})
        EXPECT_TRUE(fx.Drawn(x, kHeight / 2)) << x;
    EXPECT_FALSE(fx.Drawn(100, kHeight / 2 - 1));

    TVisualFixture filled(4);
    filled.Visual.Analysis[50] = 5;
    // Mode 4 fills from the point's row, 5, down to the midline, so row 4 stays clear.
    filled.Draw(2);
    for (int y = 5; y <= kHeight / 2; ++y)
        EXPECT_TRUE(filled.Drawn(50, y)) << y;
    EXPECT_FALSE(filled.Drawn(50, 4));
}

TEST(VisualDraw, FadeLeavesATrailThatSettles)
{
    TVisualFixture fx(1);
    fx.Visual.UseFade = true;
    fx.Visual.Analysis[100] = 30;
    // With fade on, the first frame still shows a lit bar pixel.
    fx.Draw(2);
    const TColor32 lit = fx.Bitmap.Pixel(85, kHeight - 5);
    EXPECT_NE(lit, kBack32);  // new bars show through the old frame
    fx.Visual.Analysis[100] = 0;
    for (int i = 0; i < 100; ++i)
        fx.Draw(2);
    TCustomBitmap32 settled;
    settled.Assign(fx.Bitmap);
    fx.Draw(2);
    // After 100 silent frames another draw changes no pixel, and the trail left at row 20 is
    // within 2 of the background in red and blue.
    EXPECT_TRUE(settled.Equals(fx.Bitmap));
    const TColor32 trail = fx.Bitmap.Pixel(85, kHeight - 20);
    EXPECT_NEAR(RedComponent(trail), RedComponent(kBack32), 2);
    EXPECT_NEAR(BlueComponent(trail), BlueComponent(kBack32), 2);
}
