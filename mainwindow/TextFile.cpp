#include "mainwindow/TextFile.h"

#include "gui/Kitbox.h"

#include "fileio/ReplaceFile.h"

#include <cerrno>
#include <memory>

namespace {

constexpr std::size_t kPieceSize = 4096;

} // namespace

FileResult ReadTextFile(const QByteArray &FileName, const QString &DefaultText, QString &Text,
                        std::size_t MaximumSize)
{
    const std::string Name = FileName.toStdString();
    if (!IsExistingFile(Name)) {
        Text = DefaultText;
        return {};
    }
    LockedReadFile File;
    if (const FileResult Opened = File.Open(Name); !Opened.Succeeded())
        return Opened;

    QString Result;
    const auto Buffer = std::make_unique_for_overwrite<char[]>(kPieceSize);
    std::size_t Total = 0; // never above MaximumSize at the top of the loop
    for (;;) {
        // The last piece asks for one byte more than the limit allows: enough to tell a file that
        // is too long from one that just fits, without reading any further.
        const std::size_t Room = MaximumSize - Total;
        const ssize_t Delivered =
            File.Read(Buffer.get(), Room < kPieceSize ? Room + 1 : kPieceSize);
        if (Delivered < 0)
            return FileResult::Fail(errno);
        if (Delivered == 0)
            break;
        if (std::size_t(Delivered) > Room)
            return FileResult::Fail(EFBIG);
        Total += std::size_t(Delivered);
        Result += AnsiToWide(AnsiString(Buffer.get(), std::size_t(Delivered)));
    }
    Text = Result;
    return {};
}

FileResult WriteTextFile(const QByteArray &FileName, const QString &Text)
{
    const std::string Name = FileName.toStdString();
    Descriptor Old;
    if (const FileResult Held = LockForReplacing(Name, Old); !Held.Succeeded())
        return Held;
    const AnsiString Bytes = WideToAnsi(Text);
    return ReplaceFile(Name, std::string_view(Bytes.data(), Bytes.size()));
}
