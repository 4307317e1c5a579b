#include "cli/Algorithms.h"

#include <array>

namespace {

// The rows, made once from the table of algorithms in its order: SHA-1, the default, first.
const std::array<CliAlgorithm, kAlgorithmCount> &Rows()
{
    static const std::array<CliAlgorithm, kAlgorithmCount> All = [] {
        std::array<CliAlgorithm, kAlgorithmCount> Made{};
        for (const AlgorithmInfo &Row : AlgorithmInfos())
            Made[std::size_t(Row.Algorithm)] = {Row.CksumName, Row.Tag, Row.Algorithm};
        return Made;
    }();
    return All;
}

} // namespace

std::span<const CliAlgorithm> CliAlgorithms()
{
    return Rows();
}

const CliAlgorithm *FindCliAlgorithm(std::string_view Name)
{
    const std::optional<DigestAlgorithm> Algorithm = AlgorithmByCksumName(Name);
    return Algorithm ? &Rows()[std::size_t(*Algorithm)] : nullptr;
}

const CliAlgorithm &CliAlgorithmOf(DigestAlgorithm Algorithm)
{
    return Rows()[std::size_t(Algorithm)];
}
