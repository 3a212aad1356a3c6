// Network addresses: the program's own source where the platform opens none; and the waits of
// a build (an address's network, a splitter's connect) that run on a worker while the GUI
// thread keeps serving the windows.
#include "engine/CommonUnit.h"

#include "engine/NetAddress.h"
#include "framework/Forms.h"

#include <atomic>
#include <memory>
#include <thread>

// What a wait keeps aside: the graph being built, which nothing the windows do meanwhile may
// reach, and whether the wait was cancelled.
struct TCommonModule::TBuildWait {
    ComPtr<IGraphBuilder> Graph;
    ComPtr<IGraphConfig> GraphConfig;
    ComPtr<IObjectWithSite> GraphSite;
    bool Cancelled = false;
};

IGraphBuilder* TCommonModule::BuildingGraph() const
{
    return FBuildWait ? FBuildWait->Graph.Get() : Graph.Get();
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
    hr = WhileBuildWorks([source] { return source->WaitForStart(); });
    if (FAILED(hr))
        return hr;
    return NetSource->PlayList() != TPlayListKind::None ? NetAddressIsPlayList : S_OK;
}

HRESULT TCommonModule::WhileBuildWorks(std::function<HRESULT()> job, uint32_t limitMs)
{
    struct TState {
        std::atomic<bool> Done{false};
        std::atomic<HRESULT> Result{E_UNEXPECTED};
        TKernelHandle Finished{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    };
    const auto state = std::make_shared<TState>();
    if (!state->Finished)
        return HRESULT_FROM_WIN32(GetLastError());
    TBuildWait wait{std::move(Graph), std::move(GraphConfig), std::move(GraphSite)};
    FBuildWait = &wait;
    const DWORD guiThread = GetCurrentThreadId();
    std::thread worker;
    try {
        worker = std::thread([state, job = std::move(job), guiThread]() mutable {
            const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            HRESULT result = E_UNEXPECTED;
            try {
                result = job();
            } catch (...) {
                result = E_UNEXPECTED;
            }
            job = nullptr;  // what it holds goes while this thread still has COM
            if (SUCCEEDED(com))
                CoUninitialize();
            state->Result = result;
            state->Done = true;
            SetEvent(state->Finished.Get());
            PostThreadMessageW(guiThread, WM_NULL, 0, 0);  // wakes the loop below
        });
    } catch (const std::exception&) {
        state->Result = E_OUTOFMEMORY;
        state->Done = true;
    }
    // A limited wait wakes now and then to look at the clock, whatever the windows do.
    const bool limited = limitMs != INFINITE;
    const UINT_PTR tick = limited ? SetTimer(nullptr, 0, 100, nullptr) : 0;
    const DWORD start = GetTickCount();
    bool givenUp = false;
    while (!state->Done) {
        if (limited && (wait.Cancelled || GetTickCount() - start >= limitMs)) {
            givenUp = true;
            break;
        }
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
    if (tick)
        KillTimer(nullptr, tick);
    FBuildWait = nullptr;
    Graph = std::move(wait.Graph);
    GraphConfig = std::move(wait.GraphConfig);
    GraphSite = std::move(wait.GraphSite);
    if (!givenUp) {
        if (worker.joinable())
            worker.join();
        return wait.Cancelled ? E_ABORT : state->Result.load();
    }
    // Nothing cancels a connect under way: the worker keeps the graph until it returns, if ever,
    // and a later close lets the graph go, and its file, once the worker's event is set.
    worker.detach();
    HANDLE finished = nullptr;
    DuplicateHandle(GetCurrentProcess(), state->Finished.Get(), GetCurrentProcess(), &finished, SYNCHRONIZE, FALSE, 0);
    if (!wait.Cancelled)
        ++FGivenUpConnects;
    AbandonGraph(finished);
    return wait.Cancelled ? E_ABORT : VFW_E_UNSUPPORTED_STREAM;
}

bool TCommonModule::CancelBuildWait(std::function<void()> after)
{
    if (!FBuildWait)
        return false;
    FBuildWait->Cancelled = true;
    if (NetSource)
        NetSource->Abort();
    if (after)
        FAfterBuildWait = std::move(after);
    return true;
}

void TCommonModule::RunAfterBuildWait()
{
    if (FBuildWait || FOpening || !FAfterBuildWait)
        return;
    const std::function<void()> after = std::move(FAfterBuildWait);
    FAfterBuildWait = nullptr;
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
