// The surround effects' doubles as an in-process server, for the real player in another
// process, and a property page that both effects name. Lines appended to the file named by
// PVL_SOUND_OUTPUT_LOG: "<ts|cs> slot=<n> <value>" for each call of an effect's control
// interface (a get call without a value), "<ts|cs> bytes=<total>" about eight times a second
// while sound passes through the effect, and "page shown" when the page is made visible.
#include "tests/support/PlayerDoubles.h"
#include "tests/support/SurroundEffectDoubles.h"

#include "engine/SRSIntf.h"

#include <olectl.h>

#include <atomic>
#include <cstdio>
#include <cwchar>

namespace {

// {6A1E2F43-8C52-4D7B-9E31-5B0C7A2D9F12}
constexpr GUID CLSID_EffectPageDouble = {0x6a1e2f43, 0x8c52, 0x4d7b, {0x9e, 0x31, 0x5b, 0x0c, 0x7a, 0x2d, 0x9f, 0x12}};

// Count of TEffectPage objects still alive: the constructor raises it and the destructor lowers
// it. SurroundObjectsGone reads it to tell whether the player has released every page it made.
std::atomic<int> PagesAlive{0};

// Builds one effect's state so that its control calls and byte totals land in the doubles log,
// each line led by the tag. Both lambdas keep the tag pointer, so callers pass string literals
// that outlive the state.
std::shared_ptr<pvltest::TEffectState> NewState(const char* tag)
{
    auto state = std::make_shared<pvltest::TEffectState>();
    // Both effects name the same page class, and GetSurroundClassObject below serves that class
    // from this server.
    state->PropertyPage = CLSID_EffectPageDouble;
    state->Calls.Observer = [tag](const pvltest::TSlotCall& call) {
        char line[64];
        // A call without arguments is a get call and is logged with only its slot. Otherwise the
        // first argument is printed with %g, and snprintf cuts any line longer than the buffer.
        if (call.Args.empty())
            std::snprintf(line, sizeof line, "%s slot=%d\n", tag, call.Slot);
        else
            std::snprintf(line, sizeof line, "%s slot=%d %g\n", tag, call.Slot, call.Args[0]);
        AppendToDoublesLog(line);
    };
    // next holds the byte total at which the next line is due. It is shared by every copy of the
    // lambda, so copies of Processed keep one schedule.
    auto next = std::make_shared<std::atomic<long long>>(0);
    state->Processed = [tag, next](long long total) {
        // Example: a total of 0 is logged and next becomes 11025; a total of 5000 is then skipped;
        // a total of 12000 is logged and moves next to 23025.
        if (total < *next)
            return;
        *next = total + 11025;
        char line[64];
        std::snprintf(line, sizeof line, "%s bytes=%lld\n", tag, total);
        AppendToDoublesLog(line);
    };
    return state;
}

// One state for each effect while the server is loaded: the player makes each effect once.
pvltest::TEffectState& State(bool truSurround, std::shared_ptr<pvltest::TEffectState>* shared = nullptr)
{
    // Function-local statics are made once, on the first call from any thread, and kept until the
    // module unloads. So each effect has exactly one state however many factories are handed out.
    static const std::shared_ptr<pvltest::TEffectState> ts = NewState("ts"), cs = NewState("cs");
    // With shared, the caller receives an owning pointer to give an effect maker. Without it, only
    // a reference is returned, as SurroundObjectsGone needs.
    if (shared)
        *shared = truSurround ? ts : cs;
    return truSurround ? *ts : *cs;
}

// A page with one line of text, so that a test sees it show.
class TEffectPage final : public IPropertyPage {
public:
    // FRefs starts at 1, so whoever calls new owns a first reference. It must release that
    // reference after QueryInterface, as GetSurroundClassObject does.
    TEffectPage() { ++PagesAlive; }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Only IUnknown and IPropertyPage are answered. *object has already been cleared, so a
        // refused query leaves it null.
        if (iid != IID_IUnknown && iid != IID_IPropertyPage)
            return E_NOINTERFACE;
        *object = static_cast<IPropertyPage*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&FRefs); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The destructor is private, so the last Release is the only way a page is deleted.
        const ULONG refs = InterlockedDecrement(&FRefs);
        if (refs == 0)
            delete this;
        return refs;
    }

    // Releases the old site and holds a reference to the new one. A null site only drops the old
    // one, which is how the destructor lets go.
    STDMETHODIMP SetPageSite(IPropertyPageSite* site) override
    {
        if (FSite)
            FSite->Release();
        FSite = site;
        if (FSite)
            FSite->AddRef();
        return S_OK;
    }
    STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL) override
    {
        if (!rect)
            return E_POINTER;
        // A visible STATIC child showing kPageText fills the given rectangle. "page shown" is
        // logged only once that window exists, so a failed Activate logs nothing.
        FWindow = CreateWindowExA(0, "STATIC", kPageText, WS_CHILD | WS_VISIBLE, rect->left, rect->top, rect->right - rect->left,
                                  rect->bottom - rect->top, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (!FWindow)
            return E_FAIL;
        AppendToDoublesLog("page shown\n");
        return S_OK;
    }
    STDMETHODIMP Deactivate() override
    {
        if (FWindow)
            DestroyWindow(FWindow);
        FWindow = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override
    {
        if (!info)
            return E_POINTER;
        static const wchar_t title[] = L"Walk";
        info->cb = sizeof(PROPPAGEINFO);
        // sizeof title counts the terminating null, so the whole string including its end is
        // copied. The caller owns and frees this task-memory buffer. If allocation fails, pszTitle
        // stays null and the call still returns S_OK.
        info->pszTitle = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof title));
        if (info->pszTitle)
            std::wmemcpy(info->pszTitle, title, sizeof title / sizeof title[0]);
        info->size = {220, 80};
        info->pszDocString = nullptr;
        info->pszHelpFile = nullptr;
        info->dwHelpContext = 0;
        return S_OK;
    }
    // The page shows no settings, so it ignores the objects it is given, is never dirty, and has
    // nothing to apply.
    STDMETHODIMP SetObjects(ULONG, IUnknown**) override { return S_OK; }
    STDMETHODIMP Show(UINT command) override
    {
        // Before Activate, or after Deactivate, there is no window, and Show and Move do nothing
        // but succeed.
        if (FWindow)
            ShowWindow(FWindow, static_cast<int>(command));
        return S_OK;
    }
    STDMETHODIMP Move(LPCRECT rect) override
    {
        if (!rect)
            return E_POINTER;
        if (FWindow)
            MoveWindow(FWindow, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        return S_OK;
    }
    STDMETHODIMP IsPageDirty() override { return S_FALSE; }
    STDMETHODIMP Apply() override { return S_OK; }
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

    static constexpr char kPageText[] = "Walk effect page";

private:
    ~TEffectPage()
    {
        // The window and the site reference go before the count drops, so SurroundObjectsGone
        // turns true only after the page has let go of both.
        Deactivate();
        SetPageSite(nullptr);
        --PagesAlive;
    }
    LONG FRefs = 1;
    IPropertyPageSite* FSite = nullptr;
    HWND FWindow = nullptr;
};

}  // namespace

bool IsSurroundServerClass(REFCLSID clsid)
{
    return clsid == CLSID_SRS_TruSurroundXT || clsid == CLSID_SRS_CircleSurroundII || clsid == CLSID_EffectPageDouble;
}

// Wraps a creation function in a TClassFactory and returns that factory as iid. Any class other
// than the page is treated as an effect, and one that is not TruSurround gets the CircleSurround
// maker, so callers check IsSurroundServerClass first.
HRESULT GetSurroundClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    pvltest::TCreateFunction create;
    if (clsid == CLSID_EffectPageDouble) {
        create = [](IUnknown* outer, REFIID iid, void** object) -> HRESULT {
            // Pages refuse aggregation. Releasing the first reference after QueryInterface leaves
            // the caller's reference as the only one, or deletes the page when the query failed.
            if (outer)
                return CLASS_E_NOAGGREGATION;
            auto* page = new TEffectPage;
            const HRESULT hr = page->QueryInterface(iid, object);
            page->Release();
            return hr;
        };
    } else {
        const bool truSurround = clsid == CLSID_SRS_TruSurroundXT;
        std::shared_ptr<pvltest::TEffectState> state;
        // The effect's maker gets the shared state, so every instance it makes logs through, and
        // counts in, the one static state.
        State(truSurround, &state);
        create = truSurround ? pvltest::TruSurroundMaker(state) : pvltest::CircleSurroundMaker(state);
    }
    // As with the page, the reference from new is dropped once QueryInterface has added its own.
    auto* factory = new pvltest::TClassFactory(std::move(create));
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

bool SurroundObjectsGone()
{
    // True once no page is alive and neither effect's state counts a live instance.
    return PagesAlive == 0 && State(true).Instances == 0 && State(false).Instances == 0;
}
