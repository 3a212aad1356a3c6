#include "ui/StartupTimeline.h"

#include <windows.h>

#include <cstdio>
#include <mutex>

namespace {
HANDLE OpenTimeline()
{
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableA("PVL_STARTUP_TIMES", path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return INVALID_HANDLE_VALUE;
    return CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
}

void NoteStartupStep(const std::string& what)
{
    // Opened once and kept for the process's life; notes come from more than one thread.
    static const HANDLE timeline = OpenTimeline();
    if (timeline == INVALID_HANDLE_VALUE)
        return;
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    char line[160];
    const int length = std::snprintf(line, sizeof line, "%llu %s\n", ticks, what.c_str());
    DWORD written = 0;
    // This platform's appends from two threads can land at one offset, the later line over
    // the earlier: one note at a time.
    static std::mutex writing;
    const std::lock_guard<std::mutex> lock(writing);
    if (length > 0)
        WriteFile(timeline, line, static_cast<DWORD>(length < static_cast<int>(sizeof line) ? length : sizeof line - 1),
                  &written, nullptr);
}
