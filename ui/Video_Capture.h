#pragma once
// Frame capture on its own: the YUY2 Sample Grabber put between two pins and the frames taken
// from it or from a mixing renderer's current image. The video window holds the interfaces and
// picks the way by renderer kind; tests drive these on graphs of their own.
#include "dshow/DShow.h"

#include <d3d9.h>
#include <qedit.h>
#include <vmr9.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TBitmap;

inline constexpr CLSID CLSID_SampleGrabberFilter = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

// Adds a Sample Grabber that asks for YUY2 video with sample buffering on and links
// upstream -> grabber -> downstream; the two pins are already disconnected. On failure the grabber
// is unlinked, out of the graph and `grabber` is empty; the caller restores the direct link.
HRESULT InsertYUY2Grabber(IGraphBuilder* graph, IPin* upstream, IPin* downstream, ComPtr<ISampleGrabber>& grabber);
// The grabber's last frame; none before the first frame has passed or for a type that is no
// YUY2 VIDEOINFOHEADER.
std::unique_ptr<TBitmap> GrabberFrame(ISampleGrabber* grabber);
// A packed DIB (info header, masks, colour table, bits) of `size` bytes as a bitmap; none for
// a picture the reader does not take.
std::unique_ptr<TBitmap> BitmapFromPackedDib(const uint8_t* dib, size_t size);
// A mixing renderer's current image through its windowless control.
std::unique_ptr<TBitmap> CurrentImage(IVMRWindowlessControl9* windowless);
std::unique_ptr<TBitmap> CurrentImage(IVMRWindowlessControl* windowless);

// A Sample Grabber of the link's own type in front of a renderer that gives no frame of its
// own: it passes every sample untouched, keeps a reference to the last one where the link's
// allocator has a buffer to spare, and copies only when a snapshot asks, so playback pays
// nothing while none is taken.
class TFrameTap {
public:
    ~TFrameTap();
    TFrameTap(const TFrameTap&) = delete;
    TFrameTap& operator=(const TFrameTap&) = delete;
    // Put between the renderer's connected input and its upstream pin. On failure `tap` is
    // empty and the direct link is made again; when that fails too, its failure is returned and
    // the renderer is left unlinked.
    static HRESULT Insert(IGraphBuilder* graph, IPin* rendererInput, std::unique_ptr<TFrameTap>& tap);
    // The last frame that reached the renderer, at once; none where none is kept (before the
    // first frame, or an allocator that cannot spare the buffer).
    std::unique_ptr<TBitmap> LastFrame();
    // Whether the last frame is kept at all.
    bool KeepsLastFrame() const { return FKeepsLast; }
    // The next frame that reaches the renderer, waiting at most `timeoutMs`; none when no frame
    // came (a paused or stopped graph) or its type is no bitmap the reader takes.
    std::unique_ptr<TBitmap> NextFrame(DWORD timeoutMs);
    // How long one frame lasts by the link's type, in milliseconds; 0 when the type says none.
    DWORD FrameMilliseconds() const { return FFrameMs; }

private:
    class TCallback;
    TFrameTap() = default;
    void KeepLastWhereBuffersAllow(IPin* grabberInput);
    ComPtr<ISampleGrabber> FGrabber;
    ComPtr<IMemAllocator> FAllocator;  // outlives the kept sample
    ComPtr<TCallback> FCallback;
    DWORD FFrameMs = 0;
    bool FKeepsLast = false;
};

// The picture a renderer holds while paused, through its IBasicVideo; `connected` is the type of
// its input link, which sizes the answer.
std::unique_ptr<TBitmap> BasicVideoImage(IBasicVideo* video, const AM_MEDIA_TYPE& connected);
