// What digests the file digest's pieces (FileDigest.cpp): SHA-1 alone, SHA-1 watched for collision
// attacks, SHA-256 alone, or a set of algorithms in one read. Each takes the pieces in update and
// writes its digests into the result in finish. kFilter says whether its pieces need the collision
// filter's candidates; spareWork is what it would hand to the read-ahead's thread, if anything.
// Each is made from the request's set of algorithms, which the single ones know already.

#pragma once

#include "digest/AnyDigest.h"
#include "digest/FileDigest.h"
#include "digest/internal/AttackWatch.h"
#include "digest/internal/Piece.h"

#include <memory>
#include <optional>
#include <vector>

namespace kvsha1::internal {

class SHA1Digester {
public:
    static constexpr bool kFilter = false;
    explicit SHA1Digester(DigestSet = {}) { SHA1Init(m_Context); }
    SpareWork *spareWork() { return nullptr; }
    void update(const Piece &P, std::uint32_t Length)
    {
        UpdateFetchingAhead(m_Context, P.Data, Length, P.FetchEnd);
    }
    void finish(FileDigestResult &Result)
    {
        TSHA1Digest Digest;
        SHA1Final(m_Context, Digest);
        Result.Digests.add(DigestValue(DigestAlgorithm::SHA1, Digest));
    }

protected:
    TSHA1Context m_Context;
};

// The same digest with every block checked for a collision attack on its way through.
class WatchedSHA1Digester : public SHA1Digester {
public:
    static constexpr bool kFilter = true;
    explicit WatchedSHA1Digester(DigestSet = {}) {}
    SpareWork *spareWork() { return m_Watch.get(); }
    void update(const Piece &P, std::uint32_t Length) { m_Watch->update(m_Context, P, Length); }
    void finish(FileDigestResult &Result)
    {
        Result.AttackFound = m_Watch->finish(m_Context);
        SHA1Digester::finish(Result);
    }

private:
    // Its queue of checks is too large for the stack of a thread that a caller started. Left
    // unwritten until a job fills it: zeroing the whole queue would cost a small file more than
    // its digest.
    const std::unique_ptr<AttackWatch> m_Watch = std::make_unique_for_overwrite<AttackWatch>();
};

class SHA256Digester {
public:
    static constexpr bool kFilter = false;
    explicit SHA256Digester(DigestSet = {}) { SHA256Init(m_Context); }
    SpareWork *spareWork() { return nullptr; }
    void update(const Piece &P, std::uint32_t Length)
    {
        UpdateFetchingAhead(m_Context, P.Data, Length, P.FetchEnd);
    }
    void finish(FileDigestResult &Result)
    {
        TSHA256Digest Digest;
        SHA256Final(m_Context, Digest);
        Result.Digests.add(DigestValue(DigestAlgorithm::SHA256, Digest));
    }

private:
    TSHA256Context m_Context;
};

// SetDigester digests every algorithm of a set (or one of OpenSSL's) in one read: SHA-1 through
// SHA1Part (watched or not) when the set has it, every other through AnyDigest. Each piece goes to
// each engine in turn while it is in the processor's cache, so the read and the loop are paid once
// and every further algorithm costs its own compression only.
template <typename SHA1Part> class SetDigester {
public:
    static constexpr bool kFilter = SHA1Part::kFilter;
    explicit SetDigester(DigestSet Set)
    {
        if (Set.contains(DigestAlgorithm::SHA1))
            m_SHA1.emplace();
        Set.erase(DigestAlgorithm::SHA1);
        for (const DigestAlgorithm Algorithm : Set)
            m_Others.push_back(std::make_unique<AnyDigest>(Algorithm));
    }
    SpareWork *spareWork() { return m_SHA1 ? m_SHA1->spareWork() : nullptr; }
    void update(const Piece &P, std::uint32_t Length)
    {
        if (m_SHA1)
            m_SHA1->update(P, Length);
        const std::size_t Count = m_Others.size();
        for (std::size_t I = 0; I < Count; ++I) {
            AnyDigest &Digest = *m_Others[I];
            // The bytes ahead are asked for once, by the first engine; the rest find the piece
            // in the cache.
            if (I == 0 && !m_SHA1)
                FeedFetchingAhead(
                    P.Data, Length, P.FetchEnd,
                    [&](const std::uint8_t *At, std::uint32_t Step) { Digest.update(At, Step); });
            else
                Digest.update(P.Data, Length);
        }
    }
    void finish(FileDigestResult &Result)
    {
        if (m_SHA1)
            m_SHA1->finish(Result);
        for (const std::unique_ptr<AnyDigest> &Digest : m_Others)
            Result.Digests.add(Digest->finish());
    }

private:
    std::optional<SHA1Part> m_SHA1;
    std::vector<std::unique_ptr<AnyDigest>> m_Others;
};

} // namespace kvsha1::internal
