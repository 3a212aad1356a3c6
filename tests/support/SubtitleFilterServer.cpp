// A double of the outside subtitle filter as an in-process server, for the real player in
// another process: frames pass through it unchanged, and its control interface keeps what it
// is told. Each hide and language set is appended to the file named by PVL_SOUND_OUTPUT_LOG
// ("hide=<0|1>", "language=<n>"), beside what the sound device's double logs.
#include "tests/support/PlayerDoubles.h"

#include "engine/DirectVobSubIntf.h"

#include "dshow/BCTransInPlace.h"

#include <atomic>
#include <cstdio>
#include <cwchar>

namespace {

// Passes video through untouched and keeps what IDirectVobSub is told; the one class serves
// whichever subtitle class id its constructor is given.
class TSubtitleFilter final : public TBCTransInPlaceFilter, public IDirectVobSub {
public:
    explicit TSubtitleFilter(const GUID& clsid) : TBCTransInPlaceFilter(L"DirectVobSub double", nullptr, clsid, false) {}

    PVL_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        if (iid == __uuidof(IDirectVobSub))
            return GetInterface(static_cast<IDirectVobSub*>(this), object);
        return TBCTransInPlaceFilter::NonDelegatingQueryInterface(iid, object);
    }

    HRESULT CheckInputType(const AM_MEDIA_TYPE* type) override
    {
        // Any video is accepted and anything else refused, whatever its subtype.
        return type->majortype == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Returns S_OK without touching the sample, so each frame leaves as it came.
    HRESULT Transform(IMediaSample*) override { return S_OK; }

    // IDirectVobSub: one language, the file's.
    HRESULT STDMETHODCALLTYPE GetFileName(WCHAR* fileName) override
    {
        if (!fileName)
            return E_POINTER;
        // Writes only an empty string into the caller's buffer: no file is ever named.
        fileName[0] = 0;
        return S_OK;
    }
    // A name is accepted and forgotten; only a null is refused.
    HRESULT STDMETHODCALLTYPE PutFileName(const WCHAR* fileName) override { return fileName ? S_OK : E_POINTER; }
    HRESULT STDMETHODCALLTYPE GetLanguageCount(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLanguageName(LONG index, WCHAR** name) override
    {
        if (!name)
            return E_POINTER;
        *name = index == 0 ? FName : nullptr;
        // Hands out the filter's own buffer, not a copy; any index but 0 gives null and
        // E_INVALIDARG.
        return index == 0 ? S_OK : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE GetSelectedLanguage(LONG* index) override
    {
        if (!index)
            return E_POINTER;
        *index = FLanguage;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PutSelectedLanguage(LONG index) override
    {
        // Any index is kept and logged, even one past the single language.
        FLanguage = index;
        char line[32];
        std::snprintf(line, sizeof line, "language=%ld\n", static_cast<long>(index));
        AppendToDoublesLog(line);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHideSubtitles(BYTE* hide) override
    {
        if (!hide)
            return E_POINTER;
        *hide = FHide;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PutHideSubtitles(BYTE hide) override
    {
        // Any nonzero value is stored as 1, so hide=1 is logged for 1 and for 255 alike.
        FHide = hide ? 1 : 0;
        AppendToDoublesLog(hide ? "hide=1\n" : "hide=0\n");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPreBuffering(BYTE* on) override
    {
        if (!on)
            return E_POINTER;
        *on = FPreBuffering;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PutPreBuffering(BYTE on) override
    {
        // Kept like hiding, but not logged.
        FPreBuffering = on ? 1 : 0;
        return S_OK;
    }

private:
    WCHAR FName[16] = L"Walk subtitles";
    // Atomic, so a read and a set on different threads each see a whole value.
    std::atomic<LONG> FLanguage{0};
    std::atomic<BYTE> FHide{0}, FPreBuffering{0};
};

}  // namespace

bool IsSubtitleFilterClass(REFCLSID clsid)
{
    // Both the plain and the autoload class ids are served by this double.
    return clsid == CLSID_DirectVobSub || clsid == CLSID_DirectVobSubAutoload;
}

HRESULT CreateSubtitleFilter(REFCLSID clsid, IUnknown* outer, REFIID iid, void** object)
{
    // No aggregation; the filter keeps the class id it was asked for.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return ComGuarded([&] { return TBCUnknown::QueryNew(new TSubtitleFilter(clsid), iid, object); });
}
