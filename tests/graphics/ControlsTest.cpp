/*
 * Checks the paint box and image controls both on a real window and in memory, and checks how
 * layer collections are copied. The screen tests build a frameless form through PlainForm, show
 * it, and pump messages so that paints arrive. They then read pixels back through ScreenPixel.
 * TColourBox bundles that setup with a paint handler whose colour and call count the tests change
 * and read. The in-memory image tests size the buffer themselves, call PaintToBuffer through
 * TTestImage, and compare buffer pixels. Each test owns its TApplication, which must exist before
 * any form is created through it.
 */
#include "framework/Forms.h"
#include "tests/support/WineGraph.h"
#include "graphics/Blend.h"
#include "graphics/Image32.h"

#include <gtest/gtest.h>

namespace {
// A form without a frame at a known place on the screen.
TForm* PlainForm(TApplication& app, int width, int height)
{
    auto* form = app.CreateForm<TForm>();
    form->BorderStyle = bsNone;
    form->SetBounds(60, 60, width, height);
    return form;
}

// Shows a top-most window over the rectangle for a moment, then takes it away.
void Cover(const RECT& screen)
{
    // A plain STATIC popup covers exactly the given screen rectangle. WS_EX_TOPMOST puts it above
    // the form, and WS_EX_TOOLWINDOW keeps it off the taskbar.
    const HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE, screen.left,
                                       screen.top, screen.right - screen.left, screen.bottom - screen.top, nullptr,
                                       nullptr, GetModuleHandleA(nullptr), nullptr);
    UpdateWindow(cover);
    // The first pump lets the cover appear. The second lets the messages caused by destroying it
    // reach the form.
    pvltest::PumpMessages(150);
    DestroyWindow(cover);
    pvltest::PumpMessages(150);
}

// Returns the pixel at client point (x, y) of wnd as drawn on screen. It is a COLORREF whose low
// byte is red, so tests compare it with RGB().
COLORREF ScreenPixel(HWND wnd, int x, int y)
{
    const TWindowDC dc(wnd);
    return GetPixel(dc.Get(), x, y);
}

// Makes PaintToBuffer callable from the tests, so they can render into the buffer without a window
// or a paint message.
class TTestImage : public TImage32 {
public:
    using TImage32::TImage32;
    using TImage32::PaintToBuffer;
};

// A shown form with a paint box at (10, 10) of 100 x 60 whose handler fills it with Colour.
struct TColourBox {
    // Members are built in declaration order and destroyed in reverse. App is therefore created
    // first and destroyed last, after the form it owns.
    TApplication App;
    TForm* Form = nullptr;
    TPaintBox32* Box = nullptr;
    // An ARGB value, so the box shows as RGB(0x30, 0x60, 0xC0). Tests change it and repaint to see
    // a new colour.
    TColor32 Colour = 0xFF3060C0;
    // Counts handler calls. Tests read it through a reference to see later repaints.
    int Paints = 0;

    TColourBox()
    {
        App.ShowExceptions = false;
        Form = PlainForm(App, 120, 80);
        Box = NewComponent<TPaintBox32>(Form);
        Box->SetBounds(10, 10, 100, 60);
        Box->SetParent(Form);
        // The handler captures this, so a TColourBox must stay where it was built. Copying or
        // moving it would leave the handler pointing at the old object.
        Box->OnPaintBuffer = [this](TObject*) {
            ++Paints;
            Box->Buffer()->Clear(Colour);
        };
        Form->Show();
        // Pumping after Show lets the first paint happen, so tests start with Paints at least 1.
        pvltest::PumpMessages(150);
    }
};
}

TEST(PaintBox, RepaintsFromItsBufferAfterBeingCovered)
{
    TColourBox shown;
    TForm* form = shown.Form;
    TPaintBox32* box = shown.Box;
    // A reference, not a copy, so later reads see repaints counted after this line.
    const int& paints = shown.Paints;
    ASSERT_GE(paints, 1);
    EXPECT_EQ(ScreenPixel(box->Handle(), 50, 30), RGB(0x30, 0x60, 0xC0));

    // A box without a handler shows what its buffer holds, black when new.
    auto* plain = NewComponent<TCustomPaintBox32>(form);
    plain->SetBounds(0, 0, 8, 8);
    plain->SetParent(form);
    pvltest::PumpMessages(150);
    EXPECT_EQ(ScreenPixel(plain->Handle(), 3, 3), RGB(0, 0, 0));
    // The buffer is written directly. The screen is checked only after the forced redraw below,
    // which must show this green.
    plain->Buffer()->Clear(0xFF10E020);

    // Records the paint count before covering, so the check below proves new handler calls rather
    // than the initial ones.
    const int before = paints;
    RECT screen;
    GetWindowRect(form->Handle(), &screen);
    Cover(screen);
    // Invalidates the form and every child and paints them at once. The check then does not depend
    // on which paints the system sent after the cover went away.
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pvltest::PumpMessages(150);
    EXPECT_GT(paints, before);  // every paint asks the handler again
    EXPECT_EQ(ScreenPixel(box->Handle(), 50, 30), RGB(0x30, 0x60, 0xC0));
    // (99, 59) is the last pixel of the 100 x 60 box, so this shows the whole buffer reached the
    // screen.
    EXPECT_EQ(ScreenPixel(box->Handle(), 99, 59), RGB(0x30, 0x60, 0xC0));
    EXPECT_EQ(ScreenPixel(plain->Handle(), 3, 3), RGB(0x10, 0xE0, 0x20));
}

TEST(PaintBox, PaintNowShowsTheNewPictureWithoutWaitingForAPaintMessage)
{
    TColourBox shown;
    const HWND box = shown.Box->Handle();
    ASSERT_EQ(ScreenPixel(box, 50, 30), RGB(0x30, 0x60, 0xC0));

    // The screen changes before any message is handled, and no paint is left waiting.
    shown.Colour = 0xFF10E020;
    // PaintNow runs the handler and puts the buffer on screen within this call. No message is
    // pumped before the pixel is read.
    shown.Box->PaintNow();
    EXPECT_EQ(ScreenPixel(box, 50, 30), RGB(0x10, 0xE0, 0x20));
    RECT pending;
    // FALSE means the window has no update region, so PaintNow also left nothing marked invalid.
    EXPECT_FALSE(GetUpdateRect(box, &pending, FALSE));
}

TEST(PaintBox, BufferGrowsWithTheControlAndShrinksOnlyPastTheOversize)
{
    TApplication app;
    app.ShowExceptions = false;
    TForm* form = PlainForm(app, 300, 100);
    auto* box = NewComponent<TPaintBox32>(form);
    box->SetParent(form);
    form->Show();
    box->SetBounds(0, 0, 100, 50);
    pvltest::PumpMessages(50);
    // Pairs of control width and expected buffer width, starting from 100. Growing to 120 enlarges
    // the buffer, and widths 100 and 81 keep the 120-pixel buffer. Width 70 shrinks it to 70, and
    // width 0 leaves a 0-wide buffer, so for a 120-pixel buffer the shrink point lies between 70
    // and 81.
    const int widths[][2] = {{120, 120}, {100, 120}, {81, 120}, {70, 70}, {0, 0}};
    for (const auto& [width, buffer] : widths) {
        box->SetBounds(0, 0, width, 50);
        pvltest::PumpMessages(50);
        EXPECT_EQ(box->Buffer()->Width(), buffer) << width;
    }
}

TEST(PaintBox, AnswersEraseAndDialogCodeMessages)
{
    TApplication app;
    app.ShowExceptions = false;
    TForm* form = PlainForm(app, 50, 50);
    auto* box = NewComponent<TPaintBox32>(form);
    box->SetParent(form);
    // A nonzero reply to WM_ERASEBKGND tells Windows the background is already handled, so the
    // system does not erase under the buffer.
    EXPECT_EQ(box->Perform(WM_ERASEBKGND), 1);
    EXPECT_EQ(box->Perform(WM_GETDLGCODE) & DLGC_WANTARROWS, 0);
    // With pboWantArrowKeys the reply includes DLGC_WANTARROWS, so arrow keys go to the box
    // instead of moving dialog focus.
    box->Options = pboWantArrowKeys;
    EXPECT_EQ(box->Perform(WM_GETDLGCODE) & DLGC_WANTARROWS, DLGC_WANTARROWS);
}

TEST(Image, BitmapRectangleFollowsScaleModeAndAlignment)
{
    struct Case {
        TScaleMode mode;
        float scale;
        TBitmapAlign align;
        TRect expected;
    };
    // A 10 x 5 bitmap in a 31 x 31 control.
    const Case cases[] = {
        {smNormal, 1, baTopLeft, {0, 0, 10, 5}},
        {smNormal, 1, baCenter, {10, 13, 20, 18}},
        {smStretch, 1, baTopLeft, {0, 0, 31, 31}},
        {smScale, 2, baTopLeft, {0, 0, 20, 10}},
        {smScale, 2.5f, baCenter, {3, 9, 28, 21}},   // 12.5 rounds to 12
        {smResize, 1, baTopLeft, {0, 0, 31, 16}},   // factor 3.1; 15.5 rounds to 16
        {smNormal, 1, baTile, {0, 0, 10, 5}},
    };
    TApplication app;
    TForm* form = PlainForm(app, 40, 40);
    auto* image = NewComponent<TImage32>(form);
    image->SetBounds(0, 0, 31, 31);
    image->Bitmap()->SetSize(10, 5);
    // One image is reused across all cases, because only the rectangle depends on mode, scale and
    // alignment. Centred rows halve the spare space in whole pixels: (31 - 10) / 2 = 10 and (31 -
    // 5) / 2 = 13. At scale 2.5 the 25 x 12 picture gives (31 - 25) / 2 = 3 and (31 - 12) / 2 = 9.
    for (const Case& c : cases) {
        image->SetScaleMode(c.mode);
        image->SetScale(c.scale);
        image->SetBitmapAlign(c.align);
        EXPECT_EQ(image->GetBitmapRect(), c.expected) << c.mode << " " << c.scale;
    }
    // With baCustom the offsets place the bitmap directly. 2.5 becomes 2 and -3.5 becomes -4,
    // giving the 10 x 5 rectangle from (2, -4).
    image->SetOffsetHorz(2.5f);
    image->SetOffsetVert(-3.5f);
    image->SetScaleMode(smNormal);
    image->SetBitmapAlign(baCustom);
    EXPECT_EQ(image->GetBitmapRect(), TRect(2, -4, 12, 1));
    // A scale of 0 is raised to 0.001 rather than stored as zero.
    image->SetScale(0);
    EXPECT_FLOAT_EQ(image->Scale(), 0.001f);
    // An empty bitmap yields the default empty rectangle here.
    image->Bitmap()->SetSize(0, 0);
    EXPECT_EQ(image->GetBitmapRect(), TRect());
}

TEST(Image, CentredBitmapIsDrawnWithMarginsInTheControlColour)
{
    TApplication app;
    TForm* form = PlainForm(app, 40, 40);
    auto* image = NewComponent<TTestImage>(form);
    image->SetBounds(0, 0, 31, 31);
    image->SetColor(0x00FF0000);  // blue in the class library's order
    image->Bitmap()->SetSize(10, 10);
    image->Bitmap()->Clear(0xFFFFFF00);
    image->SetBitmapAlign(baCenter);
    // The buffer is sized and filled with grey by hand. Any pixel PaintToBuffer misses would stay
    // grey and fail the loop below.
    image->Buffer()->SetSize(31, 31);
    image->Buffer()->Clear(0xFF777777);
    image->PaintToBuffer();
    const TBitmap32& buffer = *image->Buffer();
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x) {
            // The 10 x 10 bitmap is centred at (31 - 10) / 2 = 10, so it covers 10..19 on both
            // axes. Every other pixel must be the control colour.
            const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
            ASSERT_EQ(buffer.Pixel(x, y), inside ? 0xFFFFFF00u : 0xFF0000FFu) << x << "," << y;
        }
    // Painting directly must also mark the buffer as current.
    EXPECT_TRUE(image->BufferValid());
}

TEST(Image, ScaleModesDrawTheBitmapAcrossItsRectangle)
{
    TApplication app;
    TForm* form = PlainForm(app, 40, 40);
    auto* image = NewComponent<TTestImage>(form);
    image->SetBounds(0, 0, 30, 20);
    image->SetColor(clBlack);
    image->Bitmap()->SetSize(3, 2);
    // Each source pixel gets its own colour from its column and row, so a misplaced pixel shows.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            *image->Bitmap()->PixelPtr(x, y) = MakeColor32(x * 100, y * 200, 50);
    image->Buffer()->SetSize(30, 20);
    struct Case {
        TScaleMode mode;
        float scale;
        int cellW, cellH;  // the size each source pixel covers
    };
    // For the 30 x 20 control and the 3 x 2 bitmap, stretch gives 10 x 10 per pixel and scale 3
    // gives 3 x 3. Resize takes the smaller factor, min(30 / 3, 20 / 2) = 10, and normal draws 1 x
    // 1.
    for (const Case& c : {Case{smStretch, 1, 10, 10}, Case{smScale, 3, 3, 3}, Case{smResize, 1, 10, 10}, Case{smNormal, 1, 1, 1}}) {
        image->SetScaleMode(c.mode);
        image->SetScale(c.scale);
        image->PaintToBuffer();
        const TBitmap32& buffer = *image->Buffer();
        // Each cell must show source pixel (x / cellW, y / cellH). For example, at scale 3, buffer
        // pixel (7, 4) shows source (2, 1).
        for (int y = 0; y < 2 * c.cellH; ++y) {
            for (int x = 0; x < 3 * c.cellW; ++x)
                ASSERT_EQ(buffer.Pixel(x, y), image->Bitmap()->Pixel(x / c.cellW, y / c.cellH)) << c.mode << " " << x << "," << y;
        }
        // Where the picture is narrower than 30, the right edge shows the black control colour.
        // Stretch and resize fill the full width, so they skip this check.
        if (3 * c.cellW < 30) {
            EXPECT_EQ(buffer.Pixel(29, 0), 0xFF000000u) << c.mode;
        }
    }

    // Tiling repeats the bitmap over the whole buffer.
    image->SetScaleMode(smNormal);
    image->SetBitmapAlign(baTile);
    image->PaintToBuffer();
    // Pixel (29, 19) must show source (29 % 3, 19 % 2) = (2, 1), which puts the tile grid's origin
    // at (0, 0).
    EXPECT_EQ(image->Buffer()->Pixel(29, 19), image->Bitmap()->Pixel(29 % 3, 19 % 2));
}

TEST(Image, ImageOnScreenShowsTheBlendedBitmap)
{
    TApplication app;
    app.ShowExceptions = false;
    TForm* form = PlainForm(app, 60, 60);
    auto* image = NewComponent<TImage32>(form);
    image->SetBounds(0, 0, 40, 40);
    image->SetColor(clWhite);
    image->SetParent(form);
    image->Bitmap()->SetSize(40, 40);
    image->Bitmap()->Clear(0xFF000000);
    image->Bitmap()->SetDrawMode(dmBlend);
    image->Bitmap()->SetMasterAlpha(100);  // a button state of the player
    form->Show();
    pvltest::PumpMessages(150);
    // This is black drawn at master alpha 100 over the white control colour. The low byte of the
    // result serves as the grey level, since all three channels match.
    const BYTE expected = static_cast<BYTE>(BlendFunctionTable.BlendByAlphaMaster(0xFF000000, 0xFFFFFFFF, 100));
    EXPECT_EQ(ScreenPixel(image->Handle(), 20, 20), RGB(expected, expected, expected));
}

TEST(Image, ChangesRepaintOnceOutsideUpdatesAndUpdatesMustPair)
{
    TApplication app;
    TForm* form = PlainForm(app, 40, 40);
    auto* image = NewComponent<TImage32>(form);
    int changes = 0;
    image->OnChange = [&](TObject*) { ++changes; };
    image->Bitmap()->SetSize(4, 4);
    // A resize may raise more than one change, so only at least one is required before the count
    // is reset.
    EXPECT_GE(changes, 1);
    changes = 0;
    image->Bitmap()->Clear(0xFFFFFFFF);
    // A single bitmap change outside a bracket raises exactly one OnChange.
    EXPECT_EQ(changes, 1);

    image->BeginUpdate();
    image->Bitmap()->Clear(0xFF000000);
    image->SetBitmapAlign(baCenter);
    image->EndUpdate();
    // Neither the two changes inside BeginUpdate/EndUpdate nor the closing EndUpdate raise
    // OnChange here, so the count stays 1.
    EXPECT_EQ(changes, 1);

    TBitmap32 other;
    other.SetSize(2, 3);
    // SetBitmap gives the image's own bitmap the other bitmap's size and raises at least one more
    // change.
    image->SetBitmap(other);
    EXPECT_EQ(image->Bitmap()->Height(), 3);
    EXPECT_GE(changes, 2);

    try {
        // The bracket is already closed, so this EndUpdate is unpaired and throws.
        image->EndUpdate();
        FAIL() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Unpaired EndUpdate call");
    }
    try {
        // The layer collection keeps its own pairing and raises its own message, distinct from the
        // image's.
        image->Layers().EndUpdate();
        FAIL() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Unpaired EndUpdate");
    }
    // No layers were added, so hit testing finds nothing.
    EXPECT_EQ(image->Layers().HitTest(1, 1, 0xFFFFFFFF), nullptr);
    // The image starts with five paint stages before any are added.
    EXPECT_EQ(image->PaintStages().Count(), 5);
}

TEST(Image, AutoSizeTakesTheBitmapSize)
{
    TApplication app;
    TForm* form = PlainForm(app, 40, 40);
    auto* image = NewComponent<TImage32>(form);
    int resizes = 0;
    image->OnBitmapResize = [&](TObject*) { ++resizes; };
    image->AutoSize = true;
    image->Bitmap()->SetSize(17, 9);
    EXPECT_EQ(image->Width(), 17);
    EXPECT_EQ(image->Height(), 9);
    // With smScale at scale 2, the control takes twice the bitmap size: 5 x 4 becomes 10 x 8.
    image->SetScaleMode(smScale);
    image->SetScale(2);
    image->Bitmap()->SetSize(5, 4);
    EXPECT_EQ(image->Width(), 10);
    EXPECT_EQ(image->Height(), 8);
    // Two resize events in all, across the two SetSize calls and the mode and scale changes
    // between them.
    EXPECT_EQ(resizes, 2);
}

// A resize inside an update bracket is reported at once, as one outside it is: the bracket holds
// back repaints, not the news that the picture has another size.
TEST(Image, BitmapResizesAreReportedInsideAndOutsideUpdates)
{
    TApplication app;
    TForm* form = PlainForm(app, 40, 40);
    auto* image = NewComponent<TImage32>(form);
    std::vector<int> widths;
    image->OnBitmapResize = [&](TObject*) { widths.push_back(image->Bitmap()->Width()); };
    image->Bitmap()->SetSize(3, 3);
    image->BeginUpdate();
    image->Bitmap()->SetSize(5, 5);
    // The resize to 5 is reported while the bracket is still open.
    EXPECT_EQ(widths, (std::vector<int>{3, 5}));
    image->Bitmap()->SetSize(5, 5);  // the same size is no resize
    image->EndUpdate();
    image->Bitmap()->SetSize(7, 2);
    // Only the 7 x 2 resize is added after the bracket, so EndUpdate itself reports nothing new.
    EXPECT_EQ(widths, (std::vector<int>{3, 5, 7}));
}

TEST(Image, MouseEventsCarryNoLayer)
{
    TApplication app;
    app.ShowExceptions = false;
    TForm* form = PlainForm(app, 40, 40);
    auto* image = NewComponent<TImage32>(form);
    image->SetBounds(0, 0, 30, 30);
    image->SetParent(form);
    form->Show();
    pvltest::PumpMessages(50);
    std::vector<std::string> seen;
    image->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y, TCustomLayer* layer) {
        seen.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y) + (layer ? " layer" : ""));
    };
    image->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int, TCustomLayer* layer) {
        seen.push_back(layer ? "up layer" : "up");
    };
    image->OnClick = [&](TObject*) { seen.push_back("click"); };
    // SendMessageA is handled before it returns, so both events are processed before the check.
    // MAKELPARAM packs the client coordinates.
    SendMessageA(image->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
    SendMessageA(image->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 7));
    // The left button reaches the handler as 0, and no layer is attached because the image has
    // none. The click follows the button-up.
    EXPECT_EQ(seen, (std::vector<std::string>{"down 0 5,7", "up", "click"}));
}

namespace {
// A layer class of its own with a value beyond the options.
class TTaggedLayer : public TCustomLayer {
public:
    using TCustomLayer::TCustomLayer;
    int Tag = 0;
    // Returns a new TTaggedLayer in the given collection, so copies made through this method keep
    // this class.
    std::unique_ptr<TCustomLayer> NewOfSameClass(TLayerCollection* collection) const override
    {
        return std::make_unique<TTaggedLayer>(collection);
    }
    void Assign(const TPersistent& source) override
    {
        // The base copies the common layer state first. Tag is copied only from another
        // TTaggedLayer, so a plain source leaves it unchanged.
        TCustomLayer::Assign(source);
        if (const auto* tagged = dynamic_cast<const TTaggedLayer*>(&source))
            Tag = tagged->Tag;
    }
};
}

TEST(Image, LayerCollectionAssignCopiesEachLayerAsItsOwnClassInOneUpdate)
{
    TLayerCollection source(nullptr), target(nullptr);
    source.Add<TCustomLayer>().LayerOptions = 0x40000000;
    TTaggedLayer& tagged = source.Add<TTaggedLayer>();
    tagged.LayerOptions = 0x80000001;
    tagged.Tag = 7;
    // The target starts with three tagged layers, more than the source has, so Assign must drop
    // layers as well as replace them.
    for (int i = 0; i < 3; ++i)
        target.Add<TTaggedLayer>();
    int begins = 0, ends = 0;
    target.OnListBeginUpdate = [&](TObject*) { ++begins; };
    target.OnListEndUpdate = [&](TObject*) { ++ends; };

    target.Assign(source);
    ASSERT_EQ(target.Count(), 2);
    // The first copy is a plain layer although the target held a tagged one there, so existing
    // layers are not reused by position.
    EXPECT_EQ(dynamic_cast<TTaggedLayer*>(target.Items(0)), nullptr);
    EXPECT_EQ(target.Items(0)->LayerOptions, 0x40000000u);
    const auto* copy = dynamic_cast<TTaggedLayer*>(target.Items(1));
    ASSERT_NE(copy, nullptr);
    // The copy is a new object in the target, not the source's layer.
    EXPECT_NE(copy, &tagged);
    EXPECT_EQ(copy->Tag, 7);
    EXPECT_EQ(copy->LayerOptions, 0x80000001u);
    EXPECT_EQ(copy->Collection(), &target);
    EXPECT_EQ(target.HitTest(0, 0, 0xFFFFFFFF), nullptr);
    // All of Assign's changes fall inside one update bracket.
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);

    // Assigning a collection to itself keeps both counts at 2.
    target.Assign(target);  // itself: nothing lost
    EXPECT_EQ(target.Count(), 2);
    EXPECT_EQ(source.Count(), 2);
    // A font is not a layer collection, so Assign throws EConvertError and leaves the target as it
    // was.
    EXPECT_THROW(target.Assign(TFont()), EConvertError);
    EXPECT_EQ(target.Count(), 2);
}
