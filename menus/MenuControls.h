#pragma once
// The controls an item can host inside a menu: a push button, a one-line edit box, a picture,
// a block of wrapped text (a row of glyph buttons keeps the base's behaviour). Their rules
// without a window are in MenuControlsCore.
#include "MenuControl.h"
#include "MenuControlsCore.h"
#include "framework/ColorNames.h"
#include "framework/ExtCtrls.h"
#include "framework/Graphics.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The control of a type for an item (the base for ctlNone).
std::unique_ptr<T_AM2000_MenuControl> MakeMenuControl(T_AM2000_MenuControlType type, TMenuItem2000* item);

// Resets the other items of the item's group, each by its kind (a plain item unchecked, a
// button raised, a button array's cell released), and repaints them.
void ResetMenuItemGroup(TMenuItem2000* item);

// Beeps of the hosted controls (MessageBeep 0); tests put their own in place.
using TMenuBeep = std::function<void()>;
void SetMenuControlBeep(TMenuBeep beep);

// The family's width limits of hosted controls.
inline constexpr int MaxMenuWidth = 300;
inline constexpr int MinEditWidth = 40;

// A block of the item's caption, wrapped, in its own colours and fonts (clNone: the menu's colours).
class T_AM2000_TextControl : public T_AM2000_MenuControl {
public:
    explicit T_AM2000_TextControl(TMenuItem2000* item);
    // Painted on a row: a selected one in HighlightColor and HighlightFont, else in Color and Font.
    void Paint(const T_AM2000_DrawInfo& info) override;
    // Measured with Font on the display; dc holds the menu's font, which ParentFontName/Size take.
    int GetWidth(HDC dc) override;
    int GetHeight(HDC dc) override;
    void Assign(const TPersistent& source) override;
    TColor Color = clNone, HighlightColor = clNone;
    TFont Font, HighlightFont;
    bool ParentFontName = true, ParentFontSize = true;
    bool IgnoreMargins = false;
    int MarginLeft = 0, MarginRight = 0;  // the menu's margins

private:
    // Font and HighlightFont take the name and size of the font selected into dc, as asked.
    void TakeParentFont(HDC dc);
    std::vector<std::string> Lines(HDC dc);
};

class T_AM2000_EditControl : public T_AM2000_MenuControl {
public:
    explicit T_AM2000_EditControl(TMenuItem2000* item);
    // The caret shows in the box while the row is pressed or framed, or while it is edited.
    void Paint(const T_AM2000_DrawInfo& info) override;
    int GetWidth(HDC dc) override;
    int GetHeight(HDC dc) override;
    void KeyDown(WORD& key, unsigned shift) override;
    void KeyPress(char& key) override;
    void Assign(const TPersistent& source) override;

    TMenuEditBuffer Buffer;
    // Being edited in an open menu: the caret shows.
    bool Editing = false;
    bool AutoSelect = true;
    TColor Color = clWindow;  // the box's fill
    int MinWidth = 0, MaxWidth = 0;
    std::function<void(TMenuItem2000* item, const std::string& text)> OnChange;
    // Asked before the box takes the keys; False leaves the row as it is.
    std::function<void(TMenuItem2000* item, bool& allow)> OnFocusQuery;

    // Blinks the caret at the system's blink time: on, the caret shows and the timer starts
    // again (after every change too); off, it stops.
    void SetCaretBlinking(bool on);
    bool CaretShown() const { return FCaretShown; }
    TTimer& CaretTimer() { return FCaretTimer; }
    // Set by the menu window that edits the box: paints its row again (else the item's notice).
    std::function<void()> RepaintRow;

private:
    void AfterKey(const TMenuEditBuffer::TResult& result, HDC dc);
    void CaretTick();
    void Repaint();
    int FBoxWidth = 0;
    bool FCaretShown = false;
    TTimer FCaretTimer{nullptr};
};

class T_AM2000_ButtonControl : public T_AM2000_MenuControl {
public:
    using T_AM2000_MenuControl::T_AM2000_MenuControl;
    void Paint(const T_AM2000_DrawInfo& info) override;
    int GetHeight(HDC dc) override;
    void Click() override { SetDown(true); }
    void Assign(const TPersistent& source) override;
    bool Down() const { return FDown; }
    // True first resets the other buttons of the item's group; False only with AllowAllUp.
    void SetDown(bool value);
    bool AllowAllUp = true;
    bool BorderFrame = true;

private:
    friend void ResetMenuItemGroup(TMenuItem2000* item);
    bool FDown = false;
};

// Glyph buttons cut from one bitmap in a grid of Rows x Columns cells; one cell can be down.
class T_AM2000_ButtonArrayControl : public T_AM2000_MenuControl {
public:
    using T_AM2000_MenuControl::T_AM2000_MenuControl;
    ~T_AM2000_ButtonArrayControl() override;
    void Paint(const T_AM2000_DrawInfo& info) override;
    int GetWidth(HDC dc) override;
    int GetHeight(HDC dc) override;
    // A press on a cell (-1: none) puts it down at once; the index it had is kept for Click.
    void Press(int cell);
    // Applies the cell of the last press again: it stays down, or comes up with AllowAllUp when
    // it was down before the press.
    void Click() override;
    void Assign(const TPersistent& source) override;
    int ItemIndex() const { return FItemIndex; }
    // A cell other than -1 first resets the other items of the item's group; then the open
    // menus are refreshed.
    void SetItemIndex(int value);
    // Takes the bitmap.
    void SetBitmap(HBITMAP bitmap);
    // The cells: Count, or the whole grid when Count is 0.
    int CellCount() const;
    // The cell under a point of the item's rectangle, or -1.
    int CellAt(const RECT& itemRect, POINT point) const;
    // The menu window's pointer: the hot cell, and the cell a press fell on (-1 for none).
    int HotIndex = -1;
    int PressedIndex = -1;
    int Rows = 1, Columns = 1, Count = 0;
    bool AllowAllUp = true;
    // A hint per cell, in cell order.
    std::vector<std::string> Hints;
    // A cell's rectangle within the item's rectangle.
    RECT Cell(const RECT& itemRect, int index) const;

private:
    friend void ResetMenuItemGroup(TMenuItem2000* item);
    SIZE CellSize() const;
    // The disabled look of the glyphs, derived from the bitmap once.
    HBITMAP DisabledGlyphs(HDC dc);
    int FItemIndex = -1, FPrevItemIndex = -1;
    HBITMAP FBitmap = nullptr, FDisabledGlyphs = nullptr;
};

class T_AM2000_BitmapControl : public T_AM2000_MenuControl {
public:
    using T_AM2000_MenuControl::T_AM2000_MenuControl;
    ~T_AM2000_BitmapControl() override;
    void Paint(const T_AM2000_DrawInfo& info) override;
    int GetWidth(HDC dc) override;
    int GetHeight(HDC dc) override;
    void Assign(const TPersistent& source) override;
    int NumGlyphs() const { return FNumGlyphs; }
    // EConvertError "Value must be between 1 and 4." outside 1..4.
    void SetNumGlyphs(int value);
    // Takes the bitmap.
    void SetBitmap(HBITMAP bitmap);

private:
    int FNumGlyphs = 1;
    HBITMAP FBitmap = nullptr;
};
