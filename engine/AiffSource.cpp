/*
 * Plays AIFF files as a DirectX source filter that presents a WAVE byte stream. Load opens the
 * file and parses its layout through ReadFileAt. It then wraps that layout in TAiffAsWave, which
 * the output pin reads through ReadAt and StreamLength. AddAiffSource tries Load first and adds
 * the filter to the graph only when the file parses.
 */
#include "engine/AiffSource.h"

#include <algorithm>
#include <cstring>

namespace {
// {3C8F5A62-91D4-4B7E-A0C3-5E2B8D4F6A17}
const CLSID CLSID_PvlAiffSource = {0x3C8F5A62, 0x91D4, 0x4B7E, {0xA0, 0xC3, 0x5E, 0x2B, 0x8D, 0x4F, 0x6A, 0x17}};
}

TAiffSourcePin::TAiffSourcePin(TAiffSource* filter) : TAsyncReaderPin(filter), FSource(filter) {}

const TBCMediaType& TAiffSourcePin::StreamType() const
{
    return FSource->FType;
}

HRESULT TAiffSourcePin::ReadAt(LONGLONG position, size_t length, BYTE* out, size_t& got)
{
    // FWave exists only after a successful Load, so the pin refuses reads before that.
    if (!FSource->FWave)
        return E_UNEXPECTED;
    got = FSource->FWave->Read(static_cast<uint64_t>(position), out, length);
    // A short read means the end of the stream; the caller receives the shorter count along with
    // S_FALSE.
    return got == length ? S_OK : S_FALSE;
}

HRESULT TAiffSourcePin::StreamLength(LONGLONG& total, LONGLONG& available)
{
    if (!FSource->FWave)
        return E_UNEXPECTED;
    // The file is local, so the whole stream counts as available right away.
    total = available = static_cast<LONGLONG>(FSource->FWave->Size());
    return S_OK;
}

TAiffSource::TAiffSource() : TBCBaseFilter(L"Parvolux AIFF Source", nullptr, CLSID_PvlAiffSource), FPin(this) {}

HRESULT STDMETHODCALLTYPE TAiffSource::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    if (iid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), object);
    return TBCBaseFilter::NonDelegatingQueryInterface(iid, object);
}

size_t TAiffSource::ReadFileAt(uint64_t offset, uint8_t* out, size_t size)
{
    // One read at a time: a positioned read moves the handle's place.
    const std::lock_guard<std::mutex> lock(FReadLock);
    size_t done = 0;
    // Reads go in pieces of at most 1 MiB. The loop stops early at end of file (a read of zero
    // bytes) or on a failed read. For an offset of 5 GiB (0x140000000), Offset takes 0x40000000
    // and OffsetHigh takes 1.
    while (done < size) {
        OVERLAPPED at{};
        const uint64_t from = offset + done;
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 20));
        if (!ReadFile(FFile.Get(), out + done, want, &got, &at) || got == 0)
            break;
        done += got;
    }
    return done;
}

HRESULT STDMETHODCALLTYPE TAiffSource::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*)
{
    if (!fileName)
        return E_POINTER;
    return ComGuarded([&]() -> HRESULT {
        // A filter loads one file only; a second Load is refused.
        if (FFile)
            return E_UNEXPECTED;
        TFileHandle file(CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return HRESULT_FROM_WIN32(GetLastError());
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file.Get(), &size))
            return HRESULT_FROM_WIN32(GetLastError());
        // FFile is stored before parsing, because the reader below reads through it.
        FFile = std::move(file);
        // The reader captures `this`, so FWave keeps reading through this filter's handle.
        const TByteReader read = [this](uint64_t offset, uint8_t* out, size_t count) { return ReadFileAt(offset, out, count); };
        TAiffLayout layout;
        if (!ReadAiffLayout(read, static_cast<uint64_t>(size.QuadPart), layout)) {
            // Closing the handle again leaves the filter unloaded, so Load can be called again.
            FFile.Reset();
            return VFW_E_UNKNOWN_FILE_TYPE;
        }
        FWave = std::make_unique<TAiffAsWave>(layout, read);
        AM_MEDIA_TYPE type{};
        // A byte stream of WAVE data, in fixed samples of one byte each.
        type.majortype = MEDIATYPE_Stream;
        type.subtype = MEDIASUBTYPE_WAVE;
        type.bFixedSizeSamples = TRUE;
        type.lSampleSize = 1;
        FType.Set(type);
        FFileName = fileName;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TAiffSource::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type)
{
    return AnswerCurFile(FFileName, *FType.Get(), fileName, type);
}

HRESULT AddAiffSource(IGraphBuilder* graph, const std::wstring& fileName, ComPtr<IBaseFilter>& source)
{
    if (!graph)
        return E_POINTER;
    return ComGuarded([&]() -> HRESULT {
        const ComPtr<TAiffSource> aiff = NewComObject<TAiffSource>();
        if (FAILED(aiff->Load(fileName.c_str(), nullptr)))
            return S_FALSE;  // not one of ours, or unreadable: the system's source says why
        const HRESULT hr = graph->AddFilter(aiff.Get(), fileName.c_str());
        if (FAILED(hr))
            return hr;
        source = aiff;
        return S_OK;
    });
}
