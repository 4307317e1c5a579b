/*
 * Converts between whole files and text at one byte per character, leaving locking, the size limit
 * and replacement to the fileio calls and handing their failures to the caller.
 */
#include "mainwindow/TextFile.h"

#include "gui/Kitbox.h"

#include "fileio/ReplaceFile.h"
#include "fileio/WholeFile.h"

#include <cerrno>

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
    const WholeFile Read = ReadWholeFile(File, MaximumSize);
    // The signature loader recognises an oversized file by Failed with EFBIG, so TooLarge must be
    // translated before the general failure return below.
    if (Read.Result.Status == FileStatus::TooLarge)
        return FileResult::Fail(EFBIG);
    if (!Read.Result.Succeeded())
        return Read.Result;
    Text = AnsiToWide(AnsiString(Read.Bytes.data(), Read.Bytes.size()));
    return {};
}

FileResult WriteTextFile(const QByteArray &FileName, const QString &Text)
{
    const std::string Name = FileName.toStdString();
    // Declared out here so that what LockForReplacing stores in it outlives the ReplaceFile call.
    Descriptor Old;
    if (const FileResult Held = LockForReplacing(Name, Old); !Held.Succeeded())
        return Held;
    // Needs a name of its own, since the view passed below points into its buffer.
    const AnsiString Bytes = WideToAnsi(Text);
    return ReplaceFile(Name, std::string_view(Bytes.data(), Bytes.size()));
}
