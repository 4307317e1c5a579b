// The two public SHA-1 collisions, cut to the blocks that matter, as the detector's tests and the
// file digest's tests read them.

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace collision_fixtures {

// The folder comes from the build as an absolute path: __FILE__ is only as absolute as the
// compiler was told, and a compiler cache that rewrites paths to share its entries between source
// trees makes it relative to the build folder, which the tests do not run in.
inline std::vector<std::uint8_t> Fixture(const char *Name)
{
    const auto Path = std::filesystem::path(KVSHA1_COLLISION_FIXTURES) / Name;
    std::ifstream In(Path, std::ios::binary);
    std::vector<std::uint8_t> Data{std::istreambuf_iterator<char>(In), {}};
    if (Data.empty())
        ADD_FAILURE() << "cannot read " << Path;
    return Data;
}

struct FixtureCase {
    const char *File;
    std::size_t FirstAttackBlock; // the first block that differs from the twin file
    std::size_t Blocks;           // the closing block of the collision is the last one
};

// shattered: a 192-byte common prefix, then two near-collision blocks. SHA-mbles: one block of
// prefix-dependent data, then nine near-collision blocks; the files differ from the start.
inline constexpr FixtureCase kFixtures[] = {
    {"shattered-1-head320.bin", 3, 5},
    {"shattered-2-head320.bin", 3, 5},
    {"sha-mbles-1.bin", 1, 10},
    {"sha-mbles-2.bin", 1, 10},
};

} // namespace collision_fixtures
