// The one file that knows about CPUs. It asks the processor once which extensions it has and
// answers the engine's questions from that: which compression variants SHA1Blocks and
// SHA256Blocks run, and which lane width the collision detector's filter and check run. The build
// says which variants and widths it compiled through KVSHA1_HAVE_SHANI (both SHA variants),
// KVSHA1_HAVE_BMI2, KVSHA1_HAVE_AVX2 and KVSHA1_HAVE_AVX512.
//
// KVSHA1_SHA1_VARIANT=<name>, KVSHA1_SHA256_VARIANT=<name> and KVSHA1_FILTER_WIDTH=<name> make
// the dispatcher take that variant or width instead, if it is usable here, so that one build runs
// the file digest's tests over every variant and width the machine has. They are honoured in every
// build: each variant gives the same digest and each width the same answers, and an unusable one is
// never taken, so the worst a stray setting does is make hashing slower, and the tests exercise the
// same dispatcher that ships.

#include "digest/internal/CollisionDetect.h"
#include "digest/internal/SHA1Blocks.h"
#include "digest/internal/SHA256Blocks.h"

#include <cstdlib>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace kvsha1::internal {
namespace {

struct CpuFeatures {
    bool Ssse3 = false;
    bool Sse41 = false;
    bool Bmi1 = false;
    bool Bmi2 = false;
    bool Sha = false;
    bool Avx2 = false;     // and the system saves the 256-bit registers
    bool Avx512F = false;  // and the system saves the 512-bit and mask registers
    bool Avx512Bw = false; // likewise
};

CpuFeatures DetectCpuFeatures()
{
    CpuFeatures F;
#if defined(__x86_64__) || defined(__i386__)
    unsigned Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
    bool Avx = false, SavesYmm = false, SavesZmm = false;
    if (__get_cpuid(1, &Eax, &Ebx, &Ecx, &Edx)) {
        F.Ssse3 = (Ecx >> 9) & 1;
        F.Sse41 = (Ecx >> 19) & 1;
        Avx = (Ecx >> 28) & 1;
        // A CPU may have the wide registers while the system does not save them when it switches
        // tasks; XCR0 says which it saves, and only a CPU with OSXSAVE may be asked.
        if ((Ecx >> 27) & 1) {
            unsigned Low = 0, High = 0;
            __asm__("xgetbv" : "=a"(Low), "=d"(High) : "c"(0));
            SavesYmm = (Low & 0x06) == 0x06; // the SSE and AVX halves
            SavesZmm = (Low & 0xE6) == 0xE6; // and the mask registers and both AVX-512 parts
        }
    }
    if (__get_cpuid_count(7, 0, &Eax, &Ebx, &Ecx, &Edx)) {
        F.Bmi1 = (Ebx >> 3) & 1;
        F.Avx2 = Avx && SavesYmm && ((Ebx >> 5) & 1);
        F.Bmi2 = (Ebx >> 8) & 1;
        F.Avx512F = SavesZmm && ((Ebx >> 16) & 1);
        F.Avx512Bw = SavesZmm && ((Ebx >> 30) & 1);
        F.Sha = (Ebx >> 29) & 1;
    }
#endif
    return F;
}

#if defined(KVSHA1_HAVE_SHANI)
constexpr SHA1BlocksFunction kShaNi = SHA1Blocks_ShaNi;
constexpr SHA256BlocksFunction kSha256ShaNi = SHA256Blocks_ShaNi;
#else
constexpr SHA1BlocksFunction kShaNi = nullptr;
constexpr SHA256BlocksFunction kSha256ShaNi = nullptr;
#endif
#if defined(KVSHA1_HAVE_BMI2)
constexpr SHA1BlocksFunction kBmi2 = SHA1Blocks_Bmi2;
#else
constexpr SHA1BlocksFunction kBmi2 = nullptr;
#endif
#if defined(KVSHA1_HAVE_AVX2)
constexpr FilterBatchesFunction kFilterAvx2 = CollisionFilterBatches_Avx2;
constexpr CheckJobsFunction kCheckAvx2 = CollisionCheckJobs_Avx2;
#else
constexpr FilterBatchesFunction kFilterAvx2 = nullptr;
constexpr CheckJobsFunction kCheckAvx2 = nullptr;
#endif
#if defined(KVSHA1_HAVE_AVX512)
constexpr FilterBatchesFunction kFilterAvx512 = CollisionFilterBatches_Avx512;
constexpr CheckJobsFunction kCheckAvx512 = CollisionCheckJobs_Avx512;
#else
constexpr FilterBatchesFunction kFilterAvx512 = nullptr;
constexpr CheckJobsFunction kCheckAvx512 = nullptr;
#endif

// Choose returns the index of the first usable entry of Table (the last entry always is), or of
// the usable one that the environment variable Variable names.
template <typename Entry, int Count> int Choose(const Entry (&Table)[Count], const char *Variable)
{
    int Chosen = 0;
    while (!Table[Chosen].usable())
        ++Chosen;
    if (const char *Forced = std::getenv(Variable)) {
        for (int I = 0; I < Count; ++I) {
            if (Table[I].usable() && std::string_view(Table[I].Name) == Forced)
                Chosen = I;
        }
    }
    return Chosen;
}

struct Choices {
    SHA1Variant Variants[3];
    SHA256Variant Sha256Variants[2];
    CollisionWidth Widths[3];
    int Variant;       // index into Variants
    int Sha256Variant; // index into Sha256Variants
    int Width;         // index into Widths
};

Choices MakeChoices()
{
    const CpuFeatures F = DetectCpuFeatures();
    Choices C = {
        {
            {"ShaNi", "SHA, SSSE3 and SSE4.1", kShaNi, F.Sha && F.Ssse3 && F.Sse41},
            {"Bmi2", "BMI1 and BMI2", kBmi2, F.Bmi1 && F.Bmi2},
            {"Generic", "nothing", SHA1Blocks_Generic, true},
        },
        {
            {"ShaNi", "SHA, SSSE3 and SSE4.1", kSha256ShaNi, F.Sha && F.Ssse3 && F.Sse41},
            {"Generic", "nothing", SHA256Blocks_Generic, true},
        },
        {
            {"Avx512", "AVX-512F and AVX-512BW", kFilterAvx512, kCheckAvx512,
             F.Avx512F && F.Avx512Bw},
            {"Avx2", "AVX2", kFilterAvx2, kCheckAvx2, F.Avx2},
            {"Portable", "nothing", CollisionFilterBatches_Portable, CollisionCheckJobs_Portable,
             true},
        },
        0,
        0,
        0,
    };
    C.Variant = Choose(C.Variants, "KVSHA1_SHA1_VARIANT");
    C.Sha256Variant = Choose(C.Sha256Variants, "KVSHA1_SHA256_VARIANT");
    C.Width = Choose(C.Widths, "KVSHA1_FILTER_WIDTH");
    return C;
}

// Built on first use, once, whichever thread comes first (a function-local static).
const Choices &Chosen()
{
    static const Choices C = MakeChoices();
    return C;
}

} // namespace

std::span<const SHA1Variant> SHA1Variants()
{
    return Chosen().Variants;
}

const SHA1Variant &SHA1ChosenVariant()
{
    return Chosen().Variants[Chosen().Variant];
}

void SHA1Blocks(std::uint32_t State[5], const std::uint8_t *Data, std::size_t Blocks)
{
    static const SHA1BlocksFunction Compress = SHA1ChosenVariant().Function;
    Compress(State, Data, Blocks);
}

SHA1NotingFunction SHA1ChosenNoting()
{
#ifdef KVSHA1_HAVE_SHANI
    if (SHA1ChosenVariant().Function == &SHA1Blocks_ShaNi)
        return &SHA1BlocksNoting_ShaNi;
#endif
    return nullptr;
}

std::span<const SHA256Variant> SHA256Variants()
{
    return Chosen().Sha256Variants;
}

const SHA256Variant &SHA256ChosenVariant()
{
    return Chosen().Sha256Variants[Chosen().Sha256Variant];
}

void SHA256Blocks(std::uint32_t State[8], const std::uint8_t *Data, std::size_t Blocks)
{
    static const SHA256BlocksFunction Compress = SHA256ChosenVariant().Function;
    Compress(State, Data, Blocks);
}

std::span<const CollisionWidth> CollisionWidths()
{
    return Chosen().Widths;
}

const CollisionWidth &CollisionChosenWidth()
{
    return Chosen().Widths[Chosen().Width];
}

} // namespace kvsha1::internal
