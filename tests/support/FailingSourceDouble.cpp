// Sources that go wrong in the middle of their stream, as in-process servers for the real
// player in another process; the player's test registers them in the prefix only while it
// runs, each as the source of files that begin with its own bytes. Each plays two seconds of
// a quiet tone. Then the failing one gives up with ERROR_HANDLE_EOF, as a reader does whose
// file was cut short while it played; the endless one, of a stream two seconds long, sends
// nothing more, as a decoder that lost the end of the stream.
#include "tests/support/FailingSourceDouble.h"
#include "tests/support/TestFilters.h"

#include <mmreg.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using pvltest::TTestSample;
using pvltest::TTestSource;
using pvltest::TTestSourceOptions;

constexpr int kRate = 8000;
constexpr int kSampleMs = 100;
constexpr int kSamples = 20;

AM_MEDIA_TYPE PcmType(WAVEFORMATEX& format)
{
    format = WAVEFORMATEX{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kRate * 2;
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Audio;
    type.subtype = MEDIASUBTYPE_PCM;
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = format.nBlockAlign;
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = sizeof format;
    type.pbFormat = reinterpret_cast<BYTE*>(&format);
    return type;
}

std::vector<TTestSample> ToneSamples()
{
    std::vector<TTestSample> samples;
    const int frames = kRate * kSampleMs / 1000;
    for (int i = 0; i < kSamples; ++i) {
        std::vector<uint8_t> data(static_cast<size_t>(frames) * 2);
        for (int f = 0; f < frames; ++f) {
            const double t = static_cast<double>(i * frames + f) / kRate;
            const auto value = static_cast<int16_t>(3000 * std::sin(2 * std::numbers::pi * 440 * t));
            std::memcpy(&data[static_cast<size_t>(f) * 2], &value, 2);
        }
        const REFERENCE_TIME start = static_cast<REFERENCE_TIME>(i) * kSampleMs * 10000;
        samples.push_back(pvltest::TimedSample(std::move(data), start, start + kSampleMs * 10000));
    }
    return samples;
}

TTestSourceOptions OptionsOf(const CLSID& clsid)
{
    TTestSourceOptions options;
    options.ClassId = clsid;
    if (clsid == CLSID_FailingSourceDouble) {
        options.AbortWith = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
    } else {
        options.NeverEnds = true;
        options.Duration = static_cast<REFERENCE_TIME>(kSamples) * kSampleMs * 10000;
    }
    return options;
}

WAVEFORMATEX GFormat;

class TFailingSource final : public TTestSource, public IFileSourceFilter {
public:
    explicit TFailingSource(const CLSID& clsid) : TTestSource(PcmType(GFormat), ToneSamples(), OptionsOf(clsid)) {}

    PVL_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IFileSourceFilter)
            return GetInterface(static_cast<IFileSourceFilter*>(this), object);
        return TTestSource::NonDelegatingQueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*) override
    {
        if (!fileName)
            return E_POINTER;
        FFileName = fileName;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override
    {
        return AnswerCurFile(FFileName, AM_MEDIA_TYPE{}, fileName, type);
    }

private:
    std::wstring FFileName;
};

HRESULT CreateFailingSource(IUnknown* outer, REFIID iid, void** object)
{
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return ComGuarded([&] { return TBCUnknown::QueryNew(new TFailingSource(CLSID_FailingSourceDouble), iid, object); });
}

HRESULT CreateEndlessSource(IUnknown* outer, REFIID iid, void** object)
{
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return ComGuarded([&] { return TBCUnknown::QueryNew(new TFailingSource(CLSID_EndlessSourceDouble), iid, object); });
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_FailingSourceDouble && clsid != CLSID_EndlessSourceDouble)
        return CLASS_E_CLASSNOTAVAILABLE;
    ComPtr<IClassFactory> factory;
    const HRESULT hr = TBCClassFactory::Create(clsid == CLSID_FailingSourceDouble ? CreateFailingSource : CreateEndlessSource,
                                               factory.GetAddressOf());
    return FAILED(hr) ? hr : factory->QueryInterface(iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return TBCUnknown::ObjectCount() == 0 && TBCClassFactory::LockCount() == 0 ? S_OK : S_FALSE;
}
