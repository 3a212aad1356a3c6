/*
 * A test double for a DirectX Media Object (DMO) that handles audio. It accepts PCM or float audio
 * input, offers that same type back as its only output, and passes bytes through unchanged. How it
 * behaves is set by a TDmoShared object: whether it has an output stream, whether it refuses
 * input, whether it spoils the output type, and which property page it offers. That shared object
 * also counts live instances and the total bytes passed. The input type must be set before the
 * output type, the size queries or any input. ProcessInput holds one buffer at a time, and
 * ProcessOutput drains it over one or more calls, all under FLock.
 */
#include "tests/support/AudioDmoDouble.h"

#include <dmo.h>
#include <mmreg.h>

#include <algorithm>

namespace pvltest {

namespace {

// A major type no audio renderer takes.
constexpr GUID UnplayableMajorType = {0x5E1D0C3A, 0x2B7F, 0x4C11, {0x9A, 0x40, 0x6E, 0x21, 0x7C, 0x50, 0x3D, 0x88}};

// Returns the format block as a WAVEFORMATEX only when the type says so and the block holds at
// least 16 bytes. Those 16 bytes cover every field read here (channels, rate, average bytes, block
// align); otherwise it returns null.
const WAVEFORMATEX* WaveFormat(const DMO_MEDIA_TYPE& type)
{
    if (type.formattype != FORMAT_WaveFormatEx || type.cbFormat < 16 || !type.pbFormat)
        return nullptr;
    return reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
}

// Deep copy: the struct is copied whole, then the format block is duplicated into its own
// CoTaskMem allocation so each copy can be freed apart. pUnk gets an extra reference only after
// the allocation succeeds.
HRESULT MoCopy(DMO_MEDIA_TYPE* target, const DMO_MEDIA_TYPE* source)
{
    *target = *source;
    target->pbFormat = nullptr;
    if (source->cbFormat) {
        target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (!target->pbFormat)
            return E_OUTOFMEMORY;
        std::copy(source->pbFormat, source->pbFormat + source->cbFormat, target->pbFormat);
    }
    if (target->pUnk)
        target->pUnk->AddRef();
    return S_OK;
}

// Undoes MoCopy and zeroes the pointer, size and pUnk, so freeing the same type twice does nothing
// more.
void MoFree(DMO_MEDIA_TYPE* type)
{
    CoTaskMemFree(type->pbFormat);
    type->pbFormat = nullptr;
    type->cbFormat = 0;
    if (type->pUnk)
        type->pUnk->Release();
    type->pUnk = nullptr;
}

}  // namespace

// With no outer unknown, FOuter is the object's own inner unknown. The Self back-pointers let the
// nested interface objects reach this DMO, and Instances lets a test check that every object was
// destroyed.
TAudioDmo::TAudioDmo(IUnknown* outer, std::shared_ptr<TDmoShared> shared)
    : FOuter(outer ? outer : &FInner), FShared(std::move(shared))
{
    FInner.Self = this;
    FPages.Self = this;
    ++FShared->Instances;
}

TAudioDmo::~TAudioDmo()
{
    DropPending();
    if (FHasInputType)
        MoFree(&FInputType);
    --FShared->Instances;
}

// ISpecifyPropertyPages is offered only while the shared settings name a page; any other IID is
// left to ControlInterface.
STDMETHODIMP TAudioDmo::TInner::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    IUnknown* found = nullptr;
    if (iid == IID_IUnknown)
        found = this;
    else if (iid == IID_IMediaObject)
        found = static_cast<IMediaObject*>(Self);
    else if (iid == IID_ISpecifyPropertyPages && Self->FShared->PropertyPage != GUID_NULL)
        found = &Self->FPages;
    else
        found = Self->ControlInterface(iid);
    *object = found;
    if (!found)
        return E_NOINTERFACE;
    found->AddRef();
    return S_OK;
}

STDMETHODIMP TAudioDmo::TPages::GetPages(CAUUID* pages)
{
    if (!pages)
        return E_POINTER;
    // The one-element GUID array goes to the caller, who frees it with CoTaskMemFree; on failure
    // cElems is zeroed so the caller sees an empty list.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems) {
        pages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pages->cElems = 1;
    pages->pElems[0] = Self->FShared->PropertyPage;
    return S_OK;
}

STDMETHODIMP_(ULONG) TAudioDmo::TInner::AddRef()
{
    return InterlockedIncrement(&Refs);
}

// When the last reference to the inner unknown goes, the whole DMO is deleted.
STDMETHODIMP_(ULONG) TAudioDmo::TInner::Release()
{
    const ULONG refs = InterlockedDecrement(&Refs);
    if (refs == 0)
        delete Self;
    return refs;
}

// With HasOutput false the object is a sink with no output stream, and every output-stream method
// then answers DMO_E_INVALIDSTREAMINDEX.
STDMETHODIMP TAudioDmo::GetStreamCount(DWORD* inputs, DWORD* outputs)
{
    if (!inputs || !outputs)
        return E_POINTER;
    *inputs = 1;
    *outputs = FShared->Behaviour.HasOutput ? 1 : 0;
    return S_OK;
}

STDMETHODIMP TAudioDmo::GetInputStreamInfo(DWORD stream, DWORD* flags)
{
    if (stream != 0)
        return DMO_E_INVALIDSTREAMINDEX;
    if (!flags)
        return E_POINTER;
    *flags = 0;
    return S_OK;
}

STDMETHODIMP TAudioDmo::GetOutputStreamInfo(DWORD stream, DWORD* flags)
{
    if (stream != 0 || !FShared->Behaviour.HasOutput)
        return DMO_E_INVALIDSTREAMINDEX;
    if (!flags)
        return E_POINTER;
    *flags = 0;
    return S_OK;
}

STDMETHODIMP TAudioDmo::GetInputType(DWORD stream, DWORD index, DMO_MEDIA_TYPE* type)
{
    if (stream != 0)
        return DMO_E_INVALIDSTREAMINDEX;
    return DMO_E_NO_MORE_ITEMS;  // any PCM will do; the upstream pin proposes
}

// A zero block align is refused here because GetOutputSizeInfo divides by it.
bool TAudioDmo::Acceptable(const DMO_MEDIA_TYPE& type) const
{
    const WAVEFORMATEX* format = WaveFormat(type);
    return type.majortype == MEDIATYPE_Audio && (type.subtype == MEDIASUBTYPE_PCM || type.subtype == MEDIASUBTYPE_IEEE_FLOAT)
        && format && format->nChannels > 0 && format->nBlockAlign > 0 && format->nSamplesPerSec > 0;
}

// The output type is always a copy of the input type. A null type only checks that an input type
// exists. UnplayableOutput swaps in a major type that downstream renderers reject.
HRESULT TAudioDmo::OfferedOutput(DMO_MEDIA_TYPE* type) const
{
    if (!FHasInputType)
        return DMO_E_TYPE_NOT_SET;
    if (!type)
        return S_OK;
    const HRESULT result = MoCopy(type, &FInputType);
    if (SUCCEEDED(result) && FShared->Behaviour.UnplayableOutput)
        type->majortype = UnplayableMajorType;
    return result;
}

STDMETHODIMP TAudioDmo::GetOutputType(DWORD stream, DWORD index, DMO_MEDIA_TYPE* type)
{
    if (stream != 0 || !FShared->Behaviour.HasOutput)
        return DMO_E_INVALIDSTREAMINDEX;
    if (index > 0)
        return DMO_E_NO_MORE_ITEMS;
    std::lock_guard lock(FLock);
    return OfferedOutput(type);
}

STDMETHODIMP TAudioDmo::SetInputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD flags)
{
    if (stream != 0)
        return DMO_E_INVALIDSTREAMINDEX;
    std::lock_guard lock(FLock);
    // Clearing the input also clears the output, since the output type is derived from the input.
    if (flags & DMO_SET_TYPEF_CLEAR) {
        if (FHasInputType)
            MoFree(&FInputType);
        FHasInputType = false;
        FHasOutputType = false;
        return S_OK;
    }
    if (!type)
        return E_POINTER;
    const TDmoBehaviour& behaviour = FShared->Behaviour;
    const bool testOnly = (flags & DMO_SET_TYPEF_TEST_ONLY) != 0;
    // RefuseInputWhenSet lets test-only queries pass but refuses the real set, so negotiation
    // succeeds and the commit fails.
    if (!Acceptable(*type) || behaviour.RefuseInput || (behaviour.RefuseInputWhenSet && !testOnly))
        return DMO_E_TYPE_NOT_ACCEPTED;
    if (testOnly)
        return S_OK;
    if (FHasInputType)
        MoFree(&FInputType);
    // Any new input type invalidates the output type chosen for the old one.
    FHasInputType = SUCCEEDED(MoCopy(&FInputType, type));
    FHasOutputType = false;
    return FHasInputType ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP TAudioDmo::SetOutputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD flags)
{
    if (stream != 0 || !FShared->Behaviour.HasOutput)
        return DMO_E_INVALIDSTREAMINDEX;
    std::lock_guard lock(FLock);
    if (flags & DMO_SET_TYPEF_CLEAR) {
        FHasOutputType = false;
        return S_OK;
    }
    if (!type)
        return E_POINTER;
    // The proposed type must match a freshly built offer exactly, including every byte of the
    // format block.
    DMO_MEDIA_TYPE offered{};
    if (FAILED(OfferedOutput(&offered)))
        return DMO_E_TYPE_NOT_SET;
    const bool same = type->majortype == offered.majortype && type->subtype == offered.subtype
        && type->formattype == offered.formattype && type->cbFormat == offered.cbFormat
        && std::equal(offered.pbFormat, offered.pbFormat + offered.cbFormat, type->pbFormat);
    MoFree(&offered);
    if (!same)
        return DMO_E_TYPE_NOT_ACCEPTED;
    if (!(flags & DMO_SET_TYPEF_TEST_ONLY))
        FHasOutputType = true;
    return S_OK;
}

STDMETHODIMP TAudioDmo::GetInputCurrentType(DWORD stream, DMO_MEDIA_TYPE* type)
{
    if (stream != 0)
        return DMO_E_INVALIDSTREAMINDEX;
    std::lock_guard lock(FLock);
    if (!FHasInputType)
        return DMO_E_TYPE_NOT_SET;
    return type ? MoCopy(type, &FInputType) : E_POINTER;
}

STDMETHODIMP TAudioDmo::GetOutputCurrentType(DWORD stream, DMO_MEDIA_TYPE* type)
{
    if (stream != 0 || !FShared->Behaviour.HasOutput)
        return DMO_E_INVALIDSTREAMINDEX;
    std::lock_guard lock(FLock);
    if (!FHasOutputType)
        return DMO_E_TYPE_NOT_SET;
    return type ? OfferedOutput(type) : E_POINTER;
}

STDMETHODIMP TAudioDmo::GetInputSizeInfo(DWORD stream, DWORD* size, DWORD* lookahead, DWORD* alignment)
{
    if (stream != 0)
        return DMO_E_INVALIDSTREAMINDEX;
    if (!size || !lookahead || !alignment)
        return E_POINTER;
    std::lock_guard lock(FLock);
    // One block per input, so upstream may deliver any whole number of samples.
    const WAVEFORMATEX* format = FHasInputType ? WaveFormat(FInputType) : nullptr;
    if (!format)
        return DMO_E_TYPE_NOT_SET;
    *size = format->nBlockAlign;
    *lookahead = 0;
    *alignment = 1;
    return S_OK;
}

STDMETHODIMP TAudioDmo::GetOutputSizeInfo(DWORD stream, DWORD* size, DWORD* alignment)
{
    if (stream != 0 || !FShared->Behaviour.HasOutput)
        return DMO_E_INVALIDSTREAMINDEX;
    if (!size || !alignment)
        return E_POINTER;
    std::lock_guard lock(FLock);
    // Output buffers hold the whole blocks in a quarter second. For example, 44100 Hz stereo
    // 16-bit gives 176400 / 4 = 44100, then / 4 * 4 = 44100 bytes. With 8 bytes per second and a
    // 4-byte block, the result would be 0, so max raises it to 4.
    const WAVEFORMATEX* format = FHasInputType ? WaveFormat(FInputType) : nullptr;
    if (!format)
        return DMO_E_TYPE_NOT_SET;
    // A quarter of a second per buffer; longer input leaves in several buffers.
    *size = std::max<DWORD>(format->nBlockAlign, format->nAvgBytesPerSec / 4 / format->nBlockAlign * format->nBlockAlign);
    *alignment = 1;
    return S_OK;
}

STDMETHODIMP TAudioDmo::GetInputMaxLatency(DWORD, REFERENCE_TIME*)
{
    return E_NOTIMPL;
}

STDMETHODIMP TAudioDmo::SetInputMaxLatency(DWORD, REFERENCE_TIME)
{
    return E_NOTIMPL;
}

// Releases the held input buffer and rewinds the offset. The destructor calls this without the
// lock, and the other callers hold FLock.
void TAudioDmo::DropPending()
{
    if (FPending)
        FPending->Release();
    FPending = nullptr;
    FPendingOffset = 0;
}

STDMETHODIMP TAudioDmo::Flush()
{
    std::lock_guard lock(FLock);
    DropPending();
    return S_OK;
}

// Discontinuities need no handling because nothing is carried between buffers except the pending
// one.
STDMETHODIMP TAudioDmo::Discontinuity(DWORD stream)
{
    return stream == 0 ? S_OK : DMO_E_INVALIDSTREAMINDEX;
}

STDMETHODIMP TAudioDmo::AllocateStreamingResources()
{
    return S_OK;
}

STDMETHODIMP TAudioDmo::FreeStreamingResources()
{
    std::lock_guard lock(FLock);
    DropPending();
    return S_OK;
}

STDMETHODIMP TAudioDmo::GetInputStatus(DWORD stream, DWORD* flags)
{
    if (stream != 0)
        return DMO_E_INVALIDSTREAMINDEX;
    if (!flags)
        return E_POINTER;
    // New data is accepted only while no input buffer is still waiting to be drained.
    std::lock_guard lock(FLock);
    *flags = FPending ? 0 : DMO_INPUT_STATUSF_ACCEPT_DATA;
    return S_OK;
}

// Only a reference to the buffer is kept, with no copy made. Its timestamp is remembered for the
// first piece of output.
STDMETHODIMP TAudioDmo::ProcessInput(DWORD stream, IMediaBuffer* buffer, DWORD flags, REFERENCE_TIME time,
                                     REFERENCE_TIME length)
{
    if (stream != 0)
        return DMO_E_INVALIDSTREAMINDEX;
    if (!buffer)
        return E_POINTER;
    std::lock_guard lock(FLock);
    if (!FHasInputType)
        return DMO_E_TYPE_NOT_SET;
    if (FPending)
        return DMO_E_NOTACCEPTING;
    FPending = buffer;
    FPending->AddRef();
    FPendingOffset = 0;
    FPendingHasTime = (flags & DMO_INPUT_DATA_BUFFERF_TIME) != 0;
    FPendingTime = time;
    return S_OK;
}

// Exactly one output buffer is supported. S_FALSE tells the caller there is nothing to produce.
STDMETHODIMP TAudioDmo::ProcessOutput(DWORD flags, DWORD count, DMO_OUTPUT_DATA_BUFFER* buffers, DWORD* status)
{
    if (!FShared->Behaviour.HasOutput || count != 1 || !buffers || !status)
        return E_INVALIDARG;
    *status = 0;
    buffers[0].dwStatus = 0;
    std::lock_guard lock(FLock);
    if (!FPending)
        return S_FALSE;
    BYTE* in = nullptr;
    DWORD inLength = 0;
    if (FAILED(FPending->GetBufferAndLength(&in, &inLength))) {
        DropPending();
        return E_FAIL;
    }
    BYTE* out = nullptr;
    DWORD outLength = 0, outMax = 0;
    IMediaBuffer* target = buffers[0].pBuffer;
    if (!target || FAILED(target->GetBufferAndLength(&out, &outLength)) || FAILED(target->GetMaxLength(&outMax)))
        return E_POINTER;
    // Copies as much as fits in the free space. For example, a 10000-byte input into buffers with
    // 4000 bytes free comes out as 4000, 4000 and 2000 bytes, with INCOMPLETE set on the first two
    // pieces.
    const DWORD copied = std::min(inLength - FPendingOffset, outMax - outLength);
    std::copy(in + FPendingOffset, in + FPendingOffset + copied, out + outLength);
    target->SetLength(outLength + copied);
    // The input's timestamp goes only on the piece that starts at offset 0, since later pieces
    // begin partway through the buffer.
    if (FPendingOffset == 0 && FPendingHasTime) {
        buffers[0].dwStatus |= DMO_OUTPUT_DATA_BUFFERF_TIME;
        buffers[0].rtTimestamp = FPendingTime;
    }
    FPendingOffset += copied;
    // The running total shared by all instances is passed to the test's callback after every
    // piece.
    const long long total = FShared->BytesProcessed += copied;
    if (FShared->Processed)
        FShared->Processed(total);
    if (FPendingOffset < inLength)
        buffers[0].dwStatus |= DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE;
    else
        DropPending();
    return S_OK;
}

// Locking is accepted and does nothing; FLock already guards every call that uses shared state.
STDMETHODIMP TAudioDmo::Lock(LONG)
{
    return S_OK;
}

}  // namespace pvltest
