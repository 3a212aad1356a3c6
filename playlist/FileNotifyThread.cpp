#include "playlist/FileNotifyThread.h"

#include "framework/SysUtils.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// File names, attributes, sizes and last writes; folder names are not watched.
constexpr DWORD kNotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                                FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr DWORD kFolderCheckMs = 1000;

using TFolderState = std::vector<std::string>;

// What the filter covers, one line per file (name, attributes, size, last write), sorted.
void AddFolderState(const std::string& Folder, const std::string& Prefix, bool Subtree, TFolderState& State)
{
    WIN32_FIND_DATAA data{};
    const TFindHandle search(FindFirstFileA((Folder + "\\*").c_str(), &data));
    if (!search)
        return;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (Subtree)
                AddFolderState(Folder + "\\" + name, Prefix + name + "\\", true, State);
            continue;
        }
        State.push_back(Prefix + name + '|' + std::to_string(data.dwFileAttributes) + '|' +
                        std::to_string(data.nFileSizeHigh) + ':' + std::to_string(data.nFileSizeLow) + '|' +
                        std::to_string(data.ftLastWriteTime.dwHighDateTime) + ':' +
                        std::to_string(data.ftLastWriteTime.dwLowDateTime));
    } while (FindNextFileA(search.Get(), &data));
}

TFolderState FolderState(const std::string& Folder, bool Subtree)
{
    TFolderState state;
    AddFolderState(Folder, {}, Subtree, state);
    std::sort(state.begin(), state.end());
    return state;
}

}  // namespace

TFileNotifyThread::TFileNotifyThread(const std::string& Folder, bool WatchSubtree, std::function<void()> Callback)
    : FFolder(Folder), FWatchSubtree(WatchSubtree), FCallback(std::move(Callback)),
      FMutex(CreateMutexA(nullptr, TRUE, nullptr))
{
}

TFileNotifyThread::~TFileNotifyThread()
{
    Stop();
    Terminate();
    WaitFor();
    if (FChange != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(FChange);
}

void TFileNotifyThread::Stop()
{
    if (FReleased || !FMutex)
        return;
    FReleased = true;
    ReleaseMutex(FMutex.Get());
}

void TFileNotifyThread::Execute()
{
    bool stopped = false;
    // The folder as it stood when the watch was last made, while nothing was signalled since.
    std::optional<TFolderState> known;
    FChange = FindFirstChangeNotificationA(FFolder.c_str(), FWatchSubtree, kNotifyFilter);
    if (FChange != INVALID_HANDLE_VALUE && FMutex) {
        HANDLE waits[2] = {FChange, FMutex.Get()};
        while (!Terminated()) {
            const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, kFolderCheckMs);
            if (woke == WAIT_TIMEOUT) {
                // Wine keeps a removed folder while our watch holds it open, and never signals:
                // a quiet second lets it go, looks, and watches again. A change while no watch
                // stands shows as a difference between the folder before and after.
                const TFolderState before = known ? std::move(*known) : FolderState(FFolder, FWatchSubtree);
                known.reset();
                const bool signalled = WaitForSingleObject(FChange, 0) == WAIT_OBJECT_0;
                FindCloseChangeNotification(FChange);
                FChange = INVALID_HANDLE_VALUE;
                WatchClosed();
                if (!DirectoryExists(FFolder))
                    break;
                FChange = FindFirstChangeNotificationA(FFolder.c_str(), FWatchSubtree, kNotifyFilter);
                if (FChange == INVALID_HANDLE_VALUE)
                    break;
                waits[0] = FChange;
                TFolderState after = FolderState(FFolder, FWatchSubtree);
                const bool changed = signalled || after != before;
                known = std::move(after);
                if (changed && FCallback)
                    Synchronize(FCallback);
            } else if (woke == WAIT_OBJECT_0) {
                known.reset();
                if (!DirectoryExists(FFolder))
                    break;
                if (FCallback)
                    Synchronize(FCallback);
                if (!FindNextChangeNotification(FChange))
                    break;
            } else if (woke == WAIT_OBJECT_0 + 1 || woke == WAIT_ABANDONED_0 + 1) {
                // The owner let the mutex go: give it back at once, the thread ends.
                ReleaseMutex(FMutex.Get());
                stopped = true;
                break;
            } else {
                break;
            }
        }
    }
    if (!stopped && !Terminated() && OnEnded)
        Synchronize(OnEnded);
}
