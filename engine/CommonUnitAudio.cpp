// The engine's audio path of a built graph: which audio stream plays, switching it, putting
// a surround effect in and out; and the two searches the graph build makes (the subtitle file
// beside a movie, the preferred MPEG-2 splitter).
#include "engine/CommonUnit.h"

#include "engine/AudioSwitching.h"
#include "engine/MyDSUtils.h"
#include "engine/SubtitleSearch.h"

namespace {

// One candidate splitter: its filter class and the name of the input pin that is looked up with
// FindPin once the filter is created.
struct TPreferredSplitter {
    CLSID ClassID;
    const wchar_t* InputPin;
};

// Tried in this order.
const TPreferredSplitter PreferredMPEG2Splitters[] = {
    {{0x9D2E5600, 0x9099, 0x11D0, {0xB0, 0xAC, 0x00, 0x60, 0x97, 0x70, 0x7A, 0x2C}}, L"Input"},
    {{0x3AE86B20, 0x7BE8, 0x11D1, {0xAB, 0xE6, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}}, L"Input"},  // MPEG-2 Splitter
    {{0xAFB6C280, 0x2C41, 0x11D3, {0x8A, 0x60, 0x00, 0x00, 0xF8, 0x1E, 0x0E, 0x4A}}, L"MPEG-2 Stream"},  // Demultiplexer
};

}  // namespace

bool TCommonModule::SearchSubtitles(const std::string& movieFile, std::string& subtitleFile)
{
    return FindSubtitleFile(movieFile, subtitleFile);
}

// Uses the graph that BuildingGraph() returns, so the splitter goes into the graph being built.
HRESULT TCommonModule::AddPerferedMPEG2Splitter(IPin* sourcePin, ComPtr<IBaseFilter>& splitter)
{
    return AddPerferedMPEG2Splitter(BuildingGraph(), sourcePin, splitter);
}

// Walks the table in order and skips classes that CanCreateFilter rejects. The first class that
// passes is the only one tried: if its create, FindPin, AddFilter or Connect fails, that error
// comes back at once. E_POINTER comes back when no class passes or the graph is null.
HRESULT TCommonModule::AddPerferedMPEG2Splitter(IGraphBuilder* graph, IPin* sourcePin, ComPtr<IBaseFilter>& splitter)
{
    // Cleared first, so every failing return leaves the caller with no splitter.
    splitter.Reset();
    if (!graph)
        return E_POINTER;
    for (const TPreferredSplitter& choice : PreferredMPEG2Splitters) {
        if (!CanCreateFilter(choice.ClassID))
            continue;
        ComPtr<IBaseFilter> filter;
        HRESULT result = CoCreateInstance(choice.ClassID, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&filter));
        if (FAILED(result))
            return result;
        ComPtr<IPin> input;
        result = filter->FindPin(choice.InputPin, &input);
        if (FAILED(result))
            return result;
        result = graph->AddFilter(filter.Get(), L"Perfered MPEG2 Splitter");
        if (FAILED(result))
            return result;
        result = graph->Connect(sourcePin, input.Get());
        if (FAILED(result)) {
            // A filter that was added but would not connect is taken out again. Earlier failures
            // return before AddFilter, so nothing is left in the graph.
            graph->RemoveFilter(filter.Get());
            return result;
        }
        splitter = filter;
        return result;
    }
    return E_POINTER;  // no splitter to add: adding none fails
}

// Returns an index into AudioStreams, not AudioPins. An entry with a Filter came from the
// splitter's IAMStreamSelect, and nonzero Info flags mark it as enabled. An entry without one
// holds a pin index and is current when that pin feeds the chain. Example: entries {Index 0} and
// {Index 2}, with pin 2 feeding the chain, give 1.
int TCommonModule::GetSelectedAudioStream()
{
    if (AudioPins.empty())
        return -1;
    for (size_t i = 0; i < AudioStreams.size(); ++i) {
        const TStreamInfo& stream = AudioStreams[i];
        bool current = false;
        if (stream.Filter) {
            ComPtr<IAMStreamSelect> select;
            DWORD flags = 0;
            current = SUCCEEDED(stream.Filter.As(&select)) &&
                      SUCCEEDED(select->Info(stream.Index, nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr)) &&
                      flags != 0;
        } else if (stream.Index >= 0 && static_cast<size_t>(stream.Index) < AudioPins.size()) {
            current = FeedsChain(AudioPins[static_cast<size_t>(stream.Index)].Pin.Get());
        }
        if (current)
            return static_cast<int>(i);
    }
    return -1;
}

// The argument is an AudioPins index, and only a pin the probe marked pinRenders can be chosen.
bool TCommonModule::SelectAudioStream(int pinIndex)
{
    if (pinIndex < 0 || static_cast<size_t>(pinIndex) >= AudioPins.size() ||
        AudioPins[static_cast<size_t>(pinIndex)].State != pinRenders)
        return false;
    std::vector<IPin*> pins;
    for (const TPinItem& item : AudioPins)
        pins.push_back(item.Pin.Get());
    bool stopGivenUp = false;
    NotePlace();
    const bool switched = SwitchAudioPin(Graph.Get(), pins, pins[static_cast<size_t>(pinIndex)], AudioChainInput.Get(), &stopGivenUp);
    // A stop that was given up closes the graph, but the switch result is still returned as it
    // was.
    if (stopGivenUp)
        CloseStuckGraph();
    return switched;
}

// Shared by both surround effects. It returns whether the effect is connected afterwards. When it
// is absent or not in the graph, it returns false. When it is already in the wanted state, it
// returns true without stopping the graph. When there is no graph or chain input, or the graph did
// not stop, nothing changes.
bool TCommonModule::SwitchSurround(TExternalFilterCntl& effect, bool inGraph, bool active,
                                   const std::function<HRESULT(IPin* upstream)>& insert, bool& ranThrough)
{
    ranThrough = false;
    if (!effect.IsFilterPresent() || !inGraph)
        return false;
    if (effect.IsFilterConnected() == active)
        return true;
    if (!Graph || !AudioChainInput)
        return effect.IsFilterConnected();
    // Stopped for the change; the position and the run state come back when it goes.
    NotePlace();
    const TGraphPause pause(Graph.Get());
    if (pause.StopGivenUp()) {
        CloseStuckGraph();
        return false;
    }
    if (!pause.Stopped())
        return effect.IsFilterConnected();
    if (active) {
        // The effect goes between the pin now feeding the chain input and that input. With no
        // peer, nothing is inserted, and the result of insert is not checked.
        if (const ComPtr<IPin> upstream = ConnectedPeer(AudioChainInput.Get()))
            insert(upstream.Get());
    } else {
        UnspliceEffect(Graph.Get(), effect.InputPin(), effect.OutputPin(), AudioChainInput.Get());
    }
    // Set even when no insertion happened, because the graph was stopped and the step ran.
    ranThrough = true;
    return effect.IsFilterConnected();
}

bool TCommonModule::SetSRSCSActive(bool active)
{
    if (!SRS_CS1)
        return false;
    bool ranThrough = false;
    const bool result = SwitchSurround(*SRS_CS1, SRS_CS1->IsInGraph(), active, [this](IPin* upstream) {
        return SRS_CS1->InsertFilterIntoAudioChain(upstream, AudioChainInput.Get());
    }, ranThrough);
    // The SRS controls are refreshed only when the graph was actually stopped for the change.
    if (ranThrough && Services.ControlForm)
        Services.ControlForm->UpdateSRSControls();
    return result;
}

bool TCommonModule::SetSRSTSActive(bool active)
{
    if (!SRS_TS1)
        return false;
    bool ranThrough = false;
    // The upstream pin is not used: the effect is spliced in front of AudioChainInput. Its cached
    // settings are applied only after a successful splice.
    return SwitchSurround(*SRS_TS1, SRS_TS1->IsInGraph(), active, [this](IPin*) {
        const HRESULT result = SpliceEffect(Graph.Get(), SRS_TS1->InputPin(), SRS_TS1->OutputPin(), AudioChainInput.Get());
        if (SUCCEEDED(result))
            SRS_TS1->ApplyCachedSettings();
        return result;
    }, ranThrough);
}
