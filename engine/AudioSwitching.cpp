/*
 * Rewires a built graph's audio. SwitchAudioPin moves the chain's input from one splitter audio
 * pin to another; SpliceEffect and UnspliceEffect put a filter in front of that input or take it
 * out. TGraphPause stops a graph for such a change, and its destructor puts back the position and
 * state. A pin switched away from is parked on a null renderer added to the graph. StreamSink
 * recognises a parked pin by the class of its peer's filter, which is how FeedsChain tells the
 * playing pin from parked ones. When a new connection fails, each operation tries to restore the
 * previous connections.
 */
#include "engine/AudioSwitching.h"

#include "dshow/BCMediaType.h"
#include "engine/MyDSUtils.h"

namespace {

// The filter of a pin's peer when that is a sink for a stream switched away from.
ComPtr<IBaseFilter> StreamSink(IPin* pin)
{
    const ComPtr<IPin> peer = pin ? ConnectedPeer(pin) : nullptr;
    PIN_INFO info{};
    if (!peer || FAILED(peer->QueryPinInfo(&info)) || !info.pFilter)
        return nullptr;
    const ComPtr<IBaseFilter> filter = AdoptRef(info.pFilter);
    CLSID id{};
    // Only a null renderer counts as a parking sink; any other peer means the pin is not parked.
    return SUCCEEDED(filter->GetClassID(&id)) && id == CLSID_NullRendererFilter ? filter : nullptr;
}

// Takes the pin off its stream sink, and the sink out of the graph.
void Unpark(IGraphBuilder* graph, IPin* pin)
{
    if (const ComPtr<IBaseFilter> sink = StreamSink(pin)) {
        DisconnectPair(graph, pin);
        graph->RemoveFilter(sink.Get());
    }
}

// Gives the pin a sink of its own; where none can be had the pin stays unconnected.
void Park(IGraphBuilder* graph, IPin* pin)
{
    ComPtr<IBaseFilter> sink;
    if (FAILED(CoCreateInstance(CLSID_NullRendererFilter, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&sink))) ||
        FAILED(graph->AddFilter(sink.Get(), L"Unheard audio stream")))
        return;
    ComPtr<IEnumPins> pins;
    ComPtr<IPin> input;
    // The null renderer's first pin takes the stream directly, with no media type given.
    if (SUCCEEDED(sink->EnumPins(&pins)) && pins->Next(1, &input, nullptr) == S_OK &&
        SUCCEEDED(graph->ConnectDirect(pin, input.Get(), nullptr)))
        return;
    // A sink that could not be connected leaves the graph again.
    graph->RemoveFilter(sink.Get());
}

void RestoreRunState(IMediaControl* control, OAFilterState state)
{
    if (state == State_Running)
        control->Run();
    else if (state == State_Paused)
        control->Pause();
}

}  // namespace

bool SwitchAudioPin(IGraphBuilder* graph, const std::vector<IPin*>& audioPins, IPin* requested, IPin* chainInput,
                    bool* stopGivenUp)
{
    if (stopGivenUp)
        *stopGivenUp = false;
    if (!graph || !requested || !chainInput)
        return false;
    ComPtr<IMediaControl> control;
    if (FAILED(graph->QueryInterface(IID_PPV_ARGS(&control))))
        return false;

    // 2. Where to resume.
    ComPtr<IMediaSeeking> seeking;
    LONGLONG current = 0, stop = 0;
    // Positions are kept only when they can be read; otherwise no seek follows the switch.
    if (SUCCEEDED(graph->QueryInterface(IID_PPV_ARGS(&seeking))) && FAILED(seeking->GetPositions(&current, &stop)))
        seeking.Reset();

    // 3. The pin that plays now.
    IPin* playing = nullptr;
    for (IPin* pin : audioPins)
        if (pin && FeedsChain(pin)) {
            playing = pin;
            break;
        }
    if (!playing || playing == requested)
        return false;

    // 4. Stop and take the old stream and its decoder off the chain.
    OAFilterState before = State_Stopped;
    control->GetState(0, &before);
    const HRESULT stopped = StopGraph(control.Get());
    if (stopGivenUp)
        *stopGivenUp = stopped == VFW_E_TIMEOUT;
    if (FAILED(stopped) || FAILED(DisconnectPair(graph, playing)))
        return false;
    // Whatever still feeds the chain's input, such as a filter the old stream went through, is cut
    // off so that Connect can build a new path.
    if (ConnectedPeer(chainInput) && FAILED(DisconnectPair(graph, chainInput)))
        return false;

    // 5. The new stream, or the old one back.
    const bool parked = StreamSink(requested) != nullptr;
    Unpark(graph, requested);
    // Connect, unlike ConnectDirect, may insert a decoder between the two pins.
    const bool switched = SUCCEEDED(graph->Connect(requested, chainInput));
    if (switched) {
        Park(graph, playing);
    } else {
        // Connections left by the failed attempt are cleared and the old pin is reconnected; that
        // result is not checked.
        DisconnectPair(graph, requested);
        if (ConnectedPeer(chainInput))
            DisconnectPair(graph, chainInput);
        graph->Connect(playing, chainInput);
        if (parked)
            Park(graph, requested);
    }

    // 6. Resume where it was.
    if (seeking)
        seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_NoPositioning);
    // A failed switch restores the earlier run state. A successful one always runs the graph, even
    // when it was paused before.
    if (!switched) {
        RestoreRunState(control.Get(), before);
        return false;
    }
    return SUCCEEDED(control->Run());
}

bool FeedsChain(IPin* pin)
{
    return pin && ConnectedPeer(pin) && !StreamSink(pin);
}

HRESULT SpliceEffect(IGraphBuilder* graph, IPin* effectInput, IPin* effectOutput, IPin* chainInput)
{
    if (!graph || !effectInput || !effectOutput || !chainInput)
        return E_POINTER;
    const ComPtr<IPin> upstream = ConnectedPeer(chainInput);
    if (!upstream)
        return VFW_E_NOT_CONNECTED;
    TBCMediaType connection;
    HRESULT result = upstream->ConnectionMediaType(connection.Get());
    if (FAILED(result))
        return result;
    DisconnectPair(graph, effectInput);
    DisconnectPair(graph, effectOutput);
    // Checked before the chain is broken, so a refusal leaves the chain connected as it was.
    if (effectInput->QueryAccept(connection.Get()) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    DisconnectPair(graph, chainInput);
    // No media type is passed, so the pins negotiate one; QueryAccept above only tested the
    // current format.
    result = graph->ConnectDirect(upstream.Get(), effectInput, nullptr);
    if (SUCCEEDED(result))
        result = graph->ConnectDirect(effectOutput, chainInput, nullptr);
    if (FAILED(result)) {
        DisconnectPair(graph, effectInput);
        DisconnectPair(graph, effectOutput);
        // On any failure the effect's pins are cut and the upstream pin goes straight to the
        // chain's input again.
        graph->ConnectDirect(upstream.Get(), chainInput, nullptr);
    }
    return result;
}

HRESULT UnspliceEffect(IGraphBuilder* graph, IPin* effectInput, IPin* effectOutput, IPin* chainInput)
{
    if (!graph || !effectInput || !effectOutput || !chainInput)
        return E_POINTER;
    const ComPtr<IPin> upstream = ConnectedPeer(effectInput);
    if (!upstream)
        return VFW_E_NOT_CONNECTED;
    // The links on both sides of the effect are cut before the upstream pin is joined to the
    // chain's input.
    graph->Disconnect(upstream.Get());
    DisconnectPair(graph, chainInput);
    graph->Disconnect(effectInput);
    DisconnectPair(graph, effectOutput);
    const HRESULT result = graph->ConnectDirect(upstream.Get(), chainInput, nullptr);
    if (FAILED(result)) {
        // Put the chain back as it was rather than leave it without sound.
        DisconnectPair(graph, upstream.Get());
        graph->ConnectDirect(upstream.Get(), effectInput, nullptr);
        graph->ConnectDirect(effectOutput, chainInput, nullptr);
    }
    return result;
}

TGraphPause::TGraphPause(IGraphBuilder* graph)
{
    // On any early return FStopped stays false, so the destructor changes nothing.
    if (!graph || FAILED(graph->QueryInterface(IID_PPV_ARGS(&FControl))) || FAILED(FControl->GetState(0, &FState)))
        return;
    if (SUCCEEDED(graph->QueryInterface(IID_PPV_ARGS(&FSeeking))) && FAILED(FSeeking->GetCurrentPosition(&FPosition)))
        FSeeking.Reset();
    FStopResult = StopGraph(FControl.Get());
    FStopped = SUCCEEDED(FStopResult);
}

TGraphPause::~TGraphPause()
{
    if (!FStopped)
        return;
    if (FSeeking)
        FSeeking->SetPositions(&FPosition, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    RestoreRunState(FControl.Get(), FState);
}
