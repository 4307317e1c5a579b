// Section 1 of the benchmark, in memory: each compression variant that this build and CPU have,
// SHA1Update (the variant chosen at start), and OpenSSL's SHA-1 through EVP, as ratios to OpenSSL.

#include "bench/Sections.h"
#include "digest/SHAKitbox.h"
#include "digest/internal/SHA1Blocks.h"

#include <cstdio>
#include <openssl/evp.h>
#include <string>

namespace bench {

using kvsha1::internal::SHA1Variant;
using kvsha1::internal::SHA1Variants;

void MemorySection(const Options &O)
{
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    constexpr int kPasses = 128; // 32 MiB per run
    const double Bytes = double(kBuffer) * kPasses;

    std::vector<Contestant> Contestants;
    for (const SHA1Variant &V : SHA1Variants())
        if (V.usable())
            Contestants.push_back({V.Name, Bytes, VariantRun(Buffer, V.Function, kPasses)});
    Contestants.push_back(
        {std::string("SHA1Update (") + kvsha1::internal::SHA1ChosenVariant().Name + ")", Bytes,
         [&Buffer] {
             return Seconds([&] {
                 TSHA1Context C;
                 SHA1Init(C);
                 for (int P = 0; P < kPasses; ++P)
                     SHA1Update(C, Buffer.data(), kBuffer);
                 TSHA1Digest D;
                 SHA1Final(C, D);
                 g_Sink = D[0];
             });
         }});
    Contestants.push_back({"OpenSSL EVP SHA-1", Bytes, OpenSslRun(Buffer, EVP_sha1(), kPasses)});

    const int Runs = 3 * O.Runs; // short runs, finely interleaved
    const Standings S = Contest(std::move(Contestants), Runs);
    const std::size_t OpenSsl = S.Contestants.size() - 1;
    std::printf("\n1. In memory (256 KiB buffer, %d runs of 32 MiB)\n", Runs);
    std::printf("   %-28s %10s %12s\n", "", "MB/s", "vs OpenSSL");
    for (std::size_t I = 0; I < S.Contestants.size(); ++I) {
        const double Ratio = S.faster(I, OpenSsl);
        std::printf("   %-28s %10.0f %11.2fx", S.Contestants[I].Name.c_str(),
                    S.megabytesPerSecond(I), Ratio);
        if (S.Contestants[I].Name == "ShaNi")
            std::printf("   target >= 1.00x: %s", Verdict(Ratio, 1.00));
        std::printf("\n");
    }
}

} // namespace bench
