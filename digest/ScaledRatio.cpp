#include "digest/ScaledRatio.h"

#include <cfenv>
#include <cmath>
#include <limits>

static_assert(std::numeric_limits<long double>::digits >= 64,
              "ScaledRatio needs a long double with a 64-bit significand");

std::int64_t ScaledRatio(std::int64_t A, std::int64_t B, std::int64_t C)
{
    if (B == 0)
        return 0;
    const long double Product =
        (static_cast<long double>(A) / static_cast<long double>(B)) * static_cast<long double>(C);
    // nearbyint rounds by the current mode, which ought to be to nearest with ties to even. The
    // mode is switched only when someone changed it: switching costs more than the rest of the
    // call, which the file digest makes once for every percent it reports.
    long double Rounded;
    if (const int Mode = std::fegetround(); Mode == FE_TONEAREST) {
        Rounded = std::nearbyint(Product);
    } else {
        std::fesetround(FE_TONEAREST);
        Rounded = std::nearbyint(Product);
        std::fesetround(Mode);
    }
    constexpr long double kLimit = 9223372036854775808.0L; // 2^63
    if (!(Rounded >= -kLimit && Rounded < kLimit))
        return 0;
    return static_cast<std::int64_t>(Rounded);
}
