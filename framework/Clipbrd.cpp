/*
 * Moves pictures between the program's bitmaps and the system clipboard. Assign flattens a bitmap,
 * picture or graphic into one bitmap, and SetBitmap stores it as a 32-bit bottom-up DIB. AssignTo
 * reads the clipboard's CF_BITMAP back into a bitmap and makes every pixel opaque. Each access
 * opens the clipboard only for its own scope through TOpenClipboard. The owner of each opening is
 * a hidden message-only window, made on first use, and Clipboard() hands out the single shared
 * instance.
 */
#include "Clipbrd.h"

#include "SysUtils.h"

#include <cstdlib>
#include <cstring>

namespace {

// The clipboard is open while the object lives; "Cannot open clipboard" when another program
// holds it.
class TOpenClipboard {
public:
    explicit TOpenClipboard(HWND owner)
    {
        if (!OpenClipboard(owner))
            throw Exception("Cannot open clipboard");
    }
    // Closing in the destructor releases the clipboard even when an exception leaves the scope
    // between opening and closing.
    ~TOpenClipboard() { CloseClipboard(); }
    // Copying is deleted so that one opening is closed exactly once.
    TOpenClipboard(const TOpenClipboard&) = delete;
    TOpenClipboard& operator=(const TOpenClipboard&) = delete;
};

// A graphic of any kind as a bitmap of its size.
void DrawIntoBitmap(const TGraphic& graphic, TBitmap& bitmap)
{
    // A graphic with zero width or height leaves an empty bitmap, and the function returns before
    // any DC is made.
    bitmap.SetSize(graphic.Width(), graphic.Height());
    if (bitmap.Empty())
        return;
    TMemoryDC dc(CreateCompatibleDC(nullptr));
    // The bitmap is selected into a memory DC for this scope, so the canvas below draws into its
    // pixels.
    TSelectObject select(dc.Get(), bitmap.Handle());
    TCanvas canvas(dc.Get());
    canvas.StretchDraw(TRect(0, 0, bitmap.Width(), bitmap.Height()), graphic);
    // Pending GDI drawing must finish before the pixels are read through Pixels() or ScanLine().
    GdiFlush();
}

}  // namespace

TClipboard& Clipboard()
{
    // A function-local static is built on the first call and shared by every caller after it.
    static TClipboard clipboard;
    return clipboard;
}

HWND TClipboard::Owner() const
{
    // The HWND_MESSAGE parent makes a message-only window that is never shown; FOwner is mutable
    // so const readers can create it too.
    if (!FOwner)
        FOwner.Reset(CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
    return FOwner.Get();
}

void TClipboard::Clear()
{
    TOpenClipboard open(Owner());
    EmptyClipboard();
}

void TClipboard::Assign(const TPersistent& source)
{
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
        SetBitmap(*bitmap);
    } else if (const auto* picture = dynamic_cast<const TPicture*>(&source)) {
        // A picture with no graphic gives an empty bitmap, which SetBitmap turns into an emptied
        // clipboard.
        TBitmap drawn;
        if (picture->Graphic())
            DrawIntoBitmap(*picture->Graphic(), drawn);
        SetBitmap(drawn);
    } else if (const auto* graphic = dynamic_cast<const TGraphic*>(&source)) {
        TBitmap drawn;
        DrawIntoBitmap(*graphic, drawn);
        SetBitmap(drawn);
    } else {
        TPersistent::Assign(source);
    }
}

void TClipboard::AssignTo(TPersistent& dest) const
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(&dest)) {
        GetBitmap(*bitmap);
    } else if (auto* picture = dynamic_cast<TPicture*>(&dest)) {
        // The new bitmap's ownership moves into the picture; when the clipboard holds no bitmap,
        // the picture receives an empty one.
        auto bitmap = std::make_unique<TBitmap>();
        GetBitmap(*bitmap);
        picture->SetGraphic(std::move(bitmap));
    } else {
        TPersistent::AssignTo(dest);
    }
}

// As a bottom-up 32-bit DIB, the form every program reads.
void TClipboard::SetBitmap(const TBitmap& bitmap)
{
    TOpenClipboard open(Owner());
    // Emptying comes before the empty check, so assigning an empty bitmap clears the clipboard; it
    // also makes the owner window the clipboard's owner.
    EmptyClipboard();
    if (bitmap.Empty())
        return;
    const size_t width = static_cast<size_t>(bitmap.Width()), height = static_cast<size_t>(bitmap.Height());
    // 32-bit rows are already DWORD-aligned, so they need no padding. For example, a 3×2 bitmap
    // has 12-byte rows and a block of 40 + 24 bytes.
    const size_t row = width * 4;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + row * height);
    if (!memory)
        throw Exception("Out of system resources");
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(memory));
    *header = BITMAPINFOHEADER{};
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = bitmap.Width();
    // A positive height marks the DIB as bottom-up, so its rows are stored last row first.
    header->biHeight = bitmap.Height();
    header->biPlanes = 1;
    header->biBitCount = 32;
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(row * height);
    auto* bits = reinterpret_cast<uint8_t*>(header + 1);
    for (size_t y = 0; y < height; ++y)
        std::memcpy(bits + (height - 1 - y) * row, bitmap.Pixels() + y * width, row);
    GlobalUnlock(memory);
    // On success the system owns the memory; on failure it is still ours and must be freed.
    if (!SetClipboardData(CF_DIB, memory)) {
        GlobalFree(memory);
        throw Exception("Cannot set clipboard data");
    }
}

void TClipboard::GetBitmap(TBitmap& bitmap) const
{
    TOpenClipboard open(Owner());
    // The system also supplies CF_BITMAP for data that was set as CF_DIB.
    const auto handle = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    BITMAP info{};
    // No bitmap, or a handle that cannot be read, gives an empty bitmap instead of an error.
    if (!handle || !GetObject(handle, sizeof info, &info)) {
        bitmap.SetSize(0, 0);
        return;
    }
    // abs guards against a negative bitmap height.
    bitmap.SetSize(info.bmWidth, std::abs(info.bmHeight));
    if (bitmap.Empty())
        return;
    TMemoryDC source(CreateCompatibleDC(nullptr)), target(CreateCompatibleDC(nullptr));
    TSelectObject selectSource(source.Get(), handle);
    TSelectObject selectTarget(target.Get(), bitmap.Handle());
    // The clipboard's bitmap and ours each sit in their own memory DC, and BitBlt copies the
    // pixels across.
    BitBlt(target.Get(), 0, 0, bitmap.Width(), bitmap.Height(), source.Get(), 0, 0, SRCCOPY);
    GdiFlush();
    // The clipboard's bitmaps carry no alpha.
    for (int y = 0; y < bitmap.Height(); ++y) {
        // Each 32-bit pixel gets the top byte set, so a pixel read as 0x00336699 becomes
        // 0xFF336699.
        uint32_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            p[x] |= 0xFF000000;
    }
}
