// The main window's "Video Color Settings" page: four sliders, their range labels, the label
// that says which controls act, and the default button.
#include "ui/Control_Unit.h"
#include "ui/Video_Color.h"
#include "ui/Video_Unit.h"

#include <vector>

namespace {

// The default button's four faces (enabled, hot, pressed, disabled), 48 x 17 each.
void DrawDefaultButtonFaces(TImageList& images)
{
    // Draws the four faces side by side in one 192 x 17 strip; cell i starts at x = i x 48, so the
    // disabled face spans 144..192. The negative height makes a top-down section, so the bits read
    // row by row from the top.
    constexpr int W = 48, H = 17;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = W * 4;
    info.bmiHeader.biHeight = -H;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const TBitmapHandle strip(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // If the section cannot be made, nothing is added and the list stays empty.
    if (!strip)
        return;
    const TMemoryDC dc(CreateCompatibleDC(nullptr));
    // The strip is selected into a memory DC so that the GDI fills and text land in its bits.
    const TSelectObject select(dc.Get(), strip.Get());
    const COLORREF faces[4] = {RGB(64, 64, 64), RGB(96, 96, 96), RGB(32, 32, 32), RGB(48, 48, 48)};
    const COLORREF texts[4] = {RGB(166, 202, 240), RGB(220, 235, 255), RGB(166, 202, 240), RGB(110, 110, 110)};
    SetBkMode(dc.Get(), TRANSPARENT);
    for (int i = 0; i < 4; ++i) {
        RECT r{i * W, 0, i * W + W, H};
        const TBrushHandle brush(CreateSolidBrush(faces[i]));
        // Each cell gets its face colour, a gray frame and the centred word in its text colour;
        // the transparent background mode keeps the fill behind the text.
        FillRect(dc.Get(), &r, brush.Get());
        FrameRect(dc.Get(), &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        SetTextColor(dc.Get(), texts[i]);
        DrawTextA(dc.Get(), "Default", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    // Pending GDI drawing is flushed before the bits are read directly.
    GdiFlush();
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + W * 4 * H);
    // GDI drawing does not keep the top byte, so every pixel is made fully opaque before the strip
    // goes to the list.
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
    images.AddStrip(W * 4, H, pixels.data());
}

}  // namespace

void TControlForm::CreateVideoColorPage()
{
    // The colour page is notebook page 4. The label helper makes white-on-black labels 13 pixels
    // high on it.
    TPage* page = Notebook1->Pages(4);
    const auto label = [&](const char* name, int left, int top, int width) {
        auto* l = NewComponent<TLabel>(this);
        l->Name = name;
        l->FontColor = RGB(255, 255, 255);  // the extras write white on black
        l->Color = RGB(0, 0, 0);
        l->SetBounds(left, top, width, 13);
        l->SetParent(page);
        return l;
    };
    const struct {
        TTrackBar** Slider;
        const char* Name;
        const char* Caption;
        // The tags 0..3 are what VideoColorChange turns back into the property a slider sets.
        int Tag;
    } sliders[] = {{&VideoHue_Slider, "VideoHue_Slider", "Hue", 0},
                   {&VideoBrightness_Slider, "VideoBrightness_Slider", "Brightness", 1},
                   {&VideoSaturation_Slider, "VideoSaturation_Slider", "Saturation", 2},
                   {&VideoContrast_Slider, "VideoContrast_Slider", "Contrast", 3}};
    // Rows are 21 pixels apart, from 2: 2, 23, 44 and 65. Each caption sits 3 pixels lower to line
    // up with its slider.
    int top = 2;
    for (const auto& s : sliders) {
        label("", 4, top + 3, 58)->SetCaption(s.Caption);
        auto* slider = NewComponent<TTrackBar>(this);
        slider->Name = s.Name;
        slider->Tag = s.Tag;
        // Every slider spans -100..100.
        slider->Min = -100;
        slider->Max = 100;
        slider->SetBounds(62, top, 120, 20);
        slider->SetParent(page);
        // All four sliders report to the one handler, which tells them apart by the sender's tag.
        slider->OnChange = [this](TObject* sender) { VideoColorChange(sender); };
        *s.Slider = slider;
        top += 21;
    }
    // The renderer's range beside the sliders, which controls act below them: all inside the page.
    Label1 = label("Label1", 186, 2, 112);
    // The four range labels are 15 pixels apart in a column to the right of the sliders.
    Label15 = label("Label15", 186, 17, 112);
    Label16 = label("Label16", 186, 32, 112);
    Label18 = label("Label18", 186, 47, 112);
    // The controls label sits under the last slider row, which ends at 85.
    Label21 = label("Label21", 4, 90, 240);

    DefaultBtn_Images = NewComponent<TImageList>(this, 48, 17);
    DrawDefaultButtonFaces(*DefaultBtn_Images);
    VideoColor_Default_Btn = NewComponent<TPaintBox>(this);
    VideoColor_Default_Btn->Name = "VideoColor_Default_Btn";
    VideoColor_Default_Btn->SetBounds(248, 88, 48, 17);
    VideoColor_Default_Btn->SetParent(page);
    VideoColor_Default_Btn->OnPaint = [this](TObject*, HDC dc) {
        // A face set by the mouse wins. With none set (-1), the button shows face 0 when enabled
        // and face 3 when disabled.
        DefaultBtn_Images->Draw(dc, 0, 0, FDefaultBtnFace >= 0 ? FDefaultBtnFace : VideoColor_Default_Btn->Enabled() ? 0 : 3);
    };
    VideoColor_Default_Btn->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
        // Face 2 is the pressed look while the button is held. The mouse-up handler returns to -1
        // so the enabled state decides again.
        FDefaultBtnFace = 2;
        VideoColor_Default_Btn->Invalidate();
    };
    VideoColor_Default_Btn->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
        FDefaultBtnFace = -1;
        VideoColor_Default_Btn->Invalidate();
    };
    VideoColor_Default_Btn->OnClick = [this](TObject* sender) { VideoColor_Default_BtnClick(sender); };
}

void TControlForm::VideoColorChange(TObject* sender)
{
    // Without a video window no value goes anywhere, and the positions stay as they are.
    if (!VideoForm)
        return;
    const auto apply = [this](TVideoColorProperty property, int value) {
        switch (property) {
        case TVideoColorProperty::Hue: VideoForm->SetVideoHue(value); break;
        case TVideoColorProperty::Brightness: VideoForm->SetVideoBrightness(value); break;
        case TVideoColorProperty::Saturation: VideoForm->SetVideoSaturation(value); break;
        case TVideoColorProperty::Contrast: VideoForm->SetVideoContrast(value); break;
        }
    };
    // A null sender applies all four sliders at once, through the values ColorValuesOnLoad derives
    // from the current positions.
    if (!sender) {
        const int positions[4] = {VideoHue_Slider->Position(), VideoBrightness_Slider->Position(),
                                  VideoSaturation_Slider->Position(), VideoContrast_Slider->Position()};
        for (const auto& [property, value] : ColorValuesOnLoad(positions))
            apply(property, value);
        return;
    }
    // A sender that is not a track bar, or a tag that maps to no property, changes nothing.
    const auto* slider = dynamic_cast<const TTrackBar*>(sender);
    TVideoColorProperty property{};
    if (slider && VideoColorPropertyFromTag(static_cast<int>(slider->Tag), property))
        apply(property, slider->Position());
}

void TControlForm::VideoColor_Default_BtnClick(TObject*)
{
    // Each slider is moved to 0, the middle of its -100..100 range; the form's colour settings
    // then follow from the moves.
    for (TTrackBar* slider : {VideoHue_Slider, VideoBrightness_Slider, VideoSaturation_Slider, VideoContrast_Slider})
        slider->SetPosition(0);
}

void TControlForm::ShowVideoColorControls(bool available)
{
    // Sliders that would move without effect say so instead; their stored positions stay.
    for (TTrackBar* slider : {VideoHue_Slider, VideoBrightness_Slider, VideoSaturation_Slider, VideoContrast_Slider})
        slider->SetEnabled(available);
    // Label21 is cleared on becoming available only while it still holds the no-controls text, so
    // a text written through ShowControls stays.
    if (!available)
        Label21->SetCaption(NoColorControlsLabel);
    else if (Label21->Caption() == NoColorControlsLabel)
        Label21->SetCaption("");
}

TColorLabels TControlForm::VideoColorLabels()
{
    TColorLabels labels;
    // The returned callbacks capture this form and write its labels, so they must not be called
    // after the form is gone.
    labels.ShowRange = [this](const TColorRangeLabels& range) {
        Label1->SetCaption(range.Min);
        Label15->SetCaption(range.Max);
        Label16->SetCaption(range.Default);
        Label18->SetCaption(range.Range);
    };
    labels.ShowControls = [this](const std::string& text) { Label21->SetCaption(text); };
    return labels;
}

void TControlForm::ReadVideoColorSettings()
{
    // Each position applies itself, which would write the engine's values over those just read.
    const TPlayerSettings engine = Settings;
    VideoHue_Slider->SetPosition(Settings.Hue);
    VideoBrightness_Slider->SetPosition(Settings.Brightness);
    VideoSaturation_Slider->SetPosition(Settings.Saturation);
    VideoContrast_Slider->SetPosition(Settings.Contrast);
    // Putting the saved values back leaves the sliders showing the stored positions and Settings
    // holding the engine's values, as before the call.
    Settings.ColorHue = engine.ColorHue;
    Settings.ColorBrightness = engine.ColorBrightness;
    Settings.ColorSaturation = engine.ColorSaturation;
    Settings.ColorContrast = engine.ColorContrast;
}

void TControlForm::StoreVideoColorSettings()
{
    // The inverse of ReadVideoColorSettings: the slider positions go back to Settings.
    Settings.Hue = VideoHue_Slider->Position();
    Settings.Brightness = VideoBrightness_Slider->Position();
    Settings.Saturation = VideoSaturation_Slider->Position();
    Settings.Contrast = VideoContrast_Slider->Position();
}
