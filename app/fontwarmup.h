// Getting the system's font configuration ready while the toolkit starts.

#pragma once

#include <memory>

namespace rv {

// Reads the system's font configuration on a thread of its own, while the
// caller goes on starting the toolkit, and once the toolkit has started, the
// toolkit's own list of the fonts there: the toolkit then finds both read
// when the window first lays out text, instead of reading them itself before
// the first paint. What the toolkit reads and shows stays the same. The
// thread ends by itself; the object waits for it as it goes, and so must go
// before the application object; one at a time in a process. Where there is
// no such configuration to read, does nothing. Allocates.
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    // Call once, as soon as the application object has started the toolkit:
    // lets the thread go on to the toolkit's list, and returns once the
    // configuration is read, so that the caller's own use of fonts finds it
    // read (the list it may find still being read: it then waits for it, as
    // the toolkit has the list read once). Never throws.
    void toolkitStarted() noexcept;

private:
    struct Thread;
    std::unique_ptr<Thread> thread_;
};

} // namespace rv
