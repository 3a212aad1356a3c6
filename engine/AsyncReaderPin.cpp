/*
 * Implements IAsyncReader on an output pin through three hooks: StreamType gives the one media
 * type offered, ReadAt reads bytes, and StreamLength answers Length. Request only queues a sample
 * and its cookie under FQueueLock. WaitForNext takes the oldest entry, drops the lock and reads it
 * on its caller's thread through ReadSample. BeginFlush sets FFlushing, which makes Request refuse
 * new samples and wakes waiters. Queued samples then come back unread with VFW_E_WRONG_STATE until
 * EndFlush clears the flag.
 */
#include "engine/AsyncReaderPin.h"

#include <algorithm>
#include <chrono>

namespace {
// A request for 4 bytes at position 1 carries the times 10000000 and 50000000.
constexpr LONGLONG Units = 10000000;  // a sample's times are byte positions in these units
}

TAsyncReaderPin::TAsyncReaderPin(TBCBaseFilter* filter) : TBCBasePin(filter, L"Output", PINDIR_OUTPUT) {}

HRESULT TAsyncReaderPin::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IAsyncReader)
        return TBCUnknown::GetInterface(static_cast<IAsyncReader*>(this), object);
    return TBCBasePin::NonDelegatingQueryInterface(iid, object);
}

HRESULT TAsyncReaderPin::CheckMediaType(const AM_MEDIA_TYPE* type)
{
    if (!type)
        return E_POINTER;
    const TBCMediaType& ours = StreamType();
    if (ours.Empty() || type->majortype != ours->majortype)
        return S_FALSE;
    // A GUID_NULL subtype matches any subtype of the same major type.
    return type->subtype == GUID_NULL || type->subtype == ours->subtype ? S_OK : S_FALSE;
}

HRESULT TAsyncReaderPin::GetMediaType(int position, TBCMediaType& type)
{
    if (position < 0)
        return E_INVALIDARG;
    // Only position 0 exists, and none at all while the type is empty.
    if (position > 0 || StreamType().Empty())
        return VFW_S_NO_MORE_ITEMS;
    type = StreamType();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TAsyncReaderPin::RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                                            IMemAllocator** actual)
{
    if (!properties || !actual)
        return E_POINTER;
    *actual = nullptr;
    return ComGuarded([&] {
        ALLOCATOR_PROPERTIES wanted = *properties;
        // An alignment of 0 is raised to 1, so the allocator is never asked for zero alignment.
        wanted.cbAlign = std::max<long>(wanted.cbAlign, 1);
        ALLOCATOR_PROPERTIES got{};
        ComPtr<IMemAllocator> allocator = preferred;
        // The caller's allocator is tried first; when it is absent or refuses, a standard memory
        // allocator is created.
        if (!allocator || FAILED(allocator->SetProperties(&wanted, &got))) {
            allocator.Reset();
            HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&allocator));
            if (FAILED(hr))
                return hr;
            hr = allocator->SetProperties(&wanted, &got);
            if (FAILED(hr))
                return hr;
        }
        *actual = allocator.Detach();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TAsyncReaderPin::Request(IMediaSample* sample, DWORD_PTR user)
{
    if (!sample)
        return E_POINTER;
    return ComGuarded([&] {
        // The read happens later, when a caller of WaitForNext takes this sample.
        const std::lock_guard<std::mutex> lock(FQueueLock);
        if (FFlushing)
            return VFW_E_WRONG_STATE;
        FRequests.emplace_back(sample, user);
        FQueued.notify_all();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TAsyncReaderPin::WaitForNext(DWORD timeoutMs, IMediaSample** sample, DWORD_PTR* user)
{
    if (!sample || !user)
        return E_POINTER;
    *sample = nullptr;
    *user = 0;
    return ComGuarded([&] {
        std::unique_lock<std::mutex> lock(FQueueLock);
        const auto ready = [&] { return FFlushing || !FRequests.empty(); };
        if (timeoutMs == INFINITE)
            FQueued.wait(lock, ready);
        else if (!FQueued.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
            return VFW_E_TIMEOUT;
        // Woken by a flush with nothing queued: no sample comes back.
        if (FRequests.empty())
            return VFW_E_WRONG_STATE;
        auto [request, data] = std::move(FRequests.front());
        FRequests.pop_front();
        const bool flushing = FFlushing;
        // The lock is dropped before the read, so Request and BeginFlush are not held up by a slow
        // ReadAt.
        lock.unlock();
        *user = data;
        // During a flush the sample is handed back unread, so the caller can still take back each
        // sample it queued.
        const HRESULT hr = flushing ? VFW_E_WRONG_STATE : ReadSample(request.Get());
        // The caller holds its own reference on the sample it asked to fill.
        *sample = request.Get();
        return hr;
    });
}

HRESULT TAsyncReaderPin::ReadSample(IMediaSample* sample)
{
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    HRESULT hr = sample->GetTime(&start, &stop);
    if (FAILED(hr))
        return hr;
    BYTE* data = nullptr;
    hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    const LONGLONG position = start / Units;
    const LONGLONG length = (stop - start) / Units;
    // The byte count must fit the sample's buffer, and negative times are refused.
    if (position < 0 || length < 0 || length > sample->GetSize())
        return E_INVALIDARG;
    size_t got = 0;
    hr = ReadAt(position, static_cast<size_t>(length), data, got);
    // Set even on failure, to the bytes that did arrive.
    sample->SetActualDataLength(static_cast<long>(got));
    return hr;
}

HRESULT STDMETHODCALLTYPE TAsyncReaderPin::SyncReadAligned(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    return ComGuarded([&] { return ReadSample(sample); });
}

HRESULT STDMETHODCALLTYPE TAsyncReaderPin::SyncRead(LONGLONG position, LONG length, BYTE* buffer)
{
    if (!buffer)
        return E_POINTER;
    if (position < 0 || length < 0)
        return E_INVALIDARG;
    return ComGuarded([&] {
        size_t got = 0;
        return ReadAt(position, static_cast<size_t>(length), buffer, got);
    });
}

HRESULT STDMETHODCALLTYPE TAsyncReaderPin::Length(LONGLONG* total, LONGLONG* available)
{
    if (!total || !available)
        return E_POINTER;
    return ComGuarded([&] { return StreamLength(*total, *available); });
}

HRESULT STDMETHODCALLTYPE TAsyncReaderPin::BeginFlush()
{
    // The source is told first, so a read waiting inside it gives way before the flag is set under
    // the lock.
    Flushing(true);
    const std::lock_guard<std::mutex> lock(FQueueLock);
    FFlushing = true;
    FQueued.notify_all();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TAsyncReaderPin::EndFlush()
{
    const std::lock_guard<std::mutex> lock(FQueueLock);
    FFlushing = false;
    Flushing(false);
    return S_OK;
}
