// Network addresses: the program's own source where the platform opens none, and the waits on
// the network that run on a worker while the GUI thread keeps serving the windows.
#include "engine/CommonUnit.h"

#include "engine/NetAddress.h"
#include "framework/Forms.h"

#include <memory>
#include <thread>

// What a wait keeps aside: the graph being built, which nothing the windows do meanwhile may
// reach, and whether the wait was cancelled.
struct TCommonModule::TNetworkWait {
    ComPtr<IGraphBuilder> Graph;
    ComPtr<IGraphConfig> GraphConfig;
    ComPtr<IObjectWithSite> GraphSite;
    bool Cancelled = false;
};

IGraphBuilder* TCommonModule::BuildingGraph() const
{
    return FNetworkWait ? FNetworkWait->Graph.Get() : Graph.Get();
}

HRESULT TCommonModule::AddNetworkSource(const WideString& address, ComPtr<IBaseFilter>& source)
{
    if (!IsHttpAddress(WideToAnsi(address)))
        return NetResultCode({TNetError::Unsupported, 0, {}});
    NetSource = NewComObject<TNetworkSource>();
    HRESULT hr = NetSource->Load(address.c_str(), nullptr);
    if (SUCCEEDED(hr))
        hr = Graph->AddFilter(NetSource.Get(), address.c_str());
    if (FAILED(hr)) {
        NetSource.Reset();
        return hr;
    }
    source = NetSource;
    return S_OK;
}

HRESULT TCommonModule::OpenNetworkSource()
{
    HRESULT hr = NetSource->Begin(std::move(FKeptDownload));
    if (FAILED(hr))
        return hr;
    TNetworkSource* source = NetSource.Get();
    hr = WhileNetworkWorks([source] { return source->WaitForStart(); });
    if (FAILED(hr))
        return hr;
    return NetSource->PlayList() != TPlayListKind::None ? NetAddressIsPlayList : S_OK;
}

HRESULT TCommonModule::WhileNetworkWorks(const std::function<HRESULT()>& job)
{
    struct TState {
        std::atomic<bool> Done{false};
        HRESULT Result = E_UNEXPECTED;
    };
    const auto state = std::make_shared<TState>();
    TNetworkWait wait{std::move(Graph), std::move(GraphConfig), std::move(GraphSite)};
    FNetworkWait = &wait;
    const DWORD guiThread = GetCurrentThreadId();
    std::thread worker;
    try {
        worker = std::thread([state, &job, guiThread] {
            const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            HRESULT result = E_UNEXPECTED;
            try {
                result = job();
            } catch (...) {
                result = E_UNEXPECTED;
            }
            if (SUCCEEDED(com))
                CoUninitialize();
            state->Result = result;
            state->Done = true;
            PostThreadMessageW(guiThread, WM_NULL, 0, 0);  // wakes the loop below
        });
    } catch (const std::exception&) {
        state->Result = E_OUTOFMEMORY;
        state->Done = true;
    }
    while (!state->Done) {
        if (Application) {
            Application->HandleMessage();
            // The program closes: its message loop ends once this open has returned.
            if (Application->Terminated() && !wait.Cancelled) {
                wait.Cancelled = true;
                if (NetSource)
                    NetSource->Abort();
            }
        } else {
            MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    if (worker.joinable())
        worker.join();
    FNetworkWait = nullptr;
    Graph = std::move(wait.Graph);
    GraphConfig = std::move(wait.GraphConfig);
    GraphSite = std::move(wait.GraphSite);
    return wait.Cancelled ? E_ABORT : state->Result;
}

bool TCommonModule::CancelNetworkWait(std::function<void()> after)
{
    if (!FNetworkWait)
        return false;
    FNetworkWait->Cancelled = true;
    if (NetSource)
        NetSource->Abort();
    if (after)
        FAfterNetworkWait = std::move(after);
    return true;
}

void TCommonModule::RunAfterNetworkWait()
{
    if (FNetworkWait || FOpening || !FAfterNetworkWait)
        return;
    const std::function<void()> after = std::move(FAfterNetworkWait);
    FAfterNetworkWait = nullptr;
    after();
}

bool TCommonModule::ExpandAddressList(int entry)
{
    IPlayList* list = PlayList();
    std::string text;
    if (!list || entry < 0 || !NetSource || !NetSource->WholeBody(text))
        return false;
    return list->ExpandListEntry(entry, text, NetSource->PlayList() == TPlayListKind::PLS) > 0;
}
