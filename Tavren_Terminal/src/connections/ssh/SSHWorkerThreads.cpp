/*
 * Keeps a process-wide count of running SSH worker threads and weak references to their workers,
 * so that shutdown can stop them and wait. An Entry adds its thread on construction and removes it
 * on destruction, which wakes the waiter. One mutex guards both list and count.
 */
#include "connections/ssh/SSHWorkerThreads.h"

#include "connections/ssh/SSHSessionWorker.h"

#include <QCoreApplication>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tavren {
namespace {

struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::weak_ptr<SSHSessionWorker>> workers;
    int threads = 0;
};

// Never destroyed: a worker thread may leave after the process's static objects are gone.
Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

void waitAtExit()
{
    SSHWorkerThreads::stopAllAndWait(SSHWorkerThreads::exitLimit);
}

} // namespace

SSHWorkerThreads::Entry::Entry(const std::shared_ptr<SSHSessionWorker>& worker)
    : worker_(worker)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.workers.push_back(worker_);
    ++r.threads;
}

SSHWorkerThreads::Entry::~Entry()
{
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        // Compares ownership rather than pointers, because the worker may already be gone by now
        // and an expired weak_ptr can still be matched this way.
        std::erase_if(r.workers, [this](const std::weak_ptr<SSHSessionWorker>& entry) {
            return !entry.owner_before(worker_) && !worker_.owner_before(entry);
        });
        --r.threads;
    }
    r.changed.notify_all();
}

void SSHWorkerThreads::waitWhenTheApplicationEnds()
{
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine(waitAtExit); });
}

bool SSHWorkerThreads::stopAllAndWait(std::chrono::milliseconds limit)
{
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    for (const std::weak_ptr<SSHSessionWorker>& entry : r.workers) {
        if (std::shared_ptr<SSHSessionWorker> worker = entry.lock())
            worker->stop();
    }
    // Waiting releases the mutex, which lets each Entry destructor get in and lower the count. On
    // timeout the result is false if threads remain.
    return r.changed.wait_for(lock, limit, [&r] { return r.threads == 0; });
}

int SSHWorkerThreads::running()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.threads;
}

} // namespace tavren
