/*
 * Tests TCustomBitmap32 in memory: its size and change notices, clipped fills and lines, blending,
 * the stored binary form of its pixels, assignment, text-mask downsampling and its properties in a
 * component stream. Each test builds its own bitmaps, mostly through Filled. Touched reduces a
 * bitmap to the set of (x, y) pixels that differ from the background, so each expectation is a
 * small set of coordinates rather than a picture. Change notices are counted by OnChange lambdas
 * that write to local counters. The streaming tests write to a TMemoryStream or a component stream
 * and read back, checking both exact bytes and round trips.
 */
#include "graphics/Bitmap32Core.h"
#include "graphics/Blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {
using TPixels = std::set<std::pair<int, int>>;

// The pixels that differ from the background colour.
TPixels Touched(const TCustomBitmap32& bmp, TColor32 background)
{
    // Scans every pixel. The set orders pairs by x, then y, so comparisons do not depend on scan
    // order.
    TPixels touched;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.Pixel(x, y) != background)
                touched.insert({x, y});
    return touched;
}

// Returned on the heap so that callers can pass it as a pointer, for example as an ancestor.
// SetSize must come before Clear, because Clear on an empty bitmap does nothing.
std::unique_ptr<TCustomBitmap32> Filled(int w, int h, TColor32 colour)
{
    auto bmp = std::make_unique<TCustomBitmap32>();
    bmp->SetSize(w, h);
    bmp->Clear(colour);
    return bmp;
}
}

TEST(Bitmap, NewBitmapIsEmptyWithItsDefaults)
{
    TCustomBitmap32 bmp;
    EXPECT_TRUE(bmp.Empty());
    EXPECT_EQ(bmp.Bits(), nullptr);
    EXPECT_EQ(bmp.MasterAlpha(), 255u);
    EXPECT_EQ(bmp.PenColor, 0xFFFFFFFFu);
    EXPECT_EQ(bmp.OuterColor, 0u);
    EXPECT_EQ(bmp.DrawMode(), dmOpaque);
    EXPECT_EQ(bmp.StretchFilter(), sfNearest);
}

TEST(Bitmap, SetSizeNotifiesOnlyOnChangeAndNegativeSizesAreZero)
{
    TCustomBitmap32 bmp;
    std::vector<std::string> events;
    bmp.OnChange = [&](TObject*) { events.push_back("change"); };
    bmp.OnResize = [&](TObject*) { events.push_back("resize"); };

    // A negative width is taken as 0. The call still counts as a change and fires OnChange, then
    // OnResize. With width 0 no pixel memory exists.
    EXPECT_TRUE(bmp.SetSize(-5, 10));
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_EQ(bmp.Height(), 10);
    EXPECT_TRUE(bmp.Empty());
    EXPECT_EQ(bmp.Bits(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"change", "resize"}));

    events.clear();
    // Setting 0×10 again is no change: the call returns false and sends no notices.
    EXPECT_FALSE(bmp.SetSize(0, 10));
    EXPECT_TRUE(events.empty());

    bmp.SetWidth(3);
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Height(), 10);
    ASSERT_FALSE(bmp.Empty());
    EXPECT_EQ(bmp.Pixel(2, 9), 0u);  // new pixels are zero
    bmp.SetHeight(4);
    EXPECT_EQ(bmp.Height(), 4);
    // Rows lie Width pixels apart with no padding: (1,2) in a 3-wide bitmap is at offset 2*3+1 =
    // 7.
    EXPECT_EQ(bmp.PixelPtr(1, 2), bmp.Bits() + 2 * 3 + 1);
    bmp.Delete();
    EXPECT_TRUE(bmp.Empty());
    EXPECT_EQ(bmp.Bits(), nullptr);
}

TEST(Bitmap, ImpossibleSizeRaisesAndLeavesTheBitmapEmpty)
{
    TCustomBitmap32 bmp;
    bmp.SetSize(4, 4);
    // 0x7FFFFFFF × 0x7FFFFFFF pixels cannot be allocated. The test expects an Exception and a
    // bitmap left at 0×0, not the earlier 4×4.
    EXPECT_THROW(bmp.SetSize(0x7FFFFFFF, 0x7FFFFFFF), Exception);
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_EQ(bmp.Height(), 0);
    EXPECT_EQ(bmp.Bits(), nullptr);
}

TEST(Bitmap, UpdatesSuppressChangeNoticesAndMustPair)
{
    auto bmp = Filled(4, 4, 0);
    int changes = 0;
    bmp->OnChange = [&](TObject*) { ++changes; };

    bmp->SetMasterAlpha(255);  // unchanged value: no notice
    EXPECT_EQ(changes, 0);
    bmp->SetMasterAlpha(100);
    EXPECT_EQ(changes, 1);

    // Between BeginUpdate and EndUpdate, drawing and SetDrawMode send no notice. A notice
    // afterwards needs an explicit Changed().
    bmp->BeginUpdate();
    bmp->Clear(0xFF00FF00);
    bmp->FillRectClipped(0, 0, 2, 2, 0x80FFFFFF);
    bmp->DrawLine(0, 0, 3, 3, 0xFFFFFFFF, true);
    bmp->SetDrawMode(dmBlend);
    bmp->EndUpdate();
    EXPECT_EQ(changes, 1);  // neither the drawing nor EndUpdate itself
    bmp->Changed();
    EXPECT_EQ(changes, 2);

    // An EndUpdate with no matching BeginUpdate raises EAssertionFailed with this message, and the
    // count stays at 0 instead of going to -1.
    try {
        bmp->EndUpdate();
        FAIL() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Unpaired TThreadPersistent.EndUpdate");
    }
    EXPECT_EQ(bmp->UpdateCount(), 0);
}

TEST(Bitmap, LockCountsNestedLocks)
{
    TCustomBitmap32 bmp;
    bmp.Lock();
    bmp.Lock();
    EXPECT_EQ(bmp.LockCount(), 2);
    bmp.Unlock();
    bmp.Unlock();
    EXPECT_EQ(bmp.LockCount(), 0);
}

TEST(Bitmap, ClearOnAnEmptyBitmapDoesNothing)
{
    TCustomBitmap32 bmp;
    int changes = 0;
    bmp.OnChange = [&](TObject*) { ++changes; };
    bmp.Clear(0xFFFFFFFF);
    EXPECT_EQ(changes, 0);
}

TEST(Bitmap, FillRectClippedExcludesRightAndBottomEdges)
{
    struct Case {
        TRect r;
        TPixels expected;
    };
    // Rectangles are left, top, right, bottom on a 4×3 bitmap. Right and bottom are exclusive, so
    // {1,1,3,2} covers x 1..2 on row 1 only. Anything partly outside is cut to 0..3 × 0..2.
    const Case cases[] = {
        {{1, 1, 3, 2}, {{1, 1}, {2, 1}}},
        {{-2, -2, 1, 1}, {{0, 0}}},
        {{3, 2, 9, 9}, {{3, 2}}},
        {{2, 0, 2, 3}, {}},           // zero width
        {{3, 0, 1, 3}, {}},           // inverted
        {{4, 0, 6, 3}, {}},           // right of the bitmap
        {{0, -3, 4, 0}, {}},          // above it
        {{-9, -9, 99, 99}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}}},
    };
    for (const Case& c : cases) {
        auto bmp = Filled(4, 3, 0xFF000000);
        bmp->FillRectClippedRect(c.r, 0xFFFFFFFF);
        EXPECT_EQ(Touched(*bmp, 0xFF000000), c.expected) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
        auto opaque = Filled(4, 3, 0xFF000000);
        // The opaque fill writes the colour as it is, so even alpha 0 (0x00FFFFFF) changes exactly
        // the pixels the clipped fill changes.
        opaque->FillRectOpaqueClipped(c.r.left, c.r.top, c.r.right, c.r.bottom, 0x00FFFFFF);
        EXPECT_EQ(Touched(*opaque, 0xFF000000), c.expected);
    }
}

TEST(Bitmap, TranslucentFillsBlendByTheColoursAlpha)
{
    auto bmp = Filled(2, 1, 0xFF000000);
    bmp->FillRectBlend(0, 0, 1, 1, 0x80FFFFFF);
    // With alpha 0x80 the pixel must equal CombineWeighted of the colour over the old pixel at
    // weight 0x80. Pixel (1,0) lies outside the 1-wide rectangle.
    EXPECT_EQ(bmp->Pixel(0, 0), BlendFunctionTable.CombineWeighted(0x80FFFFFF, 0xFF000000, 0x80));
    EXPECT_EQ(bmp->Pixel(1, 0), 0xFF000000u);
    bmp->FillRectBlend(0, 0, 2, 1, 0x00FFFFFF);  // alpha 0 changes nothing
    EXPECT_EQ(bmp->Pixel(1, 0), 0xFF000000u);
}

TEST(Bitmap, ResetAlphaMakesEveryPixelOpaque)
{
    auto bmp = Filled(3, 2, 0x00123456);
    // Only the alpha byte changes: 0x00123456 becomes 0xFF123456 everywhere, so no pixel differs
    // from that colour.
    bmp->ResetAlpha();
    EXPECT_TRUE(Touched(*bmp, 0xFF123456).empty());
}

TEST(Bitmap, DrawLineLeavesTheEndPointOutUnlessAsked)
{
    struct Case {
        int x1, y1, x2, y2;
        bool last;
        TPixels expected;
    };
    // Lines on a 5×5 bitmap. In {0,0,4,2} x is the major axis and y steps at x 2 and x 4. In
    // {0,4,2,0} y is the major axis and x steps once every two rows. A zero-length line draws its
    // single pixel only when the end point is asked for.
    const Case cases[] = {
        {0, 0, 3, 0, false, {{0, 0}, {1, 0}, {2, 0}}},
        {0, 0, 3, 0, true, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {3, 0, 0, 0, false, {{1, 0}, {2, 0}, {3, 0}}},  // reversed runs leave the end out too
        {1, 0, 1, 3, false, {{1, 0}, {1, 1}, {1, 2}}},
        {1, 3, 1, 0, true, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
        {0, 0, 3, 3, false, {{0, 0}, {1, 1}, {2, 2}}},
        {0, 0, 4, 2, true, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {0, 4, 2, 0, false, {{0, 4}, {0, 3}, {1, 2}, {1, 1}}},
        {2, 2, 2, 2, true, {{2, 2}}},
        {2, 2, 2, 2, false, {}},
    };
    for (const Case& c : cases) {
        auto bmp = Filled(5, 5, 0xFF000000);
        bmp->DrawLine(c.x1, c.y1, c.x2, c.y2, 0xFFFFFFFF, c.last);
        EXPECT_EQ(Touched(*bmp, 0xFF000000), c.expected) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
}

TEST(Bitmap, LinesBlendByTheColoursAlpha)
{
    auto bmp = Filled(4, 1, 0xFF000000);
    bmp->DrawLine(0, 0, 4, 0, 0x80FFFFFF, false);
    // The end at x 4 is left out, so x 3 is the last pixel drawn. Lines are compared with
    // BlendByAlpha, where fills were compared with CombineWeighted.
    EXPECT_EQ(bmp->Pixel(3, 0), BlendFunctionTable.BlendByAlpha(0x80FFFFFF, 0xFF000000));
}

TEST(Bitmap, ClipLineCases)
{
    struct Case {
        int x1, y1, x2, y2;
        bool visible;
        int rx1, ry1, rx2, ry2;
    };
    // Rectangle 0..9 x 0..9, inclusive.
    const Case cases[] = {
        {1, 1, 8, 8, true, 1, 1, 8, 8},          // inside: unchanged
        {-5, -1, -1, 20, false, 0, 0, 0, 0},     // wholly left
        {2, 12, 9, 15, false, 0, 0, 0, 0},       // wholly below
        {-10, 5, 20, 5, true, 0, 5, 9, 5},       // across horizontally
        {4, -10, 4, 30, true, 4, 0, 4, 9},       // across vertically
        {5, 5, 5, 20, true, 5, 5, 5, 9},         // leaves through the bottom
        {-10, 20, 20, -10, true, 1, 9, 9, 1},    // diagonal across two corners
        {-10, 5, 5, -10, false, 0, 0, 0, 0},     // passes the corner outside
        {0, 0, 20, 10, true, 0, 0, 9, 4},        // leaves through the right edge; the offset -4.5 rounds to -5
    };
    // The diagonal from -10,20 to 20,-10 lies on x + y = 10, so it enters at y 9 with x 1 and
    // leaves at x 9 with y 1. The corner case lies on x + y = -5, which reaches no point where
    // both coordinates are at least 0.
    for (const Case& c : cases) {
        int x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        // ClipLine rewrites the four coordinates in place and returns whether any part of the line
        // lies within 0..9 × 0..9.
        const bool visible = ClipLine(x1, y1, x2, y2, 0, 0, 9, 9);
        EXPECT_EQ(visible, c.visible) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
        // The zeros in the invisible cases are never compared, so the coordinates ClipLine leaves
        // for an invisible line are not checked.
        if (visible && c.visible) {
            EXPECT_EQ(x1, c.rx1);
            EXPECT_EQ(y1, c.ry1);
            EXPECT_EQ(x2, c.rx2);
            EXPECT_EQ(y2, c.ry2);
        }
    }
}

TEST(Bitmap, ClippedLineDrawsItsLastVisiblePixel)
{
    auto bmp = Filled(5, 3, 0xFF000000);
    // The line is cut at the right edge, x 4, and that pixel is drawn although last is false. The
    // end point left out is the original 10, not the clipped one.
    bmp->DrawLineClipped(1, 1, 10, 1, 0xFFFFFFFF, false);
    EXPECT_EQ(Touched(*bmp, 0xFF000000), (TPixels{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));

    auto inside = Filled(5, 3, 0xFF000000);
    inside->DrawLineClipped(1, 1, 3, 1, 0xFFFFFFFF, false);
    // A line wholly inside keeps the usual rule: its end point 3,1 is left out.
    EXPECT_EQ(Touched(*inside, 0xFF000000), (TPixels{{1, 1}, {2, 1}}));

    auto outside = Filled(5, 3, 0xFF000000);
    // Row -1 is above the bitmap, so nothing is drawn even with last true.
    outside->DrawLineClipped(-4, -1, 9, -1, 0xFFFFFFFF, true);
    EXPECT_TRUE(Touched(*outside, 0xFF000000).empty());
}

TEST(Bitmap, LineToDrawsInPenColourWithoutTheEndPoint)
{
    auto bmp = Filled(4, 4, 0xFF000000);
    bmp->PenColor = 0xFF00FF00;
    // MoveTo sets the pen position, and each LineTo draws from it in PenColor and then moves it to
    // the line's end. The corner 3,3 is drawn by the second line as its start point, not by the
    // first.
    bmp->MoveTo(0, 3);
    bmp->LineTo(3, 3);
    bmp->LineTo(3, 0);
    EXPECT_EQ(Touched(*bmp, 0xFF000000), (TPixels{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}}));
    EXPECT_EQ(bmp->Pixel(3, 3), 0xFF00FF00u);
}

TEST(Bitmap, StoredFormIsSizeThenPixelsAndRoundTrips)
{
    TCustomBitmap32 bmp;
    bmp.SetSize(2, 1);
    *bmp.PixelPtr(0, 0) = 0x11223344;
    *bmp.PixelPtr(1, 0) = 0xAABBCCDD;
    TMemoryStream stream;
    bmp.WriteData(stream);
    // Width and height as little-endian 32-bit integers, then each pixel as a little-endian 32-bit
    // value, in row order.
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA};
    EXPECT_EQ(stream.Bytes(), expected);

    TCustomBitmap32 copy;
    int changes = 0;
    copy.OnChange = [&](TObject*) { ++changes; };
    // The stream is rewound before reading, because the reader starts at the stream's current
    // position.
    stream.SetPosition(0);
    copy.ReadData(stream);
    EXPECT_TRUE(copy.Equals(bmp));
    // The test asks for at least one notice; it does not fix the exact number.
    EXPECT_GE(changes, 1);
}

TEST(Bitmap, DamagedStoredFormRaisesAndKeepsThePicture)
{
    auto bmp = Filled(2, 2, 0xFF102030);
    const std::vector<std::vector<uint8_t>> damaged = {
        {3, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4},                // 3 pixels announced, 1 present
        {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0},                // negative width
        {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F},    // absurd size
        {2, 0, 0},                                           // cut inside the header
    };
    // Each damaged form must raise EReadError and leave the bitmap alone: the 2×2 picture keeps
    // its width and its corner pixel.
    for (const auto& bytes : damaged) {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(0);
        EXPECT_THROW(bmp->ReadData(stream), EReadError);
        EXPECT_EQ(bmp->Width(), 2);
        EXPECT_EQ(bmp->Pixel(1, 1), 0xFF102030u);
    }
}

TEST(Bitmap, StoredFormIsWrittenWhenItDiffersFromTheAncestor)
{
    TCustomBitmap32 empty, otherEmpty;
    auto picture = Filled(2, 2, 0xFF000000);
    auto same = Filled(2, 2, 0xFF000000);
    auto different = Filled(2, 2, 0xFF000001);
    // With no ancestor, data is stored only when there are pixels. Against an ancestor, it is
    // stored when the two differ; two empty bitmaps count as equal.
    EXPECT_FALSE(empty.DataIsStored(nullptr));
    EXPECT_TRUE(picture->DataIsStored(nullptr));
    EXPECT_FALSE(picture->DataIsStored(same.get()));
    EXPECT_TRUE(picture->DataIsStored(different.get()));
    EXPECT_TRUE(empty.DataIsStored(picture.get()));
    EXPECT_FALSE(empty.DataIsStored(&otherEmpty));
}

TEST(Bitmap, AssignCopiesPixelsAndDrawingPropertiesButNotEvents)
{
    auto src = Filled(3, 2, 0xFF445566);
    src->SetDrawMode(dmBlend);
    src->SetMasterAlpha(90);
    src->SetStretchFilter(sfLanczos);
    src->OuterColor = 0x12345678;
    src->OnChange = [](TObject*) {};
    TCustomBitmap32 dst;
    int changes = 0;
    dst.OnChange = [&](TObject*) { ++changes; };
    dst.Assign(*src);
    EXPECT_TRUE(dst.Equals(*src));
    EXPECT_EQ(dst.DrawMode(), dmBlend);
    EXPECT_EQ(dst.MasterAlpha(), 90u);
    EXPECT_EQ(dst.StretchFilter(), sfLanczos);
    EXPECT_EQ(dst.OuterColor, 0x12345678u);
    EXPECT_EQ(changes, 1);  // one notice for the whole assignment
}

TEST(Bitmap, TextMaskAveragesEachBlockIntoAlpha)
{
    TCustomBitmap32 large;
    large.SetSize(4, 2);
    // Four columns by two rows. With level 1, each mask pixel averages a 2×2 block of the large
    // bitmap.
    const TColor32 lows[2][4] = {{0xFF, 0x81, 0x00, 0x10}, {0x40, 0x7F, 0x00, 0x00}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            *large.PixelPtr(x, y) = 0xAB00CD00 | lows[y][x];  // only the low byte counts
    TCustomBitmap32 mask;
    mask.SetSize(2, 1);
    DownsampleTextMask(mask, large, 1, 0xFF123456);
    // Left block: 0xFF+0x81+0x40+0x7F = 575, and 575 >> 2 = 143 (0x8F) becomes the alpha over the
    // colour's RGB 0x123456; the colour's own alpha is replaced. The right block sums to 0x10,
    // which gives 4.
    EXPECT_EQ(mask.Pixel(0, 0), ((0xFFu + 0x81 + 0x40 + 0x7F) >> 2) << 24 | 0x123456);
    EXPECT_EQ(mask.Pixel(1, 0), (0x10u >> 2) << 24 | 0x123456);
}

namespace {
// A resource's form holding a bitmap, as a window resource holds an image's.
struct TBitmapHolder : IStoredProperties {
    TCustomBitmap32 Bitmap;
    // Lists the bitmap as one object property named "Bitmap". The test later finds its pixel data
    // under "Bitmap.Data".
    void ListStoredProperties(std::vector<TStoredProperty>& list) override
    {
        list.push_back(ObjectProperty("Bitmap", [this] { return &Bitmap; }));
    }
};

std::vector<uint8_t> Streamed(IStoredProperties& root)
{
    TMemoryStream stream;
    WriteComponentStream(stream, "THolder", "Holder", root);
    return stream.Bytes();
}

bool Holds(const std::vector<uint8_t>& bytes, const std::string& text)
{
    // A byte search for the text anywhere in the stream, which is enough to tell whether a
    // property was written.
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// Records whether DefineProperties asks for "Data" to be written.
struct TAskingFiler : TFiler {
    std::string Name;
    bool HasData = false;
    // Keeps only the last binary property defined. The reader and writer procedures are ignored,
    // so nothing is actually streamed.
    void DefineBinaryProperty(const std::string& name, const TStreamProc&, const TStreamProc&, bool hasData) override
    {
        Name = name;
        HasData = hasData;
    }
};
}

TEST(Bitmap, DataAndDrawingPropertiesRoundTripThroughTheComponentStream)
{
    TBitmapHolder written;
    written.Bitmap.SetSize(3, 2);
    for (int i = 0; i < 6; ++i)
        written.Bitmap.Bits()[i] = 0x01020304u * static_cast<TColor32>(i + 1) | (i % 2 ? 0x80000000u : 0);
    written.Bitmap.SetDrawMode(dmBlend);
    written.Bitmap.SetMasterAlpha(90);
    written.Bitmap.SetStretchFilter(sfLinear);
    written.Bitmap.OuterColor = 0xFF000080;  // above the largest signed 32-bit value
    const std::vector<uint8_t> bytes = Streamed(written);
    EXPECT_TRUE(Holds(bytes, "Bitmap.Data"));

    TBitmapHolder read;
    ReadComponentStream(bytes.data(), bytes.size(), read);
    EXPECT_TRUE(read.Bitmap.Equals(written.Bitmap));
    EXPECT_EQ(read.Bitmap.DrawMode(), dmBlend);
    EXPECT_EQ(read.Bitmap.MasterAlpha(), 90u);
    EXPECT_EQ(read.Bitmap.StretchFilter(), sfLinear);
    EXPECT_EQ(read.Bitmap.OuterColor, 0xFF000080u);

    // An empty bitmap at its defaults writes neither pixels nor the master alpha.
    TBitmapHolder empty;
    const std::vector<uint8_t> emptyBytes = Streamed(empty);
    EXPECT_FALSE(Holds(emptyBytes, "Bitmap.Data"));
    EXPECT_FALSE(Holds(emptyBytes, "MasterAlpha"));
    TBitmapHolder readEmpty;
    // The target starts at 4×4 so that a missing Data property shows as an unchanged size.
    readEmpty.Bitmap.SetSize(4, 4);
    ReadComponentStream(emptyBytes.data(), emptyBytes.size(), readEmpty);
    EXPECT_EQ(readEmpty.Bitmap.Width(), 4);  // nothing stored, nothing changed
}

TEST(Bitmap, DataInAResourceThatClaimsMorePixelsThanItHoldsRaises)
{
    TBitmapHolder written;
    written.Bitmap.SetSize(2, 2);
    std::vector<uint8_t> bytes = Streamed(written);
    // The stored width (first 4 bytes of the binary value) is raised from 2 to 9.
    const std::string name = "Bitmap.Data";
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end()) - bytes.begin();
    // Assumes the name is followed by a one-byte value type and a four-byte length, and then by
    // the bitmap's own bytes, whose first byte is the low byte of the width.
    const size_t width = static_cast<size_t>(at) + name.size() + 1 /* type */ + 4 /* length */;
    ASSERT_EQ(bytes.at(width), 2);
    // Width 9 with height 2 announces 18 pixels while only 4 are stored.
    bytes[width] = 9;
    TBitmapHolder read;
    EXPECT_THROW(ReadComponentStream(bytes.data(), bytes.size(), read), EReadError);
}

TEST(Bitmap, DefinePropertiesAsksForDataAsTheAncestorRequires)
{
    struct TOther : TPersistent {} notABitmap;
    TCustomBitmap32 empty;
    auto picture = Filled(2, 2, 0xFF000000);
    auto same = Filled(2, 2, 0xFF000000);
    const struct {
        const char* name;
        TCustomBitmap32* bitmap;
        const TPersistent* ancestor;
        bool stored;
    } cases[] = {
        {"empty, no ancestor", &empty, nullptr, false},
        {"picture, no ancestor", picture.get(), nullptr, true},
        {"picture, equal ancestor", picture.get(), same.get(), false},
        {"empty, picture ancestor", &empty, picture.get(), true},
        {"empty, ancestor of another kind", &empty, &notABitmap, true},
    };
    // In each case DefineProperties must define "Data" and pass hasData from the comparison with
    // the ancestor. An ancestor that is not a bitmap counts as different, so even an empty bitmap
    // asks to be written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAskingFiler filer;
        filer.Ancestor = c.ancestor;
        c.bitmap->DefineProperties(filer);
        EXPECT_EQ(filer.Name, "Data");
        EXPECT_EQ(filer.HasData, c.stored);
    }
}
