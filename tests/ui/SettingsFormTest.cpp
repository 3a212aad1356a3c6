// The settings dialog in process with a stand-in engine: what it shows, and what its ways
// out give back.
#include "ui/PlayerEngine.h"
#include "ui/SettingsUnit.h"

#include "tests/support/LayoutCheck.h"
#include "tests/support/PlayerEngineStandIn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WineGraph.h"
#include "tests/ui/ScreenCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <tuple>

using namespace pvltest;

namespace {
// Gives the dialog three renderers, two audio devices of which only the second has its flag set,
// and one monitor, so that its lists have known rows to compare.
class TStandInEngine : public TPlayerEngineStandIn {
public:
    std::vector<TRendererEntry> RendererTable() override
    {
        return {{"VMR9", "vmr9", "Video Mixing Renderer 9"}, {"VMR", "vmr", "Video Mixing Renderer"},
                {"Normal", "normal", "Video Renderer"}};
    }
    std::vector<TAudioDeviceRow> AudioDevices() override
    {
        return {{"Default DirectSound Device", kDefaultAudioRender, false}, {"Digital out", "dev:spdif", true}};
    }
    std::vector<TMonitorRow> Monitors() override { return {{"Primary display driver", true}}; }
};

struct SettingsForm : ::testing::Test {
    TApplication app;
    TStandInEngine engine;
    TSettingsForm* form = nullptr;
    void SetUp() override
    {
        app.ShowExceptions = false;
        app.CreateForm<TForm>()->Show();
        form = app.CreateForm<TSettingsForm>();
        form->Engine = &engine;
    }
    // Runs the dialog; once it shows, `act` looks at it from a second thread (the GUI thread
    // waits in its loop meanwhile) and then the window gets `finish` (a click or a key).
    bool Run(TPlayerSettings& settings, bool firstRun, const std::function<void()>& act, const std::function<void()>& finish)
    {
        bool changed = false;
        // The window handle is made here, on the GUI thread, before the driver thread starts
        // polling it and posting to it.
        form->HandleNeeded();
        std::thread driver([&] {
            // Waits up to 5000 ms for the dialog to show, then 300 ms more before act runs. finish
            // must close the dialog, or Execute never returns and join waits forever.
            PumpUntil([&] { return IsWindowVisible(form->HandleOrNull()) != FALSE; }, 5000);
            Sleep(300);
            act();
            finish();
        });
        // Runs the modal loop on this thread. changed is not read by the tests, and the return
        // value tells whether the settings were applied.
        const bool result = form->Execute(settings, firstRun, changed);
        driver.join();
        return result;
    }
    // A click the GUI thread handles before this returns.
    void Click(TButton* button) { SendMessageA(button->Handle(), BM_CLICK, 0, 0); }
    // Posts a WM_COMMAND with BN_CLICKED instead of sending it, so the driver thread returns at
    // once instead of waiting on a handler that ends the modal loop.
    void Press(TButton* button)
    {
        PostMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button->Handle()), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button->Handle()));
    }
};
}

TEST_F(SettingsForm, FirstRunShowsItsOwnValuesAndEscapeAppliesThem)
{
    TPlayerSettings settings;
    settings.SpeakerType = 6;
    settings.ResumeMode = 0;
    const bool applied = Run(
        settings, true,
        [&] {
            // On the first run, the passed SpeakerType 6 and ResumeMode 0 are not shown. Stereo
            // and the ask option are shown instead, and Cancel is disabled.
            EXPECT_FALSE(form->CancelBtn->Enabled());
            EXPECT_EQ(form->Speakers_Selection->Text(), "2 Speakers (Stereo)");
            EXPECT_EQ(form->FullScreen_ComboBox->Text(), "Active Monitor");
            EXPECT_FALSE(form->FullScreen_ComboBox->Enabled());
            EXPECT_TRUE(form->AskMe->Checked());
            EXPECT_EQ(form->TreeView1->Selected(), form->TreeView1->Items.Item(0));
            // Of the engine's three renderers, vmr9 and normal go to the preferred list and vmr
            // stays in the available one.
            ASSERT_EQ(form->ListView2->Count(), 2);
            EXPECT_EQ(form->ListView2->Caption(0), "Video Mixing Renderer 9");
            EXPECT_EQ(form->ListView2->Caption(1), "Video Renderer");
            EXPECT_EQ(form->ListView1->Caption(0), "Video Mixing Renderer");
            EXPECT_EQ(form->AudioDevice_ComboBox->Text(), "Default DirectSound Device");
            // The selected default device has its flag false, which leaves the S/PDIF check box
            // disabled.
            EXPECT_FALSE(form->SPDIF_ChkBox->Enabled());
        },
        [&] { PostMessageA(form->Handle(), WM_KEYDOWN, VK_ESCAPE, 0); });
    EXPECT_TRUE(applied) << "Esc applies on the first run";
    // Escape wrote the shown values back: stereo as SpeakerType 1 and the ask option as ResumeMode
    // 2.
    EXPECT_EQ(settings.SpeakerType, 1);
    EXPECT_EQ(settings.ResumeMode, 2);
    EXPECT_EQ(settings.PreferredVideoRenderers, (std::vector<std::string>{"vmr9", "normal"}));
}

TEST_F(SettingsForm, CancelKeepsEverythingAndOkTakesTheMovedRenderers)
{
    TPlayerSettings settings;
    settings.PreferredVideoRenderers = {"normal"};
    settings.AudioRender = "dev:spdif";
    settings.PerfereSPDIF = true;
    const TPlayerSettings before = settings;
    // Clicking AlwaysContinue and then cancelling must leave every field equal to the copy taken
    // before.
    EXPECT_FALSE(Run(
        settings, false, [&] { SendMessageA(form->AlwaysContinue->Handle(), BM_CLICK, 0, 0); }, [&] { Press(form->CancelBtn); }));
    EXPECT_EQ(settings, before);

    EXPECT_TRUE(Run(
        settings, false,
        [&] {
            EXPECT_TRUE(form->CancelBtn->Enabled());
            EXPECT_TRUE(form->SPDIF_ChkBox->Enabled());
            EXPECT_TRUE(form->SPDIF_ChkBox->Checked());
            // VMR9 from Available to the end of Preferred, then up to the top.
            ASSERT_EQ(form->ListView1->Caption(0), "Video Mixing Renderer 9");
            form->ListView1->SetSelected(0, true);
            Click(form->SpeedButton7);
            EXPECT_TRUE(form->ListView2->Selected(1));
            Click(form->SpeedButton9);
            EXPECT_EQ(form->ListView2->Caption(0), "Video Mixing Renderer 9");
            SendMessageA(form->AlwaysContinue->Handle(), BM_CLICK, 0, 0);
            // The spin edit's text is set directly and read back on OK as HistoryFiles 7.
            SetWindowTextA(form->SpinEdit3->Handle(), "7");
        },
        [&] { Press(form->OKBtn); }));
    EXPECT_EQ(settings.PreferredVideoRenderers, (std::vector<std::string>{"vmr9", "normal"}));
    EXPECT_EQ(settings.ResumeMode, 0);
    EXPECT_EQ(settings.HistoryFiles, 7);
    // The stored device dev:spdif has its flag set, so the check box stayed enabled and
    // PerfereSPDIF remains true.
    EXPECT_TRUE(settings.PerfereSPDIF);
}

TEST_F(SettingsForm, EveryPageLaysItsControlsOutWithoutOverlapOrClippedCaptions)
{
    TPlayerSettings settings;
    Run(
        settings, false,
        [&] {
            // LayoutFaults is run on each page's window and then on the form itself, and every
            // overlap or clipped caption it returns becomes a separate failure.
            for (int i = 0; i < form->PageControl1->PageCount(); ++i) {
                const HWND page = form->PageControl1->Pages(i)->Handle();
                for (const std::string& fault : LayoutFaults(page))
                    ADD_FAILURE() << "page " << i << ": " << fault;
            }
            for (const std::string& fault : LayoutFaults(form->Handle()))
                ADD_FAILURE() << fault;
            // For a person to look at: the network page and the two advanced pages.
            for (const auto& [node, page, name] : {std::tuple{4, 12, "settings_network.jpg"},
                                                   {5, 3, "settings_advanced.jpg"},
                                                   {6, 5, "settings_advanced_audio.jpg"}}) {
                // Selecting the tree node as a user would switches the page control: nodes 4, 5
                // and 6 show pages 12, 3 and 5.
                SendMessageA(form->TreeView1->Handle(), TVM_SELECTITEM, TVGN_CARET,
                             reinterpret_cast<LPARAM>(form->TreeView1->Items.Item(node)->ItemId));
                EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(form->PageControl1->Pages(page)->Handle()) != FALSE; }, 3000))
                    << name;
                // Lets the page paint before the screen area under the dialog's window rectangle
                // is captured and saved as a JPEG.
                Sleep(200);
                RECT r{};
                GetWindowRect(form->Handle(), &r);
                const TRect box(r.left, r.top, r.right, r.bottom);
                SaveJpeg(CaptureScreen(box), box, name);
            }
        },
        [&] { Press(form->CancelBtn); });
}
