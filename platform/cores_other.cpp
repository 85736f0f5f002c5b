// The processors a process may run on, where the system gives only the count,
// and threads started where the system puts them.
#include "ratingview/platform/cores.h"

#include <algorithm>
#include <thread>

namespace rv {

unsigned usableProcessors() noexcept
{
    return std::max(1u, std::thread::hardware_concurrency());
}

struct ThreadBeside::Native
{
    std::thread thread;
};

ThreadBeside::ThreadBeside(void (*work)()) : native_(std::make_unique<Native>())
{
    native_->thread = std::thread(work);
}

ThreadBeside::~ThreadBeside()
{
    native_->thread.join();
}

} // namespace rv
