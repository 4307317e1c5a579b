// Section 7 of the benchmark: the start-up of the program in a child process, warm and cold, from
// the exec to the end of the window's first painting, as the preloaded probe (StartupProbe.cpp)
// sees it.

#include "bench/Sections.h"

#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench {

namespace {

// One start of the program: nanoseconds from the exec to each stage, as the probe saw them.
struct StartTimes {
    double Loaded = 0; // the libraries loaded and set up, just before main
    double Ready = 0;  // the application object made
    double Shown = 0;  // the window's first painting done
};

// StartProgram runs the program once with the probe preloaded (see StartupProbe.cpp) and reads
// what the probe wrote; Files gets the files the process had mapped, for a cold start to drop.
std::optional<StartTimes> StartProgram(std::vector<std::string> *Files)
{
    std::vector<std::string> Environment;
    for (char **E = environ; *E; ++E)
        if (!std::string(*E).starts_with("QT_QPA_PLATFORM=") &&
            !std::string(*E).starts_with("LD_PRELOAD="))
            Environment.push_back(*E);
    Environment.push_back("QT_QPA_PLATFORM=offscreen");
    Environment.push_back(std::string("LD_PRELOAD=") + KVSHA1_STARTUP_PROBE);
    Environment.push_back("KVSHA1_STARTUP_PROBE_FD=3");
    std::vector<char *> Envp;
    for (auto &E : Environment)
        Envp.push_back(E.data());
    Envp.push_back(nullptr);

    char Program[] = KVSHA1_PROGRAM;
    char *Argv[] = {Program, nullptr};
    timespec Start{};
    const auto Output = SpawnForOutput(Program, Argv, Envp.data(), 3, &Start);
    if (!Output)
        return std::nullopt;
    std::istringstream In(*Output);
    long long Loaded = 0, Ready = 0, Shown = 0;
    if (!(In >> Loaded >> Ready >> Shown))
        return std::nullopt;
    const double Exec = double(Start.tv_sec) * 1e9 + double(Start.tv_nsec);
    if (Files) {
        Files->clear();
        for (std::string Line; std::getline(In, Line);)
            if (!Line.empty())
                Files->push_back(Line);
    }
    return StartTimes{double(Loaded) - Exec, double(Ready) - Exec, double(Shown) - Exec};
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
    std::vector<StartTimes> Warm, Cold;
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
    const auto Row = [&](const char *Name, double StartTimes::*To, double StartTimes::*From) {
        const auto Stage = [&](const std::vector<StartTimes> &Runs) {
            std::vector<double> V;
            for (const StartTimes &T : Runs)
                V.push_back((T.*To - (From ? T.*From : 0)) / 1e6);
            return Median(V);
        };
        std::printf("   %-28s %10.1f %10.1f\n", Name, Stage(Warm), Stage(Cold));
    };
    Row("libraries loaded", &StartTimes::Loaded, nullptr);
    Row("+ application object", &StartTimes::Ready, &StartTimes::Loaded);
    Row("+ window made and shown", &StartTimes::Shown, &StartTimes::Ready);
    Row("exec to window shown", &StartTimes::Shown, nullptr);
    std::vector<double> Share, WarmTotal;
    for (const StartTimes &T : Warm) {
        Share.push_back((T.Shown - T.Ready) / T.Shown);
        WarmTotal.push_back(T.Shown / 1e6);
    }
    std::printf("   %-28s %9.0f %%   warm target < 150 ms: %s\n", "program's own share (warm)",
                Median(Share) * 100, Median(WarmTotal) < 150 ? "met" : "NOT MET");
}

} // namespace bench
