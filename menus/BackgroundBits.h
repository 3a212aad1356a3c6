#pragma once
// T_AM2000_Bits: a cache of screen background that a menu window keeps for its animation and
// its blend: the saved bytes of a bitmap, a work buffer of the same size and, made on first
// use, a DIB section of the bitmap's size in a memory context to restore the bytes into and
// draw from. The source bitmap is only described; it stays its owner's.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class T_AM2000_Bits {
public:
    T_AM2000_Bits() = default;
    T_AM2000_Bits(const T_AM2000_Bits&) = delete;
    T_AM2000_Bits& operator=(const T_AM2000_Bits&) = delete;
    ~T_AM2000_Bits();

    // Clears the cache and takes the bitmap's sizes and description; the flag is the caller's.
    void SetSource(HBITMAP bitmap, bool flag);
    // Saves the bitmap's image bytes from bits (the data size grows to the image size).
    void Store(HBITMAP bitmap, const void* bits);
    // The saved bytes; "Background data not set." while none are saved.
    uint8_t* Data();
    bool HasData() const { return !FData.empty(); }
    // A buffer of the data size, made on first use.
    uint8_t* WorkBuffer();
    bool HasWorkBuffer() const { return !FWork.empty(); }
    // The memory context with the DIB section selected, made on first use; none when the system
    // refuses the section.
    HDC DIB();
    HBITMAP DIBSection() const { return FDIBSection; }
    void* DIBBits() const { return FDIBBits; }
    // The saved bytes go into the DIB section and are freed.
    void Restore();
    // Copies from the DIB section; sourceY counts rows up from the image's foot.
    void Draw(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY);
    // Frees the work buffer and the DIB section with its context; the saved bytes stay.
    void Clear();
    // Clears and frees the saved bytes too.
    void Reset();

    bool Valid() const { return FValid; }
    bool Flag() const { return FFlag; }
    HBITMAP Source() const { return FSource; }
    size_t DataSize() const { return FDataSize; }
    size_t RowSize() const { return FRowSize; }
    const BITMAP& Description() const { return FDescription; }

private:
    bool FValid = false;
    void* FDIBBits = nullptr;
    std::vector<uint8_t> FData;
    std::vector<uint8_t> FWork;
    HBITMAP FSource = nullptr;
    HBITMAP FDIBSection = nullptr;
    size_t FDataSize = 0;
    size_t FRowSize = 0;
    HDC FDC = nullptr;
    HGDIOBJ FOldBitmap = nullptr;
    BITMAP FDescription{};
    bool FFlag = false;
};
