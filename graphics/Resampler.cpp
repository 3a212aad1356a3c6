/*
 * Resamples a source rectangle into a clipped destination rectangle with a separable filter. For
 * each destination pixel in the clip, BuildMappingTable turns one axis into a list of clamped
 * source positions with integer weights summing to 256. StretchResample builds one table for
 * columns and one for lines. For every destination line it sums the needed source columns
 * vertically and then weights those sums horizontally into a row of pixels. Each finished row is
 * blended or combined into the destination according to the draw mode, with the source's master
 * alpha.
 */
#include "graphics/Resampler.h"

#include "graphics/Blend.h"
#include "graphics/Transforms.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double Box(double x)
{
    // The kernel is half-open at -0.5, so a sample exactly halfway between two pixels counts for
    // only one of them.
    return x > -0.5 && x <= 0.5 ? 1.0 : 0.0;
}

double Triangle(double x)
{
    if (x >= -1.0 && x < 0.0)
        return 1.0 + x;
    if (x >= 0.0 && x < 1.0)
        return 1.0 - x;
    return 0.0;
}

double CubicSpline(double x)
{
    const double a = std::fabs(x);
    if (a < 1.0)
        return 0.5 * a * a * a - x * x + 2.0 / 3.0;
    if (a < 2.0) {
        const double t = 2.0 - a;
        return t * t * t / 6.0;
    }
    return 0.0;
}

double Sinc(double x)
{
    // sin(pi x)/(pi x) tends to 1 at zero, where the division would be 0/0.
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double Lanczos3(double x)
{
    const double a = std::fabs(x);
    // A sinc windowed by a sinc three times wider, zero from radius 3 on; it has negative lobes.
    return a < 3.0 ? Sinc(a) * Sinc(a / 3.0) : 0.0;
}

// Mitchell-Netravali with B = C = 1/3.
double Mitchell(double x)
{
    const double a = std::fabs(x);
    if (a < 1.0)
        return (7.0 * a * a * a - 12.0 * x * x + 16.0 / 3.0) / 6.0;
    if (a < 2.0)
        return (-7.0 / 3.0 * a * a * a + 12.0 * x * x - 20.0 * a + 32.0 / 3.0) / 6.0;
    return 0.0;
}

// KernelOf indexes this array by the filter's value, so the order here must follow TStretchFilter;
// the second field is the radius in source pixels.
constexpr TFilterKernel kKernels[] = {
    {Box, 1.0}, {Triangle, 1.0}, {CubicSpline, 2.0}, {Lanczos3, 3.0}, {Mitchell, 2.0},
};

bool HasNegativeLobes(TStretchFilter filter)
{
    // Only these kernels go negative, so only their weighted sums can fall below 0 or exceed the
    // channel range.
    return filter == sfLanczos || filter == sfMitchell;
}

}  // namespace

const TFilterKernel& KernelOf(TStretchFilter filter)
{
    return kKernels[filter];
}

TMappingTable BuildMappingTable(int dstLo, int dstHi, int clipLo, int clipHi, int srcLo, int srcHi,
                                TStretchFilter filter)
{
    TMappingTable table;
    const int srcSize = srcHi - srcLo;
    const int dstSize = dstHi - dstLo;
    // An empty source or clip gives an empty table, which StretchResample treats as nothing to
    // draw.
    if (srcSize <= 0 || clipHi <= clipLo)
        return table;
    // Taps past either end repeat the edge pixel.
    const auto clamp = [&](int position) { return std::clamp(position, srcLo, srcHi - 1); };
    auto single = [&](int position) {
        for (int i = clipLo; i < clipHi; ++i) {
            // First gets one offset per clip pixel plus a final end offset, so each pixel's pairs
            // lie between two consecutive offsets.
            table.First.push_back(static_cast<int>(table.Pairs.size()));
            table.Pairs.push_back({position, 256});
        }
        table.First.push_back(static_cast<int>(table.Pairs.size()));
    };
    if (srcSize == 1) {
        single(srcLo);
        return table;
    }
    // For example, 4 source pixels to 8 destination pixels give 2.0 with FullEdge, or 7/3 without
    // it, which maps the first and last pixel centres onto each other. Scale 0 comes from an empty
    // destination with FullEdge or a one-pixel destination without it.
    const double scale = FullEdge ? static_cast<double>(dstSize) / srcSize
                                  : static_cast<double>(dstSize - 1) / (srcSize - 1);
    if (scale == 0.0) {
        single((srcLo + srcHi) / 2);
        return table;
    }
    const TFilterKernel& kernel = KernelOf(filter);
    const bool reducing = scale < 1.0;
    // When shrinking, the kernel is widened by 1/scale and its weights are multiplied by scale.
    // For example, at scale 0.5 Triangle reaches 2 pixels, and a tap 1 pixel away weighs
    // Triangle(0.5) × 256 × 0.5 = 64.
    const double radius = reducing ? kernel.Radius / scale : kernel.Radius;
    table.First.reserve(static_cast<size_t>(clipHi - clipLo) + 1);
    for (int i = clipLo; i < clipHi; ++i) {
        // Trace with scale 2, FullEdge, dstLo = srcLo = 0 and Triangle: i = 1 gives centre 0.25
        // and taps -1 to 2 weighing 0, 192, 64 and 0. The zeros are dropped, leaving source 0 at
        // 192 and source 1 at 64.
        const double center = FullEdge ? (i - dstLo + 0.5) / scale + srcLo - 0.5 : (i - dstLo) / scale + srcLo;
        const size_t first = table.Pairs.size();
        table.First.push_back(static_cast<int>(first));
        int sum = 0;
        const int lo = static_cast<int>(std::floor(center - radius));
        const int hi = static_cast<int>(std::ceil(center + radius));
        for (int j = lo; j <= hi; ++j) {
            const int weight = reducing ? Round(kernel.Function((center - j) * scale) * 256.0 * scale)
                                        : Round(kernel.Function(center - j) * 256.0);
            if (weight == 0)
                continue;
            table.Pairs.push_back({clamp(j), weight});
            sum += weight;
        }
        const size_t count = table.Pairs.size() - first;
        // Rounding can drop every tap or leave the sum off 256. An empty list takes the source
        // pixel at or below the centre whole; otherwise the difference goes to the middle entry,
        // so each list sums to exactly 256.
        if (count == 0)
            table.Pairs.push_back({clamp(static_cast<int>(std::floor(center))), 256});
        else if (sum != 256)
            table.Pairs[first + (count - 1) / 2].Weight += 256 - sum;
    }
    table.First.push_back(static_cast<int>(table.Pairs.size()));
    return table;
}

void StretchResample(TCustomBitmap32* dst, const TRect& dstRect, const TRect& clip, const TCustomBitmap32* src,
                     const TRect& srcRect, TStretchFilter filter, TDrawMode drawMode,
                     const TPixelCombineEvent& combine)
{
    // A bitmap resampled onto itself reads from a copy.
    TCustomBitmap32 copy;
    // Rows are written into dst while later lines still read src, so an in-place resample works
    // from a copy.
    if (src == dst) {
        copy.Assign(*src);
        src = &copy;
    }
    const TMappingTable columns =
        BuildMappingTable(dstRect.left, dstRect.right, clip.left, clip.right, srcRect.left, srcRect.right, filter);
    const TMappingTable lines =
        BuildMappingTable(dstRect.top, dstRect.bottom, clip.top, clip.bottom, srcRect.top, srcRect.bottom, filter);
    if (columns.Count() == 0 || lines.Count() == 0)
        return;
    // With zero weights dropped, any list can reach furthest out on either side.
    int firstColumn = columns.Pairs.front().Position;
    int lastColumn = firstColumn;
    for (const TMappingTable::TPair& pair : columns.Pairs) {
        firstColumn = std::min(firstColumn, pair.Position);
        lastColumn = std::max(lastColumn, pair.Position);
    }
    // The buffer holds four ints per source column, one per pixel byte, from the leftmost to the
    // rightmost column any list uses.
    const int span = (lastColumn - firstColumn + 1) * 4;
    std::vector<int32_t> sums(static_cast<size_t>(span));
    const int width = clip.Width();
    std::vector<TColor32> row(static_cast<size_t>(width));
    const bool clampSums = HasNegativeLobes(filter);

    for (int y = 0; y < lines.Count(); ++y) {
        // Vertical pass: the four channels of every needed source column, weighted over the line's list.
        std::fill(sums.begin(), sums.end(), 0);
        for (const TMappingTable::TPair* p = lines.Begin(y); p != lines.End(y); ++p) {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(src->PixelPtr(firstColumn, p->Position));
            const int32_t weight = p->Weight;
            int32_t* sum = sums.data();
            // After this pass each entry is a channel byte times the line weights, where 256
            // stands for one whole pixel.
            for (int i = 0; i < span; ++i)
                sum[i] += bytes[i] * weight;
        }
        // Horizontal pass: each channel ends in bits 16..23.
        for (int x = 0; x < width; ++x) {
            int32_t b = 0, g = 0, r = 0, a = 0;
            for (const TMappingTable::TPair* p = columns.Begin(x); p != columns.End(x); ++p) {
                const int32_t* s = sums.data() + (p->Position - firstColumn) * 4;
                // The second weight of 256 gives channel × 65536, so a full 255 lands at 0xFF0000,
                // in bits 16 to 23.
                b += s[0] * p->Weight;
                g += s[1] * p->Weight;
                r += s[2] * p->Weight;
                a += s[3] * p->Weight;
            }
            // Negative lobes can push a sum below 0 or above 0xFF0000; without the clamp, the mask
            // would keep wrapped bits.
            if (clampSums) {
                b = std::clamp(b, 0, 0xFF0000);
                g = std::clamp(g, 0, 0xFF0000);
                r = std::clamp(r, 0, 0xFF0000);
                a = std::clamp(a, 0, 0xFF0000);
            }
            // Masking keeps bits 16 to 23 of each channel and drops the fraction. The shifts then
            // pack the channels: alpha up 8, red in place, green down 8 and blue down 16.
            row[x] = static_cast<TColor32>(a & 0xFF0000) << 8 | static_cast<TColor32>(r & 0xFF0000) |
                     static_cast<TColor32>(g & 0xFF0000) >> 8 | static_cast<TColor32>(b & 0xFF0000) >> 16;
        }
        // Table row y is clip row clip.top + y, and row column 0 is clip.left.
        TColor32* out = dst->PixelPtr(clip.left, clip.top + y);
        if (drawMode == dmBlend)
            BlendFunctionTable.BlendLineMaster(row.data(), out, width, src->MasterAlpha());
        else
            CombineRow(row.data(), out, width, drawMode, src->MasterAlpha(), combine);
    }
}
