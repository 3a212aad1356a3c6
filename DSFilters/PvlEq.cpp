/*
 * Implements an in-place audio transform filter for DirectShow. Seven part objects expose its
 * interfaces; each part forwards IUnknown to the filter's owner and reads or writes the filter's
 * fields and processing chain. Connecting parses the audio format into FStream under FStreamLock
 * and tells the callback when the description changes. Transform shifts the sample times by the
 * delay, passes PCM blocks to the callback and then the chain, fixes the times if the length
 * changed, and writes the block to a ring. GetVisualData reads that ring by stream time, but only
 * while the filter runs and is neither flushing nor changing format.
 */
#include "DSFilters/PvlEq.h"

#include <climits>

namespace {

// A process-wide count of live filters: the constructor and destructor change it, and
// InstanceCount reads it.
std::atomic<long> FiltersAlive{0};

// The DVD Navigator and a second navigator class that plays DVDs the same way.
const CLSID CLSID_DVDNavigatorFilter = {0x9b8c4620, 0x2c1a, 0x11d0, {0x84, 0x93, 0x00, 0xa0, 0x24, 0x38, 0xad, 0x48}};
const CLSID CLSID_OtherDVDNavigator = {0xaabc1235, 0x776d, 0x11d2, {0x80, 0x10, 0x00, 0x10, 0x4b, 0x9b, 0x85, 0x92}};

constexpr long BufferCount = 10;
// Allocator buffers are sized as channels × BufferFrames × bytes per sample; stereo 16-bit gives 2
// × 352800 × 2 = 1,411,200 bytes.
constexpr int64_t BufferFrames = 352800;  // 8 s at 44100 Hz
constexpr long BufferAlign = 16;

bool ValidChannel(int32_t channel)
{
    // Channels 0 to 9 are accepted, which bounds the index into Chain().Amplify in TAmplify.
    return channel >= 0 && channel < 10;
}

// One of the filter's interfaces: a part of the filter that forwards IUnknown to it.
template <class I>
class TPart : public I {
public:
    explicit TPart(TPvlSPFilter* filter) : F(filter) {}
    virtual ~TPart() = default;
    // All three IUnknown calls go to the filter's owner, so a part has no count of its own and
    // holding a part keeps the filter alive.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { return F->GetOwner()->QueryInterface(iid, object); }
    ULONG STDMETHODCALLTYPE AddRef() override { return F->GetOwner()->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return F->GetOwner()->Release(); }

protected:
    TPvlSPFilter* F;
};

// A null out pointer gives E_POINTER and writes nothing.
template <class T>
HRESULT Read(T* out, T value)
{
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// Stores any value without a range check and always reports S_OK.
template <class T>
HRESULT Store(TRelaxed<T>& field, T value)
{
    field = value;
    return S_OK;
}

class TGeneral final : public TPart<IPvlSPGeneralInterface> {
public:
    using TPart::TPart;
    HRESULT STDMETHODCALLTYPE SetCallBack(IPvlSPFilterPCMCallBack* callBack) override { return F->SetCallBack(callBack); }
};

class TEqualizer final : public TPart<IPvlSPEqualizerInterface> {
public:
    using TPart::TPart;
    HRESULT STDMETHODCALLTYPE GetEnabled(bool* value) override { return Read<bool>(value, F->Chain().EqualizerEnabled); }
    HRESULT STDMETHODCALLTYPE SetEnabled(bool value) override
    {
        // Unlike the other switches, the equalizer is enabled through a chain method rather than
        // by storing a field.
        F->Chain().EnableEqualizer(value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetGainTable(float* table) override
    {
        if (!table)
            return E_POINTER;
        F->Chain().GetGainTable(table);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetGainTable(const float* table) override
    {
        if (!table)
            return E_POINTER;
        F->Chain().SetGainTable(table);
        return S_OK;
    }
};

class TDelay final : public TPart<IPvlSPDelayInterface> {
public:
    using TPart::TPart;
    HRESULT STDMETHODCALLTYPE GetEnabled(bool* value) override { return Read<bool>(value, F->DelayEnabled); }
    HRESULT STDMETHODCALLTYPE SetEnabled(bool value) override { return Store<bool>(F->DelayEnabled, value); }
    HRESULT STDMETHODCALLTYPE GetDelay(int32_t* value) override { return Read<int32_t>(value, F->Delay); }
    HRESULT STDMETHODCALLTYPE SetDelay(int32_t value) override { return Store<int32_t>(F->Delay, value); }
};

class TAmplify final : public TPart<IPvlSPAmplifyInterface> {
public:
    using TPart::TPart;
    HRESULT STDMETHODCALLTYPE GetEnabled(bool* value) override { return Read<bool>(value, F->Chain().AmplifyEnabled); }
    HRESULT STDMETHODCALLTYPE SetEnabled(bool value) override { return Store<bool>(F->Chain().AmplifyEnabled, value); }
    HRESULT STDMETHODCALLTYPE GetAmplify(int32_t channel, int32_t* value) override
    {
        if (!ValidChannel(channel))
            return E_INVALIDARG;
        // The channel has passed ValidChannel, so the cast to size_t cannot wrap.
        return Read<int32_t>(value, F->Chain().Amplify[static_cast<size_t>(channel)]);
    }
    HRESULT STDMETHODCALLTYPE SetAmplify(int32_t channel, int32_t value) override
    {
        if (!ValidChannel(channel))
            return E_INVALIDARG;
        F->Chain().Amplify[static_cast<size_t>(channel)] = value;
        return S_OK;
    }
};

class TDynamicAmplify final : public TPart<IPvlSPDynamicAmplifyInterface> {
public:
    using TPart::TPart;
    HRESULT STDMETHODCALLTYPE GetEnabled(bool* value) override { return Read<bool>(value, F->Chain().DynamicAmplifyEnabled); }
    HRESULT STDMETHODCALLTYPE SetEnabled(bool value) override { return Store<bool>(F->Chain().DynamicAmplifyEnabled, value); }
    HRESULT STDMETHODCALLTYPE GetMaxAmplify(int32_t* value) override { return Read<int32_t>(value, F->Chain().DynamicMaxAmplify); }
    HRESULT STDMETHODCALLTYPE SetMaxAmplify(int32_t value) override { return Store<int32_t>(F->Chain().DynamicMaxAmplify, value); }
    HRESULT STDMETHODCALLTYPE GetAttackTime(int32_t* value) override { return Read<int32_t>(value, F->Chain().DynamicAttackTime); }
    HRESULT STDMETHODCALLTYPE SetAttackTime(int32_t value) override { return Store<int32_t>(F->Chain().DynamicAttackTime, value); }
    HRESULT STDMETHODCALLTYPE GetReleaseTime(int32_t* value) override { return Read<int32_t>(value, F->Chain().DynamicReleaseTime); }
    HRESULT STDMETHODCALLTYPE SetReleaseTime(int32_t value) override { return Store<int32_t>(F->Chain().DynamicReleaseTime, value); }
    HRESULT STDMETHODCALLTYPE GetCurrentGain(float* value) override
    {
        // Reports 0.0 while dynamic amplify is disabled, whatever CurrentGain holds.
        return Read<float>(value, F->Chain().DynamicAmplifyEnabled ? static_cast<float>(F->Chain().CurrentGain) : 0.0f);
    }
};

class T3DSound final : public TPart<IPvlSP3DSoundInterface> {
public:
    using TPart::TPart;
    HRESULT STDMETHODCALLTYPE GetEnabled(bool* value) override { return Read<bool>(value, F->Chain().Sound3DEnabled); }
    HRESULT STDMETHODCALLTYPE SetEnabled(bool value) override { return Store<bool>(F->Chain().Sound3DEnabled, value); }
    HRESULT STDMETHODCALLTYPE GetVolume(int32_t* value) override { return Read<int32_t>(value, F->Chain().Sound3DVolume); }
    HRESULT STDMETHODCALLTYPE SetVolume(int32_t value) override { return Store<int32_t>(F->Chain().Sound3DVolume, value); }
};

class TVisual final : public TPart<IPvlSPVisualInterface> {
public:
    using TPart::TPart;
    HRESULT STDMETHODCALLTYPE GetVisualData(void** buffer, int32_t* size, PDSStream* stream) override
    {
        return F->GetVisualData(buffer, size, stream);
    }
};

}  // namespace

// The seven parts live in one allocation owned by the filter, so every part is valid exactly as
// long as the filter.
struct TPvlSPFilter::TInterfaces {
    explicit TInterfaces(TPvlSPFilter* f)
        : General(f), Equalizer(f), Delay(f), Amplify(f), DynamicAmplify(f), Sound3D(f), Visual(f)
    {
    }
    TGeneral General;
    TEqualizer Equalizer;
    TDelay Delay;
    TAmplify Amplify;
    TDynamicAmplify DynamicAmplify;
    T3DSound Sound3D;
    TVisual Visual;
};

TPvlSPFilter::TPvlSPFilter(const wchar_t* name, IUnknown* outer)
    : TBCTransInPlaceFilter(name, outer, CLSID_PvlSPFilter), FInterfaces(std::make_unique<TInterfaces>(this))
{
    ++FiltersAlive;
}

TPvlSPFilter::~TPvlSPFilter()
{
    --FiltersAlive;
}

HRESULT TPvlSPFilter::CreateFromFactory(IUnknown* outer, REFIID iid, void** object)
{
    // The factory path names the filter FactoryName and passes the outer unknown for aggregation;
    // the component creates its filter with ComponentName and no outer.
    return ComGuarded([&] { return QueryNew(new TPvlSPFilter(FactoryName, outer), iid, object); });
}

long TPvlSPFilter::InstanceCount()
{
    return FiltersAlive.load();
}

HRESULT STDMETHODCALLTYPE TPvlSPFilter::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    // Each part IID returns the matching part from FInterfaces; any other IID goes to the base
    // class.
    if (iid == IID_IAMovieSetup)
        return GetInterface(static_cast<IAMovieSetup*>(this), object);
    if (iid == __uuidof(IPvlSPGeneralInterface))
        return GetInterface(&FInterfaces->General, object);
    if (iid == __uuidof(IPvlSPEqualizerInterface))
        return GetInterface(&FInterfaces->Equalizer, object);
    if (iid == __uuidof(IPvlSPDelayInterface))
        return GetInterface(&FInterfaces->Delay, object);
    if (iid == __uuidof(IPvlSPAmplifyInterface))
        return GetInterface(&FInterfaces->Amplify, object);
    if (iid == __uuidof(IPvlSPDynamicAmplifyInterface))
        return GetInterface(&FInterfaces->DynamicAmplify, object);
    if (iid == __uuidof(IPvlSP3DSoundInterface))
        return GetInterface(&FInterfaces->Sound3D, object);
    if (iid == __uuidof(IPvlSPVisualInterface))
        return GetInterface(&FInterfaces->Visual, object);
    return TBCTransInPlaceFilter::NonDelegatingQueryInterface(iid, object);
}

template <class F>
void TPvlSPFilter::WithCallBack(F&& call)
{
    // The lock stays held during the call, so SetCallBack, which takes the same lock, waits until
    // a call in progress returns.
    std::lock_guard lock(FCallBackLock);
    if (FCallBack)
        call(FCallBack.Get());
}

HRESULT TPvlSPFilter::SetCallBack(IPvlSPFilterPCMCallBack* callBack)
{
    std::lock_guard lock(FCallBackLock);
    FCallBack = callBack;
    return S_OK;
}

TDSStream TPvlSPFilter::Stream() const
{
    std::lock_guard lock(FStreamLock);
    return FStream;
}

// ---- registration

namespace {

ComPtr<IFilterMapper2> FilterMapper(HRESULT& hr)
{
    ComPtr<IFilterMapper2> mapper;
    hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&mapper));
    return mapper;
}

}  // namespace

HRESULT TPvlSPFilter::RegisterFilter()
{
    return ComGuarded([] {
        HRESULT hr = S_OK;
        const ComPtr<IFilterMapper2> mapper = FilterMapper(hr);
        if (FAILED(hr))
            return hr;
        // Both registered pins accept audio as integer PCM or IEEE float.
        static const REGPINTYPES audioTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}, {&MEDIATYPE_Audio, &MEDIASUBTYPE_IEEE_FLOAT}};
        REGFILTERPINS2 pins[2] = {};
        for (REGFILTERPINS2& pin : pins) {
            pin.cInstances = 1;
            pin.nMediaTypes = 2;
            pin.lpMediaType = audioTypes;
        }
        // Pin 0 keeps zero flags and is the input; pin 1 is marked as the output.
        pins[1].dwFlags = REG_PINFLAG_B_OUTPUT;
        REGFILTER2 filter{};
        // Version 2 tells the mapper to read the pins from rgPins2.
        filter.dwVersion = 2;
        filter.dwMerit = FactoryMerit;
        filter.cPins2 = 2;
        filter.rgPins2 = pins;
        return mapper->RegisterFilter(CLSID_PvlSPFilter, FactoryName, nullptr, &CLSID_LegacyAmFilterCategory, nullptr, &filter);
    });
}

HRESULT TPvlSPFilter::UnregisterFilter()
{
    return ComGuarded([] {
        HRESULT hr = S_OK;
        const ComPtr<IFilterMapper2> mapper = FilterMapper(hr);
        if (FAILED(hr))
            return hr;
        return mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, CLSID_PvlSPFilter);
    });
}

// ---- states

HRESULT STDMETHODCALLTYPE TPvlSPFilter::Stop()
{
    // FRunning is cleared first so that GetVisualData answers S_FALSE during the stop; only Stop,
    // not Pause, clears the ring's fill.
    FRunning = false;
    FRing.ClearFill();
    return TBCTransInPlaceFilter::Stop();
}

HRESULT STDMETHODCALLTYPE TPvlSPFilter::Pause()
{
    FRunning = false;
    return TBCTransInPlaceFilter::Pause();
}

HRESULT STDMETHODCALLTYPE TPvlSPFilter::Run(REFERENCE_TIME start)
{
    // After the base class: from the stopped state it pauses first, which clears the flag.
    const HRESULT hr = TBCTransInPlaceFilter::Run(start);
    if (SUCCEEDED(hr))
        FRunning = true;
    return hr;
}

// ---- connection

HRESULT TPvlSPFilter::CheckInputType(const AM_MEDIA_TYPE* type)
{
    if (!type)
        return E_POINTER;
    TAudioFormatInfo info;
    info.MajorAudio = type->majortype == MEDIATYPE_Audio;
    info.SubtypePCM = type->subtype == MEDIASUBTYPE_PCM;
    info.SubtypeFloat = type->subtype == MEDIASUBTYPE_IEEE_FLOAT;
    info.FormatWaveFormatEx = type->formattype == FORMAT_WaveFormatEx;
    info.Format = type->pbFormat;
    // Without format bytes the size is passed as 0, whatever cbFormat says.
    info.FormatSize = type->pbFormat ? type->cbFormat : 0;
    // parsed starts as a copy of the current description and is filled in by ParseAudioFormat.
    TDSStream parsed = Stream();
    const int32_t result = ParseAudioFormat(info, parsed);
    // Any result other than OK is returned as is, and nothing is stored.
    if (result != PvlEqResult::OK)
        return result;

    bool changed = false;
    {
        std::lock_guard lock(FStreamLock);
        FStream = parsed;
        // The result is compared with the last notified description, so accepting the same format
        // again does not fire MediaTypeChanged; FSavedType is updated either way.
        changed = !(FStream == FNotified);
        FNotified = FStream;
        FSavedType.Set(*type);
    }
    // The callback gets a copy: another thread may take a format, or a block its size, meanwhile.
    if (changed)
        WithCallBack([&](IPvlSPFilterPCMCallBack* callBack) { callBack->MediaTypeChanged(&parsed); });
    return S_OK;
}

HRESULT TPvlSPFilter::CheckTransform(const AM_MEDIA_TYPE* input, const AM_MEDIA_TYPE* output)
{
    const HRESULT hr = CheckInputType(input);
    // The output type is not examined; any successful input check becomes S_OK.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT TPvlSPFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    // The buffer size comes from the stream description that the input connection set.
    if (!InputPin()->IsConnected())
        return E_UNEXPECTED;
    if (!allocator || !request)
        return E_POINTER;
    const TDSStream stream = Stream();
    // Bytes per sample are Bits / 8, so 24 bits gives 3; fewer than 8 bits gives a size of 0,
    // which is rejected.
    const int64_t size = static_cast<int64_t>(stream.Channels) * BufferFrames * (stream.Bits / 8);
    if (size <= 0 || size > LONG_MAX)
        return E_FAIL;
    ALLOCATOR_PROPERTIES wanted = *request;
    wanted.cBuffers = BufferCount;
    wanted.cbBuffer = static_cast<long>(size);
    wanted.cbAlign = BufferAlign;
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(&wanted, &actual);
    if (FAILED(hr))
        return hr;
    // The allocator may grant fewer or smaller buffers than asked; either case fails the
    // connection.
    return actual.cBuffers < wanted.cBuffers || actual.cbBuffer < wanted.cbBuffer ? E_FAIL : S_OK;
}

bool TPvlSPFilter::DetectDVD()
{
    IFilterGraph* graph = Graph();
    ComPtr<IEnumFilters> filters;
    if (!graph || FAILED(graph->EnumFilters(&filters)))
        return false;
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        CLSID clsid;
        // Only these two class IDs mark the graph as DVD playback.
        if (SUCCEEDED(filter->GetClassID(&clsid)) && (clsid == CLSID_DVDNavigatorFilter || clsid == CLSID_OtherDVDNavigator))
            return true;
    }
    return false;
}

HRESULT TPvlSPFilter::CompleteConnect(PIN_DIRECTION direction, IPin* pin)
{
    const HRESULT hr = TBCTransInPlaceFilter::CompleteConnect(direction, pin);
    if (FAILED(hr))
        return hr;
    // This runs only when the output side completes with both pins connected; the ring is then
    // restarted for the connected format.
    if (direction == PINDIR_OUTPUT && InputPin()->IsConnected() && OutputPin()->IsConnected()) {
        FDVD = DetectDVD();
        FRing.MarkFirstSample();
        FRing.Reset(Stream());
    }
    return hr;
}

// ---- flushing

HRESULT TPvlSPFilter::BeginFlush()
{
    // The flag is set before the ring is flushed, so GetVisualData answers S_FALSE for the whole
    // flush.
    FFlushing = true;
    FRing.Flush();
    FChain.ClearEqualizerTails();
    // The callback hears of the flush before the base class passes it downstream.
    WithCallBack([](IPvlSPFilterPCMCallBack* callBack) { callBack->FilterFlushed(); });
    return TBCTransInPlaceFilter::BeginFlush();
}

HRESULT TPvlSPFilter::EndFlush()
{
    FFlushing = false;
    return TBCTransInPlaceFilter::EndFlush();
}

// ---- streaming

HRESULT TPvlSPFilter::Transform(IMediaSample* sample)
{
    // 1. The buffer and its length.
    BYTE* buffer = nullptr;
    HRESULT hr = sample->GetPointer(&buffer);
    if (FAILED(hr))
        return hr;
    const long originalLength = sample->GetActualDataLength();
    long length = originalLength;

    // 2. A format carried by the sample.
    AM_MEDIA_TYPE* newType = nullptr;
    // A media type on the sample is a format change; FFormatChanging keeps visual reads out while
    // the ring is reset.
    if (sample->GetMediaType(&newType) == S_OK && newType) {
        FFormatChanging = true;
        hr = CheckInputType(newType);
        // The task copy is freed whether or not the type was accepted.
        TBCMediaType::DeleteTaskCopy(newType);
        if (FAILED(hr)) {
            FFormatChanging = false;
            return hr;
        }
        FRing.Reset(Stream());
        FFormatChanging = false;
        FRing.Flush();
    }

    // 3. The audio delay.
    REFERENCE_TIME start = 0, stop = 0;
    const HRESULT timeResult = sample->GetTime(&start, &stop);
    const bool timed = SUCCEEDED(timeResult);
    if (DelayEnabled && timed) {
        const int64_t delay = DelayTime(Delay);
        start += delay;
        stop += delay;
        // With VFW_S_NO_STOP_TIME the stop is passed as null, so the sample still has no stop
        // time.
        sample->SetTime(&start, timeResult == VFW_S_NO_STOP_TIME ? nullptr : &stop);
    }

    // 4. and 5. The ring's time base.
    const int64_t sampleDuration = FRing.SampleDuration(length);
    // For DVD playback the ring's time base is not taken from sample times.
    if (!FDVD && timed)
        FRing.NoteSampleStart(start, sampleDuration);

    // 6.
    TDSStream current;
    {
        std::lock_guard lock(FStreamLock);
        // Size records the length as received, before the callback can change it.
        FStream.Size = static_cast<int32_t>(length);
        current = FStream;
    }

    // 7. The callback and the processing chain, for PCM only.
    if (!current.SPDIF && !current.DTS) {
        WithCallBack([&](IPvlSPFilterPCMCallBack* callBack) {
            int32_t newSize = static_cast<int32_t>(length);
            TDSStream described = current;  // a copy, as above
            callBack->PCMDataCallBack(buffer, static_cast<int32_t>(length), &newSize, &described);
            if (newSize != length)
                newSize = ClampNewSize(newSize, static_cast<int32_t>(sample->GetSize()), FrameBytes(current));
            if (newSize != length) {
                length = newSize;
                sample->SetActualDataLength(length);
            }
        });
        // The chain processes the length the callback left.
        FChain.ProcessBlock(buffer, static_cast<int32_t>(length), current.Frequency, current.Bits, current.Channels, current.Float);
        sample->SetActualDataLength(length);
    }

    // 8. A changed length changes the sample's end.
    if (length != originalLength) {
        // The new end follows from the new length; start already includes any delay added in step
        // 3.
        const int64_t duration = BlockDuration(length, current);
        REFERENCE_TIME mediaStart = 0, mediaStop = 0;
        if (sample->GetMediaTime(&mediaStart, &mediaStop) == S_OK) {
            mediaStop = mediaStart + duration;
            sample->SetMediaTime(&mediaStart, &mediaStop);
        }
        if (timed) {
            stop = start + duration;
            sample->SetTime(&start, &stop);
        }
    }

    // 9.
    sample->SetSyncPoint(TRUE);

    // 10. The visual ring.
    current.Size = static_cast<int32_t>(length);
    // The ring receives the block at its final length, with Size set to match.
    FRing.Write(buffer, length, current);
    return S_OK;
}

HRESULT TPvlSPFilter::GetVisualData(void** buffer, int32_t* size, PDSStream* stream)
{
    if (!buffer || !size || !stream)
        return E_POINTER;
    std::lock_guard lock(FVisualLock);
    // The description is copied into a filter-owned field, so the pointer handed out stays valid
    // until the next call.
    FVisualStream = FRing.Latest();
    *stream = &FVisualStream;
    *buffer = nullptr;
    *size = 0;
    // In these states S_FALSE comes with a null buffer and size 0, though *stream still points to
    // the latest description.
    if (FFormatChanging || FFlushing || !FRunning)
        return S_FALSE;
    REFERENCE_TIME now = 0;
    // The block playing at the current stream time is copied into FVisualBlock, and the returned
    // buffer points into it until the next call.
    if (FAILED(StreamTime(now)) || !FRing.LookupPlaying(now, FDVD, FVisualBlock))
        return S_FALSE;
    *buffer = FVisualBlock.data();
    *size = static_cast<int32_t>(FVisualBlock.size());
    return S_OK;
}
