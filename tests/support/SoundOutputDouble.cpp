// A double of a sound device as an in-process server, for the real player in another process:
// an audio renderer that plays nothing but takes the samples at their time, as a device does,
// and tells what reached it. Under one class id its input also takes AC3 carried over S/PDIF,
// so the player sees a device with a digital output; under the other it does not. The player's test registers it in the prefix, as a device of
// the audio renderer category, only while it runs. Lines are appended to the file named by
// PVL_SOUND_OUTPUT_LOG: "volume=<v>" for each IBasicAudio volume set, and for each quarter
// second of sound "level=<peak of the first channel, 0..32767> hz=<its frequency, from its
// zero crossings>". The same server answers for the outside subtitle filter and the surround
// effects (their own files say what they log).
#include "tests/support/PlayerDoubles.h"

#include "engine/DirectVobSubIntf.h"

#include "dshow/BCFilter.h"

#include <mmreg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// {6A1E2F43-8C52-4D7B-9E31-5B0C7A2D9F10}: with a digital output
static const GUID CLSID_SoundOutputDouble = {0x6a1e2f43, 0x8c52, 0x4d7b, {0x9e, 0x31, 0x5b, 0x0c, 0x7a, 0x2d, 0x9f, 0x10}};
// {6A1E2F43-8C52-4D7B-9E31-5B0C7A2D9F11}: the same without one
static const GUID CLSID_AnalogOutputDouble = {0x6a1e2f43, 0x8c52, 0x4d7b, {0x9e, 0x31, 0x5b, 0x0c, 0x7a, 0x2d, 0x9f, 0x11}};

// The file is opened and closed for each line, so no handle is held between calls; nothing is
// written when the variable is unset or empty.
void AppendToDoublesLog(const char* text)
{
    const char* path = std::getenv("PVL_SOUND_OUTPUT_LOG");
    if (!path || !*path)
        return;
    if (FILE* file = std::fopen(path, "ab")) {
        std::fputs(text, file);
        std::fclose(file);
    }
}

namespace {

void LogLine(const char* text)
{
    AppendToDoublesLog(text);
}

class TSoundOutput;

// Input pin of the sound double: it checks and records the format, holds each sample until its
// stream time, then measures the first channel of each frame.
class TSoundInput final : public TBCBaseInputPin {
public:
    TSoundInput(TSoundOutput* filter, bool digital);

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override
    {
        // S_FALSE turns a type down; a format block too short for a WAVEFORMATEX is refused before
        // any of its fields are read.
        if (type->majortype != MEDIATYPE_Audio || type->formattype != FORMAT_WaveFormatEx || !type->pbFormat ||
            type->cbFormat < sizeof(WAVEFORMATEX))
            return S_FALSE;
        const auto* format = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
        // FDigital is used only here: taking AC3 over S/PDIF is the one thing that differs between
        // the two classes.
        if (format->wFormatTag == WAVE_FORMAT_DOLBY_AC3_SPDIF)
            return FDigital ? S_OK : S_FALSE;
        const bool pcm = format->wFormatTag == WAVE_FORMAT_PCM && format->wBitsPerSample == 16;
        const bool real = format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT && format->wBitsPerSample == 32;
        // An extensible format needs its full structure in the block, since SetMediaType reads its
        // subformat.
        const bool extensible = format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && (format->wBitsPerSample == 16 || format->wBitsPerSample == 32) &&
                                type->cbFormat >= sizeof(WAVEFORMATEXTENSIBLE);
        return (pcm || real || extensible) && format->nChannels > 0 ? S_OK : S_FALSE;
    }

    HRESULT SetMediaType(const AM_MEDIA_TYPE* type) override
    {
        const HRESULT hr = TBCBaseInputPin::SetMediaType(type);
        if (SUCCEEDED(hr)) {
            const std::lock_guard lock(FCountLock);
            // Only the WAVEFORMATEX head is copied; the counts start over at zero under the lock,
            // so a new format never mixes with the last one's quarter second.
            FFormat = *reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
            // An extensible format counts as float when the first field of its subformat equals
            // the float tag.
            FFloat = FFormat.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ||
                     (FFormat.wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
                      reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(type->pbFormat)->SubFormat.Data1 == WAVE_FORMAT_IEEE_FLOAT);
            FFrames = FPeak = FCrossings = 0;
            char line[96];
            std::snprintf(line, sizeof line, "format=%u channels=%u rate=%lu bits=%u\n", FFormat.wFormatTag, FFormat.nChannels,
                          static_cast<unsigned long>(FFormat.nSamplesPerSec), FFormat.wBitsPerSample);
            LogLine(line);
        }
        return hr;
    }

    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override
    {
        // Whatever the base pin refuses is handed back as it is, without waiting or counting.
        const HRESULT hr = TBCBaseInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        return ComGuarded([&] {
            // Waiting first makes each log line come when its sound would have played.
            WaitForItsTime(sample);
            BYTE* data = nullptr;
            if (SUCCEEDED(sample->GetPointer(&data)) && data)
                Count(data, static_cast<size_t>(std::max(0L, sample->GetActualDataLength())));
            return S_OK;
        });
    }

private:
    // A device takes a sample when its time comes; a pause holds it, a stop or a flush lets it go.
    void WaitForItsTime(IMediaSample* sample);

    // Reads only the first sample of each frame and brings it to a 16-bit scale: float times
    // 32767, a 32-bit integer divided by 65536. An AC3 format or a zero-sized frame is not
    // counted, and a partial frame at the end is left out.
    void Count(const BYTE* data, size_t bytes)
    {
        const std::lock_guard lock(FCountLock);
        const size_t width = FFormat.wBitsPerSample / 8;
        const size_t frame = width * FFormat.nChannels;
        if (frame == 0 || FFormat.wFormatTag == WAVE_FORMAT_DOLBY_AC3_SPDIF || FFormat.nSamplesPerSec == 0)
            return;
        for (size_t at = 0; at + frame <= bytes; at += frame) {
            double value = 0;
            if (FFloat && width == 4) {
                float f = 0;
                std::memcpy(&f, data + at, 4);
                value = f * 32767.0;
            } else if (width == 2) {
                int16_t s = 0;
                std::memcpy(&s, data + at, 2);
                value = s;
            } else if (width == 4) {
                int32_t s = 0;
                std::memcpy(&s, data + at, 4);
                value = s / 65536.0;
            }
            const bool positive = value >= 0;
            // A sign change from the last frame is one zero crossing; the first frame of each
            // quarter second has nothing to compare with.
            if (FFrames > 0 && positive != FPositive)
                ++FCrossings;
            FPositive = positive;
            FPeak = std::max(FPeak, std::min(32767.0, std::fabs(value)));
            // A quarter second is nSamplesPerSec / 4 frames, 11025 at 44100 Hz. A sine of f Hz
            // crosses zero 2f times a second, f/2 times a quarter, so doubling the count gives f:
            // 220 crossings report hz=440.
            if (++FFrames >= FFormat.nSamplesPerSec / 4) {
                char line[64];
                std::snprintf(line, sizeof line, "level=%d hz=%d\n", static_cast<int>(FPeak), static_cast<int>(FCrossings * 2));
                LogLine(line);
                FFrames = FCrossings = 0;
                FPeak = 0;
            }
        }
    }

    TSoundOutput* FOwner;
    const bool FDigital;
    std::mutex FCountLock;
    WAVEFORMATEX FFormat{};
    bool FFloat = false;
    uint32_t FFrames = 0, FCrossings = 0;
    double FPeak = 0;
    bool FPositive = true;
};

// Filter of one pin that also answers for IBasicAudio; IDispatch is given out because IBasicAudio
// derives from it.
class TSoundOutput final : public TBCBaseFilter, public IBasicAudio {
public:
    explicit TSoundOutput(bool digital)
        : TBCBaseFilter(L"Sound output double", nullptr, digital ? CLSID_SoundOutputDouble : CLSID_AnalogOutputDouble),
          FPin(this, digital)
    {
    }

    PVL_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IBasicAudio)
            return GetInterface(static_cast<IBasicAudio*>(this), object);
        if (iid == IID_IDispatch)
            return GetInterface(static_cast<IDispatch*>(this), object);
        return TBCBaseFilter::NonDelegatingQueryInterface(iid, object);
    }

    int GetPinCount() override { return 1; }
    TBCBasePin* GetPin(int index) override { return index == 0 ? &FPin : nullptr; }

    // IDispatch: not scriptable.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    // IBasicAudio
    HRESULT STDMETHODCALLTYPE put_Volume(long volume) override
    {
        // Volume runs from -10000 to 0 in hundredths of a decibel; each accepted set is logged, a
        // refused one is not.
        if (volume < -10000 || volume > 0)
            return E_INVALIDARG;
        FVolume = volume;
        char line[32];
        std::snprintf(line, sizeof line, "volume=%ld\n", volume);
        LogLine(line);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Volume(long* volume) override
    {
        if (!volume)
            return E_POINTER;
        *volume = FVolume;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Balance(long balance) override
    {
        // Balance is checked and kept but not logged.
        if (balance < -10000 || balance > 10000)
            return E_INVALIDARG;
        FBalance = balance;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Balance(long* balance) override
    {
        if (!balance)
            return E_POINTER;
        *balance = FBalance;
        return S_OK;
    }

private:
    TSoundInput FPin;
    // Atomic, as they are read and written without the count lock.
    std::atomic<long> FVolume{0}, FBalance{0};
};

TSoundInput::TSoundInput(TSoundOutput* filter, bool digital)
    : TBCBaseInputPin(filter, L"Audio Input pin (rendered)"), FOwner(filter), FDigital(digital)
{
}

// Polls every 5 ms. A sample without a time goes at once; a stop or a failed CheckStreaming, as in
// a flush, ends the wait; a pause loops until running, and running waits until stream time reaches
// the sample's start or the clock cannot be read.
void TSoundInput::WaitForItsTime(IMediaSample* sample)
{
    REFERENCE_TIME start = 0, stop = 0;
    if (FAILED(sample->GetTime(&start, &stop)))
        return;
    for (;;) {
        if (FOwner->IsStopped() || CheckStreaming() != S_OK)
            return;
        if (FOwner->State() == State_Running) {
            REFERENCE_TIME now = 0;
            if (FAILED(FOwner->StreamTime(now)) || now >= start)
                return;
        }
        Sleep(5);
    }
}

HRESULT CreateSoundOutput(bool digital, IUnknown* outer, REFIID iid, void** object)
{
    // Aggregation is refused; the filter is made and queried for iid in one step.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return ComGuarded([&] { return TBCUnknown::QueryNew(new TSoundOutput(digital), iid, object); });
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    // A null out pointer is refused; otherwise it is cleared first, so an unknown class id leaves
    // it null.
    if (!object)
        return E_POINTER;
    *object = nullptr;
    TBCCreateFunction create = nullptr;
    // The two sound classes differ only in the digital flag, and the subtitle classes pass their
    // own id on; each lambda fixes those arguments for the factory below.
    if (clsid == CLSID_SoundOutputDouble)
        create = [](IUnknown* outer, REFIID iid, void** object) { return CreateSoundOutput(true, outer, iid, object); };
    else if (clsid == CLSID_AnalogOutputDouble)
        create = [](IUnknown* outer, REFIID iid, void** object) { return CreateSoundOutput(false, outer, iid, object); };
    else if (clsid == CLSID_DirectVobSub)
        create = [](IUnknown* outer, REFIID iid, void** object) { return CreateSubtitleFilter(CLSID_DirectVobSub, outer, iid, object); };
    else if (clsid == CLSID_DirectVobSubAutoload)
        create = [](IUnknown* outer, REFIID iid, void** object) {
            return CreateSubtitleFilter(CLSID_DirectVobSubAutoload, outer, iid, object);
        };
    else if (IsSurroundServerClass(clsid))
        return GetSurroundClassObject(clsid, iid, object);
    else
        return CLASS_E_CLASSNOTAVAILABLE;
    // Reached only by the four classes above; the surround classes have already returned their own
    // class object.
    ComPtr<IClassFactory> factory;
    const HRESULT hr = TBCClassFactory::Create(create, factory.GetAddressOf());
    return FAILED(hr) ? hr : factory->QueryInterface(iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    // The server may unload only when no filter, no factory lock and no surround object is left.
    return TBCUnknown::ObjectCount() == 0 && TBCClassFactory::LockCount() == 0 && SurroundObjectsGone() ? S_OK : S_FALSE;
}
