#pragma once
// What the menu bar's own files share.
#include "MenuBar2000.h"

#include "framework/Graphics.h"
#include "framework/ImgList.h"
#include "framework/WinHandles.h"

struct TMenuBar2000::TBarBitmap {
    TBarBitmap(int width, int height)
        : Width(width), Height(height), DC(CreateCompatibleDC(nullptr)), Image(width, height, 32, true),
          Select(DC.Get(), Image.Get())
    {
    }
    int Width, Height;
    TMemoryDC DC;
    TDIBSection Image;
    TSelectObject Select;
};

// The look, images and options of a source of the family; none for a class-library menu.
const T_AM2000_MenuLook* SourceLook(TComponent* menu);
TImageList* SourceImages(TComponent* menu);
T_AM2000_MenuOptions* SourceOptions(TComponent* menu);
