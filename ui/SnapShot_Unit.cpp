/*
 * Keeps a list of captured video frames. Each added frame is stored with its file name, position
 * and size, shrunk into a 100-pixel thumbnail for an icon list view, and drawn scaled to fit
 * beside the list while selected. A popup menu on the list saves the selected frame as BMP or JPEG
 * through a replaceable save function, or deletes it. List item indexes and FList indexes stay in
 * step because adds append to both and deletes remove the same index from both.
 */
#include "ui/SnapShot_Unit.h"

#include "ui/SnapShot_UnitCore.h"

#include "framework/ExtCtrls.h"
#include "framework/FileDialogs.h"
#include "framework/Graphics.h"
#include "framework/Jpeg.h"
#include "framework/ListView.h"
#include "framework/Splitter.h"
#include "framework/SysUtils.h"
#include "graphics/Bitmap32Core.h"
#include "graphics/Transforms.h"
#include "menus/PopupMenu2000.h"
#include "menus/WindowSkin.h"

#include <windowsx.h>

namespace {

// The edge of the square thumbnails, used both for the image list and for MakeSnapshotThumbnail.
constexpr int ThumbnailSize = 100;

// The frame's own pixels seen as a bitmap of the library, for its transfers, read only: a copy
// of a large frame into fresh memory costs more under Wine than scaling it.
class TFrameView : public TCustomBitmap32 {
public:
    // SetSize makes the base class call AllocatePixels, which returns the frame's own buffer
    // instead of new memory. ReleasePixels does nothing, so the frame keeps ownership and must
    // outlive the view.
    explicit TFrameView(const TBitmap& frame) : FFrame(frame) { SetSize(frame.Width(), frame.Height()); }

protected:
    // The const is removed only to match the signature. The view is used only as a transfer
    // source.
    TColor32* AllocatePixels(int, int) override { return const_cast<TColor32*>(FFrame.Pixels()); }
    void ReleasePixels() override {}

private:
    const TBitmap& FFrame;
};

}  // namespace

// into becomes a size-by-size opaque black square, and the frame is drawn into the rectangle
// FitRectCentered gives for it inside that square.
void MakeSnapshotThumbnail(const TBitmap& frame, int size, TCustomBitmap32& into)
{
    into.SetSize(size, size);
    into.Clear(0xFF000000);
    const std::optional<TRect> fit = FitRectCentered(TRect(0, 0, size, size), TRect(0, 0, frame.Width(), frame.Height()));
    // With no fit or an empty frame, the black square is kept, so the image list still gets a
    // thumbnail.
    if (!fit || frame.Empty())
        return;
    const TFrameView source(frame);
    // Only the fit rectangle of into is written, with linear filtering, so the black borders stay.
    StretchTransfer(&into, *fit, into.BoundsRect(), &source, source.BoundsRect(), sfLinear, dmOpaque, {});
}

TSnapShotForm::TSnapShotForm(TComponent* owner) : TForm(owner)
{
    // FormCreate
    Name = "SnapShotForm";
    SetCaption("Snapshot's");
    SetBounds(0, 0, 560, 360);
    Position = poScreenCenter;

    // The image list holds 32-bit images, starts empty and grows by 4. The destructor frees it.
    ImageList1 = ImageList_Create(ThumbnailSize, ThumbnailSize, ILC_COLOR32, 0, 4);
    ListView1 = NewComponent<TListView>(this);
    ListView1->Name = "ListView1";
    ListView1->SetViewStyle(vsIcon);
    ListView1->LargeImages = ImageList1;
    ListView1->MultiSelect = false;
    ListView1->SetColor(clBlack);
    ListView1->FontColor = clWhite;
    ListView1->SetBounds(0, 0, 150, 100);
    ListView1->SetAlign(alLeft);
    ListView1->SetParent(this);
    // The tip comes from the item at the hovered index; an index outside FList gives an empty tip.
    ListView1->OnInfoTip = [this](TListView*, int index) {
        if (index < 0 || index >= FList.Count())
            return std::string();
        const TSnapShotItem& item = FList[index];
        return SnapshotInfoTip(item.FileName, item.Position, item.Width, item.Height);
    };
    // Any selection change repaints the preview pane.
    ListView1->OnSelectItem = [this](TListView*, int, bool) { PaintBox1->Invalidate(); };

    Splitter1 = NewComponent<TSplitter>(this);
    Splitter1->Name = "Splitter1";
    Splitter1->SetBounds(150, 0, 3, 100);
    Splitter1->SetParent(this);

    Panel1 = NewComponent<TPanel>(this);
    Panel1->Name = "Panel1";
    Panel1->SetAlign(alClient);
    Panel1->SetParent(this);
    PaintBox1 = NewComponent<TPaintBox>(this);
    PaintBox1->Name = "PaintBox1";
    PaintBox1->SetAlign(alClient);
    PaintBox1->SetParent(Panel1);
    PaintBox1->OnPaint = [this](TObject* sender, HDC dc) { PaintBox1Paint(sender, dc); };

    Money1 = NewWindowSkin(this, "Money1", anVertSlide, 18);
    PopupMenu20002 = NewComponent<TPopupMenu2000>(this);
    PopupMenu20002->SetAnimatedSkin(Money1);
    PopupMenu20002->OnPopup = [this](TObject* sender) { PopupMenu20002Popup(sender); };
    SaveAs1 = PopupMenu20002->Items()->AddNew("Save As", [this](TObject* sender) { SaveAs1Click(sender); });
    Delete1 = PopupMenu20002->Items()->AddNew("Delete", [this](TObject* sender) { Delete1Click(sender); });

    // An open dialog is used for saving. Its filter offers exactly the JPEG and BMP cases that
    // SaveSnapshot handles, with bmp as the default extension.
    SaveDialog1 = NewComponent<TOpenDialog>(this);
    SaveDialog1->DefaultExt = "bmp";
    SaveDialog1->Filter = "All Supportet Files|*.jpg;*.jpeg;*.bmp|Windows Bitmap files|*.bmp|JPEG Image files|*.jpg;*.jpeg";
    SaveDialog1->Options = {ofHideReadOnly, ofPathMustExist, ofEnableSizing};
    SaveDialog1->Title = "Save Snapshot as...";
    // ExecuteSave and ShowError are replaceable members; these are the defaults, using the real
    // dialog and a message box.
    ExecuteSave = [this](std::string& fileName) { return ExecuteSaveDialog(*SaveDialog1, Handle(), fileName); };
    ShowError = [this](const std::string& text) { MessageBoxA(Handle(), text.c_str(), "Snapshot's", MB_OK | MB_ICONERROR); };
}

TSnapShotForm::~TSnapShotForm()
{
    // Components, including the list view, go first because the list view holds the image list
    // handle.
    DestroyComponents();  // the list view lets go of the image list first
    if (ImageList1)
        ImageList_Destroy(ImageList1);
}

void TSnapShotForm::AddSnapshot(std::unique_ptr<TBitmap> bitmap, const std::string& fileName, int64_t position)
{
    // A null bitmap adds nothing.
    if (!bitmap)
        return;
    auto item = std::make_unique<TSnapShotItem>();
    item->Width = bitmap->Width();
    item->Height = bitmap->Height();
    item->Position = position;
    item->FileName = fileName;
    TCustomBitmap32 thumbnail;
    // The thumbnail is made before the bitmap moves into the item, because the pointer is empty
    // after the move.
    MakeSnapshotThumbnail(*bitmap, ThumbnailSize, thumbnail);
    item->Bitmap = std::move(bitmap);
    FList.Add(std::move(item));

    TBitmap image;
    // The thumbnail pixels go into a TBitmap so ImageList_Add has a bitmap handle. No mask is
    // given.
    image.SetPixels(thumbnail.Width(), thumbnail.Height(), thumbnail.Bits());
    const int imageIndex = ImageList_Add(ImageList1, image.Handle(), nullptr);
    // The caption number is the count after the add, so the first frame is "Snapshot 1".
    ListView1->InsertItem(-1, Format("%s %d", "Snapshot", FList.Count()), {}, imageIndex);
}

// MultiSelect is off, so there is at most one selected index; the result is -1 when none is
// selected.
int TSnapShotForm::SelectedIndex()
{
    const std::vector<int> selected = ListView1->SelectedIndexes();
    return selected.empty() ? -1 : selected.front();
}

// There is no bounds check here; callers pass a non-negative selected index. The file name's
// extension picks JPEG; everything else goes through SaveToFile, and any exception reaches the
// caller.
void TSnapShotForm::SaveSnapshot(int index, const std::string& fileName) const
{
    const TSnapShotItem& item = FList[index];
    if (SnapshotFileFormat(fileName) == TSnapshotFileFormat::Jpeg) {
        SaveJpegPixelsToFile(fileName, item.Bitmap->Width(), item.Bitmap->Height(), item.Bitmap->Pixels());
    } else {
        item.Bitmap->SaveToFile(fileName);
    }
}

void TSnapShotForm::DeleteSnapshot(int index)
{
    // Out-of-range indexes are ignored, including -1 when nothing is selected.
    if (index < 0 || index >= FList.Count())
        return;
    FList.Delete(index);
    ListView1->DeleteItem(index);
    // The selection is cleared, so the preview repaints to plain black.
    ListView1->SetSelected(-1, false);
    PaintBox1->Invalidate();
}

void TSnapShotForm::PopupMenu20002Popup(TObject*)
{
    // Save As and Delete are enabled only while an item is selected.
    const bool selected = SelectedIndex() >= 0;
    SaveAs1->Enabled = selected;
    Delete1->Enabled = selected;
}

void TSnapShotForm::SaveAs1Click(TObject*)
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    // The suggested name is the item's caption, such as "Snapshot 2". ExecuteSave edits it in
    // place and returns false on cancel.
    std::string fileName = ListView1->Caption(index);
    if (!ExecuteSave || !ExecuteSave(fileName))
        return;
    // Only Exception is caught; its message is shown if ShowError is set.
    try {
        SaveSnapshot(index, fileName);
    } catch (const Exception& e) {
        // Says which file failed and why.
        if (ShowError)
            ShowError(e.what());
    }
}

void TSnapShotForm::Delete1Click(TObject*) { DeleteSnapshot(SelectedIndex()); }

void TSnapShotForm::PaintBox1Paint(TObject*, HDC dc)
{
    const TRect box = PaintBox1->ClientRect();
    RECT r = box;
    // Black is filled first, so no selection or no fit leaves a black pane.
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const int index = SelectedIndex();
    if (index < 0 || index >= FList.Count())
        return;
    const TBitmap& frame = *FList[index].Bitmap;
    const std::optional<TRect> fit = FitRectCentered(box, TRect(0, 0, frame.Width(), frame.Height()));
    if (!fit)
        return;
    TMemoryDC source(CreateCompatibleDC(dc));
    TSelectObject select(source.Get(), frame.Handle());
    // HALFTONE gives smoother downscaling. Win32 requires the brush origin to be reset after this
    // mode is chosen.
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, fit->left, fit->top, fit->Width(), fit->Height(), source.Get(), 0, 0, frame.Width(), frame.Height(), SRCCOPY);
}

void TSnapShotForm::WndProc(TMessage& message)
{
    // A right click on the list asks for the popup (the list passes it up).
    if (message.Msg == WM_CONTEXTMENU && reinterpret_cast<HWND>(message.WParam) == ListView1->HandleOrNull()) {
        int x = GET_X_LPARAM(message.LParam), y = GET_Y_LPARAM(message.LParam);
        // A position of (-1, -1) means the menu was opened from the keyboard, so the popup goes to
        // the list's top-left corner.
        if (x == -1 && y == -1) {
            POINT p{0, 0};
            ClientToScreen(ListView1->Handle(), &p);
            x = p.x;
            y = p.y;
        }
        PopupMenu20002->Window = Handle();
        PopupMenu20002->Popup(x, y);
        message.Result = 0;
        return;
    }
    TForm::WndProc(message);
}
