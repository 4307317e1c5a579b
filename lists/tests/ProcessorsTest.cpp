// The processors the process may use: confined by its affinity mask, and by a cgroup quota as
// cpu.max words it.

#include "lists/Processors.h"

#include <gtest/gtest.h>
#include <sched.h>

TEST(Processors, QuotaRoundsUpAndMaxMeansNone)
{
    EXPECT_EQ(ProcessorsOfQuota("max 100000\n"), 0U);
    EXPECT_EQ(ProcessorsOfQuota("200000 100000\n"), 2U);
    EXPECT_EQ(ProcessorsOfQuota("150000 100000"), 2U);
    EXPECT_EQ(ProcessorsOfQuota("5000 100000\n"), 1U);
    EXPECT_EQ(ProcessorsOfQuota(""), 0U);
    EXPECT_EQ(ProcessorsOfQuota("garbage"), 0U);
}

// As under `taskset -c N`: the mask, not the machine, sets the number.
TEST(Processors, FollowTheAffinityMask)
{
    cpu_set_t Saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof Saved, &Saved), 0);
    EXPECT_LE(UsableProcessors(), unsigned(CPU_COUNT(&Saved)));
    int First = 0;
    while (!CPU_ISSET(First, &Saved))
        ++First;
    cpu_set_t One;
    CPU_ZERO(&One);
    CPU_SET(First, &One);
    ASSERT_EQ(sched_setaffinity(0, sizeof One, &One), 0);
    EXPECT_EQ(UsableProcessors(), 1U);
    ASSERT_EQ(sched_setaffinity(0, sizeof Saved, &Saved), 0);
}
