// The signature file of a file: its name with ".SHA1" appended, holding the 40 characters of its
// digest text as 40 bytes. F5 in the result box writes it from the digest shown; F5 in the compare
// box loads it, and the comparison judges it at once.
//
// A signature file is never lost to a failed write: the new one is written beside it and renamed
// over it (WriteTextFile). Every failure to write or read one is reported with the file's name and
// the reason, since a user who hears nothing trusts a file that is not there or not what it seems.

#include "Main.h"

#include "InputLimit.h"
#include "Kitbox.h"
#include "MessageBoxes.h"
#include "Platform.h"

#include <cstring>

namespace {
QString SignatureFileName(const QString &FileName)
{
    return FileName + QStringLiteral(".SHA1");
}

QString FailureReason(const FileResult &Result)
{
    switch (Result.Status) {
    case FileStatus::Locked:
        return IIf(IsSwedish(), QStringLiteral("ett annat program använder den"),
                   QStringLiteral("another program is using it"));
    case FileStatus::Changed:
        return IIf(IsSwedish(), QStringLiteral("den ändrades medan den lästes"),
                   QStringLiteral("it changed while it was read"));
    case FileStatus::NotFound:
        return QString::fromLocal8Bit(std::strerror(ENOENT));
    case FileStatus::Failed:
    case FileStatus::Done:
        break;
    }
    return QString::fromLocal8Bit(std::strerror(Result.Error));
}
} // namespace

void TfrmMain::txtSHA1ValueKeyDown(int Key, Qt::KeyboardModifiers)
{
    if (Key != Qt::Key_F5)
        return;
    if (!platform::fileExists(txtFileName->text()))
        return;
    const QString Digest = txtSHA1Value->text();
    if (Digest.size() != UserInputLimit(txtSHA1Value))
        return;
    const QString Name = SignatureFileName(txtFileName->text());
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
                      .arg(Name, FailureReason(Written)),
                  QString());
}

void TfrmMain::txtSHA1ValueCompareKeyDown(int Key, Qt::KeyboardModifiers)
{
    if (Key != Qt::Key_F5)
        return;
    if (!platform::fileExists(txtFileName->text()))
        return;
    const QString Name = SignatureFileName(txtFileName->text());
    if (!platform::fileExists(Name)) {
        ShowError(this,
                  IIf(IsSwedish(), QStringLiteral("Det finns ingen signatur-fil att läsa."),
                      QStringLiteral("There are no signature file to read.")),
                  QString());
        return;
    }
    // A file that cannot be read whole is reported, not loaded in part: a part could be judged
    // as if it were what the file says.
    QString Signature;
    if (const FileResult Read = ReadTextFile(Name, QString(), Signature); !Read.Succeeded()) {
        ShowError(this,
                  IIf(IsSwedish(), QStringLiteral("Signatur-filen \"%1\" kunde inte läsas: %2."),
                      QStringLiteral("The signature file \"%1\" could not be read: %2."))
                      .arg(Name, FailureReason(Read)),
                  QString());
        return;
    }
    txtSHA1ValueCompare->setText(Signature);
    txtSHA1ValueCompare->setFocus();
    txtSHA1ValueCompare->setCursorPosition(int(txtSHA1ValueCompare->text().size()));
    txtSHA1ValueCompare->deselect();
}
