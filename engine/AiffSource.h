#pragma once
// The program's own source of AIFF files: the file's samples handed to the system's wave
// parser as the WAVE file they would be. The system's own route for AIFF (its general parser)
// now and then never finishes connecting on a busy machine, and the open then hangs; its wave
// parser connects every time.
#include "engine/AiffWaveCore.h"
#include "engine/AsyncReaderPin.h"

#include "framework/WinHandles.h"

#include <memory>
#include <mutex>
#include <string>

class TAiffSource;

class TAiffSourcePin final : public TAsyncReaderPin {
public:
    explicit TAiffSourcePin(TAiffSource* filter);

protected:
    const TBCMediaType& StreamType() const override;
    HRESULT ReadAt(LONGLONG position, size_t length, BYTE* out, size_t& got) override;
    HRESULT StreamLength(LONGLONG& total, LONGLONG& available) override;

private:
    TAiffSource* FSource;
};

class TAiffSource final : public TBCBaseFilter, public IFileSourceFilter {
public:
    TAiffSource();

    PVL_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
    int GetPinCount() override { return 1; }
    TBCBasePin* GetPin(int index) override { return index == 0 ? &FPin : nullptr; }

    // IFileSourceFilter: a file that is no plain AIFF is refused (VFW_E_UNKNOWN_FILE_TYPE).
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override;

private:
    friend class TAiffSourcePin;
    size_t ReadFileAt(uint64_t offset, uint8_t* out, size_t size);

    std::wstring FFileName;
    TFileHandle FFile;
    std::mutex FReadLock;
    std::unique_ptr<TAiffAsWave> FWave;
    TBCMediaType FType;
    TAiffSourcePin FPin;
};

// Adds the program's own source for a plain AIFF file to the graph: S_OK, S_FALSE for any other
// file (the system's source takes it), or the failure.
HRESULT AddAiffSource(IGraphBuilder* graph, const std::wstring& fileName, ComPtr<IBaseFilter>& source);
