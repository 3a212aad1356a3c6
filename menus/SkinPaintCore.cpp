/*
 * Works out from plain numbers how skin pictures are placed. It checks a bitmap file held in a
 * picture's data by reading its little-endian header fields. It also builds lists of
 * source-to-destination rectangle copies for backgrounds, nine-part frames, glyph strips and
 * centred pictures. Clipped cuts each placed picture to the target and Add drops any copy with an
 * empty side, so the lists hold only drawable parts. The remaining functions pick glyph looks,
 * flag bits and small point sets for drawn marks from flags, states and coordinates.
 */
#include "SkinPaintCore.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int MaxPictureSide = 16384;

// The byte goes through uint8_t so that a negative char does not sign-extend into the higher bits.
uint32_t Byte(const std::string& d, size_t at) { return static_cast<uint8_t>(d[at]); }

uint32_t U32(const std::string& d, size_t at)
{
    return Byte(d, at) | Byte(d, at + 1) << 8 | Byte(d, at + 2) << 16 | Byte(d, at + 3) << 24;
}

uint16_t U16(const std::string& d, size_t at) { return static_cast<uint16_t>(Byte(d, at) | Byte(d, at + 1) << 8); }

// The file's header at `at`, checked against the `size` bytes that follow.
std::optional<TSkinPictureFile> ReadFileAt(const std::string& d, size_t at, size_t size)
{
    constexpr size_t FileHeader = 14, InfoHeader = 40;
    // The 14-byte file header and at least a 40-byte info header must fit, and the file must open
    // with "BM".
    if (size < FileHeader + InfoHeader || d[at] != 'B' || d[at + 1] != 'M')
        return std::nullopt;
    const uint32_t bitsAt = U32(d, at + 10), infoSize = U32(d, at + 14);
    const auto width = static_cast<int32_t>(U32(d, at + 18)), height = static_cast<int32_t>(U32(d, at + 22));
    const uint16_t bitCount = U16(d, at + 28);
    const uint32_t compression = U32(d, at + 30);
    // A negative height marks a top-down picture and is accepted; a zero height, or a side over
    // MaxPictureSide, is refused.
    if (infoSize < InfoHeader || infoSize > size - FileHeader || width <= 0 || width > MaxPictureSide ||
        height == 0 || height < -MaxPictureSide || height > MaxPictureSide)
        return std::nullopt;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return std::nullopt;
    if (compression != 0 && !(compression == 3 && (bitCount == 16 || bitCount == 32)))
        return std::nullopt;
    // The palette (or the three masks of a bit-fields picture) lies between the header and the bits.
    const uint32_t used = U32(d, at + 46);
    // A used-colour count above what the depth can index is refused, which also bounds colors * 4
    // below.
    if (used > (bitCount <= 8 ? (1u << bitCount) : 1u << 24))
        return std::nullopt;
    // A paletted picture with 0 colours used has the full 2^bitCount palette: 8 bits gives 256
    // entries, or 1024 bytes.
    const uint64_t colors = bitCount <= 8 ? (used ? used : 1u << bitCount) : used;
    // The three 4-byte masks follow the header only when it is the 40-byte one; longer headers
    // hold them inside.
    const uint64_t masks = compression == 3 && infoSize == InfoHeader ? 12 : 0;
    // Rows are padded to 4 bytes: width 10 at 24 bits is 240 bits, and (240 + 31) / 32 * 4 gives
    // 32 bytes per row.
    const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -static_cast<int64_t>(height) : height);
    // The bits must start after the headers, masks and palette, and all rows must fit in the bytes
    // left after bitsAt.
    if (bitsAt < FileHeader + infoSize + masks + colors * 4 || bitsAt > size || stride * rows > size - bitsAt)
        return std::nullopt;
    TSkinPictureFile f;
    f.Offset = at;
    f.Size = size;
    f.Width = width;
    f.Height = static_cast<int>(rows);
    return f;
}

// The part of a picture placed with its top left at (x, y) that falls inside the target.
TPictureCopy Clipped(const TRect& target, int x, int y, int width, int height)
{
    // Example: target (0, 0, 100, 50) and a 40 x 30 picture at (80, 10) give Dest (80, 10, 100,
    // 40) and Source (0, 0, 20, 30).
    const TRect dest(std::max(x, target.left), std::max(y, target.top), std::min(x + width, target.right),
                     std::min(y + height, target.bottom));
    if (dest.right <= dest.left || dest.bottom <= dest.top)
        return {};
    return {TRect(dest.left - x, dest.top - y, dest.right - x, dest.bottom - y), dest};
}

void Add(std::vector<TPictureCopy>& list, const TPictureCopy& c)
{
    if (c.Source.Width() > 0 && c.Source.Height() > 0 && c.Dest.Width() > 0 && c.Dest.Height() > 0)
        list.push_back(c);
}

// The three parts of one axis: the two ends unscaled, the middle unscaled when the target's is
// not longer, else the picture's whole middle stretched.
struct TSpans {
    int SourceFrom[3], SourceTo[3], DestFrom[3], DestTo[3];
};
TSpans Spans(int from, int to, int picture, int startCorner, int endCorner)
{
    const int length = to - from;
    // Each corner is held to half the shorter of picture and target, so the two corners never
    // overlap.
    startCorner = std::clamp(startCorner, 0, std::min(picture, length) / 2);
    endCorner = std::clamp(endCorner, 0, std::min(picture, length) / 2);
    const int sourceMiddle = picture - startCorner - endCorner, destMiddle = length - startCorner - endCorner;
    // Example with corners of 8 on a 30-pixel picture: into 100 pixels the source middle 8..22
    // stretches to 8..92. Into 20 pixels the middle is 4, so source 8..12 goes unscaled to 8..12.
    const int middle = std::min(sourceMiddle, destMiddle);
    return {{0, startCorner, picture - endCorner},
            {startCorner, startCorner + middle, picture},
            {from, from + startCorner, to - endCorner},
            {from + startCorner, to - endCorner, to}};
}

}  // namespace

std::optional<TSkinPictureFile> FindSkinPictureFile(const std::string& data)
{
    // A first 32-bit word equal to the count of bytes after it marks the length prefix. If no
    // valid file follows it, the data is read again as a bare file from byte 0.
    if (data.size() >= 4 + 2 && U32(data, 0) == data.size() - 4)
        if (auto f = ReadFileAt(data, 4, data.size() - 4))
            return f;
    return data.size() >= 2 ? ReadFileAt(data, 0, data.size()) : std::nullopt;
}

std::vector<TPictureCopy> NinePartCopies(const TRect& dest, int pictureWidth, int pictureHeight, int cornerWidth,
                                         int cornerHeight, bool noTopCorners, bool noBottomCorners)
{
    std::vector<TPictureCopy> list;
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return list;
    const TSpans x = Spans(dest.left, dest.right, pictureWidth, cornerWidth, cornerWidth);
    const TSpans y = Spans(dest.top, dest.bottom, pictureHeight, noTopCorners ? 0 : cornerHeight,
                           noBottomCorners ? 0 : cornerHeight);
    // Row by row, left to right: the top-left corner comes first and the centre fifth, before Add
    // drops empty parts.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            Add(list, {TRect(x.SourceFrom[col], y.SourceFrom[row], x.SourceTo[col], y.SourceTo[row]),
                       TRect(x.DestFrom[col], y.DestFrom[row], x.DestTo[col], y.DestTo[row])});
    return list;
}

std::vector<TPictureCopy> BackgroundCopies(T_AM2000_BackgroundLayout layout, const TRect& dest, int pictureWidth,
                                           int pictureHeight, int cornerWidth, int cornerHeight)
{
    std::vector<TPictureCopy> list;
    if (pictureWidth <= 0 || pictureHeight <= 0 || dest.Width() <= 0 || dest.Height() <= 0)
        return list;
    switch (layout) {
    case blDefault:
    case blExpandMenu: Add(list, Clipped(dest, dest.left, dest.top, pictureWidth, pictureHeight)); break;
    case blTile:
        for (int y = dest.top; y < dest.bottom; y += pictureHeight)
            for (int x = dest.left; x < dest.right; x += pictureWidth)
                Add(list, Clipped(dest, x, y, pictureWidth, pictureHeight));
        break;
    case blStretch: Add(list, {TRect(0, 0, pictureWidth, pictureHeight), dest}); break;
    case blSkin: return NinePartCopies(dest, pictureWidth, pictureHeight, cornerWidth, cornerHeight);
    default: {
        // The remaining layouts, from blAtTopLeft on, index a 3 x 3 grid row by row: the fifth, at
        // 4, is column 1 and row 1, centred both ways.
        const int at = layout - blAtTopLeft, column = at % 3, row = at / 3;
        int x = dest.left, y = dest.top;
        // Centring never moves left of the target's edge: a 30-pixel picture in 100 pixels goes 35
        // in, while a 130-pixel one stays at the left.
        if (column == 1)
            x += std::max(0, (dest.Width() - pictureWidth) / 2);
        else if (column == 2)
            x = dest.right - pictureWidth;
        if (row == 1)
            y += std::max(0, (dest.Height() - pictureHeight) / 2);
        else if (row == 2)
            y = dest.bottom - pictureHeight;
        Add(list, Clipped(dest, x, y, pictureWidth, pictureHeight));
        break;
    }
    }
    return list;
}

bool BackgroundCovers(T_AM2000_BackgroundLayout layout, const TRect& dest, int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return false;
    // These layouts always fill the target. The others place one unscaled copy, so they cover it
    // only when the picture is at least as large on both sides.
    if (layout == blTile || layout == blStretch || layout == blSkin)
        return true;
    return pictureWidth >= dest.Width() && pictureHeight >= dest.Height();
}

int GlyphStripFrame(int pictureWidth, int pictureHeight, T_AM2000_its state)
{
    // Frames are square, so a 64 x 16 strip holds 4; a strip narrower than it is high still counts
    // as 1.
    const int frames = pictureHeight > 0 ? std::max(1, pictureWidth / pictureHeight) : 1;
    const int index = StripFrameIndex(frames, state);
    return index < frames ? index : 0;
}

TPictureCopy GlyphStripCopy(const TRect& target, int pictureWidth, int pictureHeight, T_AM2000_its state)
{
    const int frames = pictureHeight > 0 ? std::max(1, pictureWidth / pictureHeight) : 1;
    const int width = pictureWidth / frames, left = GlyphStripFrame(pictureWidth, pictureHeight, state) * width;
    const int x = target.left + (target.Width() - width) / 2, y = target.top + (target.Height() - pictureHeight) / 2;
    return {TRect(left, 0, left + width, pictureHeight), TRect(x, y, x + width, y + pictureHeight)};
}

TPictureCopy CentredCopy(const TRect& target, int pictureWidth, int pictureHeight)
{
    return Clipped(target, target.left + (target.Width() - pictureWidth) / 2,
                   target.top + (target.Height() - pictureHeight) / 2, pictureWidth, pictureHeight);
}

TItemPicture ItemBackgroundPicture(T_AM2000_its state, bool hasPressed, bool unhide)
{
    // Pressed wins only when a pressed picture exists, then selection; hidden items show sunken
    // unless unhide is set.
    if ((state & ItsBit(isPressed)) && hasPressed)
        return TItemPicture::Pressed;
    if (state & ItsBit(isSelected))
        return TItemPicture::Highlight;
    if ((state & ItsBit(isHidden)) && !unhide)
        return TItemPicture::Sunken;
    return TItemPicture::None;
}

TGlyphLook GlyphLook(T_AM2000_Flags flags, T_AM2000_its state)
{
    const auto has = [flags](T_AM2000_Flag f) { return (flags & FlagBit(f)) != 0; };
    const bool selected = (state & ItsBit(isSelected)) != 0;
    TGlyphLook look;
    look.Centred = has(mfShowCheckMark);
    look.Soft = has(mfSoftColors) || has(mfXpControls);
    look.Framed = has(mfXpControls);
    look.Raised = selected && has(mfRaiseBitmaps);
    look.Lightened = !selected && has(mfLightenBitmaps);
    look.Shadowed = has(mfBitmapShadow);
    return look;
}

unsigned GlyphDrawFlags(const TGlyphLook& look)
{
    return (look.Centred ? GlyphCentred : 0u) | (look.Raised ? GlyphRaised : 0u) | (look.Soft ? GlyphSoft : 0u) |
           (look.Lightened ? GlyphLightened : 0u) | (look.Framed ? GlyphFramed : 0u) |
           (look.Shadowed ? GlyphShadowed : 0u);
}

TRect MarkBox(const TRect& glyph, int border, bool mirrored)
{
    const int side = std::max(0, glyph.bottom - glyph.top - 2);
    // Example: glyph (0, 0, 20, 18) with border 1 gives side 16 and the box (3, 1, 19, 17);
    // mirrored, it starts at 1.
    const int left = (glyph.left + glyph.right) / 2 - 8 + (mirrored ? -border : border);
    return TRect(left, glyph.top + 1, left + side, glyph.top + 1 + side);
}

std::vector<TPoint> XpTickPoints(int x, int y)
{
    return {TPoint(x + 11, y + 6), TPoint(x + 7, y + 10), TPoint(x + 5, y + 8),
            TPoint(x + 5, y + 9),  TPoint(x + 7, y + 11), TPoint(x + 11, y + 7)};
}

std::vector<TPoint> RadioCirclePoints(int x, int y)
{
    static constexpr int P[24][2] = {{6, 2},   {10, 2},  {11, 3}, {12, 3}, {13, 4},  {13, 5},  {14, 6},  {14, 10},
                                     {13, 11}, {13, 12}, {12, 13}, {11, 13}, {10, 14}, {6, 14}, {5, 13}, {4, 13},
                                     {3, 12},  {3, 11},  {2, 10},  {2, 6},   {3, 5},   {3, 4},  {4, 3},  {5, 3}};
    std::vector<TPoint> points;
    for (const auto& p : P)
        points.emplace_back(x + p[0], y + p[1]);
    return points;
}

TRect RadioDot(int x, int y) { return TRect(x + 5, y + 5, x + 11, y + 11); }

uint32_t GradientSeparatorColor(int x, int x1, int x2, uint32_t line, uint32_t menu)
{
    // The fade is a quarter of the line, at most 32 pixels; a line under 4 pixels gets no fade.
    const int fade = std::min(32, (x2 - x1) / 4);
    const int d = std::min(x - x1, x2 - 1 - x);
    if (fade <= 0 || d >= fade)
        return line;
    // At the end pixel step is 1. So x = x1 on a 200-pixel line is 1/33 of the way from the menu
    // colour to the line colour, and at d = 31 it is 32/33.
    const int step = std::max(0, d) + 1;
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const int from = static_cast<int>((menu >> shift) & 0xFF), to = static_cast<int>((line >> shift) & 0xFF);
        out |= static_cast<uint32_t>(from + (to - from) * step / (fade + 1)) << shift;
    }
    return out;
}

std::vector<TPoint> InsertMarkPoints(int left, int right, int y)
{
    // r never falls left of left, so an empty or one-pixel line draws both ticks on the same
    // column.
    const int r = std::max(left, right - 1);
    return {TPoint(left, y - 2), TPoint(left, y + 3), TPoint(left, y),
            TPoint(r, y),        TPoint(r, y - 2),    TPoint(r, y + 3)};
}
