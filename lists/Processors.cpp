#include "lists/Processors.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <string>
#include <thread>

namespace {

unsigned AffinityProcessors()
{
    cpu_set_t Set;
    CPU_ZERO(&Set);
    if (::sched_getaffinity(0, sizeof Set, &Set) == 0)
        return unsigned(CPU_COUNT(&Set));
    // A mask wider than cpu_set_t (more than 1024 processors) is refused; the machine's count is
    // then the best there is.
    return std::thread::hardware_concurrency();
}

std::string ReadSmallFile(const std::string &Name)
{
    std::ifstream In(Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
}

// OwnCgroup is the process's cgroup v2 path ("/user.slice/..."), from the line "0::PATH" of
// /proc/self/cgroup; empty without cgroup v2.
std::string OwnCgroup()
{
    const std::string Text = ReadSmallFile("/proc/self/cgroup");
    std::size_t Start = 0;
    while (Start < Text.size()) {
        std::size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        const std::string_view Line(Text.data() + Start, End - Start);
        if (Line.starts_with("0::/"))
            return std::string(Line.substr(3));
        Start = End + 1;
    }
    return {};
}

} // namespace

unsigned ProcessorsOfQuota(std::string_view Text)
{
    std::uint64_t Quota = 0;
    std::uint64_t Period = 0;
    const char *const End = Text.data() + Text.size();
    const auto [AfterQuota, QuotaError] = std::from_chars(Text.data(), End, Quota);
    if (QuotaError != std::errc() || AfterQuota == End || *AfterQuota != ' ')
        return 0;
    const auto [AfterPeriod, PeriodError] = std::from_chars(AfterQuota + 1, End, Period);
    if (PeriodError != std::errc() || Period == 0 || Quota == 0)
        return 0;
    return unsigned(std::min<std::uint64_t>((Quota + Period - 1) / Period, 1U << 20));
}

unsigned UsableProcessors()
{
    unsigned Count = std::max(1U, AffinityProcessors());
    // A quota anywhere above the process limits it too: walk up to the root of the hierarchy,
    // which in a container with its own cgroup namespace is the container's.
    std::string Path = OwnCgroup();
    while (!Path.empty()) {
        const std::string Limit = ReadSmallFile("/sys/fs/cgroup" + Path + "/cpu.max");
        if (const unsigned Quota = ProcessorsOfQuota(Limit); Quota != 0)
            Count = std::min(Count, std::max(1U, Quota));
        if (Path == "/")
            break;
        const std::size_t Slash = Path.rfind('/');
        Path.resize(Slash == 0 ? 1 : Slash);
    }
    return Count;
}
