// AnyDigest over the own engines and OpenSSL's EVP interface (OpenSSL 3: EVP_MD_fetch, and
// EVP_DigestInit_ex2 with the fetched algorithm, which skips the look-up by name at every file).

#include "digest/AnyDigest.h"

#include <openssl/evp.h>

#include <array>
#include <cstdlib>

namespace {

// FetchedAlgorithm is OpenSSL's algorithm of Algorithm, fetched at its first use and kept for the
// process's life. A libcrypto without it (a build without BLAKE2, say) is a broken installation:
// the program ends with a message rather than give a digest of nothing.
const EVP_MD *FetchedAlgorithm(DigestAlgorithm Algorithm)
{
    static const std::array<EVP_MD *, kAlgorithmCount> Fetched = [] {
        std::array<EVP_MD *, kAlgorithmCount> All{};
        for (const AlgorithmInfo &Row : AlgorithmInfos())
            if (Row.OpenSSLName)
                All[std::size_t(Row.Algorithm)] = EVP_MD_fetch(nullptr, Row.OpenSSLName, nullptr);
        return All;
    }();
    const EVP_MD *MD = Fetched[std::size_t(Algorithm)];
    if (!MD) {
        std::fprintf(stderr, "libcrypto has no %s\n", Info(Algorithm).OpenSSLName);
        std::abort();
    }
    return MD;
}

} // namespace

AnyDigest::AnyDigest(DigestAlgorithm Algorithm) : m_Algorithm(Algorithm)
{
    if (Algorithm == DigestAlgorithm::SHA1) {
        SHA1Init(m_SHA1);
    } else if (Algorithm == DigestAlgorithm::SHA256) {
        SHA256Init(m_SHA256);
    } else {
        m_Context = EVP_MD_CTX_new();
        if (!m_Context || !EVP_DigestInit_ex2(m_Context, FetchedAlgorithm(Algorithm), nullptr))
            std::abort();
    }
}

AnyDigest::~AnyDigest()
{
    EVP_MD_CTX_free(m_Context);
}

void AnyDigest::update(const void *Data, std::size_t Length)
{
    if (m_Context) {
        EVP_DigestUpdate(m_Context, Data, Length);
        return;
    }
    if (m_Algorithm == DigestAlgorithm::SHA256) {
        SHA256Update(m_SHA256, Data, Length);
        return;
    }
    // SHA1Update takes 32-bit lengths.
    const auto *Bytes = static_cast<const std::uint8_t *>(Data);
    while (Length != 0) {
        const std::size_t Step = std::min<std::size_t>(Length, 1u << 30);
        SHA1Update(m_SHA1, Bytes, std::uint32_t(Step));
        Bytes += Step;
        Length -= Step;
    }
}

DigestValue AnyDigest::finish()
{
    DigestValue Value;
    Value.setAlgorithm(m_Algorithm);
    if (m_Context) {
        EVP_DigestFinal_ex(m_Context, Value.data(), nullptr);
    } else if (m_Algorithm == DigestAlgorithm::SHA256) {
        TSHA256Digest Digest;
        SHA256Final(m_SHA256, Digest);
        std::copy(Digest.begin(), Digest.end(), Value.data());
    } else {
        TSHA1Digest Digest;
        SHA1Final(m_SHA1, Digest);
        std::copy(Digest.begin(), Digest.end(), Value.data());
    }
    return Value;
}

DigestValue DigestBuffer(DigestAlgorithm Algorithm, const void *Data, std::size_t Length)
{
    AnyDigest Digest(Algorithm);
    Digest.update(Data, Length);
    return Digest.finish();
}
