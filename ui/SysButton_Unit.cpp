/*
 * A borderless strip of three caption buttons that acts on VideoForm. Three 16-pixel paint boxes
 * each draw one glyph from a single image list, and their clicks send minimise, maximise or
 * restore to the video window, or call CloseApp for close. The strip never takes activation,
 * because of its extended style and its answer to WM_MOUSEACTIVATE. Show and UpdateMaximized
 * rebuild the window region by drawing the same glyphs onto a key-coloured bitmap. FMaxGlyph is
 * shared between the maximise button's painting and that region, so the picture and the shape
 * always agree.
 */
#include "ui/SysButton_Unit.h"

#include "ui/BitmapRegion.h"

namespace {
// Also sets each paint box's size and the client height: 16 plus a 2-pixel margin above and below
// gives 20.
constexpr int kGlyphSize = 16;
constexpr int kMinimizeGlyph = 2;
constexpr int kCloseGlyph = 3;
// BuildRegion fills the bitmap with this colour before drawing the glyphs, and every pixel still
// in this colour falls outside the region.
constexpr COLORREF kRegionKey = RGB(0, 255, 0);
}

TSysButtons::TSysButtons(TComponent* owner) : TForm(owner)
{
    Name = "SysButtons";
    BorderStyle = bsNone;
    SetColor(clBlack);
    ImageList1 = NewComponent<TImageList>(this, kGlyphSize, kGlyphSize);
    ImageList1->TransparentColor = kRegionKey;  // never in the art
    ImageList1->LoadFromResource("CAPTION_BUTTONS");

    // Lefts 5, 23 and 41 step by 18 pixels, so the 16-pixel boxes have 2-pixel gaps between them.
    const struct {
        TPaintBox** Box;
        const char* Name;
        int Left;
        void (TSysButtons::*Click)(TObject*);
    } images[] = {{&Image1, "Image1", 5, &TSysButtons::Image1Click},
                  {&Image2, "Image2", 23, &TSysButtons::Image2Click},
                  {&Image3, "Image3", 41, &TSysButtons::Image3Click}};
    for (const auto& i : images) {
        TPaintBox* box = NewComponent<TPaintBox>(this);
        box->Name = i.Name;
        box->SetBounds(i.Left, 2, kGlyphSize, kGlyphSize);
        box->SetParent(this);
        box->ShowHint = true;
        // The member pointer is copied into the lambda because the table lives only as long as the
        // constructor.
        box->OnClick = [this, click = i.Click](TObject* sender) { CallGuarded([&] { (this->*click)(sender); }); };
        box->OnMouseEnter = [this, box](TObject*) { ShowHintOf(box); };
        box->OnMouseLeave = [](TObject*) {
            if (Application)
                Application->CancelHint();
        };
        *i.Box = box;
    }
    // Image2 reads FMaxGlyph each time it paints, so UpdateMaximized only has to change the field
    // and invalidate the box.
    Image1->OnPaint = [this](TObject*, HDC dc) { PaintGlyph(Image1, dc, kMinimizeGlyph); };
    Image2->OnPaint = [this](TObject*, HDC dc) { PaintGlyph(Image2, dc, FMaxGlyph); };
    Image3->OnPaint = [this](TObject*, HDC dc) { PaintGlyph(Image3, dc, kCloseGlyph); };

    // FormCreate
    SetClientWidth(Image3->Left() + Image3->Width() + 5);
    // With the boxes at top 2, this leaves 2 pixels below them: 16 + 4 = 20.
    SetClientHeight(kGlyphSize + 4);
    Image1->Hint = "Minimize";
    Image2->Hint = "Maximize";
    Image3->Hint = "Close";
}

// FRegion holds a region only while it has not been handed to SetWindowRgn.
TSysButtons::~TSysButtons()
{
    // FormDestroy: a region the window took is the system's; only a kept one goes here.
    FRegion.Reset();
}

void TSysButtons::CreateParams(TCreateParams& params)
{
    // VideoForm is read only here, so it must be set before this window's handle is created, or
    // the strip gets no owner.
    TForm::CreateParams(params);
    // Like the caption it stands in for, it never takes the keyboard from the window the
    // person works in: shown under a resting pointer it would swallow the next Space.
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    // Above the video window, and gone with it.
    if (VideoForm)
        params.WndParent = VideoForm->Handle();
}

void TSysButtons::PaintWindow(HDC dc)
{
    // The black shows only inside the region's button pixels, or everywhere when no region is
    // applied.
    RECT all = ClientRect();
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

bool TSysButtons::Showing()
{
    // The Visible flag alone is not enough: IsWindowVisible is also false while the owner window
    // is hidden.
    return Visible() && HandleAllocated() && IsWindowVisible(HandleOrNull());
}

void TSysButtons::Show()
{
    // FormShow: the shape is cut before the window appears, so it never shows as a rectangle.
    if (!Visible()) {
        // BuildRegion does nothing without a handle. A strip that is already visible keeps the
        // region it has.
        HandleNeeded();
        BuildRegion();
    }
    FVisible = true;
    ShowWindow(Handle(), SW_SHOWNA);
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TSysButtons::KeepAbove(HWND served)
{
    if (!Showing())
        return;
    // Walks the windows above `served` in z-order. Finding the strip there means it is already
    // above, so no reorder is made.
    for (HWND above = GetWindow(served, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
        if (above == HandleOrNull())
            return;
    // SWP_NOOWNERZORDER raises only the strip, not its owner with it.
    SetWindowPos(HandleOrNull(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void TSysButtons::WndProc(TMessage& message)
{
    // A click on a button acts without taking the keyboard.
    if (message.Msg == WM_MOUSEACTIVATE) {
        message.Result = MA_NOACTIVATE;
        return;
    }
    TForm::WndProc(message);
}

int TSysButtons::ClientWidth()
{
    return ClientRect().Width();
}

void TSysButtons::MoveTo(int left, int top)
{
    SetBounds(left, top, Width(), Height());
}

void TSysButtons::UpdateMaximized(bool maximized)
{
    // Glyph 0 is maximise and glyph 1 is restore.
    FMaxGlyph = maximized ? 1 : 0;
    Image2->Hint = maximized ? "Restore" : "Maximize";
    Image2->Invalidate();
    // Restore and maximise glyphs differ in shape, so the cut must follow the new glyph.
    BuildRegion();
}

void TSysButtons::Image1Click(TObject*)
{
    if (VideoForm)
        SendMessageA(VideoForm->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void TSysButtons::Image2Click(TObject*)
{
    if (!VideoForm)
        return;
    const HWND video = VideoForm->Handle();
    // The video window's current zoom state chooses the command, so the button works even if
    // UpdateMaximized was not called.
    SendMessageA(video, WM_SYSCOMMAND, IsZoomed(video) ? SC_RESTORE : SC_MAXIMIZE, 0);
}

void TSysButtons::Image3Click(TObject*)
{
    if (CloseApp)
        CloseApp();
}

void TSysButtons::PaintGlyph(TPaintBox*, HDC dc, int glyph)
{
    ImageList1->Draw(dc, 0, 0, glyph);
}

void TSysButtons::ShowHintOf(TPaintBox* box)
{
    if (!Application || box->Hint.empty())
        return;
    POINT cursor;
    GetCursorPos(&cursor);
    // The hint is placed 20 pixels below the pointer so that it does not sit under it.
    Application->ActivateHint(TPoint(cursor.x, cursor.y + 20), box->Hint);
}

void TSysButtons::BuildRegion()
{
    if (!HandleAllocated())
        return;
    // The bitmap matches the client area, and the glyphs are drawn at the same box positions the
    // window uses, so the region lines up with the paint boxes.
    const TRect client = ClientRect();
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = client.Width();
    format.bmiHeader.biHeight = client.Height();
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    const TBitmapHandle bitmap(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    const TMemoryDC dc(CreateCompatibleDC(nullptr));
    // When either GDI object fails, the window keeps its current region.
    if (!bitmap || !dc)
        return;
    {
        // The selection ends with this block, so the bitmap is deselected before
        // BuildRegionFromBitmap reads it.
        const TSelectObject selected(dc.Get(), bitmap.Get());
        const TBrushHandle green(CreateSolidBrush(kRegionKey));
        RECT all = client;
        FillRect(dc.Get(), &all, green.Get());
        ImageList1->Draw(dc.Get(), Image1->Left(), Image1->Top(), kMinimizeGlyph);
        ImageList1->Draw(dc.Get(), Image2->Left(), Image2->Top(), FMaxGlyph);
        ImageList1->Draw(dc.Get(), Image3->Left(), Image3->Top(), kCloseGlyph);
    }
    // Each rebuild replaces a region that was kept; one the window took stays the window's.
    FRegion.Reset(BuildRegionFromBitmap(bitmap.Get(), kRegionKey));
    // With RegionsEnabled unset, regions count as enabled. Release gives the region to the window;
    // when regions are disabled, FRegion keeps it for KeptRegion.
    if (FRegion && (!RegionsEnabled || RegionsEnabled()))
        SetWindowRgn(HandleOrNull(), FRegion.Release(), FALSE);
}
