#pragma once
// Where a skin's pictures go, without a window: the Windows bitmap inside a picture's stored
// data, the copies that lay a background or a nine-part item background into a rectangle, the
// frame of a glyph strip, and which item background a state asks for.
#include "MenuOptionsCore.h"
#include "MenuUtilsCore.h"
#include "framework/Types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A bitmap file found in a picture's data: the class library stores the file after its 32-bit
// length; the bare file is taken too. Sizes are checked against the bytes there are.
struct TSkinPictureFile {
    size_t Offset = 0;  // where the file ("BM") begins in the data
    size_t Size = 0;    // the file's bytes
    int Width = 0, Height = 0;
};
std::optional<TSkinPictureFile> FindSkinPictureFile(const std::string& data);

// One copy of a picture part into a target rectangle; a stretch when the sizes differ.
struct TPictureCopy {
    TRect Source, Dest;
    bool operator==(const TPictureCopy&) const = default;
};

// A nine-part frame: corners unscaled; edges and centre copied unscaled where the target part is
// not longer than the picture's, else stretched. The top or bottom corners may be taken as 0 high.
std::vector<TPictureCopy> NinePartCopies(const TRect& dest, int pictureWidth, int pictureHeight, int cornerWidth,
                                         int cornerHeight, bool noTopCorners = false, bool noBottomCorners = false);

// The menu's background picture laid into the window's rectangle by the layout.
std::vector<TPictureCopy> BackgroundCopies(T_AM2000_BackgroundLayout layout, const TRect& dest, int pictureWidth,
                                           int pictureHeight, int cornerWidth, int cornerHeight);
// True when the laid picture covers the whole rectangle (no fill in the menu colour first).
bool BackgroundCovers(T_AM2000_BackgroundLayout layout, const TRect& dest, int pictureWidth, int pictureHeight);

// The frame of a glyph strip of square frames for an item state, and where it lands centred in
// the target. A frame the strip does not hold falls back to the first.
int GlyphStripFrame(int pictureWidth, int pictureHeight, T_AM2000_its state);
TPictureCopy GlyphStripCopy(const TRect& target, int pictureWidth, int pictureHeight, T_AM2000_its state);

// A picture centred in a rectangle, unscaled and cut to it.
TPictureCopy CentredCopy(const TRect& target, int pictureWidth, int pictureHeight);

// The item background a state asks for (none: nothing drawn); the unhide background has no
// sunken case.
enum class TItemPicture { None, Pressed, Highlight, Sunken };
TItemPicture ItemBackgroundPicture(T_AM2000_its state, bool hasPressed, bool unhide = false);

// ---- Glyph looks and drawn marks ----

// How a glyph is drawn for the menu's flags and the item's state.
struct TGlyphLook {
    bool Centred = false;    // in the left half's place next to a check box
    bool Soft = false;       // soft or XP colours
    bool Framed = false;     // XP: a checked glyph is framed instead of boxed
    bool Raised = false;     // selected, lifted over its shadow
    bool Lightened = false;  // unselected, in lighter colours
    bool Shadowed = false;   // a soft shadow behind it
    bool operator==(const TGlyphLook&) const = default;
};
TGlyphLook GlyphLook(T_AM2000_Flags flags, T_AM2000_its state);
// The glyph drawer's flag bits for a look: 1 centred beside a check box, 2 lifted with a shadow,
// 4 soft, 8 lightened, 0x10 framed, 0x40 a soft shadow (glow) behind. The drawer itself draws 2, 8
// and 0x40; the soft and framed looks are the glyph box's, which the painter draws.
enum : unsigned { GlyphCentred = 1, GlyphRaised = 2, GlyphSoft = 4, GlyphLightened = 8, GlyphFramed = 0x10,
                  GlyphShadowed = 0x40 };
inline constexpr unsigned GlyphDrawnFlags = GlyphRaised | GlyphLightened | GlyphShadowed;
unsigned GlyphDrawFlags(const TGlyphLook& look);

// The box of a soft or XP check or radio mark in the glyph rectangle: as high as the rectangle
// less a pixel at top and bottom, its left edge at the middle less 8, moved in by the border.
TRect MarkBox(const TRect& glyph, int border, bool mirrored);
// The XP tick and the radio circle (24 points, clockwise from the top) with (x, y) the box's
// corner; the radio dot is 6 x 6 at (x + 5, y + 5).
std::vector<TPoint> XpTickPoints(int x, int y);
std::vector<TPoint> RadioCirclePoints(int x, int y);
TRect RadioDot(int x, int y);

// A gradient separator's colour at x on a line from x1 to x2 (excluded): the line colour in
// the middle, fading in from the menu colour over each end.
uint32_t GradientSeparatorColor(int x, int x1, int x2, uint32_t line, uint32_t menu);

// Customising mode's insert mark along a row's edge at y: a line from left to right (excluded)
// with 2-pixel ticks up and down at both ends, as six points of one polyline.
std::vector<TPoint> InsertMarkPoints(int left, int right, int y);
