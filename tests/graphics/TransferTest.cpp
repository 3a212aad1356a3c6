/*
 * Exercises the bitmap transfer routines: block copies, nearest, bilinear and resampling
 * stretches, their mapping tables, draw-mode combining and error reporting. Test bitmaps are built
 * pixel by pixel through Make and Solid and mostly read back through BlueRow. That suffices
 * because Grey sets all three colour channels equal. Most tests draw through DrawAt or
 * DrawStretched, whose result follows the source's draw mode, master alpha and stretch filter set
 * beforehand. Others call BlockTransfer, StretchTransfer, StretchNearest or StretchResample
 * directly, passing a clip rectangle and combine handler.
 */
#include "graphics/Blend.h"
#include "graphics/Resampler.h"
#include "graphics/Transforms.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Fills a new w x h bitmap row by row with colour(x, y).
std::unique_ptr<TCustomBitmap32> Make(int w, int h, const std::function<TColor32(int x, int y)>& colour)
{
    auto bmp = std::make_unique<TCustomBitmap32>();
    bmp->SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *bmp->PixelPtr(x, y) = colour(x, y);
    return bmp;
}

std::unique_ptr<TCustomBitmap32> Solid(int w, int h, TColor32 colour)
{
    return Make(w, h, [=](int, int) { return colour; });
}

// A grey level as an opaque pixel, and back.
TColor32 Grey(int v)
{
    return MakeColor32(v, v, v);
}

// Returns the blue channel of each pixel in row y, left to right. For Grey pixels this is the grey
// level.
std::vector<int> BlueRow(const TCustomBitmap32& bmp, int y)
{
    std::vector<int> row;
    for (int x = 0; x < bmp.Width(); ++x)
        row.push_back(BlueComponent(bmp.Pixel(x, y)));
    return row;
}

// Runs call and returns what() of an E it throws, or "no exception" if it throws nothing. An
// exception of another type passes through to the test.
template <class E>
std::string MessageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const E& e) {
        return e.what();
    }
    return "no exception";
}

// The five filters that the per-filter loops below cover.
const TStretchFilter kFilters[] = {sfNearest, sfLinear, sfSpline, sfLanczos, sfMitchell};
}

TEST(Transfer, BlockTransferClipsToDestinationAndSource)
{
    // Source pixel (x, y) holds grey 10 * (3y + x) + 10. For example, (1, 1) is 50 and (2, 2) is
    // 90.
    auto src = Make(3, 3, [](int x, int y) { return Grey(10 * (y * 3 + x) + 10); });
    auto dst = Solid(4, 4, 0xFF000000);
    // Source rectangle reaching past the source, placed partly above and left of the destination.
    BlockTransfer(dst.get(), -1, -1, dst->BoundsRect(), src.get(), TRect(0, 0, 5, 5), dmOpaque, nullptr);
    // Placed at (-1, -1), source (1, 1) lands on (0, 0). The 5 x 5 source rectangle is cut to the
    // 3 x 3 source, so only a 2 x 2 block is written and (2, 0) and (0, 2) stay black.
    EXPECT_EQ(dst->Pixel(0, 0), Grey(50));  // source (1, 1)
    EXPECT_EQ(dst->Pixel(1, 1), Grey(90));  // source (2, 2)
    EXPECT_EQ(dst->Pixel(2, 0), 0xFF000000u);
    EXPECT_EQ(dst->Pixel(0, 2), 0xFF000000u);

    // Writing only inside the clip rectangle.
    auto clipped = Solid(4, 4, 0xFF000000);
    // The clip rectangle runs past the 4 x 4 bitmap and is cut to column 1, rows 1..3. The source
    // is only 3 rows high, so just rows 1 and 2 receive source pixels.
    BlockTransfer(clipped.get(), 0, 0, TRect(1, 1, 2, 9), src.get(), src->BoundsRect(), dmOpaque, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(clipped->Pixel(x, y), x == 1 && y >= 1 && y < 3 ? src->Pixel(1, y) : 0xFF000000u) << x << "," << y;
}

TEST(Transfer, DrawModesCombineBySourceSettings)
{
    // fg is partly transparent and bg opaque, so each draw mode gives a different result.
    const TColor32 fg = 0x80FF8040, bg = 0xFF102030;
    struct Case {
        TDrawMode mode;
        uint32_t master;
        bool handler;
        TColor32 expected;
    };
    const TBlendFunctionTable& ref = BlendFunctionTable;  // the set the library draws with
    const Case cases[] = {
        {dmOpaque, 255, false, fg},
        {dmBlend, 255, false, ref.BlendByAlpha(fg, bg)},
        {dmBlend, 100, false, ref.BlendByAlphaMaster(fg, bg, 100)},
        {dmBlend, 0, false, bg},                // master alpha 0 draws nothing
        {dmCustom, 77, true, fg ^ bg ^ 77},
        {dmCustom, 77, false, fg},              // no handler: opaque
    };
    for (const Case& c : cases) {
        auto src = Solid(2, 2, fg);
        src->SetDrawMode(c.mode);
        src->SetMasterAlpha(c.master);
        // The handler XORs foreground, background and master alpha, a result no built-in mode
        // produces.
        if (c.handler)
            src->OnPixelCombine = [](TColor32 f, TColor32& b, TColor32 m) { b = f ^ b ^ m; };
        auto block = Solid(3, 3, bg);
        // The 2 x 2 source at (1, 1) covers (2, 2) but not (0, 0), which must keep bg.
        block->DrawAt(1, 1, src.get());
        EXPECT_EQ(block->Pixel(2, 2), c.expected) << c.mode << " " << c.master;
        EXPECT_EQ(block->Pixel(0, 0), bg);
        // Scaled paths combine the same way: nearest, bilinear and the resampler.
        for (const TStretchFilter filter : {sfNearest, sfLinear, sfLanczos}) {
            src->SetStretchFilter(filter);
            auto scaled = Solid(6, 6, bg);
            // A uniform source stretched to 5 x 5 gives fg at every covered pixel under each
            // filter, so (2, 2) must combine exactly as in the block copy. (5, 5) lies outside the
            // target rectangle.
            scaled->DrawStretched(TRect(0, 0, 5, 5), src->BoundsRect(), src.get());
            EXPECT_EQ(scaled->Pixel(2, 2), c.expected) << c.mode << " " << c.master << " filter " << filter;
            EXPECT_EQ(scaled->Pixel(5, 5), bg);
        }
    }
}

TEST(Transfer, MissingBitmapsAndBadRectanglesRaiseFixedMessages)
{
    auto bmp = Solid(4, 4, 0xFF000000);
    TCustomBitmap32 empty;
    const TPixelCombineEvent none;
    // A null destination and an empty one raise the same message.
    EXPECT_EQ(MessageOf<ETransformError>([&] { BlockTransfer(nullptr, 0, 0, TRect(), bmp.get(), bmp->BoundsRect(), dmOpaque, none); }),
              "Destination bitmap is nil or empty");
    EXPECT_EQ(MessageOf<ETransformError>([&] { BlockTransfer(&empty, 0, 0, TRect(), bmp.get(), bmp->BoundsRect(), dmOpaque, none); }),
              "Destination bitmap is nil or empty");
    EXPECT_EQ(MessageOf<ETransformError>([&] { BlockTransfer(bmp.get(), 0, 0, bmp->BoundsRect(), nullptr, TRect(0, 0, 1, 1), dmOpaque, none); }),
              "Source bitmap is nil or empty");
    // (1, 1, 5, 3) reaches past the 4 x 4 source and (-1, 0, 2, 2) starts before it. Both are
    // rejected under nearest and Lanczos alike.
    EXPECT_EQ(MessageOf<ETransformError>([&] {
                  StretchTransfer(bmp.get(), TRect(0, 0, 4, 4), bmp->BoundsRect(), bmp.get(), TRect(1, 1, 5, 3), sfNearest, dmOpaque, none);
              }),
              "Source rectangle is invalid");
    EXPECT_EQ(MessageOf<ETransformError>([&] {
                  StretchTransfer(bmp.get(), TRect(0, 0, 4, 4), bmp->BoundsRect(), bmp.get(), TRect(-1, 0, 2, 2), sfLanczos, dmOpaque, none);
              }),
              "Source rectangle is invalid");
    // The nearest-neighbour scaler checks again with a plain exception.
    const std::string nearest = MessageOf<Exception>([&] {
        StretchNearest(bmp.get(), TRect(0, 0, 4, 4), TRect(0, 0, 4, 4), bmp.get(), TRect(0, 0, 5, 2), dmOpaque, none);
    });
    EXPECT_EQ(nearest, "Invalid SrcRect");
    EXPECT_THROW(StretchNearest(bmp.get(), TRect(0, 0, 4, 4), TRect(0, 0, 4, 4), bmp.get(), TRect(0, 0, 5, 2), dmOpaque, none), Exception);
    // Handlers are tried in order. A transform error here fails the test, and only some other
    // Exception passes quietly.
    try {
        StretchNearest(bmp.get(), TRect(0, 0, 4, 4), TRect(0, 0, 4, 4), bmp.get(), TRect(0, -1, 2, 2), dmOpaque, none);
    } catch (const ETransformError&) {
        ADD_FAILURE() << "expected a plain exception";
    } catch (const Exception&) {
    }
}

TEST(Transfer, EmptySourcesRectanglesAndDestinationsDrawNothing)
{
    auto dst = Solid(4, 4, 0xFF000000);
    TCustomBitmap32 emptySource;
    const TPixelCombineEvent none;
    // A source with no pixels is ignored rather than reported, unlike the null source above.
    EXPECT_NO_THROW(BlockTransfer(dst.get(), 0, 0, dst->BoundsRect(), &emptySource, TRect(0, 0, 2, 2), dmOpaque, none));
    auto src = Solid(2, 2, 0xFFFFFFFF);
    // A zero-width source rectangle and a destination rectangle wholly outside the 4 x 4 bitmap
    // both draw nothing, as the untouched column 3 shows.
    StretchTransfer(dst.get(), TRect(0, 0, 4, 4), dst->BoundsRect(), src.get(), TRect(1, 1, 1, 2), sfLinear, dmOpaque, none);
    StretchTransfer(dst.get(), TRect(5, 5, 9, 9), dst->BoundsRect(), src.get(), src->BoundsRect(), sfLinear, dmOpaque, none);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(dst->Pixel(3, y), 0xFF000000u);
    // Drawing calls onto an empty bitmap have nothing to draw on.
    TCustomBitmap32 emptyTarget;
    // An empty target is skipped rather than raising the destination error.
    EXPECT_NO_THROW(src->DrawToAt(&emptyTarget, 0, 0));
    EXPECT_NO_THROW(src->DrawToRect(&emptyTarget, TRect(0, 0, 4, 4)));
}

TEST(Transfer, EqualSizeStretchIsABlockTransfer)
{
    // Neighbouring pixels differ by fixed nonzero steps in all four bytes, so a misplaced or mixed
    // pixel shows.
    auto src = Make(5, 4, [](int x, int y) { return static_cast<TColor32>(x * 0x1F3A5B7 + y * 0x7E5D3C1); });
    for (const TStretchFilter filter : kFilters) {
        src->SetStretchFilter(filter);
        auto stretched = Solid(8, 8, 0xFF000000);
        auto block = Solid(8, 8, 0xFF000000);
        // With equal 4 x 3 source and target rectangles, every filter must give exactly the block
        // copy of the same area.
        stretched->DrawStretched(TRect(2, 1, 6, 4), TRect(1, 0, 5, 3), src.get());
        BlockTransfer(block.get(), 2, 1, block->BoundsRect(), src.get(), TRect(1, 0, 5, 3), dmOpaque, nullptr);
        EXPECT_TRUE(stretched->Equals(*block)) << filter;
    }
}

TEST(Transfer, NearestWithFullEdgeDoublesEachColumn)
{
    auto src = Make(4, 1, [](int x, int) { return Grey(x * 10); });
    auto dst = Solid(8, 1, 0);
    // Eight pixels from four, with the bitmap's filter left unchanged: each source column appears
    // twice.
    dst->DrawStretched(dst->BoundsRect(), src->BoundsRect(), src.get());
    EXPECT_EQ(BlueRow(*dst, 0), (std::vector<int>{0, 0, 10, 10, 20, 20, 30, 30}));

    auto shrunk = Solid(2, 1, 0);
    shrunk->DrawStretched(shrunk->BoundsRect(), src->BoundsRect(), src.get());
    // Halving keeps source columns 0 and 2.
    EXPECT_EQ(BlueRow(*shrunk, 0), (std::vector<int>{0, 20}));

    auto single = Solid(1, 1, 0);  // one destination pixel takes the middle of the source
    single->DrawStretched(single->BoundsRect(), TRect(0, 0, 4, 1), src.get());
    EXPECT_EQ(BlueRow(*single, 0), (std::vector<int>{10}));
}

TEST(Transfer, BlendedNearestUpscaleStaysInsideTheSourceRectangle)
{
    // Rows 0 and 1 form the source rectangle; row 2 below it is a colour that must never show.
    auto src = Make(1, 3, [](int, int y) { return y == 0 ? Grey(40) : y == 1 ? Grey(80) : 0xFFFF0000; });
    // dmBlend sends the copy through the blended path. With opaque pixels it still yields the
    // source colours.
    src->SetDrawMode(dmBlend);
    for (const int height : {4, 5, 6, 8}) {
        auto dst = Solid(1, height, 0xFF000000);
        // Two source rows are drawn at heights 4, 5, 6 and 8, including factors that do not divide
        // evenly. The bottom row must be source row 1, and the red row 2 must never be picked.
        dst->DrawStretched(dst->BoundsRect(), TRect(0, 0, 1, 2), src.get());
        for (int y = 0; y < height; ++y)
            EXPECT_NE(dst->Pixel(0, y), 0xFFFF0000u) << height << " row " << y;
        EXPECT_EQ(dst->Pixel(0, height - 1), Grey(80));
    }
}

TEST(Transfer, BilinearDoublingFollowsTheFastPathWeights)
{
    auto src = Make(2, 2, [](int x, int) { return Grey(x * 255); });
    src->SetStretchFilter(sfLinear);
    auto dst = Solid(4, 4, 0);
    // Doubling 0, 255 gives 0, 63, 191, 255. The inner pixels take a quarter and three quarters of
    // 255, rounded down, and the outer ones copy the edge columns.
    dst->DrawStretched(dst->BoundsRect(), src->BoundsRect(), src.get());
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(BlueRow(*dst, y), (std::vector<int>{0, 63, 191, 255}));
    // Alpha stays 255 after interpolation.
    EXPECT_EQ(AlphaComponent(dst->Pixel(1, 1)), 255);
}

TEST(Transfer, BilinearUpscaleNeverFetchesOutsideTheSourceRectangle)
{
    // A uniform rectangle inside a differently coloured frame stays exactly uniform when scaled up.
    struct Case {
        TRect srcRect;
        int dstW, dstH;
    };
    const Case cases[] = {
        {{1, 1, 3, 3}, 6, 6},    // 3x
        {{1, 1, 3, 4}, 11, 13},  // odd factors
        {{2, 1, 3, 4}, 5, 7},    // one pixel wide
        {{1, 2, 4, 3}, 9, 4},    // one pixel high
        {{1, 1, 2, 2}, 3, 3},    // a single pixel
    };
    const TColor32 inside = 0xFF336699;
    // The square 1..3 on both axes holds one colour, and the frame around it is transparent red.
    // Any fetch from outside the source rectangle would therefore change an output pixel.
    auto src = Make(5, 5, [&](int x, int y) { return x >= 1 && x < 4 && y >= 1 && y < 4 ? inside : 0x00FF0000u; });
    src->SetStretchFilter(sfLinear);
    for (const Case& c : cases) {
        auto dst = Solid(c.dstW, c.dstH, 0);
        dst->DrawStretched(dst->BoundsRect(), c.srcRect, src.get());
        for (int y = 0; y < c.dstH; ++y)
            for (int x = 0; x < c.dstW; ++x)
                ASSERT_EQ(dst->Pixel(x, y), inside) << c.srcRect.left << "," << c.srcRect.top << " at " << x << "," << y;
    }
}

TEST(Transfer, MappingWeightsSumTo256InsideTheSource)
{
    for (const TStretchFilter filter : kFilters) {
        for (const auto& [dstSize, srcSize] : {std::pair{7, 3}, {3, 7}, {640, 1920}, {100, 99}, {2, 2}, {50, 1}, {1, 9}}) {
            // Destination 10..10+dstSize with a full clip, and source 5..5+srcSize. Each entry
            // needs a nonzero weight and a position inside the source span, and each destination
            // pixel's weights must sum to 256, whether shrinking (1920 to 640) or enlarging (1 to
            // 50).
            const TMappingTable table = BuildMappingTable(10, 10 + dstSize, 10, 10 + dstSize, 5, 5 + srcSize, filter);
            ASSERT_EQ(table.Count(), dstSize);
            for (int i = 0; i < table.Count(); ++i) {
                int sum = 0;
                for (const auto* p = table.Begin(i); p != table.End(i); ++p) {
                    sum += p->Weight;
                    EXPECT_NE(p->Weight, 0);
                    EXPECT_GE(p->Position, 5);
                    EXPECT_LT(p->Position, 5 + srcSize);
                }
                EXPECT_EQ(sum, 256) << filter << " " << dstSize << "/" << srcSize << " at " << i;
            }
        }
    }
    // Clipping keeps only the visible part of the destination.
    EXPECT_EQ(BuildMappingTable(0, 10, 3, 5, 0, 4, sfSpline).Count(), 2);
    // A clip span of 3..5 leaves two destination entries, and an empty span of 5..5 leaves none.
    EXPECT_EQ(BuildMappingTable(0, 10, 5, 5, 0, 4, sfSpline).Count(), 0);
}

TEST(Transfer, ResamplerKnownResults)
{
    // Shrinking a step 0, 0, 255, 255 to two pixels with the triangle kernel.
    auto step = Make(4, 1, [](int x, int) { return Grey(x < 2 ? 0 : 255); });
    step->SetStretchFilter(sfLinear);
    auto half = Solid(2, 1, 0);
    half->DrawStretched(half->BoundsRect(), step->BoundsRect(), step.get());
    // Shrinking four pixels to two with the triangle kernel gives 31 and 223 rather than a hard 0
    // and 255, since each output mixes in some of the other half.
    EXPECT_EQ(BlueRow(*half, 0), (std::vector<int>{31, 223}));

    // Enlarging 0, 255 to four pixels with the cubic spline.
    auto pair = Make(2, 1, [](int x, int) { return Grey(x * 255); });
    pair->SetStretchFilter(sfSpline);
    auto wide = Solid(4, 1, 0);
    wide->DrawStretched(wide->BoundsRect(), pair->BoundsRect(), pair.get());
    // The spline spreads 0 and 255 into 17, 81, 174, 237 across four pixels, so even the ends move
    // away from the source values.
    EXPECT_EQ(BlueRow(*wide, 0), (std::vector<int>{17, 81, 174, 237}));
}

TEST(Transfer, UniformPicturesStayExactUnderEveryFilterAndScale)
{
    // A partly transparent colour, so alpha is checked for exactness too.
    const TColor32 colour = 0x80C04020;
    auto src = Solid(9, 7, colour);
    for (const TStretchFilter filter : kFilters) {
        src->SetStretchFilter(filter);
        // The sizes include shrinking, enlarging and mixed axes, such as 9 x 7 to 9 x 30 and to 4
        // x 7.
        for (const auto& [w, h] : {std::pair{3, 2}, {20, 15}, {9, 30}, {4, 7}}) {
            auto dst = Solid(w, h, 0);
            dst->DrawStretched(dst->BoundsRect(), src->BoundsRect(), src.get());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(dst->Pixel(x, y), colour) << filter << " " << w << "x" << h;
        }
    }
}

TEST(Transfer, NegativeLobeKernelsClampInsteadOfWrapping)
{
    // A hard edge overshoots with Lanczos and Mitchell; the sums are clamped, so the bright side
    // stays bright and the dark side dark.
    auto edge = Make(6, 6, [](int x, int) { return x < 3 ? 0xFF000000u : 0xFFFFFFFFu; });
    for (const TStretchFilter filter : {sfLanczos, sfMitchell, sfSpline}) {
        edge->SetStretchFilter(filter);
        for (const int size : {4, 17, 30}) {
            // Pre-filled with a colour whose alpha is not 255, so the alpha check shows the pixel
            // was written opaque.
            auto dst = Solid(size, size, 0x12345678);
            dst->DrawStretched(dst->BoundsRect(), edge->BoundsRect(), edge.get());
            const std::vector<int> row = BlueRow(*dst, size / 2);
            EXPECT_LE(row.front(), 8) << filter << " " << size;
            EXPECT_GE(row.back(), 247) << filter << " " << size;
            // Across the dark-to-bright edge, a pixel may fall at most 40 below its left
            // neighbour. A sum that wrapped past 255 or below 0 would jump much further.
            for (size_t i = 1; i < row.size(); ++i)
                EXPECT_GE(row[i] + 40, row[i - 1]) << "wrapped at " << i << " filter " << filter << " " << size;
            EXPECT_EQ(AlphaComponent(dst->Pixel(0, 0)), 255);
        }
    }
}

TEST(Transfer, OnePixelWideSourceRepeatsItsColumn)
{
    auto column = Make(1, 3, [](int, int y) { return Grey(50 * y + 20); });
    for (const TStretchFilter filter : kFilters) {
        column->SetStretchFilter(filter);
        auto dst = Solid(5, 3, 0);
        dst->DrawStretched(dst->BoundsRect(), column->BoundsRect(), column.get());
        for (int y = 0; y < 3; ++y) {
            const std::vector<int> row = BlueRow(*dst, y);
            // Widening one column to five must give identical pixels along each row under every
            // filter.
            EXPECT_EQ(row, std::vector<int>(5, row[0])) << filter;
            // Kernels that interpolate keep the column's values; spline and Mitchell soften them.
            if (filter == sfNearest || filter == sfLinear || filter == sfLanczos) {
                EXPECT_EQ(row[0], 50 * y + 20) << filter;
            }
        }
    }
}

TEST(Transfer, DestinationPartlyOutsideIsClipped)
{
    auto src = Solid(2, 2, 0xFFFFFFFF);
    for (const TStretchFilter filter : kFilters) {
        src->SetStretchFilter(filter);
        auto dst = Solid(4, 4, 0xFF000000);
        // Target (-3, 2, 3, 8) on a 4 x 4 bitmap leaves columns 0..2 of rows 2..3. The uniform
        // white source makes every filter give white there.
        EXPECT_NO_THROW(dst->DrawStretched(TRect(-3, 2, 3, 8), src->BoundsRect(), src.get()));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(dst->Pixel(x, y), x < 3 && y >= 2 ? 0xFFFFFFFFu : 0xFF000000u) << filter << " " << x << "," << y;
    }
}

TEST(Transfer, DrawingABitmapOntoItselfReadsTheOriginal)
{
    auto bmp = Make(4, 4, [](int x, int y) { return Grey(y * 40 + x * 10); });
    // Built by the same function, to compare against pixels the draw overwrites.
    auto original = Make(4, 4, [](int x, int y) { return Grey(y * 40 + x * 10); });
    // Source and destination overlap, shifted by (1, 1). Each pixel must come from the bitmap as
    // it was before the draw, not from a pixel already written.
    bmp->DrawAt(1, 1, bmp.get());
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 4; ++x)
            EXPECT_EQ(bmp->Pixel(x, y), original->Pixel(x - 1, y - 1)) << x << "," << y;
}

// A clipped stretch draws inside the clip exactly what the whole stretch draws there. With
// zero weights dropped, a later column's list can start left of the first column's (a 4-pixel
// source to 12 with Lanczos, clipped from column 7), which must not read outside the sums.
TEST(Transfer, ClippedResampleDrawsWhatTheWholeStretchDrawsThere)
{
    const struct {
        int Source;
        int Destination;
    } sizes[] = {{4, 12}, {3, 10}, {5, 13}, {6, 17}, {2, 9}, {7, 3}, {10, 4}, {9, 8}};
    const TPixelCombineEvent none;
    for (const TStretchFilter filter : kFilters) {
        for (const auto& size : sizes) {
            // Colours change with x on every channel and with y on blue, so a column drawn with
            // the wrong weights shows.
            auto src = Make(size.Source, 2, [](int x, int y) { return MakeColor32(40 + 50 * (x % 4), 200 - 30 * x % 200, 90 + 100 * y); });
            const TRect whole(0, 0, size.Destination, 2);
            auto full = Solid(size.Destination, 2, 0xFF000000);
            // The reference draws the whole target, with the clip equal to it.
            StretchResample(full.get(), whole, whole, src.get(), src->BoundsRect(), filter, dmOpaque, none);
            // Every clip span left..right within the width is tried, single columns included. Each
            // column is therefore drawn both as the first clipped column and after others.
            for (int left = 0; left < size.Destination; ++left)
                for (int right = left + 1; right <= size.Destination; ++right) {
                    auto clipped = Solid(size.Destination, 2, 0xFF000000);
                    StretchResample(clipped.get(), whole, TRect(left, 0, right, 2), src.get(), src->BoundsRect(), filter, dmOpaque, none);
                    for (int y = 0; y < 2; ++y)
                        for (int x = 0; x < size.Destination; ++x)
                            ASSERT_EQ(clipped->Pixel(x, y), x >= left && x < right ? full->Pixel(x, y) : 0xFF000000u)
                                << "filter " << filter << ", " << size.Source << " to " << size.Destination << ", clip "
                                << left << ".." << right << ", pixel " << x << "," << y;
                }
        }
    }
}
