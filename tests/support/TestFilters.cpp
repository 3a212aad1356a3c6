/*
 * Gives DirectShow graph tests a scripted source filter, a recording sink filter, and helpers that
 * build audio types, add and connect filter chains, and drain graph events. The source's single
 * output pin delivers a fixed list of samples, either from a thread started when the pin goes
 * active or, with Manual, through the test's own Send calls. For each delivery it records the
 * Deliver result, the buffer address and the bytes left in the buffer afterwards. A positive
 * Duration also makes the pin answer IMediaSeeking in media time. The sink records every accepted
 * sample, counts end-of-stream and flush calls, and sends EC_COMPLETE the way a renderer does;
 * both filters guard their records with FRecordLock and hand out copies.
 */
#include "tests/support/TestFilters.h"

#include <mmreg.h>

#include <cstring>

namespace pvltest {

// {6B1C5A9E-2D1E-4C55-9F0A-3E2B7C1D4A01}, {6B1C5A9E-2D1E-4C55-9F0A-3E2B7C1D4A02}
static const CLSID CLSID_TestSource = {0x6b1c5a9e, 0x2d1e, 0x4c55, {0x9f, 0x0a, 0x3e, 0x2b, 0x7c, 0x1d, 0x4a, 0x01}};
// The source uses CLSID_TestSource only when its options give GUID_NULL as ClassId; the sink
// always uses CLSID_TestSink.
static const CLSID CLSID_TestSink = {0x6b1c5a9e, 0x2d1e, 0x4c55, {0x9f, 0x0a, 0x3e, 0x2b, 0x7c, 0x1d, 0x4a, 0x02}};

// ---- TTestSource

class TTestSource::TPin : public TBCBaseOutputPin, public IMediaSeeking {
public:
    // The pin keeps a raw pointer back to its filter, which owns the pin through FPin, so the pin
    // never outlives FSource.
    explicit TPin(TTestSource* source) : TBCBaseOutputPin(source, L"Out"), FSource(source) {}

    // The IUnknown methods inherited from both bases are sent to TBCBasePin, so the pin has one
    // reference count and one QueryInterface.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { return TBCBasePin::QueryInterface(iid, object); }
    ULONG STDMETHODCALLTYPE AddRef() override { return TBCBasePin::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return TBCBasePin::Release(); }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        // IMediaSeeking is offered only when Duration is positive. Without a duration the query
        // goes to the base pin like any other interface.
        if (iid == IID_IMediaSeeking && FSource->FOptions.Duration > 0) {
            if (!object)
                return E_POINTER;
            *object = static_cast<IMediaSeeking*>(this);
            AddRef();
            return S_OK;
        }
        return TBCBaseOutputPin::NonDelegatingQueryInterface(iid, object);
    }

    // IMediaSeeking: a stream of the given length in media time, which takes any place.
    HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* capabilities) override
    {
        if (!capabilities)
            return E_POINTER;
        *capabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD* capabilities) override
    {
        DWORD mine = 0;
        GetCapabilities(&mine);
        // Returns S_FALSE when any asked-for bit lies outside GetCapabilities, for example
        // CanSeekAbsolute with CanSeekForwards. The caller's mask is left unchanged.
        return !capabilities ? E_POINTER : (*capabilities & ~mine) ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* format) override
    {
        return !format ? E_POINTER : *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* format) override { return GetTimeFormat(format); }
    HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* format) override
    {
        if (!format)
            return E_POINTER;
        *format = TIME_FORMAT_MEDIA_TIME;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* format) override { return IsFormatSupported(format); }
    HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* format) override
    {
        return IsFormatSupported(format) == S_OK ? S_OK : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override
    {
        if (!duration)
            return E_POINTER;
        *duration = FSource->FOptions.Duration;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) override { return GetDuration(stop); }
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) override
    {
        if (!current)
            return E_POINTER;
        *current = FStart;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                const GUID* sourceFormat) override
    {
        if (!target)
            return E_POINTER;
        // A null format counts as media time, and since media time is the only format, conversion
        // copies the value unchanged.
        if ((targetFormat && *targetFormat != TIME_FORMAT_MEDIA_TIME) || (sourceFormat && *sourceFormat != TIME_FORMAT_MEDIA_TIME))
            return E_INVALIDARG;
        *target = source;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) override
    {
        // Only an absolute current position is kept; relative or missing positioning and the stop
        // arguments are ignored. In this file FStart is only reported back through
        // GetCurrentPosition and GetPositions.
        if (current && (currentFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_AbsolutePositioning)
            FStart = *current;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override
    {
        if (current)
            *current = FStart;
        if (stop)
            *stop = FSource->FOptions.Duration;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* earliest, LONGLONG* latest) override
    {
        if (earliest)
            *earliest = 0;
        if (latest)
            *latest = FSource->FOptions.Duration;
        return S_OK;
    }
    // Only normal speed is accepted, and GetRate always reports 1.0.
    HRESULT STDMETHODCALLTYPE SetRate(double rate) override { return rate == 1.0 ? S_OK : E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE GetRate(double* rate) override
    {
        if (!rate)
            return E_POINTER;
        *rate = 1.0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG* preroll) override
    {
        if (!preroll)
            return E_POINTER;
        *preroll = 0;
        return S_OK;
    }

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override
    {
        // Only a type equal to FType is accepted, and GetMediaType offers that one type at
        // position 0 alone.
        return FSource->FType.Equals(*type) ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, TBCMediaType& type) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        type = FSource->FType;
        return S_OK;
    }
    HRESULT DecideAllocator(IMemInputPin* peer, IMemAllocator** allocator) override
    {
        // The peer's allocator is used first, and a fresh memory allocator only when the peer has
        // none to give. The sizes from DecideBufferSize and the ReadOnly option are applied to
        // whichever one is chosen.
        HRESULT hr = peer->GetAllocator(allocator);
        if (FAILED(hr))
            hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                  reinterpret_cast<void**>(allocator));
        if (FAILED(hr))
            return hr;
        ALLOCATOR_PROPERTIES request{};
        hr = DecideBufferSize(*allocator, &request);
        if (SUCCEEDED(hr))
            hr = peer->NotifyAllocator(*allocator, FSource->FOptions.ReadOnly);
        // On failure the allocator is released and *allocator is nulled, so the connection is left
        // holding no half-set allocator.
        if (FAILED(hr)) {
            (*allocator)->Release();
            *allocator = nullptr;
        }
        return hr;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        // Asks for BufferCount buffers of BufferSize bytes, alignment 1 and no prefix. The
        // properties actually granted are not checked, which is why Send clamps each copy to the
        // real sample size.
        ALLOCATOR_PROPERTIES wanted{FSource->FOptions.BufferCount, FSource->FOptions.BufferSize, 1, 0};
        ALLOCATOR_PROPERTIES actual{};
        return allocator->SetProperties(&wanted, &actual);
    }
    HRESULT Active() override
    {
        const HRESULT hr = TBCBaseOutputPin::Active();
        // Unless Manual is set, Push starts on its own thread once the base pin has become active.
        if (SUCCEEDED(hr) && !FSource->FOptions.Manual)
            FSource->FThread = std::thread([this] { FSource->Push(); });
        return hr;
    }
    HRESULT Inactive() override
    {
        // FQuit is set first so Push stops between samples. The base Inactive then ends any wait
        // for a delivery buffer. After the join FQuit is cleared so that a later Active can push
        // again. S_OK is returned whatever the base call gave.
        FSource->FQuit = true;
        TBCBaseOutputPin::Inactive();  // a thread waiting for a buffer gets its answer
        if (FSource->FThread.joinable())
            FSource->FThread.join();
        FSource->FQuit = false;
        return S_OK;
    }

private:
    TTestSource* FSource;
    // The last absolute position set through SetPositions, starting at 0.
    std::atomic<LONGLONG> FStart{0};
};

TTestSource::TTestSource(const AM_MEDIA_TYPE& type, std::vector<TTestSample> samples, TTestSourceOptions options)
    : TBCBaseFilter(L"Test source", nullptr, options.ClassId == GUID_NULL ? CLSID_TestSource : options.ClassId), FType(type), FSamples(std::move(samples)),
      FOptions(options), FPin(std::make_unique<TPin>(this))
{
}

TTestSource::~TTestSource()
{
    // Stops a push thread that is still running when the filter is destroyed without the pin going
    // inactive first.
    FQuit = true;
    if (FThread.joinable())
        FThread.join();
}

TBCBasePin* TTestSource::GetPin(int index)
{
    return index == 0 ? FPin.get() : nullptr;
}

IPin* TTestSource::OutputPin()
{
    return FPin.get();
}

HRESULT TTestSource::Send(const TTestSample& wanted)
{
    ComPtr<IMediaSample> sample;
    // This may block until the allocator has a free buffer, and it fails once the pin has been
    // made inactive.
    HRESULT hr = FPin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    // Data longer than the buffer is cut to the buffer's size; for example 5000 bytes into a
    // 4096-byte sample delivers 4096.
    const long size = std::min<long>(sample->GetSize(), static_cast<long>(wanted.Data.size()));
    std::memcpy(buffer, wanted.Data.data(), static_cast<size_t>(size));
    sample->SetActualDataLength(size);
    REFERENCE_TIME start = wanted.Start, stop = wanted.Stop;
    // Times and media times are set only when the sample asks for them, and are otherwise cleared
    // with null. Every sample is marked as a sync point.
    sample->SetTime(wanted.Timed ? &start : nullptr, wanted.Timed ? &stop : nullptr);
    LONGLONG mediaStart = wanted.MediaStart, mediaStop = wanted.MediaStop;
    sample->SetMediaTime(wanted.MediaTimed ? &mediaStart : nullptr, wanted.MediaTimed ? &mediaStop : nullptr);
    sample->SetDiscontinuity(wanted.Discontinuity);
    sample->SetSyncPoint(TRUE);
    if (wanted.NewType)
        sample->SetMediaType(const_cast<AM_MEDIA_TYPE*>(wanted.NewType->Get()));
    hr = FPin->Deliver(sample.Get());
    // The lock covers only the records, not Deliver itself. The copy of the buffer taken after
    // Deliver lets a test compare what the buffer holds downstream with the data that was sent.
    std::lock_guard<std::mutex> lock(FRecordLock);
    FResults.push_back(hr);
    FBuffers.push_back(buffer);
    FAfter.emplace_back(buffer, buffer + size);
    return hr;
}

HRESULT TTestSource::SendEndOfStream()
{
    return FPin->DeliverEndOfStream();
}

HRESULT TTestSource::SendBeginFlush()
{
    return FPin->DeliverBeginFlush();
}

HRESULT TTestSource::SendEndFlush()
{
    return FPin->DeliverEndFlush();
}

void TTestSource::Push()
{
    try {
        for (const TTestSample& sample : FSamples) {
            // Push stops at the first sample whose delivery is not exactly S_OK, so an S_FALSE
            // from downstream ends the stream as a failure would.
            if (FQuit || Send(sample) != S_OK)
                break;
        }
        // A source that never ends loses the end of its stream on the way.
        if (!FQuit && !FOptions.NeverEnds) {
            // Unless the source is quitting or NeverEnds, a failing AbortWith code is raised as
            // EC_ERRORABORT in place of the end of the stream.
            if (FAILED(FOptions.AbortWith))
                NotifyEvent(EC_ERRORABORT, FOptions.AbortWith, 0);
            else
                FPin->DeliverEndOfStream();
        }
    } catch (...) {
        // A test thread ends quietly; the test sees the missing samples.
    }
    // FDone is set even after an exception. It is set nowhere else, so a Manual source never
    // reports done.
    FDone = true;
}

bool TTestSource::WaitDone(DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    // Polls every 5 ms. The unsigned subtraction keeps the timeout right across a GetTickCount
    // wrap. The result is false if Push has not finished in time.
    while (!FDone && GetTickCount() - start < timeoutMs)
        Sleep(5);
    return FDone;
}

std::vector<HRESULT> TTestSource::DeliverResults()
{
    std::lock_guard<std::mutex> lock(FRecordLock);
    return FResults;
}

std::vector<const BYTE*> TTestSource::DeliveredBuffers()
{
    std::lock_guard<std::mutex> lock(FRecordLock);
    return FBuffers;
}

std::vector<std::vector<uint8_t>> TTestSource::DataAfterDeliver()
{
    std::lock_guard<std::mutex> lock(FRecordLock);
    return FAfter;
}

// ---- TTestSink

class TTestSink::TPin : public TBCBaseInputPin {
public:
    TPin(TTestSink* sink, TAccept accept, bool ownAllocatorOnly)
        : TBCBaseInputPin(sink, L"In"), FSink(sink), FAccept(std::move(accept)), FOwnAllocatorOnly(ownAllocatorOnly)
    {
    }

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override
    {
        // With no accept function the pin takes any media type.
        return !FAccept || FAccept(*type) ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override
    {
        // With ownAllocatorOnly, one memory allocator is made on first request and returned, with
        // an added reference, on every later request.
        if (FOwnAllocatorOnly && !FOwn) {
            const HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&FOwn));
            if (FAILED(hr))
                return hr;
        }
        if (FOwnAllocatorOnly) {
            *allocator = FOwn.Get();
            FOwn->AddRef();
            return S_OK;
        }
        return TBCBaseInputPin::GetAllocator(allocator);
    }
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override
    {
        // In that mode any other allocator is refused, so a peer that would use its own allocator
        // cannot connect.
        if (FOwnAllocatorOnly && allocator != FOwn.Get())
            return E_FAIL;
        return TBCBaseInputPin::NotifyAllocator(allocator, readOnly);
    }
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override
    {
        // The base Receive checks the pin's state first, so only samples it accepts with S_OK are
        // recorded.
        const HRESULT hr = TBCBaseInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        return ComGuarded([&] {
            TReceivedSample record;
            BYTE* buffer = nullptr;
            sample->GetPointer(&buffer);
            record.Buffer = buffer;
            record.Data.assign(buffer, buffer + sample->GetActualDataLength());
            // GetTime counts as timed on any success, since a sample with only a start time
            // returns a success code other than S_OK. Media times count only on S_OK.
            record.Timed = SUCCEEDED(sample->GetTime(&record.Start, &record.Stop));
            record.MediaTimed = sample->GetMediaTime(&record.MediaStart, &record.MediaStop) == S_OK;
            record.SyncPoint = sample->IsSyncPoint() == S_OK;
            record.Discontinuity = sample->IsDiscontinuity() == S_OK;
            AM_MEDIA_TYPE* type = nullptr;
            if (sample->GetMediaType(&type) == S_OK && type) {
                // The attached type is copied into the record, and the task-memory copy from
                // GetMediaType is freed right away.
                record.NewType = TBCMediaType(*type);
                TBCMediaType::DeleteTaskCopy(type);
            }
            std::lock_guard<std::mutex> lock(FSink->FRecordLock);
            FSink->FSamples.push_back(std::move(record));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override
    {
        const HRESULT hr = TBCBaseInputPin::EndOfStream();
        // Only an end of stream the base pin accepted is counted. The filter lock keeps this state
        // check from racing Run's handling of the pending flag.
        if (hr == S_OK) {
            ++FSink->FEndOfStreams;
            // Like a renderer: the stream is complete once it plays.
            std::lock_guard<std::recursive_mutex> lock(FSink->FilterLock());
            if (FSink->State() == State_Running)
                FSink->NotifyComplete();
            else
                FSink->FCompletePending = true;
        }
        return hr;
    }
    HRESULT STDMETHODCALLTYPE BeginFlush() override
    {
        ++FSink->FBeginFlushes;
        return TBCBaseInputPin::BeginFlush();
    }
    HRESULT STDMETHODCALLTYPE EndFlush() override
    {
        ++FSink->FEndFlushes;
        // A flush discards the stream, so an end of stream that is still waiting for Run no longer
        // completes it.
        FSink->FCompletePending = false;
        return TBCBaseInputPin::EndFlush();
    }

private:
    TTestSink* FSink;
    TAccept FAccept;
    bool FOwnAllocatorOnly;
    ComPtr<IMemAllocator> FOwn;
};

TTestSink::TTestSink(TAccept accept, bool ownAllocatorOnly)
    : TBCBaseFilter(L"Test sink", nullptr, CLSID_TestSink), FPin(std::make_unique<TPin>(this, std::move(accept), ownAllocatorOnly))
{
}

TTestSink::~TTestSink() = default;

HRESULT STDMETHODCALLTYPE TTestSink::Run(REFERENCE_TIME start)
{
    std::lock_guard<std::recursive_mutex> lock(FLock);
    const HRESULT hr = TBCBaseFilter::Run(start);
    // The lock is the one EndOfStream takes. exchange clears the pending flag, so a stored
    // completion is sent once, on the first successful Run.
    if (SUCCEEDED(hr) && FCompletePending.exchange(false))
        NotifyComplete();
    return hr;
}

HRESULT STDMETHODCALLTYPE TTestSink::Stop()
{
    // A stopped sink forgets a pending completion, so a later Run does not send EC_COMPLETE for an
    // old stream.
    FCompletePending = false;
    return TBCBaseFilter::Stop();
}

void TTestSink::NotifyComplete()
{
    // The second event parameter carries the sink's IBaseFilter pointer, telling which filter
    // completed.
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

HRESULT STDMETHODCALLTYPE TTestSink::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    // The sink answers IAMFilterMiscFlags itself; every other interface goes to the base filter.
    if (iid == IID_IAMFilterMiscFlags)
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), object);
    return TBCBaseFilter::NonDelegatingQueryInterface(iid, object);
}

TBCBasePin* TTestSink::GetPin(int index)
{
    return index == 0 ? FPin.get() : nullptr;
}

IPin* TTestSink::InputPin()
{
    return FPin.get();
}

IMemAllocator* TTestSink::Allocator()
{
    return FPin->Allocator();
}

std::vector<TReceivedSample> TTestSink::Samples()
{
    std::lock_guard<std::mutex> lock(FRecordLock);
    return FSamples;
}

std::vector<uint8_t> TTestSink::AllData()
{
    std::lock_guard<std::mutex> lock(FRecordLock);
    // Joins the data of every recorded sample in arrival order, under the record lock.
    std::vector<uint8_t> all;
    for (const auto& sample : FSamples)
        all.insert(all.end(), sample.Data.begin(), sample.Data.end());
    return all;
}

// ---- helpers

TTestSample TimedSample(std::vector<uint8_t> data, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    TTestSample sample;
    sample.Data = std::move(data);
    sample.Timed = true;
    sample.Start = start;
    sample.Stop = stop;
    return sample;
}

TBCMediaType AudioType(uint32_t rate, uint16_t channels, uint16_t bits, bool isFloat, uint16_t tag)
{
    TBCMediaType type;
    type->majortype = MEDIATYPE_Audio;
    type->subtype = isFloat ? MEDIASUBTYPE_IEEE_FLOAT : MEDIASUBTYPE_PCM;
    type->formattype = FORMAT_WaveFormatEx;
    type->bFixedSizeSamples = TRUE;
    // Frame size and block align are channels times bits over eight. For example 44100 Hz, 2
    // channels, 16 bits gives 4 bytes and 176400 bytes a second.
    type->lSampleSize = channels * bits / 8;
    WAVEFORMATEX format{};
    // A nonzero tag overrides the format tag, but the subtype still follows isFloat. cbSize stays
    // 0, so no extra format bytes follow.
    format.wFormatTag = tag ? tag : isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    format.wBitsPerSample = bits;
    type.SetFormat(&format, sizeof format);
    return type;
}

HRESULT AddAndConnect(IGraphBuilder* graph, std::initializer_list<std::pair<IBaseFilter*, const wchar_t*>> chain)
{
    IBaseFilter* previous = nullptr;
    // Each filter is added in order and joined directly to the one before it, from that filter's
    // output pin to this one's input pin, with no media type given. The first failure returns at
    // once and leaves the filters added so far in the graph; an empty chain gives S_OK.
    for (const auto& [filter, name] : chain) {
        HRESULT hr = graph->AddFilter(filter, name);
        if (FAILED(hr))
            return hr;
        if (previous) {
            ComPtr<IPin> out = FindPin(previous, PINDIR_OUTPUT);
            ComPtr<IPin> in = FindPin(filter, PINDIR_INPUT);
            if (!out || !in)
                return E_FAIL;
            hr = graph->ConnectDirect(out.Get(), in.Get(), nullptr);
            if (FAILED(hr))
                return hr;
        }
        previous = filter;
    }
    return S_OK;
}

std::vector<long> GraphEvents(IGraphBuilder* graph)
{
    std::vector<long> codes;
    ComPtr<IMediaEvent> events;
    if (FAILED(graph->QueryInterface(IID_PPV_ARGS(&events))))
        return codes;
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // A zero timeout drains only the events already queued, freeing each event's parameters.
    // Without IMediaEvent an empty list is returned.
    while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        codes.push_back(code);
        events->FreeEventParams(code, p1, p2);
    }
    return codes;
}

}  // namespace pvltest
