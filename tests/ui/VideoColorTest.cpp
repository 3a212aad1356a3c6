// The colour handlers on doubles of the mixing renderer's processing amplifier and the overlay
// mixer's pin, and the main window's colour page driving the video window.
#include "ui/Control_Unit.h"
#include "ui/Video_Color.h"
#include "ui/Video_Unit.h"

#include "tests/support/MixerPinConfigStubs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// A stack object: the handlers hold no reference past the call. Base: I, or a class of stubs on it.
template <class I, class Base = I>
class TStackUnknown : public Base {
public:
    // Answers only IUnknown and I, handing out the object itself; anything else gets a null
    // pointer and E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == __uuidof(I)) {
            *object = static_cast<I*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: the object lives on the test's stack and is never deleted through Release.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

class TMixerControlDouble : public TStackUnknown<IVMRMixerControl9> {
public:
    // All four ProcAmp bits by default; the fallback cases replace the word to make the renderer
    // refuse.
    DWORD Flags = ProcAmpControl9_Brightness | ProcAmpControl9_Contrast | ProcAmpControl9_Hue | ProcAmpControl9_Saturation;
    // A range whose default is not its midpoint, so a mapping that ignored Default would show in
    // the results.
    float Min = -100, Max = 300, Default = 20;
    bool GetFails = false;
    // The dwProperty of the last range request, to check that the handler asks for the one
    // property it sets.
    std::optional<DWORD> RangeAsked;
    std::vector<VMR9ProcAmpControl> Sets;

    HRESULT STDMETHODCALLTYPE GetProcAmpControl(DWORD stream, VMR9ProcAmpControl* control) override
    {
        // A size other than 24 fails the call, so the handler must fill dwSize before asking;
        // stream 0 is the only one answered.
        if (GetFails || stream != 0 || control->dwSize != 24)
            return E_FAIL;
        control->dwFlags = Flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetProcAmpControlRange(DWORD stream, VMR9ProcAmpControlRange* range) override
    {
        if (stream != 0 || range->dwSize != 24)
            return E_FAIL;
        RangeAsked = range->dwProperty;
        range->MinValue = Min;
        range->MaxValue = Max;
        range->DefaultValue = Default;
        return S_OK;
    }
    // Records every set by value so the test can check all fields afterwards.
    HRESULT STDMETHODCALLTYPE SetProcAmpControl(DWORD, VMR9ProcAmpControl* control) override
    {
        Sets.push_back(*control);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetAlpha(DWORD, FLOAT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAlpha(DWORD, FLOAT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetZOrder(DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetZOrder(DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOutputRect(DWORD, const VMR9NormalizedRect*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetOutputRect(DWORD, VMR9NormalizedRect*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBackgroundClr(COLORREF) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBackgroundClr(COLORREF*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMixingPrefs(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMixingPrefs(DWORD*) override { return E_NOTIMPL; }
};

class TMixerPinDouble : public TStackUnknown<IMixerPinConfig2, TMixerPinConfigStubs> {
public:
    DWORD Flags = DDCOLOR_BRIGHTNESS | DDCOLOR_CONTRAST | DDCOLOR_HUE | DDCOLOR_SATURATION;
    bool GetFails = false;
    std::vector<DDCOLORCONTROL> Sets;

    HRESULT STDMETHODCALLTYPE GetOverlaySurfaceColorControls(DDCOLORCONTROL* control) override
    {
        // Fails any dwSize other than 40, as the mixer control double does for its own struct.
        if (GetFails || control->dwSize != 40)
            return E_FAIL;
        control->dwFlags = Flags;
        control->lBrightness = 1;  // current values the handler must not carry over
        control->lGamma = 7;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetOverlaySurfaceColorControls(DDCOLORCONTROL* control) override
    {
        // Copied whole: the test compares the struct bytewise, so the values written by the read
        // above must not reappear here.
        Sets.push_back(*control);
        return S_OK;
    }
};

// What the handlers showed.
struct TShown {
    std::optional<TColorRangeLabels> Range;
    std::optional<std::string> Controls;
    TColorLabels Labels()
    {
        // Both callbacks capture this, so the TShown must outlive the handler call that uses them.
        return {[this](const TColorRangeLabels& r) { Range = r; }, [this](const std::string& t) { Controls = t; }};
    }
};

// The two texts the handlers show for where the colour controls come from.
const std::string Decoder = "Using Decoder ColorControls", Renderer = "Using Video Renderer ColorControls";

}  // namespace

TEST(VideoColor, MixingRendererMapsOntoItsOwnRange)
{
    // Each case sets one property. The expectations fit Default + value/100 * (Max - Default)
    // above zero and Default + value/100 * (Default - Min) below it. For example, hue 50 gives 20
    // + 0.5 * 280 = 160, and contrast -100 gives 20 - 120 = -100.
    const struct {
        const char* What;
        TVideoColorProperty Property;
        int Value;
        DWORD Bit;
        float Expected;
    } cases[] = {
        {"hue half up", TVideoColorProperty::Hue, 50, ProcAmpControl9_Hue, 160},
        {"0 is the renderer's default", TVideoColorProperty::Brightness, 0, ProcAmpControl9_Brightness, 20},
        {"bottom", TVideoColorProperty::Contrast, -100, ProcAmpControl9_Contrast, -100},
        {"outside the range is the default", TVideoColorProperty::Saturation, 150, ProcAmpControl9_Saturation, 20},
    };
    for (const auto& c : cases) {
        TMixerControlDouble mixer;
        TShown shown;
        // A VMR9 renderer with the double as its mixer control and YUY2 input, and no overlay pin.
        ApplyVideoColor({vrVMR9, &mixer, MEDIASUBTYPE_YUY2, nullptr}, c.Property, c.Value, shown.Labels());
        ASSERT_EQ(mixer.Sets.size(), 1u) << c.What;
        EXPECT_EQ(mixer.RangeAsked, c.Bit) << c.What;
        const VMR9ProcAmpControl& set = mixer.Sets[0];
        EXPECT_EQ(set.dwSize, 24u) << c.What;
        EXPECT_EQ(set.dwFlags, c.Bit) << c.What;
        const float fields[] = {set.Hue, set.Brightness, set.Contrast, set.Saturation};
        const DWORD bits[] = {ProcAmpControl9_Hue, ProcAmpControl9_Brightness, ProcAmpControl9_Contrast,
                              ProcAmpControl9_Saturation};
        // Only the property's own field carries a value; the other three stay 0, so the handler
        // starts from a zeroed struct.
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(fields[i], bits[i] == c.Bit ? c.Expected : 0.0f) << c.What << " field " << i;
        ASSERT_TRUE(shown.Range) << c.What;
        EXPECT_EQ(shown.Range->Min, "Min= -100.00");
        EXPECT_EQ(shown.Range->Max, "Max= 300.00");
        EXPECT_EQ(shown.Range->Default, "Default= 20.00");
        // Range is Max - Min: 300 - (-100) = 400, shown with two decimals.
        EXPECT_EQ(shown.Range->Range, "Range= 400.00");
        EXPECT_EQ(shown.Controls, Renderer) << c.What;
    }
}

TEST(VideoColor, MixingRendererFallsBackToTheDecoder)
{
    // Each case makes the amplifier unusable: YV12 input, a flags word without the hue bit, a
    // failing read, or Min equal to Max. Only the last gets far enough to show range labels.
    const struct {
        const char* What;
        GUID Subtype;
        DWORD Flags;
        bool GetFails;
        float Min, Max;
        bool RangeShown;
    } cases[] = {
        {"YV12 input", MEDIASUBTYPE_YV12, 0xF, false, 0, 100, false},
        {"no hue bit", MEDIASUBTYPE_YUY2, 0xB, false, 0, 100, false},
        {"amplifier fails", MEDIASUBTYPE_YUY2, 0xF, true, 0, 100, false},
        {"empty range", MEDIASUBTYPE_YUY2, 0xF, false, 5, 5, true},
    };
    for (const auto& c : cases) {
        TMixerControlDouble mixer;
        mixer.Flags = c.Flags;
        mixer.GetFails = c.GetFails;
        mixer.Min = c.Min;
        mixer.Max = c.Max;
        TShown shown;
        ApplyVideoColor({vrVMR9, &mixer, c.Subtype, nullptr}, TVideoColorProperty::Hue, 40, shown.Labels());
        // No set reaches the amplifier, and the controls label names the decoder instead.
        EXPECT_TRUE(mixer.Sets.empty()) << c.What;
        EXPECT_EQ(shown.Range.has_value(), c.RangeShown) << c.What;
        EXPECT_EQ(shown.Controls, Decoder) << c.What;
    }
    // Without the mixer control at all.
    TShown shown;
    // A null mixer control gives the same decoder fallback.
    ApplyVideoColor({vrVMR9, nullptr, GUID_NULL, nullptr}, TVideoColorProperty::Hue, 40, shown.Labels());
    EXPECT_EQ(shown.Controls, Decoder);
}

TEST(VideoColor, OverlaySetsTheSurfaceControls)
{
    // Expected pairs: brightness 100, -100 and 0 give 10000, -10000 and 750; hue -50 gives -90;
    // contrast 25 gives 12500; saturation -100 gives 0.
    const struct {
        TVideoColorProperty Property;
        int Value;
        DWORD Bit;
        LONG Expected;
    } cases[] = {
        {TVideoColorProperty::Brightness, 100, DDCOLOR_BRIGHTNESS, 10000},
        {TVideoColorProperty::Brightness, -100, DDCOLOR_BRIGHTNESS, -10000},
        {TVideoColorProperty::Brightness, 0, DDCOLOR_BRIGHTNESS, 750},
        {TVideoColorProperty::Hue, -50, DDCOLOR_HUE, -90},
        {TVideoColorProperty::Contrast, 25, DDCOLOR_CONTRAST, 12500},
        {TVideoColorProperty::Saturation, -100, DDCOLOR_SATURATION, 0},
    };
    for (const auto& c : cases)
        for (TVideoRendererKind kind : {vrOverlay, vrOverlay2}) {
            TMixerPinDouble pin;
            TShown shown;
            ApplyVideoColor({kind, nullptr, GUID_NULL, &pin}, c.Property, c.Value, shown.Labels());
            ASSERT_EQ(pin.Sets.size(), 1u);
            DDCOLORCONTROL expected{};
            expected.dwSize = 40;
            expected.dwFlags = c.Bit;
            (c.Bit == DDCOLOR_BRIGHTNESS ? expected.lBrightness
             : c.Bit == DDCOLOR_HUE      ? expected.lHue
             : c.Bit == DDCOLOR_CONTRAST ? expected.lContrast
                                         : expected.lSaturation) = c.Expected;
            // Compared bytewise against a zeroed struct with only dwSize, the bit and the one
            // field set, so the brightness 1 and gamma 7 that the read returned must not be
            // carried over.
            EXPECT_EQ(std::memcmp(&pin.Sets[0], &expected, sizeof expected), 0) << c.Value << " bit " << c.Bit;
            // The overlay path shows no range labels.
            EXPECT_FALSE(shown.Range);
            EXPECT_EQ(shown.Controls, Renderer);
        }
}

TEST(VideoColor, OverlayAndOtherKindsWithoutControls)
{
    TMixerPinDouble noBit;
    noBit.Flags = DDCOLOR_HUE;
    TMixerPinDouble failing;
    failing.GetFails = true;
    // Cases pair a renderer description with the expected label. A failing overlay read and vrNone
    // leave the label unset. A trailing false, meaning no decoder controls, turns the decoder
    // label into NoColorControlsLabel.
    const struct {
        const char* What;
        TColorRenderer Renderer;
        // nullopt means the handler left the controls label untouched.
        std::optional<std::string> Label;
    } cases[] = {
        {"overlay pin lacks the bit", {vrOverlay, nullptr, GUID_NULL, &noBit}, Decoder},
        {"no overlay pin", {vrOverlay2, nullptr, GUID_NULL, nullptr}, Decoder},
        {"overlay read fails: no label", {vrOverlay, nullptr, GUID_NULL, &failing}, std::nullopt},
        {"VMR7", {vrVMR, nullptr, GUID_NULL, &noBit}, Decoder},
        {"Video Renderer", {vrNormal, nullptr, GUID_NULL, nullptr}, Decoder},
        {"no renderer", {vrNone, nullptr, GUID_NULL, nullptr}, std::nullopt},
        // Neither the renderer nor a decoder offers controls: the label says so.
        {"Video Renderer, no decoder controls", {vrNormal, nullptr, GUID_NULL, nullptr, false}, std::string(NoColorControlsLabel)},
        {"overlay lacks the bit, no decoder controls", {vrOverlay, nullptr, GUID_NULL, &noBit, false}, std::string(NoColorControlsLabel)},
        {"no renderer, no decoder controls", {vrNone, nullptr, GUID_NULL, nullptr, false}, std::nullopt},
    };
    for (const auto& c : cases) {
        TShown shown;
        ApplyVideoColor(c.Renderer, TVideoColorProperty::Brightness, 60, shown.Labels());
        EXPECT_EQ(shown.Controls, c.Label) << c.What;
        EXPECT_FALSE(shown.Range) << c.What;
    }
    // Neither pin took a set: a missing bit or a failed read stops before writing.
    EXPECT_TRUE(noBit.Sets.empty());
    EXPECT_TRUE(failing.Sets.empty());

    // Which renderers have controls of their own, for the sliders' state.
    TMixerPinDouble withBit;
    withBit.Flags = DDCOLOR_BRIGHTNESS;
    // An overlay pin that reads successfully with a colour bit set counts. A failing read, a
    // missing pin, the plain renderer and a VMR9 without its mixer control do not.
    EXPECT_TRUE(RendererHasColorControls({vrOverlay, nullptr, GUID_NULL, &withBit}));
    EXPECT_FALSE(RendererHasColorControls({vrOverlay, nullptr, GUID_NULL, &failing}));
    EXPECT_FALSE(RendererHasColorControls({vrOverlay2, nullptr, GUID_NULL, nullptr}));
    EXPECT_FALSE(RendererHasColorControls({vrNormal, nullptr, GUID_NULL, nullptr}));
    EXPECT_FALSE(RendererHasColorControls({vrVMR9, nullptr, GUID_NULL, nullptr}));
}

// The page on the real windows: without a renderer the video window only keeps the values.
TEST(VideoColor, PageSendsSlidersToTheVideoWindow)
{
    TApplication app;
    app.ShowExceptions = false;
    // The two windows are linked both ways by hand before any handler runs.
    auto* control = app.CreateForm<TControlForm>();
    auto* video = app.CreateForm<TVideoForm>();
    control->VideoForm = video;
    video->ControlForm = control;
    TPlayerSettings& s = control->Settings;
    // 77 marks a value no handler wrote, so a later 77 shows that a property was not sent.
    s.ColorHue = s.ColorBrightness = s.ColorSaturation = s.ColorContrast = 77;

    // A load with every slider at 0 sends nothing.
    control->VideoColorChange(nullptr);
    EXPECT_EQ(s.ColorHue, 77);
    EXPECT_EQ(s.ColorContrast, 77);

    // Each slider reaches its own property.
    control->VideoHue_Slider->SetPosition(-30);
    control->VideoBrightness_Slider->SetPosition(45);
    control->VideoSaturation_Slider->SetPosition(100);
    EXPECT_EQ(s.ColorHue, -30);
    EXPECT_EQ(s.ColorBrightness, 45);
    EXPECT_EQ(s.ColorSaturation, 100);
    EXPECT_EQ(s.ColorContrast, 77);

    // After a load only the sliders off 0 are sent.
    s.ColorHue = s.ColorBrightness = s.ColorSaturation = s.ColorContrast = 77;
    // Contrast stays 77 because its slider is still at 0 and is skipped.
    control->VideoColorChange(nullptr);
    EXPECT_EQ(s.ColorHue, -30);
    EXPECT_EQ(s.ColorBrightness, 45);
    EXPECT_EQ(s.ColorSaturation, 100);
    EXPECT_EQ(s.ColorContrast, 77);

    // The default button returns all four to 0, each applying itself.
    control->VideoContrast_Slider->SetPosition(10);
    // Contrast was set to 10 first, so the default button has a non-zero slider to reset; every
    // setting ends at 0.
    control->VideoColor_Default_BtnClick(nullptr);
    for (TTrackBar* slider : {control->VideoHue_Slider, control->VideoBrightness_Slider, control->VideoSaturation_Slider,
                              control->VideoContrast_Slider})
        EXPECT_EQ(slider->Position(), 0);
    EXPECT_EQ(s.ColorHue, 0);
    EXPECT_EQ(s.ColorBrightness, 0);
    EXPECT_EQ(s.ColorSaturation, 0);
    EXPECT_EQ(s.ColorContrast, 0);
    // Set last, as the Windows fixture does in TearDown.
    control->Closing = true;
}
