/*
 * TDisplayPanel builds the display's paint boxes and hidden sprite images on the form's Panel1,
 * and hooks their paint, click and mouse events and the title timer to its own methods. Changes
 * store state, here or on the form, and invalidate a box; that box's handler then redraws its
 * whole buffer between BeginUpdate and EndUpdate from FColors and the form's fields. The title
 * timer advances the title scroller and the scrolling status, repainting only what changed. Its
 * handler captures the panel, so the destructor unhooks it.
 */
#include "ui/DisplayPanel.h"

#include "ui/Control_Unit.h"
#include "ui/Video_Unit.h"

#include "graphics/Image32.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {
TPaintBox32* NewBox(TControlForm& form, const char* name, const TRect& r)
{
    // The box is owned by the form and placed on Panel1 at its layout rectangle.
    auto* box = NewComponent<TPaintBox32>(&form);
    box->Name = name;
    box->SetBounds(r.left, r.top, r.Width(), r.Height());
    box->SetParent(form.Panel1);
    return box;
}

TImage32* NewSprite(TControlForm& form, const char* name, uint32_t masterAlpha)
{
    auto* image = NewComponent<TImage32>(&form);
    image->Name = name;
    image->SetVisible(false);
    // The resource is the name upper-cased: "Image321" loads "IMAGE321". A failed load is ignored
    // and leaves the bitmap as it was.
    std::string resource = name;
    for (char& c : resource)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    LoadBitmapResource(resource, *image->Bitmap());
    image->Bitmap()->SetDrawMode(dmBlend);
    image->Bitmap()->SetMasterAlpha(masterAlpha);
    return image;
}

// The title's and the status pane's font.
void SetSmallFont(TBitmap32& bitmap)
{
    bitmap.Font().SetName("Small Fonts");
    bitmap.Font().SetSize(7);
}

// Draws a sprite cell with the given master alpha, keeping the sprite's own.
void DrawCell(TBitmap32& target, TBitmap32& sprite, const TRect& source, const TRect& cell, uint32_t alpha)
{
    // An empty sprite draws nothing.
    if (sprite.Empty())
        return;
    // The master alpha is swapped in only for this draw and then restored, so the sprite keeps its
    // stored value: the caption draws Image323 at 150.
    const uint32_t kept = sprite.MasterAlpha();
    sprite.SetMasterAlpha(alpha);
    sprite.DrawToStretched(&target, cell, source);
    sprite.SetMasterAlpha(kept);
}
}

bool LoadBitmapResource(const std::string& name, TBitmap32& bitmap)
{
    const HMODULE module = GetModuleHandleA(nullptr);
    // The resource bytes are copied into a memory stream and rewound, so the bitmap reader starts
    // at the first byte.
    const HRSRC info = FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(10));  // RT_RCDATA
    if (!info)
        return false;
    const HGLOBAL data = LoadResource(module, info);
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes)
        return false;
    TMemoryStream stream;
    stream.WriteBuffer(bytes, SizeofResource(module, info));
    stream.SetPosition(0);
    try {
        // Reading into a temporary and assigning it only on success leaves the target untouched
        // when the data cannot be read; such a failure returns false.
        TBitmap32 loaded;
        loaded.ReadData(stream);
        bitmap.Assign(loaded);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

TDisplayPanel::TDisplayPanel(TControlForm& form)
    : FForm(form), FTitleBitmap(std::make_unique<TBitmap32>()),
      FScroller(kDisplayLayout.Title.Width(), [this](const std::wstring& text) { return FTitleBitmap->TextWidth(text); })
{
    const TDisplayLayout& l = kDisplayLayout;
    form.PaintBox322 = NewBox(form, "PaintBox322", l.Caption);
    form.PaintBox321 = NewBox(form, "PaintBox321", l.Time);
    form.PaintBox325 = NewBox(form, "PaintBox325", l.State);
    form.PaintBox323 = NewBox(form, "PaintBox323", l.Audio);
    form.PaintBox324 = NewBox(form, "PaintBox324", l.Subtitles);
    form.PaintBox326 = NewBox(form, "PaintBox326", l.Status);
    form.pbVisual = NewBox(form, "pbVisual", l.Visual);
    form.ScrLabel_PaintBox = NewBox(form, "ScrLabel_PaintBox", l.Title);
    form.PaintBox327 = NewBox(form, "PaintBox327", l.Progress);
    // The time-digit and indicator sprites blend at 200 and the caption background at 150.
    form.Image321 = NewSprite(form, "Image321", 200);
    form.Image322 = NewSprite(form, "Image322", 200);
    form.Image323 = NewSprite(form, "Image323", 150);

    // The title is drawn, and measured, in its own bitmap's font.
    FTitleBitmap->SetSize(l.Title.Width(), l.Title.Height());
    SetSmallFont(*FTitleBitmap);

    // Binds a box's buffer paint to one of this panel's member handlers.
    const auto paint = [](TPaintBox32* box, void (TDisplayPanel::*handler)(), TDisplayPanel* self) {
        box->OnPaintBuffer = [self, handler](TObject*) { (self->*handler)(); };
    };
    paint(form.PaintBox321, &TDisplayPanel::PaintBox321PaintBuffer, this);
    paint(form.PaintBox322, &TDisplayPanel::PaintBox322PaintBuffer, this);
    paint(form.PaintBox323, &TDisplayPanel::PaintBox323PaintBuffer, this);
    paint(form.PaintBox324, &TDisplayPanel::PaintBox324PaintBuffer, this);
    paint(form.PaintBox325, &TDisplayPanel::PaintBox325PaintBuffer, this);
    paint(form.PaintBox326, &TDisplayPanel::PaintBox326PaintBuffer, this);
    paint(form.PaintBox327, &TDisplayPanel::PaintBox327PaintBuffer, this);
    paint(form.ScrLabel_PaintBox, &TDisplayPanel::ScrLabel_PaintBoxPaintBuffer, this);
    paint(form.pbVisual, &TDisplayPanel::pbVisualPaintBuffer, this);
    form.PaintBox321->OnClick = [this](TObject*) { PaintBox321Click(); };
    form.PaintBox323->OnClick = [this](TObject*) { PaintBox323Click(); };
    form.PaintBox324->OnClick = [this](TObject*) { PaintBox324Click(); };
    // The borderless window is dragged by its display as by its face (the progress bar seeks).
    for (TPaintBox32* box : {form.PaintBox321, form.PaintBox322, form.PaintBox323, form.PaintBox324, form.PaintBox325,
                             form.PaintBox326, form.pbVisual, form.ScrLabel_PaintBox})
        box->OnMouseMove = [&form](TObject* sender, TShiftState shift, int x, int y) { form.FormMouseMove(sender, shift, x, y); };
    // The progress bar keeps its own mouse handling: it shows a time hint on move and seeks on a
    // left-button release.
    form.PaintBox327->OnMouseMove = [this](TObject*, TShiftState, int x, int y) { PaintBox327MouseMove(x, y); };
    form.PaintBox327->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int x, int) {
        if (button == mbLeft)
            PaintBox327MouseUp(x);
    };
    form.PaintBox327->OnMouseLeave = [this](TObject*) {
        // Forgetting the last point means the first move after re-entering is never taken for a
        // repeat of the same point.
        FHintPoint = TPoint(-1, -1);
        if (Application)
            Application->CancelHint();
    };
    form.TitleTimer->OnTimer = [this](TObject*) { TitleTimerTimer(); };
}

TDisplayPanel::~TDisplayPanel()
{
    // The timer handler captures this panel, so it is cleared before the panel goes.
    FForm.TitleTimer->OnTimer = nullptr;
}

// ---- time read-out ----

void TDisplayPanel::UpdateTimeDisplay(const std::string& hours, const std::string& minutes, const std::string& seconds)
{
    FHours = hours;
    FMinutes = minutes;
    FSeconds = seconds;
    // 1.-5. The box draws the cells when it paints: the whole read-out in one change.
    FForm.Image321->Bitmap()->SetMasterAlpha(200);
    FForm.PaintBox321->Invalidate();
}

void TDisplayPanel::PaintBox321PaintBuffer()
{
    TBitmap32& buffer = *FForm.PaintBox321->Buffer();
    buffer.BeginUpdate();
    buffer.Clear(OpaqueColor32(FColors.Back));
    TBitmap32& sprite = *FForm.Image321->Bitmap();
    // The remaining flag comes from the same rule as the poll, so the cells match the texts just
    // stored.
    for (const TSpriteCell& cell :
         TimeDisplayCells(FHours, FMinutes, FSeconds, RemainingTimeShown(FForm.Settings.TimeMode, FForm.PlayDuration)))
        DrawCell(buffer, sprite, cell.Source, cell.Target, sprite.MasterAlpha());
    buffer.EndUpdate();
}

void TDisplayPanel::PaintBox321Click()
{
    // Any non-zero mode switches to 0 and 0 switches to 1.
    FForm.Settings.TimeMode = FForm.Settings.TimeMode != 0 ? 0 : 1;
    // The read-out follows at once rather than at the next poll.
    const TTimeTexts texts =
        PollTimeTexts(FForm.PlayPosition, FForm.PlayDuration, RemainingTimeShown(FForm.Settings.TimeMode, FForm.PlayDuration));
    UpdateTimeDisplay(texts.Hours, texts.Minutes, texts.Seconds);
}

// ---- theme ----

void TDisplayPanel::SetDisplayColorTheme(int theme)
{
    // A negative theme reapplies the stored one. A theme with no colours keeps the current FColors
    // while everything repaints.
    if (theme >= 0)
        FForm.Settings.DisplayColor = theme;
    if (const std::optional<TDisplayColors> colors = DisplayThemeColors(FForm.Settings.DisplayColor))
        FColors = *colors;
    if (FForm.Engine)
        FForm.Engine->SetDisplayColors(FColors.Back, FColors.Text);
    FForm.Panel1->SetColor(static_cast<TColor>(FColors.Back));
    FForm.Panel1->Font.SetColor(static_cast<TColor>(FColors.Text));
    // The panel's windowed controls (the volume) paint on its colour too: all of it again.
    if (FForm.Panel1->HandleAllocated())
        RedrawWindow(FForm.Panel1->HandleOrNull(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    for (TPaintBox32* box : {FForm.PaintBox321, FForm.PaintBox322, FForm.PaintBox323, FForm.PaintBox324,
                             FForm.PaintBox325, FForm.PaintBox326, FForm.PaintBox327, FForm.ScrLabel_PaintBox,
                             FForm.pbVisual})
        box->Invalidate();
}

// ---- caption, indicators, status, progress ----

void TDisplayPanel::PaintBox322PaintBuffer()
{
    TBitmap32& buffer = *FForm.PaintBox322->Buffer();
    buffer.BeginUpdate();
    buffer.Clear(OpaqueColor32(FColors.Back));
    TBitmap32& sprite = *FForm.Image323->Bitmap();
    // The caption background sprite is stretched over the whole box at alpha 150.
    DrawCell(buffer, sprite, sprite.BoundsRect(), buffer.BoundsRect(), 150);
    const std::string& text = FForm.Caption();
    const int x = CaptionTextLeft(FForm.PaintBox322->Width(), buffer.TextWidth(text));
    // A translucent black copy one pixel right and down, then the white text over it, gives the
    // caption a shadow.
    buffer.DrawAntialiasedText(x + 1, 2, text, 0, 0x96000000);
    buffer.DrawAntialiasedText(x, 1, text, 0, 0xFFFFFFFF);
    buffer.EndUpdate();
}

void TDisplayPanel::PaintIndicator(TPaintBox32* box, TBitmap32* sprite, const TRect& cell, uint32_t alpha)
{
    TBitmap32& buffer = *box->Buffer();
    buffer.BeginUpdate();
    buffer.Clear(OpaqueColor32(FColors.Back));
    // With no sprite the box shows only the background colour.
    if (sprite)
        DrawCell(buffer, *sprite, cell, TRect(0, 0, kIndicatorSize, kIndicatorSize), alpha);
    buffer.EndUpdate();
}

void TDisplayPanel::PaintBox323PaintBuffer()
{
    const int streams = FForm.Engine ? static_cast<int>(FForm.Engine->AudioStreamNames().size()) : 0;
    // The audio symbol shows at the alpha IndicatorAlpha gives for two or more streams, since only
    // then can a click switch.
    PaintIndicator(FForm.PaintBox323, FForm.Image322->Bitmap(), kAudioIndicatorCell, IndicatorAlpha(streams >= 2));
}

void TDisplayPanel::PaintBox324PaintBuffer()
{
    const bool languages = FForm.Engine && FForm.Engine->SubtitlesPresent() && !FForm.Engine->SubtitleLanguages().empty();
    PaintIndicator(FForm.PaintBox324, FForm.Image322->Bitmap(), kSubtitleIndicatorCell, IndicatorAlpha(languages));
}

void TDisplayPanel::PaintBox325PaintBuffer()
{
    const std::optional<TRect> cell = StateSymbolCell(FForm.PlayState);
    // A state without a symbol cell paints an empty box.
    PaintIndicator(FForm.PaintBox325, cell ? FForm.Image322->Bitmap() : nullptr, cell.value_or(TRect()), 200);
}

void TDisplayPanel::PaintBox323Click()
{
    IPlayerEngine* engine = FForm.Engine;
    if (!engine)
        return;
    const std::vector<std::string> names = engine->AudioStreamNames();
    const int count = static_cast<int>(names.size());
    // With fewer than two streams there is nothing to switch to.
    if (count < 2)
        return;
    const int next = NextAudioStream(engine->GetSelectedAudioStream(), count);
    // A stream that has a selector is switched through the SelectStream callback, when one is set,
    // not by the engine.
    if (engine->AudioStreamHasSelector(next)) {
        if (SelectStream)
            SelectStream(next);
    } else {
        engine->SelectAudioStream(next);
    }
    // The on-screen text shows for 3 seconds, and the indicator repaints for the new selection.
    ShowOSD(AudioStreamOSDText(names[static_cast<size_t>(next)], next), 3);
    FForm.PaintBox323->Invalidate();
}

void TDisplayPanel::PaintBox324Click()
{
    IPlayerEngine* engine = FForm.Engine;
    if (!engine || !engine->SubtitlesPresent())
        return;
    const std::vector<std::string> languages = engine->SubtitleLanguages();
    if (languages.empty())
        return;
    const TSubtitleStep step = NextSubtitleLanguage(engine->SelectedSubtitleLanguage(), static_cast<int>(languages.size()));
    engine->SelectSubtitleLanguage(step.Language);
    ShowOSD(SubtitleOSDText(step, languages[static_cast<size_t>(step.Language)]), 3);
}

void TDisplayPanel::ShowOSD(const std::string& text, int seconds)
{
    TVideoForm* video = FForm.VideoForm;
    // The text shows only while the video window is visible and has an OSD.
    if (video && video->Visible() && video->OSD)
        video->OSD->ShowTextTimed(text, seconds);
}

void TDisplayPanel::PaintBox326PaintBuffer()
{
    TBitmap32& buffer = *FForm.PaintBox326->Buffer();
    buffer.BeginUpdate();
    SetSmallFont(buffer);
    buffer.Clear(OpaqueColor32(FColors.Back));
    const std::string& text = FForm.NetworkStatusText;
    // The flag is set afresh on each paint; the title timer reads it to decide whether the status
    // must repaint.
    FStatusScrolls = false;
    if (!text.empty()) {
        // A long status scrolls, so that its end (the percentage) shows too.
        const uint32_t now = GetTickCount();
        // The scroll clock restarts only when the status kind changes, so updates that keep the
        // same kind, such as a new percentage, continue the scroll.
        if (const std::string kind = StatusKind(text); kind != FStatusKind) {
            FStatusKind = kind;
            FStatusSince = now;
        }
        const int width = buffer.TextWidth(text);
        FStatusScrolls = width > FForm.PaintBox326->Width();
        // The offset is subtracted, so a growing offset moves the text left.
        buffer.DrawAntialiasedText(-StatusTextOffset(width, FForm.PaintBox326->Width(), now - FStatusSince), 0, text, 0, 0xC8FFFFFF);
    } else {
        FStatusKind.clear();
    }
    buffer.EndUpdate();
}

void TDisplayPanel::PaintBox327PaintBuffer()
{
    TBitmap32& buffer = *FForm.PaintBox327->Buffer();
    const int width = FForm.PaintBox327->Width(), height = FForm.PaintBox327->Height();
    buffer.BeginUpdate();
    buffer.Clear(0xFF000000);
    // Over black, the back colour is laid at alpha 220 across the whole bar, and the played part
    // in translucent white on top.
    buffer.FillRectClipped(0, 0, width, height, (OpaqueColor32(FColors.Back) & 0x00FFFFFF) | 220u << 24);
    // Progress is held to 0..10000 before the played width is worked out.
    const int played = ProgressPlayedWidth(width, std::clamp(FForm.Progress, 0, 10000));
    buffer.FillRectClipped(0, 0, played, height, 0x82FFFFFF);
    buffer.EndUpdate();
}

void TDisplayPanel::PaintBox327MouseMove(int x, int y)
{
    // Moving the hint window makes the system report the still cursor again: a move to the
    // same point is no move, or the two would feed each other and starve the timers.
    if (!FForm.Engine || (x == FHintPoint.x && y == FHintPoint.y))
        return;
    FHintPoint = TPoint(x, y);
    // The x position becomes a percent, the engine turns that into milliseconds, and that time is
    // the hint; an empty hint shows nothing.
    const std::string hint = GotoHintText(FForm.Engine->GetMSecfromPercent(ProgressPercentAt(FForm.PaintBox327->Width(), x)));
    if (hint.empty())
        return;
    FForm.PaintBox327->Hint = hint;
    POINT cursor;
    GetCursorPos(&cursor);
    if (Application)
        Application->ActivateHint(TPoint(cursor.x, cursor.y), hint);
}

void TDisplayPanel::PaintBox327MouseUp(int x)
{
    if (!FForm.Engine)
        return;
    // The bar seeks only when ProgressSeekPercent gives a percent for x.
    if (const std::optional<double> percent = ProgressSeekPercent(FForm.PaintBox327->Width(), x))
        FForm.Engine->GotoPercent(*percent);
}

void TDisplayPanel::RepaintIndicators()
{
    for (TPaintBox32* box : {FForm.PaintBox323, FForm.PaintBox324, FForm.PaintBox325, FForm.PaintBox326, FForm.PaintBox327})
        box->Invalidate();
}

// ---- the title ----

void TDisplayPanel::SetTitleInfo(const std::vector<std::wstring>& lines)
{
    // The timer is stopped while the scroller takes the new lines and enabled again after, so the
    // next step comes from a fresh tick.
    FForm.TitleTimer->SetEnabled(false);
    FScroller.SetTitleInfo(lines);
    FForm.TitleTimer->SetEnabled(true);
}

void TDisplayPanel::ClearTitleInfo()
{
    FScroller.ClearTitleInfo();
}

void TDisplayPanel::TitleTimerTimer()
{
    // A status too wide for its box moves with every tick and so is repainted each time.
    if (FStatusScrolls && !FForm.NetworkStatusText.empty())
        FForm.PaintBox326->Invalidate();
    // The scroller is told whether a network status is showing.
    FScroller.TimerStep(GetTickCount(), !FForm.NetworkStatusText.empty());
    // A held or idle title draws the same picture again: only a change needs the paint. The
    // moving states advance as they paint, so they repaint every step.
    const TTitleDrawn& d = FTitleDrawn;
    // The title is repainted only when the last paint was of a held or idle title and nothing has
    // changed since.
    if (d.Still && d.State == FScroller.State && d.Offset == FScroller.Offset && d.Current == FScroller.Current)
        return;
    FForm.ScrLabel_PaintBox->Invalidate();
}

void TDisplayPanel::ScrLabel_PaintBoxPaintBuffer()
{
    DrawTitleLine(FScroller, *FTitleBitmap, *FForm.ScrLabel_PaintBox->Buffer(),
                  TRect(0, 0, FForm.ScrLabel_PaintBox->Width(), FForm.ScrLabel_PaintBox->Height()), FColors.Back);
    TTitleDrawn& d = FTitleDrawn;
    // What this paint showed is recorded, for the timer to compare against.
    d.Still = FScroller.State == TTitleScroller::tsHold || FScroller.State == TTitleScroller::tsIdle;
    d.State = FScroller.State;
    d.Offset = FScroller.Offset;
    d.Current = FScroller.Current;
}

// Renders the current title into its own bitmap and stretches it over the box. The text is centred
// on the vertical: height 12 with text 9 high gives 6 - nearbyint(4.5) = 6 - 4 = 2 in the default
// rounding mode. Draw parts with no alpha are skipped, and alpha is capped at 255 and combined
// with white.
void DrawTitleLine(TTitleScroller& scroller, TBitmap32& title, TBitmap32& target, const TRect& box, uint32_t backColor)
{
    // 1.
    target.BeginUpdate();
    // 2.
    SetSmallFont(title);
    // 3.
    const int y = static_cast<int>(std::nearbyint(title.Height() / 2.0)) -
                  static_cast<int>(std::nearbyint(title.TextHeight(scroller.Current) / 2.0));
    // 4.
    title.Clear(OpaqueColor32(backColor));
    // 5.
    for (const TTitleScroller::TTextDraw& draw : scroller.Paint())
        if (draw.Alpha > 0)
            title.DrawAntialiasedText(draw.X, y, draw.Text, 0, static_cast<TColor32>(std::min(draw.Alpha, 255)) << 24 | 0xFFFFFF);
    // 6.
    title.SetDrawMode(dmOpaque);
    // Opaque mode makes the cleared title background replace the box's pixels rather than blend
    // with them.
    title.DrawToStretched(&target, box, title.BoundsRect());
    // 7.
    target.EndUpdate();
}

void TDisplayPanel::pbVisualPaintBuffer()
{
    TBitmap32& buffer = *FForm.pbVisual->Buffer();
    buffer.BeginUpdate();
    // The visual picture, when it has content, is stretched over the whole box; otherwise the box
    // is filled with the back colour.
    if (FForm.VisualPicture && !FForm.VisualPicture->Empty()) {
        FForm.VisualPicture->DrawToStretched(&buffer, buffer.BoundsRect(), FForm.VisualPicture->BoundsRect());
    } else {
        buffer.Clear(OpaqueColor32(FColors.Back));
    }
    buffer.EndUpdate();
}
