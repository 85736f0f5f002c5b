// Getting the system's font configuration ready while the toolkit starts.

#pragma once

#include <memory>

namespace rv {

// Reads the system's font configuration and its list of fonts on a thread
// of its own, while the caller goes on starting the toolkit: the toolkit
// then finds them read when the window first lays out text, instead of
// reading them itself before the first paint. What the toolkit reads and
// shows stays the same. The thread ends by itself; the returned object waits
// for it as it goes. Where there is no such configuration to read, does
// nothing. Allocates.
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

private:
    struct Thread;
    std::unique_ptr<Thread> thread_;
};

} // namespace rv
