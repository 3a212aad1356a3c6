/*
 * Gives move-only owners for Win32 handles: TUniqueHandle holds one handle while a traits type
 * supplies the value meaning none and the call that frees it, so kernel handles (null) and file or
 * find handles (INVALID_HANDLE_VALUE) each test the right sentinel. The aliases bind each kind to
 * its freeing call. TWindowDC and TSelectObject undo GetDC and SelectObject at scope end, and
 * EntryPoint looks up a library export as a typed function pointer.
 */
#pragma once
// Owners of Win32 handles: each closes its handle once, when it goes.
#include <windows.h>

#include <utility>

template <class H, class Traits>
class TUniqueHandle {
public:
    TUniqueHandle() = default;
    explicit TUniqueHandle(H handle) : FHandle(handle) {}
    ~TUniqueHandle() { Reset(); }
    // The source is left holding the invalid value, so only this object closes the handle.
    TUniqueHandle(TUniqueHandle&& other) noexcept : FHandle(std::exchange(other.FHandle, Traits::Invalid())) {}
    TUniqueHandle& operator=(TUniqueHandle&& other) noexcept
    {
        // The self check keeps a self-move from closing the handle it holds.
        if (this != &other)
            Reset(std::exchange(other.FHandle, Traits::Invalid()));
        return *this;
    }
    TUniqueHandle(const TUniqueHandle&) = delete;
    TUniqueHandle& operator=(const TUniqueHandle&) = delete;

    H Get() const { return FHandle; }
    explicit operator bool() const { return FHandle != Traits::Invalid(); }
    // Hands the handle over without closing it; the caller must free it then.
    H Release() { return std::exchange(FHandle, Traits::Invalid()); }
    // Closes any held handle before taking the new one; with no argument it only closes.
    void Reset(H handle = Traits::Invalid())
    {
        if (FHandle != Traits::Invalid())
            Traits::Close(FHandle);
        FHandle = handle;
    }

private:
    H FHandle = Traits::Invalid();
};

struct KernelHandleTraits {
    static HANDLE Invalid() { return nullptr; }
    static void Close(HANDLE h) { CloseHandle(h); }
};
struct FileHandleTraits {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { CloseHandle(h); }
};
struct FindHandleTraits {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { FindClose(h); }
};
struct RegKeyTraits {
    static HKEY Invalid() { return nullptr; }
    static void Close(HKEY h) { RegCloseKey(h); }
};
template <class T>
struct GdiObjectTraits {
    static T Invalid() { return nullptr; }
    static void Close(T h) { DeleteObject(h); }
};
struct MemoryDCTraits {
    static HDC Invalid() { return nullptr; }
    static void Close(HDC h) { DeleteDC(h); }
};
struct ModuleTraits {
    static HMODULE Invalid() { return nullptr; }
    static void Close(HMODULE h) { FreeLibrary(h); }
};
struct WindowTraits {
    static HWND Invalid() { return nullptr; }
    static void Close(HWND h) { DestroyWindow(h); }
};

using TKernelHandle = TUniqueHandle<HANDLE, KernelHandleTraits>;
using TFileHandle = TUniqueHandle<HANDLE, FileHandleTraits>;
using TFindHandle = TUniqueHandle<HANDLE, FindHandleTraits>;
using TRegKey = TUniqueHandle<HKEY, RegKeyTraits>;
using TBitmapHandle = TUniqueHandle<HBITMAP, GdiObjectTraits<HBITMAP>>;
using TFontHandle = TUniqueHandle<HFONT, GdiObjectTraits<HFONT>>;
using TBrushHandle = TUniqueHandle<HBRUSH, GdiObjectTraits<HBRUSH>>;
using TPenHandle = TUniqueHandle<HPEN, GdiObjectTraits<HPEN>>;
using TRegionHandle = TUniqueHandle<HRGN, GdiObjectTraits<HRGN>>;
using TMemoryDC = TUniqueHandle<HDC, MemoryDCTraits>;
using TModuleHandle = TUniqueHandle<HMODULE, ModuleTraits>;
using TWindowHandle = TUniqueHandle<HWND, WindowTraits>;

// A window's device context from GetDC, released with ReleaseDC.
class TWindowDC {
public:
    // GetDC with a null window gives the screen's DC; a failed GetDC leaves null, which the
    // destructor skips.
    explicit TWindowDC(HWND wnd) : FWnd(wnd), FDC(GetDC(wnd)) {}
    ~TWindowDC() { if (FDC) ReleaseDC(FWnd, FDC); }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    HDC Get() const { return FDC; }

private:
    HWND FWnd;
    HDC FDC;
};

// Selects an object into a DC for a scope and puts the previous one back.
class TSelectObject {
public:
    TSelectObject(HDC dc, HGDIOBJ object) : FDC(dc), FOld(SelectObject(dc, object)) {}
    // Putting the previous object back lets the selected one be deleted after the scope; that
    // object must outlive this guard.
    ~TSelectObject() { SelectObject(FDC, FOld); }
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;

private:
    HDC FDC;
    HGDIOBJ FOld;
};

// An entry point of a loaded library, as the caller's function type; null without the library
// or without the entry (the platform's optional parts are bound this way, by name).
template <class F>
F EntryPoint(HMODULE library, const char* name)
{
    // The cast goes through void* to turn GetProcAddress's FARPROC into F; a null library returns
    // null without a lookup.
    return library ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}
template <class F>
void BindEntryPoint(F& entry, HMODULE library, const char* name)
{
    // F is taken from the pointer assigned, so call sites need not name the function type.
    entry = EntryPoint<F>(library, name);
}
