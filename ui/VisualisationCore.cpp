/*
 * Turns one block of interleaved PCM into analysis values and draws them into a bitmap. ReadBlock
 * checks the depth and describes the block, and Sample16 and Level128 read one sample at any depth
 * it accepts. ProcessVisual picks the spectrum, waveform or VU analyser by visual.Mode, and each
 * writes into visual.Analysis. DrawVisual then draws those values. Between calls the per-bar
 * Peaks, PeakHold and Levels in visual, the mode's look stored in state, and the last picture kept
 * in the fade bitmap all carry over, so analysis and drawing are expected to alternate frame by
 * frame.
 */
#include "ui/VisualisationCore.h"

#include "DSFilters/dspFastFourier.h"
#include "engine/VisualHelpers.h"
#include "graphics/Bitmap32Core.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// Channels beyond this are skipped, but Channels as stored still sets the step between frames.
constexpr int kMaxChannels = TVisualBuffers::Channels;

// What a block holds, when it holds at least one whole frame of a depth we read.
struct TBlock {
    const uint8_t* Bytes = nullptr;
    int BytesPerSample = 0;
    int Channels = 0;  // as stored
    int Used = 0;      // analysed: at most 10
    int Frames = 0;
    int Bits = 0;
    bool Float = false;
};

// Frames uses integer division, so a trailing partial frame is ignored: 4100 bytes of 16-bit
// stereo give 4100 / 2 / 2 = 1025 frames, and fewer bytes than one frame fail.
bool ReadBlock(const void* buffer, int32_t size, bool isFloat, int32_t channels, int32_t bits, TBlock& block)
{
    if (!buffer || size <= 0 || channels <= 0 || bits <= 0)
        return false;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (isFloat && bits != 32)
        return false;
    block.Bytes = static_cast<const uint8_t*>(buffer);
    block.BytesPerSample = bits / 8;
    block.Channels = channels;
    // Used caps how many channels are analysed, while Channels keeps the stride through the
    // interleaved bytes.
    block.Used = std::min<int>(channels, kMaxChannels);
    block.Frames = size / block.BytesPerSample / channels;
    block.Bits = bits;
    block.Float = isFloat;
    return block.Frames > 0;
}

const uint8_t* SamplePtr(const TBlock& block, int frame, int channel)
{
    // Frame 3, channel 1 of 16-bit stereo lies at (3 * 2 + 1) * 2 = 14 bytes; the ptrdiff_t
    // product keeps large offsets from overflowing int.
    return block.Bytes + (static_cast<ptrdiff_t>(frame) * block.Channels + channel) * block.BytesPerSample;
}

// Assembles little-endian bytes, moves them to the top of 32 bits and shifts back arithmetically
// to sign-extend: the three bytes FF FF FF give 0xFFFFFF00 >> 8 = -1.
int32_t ReadInt(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    const int shift = 32 - 8 * bytes;
    return static_cast<int32_t>(v << shift) >> shift;
}

float ReadFloat(const uint8_t* p)
{
    float f;
    // memcpy reads the float from a byte pointer whatever its alignment.
    std::memcpy(&f, p, sizeof f);
    return f;
}

// A sample on the 16-bit scale.
int32_t Sample16(const TBlock& block, int frame, int channel)
{
    const uint8_t* p = SamplePtr(block, frame, channel);
    if (block.Float) {
        const float f = ReadFloat(p);
        // Only NaN compares unequal to itself, and it reads as silence.
        if (!(f == f))
            return 0;
        // The clamp keeps +1.0, which scales to 32768, inside 16 bits.
        return static_cast<int32_t>(std::clamp(f * 32768.0f, -32768.0f, 32767.0f));
    }
    switch (block.Bits) {
    // Unsigned 8-bit centres on 128: 0 gives -32768 and 255 gives 32512.
    case 8: return (static_cast<int32_t>(*p) - 128) * 256;
    case 16: return ReadInt(p, 2);
    // 24 and 32 bits keep only their top 16 bits.
    case 24: return ReadInt(p, 3) >> 8;
    default: return ReadInt(p, 4) >> 16;
    }
}

// A sample's level: 128 at full scale.
int32_t Level128(const TBlock& block, int frame, int channel)
{
    const uint8_t* p = SamplePtr(block, frame, channel);
    int64_t level = 0;
    if (block.Float) {
        const float f = ReadFloat(p);
        // Magnitudes above 2.0 are cut before scaling, and the final min then caps the level at
        // 128 anyway.
        level = f == f ? std::llround(std::min(std::fabs(static_cast<double>(f)), 2.0) * 128.0) : 0;
    } else {
        switch (block.Bits) {
        case 8: level = std::llabs(static_cast<int64_t>(*p) - 128); break;
        // Every depth reaches 128 at full negative scale: 32768 / 256 for 16 bits, 2^23 >> 16 for
        // 24 bits and 2^31 >> 24 for 32 bits, which is why the 32-bit value is widened before
        // llabs.
        case 16: level = std::llround(std::llabs(ReadInt(p, 2)) / 256.0); break;
        case 24: level = std::llabs(static_cast<int64_t>(ReadInt(p, 3))) >> 16; break;
        default: level = std::llabs(static_cast<int64_t>(ReadInt(p, 4))) >> 24; break;
        }
    }
    return static_cast<int32_t>(std::min<int64_t>(level, 128));
}

// Spectrum scale by the transform's size index.
double SpectrumScale(int sizeIndex)
{
    // The factor falls as the size index rises, and any index outside 0 to 11 scales by 1.0.
    static constexpr double scales[12] = {11.0, 10.0, 9.0, 8.0, 7.0, 6.0, 5.0, 4.0, 3.2, 2.4, 1.5, 1.2};
    return sizeIndex >= 0 && sizeIndex < 12 ? scales[sizeIndex] : 1.0;
}

TColor32 Color32FromColorRef(uint32_t colorRef)
{
    return MakeColor32(static_cast<uint8_t>(colorRef), static_cast<uint8_t>(colorRef >> 8),
                       static_cast<uint8_t>(colorRef >> 16));
}

// Rounds toward zero to an even number: 7 gives 6, and -7 gives -6.
int EvenDown(int x)
{
    return x >= 0 ? x & ~1 : -((-x) & ~1);
}

// ---- drawing ----

struct TModeLook {
    int32_t HoldTicks, PeakFall, BarFall, FadeAlpha;
};

// Modes 3 and 4 and unknown modes hand back the hold and fall values already in state, so they
// keep whatever the last mode stored; DrawVisual writes every look back into state.
TModeLook LookOf(uint8_t mode, const TVisualState& state)
{
    switch (mode) {
    case 1:
    case 2: return {25, 1, 3, 180};
    case 3: return {state.HoldTicks, state.PeakFall, state.BarFall, 200};
    case 4: return {state.HoldTicks, state.PeakFall, state.BarFall, 190};
    case 5: return {20, 2, 10, 180};
    default: return {state.HoldTicks, state.PeakFall, state.BarFall, state.FadeAlpha};
    }
}

// Peak and falling bar of one bar for value v (modes 1 and 5); the value to draw.
int StepBar(TVisualBuffers& visual, const TVisualState& state, int i, int v)
{
    // A higher value lifts the peak at once and restarts the hold. The peak then waits HoldTicks +
    // 1 further calls and falls by PeakFall each call after that. A drop of more than 2 makes the
    // bar sink by BarFall: with bar 50, v 40 and BarFall 3 the bar and the drawn value are 47,
    // while v 49 sets both to 49.
    int32_t& peak = visual.Peaks[static_cast<size_t>(i)];
    int32_t& hold = visual.PeakHold[static_cast<size_t>(i)];
    int32_t& bar = visual.Levels[static_cast<size_t>(i)];
    if (v > peak) {
        peak = v;
        hold = 0;
    } else if (hold > state.HoldTicks) {
        peak = std::max(0, peak - state.PeakFall);
    } else {
        ++hold;
    }
    if (v + 2 < bar) {
        bar = std::max(0, bar - state.BarFall);
        v = bar;
    } else {
        bar = v;
    }
    return v;
}

// Mode 2: the bar falls while the value is not above it; the peak follows the falling bar
// and its hold counts on every frame.
int StepColumn(TVisualBuffers& visual, const TVisualState& state, int i, int v)
{
    // An equal value also lets the bar fall. The peak is compared with the bar, not the raw value,
    // and the hold count grows on every call, so a peak that keeps being matched but not passed
    // still starts falling.
    int32_t& peak = visual.Peaks[static_cast<size_t>(i)];
    int32_t& hold = visual.PeakHold[static_cast<size_t>(i)];
    int32_t& bar = visual.Levels[static_cast<size_t>(i)];
    if (v <= bar) {
        bar = std::max(0, bar - state.BarFall);
        v = bar;
    } else {
        bar = v;
    }
    ++hold;
    if (bar > peak) {
        peak = bar;
        hold = 0;
    } else if (hold > state.HoldTicks) {
        peak = std::max(0, peak - state.PeakFall);
    }
    return v;
}

void DrawSpectrumPeaks(const TVisualBuffers& visual, TCustomBitmap32& bitmap)
{
    // Bar i covers x 10i + 2 to 10i + 10. The peak mark is one pixel high at the even-rounded peak
    // plus 2, kept below h.
    const int h = bitmap.Height();
    for (int i = 0; i < 25; ++i) {
        const int ph = std::clamp(EvenDown(visual.Peaks[static_cast<size_t>(i)]) + 2, 0, h - 1);
        if (ph > 0)
            bitmap.FillRectClipped(10 * i + 2, h - ph, 10 * i + 10, h - ph + 1, kVisualColor);
    }
}

void DrawVUPeaks(const TVisualBuffers& visual, TCustomBitmap32& bitmap, int channels)
{
    if (channels <= 0)
        return;
    // Each channel gets a band Height / channels rows high.
    const int w = bitmap.Height() / channels;
    const int width = bitmap.Width();
    for (int c = 0; c < channels; ++c) {
        // A peak of 128 on a 255-wide bitmap marks x 254, and a peak of 0 gives x -1, which is
        // skipped.
        const int x = std::min(width * visual.Peaks[static_cast<size_t>(c)] / 128 - 1, width - 1);
        if (x >= 0)
            bitmap.FillRectClipped(x, c * w + 1, x + 1, c * w + w + 1, kVisualColor);
    }
}
}

// ---- analysis ----

double RoundHalfEven(double x)
{
    // Doubles of magnitude 2^52 or more have no fraction bits. NaN fails the comparison and comes
    // back unchanged.
    if (!(std::fabs(x) < 0x1p52))
        return x;  // already whole, or not a number
    // Adding and taking away 2^52 leaves the nearest whole number in SSE arithmetic.
    const double shift = std::copysign(0x1p52, x);
    // The sum has no bits left below 1, so the current rounding applies: 2.5 becomes 2^52 + 2 and
    // then 2.0, and 3.5 becomes 4.0.
    return (x + shift) - shift;
}

bool ProcessVisual(TVisualBuffers& visual, TVisualState& state, TDCFFT& fft, const void* buffer, int32_t size,
                   bool isFloat, int32_t channels, int32_t bits)
{
    // Mode 0 and modes above 5 write nothing and return false.
    switch (visual.Mode) {
    case 1:
    case 2: return ProcessSpectrumBuffer(visual, state, fft, buffer, size, isFloat, channels, bits);
    case 3:
    case 4: return ProcessWaveBuffer(visual, state, buffer, size, isFloat, channels, bits);
    case 5: return ProcessVUBuffer(visual, state, buffer, size, isFloat, channels, bits);
    default: return false;
    }
}

bool ProcessSpectrumBuffer(TVisualBuffers& visual, TVisualState& state, TDCFFT& fft, const void* buffer, int32_t size,
                           bool isFloat, int32_t channels, int32_t bits)
{
    TBlock block;
    if (!ReadBlock(buffer, size, isFloat, channels, bits, block))
        return false;
    // Points is the transform length. Only the first n entries are filled, so the rest of the
    // cleared input stays zero.
    const int points = fft.FFTSizeInt();
    const int stride = std::max(state.Stride, 1);
    // 1.
    const int n = std::min(block.Frames / (stride + 1), points / 2);
    // With 4096 frames and a 1024-point transform, stride 1 gives min(4096 / 2, 512) = 512 samples
    // and stride 10 gives 4096 / 11 = 372, so (n - 1) * stride always stays inside the block.
    const int range = state.Top - state.Base;
    const double scale = SpectrumScale(static_cast<int>(fft.FFTSize));
    // Mixed input makes one transform into channel 0's slot; otherwise each analysed channel gets
    // its own transform and slot.
    const int transforms = state.SpectrumMix ? 1 : block.Used;
    for (int t = 0; t < transforms; ++t) {
        // 2.
        fft.ClearBuffer();
        TComplexSingle* data = fft.ComplexBuffer();
        for (int i = 0; i < n; ++i) {
            const int frame = i * stride;
            if (state.SpectrumMix) {
                int64_t sum = 0;
                for (int c = 0; c < block.Used; ++c)
                    sum += Sample16(block, frame, c);
                data[i].Re = static_cast<float>(static_cast<double>(sum) / block.Used);
            } else {
                data[i].Re = static_cast<float>(Sample16(block, frame, t));
            }
        }
        // 3.
        if (state.AudioOnly)
            PreEmphasis(&data[0].Re, points, static_cast<float>(state.PreEmphasis / 100.0));
        // 4. and 5.
        fft.FFT();
        // Channel t's results begin t * ChannelValues entries into Analysis.
        int32_t* out = visual.Analysis.data() + static_cast<ptrdiff_t>(t) * TVisualBuffers::ChannelValues;
        // A real input gives a mirrored spectrum, so only the first points / 2 bins are kept.
        for (int k = 0; k < points / 2; ++k) {
            const double m = RoundHalfEven(ComplexMagnitude(data[k].Re, data[k].Im));
            // Magnitudes under 50000 after scaling read as silence.
            const double v = std::max(0.0, m * scale - 50000.0);
            // This is Base + range * sqrt(v / 700000): with range 100, v = 700000 gives Base + 100
            // and v = 175000 gives Base + 50. Louder input can pass Top, and DrawVisual clamps it.
            out[k] = static_cast<int32_t>(RoundHalfEven(state.Base + std::sqrt(range * (range * v / 700000.0))));
        }
    }
    return true;
}

bool ProcessWaveBuffer(TVisualBuffers& visual, TVisualState& state, const void* buffer, int32_t size, bool isFloat,
                       int32_t channels, int32_t bits)
{
    TBlock block;
    if (!ReadBlock(buffer, size, isFloat, channels, bits, block))
        return false;
    const int average = std::max(state.WaveAverage, 1);
    // Each point stands for `average` frames, and the count is capped by the frames, WavePoints
    // and one channel's slot.
    const int n = std::min(block.Frames / average, std::min(state.WavePoints, TVisualBuffers::ChannelValues));
    const int64_t range = state.Top - state.Base;
    // Moves the sample to the unsigned range 0 to 65535, so silence is 32768.
    const auto mapped = [&](int frame, int c) { return ClampWord(Sample16(block, frame, c) + 32768); };
    for (int i = 0; i < n; ++i) {
        const int first = i * average;
        if (state.WaveMix) {
            int64_t sum = 0;
            for (int f = first; f < first + average; ++f)
                for (int c = 0; c < block.Used; ++c)
                    sum += mapped(f, c);
            // The mixed point is the mean over average × Used samples. Scaling by range / 65536
            // maps silence to Base + range / 2, and full scale to just under Top.
            const int64_t avg = std::clamp<int64_t>(sum / (static_cast<int64_t>(average) * block.Used), 0, 65535);
            visual.Analysis[static_cast<size_t>(i)] = static_cast<int32_t>(state.Base + avg * range / 65536);
        } else {
            // Unmixed points take only the first frame of each group, one row per channel.
            for (int c = 0; c < block.Used; ++c)
                visual.Analysis[static_cast<size_t>(c) * TVisualBuffers::ChannelValues + static_cast<size_t>(i)] =
                    static_cast<int32_t>(state.Base + mapped(first, c) * range / 65536);
        }
    }
    return true;
}

bool ProcessVUBuffer(TVisualBuffers& visual, TVisualState&, const void* buffer, int32_t size, bool isFloat,
                     int32_t channels, int32_t bits)
{
    TBlock block;
    if (!ReadBlock(buffer, size, isFloat, channels, bits, block))
        return false;
    const int scanned = block.Frames / block.Channels;
    // Each analysed channel's level is its loudest sample in the scanned frames, written at index
    // c, which is where mode 5 drawing reads values[c].
    for (int c = 0; c < block.Used; ++c) {
        int32_t level = 0;
        for (int f = 0; f < scanned; ++f)
            level = std::max(level, Level128(block, f, c));
        visual.Analysis[static_cast<size_t>(c)] = level;
    }
    return true;
}

// ---- drawing ----

void DrawVisual(TVisualBuffers& visual, TVisualState& state, TCustomBitmap32& bitmap, TCustomBitmap32& fade,
                uint32_t backColor, const int32_t* values, int32_t base, int32_t channels, int32_t width, int32_t top)
{
    (void)base;
    (void)width;
    // An empty bitmap returns before LastChannels or any peak state is touched.
    if (bitmap.Empty())
        return;
    const int h = bitmap.Height();
    const int w = bitmap.Width();
    const uint8_t mode = visual.Mode;
    // Recorded even when only the background is drawn.
    state.LastChannels = channels;
    // Every path after this point ends with EndUpdate followed by Changed.
    bitmap.BeginUpdate();
    // 1.
    bitmap.Clear(Color32FromColorRef(backColor));
    // Copying the bare background into the fade bitmap means that a later return to a mode fades
    // in from the background, not from a stale picture.
    if (mode == 0 || mode > TVisualBuffers::LastMode || !values) {
        // Only the background, also for the fade that follows a return to a mode.
        if (fade.Width() == w && fade.Height() == h)
            std::memcpy(fade.Bits(), bitmap.Bits(), static_cast<size_t>(w) * static_cast<size_t>(h) * sizeof(TColor32));
        bitmap.EndUpdate();
        bitmap.Changed();
        return;
    }
    // 2.
    const TModeLook look = LookOf(mode, state);
    // StepBar and StepColumn read these values from state, so storing them here is what gives each
    // mode its own motion.
    state.HoldTicks = look.HoldTicks;
    state.PeakFall = look.PeakFall;
    state.BarFall = look.BarFall;
    state.FadeAlpha = look.FadeAlpha;
    const int vuChannels = std::clamp(channels, 0, TVisualBuffers::Channels);
    switch (mode) {
    case 1:
        // Bar i is the loudest bin from kSpectrumBarEdges[i] to one below the next edge: bar 0
        // covers bins 4 to 8, and the last covers 500 to 511, so values needs 512 entries.
        for (int i = 0; i < 25; ++i) {
            int v = 0;
            for (int k = kSpectrumBarEdges[i]; k <= kSpectrumBarEdges[i + 1] - 1; ++k)
                v = std::max(v, values[k]);
            // Clamping before the step keeps the stored levels and peaks in pixel rows.
            v = StepBar(visual, state, i, std::clamp(v, 0, h - 1));
            // Even-rounding plus 2 makes heights step by two pixels: 7 draws 8, and even 0 draws a
            // 2-pixel bar.
            const int bh = std::clamp(EvenDown(v) + 2, 0, h - 1);
            if (bh > 0)
                bitmap.FillRectClipped(10 * i + 2, h - bh, 10 * i + 10, h, kVisualColor);
        }
        if (visual.ShowPeaks)
            DrawSpectrumPeaks(visual, bitmap);
        break;
    case 2:
        for (int i = 0; i < std::min(w, TVisualBuffers::Bars); ++i) {
            const int v = std::clamp(StepColumn(visual, state, i, std::clamp(values[i], 0, h - 1)), 0, h - 1);
            if (v > 0)
                bitmap.FillRectClipped(i, h - v, i + 1, h, kVisualColor);
            if (visual.ShowPeaks) {
                // A floor of 1 keeps a zero peak visible on the bottom row.
                const int p = std::clamp(visual.Peaks[static_cast<size_t>(i)], 1, h - 1);
                bitmap.FillRectClipped(i, h - p, i + 1, h - p + 1, kVisualColor);
            }
        }
        break;
    case 3:
        // With top 0 the wave is a flat centre line; otherwise each value is a row, joined to the
        // next by a segment.
        if (top == 0) {
            bitmap.DrawLineClipped(0, h / 2, w - 1, h / 2, kVisualColor, true);
        } else {
            for (int i = 0; i + 1 < std::min(w, TVisualBuffers::Bars); ++i)
                bitmap.DrawLineClipped(i, std::clamp(values[i], 0, h - 1), i + 1, std::clamp(values[i + 1], 0, h - 1),
                                       kVisualColor, false);
        }
        break;
    case 4:
        // Mode 4 draws a vertical line from the centre row to each value.
        bitmap.DrawLineClipped(0, h / 2, w - 1, h / 2, kVisualColor, true);
        if (top != 0)
            for (int i = 0; i < std::min(w, TVisualBuffers::Bars); ++i)
                bitmap.DrawLineClipped(i, h / 2, i, std::clamp(values[i], 0, h - 1), kVisualColor, true);
        break;
    case 5:
        if (vuChannels > 0) {
            const int band = h / vuChannels;
            for (int c = 0; c < vuChannels; ++c) {
                const int v = StepBar(visual, state, c, std::clamp(values[c], 0, 128));
                // The length is proportional to the level: 64 on a 255-wide bitmap gives 127
                // pixels.
                const int length = std::clamp(w * v / 128, 0, w);
                if (length > 0)
                    bitmap.FillRectClipped(0, c * band + 1, length, c * band + band + 1, kVisualColor);
            }
            if (visual.ShowPeaks)
                DrawVUPeaks(visual, bitmap, vuChannels);
        }
        break;
    default: break;
    }
    // 4. Old frames show through the new one and fade; the peaks stay sharp above them.
    if (visual.UseFade && fade.Width() == w && fade.Height() == h) {
        fade.SetDrawMode(dmBlend);
        fade.SetMasterAlpha(static_cast<uint32_t>(state.FadeAlpha));
        fade.DrawToAt(&bitmap, 0, 0);
        if (visual.ShowPeaks && mode == 1)
            DrawSpectrumPeaks(visual, bitmap);
        if (visual.ShowPeaks && mode == 5)
            DrawVUPeaks(visual, bitmap, vuChannels);
        std::memcpy(fade.Bits(), bitmap.Bits(), static_cast<size_t>(w) * static_cast<size_t>(h) * sizeof(TColor32));
    }
    bitmap.EndUpdate();
    bitmap.Changed();
}
