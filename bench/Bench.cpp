// kvsha1_bench: how fast the SHA-1 and SHA-256 engines are against their peers on this machine,
// in one run.
//
// Every figure is the median of several runs, and every comparison is printed as a ratio measured
// in the same run, so that a busy machine disturbs both sides alike. Contestants are interleaved
// run by run for the same reason, and times are processor time (of the hashing thread, or of the
// other program), which a shared machine disturbs far less than wall time, except where reading
// overlaps hashing. Sections:
//   1. in memory: each compression variant, the whole engine, and OpenSSL's SHA-1 (EVP);
//   2. the portable variants against coreutils sha1sum hashing a cached file;
//   3. one change of the text panel on a 1 MiB memo text against the engine alone;
//   4. the file digest on a cached file, with and without the collision check, against the
//      engine in memory, openssl dgst and sha1sum (wall time), on a quiet machine and with one
//      processor kept busy, and its peak memory;
//   5. the file digest on a file dropped from the page cache against the disk, the engine and
//      openssl dgst (wall time);
//   6. Calculate in the real window (offscreen) against the file digest alone, and the program
//      started on a file under an X server of its own (Xvfb) against the engine and openssl dgst
//      (wall time);
//   7. the program's start-up, from exec to the window shown, warm and cold;
//   8. the window under long and large work, offscreen: how long it goes without handling its
//      events while a file is hashed (cached, and read at 30 MB/s), how soon Quit and Esc end the
//      hash, and the memo's paste and keystroke times and memory with large texts; the list
//      window's longest gaps checking ten million lines with a screen reader reading it and
//      listing 200,000 files, and the folder's walk against find (wall time);
//   9. the collision detector alone: the filter's throughput and the cost of a full check;
//  10. (only when asked for with --only 10, it takes minutes) false alarms: pseudo-random data and
//      every readable regular file under /usr through the detector;
//  11. SHA-256 in memory: each compression variant, the whole engine, and OpenSSL's SHA-256 (EVP);
//  12. a checksum list of a million lines parsed, and its memory;
//  13. checksum lists checked by the list window's engine on every core, against the limit of
//      the cores and the engine in memory, sha1sum -c, sha256sum -c and rhash -c, and in files per
//      second on 20,000 small files (wall time);
//  14. kvsha1sum checking and printing a cached tree, against the list engine in this process,
//      sha256sum -c, rhash -c and find | xargs -P openssl dgst (wall time);
//  15. every algorithm of the table in memory against OpenSSL's, the file digest of each, and a
//      list mixing five algorithms;
//  16. checksum lists of 60 files of 32 MiB dropped from the page cache before every run, checked
//      by the list engine, against xargs -P cat and xargs -P openssl dgst on the same files (wall
//      time);
//  17. a cached tree shaped like /usr checked by the list engine and kvsha1sum -c, against the
//      limit of the cores, SHA-256 in memory, the small files' floor and the largest file, and
//      find | xargs -P openssl dgst (wall time).
//
// Usage: kvsha1_bench [--runs N] [--dir DIR] [--file-mib N] [--only N] [--random-gib N]
//                     [--output FILE]
//   --runs N        runs per measurement, the median is shown (default 7)
//   --dir DIR       where the scratch files go (default $TMPDIR, else /tmp); deleted at exit
//   --file-mib N    size of the scratch file for the sha1sum comparison (default 256)
//   --only N        run section N alone
//   --random-gib N  pseudo-random data for section 10 (default 64)
//   --output FILE   also write everything printed to FILE, which it replaces
//
// Each section lives in a file of its own (SectionNN*.cpp, listed in Sections.h); what they share
// is in BenchSupport.

#include "bench/Sections.h"
#include "digest/internal/SHA1Blocks.h"
#include "digest/internal/SHA256Blocks.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

using namespace bench;
using kvsha1::internal::SHA1Variant;
using kvsha1::internal::SHA1Variants;
using kvsha1::internal::SHA256Variant;
using kvsha1::internal::SHA256Variants;

std::string CpuModel()
{
    std::ifstream In("/proc/cpuinfo");
    std::string Line, Model = "unknown CPU", Flags;
    while (std::getline(In, Line)) {
        if (Line.rfind("model name", 0) == 0 && Model == "unknown CPU")
            Model = Line.substr(Line.find(':') + 2);
        if (Line.rfind("flags", 0) == 0 && Flags.empty())
            Flags = Line + " ";
    }
    for (const char *F : {"sha_ni", "bmi2"})
        if (Flags.find(std::string(" ") + F + " ") != std::string::npos)
            Model += std::string(", ") + F;
    return Model;
}

bool ParseOptions(int Argc, char **Argv, Options &O)
{
    const char *Tmp = std::getenv("TMPDIR");
    O.Dir = Tmp && *Tmp ? Tmp : "/tmp";
    for (int I = 1; I < Argc; ++I) {
        const std::string A = Argv[I];
        const bool HasValue = I + 1 < Argc;
        if (A == "--runs" && HasValue)
            O.Runs = std::max(1, std::atoi(Argv[++I]));
        else if (A == "--dir" && HasValue)
            O.Dir = Argv[++I];
        else if (A == "--file-mib" && HasValue)
            O.FileMiB = std::size_t(std::max(1, std::atoi(Argv[++I])));
        else if (A == "--only" && HasValue)
            O.Only = std::atoi(Argv[++I]);
        else if (A == "--random-gib" && HasValue)
            O.RandomGiB = std::size_t(std::max(1, std::atoi(Argv[++I])));
        else if (A == "--output" && HasValue)
            O.Output = Argv[++I];
        else
            return false;
    }
    return true;
}

// WriteBoth is the write function of the stream that standard output becomes with --output: every
// byte goes where standard output went before and into the file whose descriptor Cookie holds.
ssize_t WriteBoth(void *Cookie, const char *Data, std::size_t Size)
{
    for (const int Fd : {int(STDOUT_FILENO), *static_cast<int *>(Cookie)})
        for (std::size_t Done = 0; Done < Size;) {
            const ssize_t N = write(Fd, Data + Done, Size - Done);
            if (N < 0 && errno != EINTR)
                return -1;
            Done += std::size_t(std::max<ssize_t>(N, 0));
        }
    return ssize_t(Size);
}

// CopyOutputTo makes everything printed from now on go to Path as well, which it creates or
// replaces. The copy is written in this thread, as each line is printed, so no thread or process
// of its own runs beside the measurements.
bool CopyOutputTo(const std::string &Path)
{
    static int File = -1;
    File = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (File < 0)
        return false;
    cookie_io_functions_t Functions{};
    Functions.write = WriteBoth;
    FILE *const Both = fopencookie(&File, "w", Functions);
    if (!Both)
        return false;
    // The C library lets a program point stdout at a stream of its own; printf then writes there.
    stdout = Both;
    return true;
}

} // namespace

int main(int Argc, char **Argv)
{
    // How the file section runs this program again to see the digest's peak memory.
    if (Argc == 3 && Argv[1] == std::string("--digest-file-memory"))
        return DigestFileMemory(Argv[2]);
    if (Argc == 4 && Argv[1] == std::string("--memo-memory"))
        return MemoMemory(Argv[2], Argv[3]);
    if (Argc == 4 && Argv[1] == std::string("--list-window"))
        return ListWindowGaps(Argv[2], Argv[3]);
    if (Argc == 2 && Argv[1] == std::string("--list-parse-memory"))
        return ListParseMemory();

    Options O;
    if (!ParseOptions(Argc, Argv, O)) {
        std::fprintf(stderr,
                     "usage: %s [--runs N] [--dir DIR] [--file-mib N] [--only N] [--random-gib N] "
                     "[--output FILE]\n",
                     Argv[0]);
        return 2;
    }
    if (!O.Output.empty()) {
        if (!CopyOutputTo(O.Output)) {
            std::fprintf(stderr, "%s: cannot write %s\n", Argv[0], O.Output.c_str());
            return 2;
        }
    }
    // Each line as it comes, also into a file or a pipe: some sections run for minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("kvsha1_bench: %s; medians of %d runs\n", CpuModel().c_str(), O.Runs);
    std::printf("variants:");
    for (const SHA1Variant &V : SHA1Variants())
        std::printf(" %s (%s)", V.Name,
                    !V.Function  ? "not built"
                    : V.CpuHasIt ? "yes"
                                 : "CPU lacks it");
    std::printf("; SHA1Update uses %s\n", kvsha1::internal::SHA1ChosenVariant().Name);
    std::printf("SHA-256 variants:");
    for (const SHA256Variant &V : SHA256Variants())
        std::printf(" %s (%s)", V.Name,
                    !V.Function  ? "not built"
                    : V.CpuHasIt ? "yes"
                                 : "CPU lacks it");
    std::printf("; SHA256Update uses %s\n", kvsha1::internal::SHA256ChosenVariant().Name);

    // Section 10 takes many minutes, so it runs only when asked for by number.
    const struct {
        int Number;
        void (*Run)(const Options &);
        bool OnlyWhenAsked;
    } Sections[] = {
        {1, MemorySection, false},     {2, Sha1sumSection, false},  {3, TextPanelSection, false},
        {4, FileSection, false},       {5, ColdSection, false},     {6, WindowSection, false},
        {7, StartupSection, false},    {8, LongWorkSection, false}, {9, DetectorSection, false},
        {10, FalseAlarmSection, true}, {11, Sha256Section, false},  {12, ListParseSection, false},
        {13, ListsSection, false},     {14, CliSection, false},     {15, AlgorithmsSection, false},
        {16, ColdListsSection, false}, {17, TreeSection, false}};
    for (const auto &Section : Sections)
        if (O.Only == Section.Number || (O.Only == 0 && !Section.OnlyWhenAsked))
            Section.Run(O);
    return 0;
}
