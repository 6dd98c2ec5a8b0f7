#pragma once

#include <chrono>
#include <memory>

namespace tavren {

class SSHSessionWorker;

// The SSH worker threads still running.  They are detached (each keeps its worker alive and ends on
// its own), so when the application object goes away one may still be inside libssh; the process's
// exit would then tear down OpenSSL and the rest under it.  `waitAtExit` asks every live worker to stop
// and waits, a bounded time, for their threads to leave.
class SSHWorkerThreads {
public:
    // Held by a worker thread for as long as it runs, its worker released before the entry goes.
    class Entry {
    public:
        explicit Entry(const std::shared_ptr<SSHSessionWorker>& worker);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        std::weak_ptr<SSHSessionWorker> worker_;
    };

    // Registers waitAtExit to run when the application object is destroyed; once per process.
    static void waitWhenTheApplicationEnds();
    // Stops every live worker and waits up to `limit` for their threads; true when none is left.
    static bool stopAllAndWait(std::chrono::milliseconds limit);
    static int running();

    static constexpr std::chrono::milliseconds exitLimit { 3000 };
};

} // namespace tavren
