#include "app/FileFailure.h"

#include "util/ErrorReason.h"
#include "util/Kitbox.h"

#include <cerrno>

QString FileFailureReason(const FileResult &Result)
{
    switch (Result.Status) {
    case FileStatus::Locked:
        // Another program's lock reads as the kernel's "busy" does.
        return ErrorReason(EBUSY);
    case FileStatus::Changed:
        return IIf(IsSwedish(), QStringLiteral("den ändrades medan den lästes"),
                   QStringLiteral("it changed while it was read"));
    case FileStatus::NotFound:
        return ErrorReason(ENOENT);
    case FileStatus::Failed:
    case FileStatus::Cancelled:
    case FileStatus::Done:
        break;
    }
    return ErrorReason(Result.Error);
}
