#pragma once
// The base of the controls an item can host inside a menu: sizes 0 and no painting or input.
// The hosting item forwards clicks to it before its own click.
#include "MenuUtilsCore.h"
#include "MenuWindowCore.h"
#include "framework/Classes.h"

#include <windows.h>

class TMenuItem2000;

enum T_AM2000_MenuControlType : uint8_t { ctlNone, ctlButton, ctlButtonArray, ctlEditbox, ctlBitmap, ctlText };

class T_AM2000_Options;
struct T_AM2000_DrawInfo;

// The row painter's own pieces that a control draws with.
class IMenuItemPainter {
public:
    // The check or radio glyph of a checked (radio or checkable) item in the glyph column.
    virtual void PaintItemMark(const T_AM2000_DrawInfo& info) = 0;

protected:
    ~IMenuItemPainter() = default;
};

// What the menu window hands a control to paint with: the canvas (the menu's font and the row's
// text colour selected), the item, its effective options, the row's state bits and rectangle, and
// the menu's rectangles (the columns of the row).
struct T_AM2000_DrawInfo {
    HDC Canvas = nullptr;
    TMenuItem2000* Item = nullptr;
    T_AM2000_Options* Options = nullptr;
    T_AM2000_its State = 0;
    RECT ItemRect{};
    T_AM2000_MenuItemRect MenuRect;
    IMenuItemPainter* Painter = nullptr;
    // The options' menu and highlight colours, resolved.
    COLORREF MenuColor = 0, HighlightColor = 0;
};

class T_AM2000_MenuControl : public TPersistent {
public:
    explicit T_AM2000_MenuControl(TMenuItem2000* item) : FItem(item) {}
    virtual void Paint(const T_AM2000_DrawInfo& info) { (void)info; }
    virtual int GetWidth(HDC dc) { (void)dc; return 0; }
    virtual int GetHeight(HDC dc) { (void)dc; return 0; }
    virtual void KeyDown(WORD& key, unsigned shift) { (void)key; (void)shift; }
    virtual void KeyPress(char& key) { (void)key; }
    virtual void Click() {}
    void Assign(const TPersistent& source) override;
    TMenuItem2000* Item() const { return FItem; }
    // The item went while the control was busy: it no longer has one.
    void ForgetItem() { FItem = nullptr; }
    // Busy while handling input: a replaced control then frees itself when done.
    bool Busy = false;
    bool FreeWhenDone = false;

private:
    TMenuItem2000* FItem;
};
