// The engine's device lists (display monitors, audio renderers), its history lists and the
// tag kind of the open file.
#include "engine/CommonUnit.h"

#include "engine/History.h"
#include "engine/HistoryStore.h"
#include "engine/MyDSUtils.h"
#include "framework/WinHandles.h"

#include <ddraw.h>

#include <new>
#include <system_error>

// A DirectDrawEnumerateExA callback that appends one entry per call to the list in the context. A
// null GUID leaves HasDeviceGuid false. A missing monitor handle, or a failed GetMonitorInfoA,
// leaves the bounds as default values. Running out of memory is recorded as E_OUTOFMEMORY, and
// FALSE stops the enumeration, so the exception never crosses the WINAPI boundary.
BOOL WINAPI EnumMonitorsCallback(GUID* guid, LPSTR description, LPSTR driverName, LPVOID context, HMONITOR monitor)
{
    (void)driverName;
    auto* enumeration = static_cast<TMonitorEnumContext*>(context);
    try {
        TMonitorItem item;
        if (guid) {
            item.DeviceGuid = *guid;
            item.HasDeviceGuid = true;
        }
        item.Description = AnsiToWide(description ? description : "");
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (monitor && GetMonitorInfoA(monitor, &info)) {
            item.Bounds = info.rcMonitor;
            item.WorkArea = info.rcWork;
            item.Primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
        }
        enumeration->List->push_back(std::move(item));
        return TRUE;
    } catch (const std::bad_alloc&) {
        enumeration->Failure = E_OUTOFMEMORY;
        return FALSE;
    }
}

HRESULT TCommonModule::EnumerateScreens()
{
    // Entries are appended to MonitorList, which is not cleared here.
    TMonitorEnumContext context{&MonitorList, S_OK};
    // The display library is loaded for the list alone, when the list is first asked for.
    using TEnumerateEx = HRESULT(WINAPI*)(LPDDENUMCALLBACKEXA, LPVOID, DWORD);
    // The static means the lookup happens once per process, and the library is never freed. When
    // enumerate is null, every call answers E_NOTIMPL.
    static const auto enumerate = EntryPoint<TEnumerateEx>(LoadLibraryA("ddraw.dll"), "DirectDrawEnumerateExA");
    const HRESULT result =
        enumerate ? enumerate(EnumMonitorsCallback, &context, DDENUM_ATTACHEDSECONDARYDEVICES) : E_NOTIMPL;
    // With a device per monitor listed, the entries without a device (the primary display
    // driver) go; the last entry is never examined.
    if (MonitorList.size() >= 2) {
        // Example: [A no GUID, B, C] erases A and leaves [B, C]. [A, B no GUID] keeps B, because
        // it is last.
        size_t i = 0;
        while (i + 1 < MonitorList.size()) {
            if (MonitorList[i].HasDeviceGuid)
                ++i;
            else
                MonitorList.erase(MonitorList.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // A failure recorded in the callback takes precedence over the enumeration's own result.
    return FAILED(context.Failure) ? context.Failure : result;
}

const std::vector<TMonitorItem>& TCommonModule::Monitors()
{
    // The flag is set before listing, so a failed enumeration is not retried and its result is
    // dropped.
    if (!FMonitorsListed) {
        FMonitorsListed = true;
        EnumerateScreens();
    }
    return MonitorList;
}

const std::vector<TAudioDeviceItem>& TCommonModule::AudioDeviceList()
{
    // Listed once, like the monitors; a failure leaves the list empty for good.
    if (!FAudioDevicesListed) {
        FAudioDevicesListed = true;
        EnumAudioRenderers(CLSID_AudioRendererCategory, &AudioDevices);
    }
    return AudioDevices;
}

namespace {

// Opens its own COM apartment because it may run on the worker thread. Any failure or exception
// gives nullopt, and noexcept keeps exceptions out of the future.
std::optional<std::vector<WideString>> ReadSoundDeviceNames() noexcept
{
    try {
        const TComApartment com;
        std::vector<WideString> names;
        if (FAILED(ListSoundDeviceNames(names)))
            return std::nullopt;
        return names;
    } catch (...) {
        return std::nullopt;  // unknown: every device's bind may wait, as before a listing
    }
}

}  // namespace

void TCommonModule::ListSoundDevicesAhead()
{
    // Starts no second worker while names are known or a listing is still pending.
    if (FSoundDevicesKnown || FSoundDevicesListing.valid())
        return;
    try {
        // std::async throws system_error when it cannot start a thread.
        FSoundDevicesListing = std::async(std::launch::async, ReadSoundDeviceNames);
    } catch (const std::system_error&) {
        // No worker: the first open lists them.
    }
}

const std::vector<WideString>* TCommonModule::ListedSoundDevices()
{
    if (!FSoundDevicesKnown) {
        // get() waits for the worker and uses up the future. Without a worker, the names are
        // listed on this thread. A nullopt result is kept too, so it is never retried.
        FListedSoundDevices = FSoundDevicesListing.valid() ? FSoundDevicesListing.get() : ReadSoundDeviceNames();
        FSoundDevicesKnown = true;
    }
    // Null means the names are unknown.
    return FListedSoundDevices ? &*FListedSoundDevices : nullptr;
}

// Clears the list and holds LockDeviceKeys throughout. Every moniker yields an entry, even when
// its name, display name or bind fails; those fields then stay empty.
HRESULT EnumAudioRenderers(const GUID& category, std::vector<TAudioDeviceItem>* list)
{
    if (!list)
        return E_FAIL;
    list->clear();
    const auto lock = LockDeviceKeys();
    ComPtr<IEnumMoniker> monikers;
    const HRESULT result = CategoryMonikers(category, monikers);
    // Any result other than S_OK returns with the list empty.
    if (result != S_OK)
        return result;  // S_FALSE: the category is empty
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        TAudioDeviceItem item;
        item.Moniker = moniker;
        ComPtr<IPropertyBag> properties;
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&properties)))) {
            VARIANT name;
            VariantInit(&name);
            if (SUCCEEDED(properties->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR && name.bstrVal)
                item.FriendlyName = name.bstrVal;
            // Frees the BSTR after FriendlyName has copied it.
            VariantClear(&name);
        }
        ComPtr<IBindCtx> context;
        LPOLESTR displayName = nullptr;
        if (SUCCEEDED(CreateBindCtx(0, &context)) && SUCCEEDED(moniker->GetDisplayName(context.Get(), nullptr, &displayName)) &&
            displayName) {
            item.DisplayName = displayName;
            CoTaskMemFree(displayName);
        }
        // The filter bound from the enumerated moniker itself: parsing its display name again
        // would start a surrogate process on this platform for every device.
        ComPtr<IBaseFilter> filter;
        ComPtr<IPin> spdif;
        if (SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&filter))) && filter)
            item.Spdif = FindAC3SpdifPin(filter.Get(), spdif) == S_OK;
        list->push_back(std::move(item));
    }
    return S_OK;
}

void TCommonModule::AddToHistory(const WideString& name, int kind)
{
    // Only file and URL kinds are recorded. Each entry is stored as ANSI and written out at once,
    // and other kinds are ignored.
    if (kind == hkFiles)
        AddHistoryEntry(FileHistory, FileHistoryMax, WideToAnsi(name));
    else if (kind == hkURLs)
        AddHistoryEntry(URLHistory, URLHistoryMax, WideToAnsi(name));
    else
        return;
    WriteHistory(kind);
}

void TCommonModule::WriteHistory(int kind)
{
    if (kind == hkFiles)
        StoreHistory(HistoryKey(kind), HistoryValuePrefix(kind), FileHistory, FileHistoryMax);
    else if (kind == hkURLs)
        StoreHistory(HistoryKey(kind), HistoryValuePrefix(kind), URLHistory, URLHistoryMax);
}

void TCommonModule::GetHistoryItem(int kind, int index, WideString& name)
{
    name.clear();
    std::string taken;
    // Only the file history is read; any other kind or index leaves the name empty.
    if (kind != hkFiles || !TakeHistoryEntry(FileHistory, index, taken))
        return;
    name = AnsiToWide(taken);
    // The file history is written back after a successful take.
    WriteHistory(hkFiles);
}

// Returns 0 when there is no graph. Otherwise the extension decides, case-insensitively: ".mp3"
// gives 1 and ".avi" gives 2. Any other file gives 2 when the graph holds the AVI splitter, else
// 0.
int TCommonModule::SupportsTags()
{
    if (!Graph)
        return 0;
    const std::string extension = UpperCase(ExtractFileExt(PlayingFileName));
    if (extension == ".MP3")
        return 1;
    if (extension == ".AVI")
        return 2;
    ComPtr<IBaseFilter> splitter;
    GetFilterByGUID(CLSID_AviSplitter, splitter);
    return splitter ? 2 : 0;
}

void TCommonModule::PvlSprocessorMediaTypeChange(TObject*, const TDSStream* stream)
{
    if (!stream)
        return;
    // The setter and SoundProcessorFormat both take FFormatLock, so a reader never sees a
    // half-copied format. A null stream keeps the previous format.
    std::lock_guard lock(FFormatLock);
    FSoundProcessorFormat = *stream;
}

TDSStream TCommonModule::SoundProcessorFormat() const
{
    std::lock_guard lock(FFormatLock);
    return FSoundProcessorFormat;
}
