/*
 * Carries a shell drag between COM and the host window: the drop source decides from the mouse
 * buttons and Escape whether to go on, drop or cancel. The drop target passes each drag event to
 * the shell target that the host (IShellDropHost) gives for the client point under the pointer. It
 * also tells the host each move and the end of the drag. A bridge turns OLE file drops on a plain
 * window into posted WM_DROPFILES messages, and AcceptDroppedFiles and RefuseDroppedFiles register
 * and revoke it.
 */
#include "playlist/ShellDrop.h"

#include "playlist/ShellUtils.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

using Microsoft::WRL::ComPtr;

STDMETHODIMP TDropSource::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDropSource) {
        *object = static_cast<IDropSource*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TDropSource::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&FRefs)); }

STDMETHODIMP_(ULONG) TDropSource::Release()
{
    const LONG left = InterlockedDecrement(&FRefs);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// FButton 2 marks a right-button drag. Pressing any other button, or Escape, cancels, and
// releasing the drag button drops. For example, a left drag with KeyState MK_LBUTTON|MK_RBUTTON
// finds MK_RBUTTON among the others and cancels.
STDMETHODIMP TDropSource::QueryContinueDrag(BOOL EscapePressed, DWORD KeyState)
{
    const DWORD dragButton = FButton == 2 ? MK_RBUTTON : MK_LBUTTON;
    const DWORD others = (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON) & ~dragButton;
    if (EscapePressed || (KeyState & others))
        return DRAGDROP_S_CANCEL;
    return (KeyState & dragButton) ? S_OK : DRAGDROP_S_DROP;
}

STDMETHODIMP TDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }


STDMETHODIMP TShellDropTarget::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TShellDropTarget::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&FRefs)); }

STDMETHODIMP_(ULONG) TShellDropTarget::Release()
{
    const LONG left = InterlockedDecrement(&FRefs);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// The screen point is turned into the host window's client coordinates and written to Client for
// the caller. An exception from the host becomes "no target", so it never leaves through a COM
// call.
ComPtr<IDropTarget> TShellDropTarget::TargetAt(POINTL Point, POINT& Client)
{
    if (!FHost)
        return nullptr;
    Client = {Point.x, Point.y};
    ScreenToClient(FHost->DropWindow(), &Client);
    try {
        return FHost->DropTargetAt(Client);
    } catch (...) {
        return nullptr;
    }
}

// Keeps the data and the starting button for DragOver and Drop. The target under the pointer is
// entered and left at once, only to learn its effect.
STDMETHODIMP TShellDropTarget::DragEnter(IDataObject* Data, DWORD KeyState, POINTL Point, DWORD* Effect)
{
    if (!Effect)
        return E_POINTER;
    const DWORD allowed = *Effect;
    *Effect = DROPEFFECT_NONE;
    FData = Data;
    FLeftButton = (KeyState & MK_LBUTTON) != 0;
    POINT client{};
    if (ComPtr<IDropTarget> target = TargetAt(Point, client)) {
        DWORD effect = allowed;
        if (SUCCEEDED(target->DragEnter(Data, KeyState, Point, &effect)))
            *Effect = effect;
        target->DragLeave();
    }
    return S_OK;
}

STDMETHODIMP TShellDropTarget::DragOver(DWORD KeyState, POINTL Point, DWORD* Effect)
{
    if (!Effect)
        return E_POINTER;
    const DWORD allowed = *Effect;
    *Effect = DROPEFFECT_NONE;
    POINT client{};
    if (FHost) {
        client = {Point.x, Point.y};
        ScreenToClient(FHost->DropWindow(), &client);
        try {
            FHost->DragMoved(client);
        } catch (...) {
        }
    }
    // The target can differ from point to point, so each move asks the host again. It re-enters
    // the target with the kept data and leaves it afterwards, so no target stays entered between
    // calls.
    ComPtr<IDropTarget> target = TargetAt(Point, client);
    if (target && FData) {
        DWORD effect = allowed;
        if (SUCCEEDED(target->DragEnter(FData.Get(), KeyState, Point, &effect))) {
            // Reset to the caller's allowed effects, so that DragEnter's answer does not narrow
            // what DragOver may choose.
            effect = allowed;
            if (SUCCEEDED(target->DragOver(KeyState, Point, &effect)))
                *Effect = effect;
        }
        target->DragLeave();
    }
    return S_OK;
}

STDMETHODIMP TShellDropTarget::DragLeave()
{
    // The kept data is released and the host is told the drag ended; Drop ends the same way.
    FData.Reset();
    if (FHost)
        FHost->DragEnded();
    return S_OK;
}

STDMETHODIMP TShellDropTarget::Drop(IDataObject* Data, DWORD KeyState, POINTL Point, DWORD* Effect)
{
    if (!Effect)
        return E_POINTER;
    const DWORD allowed = *Effect;
    *Effect = DROPEFFECT_NONE;
    // The drag began with the left button; the drop comes after its release.
    if (FLeftButton)
        KeyState |= MK_LBUTTON;
    POINT client{};
    if (ComPtr<IDropTarget> target = TargetAt(Point, client)) {
        DWORD effect = allowed;
        if (SUCCEEDED(target->DragEnter(Data, KeyState, Point, &effect))) {
            effect = allowed;
            if (SUCCEEDED(target->Drop(Data, KeyState, Point, &effect)))
                *Effect = effect;
        }
    }
    FData.Reset();
    if (FHost)
        FHost->DragEnded();
    return S_OK;
}

namespace {

// Hands files of an OLE drop to its window as the WM_DROPFILES of a shell drop.
class TFileDropBridge final : public TShellDropTarget {
public:
    explicit TFileDropBridge(HWND Wnd) : TShellDropTarget(nullptr), FWnd(Wnd) {}

    // Notes whether the data offers CF_HDROP. DragOver then grants copy only when files are
    // present and the caller allows copy.
    STDMETHODIMP DragEnter(IDataObject* Data, DWORD, POINTL, DWORD* Effect) override
    {
        FFiles = Data && Data->QueryGetData(&Format()) == S_OK;
        return DragOver(0, {}, Effect);
    }
    STDMETHODIMP DragOver(DWORD, POINTL, DWORD* Effect) override
    {
        if (!Effect)
            return E_INVALIDARG;
        *Effect = FFiles && (*Effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }
    STDMETHODIMP DragLeave() override
    {
        FFiles = false;
        return S_OK;
    }
    STDMETHODIMP Drop(IDataObject* Data, DWORD, POINTL Point, DWORD* Effect) override
    {
        // The effect is worked out again through DragEnter, and the flag is cleared because no
        // DragLeave follows a drop.
        DragEnter(Data, 0, Point, Effect);
        FFiles = false;
        if (!Effect || *Effect == DROPEFFECT_NONE)
            return S_OK;
        STGMEDIUM medium{};
        if (FAILED(Data->GetData(&Format(), &medium))) {
            *Effect = DROPEFFECT_NONE;
            return S_OK;
        }
        // The message's block is the window's own: the one in the medium goes with the medium.
        const SIZE_T size = GlobalSize(medium.hGlobal);
        const void* source = GlobalLock(medium.hGlobal);
        // A block smaller than the DROPFILES header is not copied, and the drop is refused.
        HGLOBAL copy = source && size >= sizeof(DROPFILES) ? GlobalAlloc(GHND, size) : nullptr;
        if (copy) {
            auto* drop = static_cast<DROPFILES*>(GlobalLock(copy));
            memcpy(drop, source, size);
            POINT client{Point.x, Point.y};
            ScreenToClient(FWnd, &client);
            // The drop point is stored in the window's client coordinates, and fNC FALSE marks it
            // as inside the client area.
            drop->pt = client;
            drop->fNC = FALSE;
            GlobalUnlock(copy);
        }
        if (source)
            GlobalUnlock(medium.hGlobal);
        ReleaseStgMedium(&medium);
        // If no copy was made or the post fails, the copy is freed here and the drop reports no
        // effect; once posted, the block goes with the message.
        if (!copy || !PostMessageA(FWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(copy), 0)) {
            if (copy)
                GlobalFree(copy);
            *Effect = DROPEFFECT_NONE;
        }
        return S_OK;
    }

private:
    // CF_HDROP in global memory, content aspect, every index (-1), shared by the query and the
    // fetch.
    static FORMATETC& Format()
    {
        static FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return format;
    }
    HWND FWnd;
    bool FFiles = false;
};

}  // namespace

// DragAcceptFiles enables WM_DROPFILES for classic drops. The bridge then handles OLE drops.
// RegisterDragDrop takes its own reference, so the Release leaves the registration as the bridge's
// only owner; if registration fails, the Release deletes the bridge.
void AcceptDroppedFiles(HWND Wnd)
{
    DragAcceptFiles(Wnd, TRUE);
    ShellEnsureOle();
    // A window registered before (a second showing) keeps its target.
    auto* bridge = new TFileDropBridge(Wnd);
    RegisterDragDrop(Wnd, bridge);
    bridge->Release();
}

void RefuseDroppedFiles(HWND Wnd)
{
    // Does nothing for a null or destroyed window. Otherwise the revoke drops the registration's
    // reference to the bridge.
    if (!Wnd || !IsWindow(Wnd))
        return;
    RevokeDragDrop(Wnd);
    DragAcceptFiles(Wnd, FALSE);
}
