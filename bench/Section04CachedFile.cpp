// Section 4 of the benchmark: the file digest on a cached file, with and without the collision
// check, against the engine in memory, openssl dgst and sha1sum (wall time); where the processor
// time of its two threads goes; and its peak memory, seen from a fresh process.

#include "bench/Sections.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace bench {

namespace {

// MeasureDigestMemory runs DigestFileMemory in a fresh process and reads what it printed.
bool MeasureDigestMemory(const std::string &Path, long &RestKiB, long &PeakKiB)
{
    const auto Output = RunSelf({"--digest-file-memory", Path});
    return Output && std::sscanf(Output->c_str(), "%ld %ld", &RestKiB, &PeakKiB) == 2;
}

} // namespace

int DigestFileMemory(const char *Path)
{
    // Writing 5 resets the peak to what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long Rest = StatusKiB("VmRSS:");
    if (!DigestFile(Path))
        return 1;
    std::printf("%ld %ld\n", Rest, StatusKiB("VmHWM:"));
    return 0;
}

namespace {

// FileContest runs the section's contest once, on a quiet machine or with one processor kept busy
// (Busy), and prints its standings, its targets and where the processor time goes.
bool FileContest(const Options &O, const ScratchFile &File, const std::vector<std::uint8_t> &Buffer,
                 const BusyCore *Busy)
{
    if (Busy)
        std::printf("   with processor %d kept busy by another process (a loop pinned to it)\n",
                    Busy->processor());
    else
        std::printf("   no processor kept busy\n");
    const double Bytes = double(File.size());
    const Standings S =
        Contest({{"SHA1File, collision check", Bytes, FileDigestRun(File.path())},
                 {"SHA1File, no check", Bytes, FileDigestRun(File.path(), false)},
                 {"SHA1Update in memory", Bytes, EngineRun(Buffer, File.size())},
                 {"openssl dgst -sha1", Bytes,
                  CommandRun({"openssl", "dgst", "-sha1", File.path()}, TimeKind::Wall)},
                 {"sha1sum", Bytes, CommandRun({"sha1sum", File.path()}, TimeKind::Wall)}},
                O.Runs);
    if (!S.Ok) {
        std::printf("   a contestant failed (is openssl installed?); skipped\n");
        return false;
    }
    PrintStandings(S);
    // Against the engine the file digest is measured without the check: that ratio is what the
    // reading costs, and the next one what the check costs on top of it. With a processor busy,
    // the engine has a processor to itself and the digest's reader has not, so only the check's
    // share has a target there.
    const double AgainstEngine = S.faster(1, 2);
    if (Busy)
        std::printf("   %-28s %10.2fx of the engine's speed\n", "SHA1File without the check",
                    AgainstEngine);
    else
        std::printf("   %-28s %10.2fx of the engine's speed   target >= 0.95x: %s\n",
                    "SHA1File without the check", AgainstEngine, Verdict(AgainstEngine, 0.95));
    const double Kept = S.faster(0, 1), KeptTarget = Busy ? 0.90 : 0.95;
    std::printf("   %-28s %10.2fx of the speed without   target >= %.2fx: %s\n",
                "the collision check keeps", Kept, KeptTarget, Verdict(Kept, KeptTarget));

    // Where the processor time goes: this thread digests, the rest of the process is SHA1File's
    // reader. On a machine where each has a core of its own the wall time cannot be below the
    // larger of the two; on a busy one it follows their sum.
    std::printf("   %-28s %10s %10s\n", "processor seconds", "digesting", "reader");
    for (const bool Detect : {true, false}) {
        std::vector<double> Own, Reader;
        for (int R = 0; R < O.Runs; ++R) {
            const double Process0 = ProcessCpuSeconds(), Own0 = ThreadCpuSeconds();
            if (!DigestFile(File.path(), Detect))
                return false;
            const double OwnTime = ThreadCpuSeconds() - Own0;
            Own.push_back(OwnTime);
            Reader.push_back(ProcessCpuSeconds() - Process0 - OwnTime);
        }
        std::printf("   %-28s %10.3f %10.3f\n", Detect ? "  with the collision check" : "  without",
                    Median(Own), Median(Reader));
    }
    return true;
}

} // namespace

// Wall time throughout: the file digest overlaps reading with hashing on a second thread, which
// processor time would count twice, and the other programs are timed from start to exit. The
// contest runs twice: on a quiet machine, and with one processor taken by another program, as on
// a desktop where something else is running.
void FileSection(const Options &O)
{
    std::printf("\n4. File digest on a cached %zu MiB file, wall time\n", kLargeFileMiB);
    const ScratchFile File(O.Dir, kLargeFileMiB << 20);
    if (!File.ok()) {
        std::printf("   cannot write a scratch file in %s; skipped\n", O.Dir.c_str());
        return;
    }
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    if (!FileContest(O, File, Buffer, nullptr))
        return;
    {
        const BusyCore Busy;
        if (!Busy.ok())
            std::printf("   no second processor to keep busy; the busy machine is skipped\n");
        else if (!FileContest(O, File, Buffer, &Busy))
            return;
    }

    long Rest = 0, Peak = 0;
    if (!MeasureDigestMemory(File.path(), Rest, Peak) || Rest < 0 || Peak < 0) {
        std::printf("   peak memory: could not be measured\n");
        return;
    }
    const double AboveMiB = double(Peak - Rest) / 1024;
    std::printf("   %-28s %10.1f MiB\n", "resident at rest", double(Rest) / 1024);
    std::printf("   %-28s %10.1f MiB   target <= 16 MiB: %s\n", "SHA1File's peak above that",
                AboveMiB, AboveMiB <= 16 ? "met" : "NOT MET");
}

} // namespace bench
