// Section 12 of the benchmark: a checksum list of a million lines, as a distribution's mirror
// publishes, read by the list format's parser, against the targets of a second and 300 MiB.

#include "bench/Sections.h"
#include "lists/ListFormat.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

namespace {

constexpr std::size_t kListLines = 1'000'000;
constexpr double kSecondsTarget = 1.0;
constexpr double kMiBTarget = 300;

// MakeList writes Lines lines of about 90 bytes each in GNU's form: a SHA-1 digest, then a
// package-like name of 47 bytes. Every tenth line is SHA-256 and a few are comments, so the parse
// meets the mixed lists that it meets in use.
std::string MakeList(std::size_t Lines)
{
    std::vector<std::uint8_t> Digests(32 * Lines);
    FillPseudoRandom(Digests.data(), Digests.size(), 12);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string List;
    List.reserve(Lines * 100);
    char Name[96];
    for (std::size_t I = 0; I < Lines; ++I) {
        if (I % 1000 == 0) {
            List += "# packages from ";
            List += std::to_string(I);
            List += '\n';
        }
        const std::size_t Length = I % 10 == 9 ? 32 : 20;
        for (std::size_t B = 0; B < Length; ++B) {
            const std::uint8_t Byte = Digests[32 * I + B];
            List += kHex[Byte >> 4];
            List += kHex[Byte & 15];
        }
        std::snprintf(Name, sizeof Name, "  pool/main/%c/pkg-%06zu/pkg-%06zu_1.%zu_amd64.deb\n",
                      char('a' + I % 26), I, I, I % 10);
        List += Name;
    }
    return List;
}

// ParseRun makes a contestant's work out of parsing List into a list of its own each time, as the
// list window does with each list it opens; freeing the rows is not timed.
std::function<double()> ParseRun(const std::string &List)
{
    return [&List] {
        ParsedChecksumList Parsed;
        const double Time = Seconds([&] {
            if (ParseChecksumList(List, Parsed) != ListProblem::None)
                std::abort();
        });
        g_Sink = g_Sink + std::uint32_t(Parsed.Lines.size());
        return Time;
    };
}

} // namespace

int ListParseMemory()
{
    // Writing 5 resets the peak to what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long Rest = StatusKiB("VmRSS:");
    const std::string List = MakeList(kListLines);
    const long WithList = StatusKiB("VmRSS:");
    ParsedChecksumList Parsed;
    if (ParseChecksumList(List, Parsed) != ListProblem::None)
        return 1;
    std::printf("%ld %ld %ld %zu\n", Rest, WithList, StatusKiB("VmHWM:"), Parsed.Lines.size());
    return 0;
}

void ListParseSection(const Options &O)
{
    std::printf("\n12. A checksum list of %zu lines parsed (processor time)\n", kListLines);
    const std::string List = MakeList(kListLines);
    const Standings S =
        Contest({{"ParseChecksumList", double(List.size()), ParseRun(List)}}, O.Runs);
    const double Time = Median(S.Times[0]);
    std::printf("   %-28s %10.1f MB, %.1f bytes per line\n", "the list", double(List.size()) / 1e6,
                double(List.size()) / double(kListLines));
    std::printf("   %-28s %10.3f s   %6.0f MB/s   target <= %.0f s: %s\n", "parsed in", Time,
                S.megabytesPerSecond(0), kSecondsTarget,
                Time <= kSecondsTarget ? "met" : "NOT MET");

    // In a fresh process, where no memory that the runs above freed and kept can hide the growth.
    long Rest = 0, WithList = 0, Peak = 0;
    std::size_t Rows = 0;
    const auto Output = RunSelf({"--list-parse-memory"});
    if (!Output ||
        std::sscanf(Output->c_str(), "%ld %ld %ld %zu", &Rest, &WithList, &Peak, &Rows) != 4 ||
        Rest < 0 || WithList < 0 || Peak < 0) {
        std::printf("   memory: could not be measured\n");
        return;
    }
    const double ListMiB = double(WithList - Rest) / 1024, AllMiB = double(Peak - Rest) / 1024;
    std::printf("   %-28s %10.1f MiB\n", "the list's bytes", ListMiB);
    std::printf("   %-28s %10.1f MiB, %.0f bytes per row\n", "the rows above that (peak)",
                AllMiB - ListMiB, (AllMiB - ListMiB) * 1024 * 1024 / double(Rows));
    std::printf("   %-28s %10.1f MiB   target <= %.0f MiB: %s\n", "all told", AllMiB, kMiBTarget,
                AllMiB <= kMiBTarget ? "met" : "NOT MET");
}

} // namespace bench
