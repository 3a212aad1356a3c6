// The main window's bookmark list: rows of the playing movie with their thumbnails, mirrored
// in the video window's bookmark menu, and what the engine reads back for the movie memory.
#include "ui/Control_Unit.h"

#include "ui/BookmarksCore.h"
#include "ui/MainPopupsCore.h"
#include "ui/Video_Unit.h"

#include "framework/Graphics.h"
#include "framework/ListView.h"
#include "graphics/Bitmap32.h"

#include <algorithm>

#include <commctrl.h>

namespace {

// The index of the notebook page that holds the bookmark label and the bookmark list.
constexpr int kPageBookmarks = 6;
// The edge of the square thumbnails, in pixels. The image list is created at this size, and
// AddBookmark fits every picture to it.
constexpr int kThumbSize = 100;

// A device-independent copy of the picture for the image list.
HBITMAP BitmapOf(const TBitmap32& picture)
{
    // Uses 32 bits per pixel and a negative height, so the DIB is top-down and the picture's rows
    // are copied in their own order.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.Width();
    info.bmiHeader.biHeight = -picture.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    // Width times height is computed in size_t, so a large picture cannot overflow an int.
    const size_t count = static_cast<size_t>(picture.Width()) * static_cast<size_t>(picture.Height());
    auto* out = static_cast<uint32_t*>(bits);
    for (size_t i = 0; i < count; ++i)
        out[i] = picture.Bits()[i] | 0xFF000000u;  // thumbnails are opaque
    return bitmap;
}

}  // namespace

void TControlForm::CreateBookmarkPage()
{
    TPage* page = Notebook1->Pages(kPageBookmarks);
    BookmarkFrame = NewComponent<TLabel>(this);
    BookmarkFrame->Name = "BookmarkFrame";
    BookmarkFrame->FontColor = RGB(255, 255, 255);
    BookmarkFrame->Color = RGB(0, 0, 0);
    BookmarkFrame->SetCaption("Empty...");
    BookmarkFrame->SetParent(page);
    BookmarkFrame->SetAlign(alClient);

    // The image list starts empty and grows by 4 images at a time.
    Bkmark_Images = ImageList_Create(kThumbSize, kThumbSize, ILC_COLOR32, 0, 4);
    Bkmark_ListView = NewComponent<TListView>(this);
    Bkmark_ListView->Name = "Bkmark_ListView";
    Bkmark_ListView->Columns = {{"Description", 140}, {"Time", 70}, {"Position", -1}};
    Bkmark_ListView->SetColor(clBlack);
    Bkmark_ListView->FontColor = clWhite;
    Bkmark_ListView->ReadOnly = false;
    Bkmark_ListView->LargeImages = Bkmark_Images;
    Bkmark_ListView->SetViewStyle(vsIcon);
    // The list stays hidden until the first bookmark is added, and the "Empty..." label shows
    // meanwhile.
    Bkmark_ListView->SetVisible(false);
    Bkmark_ListView->SetParent(page);
    Bkmark_ListView->SetAlign(alClient);
    Bkmark_ListView->OnDblClick = [this](TObject* sender) { Bkmark_ListViewDblClick(sender); };
    Bkmark_ListView->OnEdited = [this](TListView* sender, int index, const std::string& text) {
        Bkmark_ListViewEdited(sender, index, text);
    };
    Bkmark_ListView->OnKeyDown = [this](TListView* sender, WORD key) { Bkmark_ListViewKeyDown(sender, key); };
    Bkmark_ListView->OnInsert = [this](TListView* sender, int index) { Bkmark_ListViewInsert(sender, index); };

    Bkmark_PopupMenu = NewComponent<TPopupMenu2000>(this);
    Bkmark_PopupMenu->SetAnimatedSkin(Money1);
    Bkmark_PopupMenu->OnPopup = [this](TObject* sender) { Bkmark_PopupMenuPopup(sender); };
    TMenuItem2000* items = Bkmark_PopupMenu->Items();
    // Edit starts in-place editing of the first selected row; OnEdited then carries the new
    // caption over to the row's menu item.
    Bkmark_Edit1 = items->AddNew("Edit", [this](TObject*) {
        if (const std::vector<int> rows = Bkmark_ListView->SelectedIndexes(); !rows.empty())
            Bkmark_ListView->EditCaption(rows.front());
    });
    Bkmark_Delete1 = items->AddNew("Delete", [this](TObject* sender) { Bkmark_Delete1Click(sender); });
    Bkmark_View1 = items->AddNew("View");
    Bkmark_ViewThumb1 = Bkmark_View1->AddNew("Thumbnails", [this](TObject*) { Bkmark_ListView->SetViewStyle(vsIcon); });
    Bkmark_ViewDetail1 = Bkmark_View1->AddNew("Details", [this](TObject*) { Bkmark_ListView->SetViewStyle(vsReport); });
    // The menu is attached to the form's window before it pops up at the point the list reports.
    Bkmark_ListView->OnContextPopup = [this](TListView*, int x, int y) {
        Bkmark_PopupMenu->Window = Handle();
        Bkmark_PopupMenu->Popup(x, y);
    };
    AddBkmark_Btn->OnClick = [this](TObject* sender) { AddBkmark_BtnClick(sender); };
}

// ---- rows ----

int TControlForm::BookmarkCount()
{
    return Bkmark_ListView->Count();
}

// The frame is fitted into a black 100x100 square with its aspect kept. For example, a 640x480
// frame fills the full width and 75 pixels of the height. A missing or empty frame gives a row
// with no thumbnail.
int TControlForm::MakeBookmark(std::unique_ptr<TBitmap32> frame, int64_t position)
{
    std::unique_ptr<TBitmap32> thumbnail;
    if (frame && !frame->Empty()) {
        thumbnail = std::make_unique<TBitmap32>();
        thumbnail->SetSize(kThumbSize, kThumbSize);
        thumbnail->Clear(0xFF000000);
        const TRect fit = FitRectKeepAspect(TRect(0, 0, kThumbSize, kThumbSize), TRect(0, 0, frame->Width(), frame->Height()));
        thumbnail->DrawStretched(fit, TRect(0, 0, frame->Width(), frame->Height()), frame.get());
    }
    // The row is added with an empty caption and then named from its one-based number, because
    // BookmarkName needs the row it was given.
    const int row = AddBookmark("", thumbnail.get(), position);
    Bkmark_ListView->SetItem(row, BookmarkName(row + 1), {BookmarkTimeText(position), BookmarkPositionHex(position)},
                             Bkmark_ListView->ImageIndex(row));
    return row;
}

// Returns the new row, or a negative value if the list refuses it. A new row's data starts at 0,
// meaning it has no menu item.
int TControlForm::AddBookmark(const std::string& name, const TBitmap32* thumbnail, int64_t position)
{
    int imageIndex = -1;
    if (thumbnail && !thumbnail->Empty()) {
        // The image list keeps one size: a picture of another size is fitted, not cut up.
        auto kept = std::make_unique<TBitmap32>();
        // A picture that is already 100x100 is copied as it is; any other size is stretched into
        // the square with its aspect kept.
        if (thumbnail->Width() == kThumbSize && thumbnail->Height() == kThumbSize) {
            kept->Assign(*thumbnail);
        } else {
            kept->SetSize(kThumbSize, kThumbSize);
            kept->Clear(0xFF000000);
            const TRect source(0, 0, thumbnail->Width(), thumbnail->Height());
            kept->DrawStretched(FitRectKeepAspect(TRect(0, 0, kThumbSize, kThumbSize), source), source, thumbnail);
        }
        if (const HBITMAP bitmap = BitmapOf(*kept)) {
            // The image list keeps its own copy of the bitmap, so the DIB section is freed
            // straight after being added.
            imageIndex = ImageList_Add(Bkmark_Images, bitmap, nullptr);
            DeleteObject(bitmap);
        }
        if (imageIndex >= 0) {
            // FBookmarkImages is indexed by image-list index. Resizing it to that index plus one
            // makes room for the kept picture that GetBookmarkImage hands back later.
            FBookmarkImages.resize(static_cast<size_t>(imageIndex) + 1);
            FBookmarkImages[static_cast<size_t>(imageIndex)] = std::move(kept);
        }
    }
    const int row = Bkmark_ListView->InsertItem(-1, name, {BookmarkTimeText(position), BookmarkPositionHex(position)},
                                                imageIndex);
    if (row >= 0)
        Bkmark_ListView->SetData(row, 0);
    return row;
}

void TControlForm::Bkmark_ListViewInsert(TListView*, int index)
{
    ShowBookmarkList(true);
    Bkmark_ListView->MakeVisible(index);
}

// Leaves bookmark unchanged for a row out of range or when the Position column cannot be read back
// as hex. The position comes from that hex column, not from the time text.
void TControlForm::Getbookmark(int index, TBookmark& bookmark)
{
    if (index < 0 || index >= BookmarkCount())
        return;
    const std::optional<int64_t> position = BookmarkPositionFromHex(Bkmark_ListView->SubItem(index, 1));
    if (!position)
        return;
    bookmark.Name = Bkmark_ListView->Caption(index);
    bookmark.TimeText = Bkmark_ListView->SubItem(index, 0);
    bookmark.Position = *position;
}

// Returns -1 for any row outside the list.
int TControlForm::BookmarkImageIndex(int row)
{
    return row >= 0 && row < BookmarkCount() ? Bkmark_ListView->ImageIndex(row) : -1;
}

bool TControlForm::GetBookmarkImage(int imageIndex, TBitmap32& into)
{
    if (imageIndex < 0 || static_cast<size_t>(imageIndex) >= FBookmarkImages.size() ||
        !FBookmarkImages[static_cast<size_t>(imageIndex)])
        return false;
    into.Assign(*FBookmarkImages[static_cast<size_t>(imageIndex)]);
    return true;
}

// The rows, the image list and the kept pictures are emptied together, so image indexes start
// again from 0.
void TControlForm::ClearBookmarks()
{
    Bkmark_ListView->Clear();
    ImageList_RemoveAll(Bkmark_Images);
    FBookmarkImages.clear();
}

// The list and the "Empty..." frame share the page: one shows at a time.
void TControlForm::ShowBookmarkList(bool show)
{
    BookmarkFrame->SetVisible(!show);
    Bkmark_ListView->SetVisible(show);
    if (show && Bkmark_ListView->ViewStyle() == vsIcon)
        Bkmark_ListView->SetViewStyle(vsIcon);  // lined up for the size it shows at
}

// Stores the menu item pointer as the row's data; Bkmark_ListViewEdited reads it back to rename
// that item.
void TControlForm::SetBookmarkMenu(int index, TMenuItem* item)
{
    if (item && index >= 0 && index < BookmarkCount())
        Bkmark_ListView->SetData(index, reinterpret_cast<intptr_t>(item));
}

// Sets every row's data to 0, so later edits to those rows touch no menu item.
void TControlForm::ForgetBookmarkMenus()
{
    for (int row = 0; row < BookmarkCount(); ++row)
        Bkmark_ListView->SetData(row, 0);
}

// Shows the bookmark's name on the video window's OSD when that window is visible, then moves the
// engine to the stored position.
void TControlForm::GotoBookmark(int index)
{
    if (index < 0 || index >= BookmarkCount())
        return;
    TBookmark mark;
    Getbookmark(index, mark);
    if (VideoForm && VideoForm->OSD && VideoForm->Visible())
        VideoForm->OSD->ShowTextTimed(mark.Name, 3);
    if (Engine)
        Engine->SetPosition(mark.Position);
}

// ---- the button, the menu and the list ----

void TControlForm::AddBkmark_BtnClick(TObject*)
{
    if (!Engine)
        return;
    // 1.
    const int64_t position = Engine->GetPosition();
    // Grabbing a frame is optional: with no video window or no grabbed frame, the bookmark has no
    // thumbnail.
    std::unique_ptr<TBitmap32> frame;
    if (VideoForm)
        if (const std::unique_ptr<TBitmap> grabbed = VideoForm->GrabVideoFrame()) {
            frame = std::make_unique<TBitmap32>();
            frame->SetSize(grabbed->Width(), grabbed->Height());
            // Copies width times height pixel values from the grabbed picture into the new 32-bit
            // bitmap.
            std::copy_n(grabbed->Pixels(), static_cast<size_t>(grabbed->Width()) * static_cast<size_t>(grabbed->Height()),
                        frame->Bits());
        }
    // 2.
    const int row = MakeBookmark(std::move(frame), position);
    if (row < 0)
        return;
    if (VideoForm) {
        TBookmark mark;
        Getbookmark(row, mark);
        // The video window's menu item is given the row as its Tag, and BookmarkClick turns that
        // Tag back into a row.
        TMenuItem2000* item = VideoForm->Bookmarks1->AddNew(
            BookmarkMenuCaption(mark.Name, mark.TimeText, !Settings.ShowTimeStampWithBookmarks),
            [this](TObject* sender) { BookmarkClick(sender); });
        item->Tag = row;
        SetBookmarkMenu(row, item);
    }
    ShowBookmarkList(true);
}

void TControlForm::BookmarkClick(TObject* sender)
{
    if (auto* item = dynamic_cast<TMenuItem*>(sender))
        GotoBookmark(static_cast<int>(item->Tag));
}

void TControlForm::Bkmark_ListViewDblClick(TObject*)
{
    const std::vector<int> rows = Bkmark_ListView->SelectedIndexes();
    if (rows.empty())
        return;
    GotoBookmark(rows.front());
    // A double-click seeks to the bookmark, and then starts the graph if it is not already
    // running.
    if (Engine && Engine->GetFilterState() != kStateRunning)
        Engine->SetFilterState(kStateRunning);
}

void TControlForm::Bkmark_ListViewEdited(TListView*, int index, const std::string& text)
{
    // Data of 0 means the row has no menu item, so nothing is renamed.
    auto* item = reinterpret_cast<TMenuItem*>(Bkmark_ListView->Data(index));
    if (!item)
        return;
    // The time text is added to the caption or left out according to ShowTimeStampWithBookmarks.
    item->Caption = BookmarkMenuCaption(text, Bkmark_ListView->SubItem(index, 0), !Settings.ShowTimeStampWithBookmarks);
}

void TControlForm::Bkmark_ListViewKeyDown(TListView*, WORD key)
{
    // The Delete key works the same way as the menu's Delete.
    if (key == VK_DELETE)
        Bkmark_Delete1Click(Bkmark_Delete1);
}

void TControlForm::Bkmark_PopupMenuPopup(TObject*)
{
    // Edit and Delete are enabled only while a row is selected. The two view items are checked to
    // match the list's current style.
    const bool selected = Bkmark_ListView->SelCount() > 0;
    Bkmark_Edit1->Enabled = selected;
    Bkmark_Delete1->Enabled = selected;
    Bkmark_ViewThumb1->Checked = Bkmark_ListView->ViewStyle() == vsIcon;
    Bkmark_ViewDetail1->Checked = Bkmark_ListView->ViewStyle() == vsReport;
}

void TControlForm::Bkmark_Delete1Click(TObject*)
{
    // The row's menu item and thumbnail stay.
    const std::vector<int> rows = Bkmark_ListView->SelectedIndexes();
    // Rows are deleted from the back. With the indexes in rising order, removing later rows first
    // keeps the earlier indexes pointing at the same rows.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        Bkmark_ListView->DeleteItem(*row);
    // Any selection left after the deletions is cleared.
    for (const int row : Bkmark_ListView->SelectedIndexes())
        Bkmark_ListView->SetSelected(row, false);
    // When no rows are left, the "Empty..." label shows again in place of the list.
    if (Bkmark_ListView->Count() == 0)
        ShowBookmarkList(false);
}
