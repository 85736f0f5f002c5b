#pragma once

namespace rv {

// The processors this process may run on now (its affinity, as taskset or a
// container's limit set it), at least 1; where the system cannot say, the
// processors the machine has. Never throws, never allocates.
unsigned usableProcessors() noexcept;

} // namespace rv
