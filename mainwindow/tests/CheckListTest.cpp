// F5 in the compare box with no signature file: the digest for the file in its own digest files
// and the checksum lists beside it, in any algorithm, the strongest of them; the errors when there
// is none, when the lines disagree or the list is too large, and the focus after Calculate.

#include "gui/Application.h"
#include "gui/FileFailure.h"
#include "gui/FontColor.h"
#include "mainwindow/Main.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "testsupport/TestFiles.h"

#include "platform/Platform.h"
#include "testsupport/BoxRecorder.h"
#include "testsupport/FileLock.h"
#include "testsupport/OpenSSLOneShot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <memory>

namespace {
const QString kAbcDigest = u"A9993E364706816ABA3E25717850C26C9CD0D89D"_qs;
const QByteArray kAbcLower = "a9993e364706816aba3e25717850c26c9cd0d89d";
const QByteArray kEmptyLower = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
const QByteArray kSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

const char *const kMd5Ok =
    "OK! (MD5, which guards only against accidents, not against someone who wants to deceive)";

// Of "abc", the file's bytes.
QByteArray Abc(DigestAlgorithm Algorithm)
{
    return QByteArray::fromStdString(OpenSSLOneShot(Algorithm, QByteArray("abc")).hex());
}
} // namespace

class CheckListTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init() { startTestOnFile(); }
    void cleanup() { endTest(); }

    // The line is loaded and judged as a signature file's digest would be, from each list.
    void loadFromList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("caption");
        QTest::newRow("a.bin.sha1, GNU") << u"a.bin.sha1"_qs << kAbcLower + "  a.bin\n"
                                         << QString::fromLatin1(kAbcLower) << u"OK!"_qs;
        QTest::newRow("SHA1SUMS, BSD")
            << u"SHA1SUMS"_qs << "SHA1 (a.bin) = " + kAbcLower.toUpper() + "\n"
            << kAbcDigest << u"OK!"_qs;
        QTest::newRow("sha1sums.txt, another digest")
            << u"sha1sums.txt"_qs << kEmptyLower + " *a.bin\n"
            << QString::fromLatin1(kEmptyLower) << u"N/A"_qs;
        // Untagged lines of 64 digits in a list that does not name its algorithm; the stronger
        // wins over the SHA-1 line.
        QTest::newRow("CHECKSUMS, CR LF, SHA-256 first")
            << u"CHECKSUMS"_qs
            << kSha256 + "  a.bin\r\n" + kEmptyLower + "  b.bin\r\n" + kAbcLower + "  ./a.bin\r\n"
            << QString::fromLatin1(kSha256) << u"OK! (SHA-256)"_qs;

        using enum DigestAlgorithm;
        const QByteArray B2 = Abc(BLAKE2b512), S512 = Abc(SHA512), Md5 = Abc(MD5);
        const struct {
            const char *List;
            QByteArray Content;
            QByteArray Loaded;
            const char *Caption;
        } Rows[] = {
            {"a.bin.sha256", kSha256 + "  a.bin\n", kSha256, "OK! (SHA-256)"},
            {"a.bin.SHA256", kSha256 + "\n", kSha256, "OK! (SHA-256)"}, // a bare digest
            {"a.bin.sha256", "  " + kSha256.toUpper() + " \r\n", kSha256.toUpper(),
             "OK! (SHA-256)"},
            // openSUSE's "-Current" file names the snapshot it stands for.
            {"a.bin.sha256", kSha256 + "  a-Snapshot20240101.bin\n", kSha256, "OK! (SHA-256)"},
            {"a.bin.sha512", S512.toUpper() + "\n", S512.toUpper(), "OK! (SHA-512)"},
            {"a.bin.Sha1", kAbcLower + "\n", kAbcLower, "OK!"},
            {"a.bin.md5", Md5 + "  a.bin\n", Md5, kMd5Ok},
            {"a.bin.b2", "BLAKE2b (a.bin) = " + B2 + "\n", B2, "OK! (BLAKE2b-512)"},
            {"SHA256SUMS", kEmptyLower + kEmptyLower.left(24) + "  b.bin\n" + kSha256 + " *a.bin\n",
             kSha256, "OK! (SHA-256)"},
            {"SHA512SUMS", S512 + "  a.bin\n", S512, "OK! (SHA-512)"},
            {"MD5SUMS", Md5 + "  a.bin\n", Md5, kMd5Ok},
            {"B2SUMS", B2 + "  a.bin\n", B2, "OK! (BLAKE2b-512)"},
            {"b2sums.txt", B2 + "  a.bin\n", B2, "OK! (BLAKE2b-512)"},
            {"sha256sum.txt", kSha256 + "  a.bin\n", kSha256, "OK! (SHA-256)"},
            {"sha256sums.txt", kSha256 + "  a.bin\n", kSha256, "OK! (SHA-256)"},
            {"SHASUMS256.txt", kSha256 + "  a.bin\n", kSha256, "OK! (SHA-256)"},
            {"checksums.txt", kSha256 + "  a.bin\n", kSha256, "OK! (SHA-256)"},
            {"Fedora-Workstation-39-x86_64-CHECKSUM",
             "# a.bin: 3 bytes\nSHA256 (a.bin) = " + kSha256 + "\n", kSha256, "OK! (SHA-256)"},
            {"CHECKSUM.SHA256-FreeBSD-14.0-RELEASE-amd64",
             "SHA256 (b.bin) = " + kSha256 + "\nSHA256 (a.bin) = " + kSha256 + "\n", kSha256,
             "OK! (SHA-256)"},
            {"CHECKSUM.SHA512", "SHA512 (a.bin) = " + S512 + "\n", S512, "OK! (SHA-512)"},
            // The list's name is wrong; the compare box tries every algorithm of the length.
            {"SHA512SUMS", Abc(SHA3_512) + "  a.bin\n", Abc(SHA3_512), "OK! (SHA3-512)"},
        };
        for (const auto &Row : Rows)
            QTest::addRow("%s: %s", Row.List, Row.Content.left(40).constData())
                << QString::fromLatin1(Row.List) << Row.Content << QString::fromLatin1(Row.Loaded)
                << QString::fromLatin1(Row.Caption);
    }
    void loadFromList()
    {
        QFETCH(QString, list);
        QFETCH(QByteArray, content);
        QFETCH(QString, loaded);
        QFETCH(QString, caption);
        QVERIFY(WriteFile(m_folder->filePath(list), content));
        TfrmMain &Form = *m_form;
        Form.txtSHA1ValueCompare->setText(u"typed before"_qs);
        Form.txtSHA1ValueCompare->setFocus();
        BoxRecorder Boxes;
        QTest::keyClick(Form.txtSHA1ValueCompare, Qt::Key_F5);
        QCOMPARE(Boxes.count(), 0);
        QCOMPARE(Form.txtSHA1ValueCompare->text(), loaded);
        // Digests of other algorithms than SHA-1 are read first, after a moment.
        QTRY_COMPARE(Form.lblStatus->text(), caption);
        QCOMPARE(Boxes.count(), 0);
        QCOMPARE(QApplication::focusWidget(), Form.txtSHA1ValueCompare);
        QCOMPARE(Form.txtSHA1ValueCompare->cursorPosition(), loaded.size());
    }

    // Of the digests found beside the file, the strongest algorithm's is loaded.
    void strongestAlgorithmWins()
    {
        using enum DigestAlgorithm;
        const QList<std::pair<const char *, QByteArray>> Lists = {
            {"a.bin.md5", Abc(MD5) + "  a.bin\n"},
            {"SHA1SUMS", kAbcLower + "  a.bin\n"},
            {"SHA256SUMS", kSha256 + "  a.bin\n"},
            {"B2SUMS", Abc(BLAKE2b512) + "  a.bin\n"},
            {"checksums.txt", "SHA512 (a.bin) = " + Abc(SHA512) + "\n"},
        };
        for (const auto &[List, Content] : Lists)
            QVERIFY(WriteFile(m_folder->filePath(QString::fromLatin1(List)), Content));
        for (const auto &[Removed, Loaded] : {std::pair{"checksums.txt", Abc(SHA512)},
                                              {"B2SUMS", Abc(BLAKE2b512)},
                                              {"SHA256SUMS", kSha256},
                                              {"SHA1SUMS", kAbcLower},
                                              {"", Abc(MD5)}}) {
            QTest::keyClick(m_form->txtSHA1ValueCompare, Qt::Key_F5);
            QCOMPARE(m_form->txtSHA1ValueCompare->text(), QString::fromLatin1(Loaded));
            if (*Removed)
                QVERIFY(QFile::remove(m_folder->filePath(QString::fromLatin1(Removed))));
        }
    }

    // A signature file is loaded first; the lists are not consulted beside it.
    void signatureFileFirst()
    {
        QVERIFY(WriteFile(m_file + u".SHA1"_qs, kEmptyLower));
        QVERIFY(WriteFile(m_folder->filePath(u"SHA1SUMS"_qs), kAbcLower + "  a.bin\n"));
        QTest::keyClick(m_form->txtSHA1ValueCompare, Qt::Key_F5);
        QCOMPARE(m_form->txtSHA1ValueCompare->text(), QString::fromLatin1(kEmptyLower));
        QCOMPARE(m_form->lblStatus->text(), u"N/A"_qs);
    }

    // Lists without a line for the file give the same error as no list at all.
    void noLineForTheFile_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("English") << u"/ENGLISH"_qs << u"There are no signature file to read."_qs;
        QTest::newRow("Swedish") << u"/SWEDISH"_qs << u"Det finns ingen signatur-fil att läsa."_qs;
    }
    void noLineForTheFile()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        platform::setCommandLineParameters(QStringList{language});
        QVERIFY(WriteFile(m_folder->filePath(u"SHA1SUMS"_qs),
                          kAbcLower + "  b.bin\n" + kAbcLower + "  sub/a.bin\n"));
        QVERIFY(WriteFile(m_folder->filePath(u"CHECKSUMS"_qs), "SHA256 (b.bin) = " + kSha256));
        QVERIFY(WriteFile(m_folder->filePath(u"b.bin.sha256"_qs), kSha256));
        m_form->txtSHA1ValueCompare->setText(kAbcDigest);
        BoxRecorder Boxes({QMessageBox::Ok});
        QTest::keyClick(m_form->txtSHA1ValueCompare, Qt::Key_F5);
        QCOMPARE(Boxes.count(), 1);
        QCOMPARE(Boxes.box().text, message);
        QCOMPARE(Boxes.box().icon, QMessageBox::Critical);
        QCOMPARE(m_form->txtSHA1ValueCompare->text(), kAbcDigest);
    }

    // Lines for the file that disagree give no verdict, in either order, whichever is right:
    // the box says so and the compare box keeps what it had.
    void conflictingLines_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QByteArray Wrong(40, 'b');
        const QString English =
            u"The checksum list \"%1\" has lines for \"a.bin\" with different digests, so it "
            "gives no answer."_qs;
        const QString Swedish = u"Kontrollsummelistan \"%1\" har rader för \"a.bin\" med olika "
                                "summor och ger därför inget svar."_qs;
        QTest::newRow("right line first")
            << u"/ENGLISH"_qs << kAbcLower + "  a.bin\n" + Wrong + "  a.bin\n"
            << English;
        QTest::newRow("wrong line first")
            << u"/ENGLISH"_qs << Wrong + "  a.bin\n" + kAbcLower + "  a.bin\n"
            << English;
        QTest::newRow("Swedish") << u"/SWEDISH"_qs
                                 << kAbcLower + "  a.bin\n" + Wrong + "  ./a.bin\n"
                                 << Swedish;
    }
    void conflictingLines()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        platform::setCommandLineParameters(QStringList{language});
        const QString List = m_folder->filePath(u"SHA1SUMS"_qs);
        QVERIFY(WriteFile(List, content));
        TfrmMain &Form = *m_form;
        Form.txtSHA1ValueCompare->setText(u"typed before"_qs);
        BoxRecorder Boxes({QMessageBox::Ok});
        QTest::keyClick(Form.txtSHA1ValueCompare, Qt::Key_F5);
        QCOMPARE(Boxes.count(), 1);
        QCOMPARE(Boxes.box().text, message.arg(List));
        QCOMPARE(Boxes.box().icon, QMessageBox::Critical);
        QCOMPARE(Form.txtSHA1ValueCompare->text(), u"typed before"_qs);
        QCOMPARE(Form.lblStatus->text(), QString());
    }

    // A list over 16 MiB is not read, nor one that another program holds locked; with no other
    // list to answer, the user is told which and why, since its line might have been the one.
    void unreadableList_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("message");
        const qint64 TooLarge = 16 * 1024 * 1024 + 1;
        QTest::newRow("too large")
            << u"/ENGLISH"_qs << TooLarge << false
            << u"The checksum list \"%1\" is larger than 16 MiB and was not read."_qs;
        QTest::newRow("too large, Swedish")
            << u"/SWEDISH"_qs << TooLarge << false
            << u"Kontrollsummelistan \"%1\" är större än 16 MiB och lästes inte."_qs;
        QTest::newRow("locked") << u"/ENGLISH"_qs << qint64(0) << true
                                << u"The checksum list \"%1\" could not be read: %2."_qs;
        QTest::newRow("locked, Swedish") << u"/SWEDISH"_qs << qint64(0) << true
                                         << u"Kontrollsummelistan \"%1\" kunde inte läsas: %2."_qs;
    }
    void unreadableList()
    {
        QFETCH(QString, language);
        QFETCH(qint64, size);
        QFETCH(bool, locked);
        QFETCH(QString, message);
        platform::setCommandLineParameters(QStringList{language});
        const QString List = m_folder->filePath(u"SHA1SUMS"_qs);
        // The line is there, but the list cannot be read. Sparse, so its size costs no disk.
        QVERIFY(WriteFile(List, kAbcLower + "  a.bin\n"));
        if (size > 0)
            QVERIFY(QFile::resize(List, size));
        const FileLock Lock(locked ? List : QString());
        QCOMPARE(Lock.held(), locked);
        BoxRecorder Boxes({QMessageBox::Ok});
        QTest::keyClick(m_form->txtSHA1ValueCompare, Qt::Key_F5);
        QCOMPARE(Boxes.count(), 1);
        // The reason is worded as for every file that cannot be read.
        const QString Reason = FileFailureReason(FileResult{FileStatus::Locked, EWOULDBLOCK});
        QCOMPARE(Boxes.box().text, locked ? message.arg(List, Reason) : message.arg(List));
        QCOMPARE(Boxes.box().icon, QMessageBox::Critical);
        QCOMPARE(m_form->txtSHA1ValueCompare->text(), QString());
    }

    // After Calculate the focus goes to the compare box when F5 there would find a line, as for
    // a signature file.
    void focusAfterCalculate_data()
    {
        QTest::addColumn<QByteArray>("sums"); // SHA1SUMS; empty: none
        QTest::addColumn<bool>("toCompareBox");
        QTest::newRow("no list") << QByteArray() << false;
        QTest::newRow("a line for the file") << kEmptyLower + "  a.bin\n" << true;
        QTest::newRow("no line for the file") << kAbcLower + "  b.bin\n" << false;
        QTest::newRow("lines that disagree") << kAbcLower + "  a.bin\n" + kEmptyLower + "  a.bin\n"
                                             << false;
    }
    void focusAfterCalculate()
    {
        QFETCH(QByteArray, sums);
        QFETCH(bool, toCompareBox);
        if (!sums.isEmpty())
            QVERIFY(WriteFile(m_folder->filePath(u"SHA1SUMS"_qs), sums));
        TfrmMain &Form = *m_form;
        BoxRecorder Boxes({QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
        QCOMPARE(Boxes.count(), 1);
        QCOMPARE(Form.txtSHA1Value->text(), kAbcDigest);
        QCOMPARE(Form.focusWidget(), toCompareBox ? Form.txtSHA1ValueCompare : Form.txtSHA1Value);
    }

    // Writing makes a.bin.SHA1 and leaves the lists as they are.
    void writeLeavesListsAlone()
    {
        const QByteArray Sums = kEmptyLower + "  a.bin\n";
        QVERIFY(WriteFile(m_folder->filePath(u"SHA1SUMS"_qs), Sums));
        BoxRecorder Boxes;
        QTest::keyClick(m_form->txtSHA1Value, Qt::Key_F5);
        QCOMPARE(Boxes.count(), 0);
        QCOMPARE(ReadFile(m_file + u".SHA1"_qs), kAbcDigest.toLatin1());
        QCOMPARE(ReadFile(m_folder->filePath(u"SHA1SUMS"_qs)), Sums);
        QStringList Files = QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden);
        Files.sort();
        QCOMPARE(Files, (QStringList{u"SHA1SUMS"_qs, u"a.bin"_qs, u"a.bin.SHA1"_qs}));
    }
};

KVSHA1_WINDOW_TEST_MAIN(CheckListTest)
#include "CheckListTest.moc"
