// Whole files as text and back: every byte value maps to one character and back, a replaced file
// survives every failure of the write, and a file that cannot be read gives a failure, never a
// part of it.

#include "mainwindow/TextFile.h"
#include "gui/Kitbox.h"
#include "testsupport/FileLock.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Calls ReadTextFile and WriteTextFile directly, without a window, and checks the returned status
// and error number together with the text or the bytes on disk. A test works in its own
// QTemporaryDir, so no state passes from one row to the next. Obstacles such as locks and removed
// permissions are set up after the file is written and before the call under test. The declaration
// on this line lets the data tables carry a FileStatus.
Q_DECLARE_METATYPE(FileStatus)

namespace {

// Characters is the text that Bytes must read as: byte b as the code unit b.
QString Characters(const QByteArray &Bytes)
{
    QString Text;
    // The conversion to uchar matters where char is signed: FF would otherwise be -1 and become
    // U+FFFF instead of U+00FF.
    for (char B : Bytes)
        Text += QChar(uchar(B));
    return Text;
}

// Matches the content of no file used here, so finding it in the text means that the default was
// taken.
const QString kDefault = QStringLiteral("default");

} // namespace

class TextFileTest : public QObject {
    Q_OBJECT
private slots:
    void readsOneCharacterPerByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray Long(4097, '\0');
        // Since 7 is odd, each full block of 256 holds every byte value once, and I / 256 shifts
        // each block by one so that neighbours differ. Byte 0 is 0, byte 256 is 1 and byte 4096 is
        // 16, so a piece that was lost, repeated or misplaced would show.
        for (int I = 0; I < Long.size(); ++I)
            Long[I] = char(I * 7 + I / 256);
        QTest::newRow("4097 bytes, a full piece and one more") << Long;
        // The length is given because the constructor would otherwise stop at the 00 and yield an
        // empty array.
        QTest::newRow("00 and FF") << QByteArray("\x00\xFF", 2);
        QTest::newRow("UTF-8 of a-umlaut stays two bytes") << QByteArray("\xC3\xA4");
        QTest::newRow("digest and CR LF")
            << QByteArray("A9993E364706816ABA3E25717850C26C9CD0D89D\r\n");
        QTest::newRow("empty file, not the default") << QByteArray();
    }
    void readsOneCharacterPerByte()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir Dir;
        const QString Name = Dir.filePath(QStringLiteral("a.bin.SHA1"));
        QVERIFY(WriteFile(Name, bytes));
        // Text that is already there has to be replaced, also by an empty file, which must leave
        // neither this nor the default.
        QString Text = QStringLiteral("before");
        QVERIFY(ReadTextFile(QFile::encodeName(Name), kDefault, Text).Succeeded());
        QCOMPARE(Text.size(), bytes.size());
        QCOMPARE(Text, Characters(bytes));
    }

    // Up to the limit a file is read whole; one byte more and nothing is read into the text.
    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("read");
        QTest::newRow("empty, limit 0") << qint64(0) << 0 << true;
        QTest::newRow("one byte, limit 0") << qint64(1) << 0 << false;
        QTest::newRow("at a small limit") << qint64(40) << 40 << true;
        QTest::newRow("one over a small limit") << qint64(41) << 40 << false;
        QTest::newRow("a full piece at a piece's limit") << qint64(4096) << 4096 << true;
        QTest::newRow("one over a piece's limit") << qint64(4097) << 4096 << false;
        QTest::newRow("at 64 KiB") << qint64(65536) << 65536 << true;
        QTest::newRow("one over 64 KiB") << qint64(65537) << 65536 << false;
        // Sparse: read whole, it would take minutes and 16 GiB of text.
        QTest::newRow("8 GiB over 64 KiB") << (qint64(8) << 30) << 65536 << false;
    }
    void sizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(int, limit);
        QFETCH(bool, read);
        QTemporaryDir Dir;
        const QString Name = Dir.filePath(QStringLiteral("a.bin.SHA1"));
        QVERIFY(WriteFile(Name, {}));
        if (!QFile::resize(Name, size))
            QSKIP("the file system refuses a file of this size");
        QString Text = QStringLiteral("before");
        // The limit itself is still allowed: 4096 bytes with limit 4096 are read, 4097 fail with
        // EFBIG and leave the text as it was. The bytes that resize() added are zero, so a
        // successful read gives that many null characters.
        const FileResult Result =
            ReadTextFile(QFile::encodeName(Name), kDefault, Text, std::size_t(limit));
        QCOMPARE(Result.Status, read ? FileStatus::Done : FileStatus::Failed);
        QCOMPARE(Result.Error, read ? 0 : EFBIG);
        QCOMPARE(Text, read ? QString(qsizetype(size), QChar(0)) : QStringLiteral("before"));
    }

    void noRegularFileGivesTheDefault()
    {
        QTemporaryDir Dir;
        QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("folder")));
        // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
        // does here. A read that did not allow for this would hang the test.
        QVERIFY(::mkfifo(QFile::encodeName(Dir.filePath(QStringLiteral("fifo"))), 0600) == 0);
        for (const QString &Name :
             {Dir.filePath(QStringLiteral("missing")), Dir.filePath(QStringLiteral("folder")),
              Dir.filePath(QStringLiteral("fifo")), QString()}) {
            QString Text;
            QVERIFY2(ReadTextFile(QFile::encodeName(Name), kDefault, Text).Succeeded(),
                     qPrintable(Name));
            QCOMPARE(Text, kDefault);
        }
    }

    void fileThatCannotBeReadFails_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<FileStatus>("status");
        QTest::addColumn<int>("error");
        QTest::newRow("held by another program's lock")
            << true << FileStatus::Locked << EWOULDBLOCK;
        QTest::newRow("no read permission") << false << FileStatus::Failed << EACCES;
    }
    void fileThatCannotBeReadFails()
    {
        QFETCH(bool, locked);
        QFETCH(FileStatus, status);
        QFETCH(int, error);
        QTemporaryDir Dir;
        const QString Name = Dir.filePath(QStringLiteral("a.bin.SHA1"));
        QVERIFY(WriteFile(Name, "A9993E364706816ABA3E25717850C26C9CD0D89D"));
        // Filled only in the locked row. It is declared after Dir and so destroyed first: the lock
        // is released before the folder is removed.
        std::optional<FileLock> Holder;
        if (locked) {
            Holder.emplace(Name);
            QVERIFY(Holder->held());
        } else {
            if (::geteuid() == 0)
                QSKIP("root may read a file without read permission");
            QVERIFY(QFile::setPermissions(Name, QFile::WriteOwner));
        }
        QString Text = QStringLiteral("before");
        const FileResult Result = ReadTextFile(QFile::encodeName(Name), kDefault, Text);
        QCOMPARE(Result.Status, status);
        QCOMPARE(Result.Error, error);
        QCOMPARE(Text, QStringLiteral("before"));
    }

    void writesOneBytePerCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("replacing");
        QTest::newRow("ABC, no line end") << "ABC" << QByteArray("ABC") << false;
        // The euro sign is the code unit 20AC, of which only AC is written. The high byte is
        // dropped without an error, so such a character does not survive a round trip.
        QTest::newRow("euro sign keeps its low byte") << "\u20AC" << QByteArray("\xAC") << false;
        QTest::newRow("00 and FF")
            << QString(QChar(0)) + QChar(0xFF) << QByteArray("\x00\xFF", 2) << false;
        QTest::newRow("digest over an old one")
            << "A9993E364706816ABA3E25717850C26C9CD0D89D"
            << QByteArray("A9993E364706816ABA3E25717850C26C9CD0D89D") << true;
        // The 100 old bytes have to be gone completely; overwriting from the start without
        // shortening the file would leave them.
        QTest::newRow("empty text over 100 bytes") << QString() << QByteArray() << true;
    }
    void writesOneBytePerCharacter()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, replacing);
        QTemporaryDir Dir;
        const QString Name = Dir.filePath(QStringLiteral("a.bin.SHA1"));
        if (replacing)
            QVERIFY(WriteFile(Name, QByteArray(100, 'x')));
        QVERIFY(WriteTextFile(QFile::encodeName(Name), text).Succeeded());
        QCOMPARE(ReadFile(Name), bytes);
        // Nothing of the work is left beside it, and it is as readable as any new file.
        QCOMPARE(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("a.bin.SHA1")});
        // Comparing with a file created the ordinary way avoids assuming a umask. A temporary file
        // readable by its owner alone, renamed into place, would differ here. It is created after
        // the listing above, which expects a single name.
        const QString Reference = Dir.filePath(QStringLiteral("reference"));
        QVERIFY(WriteFile(Reference, {}));
        QCOMPARE(QFile::permissions(Name), QFile::permissions(Reference));
    }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<FileStatus>("status");
        QTest::addColumn<int>("error");
        QTest::newRow("name of a directory") << "directory" << FileStatus::Failed << EISDIR;
        QTest::newRow("old file locked") << "locked" << FileStatus::Locked << EWOULDBLOCK;
        QTest::newRow("folder without write permission")
            << "read-only folder" << FileStatus::Failed << EACCES;
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(QString, situation);
        QFETCH(FileStatus, status);
        QFETCH(int, error);
        QTemporaryDir Dir;
        // The permissions are changed on this inner folder, so the temporary directory around it
        // stays writable.
        const QString Folder = Dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("folder")));
        const QString Old = QStringLiteral("old signature");
        QString Name = Folder + QStringLiteral("/a.bin.SHA1");
        std::optional<FileLock> Holder;
        if (situation == u"directory") {
            QVERIFY(QDir(Folder).mkdir(QStringLiteral("a.bin.SHA1")));
            // Name points into the directory only while the file to be kept is written, and is
            // then set back to the directory, the target of the failing write.
            Name += QStringLiteral("/keep");
            QVERIFY(WriteFile(Name, Old.toLatin1()));
            Name = Folder + QStringLiteral("/a.bin.SHA1");
        } else {
            QVERIFY(WriteFile(Name, Old.toLatin1()));
        }
        if (situation == u"locked") {
            Holder.emplace(Name);
            QVERIFY(Holder->held());
        }
        if (situation == u"read-only folder") {
            if (::geteuid() == 0)
                QSKIP("root may write into a folder without write permission");
            QVERIFY(QFile::setPermissions(Folder, QFile::ReadOwner | QFile::ExeOwner));
        }

        const FileResult Result = WriteTextFile(QFile::encodeName(Name), QStringLiteral("new"));
        // Restored before the first comparison, because a failing QCOMPARE returns at once and the
        // temporary directory could then not delete what is in the folder.
        QFile::setPermissions(Folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(Result.Status, status);
        QCOMPARE(Result.Error, error);
        const QString Kept = situation == u"directory" ? Name + QStringLiteral("/keep") : Name;
        QCOMPARE(ReadFile(Kept), Old.toLatin1());
        // One entry is right in all three cases, as a.bin.SHA1 is either the old file or the
        // directory. A second one would be a temporary file left by the failed write.
        QCOMPARE(QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("a.bin.SHA1")});
    }
};

// No widgets are used, so the test runs on a core application and needs no display.
QTEST_GUILESS_MAIN(TextFileTest)
#include "TextFileTest.moc"
