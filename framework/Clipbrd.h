#pragma once
// The system clipboard as a persistent object: pictures and bitmaps are assigned to it and
// from it like any other graphic.
#include "Graphics.h"

class TClipboard : public TPersistent {
public:
    bool HasFormat(UINT format) const { return IsClipboardFormatAvailable(format) != FALSE; }
    void Clear();
    // A bitmap, or a picture or graphic drawn into one, becomes the clipboard's bitmap.
    void Assign(const TPersistent& source) override;
    // Into a picture or a bitmap: the clipboard's bitmap, opaque; an empty picture or bitmap
    // when the clipboard holds none.
    void AssignTo(TPersistent& dest) const override;

private:
    HWND Owner() const;
    void SetBitmap(const TBitmap& bitmap);
    void GetBitmap(TBitmap& bitmap) const;
    // Data can be set only while a window of ours opens the clipboard.
    mutable TWindowHandle FOwner;
};

TClipboard& Clipboard();
