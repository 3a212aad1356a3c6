#include "ui/Video_Capture.h"

#include "ui/SnapShot_UnitCore.h"
#include "ui/Video_Unit.h"

#include "engine/DSUtil.h"
#include "engine/MyDSUtils.h"
#include "engine/Thumbnails.h"
#include "framework/Graphics.h"

#include <dvdmedia.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace {

// The first pin of each direction.
void FirstPins(IBaseFilter* filter, ComPtr<IPin>& input, ComPtr<IPin>& output)
{
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)))
        return;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION direction;
        if (FAILED(pin->QueryDirection(&direction)))
            continue;
        if (direction == PINDIR_INPUT && !input)
            input = pin;
        else if (direction == PINDIR_OUTPUT && !output)
            output = pin;
    }
}

// Frees a task-allocated current image.
struct TTaskMemFree {
    void operator()(BYTE* p) const { CoTaskMemFree(p); }
};

template <class TWindowless>
std::unique_ptr<TBitmap> CurrentImageOf(TWindowless* windowless)
{
    if (!windowless)
        return nullptr;
    BYTE* raw = nullptr;
    if (FAILED(windowless->GetCurrentImage(&raw)) || !raw)
        return nullptr;
    const std::unique_ptr<BYTE, TTaskMemFree> image(raw);
    // The allocation's size bounds what the header may claim.
    ComPtr<IMalloc> malloc;
    if (FAILED(CoGetMalloc(1, &malloc)))
        return nullptr;
    const SIZE_T size = malloc->GetSize(image.get());
    if (size == static_cast<SIZE_T>(-1))
        return nullptr;
    return BitmapFromPackedDib(image.get(), size);
}

// The bitmap header a video type carries, with its masks and colour table: the front of a packed
// DIB whose bits are the type's samples. None for a type that carries no bitmap header.
std::optional<std::vector<uint8_t>> DibHeaderOf(const AM_MEDIA_TYPE& type)
{
    size_t offset = 0;
    if (type.formattype == FORMAT_VideoInfo)
        offset = offsetof(VIDEOINFOHEADER, bmiHeader);
    else if (type.formattype == FORMAT_VideoInfo2)
        offset = offsetof(VIDEOINFOHEADER2, bmiHeader);
    else
        return std::nullopt;
    if (!type.pbFormat || type.cbFormat < offset + sizeof(BITMAPINFOHEADER))
        return std::nullopt;
    BITMAPINFOHEADER header;
    std::memcpy(&header, type.pbFormat + offset, sizeof header);
    size_t colours = header.biClrUsed;
    if (colours == 0 && header.biBitCount <= 8)
        colours = size_t{1} << header.biBitCount;
    const size_t masks = header.biCompression == BI_BITFIELDS ? 12 : 0;
    const size_t size = sizeof header + masks + 4 * colours;
    if (type.cbFormat < offset + size)
        return std::nullopt;
    std::vector<uint8_t> dib(type.pbFormat + offset, type.pbFormat + offset + size);
    // The bits are the sample's, top-down or bottom-up as the type says: a plain DIB's sign.
    return dib;
}

DWORD FrameMillisecondsOf(const AM_MEDIA_TYPE& type)
{
    REFERENCE_TIME perFrame = 0;
    if (type.formattype == FORMAT_VideoInfo && type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER))
        perFrame = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
    else if (type.formattype == FORMAT_VideoInfo2 && type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
        perFrame = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame;
    return perFrame > 0 ? static_cast<DWORD>(std::min<REFERENCE_TIME>(perFrame / 10000, 10000)) : 0;
}

// Waits for the event while the messages sent to this thread's windows are answered: a renderer
// may send to a window of this thread while it shows the frame we wait for.
bool WaitAnsweringSentMessages(HANDLE event, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD passed = GetTickCount() - start;
        if (passed >= timeoutMs)
            return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
        const DWORD result = MsgWaitForMultipleObjects(1, &event, FALSE, timeoutMs - passed, QS_SENDMESSAGE);
        if (result == WAIT_OBJECT_0)
            return true;
        if (result != WAIT_OBJECT_0 + 1)
            return false;
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// The usual 24- and 32-bit frames straight into the bitmap's pixels, as the bitmap-file reader
// would give them: a full-HD frame through a file image and back costs more than the rest.
// `header` is the front of a packed DIB, `bits` its pixels.
std::unique_ptr<TBitmap> PlainDibBitmap(std::span<const uint8_t> header, std::span<const uint8_t> bits)
{
    if (header.size() < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER info;
    std::memcpy(&info, header.data(), sizeof info);
    const int bytes = info.biBitCount / 8;
    if (info.biSize != sizeof info || info.biCompression != BI_RGB || (bytes != 3 && bytes != 4) || info.biWidth <= 0 ||
        info.biHeight == 0 || info.biWidth > 16384 || std::abs(info.biHeight) > 16384) {
        std::vector<uint8_t> dib(header.begin(), header.end());
        dib.insert(dib.end(), bits.begin(), bits.end());
        return BitmapFromPackedDib(dib.data(), dib.size());
    }
    const int width = info.biWidth, height = std::abs(info.biHeight);
    const size_t stride = (static_cast<size_t>(width) * static_cast<size_t>(bytes) + 3) & ~size_t{3};
    if (bits.size() < stride * static_cast<size_t>(height))
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        const int sourceRow = info.biHeight > 0 ? height - 1 - y : y;  // positive heights are bottom-up
        const uint8_t* in = bits.data() + stride * static_cast<size_t>(sourceRow);
        uint32_t* out = bitmap->ScanLine(y);
        for (int x = 0; x < width; ++x, in += bytes)
            out[x] = 0xFF000000u | (uint32_t{in[2]} << 16) | (uint32_t{in[1]} << 8) | in[0];
    }
    return bitmap;
}

}  // namespace

HRESULT InsertYUY2Grabber(IGraphBuilder* graph, IPin* upstream, IPin* downstream, ComPtr<ISampleGrabber>& grabber)
{
    // 1.
    grabber.Reset();
    if (!graph || !upstream || !downstream)
        return E_POINTER;
    if (!CanCreateFilter(CLSID_SampleGrabberFilter))
        return E_FAIL;
    // 2.
    TMediaType mediaType(MEDIATYPE_Video);
    // 3.
    ComPtr<IBaseFilter> filter;
    HRESULT hr = CoCreateInstance(CLSID_SampleGrabberFilter, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                  IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    hr = graph->AddFilter(filter.Get(), L"Sample Grabber");
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> input, output;
    const auto fail = [&](HRESULT result) {
        // 7.
        if (input)
            DisconnectPair(graph, input.Get());
        if (output)
            DisconnectPair(graph, output.Get());
        grabber.Reset();
        graph->RemoveFilter(filter.Get());
        return result;
    };
    hr = filter.As(&grabber);
    if (FAILED(hr))
        return fail(hr);
    hr = grabber->SetBufferSamples(TRUE);
    if (FAILED(hr))
        return fail(hr);
    // 4.
    FirstPins(filter.Get(), input, output);
    if (!input || !output)
        return fail(VFW_E_NOT_FOUND);
    // 5.
    mediaType.SetSubType(MEDIASUBTYPE_YUY2);
    mediaType.SetFormatType(FORMAT_VideoInfo);
    hr = grabber->SetMediaType(mediaType.MediaType());
    if (FAILED(hr))
        return fail(hr);
    // 6.
    graph->Disconnect(downstream);
    graph->Disconnect(upstream);
    hr = graph->Connect(upstream, input.Get());
    if (SUCCEEDED(hr))
        hr = graph->Connect(output.Get(), downstream);
    if (FAILED(hr))
        return fail(hr);
    return S_OK;
}

std::unique_ptr<TBitmap> GrabberFrame(ISampleGrabber* grabber)
{
    if (!grabber)
        return nullptr;
    AM_MEDIA_TYPE connected{};
    if (grabber->GetConnectedMediaType(&connected) != S_OK)
        return nullptr;
    const std::unique_ptr<AM_MEDIA_TYPE, void (*)(AM_MEDIA_TYPE*)> owner(&connected, [](AM_MEDIA_TYPE* t) { FreeMediaType(*t); });
    long size = 0;
    if (FAILED(grabber->GetCurrentBuffer(&size, nullptr)) || size <= 0)
        return nullptr;
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    if (grabber->GetCurrentBuffer(&size, reinterpret_cast<long*>(buffer.data())) != S_OK || size <= 0)
        return nullptr;
    buffer.resize(std::min(buffer.size(), static_cast<size_t>(size)));
    const std::span<const uint8_t> format(connected.pbFormat, connected.pbFormat ? connected.cbFormat : 0);
    const std::optional<TYUY2Layout> layout = YUY2FrameLayout(connected.formattype == FORMAT_VideoInfo, format, buffer);
    if (!layout)
        return nullptr;
    // Converted straight into the bitmap's own pixels: under Wine every large buffer between
    // costs more in fresh memory than the conversion itself.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(layout->Width, layout->Height);
    YUY2ToPixels(*layout, buffer, bitmap->ScanLine(0));
    return bitmap;
}

std::unique_ptr<TBitmap> BitmapFromPackedDib(const uint8_t* dib, size_t size)
{
    if (!dib)
        return nullptr;
    const std::optional<std::vector<uint8_t>> file = DibToBitmapFile({dib, size});
    TThumbnail picture;
    if (!file || !DecodeBmp(*file, picture))
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixels(picture.Width, picture.Height, picture.Pixels.data());
    return bitmap;
}

std::unique_ptr<TBitmap> CurrentImage(IVMRWindowlessControl9* windowless) { return CurrentImageOf(windowless); }
std::unique_ptr<TBitmap> CurrentImage(IVMRWindowlessControl* windowless) { return CurrentImageOf(windowless); }

// ---- the frame tap ----

// Called on the streaming thread for every sample: keeps a reference to the last one where the
// allocator can spare it, copies one when asked and wakes the asker.
class TFrameTap::TCallback final : public ISampleGrabberCB {
public:
    explicit TCallback(std::vector<uint8_t> dibHeader) : FHeader(std::move(dibHeader)) {}
    ~TCallback()
    {
        Forget();
        CloseHandle(FDone);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = iid == IID_IUnknown || iid == IID_ISampleGrabberCB ? static_cast<ISampleGrabberCB*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++FReferences); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const long left = --FReferences;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample* sample) override
    {
        if (sample && FKeepLast.load(std::memory_order_relaxed)) {
            // A reference only: the sample passes on untouched and its buffer is not copied.
            sample->AddRef();
            IMediaSample* previous = nullptr;
            {
                std::lock_guard lock(FLastLock);
                previous = std::exchange(FLast, sample);
            }
            if (previous)
                previous->Release();
        }
        if (!FWanted.load(std::memory_order_relaxed) || !FWanted.exchange(false))
            return S_OK;
        BYTE* bits = nullptr;
        const long length = sample ? sample->GetActualDataLength() : 0;
        std::lock_guard lock(FLock);
        FFrame.clear();
        if (length > 0 && SUCCEEDED(sample->GetPointer(&bits)) && bits)
            FFrame.assign(bits, bits + length);
        SetEvent(FDone);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE*, long) override { return S_OK; }

    void KeepLast() { FKeepLast = true; }
    void Forget()
    {
        FKeepLast = false;
        IMediaSample* last = nullptr;
        {
            std::lock_guard lock(FLastLock);
            last = std::exchange(FLast, nullptr);
        }
        if (last)
            last->Release();
    }

    // The last sample that passed, converted; none before the first.
    std::unique_ptr<TBitmap> Last()
    {
        std::lock_guard lock(FLock);
        FFrame.clear();
        {
            ComPtr<IMediaSample> last;
            {
                std::lock_guard lastLock(FLastLock);
                last = FLast;
            }
            BYTE* bits = nullptr;
            const long length = last ? last->GetActualDataLength() : 0;
            if (length <= 0 || FAILED(last->GetPointer(&bits)) || !bits)
                return nullptr;
            // Copied out first: while our reference holds the buffer the upstream filter has only
            // the other one, and a conversion slower than a frame would hold playback up.
            FFrame.assign(bits, bits + length);
        }
        return PlainDibBitmap(FHeader, FFrame);
    }

    // The next frame converted; none when no frame came in time. The buffer stays for the next
    // snapshot: fresh memory of a full-HD frame costs more here than the copy.
    std::unique_ptr<TBitmap> Next(DWORD timeoutMs)
    {
        {
            std::lock_guard lock(FLock);
            FFrame.clear();
        }
        ResetEvent(FDone);
        FWanted = true;
        const bool came = WaitAnsweringSentMessages(FDone, timeoutMs);
        // A frame taken just as the wait ended still counts.
        if (!came && FWanted.exchange(false))
            return nullptr;
        std::lock_guard lock(FLock);
        return FFrame.empty() ? nullptr : PlainDibBitmap(FHeader, FFrame);
    }

private:
    std::atomic<long> FReferences{1};
    std::atomic<bool> FWanted{false};
    std::atomic<bool> FKeepLast{false};
    const std::vector<uint8_t> FHeader;
    HANDLE FDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::mutex FLock;
    std::vector<uint8_t> FFrame;
    std::mutex FLastLock;
    IMediaSample* FLast = nullptr;
};

TFrameTap::~TFrameTap()
{
    if (FGrabber)
        FGrabber->SetCallback(nullptr, 0);
    // The kept sample goes back while its allocator is surely alive.
    if (FCallback)
        FCallback->Forget();
}

HRESULT TFrameTap::Insert(IGraphBuilder* graph, IPin* rendererInput, std::unique_ptr<TFrameTap>& tap)
{
    tap.reset();
    if (!graph || !rendererInput)
        return E_POINTER;
    ComPtr<IPin> upstream;
    HRESULT hr = rendererInput->ConnectedTo(&upstream);
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE linked{};
    hr = rendererInput->ConnectionMediaType(&linked);
    if (FAILED(hr))
        return hr;
    const std::unique_ptr<AM_MEDIA_TYPE, void (*)(AM_MEDIA_TYPE*)> owner(&linked, [](AM_MEDIA_TYPE* t) { FreeMediaType(*t); });
    std::optional<std::vector<uint8_t>> header = DibHeaderOf(linked);
    if (!header)
        return VFW_E_INVALIDMEDIATYPE;
    if (!CanCreateFilter(CLSID_SampleGrabberFilter))
        return E_FAIL;
    ComPtr<IBaseFilter> filter;
    hr = CoCreateInstance(CLSID_SampleGrabberFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(filter.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    std::unique_ptr<TFrameTap> made(new TFrameTap);
    made->FFrameMs = FrameMillisecondsOf(linked);
    made->FCallback.Attach(new TCallback(std::move(*header)));
    ComPtr<IPin> input, output;
    // The grabber asks for exactly the type the renderer took, so the renderer sees no change.
    if (FAILED(hr = filter.As(&made->FGrabber)) || FAILED(hr = made->FGrabber->SetMediaType(&linked)) ||
        FAILED(hr = made->FGrabber->SetBufferSamples(FALSE)) || FAILED(hr = made->FGrabber->SetOneShot(FALSE)) ||
        FAILED(hr = made->FGrabber->SetCallback(made->FCallback.Get(), 0)))
        return hr;
    FirstPins(filter.Get(), input, output);
    if (!input || !output)
        return VFW_E_NOT_FOUND;
    hr = graph->AddFilter(filter.Get(), L"Frame Grabber");
    if (FAILED(hr))
        return hr;
    graph->Disconnect(rendererInput);
    graph->Disconnect(upstream.Get());
    hr = graph->ConnectDirect(upstream.Get(), input.Get(), &linked);
    if (SUCCEEDED(hr))
        hr = graph->ConnectDirect(output.Get(), rendererInput, &linked);
    if (FAILED(hr)) {
        DisconnectPair(graph, input.Get());
        DisconnectPair(graph, output.Get());
        made->FGrabber->SetCallback(nullptr, 0);
        graph->RemoveFilter(filter.Get());
        // The renderer without its link would show nothing: the caller must know.
        const HRESULT back = graph->ConnectDirect(upstream.Get(), rendererInput, &linked);
        return FAILED(back) ? back : hr;
    }
    made->KeepLastWhereBuffersAllow(input.Get());
    tap = std::move(made);
    return S_OK;
}

void TFrameTap::KeepLastWhereBuffersAllow(IPin* grabberInput)
{
    // The kept sample holds one buffer of the link's allocator until the next one passes: with a
    // single buffer the upstream filter would wait for it for ever. A second buffer is asked for
    // where there is one; while nothing is kept only one of them is ever filled.
    ComPtr<IMemInputPin> memory;
    ComPtr<IMemAllocator> allocator;
    ALLOCATOR_PROPERTIES properties{};
    if (FAILED(grabberInput->QueryInterface(IID_PPV_ARGS(&memory))) || FAILED(memory->GetAllocator(&allocator)) ||
        FAILED(allocator->GetProperties(&properties)))
        return;
    if (properties.cBuffers < 2) {
        ALLOCATOR_PROPERTIES wanted = properties, actual{};
        wanted.cBuffers = 2;
        if (FAILED(allocator->SetProperties(&wanted, &actual)) || FAILED(allocator->GetProperties(&properties)))
            return;
    }
    FKeepsLast = properties.cBuffers >= 2;
    if (!FKeepsLast)
        return;
    FAllocator = allocator;
    FCallback->KeepLast();
}

std::unique_ptr<TBitmap> TFrameTap::LastFrame() { return FCallback->Last(); }

std::unique_ptr<TBitmap> TFrameTap::NextFrame(DWORD timeoutMs) { return FCallback->Next(timeoutMs); }

std::unique_ptr<TBitmap> BasicVideoImage(IBasicVideo* video, const AM_MEDIA_TYPE& connected)
{
    if (!video)
        return nullptr;
    // This platform answers no size query (a null buffer is refused): the link's type sizes it.
    const std::optional<std::vector<uint8_t>> header = DibHeaderOf(connected);
    if (!header)
        return nullptr;
    BITMAPINFOHEADER bmi;
    std::memcpy(&bmi, header->data(), sizeof bmi);
    const size_t stride = ((static_cast<size_t>(std::abs(bmi.biWidth)) * bmi.biBitCount + 31) / 32) * 4;
    const size_t bits = std::max<size_t>(bmi.biSizeImage, stride * static_cast<size_t>(std::abs(bmi.biHeight)));
    long size = 0;
    if (SUCCEEDED(video->GetCurrentImage(&size, nullptr)) && size > 0) {
        // The renderer's own answer, where it gives one.
    } else if (header->size() + bits > static_cast<size_t>(LONG_MAX)) {
        return nullptr;
    } else {
        size = static_cast<long>(header->size() + bits);
    }
    std::vector<long> image((static_cast<size_t>(size) + sizeof(long) - 1) / sizeof(long));
    if (FAILED(video->GetCurrentImage(&size, image.data())) || size <= 0)
        return nullptr;
    return BitmapFromPackedDib(reinterpret_cast<const uint8_t*>(image.data()),
                               std::min(static_cast<size_t>(size), image.size() * sizeof(long)));
}

// ---- the video window's part ----

HRESULT TVideoForm::InsertSampleGrabber(IGraphBuilder* graph, IPin* upstream, IPin* mixerInput)
{
    FGrabber.Reset();
    ComPtr<ISampleGrabber> grabber;
    const HRESULT hr = InsertYUY2Grabber(graph, upstream, mixerInput, grabber);
    if (SUCCEEDED(hr))
        FGrabber = grabber;
    return hr;
}

std::unique_ptr<TBitmap> TVideoForm::GrabVideoFrame()
{
    switch (FKind) {
    case vrVMR9: return CurrentImage(FVMR9Windowless.Get());
    case vrVMR: return CurrentImage(FVMRWindowless.Get());
    case vrOverlay2:
    case vrOverlay: {
        ComPtr<ISampleGrabber> grabber;
        if (!FGrabber || FAILED(FGrabber.As(&grabber)))
            return nullptr;
        return GrabberFrame(grabber.Get());
    }
    case vrNormal: return PlainRendererFrame();
    case vrNone: break;
    }
    return nullptr;
}

HRESULT TVideoForm::InsertFrameTap(IGraphBuilder* graph)
{
    FFrameTap.reset();
    ComPtr<IPin> input, output;
    if (FRenderer)
        FirstPins(FRenderer.Get(), input, output);
    if (!input)
        return E_UNEXPECTED;
    const HRESULT hr = TFrameTap::Insert(graph, input.Get(), FFrameTap);
    if (SUCCEEDED(hr))
        return S_OK;
    // Without the tap the renderer still shows the movie (snapshots then only while paused),
    // as long as its own link is back.
    if (IsPinConnected(input.Get()) == S_OK)
        return S_FALSE;
    graph->RemoveFilter(FRenderer.Get());
    FRenderer.Reset();
    return hr;
}

std::unique_ptr<TBitmap> TVideoForm::PlainRendererFrame()
{
    if (!FRenderer)
        return nullptr;
    FILTER_STATE state = State_Stopped;
    const HRESULT stateResult = FRenderer->GetState(0, &state);
    if (FFrameTap && stateResult == S_OK && state == State_Running) {
        // The last frame that reached the renderer: the one on the screen or the one about to
        // show, without waiting.
        if (std::unique_ptr<TBitmap> last = FFrameTap->LastFrame())
            return last;
        // Else the frame about to show, at most a frame away; a stream that has ended sends none.
        // A large picture can take this renderer longer to show than its frame lasts.
        const DWORD frameMs = FFrameTap->FrameMilliseconds() ? FFrameTap->FrameMilliseconds() : 100;
        return FFrameTap->NextFrame(std::clamp<DWORD>(3 * frameMs + 200, 500, 2000));
    }
    // Paused, the renderer holds the picture it shows; running, this platform's refuses it.
    ComPtr<IBasicVideo> video;
    ComPtr<IPin> input, output;
    FirstPins(FRenderer.Get(), input, output);
    AM_MEDIA_TYPE connected{};
    if (FAILED(FRenderer.As(&video)) || !input || FAILED(input->ConnectionMediaType(&connected)))
        return nullptr;
    std::unique_ptr<TBitmap> picture = BasicVideoImage(video.Get(), connected);
    FreeMediaType(connected);
    return picture;
}
