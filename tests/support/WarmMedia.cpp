// Opens a media file through the system's filter graph once, then ends.
//
// The platform's media libraries read all their plugins the first time a home uses them and
// keep a registry after; on a busy machine that first read takes tens of seconds. The test
// script runs this before the tests, so that no test's first open waits for it, and two test
// programs starting together do not read the plugins at once.
#include "dshow/DShow.h"

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: pvl_warm_media <media file>\n", stderr);
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    HRESULT hr = S_OK;
    {
        ComPtr<IGraphBuilder> graph;
        hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph));
        if (SUCCEEDED(hr))
            hr = graph->RenderFile(argv[1], nullptr);
    }
    CoUninitialize();
    if (FAILED(hr))
        std::fprintf(stderr, "pvl_warm_media: the file does not open (0x%08lx)\n", static_cast<unsigned long>(hr));
    return FAILED(hr) ? 1 : 0;
}
