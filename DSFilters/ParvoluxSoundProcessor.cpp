/*
 * Wraps the sound-processing filter as a component that works with or without a live filter. The
 * constructor always makes the visual timer; outside design mode it also starts COM and creates
 * the filter. CreateFilter fetches each part interface and the first input and output pins, then
 * registers the component as the filter's callback last. Each property goes through ReadThrough or
 * WriteThrough, which keep a cached value so getters still answer when there is no filter.
 * Filter-thread callbacks take FEventLock before calling a handler, and the timer polls the visual
 * data on the GUI thread. Teardown runs in a fixed order: timer off, graph removal, callback
 * cleared, interfaces released, COM uninitialised.
 */
#include "DSFilters/ParvoluxSoundProcessor.h"

#include <algorithm>
#include <cmath>

TParvoluxSoundProcessor::TParvoluxSoundProcessor(TComponent* owner)
    : TComponent(owner), FGainTable(EQGainTableSize, EQNeutralGain)
{
    // The timer exists even in design mode, so SetVisualEnabled and SetVisualInterval can always
    // use FTimer.
    FTimer = NewComponent<TTimer>(this);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(static_cast<unsigned>(FVisualInterval));
    FTimer->OnTimer = [this](TObject* sender) { VisualTimer(sender); };
    // In design mode there is no COM and no filter, and every property answers from its cache.
    if (Designing())
        return;

    // The result is kept so that the destructor calls CoUninitialize only when this call
    // succeeded, S_FALSE included.
    FComInit = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Without a filter the component still works, on its cached values.
    if (FAILED(CreateFilter()))
        ReleaseFilter();
}

TParvoluxSoundProcessor::~TParvoluxSoundProcessor()
{
    // The timer stops first, so VisualTimer cannot query FVisual while the interfaces are being
    // reset.
    FTimer->SetEnabled(false);
    // This runs before ReleaseFilter because it needs FFilter and both pins.
    RemoveFilterFromGraph();
    // Waits for a callback in progress: the filter may outlive us in someone's graph.
    if (FGeneral)
        FGeneral->SetCallBack(nullptr);
    ReleaseFilter();
    if (SUCCEEDED(FComInit))
        CoUninitialize();
}

HRESULT TParvoluxSoundProcessor::CreateFilter()
{
    HRESULT hr = ComGuarded([&] {
        // The new filter is queried for IBaseFilter straight into FFilter, which drops any earlier
        // filter it held.
        return TBCUnknown::QueryNew(new TPvlSPFilter(TPvlSPFilter::ComponentName, nullptr), IID_IBaseFilter,
                                    reinterpret_cast<void**>(FFilter.ReleaseAndGetAddressOf()));
    });
    if (FAILED(hr))
        return hr;
    // The chain stops at the first failing query and returns its code; the constructor then
    // releases the interfaces already obtained.
    if (FAILED(hr = FFilter.As(&FGeneral)) || FAILED(hr = FFilter.As(&FDelayPart)) || FAILED(hr = FFilter.As(&FEqualizer)) ||
        FAILED(hr = FFilter.As(&FAmplifyPart)) || FAILED(hr = FFilter.As(&FDynamicAmplify)) || FAILED(hr = FFilter.As(&F3DSound)) ||
        FAILED(hr = FFilter.As(&FVisual)))
        return hr;

    ComPtr<IEnumPins> pins;
    if (FAILED(hr = FFilter->EnumPins(&pins)))
        return hr;
    ComPtr<IPin> pin;
    // Each step releases the previous pin; a pin copied into FInputPin or FOutputPin keeps its own
    // reference.
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION direction;
        if (FAILED(hr = pin->QueryDirection(&direction)))
            return hr;
        // Only the first pin of each direction is kept.
        if (direction == PINDIR_INPUT && !FInputPin)
            FInputPin = pin;
        else if (direction == PINDIR_OUTPUT && !FOutputPin)
            FOutputPin = pin;
    }
    // Without both pins this reports failure, so the constructor drops the whole filter.
    if (!FInputPin || !FOutputPin)
        return E_FAIL;
    // The callback is registered last, so the filter only calls back once every interface and pin
    // is in place.
    return FGeneral->SetCallBack(this);
}

void TParvoluxSoundProcessor::ReleaseFilter()
{
    FInputPin.Reset();
    FOutputPin.Reset();
    FGeneral.Reset();
    FEqualizer.Reset();
    FDelayPart.Reset();
    FAmplifyPart.Reset();
    FDynamicAmplify.Reset();
    F3DSound.Reset();
    FVisual.Reset();
    FFilter.Reset();
}

HRESULT STDMETHODCALLTYPE TParvoluxSoundProcessor::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IUnknown identity is the callback interface; every other IID goes to the filter, so the part
    // interfaces are reachable through the component.
    if (iid == IID_IUnknown || iid == __uuidof(IPvlSPFilterPCMCallBack)) {
        *object = static_cast<IPvlSPFilterPCMCallBack*>(this);
        return S_OK;
    }
    // The component answers for the filter too.
    if (FFilter)
        return FFilter->QueryInterface(iid, object);
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- callbacks

HRESULT STDMETHODCALLTYPE TParvoluxSoundProcessor::PCMDataCallBack(void* buffer, int32_t length, int32_t* newSize, PDSStream stream)
{
    // newSize starts at length, so a handler that leaves it alone keeps the block size unchanged.
    if (!newSize)
        return E_POINTER;
    *newSize = length;
    return ComGuarded([&] {
        // The lock is recursive, so a handler that calls a Set... method on the same thread does
        // not deadlock, and a setter on another thread waits until the handler returns.
        std::lock_guard lock(FEventLock);
        if (FOnPCMDataCallBack)
            FOnPCMDataCallBack(this, buffer, length, *newSize, stream);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TParvoluxSoundProcessor::MediaTypeChanged(PDSStream stream)
{
    // A null stream leaves FStream as it was, but the handler still fires with null.
    if (stream) {
        std::lock_guard lock(FStreamLock);
        FStream = *stream;
    }
    return ComGuarded([&] {
        std::lock_guard lock(FEventLock);
        if (FOnMediaTypeChange)
            FOnMediaTypeChange(this, stream);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TParvoluxSoundProcessor::FilterFlushed()
{
    return ComGuarded([&] {
        std::lock_guard lock(FEventLock);
        if (FOnFilterFlush)
            FOnFilterFlush(this);
        return S_OK;
    });
}

void TParvoluxSoundProcessor::SetOnPCMDataCallBack(TPCMNotifyEvent handler)
{
    std::lock_guard lock(FEventLock);
    FOnPCMDataCallBack = std::move(handler);
}

void TParvoluxSoundProcessor::SetOnMediaTypeChange(TMediaChangeNotifyEvent handler)
{
    std::lock_guard lock(FEventLock);
    FOnMediaTypeChange = std::move(handler);
}

void TParvoluxSoundProcessor::SetOnFilterFlush(TNotifyEvent handler)
{
    std::lock_guard lock(FEventLock);
    FOnFilterFlush = std::move(handler);
}

void TParvoluxSoundProcessor::SetOnVisualData(TVisualNotifyEvent handler)
{
    std::lock_guard lock(FEventLock);
    FOnVisualData = std::move(handler);
}

TDSStream TParvoluxSoundProcessor::Stream() const
{
    std::lock_guard lock(FStreamLock);
    return FStream;
}

void TParvoluxSoundProcessor::VisualTimer(TObject* sender)
{
    // The handler is copied under the lock and called outside it, so the filter's threads are not
    // blocked while the GUI draws.
    TVisualNotifyEvent handler;
    {
        std::lock_guard lock(FEventLock);
        handler = FOnVisualData;
    }
    if (!handler)
        return;
    void* buffer = nullptr;
    int32_t size = 0;
    PDSStream stream = nullptr;
    // Only S_OK counts; the filter answers S_FALSE while stopped, flushing or changing format, and
    // this then falls through to the empty call.
    if (FVisual && FVisual->GetVisualData(&buffer, &size, &stream) == S_OK) {
        handler(sender, buffer, size, stream);
        return;
    }
    // The zeroed description lives on the stack and is valid only during the handler call.
    TDSStream empty{};
    handler(sender, nullptr, 0, &empty);
}

// ---- properties

template <class I, class T, class Get>
T TParvoluxSoundProcessor::ReadThrough(const ComPtr<I>& part, T& cache, Get&& get)
{
    T value{};
    // On failure, or without the interface, the cached value is returned; with no filter,
    // Amplify() therefore answers its initial 10000.
    if (part && SUCCEEDED(get(part.Get(), &value)))
        cache = value;
    return cache;
}

template <class I, class T, class Set>
void TParvoluxSoundProcessor::WriteThrough(const ComPtr<I>& part, T& cache, T value, Set&& set)
{
    // Without the interface only the cache changes; if the filter rejects the value, the cache
    // keeps the old one.
    if (!part || SUCCEEDED(set(part.Get(), value)))
        cache = value;
}

bool TParvoluxSoundProcessor::EqualizerEnabled()
{
    return ReadThrough(FEqualizer, FEqualizerEnabled, [](auto* p, bool* v) { return p->GetEnabled(v); });
}

void TParvoluxSoundProcessor::SetEqualizerEnabled(bool value)
{
    WriteThrough(FEqualizer, FEqualizerEnabled, value, [](auto* p, bool v) { return p->SetEnabled(v); });
}

bool TParvoluxSoundProcessor::AmplifyEnabled()
{
    return ReadThrough(FAmplifyPart, FAmplifyEnabled, [](auto* p, bool* v) { return p->GetEnabled(v); });
}

void TParvoluxSoundProcessor::SetAmplifyEnabled(bool value)
{
    WriteThrough(FAmplifyPart, FAmplifyEnabled, value, [](auto* p, bool v) { return p->SetEnabled(v); });
}

int32_t TParvoluxSoundProcessor::Amplify()
{
    // Only channel 0 is read and written here.
    return ReadThrough(FAmplifyPart, FAmplify, [](auto* p, int32_t* v) { return p->GetAmplify(0, v); });
}

void TParvoluxSoundProcessor::SetAmplify(int32_t value)
{
    WriteThrough(FAmplifyPart, FAmplify, value, [](auto* p, int32_t v) { return p->SetAmplify(0, v); });
}

bool TParvoluxSoundProcessor::DynamicAmplifyEnabled()
{
    return ReadThrough(FDynamicAmplify, FDynamicAmplifyEnabled, [](auto* p, bool* v) { return p->GetEnabled(v); });
}

void TParvoluxSoundProcessor::SetDynamicAmplifyEnabled(bool value)
{
    WriteThrough(FDynamicAmplify, FDynamicAmplifyEnabled, value, [](auto* p, bool v) { return p->SetEnabled(v); });
}

int32_t TParvoluxSoundProcessor::DynamicMaxAmplify()
{
    return ReadThrough(FDynamicAmplify, FDynamicMaxAmplify, [](auto* p, int32_t* v) { return p->GetMaxAmplify(v); });
}

void TParvoluxSoundProcessor::SetDynamicMaxAmplify(int32_t value)
{
    WriteThrough(FDynamicAmplify, FDynamicMaxAmplify, value, [](auto* p, int32_t v) { return p->SetMaxAmplify(v); });
}

int32_t TParvoluxSoundProcessor::DynamicAttackTime()
{
    return ReadThrough(FDynamicAmplify, FDynamicAttackTime, [](auto* p, int32_t* v) { return p->GetAttackTime(v); });
}

void TParvoluxSoundProcessor::SetDynamicAttackTime(int32_t value)
{
    WriteThrough(FDynamicAmplify, FDynamicAttackTime, value, [](auto* p, int32_t v) { return p->SetAttackTime(v); });
}

int32_t TParvoluxSoundProcessor::DynamicReleaseTime()
{
    return ReadThrough(FDynamicAmplify, FDynamicReleaseTime, [](auto* p, int32_t* v) { return p->GetReleaseTime(v); });
}

void TParvoluxSoundProcessor::SetDynamicReleaseTime(int32_t value)
{
    WriteThrough(FDynamicAmplify, FDynamicReleaseTime, value, [](auto* p, int32_t v) { return p->SetReleaseTime(v); });
}

bool TParvoluxSoundProcessor::DelayEnabled()
{
    return ReadThrough(FDelayPart, FDelayEnabled, [](auto* p, bool* v) { return p->GetEnabled(v); });
}

void TParvoluxSoundProcessor::SetDelayEnabled(bool value)
{
    WriteThrough(FDelayPart, FDelayEnabled, value, [](auto* p, bool v) { return p->SetEnabled(v); });
}

int32_t TParvoluxSoundProcessor::Delay()
{
    return ReadThrough(FDelayPart, FDelay, [](auto* p, int32_t* v) { return p->GetDelay(v); });
}

void TParvoluxSoundProcessor::SetDelay(int32_t value)
{
    WriteThrough(FDelayPart, FDelay, value, [](auto* p, int32_t v) { return p->SetDelay(v); });
}

bool TParvoluxSoundProcessor::Sound3DEnabled()
{
    return ReadThrough(F3DSound, FSound3DEnabled, [](auto* p, bool* v) { return p->GetEnabled(v); });
}

void TParvoluxSoundProcessor::SetSound3DEnabled(bool value)
{
    WriteThrough(F3DSound, FSound3DEnabled, value, [](auto* p, bool v) { return p->SetEnabled(v); });
}

int32_t TParvoluxSoundProcessor::Sound3DVolume()
{
    return ReadThrough(F3DSound, FSound3DVolume, [](auto* p, int32_t* v) { return p->GetVolume(v); });
}

void TParvoluxSoundProcessor::SetSound3DVolume(int32_t value)
{
    WriteThrough(F3DSound, FSound3DVolume, value, [](auto* p, int32_t v) { return p->SetVolume(v); });
}

void TParvoluxSoundProcessor::SetVisualEnabled(bool value)
{
    // An unchanged value returns early, so the timer is not restarted.
    if (value == FVisualEnabled)
        return;
    FVisualEnabled = value;
    FTimer->SetEnabled(value);
}

void TParvoluxSoundProcessor::SetVisualInterval(int32_t value)
{
    if (value == FVisualInterval)
        return;
    FVisualInterval = value;
    // A negative interval goes to the timer as 0, while FVisualInterval and VisualInterval() keep
    // the negative value.
    FTimer->SetInterval(static_cast<unsigned>(std::max(value, 0)));
}

void TParvoluxSoundProcessor::ApplyResourceValues()
{
    SetDynamicAttackTime(ResourceDynamicAttackTime);
    SetDynamicReleaseTime(ResourceDynamicReleaseTime);
    // The timer starts at the current interval and is then switched to ResourceVisualInterval, 30
    // ms.
    SetVisualEnabled(true);
    SetVisualInterval(ResourceVisualInterval);
}

void TParvoluxSoundProcessor::SetEqualizerBand(int band, int8_t value)
{
    // If the band is not accepted, nothing is sent; otherwise the whole local table goes to the
    // filter.
    if (!SetGainTableBand(FGainTable.data(), band, value))
        return;
    if (FFilter && FEqualizer)
        FEqualizer->SetGainTable(FGainTable.data());
}

int TParvoluxSoundProcessor::DynamicCurrentGain()
{
    float gain = 0;
    if (!FFilter || !FDynamicAmplify || FAILED(FDynamicAmplify->GetCurrentGain(&gain)))
        return 0;
    // The filter's float gain becomes thousandths, rounded to nearest; for example 1.5 gives 1500.
    // The filter reports 0.0 when dynamic amplify is off.
    return static_cast<int>(std::nearbyint(static_cast<double>(gain) * 1000.0));
}

HRESULT TParvoluxSoundProcessor::RemoveFilterFromGraph()
{
    // S_FALSE means there was no filter to remove.
    if (!FFilter)
        return S_FALSE;
    FILTER_INFO info{};
    HRESULT hr = FFilter->QueryFilterInfo(&info);
    if (FAILED(hr))
        return hr;
    // The graph reference that QueryFilterInfo adds is held here, so it is released on return; it
    // is null when the filter is in no graph.
    const ComPtr<IFilterGraph> graph = AdoptRef(info.pGraph);
    for (IPin* pin : {FInputPin.Get(), FOutputPin.Get()}) {
        ComPtr<IPin> peer;
        // Only connected pins are touched, and the peer is disconnected before the filter's own
        // pin.
        if (pin && pin->ConnectedTo(&peer) == S_OK) {
            hr = peer->Disconnect();
            hr = pin->Disconnect();
        }
    }
    if (graph)
        hr = graph->RemoveFilter(FFilter.Get());
    return hr;
}
