// SHA1File is DigestFile with SHA-1 and the window's receiver (FileDigest.cpp).

#include "digest/SHA1File.h"

#include "digest/FileDigest.h"
#include "digest/internal/SourceWrapper.h"

#include <algorithm>

FileResult kvsha1::internal::SHA1File(HashProgressReceiver *Window, const std::string &FileName,
                                      TSHA1Digest &Digest, bool *AttackFound,
                                      const FileSourceWrapper &Wrap)
{
    FileDigestRequest Request;
    Request.Algorithms = {DigestAlgorithm::SHA1};
    Request.CheckAttack = AttackFound != nullptr;
    Request.Window = Window;
    const FileDigestResult Result = DigestFile(FileName, Request, Wrap);
    if (!Result.Outcome.Succeeded())
        return Result.Outcome;
    std::copy_n(Result.digest().bytes().begin(), Digest.size(), Digest.begin());
    if (AttackFound)
        *AttackFound = Result.AttackFound;
    return {};
}

FileResult SHA1File(HashProgressReceiver *Window, const std::string &FileName, TSHA1Digest &Digest,
                    bool *AttackFound)
{
    return kvsha1::internal::SHA1File(Window, FileName, Digest, AttackFound, {});
}
