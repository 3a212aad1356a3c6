/*
 * Tests the pure painting helpers behind skinned menus, with no window or screen involved. The
 * bitmap finder must find a picture whether raw or behind a 32-bit length, and refuse damaged ones
 * without reading past the data. The layout helpers must turn a target rectangle and a picture
 * size into exact lists of source-to-destination copies: nine-part frames, backgrounds by layout,
 * glyph strip frames and centred cut-outs. The remaining tests pin down state-to-picture choices,
 * glyph draw bits and the point lists for ticks, radio circles, gradient separators and insert
 * marks, each against hand-computed numbers.
 */
#include "menus/SkinPaintCore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using pvltest::BitmapFile;

namespace {

// The finder takes its data as a string, so byte vectors are copied into one byte for byte.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The class library's stored form: the file after its 32-bit length.
std::string Stored(const std::vector<uint8_t>& file)
{
    pvltest::TByteWriter w;
    // The length counts the file alone, so the finder must skip these 4 bytes and report an offset
    // of 4 for this form.
    w.U32(static_cast<uint32_t>(file.size())).Raw(file);
    return Text(w.Bytes);
}

std::vector<uint8_t> Picture24(int width, int height)
{
    // Each row is width * 3 zero bytes for 24 bits per pixel; a negative height (top-down) still
    // needs abs(height) rows.
    const std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    const std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(std::abs(height)), row);
    return BitmapFile(width, height, 24, {}, rows);
}

}  // namespace

TEST(SkinPictures, TheBitmapFileIsFoundWithOrWithoutItsStoredLength)
{
    const std::vector<uint8_t> file = Picture24(5, 3);
    // Expected offset is 0 for the raw file and 4 for the stored one, while size, width and height
    // are the same in both.
    for (const std::string& data : {Text(file), Stored(file)}) {
        const auto f = FindSkinPictureFile(data);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Offset, data.size() - file.size());
        EXPECT_EQ(f->Size, file.size());
        EXPECT_EQ(f->Width, 5);
        EXPECT_EQ(f->Height, 3);
    }
    // A negative height is a top-down picture; the finder reports its height as positive, so -4
    // gives 4.
    const auto topDown = FindSkinPictureFile(Text(Picture24(2, -4)));
    ASSERT_TRUE(topDown);
    EXPECT_EQ(topDown->Height, 4);
    const std::vector<uint8_t> row8(9);
    // An 8-bit picture with a full 256-entry palette and 9-byte rows is accepted too.
    EXPECT_TRUE(FindSkinPictureFile(Text(BitmapFile(9, 2, 8, std::vector<uint32_t>(256), {row8, row8}))));
}

TEST(SkinPictures, DamagedPicturesAreRefused)
{
    const std::vector<uint8_t> good = Picture24(4, 4);
    // Copies the good picture and writes value over bytes at offset at, lowest byte first; the
    // offsets used are the standard bitmap header fields named by each case.
    auto with = [&](size_t at, uint32_t value, int bytes) {
        std::vector<uint8_t> f = good;
        for (int i = 0; i < bytes; ++i)
            f[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        return Text(f);
    };
    struct Case {
        const char* What;
        std::string Data;
    };
    // The last case overwrites the colours-used count at offset 46 with 257, one more than an
    // 8-bit palette can index.
    const Case cases[] = {
        {"empty", ""},
        {"a length and nothing", Stored({})},
        {"no signature", with(0, 'X', 1)},
        {"rows cut short", Text(std::vector<uint8_t>(good.begin(), good.end() - 1))},
        {"bits beyond the end", with(10, 0x7FFFFFF0, 4)},
        {"bits inside the header", with(10, 20, 4)},
        {"zero width", with(18, 0, 4)},
        {"negative width", with(18, 0xFFFFFFFF, 4)},
        {"huge height", with(22, 0x7FFFFFFF, 4)},
        {"zero height", with(22, 0, 4)},
        {"2 bits per pixel", with(28, 2, 2)},
        {"run-length compressed", with(30, 1, 4)},
        {"short info header", with(14, 12, 4)},
        {"info header past the end", with(14, 0x10000, 4)},
        {"a palette where the bits begin", Text(BitmapFile(2, 2, 8, {}, {{0, 0}, {0, 0}}))},
        {"more colours than 8 bits hold",
         Text(BitmapFile(2, 2, 8, {0, 0}, {{0, 0}, {0, 0}})).replace(46, 4, "\x01\x01\0\0", 4)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(FindSkinPictureFile(c.Data)) << c.What;
    // Mutations of every header byte never read past the data.
    for (size_t at = 0; at < 54; ++at)
        for (uint8_t v : {uint8_t{0}, uint8_t{0x7F}, uint8_t{0xFF}}) {
            // Every one of the 54 header bytes (14 of file header, 40 of info header) is tried at
            // 0, 0x7F and 0xFF; any picture still accepted must lie inside the data, and width
            // times height is taken in 64 bits so a large pair cannot wrap.
            std::vector<uint8_t> f = good;
            f[at] = v;
            if (const auto found = FindSkinPictureFile(Text(f))) {
                EXPECT_LE(found->Offset + found->Size, f.size()) << at;
                EXPECT_LE(static_cast<uint64_t>(found->Width) * static_cast<uint64_t>(found->Height), f.size()) << at;
            }
        }
}

TEST(SkinPictures, NinePartFrameKeepsCornersAndStretchesOnlyWhatIsLonger)
{
    // A 30 x 20 picture with 8 x 5 corners.
    struct Case {
        const char* What;
        TRect Dest;
        bool NoTop, NoBottom;
        std::vector<TPictureCopy> Expected;
    };
    // First case: the 14-wide middle column (8..22) stretches to 84 (108..192) and the 10-high
    // middle row (5..15) to 30. Second case: a 20-wide target leaves 20 - 8 - 8 = 4 middle pixels,
    // cut from source 8..12 rather than squeezed, and the right corner still comes from 22..30;
    // likewise 12 high leaves 2 middle rows and the bottom corner comes from 15..20.
    const Case cases[] = {
        {"wider and taller: middles stretched", TRect(100, 50, 200, 90), false, false,
         {{TRect(0, 0, 8, 5), TRect(100, 50, 108, 55)},
          {TRect(8, 0, 22, 5), TRect(108, 50, 192, 55)},
          {TRect(22, 0, 30, 5), TRect(192, 50, 200, 55)},
          {TRect(0, 5, 8, 15), TRect(100, 55, 108, 85)},
          {TRect(8, 5, 22, 15), TRect(108, 55, 192, 85)},
          {TRect(22, 5, 30, 15), TRect(192, 55, 200, 85)},
          {TRect(0, 15, 8, 20), TRect(100, 85, 108, 90)},
          {TRect(8, 15, 22, 20), TRect(108, 85, 192, 90)},
          {TRect(22, 15, 30, 20), TRect(192, 85, 200, 90)}}},
        {"narrower and lower: middles cut, ends from the picture's ends", TRect(0, 0, 20, 12), false, false,
         {{TRect(0, 0, 8, 5), TRect(0, 0, 8, 5)},
          {TRect(8, 0, 12, 5), TRect(8, 0, 12, 5)},
          {TRect(22, 0, 30, 5), TRect(12, 0, 20, 5)},
          {TRect(0, 5, 8, 7), TRect(0, 5, 8, 7)},
          {TRect(8, 5, 12, 7), TRect(8, 5, 12, 7)},
          {TRect(22, 5, 30, 7), TRect(12, 5, 20, 7)},
          {TRect(0, 15, 8, 20), TRect(0, 7, 8, 12)},
          {TRect(8, 15, 12, 20), TRect(8, 7, 12, 12)},
          {TRect(22, 15, 30, 20), TRect(12, 7, 20, 12)}}},
        {"hidden neighbours: no corners at the top and bottom", TRect(0, 0, 30, 20), true, true,
         {{TRect(0, 0, 8, 20), TRect(0, 0, 8, 20)},
          {TRect(8, 0, 22, 20), TRect(8, 0, 22, 20)},
          {TRect(22, 0, 30, 20), TRect(22, 0, 30, 20)}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NinePartCopies(c.Dest, 30, 20, 8, 5, c.NoTop, c.NoBottom), c.Expected) << c.What;
    // Corners larger than the target shrink to half of it; no copy is empty.
    for (const TPictureCopy& copy : NinePartCopies(TRect(0, 0, 6, 4), 30, 20, 8, 5)) {
        EXPECT_GT(copy.Dest.Width(), 0);
        EXPECT_GT(copy.Dest.Height(), 0);
        EXPECT_LE(copy.Dest.right, 6);
    }
    // A zero-sized picture yields no copies at all.
    EXPECT_TRUE(NinePartCopies(TRect(0, 0, 10, 10), 0, 0, 2, 2).empty());
}

TEST(SkinPictures, BackgroundLaysThePictureByItsLayout)
{
    const TRect window(0, 0, 100, 50);
    struct Case {
        T_AM2000_BackgroundLayout Layout;
        int Width, Height;
        std::vector<TPictureCopy> Expected;
        bool Covers;
    };
    // Centred positions come from the free space halved: (100 - 40) / 2 = 30 across and (50 - 30)
    // / 2 = 10 down. Tiling 60 x 30 over 100 x 50 gives a 2 x 2 grid whose right column is cut to
    // 40 wide and bottom row to 20 high. Covers is true only where the copies fill the whole
    // window.
    const Case cases[] = {
        {blDefault, 40, 30, {{TRect(0, 0, 40, 30), TRect(0, 0, 40, 30)}}, false},
        {blExpandMenu, 140, 60, {{TRect(0, 0, 100, 50), TRect(0, 0, 100, 50)}}, true},
        {blStretch, 40, 30, {{TRect(0, 0, 40, 30), TRect(0, 0, 100, 50)}}, true},
        {blTile, 60, 30,
         {{TRect(0, 0, 60, 30), TRect(0, 0, 60, 30)},
          {TRect(0, 0, 40, 30), TRect(60, 0, 100, 30)},
          {TRect(0, 0, 60, 20), TRect(0, 30, 60, 50)},
          {TRect(0, 0, 40, 20), TRect(60, 30, 100, 50)}},
         true},
        {blAtTopLeft, 40, 30, {{TRect(0, 0, 40, 30), TRect(0, 0, 40, 30)}}, false},
        {blAtTopCenter, 40, 30, {{TRect(0, 0, 40, 30), TRect(30, 0, 70, 30)}}, false},
        {blAtTopRight, 40, 30, {{TRect(0, 0, 40, 30), TRect(60, 0, 100, 30)}}, false},
        {blAtLeftCenter, 40, 30, {{TRect(0, 0, 40, 30), TRect(0, 10, 40, 40)}}, false},
        {blAtCenter, 40, 30, {{TRect(0, 0, 40, 30), TRect(30, 10, 70, 40)}}, false},
        {blAtRightCenter, 40, 30, {{TRect(0, 0, 40, 30), TRect(60, 10, 100, 40)}}, false},
        {blAtBottomLeft, 40, 30, {{TRect(0, 0, 40, 30), TRect(0, 20, 40, 50)}}, false},
        {blAtBottomCenter, 40, 30, {{TRect(0, 0, 40, 30), TRect(30, 20, 70, 50)}}, false},
        {blAtBottomRight, 40, 30, {{TRect(0, 0, 40, 30), TRect(60, 20, 100, 50)}}, false},
        // A centred picture larger than the window starts at the window's corner.
        {blAtCenter, 120, 70, {{TRect(0, 0, 100, 50), TRect(0, 0, 100, 50)}}, true},
        // A right-anchored one shows its right part.
        {blAtBottomRight, 120, 70, {{TRect(20, 20, 120, 70), TRect(0, 0, 100, 50)}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Layout) << " " << c.Width << "x" << c.Height);
        EXPECT_EQ(BackgroundCopies(c.Layout, window, c.Width, c.Height, 0, 0), c.Expected);
        EXPECT_EQ(BackgroundCovers(c.Layout, window, c.Width, c.Height), c.Covers);
    }
    // Only the skin layout uses the corner sizes; it gives exactly the nine-part copies for the
    // whole window.
    EXPECT_EQ(BackgroundCopies(blSkin, window, 30, 20, 8, 5), NinePartCopies(window, 30, 20, 8, 5));
    EXPECT_TRUE(BackgroundCopies(blTile, window, 0, 0, 0, 0).empty());
}

TEST(SkinPictures, GlyphStripsPickTheirFrameByStateAndCentreIt)
{
    const T_AM2000_its selected = ItsBit(isSelected), checked = ItsBit(isChecked), disabled = ItsBit(isDisabled);
    struct Case {
        int Frames;
        T_AM2000_its State;
        int Frame;
    };
    // Frames are square, so the strip's width / height gives the count: 80 x 10 is 8 frames. The
    // frame index depends on both the count and the state bits.
    const Case cases[] = {
        {8, 0, 0}, {8, selected | checked, 5}, {8, disabled | checked, 3},
        {6, selected, 4}, {6, selected | disabled, 2},
        {4, checked, 2}, {4, selected, 3}, {4, ItsBit(isPressed) | selected, 2},
        {3, selected, 0},  // the strip holds no fourth frame
        {1, checked, 0},   // a single picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Frames << " frames, state " << c.State);
        EXPECT_EQ(GlyphStripFrame(c.Frames * 10, 10, c.State), c.Frame);
        const TPictureCopy copy = GlyphStripCopy(TRect(100, 20, 124, 40), c.Frames * 10, 10, c.State);
        EXPECT_EQ(copy.Source, TRect(c.Frame * 10, 0, c.Frame * 10 + 10, 10));
        // The 10 x 10 frame is centred in the 24 x 20 cell: 100 + (24 - 10) / 2 = 107 across and
        // 20 + (20 - 10) / 2 = 25 down.
        EXPECT_EQ(copy.Dest, TRect(107, 25, 117, 35));
    }
}

TEST(SkinPictures, CentredPicturesAreCutToTheirPlace)
{
    // A 10 x 6 picture in 50 x 30 sits at (20, 12). A 40-wide picture in a 20-wide place keeps its
    // middle 10..30 and fills the place.
    EXPECT_EQ(CentredCopy(TRect(0, 0, 50, 30), 10, 6), (TPictureCopy{TRect(0, 0, 10, 6), TRect(20, 12, 30, 18)}));
    EXPECT_EQ(CentredCopy(TRect(10, 10, 30, 20), 40, 10), (TPictureCopy{TRect(10, 0, 30, 10), TRect(10, 10, 30, 20)}));
}

TEST(SkinPictures, ItemBackgroundFollowsPressedSelectedAndHidden)
{
    const T_AM2000_its pressed = ItsBit(isPressed) | ItsBit(isSelected), hidden = ItsBit(isHidden);
    // Pressed-and-selected gives the pressed picture only when the second argument is true,
    // otherwise the highlight; selection outranks hidden; hidden alone is sunken unless the third
    // argument is true.
    EXPECT_EQ(ItemBackgroundPicture(pressed, true), TItemPicture::Pressed);
    EXPECT_EQ(ItemBackgroundPicture(pressed, false), TItemPicture::Highlight);
    EXPECT_EQ(ItemBackgroundPicture(ItsBit(isSelected) | hidden, true), TItemPicture::Highlight);
    EXPECT_EQ(ItemBackgroundPicture(hidden, true), TItemPicture::Sunken);
    EXPECT_EQ(ItemBackgroundPicture(hidden, true, true), TItemPicture::None);
    EXPECT_EQ(ItemBackgroundPicture(0, true), TItemPicture::None);
}

TEST(GlyphLook, FlagsAndSelectionGiveTheDrawersBits)
{
    struct Case {
        T_AM2000_Flags flags;
        bool selected;
        unsigned bits;
    } const cases[] = {
        {0, true, 0},
        {FlagBit(mfRaiseBitmaps), true, 2},
        {FlagBit(mfRaiseBitmaps), false, 0},  // raised only while selected
        {FlagBit(mfLightenBitmaps), false, 8},
        {FlagBit(mfLightenBitmaps), true, 0},  // lightened only while not
        {FlagBit(mfBitmapShadow), false, 0x40},
        {FlagBit(mfBitmapShadow) | FlagBit(mfRaiseBitmaps), true, 0x42},  // lifted and shadowed
        {FlagBit(mfBitmapShadow) | FlagBit(mfLightenBitmaps), false, 0x48},
        {FlagBit(mfSoftColors), false, 4},
        {FlagBit(mfXpControls), true, 4 | 0x10},  // soft and framed
        {FlagBit(mfShowCheckMark), false, 1},
    };
    for (const Case& c : cases) {
        const TGlyphLook look = GlyphLook(c.flags, c.selected ? ItsBit(isSelected) : 0);
        EXPECT_EQ(GlyphDrawFlags(look), c.bits) << c.flags << " " << c.selected;
    }
    // XP controls together with the check-mark flag also set Centred, while soft colours alone set
    // neither Framed nor Centred.
    const TGlyphLook xp = GlyphLook(FlagBit(mfXpControls) | FlagBit(mfShowCheckMark), 0);
    EXPECT_TRUE(xp.Soft && xp.Framed && xp.Centred);
    const TGlyphLook soft = GlyphLook(FlagBit(mfSoftColors), 0);
    EXPECT_TRUE(soft.Soft && !soft.Framed && !soft.Centred);
}

TEST(Marks, BoxTickAndRadioCircleSitInTheGlyphColumn)
{
    // A glyph column 4..28 over a row 10..30: a square 18 high, left edge at the middle - 8,
    // moved in by the border (rightwards, or leftwards when mirrored).
    EXPECT_EQ(MarkBox(TRect(4, 10, 28, 30), 2, false), TRect(10, 11, 28, 29));
    EXPECT_EQ(MarkBox(TRect(4, 10, 28, 30), 2, true), TRect(6, 11, 24, 29));
    // A 1-high row cannot hold the square, so it collapses to the point (8, 11).
    EXPECT_EQ(MarkBox(TRect(4, 10, 28, 11), 0, false), TRect(8, 11, 8, 11));  // too low: empty, not inverted

    // The tick is six points relative to the origin (100, 50); first, third and last are pinned.
    const std::vector<TPoint> tick = XpTickPoints(100, 50);
    ASSERT_EQ(tick.size(), 6u);
    EXPECT_EQ(tick.front(), TPoint(111, 56));
    EXPECT_EQ(tick[2], TPoint(105, 58));
    EXPECT_EQ(tick.back(), TPoint(111, 57));

    // The circle's 24 points must span 12 pixels each way and share their centre with the 6 x 6
    // dot at (108, 58).
    const std::vector<TPoint> circle = RadioCirclePoints(100, 50);
    ASSERT_EQ(circle.size(), 24u);
    EXPECT_EQ(circle.front(), TPoint(106, 52));
    EXPECT_EQ(circle.back(), TPoint(105, 53));
    int left = 1000, right = -1000, top = 1000, bottom = -1000;
    for (const TPoint& p : circle) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    EXPECT_EQ(right - left, 12);  // 12 across both ways, round the dot's centre
    EXPECT_EQ(bottom - top, 12);
    const TRect dot = RadioDot(100, 50);
    EXPECT_EQ(dot, TRect(105, 55, 111, 61));
    EXPECT_EQ((left + right) / 2, (dot.left + dot.right) / 2);
    EXPECT_EQ((top + bottom) / 2, (dot.top + dot.bottom) / 2);
}

TEST(GradientSeparator, FadesInFromTheMenuColourAtBothEnds)
{
    const uint32_t line = 0x000000, menu = 0xF0F0F0;
    // A 200-pixel line fades over 32 pixels at each end.
    EXPECT_NE(GradientSeparatorColor(10, 10, 210, line, menu), line);
    EXPECT_GT(GradientSeparatorColor(10, 10, 210, line, menu) & 0xFF, GradientSeparatorColor(20, 10, 210, line, menu) & 0xFF);
    EXPECT_EQ(GradientSeparatorColor(10 + 32, 10, 210, line, menu), line);
    EXPECT_EQ(GradientSeparatorColor(110, 10, 210, line, menu), line);
    // The right end is excluded, so 209 is the last pixel and mirrors the first; from 32 pixels in
    // at either end the colour is the line's own.
    EXPECT_EQ(GradientSeparatorColor(209, 10, 210, line, menu), GradientSeparatorColor(10, 10, 210, line, menu));
    EXPECT_EQ(GradientSeparatorColor(209 - 32, 10, 210, line, menu), line);
    // Channels fade each on its own; a line too short to fade stays the line.
    const uint32_t c = GradientSeparatorColor(0, 0, 200, 0x0000FF, 0xFF0000);
    EXPECT_GT(c & 0xFF, 0u);
    EXPECT_GT(c >> 16, 0u);
    EXPECT_EQ(GradientSeparatorColor(1, 0, 3, line, menu), line);
}

TEST(InsertMark, IsALineWithTicksAtBothEnds)
{
    const std::vector<TPoint> p = InsertMarkPoints(10, 50, 20);
    // Points trace left tick down (y 18 to 23), back to y 20, across to right - 1 = 49, then the
    // right tick.
    const std::vector<TPoint> expected{{10, 18}, {10, 23}, {10, 20}, {49, 20}, {49, 18}, {49, 23}};
    EXPECT_EQ(p, expected);
    // A row narrower than a pixel keeps both ticks on its left edge.
    EXPECT_EQ(InsertMarkPoints(10, 10, 0)[3], TPoint(10, 0));
}
