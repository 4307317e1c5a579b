// The incremental digest of any algorithm of the table (digest/Algorithms.h): the program's own
// SHA-1 and SHA-256 engines, or OpenSSL's libcrypto for the rest. For the file digest's pieces
// and streams; SHA-1's collision check is not here but in the file digest, which needs its
// chaining values.

#pragma once

#include "digest/Algorithms.h"
#include "digest/SHA256.h"
#include "digest/SHAKitbox.h"

#include <cstddef>
#include <cstdint>

struct evp_md_ctx_st;

// AnyDigest digests bytes fed in order with one algorithm. Making one for an OpenSSL algorithm
// allocates OpenSSL's context (the algorithm itself is fetched once per process); the own engines
// allocate nothing. Update costs what the engine costs plus one branch per call, so a caller
// feeds it pieces of a few KiB, not bytes.
class AnyDigest {
public:
    explicit AnyDigest(DigestAlgorithm Algorithm);
    ~AnyDigest();
    AnyDigest(const AnyDigest &) = delete;
    AnyDigest &operator=(const AnyDigest &) = delete;

    DigestAlgorithm algorithm() const { return m_Algorithm; }
    void update(const void *Data, std::size_t Length);
    // finish gives the digest; the object is then spent.
    DigestValue finish();

private:
    DigestAlgorithm m_Algorithm;
    TSHA1Context m_SHA1;
    TSHA256Context m_SHA256;
    evp_md_ctx_st *m_Context = nullptr;
};

// DigestBuffer is the digest of Length bytes at Data with Algorithm, in one call.
DigestValue DigestBuffer(DigestAlgorithm Algorithm, const void *Data, std::size_t Length);
