#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace rv::pool {

// The threads a job may run on, the calling one included: one per processor
// the process may run on now.
unsigned size() noexcept;

// Threads for the large pieces of an open, started on the first job and
// ended with the crew, so that no thread outlives the open. They sleep
// between jobs, which come a millisecond or so apart.
class Crew
{
public:
    Crew() noexcept = default;
    ~Crew();
    Crew(const Crew &) = delete;
    Crew &operator=(const Crew &) = delete;

    // Runs job(context, i, worker) for every i below count, on the crew's
    // threads and the calling one, and returns when all are done. `worker`
    // names the thread, below workers(): 0 the calling one, so that a job
    // may keep room of its own a thread. The indices are taken in
    // increasing order, so a job may wait for one with a lower index that is
    // under way. Where no thread can be started, the calling thread does it
    // all. The job must not throw. Allocates on the first call only.
    void run(std::size_t count, void (*job)(const void *context, std::size_t i, unsigned worker),
             const void *context);

    // The same for any callable taking the index, or the index and the worker.
    template <typename Job>
    void run(std::size_t count, const Job &job)
    {
        run(
            count,
            [](const void *context, std::size_t i, unsigned worker) {
                const Job &call = *static_cast<const Job *>(context);
                if constexpr (std::is_invocable_v<const Job &, std::size_t, unsigned>)
                    call(i, worker);
                else
                    call(i);
            },
            &job);
    }

    // The threads a job runs on, the calling one included: size() once the
    // first job started them, fewer where the system gave fewer, 1 before.
    unsigned workers() const noexcept { return static_cast<unsigned>(threads_.size()) + 1; }

    // Starts the threads now, if they are not yet: workers() then tells how
    // many there are. Never throws.
    void start() noexcept;

private:
    void serve(unsigned worker);
    using Job = void (*)(const void *, std::size_t, unsigned);
    void work(Job job, const void *context, std::size_t count, unsigned worker);

    // mutex_ guards what follows, but next_ (atomic) and threads_ and
    // started_ (the calling thread's).
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    Job job_ = nullptr;
    const void *context_ = nullptr;
    std::size_t count_ = 0;
    std::uint64_t generation_ = 0; // one up for every job
    unsigned active_ = 0;          // threads inside the current job
    bool open_ = false;            // whether threads may still join the current job
    bool stopping_ = false;
    std::atomic<std::size_t> next_ = 0; // the job's next index
    std::vector<std::thread> threads_;
    bool started_ = false;
};

} // namespace rv::pool
