// Section 7 of the benchmark: the start-up of the program in a child process, warm and cold, from
// the exec to the end of the window's first painting, as the preloaded probe (StartupProbe.cpp)
// sees it.

#include "bench/Sections.h"

#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

// StartProgram runs the program once with the probe, offscreen, until its first painting is done.
std::optional<ProbeTimes> StartProgram(std::vector<std::string> *Files)
{
    return StartWithProbe({}, {"QT_QPA_PLATFORM=offscreen"}, ProbeStage::FirstPaint, Files);
}

} // namespace

void StartupSection(const Options &O)
{
    std::printf("\n7. Start-up of kvsha1 (offscreen), from exec to the window shown\n");
    std::vector<std::string> Files;
    if (!StartProgram(&Files)) {
        std::printf("   the program did not start with the probe; skipped\n");
        return;
    }
    // A cold start finds none of the program's files cached, as after a reboot; only files that
    // no other process has mapped leave the cache (libc stays, say).
    const auto DropAll = [&Files] {
        for (const std::string &F : Files)
            if (const int Fd = open(F.c_str(), O_RDONLY | O_CLOEXEC); Fd >= 0) {
                posix_fadvise(Fd, 0, 0, POSIX_FADV_DONTNEED);
                close(Fd);
            }
    };
    std::vector<ProbeTimes> Warm, Cold;
    bool Ok = true;
    for (int R = 0; R < O.Runs && Ok; ++R) {
        const auto W = StartProgram(nullptr);
        DropAll();
        const auto C = StartProgram(nullptr);
        Ok = W && C;
        if (Ok) {
            Warm.push_back(*W);
            Cold.push_back(*C);
        }
    }
    if (!Ok) {
        std::printf("   a start failed; skipped\n");
        return;
    }
    std::printf("   %-28s %10s %10s\n", "milliseconds", "warm", "cold");
    const auto Row = [&](const char *Name, double ProbeTimes::*To, double ProbeTimes::*From) {
        const auto Stage = [&](const std::vector<ProbeTimes> &Runs) {
            std::vector<double> V;
            for (const ProbeTimes &T : Runs)
                V.push_back((T.*To - (From ? T.*From : 0)) / 1e6);
            return Median(V);
        };
        std::printf("   %-28s %10.1f %10.1f\n", Name, Stage(Warm), Stage(Cold));
    };
    Row("libraries loaded", &ProbeTimes::Loaded, nullptr);
    Row("+ application object", &ProbeTimes::Ready, &ProbeTimes::Loaded);
    Row("+ window made and shown", &ProbeTimes::Reached, &ProbeTimes::Ready);
    Row("exec to window shown", &ProbeTimes::Reached, nullptr);
    std::vector<double> Share, WarmTotal;
    for (const ProbeTimes &T : Warm) {
        Share.push_back((T.Reached - T.Ready) / T.Reached);
        WarmTotal.push_back(T.Reached / 1e6);
    }
    std::printf("   %-28s %9.0f %%   warm target < 150 ms: %s\n", "program's own share (warm)",
                Median(Share) * 100, Median(WarmTotal) < 150 ? "met" : "NOT MET");
}

} // namespace bench
