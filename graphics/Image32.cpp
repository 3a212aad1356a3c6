/*
 * Implements a double-buffered control and an image control built on it. TCustomPaintBox32 keeps a
 * back buffer sized to its viewport. Its Paint method refills that buffer through the virtual
 * PaintToBuffer only when FBufferValid is false, copies it to the window with BitBlt, and then
 * runs the GDI overlay. TCustomImage32 fills the buffer by walking its paint-stage list, and each
 * stage reads the bitmap rectangle that UpdateCache stores. The image routes bitmap and layer-list
 * notices into Changed, which invalidates unless BeginUpdate holds a count. TLayerCollection owns
 * the layers, brackets list edits with a nesting count and answers hit tests for the mouse events.
 */
#include "graphics/Image32.h"

#include <cmath>

namespace {
// The class library here has no form designer: controls always paint as at run time.
constexpr bool kDesigning = false;
}

// ---- TCustomPaintBox32 ----

TCustomPaintBox32::TCustomPaintBox32(TComponent* owner) : TCustomControl(owner), FBuffer(std::make_unique<TBitmap32>())
{
    FBuffer->BeginUpdate();  // drawing into the buffer never fires its OnChange
    FWidth = 192;
    FHeight = 192;
}

TCustomPaintBox32::~TCustomPaintBox32() = default;

// Both ResizeBuffer and Paint read this rectangle, so the buffer is sized to its width and height
// and the copy to screen lands on it.
TRect TCustomPaintBox32::GetViewportRect() const
{
    return TRect(0, 0, Width(), Height());
}

void TCustomPaintBox32::Invalidate()
{
    // Marking the buffer stale makes the next Paint call PaintToBuffer again; without a window
    // handle only the flag changes.
    FBufferValid = false;
    // No erase: the buffer covers the whole control, and an erase costs the paint a sent message.
    if (HandleAllocated())
        InvalidateRect(HandleOrNull(), nullptr, FALSE);
}

void TCustomPaintBox32::PaintNow()
{
    // A hidden control or one without a handle can't be drawn through a DC, so this falls back to
    // queuing an ordinary repaint.
    if (!HandleAllocated() || !IsWindowVisible(HandleOrNull())) {
        Invalidate();
        return;
    }
    // Forcing the flag makes Paint rebuild the buffer instead of showing the old picture again.
    FBufferValid = false;
    // GetDC returns null on failure; then nothing is drawn and nothing is released.
    if (const HDC dc = GetDC(HandleOrNull())) {
        Paint(dc);
        ReleaseDC(HandleOrNull(), dc);
    }
}

void TCustomPaintBox32::SetBounds(int left, int top, int width, int height)
{
    // A new size or position makes the buffered picture stale.
    FBufferValid = false;
    TCustomControl::SetBounds(left, top, width, height);
}

void TCustomPaintBox32::ResizeBuffer()
{
    const TRect viewport = GetViewportRect();
    const int newWidth = std::max(viewport.Width(), 0);
    const int newHeight = std::max(viewport.Height(), 0);
    const int width = FBuffer->Width(), height = FBuffer->Height();
    // The buffer grows as soon as the viewport is larger, but shrinks only past BufferOversize.
    // For example, with a buffer 200 wide and an oversize of 40, a 170-wide viewport keeps 200 and
    // a 159-wide one resizes the buffer to exactly 159.
    if (newWidth > width || newWidth < width - BufferOversize || newHeight > height ||
        newHeight < height - BufferOversize) {
        // SetSize runs under the lock; on a throw the lock is released before rethrowing, so Lock
        // and Unlock stay paired.
        FBuffer->Lock();
        try {
            FBuffer->SetSize(newWidth, newHeight);
        } catch (...) {
            FBuffer->Unlock();
            throw;
        }
        FBuffer->Unlock();
        // A resized buffer holds no finished picture.
        FBufferValid = false;
    }
}

void TCustomPaintBox32::Resize()
{
    ResizeBuffer();
    FBufferValid = false;
    TCustomControl::Resize();
}

void TCustomPaintBox32::Paint(HDC dc)
{
    // Resizing first ensures the buffer is at least as large as the area BitBlt copies.
    // PaintToBuffer runs only when something marked the buffer stale, so a plain window exposure
    // reuses the last picture.
    ResizeBuffer();
    if (!FBufferValid)
        PaintToBuffer();
    const TRect viewport = GetViewportRect();
    FBuffer->Lock();
    // Only the viewport's width and height are copied, from the buffer's top-left corner; any
    // oversize rows and columns stay off screen.
    BitBlt(dc, viewport.left, viewport.top, viewport.Width(), viewport.Height(), FBuffer->DC(), 0, 0, SRCCOPY);
    FBuffer->Unlock();
    PaintGDIOverlay();
}

void TCustomPaintBox32::PaintToBuffer()
{
    // The base class has nothing to draw, so it only marks the buffer valid; TCustomImage32 sets
    // the flag itself after its stages.
    FBufferValid = true;
}

void TCustomPaintBox32::PaintGDIOverlay()
{
    if (OnGDIOverlay)
        OnGDIOverlay(this);
}

void TCustomPaintBox32::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    params.WinClassName = "TPvlPaintBox32";
    // The window class gets no background brush, matching the WM_ERASEBKGND handling: the whole
    // client area comes from the buffer.
    params.Background = nullptr;
}

void TCustomPaintBox32::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        message.Result = 1;  // the buffer covers the whole control
        return;
    case WM_GETDLGCODE:
        // The default handler supplies the usual dialog code first; only the arrow-key bit is then
        // forced on or off by pboWantArrowKeys, so other bits pass through.
        DefaultHandler(message);
        if (Options & pboWantArrowKeys)
            message.Result |= DLGC_WANTARROWS;
        else
            message.Result &= ~static_cast<LRESULT>(DLGC_WANTARROWS);
        return;
    default:
        TCustomControl::WndProc(message);
    }
}

void TCustomPaintBox32::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // Focus is taken only when pboAutoFocus is set and the window exists, is visible and is
    // enabled; the base handler runs in every case, after any focus change.
    if ((Options & pboAutoFocus) && HandleAllocated() && IsWindowVisible(HandleOrNull()) &&
        IsWindowEnabled(HandleOrNull()))
        SetFocus();
    TCustomControl::MouseDown(button, shift, x, y);
}

void TPaintBox32::PaintToBuffer()
{
    if (OnPaintBuffer)
        OnPaintBuffer(this);
}

// ---- layers ----

void TCustomLayer::Assign(const TPersistent& source)
{
    // Only LayerOptions is copied here; a source that is not a layer goes to the base Assign.
    if (const auto* layer = dynamic_cast<const TCustomLayer*>(&source))
        LayerOptions = layer->LayerOptions;
    else
        TPersistent::Assign(source);
}

void TLayerCollection::Insert(std::unique_ptr<TCustomLayer> layer)
{
    // The bracket yields one OnListEndUpdate per insert, which for an image's layers means one
    // Changed.
    BeginUpdate();
    FItems.push_back(std::move(layer));
    EndUpdate();
}

void TLayerCollection::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TLayerCollection*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Self-assignment returns early, since clearing FItems would destroy the source layers before
    // they were copied.
    if (other == this)
        return;
    BeginUpdate();
    try {
        FItems.clear();
        for (const auto& layer : other->FItems) {
            // NewOfSameClass keeps each copy's class and ties it to this collection; Assign then
            // fills it from the source layer.
            std::unique_ptr<TCustomLayer> copy = layer->NewOfSameClass(this);
            copy->Assign(*layer);
            FItems.push_back(std::move(copy));
        }
    } catch (...) {
        // On a throw the count is still balanced, so the layers copied so far stay and
        // OnListEndUpdate fires if the count reaches zero.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TLayerCollection::Clear()
{
    BeginUpdate();
    FItems.clear();
    EndUpdate();
}

TCustomLayer* TLayerCollection::HitTest(int x, int y, uint32_t mask) const
{
    // The walk starts at the end, so among overlapping layers the one added last wins; the layers
    // stage paints in index order, so that layer is on top.
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        if (((*it)->LayerOptions & mask) && (*it)->HitTest(x, y))
            return it->get();
    return nullptr;
}

void TLayerCollection::BeginUpdate()
{
    // Post-increment compares the old count, so only the step from 0 to 1 fires OnListBeginUpdate;
    // nested calls only count.
    if (FUpdateCount++ == 0 && OnListBeginUpdate)
        OnListBeginUpdate(this);
}

void TLayerCollection::EndUpdate()
{
    // The check comes before the decrement, so an unpaired call leaves the count at 0 instead of
    // going negative.
    if (FUpdateCount < 1)
        throw EAssertionFailed("Unpaired EndUpdate");
    if (--FUpdateCount == 0 && OnListEndUpdate)
        OnListEndUpdate(this);
}

TPaintStage& TPaintStages::Add()
{
    // The reference points into the vector; a later Add or Delete may move the elements, so fill
    // the stage before adding another.
    return FItems.emplace_back();
}

// ---- TCustomImage32 ----

TCustomImage32::TCustomImage32(TComponent* owner)
    : TCustomPaintBox32(owner), FBitmap(std::make_unique<TBitmap32>()),
      FLayers(std::make_unique<TLayerCollection>(this)), FPaintStages(std::make_unique<TPaintStages>())
{
    // Bitmap edits and layer-list updates feed Changed, and bitmap resizes feed BitmapResized;
    // these lambdas capture this.
    FBitmap->OnChange = [this](TObject*) { Changed(); };
    FBitmap->OnResize = [this](TObject*) { BitmapResized(); };
    FLayers->OnListEndUpdate = [this](TObject*) { Changed(); };
    InitDefaultStages();
}

TCustomImage32::~TCustomImage32()
{
    FPaintStages->Clear();
    // FBitmap is destroyed only after this body; detaching its handlers keeps its last notices
    // from calling into this object.
    FBitmap->OnChange = nullptr;
    FBitmap->OnResize = nullptr;
}

void TCustomImage32::CreateParams(TCreateParams& params)
{
    TCustomPaintBox32::CreateParams(params);
    params.WinClassName = "TPvlImage32";
}

void TCustomImage32::InitDefaultStages()
{
    // Each row gives the design-time flag, run-time flag, stage and parameter. The frames are
    // design-time only, so at run time the order is clear background, draw bitmap, draw layers;
    // 0x80000000 is the bit-31 layer mask.
    const struct {
        bool DsgnTime, RunTime;
        uint32_t Stage, Parameter;
    } defaults[] = {
        {true, true, PST_CLEAR_BACKGND, 0},  {true, false, PST_CONTROL_FRAME, 0},
        {true, true, PST_DRAW_BITMAP, 0},    {true, false, PST_BITMAP_FRAME, 0},
        {true, true, PST_DRAW_LAYERS, 0x80000000},
    };
    for (const auto& d : defaults) {
        TPaintStage& stage = FPaintStages->Add();
        stage.DsgnTime = d.DsgnTime;
        stage.RunTime = d.RunTime;
        stage.Stage = d.Stage;
        stage.Parameter = d.Parameter;
    }
}

void TCustomImage32::DoInitStages()
{
    if (OnInitStages)
        OnInitStages(this);
}

void TCustomImage32::SetBitmap(const TCustomBitmap32& value)
{
    InvalidateCache();
    FBitmap->Assign(value);
}

void TCustomImage32::SetBitmapAlign(TBitmapAlign value)
{
    InvalidateCache();
    FBitmapAlign = value;
    // Unlike the other setters, this one calls Changed even when the value is unchanged.
    Changed();
}

void TCustomImage32::SetScaleMode(TScaleMode value)
{
    InvalidateCache();
    if (value != FScaleMode) {
        FScaleMode = value;
        Changed();
    }
}

void TCustomImage32::SetScale(float value)
{
    InvalidateCache();
    // Values below 0.001, including zero and negatives, become 0.001, so the scale factor is
    // always positive.
    if (value < 0.001f)
        value = 0.001f;
    if (value != FScale) {
        FScale = value;
        // DoScaleChange runs before Changed, so an override sees the new scale before the repaint.
        DoScaleChange();
        Changed();
    }
}

void TCustomImage32::SetOffsetHorz(float value)
{
    InvalidateCache();
    if (value != FOffsetHorz) {
        FOffsetHorz = value;
        Changed();
    }
}

void TCustomImage32::SetOffsetVert(float value)
{
    InvalidateCache();
    if (value != FOffsetVert) {
        FOffsetVert = value;
        Changed();
    }
}

void TCustomImage32::BeginUpdate()
{
    ++FUpdateCount;
}

void TCustomImage32::EndUpdate()
{
    if (FUpdateCount < 1)
        throw EAssertionFailed("Unpaired EndUpdate call");
    // EndUpdate only lowers the count; Changed calls made while it was above zero are not
    // replayed.
    --FUpdateCount;
}

void TCustomImage32::Changed()
{
    if (FUpdateCount != 0)
        return;
    Invalidate();
    if (OnChange)
        OnChange(this);
}

void TCustomImage32::Invalidate()
{
    // Dropping the cache as well makes the next PaintToBuffer recompute the bitmap rectangle from
    // the current size and settings.
    InvalidateCache();
    TCustomPaintBox32::Invalidate();
}

void TCustomImage32::BitmapResized()
{
    // An empty bitmap leaves the control's size alone. For example, a 100x50 bitmap with smScale
    // at scale 1.5 sizes the control to 150x75.
    if (AutoSize && !FBitmap->Empty()) {
        int w = FBitmap->Width(), h = FBitmap->Height();
        if (FScaleMode == smScale) {
            w = Round(w * static_cast<double>(FScale));
            h = Round(h * static_cast<double>(FScale));
        }
        SetBounds(Left(), Top(), w, h);
    }
    // Reported inside an update as well as outside: the bracket holds back repaints, not the
    // news that the picture has another size.
    if (OnBitmapResize)
        OnBitmapResize(this);
    // The new bitmap size changes the rectangle, so the cache is dropped before Changed repaints.
    InvalidateCache();
    Changed();
}

TSize TCustomImage32::GetBitmapSize() const
{
    const int bw = FBitmap->Width(), bh = FBitmap->Height();
    if (FBitmap->Empty() || Width() == 0 || Height() == 0)
        return TSize{};
    switch (FScaleMode) {
    case smStretch:
        return TSize{Width(), Height()};
    case smScale:
        return TSize{Round(bw * static_cast<double>(FScale)), Round(bh * static_cast<double>(FScale))};
    case smResize: {
        // smResize fits while keeping proportions. A 600x200 bitmap in a 300x200 control gives
        // factor min(0.5, 1.0) = 0.5, so the size is 300x100.
        const double factor = std::min(static_cast<double>(Width()) / bw, static_cast<double>(Height()) / bh);
        return TSize{Round(bw * factor), Round(bh * factor)};
    }
    default:
        // smNormal and any other value keep the bitmap's own size.
        return TSize{bw, bh};
    }
}

TRect TCustomImage32::GetBitmapRect() const
{
    if (FBitmap->Empty())
        return TRect();
    const TSize size = GetBitmapSize();
    TRect r(0, 0, size.cx, size.cy);
    switch (FBitmapAlign) {
    case baCenter:
        // For example, a control of 300x200 and a size of 300x100 shift by (0, 50). baTopLeft and
        // baTile stay at the origin, and baCustom offsets are rounded to whole pixels.
        ShiftRect(r, (Width() - size.cx) / 2, (Height() - size.cy) / 2);
        break;
    case baCustom:
        ShiftRect(r, Round(FOffsetHorz), Round(FOffsetVert));
        break;
    default:
        break;
    }
    return r;
}

void TCustomImage32::UpdateCache()
{
    if (FCacheValid)
        return;
    FCachedBitmapRect = GetBitmapRect();
    // With no bitmap or an empty rectangle, all four scales are 0, which also avoids a zero
    // divisor in the reciprocal scales.
    if (FBitmap->Empty() || RectIsEmpty(FCachedBitmapRect)) {
        FCachedScaleX = FCachedScaleY = FCachedRecScaleX = FCachedRecScaleY = 0;
    } else {
        // For example, a bitmap 100 wide shown 150 wide gives ScaleX = 150 × 65536 / 100 = 98304
        // (1.5), and RecScaleX = 100 × 65536 / 150 rounds to 43691 (about 0.667).
        FCachedScaleX = MulDiv(FCachedBitmapRect.Width(), 0x10000, FBitmap->Width());
        FCachedScaleY = MulDiv(FCachedBitmapRect.Height(), 0x10000, FBitmap->Height());
        FCachedRecScaleX = MulDiv(FBitmap->Width(), 0x10000, FCachedBitmapRect.Width());
        FCachedRecScaleY = MulDiv(FBitmap->Height(), 0x10000, FCachedBitmapRect.Height());
    }
    FCacheValid = true;
}

void TCustomImage32::PaintToBuffer()
{
    // The stages read FCachedBitmapRect, so the cache is refreshed before the first stage runs.
    UpdateCache();
    for (int i = 0; i < FPaintStages->Count(); ++i) {
        const TPaintStage& stage = (*FPaintStages)[i];
        // A stage runs only if it is flagged for the current mode; with kDesigning false only
        // RunTime counts, which skips the two default frame stages.
        if (!((stage.DsgnTime && kDesigning) || (stage.RunTime && !kDesigning)))
            continue;
        // The stage's index is passed on so a handler can read its own entry, as StageDrawLayers
        // does with Parameter; unknown stage codes are skipped.
        const unsigned index = static_cast<unsigned>(i);
        switch (stage.Stage) {
        case PST_CUSTOM: StageCustom(index); break;
        case PST_CLEAR_BUFFER: StageClearBuffer(index); break;
        case PST_CLEAR_BACKGND: StageClearBackground(index); break;
        case PST_DRAW_BITMAP: StageDrawBitmap(index); break;
        case PST_DRAW_LAYERS: StageDrawLayers(index); break;
        case PST_CONTROL_FRAME: StageControlFrame(index); break;
        case PST_BITMAP_FRAME: StageBitmapFrame(index); break;
        default: break;
        }
    }
    // The buffer is marked valid only after every stage ran; a throw from a stage leaves it stale,
    // so the next paint tries again.
    FBufferValid = true;
}

void TCustomImage32::PaintGDIOverlay()
{
    // Bit 30 of LayerOptions picks the layers that draw through GDI on the buffer's DC, in list
    // order, before the OnGDIOverlay handler runs.
    for (int i = 0; i < FLayers->Count(); ++i)
        if (FLayers->Items(i)->LayerOptions & 0x40000000)
            FLayers->Items(i)->PaintGDI(Buffer()->DC());
    TCustomPaintBox32::PaintGDIOverlay();
}

void TCustomImage32::StageCustom(unsigned stageNum)
{
    if (OnPaintStage)
        OnPaintStage(this, Buffer(), stageNum);
}

void TCustomImage32::StageClearBuffer(unsigned)
{
    Buffer()->Clear(ColorToColor32(Color()));
}

void TCustomImage32::StageClearBackground(unsigned)
{
    const TColor32 colour = ColorToColor32(Color());
    TBitmap32* buffer = Buffer();
    // Only an opaque bitmap hides what lies under it, so only then can the fill be limited to the
    // area around it; otherwise the whole buffer is cleared.
    if (!FBitmap->Empty() && FBitmap->DrawMode() == dmOpaque) {
        const TRect& r = FCachedBitmapRect;
        const int w = Width(), h = Height();
        // A bitmap that covers the whole control leaves nothing to fill; with baTile the bottom
        // edge is not checked.
        if (r.left < 1 && r.right >= w && r.top < 1 && (r.bottom >= h || FBitmapAlign == baTile))
            return;
        // For example, a 300x200 control with the bitmap at (0,50)-(300,150) fills rows 0 to 50
        // and 150 to 200; the side bands have zero width. The clipped fill keeps bands that run
        // past the buffer inside it.
        buffer->FillRectOpaqueClipped(0, 0, w, r.top, colour);
        buffer->FillRectOpaqueClipped(0, r.bottom, w, h, colour);
        buffer->FillRectOpaqueClipped(0, r.top, r.left, r.bottom, colour);
        buffer->FillRectOpaqueClipped(r.right, r.top, w, r.bottom, colour);
    } else {
        buffer->Clear(colour);
    }
}

void TCustomImage32::StageDrawBitmap(unsigned)
{
    const TRect r = FCachedBitmapRect;
    if (FBitmap->Empty() || RectIsEmpty(r))
        return;
    TBitmap32* buffer = Buffer();
    FBitmap->Lock();
    try {
        if (FBitmapAlign == baTile) {
            // The count is one more than fits, to cover the partial tile at the edge. A 300-wide
            // buffer with 128-wide tiles gives 3 columns covering 384 pixels.
            const int columns = buffer->Width() / r.Width() + 1;
            const int rows = buffer->Height() / r.Height() + 1;
            for (int j = 0; j < rows; ++j) {
                for (int i = 0; i < columns; ++i) {
                    TRect tile = r;
                    // Tiles start at the bitmap rectangle, which GetBitmapRect leaves at the
                    // origin for baTile, and step by its size.
                    ShiftRect(tile, r.Width() * i, r.Height() * j);
                    FBitmap->DrawToRect(buffer, tile);
                }
            }
        } else {
            FBitmap->DrawToRect(buffer, r);
        }
    } catch (...) {
        // The bitmap's lock is released before rethrowing, so Lock and Unlock stay paired.
        FBitmap->Unlock();
        throw;
    }
    FBitmap->Unlock();
}

void TCustomImage32::StageDrawLayers(unsigned stageNum)
{
    // The stage's Parameter is the LayerOptions mask; the default layers stage uses bit 31.
    const uint32_t mask = (*FPaintStages)[static_cast<int>(stageNum)].Parameter;
    for (int i = 0; i < FLayers->Count(); ++i)
        if (FLayers->Items(i)->LayerOptions & mask)
            FLayers->Items(i)->Paint(Buffer());
}

void TCustomImage32::StageControlFrame(unsigned)
{
    const RECT r = TRect(0, 0, Width(), Height());
    // DrawFocusRect draws by XOR; with kDesigning false, the default stages never reach it.
    DrawFocusRect(Buffer()->DC(), &r);
}

void TCustomImage32::StageBitmapFrame(unsigned)
{
    const RECT r = FCachedBitmapRect;
    DrawFocusRect(Buffer()->DC(), &r);
}

void TCustomImage32::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomPaintBox32::MouseDown(button, shift, x, y);
    // The base handler runs first, including auto-focus. The event then gets the topmost layer
    // under the pointer that has any option bit set, or null when MouseEvents is off.
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y, FLayers->MouseEvents ? FLayers->HitTest(x, y, 0xFFFFFFFF) : nullptr);
}

void TCustomImage32::MouseMove(TShiftState shift, int x, int y)
{
    TCustomPaintBox32::MouseMove(shift, x, y);
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y, FLayers->MouseEvents ? FLayers->HitTest(x, y, 0xFFFFFFFF) : nullptr);
}

void TCustomImage32::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomPaintBox32::MouseUp(button, shift, x, y);
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y, FLayers->MouseEvents ? FLayers->HitTest(x, y, 0xFFFFFFFF) : nullptr);
}
