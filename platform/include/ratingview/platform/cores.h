#pragma once

#include <memory>

namespace rv {

// The processors this process may run on now (its affinity, as taskset or a
// container's limit set it), at least 1; where the system cannot say, the
// processors the machine has. Never throws, never allocates.
unsigned usableProcessors() noexcept;

// A thread that runs `work` alongside the thread that makes it. Where the
// process may run on more than one processor, it starts on another than its
// maker's: started where its maker runs, a thread can wait milliseconds for
// that processor before the system moves one of them, and its maker then
// waits as long for its own. It may run anywhere else the process may. The
// object waits for `work` to end as it goes. Throws std::system_error where
// no thread can be made; allocates.
class ThreadBeside
{
public:
    explicit ThreadBeside(void (*work)());
    ~ThreadBeside();
    ThreadBeside(const ThreadBeside &) = delete;
    ThreadBeside &operator=(const ThreadBeside &) = delete;

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

} // namespace rv
