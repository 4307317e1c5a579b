// Section 11 of the benchmark, in memory: each SHA-256 compression variant that this build and
// CPU have, SHA256Update (the variant chosen at start), and OpenSSL's SHA-256 through EVP, as
// ratios to OpenSSL, with the engine's target.

#include "bench/Sections.h"
#include "digest/SHA256.h"
#include "digest/internal/SHA256Blocks.h"

#include <algorithm>
#include <cstdio>
#include <openssl/evp.h>
#include <string>

namespace bench {

using kvsha1::internal::SHA256Variant;
using kvsha1::internal::SHA256Variants;

void Sha256Section(const Options &O)
{
    // The same cached buffer as section 1, over as many passes as make 256 MiB: SHA-256 runs at
    // a fraction of SHA-1's speed, and short runs would measure the clock more than the digest.
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    constexpr int kPasses = 1024;
    const double Bytes = double(kBuffer) * kPasses;

    std::vector<Contestant> Contestants;
    for (const SHA256Variant &V : SHA256Variants())
        if (V.usable())
            Contestants.push_back({V.Name, Bytes, [&Buffer, F = V.Function] {
                                       return Seconds([&] {
                                           std::uint32_t State[8];
                                           std::copy_n(kvsha1::internal::kSHA256Initial, 8, State);
                                           for (int P = 0; P < kPasses; ++P)
                                               F(State, Buffer.data(), kBuffer / 64);
                                           g_Sink = State[0];
                                       });
                                   }});
    const std::string Engine =
        std::string("SHA256Update (") + kvsha1::internal::SHA256ChosenVariant().Name + ")";
    Contestants.push_back({Engine, Bytes, [&Buffer] {
                               return Seconds([&] {
                                   TSHA256Context C;
                                   SHA256Init(C);
                                   for (int P = 0; P < kPasses; ++P)
                                       SHA256Update(C, Buffer.data(), kBuffer);
                                   TSHA256Digest D;
                                   SHA256Final(C, D);
                                   g_Sink = D[0];
                               });
                           }});
    Contestants.push_back(
        {"OpenSSL EVP SHA-256", Bytes, OpenSslRun(Buffer, EVP_sha256(), kPasses)});

    const Standings S = Contest(std::move(Contestants), O.Runs);
    const std::size_t OpenSsl = S.Contestants.size() - 1;
    std::printf("\n11. SHA-256 in memory (256 KiB buffer, %d runs of 256 MiB)\n", O.Runs);
    std::printf("   %-28s %10s %12s\n", "", "MB/s", "vs OpenSSL");
    for (std::size_t I = 0; I < S.Contestants.size(); ++I) {
        const double Ratio = S.faster(I, OpenSsl);
        std::printf("   %-28s %10.0f %11.2fx", S.Contestants[I].Name.c_str(),
                    S.megabytesPerSecond(I), Ratio);
        if (S.Contestants[I].Name == Engine)
            std::printf("   target >= 0.95x: %s", Verdict(Ratio, 0.95));
        std::printf("\n");
    }
}

} // namespace bench
