#pragma once

// Makes one chosen allocation of the test program fail, to test what code
// leaves behind when memory runs out at each of its allocations in turn.

#include <cstddef>

namespace rv::fixture {

// While it lives, the allocation `n` allocations from now (0: the next one)
// and every one after it throw std::bad_alloc, as when memory has run out:
// what cleans up after the failure must not allocate. Counts every operator
// new of the program, on any thread.
class FailingAllocation
{
public:
    explicit FailingAllocation(std::size_t n);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation &) = delete;
    FailingAllocation &operator=(const FailingAllocation &) = delete;

    // Whether an allocation failed.
    bool failed() const;
};

} // namespace rv::fixture
