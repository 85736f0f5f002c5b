// The processors a process may run on, where the system gives only the count.
#include "ratingview/platform/cores.h"

#include <algorithm>
#include <thread>

namespace rv {

unsigned usableProcessors() noexcept
{
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace rv
