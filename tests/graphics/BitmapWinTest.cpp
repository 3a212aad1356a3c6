/*
 * Tests TBitmap32 together with its Windows side, run on Wine's GDI. It covers the DIB and device
 * context that follow the size, drawing into a window, drawing and measuring text, the theme
 * nexus, the canvas, and conversion to and from the class library's TBitmap, TPicture, graphics
 * and the clipboard. ChangedArea reduces a bitmap to the box of pixels that differ from a
 * background, and Inside checks that box against an expected extent. GdiFlush runs after GDI
 * drawing and before the pixel memory is read, since GDI may batch its calls. The conversion tests
 * share TranslucentPixels so that alpha handling shows: class-library bitmaps keep alpha, and the
 * clipboard makes it opaque.
 */
#include "framework/Forms.h"
#include "tests/support/WineGraph.h"
#include "framework/Clipbrd.h"
#include "graphics/Bitmap32.h"
#include "graphics/ThemeNexus.h"

#include <gtest/gtest.h>

namespace {
// The bounding box of the pixels that differ from the background (empty when none).
TRect ChangedArea(const TCustomBitmap32& bmp, TColor32 background)
{
    // The box starts inverted (left at the width, right at 0), so the first differing pixel sets
    // all four sides. A single pixel at 3,1 gives 3,1,4,2. When no pixel differs, the box stays
    // empty and TRect() is returned.
    TRect box(bmp.Width(), bmp.Height(), 0, 0);
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if (bmp.Pixel(x, y) != background) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return RectIsEmpty(box) ? TRect() : box;
}

bool Inside(const TRect& inner, const TRect& outer)
{
    // Edges may touch: a box equal to the outer one counts as inside.
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

}

TEST(BitmapWin, SizeCreatesTheDibAndDeviceContextTogether)
{
    TBitmap32 bmp;
    int handleChanges = 0;
    bmp.OnHandleChanged = [&](TObject*) { ++handleChanges; };
    EXPECT_EQ(bmp.Handle(), nullptr);
    EXPECT_EQ(bmp.DC(), nullptr);

    // A 255×0 size has no pixels, so there is no DIB yet. Handle, DC and bits appear only with the
    // second dimension, and by then two handle notices have been counted.
    bmp.SetWidth(255);
    EXPECT_EQ(bmp.Handle(), nullptr);  // still 255 x 0
    bmp.SetHeight(60);
    ASSERT_NE(bmp.Handle(), nullptr);
    ASSERT_NE(bmp.DC(), nullptr);
    ASSERT_NE(bmp.Bits(), nullptr);
    EXPECT_EQ(handleChanges, 2);

    // GDI and the pixel memory are the same image, top row first.
    bmp.Clear(0);
    // GDI writes one pixel through the device context, and after GdiFlush the same pixel is read
    // from memory at row 1. This shows rows are stored top first and RGB lands as 0xRRGGBB in the
    // low bytes.
    SetPixelV(bmp.DC(), 3, 1, RGB(0x12, 0x34, 0x56));
    GdiFlush();
    EXPECT_EQ(bmp.Pixel(3, 1) & 0x00FFFFFF, 0x123456u);

    // A negative width releases the handle, the DC and the pixels together.
    bmp.SetSize(-5, 10);
    EXPECT_EQ(bmp.Handle(), nullptr);
    EXPECT_EQ(bmp.DC(), nullptr);
    EXPECT_EQ(bmp.Bits(), nullptr);
    EXPECT_TRUE(bmp.Empty());
}

TEST(BitmapWin, DrawToDCShowsThePixelsInAWindow)
{
    TApplication app;
    app.ShowExceptions = false;
    auto* form = app.CreateForm<TForm>();
    form->BorderStyle = bsNone;
    form->SetBounds(40, 40, 80, 60);
    form->Show();
    // Gives the window time to appear before anything is drawn into its device context.
    pvltest::PumpMessages(150);

    TBitmap32 bmp;
    bmp.SetSize(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            *bmp.PixelPtr(x, y) = MakeColor32(x * 12, y * 25, 200);
    const TWindowDC dc(form->Handle());
    // Drawn at 5,7, so bitmap pixel x,y is read back at 5+x, 7+y.
    bmp.DrawToDC(dc.Get(), 5, 7);
    GdiFlush();
    for (const auto& [x, y] : {std::pair{0, 0}, {19, 0}, {0, 9}, {7, 4}, {19, 9}}) {
        const COLORREF c = GetPixel(dc.Get(), 5 + x, 7 + y);
        EXPECT_EQ(c, RGB(x * 12, y * 25, 200)) << x << "," << y;
    }
}

TEST(BitmapWin, TextChangesPixelsOnlyInsideItsExtent)
{
    const TColor32 background = 0xFF202020;
    TBitmap32 bmp;
    bmp.SetSize(160, 50);
    bmp.Clear(background);
    bmp.Font().SetColor(clWhite);
    const std::string text = "Wine 42";
    const TSize extent = bmp.TextExtent(text);
    ASSERT_GT(extent.cx, 10);
    ASSERT_GT(extent.cy, 5);
    int changes = 0;
    bmp.OnChange = [&](TObject*) { ++changes; };
    // One TextOut gives one notice, and every changed pixel lies in the TextExtent box at the
    // drawing point.
    bmp.TextOut(12, 9, text);
    const TRect area = ChangedArea(bmp, background);
    EXPECT_FALSE(RectIsEmpty(area));
    EXPECT_TRUE(Inside(area, TRect(12, 9, 12 + extent.cx, 9 + extent.cy)));
    EXPECT_EQ(changes, 1);
}

TEST(BitmapWin, AntialiasedTextBlendsTheColourInsideItsMask)
{
    const std::string text = "Ab1";
    const TColor32 background = 0xFF000000;
    for (int level = 0; level <= 4; ++level) {
        TBitmap32 bmp;
        bmp.SetSize(200, 80);
        bmp.Clear(background);
        // The mask's size, measured as the drawing does.
        TBitmap32 probe;
        probe.SetSize(1, 1);
        // The font size is shifted left by the level, so level 2 draws at four times the size. A
        // trailing space is included in the measurement, and shifting the extent back right gives
        // the mask box.
        probe.Font().SetSize(bmp.Font().Size() << level);
        const TSize large = probe.TextExtent(text + " ");
        const TRect mask(7, 5, 7 + (large.cx >> level), 5 + (large.cy >> level));

        bmp.DrawAntialiasedText(7, 5, text, level, 0xFFFF0000);
        const TRect area = ChangedArea(bmp, background);
        EXPECT_FALSE(RectIsEmpty(area)) << level;
        EXPECT_TRUE(Inside(area, mask)) << level;
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x)
                ASSERT_EQ(bmp.Pixel(x, y) & 0x0000FFFF, 0u) << "only red is blended in, level " << level;
    }

    TBitmap32 invisible;
    invisible.SetSize(100, 40);
    invisible.Clear(background);
    // A colour with alpha 0 changes no pixel.
    invisible.DrawAntialiasedText(2, 2, text, 2, 0x00FFFFFF);
    EXPECT_TRUE(RectIsEmpty(ChangedArea(invisible, background)));

    TBitmap32 four, seven;
    for (TBitmap32* b : {&four, &seven}) {
        b->SetSize(100, 40);
        b->Clear(background);
    }
    four.DrawAntialiasedText(2, 2, text, 4, 0xFFFFFFFF);
    seven.DrawAntialiasedText(2, 2, text, 7, 0xFFFFFFFF);
    // The test expects level 7 to draw exactly as level 4.
    EXPECT_TRUE(four.Equals(seven));
}

TEST(BitmapWin, TextIsMeasuredAlsoWithoutADeviceContext)
{
    TBitmap32 empty, sized;
    sized.SetSize(10, 10);
    // The extent must be the same whether the bitmap has a device context or not.
    EXPECT_EQ(empty.TextExtent("Measure me"), sized.TextExtent("Measure me"));
    EXPECT_GT(empty.TextWidth("Measure me"), 0);

    TFont big;
    big.SetSize(24);
    // The bitmap takes the bigger font, so its text grows taller than the empty bitmap's and its
    // own font reports size 24.
    sized.SetFont(big);
    EXPECT_GT(sized.TextHeight("Hj"), empty.TextHeight("Hj"));
    EXPECT_EQ(sized.Font().Size(), 24);
}

TEST(BitmapWin, ThemeNexusFollowsThemeChanges)
{
    TBitmap32 bmp;  // the library's start-up makes the nexus
    TThemeNexus& nexus = ThemeNexus();
    ASSERT_NE(nexus.Window(), nullptr);
    ASSERT_TRUE(nexus.Loaded());  // Wine ships uxtheme
    const bool themed = nexus.UxTheme().IsAppThemed() && nexus.UxTheme().IsThemeActive();
    EXPECT_EQ(nexus.ThemesInUse(), themed);
    // After WM_THEMECHANGED reaches the nexus window, uxtheme must still be loaded with its
    // functions resolved, and the in-use state must match the one read before.
    SendMessageA(nexus.Window(), WM_THEMECHANGED, 0, 0);
    EXPECT_TRUE(nexus.Loaded());
    EXPECT_NE(nexus.UxTheme().OpenThemeData, nullptr);
    EXPECT_EQ(nexus.ThemesInUse(), themed);
}

namespace {
// A graphic that is no bitmap: it paints its rectangle in one colour.
class TSolidGraphic : public TGraphic {
public:
    TSolidGraphic(int width, int height, TColor color) : FWidth(width), FHeight(height), FColor(color) {}
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    // Empty when either side is 0.
    bool Empty() const override { return FWidth == 0 || FHeight == 0; }
    void Draw(TCanvas& canvas, const TRect& rect) const override
    {
        canvas.Brush.SetColor(FColor);
        canvas.FillRect(rect);
    }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TSolidGraphic>(FWidth, FHeight, FColor); }

private:
    int FWidth, FHeight;
    TColor FColor;
};

// Pixels 0xAARRGGBB with alpha that differs from pixel to pixel.
const std::vector<uint32_t> TranslucentPixels = {0x10FF0000, 0x8000FF00, 0xFF0000FF, 0x00123456, 0x7F654321, 0xC0ABCDEF};

std::vector<uint32_t> PixelsOf(const TCustomBitmap32& bmp)
{
    // An empty bitmap gives no values instead of reading through null bits. Otherwise, Width ×
    // Height values from the first pixel, with no row padding.
    return bmp.Empty() ? std::vector<uint32_t>{} : std::vector<uint32_t>(bmp.Bits(), bmp.Bits() + bmp.Width() * bmp.Height());
}

std::vector<uint32_t> PixelsOf(const TBitmap& bmp)
{
    return bmp.Empty() ? std::vector<uint32_t>{} : std::vector<uint32_t>(bmp.Pixels(), bmp.Pixels() + bmp.Width() * bmp.Height());
}

std::vector<uint32_t> Opaque(std::vector<uint32_t> pixels)
{
    // Forces alpha to 0xFF; for example, 0x10FF0000 becomes 0xFFFF0000.
    for (uint32_t& p : pixels)
        p |= 0xFF000000;
    return pixels;
}
}

TEST(BitmapWin, CanvasDrawsOnThePixelsAndFollowsResizes)
{
    TBitmap32 bmp;
    bmp.SetSize(4, 4);
    bmp.Clear(0);
    TCanvas& canvas = bmp.Canvas();
    // The canvas draws on the bitmap's own device context.
    EXPECT_EQ(canvas.Handle(), bmp.DC());
    canvas.Brush.SetColor(static_cast<TColor>(0x0000FF));  // red in the class library's order
    canvas.FillRect(TRect(1, 1, 3, 2));
    GdiFlush();
    EXPECT_EQ(ChangedArea(bmp, 0), TRect(1, 1, 3, 2));
    // The canvas colour 0x0000FF lands as 0xFF0000 in the pixel's low bytes.
    EXPECT_EQ(bmp.Pixel(1, 1) & 0xFFFFFF, 0xFF0000u);

    // A new size is a new device context: the same canvas draws on it.
    bmp.SetSize(8, 6);
    // The canvas object stays the same and is rebound to the new device context.
    EXPECT_EQ(&bmp.Canvas(), &canvas);
    EXPECT_EQ(canvas.Handle(), bmp.DC());
    bmp.Clear(0);
    canvas.FillRect(TRect(6, 4, 8, 6));
    GdiFlush();
    EXPECT_EQ(ChangedArea(bmp, 0), TRect(6, 4, 8, 6));
}

TEST(BitmapWin, AssignTakesTheClassLibrarysPicturesAndGraphics)
{
    TBitmap bitmap;
    bitmap.SetPixels(3, 2, TranslucentPixels.data());
    TPicture bitmapPicture;
    bitmapPicture.Assign(bitmap);
    TPicture graphicPicture;
    graphicPicture.SetGraphic(std::make_unique<TSolidGraphic>(2, 3, static_cast<TColor>(0x00FF00)));
    TSolidGraphic graphic(5, 1, static_cast<TColor>(0xFF0000));
    const std::vector<uint32_t> green(6, 0xFF00FF00), blue(5, 0xFF0000FF);
    const struct {
        const char* name;
        const TPersistent* source;
        int width, height;
        std::vector<uint32_t> pixels;
    } cases[] = {
        // All the class library's bitmaps are 32-bit: their alpha is kept.
        {"bitmap", &bitmap, 3, 2, TranslucentPixels},
        {"picture of a bitmap", &bitmapPicture, 3, 2, TranslucentPixels},
        {"picture of another graphic", &graphicPicture, 2, 3, green},
        {"graphic", &graphic, 5, 1, blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap32 bmp;
        // Starting from a cleared 7×7 bitmap in blend mode shows that Assign replaces the size and
        // pixels, keeps the draw mode, and sends one notice.
        bmp.SetSize(7, 7);
        bmp.Clear(0x11111111);
        bmp.SetDrawMode(dmBlend);
        int changes = 0;
        bmp.OnChange = [&](TObject*) { ++changes; };
        bmp.Assign(*c.source);
        EXPECT_EQ(bmp.Width(), c.width);
        EXPECT_EQ(bmp.Height(), c.height);
        EXPECT_EQ(PixelsOf(bmp), c.pixels);
        EXPECT_EQ(bmp.DrawMode(), dmBlend);  // only the picture is taken
        EXPECT_EQ(changes, 1);
    }
    TBitmap32 bmp;
    // A font cannot be converted into a bitmap, so Assign raises EConvertError.
    EXPECT_THROW(bmp.Assign(TFont()), EConvertError);
}

TEST(BitmapWin, AssignToGivesTheClassLibraryA32BitCopy)
{
    TBitmap32 bmp;
    bmp.SetSize(3, 2);
    std::copy(TranslucentPixels.begin(), TranslucentPixels.end(), bmp.Bits());

    TBitmap bitmap;
    // The TBitmap receives all 32 bits, alpha included.
    bitmap.Assign(bmp);
    EXPECT_EQ(PixelsOf(bitmap), TranslucentPixels);

    TPicture picture;
    picture.SetGraphic(std::make_unique<TSolidGraphic>(9, 9, static_cast<TColor>(0x0000FF)));
    // Assigning to a picture that holds another graphic replaces it with a TBitmap.
    picture.Assign(bmp);
    const auto* held = dynamic_cast<const TBitmap*>(picture.Graphic());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(PixelsOf(*held), TranslucentPixels);

    // And back through the picture.
    TBitmap32 back;
    back.Assign(picture);
    // The round trip through the picture gives back identical pixels.
    EXPECT_TRUE(back.Equals(bmp));

    TFont font;
    EXPECT_THROW(bmp.AssignTo(font), EConvertError);
}

TEST(BitmapWin, ClipboardRoundTripKeepsTheColoursAndMakesThemOpaque)
{
    TBitmap32 bmp;
    bmp.SetSize(3, 2);
    std::copy(TranslucentPixels.begin(), TranslucentPixels.end(), bmp.Bits());
    // The clipboard holds the copy as CF_DIB.
    Clipboard().Assign(bmp);
    EXPECT_TRUE(Clipboard().HasFormat(CF_DIB));

    TBitmap32 pasted;
    pasted.Assign(Clipboard());
    EXPECT_EQ(pasted.Width(), 3);
    EXPECT_EQ(pasted.Height(), 2);
    // Colours survive the clipboard but alpha comes back as 0xFF; for example, 0x00123456 returns
    // as 0xFF123456.
    EXPECT_EQ(PixelsOf(pasted), Opaque(TranslucentPixels));

    TPicture picture;
    picture.Assign(Clipboard());
    ASSERT_NE(dynamic_cast<const TBitmap*>(picture.Graphic()), nullptr);
    EXPECT_EQ(PixelsOf(picture.Bitmap()), Opaque(TranslucentPixels));

    // An empty clipboard gives an empty picture.
    Clipboard().Clear();
    pasted.Assign(Clipboard());
    EXPECT_TRUE(pasted.Empty());
}
