/*
 * Draws and drives a speed button: a control that paints its own face, a raised or sunken edge,
 * and either a centred caption or a glyph whose bottom-left pixel colour is left out. Pressing the
 * left mouse button sets FPressed for the sunken look while it is held, and Click makes a grouped
 * button stay down. Paint reads FPressed and FDown together, and a disabled glyph is drawn
 * embossed from a one-bit mask instead of in its colours.
 */
#include "Buttons.h"

TSpeedButton::TSpeedButton(TComponent* owner) : TCustomControl(owner)
{
    // Default size in pixels until the owner sets its own.
    FWidth = 23;
    FHeight = 22;
}

void TSpeedButton::SetDown(bool value)
{
    // Repaints only on a real change.
    if (value == FDown)
        return;
    FDown = value;
    Invalidate();
}

void TSpeedButton::Click()
{
    if (!Enabled())
        return;
    // A plain button (GroupIndex 0) never stays down; a grouped one goes down, or toggles when
    // AllowAllUp lets it come up again. Down changes before the base Click, so whatever that runs
    // sees the new state.
    if (GroupIndex != 0)
        SetDown(AllowAllUp ? !FDown : true);
    TCustomControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // Only the left button shows the press; other buttons still reach the base handler.
    if (button == mbLeft) {
        FPressed = true;
        Invalidate();
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        FPressed = false;
        Invalidate();
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::WndProc(TMessage& message)
{
    // Erasing is skipped and reported done (1), since Paint fills the whole client area itself.
    if (message.Msg == WM_ERASEBKGND) {
        message.Result = 1;
        return;
    }
    TCustomControl::WndProc(message);
}

void TSpeedButton::Paint(HDC dc)
{
    RECT r = ClientRect();
    // The standard face colour uses the shared system brush; any other colour gets a brush of its
    // own, held in a TBrushHandle.
    if (Color() == clBtnFace) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    } else {
        const TBrushHandle face(CreateSolidBrush(ColorToRGB(Color())));
        FillRect(dc, &r, face.Get());
    }
    const bool sunken = FPressed || FDown;
    // A flat button draws no edge unless pressed or down; a non-flat one always gets an edge,
    // sunken or raised.
    if (sunken || !Flat)
        DrawEdge(dc, &r, sunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    if (FGlyph.Empty()) {
        // A button without a glyph shows its caption.
        if (Caption().empty())
            return;
        const HGDIOBJ oldFont = SelectObject(dc, Font.Handle());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, Enabled() ? ColorToRGB(Font.Color()) : GetSysColor(COLOR_GRAYTEXT));
        // A sunken caption moves one pixel right and down, as the glyph does below.
        if (sunken)
            OffsetRect(&r, 1, 1);
        DrawTextA(dc, Caption().c_str(), static_cast<int>(Caption().size()), &r,
                  DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, oldFont);
        return;
    }
    // Centred, plus one pixel when sunken: a 16-pixel glyph on a 23-pixel-wide button starts at x
    // = 3, or 4 when sunken.
    const int x = (r.right - FGlyph.Width()) / 2 + (sunken ? 1 : 0);
    const int y = (r.bottom - FGlyph.Height()) / 2 + (sunken ? 1 : 0);
    TMemoryDC source(CreateCompatibleDC(dc));
    const HGDIOBJ old = SelectObject(source.Get(), FGlyph.Handle());
    // The bottom-left pixel's colour is the one skipped when drawing.
    const COLORREF transparent = GetPixel(source.Get(), 0, FGlyph.Height() - 1);
    if (Enabled())
        TransparentBlt(dc, x, y, FGlyph.Width(), FGlyph.Height(), source.Get(), 0, 0, FGlyph.Width(), FGlyph.Height(),
                       transparent);
    else
        DrawDisabledGlyph(dc, x, y, source.Get(), transparent);
    // Puts the memory DC's first bitmap back before the DC goes.
    SelectObject(source.Get(), old);
}

// The glyph's shape, not its colours: embossed in the highlight colour one pixel down and to
// the right, and in the shadow colour over it (the transparent pixels stay the button's face).
void TSpeedButton::DrawDisabledGlyph(HDC dc, int x, int y, HDC glyph, COLORREF transparent)
{
    const int w = FGlyph.Width(), h = FGlyph.Height();
    TMemoryDC maskDC(CreateCompatibleDC(dc));
    // A one-bit bitmap the glyph's size, filled pixel by pixel below.
    TBitmapHandle mask(CreateBitmap(w, h, 1, 1, nullptr));
    const HGDIOBJ oldMask = SelectObject(maskDC.Get(), mask.Get());
    // The transparent colour becomes 1 (white), the shape 0 (black).
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            SetPixel(maskDC.Get(), px, py, GetPixel(glyph, px, py) == transparent ? RGB(255, 255, 255) : RGB(0, 0, 0));
    // When a monochrome source is copied to a colour DC its 0 bits take the text colour and its 1
    // bits the background colour, so these keep black and white as they are.
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    // Where the mask is black the brush, where it is white the destination (PSDPxax).
    constexpr DWORD kBrushWhereBlack = 0x00B8074A;
    const HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    // Highlight first, one pixel down and right, then shadow at the glyph's own place over it,
    // which gives the embossed look.
    BitBlt(dc, x + 1, y + 1, w, h, maskDC.Get(), 0, 0, kBrushWhereBlack);
    SelectObject(dc, GetSysColorBrush(COLOR_BTNSHADOW));
    BitBlt(dc, x, y, w, h, maskDC.Get(), 0, 0, kBrushWhereBlack);
    // Restores the brush, colours and mask bitmap so the DC leaves as it came.
    SelectObject(dc, oldBrush);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SelectObject(maskDC.Get(), oldMask);
}
