/*
 * Caches a screen background for menu animation and blending. SetSource describes a bitmap and
 * clears the cache, and Store copies the bitmap's image bytes into a saved buffer. DIB lazily
 * builds a DIB section of the same size, selected into a memory context, and Restore copies the
 * saved bytes into it and frees them, after which Draw blits from it. Clear frees the drawing
 * objects, and Reset frees the saved bytes as well.
 */
#include "BackgroundBits.h"

#include "MenuUtils.h"
#include "MenuUtilsCore.h"
#include "framework/Graphics.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The bytes of the bitmap's image: what its description says, or its rows when it says none.
size_t ImageSize(HBITMAP bitmap, BITMAP* description = nullptr)
{
    DIBSECTION section{};
    // A null bitmap, or one GetObjectA cannot describe, gives a size of 0.
    const int got = bitmap ? GetObjectA(bitmap, sizeof section, &section) : 0;
    if (got == 0)
        return 0;
    if (description)
        *description = section.dsBm;
    // Only a DIB section fills the full structure. For a plain bitmap, the size is bytes per row
    // times rows: 300 times 50 gives 15000.
    if (got == sizeof section && section.dsBmih.biSizeImage != 0)
        return section.dsBmih.biSizeImage;
    return static_cast<size_t>(section.dsBm.bmWidthBytes) * static_cast<size_t>(section.dsBm.bmHeight);
}

}  // namespace

// Reset frees the saved bytes, the work buffer, the section and its context.
T_AM2000_Bits::~T_AM2000_Bits() { Reset(); }

void T_AM2000_Bits::SetSource(HBITMAP bitmap, bool flag)
{
    // Clear keeps the saved bytes but drops the section, whose size may no longer match.
    Clear();
    FSource = bitmap;
    FFlag = flag;
    FDescription = BITMAP{};
    FDataSize = ImageSize(bitmap, &FDescription);
    // Bytes per row come from the data size divided by the row count, for example 15000 / 50 =
    // 300; a height of zero gives 0 rather than a division by zero.
    FRowSize = FDescription.bmHeight != 0 ? FDataSize / static_cast<size_t>(std::abs(FDescription.bmHeight)) : 0;
    FValid = bitmap != nullptr;
}

void T_AM2000_Bits::Store(HBITMAP bitmap, const void* bits)
{
    const size_t size = ImageSize(bitmap);
    // The data size only grows, and WorkBuffer follows it on its next call.
    FDataSize = std::max(FDataSize, size);
    // The buffer is zero-filled first, so null bits or a smaller image leave zeros in the rest.
    FData.assign(FDataSize, 0);
    if (bits && size > 0)
        std::copy_n(static_cast<const uint8_t*>(bits), size, FData.begin());
}

uint8_t* T_AM2000_Bits::Data()
{
    // This also throws after Restore, which frees the saved bytes.
    if (FData.empty())
        throw EMenuError("Background data not set.");
    return FData.data();
}

uint8_t* T_AM2000_Bits::WorkBuffer()
{
    // The buffer is rebuilt, and zeroed, only when its size differs; otherwise its old contents
    // stay.
    if (FWork.size() != FDataSize)
        FWork.assign(FDataSize, 0);
    return FWork.data();
}

HDC T_AM2000_Bits::DIB()
{
    // The context is built once and reused until Clear.
    if (FDC)
        return FDC;
    const int width = FDescription.bmWidth, height = std::abs(FDescription.bmHeight);
    if (width <= 0 || height <= 0)
        return nullptr;
    void* bits = nullptr;
    // 24-bit images go through CreateDIB24; other depths use their own bit count, or 32 when the
    // description gives none, and Release takes the bitmap out of the wrapper.
    const HBITMAP section = FDescription.bmBitsPixel == 24
                                ? CreateDIB24(nullptr, width, height, bits)
                                : TDIBSection(width, height, FDescription.bmBitsPixel ? FDescription.bmBitsPixel : 32,
                                              false)
                                      .Release();
    if (!section)
        return nullptr;
    // When the creator gives no pointer to the bits, it is read from the section itself.
    if (!bits) {
        DIBSECTION d{};
        GetObjectA(section, sizeof d, &d);
        bits = d.dsBm.bmBits;
    }
    const HDC screen = GetDC(nullptr);
    FDC = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!FDC) {
        DeleteObject(section);
        return nullptr;
    }
    FDIBSection = section;
    FDIBBits = bits;
    // The old bitmap is kept so that Clear can select it back before deleting the section.
    FOldBitmap = SelectObject(FDC, section);
    return FDC;
}

void T_AM2000_Bits::Restore()
{
    if (FData.empty() || !DIB() || !FDIBBits)
        return;
    // GdiFlush finishes pending drawing before the bits are written directly.
    GdiFlush();
    // The copy is capped at the smaller of the two sizes, so neither buffer is overrun.
    std::copy_n(FData.data(), std::min(FData.size(), ImageSize(FDIBSection)), static_cast<uint8_t*>(FDIBBits));
    FData.clear();
    FData.shrink_to_fit();
}

void T_AM2000_Bits::Draw(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY)
{
    // Rows count up from the foot of the image: with a height of 50 and a sourceY of 10, the copy
    // starts at row 40 from the top. Nothing is drawn before DIB has built the context.
    if (FDC)
        BitBlt(dc, x, y, width, height, FDC, sourceX, std::abs(FDescription.bmHeight) - sourceY, SRCCOPY);
}

void T_AM2000_Bits::Clear()
{
    FWork.clear();
    FWork.shrink_to_fit();
    if (FDC) {
        // The section must be deselected from the context before either object is deleted.
        SelectObject(FDC, FOldBitmap);
        DeleteDC(FDC);
    }
    if (FDIBSection)
        DeleteObject(FDIBSection);
    FDC = nullptr;
    FOldBitmap = nullptr;
    FDIBSection = nullptr;
    FDIBBits = nullptr;
    // The source handle, description and sizes stay, but Valid reads false until the next
    // SetSource.
    FValid = false;
}

void T_AM2000_Bits::Reset()
{
    Clear();
    FData.clear();
    FData.shrink_to_fit();
}
