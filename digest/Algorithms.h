// The digest algorithms the program knows, one row each, and the digest as a value. Every question
// "which algorithm, how long, what is it called, what is its list called, which engine" reads the
// table (AlgorithmInfos), so that another algorithm is one more row here and one enumerator.
//
// SHA-1 and SHA-256 are the program's own engines (SHA-1's collision check needs the chaining
// value around every block, which no library exposes); every other row is OpenSSL's libcrypto,
// fetched by the name in OpenSSLName.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class DigestAlgorithm : std::uint8_t {
    SHA1,
    SHA256,
    MD5,
    SHA224,
    SHA384,
    SHA512,
    SHA512_256,
    SHA3_256,
    SHA3_512,
    BLAKE2b512,
    BLAKE2s256,
};
inline constexpr std::size_t kAlgorithmCount = std::size_t(DigestAlgorithm::BLAKE2s256) + 1;

// The longest digest of any row, in bytes (SHA-512, SHA3-512, BLAKE2b-512).
inline constexpr std::size_t kMaxDigestLength = 64;

// AlgorithmInfo is one row of the table. Lists of names end at the first nullptr.
struct AlgorithmInfo {
    DigestAlgorithm Algorithm;
    const char *Name;      // as shown: "SHA-256"
    const char *Tag;       // as `cksum --tag` and the BSDs write it: "SHA256"
    const char *Tags[3];   // further tags that writers use ("SHA2-256", OpenSSL's "SHA3-256")
    const char *CksumName; // for `-a`, as GNU's cksum spells it: "sha256"
    const char *Tool;      // the GNU tool that writes its lists, or nullptr: "sha256sum"
    std::uint8_t Length;   // in bytes
    // Where several algorithms of one file are found, the one of highest Strength is used.
    std::uint8_t Strength;
    const char *OpenSSLName;  // for EVP_MD_fetch; nullptr for the program's own engine
    const char *ListNames[5]; // list files that hold it, matched without regard to case
    // The words a list's or a digest file's name ends in after a '.' ("x.iso.sha256"), or follows
    // "CHECKSUM." with (FreeBSD's "CHECKSUM.SHA256-FreeBSD-…").
    const char *Words[3];
    // Its time per byte against SHA-256's, as 100: SHA-256 and SHA-1 with the x86 SHA extensions
    // (SHA-1 with its collision check), the rest OpenSSL's on the same machine (benchmark section
    // 15). Only the order in which a list run starts its files reads it, so a machine where the
    // ratios differ loses a little of the balance at the end of a run, never a verdict.
    std::uint16_t Cost;
    // Whether download pages publish bare digests of it, so that a digest of its length pasted
    // into the main window's compare box is tried with it. SHA-512/256 shares SHA-256's length but
    // no download publishes it: trying it would cost a read for nothing.
    bool Published = true;
};

// AlgorithmInfos is the table, in the order of the enumerators.
std::span<const AlgorithmInfo, kAlgorithmCount> AlgorithmInfos();

// Info is Algorithm's row.
const AlgorithmInfo &Info(DigestAlgorithm Algorithm);

// DigestLength is the digest's length in bytes.
std::size_t DigestLength(DigestAlgorithm Algorithm);

// AlgorithmByTag is the algorithm of a BSD line's tag (any of its row's tags, without regard to
// case, "/" and "-" alike), or nothing.
std::optional<DigestAlgorithm> AlgorithmByTag(std::string_view Tag);

// AlgorithmByCksumName is the algorithm that `-a Name` means, or nothing.
std::optional<DigestAlgorithm> AlgorithmByCksumName(std::string_view Name);

// DigestSet is a set of algorithms, iterated in the table's order.
class DigestSet {
public:
    constexpr DigestSet() = default;
    constexpr DigestSet(std::initializer_list<DigestAlgorithm> Algorithms)
    {
        for (const DigestAlgorithm A : Algorithms)
            insert(A);
    }
    // OfLength is every algorithm whose digests are Length bytes long.
    static DigestSet OfLength(std::size_t Length);

    constexpr void insert(DigestAlgorithm A) { m_Bits |= std::uint16_t(1u << unsigned(A)); }
    constexpr void insert(DigestSet Other) { m_Bits |= Other.m_Bits; }
    constexpr void erase(DigestAlgorithm A) { m_Bits &= std::uint16_t(~(1u << unsigned(A))); }
    constexpr bool contains(DigestAlgorithm A) const { return (m_Bits >> unsigned(A)) & 1u; }
    constexpr bool empty() const { return m_Bits == 0; }
    constexpr std::size_t size() const { return std::size_t(__builtin_popcount(m_Bits)); }
    constexpr bool operator==(const DigestSet &) const = default;
    // first is the first member in the table's order; the set must not be empty.
    constexpr DigestAlgorithm first() const { return DigestAlgorithm(__builtin_ctz(m_Bits)); }
    // strongest is the member of highest Strength; the set must not be empty.
    DigestAlgorithm strongest() const;

    class iterator {
    public:
        constexpr explicit iterator(std::uint16_t Bits) : m_Rest(Bits) {}
        constexpr DigestAlgorithm operator*() const
        {
            return DigestAlgorithm(__builtin_ctz(m_Rest));
        }
        constexpr iterator &operator++()
        {
            m_Rest &= std::uint16_t(m_Rest - 1);
            return *this;
        }
        constexpr bool operator==(const iterator &) const = default;

    private:
        std::uint16_t m_Rest;
    };
    constexpr iterator begin() const { return iterator(m_Bits); }
    constexpr iterator end() const { return iterator(0); }

private:
    std::uint16_t m_Bits = 0;
};

// NamesOf gives the names of Set's members for a sentence: "SHA-256, SHA3-256 or BLAKE2s-256"
// with Or, "… and …" without.
std::string NamesOf(DigestSet Set, std::string_view Or = "or");

// DigestValue is one digest: its algorithm and its DigestLength bytes. Two are equal when both
// algorithm and bytes are.
class DigestValue {
public:
    DigestValue() = default;
    // Bytes must hold DigestLength(Algorithm) bytes.
    DigestValue(DigestAlgorithm Algorithm, std::span<const std::uint8_t> Bytes);

    DigestAlgorithm algorithm() const { return m_Algorithm; }
    std::size_t size() const { return DigestLength(m_Algorithm); }
    std::span<const std::uint8_t> bytes() const { return {m_Bytes.data(), size()}; }
    // data is where an engine writes the digest of the algorithm set with setAlgorithm.
    std::uint8_t *data() { return m_Bytes.data(); }
    void setAlgorithm(DigestAlgorithm Algorithm) { m_Algorithm = Algorithm; }
    // sameBytes tells whether Other has the same bytes, whatever its algorithm.
    bool sameBytes(std::span<const std::uint8_t> Other) const;
    // hex gives the bytes in lower-case hex, as GNU's tools write them.
    std::string hex() const;

    bool operator==(const DigestValue &Other) const
    {
        return m_Algorithm == Other.m_Algorithm && sameBytes(Other.bytes());
    }

private:
    std::array<std::uint8_t, kMaxDigestLength> m_Bytes{};
    DigestAlgorithm m_Algorithm = DigestAlgorithm::SHA1;
};

// DigestValues holds one digest per algorithm of a set, found by algorithm; no allocation.
class DigestValues {
public:
    // add puts Value in, replacing one of its algorithm.
    void add(const DigestValue &Value);
    // find is the digest of Algorithm, or nullptr.
    const DigestValue *find(DigestAlgorithm Algorithm) const;
    // of is the digest of Algorithm, which must be there.
    const DigestValue &of(DigestAlgorithm Algorithm) const { return *find(Algorithm); }
    bool empty() const { return m_Count == 0; }
    std::span<const DigestValue> all() const { return {m_Values.data(), m_Count}; }

private:
    std::array<DigestValue, kAlgorithmCount> m_Values{};
    std::size_t m_Count = 0;
};
