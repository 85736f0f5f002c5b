#include "pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace rv::pool {

namespace {

// Threads shared by every decoder, started on first use and kept for the
// life of the process: starting threads for every piece would cost more
// than decoding a small one. One piece at a time is split between them;
// the calling thread works on it too. The hand-over is by atomics, whose
// waits spin briefly before they sleep: a piece is decoded in a few
// milliseconds, and waking threads through a lock costs about as much.
class WorkerPool
{
public:
    static WorkerPool &instance()
    {
        static WorkerPool pool;
        return pool;
    }

    unsigned size() const noexcept { return static_cast<unsigned>(workers_.size()) + 1; }

    void run(std::size_t count, void (*job)(const void *, std::size_t), const void *context)
    {
        const std::lock_guard one(runLock_); // one piece at a time
        job_ = job;
        context_ = context;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        busy_.store(workers_.size(), std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
        generation_.notify_all();
        work();
        for (std::size_t busy = busy_.load(std::memory_order_acquire); busy != 0;
             busy = busy_.load(std::memory_order_acquire))
            busy_.wait(busy, std::memory_order_acquire);
    }

private:
    WorkerPool()
    {
        const unsigned wanted = std::max(1u, std::thread::hardware_concurrency()) - 1;
        try {
            for (unsigned i = 0; i < wanted; ++i)
                workers_.emplace_back([this] { serve(); });
        } catch (const std::system_error &) {
            // Fewer threads to be had: the pool makes do with those it got.
        }
    }

    ~WorkerPool()
    {
        stopping_.store(true, std::memory_order_release);
        generation_.fetch_add(1, std::memory_order_release);
        generation_.notify_all();
        for (std::thread &worker : workers_)
            worker.join();
    }

    // Takes the job's next index until none is left.
    void work()
    {
        for (std::size_t i = next_.fetch_add(1, std::memory_order_relaxed); i < count_;
             i = next_.fetch_add(1, std::memory_order_relaxed))
            job_(context_, i);
    }

    void serve()
    {
        std::uint64_t seen = 0;
        for (;;) {
            // The next piece usually follows within milliseconds: keep
            // looking for a while before sleeping, since a sleeping thread
            // can take longer to wake than the piece takes to decode.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
            while (generation_.load(std::memory_order_acquire) == seen &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            generation_.wait(seen, std::memory_order_acquire);
            seen = generation_.load(std::memory_order_acquire);
            if (stopping_.load(std::memory_order_acquire))
                return;
            work();
            if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1)
                busy_.notify_one();
        }
    }

    std::mutex runLock_;
    void (*job_)(const void *, std::size_t) = nullptr;
    const void *context_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_ = 0;
    std::atomic<std::size_t> busy_ = 0;
    std::atomic<std::uint64_t> generation_ = 0;
    std::atomic<bool> stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace

unsigned size() noexcept
{
    return WorkerPool::instance().size();
}

void run(std::size_t count, void (*job)(const void *, std::size_t), const void *context)
{
    WorkerPool::instance().run(count, job, context);
}

} // namespace rv::pool
