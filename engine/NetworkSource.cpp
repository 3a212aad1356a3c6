/*
 * Serves an http or https address to a graph as a source filter whose pin reads it like a file: a
 * TNetDownload runs the stream on its own thread, and the pin's reads, lengths and flushes all go
 * through the filter's Stream(). Load only stores the address, the IAMNetShowConfig dispatch sets
 * buffering, HTTP and proxy values, and Begin then starts or adopts a download that WaitForStart
 * types from the registry by extension, content type or first bytes. A download is held by
 * shared_ptr so that a later build attempt at the same address can adopt it. Stream events become
 * graph events under the filter's lock.
 */
#include "engine/NetworkSource.h"

#include "framework/SysUtils.h"
#include "framework/WinHandles.h"

#include <oleauto.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace {

// A property's value handed out through the caller's pointer.
template <class T>
HRESULT Answer(T* out, std::type_identity_t<T> value)
{
    // std::type_identity_t keeps T deduced from the pointer alone, so Answer(count, 0) with a
    // LONG* converts the int 0 to LONG rather than failing to deduce.
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// For example, a 300-second duration is 3,000,000,000 of these units.
constexpr LONGLONG Units = 10000000;  // a duration's units in a second
// How many bytes of the stream's start must arrive before its type is chosen.
constexpr size_t TypeCheckBytes = 4096;
// A play list larger than this (1 MiB) is never waited for or read whole.
constexpr size_t MaxPlayListBytes = 1 << 20;
constexpr int64_t GuessedBytesPerSecond = 16000;  // 128 kbit/s, when nothing tells the rate
// What a source reports as the length of a stream that has none: far past any byte it will give.
constexpr LONGLONG EndlessLength = LONGLONG(1) << 40;

// A string value of a registry key; empty when there is none.
std::wstring RegistryText(HKEY key, const wchar_t* name)
{
    wchar_t buffer[512] = {};
    // One wchar_t is held back so the zeroed last slot still ends a value stored without its
    // terminator; a longer value fails the query and gives empty text.
    DWORD size = sizeof buffer - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS || type != REG_SZ)
        return {};
    return buffer;
}

bool GuidFromText(const std::wstring& text, GUID& id)
{
    // An empty value is refused before it reaches CLSIDFromString.
    return !text.empty() && SUCCEEDED(CLSIDFromString(text.c_str(), &id));
}

// A registered extension's stream type ("Media Type\Extensions\.mp3"), as a file of it has.
bool TypeOfExtension(const std::string& extension, GUID& major, GUID& subtype)
{
    if (extension.empty())
        return false;
    HKEY key = nullptr;
    const std::wstring path = L"Media Type\\Extensions\\" + AnsiToWide(extension);
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    const TRegKey owned(key);
    // Both values must be present; major may already be written when the subtype fails, so callers
    // reset it.
    return GuidFromText(RegistryText(key, L"Media Type"), major) && GuidFromText(RegistryText(key, L"Subtype"), subtype);
}

// A line of check bytes that any bytes match: it says nothing of the kind.
bool MatchesAnything(const std::string& line)
{
    // A pattern is catch-all only if it accepts both an all-zero and an all-0xFF block of
    // TypeCheckBytes bytes, each checked with a length of -1.
    return CheckBytesMatch(line, std::vector<uint8_t>(TypeCheckBytes, 0x00), -1) &&
           CheckBytesMatch(line, std::vector<uint8_t>(TypeCheckBytes, 0xFF), -1);
}

// The byte-stream subtype whose registered check bytes the first bytes match; the patterns
// that take any bytes are tried last.
bool TypeOfFirstBytes(const std::vector<uint8_t>& first, int64_t length, GUID& subtype)
{
    HKEY streams = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Media Type\\{e436eb83-524f-11ce-9f53-0020af0ba770}", 0, KEY_READ, &streams) != ERROR_SUCCESS)
        return false;
    const TRegKey owned(streams);
    // First pass tries only specific patterns, second only catch-all ones, so a specific match in
    // any subkey beats a catch-all in an earlier one.
    for (const bool catchAll : {false, true}) {
        for (DWORD index = 0;; ++index) {
            wchar_t name[128] = {};
            // One less than the buffer, so the enumerated name always stays terminated.
            DWORD nameSize = 127;
            if (RegEnumKeyExW(streams, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            HKEY key = nullptr;
            if (RegOpenKeyExW(streams, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
                continue;
            const TRegKey subkey(key);
            for (int line = 0;; ++line) {
                // Pattern values are named "0", "1", … and the first missing or empty one ends
                // that subtype's list.
                const std::string pattern = WideToAnsi(RegistryText(key, std::to_wstring(line).c_str()));
                if (pattern.empty())
                    break;
                // The subkey's own name is the subtype GUID; a name that does not parse as one is
                // skipped.
                if (MatchesAnything(pattern) == catchAll && CheckBytesMatch(pattern, first, length) && GuidFromText(name, subtype))
                    return true;
            }
        }
    }
    return false;
}

HRESULT ReadResult(TNetStream::TRead result, const TNetworkSource& source)
{
    switch (result) {
    case TNetStream::TRead::Ok: return S_OK;
    case TNetStream::TRead::End: return S_FALSE;
    case TNetStream::TRead::Flushed: return VFW_E_WRONG_STATE;
    // A cancelled read reports an end, like the end of a file, rather than an error.
    case TNetStream::TRead::Cancelled: return S_FALSE;  // a closed stream ends, as a file does
    case TNetStream::TRead::Failed: break;
    }
    // Only Failed reaches here; it becomes the stream's own failure, or E_FAIL when the stream
    // records none.
    const HRESULT failure = source.FailureCode();
    return FAILED(failure) ? failure : E_FAIL;
}

}  // namespace

// ---- The pin ----

TNetworkSourcePin::TNetworkSourcePin(TNetworkSource* filter) : TAsyncReaderPin(filter), FSource(filter) {}

const TBCMediaType& TNetworkSourcePin::StreamType() const
{
    return FSource->FType;
}

HRESULT TNetworkSourcePin::ReadAt(LONGLONG position, size_t length, BYTE* out, size_t& got)
{
    TNetStream* stream = FSource->Stream();
    // No download has begun yet, so there is nothing to read.
    if (!stream)
        return E_UNEXPECTED;
    return ReadResult(stream->Read(position, length, out, got), *FSource);
}

HRESULT TNetworkSourcePin::StreamLength(LONGLONG& total, LONGLONG& available)
{
    TNetStream* stream = FSource->Stream();
    if (!stream)
        return E_UNEXPECTED;
    const int64_t length = stream->Length();
    const int64_t in = stream->Downloaded();
    if (length >= 0) {
        total = length;
        // Downloaded can run past a known length; it is clamped. For example, length 1,000,000 and
        // 250,000 in gives available 250,000 and VFW_S_ESTIMATED.
        available = std::min<int64_t>(in, length);
        return available == total ? S_OK : VFW_S_ESTIMATED;
    }
    // A stream of no length yet: far beyond what will come, so that a reader goes on reading.
    total = EndlessLength;
    // A negative length means none is known yet.
    available = in;
    return VFW_S_ESTIMATED;
}

void TNetworkSourcePin::Flushing(bool flushing)
{
    if (TNetStream* stream = FSource->Stream()) {
        // Flush start and end are passed straight through so a read blocked on the network is
        // released while the graph flushes.
        if (flushing)
            stream->BeginFlush();
        else
            stream->EndFlush();
    }
}

// ---- The filter ----

// {6B9C4E21-3F0A-4D8E-9C51-7A2E5D0B8F13}
static const CLSID CLSID_PvlNetworkSource = {0x6B9C4E21, 0x3F0A, 0x4D8E, {0x9C, 0x51, 0x7A, 0x2E, 0x5D, 0x0B, 0x8F, 0x13}};

TNetworkSource::TNetworkSource()
    : TBCBaseFilter(L"Parvolux Network Source", nullptr, CLSID_PvlNetworkSource), FPin(this), FConfig(*this)
{
}

TNetworkSource::~TNetworkSource()
{
    // No flush here: a download kept for the next attempt is that attempt's now, and one that
    // is no one else's is cancelled as it goes.
    if (FDownload)
        FDownload->Stream().ReplaceEvents(this, nullptr);
}

// ---- The download ----

TNetDownload::TNetDownload(const std::string& address, const TNetProxySettings& proxy)
    : FAddress(address), FStream(address, MakeNetConnector(proxy), [] { return MakeTempFileSpill(); }, nullptr),
      FThread([this] { FStream.Run(); })
{
}

TNetDownload::~TNetDownload()
{
    // Cancel must come first so that Run returns and the join can finish; TNetDownload's members
    // are declared with the stream before the thread, so the thread never runs an unbuilt stream.
    FStream.Cancel();
    FThread.join();
}

HRESULT STDMETHODCALLTYPE TNetworkSource::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    // Asked for by the engine by this IID; answered with the TConfig dispatch object, which counts
    // references on the filter.
    static const IID NetShowConfig = {0xFA2AA8F1, 0x8B62, 0x11D0, {0xA5, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
    if (iid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), object);
    if (iid == __uuidof(IAMNetworkStatus))
        return GetInterface(static_cast<IAMNetworkStatus*>(this), object);
    if (iid == NetShowConfig)
        return GetInterface(&FConfig, object);
    return TBCBaseFilter::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE TNetworkSource::Pause()
{
    // Checked before the base Pause changes the state, so only a stop-to-pause change activates
    // the stream, not a run-to-pause one.
    const bool starting = IsStopped();
    const HRESULT hr = TBCBaseFilter::Pause();
    if (SUCCEEDED(hr) && starting && Stream())
        Stream()->SetActive(true);
    return hr;
}

HRESULT STDMETHODCALLTYPE TNetworkSource::Stop()
{
    // The stream is made inactive before the base filter stops.
    if (Stream())
        Stream()->SetActive(false);
    return TBCBaseFilter::Stop();
}

HRESULT STDMETHODCALLTYPE TNetworkSource::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*)
{
    if (!fileName)
        return E_POINTER;
    return ComGuarded([&] {
        // The address is fixed once a download exists; a second Load after Begin fails.
        if (FDownload)
            return E_UNEXPECTED;
        FAddress = fileName;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TNetworkSource::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type)
{
    return AnswerCurFile(FAddress, *FType.Get(), fileName, type);
}

HRESULT TNetworkSource::Begin(std::shared_ptr<TNetDownload> kept)
{
    return ComGuarded([&]() -> HRESULT {
        // HTTP switched off through EnableHTTP refuses every address with a network result code
        // rather than E_FAIL.
        if (!FHttp)
            return NetResultCode({TNetError::SwitchedOff, 0, {}});
        const std::string address = WideToAnsi(FAddress);
        if (!IsHttpAddress(address))
            return NetResultCode({TNetError::Unsupported, 0, {}});
        // Begin is repeatable: a source already downloading keeps its stream.
        if (FDownload)
            return S_OK;
        // A kept download at another address is not adopted; a new one is made and the kept one is
        // left to its other holders.
        if (kept && kept->Address() == address) {
            FDownload = std::move(kept);
            // The earlier source's EndReads left the stream flushing; this ends that flush so this
            // source's reads go through.
            FDownload->Stream().EndFlush();
        } else {
            FDownload = std::make_shared<TNetDownload>(address, FProxy);
        }
        // From here the stream's events reach this source.
        FDownload->Stream().SetEvents(this);
        return S_OK;
    });
}

void TNetworkSource::ReleaseReads(bool released)
{
    if (TNetStream* stream = Stream())
        stream->SetReadsReleased(released);
}

void TNetworkSource::EndReads()
{
    // Flushing the stream ends the waiting reads but leaves the download running.
    if (TNetStream* stream = Stream())
        stream->BeginFlush();
}

HRESULT TNetworkSource::WaitForStart()
{
    if (!FDownload)
        return E_UNEXPECTED;
    return ComGuarded([&] {
        const auto failed = [&] {
            const HRESULT failure = FailureCode();
            // With no recorded failure, such as after Abort, the wait's failure is E_ABORT.
            return FAILED(failure) ? failure : E_ABORT;
        };
        if (!Stream()->WaitForStart(TypeCheckBytes))
            return failed();
        // The type is chosen as soon as TypeCheckBytes are in, before any play-list wait.
        ChooseMediaType();
        // A play list is small: it is read whole before it is opened.
        if (FPlayList != TPlayListKind::None && !Stream()->WaitForStart(MaxPlayListBytes))
            return failed();
        return S_OK;
    });
}

void TNetworkSource::ChooseMediaType()
{
    TNetStream* stream = Stream();
    // FinalAddress is used for the extension, not FAddress, so the address the stream ends at
    // decides it.
    const THttpHead head = stream->Head();
    const std::string address = stream->FinalAddress();
    std::string extension = AddressExtension(address);
    const std::vector<uint8_t> first = stream->FirstBytes(TypeCheckBytes);
    FPlayList = PlayListKindOf(extension, head.ContentType, first);

    // Each fallback resets major to MEDIATYPE_Stream because a TypeOfExtension call that fails on
    // the subtype may already have written major.
    GUID major = MEDIATYPE_Stream;
    GUID subtype = GUID_NULL;
    if (!TypeOfExtension(extension, major, subtype)) {
        major = MEDIATYPE_Stream;
        // Where the address says nothing of its kind, the content type does.
        const std::string byContent = ExtensionForContentType(head.ContentType);
        if (byContent.empty() || !TypeOfExtension(byContent, major, subtype)) {
            major = MEDIATYPE_Stream;
            // First bytes are the last resort; with no match the subtype is GUID_NULL and major
            // stays the byte-stream type.
            if (!TypeOfFirstBytes(first, stream->Length(), subtype))
                subtype = GUID_NULL;
        }
    }
    AM_MEDIA_TYPE type{};
    type.majortype = major;
    type.subtype = subtype;
    // Samples are single bytes of fixed size, as a file source's are.
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = 1;
    type.formattype = GUID_NULL;
    FType.Set(type);
}

bool TNetworkSource::WholeBody(std::string& text) const
{
    TNetStream* stream = Stream();
    if (!stream)
        return false;
    const int64_t length = stream->Length();
    // Only a known length of at most MaxPlayListBytes that is fully downloaded is read whole.
    if (length < 0 || length > static_cast<int64_t>(MaxPlayListBytes) || stream->Downloaded() < length)
        return false;
    const std::vector<uint8_t> bytes = stream->FirstBytes(static_cast<size_t>(length));
    text.assign(bytes.begin(), bytes.end());
    // Also false if FirstBytes gave fewer bytes than the length.
    return static_cast<int64_t>(text.size()) == length;
}

void TNetworkSource::Abort()
{
    if (TNetStream* stream = Stream())
        stream->Cancel();
}

void TNetworkSource::Abandon(const std::shared_ptr<TNetDownload>& kept)
{
    // Only a download this source shares with the next attempt survives; any other one, including
    // this source's own when nothing is kept, is cancelled.
    if (kept && kept == FDownload)
        EndReads();
    else
        Abort();
}

void TNetworkSource::SetDuration(LONGLONG duration)
{
    TNetStream* stream = Stream();
    // A buffering time of zero leaves the stream's buffer size as it is.
    if (!stream || FBufferingSeconds <= 0)
        return;
    const int64_t length = stream->Length();
    const int bitrate = stream->Head().IcyBitrate;
    int64_t perSecond = GuessedBytesPerSecond;
    // A known length and duration give the real rate: 4,800,000 bytes over 3,000,000,000 units is
    // 16,000 bytes per second, and 5 buffering seconds then make an 80,000-byte buffer. An endless
    // stream uses its icy bitrate instead, so 128 kbit/s is 16,000 bytes per second as well.
    if (length > 0 && duration > 0 && !stream->Endless())
        perSecond = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(length) * Units / static_cast<double>(duration)));
    else if (bitrate > 0)
        perSecond = int64_t{bitrate} * 1000 / 8;
    stream->SetBufferBytes(static_cast<int64_t>(FBufferingSeconds * static_cast<double>(perSecond)));
}

HRESULT TNetworkSource::FillBuffer()
{
    TNetStream* stream = Stream();
    if (!stream)
        return E_UNEXPECTED;
    // A file read as it comes keeps its buffer ahead of its reads once it plays (a seek can go
    // anywhere); a radio's is what it plays first.
    if (!stream->Endless() || stream->FillBuffer())
        return S_OK;
    const HRESULT failure = FailureCode();
    return FAILED(failure) ? failure : E_ABORT;
}

bool TNetworkSource::Endless() const
{
    return Stream() && Stream()->Endless();
}

bool TNetworkSource::Ranged() const
{
    return Stream() && Stream()->Ranged();
}

HRESULT TNetworkSource::FailureCode() const
{
    // With no download there is no failure to report.
    return Stream() ? NetResultCode(Stream()->Failure()) : S_OK;
}

// ---- Events ----

void TNetworkSource::Notify(long code, LONG_PTR param1, LONG_PTR param2)
{
    // Under the filter's lock: the graph's event sink goes when the filter leaves the graph.
    const std::lock_guard<std::recursive_mutex> lock(FilterLock());
    // NotifyEvent is called with FilterLock held.
    NotifyEvent(code, param1, param2);
}

void TNetworkSource::Connecting()
{
    // Each handler passes its own fixed event code to Notify.
    Notify(0x43, 0, 0);
}

void TNetworkSource::Connected()
{
    Notify(0x48, 0, 0);
}

void TNetworkSource::Receiving(int percent)
{
    // The percentage travels in the second event parameter.
    Notify(0x46, 0, percent);
}

void TNetworkSource::BufferingChanged(bool buffering)
{
    if (buffering)
        ++FBufferingCount;
    Notify(EC_BUFFERING_DATA, buffering ? 1 : 0, 0);
}

void TNetworkSource::WaitingForData()
{
    Notify(0x68, 0, 0);
}

void TNetworkSource::Lost(TNetError error)
{
    // A timeout gets its own code; every other network error shares the second.
    Notify(error == TNetError::TimedOut ? 0x45 : 0x44, 0, 0);
}

// ---- IAMNetworkStatus ----

namespace {

// Both dispatch interfaces are reached by their vtables or by name, never by a type library.
HRESULT NoTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT NoTypeInfo(ITypeInfo** info)
{
    // The out pointer is cleared even though the call fails.
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

}  // namespace

HRESULT STDMETHODCALLTYPE TNetworkSource::GetTypeInfoCount(UINT* count)
{
    return NoTypeInfoCount(count);
}

HRESULT STDMETHODCALLTYPE TNetworkSource::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    return NoTypeInfo(info);
}

HRESULT STDMETHODCALLTYPE TNetworkSource::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TNetworkSource::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TNetworkSource::get_ReceivedPackets(LONG* count)
{
    // Packets are counted as 1500 downloaded bytes each, capped at the LONG maximum: 3,000,000
    // bytes report 2000.
    return Answer(count, Stream() ? static_cast<LONG>(std::min<int64_t>(Stream()->Downloaded() / 1500, 0x7FFFFFFF)) : 0);
}

HRESULT STDMETHODCALLTYPE TNetworkSource::get_RecoveredPackets(LONG* count)
{
    return Answer(count, 0);
}

HRESULT STDMETHODCALLTYPE TNetworkSource::get_LostPackets(LONG* count)
{
    return Answer(count, 0);
}

HRESULT STDMETHODCALLTYPE TNetworkSource::get_ReceptionQuality(LONG* quality)
{
    return Answer(quality, 100);
}

HRESULT STDMETHODCALLTYPE TNetworkSource::get_BufferingCount(LONG* count)
{
    return Answer(count, FBufferingCount);
}

HRESULT STDMETHODCALLTYPE TNetworkSource::get_IsBroadcast(VARIANT_BOOL* broadcast)
{
    return Answer(broadcast, Endless() ? VARIANT_TRUE : VARIANT_FALSE);
}

HRESULT STDMETHODCALLTYPE TNetworkSource::get_BufferingProgress(LONG* progress)
{
    return Answer(progress, Stream() ? Stream()->BufferingProgress() : 0);
}

// ---- IAMNetShowConfig, by name ----

namespace {

// The numbering starts at 1 and follows the order of ConfigNames; Invoke treats every ID from
// cfgBufferingTime to cfgEnableHTTP as known.
enum : DISPID {
    cfgBufferingTime = 1,
    cfgUseFixedUDPPort,
    cfgFixedUDPPort,
    cfgUseHTTPProxy,
    cfgEnableAutoProxy,
    cfgHTTPProxyHost,
    cfgHTTPProxyPort,
    cfgEnableMulticast,
    cfgEnableUDP,
    cfgEnableTCP,
    cfgEnableHTTP,
};

const struct {
    const wchar_t* Name;
    DISPID Id;
} ConfigNames[] = {
    {L"BufferingTime", cfgBufferingTime}, {L"UseFixedUDPPort", cfgUseFixedUDPPort}, {L"FixedUDPPort", cfgFixedUDPPort},
    {L"UseHTTPProxy", cfgUseHTTPProxy},   {L"EnableAutoProxy", cfgEnableAutoProxy}, {L"HTTPProxyHost", cfgHTTPProxyHost},
    {L"HTTPProxyPort", cfgHTTPProxyPort}, {L"EnableMulticast", cfgEnableMulticast}, {L"EnableUDP", cfgEnableUDP},
    {L"EnableTCP", cfgEnableTCP},         {L"EnableHTTP", cfgEnableHTTP},
};

}  // namespace

HRESULT STDMETHODCALLTYPE TNetworkSource::TConfig::QueryInterface(REFIID iid, void** object)
{
    // Queries go to the owning filter, so the filter's identity holds for this interface too.
    return FOwner.QueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE TNetworkSource::TConfig::GetTypeInfoCount(UINT* count)
{
    return NoTypeInfoCount(count);
}

HRESULT STDMETHODCALLTYPE TNetworkSource::TConfig::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    return NoTypeInfo(info);
}

HRESULT STDMETHODCALLTYPE TNetworkSource::TConfig::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (!names || !ids)
        return E_POINTER;
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
        // Names are matched without regard to case; an unknown or null name gets DISPID_UNKNOWN
        // and makes the whole call DISP_E_UNKNOWNNAME while the other IDs are still filled.
        ids[i] = DISPID_UNKNOWN;
        for (const auto& entry : ConfigNames)
            if (names[i] && _wcsicmp(names[i], entry.Name) == 0)
                ids[i] = entry.Id;
        if (ids[i] == DISPID_UNKNOWN)
            result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT STDMETHODCALLTYPE TNetworkSource::TConfig::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                                          EXCEPINFO*, UINT*)
{
    return ComGuarded([&]() -> HRESULT {
        TNetworkSource& o = FOwner;
        // A get is checked first, so flags that ask for both get and put are treated as a get.
        if (flags & DISPATCH_PROPERTYGET) {
            if (!result)
                return E_POINTER;
            VariantInit(result);
            switch (id) {
            case cfgBufferingTime:
                result->vt = VT_R8;
                result->dblVal = o.FBufferingSeconds;
                return S_OK;
            case cfgEnableHTTP:
                result->vt = VT_BOOL;
                result->boolVal = o.FHttp ? VARIANT_TRUE : VARIANT_FALSE;
                return S_OK;
            case cfgUseHTTPProxy:
            case cfgEnableAutoProxy:
                result->vt = VT_BOOL;
                // The proxy mode is 2 for a fixed proxy and 1 for automatic; each bool is true
                // only when the mode is its own value.
                result->boolVal = o.FProxy.Mode == (id == cfgUseHTTPProxy ? 2 : 1) ? VARIANT_TRUE : VARIANT_FALSE;
                return S_OK;
            case cfgHTTPProxyHost:
                result->vt = VT_BSTR;
                result->bstrVal = SysAllocString(AnsiToWide(o.FProxy.Name).c_str());
                return S_OK;
            case cfgHTTPProxyPort:
                result->vt = VT_I4;
                result->lVal = o.FProxy.Port;
                return S_OK;
            default:
                // Known properties with no stored value give S_OK and an empty VARIANT.
                return id >= cfgBufferingTime && id <= cfgEnableHTTP ? S_OK : DISP_E_MEMBERNOTFOUND;
            }
        }
        if (!(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)))
            return DISP_E_MEMBERNOTFOUND;
        if (!params || params->cArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        VARIANT value;
        VariantInit(&value);
        // The value is converted to the property's type before use; IDs with no case of their own,
        // even unknown ones, are converted to VT_BOOL.
        const VARTYPE wanted = id == cfgBufferingTime ? VT_R8 : id == cfgHTTPProxyHost ? VT_BSTR : id == cfgHTTPProxyPort || id == cfgFixedUDPPort ? VT_I4 : VT_BOOL;
        if (FAILED(VariantChangeType(&value, &params->rgvarg[0], 0, wanted)))
            return DISP_E_TYPEMISMATCH;
        switch (id) {
        // A negative buffering time is stored as zero.
        case cfgBufferingTime: o.FBufferingSeconds = std::max(0.0, value.dblVal); break;
        case cfgEnableHTTP: o.FHttp = value.boolVal != VARIANT_FALSE; break;
        case cfgUseHTTPProxy:
            // Clearing one proxy flag resets the mode to 0 only if that flag's mode is the current
            // one, so clearing UseHTTPProxy leaves automatic mode set.
            if (value.boolVal != VARIANT_FALSE)
                o.FProxy.Mode = 2;
            else if (o.FProxy.Mode == 2)
                o.FProxy.Mode = 0;
            break;
        case cfgEnableAutoProxy:
            if (value.boolVal != VARIANT_FALSE)
                o.FProxy.Mode = 1;
            else if (o.FProxy.Mode == 1)
                o.FProxy.Mode = 0;
            break;
        case cfgHTTPProxyHost: o.FProxy.Name = value.bstrVal ? WideToAnsi(value.bstrVal) : std::string(); break;
        case cfgHTTPProxyPort: o.FProxy.Port = value.lVal; break;
        default: break;  // the other protocols are not this source's
        }
        VariantClear(&value);
        return id >= cfgBufferingTime && id <= cfgEnableHTTP ? S_OK : DISP_E_MEMBERNOTFOUND;
    });
}
