// The number of processors that this process may run on, which is how many files the list engine
// and the command line read at once. The machine's count (std::thread::hardware_concurrency) is
// the wrong number wherever the process is confined: `taskset` and a container's cpuset narrow
// its affinity mask, and a container's CPU quota (cgroup v2 cpu.max) lets it run for only so many
// processors' worth of time, however many it may be scheduled on. Threads beyond that number only
// wait for their turn.

#pragma once

#include <string_view>

// UsableProcessors is the number of processors in this process's affinity mask
// (sched_getaffinity), lowered to the CPU quota of its cgroup and of every cgroup above it
// (cpu.max under /sys/fs/cgroup, the cgroup named in /proc/self/cgroup), rounded up. At least 1;
// a fraction of a processor counts as one. Costs a few small file reads: ask once per run.
unsigned UsableProcessors();

// ProcessorsOfQuota is the number of processors a cgroup's cpu.max (Text, "QUOTA PERIOD" or
// "max PERIOD") allows, rounded up, or 0 when it sets no limit or cannot be read.
unsigned ProcessorsOfQuota(std::string_view Text);
