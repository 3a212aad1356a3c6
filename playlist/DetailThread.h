#pragma once
// Walks the play list on a worker thread and, for every entry whose length is unknown, fetches
// the media file's title and length and writes them back on the GUI thread.
#include "engine/Common_Types.h"
#include "framework/Threads.h"
#include "playlist/PlayListHost.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class TPlayList;

class TDetailThread : public TThread {
public:
    // Started by its owner with Start(); the owner frees it, which waits for its end while
    // serving its synchronised calls. A walk it replaces is told to stop and waited for here,
    // on this thread, before the new walk begins: the GUI thread does not wait for a fetch.
    TDetailThread(TPlayList* PlayList, TGetMediaInfoFunc GetMediaInfo, std::unique_ptr<TDetailThread> Previous = nullptr);
    ~TDetailThread() override;

    bool Busy() const { return FBusy.load(); }
    // The walk starts over from the first entry once the fetch in progress has ended. False
    // when this walk has ended, or is ending, or was stopped: a new thread must walk then.
    bool Restart();
    // Detail threads that exist in the process.
    static int Alive() { return FAlive.load(); }

protected:
    void Execute() override;

private:
    // Both run on the GUI thread through synchronised calls.
    void ReadCurrentItem();
    void WriteCurrentItem(const TMediaInfo& Info);

    TPlayList* FPlayList;
    TPlayListItem FCurrentItem;
    int32_t FCurrentIndex = 0;
    bool FHaveItem = false;  // whether the current index was still in the list
    std::atomic<bool> FBusy{false};
    std::mutex FRestartLock;
    bool FRestartWanted = false;
    bool FEnding = false;  // the walk found the end of the list with no restart asked for
    TGetMediaInfoFunc FGetMediaInfo;
    std::unique_ptr<TDetailThread> FPrevious;
    static inline std::atomic<int> FAlive{0};
};
