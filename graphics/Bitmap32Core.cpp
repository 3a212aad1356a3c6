/*
 * Provides the base protocol beneath TBitmap32. TThreadPersistent counts nested updates so that
 * Changed fires OnChange only when none is running, and it counts its recursive lock. TCustomMap
 * clamps sizes and runs ChangeSize, then Changed, then Resized. TCustomBitmap32's ChangeSize frees
 * and reallocates through the virtual ReleasePixels and AllocatePixels, so subclasses choose where
 * pixels live, then calls HandleChanged. Fills, lines and transfers write FBits directly and
 * finish with Changed. The stored form, width and height followed by the raw pixels, is reached
 * through both DefineProperties and ListStoredProperties.
 */
#include "graphics/Bitmap32Core.h"

#include "graphics/Blend.h"
#include "graphics/Transforms.h"

#include <bit>
#include <cstring>
#include <new>
#include <typeinfo>

// The stored form writes FBits as raw bytes, and these give B, G, R, A order only on little-endian
// hosts.
static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace {
// Guards every object's lock count; never held while an object's own lock is taken.
std::mutex& LockCountGuard()
{
    // One mutex for all objects, held only around a counter.
    static std::mutex guard;
    return guard;
}
}

// ---- TThreadPersistent ----

void TThreadPersistent::EndUpdate()
{
    // Throws rather than going negative; EndUpdate never calls Changed, so callers follow it with
    // their own.
    if (FUpdateCount < 1)
        throw EAssertionFailed("Unpaired TThreadPersistent.EndUpdate");
    --FUpdateCount;
}

void TThreadPersistent::Changed()
{
    // A Changed during an update is dropped, not deferred.
    if (FUpdateCount == 0 && OnChange)
        OnChange(this);
}

void TThreadPersistent::Lock()
{
    {
        std::lock_guard<std::mutex> guard(LockCountGuard());
        // Counted before blocking, so LockCount includes threads still waiting for the lock.
        ++FLockCount;
    }
    FLock.lock();
}

void TThreadPersistent::Unlock()
{
    FLock.unlock();
    std::lock_guard<std::mutex> guard(LockCountGuard());
    --FLockCount;
}

int TThreadPersistent::LockCount() const
{
    std::lock_guard<std::mutex> guard(LockCountGuard());
    return FLockCount;
}

// ---- TCustomMap ----

bool TCustomMap::SetSize(int newWidth, int newHeight)
{
    if (newWidth < 0)
        newWidth = 0;
    if (newHeight < 0)
        newHeight = 0;
    // An unchanged size returns early, so the pixels are kept and no events fire.
    if (newWidth == FWidth && newHeight == FHeight)
        return false;
    ChangeSize(newWidth, newHeight);
    Changed();
    Resized();
    return true;
}

void TCustomMap::ChangeSize(int newWidth, int newHeight)
{
    FWidth = newWidth;
    FHeight = newHeight;
}

void TCustomMap::Resized()
{
    if (OnResize)
        OnResize(this);
}

// ---- TCustomBitmap32 ----

TCustomBitmap32::~TCustomBitmap32() = default;

TColor32* TCustomBitmap32::AllocatePixels(int width, int height)
{
    // A 64-bit product cannot overflow for two int sizes; the check keeps the byte count within
    // ptrdiff_t, so a 32-bit build rejects 100000 x 100000.
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (count > static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(TColor32))
        throw Exception("Can't allocate the bitmap memory");
    try {
        FMemory = std::make_unique<TColor32[]>(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        throw Exception("Can't allocate the bitmap memory");
    }
    return FMemory.get();
}

void TCustomBitmap32::ReleasePixels()
{
    FMemory.reset();
}

void TCustomBitmap32::ChangeSize(int newWidth, int newHeight)
{
    // The fields are emptied before allocating, so a throw leaves a consistent empty bitmap.
    ReleasePixels();
    FBits = nullptr;
    FWidth = 0;
    FHeight = 0;
    if (newWidth >= 1 && newHeight >= 1)
        FBits = AllocatePixels(newWidth, newHeight);  // a failure leaves the bitmap 0 x 0
    // Sizes are recorded even when one is 0, e.g. 5 x 0 with no pixels, which Empty reports as
    // empty.
    FWidth = newWidth;
    FHeight = newHeight;
    HandleChanged();
}

void TCustomBitmap32::Assign(const TCustomBitmap32& source)
{
    BeginUpdate();
    try {
        // Self-assignment copies nothing but still fires Changed.
        if (&source != this) {
            SetSize(source.Width(), source.Height());
            if (!Empty() && !source.Empty())
                std::memcpy(FBits, source.FBits, static_cast<size_t>(FWidth) * FHeight * sizeof(TColor32));
            FDrawMode = source.FDrawMode;
            FMasterAlpha = source.FMasterAlpha;
            OuterColor = source.OuterColor;
            FStretchFilter = source.FStretchFilter;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    Changed();
}

void TCustomBitmap32::Assign(const TPersistent& source)
{
    if (const auto* bitmap = dynamic_cast<const TCustomBitmap32*>(&source))
        Assign(*bitmap);
    else
        TCustomMap::Assign(source);
}

bool TCustomBitmap32::Equals(const TCustomBitmap32& other) const
{
    // If either bitmap is empty, they are equal only when both are empty.
    if (Empty() || other.Empty())
        return Empty() && other.Empty();
    // typeid compares dynamic types, so equal pixels in different subclasses are unequal.
    return typeid(*this) == typeid(other) && FWidth == other.FWidth && FHeight == other.FHeight &&
           std::memcmp(FBits, other.FBits, static_cast<size_t>(FWidth) * FHeight * sizeof(TColor32)) == 0;
}

void TCustomBitmap32::Clear(TColor32 color)
{
    // An empty bitmap fires no Changed here, unlike ResetAlpha.
    if (Empty())
        return;
    std::fill_n(FBits, static_cast<size_t>(FWidth) * FHeight, color);
    Changed();
}

void TCustomBitmap32::ResetAlpha()
{
    if (!Empty()) {
        TColor32* p = FBits;
        for (size_t i = 0, n = static_cast<size_t>(FWidth) * FHeight; i < n; ++i)
            p[i] |= 0xFF000000;
    }
    Changed();
}

void TCustomBitmap32::SetDrawMode(TDrawMode value)
{
    // Each setter fires Changed only when the value actually changes.
    if (value != FDrawMode) {
        FDrawMode = value;
        Changed();
    }
}

void TCustomBitmap32::SetMasterAlpha(uint32_t value)
{
    if (value != FMasterAlpha) {
        FMasterAlpha = value;
        Changed();
    }
}

void TCustomBitmap32::SetStretchFilter(TStretchFilter value)
{
    if (value != FStretchFilter) {
        FStretchFilter = value;
        Changed();
    }
}

// ---- drawing into other bitmaps ----

void TCustomBitmap32::DrawAt(int x, int y, const TCustomBitmap32* src)
{
    if (src)
        src->DrawToAt(this, x, y);
}

void TCustomBitmap32::DrawStretched(const TRect& dstRect, const TRect& srcRect, const TCustomBitmap32* src)
{
    if (src)
        src->DrawToStretched(this, dstRect, srcRect);
}

// An empty destination has nothing to draw on; a missing one is the transfer's error.
void TCustomBitmap32::DrawToAt(TCustomBitmap32* dst, int x, int y) const
{
    // A null dst is passed on; a non-null empty one returns quietly.
    if (dst && dst->Empty())
        return;
    // dst's bounds clip the transfer; this bitmap's mode and combine handler are passed with it.
    BlockTransfer(dst, x, y, dst ? dst->BoundsRect() : TRect(), this, BoundsRect(), FDrawMode, OnPixelCombine);
    if (dst)
        dst->Changed();
}

void TCustomBitmap32::DrawToRect(TCustomBitmap32* dst, const TRect& dstRect) const
{
    DrawToStretched(dst, dstRect, BoundsRect());
}

void TCustomBitmap32::DrawToStretched(TCustomBitmap32* dst, const TRect& dstRect, const TRect& srcRect) const
{
    if (dst && dst->Empty())
        return;
    StretchTransfer(dst, dstRect, dst ? dst->BoundsRect() : TRect(), this, srcRect, FStretchFilter, FDrawMode,
                    OnPixelCombine);
    if (dst)
        dst->Changed();
}

// ---- fills ----

void TCustomBitmap32::FillRectOpaque(int x1, int y1, int x2, int y2, TColor32 color)
{
    // Rows are filled one at a time because each starts at x1 in its own scan line; callers keep
    // the rectangle inside the bitmap.
    for (int y = y1; y < y2; ++y)
        FillLongwords(PixelPtr(x1, y), x2 - x1, color);
    Changed();
}

void TCustomBitmap32::FillRectBlend(int x1, int y1, int x2, int y2, TColor32 color)
{
    // A fully opaque colour is a plain fill.
    if (AlphaComponent(color) == 255) {
        FillRectOpaque(x1, y1, x2, y2, color);
        return;
    }
    const TColor32 weight = AlphaComponent(color);
    for (int y = y1; y < y2; ++y) {
        TColor32* p = PixelPtr(x1, y);
        for (int x = x1; x < x2; ++x, ++p)
            BlendFunctionTable.CombineWeightedInPlace(color, *p, weight);
    }
    Changed();
}

void TCustomBitmap32::FillRectClipped(int x1, int y1, int x2, int y2, TColor32 color)
{
    // Rejects empty or wholly outside rectangles, then clamps; e.g. x1 = -5, x2 = 3 on width 10
    // fills columns 0..2.
    if (Empty() || x1 >= x2 || y1 >= y2 || x1 >= FWidth || y1 >= FHeight || x2 <= 0 || y2 <= 0)
        return;
    FillRectBlend(std::max(x1, 0), std::max(y1, 0), std::min(x2, FWidth), std::min(y2, FHeight), color);
}

void TCustomBitmap32::FillRectOpaqueClipped(int x1, int y1, int x2, int y2, TColor32 color)
{
    if (Empty() || x1 >= x2 || y1 >= y2 || x1 >= FWidth || y1 >= FHeight || x2 <= 0 || y2 <= 0)
        return;
    FillRectOpaque(std::max(x1, 0), std::max(y1, 0), std::min(x2, FWidth), std::min(y2, FHeight), color);
}

// ---- lines ----

void TCustomBitmap32::BlendPixel(int x, int y, TColor32 color)
{
    BlendFunctionTable.BlendByAlphaInPlace(color, *PixelPtr(x, y));
}

void TCustomBitmap32::BlendHorzLine(int x1, int y, int x2, TColor32 color)
{
    TColor32* p = PixelPtr(x1, y);
    // Both ends inclusive, as in BlendVertLine.
    for (int x = x1; x <= x2; ++x, ++p)
        BlendFunctionTable.BlendByAlphaInPlace(color, *p);
}

void TCustomBitmap32::BlendVertLine(int x, int y1, int y2, TColor32 color)
{
    for (int y = y1; y <= y2; ++y)
        BlendFunctionTable.BlendByAlphaInPlace(color, *PixelPtr(x, y));
}

void TCustomBitmap32::DrawLine(int x1, int y1, int x2, int y2, TColor32 color, bool drawLast)
{
    // The destructor fires Changed as the function returns, after the optional last pixel.
    struct TChangedAtEnd {
        TCustomBitmap32* Self;
        ~TChangedAtEnd() { Self->Changed(); }
    } changedAtEnd{this};

    const int dx = x2 - x1;
    const int dy = y2 - y1;
    if (dx == 0 || dy == 0) {
        // Axis-aligned lines leave out the end, e.g. (3,5) to (3,1) draws y 2..5; a zero-length
        // line draws nothing unless drawLast.
        if (dx == 0 && dy > 0)
            BlendVertLine(x1, y1, y2 - 1, color);
        else if (dx == 0 && dy < 0)
            BlendVertLine(x1, y2 + 1, y1, color);
        else if (x1 < x2)
            BlendHorzLine(x1, y1, x2 - 1, color);
        else
            BlendHorzLine(x2 + 1, y1, x1, color);
    } else {
        // Bresenham along the longer axis; the end point is left out.
        const int ax = dx < 0 ? -dx : dx;
        const int ay = dy < 0 ? -dy : dy;
        const int sx = dx < 0 ? -1 : 1;
        const int sy = dy < 0 ? -1 : 1;
        int x = x1, y = y1;
        if (ax > ay) {
            // Starting at half the major span rounds at midpoints; (0,0) to (4,1) draws (0,0),
            // (1,0), (2,0), (3,1).
            int e = ax >> 1;
            for (int i = 0; i < ax; ++i) {
                BlendPixel(x, y, color);
                x += sx;
                e += ay;
                if (e > ax) {
                    y += sy;
                    e -= ax;
                }
            }
        } else {
            int e = ay >> 1;
            for (int i = 0; i < ay; ++i) {
                BlendPixel(x, y, color);
                y += sy;
                e += ax;
                if (e > ay) {
                    x += sx;
                    e -= ay;
                }
            }
        }
    }
    if (drawLast)
        BlendPixel(x2, y2, color);
}

void TCustomBitmap32::DrawLineClipped(int x1, int y1, int x2, int y2, TColor32 color, bool drawLast)
{
    if (Empty())
        return;
    const int endX = x2, endY = y2;
    // The bounds are inclusive, hence width - 1 and height - 1.
    if (!ClipLine(x1, y1, x2, y2, 0, 0, FWidth - 1, FHeight - 1))
        return;
    // A clipped end point is the last visible pixel rather than the true end, so it is drawn.
    if (x2 != endX || y2 != endY)
        drawLast = true;
    DrawLine(x1, y1, x2, y2, color, drawLast);
}

void TCustomBitmap32::MoveTo(int x, int y)
{
    FPenX = x;
    FPenY = y;
}

void TCustomBitmap32::LineTo(int x, int y)
{
    // Leaving out the end blends each shared vertex once, by the following segment.
    DrawLineClipped(FPenX, FPenY, x, y, PenColor, false);
    FPenX = x;
    FPenY = y;
}

namespace {
int OutCode(int x, int y, int minX, int minY, int maxX, int maxY)
{
    // Bits: 1 left, 2 right, 4 above, 8 below.
    return (x < minX ? 1 : 0) | (x > maxX ? 2 : 0) | (y < minY ? 4 : 0) | (y > maxY ? 8 : 0);
}

int HorzCode(int x, int minX, int maxX)
{
    return (x < minX ? 1 : 0) | (x > maxX ? 2 : 0);
}
}

bool ClipLine(int& x1, int& y1, int& x2, int& y2, int minX, int minY, int maxX, int maxY)
{
    int c1 = OutCode(x1, y1, minX, minY, maxX, maxY);
    int c2 = OutCode(x2, y2, minX, minY, maxX, maxY);
    if ((c1 | c2) == 0)
        return true;
    // Both ends beyond the same edge means nothing is visible.
    if (c1 & c2)
        return false;
    // dx and dy come from the original ends and fix the slope for both moves.
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    // Points above or below go onto the top or bottom edge first.
    auto toRow = [&](int& x, int& y, int code) {
        if (code & 4) {
            // dy is non-zero here: if it were 0, both ends would share the above or below bit and
            // the function would already have returned. For example, (0,-10) to (10,10) with minY
            // 0 moves to (5,0).
            x += MulDivRounded(minY - y, dx, dy);
            y = minY;
        } else if (code & 8) {
            x += MulDivRounded(maxY - y, dx, dy);
            y = maxY;
        }
    };
    toRow(x1, y1, c1);
    toRow(x2, y2, c2);
    c1 = HorzCode(x1, minX, maxX);
    c2 = HorzCode(x2, minX, maxX);
    if ((c1 | c2) == 0)
        return true;
    if (c1 & c2)
        return false;
    auto toColumn = [&](int& x, int& y, int code) {
        if (code & 1) {
            // dx is non-zero by the same argument applied to the left and right bits.
            y += MulDivRounded(minX - x, dy, dx);
            x = minX;
        } else if (code & 2) {
            y += MulDivRounded(maxX - x, dy, dx);
            x = maxX;
        }
    };
    toColumn(x1, y1, c1);
    toColumn(x2, y2, c2);
    // A line passing beside a corner can still land outside after both moves, which yields false.
    return OutCode(x1, y1, minX, minY, maxX, maxY) == 0 && OutCode(x2, y2, minX, minY, maxX, maxY) == 0;
}

void DownsampleTextMask(TCustomBitmap32& mask, const TCustomBitmap32& large, int level, TColor32 color)
{
    // The sum is at most 255 * 256 at level 4, which fits easily; large must be at least block
    // times the mask's size.
    const int block = 1 << level;
    color &= 0x00FFFFFF;
    for (int y = 0; y < mask.Height(); ++y) {
        for (int x = 0; x < mask.Width(); ++x) {
            uint32_t sum = 0;
            for (int dy = 0; dy < block; ++dy) {
                const TColor32* p = large.PixelPtr(x * block, y * block + dy);
                for (int dx = 0; dx < block; ++dx)
                    sum += p[dx] & 0xFF;
            }
            *mask.PixelPtr(x, y) = (sum >> (2 * level)) << 24 | color;
        }
    }
}

// ---- stored form ----

void TCustomBitmap32::ReadData(TStream& stream)
{
    const int32_t width = stream.ReadValue<int32_t>();
    const int32_t height = stream.ReadValue<int32_t>();
    const int64_t pixels = static_cast<int64_t>(width) * height;
    // The stored size is checked against what the stream holds before anything is allocated.
    if (width < 0 || height < 0 || pixels > (stream.Size() - stream.Position()) / 4)
        throw EReadError("Stream read error");
    SetSize(width, height);
    // A zero-size bitmap reads no pixel bytes.
    if (!Empty())
        stream.ReadBuffer(FBits, pixels * 4);
    Changed();
}

void TCustomBitmap32::WriteData(TStream& stream) const
{
    stream.WriteValue<int32_t>(FWidth);
    stream.WriteValue<int32_t>(FHeight);
    if (!Empty())
        stream.WriteBuffer(FBits, static_cast<int64_t>(FWidth) * FHeight * 4);
}

bool TCustomBitmap32::DataIsStored(const TCustomBitmap32* ancestor) const
{
    // With an ancestor, Data is stored only when it differs; without one, only when not empty.
    return ancestor ? !Equals(*ancestor) : !Empty();
}

void TCustomBitmap32::DefineProperties(TFiler& filer)
{
    // An ancestor that is no bitmap of ours cannot hold these pixels.
    const auto* ancestor = dynamic_cast<const TCustomBitmap32*>(filer.Ancestor);
    // A non-null ancestor of another type always stores Data.
    const bool stored = filer.Ancestor && !ancestor ? true : DataIsStored(ancestor);
    filer.DefineBinaryProperty(
        "Data", [this](TStream& stream) { ReadData(stream); }, [this](TStream& stream) { WriteData(stream); }, stored);
}

void TCustomBitmap32::ListStoredProperties(std::vector<TStoredProperty>& list)
{
    // The names are listed in enum value order, so a name's index is its value.
    list.push_back(EnumProperty("DrawMode", {"dmOpaque", "dmBlend", "dmCustom"}, [this] { return FDrawMode; },
                                [this](int64_t v) { SetDrawMode(static_cast<TDrawMode>(v)); }));
    // MasterAlpha is stored only when it differs from its default of 255.
    list.push_back(IntProperty("MasterAlpha", [this] { return FMasterAlpha; },
                               [this](int64_t v) { SetMasterAlpha(static_cast<uint32_t>(v)); },
                               [this] { return FMasterAlpha != 255; }));
    // Written as the 32-bit signed integer its bits make.
    list.push_back(IntProperty("OuterColor", [this] { return static_cast<int32_t>(OuterColor); },
                               [this](int64_t v) { OuterColor = static_cast<TColor32>(v); }));
    list.push_back(EnumProperty("StretchFilter", {"sfNearest", "sfLinear", "sfSpline", "sfLanczos", "sfMitchell"},
                                [this] { return FStretchFilter; },
                                [this](int64_t v) { SetStretchFilter(static_cast<TStretchFilter>(v)); }));
    // Data round-trips through a memory stream with the same WriteData and ReadData as the filer.
    list.push_back(BinaryProperty(
        "Data",
        [this] {
            TMemoryStream stream;
            WriteData(stream);
            return std::string(stream.Bytes().begin(), stream.Bytes().end());
        },
        [this](const std::string& bytes) {
            TMemoryStream stream;
            stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
            // Rewinds so ReadData starts at the width field.
            stream.SetPosition(0);
            ReadData(stream);
        },
        [this] { return DataIsStored(nullptr); }));
}
