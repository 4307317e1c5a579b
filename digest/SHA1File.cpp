#include "SHA1File.h"

#include "ScaledRatio.h"

#include <cerrno>
#include <memory>

namespace {

// The engine is fed, and the percentage worked out, once per piece of this size. The percentages
// a file reports depend on it, so it does not change with the size of the reads.
constexpr std::size_t kPieceSize = 4096;

void Report(HashProgressReceiver &Window, int Percent)
{
    Window.PostProgress(Percent);
    Window.ProcessPendingMessages();
}

} // namespace

FileResult SHA1File(HashProgressReceiver *Window, const std::string &FileName, TSHA1Digest &Digest)
{
    if (!IsExistingFile(FileName))
        return {FileStatus::NotFound, 0};

    std::int64_t LastPercent = 0;
    if (Window)
        Report(*Window, 0);

    TSHA1Context Context;
    SHA1Init(Context);

    ExclusiveReadFile File;
    if (const FileResult Opened = File.Open(FileName); !Opened.Succeeded())
        return Opened;

    // The lock is only advisory, so another program may still write the file. The size at the
    // open is the one the file must keep: a read past it, a read that ends short of it, or another
    // size at the end means the digest would be of no version of the file. As any other size is a
    // failure, the percentages are taken against this one, which spares a size query per piece.
    const std::uint64_t Size = File.Size();
    const auto Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kPieceSize);
    std::uint64_t Position = 0;
    for (;;) {
        const ssize_t Delivered = File.Read(Buffer.get(), kPieceSize);
        if (Delivered < 0)
            return FileResult::Fail(errno);
        Position += std::uint64_t(Delivered);
        if (Position > Size || (Delivered == 0 && Position != Size))
            return {FileStatus::Changed, 0};

        if (Window) {
            const std::int64_t Percent =
                ScaledRatio(std::int64_t(Position), std::int64_t(Size), 100);
            if (Percent != LastPercent) {
                LastPercent = Percent;
                Report(*Window, int(Percent));
            }
        }
        if (Delivered == 0)
            break;
        SHA1Update(Context, Buffer.get(), std::uint32_t(Delivered));
    }

    std::uint64_t SizeAtEnd = 0;
    if (!File.CurrentSize(SizeAtEnd))
        return FileResult::Fail(errno);
    if (SizeAtEnd != Size)
        return {FileStatus::Changed, 0};
    // The window handles the last report without the file held.
    File.Close();

    SHA1Final(Context, Digest);
    if (Window)
        Report(*Window, 100);
    return {};
}
