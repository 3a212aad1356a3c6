#pragma once
// The output pin of a source that hands a byte stream to a splitter as the system's file
// source does (IAsyncReader): requests queue and are read one by one as the splitter waits for
// them. A source says what its bytes are and reads them.
#include "dshow/BCFilter.h"

#include <condition_variable>
#include <deque>
#include <mutex>

class TAsyncReaderPin : public TBCBasePin, public IAsyncReader {
public:
    explicit TAsyncReaderPin(TBCBaseFilter* filter);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { return TBCBasePin::QueryInterface(iid, object); }
    ULONG STDMETHODCALLTYPE AddRef() override { return TBCBasePin::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return TBCBasePin::Release(); }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
    HRESULT GetMediaType(int position, TBCMediaType& type) override;

    // IAsyncReader
    HRESULT STDMETHODCALLTYPE RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties, IMemAllocator** actual) override;
    HRESULT STDMETHODCALLTYPE Request(IMediaSample* sample, DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE WaitForNext(DWORD timeoutMs, IMediaSample** sample, DWORD_PTR* user) override;
    HRESULT STDMETHODCALLTYPE SyncReadAligned(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
    HRESULT STDMETHODCALLTYPE Length(LONGLONG* total, LONGLONG* available) override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;

protected:
    // The stream's type (empty while unknown).
    virtual const TBCMediaType& StreamType() const = 0;
    // Reads `length` bytes at `position` into `out`, saying in `got` how many came: S_OK, S_FALSE
    // at the end of the stream, or the failure.
    virtual HRESULT ReadAt(LONGLONG position, size_t length, BYTE* out, size_t& got) = 0;
    // IAsyncReader::Length's answer.
    virtual HRESULT StreamLength(LONGLONG& total, LONGLONG& available) = 0;
    // A flush begins (reads waiting give way) or ends; by default nothing waits.
    virtual void Flushing(bool) {}

private:
    HRESULT ReadSample(IMediaSample* sample);
    std::mutex FQueueLock;
    std::condition_variable FQueued;
    std::deque<std::pair<ComPtr<IMediaSample>, DWORD_PTR>> FRequests;
    bool FFlushing = false;
};
