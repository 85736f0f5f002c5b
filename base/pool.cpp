#include "pool.h"

#include "ratingview/platform/cores.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace rv::pool {

unsigned size() noexcept
{
    return usableProcessors();
}

Crew::~Crew()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

void Crew::start() noexcept
{
    if (started_)
        return;
    started_ = true;
    const unsigned wanted = size() - 1;
    try {
        threads_.reserve(wanted);
        for (unsigned i = 0; i < wanted; ++i)
            threads_.emplace_back([this, i] { serve(i + 1); });
    } catch (const std::system_error &) {
        // Fewer threads to be had: the crew makes do with those it got.
    } catch (const std::bad_alloc &) {
        // No memory for another thread's state: the same.
    }
}

void Crew::run(std::size_t count, Job job, const void *context)
{
    start();
    {
        const std::lock_guard lock(mutex_);
        job_ = job;
        context_ = context;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        open_ = true;
        ++generation_;
    }
    wake_.notify_all();
    work(job, context, count, 0);
    std::unique_lock lock(mutex_);
    // Every index is taken: threads that wake from now on have nothing to
    // do, and the job need not wait for them to wake.
    open_ = false;
    done_.wait(lock, [this] { return active_ == 0; });
}

// Takes the job's next index until none is left.
void Crew::work(Job job, const void *context, std::size_t count, unsigned worker)
{
    for (std::size_t i = next_.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next_.fetch_add(1, std::memory_order_relaxed))
        job(context, i, worker);
}

void Crew::serve(unsigned worker)
{
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_)
            return;
        seen = generation_;
        if (!open_)
            continue;
        ++active_;
        const auto job = job_;
        const void *const context = context_;
        const std::size_t count = count_;
        lock.unlock();
        work(job, context, count, worker);
        lock.lock();
        if (--active_ == 0)
            done_.notify_one();
    }
}

} // namespace rv::pool
