// The list format: every line form as GNU's and the BSD tools write it, the lines that are not
// checksums, signed lists, what is no list at all, and lines written for awkward names, which the
// real sha1sum -c and sha256sum -c must accept and the parser must read back.

#include "lists/ListFormat.h"

#include "testsupport/TempFolder.h"

#include <atomic>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

const std::string kSha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
const std::string kSha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string Upper(std::string Text)
{
    for (char &C : Text)
        if (C >= 'a' && C <= 'f')
            C = char(C - 'a' + 'A');
    return Text;
}

std::string Hex(const std::uint8_t *Bytes, std::size_t Length)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string Text;
    for (std::size_t I = 0; I < Length; ++I) {
        Text += kDigits[Bytes[I] >> 4];
        Text += kDigits[Bytes[I] & 15];
    }
    return Text;
}

ParsedChecksumList Parse(const std::string &Bytes, ListProblem Expected = ListProblem::None)
{
    ParsedChecksumList List;
    EXPECT_EQ(ParseChecksumList(Bytes, List), Expected) << Bytes;
    return List;
}

// Row is what a test expects of a row: its kind, its name, and the digest in hex (Digest) or the
// algorithm's name (OtherAlgorithm).
struct Row {
    ListLineKind Kind;
    std::string Name;
    std::string DigestOrAlgorithm;
};

void ExpectRow(const ListLine &Got, const Row &Want, const std::string &Context)
{
    EXPECT_EQ(Got.Kind, Want.Kind) << Context;
    EXPECT_EQ(Got.Name, Want.Name) << Context;
    if (Got.Kind == ListLineKind::Digest && Want.Kind == ListLineKind::Digest) {
        const std::size_t Length = DigestLength(Got.Algorithm);
        EXPECT_EQ(Hex(Got.Expected.data(), Length), Want.DigestOrAlgorithm) << Context;
        for (std::size_t I = Length; I < Got.Expected.size(); ++I)
            EXPECT_EQ(Got.Expected[I], 0) << Context;
    }
    if (Want.Kind == ListLineKind::OtherAlgorithm) {
        EXPECT_EQ(Got.AlgorithmName, Want.DigestOrAlgorithm) << Context;
    }
}

constexpr ListLineKind kDigest = ListLineKind::Digest;
constexpr ListLineKind kOther = ListLineKind::OtherAlgorithm;
constexpr ListLineKind kMalformed = ListLineKind::Malformed;

// One line alone, as the first line of a list: what GNU sha1sum -c / sha256sum -c make of it
// (checked by hand against coreutils 9.1), and what the lengths and tags tell beyond that.
TEST(ListFormat, EachLineForm)
{
    const std::string D512(128, 'a'), D384(96, 'b'), D224(56, 'c'), D128(32, 'd');
    const std::string Odd = kSha1.substr(1), Other(48, 'e');
    const struct {
        std::string Line;
        Row Want;
    } Cases[] = {
        // GNU, text and binary mode, one blank or a tab, and the blanks around it.
        {kSha1 + "  a b", {kDigest, "a b", kSha1}},
        {kSha1 + " *a", {kDigest, "a", kSha1}},
        {kSha1 + " a", {kDigest, "a", kSha1}},
        {kSha1 + "\ta", {kDigest, "a", kSha1}},
        {kSha1 + "\t a", {kDigest, "a", kSha1}},
        {kSha1 + "   a", {kDigest, " a", kSha1}},
        {kSha1 + "  a ", {kDigest, "a ", kSha1}},
        {kSha1 + "  *a", {kDigest, "*a", kSha1}},
        {" \t" + kSha1 + "  a", {kDigest, "a", kSha1}},
        {Upper(kSha1) + "  a", {kDigest, "a", kSha1}},
        {kSha256 + "  a", {kDigest, "a", kSha256}},
        // A name of one character is never the mode.
        {kSha1 + "  ", {kDigest, " ", kSha1}},
        {kSha1 + " *", {kDigest, "*", kSha1}},
        // Line ends: one CR belongs to the line end, a second one to the name.
        {kSha1 + "  a\r", {kDigest, "a", kSha1}},
        {kSha1 + "  a\r\r", {kDigest, "a\r", kSha1}},
        // Escaped names, also after blanks and in the BSD form.
        {"\\" + kSha1 + "  a\\\\b\\nc\\rd", {kDigest, "a\\b\nc\rd", kSha1}},
        {"  \\" + kSha1 + "  a\\\\b", {kDigest, "a\\b", kSha1}},
        {"\\SHA1 (a\\nb) = " + kSha1, {kDigest, "a\nb", kSha1}},
        {kSha1 + "  a\\nb", {kDigest, "a\\nb", kSha1}},
        {"\\" + kSha1 + "  a\\x", {kMalformed, "\\" + kSha1 + "  a\\x", ""}},
        {"\\" + kSha1 + "  a\\", {kMalformed, "\\" + kSha1 + "  a\\", ""}},
        // BSD, GNU --tag and OpenSSL; the last ')' ends the name.
        {"SHA1 (a b) = " + kSha1, {kDigest, "a b", kSha1}},
        {"SHA256 (a) = " + Upper(kSha256), {kDigest, "a", kSha256}},
        {"SHA2-256 (a) = " + kSha256, {kDigest, "a", kSha256}},
        {"SHA1(a)= " + kSha1, {kDigest, "a", kSha1}},
        {"SHA1 (a)  =  " + kSha1, {kDigest, "a", kSha1}},
        {"  SHA1 (a) = " + kSha1, {kDigest, "a", kSha1}},
        {"SHA1 (c)d) = " + kSha1, {kDigest, "c)d", kSha1}},
        // Tags as other writers spell them: lower case, a hyphen, rhash's two blanks.
        {"sha1 (a) = " + kSha1, {kDigest, "a", kSha1}},
        {"SHA-1 (a) = " + kSha1, {kDigest, "a", kSha1}},
        {"sha-256 (a) = " + kSha256, {kDigest, "a", kSha256}},
        {"SHA1  (a) = " + kSha1, {kDigest, "a", kSha1}},
        {"SHA1 ((x)) = " + kSha1, {kDigest, "(x)", kSha1}},
        // A tag that disagrees with the length, or malformed BSD lines.
        {"SHA1 (a) = " + kSha256, {kMalformed, "SHA1 (a) = " + kSha256, ""}},
        {"SHA256 (a) = " + kSha1, {kMalformed, "SHA256 (a) = " + kSha1, ""}},
        {"SHA512 (a) = " + kSha1, {kMalformed, "SHA512 (a) = " + kSha1, ""}},
        {"SHA1 (a) = " + kSha1 + " ", {kMalformed, "SHA1 (a) = " + kSha1 + " ", ""}},
        {"SHA1 () = " + kSha1, {kMalformed, "SHA1 () = " + kSha1, ""}},
        // The other algorithms of the table, by length or by tag; a length or a tag outside it.
        {D512 + "  a", {kDigest, "a", D512}},
        {D384 + "  a", {kDigest, "a", D384}},
        {D224 + "  a", {kDigest, "a", D224}},
        {D128 + "  a", {kDigest, "a", D128}},
        {Other + "  a", {kOther, "a", ""}},
        {"SHA512 (a) = " + D512, {kDigest, "a", D512}},
        {"MD5 (a) = " + D128, {kDigest, "a", D128}},
        {"BLAKE2b (a) = " + D512, {kDigest, "a", D512}},
        {"SHA3-256 (a) = " + kSha256, {kDigest, "a", kSha256}},
        {"BLAKE3 (a) = " + kSha256, {kOther, "a", "BLAKE3"}},
        {"BLAKE2b (a) = " + kSha256, {kMalformed, "BLAKE2b (a) = " + kSha256, ""}},
        // No checksum lines.
        {Odd + "  a", {kMalformed, Odd + "  a", ""}},
        {"abcd  a", {kMalformed, "abcd  a", ""}},
        {kSha1 + "* a", {kMalformed, kSha1 + "* a", ""}},
        {kSha1 + " ", {kMalformed, kSha1 + " ", ""}},
        {kSha1, {kMalformed, kSha1, ""}},
        {"hello world", {kMalformed, "hello world", ""}},
        {"SHA1 (a) = xyz", {kMalformed, "SHA1 (a) = xyz", ""}},
        // A GNU line whose name starts with '(' is no BSD line of a tag made of hex digits.
        {kSha1 + " (x) = " + kSha1, {kDigest, "(x) = " + kSha1, kSha1}},
    };
    for (const auto &Case : Cases) {
        const ParsedChecksumList List =
            Parse(Case.Line + "\n",
                  Case.Want.Kind == kMalformed ? ListProblem::NoChecksumLines : ListProblem::None);
        ASSERT_EQ(List.Lines.size(), 1u) << Case.Line;
        ExpectRow(List.Lines[0], Case.Want, Case.Line);
        EXPECT_EQ(List.Lines[0].LineNumber, 1u);
    }
}

// What tells a digest line's algorithm: a tag, the list's name for the lines of its length (not
// for others), else every algorithm of the length, none certain; a list named for an algorithm
// outside the table leaves its untagged lines unchecked.
TEST(ListFormat, AlgorithmByTagListNameOrLength)
{
    const std::string D512(128, 'a');
    const struct {
        std::string ListName;
        std::string Line;
        std::string Candidates; // NamesOf, or the OtherAlgorithm's name after "other: "
        bool Certain;
    } Cases[] = {
        {"list.txt", kSha256 + "  a", "SHA-256, SHA-512/256, SHA3-256 or BLAKE2s-256", false},
        {"list.txt", D512 + "  a", "SHA-512, SHA3-512 or BLAKE2b-512", false},
        {"list.txt", kSha1 + "  a", "SHA-1", false},
        {"/x/B2SUMS", D512 + "  a", "BLAKE2b-512", true},
        {"b2sums.txt", D512 + "  a", "BLAKE2b-512", true},
        {"SHA512SUMS", D512 + "  a", "SHA-512", true},
        {"SHA512SUMS", kSha256 + "  a", "SHA-256, SHA-512/256, SHA3-256 or BLAKE2s-256", false},
        {"SHASUMS256.txt", kSha256 + "  a", "SHA-256", true},
        {"sha256sum.txt", kSha256 + "  a", "SHA-256", true},
        {"x.iso.SHA256", kSha256 + "  a", "SHA-256", true},
        {"CHECKSUM.SHA512-FreeBSD-14.0-RELEASE-amd64", "SHA512 (a) = " + D512, "SHA-512", true},
        {"B2SUMS", "SHA3-512 (a) = " + D512, "SHA3-512", true},
        {"B3SUMS", kSha256 + "  a", "other: BLAKE3", false},
        {"x.b3", kSha256 + "  a", "other: BLAKE3", false},
        {"B3SUMS", "SHA256 (a) = " + kSha256, "SHA-256", true},
    };
    for (const auto &Case : Cases) {
        ParsedChecksumList List;
        ASSERT_EQ(ParseChecksumList(Case.Line + "\n", List, Case.ListName), ListProblem::None);
        ASSERT_EQ(List.Lines.size(), 1u);
        const ListLine &Row = List.Lines[0];
        const std::string Got =
            Row.Kind == kOther ? "other: " + Row.AlgorithmName : NamesOf(Row.Candidates);
        EXPECT_EQ(Got, Case.Candidates) << Case.ListName << ": " << Case.Line;
        EXPECT_EQ(Row.Certain, Case.Certain) << Case.ListName << ": " << Case.Line;
        if (Row.Kind == kDigest) {
            EXPECT_EQ(Row.Algorithm, Row.Candidates.first());
        }
    }
}

// What downloads publish, as they publish it: Apache's `gpg --print-md SHA512` (upper-case groups
// over wrapped lines, and a long name on a line of its own), Fedora's signed CHECKSUM with its
// comments, and goreleaser's checksums.txt.
TEST(ListFormat, PublishedLists)
{
    const std::string Gpg =
        "apache-thing-1.0.tar.gz: 8883BEB6 AB907858 89D3E4C1 F8A98B4B 803BA451 E6046A81\n"
        "                         82D59103 61FB4E81 0A36F4F8 0B3E670C B31DB5FC 8D2C9E3B\n"
        "                         3325443C 683B88DC 6A6D0E3F 3C1A14BF\n"
        "a-much-longer-name-for-the-download-file-of-apache-1.0.tar.gz: \n"
        "8883BEB6 AB907858 89D3E4C1 F8A98B4B 803BA451 E6046A81 82D59103 61FB4E81 0A36F4F8\n"
        " 0B3E670C B31DB5FC 8D2C9E3B 3325443C 683B88DC 6A6D0E3F 3C1A14BF\n";
    const std::string Want = "8883beb6ab90785889d3e4c1f8a98b4b803ba451e6046a8182d5910361fb4e81"
                             "0a36f4f80b3e670cb31db5fc8d2c9e3b3325443c683b88dc6a6d0e3f3c1a14bf";
    ParsedChecksumList List;
    ASSERT_EQ(ParseChecksumList(Gpg, List, "apache-thing-1.0.tar.gz.sha512"), ListProblem::None);
    ASSERT_EQ(List.Lines.size(), 2u);
    ExpectRow(List.Lines[0], {kDigest, "apache-thing-1.0.tar.gz", Want}, "gpg");
    ExpectRow(List.Lines[1],
              {kDigest, "a-much-longer-name-for-the-download-file-of-apache-1.0.tar.gz", Want},
              "gpg, long name");
    EXPECT_EQ(List.Lines[1].LineNumber, 4u);
    EXPECT_EQ(List.Lines[0].Algorithm, DigestAlgorithm::SHA512);
    EXPECT_TRUE(List.Lines[0].Certain);

    const std::string Fedora = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n"
                               "# Fedora-Workstation-Live-x86_64-40-1.14.iso: 2295853056 bytes\n"
                               "SHA256 (Fedora-Workstation-Live-x86_64-40-1.14.iso) = " +
                               kSha256 +
                               "\n-----BEGIN PGP SIGNATURE-----\n\nabc=\n"
                               "-----END PGP SIGNATURE-----\n";
    ASSERT_EQ(ParseChecksumList(Fedora, List, "Fedora-Workstation-40-1.14-x86_64-CHECKSUM"),
              ListProblem::None);
    ASSERT_EQ(List.Lines.size(), 1u);
    EXPECT_TRUE(List.Signed);
    ExpectRow(List.Lines[0], {kDigest, "Fedora-Workstation-Live-x86_64-40-1.14.iso", kSha256},
              "Fedora");
    EXPECT_TRUE(List.Lines[0].Certain);

    ASSERT_EQ(ParseChecksumList(kSha256 + "  tool_1.0_linux_amd64.tar.gz\n", List, "checksums.txt"),
              ListProblem::None);
    EXPECT_FALSE(List.Lines[0].Certain);
    EXPECT_TRUE(List.Lines[0].Candidates.contains(DigestAlgorithm::SHA256));
}

// A whole list: comments and blank lines give no rows, other lines keep their numbers in the
// file, SHA-1 and SHA-256 lines mix, and the algorithm of each row is its own.
TEST(ListFormat, WholeList)
{
    const std::string Bytes = "\xEF\xBB\xBF# made by hand\r\n"
                              "\r\n" +
                              kSha1 + "  one\r\n   \n" + kSha256 + " *two\n  # indented comment\n" +
                              std::string(120, '0') + "  three\nnot a line\n" + kSha1 + "  last";
    const ParsedChecksumList List = Parse(Bytes);
    EXPECT_FALSE(List.Signed);
    ASSERT_EQ(List.Lines.size(), 5u);
    const std::uint32_t Numbers[] = {3, 5, 7, 8, 9};
    const Row Want[] = {{kDigest, "one", kSha1},
                        {kDigest, "two", kSha256},
                        {kOther, "three", ""},
                        {kMalformed, "not a line", ""},
                        {kDigest, "last", kSha1}};
    for (std::size_t I = 0; I < 5; ++I) {
        EXPECT_EQ(List.Lines[I].LineNumber, Numbers[I]);
        ExpectRow(List.Lines[I], Want[I], "row " + std::to_string(I));
    }
    EXPECT_EQ(List.Lines[0].Algorithm, DigestAlgorithm::SHA1);
    EXPECT_EQ(List.Lines[1].Algorithm, DigestAlgorithm::SHA256);
    EXPECT_EQ(List.Lines[4].Algorithm, DigestAlgorithm::SHA1);

    // Parsing again replaces what the list held.
    ParsedChecksumList Again = List;
    EXPECT_EQ(ParseChecksumList(kSha1 + "  x\n", Again), ListProblem::None);
    EXPECT_EQ(Again.Lines.size(), 1u);
}

// GNU's first line decides whether the mode character is given; the others are held to it.
TEST(ListFormat, FirstLineDecidesTheMode)
{
    const struct {
        std::string List;
        Row Second;
    } Cases[] = {
        {kSha1 + "  a\n" + kSha1 + " b\n", {kMalformed, kSha1 + " b", ""}},
        {kSha1 + " *a\n" + kSha1 + " b\n", {kMalformed, kSha1 + " b", ""}},
        {kSha1 + " a\n" + kSha1 + "  b\n", {kDigest, " b", kSha1}},
        {kSha1 + " a\n" + kSha1 + " *b\n", {kDigest, "*b", kSha1}},
        // Lines of the BSD form decide nothing, nor do lines that are no digest lines (a hex word
        // and a blank) or digest lines of another length.
        {"SHA1 (a) = " + kSha1 + "\n" + kSha1 + " b\n", {kDigest, "b", kSha1}},
        {"add a line\n" + kSha1 + "  b\n", {kDigest, "b", kSha1}},
        {"deadbeef0 x\n" + kSha1 + "  b\n", {kDigest, "b", kSha1}},
        {"900150983cd24fb0d6963f7d28e17f72 a\n" + kSha1 + "  b\n", {kDigest, "b", kSha1}},
        {kSha256 + "  a\n" + kSha1 + " b\n", {kDigest, "b", kSha1}},
    };
    for (const auto &Case : Cases) {
        const ParsedChecksumList List = Parse(Case.List);
        ASSERT_EQ(List.Lines.size(), 2u) << Case.List;
        ExpectRow(List.Lines[1], Case.Second, Case.List);
    }
}

// A list signed inline: the armour's header lines and the signature give no rows, dash-escapes
// are undone, and lines before and after the armour are rows as ever.
TEST(ListFormat, SignedList)
{
    const std::string Bytes = "-----BEGIN PGP SIGNED MESSAGE-----\r\n"
                              "Hash: SHA256\r\n"
                              "\r\n" +
                              kSha256 + "  debian.iso\r\n- " + kSha1 +
                              "  -dashed\r\n"
                              "- -----BEGIN PGP SIGNATURE-----\r\n"
                              "-----BEGIN PGP SIGNATURE-----  \r\n"
                              "\r\n"
                              "iQIzBAEBCAAdFiEE" +
                              kSha1 +
                              "  fake\r\n"
                              "=abcd\r\n"
                              "-----END PGP SIGNATURE-----\r\n" +
                              kSha1 + "  after\r\n";
    const ParsedChecksumList List = Parse(Bytes);
    EXPECT_TRUE(List.Signed);
    ASSERT_EQ(List.Lines.size(), 4u);
    ExpectRow(List.Lines[0], {kDigest, "debian.iso", kSha256}, "first");
    ExpectRow(List.Lines[1], {kDigest, "-dashed", kSha1}, "dashed");
    ExpectRow(List.Lines[2], {kMalformed, "-----BEGIN PGP SIGNATURE-----", ""}, "escaped armour");
    ExpectRow(List.Lines[3], {kDigest, "after", kSha1}, "after");
    EXPECT_EQ(List.Lines[0].LineNumber, 4u);
    EXPECT_EQ(List.Lines[3].LineNumber, 12u);

    // A signer that left out the header's blank line: the first line that is no "Key: value"
    // header begins the signed text.
    const ParsedChecksumList NoBlank =
        Parse("-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA1\n" + kSha1 + "  a\n");
    EXPECT_TRUE(NoBlank.Signed);
    ASSERT_EQ(NoBlank.Lines.size(), 1u);
    ExpectRow(NoBlank.Lines[0], {kDigest, "a", kSha1}, "no blank line");

    // Armour lines out of place are lines like any other.
    const ParsedChecksumList Unsigned = Parse("-----BEGIN PGP SIGNATURE-----\n" + kSha1 + "  a\n");
    EXPECT_FALSE(Unsigned.Signed);
    ASSERT_EQ(Unsigned.Lines.size(), 2u);
    EXPECT_EQ(Unsigned.Lines[0].Kind, kMalformed);
}

// What is no list: a binary file, text without a single digest, nothing at all. Control bytes in
// a name are a list's own.
TEST(ListFormat, NoList)
{
    const struct {
        std::string Bytes;
        ListProblem Problem;
        std::size_t Rows;
    } Cases[] = {
        {kSha1 + "  a\n\0"s, ListProblem::NotText, 0},
        {"\x7f"
         "ELF\x02\x01\x01 garbage\x03\x04\n",
         ListProblem::NotText, 0},
        {"\xff\xfe\x01\x02", ListProblem::NotText, 0},
        {"", ListProblem::NoChecksumLines, 0},
        {"# only a comment\n\n", ListProblem::NoChecksumLines, 0},
        // HashCheck and SFV files open with ';' comments.
        {"; Generated by HashCheck\n;\n" + kSha1 + " *Photos\\a.jpg\n", ListProblem::None, 1},
        {"Dear user,\nthese are no checksums.\n", ListProblem::NoChecksumLines, 2},
        {kSha1 + "  bell\x07name\n", ListProblem::None, 1},
        {std::string(32, 'f') + "  only md5\n", ListProblem::None, 1},
    };
    for (const auto &Case : Cases) {
        ParsedChecksumList List;
        List.Signed = true;
        List.Lines.resize(3);
        EXPECT_EQ(ParseChecksumList(Case.Bytes, List), Case.Problem) << Case.Bytes;
        EXPECT_EQ(List.Lines.size(), Case.Rows) << Case.Bytes;
        EXPECT_FALSE(List.Signed);
    }
}

// A watched parse says how far it has come and, stopped, gives no lines; unstopped it reads as an
// unwatched one does.
TEST(ListFormat, WatchedParse)
{
    std::string Bytes;
    for (int Line = 0; Line < 20000; ++Line)
        Bytes += kSha1 + "  file" + std::to_string(Line) + '\n';
    std::atomic<std::uint64_t> Parsed{0};
    std::atomic<bool> Stop{false};
    ParsedChecksumList List;
    ASSERT_EQ(ParseChecksumList(Bytes, List, "SHA1SUMS", {&Parsed, &Stop}), ListProblem::None);
    EXPECT_EQ(List.Lines.size(), 20000u);
    EXPECT_GT(Parsed.load(), Bytes.size() - 70 * 1024);
    EXPECT_LE(Parsed.load(), Bytes.size());

    Stop = true;
    EXPECT_EQ(ParseChecksumList(Bytes, List, "SHA1SUMS", {&Parsed, &Stop}), ListProblem::Stopped);
    EXPECT_TRUE(List.Lines.empty());
}

TEST(ListFormat, FormatsAsGnuWrites)
{
    std::uint8_t Digest[32];
    for (std::size_t I = 0; I < 32; ++I)
        Digest[I] = std::uint8_t(0xf0 + I * 7);
    const std::string H1 = Hex(Digest, 20), H256 = Hex(Digest, 32);
    EXPECT_EQ(FormatListLine(DigestAlgorithm::SHA1, Digest, "a b/c"), H1 + "  a b/c\n");
    EXPECT_EQ(FormatListLine(DigestAlgorithm::SHA256, Digest, "x"), H256 + "  x\n");
    EXPECT_EQ(FormatListLine(DigestAlgorithm::SHA1, Digest, "a\\b\nc\rd"),
              "\\" + H1 + "  a\\\\b\\nc\\rd\n");
    EXPECT_STREQ(ListFileName(DigestAlgorithm::SHA1), "SHA1SUMS");
    EXPECT_STREQ(ListFileName(DigestAlgorithm::SHA256), "SHA256SUMS");
}

std::string OpenSslDigest(const EVP_MD *Type, const std::string &Data)
{
    unsigned char Out[EVP_MAX_MD_SIZE];
    unsigned Length = 0;
    EXPECT_EQ(EVP_Digest(Data.data(), Data.size(), Out, &Length, Type, nullptr), 1);
    return std::string(reinterpret_cast<char *>(Out), Length);
}

// Lines written for awkward names: GNU's own tools accept every one, and the parser reads back the
// name and digest that went in.
TEST(ListFormat, GnuChecksTheLinesWritten)
{
    const std::vector<std::string> Names = {"plain.txt",       "with space",     " leading blank",
                                            "trailing blank ", "*star",          "back\\slash",
                                            "line\nbreak",     "carriage\rret",  "end in cr\r",
                                            "\\n literal",     "\xff\xfe latin", "sub/dir/deep"};
    TempFolder Folder;
    const struct {
        DigestAlgorithm Algorithm;
        const EVP_MD *Type;
        const char *Tool;
    } Algorithms[] = {{DigestAlgorithm::SHA1, EVP_sha1(), "sha1sum"},
                      {DigestAlgorithm::SHA256, EVP_sha256(), "sha256sum"}};
    for (const auto &A : Algorithms) {
        std::string List;
        std::vector<std::string> Digests;
        for (std::size_t I = 0; I < Names.size(); ++I) {
            const std::string Contents = "contents of file " + std::to_string(I);
            Folder.write(Names[I], Contents);
            Digests.push_back(OpenSslDigest(A.Type, Contents));
            List += FormatListLine(A.Algorithm,
                                   reinterpret_cast<const std::uint8_t *>(Digests.back().data()),
                                   Names[I]);
        }
        Folder.write(ListFileName(A.Algorithm), List);

        const CommandOutput Checked = Folder.run({A.Tool, "-c", ListFileName(A.Algorithm)});
        EXPECT_EQ(Checked.Status, 0) << Checked.Output;
        std::size_t Ok = 0;
        for (std::size_t At = 0; (At = Checked.Output.find(": OK\n", At)) != std::string::npos;
             ++At)
            ++Ok;
        EXPECT_EQ(Ok, Names.size()) << Checked.Output;

        const ParsedChecksumList Back = Parse(List);
        ASSERT_EQ(Back.Lines.size(), Names.size());
        for (std::size_t I = 0; I < Names.size(); ++I) {
            ExpectRow(
                Back.Lines[I],
                {kDigest, Names[I],
                 Hex(reinterpret_cast<const std::uint8_t *>(Digests[I].data()), Digests[I].size())},
                Names[I]);
            EXPECT_EQ(Back.Lines[I].Algorithm, A.Algorithm);
        }
    }
}

} // namespace
