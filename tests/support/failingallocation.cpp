// Replaces the program's operator new and delete (by malloc and free, which
// the sanitizers still watch) with ones that can be told to fail once.
#include "failingallocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

constexpr long unarmed = -1;
std::atomic<long> countdown{unarmed};
std::atomic<bool> failedOnce{false};

void *allocate(std::size_t size)
{
    long left = countdown.load(std::memory_order_relaxed);
    while (left > 0 && !countdown.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) {
        failedOnce = true;
        throw std::bad_alloc();
    }
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

namespace rv::fixture {

FailingAllocation::FailingAllocation(std::size_t n)
{
    failedOnce = false;
    countdown = static_cast<long>(n);
}

FailingAllocation::~FailingAllocation()
{
    countdown = unarmed;
}

bool FailingAllocation::failed() const
{
    return failedOnce;
}

} // namespace rv::fixture

void *operator new(std::size_t size)
{
    return allocate(size);
}

void *operator new[](std::size_t size)
{
    return allocate(size);
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete[](void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}
