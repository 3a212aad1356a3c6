// The main window's extras pages with real windows: the equaliser heard through the real
// sound processor, the sound processing sliders, the surround power buttons against the
// effect doubles, the bookmark list, the stream menus and the settings round trip.
#include "ui/Control_Unit.h"
#include "ui/RegistrySettingsStore.h"
#include "ui/VideoColorCore.h"

#include "DSFilters/ParvoluxSoundProcessor.h"
#include "engine/SRS_CircleSurroundII.h"
#include "engine/SRS_TruSurroundXT.h"
#include "graphics/Bitmap32.h"
#include "graphics/Image32.h"
#include "DSFilters/PvlEqCore.h"
#include "tests/DSFilters/PvlEqGraph.h"
#include "tests/support/PlayerEngineStandIn.h"
#include "tests/support/SurroundEffectDoubles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>

using namespace pvltest;

namespace {
using TLog = std::vector<std::string>;

// Answers IAMStreamSelect with a fixed number of streams and logs what is enabled.
class TStreamSelectDouble : public TBCUnknown, public IAMStreamSelect {
public:
    // The outer unknown is null, so the object is not aggregated. FLog is held by reference, so
    // the caller's log must outlive it; the stream-menu test declares its log before creating this
    // double.
    TStreamSelectDouble(DWORD count, TLog& log) : TBCUnknown(nullptr), FCount(count), FLog(log) {}
    PVL_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        // Only IAMStreamSelect is answered here. Every other IID goes to the base, which covers
        // IUnknown.
        if (iid == __uuidof(IAMStreamSelect))
            return GetInterface(static_cast<IAMStreamSelect*>(this), object);
        return TBCUnknown::NonDelegatingQueryInterface(iid, object);
    }
    // Reports the fixed count. With a count of 2, the chapter mapped to stream 2 lies outside the
    // filter, and the test expects no Enable call for it.
    HRESULT STDMETHODCALLTYPE Count(DWORD* count) override
    {
        *count = FCount;
        return S_OK;
    }
    // The stream-menu test checks only what Enable logs, so this query returns E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE Info(long, AM_MEDIA_TYPE**, DWORD*, LCID*, DWORD*, WCHAR**, IUnknown**, IUnknown**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Enable(long index, DWORD flags) override
    {
        // Logs as "Enable <index> <flags>". The expectations compare these strings exactly, for
        // example "Enable 1 1".
        FLog.push_back("Enable " + std::to_string(index) + " " + std::to_string(flags));
        return S_OK;
    }

private:
    DWORD FCount;
    TLog& FLog;
};

// An engine double that appends each relevant call to Log in order. Tests compare Log as a whole,
// so both the order and the exact text of each entry matter.
class TSoundEngine : public TPlayerEngineStandIn {
public:
    // The bookmark test expects this same value as a stored position and shows it as "00:00:01".
    TSoundEngine() { Position = 12345678; }
    TLog Log;
    std::vector<std::string> Chapters, AudioStreams, Languages;
    // Entries behind a stream-selecting filter: chapter or audio entry -> stream index.
    std::map<std::pair<bool, int>, int> Selectors;
    ComPtr<IUnknown> Selector;
    // Indexed by the truSurround flag: [0] is Circle Surround, [1] is TruSurround.
    bool Wanted[2] = {false, false};

    void SetVolume(int32_t volume) override { Log.push_back("SetVolume " + std::to_string(volume)); }
    std::vector<std::string> AudioStreamNames() override { return AudioStreams; }
    int VideoPins = 0;
    int VideoPinCount() override { return VideoPins; }
    void SelectAudioStream(int index) override { Log.push_back("SelectAudioStream " + std::to_string(index)); }
    std::vector<std::string> ChapterNames() override { return Chapters; }
    bool SubtitlesPresent() override { return !Languages.empty(); }
    std::vector<std::string> SubtitleLanguages() override { return Languages; }
    int SelectedSubtitleLanguage() override { return 0; }
    void SelectSubtitleLanguage(int index) override { Log.push_back("SelectedLanguage " + std::to_string(index)); }
    // On a hit, hands out the one shared Selector filter and the mapped stream index. On a miss,
    // it leaves both outputs untouched.
    bool StreamSelector(bool chapter, int index, ComPtr<IUnknown>& filter, int& streamIndex) override
    {
        const auto found = Selectors.find({chapter, index});
        if (found == Selectors.end())
            return false;
        filter = Selector;
        streamIndex = found->second;
        return true;
    }
    void SetPosition(int64_t position) override { Log.push_back("SetPosition " + std::to_string(position)); }
    void SetFilterState(uint8_t state) override { Log.push_back("SetFilterState " + std::to_string(state)); }
    bool SurroundWanted(bool truSurround) override { return Wanted[truSurround]; }
    // Records the wish so SurroundWanted reads it back, and logs it as "Wanted TS 1", "Wanted CS
    // 0" and so on.
    void SetSurroundWanted(bool truSurround, bool value) override
    {
        Wanted[truSurround] = value;
        Log.push_back(std::string("Wanted ") + (truSurround ? "TS " : "CS ") + (value ? "1" : "0"));
    }
    // Always succeeds with the requested state, so an activation never fails in these tests.
    bool SetSurroundActive(bool truSurround, bool active) override
    {
        Log.push_back(std::string("Active ") + (truSurround ? "TS " : "CS ") + (active ? "1" : "0"));
        return active;
    }
};

// Each test gets a freshly created and shown control form, wired to the engine double and a real
// sound processor.
class SoundPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        App.ShowExceptions = false;
        Form = App.CreateForm<TControlForm>();
        Form->Engine = &Engine;
        Form->PvlSprocessor = &Processor;
        Form->Show();
    }
    // Processor is declared after App, so it is destroyed before App tears down its forms.
    // Clearing the pointer keeps the form from reaching a processor that is already gone.
    void TearDown() override { Form->PvlSprocessor = nullptr; }

    // Index into the preset popup. From the tests: 0 is "(Default) Disabled", 5 is "Full Bass &&
    // Treble", 6 is "Full Treble" and 14 is "Rock".
    TMenuItem* Preset(int index) { return Form->EQ_Preset_Popupmenu->Items()->Items(index); }

    // Declared first, so COM is initialised before the application, form and processor are built,
    // and released after them.
    TComInit Com;
    TApplication App;
    TSoundEngine Engine;
    TParvoluxSoundProcessor Processor{nullptr};
    TControlForm* Form = nullptr;
};

// ---- the equaliser and the pre-amplifier, heard ----

// At this rate each tone sits inside the band named after it (the equaliser's bins are a
// 1024-point transform's).
constexpr uint32_t kRate = 32000;
// Each tone is written at 0.1 of full scale. The sum peaks at most at 0.3, which leaves room for a
// +6 dB treble boost or a doubled pre-amplifier without clipping.
constexpr double kTones[] = {60, 1000, 14000};

// The amplitude of one frequency over the middle half of interleaved 16-bit stereo (left).
double ToneLevel(const std::vector<int16_t>& samples, double hz)
{
    // Skips the first and last quarter of the frames, so any start-up or tail of the processing is
    // left out of the measurement.
    const size_t frames = samples.size() / 2;
    const size_t first = frames / 4, count = frames / 2;
    double re = 0, im = 0;
    // A single-frequency correlation. Left samples sit at even indices of the interleaved buffer.
    for (size_t f = first; f < first + count; ++f) {
        const double phase = 2 * std::numbers::pi * hz * static_cast<double>(f) / kRate;
        re += samples[f * 2] * std::cos(phase);
        im += samples[f * 2] * std::sin(phase);
    }
    // For a sine of amplitude A, the cos and sin sums reach about A·count/2, so 2·|sum|/count
    // returns A. A tone of 0.1·32767 reads about 3277.
    return 2 * std::hypot(re, im) / static_cast<double>(count);
}

int Peak(const std::vector<int16_t>& samples)
{
    int peak = 0;
    // Looks at the middle half of the raw interleaved values, both channels together.
    for (size_t i = samples.size() / 4; i < samples.size() * 3 / 4; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

double Decibels(double ratio)
{
    // A ratio of 2 gives about +6.02 dB, and 0.5 gives about -6.02 dB.
    return 20 * std::log10(ratio);
}

// What the core's gain table does to a tone for these band positions: the band holding the
// tone's bin sets 10^(value / 100), a tenth of a value being half a decibel.
double PredictedChange(double hz, const std::array<int8_t, 10>& positions)
{
    // Rounds hz·1024/32000 to a bin: 60 Hz gives 1.92, so 2; 1 kHz gives 32; 14 kHz gives 448.
    const int bin = static_cast<int>(std::lround(hz * 1024 / kRate));
    int band = 0;
    // Advances while the bin reaches the next band's starting edge. It never goes past band 9.
    while (band < 9 && bin >= EQBandEdges[static_cast<size_t>(band) + 1])
        ++band;
    // The gain 10^(value/100) is 20·value/100 = value/5 dB. A value of 50, for example, predicts
    // +10 dB.
    return EQBandValue(positions[static_cast<size_t>(band)]) / 5.0;
}

class SoundPagesHeard : public SoundPages {
protected:
    // The three tones through the processor as the form has set it.
    std::vector<int16_t> Heard()
    {
        // Builds a new graph on each call: WAV source, then processor, then test sink. It runs
        // until EC_COMPLETE or 20 s, then stops.
        auto graph = NewGraph();
        auto sink = NewComObject<TTestSink>();
        EXPECT_EQ(graph->AddFilter(sink.Get(), L"Sink"), S_OK);
        EXPECT_EQ(graph->AddFilter(Processor.Filter(), L"Sound processor"), S_OK);
        EXPECT_EQ(ConnectWav(graph.Get(), Wav(), Processor.InputPin()), S_OK);
        EXPECT_EQ(graph->ConnectDirect(Processor.OutputPin(), sink->InputPin(), nullptr), S_OK);
        EXPECT_EQ(RunUntilComplete(graph.Get(), 20000), EC_COMPLETE);
        ComPtr<IMediaControl> control;
        graph.As(&control);
        control->Stop();
        // Takes the processor out of this graph so the next Heard call can add it to a new one.
        Processor.RemoveFilterFromGraph();
        const std::vector<uint8_t> data = sink->AllData();
        // Reinterprets the sink's bytes as interleaved 16-bit stereo. A stray odd byte is dropped
        // by the halving.
        std::vector<int16_t> samples(data.size() / 2);
        std::memcpy(samples.data(), data.data(), samples.size() * 2);
        return samples;
    }
    const std::string& Wav()
    {
        // Written once per fixture and cached in FWav. The file lives in the fixture's temporary
        // folder.
        if (FWav.empty()) {
            FWav = Folder.File("tones.wav");
            // The generator ignores its second argument, so every channel carries the same mix of
            // the three tones.
            WriteWav(FWav, TWavSpec{kRate, 2, 16, false, false, 0, 2.0}, [](uint32_t frame, uint16_t) {
                double v = 0;
                for (const double hz : kTones)
                    v += 0.1 * std::sin(2 * std::numbers::pi * hz * frame / kRate);
                return v;
            });
        }
        return FWav;
    }
    // Each tone's change in decibels against the file as it was written.
    std::vector<double> Changes(const std::vector<int16_t>& heard)
    {
        std::vector<double> changes;
        for (const double hz : kTones)
            changes.push_back(Decibels(ToneLevel(heard, hz) / (0.1 * 32767)));
        return changes;
    }

    TTempDir Folder;
    std::string FWav;
};

TEST_F(SoundPagesHeard, PresetsAndABandMovedByHandShapeWhatIsHeard)
{
    // "(Default) Disabled" leaves every tone as it was.
    Preset(6)->Click();
    Preset(0)->Click();
    EXPECT_FALSE(Processor.EqualizerEnabled());
    for (const double change : Changes(Heard()))
        EXPECT_NEAR(change, 0, 0.5);

    // "Full Treble": 60 Hz down and 14 kHz up as the core predicts.
    Preset(6)->Click();
    EXPECT_EQ(Form->Label22->Caption(), "Full Treble");
    EXPECT_EQ(Form->EQ_Preset_Popupmenu->Tag, 6);
    EXPECT_TRUE(Processor.EqualizerEnabled());
    const std::vector<double> treble = Changes(Heard());
    // The measured change must stay within 1 dB of what the core's gain table gives for the Full
    // Treble band positions.
    EXPECT_NEAR(treble[0], PredictedChange(60, EQPresetValues[6]), 1.0);
    EXPECT_NEAR(treble[2], PredictedChange(14000, EQPresetValues[6]), 1.0);
    EXPECT_LT(treble[0], -3.0);
    EXPECT_GT(treble[2], 6.0);

    // Home on the 1 kHz band takes it to the top: 1 kHz rises, and one "Custom" item follows.
    Preset(0)->Click();
    Form->EQ_1K->SetFocus();
    // Home takes the trackbar to its minimum, -100, which is the top. Negative positions boost,
    // since 1 kHz then rises by more than 5 dB.
    SendMessageA(Form->EQ_1K->Handle(), WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(Form->EQ_1K->Position(), -100);
    TMenuItem* items = Form->EQ_Preset_Popupmenu->Items();
    // The 19 presets plus one appended "Custom" item. The focus test shows 19 when no custom item
    // is added.
    ASSERT_EQ(items->Count(), 20);
    EXPECT_EQ(items->Items(19)->Caption, "Custom");
    EXPECT_TRUE(items->Items(19)->Checked);
    // A Tag of -1 marks the custom state, in place of a preset index.
    EXPECT_EQ(Form->EQ_Preset_Popupmenu->Tag, -1);
    EXPECT_EQ(Form->Label22->Caption(), "Custom");
    const std::vector<double> custom = Changes(Heard());
    EXPECT_GT(custom[1], 5.0);
    // Every other band keeps the flat Disabled positions, so 60 Hz stays near 0 dB.
    EXPECT_NEAR(custom[0], 0, 1.0);
    SendMessageA(Form->EQ_1K->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(items->Count(), 20) << "a second move adds no second \"Custom\"";
    // Down moves one step toward the bottom, -100 to -99. Settings.Eq holds the slider positions,
    // and index 4 is the 1 kHz band.
    EXPECT_EQ(Form->Settings.Eq[4], -99);
}

TEST_F(SoundPagesHeard, PreAmplifierAtTheTopDoublesThePeak)
{
    Preset(0)->Click();
    const int before = Peak(Heard());
    // The processor reads 20000 here and 15000 for a stored PreAmp of 500, which is 10000 +
    // 10·position. Since 20000 doubles the peak, 10000 is unity gain.
    Form->PreAmp_Slider->SetPosition(1000);
    EXPECT_TRUE(Processor.AmplifyEnabled());
    EXPECT_EQ(Processor.Amplify(), 20000);
    // The 0.3 full-scale mix doubles to 0.6, so the peak ratio stays clean at 2.
    EXPECT_NEAR(Peak(Heard()) / static_cast<double>(before), 2.0, 0.05);
}

// ---- without sound ----

TEST_F(SoundPages, PresetChosenWhileABandHasTheFocusStaysThatPreset)
{
    // With focus on a band, the slider moves made by the preset must not be taken for a hand move
    // that adds "Custom".
    Form->EQ_60->SetFocus();
    Preset(14)->Click();
    EXPECT_EQ(Form->Label22->Caption(), "Rock");
    EXPECT_EQ(Form->EQ_Preset_Popupmenu->Tag, 14);
    EXPECT_EQ(Form->EQ_Preset_Popupmenu->Items()->Count(), 19);
    // Rock puts the 60 Hz band at -40.
    EXPECT_EQ(Form->EQ_60->Position(), -40);
}

TEST_F(SoundPages, VolumeReleasesMuteAndUnmutingRestoresTheTrackBar)
{
    // The expected log maps position 150 to 9850 and 300 to 9700. Muting sends 0, and unmuting
    // resends 9850.
    Form->Volume_TrkBar->SetPosition(150);
    Form->Mute_Btn->SetDown(true);
    Form->Mute_BtnClick(Form->Mute_Btn);
    EXPECT_TRUE(Form->Settings.MasterVolumeMute);
    Form->Mute_Btn->SetDown(false);
    Form->Mute_BtnClick(Form->Mute_Btn);
    Form->Mute_Btn->SetDown(true);
    // Moving the volume while the button is down releases mute and sends the new level.
    Form->Volume_TrkBar->SetPosition(300);
    EXPECT_FALSE(Form->Mute_Btn->Down());
    EXPECT_EQ(Engine.Log, (TLog{"SetVolume 9850", "SetVolume 0", "SetVolume 9850", "SetVolume 9700"}));
}

TEST_F(SoundPages, SurroundPowerTogglesTheWishWithoutAFileAndSwitchesTheEffectWithOne)
{
    // The effect double is created first. The test requires its Result to be S_OK and the wrapper
    // to then report its filter present.
    TTruSurroundDouble effect;
    ASSERT_EQ(effect.Result(), S_OK);
    TSRS_TruSurroundXT truSurround(nullptr);
    ASSERT_TRUE(truSurround.IsFilterPresent());
    Form->SRS_TS1 = &truSurround;
    // Speaker type 2 selects TruSurround, as in the stepper test.
    Form->Settings.SpeakerType = 2;

    // Before State is set, the click only flips the form's state: Tag 1 and an enabled level bar,
    // with nothing logged to the engine.
    Form->SRS_TS_ONOFFMouseUp(Form->SRS_TS_ONOFF, mbLeft, 0, 0, 0);
    EXPECT_EQ(Form->SRS_TS_ONOFF->Tag, 1);
    EXPECT_TRUE(Form->SRS_TS_TBLevel->Enabled());
    // With State 1, the second click goes through the engine: first the wish is recorded, then the
    // effect is activated.
    Engine.State = 1;
    Form->SRS_TS_ONOFFMouseUp(Form->SRS_TS_ONOFF, mbLeft, 0, 0, 0);
    EXPECT_EQ(Engine.Log, (TLog{"Wanted TS 1", "Active TS 1"})) << "not in a graph: put in";
    // truSurround is a local that dies at the end of the test, before the form does.
    Form->SRS_TS1 = nullptr;
}

// A paint handler's picture on a grey ground, as 0xRRGGBB pixels.
std::vector<uint32_t> Painted(int width, int height, const std::function<void(HDC)>& paint)
{
    // A negative height makes the DIB top-down, so row 0 comes first. At 32 bits per pixel each
    // pixel is one uint32_t.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, width, height};
    // GRAY_BRUSH fills with 0x808080, the colour the art check treats as "nothing drawn".
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    paint(dc);
    // Makes sure all queued GDI drawing has reached the bits before they are copied.
    GdiFlush();
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + width * height);
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

TEST_F(SoundPages, OwnerDrawnControlsHaveTheirArtAndPowerShowsPressedWhileHeld)
{
    const struct {
        TImageList* List;
        int Count;
    } lists[] = {{Form->CheckBox_Images, 4}, {Form->RadioButton_Images, 4}, {Form->PowerBtn_Images, 5},
                 {Form->CloseExtras_Images, 3}};
    for (const auto& l : lists) {
        EXPECT_EQ(l.List->Count(), l.Count);
        // Every image but a spare one shows something.
        for (int i = 1; i < l.List->Count(); ++i) {
            const auto image = Painted(l.List->Width(), l.List->Height(), [&](HDC dc) { l.List->Draw(dc, 0, 0, i); });
            // An image whose every pixel is still the ground colour drew nothing.
            EXPECT_NE(std::count(image.begin(), image.end(), 0x808080u), static_cast<long>(image.size())) << i;
        }
    }

    TPaintBox* power = Form->SRS_TS_ONOFF;
    // The power button's 43×17 images, drawn straight from its image list for comparison.
    const auto image = [&](int index) { return Painted(43, 17, [&](HDC dc) { Form->PowerBtn_Images->Draw(dc, 0, 0, index); }); };
    const auto shown = [&] { return Painted(43, 17, [&](HDC dc) { power->OnPaint(power, dc); }); };
    // Off shows image 3, held down shows image 2, and after release (now on) it shows image 1.
    EXPECT_EQ(shown(), image(3)) << "off";
    power->OnMouseDown(power, mbLeft, 0, 5, 5);
    EXPECT_EQ(shown(), image(2)) << "pressed";
    EXPECT_NE(image(2), image(3));
    power->OnMouseUp(power, mbLeft, 0, 5, 5);
    EXPECT_EQ(shown(), image(1)) << "released: on";
}

TEST_F(SoundPages, CircleSurroundSpeakerTypeStaysOverLoads)
{
    TCircleSurroundDouble effect;
    ASSERT_EQ(effect.Result(), S_OK);
    TSRS_CircleSurroundII circle(nullptr);
    Form->SRS_CS1 = &circle;
    circle.SetTruBassSpeakerType(static_cast<TSRS_CS_SpeakerSize>(3));
    // Ten refreshes must leave the stored speaker type alone. Type 3 shows as slider position 2.
    for (int load = 0; load < 10; ++load)
        Form->UpdateSRSControls();
    EXPECT_EQ(static_cast<int>(circle.TruBassSpeakerType()), 3);
    EXPECT_EQ(Form->SRS_CS_SpkSize->Position(), 2);
    Form->SRS_CS1 = nullptr;
}

TEST_F(SoundPages, StepperSkipsTheSurroundPageThatCannotShow)
{
    Form->Settings.SpeakerType = 2;  // TruSurround, not installed
    // From position 1, Next shows notebook page 1.
    Form->UpDown1->SetPosition(1);
    Form->UpDown1Click(Form->UpDown1, btNext);
    EXPECT_EQ(Form->Notebook1->PageIndex(), 1);
    Form->UpDown1->SetPosition(2);
    // Page 2 is TruSurround, which cannot show with this speaker type, so Next from 2 lands on 3
    // and Prev from 2 lands on 1.
    Form->UpDown1Click(Form->UpDown1, btNext);
    EXPECT_EQ(Form->UpDown1->Position(), 3);
    EXPECT_EQ(Form->Label19->Caption(), "Video Color Settings");
    Form->UpDown1->SetPosition(2);
    Form->UpDown1Click(Form->UpDown1, btPrev);
    EXPECT_EQ(Form->UpDown1->Position(), 1);
    EXPECT_EQ(Form->Label19->Caption(), "Sound Processing");
    EXPECT_TRUE(Form->ExtrasFrame->Visible());

    // The extras popup lists the six pages, checks the current one, and clicking an item jumps to
    // its page.
    Form->Extras_PopupMenuPopup(nullptr);
    TMenuItem* items = Form->Extras_PopupMenu->Items();
    ASSERT_EQ(items->Count(), 6);
    EXPECT_EQ(items->Items(1)->Caption, "Sound Processing");
    EXPECT_TRUE(items->Items(1)->Checked);
    items->Items(5)->Click();
    EXPECT_EQ(Form->Label19->Caption(), "Media Info");

    // Hiding the extras shrinks the client area by exactly the notebook's height.
    const int shown = Form->ClientRect().Height();
    Form->ShowExtras(false);
    EXPECT_FALSE(Form->ExtrasFrame->Visible());
    EXPECT_EQ(shown - Form->ClientRect().Height(), Form->Notebook1->Height());
}

// ---- bookmarks ----

TEST_F(SoundPages, BookmarksKeepNamesTimesPositionsAndFittedThumbnails)
{
    EXPECT_FALSE(Form->Bkmark_ListView->Visible());
    // A bookmark without a picture becomes row 0. The list appears once it holds a row.
    EXPECT_EQ(Form->MakeBookmark(nullptr, 12345678), 0);
    EXPECT_TRUE(Form->Bkmark_ListView->Visible());
    TBitmap32 wide;
    wide.SetSize(160, 90);
    wide.Clear(0xFFFFFFFF);
    const int64_t full = 0x0123456789ABCDEFLL;
    // The returned value is the new row's index.
    EXPECT_EQ(Form->AddBookmark("Stored", &wide, full), 1);

    TBookmark mark;
    Form->Getbookmark(0, mark);
    EXPECT_EQ(mark.Name, "Bookmark 01");
    EXPECT_EQ(mark.TimeText, "00:00:01");
    EXPECT_EQ(mark.Position, 12345678);
    // -1 means the bookmark has no picture.
    EXPECT_EQ(Form->BookmarkImageIndex(0), -1);
    Form->Getbookmark(1, mark);
    EXPECT_EQ(mark.Position, full);
    TBitmap32 thumbnail;
    ASSERT_TRUE(Form->GetBookmarkImage(Form->BookmarkImageIndex(1), thumbnail));
    // A 160×90 picture fitted to 100 wide is about 56 high. That leaves black bands of about 22
    // rows, so row 10 is black and row 50 is picture.
    EXPECT_EQ(thumbnail.Width(), 100);
    EXPECT_EQ(thumbnail.Height(), 100);
    EXPECT_EQ(thumbnail.Pixel(50, 10), 0xFF000000u) << "the band above the fitted picture is black";
    EXPECT_EQ(thumbnail.Pixel(50, 50), 0xFFFFFFFFu);
    TBookmark untouched{"x", "y", 7};
    // An index past the last row leaves the given record as it was.
    Form->Getbookmark(2, untouched);
    EXPECT_EQ(untouched.Position, 7);

    // A renamed row renames its menu item; the Delete key takes the selected row.
    TMenuItem item(nullptr);
    Form->SetBookmarkMenu(0, &item);
    Form->Bkmark_ListViewEdited(Form->Bkmark_ListView, 0, "Intro");
    // The caption joins the new name and the time with two blanks.
    EXPECT_EQ(item.Caption, "Intro  00:00:01");
    Form->ForgetBookmarkMenus();
    Form->Bkmark_ListView->SetSelected(1, true);
    // Delete removes the selected row 1, leaving one bookmark.
    Form->Bkmark_ListViewKeyDown(Form->Bkmark_ListView, VK_DELETE);
    EXPECT_EQ(Form->BookmarkCount(), 1);
    Form->Bkmark_ListView->SetSelected(0, true);
    // A double click seeks to the stored position first, then sets filter state 1.
    Form->Bkmark_ListViewDblClick(Form->Bkmark_ListView);
    EXPECT_EQ(Engine.Log, (TLog{"SetPosition 12345678", "SetFilterState 1"}));
    // Deleting the last bookmark hides the list again.
    Form->Bkmark_Delete1Click(nullptr);
    EXPECT_FALSE(Form->Bkmark_ListView->Visible());
}

// ---- stream menus ----

TEST_F(SoundPages, ChaptersAndAudioStreamsGoThroughTheirSelectors)
{
    TLog enabled;
    Engine.Selector = NewComObject<TStreamSelectDouble>(2, enabled);
    Engine.Chapters = {"One", "Two"};
    Engine.AudioStreams = {"English", "German"};
    // Chapter 0 maps to stream 1, chapter 1 to stream 2, and audio 1 to stream 0. Audio 0 has no
    // selector entry.
    Engine.Selectors = {{{true, 0}, 1}, {{true, 1}, 2}, {{false, 1}, 0}};
    const struct {
        bool Chapter;
        int Tag;
        TLog Enabled, Engine;
    } cases[] = {{true, 0, {"Enable 1 1"}, {}},
                 {true, 1, {}, {}},  // stream 2 of a filter with two
                 {true, 5, {}, {}},
                 {false, 0, {}, {"SelectAudioStream 0"}},
                 {false, 1, {"Enable 0 1"}, {}},
                 {false, 7, {}, {}}};
    // A selector entry leads to Enable with flags 1. Audio without an entry goes to the engine's
    // SelectAudioStream. Tags 5 and 7 are beyond the names, and stream 2 is beyond the count, so
    // they do nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Chapter) + " " + std::to_string(c.Tag));
        // Both logs are cleared per case, so each expectation sees only that case's calls.
        enabled.clear();
        Engine.Log.clear();
        TMenuItem item(nullptr);
        item.Tag = c.Tag;
        if (c.Chapter)
            Form->ChangeChapterClick(&item);
        else
            Form->ChangeStreamClick(&item);
        EXPECT_EQ(enabled, c.Enabled);
        EXPECT_EQ(Engine.Log, c.Engine);
    }

    Engine.Log.clear();
    Engine.Languages = {"English", "French"};
    Form->SelectSubtitles(1);
    TMenuItem french(nullptr);
    french.Tag = 1;
    Form->ChangeSubtitlesClick(&french);
    // Both SelectSubtitles(1) and a click on the item tagged 1 reach the engine, each logging one
    // entry.
    EXPECT_EQ(Engine.Log, (TLog{"SelectedLanguage 1", "SelectedLanguage 1"}));
}

// ---- settings ----

TEST_F(SoundPages, ExtrasWriteWhiteAndTheEnhancerSaysWhatItNeeds)
{
    EXPECT_EQ(Form->ExtrasFrame->Color(), clBlack);
    EXPECT_EQ(Form->ExtrasFrame->Font.Color(), clWhite);
    auto* note = dynamic_cast<TLabel*>(Form->FindComponent("Label72"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Caption(), "Works only with 2 ch. audio");
    EXPECT_EQ(note->FontColor, RGB(255, 255, 255));
    TWinControl* page = Form->Notebook1->Pages(1);
    // Page 1 is the Sound Processing page.
    ASSERT_EQ(note->Parent(), page);
    // Inside the extras panel (a hidden page has no size) and clear of every other control on
    // its page.
    const TRect bounds = note->BoundsRect();
    EXPECT_GE(bounds.left, 0);
    EXPECT_LE(bounds.right, Form->ExtrasFrame->Width());
    for (int i = 0; i < page->ControlCount(); ++i) {
        TControl* other = page->Controls(i);
        if (other == note)
            continue;
        SCOPED_TRACE(other->Name);
        const RECT a = bounds, b = other->BoundsRect();
        RECT overlap;
        EXPECT_FALSE(IntersectRect(&overlap, &a, &b));
    }
}

TEST_F(SoundPages, SettingsMoveToAndFromTheControls)
{
    // Drops the first character so the path is relative to HKEY_CURRENT_USER.
    const std::string key = SettingsKeyPath("").substr(1);
    HKEY existing = nullptr;
    // Remembers whether settings existed, so the key is deleted at the end only when this test
    // created it.
    const bool hadSettings = RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &existing) == ERROR_SUCCESS;
    if (existing)
        RegCloseKey(existing);
    TPlayerSettings stored;
    stored.MasterVolume = 3000;
    stored.MasterVolumeMute = true;
    stored.PreAmp = 500;
    stored.DynAmpAttack = 2000;
    stored.EqPreset = -1;
    stored.Eq = {-50, -40, -30, -20, -10, 10, 20, 30, 40, 50};
    stored.ActiveExtras = -1;
    {
        TRegistrySettingsStore store;
        WriteSettingsModel(store, stored);
    }

    ASSERT_TRUE(Form->ReadSettings());
    EXPECT_EQ(Form->Volume_TrkBar->Position(), 3000);
    EXPECT_TRUE(Form->Mute_Btn->Down());
    EXPECT_EQ(Form->EQ_Preset_Popupmenu->Tag, -1);
    EXPECT_EQ(Form->EQ_60->Position(), -50);
    EXPECT_EQ(Form->EQ_16K->Position(), 50);
    EXPECT_FALSE(Form->ExtrasFrame->Visible()) << "\"ActiveExtras\" -1 hides the panel";
    // Stored PreAmp 500 reaches the processor as 15000.
    EXPECT_EQ(Processor.Amplify(), 15000);
    EXPECT_EQ(Processor.DynamicAttackTime(), 2000);
    // Nothing stored sets this value, yet the form still sends the slider's own value.
    EXPECT_EQ(Processor.DynamicReleaseTime(), 3000) << "an unchanged slider is still sent";

    Form->Volume_TrkBar->SetPosition(4000);
    // Next from position 5 stays at 5. WriteSettings then saves 5 as the active page.
    Form->UpDown1->SetPosition(5);
    Form->UpDown1Click(Form->UpDown1, btNext);
    Form->WriteSettings();
    TPlayerSettings back;
    {
        TRegistrySettingsStore store;
        ASSERT_TRUE(ReadSettingsModel(store, back));
    }
    EXPECT_EQ(back.MasterVolume, 4000);
    // Moving the volume released the stored mute, so it is written back as false.
    EXPECT_FALSE(back.MasterVolumeMute);
    EXPECT_EQ(back.ActiveExtras, 5);
    EXPECT_EQ(back.EqPreset, -1);
    EXPECT_EQ(back.Eq, stored.Eq);
    EXPECT_EQ(back.PreAmp, 500);
    // A key that existed before is left holding the values this test wrote.
    if (!hadSettings)
        RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
}

}  // namespace

// ---- what the extras panel shows ----

// A text's size in the font its window writes with.
SIZE TextExtent(HWND wnd, const std::string& text)
{
    // Selects the window's own font, taken from WM_GETFONT, so the measurement matches what the
    // label draws. The old object is restored before the DC is released.
    const HDC dc = GetDC(wnd);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(wnd, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    return size;
}

// Every control of a parent lies inside it and clear of its siblings.
void ExpectLaidOut(TWinControl* parent)
{
    SCOPED_TRACE(parent->Name);
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* control = parent->Controls(i);
        SCOPED_TRACE(control->Name);
        const RECT a = control->BoundsRect();
        // Bounds are in the parent's client coordinates and must lie within its width and height.
        EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= parent->Width() && a.bottom <= parent->Height());
        // Starts at i + 1, so each pair of siblings is checked once.
        for (int j = i + 1; j < parent->ControlCount(); ++j) {
            const RECT b = parent->Controls(j)->BoundsRect();
            RECT overlap;
            EXPECT_FALSE(IntersectRect(&overlap, &a, &b)) << "over " << parent->Controls(j)->Name;
        }
    }
}

TEST_F(SoundPages, ExtrasHeadAndColourPageTextsFitInsideTheirPlaces)
{
    ExpectLaidOut(Form->Panel7);
    Form->Notebook1->SetPageIndex(4);  // a hidden page has no size
    ExpectLaidOut(Form->Notebook1->Pages(4));
    const auto expectFits = [](TLabel* label, const std::string& text) {
        label->SetCaption(text);
        const TRect client = label->ClientRect();
        const SIZE size = TextExtent(label->Handle(), text);
        EXPECT_LE(size.cx, client.Width()) << text;
        EXPECT_LE(size.cy, client.Height()) << text << ": one line";
    };
    // Every page's caption, shown in Label19 by the page-change handler, must fit on one line.
    for (int page = 0; page < Form->Notebook1->PageCount(); ++page) {
        Form->Notebook1->SetPageIndex(page);
        Form->Notebook1PageChanged(Form->Notebook1);
        ASSERT_EQ(Form->Label19->Caption(), Form->Notebook1->Pages(page)->Caption());
        expectFits(Form->Label19, Form->Label19->Caption());
    }
    // Label21 can show each of these three texts.
    for (const char* text : {"Using Decoder ColorControls", "Using Video Renderer ColorControls", NoColorControlsLabel})
        expectFits(Form->Label21, text);
    // The widest read-out the range labels are expected to show.
    for (TLabel* range : {Form->Label1, Form->Label15, Form->Label16, Form->Label18})
        expectFits(range, "Range= 20000.000000");
    // The head's buttons say what they are.
    EXPECT_EQ(Form->SpeedButton1->Caption(), "EQ");
    EXPECT_EQ(Form->SpeedButton3->Caption(), "...");
}

TEST_F(SoundPages, ALoadedFileSetsTheTogglesAndTheDelayControls)
{
    const struct {
        std::vector<std::string> Streams, Languages;
        int VideoPins;
        bool AudioToggle, SubtitleToggle;
    } cases[] = {
        {{"one", "two"}, {"English"}, 1, true, true},
        {{"one"}, {}, 0, false, false},
        {{}, {"English", "Deutsch"}, 1, false, true},
    };
    // The audio toggle becomes active only with more than one stream, and the subtitle toggle with
    // any language. The labels follow whether there is a video pin.
    for (const auto& c : cases) {
        Engine.AudioStreams = c.Streams;
        Engine.Languages = c.Languages;
        Engine.VideoPins = c.VideoPins;
        // Reads the engine's stream names, languages and video pin count.
        Form->NewFileLoaded();
        SCOPED_TRACE(c.Streams.size());
        EXPECT_EQ(Form->PaintBox323->Cursor, c.AudioToggle ? crHandPoint : crDefault);
        EXPECT_EQ(Form->PaintBox323->ShowHint, c.AudioToggle);
        EXPECT_EQ(Form->PaintBox323->Hint, "Toggle Audio");
        EXPECT_EQ(Form->PaintBox324->Cursor, c.SubtitleToggle ? crHandPoint : crDefault);
        EXPECT_EQ(Form->PaintBox324->ShowHint, c.SubtitleToggle);
        EXPECT_EQ(Form->PaintBox324->Hint, "Toggle Subtitles");
        // The audio delay belongs to a picture: its scale and read-out too.
        for (TLabel* label : {Form->Label2, Form->Label30, Form->Label31, Form->Label39}) {
            EXPECT_EQ(label->Enabled(), c.VideoPins > 0) << label->Name;
            // Checks that the window itself is disabled too, as well as the control's Enabled
            // flag.
            EXPECT_EQ(IsWindowEnabled(label->Handle()) != FALSE, c.VideoPins > 0) << label->Name;
        }
    }
}

TEST_F(SoundPages, PresetMenuShowsTheAmpersandOfItsName)
{
    TMenuItem* item = Preset(5);
    // In a menu, "&&" shows a single "&".
    EXPECT_EQ(item->Caption, "Full Bass && Treble") << "a single \"&\" would mark the blank after it";
    item->Click();
    EXPECT_EQ(Form->Label22->Caption(), "Full Bass & Treble");
    // With SS_NOPREFIX, the label shows its single "&" as written.
    EXPECT_NE(GetWindowLongA(Form->Label22->Handle(), GWL_STYLE) & SS_NOPREFIX, 0) << "the label shows it as it is";
}
