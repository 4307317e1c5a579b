// F5 on the file panel's digest boxes: writing the signature file from the result box and loading
// it into the compare box, driven through the real widgets.

#include "gui/Application.h"
#include "gui/FontColor.h"
#include "mainwindow/Main.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "testsupport/TestFiles.h"

#include "testsupport/BoxRecorder.h"
#include "testsupport/FileLock.h"

#include "gui/ErrorReason.h"
#include "platform/Platform.h"
#include "testsupport/ModalAnswerer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Presses F5 in the digest boxes of a real window and checks what reaches the disk, the compare
// box, the verdict label and the message boxes. init() prepares the window, its folder and the
// signature path before a test row, and cleanup() undoes any change to the folder's permissions. A
// test first puts the signature file or an obstacle in place and sets the language, then creates
// the object that answers and records boxes, and only then sends the key. The failure tests share
// the obstacle functions, which the data rows pass as function pointers. Most texts and digests
// compared are the constants below.
const QString kAbcDigest = u"A9993E364706816ABA3E25717850C26C9CD0D89D"_qs;
const QString kEmptyDigest = u"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"_qs;
// Differs from both digests and ends in a line break, so a byte-for-byte comparison tells a kept
// file from one that was written anew or cut short.
const QByteArray kOldContent = "an older signature\r\n";

const QString kOverwriteEnglish =
    u"The signature file does already exist. Are you sure you want to overwrite it?"_qs;
const QString kOverwriteSwedish =
    u"Signatur-filen finns redan. Är du säker på att du vill skriva över den?"_qs;
const QString kNoSignatureEnglish = u"There are no signature file to read."_qs;
const QString kNoSignatureSwedish = u"Det finns ingen signatur-fil att läsa."_qs;

// The reasons that these tests meet, as the window words them.
QString IsAFolder(bool English)
{
    return English ? u"it is a folder, not a file"_qs : u"det är en mapp, inte en fil"_qs;
}
QString NoPermission(bool English)
{
    return English ? u"permission denied"_qs : u"åtkomst nekad"_qs;
}

// The ways a signature file is kept from being written or read. Each puts its obstacle in place
// for the named file and reports whether it could; a lock taken lives as long as Lock.
using Obstacle = bool (*)(const QString &Signature, std::unique_ptr<FileLock> &Lock);

bool FolderOfThatName(const QString &Signature, std::unique_ptr<FileLock> &)
{
    // The file inside gives the test something to compare afterwards: a write that replaced or
    // emptied the folder would lose it. The lock parameter is unused, but the signature has to
    // match Obstacle.
    return QDir().mkdir(Signature) && WriteFile(Signature + u"/inside"_qs, kOldContent);
}
bool LockedFile(const QString &Signature, std::unique_ptr<FileLock> &Lock)
{
    if (!WriteFile(Signature, kOldContent))
        return false;
    // The content is written before the lock is taken. The lock goes into the caller's pointer, so
    // it outlasts this function and is still held when the key is pressed. If it could not be
    // taken, false is returned and the calling test stops at its QVERIFY instead of testing an
    // unlocked file.
    Lock = std::make_unique<FileLock>(Signature);
    return Lock->held();
}
bool ReadOnlyFolder(const QString &Signature, std::unique_ptr<FileLock> &)
{
    // The file has to be created first, because nothing can be created in the folder once its
    // write permission is gone. The file keeps its own permissions; only the folder that holds it
    // changes. cleanup() gives the write permission back.
    return WriteFile(Signature, kOldContent) &&
           QFile::setPermissions(QFileInfo(Signature).path(), QFile::ReadOwner | QFile::ExeOwner);
}
bool UnreadableFile(const QString &Signature, std::unique_ptr<FileLock> &)
{
    // Only the owner's write permission remains, so the file can still be found by name but
    // opening it for reading is denied to anyone but root.
    return WriteFile(Signature, kAbcDigest.toLatin1()) &&
           QFile::setPermissions(Signature, QFile::WriteOwner);
}
bool LockedDigestFile(const QString &Signature, std::unique_ptr<FileLock> &Lock)
{
    // Unlike LockedFile this holds a digest that could be loaded. If the load went ahead in spite
    // of the lock, the compare box would change to this digest and the test would notice.
    if (!WriteFile(Signature, kAbcDigest.toLatin1()))
        return false;
    Lock = std::make_unique<FileLock>(Signature);
    return Lock->held();
}

const QString kInUseEnglishText = QString::fromUtf16(kInUseEnglish);
const QString kInUseSwedishText = QString::fromUtf16(kInUseSwedish);

} // namespace

// Lets addColumn and QFETCH carry the function pointer. The macro has to stand at global scope,
// after the alias and before the class that uses it in its data tables.
Q_DECLARE_METATYPE(Obstacle)

class SignatureFileTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init()
    {
        // startTestOnFile() has to come first, since the signature path is built from m_file: for
        // a.bin it ends in a.bin.SHA1. No signature file exists at this point, so a test that
        // needs one writes it itself.
        startTestOnFile();
        m_signature = m_file + u".SHA1"_qs;
    }
    void cleanup()
    {
        // Qt Test calls this after a failed or skipped row too. Write permission has to be back
        // before endTest(), because files cannot be deleted from a folder that lacks it. The check
        // covers a row whose init() stopped before there was a folder.
        if (m_folder)
            QFile::setPermissions(m_folder->path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        endTest();
    }

    // F5 with any modifiers writes the 40 bytes of the digest, nothing more, and says nothing.
    void writeWithoutQuestion_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::newRow("F5") << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::newRow("Shift+F5") << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Ctrl+F5") << Qt::KeyboardModifiers(Qt::ControlModifier);
        // Combining the enumerators already yields Qt::KeyboardModifiers, the type of the column.
        // The single ones above have to be converted, as Qt Test insists that the streamed type is
        // exactly the column's.
        QTest::newRow("Ctrl+Alt+Shift+F5")
            << (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    }
    void writeWithoutQuestion()
    {
        QFETCH(Qt::KeyboardModifiers, held);
        TfrmMain &Form = *m_form;
        Form.txtSHA1Value->setFocus();
        // Created before the key press so that a box opened by it would be counted.
        BoxRecorder Boxes;
        QTest::keyClick(Form.txtSHA1Value, Qt::Key_F5, held);
        QCOMPARE(Boxes.count(), 0);
        QCOMPARE(ReadFile(m_signature), kAbcDigest.toLatin1());
        QCOMPARE(QApplication::focusWidget(), Form.txtSHA1Value);
        QCOMPARE(Form.txtSHA1ValueCompare->text(), QString());
        // Nothing left beside it but the two files.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"a.bin"_qs, u"a.bin.SHA1"_qs}));
    }

    // An existing signature file is replaced only on Yes.
    void overwrite_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("No") << u"/ENGLISH"_qs << kOverwriteEnglish << u"Confirm"_qs
                            << QMessageBox::No << kOldContent;
        QTest::newRow("Yes") << u"/ENGLISH"_qs << kOverwriteEnglish << u"Confirm"_qs
                             << QMessageBox::Yes << kAbcDigest.toLatin1();
        // Enter names no button, so finding the new content shows that Yes is what the box takes
        // by default. It backs the check of defaultButton in overwrite() with the real effect.
        QTest::newRow("Enter") << u"/ENGLISH"_qs << kOverwriteEnglish << u"Confirm"_qs
                               << ModalAnswerer::Enter << kAbcDigest.toLatin1();
        QTest::newRow("Nej") << u"/SWEDISH"_qs << kOverwriteSwedish << u"Bekräfta"_qs
                             << QMessageBox::No << kOldContent;
    }
    void overwrite()
    {
        QFETCH(QString, language);
        QFETCH(QString, question);
        QFETCH(QString, caption);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QByteArray, content);
        // The window exists since init(), so the Swedish row passes only if the language is looked
        // up when the question is put, not when the window is built.
        platform::setCommandLineParameters(QStringList{language});
        QVERIFY(WriteFile(m_signature, kOldContent));
        ModalAnswerer Answerer({answer});
        QTest::keyClick(m_form->txtSHA1Value, Qt::Key_F5);
        QCOMPARE(Answerer.count(), 1);
        QCOMPARE(Answerer.box().text, question);
        QCOMPARE(Answerer.box().caption, caption);
        QCOMPARE(Answerer.box().icon, QMessageBox::Question);
        QCOMPARE(Answerer.box().defaultButton, QMessageBox::Yes);
        QCOMPARE(Answerer.box().owner, m_form.get());
        // The answer alone decides this: after No the 20 old bytes are still there, after Yes or
        // Enter exactly the 40 characters of the digest.
        QCOMPARE(ReadFile(m_signature), content);
    }

    // The digest shown is written for whatever file is named at the moment of the key press.
    void digestGoesToTheFileNamedNow()
    {
        // b.bin has to exist, as F5 does nothing for a missing file. Its own content plays no
        // part: the result box still shows the digest from init(), and that is what must land in
        // b.bin.SHA1.
        const QString Other = m_folder->filePath(u"b.bin"_qs);
        QVERIFY(WriteFile(Other, "another file"));
        m_form->txtFileName->setText(Other);
        BoxRecorder Boxes;
        QTest::keyClick(m_form->txtSHA1Value, Qt::Key_F5);
        QCOMPARE(Boxes.count(), 0);
        QCOMPARE(ReadFile(Other + u".SHA1"_qs), kAbcDigest.toLatin1());
        QVERIFY(!QFile::exists(m_signature));
    }

    // Loaded as it stands but for one final line break, judged at once, the caret at the end and
    // nothing selected.
    void load_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("caption");
        // The colour is expected on both the label and the compare box. A full digest that matches
        // in either letter case gives green, another full digest maroon, and text that is no
        // digest leaves the label empty and the colour black.
        QTest::addColumn<QColor>("colour");
        const QByteArray Digest = kAbcDigest.toLatin1();
        QTest::newRow("the digest") << Digest << kAbcDigest << u"OK!"_qs << clGreen;
        QTest::newRow("lower case")
            << kAbcDigest.toLower().toLatin1() << kAbcDigest.toLower() << u"OK!"_qs << clGreen;
        QTest::newRow("another digest")
            << kEmptyDigest.toLatin1() << kEmptyDigest << u"N/A"_qs << clMaroon;
        QTest::newRow("LF after it, as echo writes it") << Digest + "\n"
                                                        << kAbcDigest << u"OK!"_qs << clGreen;
        QTest::newRow("CR LF after it") << Digest + "\r\n" << kAbcDigest << u"OK!"_qs << clGreen;
        QTest::newRow("another digest and LF") << kEmptyDigest.toLatin1() + "\n"
                                               << kEmptyDigest << u"N/A"_qs << clMaroon;
        // Only one line break is taken off. The digest and two LFs are 42 characters; 41 remain,
        // which is no digest, so no verdict appears. With two CR LFs, 44 characters become 42.
        QTest::newRow("two LFs keep one") << Digest + "\n\n"
                                          << kAbcDigest + u"\n"_qs << QString() << clBlack;
        QTest::newRow("two CR LFs keep one") << Digest + "\r\n\r\n"
                                             << kAbcDigest + u"\r\n"_qs << QString() << clBlack;
        // A CR counts only as part of a final CR LF. Alone, or after an LF as in the next row, it
        // stays in the text and spoils the digest.
        QTest::newRow("a lone CR is kept")
            << Digest + "\r" << kAbcDigest + u"\r"_qs << QString() << clBlack;
        QTest::newRow("LF CR is kept whole")
            << Digest + "\n\r" << kAbcDigest + u"\n\r"_qs << QString() << clBlack;
        QTest::newRow("a line break before it is kept")
            << "\n" + Digest << u"\n"_qs + kAbcDigest << QString() << clBlack;
        // The LF is removed but the space before it is not, so 41 characters remain. Nothing is
        // trimmed beyond the line break.
        QTest::newRow("a space after it is kept") << Digest + " \n"
                                                  << kAbcDigest + u" "_qs << QString() << clBlack;
        QTest::newRow("as sha1sum writes it")
            << kAbcDigest.toLower().toLatin1() + "  a.bin\n"
            << kAbcDigest.toLower() + u"  a.bin"_qs << QString() << clBlack;
        QTest::newRow("only a line break")
            << QByteArray("\r\n") << QString() << QString() << clBlack;
        QTest::newRow("empty") << QByteArray() << QString() << QString() << clBlack;
        // Loaded, not refused; a line edit shows at most 32767 characters of it, which is never a
        // digest, so the verdict is the same as for the whole.
        const QByteArray Largest = Digest + QByteArray(64 * 1024 - Digest.size(), 'x');
        // The 40 characters of the digest and 65496 times x make exactly 65536 bytes, the last
        // size accepted; tooLarge() starts one byte higher.
        QTest::newRow("64 KiB, the most that is loaded")
            << Largest << QString::fromLatin1(Largest.left(32767)) << QString() << clBlack;
    }
    void load()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, loaded);
        QFETCH(QString, caption);
        QFETCH(QColor, colour);
        QVERIFY(WriteFile(m_signature, content));
        TfrmMain &Form = *m_form;
        // The earlier text and the selection show that the load replaces the whole content.
        // Inserting at the caret or over the selection, which covers the four characters "ped ",
        // would leave parts of it behind.
        Form.txtSHA1ValueCompare->setText(u"typed before"_qs);
        Form.txtSHA1ValueCompare->setFocus();
        Form.txtSHA1ValueCompare->setSelection(2, 4);
        BoxRecorder Boxes;
        QTest::keyClick(Form.txtSHA1ValueCompare, Qt::Key_F5);
        QCOMPARE(Boxes.count(), 0);
        QCOMPARE(Form.txtSHA1ValueCompare->text(), loaded);
        QCOMPARE(Form.lblStatus->text(), caption);
        QCOMPARE(FontColor(Form.lblStatus), colour);
        QCOMPARE(FontColor(Form.txtSHA1ValueCompare), colour);
        QCOMPARE(QApplication::focusWidget(), Form.txtSHA1ValueCompare);
        // loaded is what the box can hold, so for the 64 KiB row the caret is expected at 32767
        // and not at 65536.
        QCOMPARE(Form.txtSHA1ValueCompare->cursorPosition(), loaded.size());
        QVERIFY(!Form.txtSHA1ValueCompare->hasSelectedText());
    }

    // A file too large to be a signature file is not loaded, nor read beyond the limit: the user
    // is told, and the compare box and the verdict stay as they were.
    void tooLarge_data()
    {
        QTest::addColumn<QString>("language");
        // 64 bits are needed for the last row: 8 shifted by 30 is 8589934592, more than a 32-bit
        // integer holds, so the 8 is converted before the shift.
        QTest::addColumn<qint64>("size");
        // Keeps its %1 placeholder, because the path of the signature file is known only once
        // init() has run; tooLarge() fills it in.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        const QString English = u"The file \"%1\" is too large to be a signature file."_qs;
        QTest::newRow("one byte over 64 KiB")
            << u"/ENGLISH"_qs << qint64(64 * 1024 + 1) << English << u"Error"_qs;
        QTest::newRow("Swedish") << u"/SWEDISH"_qs << qint64(64 * 1024 + 1)
                                 << u"Filen \"%1\" är för stor för att vara en signatur-fil."_qs
                                 << u"Fel"_qs;
        // Sparse, so it costs no disk; read whole it would take minutes and gigabytes.
        QTest::newRow("8 GiB") << u"/ENGLISH"_qs << (qint64(8) << 30) << English << u"Error"_qs;
    }
    void tooLarge()
    {
        QFETCH(QString, language);
        QFETCH(qint64, size);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        platform::setCommandLineParameters(QStringList{language});
        // It starts with the right digest: what it holds does not matter, only its size.
        QVERIFY(WriteFile(m_signature, kAbcDigest.toLatin1()));
        // resize() lengthens the file with zero bytes after the digest. Some file systems cannot
        // hold 8 GiB in one file; that says nothing about the window, so the row is skipped and
        // not failed.
        if (!QFile::resize(m_signature, size))
            QSKIP("the file system refuses a file of this size");
        TfrmMain &Form = *m_form;
        // Setting another digest brings up the verdict N/A in maroon before the key press. The
        // checks at the end would fail if the refused load cleared the box, or loaded the matching
        // digest at the start of the file.
        Form.txtSHA1ValueCompare->setText(kEmptyDigest);
        BoxRecorder Boxes({QMessageBox::Ok});
        QTest::keyClick(Form.txtSHA1ValueCompare, Qt::Key_F5);
        QCOMPARE(Boxes.count(), 1);
        QCOMPARE(Boxes.box().text, message.arg(m_signature));
        QCOMPARE(Boxes.box().caption, caption);
        QCOMPARE(Boxes.box().icon, QMessageBox::Critical);
        QCOMPARE(Boxes.box().owner, m_form.get());
        QCOMPARE(Form.txtSHA1ValueCompare->text(), kEmptyDigest);
        QCOMPARE(Form.lblStatus->text(), u"N/A"_qs);
        QCOMPARE(FontColor(Form.lblStatus), clMaroon);
    }

    // Written, then loaded: the round trip the commands exist for.
    void writeThenLoad()
    {
        QTest::keyClick(m_form->txtSHA1Value, Qt::Key_F5);
        // Shift is held to show that a modifier does not stop the load either. It depends on the
        // key press before it, since without that file an error box would open instead.
        QTest::keyClick(m_form->txtSHA1ValueCompare, Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(m_form->txtSHA1ValueCompare->text(), kAbcDigest);
        QCOMPARE(m_form->lblStatus->text(), u"OK!"_qs);
    }

    void noSignatureFileToLoad_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::newRow("English") << u"/ENGLISH"_qs << kNoSignatureEnglish << u"Error"_qs;
        QTest::newRow("Swedish") << u"/SWEDISH"_qs << kNoSignatureSwedish << u"Fel"_qs;
    }
    void noSignatureFileToLoad()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        platform::setCommandLineParameters(QStringList{language});
        // The matching digest gives the verdict OK! beforehand, so the last two checks show that
        // the failed load left both the box and the verdict alone.
        m_form->txtSHA1ValueCompare->setText(kAbcDigest);
        BoxRecorder Boxes({QMessageBox::Ok});
        QTest::keyClick(m_form->txtSHA1ValueCompare, Qt::Key_F5);
        QCOMPARE(Boxes.count(), 1);
        QCOMPARE(Boxes.box().text, message);
        QCOMPARE(Boxes.box().caption, caption);
        QCOMPARE(Boxes.box().icon, QMessageBox::Critical);
        QCOMPARE(Boxes.box().owner, m_form.get());
        QCOMPARE(m_form->txtSHA1ValueCompare->text(), kAbcDigest);
        QCOMPARE(m_form->lblStatus->text(), u"OK!"_qs);
    }

    // Without an existing file named, or without a full digest to write, F5 does nothing and says
    // nothing; nor does any other key.
    void nothingToDo_data()
    {
        QTest::addColumn<QString>("fileName"); // in the folder; "" stays empty
        QTest::addColumn<QString>("digest");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<bool>("compareBoxToo"); // else a.bin exists and has no signature file
        QTest::newRow("empty name") << QString() << kAbcDigest << Qt::Key_F5 << true;
        QTest::newRow("missing file") << u"missing.bin"_qs << kAbcDigest << Qt::Key_F5 << true;
        QTest::newRow("a folder") << u"folder"_qs << kAbcDigest << Qt::Key_F5 << true;
        // The compare box is left out for these three rows: a.bin exists without a signature file,
        // so F5 there would rightly open the error box and the count would not be 0.
        QTest::newRow("empty result") << u"a.bin"_qs << QString() << Qt::Key_F5 << false;
        // One character too few here and one too many in the next row enclose the only length that
        // is written, 40.
        QTest::newRow("39 characters") << u"a.bin"_qs << kAbcDigest.left(39) << Qt::Key_F5 << false;
        QTest::newRow("41 characters") << u"a.bin"_qs << kAbcDigest + u'0' << Qt::Key_F5 << false;
        QTest::newRow("F4") << u"a.bin"_qs << kAbcDigest << Qt::Key_F4 << true;
    }
    void nothingToDo()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, digest);
        QFETCH(Qt::Key, key);
        QFETCH(bool, compareBoxToo);
        QVERIFY(QDir(m_folder->path()).mkdir(u"folder"_qs));
        // Signature files that F5 in the compare box would load if it acted.
        for (const QString &Name : {u"missing.bin.SHA1"_qs, u"folder.SHA1"_qs})
            QVERIFY(WriteFile(m_folder->filePath(Name), kEmptyDigest.toLatin1()));
        TfrmMain &Form = *m_form;
        // An empty name is set directly, because filePath() with an empty name would yield the
        // path of the folder and not an empty box.
        Form.txtFileName->setText(fileName.isEmpty() ? QString() : m_folder->filePath(fileName));
        Form.txtSHA1Value->setText(digest);
        Form.txtSHA1ValueCompare->setText(u"as it was"_qs);
        // Taken after the folder and the planted signature files are in place, so that any
        // difference later comes from the key press.
        const QStringList Before =
            QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden);
        BoxRecorder Boxes;

        QTest::keyClick(Form.txtSHA1Value, key);
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden), Before);
        if (compareBoxToo) {
            QTest::keyClick(Form.txtSHA1ValueCompare, key);
            QCOMPARE(Form.txtSHA1ValueCompare->text(), u"as it was"_qs);
        }
        QCOMPARE(Boxes.count(), 0);
        QCOMPARE(Form.txtSHA1Value->text(), digest);
    }

    // A signature file that cannot be replaced stays as it was, and the user is told which file
    // and why; the digest is still there to try again.
    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Obstacle>("obstacle");
        QTest::addColumn<bool>("rootPasses"); // root writes into any folder
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("kept"); // the file whose old content must stay
        // When a signature file exists, the question comes before the attempt to write, so those
        // rows see two boxes: the question and then the error.
        QTest::addColumn<bool>("asked");   // a folder of that name is not a signature file
        // Only files are counted, not folders. With a folder named a.bin.SHA1 that leaves a.bin
        // alone, hence 1; otherwise a.bin and the kept signature file make 2.
        QTest::addColumn<int>("filesLeft");
        QTest::newRow("a folder of that name")
            << u"/ENGLISH"_qs << Obstacle(FolderOfThatName) << false << IsAFolder(true)
            << u"a.bin.SHA1/inside"_qs << false << 1;
        QTest::newRow("locked by another program")
            << u"/ENGLISH"_qs << Obstacle(LockedFile) << false << kInUseEnglishText
            << u"a.bin.SHA1"_qs << true << 2;
        QTest::newRow("a folder without write permission")
            << u"/ENGLISH"_qs << Obstacle(ReadOnlyFolder) << true << NoPermission(true)
            << u"a.bin.SHA1"_qs << true << 2;
        QTest::newRow("Swedish") << u"/SWEDISH"_qs << Obstacle(LockedFile) << false
                                 << kInUseSwedishText << u"a.bin.SHA1"_qs << true << 2;
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(QString, language);
        QFETCH(Obstacle, obstacle);
        QFETCH(bool, rootPasses);
        QFETCH(QString, reason);
        QFETCH(QString, kept);
        QFETCH(bool, asked);
        QFETCH(int, filesLeft);
        platform::setCommandLineParameters(QStringList{language});
        const bool English = language == u"/ENGLISH"_qs;
        // Permissions do not hold root back, so the write would succeed and the row would fail for
        // the wrong reason. The skip comes before the obstacle is set up.
        if (rootPasses && ::geteuid() == 0)
            QSKIP("root writes into any folder");
        // Owned by the test body so that the lock lasts through the key press and the checks, and
        // is released on every way out of the function.
        std::unique_ptr<FileLock> Lock;
        QVERIFY(obstacle(m_signature, Lock));
        // Both values go in with one call to arg(), so a percent sign and digit in the path would
        // not be taken for a placeholder, as could happen with two calls in a row.
        const QString Message = (English ? u"The signature file \"%1\" could not be written: %2."_qs
                                         : u"Signatur-filen \"%1\" kunde inte skrivas: %2."_qs)
                                    .arg(m_signature, reason);
        // The answers are in the order of the boxes: Yes agrees to overwrite so that the write is
        // really tried, and Ok closes the error. The folder row gets only the error.
        BoxRecorder Boxes(asked ? QList{QMessageBox::Yes, QMessageBox::Ok}
                                : QList{QMessageBox::Ok});
        QTest::keyClick(m_form->txtSHA1Value, Qt::Key_F5);
        QCOMPARE(Boxes.count(), asked ? 2 : 1);
        // The error is the last box, at index 1 after the question or at index 0 without it.
        const ShownBox &Error = Boxes.box(asked ? 1 : 0);
        QCOMPARE(Error.text, Message);
        QCOMPARE(Error.icon, QMessageBox::Critical);
        QCOMPARE(Error.caption, English ? u"Error"_qs : u"Fel"_qs);
        QCOMPARE(Error.owner, m_form.get());
        QCOMPARE(ReadFile(m_folder->filePath(kept)), kOldContent);
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden).size(),
                 filesLeft); // no temporary file left behind
        QCOMPARE(m_form->txtSHA1Value->text(), kAbcDigest);
    }

    // A signature file that exists but cannot be read is reported, never loaded in part or as
    // empty; the compare box keeps what it had.
    void unreadableSignatureFile_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Obstacle>("obstacle");
        QTest::addColumn<bool>("rootPasses"); // root reads any file
        QTest::addColumn<QString>("reason");
        QTest::newRow("locked by another program")
            << u"/ENGLISH"_qs << Obstacle(LockedDigestFile) << false << kInUseEnglishText;
        QTest::newRow("no permission to read")
            << u"/ENGLISH"_qs << Obstacle(UnreadableFile) << true << NoPermission(true);
        QTest::newRow("Swedish") << u"/SWEDISH"_qs << Obstacle(LockedDigestFile) << false
                                 << kInUseSwedishText;
    }
    void unreadableSignatureFile()
    {
        QFETCH(QString, language);
        QFETCH(Obstacle, obstacle);
        QFETCH(bool, rootPasses);
        QFETCH(QString, reason);
        platform::setCommandLineParameters(QStringList{language});
        const bool English = language == u"/ENGLISH"_qs;
        if (rootPasses && ::geteuid() == 0)
            QSKIP("root reads any file");
        std::unique_ptr<FileLock> Lock;
        QVERIFY(obstacle(m_signature, Lock));
        TfrmMain &Form = *m_form;
        // Both obstacles put kAbcDigest in the file, so a load that got through would change this
        // text and turn the verdict from N/A to OK!.
        Form.txtSHA1ValueCompare->setText(kEmptyDigest);
        BoxRecorder Boxes({QMessageBox::Ok});
        QTest::keyClick(Form.txtSHA1ValueCompare, Qt::Key_F5);
        QCOMPARE(Boxes.count(), 1);
        QCOMPARE(Boxes.box().text, (English ? u"The signature file \"%1\" could not be read: %2."_qs
                                            : u"Signatur-filen \"%1\" kunde inte läsas: %2."_qs)
                                       .arg(m_signature, reason));
        QCOMPARE(Boxes.box().icon, QMessageBox::Critical);
        QCOMPARE(Form.txtSHA1ValueCompare->text(), kEmptyDigest);
        QCOMPARE(Form.lblStatus->text(), u"N/A"_qs);
    }

private:
    // Full path of the signature file that belongs to m_file, set anew by init(). It does not
    // follow a later change of the name in the window.
    QString m_signature;
};

KVSHA1_WINDOW_TEST_MAIN(SignatureFileTest)

#include "SignatureFileTest.moc"
