// The main window's stream controls: the video window's audio-track, subtitle and chapter
// menus that it fills and answers, and the extras panel's head (the page stepper, the page
// menu, the close box, showing and hiding the panel).
#include "ui/Control_Unit.h"

#include "ui/Video_Unit.h"

#include "graphics/Image32.h"

// Builds the extras panel's head inside Panel7: a page-name label, a horizontal stepper, two
// flat-less buttons and a 12 by 12 close box, then wires the notebook and page menu. It reads
// Notebook1's pages when it fills the page menu, so FormCreate adds the pages before calling it.
void TControlForm::CreateExtrasHead()
{
    // The frame, the notebook and the side panel get one height; ShowExtras grows the window by
    // Notebook1's height, so a mismatch would cut off or pad the panel.
    ExtrasFrame->SetHeight(kExtrasPanelHeight);
    Notebook1->SetHeight(kExtrasPanelHeight);
    Panel7->SetHeight(kExtrasPanelHeight);
    Panel7->SetColor(clBlack);
    Label19 = NewComponent<TLabel>(this);
    Label19->Name = "Label19";
    Label19->FontColor = RGB(255, 255, 255);
    Label19->Color = RGB(0, 0, 0);
    // The longest page name fits the panel's width on one line in the small font.
    Label19->ParentFont = false;
    Label19->Font.SetName("Small Fonts");
    Label19->Font.SetSize(6);
    Label19->SetBounds(2, 58, 81, 14);
    Label19->SetParent(Panel7);
    UpDown1 = NewComponent<TUpDown>(this);
    UpDown1->Name = "UpDown1";
    UpDown1->Horizontal = true;
    UpDown1->Min = 0;
    // The stepper runs over positions 0 to kExtrasStepCount - 1; a position is a step, not a page
    // index, and ExtrasStep maps it to a page.
    UpDown1->Max = kExtrasStepCount - 1;
    UpDown1->SetBounds(2, 78, 32, 16);
    UpDown1->SetParent(Panel7);
    UpDown1->OnClick = [this](TObject* sender, TUDBtnType button) { UpDown1Click(sender, button); };
    // Each entry holds the address of the member to fill, so the loop below creates SpeedButton1
    // and SpeedButton3 and stores them in those fields.
    const struct {
        TSpeedButton** Button;
        const char* Name;
        const char* Caption;
        int Left;
    } buttons[] = {{&SpeedButton1, "SpeedButton1", "EQ", 36}, {&SpeedButton3, "SpeedButton3", "...", 60}};
    for (const auto& b : buttons) {
        *b.Button = NewComponent<TSpeedButton>(this);
        (*b.Button)->Name = b.Name;
        (*b.Button)->SetCaption(b.Caption);
        (*b.Button)->SetBounds(b.Left, 78, 22, 16);
        (*b.Button)->SetColor(clBlack);
        (*b.Button)->Font.SetColor(clWhite);
        (*b.Button)->Flat = false;
        (*b.Button)->SetParent(Panel7);
    }
    SpeedButton1->OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        SpeedButton1MouseUp(sender, button, shift, x, y);
    };
    SpeedButton3->OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        SpeedButton3MouseUp(sender, button, shift, x, y);
    };
    // The 12 by 12 images match the close box's bounds; PaintBox5Paint draws image 1 at rest and
    // image 2 while pressed.
    CloseExtras_Images = NewComponent<TImageList>(this, 12, 12);
    CloseExtras_Images->LoadFromResource("CLOSEEXTRAS_IMAGES");
    PaintBox5 = NewComponent<TPaintBox>(this);
    PaintBox5->Name = "PaintBox5";
    PaintBox5->Hint = "Hide Extras.";
    PaintBox5->ShowHint = true;
    // The close box sits in the panel's top right corner, above Label3 at y 16.
    PaintBox5->SetBounds(71, 2, 12, 12);
    PaintBox5->SetParent(Panel7);
    PaintBox5->OnPaint = [this](TObject* sender, HDC dc) { PaintBox5Paint(sender, dc); };
    PaintBox5->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        PaintBox5MouseDown(sender, button, shift, x, y);
    };
    PaintBox5->OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        PaintBox5MouseUp(sender, button, shift, x, y);
    };
    // Each page change rewrites Label19 with the active page's name.
    Notebook1->OnPageChanged = [this](TObject* sender) { Notebook1PageChanged(sender); };
    Extras_PopupMenu->OnPopup = [this](TObject* sender) { Extras_PopupMenuPopup(sender); };
    // Fills the page menu once at creation; OnPopup rebuilds it on every later opening.
    Extras_PopupMenuPopup(Extras_PopupMenu);
    // pbVisual can be absent here, and then clicking the visual does nothing.
    if (pbVisual)
        pbVisual->OnClick = [this](TObject* sender) { pbVisualClick(sender); };
}

// The extras panel's close box: drawn pressed while the button is down, and the panel hides
// when it is released.
void TControlForm::PaintBox5Paint(TObject*, HDC dc)
{
    // The whole box is cleared to black first, because the images are drawn over what is already
    // there.
    RECT r{0, 0, 12, 12};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Tag is the pressed flag that the mouse handlers set and clear; it picks the pressed image
    // while nonzero.
    CloseExtras_Images->Draw(dc, 0, 0, PaintBox5->Tag != 0 ? 2 : 1);
}

void TControlForm::PaintBox5MouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
    // Invalidate makes the box repaint at once with the pressed image.
    PaintBox5->Tag = 1;
    PaintBox5->Invalidate();
}

void TControlForm::PaintBox5MouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    // The flag is cleared before the panel hides, so the box is drawn unpressed the next time the
    // panel is shown.
    PaintBox5->Tag = 0;
    PaintBox5->Invalidate();
    ShowExtras(false);
}

// ---- the video window's menus ----

void TControlForm::StreamMenuItem(TMenuItem* item, const std::string& name, int index, bool checked)
{
    // Shared by the three menus: Tag holds the stream, chapter or language index that the click
    // handlers read back, and RadioItem with AutoCheck moves the check among the menu's items.
    item->Caption = name;
    item->Tag = index;
    item->RadioItem = true;
    item->AutoCheck = true;
    item->Checked = checked;
}

void TControlForm::AddAudioTrackToMenu(const std::string& name, int index, bool checked)
{
    // Without a video window there is no menu, and the entry is dropped.
    if (!VideoForm)
        return;
    TMenuItem2000* item = VideoForm->AudioTracks1->AddNew(name, [this](TObject* sender) { ChangeStreamClick(sender); });
    StreamMenuItem(item, name, index, checked);
}

void TControlForm::AddChapterToMenu(const std::string& name, int index, bool checked)
{
    if (!VideoForm)
        return;
    TMenuItem2000* item = VideoForm->Chapters1->AddNew(name, [this](TObject* sender) { ChangeChapterClick(sender); });
    StreamMenuItem(item, name, index, checked);
}

void TControlForm::AddSubTitleToMenu(const std::string& name, int index, bool checked)
{
    if (!VideoForm)
        return;
    // Subtitle items are inserted by position rather than appended, since Subtitles1 already holds
    // fixed items.
    TMenuItem2000* menu = VideoForm->Subtitles1;
    auto* item = NewComponent<TMenuItem2000>(menu);
    StreamMenuItem(item, name, index, checked);
    // GroupIndex 2 keeps the languages in one radio group, so checking one clears only the other
    // languages.
    item->GroupIndex = 2;
    item->OnClick = [this](TObject* sender) { ChangeSubtitlesClick(sender); };
    // The first three positions hold fixed items, so language 0 goes to position 3 and language 1
    // to position 4; the clamp keeps the position between 0 and Count.
    menu->Insert(std::clamp(index + 3, 0, menu->Count()), item);
    // The placeholder hides as soon as the first language arrives.
    if (VideoForm->SubtitlesNONEAVALIBLE1->Visible)
        VideoForm->SubtitlesNONEAVALIBLE1->Visible = false;
}

namespace {

// Enables stream `index` of a stream-selecting filter; an index past its streams does nothing.
void SelectStream(IUnknown* filter, int index)
{
    ComPtr<IAMStreamSelect> select;
    if (!filter || index < 0 || FAILED(filter->QueryInterface(IID_PPV_ARGS(&select))))
        return;
    DWORD count = 0;
    // A failing Count also leaves the stream unchanged.
    if (SUCCEEDED(select->Count(&count)) && static_cast<DWORD>(index) < count)
        select->Enable(index, AMSTREAMSELECTENABLE_ENABLE);
}

}  // namespace

// Tag is the audio entry's index; the engine's stream selector is used when it names a filter, and
// otherwise SelectAudioStream switches by entry.
void TControlForm::ChangeStreamClick(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || !Engine)
        return;
    // The item is checked before the range test, so an out-of-range entry still moves the check.
    item->SetChecked(true);
    const int entry = static_cast<int>(item->Tag);
    // Entries are bounded by the engine's current audio names, so an item left from an earlier
    // file does nothing.
    if (entry < 0 || entry >= static_cast<int>(Engine->AudioStreamNames().size()))
        return;
    ComPtr<IUnknown> filter;
    int streamIndex = 0;
    if (Engine->StreamSelector(false, entry, filter, streamIndex))
        SelectStream(filter.Get(), streamIndex);
    else
        Engine->SelectAudioStream(entry);
}

// Chapters have no fallback: when StreamSelector finds no selecting filter, the click only moves
// the check.
void TControlForm::ChangeChapterClick(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || !Engine)
        return;
    item->SetChecked(true);
    const int entry = static_cast<int>(item->Tag);
    ComPtr<IUnknown> filter;
    int streamIndex = 0;
    if (!Engine->StreamSelector(true, entry, filter, streamIndex))
        return;
    SelectStream(filter.Get(), streamIndex);
    const std::vector<std::string> names = Engine->ChapterNames();
    // The chapter's name blinks on the video window's on-screen display only when that window is
    // visible and has an OSD.
    if (VideoForm && VideoForm->OSD && VideoForm->Visible() && entry < static_cast<int>(names.size()))
        VideoForm->OSD->ShowTextBlink(names[static_cast<size_t>(entry)], false);
}

void TControlForm::ChangeSubtitlesClick(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || !Engine)
        return;
    item->SetChecked(true);
    // The language index goes to the engine unchecked; the items carry the indexes NewFileLoaded
    // gave them.
    Engine->SelectSubtitleLanguage(static_cast<int>(item->Tag));
}

void TControlForm::SelectSubtitles(int index)
{
    // Without subtitles in the file the request is ignored.
    if (Engine && Engine->SubtitlesPresent())
        Engine->SelectSubtitleLanguage(index);
}

void TControlForm::pbVisualClick(TObject*)
{
    // Each click moves the display to the engine's next visual.
    if (Engine)
        Engine->NextVisual();
}

// ---- the extras panel ----

void TControlForm::UpDown1Click(TObject*, TUDBtnType button)
{
    // 1.
    if (!VideoForm || !VideoForm->FullScreen())
        ShowExtras(true);
    // 2., 3.
    const TExtrasStep step = ExtrasStep(UpDown1->Position(), button == btPrev, Surround());
    // ExtrasStep works out the new position and page from the current position, the direction
    // (btPrev steps back) and Surround(); both are written back so the stepper and the notebook
    // agree.
    UpDown1->SetPosition(step.Position);
    Notebook1->SetPageIndex(step.Page);
}

void TControlForm::Extras_PopupMenuPopup(TObject*)
{
    // The menu is cleared and rebuilt on each opening, so it follows Surround() and the active
    // page.
    TMenuItem2000* items = Extras_PopupMenu->Items();
    items->Clear();
    // A page counts as shown only while the panel is visible or the video fills the screen;
    // otherwise no item is checked.
    const bool shown = ExtrasFrame->Visible() || (VideoForm && VideoForm->FullScreen());
    for (const TExtrasPopupItem& entry : ExtrasPopupItems(Surround())) {
        const std::string caption = Notebook1->Pages(entry.Page)->Caption();
        TMenuItem2000* item = items->AddNew(caption, [this](TObject* sender) { SetExtraSettingsPage(sender); });
        item->RadioItem = true;
        item->ImageIndex = 0;
        // The entry's Tag is the stepper position that SetExtraSettingsPage starts from.
        item->Tag = entry.Tag;
        // The check compares the page's caption with the active page's name.
        item->Checked = shown && caption == Notebook1->ActivePage();
    }
}

void TControlForm::SetExtraSettingsPage(TObject* sender)
{
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item)
        return;
    // The item's Tag becomes the stepper's position and a forward click is replayed from there, so
    // the panel opens and ExtrasStep chooses the page as for a click.
    UpDown1->SetPosition(static_cast<int>(item->Tag));
    UpDown1Click(UpDown1, btNext);
}

void TControlForm::SpeedButton3MouseUp(TObject*, TMouseButton button, TShiftState, int, int)
{
    // Only a left release opens the menu, and not while it is already open.
    if (button != mbLeft || Extras_PopupMenu->IsShowing())
        return;
    // The menu opens two pixels below the button's bottom edge, converted from the button's client
    // coordinates to the screen.
    POINT below = {0, SpeedButton3->Height() + 2};
    ClientToScreen(SpeedButton3->Handle(), &below);
    // Window is set to this form's handle, so the menu's commands come back to this form.
    Extras_PopupMenu->Window = Handle();
    Extras_PopupMenu->Popup(below.x, below.y);
}

void TControlForm::ShowExtras(bool show)
{
    // The caption strip lies inside the client area here.
    const int face = Panel4->Height() + Panel1->Height();
    // Showing grows the client area by the notebook's height before the frame appears; hiding
    // removes the frame before the area shrinks, so the frame is never shown without room.
    if (show) {
        SetClientHeight(face + Notebook1->Height());
        ExtrasFrame->Show();
    } else {
        ExtrasFrame->Hide();
        SetClientHeight(face);
    }
    // A docked control window changes the video window's layout when its height changes, so the
    // video frame is resized.
    if (!Floating() && VideoForm)
        VideoForm->VideoFrameResize(this);
}

void TControlForm::Notebook1PageChanged(TObject*)
{
    // Label19 shows the active page's name.
    Label19->SetCaption(Notebook1->ActivePage());
}
