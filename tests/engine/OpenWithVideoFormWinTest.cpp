// The graph build with the real video window choosing and connecting the video renderer.
#include "tests/engine/OpenFixture.h"

#include "ui/CommonModuleEngine.h"
#include "ui/Video_Unit.h"

#include <map>

using namespace pvltest;

namespace {

// Fixture that creates a real TVideoForm and registers it in Services, so the engine's graph build
// picks and connects the video renderer through that window.
class OpenWithVideoForm : public TOpenFixture {
protected:
    OpenWithVideoForm()
    {
        App.ShowExceptions = false;
        Window = App.CreateForm<TVideoForm>();
        Services.VideoForm = Window;
    }
    ~OpenWithVideoForm() override
    {
        if (FEngine)
            FEngine->ClosePlayingFile();
        FEngine.reset();  // before the window it calls
    }
    TApplication App;
    TVideoForm* Window = nullptr;
};

TEST_F(OpenWithVideoForm, VideoGoesToThePreferredRenderer)
{
    TCommonModule& e = Engine();
    TCommonModuleEngine link(e);
    // The window reaches the engine only through this link, which lives only in the test body.
    Window->Engine = &link;
    ASSERT_FALSE(e.VideoRenderers.empty());
    const int index = Add({FixturePath("uncompressed.avi")});
    ASSERT_TRUE(e.PlayInList(index, false));
    EXPECT_EQ(RenderResult.Results.back(), S_OK);
    ASSERT_EQ(e.VideoPins.size(), 1u);
    EXPECT_EQ(e.VideoPins.front().State, pinRenders);
    ComPtr<IPin> renderer;
    ASSERT_EQ(e.VideoPins.front().Pin->ConnectedTo(&renderer), S_OK);
    // QueryPinInfo AddRefs info.pFilter, so each filter it returns is released below before info
    // is reused.
    PIN_INFO info{};
    ASSERT_EQ(renderer->QueryPinInfo(&info), S_OK);
    // The plain renderer's frame grabber stands in front of it: the renderer is one further.
    FILTER_INFO filter{};
    // QueryFilterInfo also AddRefs pGraph; that reference is released at once because only the
    // name is used.
    info.pFilter->QueryFilterInfo(&filter);
    if (filter.pGraph)
        filter.pGraph->Release();
    if (std::wstring(filter.achName) == L"Frame Grabber") {
        ComPtr<IEnumPins> pins;
        ComPtr<IPin> pin;
        info.pFilter->EnumPins(&pins);
        PIN_DIRECTION direction = PINDIR_INPUT;
        // The loop stops at the grabber's first output pin and skips any pin whose QueryDirection
        // fails; if the pins run out first, direction is still input and the next assert fails.
        while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK &&
               (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT)) {
        }
        info.pFilter->Release();
        ASSERT_EQ(direction, PINDIR_OUTPUT);
        // ReleaseAndGetAddressOf drops the grabber's input pin from renderer before it is
        // overwritten with the renderer's input pin.
        ASSERT_EQ(pin->ConnectedTo(renderer.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(renderer->QueryPinInfo(&info), S_OK);
    }
    CLSID classId{};
    info.pFilter->GetClassID(&classId);
    info.pFilter->Release();
    // The window's kind is the renderer really in the graph, and it is a preferred one.
    const std::map<TVideoRendererKind, CLSID> kindClass = {
        {vrVMR9, CLSID_VideoMixingRenderer9}, {vrVMR, CLSID_VideoMixingRenderer},
        {vrOverlay2, CLSID_OverlayMixer2Filter}, {vrOverlay, CLSID_OverlayMixer}, {vrNormal, CLSID_VideoRenderer}};
    ASSERT_TRUE(kindClass.contains(Window->RendererKind())) << "a renderer was chosen";
    EXPECT_EQ(classId, kindClass.at(Window->RendererKind())) << "the window's kind is the renderer in the graph";
    // Set to true if any entry of the engine's renderer list has the class of the filter found in
    // the graph.
    bool preferred = false;
    for (const auto& item : e.VideoRenderers)
        preferred = preferred || item->ClassID == classId;
    EXPECT_TRUE(preferred) << "a renderer of the preference list";
    EXPECT_TRUE(ProcessorFeedsRenderer());
    // Closing must leave the engine with no graph at all.
    e.ClosePlayingFile();
    EXPECT_EQ(e.GetFilterState(), esNoGraph);
}

}  // namespace
