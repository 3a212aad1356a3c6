#pragma once
// The item painter: one menu item (background, glyph box, glyph or mark, caption, shortcut,
// arrow, drag marks, selected frame) drawn into a canvas from the shared item drawing context.
// The menu window fills the context for each of its rows, a menu bar for each of its items.
#include "MenuOptionsCore.h"
#include "MenuWindowCore.h"
#include "SkinPaintCore.h"
#include "framework/Types.h"

#include <windows.h>

#include <string>

class TBitmap;
class TImageList;
class TMenuItem;
class TSkinPicture;
class TSkinPictures;
class T_AM2000_MenuOptions;

struct T_AM2000_ItemDrawContext {
    HDC Canvas = nullptr;
    HMENU Menu = nullptr;  // the native menu of a row without an item
    int Row = -1;
    TMenuItem* Item = nullptr;
    T_AM2000_MenuOptions* Options = nullptr;
    T_AM2000_its State = 0;
    bool MouseDown = false;
    bool NoBitmapRect = false;
    T_AM2000_MenuItemRect Rect;
    TImageList* Images = nullptr;
    TImageList* DisabledImages = nullptr;
    TImageList* HotImages = nullptr;
    // What the canvas's owner writes and lays with: its font, its skin's pictures, and the colour
    // that stands for a menu text left at the system's colour.
    HFONT Font = nullptr;
    const TSkinPictures* Pictures = nullptr;
    TColor MenuTextColor = clMenuText;
};

// The one shared record; GUI thread only.
T_AM2000_ItemDrawContext& ItemDrawContext();

// What the item shows: its caption (a shortcut after a tab), an explicit shortcut text, and the
// glyph chosen for it (an image of a list, a standard-command glyph, or a bitmap of some cells).
struct TItemPaintInput {
    std::string Caption;
    std::wstring WideCaption;  // drawn in place of the caption's text when there is one
    std::string ShortCut;
    TImageList* Images = nullptr;
    int ImageIndex = -1;
    int GlyphIndex = -1;
    const TBitmap* Bitmap = nullptr;
    int NumGlyphs = 1;
};

void PaintMenuItem(const T_AM2000_ItemDrawContext& context, const TItemPaintInput& input);
// The context's check or radio mark alone, in the part of the glyph box given (a hosted
// control's row draws it beside its own content).
void PaintItemMark(const T_AM2000_ItemDrawContext& context, const RECT& markRect, const TGlyphLook& look);

// Shared drawing steps of the menus' painting.
void Fill(HDC dc, const RECT& r, COLORREF color);
void Band(HDC dc, RECT r, int width, COLORREF topLeft, COLORREF bottomRight);
// A font made from the menu's: bold, or smaller by the given points (never below one pixel).
HFONT MakeMenuFont(HFONT base, bool bold, int pointsLess);
// An item background picture as a nine-part frame in the skin's item corners.
void DrawItemPicture(HDC dc, const TSkinPicture& picture, const T_AM2000_Skin& skin, const RECT& r, T_AM2000_its its);
