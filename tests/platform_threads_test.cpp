// The processors the program may use: their count under an affinity, and a
// thread started beside its maker.

#include "ratingview/platform/cores.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <sched.h>

namespace {

// The first of the processors in `allowed` (which holds one at least).
std::size_t firstOf(const cpu_set_t &allowed)
{
    std::size_t first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    return first;
}

// A set of the one processor `processor`.
cpu_set_t only(std::size_t processor)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    return one;
}

// As taskset does, the thread is held to fewer cores: the count follows it,
// so that a search or an open starts no more threads than may run at once.
TEST(UsableProcessors, FollowTheAffinity)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(rv::usableProcessors(), static_cast<unsigned>(CPU_COUNT(&allowed)));
    const cpu_set_t one = only(firstOf(allowed));
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned held = rv::usableProcessors();
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(held, 1u);
}

// Where the work of a ThreadBeside first ran, and whether it ran to its end.
std::atomic<int> besideProcessor{-1};
std::atomic<bool> besideDone{false};

void noteWhereItRuns()
{
    besideProcessor = sched_getcpu();
    besideDone = true;
}

// Runs a ThreadBeside to its end from a maker held to `processors`, and
// returns where its work ran; `maker` is where the maker ran.
int runBeside(const cpu_set_t &processors, int &maker)
{
    cpu_set_t before;
    EXPECT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(sched_setaffinity(0, sizeof processors, &processors), 0);
    besideProcessor = -1;
    besideDone = false;
    maker = sched_getcpu();
    {
        const rv::ThreadBeside thread(noteWhereItRuns);
    }
    EXPECT_TRUE(besideDone) << "the object went before its work was done";
    EXPECT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    return besideProcessor;
}

// A thread started to work alongside its maker starts on another processor
// where the process may use one, and where it may not, it runs where the
// maker does; either way the work is done once the object goes. On a busy
// machine the system may move the maker between the test's look at where it
// runs and the start's, so a start is tried a few times: where the thread
// started where its maker runs, every try shows it.
TEST(ThreadBeside, StartsOnAnotherProcessorThanItsMaker)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    if (CPU_COUNT(&allowed) < 2)
        GTEST_SKIP() << "one processor only";
    int maker = -1;
    int beside = -1;
    for (int tries = 0; tries < 8 && beside == maker; ++tries) {
        beside = runBeside(allowed, maker);
        EXPECT_TRUE(CPU_ISSET(static_cast<std::size_t>(beside), &allowed));
    }
    EXPECT_NE(beside, maker);
}

TEST(ThreadBeside, OnOneProcessorRunsWhereItsMakerDoes)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const std::size_t first = firstOf(allowed);
    int maker = -1;
    EXPECT_EQ(runBeside(only(first), maker), static_cast<int>(first));
    EXPECT_EQ(maker, static_cast<int>(first));
}

} // namespace
