/*
 * Applies hue, brightness, contrast and saturation to whichever renderer the video window uses.
 * For VMR9 it goes through the mixer's ProcAmp controls on stream 0, and for the overlay mixer
 * through its input pin's DirectDraw colour controls. VMR and normal renderers leave the work to
 * the decoder and only set the label. The window's setters store the value in the settings, build
 * a TColorRenderer snapshot of raw interface pointers from their own ComPtrs, and pass it to
 * ApplyVideoColor. ApplyVideoColor picks the path by renderer kind and reports through optional
 * label callbacks.
 */
#include "ui/Video_Color.h"

#include "ui/Control_Unit.h"
#include "ui/Video_Unit.h"

#include "engine/DSUtil.h"

#include <vector>

namespace {

// A property outside the four cases falls back to the Hue field rather than leaving the reference
// unbound.
float& ProcAmpField(VMR9ProcAmpControl& control, TVideoColorProperty property)
{
    switch (property) {
    case TVideoColorProperty::Hue: return control.Hue;
    case TVideoColorProperty::Brightness: return control.Brightness;
    case TVideoColorProperty::Contrast: return control.Contrast;
    case TVideoColorProperty::Saturation: return control.Saturation;
    }
    return control.Hue;
}

LONG& OverlayField(DDCOLORCONTROL& control, TVideoColorProperty property)
{
    switch (property) {
    case TVideoColorProperty::Hue: return control.lHue;
    case TVideoColorProperty::Brightness: return control.lBrightness;
    case TVideoColorProperty::Contrast: return control.lContrast;
    case TVideoColorProperty::Saturation: return control.lSaturation;
    }
    return control.lHue;
}

// 3. False when the decoder's controls are meant.
bool ApplyToMixingRenderer(const TColorRenderer& r, TVideoColorProperty property, int value, const TColorLabels& labels)
{
    // The property's own flag bit both tests support in dwFlags and selects the single field that
    // is set.
    const uint32_t bit = VideoColorTraits(property).Bit;
    // a.
    if (!r.Mixer || r.InputSubtype == MEDIASUBTYPE_YV12)
        return false;
    // b.
    VMR9ProcAmpControl control{};
    control.dwSize = sizeof control;
    // A mixer that does not list this property in dwFlags answers false, so the label names the
    // decoder.
    if (FAILED(r.Mixer->GetProcAmpControl(0, &control)) || (control.dwFlags & bit) == 0)
        return false;
    // c.
    VMR9ProcAmpControlRange range{};
    range.dwSize = sizeof range;
    range.dwProperty = static_cast<VMR9ProcAmpControlFlags>(bit);
    if (FAILED(r.Mixer->GetProcAmpControlRange(0, &range)))
        return false;
    // The range label is shown before the empty-range test, so a property with equal minimum and
    // maximum still shows its range.
    if (labels.ShowRange)
        labels.ShowRange(ColorRangeLabels(range.MinValue, range.MaxValue, range.DefaultValue));
    // d.
    if (range.MinValue - range.MaxValue == 0.0f)
        return false;
    // Only this property's bit is set, so the mixer takes this one field and leaves the other
    // three as they are.
    VMR9ProcAmpControl set{};
    set.dwSize = sizeof set;
    set.dwFlags = bit;
    ProcAmpField(set, property) =
        static_cast<float>(MapColorValue(value, {range.MinValue, range.DefaultValue, range.MaxValue}));
    r.Mixer->SetProcAmpControl(0, &set);
    return true;
}

// Decoder means the decoder is credited, Renderer means the renderer took the value, and NoLabel
// means the controls could not be read, so the label is left alone.
enum class TOverlayResult { Decoder, Renderer, NoLabel };

// 4.
TOverlayResult ApplyToOverlay(const TColorRenderer& r, TVideoColorProperty property, int value)
{
    const uint32_t bit = VideoColorTraits(property).Bit;
    // a.
    if (!r.OverlayPin)
        return TOverlayResult::Decoder;
    // b.
    DDCOLORCONTROL control{};
    control.dwSize = sizeof control;
    // A failed read ends ApplyVideoColor without touching the controls label.
    if (FAILED(r.OverlayPin->GetOverlaySurfaceColorControls(&control)))
        return TOverlayResult::NoLabel;
    if ((control.dwFlags & bit) == 0)
        return TOverlayResult::Decoder;
    // c.
    DDCOLORCONTROL set{};
    set.dwSize = sizeof set;
    set.dwFlags = bit;
    OverlayField(set, property) = OverlayColorValue(property, value);
    r.OverlayPin->SetOverlaySurfaceColorControls(&set);
    return TOverlayResult::Renderer;
}

}  // namespace

// The decoder flag starts true and is cleared only when the VMR9 or overlay path reports that the
// renderer took the value.
void ApplyVideoColor(const TColorRenderer& renderer, TVideoColorProperty property, int value, const TColorLabels& labels)
{
    // 2.
    bool decoder = true;
    switch (renderer.Kind) {
    case vrVMR9: decoder = !ApplyToMixingRenderer(renderer, property, value, labels); break;
    case vrOverlay2:
    case vrOverlay:
        switch (ApplyToOverlay(renderer, property, value)) {
        case TOverlayResult::NoLabel: return;
        case TOverlayResult::Renderer: decoder = false; break;
        case TOverlayResult::Decoder: break;
        }
        break;
    // 5.
    case vrVMR:
    case vrNormal: break;
    // With no renderer kind, neither a value nor a label is given.
    case vrNone: return;
    }
    // 6. Where no decoder offers controls either, the label says so instead.
    if (labels.ShowControls)
        labels.ShowControls(decoder && !renderer.DecoderControls ? NoColorControlsLabel : ColorControlsLabel(decoder));
}

// Mirrors the checks in the apply paths without setting anything; for example, VMR9 with YV12
// input counts as having no controls here too.
bool RendererHasColorControls(const TColorRenderer& r)
{
    switch (r.Kind) {
    case vrVMR9: {
        VMR9ProcAmpControl control{};
        control.dwSize = sizeof control;
        return r.Mixer && r.InputSubtype != MEDIASUBTYPE_YV12 && SUCCEEDED(r.Mixer->GetProcAmpControl(0, &control)) &&
               (control.dwFlags & 0xF) != 0;
    }
    case vrOverlay2:
    case vrOverlay: {
        DDCOLORCONTROL control{};
        control.dwSize = sizeof control;
        return r.OverlayPin && SUCCEEDED(r.OverlayPin->GetOverlaySurfaceColorControls(&control)) && (control.dwFlags & 0xF) != 0;
    }
    case vrVMR:
    case vrNormal:
    case vrNone: break;
    }
    return false;
}

// Returns the first input pin that exposes IMixerPinConfig2, or null for a missing filter, a
// failed enumeration or no such pin.
ComPtr<IMixerPinConfig2> OverlayColorPin(IBaseFilter* overlayMixer)
{
    ComPtr<IEnumPins> pins;
    if (!overlayMixer || FAILED(overlayMixer->EnumPins(&pins)))
        return nullptr;
    ComPtr<IPin> pin;
    // ReleaseAndGetAddressOf drops the previous pin before Next fills in the next one.
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION direction;
        ComPtr<IMixerPinConfig2> config;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_INPUT && SUCCEEDED(pin.As(&config)))
            return config;
    }
    return nullptr;
}

GUID VMRInputSubtype(IBaseFilter* renderer)
{
    ComPtr<IPin> input;
    AM_MEDIA_TYPE type{};
    // Any failure gives GUID_NULL, which never equals YV12, so the mixer path is still tried.
    if (!renderer || FAILED(renderer->FindPin(L"VMR Input0", &input)) || FAILED(input->ConnectionMediaType(&type)))
        return GUID_NULL;
    const GUID subtype = type.subtype;
    // Releases the format block that ConnectionMediaType allocated inside the type.
    FreeMediaType(type);
    return subtype;
}

// ---- the video window's handlers ----

void TVideoForm::SetVideoHue(int value) { SetVideoColor(TVideoColorProperty::Hue, value); }
void TVideoForm::SetVideoBrightness(int value) { SetVideoColor(TVideoColorProperty::Brightness, value); }
void TVideoForm::SetVideoContrast(int value) { SetVideoColor(TVideoColorProperty::Contrast, value); }
void TVideoForm::SetVideoSaturation(int value) { SetVideoColor(TVideoColorProperty::Saturation, value); }

// The setting is stored before the renderer check, so the value is kept even while no graph is
// built.
void TVideoForm::SetVideoColor(TVideoColorProperty property, int value)
{
    // 1. The engine's values are kept with the settings it writes.
    if (ControlForm) {
        TPlayerSettings& s = ControlForm->Settings;
        switch (property) {
        case TVideoColorProperty::Hue: s.ColorHue = value; break;
        case TVideoColorProperty::Brightness: s.ColorBrightness = value; break;
        case TVideoColorProperty::Contrast: s.ColorContrast = value; break;
        case TVideoColorProperty::Saturation: s.ColorSaturation = value; break;
        }
    }
    if (!FRenderer)
        return;
    ComPtr<IMixerPinConfig2> overlayPin;
    // overlayPin lives until the end of this method and keeps the pin alive while
    // renderer.OverlayPin holds only a raw pointer.
    TColorRenderer renderer = ColorRenderer(overlayPin);
    // Nothing in the player drives a decoder's controls (and asking the filters in front of the
    // renderer for them leaves this platform's splitter holding the file after the graph goes).
    renderer.DecoderControls = false;
    // Without ControlForm the labels are empty, and ApplyVideoColor tests each callback before
    // calling it.
    ApplyVideoColor(renderer, property, value, ControlForm ? ControlForm->VideoColorLabels() : TColorLabels{});
}

// Only the fields for the current kind are filled; the others stay at their defaults, which the
// apply paths read as absent.
TColorRenderer TVideoForm::ColorRenderer(ComPtr<IMixerPinConfig2>& overlayPin)
{
    TColorRenderer renderer;
    renderer.Kind = FKind;
    if (FKind == vrVMR9) {
        renderer.Mixer = FVMR9Mixer.Get();
        renderer.InputSubtype = VMRInputSubtype(FRenderer.Get());
    } else if (FKind == vrOverlay2 || FKind == vrOverlay) {
        overlayPin = OverlayColorPin(FOverlayMixer.Get());
        renderer.OverlayPin = overlayPin.Get();
    }
    return renderer;
}

bool TVideoForm::ColorControlsAvailable()
{
    if (!FRenderer)
        return true;  // no picture: nothing to say yet
    ComPtr<IMixerPinConfig2> overlayPin;
    return RendererHasColorControls(ColorRenderer(overlayPin));
}
