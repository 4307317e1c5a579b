// Every algorithm of the table, each with the same cases (as the kernel's hash test template is
// instantiated once per algorithm): the engine fed in pieces of every awkward size, the stream
// digest, OpenSSL's one-shot digest and the GNU tool that computes it as the yardsticks; then what
// the table says of its names and lengths.

#include "digest/AnyDigest.h"
#include "digest/StreamDigest.h"
#include "testsupport/OpenSSLOneShot.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class AlgorithmTest : public ::testing::TestWithParam<DigestAlgorithm> {};

std::string Bytes(std::size_t Size, unsigned Seed)
{
    std::mt19937 Random(Seed);
    std::string Out(Size, '\0');
    for (char &C : Out)
        C = char(Random());
    return Out;
}

// Lengths around every block size of the table (64 and 128 bytes, SHA-3's 136 and 72) and the
// 4 KiB pieces of the file digest.
const std::size_t kSizes[] = {0,   1,   55,  56,  64,  71,   72,   111,
                              112, 128, 135, 136, 137, 4095, 4096, 100000};

TEST_P(AlgorithmTest, EngineInPiecesIsOpenSSLsOneShot)
{
    const DigestAlgorithm Algorithm = GetParam();
    for (const std::size_t Size : kSizes) {
        const std::string Data = Bytes(Size, unsigned(Size));
        const DigestValue Want = OpenSSLOneShot(Algorithm, Data);
        EXPECT_EQ(DigestBuffer(Algorithm, Data.data(), Data.size()), Want) << Size;
        for (const std::size_t Step : {std::size_t(1), std::size_t(63), std::size_t(1000)}) {
            AnyDigest Digest(Algorithm);
            for (std::size_t At = 0; At < Size; At += Step)
                Digest.update(Data.data() + At, std::min(Step, Size - At));
            EXPECT_EQ(Digest.finish(), Want) << Size << " in steps of " << Step;
        }
    }
}

TEST_P(AlgorithmTest, StreamAndGnuToolAgree)
{
    const AlgorithmInfo &Row = Info(GetParam());
    TempFolder Folder;
    const std::string Data = Bytes(300000, 7);
    Folder.write("data.bin", Data);
    const DigestValue Want = OpenSSLOneShot(Row.Algorithm, Data);

    const int Descriptor = ::open((Folder / "data.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Descriptor, 0);
    const FileDigestResult Streamed = DigestStream(Descriptor, Row.Algorithm, true);
    ::close(Descriptor);
    ASSERT_TRUE(Streamed.Outcome.Succeeded());
    EXPECT_EQ(Streamed.digest(), Want);
    EXPECT_EQ(Streamed.Size, Data.size());

    if (!Row.Tool)
        return;
    const CommandOutput Tool = Folder.run({Row.Tool, "data.bin"});
    ASSERT_EQ(Tool.Status, 0) << Tool.Output;
    EXPECT_EQ(Tool.Output, Want.hex() + "  data.bin\n");
    // GNU's cksum knows it by the same name, and writes the same tag.
    const CommandOutput Cksum = Folder.run({"cksum", "-a", Row.CksumName, "data.bin"});
    ASSERT_EQ(Cksum.Status, 0) << Cksum.Output;
    EXPECT_EQ(Cksum.Output, std::string(Row.Tag) + " (data.bin) = " + Want.hex() + "\n");
}

TEST_P(AlgorithmTest, NamesLeadBackToTheRow)
{
    const AlgorithmInfo &Row = Info(GetParam());
    EXPECT_EQ(AlgorithmByTag(Row.Tag), Row.Algorithm);
    for (const char *Tag : Row.Tags) {
        if (!Tag)
            continue;
        EXPECT_EQ(AlgorithmByTag(Tag), Row.Algorithm) << Tag;
    }
    EXPECT_EQ(AlgorithmByCksumName(Row.CksumName), Row.Algorithm);
    EXPECT_TRUE(DigestSet::OfLength(Row.Length).contains(Row.Algorithm));
    EXPECT_EQ(DigestLength(Row.Algorithm),
              std::size_t(EVP_MD_get_size(EVP_get_digestbyname(OpenSSLName(Row.Algorithm)))));
}

INSTANTIATE_TEST_SUITE_P(EveryAlgorithm, AlgorithmTest,
                         ::testing::Values(DigestAlgorithm::SHA1, DigestAlgorithm::SHA256,
                                           DigestAlgorithm::MD5, DigestAlgorithm::SHA224,
                                           DigestAlgorithm::SHA384, DigestAlgorithm::SHA512,
                                           DigestAlgorithm::SHA512_256, DigestAlgorithm::SHA3_256,
                                           DigestAlgorithm::SHA3_512, DigestAlgorithm::BLAKE2b512,
                                           DigestAlgorithm::BLAKE2s256),
                         [](const auto &Param) {
                             std::string Name = Info(Param.param).CksumName;
                             for (char &C : Name)
                                 if (C == '-')
                                     C = '_';
                             return Name;
                         });

// The table's shared lengths name their candidates in its order, the strongest of a set wins, and
// a digest value is its algorithm and bytes.
TEST(AlgorithmTable, CandidatesStrengthAndValues)
{
    using enum DigestAlgorithm;
    EXPECT_EQ(NamesOf(DigestSet::OfLength(32)), "SHA-256, SHA-512/256, SHA3-256 or BLAKE2s-256");
    EXPECT_EQ(NamesOf(DigestSet::OfLength(64), "and"), "SHA-512, SHA3-512 and BLAKE2b-512");
    EXPECT_EQ(DigestSet::OfLength(20), DigestSet{SHA1});
    EXPECT_TRUE(DigestSet::OfLength(33).empty());
    EXPECT_EQ((DigestSet{MD5, SHA1, SHA256}).strongest(), SHA256);
    EXPECT_EQ((DigestSet{SHA512, BLAKE2b512, SHA256}).strongest(), SHA512);
    EXPECT_EQ(AlgorithmByTag("sha512-256"), SHA512_256);
    EXPECT_EQ(AlgorithmByTag("BLAKE3"), std::nullopt);

    const DigestValue A = OpenSSLOneShot(SHA256, std::string("abc"));
    EXPECT_EQ(A.hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const DigestValue B(SHA3_256, A.bytes());
    EXPECT_NE(A, B);
    EXPECT_TRUE(B.sameBytes(A.bytes()));
    EXPECT_FALSE(A.sameBytes(A.bytes().first(31)));
}

} // namespace
