// The standard SHA-1 test vectors (FIPS 180-1 and its successors): the engine's tests and the
// compression variants' tests hold their digests against these.

#pragma once

#include <string>

namespace standard_vectors {

struct StandardVector {
    std::string Message;
    const char *Digest;
};

inline const StandardVector kStandardVectors[] = {
    {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
    {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
    {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
};

} // namespace standard_vectors
