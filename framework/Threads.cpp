/*
 * Lets worker threads run calls on the main thread, and runs TThread bodies on std::thread.
 * Synchronize puts a pointer to a SyncCall on its own stack into a shared queue, signals Arrived
 * and the optional wake callback, and blocks on Finished until CheckSynchronize, called on the
 * main thread, has run the call with the lock released and marked it done. An exception inside the
 * call comes back as text and is raised again in the worker as Exception. WaitFor on the main
 * thread keeps draining the queue, so a worker blocked in Synchronize, OnTerminate included, can
 * finish.
 */
#include "Threads.h"

#include <chrono>
#include <deque>

namespace {

struct SyncCall {
    // Valid only while the Synchronize that queued it is still waiting.
    const std::function<void()>* Call;
    bool Done = false;
    // Empty means the call returned normally.
    std::string Error;
};

struct SyncQueue {
    std::mutex Lock;
    std::condition_variable Arrived;
    std::condition_variable Finished;
    std::deque<SyncCall*> Pending;
    std::function<void()> Wake;
    // Set when the queue is first used, so the first thread to call any of these functions is main
    // until SetMainThread changes it.
    std::thread::id Main = std::this_thread::get_id();
};

SyncQueue& Queue()
{
    static SyncQueue queue;
    return queue;
}

}  // namespace

// The platform part (ThreadsPlatform_*.cpp); no thread means the calling one.
void ApplyThreadPriority(std::thread* thread, TThreadPriority priority);

void SetWakeMainThread(std::function<void()> wake)
{
    std::lock_guard lock(Queue().Lock);
    Queue().Wake = std::move(wake);
}

void SetMainThread(std::thread::id id)
{
    std::lock_guard lock(Queue().Lock);
    Queue().Main = id;
}

bool IsMainThread()
{
    std::lock_guard lock(Queue().Lock);
    return Queue().Main == std::this_thread::get_id();
}

bool CheckSynchronize(int timeoutMs)
{
    SyncQueue& q = Queue();
    std::unique_lock lock(q.Lock);
    // Waits only when nothing is queued and the timeout is positive; zero returns at once.
    if (q.Pending.empty() && timeoutMs > 0)
        q.Arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !q.Pending.empty(); });
    bool ran = false;
    while (!q.Pending.empty()) {
        SyncCall* call = q.Pending.front();
        q.Pending.pop_front();
        // The lock is released while the call runs so workers can queue more; calls queued
        // meanwhile run in the same loop.
        lock.unlock();
        try {
            (*call->Call)();
        } catch (const std::exception& e) {
            call->Error = e.what();
        } catch (...) {
            call->Error = "Unknown exception";
        }
        lock.lock();
        call->Done = true;
        ran = true;
        // Every waiter wakes and checks its own Done.
        q.Finished.notify_all();
    }
    return ran;
}

TThread::~TThread()
{
    Terminate();
    // Execute must return, or the destructor waits in WaitFor for good.
    if (FStarted)
        WaitFor();
}

void TThread::Start()
{
    if (FStarted)
        return;
    FStarted = true;
    FThread = std::thread([this] { Run(); });
}

void TThread::SetPriority(TThreadPriority value)
{
    // Stored so Run applies it when the thread starts; a running thread gets it at once.
    FPriority.store(value);
    if (FStarted && !FFinished.load() && FThread.joinable())
        ApplyThreadPriority(&FThread, value);
}

void TThread::Run()
{
    ApplyThreadPriority(nullptr, FPriority.load());
    try {
        Execute();
    } catch (const std::exception& e) {
        std::lock_guard lock(FLock);
        FFatal = e.what();
    } catch (...) {
        std::lock_guard lock(FLock);
        FFatal = "Unknown exception";
    }
    if (OnTerminate) {
        try {
            Synchronize([this] { OnTerminate(this); });
        } catch (...) {
        }
    }
    // Set only after OnTerminate has run, so a main thread in WaitFor keeps serving the queue
    // until then.
    FFinished.store(true);
    Queue().Arrived.notify_all();  // a main thread waiting in WaitFor looks again
}

int TThread::WaitFor()
{
    if (!FStarted)
        return FReturnValue;
    if (IsMainThread()) {
        while (!FFinished.load())
            CheckSynchronize(10);
    }
    if (FThread.joinable())
        FThread.join();
    return FReturnValue;
}

std::string TThread::FatalException() const
{
    std::lock_guard lock(FLock);
    return FFatal;
}

void TThread::Synchronize(const std::function<void()>& call)
{
    // On the main thread the call runs directly, as queuing it would wait on itself.
    if (IsMainThread()) {
        call();
        return;
    }
    SyncQueue& q = Queue();
    SyncCall item{&call, false, {}};
    std::function<void()> wake;
    {
        std::lock_guard lock(q.Lock);
        q.Pending.push_back(&item);
        // The wake callback is copied under the lock and called outside it.
        wake = q.Wake;
    }
    q.Arrived.notify_all();
    if (wake)
        wake();
    std::unique_lock lock(q.Lock);
    q.Finished.wait(lock, [&] { return item.Done; });
    if (!item.Error.empty())
        throw Exception(item.Error);
}
