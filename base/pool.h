#pragma once

#include <cstddef>

// The threads a large piece of base file is split between.
namespace rv::pool {

// The threads a job runs on, the calling one included; 1 where no other
// thread can be had. Starts the threads on first use.
unsigned size() noexcept;

// Runs job(context, i) for every i below count, on the pool's threads and the
// calling one, and returns when all are done. One job at a time: a second
// caller waits for the first. Never allocates.
void run(std::size_t count, void (*job)(const void *context, std::size_t i), const void *context);

// The same for any callable taking the index.
template <typename Job>
void run(std::size_t count, const Job &job)
{
    run(
        count, [](const void *context, std::size_t i) { (*static_cast<const Job *>(context))(i); },
        &job);
}

} // namespace rv::pool
