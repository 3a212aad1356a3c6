/*
 * Implements the call log, the class factory that makes objects through a function, and the class
 * registration. The log appends each call under one mutex and then tells the observer outside it;
 * Answer also reads the failing set under that same lock. The factory reports any exception from
 * its function as E_OUTOFMEMORY. The registration registers one factory twice: once on the calling
 * thread and once from its own multithreaded-apartment thread. That thread holds its registration
 * until the destructor sets the revoke event.
 */
#include "tests/support/ComDoubles.h"

#include <future>

namespace pvltest {

void TCallLog::Tell(const TSlotCall& call) const
{
    if (Observer)
        Observer(call);
}

void TCallLog::Add(int slot, std::vector<double> args)
{
    const TSlotCall call{slot, std::move(args)};
    {
        std::lock_guard lock(FLock);
        FCalls.push_back(call);
    }
    // The observer is called after the lock is released, so an observer that reads the log through
    // Calls or Slots does not block on the mutex, which is not recursive.
    Tell(call);
}

HRESULT TCallLog::Answer(int slot, std::vector<double> args)
{
    const TSlotCall call{slot, std::move(args)};
    bool fails = false;
    {
        std::lock_guard lock(FLock);
        FCalls.push_back(call);
        // The call is logged even when its slot fails, so a test sees every attempt.
        fails = FFailing.count(slot) != 0;
    }
    Tell(call);
    return fails ? E_FAIL : S_OK;
}

std::vector<TSlotCall> TCallLog::Calls() const
{
    std::lock_guard lock(FLock);
    return FCalls;
}

std::vector<TSlotCall> TCallLog::CallsTo(int slot) const
{
    std::lock_guard lock(FLock);
    std::vector<TSlotCall> calls;
    for (const auto& call : FCalls)
        if (call.Slot == slot)
            calls.push_back(call);
    return calls;
}

std::vector<int> TCallLog::Slots() const
{
    std::lock_guard lock(FLock);
    std::vector<int> slots;
    for (const auto& call : FCalls)
        slots.push_back(call.Slot);
    return slots;
}

void TCallLog::Clear()
{
    std::lock_guard lock(FLock);
    FCalls.clear();
}

void TCallLog::FailSlot(int slot)
{
    std::lock_guard lock(FLock);
    FFailing.insert(slot);
}

bool TCallLog::Fails(int slot) const
{
    std::lock_guard lock(FLock);
    return FFailing.count(slot) != 0;
}

STDMETHODIMP TClassFactory::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TClassFactory::AddRef()
{
    return InterlockedIncrement(&FRefs);
}

STDMETHODIMP_(ULONG) TClassFactory::Release()
{
    const ULONG refs = InterlockedDecrement(&FRefs);
    if (refs == 0)
        delete this;
    return refs;
}

STDMETHODIMP TClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    try {
        return FCreate(outer, iid, object);
    } catch (...) {
        // An exception thrown by the create function, such as std::bad_alloc from new, reaches the
        // caller as E_OUTOFMEMORY instead of crossing the COM boundary.
        return E_OUTOFMEMORY;
    }
}

TClassRegistration::TClassRegistration(const GUID& clsid, TCreateFunction create)
{
    auto* factory = new TClassFactory(std::move(create));
    FResult = CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &FCookie);
    // A graph build's worker makes filters too, in the multithreaded apartment, where only a
    // class registered from that apartment is found: a thread of it holds a second one.
    if (SUCCEEDED(FResult)) {
        std::promise<HRESULT> registered;
        std::future<HRESULT> result = registered.get_future();
        // The thread captures the local promise by reference; result.get() below waits for
        // set_value, so the promise is still alive when the thread uses it.
        FShared = std::thread([this, clsid, factory, &registered] {
            const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            DWORD cookie = 0;
            const HRESULT hr = CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
            registered.set_value(hr);
            if (SUCCEEDED(hr)) {
                // FRevoke is a manual-reset event and is set only by the destructor, so the
                // registration lasts as long as this object.
                WaitForSingleObject(FRevoke.Get(), INFINITE);
                CoRevokeClassObject(cookie);
            }
            if (SUCCEEDED(com))
                CoUninitialize();
        });
        // A failed second registration replaces FResult even though the first succeeded; FCookie
        // stays set, so the destructor still revokes the first.
        if (const HRESULT shared = result.get(); FAILED(shared))
            FResult = shared;
    }
    // The factory was made with one reference and each successful CoRegisterClassObject takes its
    // own, so dropping this one leaves the registrations owning it.
    factory->Release();
}

TClassRegistration::~TClassRegistration()
{
    if (FShared.joinable()) {
        // The event must be set before joining, or join would wait forever on the thread's
        // INFINITE wait.
        SetEvent(FRevoke.Get());
        FShared.join();
    }
    // FCookie is zero when the first registration failed, and then there is nothing to revoke.
    if (FCookie)
        CoRevokeClassObject(FCookie);
}

}  // namespace pvltest
