// Section 2 of the benchmark: the portable compression variants against coreutils sha1sum hashing
// a cached scratch file.

#include "bench/Sections.h"
#include "digest/internal/SHA1Blocks.h"

#include <cstdio>
#include <string>
#include <utility>

namespace bench {

using kvsha1::internal::SHA1Variant;
using kvsha1::internal::SHA1Variants;

// Both portable variants hash as many bytes in memory as sha1sum reads from the cached file, in
// the same rounds.
void Sha1sumSection(const Options &O)
{
    std::printf("\n2. Portable engine against coreutils sha1sum on a cached %zu MiB file\n",
                O.FileMiB);
    const ScratchFile File(O.Dir, O.FileMiB << 20);
    if (!File.ok()) {
        std::printf("   cannot write a scratch file in %s; skipped\n", O.Dir.c_str());
        return;
    }
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    const int Passes = int(File.size() / kBuffer);
    const double Bytes = double(Passes) * kBuffer;

    std::vector<Contestant> Contestants = {
        {"sha1sum", double(File.size()),
         CommandRun({"sha1sum", File.path()}, TimeKind::Processor)}};
    const std::pair<const char *, double> Targets[] = {{"Generic", 1.00}, {"Bmi2", 1.15}};
    for (const auto &[Name, Target] : Targets)
        for (const SHA1Variant &V : SHA1Variants())
            if (V.usable() && Name == std::string(V.Name))
                Contestants.push_back({V.Name, Bytes, VariantRun(Buffer, V.Function, Passes)});

    const Standings S = Contest(std::move(Contestants), O.Runs);
    if (!S.Ok) {
        std::printf("   sha1sum did not run; skipped\n");
        return;
    }
    std::printf("   %-28s %10s %12s\n", "", "MB/s", "vs sha1sum");
    for (std::size_t I = 0; I < S.Contestants.size(); ++I) {
        const double Ratio = S.faster(I, 0);
        std::printf("   %-28s %10.0f %11.2fx", S.Contestants[I].Name.c_str(),
                    S.megabytesPerSecond(I), Ratio);
        for (const auto &[Name, Target] : Targets)
            if (S.Contestants[I].Name == Name)
                std::printf("   target >= %.2fx: %s", Target, Verdict(Ratio, Target));
        std::printf("\n");
    }
}

} // namespace bench
