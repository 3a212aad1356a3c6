#pragma once
// The program's own source of http and https addresses, for a platform whose graph builder
// opens none: a source filter whose one pin hands the address's bytes to the splitter as a
// file source would (IAsyncReader), of the type a file of that kind has, with the network
// interfaces the engine sets and reads (IAMNetShowConfig by name, IAMNetworkStatus) and the
// network events of the main window's status pane.
#include "engine/AsyncReaderPin.h"
#include "engine/NetConnection.h"
#include "engine/StreamTypeCore.h"

#include <qnetwork.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// The address gave a play list, which the engine opens in its place. Its kind is no failure's:
// a failure that met it would open as an empty list.
inline const HRESULT NetAddressIsPlayList = static_cast<HRESULT>(NetResultBase | 0xF000u);

class TNetworkSource;

// A download and the thread that runs it. The sources of one open's build attempts share it, so
// that a second attempt reads what the first fetched; it ends (cancelled, its thread joined)
// when the last of them lets it go. The stream's events go to the source that took it last.
class TNetDownload final {
public:
    TNetDownload(const std::string& address, const TNetProxySettings& proxy);
    ~TNetDownload();
    TNetDownload(const TNetDownload&) = delete;
    TNetDownload& operator=(const TNetDownload&) = delete;
    TNetStream& Stream() { return FStream; }
    const std::string& Address() const { return FAddress; }

private:
    const std::string FAddress;
    TNetStream FStream;
    std::thread FThread;
};

class TNetworkSourcePin final : public TAsyncReaderPin {
public:
    explicit TNetworkSourcePin(TNetworkSource* filter);

protected:
    const TBCMediaType& StreamType() const override;
    HRESULT ReadAt(LONGLONG position, size_t length, BYTE* out, size_t& got) override;
    HRESULT StreamLength(LONGLONG& total, LONGLONG& available) override;
    void Flushing(bool flushing) override;

private:
    TNetworkSource* FSource;
};

class TNetworkSource final : public TBCBaseFilter, public IFileSourceFilter, public IAMNetworkStatus, public INetStreamEvents {
public:
    TNetworkSource();
    ~TNetworkSource() override;

    PVL_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
    int GetPinCount() override { return 1; }
    TBCBasePin* GetPin(int index) override { return index == 0 ? &FPin : nullptr; }
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;

    // IFileSourceFilter: Load only takes the address; Begin connects.
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override;

    // IAMNetworkStatus (its IDispatch names nothing: the engine calls the methods).
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argError) override;
    HRESULT STDMETHODCALLTYPE get_ReceivedPackets(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_RecoveredPackets(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_LostPackets(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_ReceptionQuality(LONG* quality) override;
    HRESULT STDMETHODCALLTYPE get_BufferingCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_IsBroadcast(VARIANT_BOOL* broadcast) override;
    HRESULT STDMETHODCALLTYPE get_BufferingProgress(LONG* progress) override;

    // Starts the download with the settings given so far (through IAMNetShowConfig); at once.
    // A download kept from an earlier attempt at the same address is read instead.
    HRESULT Begin(std::shared_ptr<TNetDownload> kept = nullptr);
    std::shared_ptr<TNetDownload> Download() const { return FDownload; }
    // Ends the reads of this source's graph (its splitter is going), not the download.
    void EndReads();
    // While the graph stops, a read waiting on the network gives way (see TNetStream).
    void ReleaseReads(bool released);
    // Waits until the start of the stream is in, then takes the stream's type from it: S_OK,
    // or the address's failure. Blocks: the caller keeps its window alive meanwhile.
    HRESULT WaitForStart();
    // Ends the download and every read at once (Close, Exit); the source gives no more bytes.
    void Abort();
    // Ends this source's reads, and the download too unless `kept` is it (a next build attempt
    // reads it).
    void Abandon(const std::shared_ptr<TNetDownload>& kept);
    // A play list rather than media (by extension, content type or first line), once started.
    TPlayListKind PlayList() const { return FPlayList; }
    // The whole body of a small answer (a play list), once it has ended; false while it has not.
    bool WholeBody(std::string& text) const;
    // The playing time of the whole stream, once the graph knows it: the buffer's bytes follow.
    void SetDuration(LONGLONG duration);
    // Waits until a radio's buffer is in, before playback starts: S_OK, or the address's
    // failure. Blocks: the caller keeps its window alive meanwhile.
    HRESULT FillBuffer();
    bool Endless() const;
    bool Ranged() const;
    const std::wstring& Address() const { return FAddress; }
    // The failure of the stream, as a result code; S_OK while it has none.
    HRESULT FailureCode() const;

    TNetStream* Stream() const { return FDownload ? &FDownload->Stream() : nullptr; }

    // INetStreamEvents: the graph's events of a network source, from the stream's threads.
    void Connecting() override;
    void Connected() override;
    void Receiving(int percent) override;
    void BufferingChanged(bool buffering) override;
    void WaitingForData() override;
    void Lost(TNetError error) override;

private:
    friend class TNetworkSourcePin;
    // IAMNetShowConfig's properties, set by name before Begin.
    class TConfig final : public IDispatch {
    public:
        explicit TConfig(TNetworkSource& owner) : FOwner(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
        ULONG STDMETHODCALLTYPE AddRef() override { return FOwner.AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return FOwner.Release(); }
        HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
        HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
        HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
        HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                         EXCEPINFO* exception, UINT* argError) override;

    private:
        TNetworkSource& FOwner;
    };

    void Notify(long code, LONG_PTR param1, LONG_PTR param2);
    void ChooseMediaType();

    TNetworkSourcePin FPin;
    TConfig FConfig;
    std::wstring FAddress;
    TBCMediaType FType;
    TPlayListKind FPlayList = TPlayListKind::None;
    // Settings, as IAMNetShowConfig sets them.
    double FBufferingSeconds = 0;
    bool FHttp = true;
    TNetProxySettings FProxy;
    std::shared_ptr<TNetDownload> FDownload;
    std::atomic<LONG> FBufferingCount{0};
};
