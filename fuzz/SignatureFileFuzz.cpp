// F5 in the compare box of the real window, loading an expected digest from any bytes: a signature
// file beside the file, or a checksum list when there is none. The invariants:
//
// - a signature file up to 64 KiB is loaded, one byte per character, less one final line break
//   (as much as a line edit holds); a larger one is refused with a box and loads nothing;
// - from a list or the file's own digest file ("f.bin.sha256", "SHA1SUMS", "B2SUMS", a Fedora
//   "CHECKSUM"), the compare box gets exactly what the parser finds for the file, or a box says
//   why there is nothing (no line, or lines that disagree) and the compare box keeps its text;
// - the verdict is the comparison of the result box with what was loaded: "OK!" for the same 40
//   digits (letter case aside), "N/A" for 40 others; for a digest of another algorithm nothing
//   until the file's digests in it are read, then "OK! (…)" or "N/A (…)"; nothing for any other
//   length.

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWindow.h"
#include "mainwindow/ChecksumList.h"
#include "mainwindow/ExpectedDigest.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

namespace {

// The file's digest, in the result box throughout.
const QString kDigest = QStringLiteral("A9993E364706816ABA3E25717850C26C9CD0D89D");

QTemporaryDir *Folder = nullptr;

bool Write(const QString &Name, const QByteArray &Bytes)
{
    QFile File(Name);
    return File.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           File.write(Bytes) == Bytes.size();
}

bool IsVerdictOn(const QString &Shown, const QString &Loaded)
{
    if (Loaded.size() == 40)
        return Shown ==
               (Loaded.toUpper() == kDigest ? QStringLiteral("OK!") : QStringLiteral("N/A"));
    if (DigestCandidates(Loaded).empty())
        return Shown.isEmpty();
    return Shown.isEmpty() || Shown.startsWith(QStringLiteral("OK! (")) ||
           Shown.startsWith(QStringLiteral("N/A ("));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    OpenFuzzWindow();
    Folder = new QTemporaryDir;
    if (!Folder->isValid() || !Write(Folder->filePath(QStringLiteral("f.bin")), "abc"))
        std::abort();
    TheFuzzWindow().form->txtFileName->setText(Folder->filePath(QStringLiteral("f.bin")));
    TheFuzzWindow().form->txtSHA1Value->setText(kDigest);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    FuzzInput Input(Data, Size);
    const std::uint8_t Choices = Input.byte();
    const bool FromList = Choices & 1;
    static constexpr const char *kLists[] = {"SHA1SUMS", "f.bin.sha256", "B2SUMS",
                                             "Fedora-x86_64-CHECKSUM"};
    const QString ListName = QString::fromLatin1(kLists[Input.number(std::size(kLists) - 1)]);
    const std::string_view Rest = Input.rest();
    QByteArray Bytes(Rest.data(), qsizetype(Rest.size()));
    // Now and then far more than a signature file may hold.
    if (Choices & 2)
        Bytes += QByteArray(64 * 1024 + 1 - (Choices >> 2), '\n');

    const QString Signature = Folder->filePath(QStringLiteral("f.bin.SHA1"));
    const QString List = Folder->filePath(ListName);
    QFile::remove(Signature);
    for (const char *Other : kLists)
        QFile::remove(Folder->filePath(QString::fromLatin1(Other)));
    FUZZ_CHECK(Write(FromList ? List : Signature, Bytes), "cannot write the file");

    TfrmMain &Form = *TheFuzzWindow().form;
    const QString Before = QStringLiteral("before");
    Form.txtSHA1ValueCompare->setText(Before);
    const int Boxes = TheFuzzWindow().boxes;
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(Form.txtSHA1ValueCompare, &Press);
    const int Shown = TheFuzzWindow().boxes - Boxes;
    const QString Loaded = Form.txtSHA1ValueCompare->text();
    const std::string Context = "bytes: " + Bytes.left(200).toHex().toStdString() +
                                "\nloaded: " + Loaded.left(200).toStdString() +
                                "\nbox: " + TheFuzzWindow().lastBox.toStdString();

    QString Wanted = Before;
    int BoxesWanted = 1;
    if (!FromList && Bytes.size() <= 64 * 1024) {
        QByteArray Kept = Bytes;
        if (Kept.endsWith("\r\n"))
            Kept.chop(2);
        else if (Kept.endsWith('\n'))
            Kept.chop(1);
        // A line edit holds at most 32767 characters of it, which is never a digest.
        Wanted = QString::fromLatin1(Kept.left(32767));
        BoxesWanted = 0;
    } else if (FromList) {
        const QByteArray Named = ListName.toLatin1();
        const ListedDigest Listed = ChecksumListDigest(
            std::string_view(Bytes.constData(), std::size_t(Bytes.size())), "f.bin",
            std::string_view(Named.constData(), Named.size()), Named.startsWith("f.bin."));
        if (Listed.Digest) {
            Wanted = QString::fromStdString(*Listed.Digest);
            BoxesWanted = 0;
        }
    }
    FUZZ_CHECK(Shown == BoxesWanted, Context);
    FUZZ_CHECK(Loaded == Wanted, Context);
    FUZZ_CHECK(IsVerdictOn(Form.lblStatus->text(), Loaded), Context);
    return 0;
}
