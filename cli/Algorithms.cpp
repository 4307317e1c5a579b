#include "cli/Algorithms.h"

namespace {

constexpr CliAlgorithm kAlgorithms[] = {
    {"sha1", "SHA1", DigestAlgorithm::SHA1},
    {"sha256", "SHA256", DigestAlgorithm::SHA256},
};

} // namespace

std::span<const CliAlgorithm> CliAlgorithms()
{
    return kAlgorithms;
}

const CliAlgorithm *FindCliAlgorithm(std::string_view Name)
{
    for (const CliAlgorithm &Row : kAlgorithms)
        if (Name == Row.Name)
            return &Row;
    return nullptr;
}

const CliAlgorithm &CliAlgorithmOf(DigestAlgorithm Algorithm)
{
    for (const CliAlgorithm &Row : kAlgorithms)
        if (Row.Algorithm == Algorithm)
            return Row;
    return kAlgorithms[0];
}
