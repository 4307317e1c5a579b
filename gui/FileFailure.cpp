/*
 * Picks the reason by the status first and falls back on the error number, so that a status with
 * wording of its own wins over whatever Result.Error holds.
 */
#include "gui/FileFailure.h"

#include "gui/ErrorReason.h"
#include "gui/Kitbox.h"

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
    case FileStatus::BeingWritten:
        return IIf(IsSwedish(), QStringLiteral("ett annat program skriver till den"),
                   QStringLiteral("another program is writing to it"));
    case FileStatus::SizeUnknown:
        return IIf(IsSwedish(),
                   QStringLiteral("det är en systemfil vars storlek inte är känd i förväg"),
                   QStringLiteral("it is a system file whose size is not known in advance"));
    case FileStatus::NotFound:
        return ErrorReason(ENOENT);
    // These states have no wording of their own here, so the reason comes from Result.Error below:
    // EFBIG, for one, gives "the file is too large".
    case FileStatus::TooLarge:
    case FileStatus::Failed:
    case FileStatus::Cancelled:
    case FileStatus::Done:
        break;
    }
    return ErrorReason(Result.Error);
}
