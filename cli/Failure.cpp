#include "cli/Failure.h"

#include "cli/Output.h"

#include <cerrno>

std::string ResultFailureText(const FileResult &Result)
{
    switch (Result.Status) {
    case FileStatus::Locked:
        return "locked by another program";
    case FileStatus::Changed:
        return "changed while it was read";
    case FileStatus::BeingWritten:
        return "another program is writing to it";
    case FileStatus::SizeUnknown:
        return "a system file whose size is not known in advance";
    case FileStatus::NotFound:
        return ReasonText(ENOENT);
    case FileStatus::Failed:
        // The list run's word for a device, FIFO or socket, which it never reads: a read of one
        // may never end.
        if (Result.Error == ENODEV)
            return "not a regular file";
        return ReasonText(Result.Error);
    case FileStatus::TooLarge:
    case FileStatus::Cancelled:
    case FileStatus::Done:
        break;
    }
    return ReasonText(Result.Error != 0 ? Result.Error : EIO);
}

std::string FailureText(const ListRow &Row)
{
    if (Row.Verdict == ListVerdict::Missing)
        return ReasonText(ENOENT);
    return ResultFailureText(Row.Reason);
}
