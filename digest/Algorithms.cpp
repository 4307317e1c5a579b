// The table of algorithms, and the digest values' small operations.

#include "digest/Algorithms.h"

#include "digest/HexText.h"

#include <algorithm>
#include <cstring>

namespace {

using enum DigestAlgorithm;

// Strengths order what a digest is worth against a forger: a longer SHA-2 or SHA-3 above a
// shorter, SHA-1 (broken, though the collision check stands behind it) and MD5 last.
constexpr AlgorithmInfo kTable[] = {
    {SHA1,
     "SHA-1",
     "SHA1",
     {},
     "sha1",
     "sha1sum",
     20,
     2,
     nullptr,
     {"SHA1SUMS", "sha1sums.txt", "sha1sum.txt", "SHASUMS1.txt"},
     {"sha1", "sha1sum"},
     86},
    {SHA256,
     "SHA-256",
     "SHA256",
     {"SHA2-256"},
     "sha256",
     "sha256sum",
     32,
     6,
     nullptr,
     {"SHA256SUMS", "sha256sums.txt", "sha256sum.txt", "SHASUMS256.txt"},
     {"sha256", "sha256sum"},
     100},
    {MD5,
     "MD5",
     "MD5",
     {},
     "md5",
     "md5sum",
     16,
     1,
     "MD5",
     {"MD5SUMS", "md5sums.txt", "md5sum.txt"},
     {"md5", "md5sum"},
     199},
    {SHA224,
     "SHA-224",
     "SHA224",
     {"SHA2-224"},
     "sha224",
     "sha224sum",
     28,
     3,
     "SHA224",
     {"SHA224SUMS"},
     {"sha224"},
     85},
    {SHA384,
     "SHA-384",
     "SHA384",
     {"SHA2-384"},
     "sha384",
     "sha384sum",
     48,
     8,
     "SHA384",
     {"SHA384SUMS", "SHASUMS384.txt"},
     {"sha384"},
     151},
    {SHA512,
     "SHA-512",
     "SHA512",
     {"SHA2-512"},
     "sha512",
     "sha512sum",
     64,
     10,
     "SHA512",
     {"SHA512SUMS", "sha512sums.txt", "sha512sum.txt", "SHASUMS512.txt"},
     {"sha512", "sha512sum"},
     150},
    {SHA512_256,
     "SHA-512/256",
     "SHA512/256",
     {"SHA2-512/256", "SHA512-256"},
     "sha512-256",
     nullptr,
     32,
     5,
     "SHA512-256",
     {},
     {},
     151,
     false},
    {SHA3_256,
     "SHA3-256",
     "SHA3-256",
     {},
     "sha3-256",
     nullptr,
     32,
     7,
     "SHA3-256",
     {"SHA3-256SUMS"},
     {"sha3-256"},
     292},
    {SHA3_512,
     "SHA3-512",
     "SHA3-512",
     {},
     "sha3-512",
     nullptr,
     64,
     11,
     "SHA3-512",
     {"SHA3-512SUMS"},
     {"sha3-512"},
     550},
    {BLAKE2b512,
     "BLAKE2b-512",
     "BLAKE2b",
     {"BLAKE2b-512"},
     "blake2b",
     "b2sum",
     64,
     9,
     "BLAKE2B-512",
     {"B2SUMS", "b2sums.txt", "BLAKE2SUMS"},
     {"b2", "blake2b"},
     123},
    {BLAKE2s256,
     "BLAKE2s-256",
     "BLAKE2s",
     {"BLAKE2s-256"},
     "blake2s",
     nullptr,
     32,
     4,
     "BLAKE2S-256",
     {},
     {},
     211},
};
// With the order check below, this gives each enumerator exactly one row.
static_assert(std::size(kTable) == kAlgorithmCount);
// Info and DigestLength index the table by enumerator, so a row out of place would answer for
// another algorithm. The length bound keeps every digest inside DigestValue's fixed array.
static_assert([] {
    for (std::size_t I = 0; I < kAlgorithmCount; ++I)
        if (std::size_t(kTable[I].Algorithm) != I || kTable[I].Length > kMaxDigestLength)
            return false;
    return true;
}());

// SameTag compares tags as their writers vary them: case, and the "-" and "/" that some put
// between the name and the number and others leave out ("SHA-1", "sha256", "SHA512/256").
bool SameTag(std::string_view A, std::string_view B)
{
    const auto Next = [](std::string_view Tag, std::size_t &I) {
        while (I < Tag.size() && (Tag[I] == '-' || Tag[I] == '/'))
            ++I;
        if (I == Tag.size())
            return '\0';
        const char C = Tag[I++];
        return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C;
    };
    std::size_t I = 0, J = 0;
    for (;;) {
        const char X = Next(A, I), Y = Next(B, J);
        if (X != Y)
            return false;
        // Both tags ended together. "SHA512" against "SHA512/256" has already failed above, where
        // '\0' met '2'.
        if (X == '\0')
            return true;
    }
}

} // namespace

std::span<const AlgorithmInfo, kAlgorithmCount> AlgorithmInfos()
{
    return std::span<const AlgorithmInfo, kAlgorithmCount>(kTable);
}

// The reference points into the static table, so it stays valid for the whole run. The index is
// not checked: Algorithm must be one of the enumerators.
const AlgorithmInfo &Info(DigestAlgorithm Algorithm)
{
    return kTable[std::size_t(Algorithm)];
}

std::size_t DigestLength(DigestAlgorithm Algorithm)
{
    return kTable[std::size_t(Algorithm)].Length;
}

// No two rows share a tag once case and separators are dropped, so the order of the rows does not
// affect the answer.
std::optional<DigestAlgorithm> AlgorithmByTag(std::string_view Tag)
{
    for (const AlgorithmInfo &Row : kTable) {
        if (SameTag(Tag, Row.Tag))
            return Row.Algorithm;
        // Unused places in Tags are nullptr and are skipped.
        for (const char *Other : Row.Tags)
            if (Other && SameTag(Tag, Other))
                return Row.Algorithm;
    }
    return std::nullopt;
}

// Unlike tags, these names must match exactly: "sha256" is found, "SHA256" and "sha-256" are not.
// Every row needs a CksumName, since comparing with nullptr would be undefined.
std::optional<DigestAlgorithm> AlgorithmByCksumName(std::string_view Name)
{
    for (const AlgorithmInfo &Row : kTable)
        if (Name == Row.CksumName)
            return Row.Algorithm;
    return std::nullopt;
}

// A length of 32 gives SHA-256, SHA-512/256, SHA3-256 and BLAKE2s-256; 20 gives SHA-1 alone. A
// length no row has gives the empty set, which must not be passed on to first or strongest.
DigestSet DigestSet::OfLength(std::size_t Length)
{
    DigestSet Set;
    for (const AlgorithmInfo &Row : kTable)
        if (Row.Length == Length)
            Set.insert(Row.Algorithm);
    return Set;
}

// Starts from the first member and moves only to a strictly higher Strength. The strengths in the
// table all differ, so the answer is unique: of the 32-byte digests, SHA3-256 with 7 wins over
// SHA-256 with 6.
DigestAlgorithm DigestSet::strongest() const
{
    DigestAlgorithm Best = first();
    for (const DigestAlgorithm A : *this)
        if (Info(A).Strength > Info(Best).Strength)
            Best = A;
    return Best;
}

std::string NamesOf(DigestSet Set, std::string_view Or)
{
    std::string Names;
    // Left counts the names still to come after the current one. With three members it is 2 after
    // the first name, giving a comma, 1 after the second, giving the joining word, and 0 after the
    // last, giving nothing. Two members get the joining word alone, and an empty set gives an
    // empty string.
    std::size_t Left = Set.size();
    for (const DigestAlgorithm A : Set) {
        Names += Info(A).Name;
        --Left;
        if (Left > 1)
            Names += ", ";
        else if (Left == 1)
            Names.append(" ").append(Or).append(" ");
    }
    return Names;
}

DigestValue::DigestValue(DigestAlgorithm Algorithm, std::span<const std::uint8_t> Bytes)
    : m_Algorithm(Algorithm)
{
    // The smaller of the two lengths bounds the copy, so surplus bytes are dropped and missing
    // ones stay zero from the array's initializer.
    std::copy_n(Bytes.begin(), std::min(Bytes.size(), DigestLength(Algorithm)), m_Bytes.begin());
}

// The length is compared first, so memcmp never reads past the end of Other. Equal bytes under two
// algorithms of one length match here; operator== also asks for the same algorithm.
bool DigestValue::sameBytes(std::span<const std::uint8_t> Other) const
{
    return Other.size() == size() && std::memcmp(Other.data(), m_Bytes.data(), size()) == 0;
}

std::string DigestValue::hex() const
{
    // Only the first size() bytes belong to the digest: for MD5 that is 16 of the array's 64.
    return BytesToHex(std::string_view(reinterpret_cast<const char *>(m_Bytes.data()), size()),
                      "0123456789abcdef", true);
}

// Replacing keeps at most one value per algorithm, which is why the append below cannot run past
// an array of kAlgorithmCount places.
void DigestValues::add(const DigestValue &Value)
{
    for (std::size_t I = 0; I < m_Count; ++I)
        if (m_Values[I].algorithm() == Value.algorithm()) {
            m_Values[I] = Value;
            return;
        }
    m_Values[m_Count++] = Value;
}

// The pointer leads into this object's own array: it lasts no longer than the object, and a later
// add for the same algorithm changes the value behind it.
const DigestValue *DigestValues::find(DigestAlgorithm Algorithm) const
{
    // The scan must stop at m_Count, because unfilled places hold default values whose algorithm
    // reads as SHA1 and would pass for a real digest.
    for (std::size_t I = 0; I < m_Count; ++I)
        if (m_Values[I].algorithm() == Algorithm)
            return &m_Values[I];
    return nullptr;
}
