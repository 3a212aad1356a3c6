// The bare program the player's start is measured against: one graph with the plain Video
// Renderer put in first (the renderer the benchmark has the player use), RenderFile and Run,
// then messages until the file ends.
#include "dshow/DShow.h"

#include <shellapi.h>

#include <cstdio>

namespace {
// The same notes as the player's start-up writes, for the benchmark's timeline.
void Note(const char* what)
{
    // The buffer holds MAX_PATH characters plus the terminator; a length of 0 (variable unset) or
    // one not below the buffer size (path too long, the size needed is returned) writes no note.
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableA("PVL_STARTUP_TIMES", path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return;
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    if (FILE* file = std::fopen(path, "a")) {
        // The time is the FILETIME joined into one 64-bit count of 100 ns ticks, so notes from
        // different processes line up on one clock.
        std::fprintf(file, "%llu %s\n", (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime, what);
        std::fclose(file);
    }
}

int PlayToTheEnd(const wchar_t* file)
{
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> renderer;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    // The renderer is added before RenderFile so the video can be connected to it. Any failure
    // before Run returns 4.
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph))) ||
        FAILED(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&renderer))) ||
        FAILED(graph->AddFilter(renderer.Get(), L"Video Renderer")) || FAILED(graph->RenderFile(file, nullptr)) ||
        FAILED(graph.As(&control)) || FAILED(graph.As(&events)))
        return 4;
    Note("file rendered");
    if (FAILED(control->Run()))
        return 4;
    Note("graph runs");
    HANDLE ended = nullptr;
    events->GetEventHandle(reinterpret_cast<OAEVENT*>(&ended));
    for (bool playing = true; playing;) {
        // Wakes on either the graph's event handle or any window message, so one thread both pumps
        // messages and drains graph events.
        MsgWaitForMultipleObjects(1, &ended, FALSE, INFINITE, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            playing = playing && msg.message != WM_QUIT;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        long code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        // A timeout of 0 drains only the queued events. Each is freed, and playback ends on
        // completion or either abort.
        while (events->GetEvent(&code, &param1, &param2, 0) == S_OK) {
            events->FreeEventParams(code, param1, param2);
            playing = playing && code != EC_COMPLETE && code != EC_USERABORT && code != EC_ERRORABORT;
        }
    }
    control->Stop();
    return 0;
}
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    Note("main block");
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // The file to play is argv[1]; without it the program returns 2, and a COM start-up failure
    // returns 3.
    if (!argv || argc < 2)
        return 2;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 3;
    const int result = PlayToTheEnd(argv[1]);
    CoUninitialize();
    LocalFree(argv);
    return result;
}
