// The yardstick of the digest tests: OpenSSL's own one-shot digest (EVP_Digest) of a buffer, for
// every algorithm of the table, reached by OpenSSL's name for it alone, so that no code of the
// program's engines or of its table's engine column stands between the test and OpenSSL.
//
// Usage: EXPECT_EQ(Result.digest(), OpenSSLOneShot(DigestAlgorithm::SHA3_256, Bytes));

#pragma once

#include "digest/Algorithms.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <string_view>

// OpenSSLName is OpenSSL's own name of Algorithm, written here apart from the table.
inline const char *OpenSSLName(DigestAlgorithm Algorithm)
{
    switch (Algorithm) {
    case DigestAlgorithm::SHA1:
        return "SHA1";
    case DigestAlgorithm::SHA256:
        return "SHA256";
    case DigestAlgorithm::MD5:
        return "MD5";
    case DigestAlgorithm::SHA224:
        return "SHA224";
    case DigestAlgorithm::SHA384:
        return "SHA384";
    case DigestAlgorithm::SHA512:
        return "SHA512";
    case DigestAlgorithm::SHA512_256:
        return "SHA512-256";
    case DigestAlgorithm::SHA3_256:
        return "SHA3-256";
    case DigestAlgorithm::SHA3_512:
        return "SHA3-512";
    case DigestAlgorithm::BLAKE2b512:
        return "BLAKE2B-512";
    case DigestAlgorithm::BLAKE2s256:
        return "BLAKE2S-256";
    }
    std::abort();
}

// OpenSSLOneShot is Algorithm's digest of Length bytes at Data, by EVP_Digest.
inline DigestValue OpenSSLOneShot(DigestAlgorithm Algorithm, const void *Data, std::size_t Length)
{
    unsigned char Out[EVP_MAX_MD_SIZE];
    unsigned Written = 0;
    if (EVP_Digest(Data, Length, Out, &Written, EVP_get_digestbyname(OpenSSLName(Algorithm)),
                   nullptr) != 1 ||
        Written != DigestLength(Algorithm))
        std::abort();
    return DigestValue(Algorithm, {Out, Written});
}

template <typename Bytes> DigestValue OpenSSLOneShot(DigestAlgorithm Algorithm, const Bytes &B)
{
    return OpenSSLOneShot(Algorithm, std::data(B), std::size(B));
}
