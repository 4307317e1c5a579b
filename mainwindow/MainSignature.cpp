// The signature file of a file: its name (the bytes the kernel sees) with ".SHA1" appended,
// holding the 40 characters of its digest text as 40 bytes. F5 in the result box writes it from the
// digest shown; F5 in the compare box loads it, and the comparison judges it at once.
//
// A signature file is never lost to a failed write: the new one is written beside it and renamed
// over it (WriteTextFile). Every failure to write or read one is reported with the file's name and
// the reason, since a user who hears nothing trusts a file that is not there or not what it seems.
//
// Signature files are small; anything much larger is another file that happens to have the name,
// and reading it whole would hold the window and its memory for as long as it takes. The limit
// leaves room for any line ends, spaces or notes that a person might add around a digest.
// Editors and echo end the last line with a line break, which is not part of the digest, so one
// is dropped when the file is loaded; writing keeps to the 40 bytes.
//
// A file without a signature file may still have a line in a checksum list beside it, as
// downloads ship them (ChecksumList.h): loading falls back on the lists, writing never touches
// them. A list whose lines for the file disagree loads nothing and says so.

#include "mainwindow/Main.h"

#include "gui/FileFailure.h"
#include "gui/Kitbox.h"
#include "gui/MessageBoxes.h"
#include "gui/ShownName.h"
#include "mainwindow/ChecksumList.h"
#include "mainwindow/InputLimit.h"
#include "mainwindow/TextFile.h"
#include "platform/Platform.h"

#include <QFile>
#include <cerrno>
#include <cstddef>

namespace {

constexpr std::size_t kMaximumSignatureFileSize = 64 * 1024;

// WithoutFinalLineBreak drops one LF or CR LF from the end of Text; a lone CR, or a second line
// break, is part of the text.
QString WithoutFinalLineBreak(const QString &Text)
{
    if (Text.endsWith(QStringLiteral("\r\n")))
        return Text.chopped(2);
    if (Text.endsWith(u'\n'))
        return Text.chopped(1);
    return Text;
}

} // namespace

QByteArray SignatureFileName(const QByteArray &FileName)
{
    return FileName + QByteArrayLiteral(".SHA1");
}

bool HasExpectedDigest(const QByteArray &FileName)
{
    return platform::fileExists(SignatureFileName(FileName)) ||
           FindListedDigest(FileName).Digest.has_value();
}

void TfrmMain::LoadExpectedDigest(const QString &Digest)
{
    txtSHA1ValueCompare->setText(Digest);
    txtSHA1ValueCompare->setFocus();
    txtSHA1ValueCompare->setCursorPosition(int(txtSHA1ValueCompare->text().size()));
    txtSHA1ValueCompare->deselect();
}

void TfrmMain::LoadListedDigest(const QByteArray &FileName)
{
    const ChecksumListSearch Search = FindListedDigest(FileName);
    if (Search.Digest) {
        LoadExpectedDigest(*Search.Digest);
        return;
    }
    // Whichever of the lines is right, the other is not: a verdict from either would be a guess.
    if (!Search.ConflictingList.isEmpty()) {
        ShowError(this,
                  IIf(IsSwedish(),
                      QStringLiteral("Kontrollsummelistan \"%1\" har rader för \"%2\" med olika "
                                     "summor och ger därför inget svar."),
                      QStringLiteral("The checksum list \"%1\" has lines for \"%2\" with different "
                                     "digests, so it gives no answer."))
                      .arg(ShownPath(Search.ConflictingList),
                           ShownPath(FileName.mid(FileName.lastIndexOf('/') + 1))),
                  QString());
        return;
    }
    // A list that could not be read may have held the line, so "none" would not be the truth.
    const QString List = ShownPath(Search.FailedList);
    if (Search.Failure.Status == FileStatus::Failed && Search.Failure.Error == EFBIG)
        ShowError(this,
                  IIf(IsSwedish(),
                      QStringLiteral("Kontrollsummelistan \"%1\" är större än %2 MiB och lästes "
                                     "inte."),
                      QStringLiteral("The checksum list \"%1\" is larger than %2 MiB and was not "
                                     "read."))
                      .arg(List, IntToText(int(kMaximumChecksumListSize / (1024 * 1024)))),
                  QString());
    else if (!Search.FailedList.isEmpty())
        ShowError(this,
                  IIf(IsSwedish(),
                      QStringLiteral("Kontrollsummelistan \"%1\" kunde inte läsas: %2."),
                      QStringLiteral("The checksum list \"%1\" could not be read: %2."))
                      .arg(List, FileFailureReason(Search.Failure)),
                  QString());
    else
        ShowError(this,
                  IIf(IsSwedish(), QStringLiteral("Det finns ingen signatur-fil att läsa."),
                      QStringLiteral("There are no signature file to read.")),
                  QString());
}

void TfrmMain::txtSHA1ValueKeyDown(int Key, Qt::KeyboardModifiers)
{
    if (Key != Qt::Key_F5)
        return;
    const QByteArray FileName = FileNameBytes();
    if (!platform::fileExists(FileName))
        return;
    const QString Digest = txtSHA1Value->text();
    if (Digest.size() != UserInputLimit(txtSHA1Value))
        return;
    const QByteArray Name = SignatureFileName(FileName);
    if (platform::fileExists(Name) &&
        !AskConfirmation(
            this,
            IIf(IsSwedish(),
                QStringLiteral(
                    "Signatur-filen finns redan. Är du säker på att du vill skriva över den?"),
                QStringLiteral("The signature file does already exist. Are you sure you want to "
                               "overwrite it?")),
            QString()))
        return;
    // The old file stays whole until the new one has replaced it, so it is not removed first.
    if (const FileResult Written = WriteTextFile(Name, Digest); !Written.Succeeded())
        ShowError(this,
                  IIf(IsSwedish(), QStringLiteral("Signatur-filen \"%1\" kunde inte skrivas: %2."),
                      QStringLiteral("The signature file \"%1\" could not be written: %2."))
                      .arg(ShownPath(Name), FileFailureReason(Written)),
                  QString());
}

void TfrmMain::txtSHA1ValueCompareKeyDown(int Key, Qt::KeyboardModifiers)
{
    if (Key != Qt::Key_F5)
        return;
    const QByteArray FileName = FileNameBytes();
    if (!platform::fileExists(FileName))
        return;
    const QByteArray Name = SignatureFileName(FileName);
    if (!platform::fileExists(Name)) {
        LoadListedDigest(FileName);
        return;
    }
    // A file that cannot be read whole is reported, not loaded in part: a part could be judged
    // as if it were what the file says.
    QString Signature;
    const FileResult Read = ReadTextFile(Name, QString(), Signature, kMaximumSignatureFileSize);
    if (Read.Status == FileStatus::Failed && Read.Error == EFBIG) {
        ShowError(this,
                  IIf(IsSwedish(),
                      QStringLiteral("Filen \"%1\" är för stor för att vara en signatur-fil."),
                      QStringLiteral("The file \"%1\" is too large to be a signature file."))
                      .arg(ShownPath(Name)),
                  QString());
        return;
    }
    if (!Read.Succeeded()) {
        ShowError(this,
                  IIf(IsSwedish(), QStringLiteral("Signatur-filen \"%1\" kunde inte läsas: %2."),
                      QStringLiteral("The signature file \"%1\" could not be read: %2."))
                      .arg(ShownPath(Name), FileFailureReason(Read)),
                  QString());
        return;
    }
    LoadExpectedDigest(WithoutFinalLineBreak(Signature));
}
