/*
 * Owns and compares media type records. Every path that fills a record goes through Copy, and
 * every path that empties one goes through Free, so each format block and pUnk reference is
 * released exactly once. The class wraps one record, and its copy, move, assign and destroy
 * operations pair these two calls. The static helpers serve callers that hold bare records, such
 * as the task-memory copies handed across COM interfaces.
 */
#include "dshow/BCMediaType.h"

#include <cstring>
#include <utility>

TBCMediaType::TBCMediaType() noexcept : FType{}
{
}

TBCMediaType::TBCMediaType(const AM_MEDIA_TYPE& source) noexcept : FType{}
{
    // On E_OUTOFMEMORY the object keeps the GUIDs and the pUnk reference, but it has no format
    // block.
    Copy(FType, source);
}

TBCMediaType::TBCMediaType(const TBCMediaType& other) noexcept : FType{}
{
    Copy(FType, other.FType);
}

// The exchange leaves `other` zeroed, so its destructor has no block or reference left to free.
TBCMediaType::TBCMediaType(TBCMediaType&& other) noexcept : FType(std::exchange(other.FType, AM_MEDIA_TYPE{}))
{
}

TBCMediaType& TBCMediaType::operator=(const TBCMediaType& other) noexcept
{
    // Set also checks for this itself; the check here skips the call altogether.
    if (this != &other)
        Set(other.FType);
    return *this;
}

TBCMediaType& TBCMediaType::operator=(TBCMediaType&& other) noexcept
{
    if (this != &other) {
        Free(FType);
        FType = std::exchange(other.FType, AM_MEDIA_TYPE{});
    }
    return *this;
}

TBCMediaType::~TBCMediaType()
{
    Free(FType);
}

HRESULT TBCMediaType::Set(const AM_MEDIA_TYPE& source) noexcept
{
    // Without this check, Free would release the source's own block before Copy reads from it.
    if (&source == &FType)
        return S_OK;
    Free(FType);
    // Free leaves the GUIDs and the other fields in place, so the record is zeroed before Copy
    // overwrites it.
    FType = AM_MEDIA_TYPE{};
    return Copy(FType, source);
}

HRESULT TBCMediaType::SetFormat(const void* data, ULONG size) noexcept
{
    if (FType.cbFormat)
        CoTaskMemFree(FType.pbFormat);
    FType.pbFormat = nullptr;
    FType.cbFormat = 0;
    if (size == 0)
        return S_OK;
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!block)
        return E_OUTOFMEMORY;
    std::memcpy(block, data, size);
    FType.pbFormat = block;
    FType.cbFormat = size;
    return S_OK;
}

void TBCMediaType::Clear() noexcept
{
    Free(FType);
    FType = AM_MEDIA_TYPE{};
}

bool TBCMediaType::SameTypes(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b)
{
    // A format type match alone is not enough; the sizes must also agree before any bytes are
    // compared.
    if (a.majortype != b.majortype || a.subtype != b.subtype || a.formattype != b.formattype || a.cbFormat != b.cbFormat)
        return false;
    // An empty format block counts as equal whatever the pointers hold. A non-empty block needs
    // both pointers set, with the same bytes in each.
    return a.cbFormat == 0 || (a.pbFormat && b.pbFormat && std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0);
}

bool TBCMediaType::Equals(const AM_MEDIA_TYPE& other) const
{
    return SameTypes(FType, other);
}

// A partial type of {MEDIATYPE_Audio, GUID_NULL, GUID_NULL} matches any audio type. The format
// bytes are compared only when `partial` names a format type and also carries a block.
bool TBCMediaType::Matches(const AM_MEDIA_TYPE& partial) const
{
    if (partial.majortype != GUID_NULL && partial.majortype != FType.majortype)
        return false;
    if (partial.subtype != GUID_NULL && partial.subtype != FType.subtype)
        return false;
    if (partial.formattype != GUID_NULL) {
        if (partial.formattype != FType.formattype)
            return false;
        if (partial.cbFormat && !SameTypes(partial, FType))
            return false;
    }
    return true;
}

HRESULT TBCMediaType::Copy(AM_MEDIA_TYPE& target, const AM_MEDIA_TYPE& source) noexcept
{
    // The struct assignment copies the pointers shallowly. Clearing the format here means a failed
    // allocation never leaves `target` sharing the source's block.
    target = source;
    target.pbFormat = nullptr;
    target.cbFormat = 0;
    // The copy holds its own reference, which Free releases later.
    if (target.pUnk)
        target.pUnk->AddRef();
    if (source.cbFormat == 0 || !source.pbFormat)
        return S_OK;
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(source.cbFormat));
    if (!block)
        return E_OUTOFMEMORY;
    std::memcpy(block, source.pbFormat, source.cbFormat);
    target.pbFormat = block;
    target.cbFormat = source.cbFormat;
    return S_OK;
}

void TBCMediaType::Free(AM_MEDIA_TYPE& type) noexcept
{
    if (type.cbFormat && type.pbFormat)
        CoTaskMemFree(type.pbFormat);
    type.cbFormat = 0;
    type.pbFormat = nullptr;
    if (type.pUnk) {
        type.pUnk->Release();
        type.pUnk = nullptr;
    }
}

AM_MEDIA_TYPE* TBCMediaType::CreateTaskCopy(const AM_MEDIA_TYPE& source) noexcept
{
    auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!type)
        return nullptr;
    *type = AM_MEDIA_TYPE{};
    if (FAILED(Copy(*type, source))) {
        Free(*type);
        CoTaskMemFree(type);
        return nullptr;
    }
    return type;
}

void TBCMediaType::DeleteTaskCopy(AM_MEDIA_TYPE* type) noexcept
{
    if (!type)
        return;
    Free(*type);
    CoTaskMemFree(type);
}

bool TBCMediaType::IsFullySpecified(const AM_MEDIA_TYPE& type)
{
    return type.majortype != GUID_NULL && type.subtype != GUID_NULL && type.formattype != GUID_NULL;
}

HRESULT AnswerCurFile(const std::wstring& name, const AM_MEDIA_TYPE& ours, LPOLESTR* fileName, AM_MEDIA_TYPE* type) noexcept
{
    if (!fileName)
        return E_POINTER;
    // The byte count includes the terminating null. For "a.aif", that is (5 + 1) × 2 = 12 bytes.
    const size_t bytes = (name.size() + 1) * sizeof(wchar_t);
    *fileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*fileName)
        return E_OUTOFMEMORY;
    std::memcpy(*fileName, name.c_str(), bytes);
    return type ? TBCMediaType::Copy(*type, ours) : S_OK;
}
