// The processors a process may run on, from its affinity mask, and threads
// started on another than their maker's.
#include "ratingview/platform/cores.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

namespace rv {

unsigned usableProcessors() noexcept
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

struct ThreadBeside::Native
{
    pthread_t thread{};
};

namespace {

void *run(void *work)
{
    reinterpret_cast<void (*)()>(work)();
    return nullptr;
}

// The processors the process may use but the calling thread's own, where
// there are such; false where there are none or the system cannot say.
bool othersThanMine(cpu_set_t &others) noexcept
{
    CPU_ZERO(&others);
    const int mine = sched_getcpu();
    if (mine < 0 || sched_getaffinity(0, sizeof others, &others) != 0 ||
        !CPU_ISSET(static_cast<unsigned>(mine), &others))
        return false;
    CPU_CLR(static_cast<unsigned>(mine), &others);
    return CPU_COUNT(&others) > 0;
}

} // namespace

ThreadBeside::ThreadBeside(void (*work)()) : native_(std::make_unique<Native>())
{
    void *argument = reinterpret_cast<void *>(work);
    int error = EAGAIN;
    cpu_set_t others;
    pthread_attr_t attributes;
    if (othersThanMine(others) && pthread_attr_init(&attributes) == 0) {
        if (pthread_attr_setaffinity_np(&attributes, sizeof others, &others) == 0)
            error = pthread_create(&native_->thread, &attributes, run, argument);
        pthread_attr_destroy(&attributes);
        if (error == 0) {
            // Only where it starts is chosen: from then on it may run on any
            // processor of the process, its maker's too.
            cpu_set_t all;
            CPU_ZERO(&all);
            if (sched_getaffinity(0, sizeof all, &all) == 0)
                pthread_setaffinity_np(native_->thread, sizeof all, &all);
            return;
        }
    }
    // One processor, or the start on another refused: where the system puts it.
    error = pthread_create(&native_->thread, nullptr, run, argument);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "cannot start a thread");
}

ThreadBeside::~ThreadBeside()
{
    pthread_join(native_->thread, nullptr);
}

} // namespace rv
