// The menus' background cache: saved bytes, the work buffer and the section they go back into.
#include "menus/BackgroundBits.h"
#include "menus/MenuUtils.h"
#include "menus/MenuUtilsCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A bottom-up 24-bit section whose top row is red and the rest blue.
struct TStripes {
    TStripes(int width, int height)
        : Bitmap(CreateDIB24(nullptr, width, height, Bits)), Width(width), Height(height),
          Stride(static_cast<size_t>((width * 3 + 3) & ~3))
    {
        auto* bytes = static_cast<uint8_t*>(Bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = bytes + static_cast<size_t>(y) * Stride + static_cast<size_t>(x) * 3;
                const bool top = y == height - 1;  // bottom-up: the last stored row is the top one
                p[0] = top ? 0 : 255;              // blue, green, red
                p[1] = 0;
                p[2] = top ? 255 : 0;
            }
    }
    ~TStripes() { DeleteObject(Bitmap); }
    void* Bits = nullptr;
    HBITMAP Bitmap;
    int Width, Height;
    size_t Stride;
};

std::string DataError(T_AM2000_Bits& bits)
{
    try {
        bits.Data();
    } catch (const EMenuError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(BackgroundBits, TheSourceIsDescribedAndItsBytesAreSavedUntilRestored)
{
    TStripes source(10, 4);
    ASSERT_TRUE(source.Bitmap);
    T_AM2000_Bits bits;
    EXPECT_EQ(DataError(bits), "Background data not set.");
    bits.SetSource(source.Bitmap, true);
    EXPECT_TRUE(bits.Valid());
    EXPECT_TRUE(bits.Flag());
    EXPECT_EQ(bits.Description().bmWidth, 10);
    EXPECT_EQ(bits.Description().bmBitsPixel, 24);
    EXPECT_EQ(bits.DataSize(), source.Stride * 4);
    EXPECT_EQ(bits.RowSize(), source.Stride);
    EXPECT_EQ(DataError(bits), "Background data not set.");  // described, nothing saved yet

    bits.Store(source.Bitmap, source.Bits);
    ASSERT_EQ(std::memcmp(bits.Data(), source.Bits, bits.DataSize()), 0);
    // The work buffer is the data's size, apart from the saved bytes.
    uint8_t* work = bits.WorkBuffer();
    ASSERT_NE(work, nullptr);
    std::memset(work, 7, bits.DataSize());
    EXPECT_EQ(std::memcmp(bits.Data(), source.Bits, bits.DataSize()), 0);

    // Restored, the bytes are the section's and no longer saved; drawn from row 0 counted from
    // the foot, the copy's top row lands first.
    bits.Restore();
    EXPECT_EQ(DataError(bits), "Background data not set.");
    ASSERT_NE(bits.DIB(), nullptr);
    ASSERT_NE(bits.DIBBits(), nullptr);
    EXPECT_EQ(std::memcmp(bits.DIBBits(), source.Bits, source.Stride * 4), 0);
    TStripes target(10, 4);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, target.Bitmap);
    bits.Draw(dc, 0, 3, 10, 1, 0, 4);  // the top row at the target's foot
    bits.Draw(dc, 0, 0, 10, 1, 0, 3);
    EXPECT_EQ(GetPixel(dc, 5, 3), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 0), RGB(0, 0, 255));
    SelectObject(dc, old);
    DeleteDC(dc);

    // Cleared, the section and the work buffer go and the cache is no longer valid.
    bits.Clear();
    EXPECT_FALSE(bits.Valid());
    EXPECT_FALSE(bits.HasWorkBuffer());
    EXPECT_EQ(bits.DIBBits(), nullptr);
}

TEST(BackgroundBits, ClearKeepsTheSavedBytesAndAStoreOfALargerBitmapGrowsThem)
{
    TStripes small(4, 2), large(8, 6);
    T_AM2000_Bits bits;
    bits.SetSource(small.Bitmap, false);
    bits.Store(small.Bitmap, small.Bits);
    bits.Clear();
    ASSERT_TRUE(bits.HasData());
    EXPECT_EQ(std::memcmp(bits.Data(), small.Bits, small.Stride * 2), 0);
    bits.Store(large.Bitmap, large.Bits);
    EXPECT_EQ(bits.DataSize(), large.Stride * 6);
    EXPECT_EQ(std::memcmp(bits.Data(), large.Bits, bits.DataSize()), 0);
    bits.Reset();
    EXPECT_EQ(DataError(bits), "Background data not set.");
}

TEST(BackgroundBits, ARefusedSectionLeavesNoContextAndTheBytesSaved)
{
    TStripes source(6, 3);
    T_AM2000_Bits bits;
    bits.SetSource(source.Bitmap, false);
    bits.Store(source.Bitmap, source.Bits);
    SetMenuDibRefusal([](int, int) { return true; });
    EXPECT_EQ(bits.DIB(), nullptr);
    bits.Restore();
    SetMenuDibRefusal(nullptr);
    EXPECT_TRUE(bits.HasData());
    const HDC screen = GetDC(nullptr);
    bits.Draw(screen, 0, 0, 6, 3, 0, 3);  // nothing to draw from: nothing happens
    ReleaseDC(nullptr, screen);
    // Without a source there is nothing to describe.
    bits.SetSource(nullptr, false);
    EXPECT_FALSE(bits.Valid());
    EXPECT_EQ(bits.DataSize(), 0u);
    EXPECT_EQ(bits.RowSize(), 0u);
}
