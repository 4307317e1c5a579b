// The engine against the FIPS 180-1 vectors and against OpenSSL as an independent reference, over
// every short length, many ways of cutting the same message into pieces, and counts past 2^32 bits.

#include "digest/SHAKitbox.h"
#include "digest/tests/StandardVectors.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <random>
#include <vector>

namespace {

// OpenSSL's one-shot function, picked from the global namespace by the leading ::, writes its 20
// bytes straight into D.
TSHA1Digest Reference(const std::uint8_t *Data, std::size_t Length)
{
    TSHA1Digest D;
    ::SHA1(Data, Length, D.data());
    return D;
}

// The tests compare digests as text so that a failure prints readable hex; letters come out in
// upper case, and expected literals must match that.
std::string Hex(const TSHA1Digest &D)
{
    return SHA1DigestToText(D);
}

// Block must be zero at and after BlockIndex between calls, and BlockIndex below 64.
void ExpectInvariant(const TSHA1Context &C)
{
    // Checked first because with an index of 64 or more the loop below would run zero times and
    // pass.
    ASSERT_LT(C.BlockIndex, 64u);
    for (std::uint32_t I = C.BlockIndex; I < 64; ++I)
        ASSERT_EQ(C.Block[I], 0) << "Block[" << I << "] with BlockIndex " << C.BlockIndex;
}

// Pieces digests Data through SHA1Update, taking piece sizes from Cuts in turn and starting over
// at its end; the last piece is cut to what is left. For 200 bytes and {3, 61, 64, 1, 127} the
// pieces are 3, 61, 64, 1 and 71. A zero in Cuts makes an empty update, but at least one entry
// must be nonzero or the loop never ends. With Length 0 only SHA1Init and SHA1Final run.
TSHA1Digest Pieces(const std::uint8_t *Data, std::size_t Length,
                   const std::vector<std::size_t> &Cuts)
{
    TSHA1Context C;
    SHA1Init(C);
    std::size_t Pos = 0, I = 0;
    while (Pos < Length) {
        const std::size_t N = std::min(Cuts[I++ % Cuts.size()], Length - Pos);
        SHA1Update(C, Data + Pos, std::uint32_t(N));
        ExpectInvariant(C);
        Pos += N;
    }
    TSHA1Digest D;
    SHA1Final(C, D);
    return D;
}

// The same seed gives the same bytes on every run, so a failing length can be reproduced.
std::vector<std::uint8_t> PatternBytes(std::size_t Length, std::uint32_t Seed)
{
    std::vector<std::uint8_t> V(Length);
    std::mt19937 Rng(Seed);
    for (auto &B : V)
        B = std::uint8_t(Rng());
    return V;
}

} // namespace

TEST(SHA1Engine, StandardVectors)
{
    for (const auto &Case : standard_vectors::kStandardVectors) {
        TSHA1Digest D;
        SHA1String(Case.Message, D);
        EXPECT_EQ(Hex(D), Case.Digest) << "length " << Case.Message.size();
        const auto *Bytes = reinterpret_cast<const std::uint8_t *>(Case.Message.data());
        // 1 and 63 fill a block in two steps, 64 passes a whole one, and 1000 leaves a partial
        // block behind.
        EXPECT_EQ(Hex(Pieces(Bytes, Case.Message.size(), {1, 63, 64, 1000})), Case.Digest);
    }

    // The empty message again, this time with no update call at all between init and final.
    TSHA1Context C;
    SHA1Init(C);
    TSHA1Digest D;
    SHA1Final(C, D);
    EXPECT_EQ(Hex(D), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

// Lengths around the padding boundaries (55, 56, 63, 64, 65 …) are all inside this loop; the
// pieces end on, before and after block boundaries, and the data starts at odd addresses.
TEST(SHA1Engine, EveryLengthEveryCut)
{
    // The 3 extra bytes leave room for the largest Offset below.
    const auto Data = PatternBytes(4096 + 200 + 3, 1);
    const std::vector<std::vector<std::size_t>> Cuttings = {
        {1}, {55}, {63}, {64}, {65}, {4096}, {3, 61, 64, 1, 127}};
    std::mt19937 Rng(42);
    for (std::size_t Length = 0; Length <= 4096 + 200; ++Length) {
        const std::size_t Offset = Length % 4;
        const std::uint8_t *Message = Data.data() + Offset;
        const TSHA1Digest Expected = Reference(Message, Length);

        TSHA1Digest OneShot;
        SHA1Buffer(Message, std::uint32_t(Length), OneShot);
        ASSERT_EQ(Hex(OneShot), Hex(Expected)) << "length " << Length;

        for (const auto &Cuts : Cuttings)
            ASSERT_EQ(Hex(Pieces(Message, Length, Cuts)), Hex(Expected)) << "length " << Length;

        // Rng carries on from length to length, so the cuts vary; sizes of 0 mix empty updates in
        // among the others.
        std::vector<std::size_t> Random(8);
        for (auto &N : Random)
            N = std::uniform_int_distribution<std::size_t>(0, 300)(Rng);
        ASSERT_EQ(Hex(Pieces(Message, Length, Random)), Hex(Expected)) << "length " << Length;
    }
}

TEST(SHA1Engine, UpdateWithLengthZeroChangesNothing)
{
    const auto Data = PatternBytes(100, 2);
    // 0 and 64 leave the block buffer empty, the others leave it partly filled: 100 bytes leave
    // 36.
    for (std::size_t Fed : {0, 1, 55, 63, 64, 100}) {
        TSHA1Context C;
        SHA1Init(C);
        SHA1Update(C, Data.data(), std::uint32_t(Fed));
        TSHA1Context Before;
        // A bytewise copy takes any padding along too, which the memcmp below needs.
        std::memcpy(&Before, &C, sizeof C);
        SHA1Update(C, Data.data(), 0);
        SHA1Update(C, nullptr, 0);
        EXPECT_EQ(std::memcmp(&Before, &C, sizeof C), 0) << "after " << Fed << " bytes";
    }
}

TEST(SHA1Engine, FieldsAfterInitAndUpdate)
{
    TSHA1Context C;
    // Stale nonzero bytes show up any field that SHA1Init leaves unset.
    std::memset(&C, 0xAB, sizeof C);
    SHA1Init(C);
    EXPECT_EQ(C.BitCountHigh, 0u);
    EXPECT_EQ(C.BitCountLow, 0u);
    EXPECT_EQ(C.BlockIndex, 0u);
    EXPECT_EQ(C.H0, 0x67452301u);
    EXPECT_EQ(C.H4, 0xC3D2E1F0u);
    ExpectInvariant(C);

    const auto Data = PatternBytes(130, 3);
    SHA1Update(C, Data.data(), 130);
    // 130 bytes are two whole blocks and 2 bytes over, which wait at the front of Block.
    EXPECT_EQ(C.BitCountLow, 130u * 8);
    EXPECT_EQ(C.BlockIndex, 2u);
    EXPECT_EQ(C.Block[0], Data[128]);
    EXPECT_EQ(C.Block[1], Data[129]);
    ExpectInvariant(C);
}

// More than 2^32 message bits: 513 pieces of 1 MiB carry out of BitCountLow.
TEST(SHA1Engine, BitCountCarriesIntoHighWord)
{
    const auto Piece = PatternBytes(1 << 20, 4);
    TSHA1Context C;
    SHA1Init(C);
    EVP_MD_CTX *Ref = EVP_MD_CTX_new();
    ASSERT_EQ(EVP_DigestInit_ex(Ref, EVP_sha1(), nullptr), 1);
    for (int I = 0; I < 513; ++I) {
        SHA1Update(C, Piece.data(), std::uint32_t(Piece.size()));
        EVP_DigestUpdate(Ref, Piece.data(), Piece.size());
    }
    // Each piece adds 2^23 bits: 512 of them make exactly 2^32, wrapping the low word to 0, and
    // the last leaves 2^23 there.
    EXPECT_EQ(C.BitCountHigh, 1u);
    EXPECT_EQ(C.BitCountLow, std::uint32_t(1) << 23);
    TSHA1Digest D, Expected;
    SHA1Final(C, D);
    EVP_DigestFinal_ex(Ref, Expected.data(), nullptr);
    EVP_MD_CTX_free(Ref);
    EXPECT_EQ(Hex(D), Hex(Expected));
}

// One piece of 2^29 bytes or more: Length × 8 overflows 32 bits, and its upper bits go to
// BitCountHigh directly.
TEST(SHA1Engine, SinglePieceOfHalfAGibibyte)
{
    const std::size_t Length = (std::size_t(1) << 29) + 5;
    std::vector<std::uint8_t> Data(Length);
    // The shifted term changes the pattern every 4096 bytes, so neighbouring stretches of that
    // size differ.
    for (std::size_t I = 0; I < Length; ++I)
        Data[I] = std::uint8_t(I * 7 + (I >> 12));

    TSHA1Context C;
    SHA1Init(C);
    SHA1Update(C, Data.data(), std::uint32_t(Length));
    // (2^29 + 5) × 8 is 2^32 + 40.
    EXPECT_EQ(C.BitCountHigh, 1u);
    EXPECT_EQ(C.BitCountLow, 40u);
    ExpectInvariant(C);
    TSHA1Digest D;
    SHA1Final(C, D);
    EXPECT_EQ(Hex(D), Hex(Reference(Data.data(), Length)));
}
