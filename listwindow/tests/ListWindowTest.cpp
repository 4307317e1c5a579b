// The list window through its real widgets: a check with every verdict in both languages, a new
// list read back by the GNU tools, Stop, bad input, copying and the screen reader's table while a
// slow disk holds the run, and the ways in (menu, command line, drop).

#include "listwindow/ListWindow.h"
#include "fileio/FileAccess.h"
#include "gui/ErrorReason.h"
#include "listwindow/ListDisposal.h"
#include "listwindow/ListOpen.h"
#include "listwindow/ListPreparation.h"
#include "listwindow/tests/ListWindowProbe.h"
#include "testsupport/BoxRecorder.h"
#include "testsupport/FileLock.h"
#include "testsupport/ModalAnswerer.h"
#include "testsupport/ScreenReader.h"
#include "testsupport/SlowDisk.h"
#include "testsupport/TestFiles.h"
#include "testsupport/WindowTest.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Fixture(const char *Name)
{
    return ReadFile(QStringLiteral(KVSHA1_COLLISION_FIXTURES "/") + QLatin1String(Name));
}

// Sums runs sha1sum -c or sha256sum -c on List in its folder: its exit code and output.
QPair<int, QByteArray> Sums(const QString &Tool, const QString &Folder, const QString &List)
{
    QProcess Process;
    Process.setWorkingDirectory(Folder);
    Process.setProcessChannelMode(QProcess::MergedChannels);
    Process.start(Tool, {QStringLiteral("-c"), QStringLiteral("--strict"), List});
    if (!Process.waitForFinished(20000))
        return {-1, "did not finish"};
    return {Process.exitCode(), Process.readAll()};
}

// SlowWindow opens a window for Job whose run reads every file through Disk: as the ways in open
// one, which know of no such disk.
TfrmList *SlowWindow(ListJob Job, kvsha1::internal::FileSourceWrapper Disk)
{
    auto *Window = new TfrmList(std::move(Job), std::move(Disk));
    Window->show();
    return Window;
}

// CheckJob checks the list ListName; CreateJob lists Folder into Folder/ListName with SHA-1.
ListJob CheckJob(const QString &ListName)
{
    ListJob Job;
    Job.ListName = QFile::encodeName(ListName);
    if (ParseChecksumList(ReadFile(ListName).toStdString(), Job.List, Job.ListName.toStdString()) !=
        ListProblem::None)
        qFatal("%s is no checksum list", qPrintable(ListName));
    return Job;
}
ListJob CreateJob(const QString &Folder, const char *ListName)
{
    ListJob Job;
    Job.What = ListJob::Kind::Create;
    Job.Folder = QFile::encodeName(Folder);
    Job.ListName = Job.Folder + '/' + ListName;
    Job.Listing = ListFolderFiles(Job.Folder.toStdString(), ListName);
    return Job;
}

} // namespace

class ListWindowTest : public QObject, public TestFolderFixture {
    Q_OBJECT
private slots:
    void init() { startTestInFolder(); }
    void cleanup()
    {
        CloseListWindows();
        endTest();
    }

    // One signed list in a subfolder, SHA-1 and SHA-256 lines mixed, with a row for every verdict
    // that a check can give: the rows come not-OK first, grouped, and the summary counts them. The
    // list's name (CHECKSUMS) names no algorithm, so the untagged rows name the one that matched,
    // or the candidates that did not.
    void checkEveryVerdict_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QString>("summary");
        QTest::newRow("English")
            << u"/ENGLISH"_qs
            << QStringList{u"COLLISION ATTACK: the file shows signs of an attack on SHA-1"_qs,
                           u"FAILED: another digest"_qs,
                           u"matches no SHA-256, SHA-512/256, SHA3-256 or BLAKE2s-256: the list "
                           "may use another algorithm"_qs,
                           u"not readable: %1"_qs,
                           u"not readable: another program is using it"_qs,
                           u"missing"_qs,
                           u"not checked: BLAKE3"_qs,
                           u"not checked: no checksum line"_qs,
                           u"OK (SHA-256)"_qs,
                           u"OK (SHA-1)"_qs,
                           u"OK"_qs,
                           u"OK (SHA-256)"_qs}
            << u"12 files: 4 OK, 1 failed, 1 matching no algorithm tried, 1 missing, 2 not "
               "readable, 1 with a collision attack, 2 not checked. The signature could "
               "not be confirmed."_qs;
        QTest::newRow("Swedish")
            << u"/SWEDISH"_qs
            << QStringList{u"KOLLISIONSATTACK: filen bär spår av en attack mot SHA-1"_qs,
                           u"FEL: en annan kontrollsumma"_qs,
                           u"stämmer inte med SHA-256, SHA-512/256, SHA3-256 eller BLAKE2s-256: "
                           "listan kan vara gjord med en annan algoritm"_qs,
                           u"kan inte läsas: %1"_qs,
                           u"kan inte läsas: ett annat program använder den"_qs,
                           u"saknas"_qs,
                           u"inte kontrollerad: BLAKE3"_qs,
                           u"inte kontrollerad: ingen rad med kontrollsumma"_qs,
                           u"OK (SHA-256)"_qs,
                           u"OK (SHA-1)"_qs,
                           u"OK"_qs,
                           u"OK (SHA-256)"_qs}
            << u"12 filer: 4 OK, 1 fel, 1 utan matchande algoritm, 1 saknas, 2 kan inte läsas, 1 "
               "med en kollisionsattack, 2 inte kontrollerade. Signaturen kunde inte "
               "bekräftas."_qs;
    }
    void checkEveryVerdict()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, results);
        QFETCH(QString, summary);
        platform::setCommandLineParameters(QStringList{language});
        results[3] = results[3].arg(ErrorReason(EISDIR));
        // The list's signature is no real one: no row is vouched for.
        for (QString &Result : results)
            Result += language == u"/ENGLISH" ? u" - signature not verified"_qs
                                              : u" - signaturen inte bekräftad"_qs;
        const QDir Root(m_folder->path());
        QVERIFY(Root.mkpath("sub/folder"));
        const QByteArray Sub = QFile::encodeName(Root.filePath("sub")) + '/';
        const QByteArray Shattered = Fixture("shattered-1-head320.bin");
        QVERIFY(Shattered.size() == 320);
        QVERIFY(WriteNamed(Sub + "ok256.txt", "abc"));
        QVERIFY(WriteNamed(Sub + "ok1.txt", "abcd"));
        QVERIFY(WriteFile(Root.filePath("x"), "up"));
        QVERIFY(WriteNamed(Sub + "caf\xe9.txt", "latin"));
        // QTemporaryDir cannot remove a name that is not UTF-8.
        const auto Unlink = qScopeGuard([&Sub] { ::unlink(Sub + "caf\xe9.txt"); });
        QVERIFY(WriteNamed(Sub + "changed.txt", "new"));
        QVERIFY(WriteNamed(Sub + "guess.txt", "other"));
        QVERIFY(WriteNamed(Sub + "locked.txt", "held"));
        QVERIFY(WriteNamed(Sub + "shattered.bin", Shattered));
        const FileLock Held(QFile::decodeName(Sub + "locked.txt"));
        QVERIFY(Held.held());
        const QByteArray List =
            "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + Sha256("abc") +
            "  ok256.txt\n" + Sha1("abcd") + " *ok1.txt\n" + "SHA1 (../x) = " + Sha1("up") + "\n" +
            Sha256("latin") + "  caf\xe9.txt\nSHA256 (changed.txt) = " + Sha256("old") + "\n" +
            Sha256("guess") + "  guess.txt\n" + Sha256("") + "  missing.txt\n" + Sha256("") +
            "  folder\n" + Sha1("held") + "  locked.txt\n" + Sha1(Shattered) +
            "  shattered.bin\nBLAKE3 (long.iso) = " + QByteArray(64, 'a') + "\n" +
            "this is no checksum line\n" +
            "-----BEGIN PGP SIGNATURE-----\n\niQEzBAEBCAAdFiEE\n-----END PGP SIGNATURE-----\n";
        QVERIFY(WriteNamed(Sub + "CHECKSUMS", List));

        BoxRecorder Boxes;
        TfrmList *Window = OpenCheckWindow(nullptr, Sub + "CHECKSUMS");
        QVERIFY(Window);
        QVERIFY(WaitFinished(Window));
        QCOMPARE(Boxes.count(), 0);
        const auto Rows = Shown(*Window);
        QStringList Names;
        QStringList Results;
        for (const auto &[Name, Result] : Rows) {
            Names << Name;
            Results << Result;
        }
        // Not OK first, by verdict, then the list's order; the name that is not UTF-8 shows its
        // byte as ls shows it.
        QCOMPARE(Names,
                 (QStringList{u"shattered.bin"_qs, u"changed.txt"_qs, u"guess.txt"_qs, u"folder"_qs,
                              u"locked.txt"_qs, u"missing.txt"_qs, u"long.iso"_qs,
                              u"this is no checksum line"_qs, u"ok256.txt"_qs, u"ok1.txt"_qs,
                              u"../x"_qs, u"caf\\351.txt"_qs}));
        QCOMPARE(Results, results);
        QCOMPARE(Window->lblSummary->text(), summary);
        QCOMPARE(Window->btnStop->text(), language == u"/ENGLISH" ? u"&Close"_qs : u"&Stäng"_qs);
        QCOMPARE(Window->tblRows->model()->headerData(0, Qt::Horizontal).toString(),
                 language == u"/ENGLISH" ? u"Name"_qs : u"Namn"_qs);
    }

    // Lists as downloads publish them, each of one algorithm or several, and what the window makes
    // of each row (not-OK rows first). The digests come from Qt's own hashes, apart from the
    // program's engines.
    void checkPublishedLists_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("results");
        const auto Hex = [](QCryptographicHash::Algorithm A, const QByteArray &Bytes) {
            return QCryptographicHash::hash(Bytes, A).toHex();
        };
        using H = QCryptographicHash;
        const QByteArray One = "one\n", Two = "two\n";
        QTest::newRow("SHA512SUMS")
            << u"SHA512SUMS"_qs
            << Hex(H::Sha512, One) + "  one.iso\n" + Hex(H::Sha512, One) + "  two.iso\n"
            << QStringList{u"FAILED: another digest"_qs, u"OK"_qs};
        QTest::newRow("B2SUMS") << u"B2SUMS"_qs << Hex(H::Blake2b_512, One) + "  one.iso\n"
                                << QStringList{u"OK"_qs};
        QTest::newRow("MD5SUMS") << u"MD5SUMS"_qs << Hex(H::Md5, One) + " *one.iso\n"
                                 << QStringList{u"OK"_qs};
        QTest::newRow("Fedora CHECKSUM")
            << u"Fedora-Server-40-1.14-x86_64-CHECKSUM"_qs
            << "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n# one.iso: 4 bytes\n"
               "SHA256 (one.iso) = " +
                   Hex(H::Sha256, One) +
                   "\n# two.iso: 4 bytes\nSHA256 (two.iso) = " + Hex(H::Sha256, Two) +
                   "\n-----BEGIN PGP SIGNATURE-----\n\niQEzBAEBCAAd\n-----END PGP SIGNATURE-----\n"
            // Its signature is no real one: the digests check, the rows are vouched for by no one.
            << QStringList{u"OK - signature not verified"_qs, u"OK - signature not verified"_qs};
        QByteArray Gpg = Hex(H::Sha512, One).toUpper();
        for (int At = 120; At > 0; At -= 8)
            Gpg.insert(At, At % 48 == 0 ? "\n         " : " ");
        QTest::newRow("Apache .sha512") << u"one.iso.sha512"_qs << "one.iso: " + Gpg + "\n"
                                        << QStringList{u"OK"_qs};
        QTest::newRow("mixed") << u"sums.txt"_qs
                               << Hex(H::Sha3_256, One) +
                                      "  one.iso\nBLAKE2b (two.iso) = " + Hex(H::Blake2b_512, Two) +
                                      "\n" + Hex(H::Md5, Two) + "  two.iso\n" +
                                      Hex(H::Sha512, Two) + "  one.iso\n" +
                                      Hex(H::Blake2s_256, Two) + "  two.iso\n"
                               << QStringList{u"matches no SHA-512, SHA3-512 or BLAKE2b-512: the "
                                              "list may use another algorithm"_qs,
                                              u"OK (SHA3-256)"_qs, u"OK"_qs, u"OK (MD5)"_qs,
                                              u"OK (BLAKE2s-256)"_qs};
        QTest::newRow("B3SUMS") << u"B3SUMS"_qs << Hex(H::Sha256, One) + "  one.iso\n"
                                << QStringList{u"not checked: BLAKE3"_qs};
    }
    void checkPublishedLists()
    {
        QFETCH(QString, listName);
        QFETCH(QByteArray, list);
        QFETCH(QStringList, results);
        QVERIFY(WriteFile(m_folder->filePath("one.iso"), "one\n"));
        QVERIFY(WriteFile(m_folder->filePath("two.iso"), "two\n"));
        QVERIFY(WriteFile(m_folder->filePath(listName), list));
        BoxRecorder Boxes;
        TfrmList *Window =
            OpenCheckWindow(nullptr, QFile::encodeName(m_folder->filePath(listName)));
        QVERIFY(Window);
        QVERIFY(WaitFinished(Window));
        QCOMPARE(Boxes.count(), 0);
        QStringList Results;
        for (const auto &[Name, Result] : Shown(*Window))
            Results << Result;
        QCOMPARE(Results, results);
    }

    // A list written on Windows: ';' comments are no rows, and a name with '\\' that leads
    // nowhere is read with '/' in their place, which the row says; a name that leads nowhere
    // either way stays missing.
    void windowsList()
    {
        QVERIFY(QDir(m_folder->path()).mkpath(u"Photos"_qs));
        QVERIFY(WriteFile(m_folder->filePath("Photos/IMG_0001.JPG"), "jpeg"));
        const QString List = m_folder->filePath("photos.sha1");
        QVERIFY(WriteFile(List, "; Generated by HashCheck\r\n;\r\n" + Sha1("jpeg") +
                                    " *Photos\\IMG_0001.JPG\r\n" + Sha1("x") +
                                    " *Photos\\IMG_0002.JPG\r\n"));
        TfrmList *Window = OpenCheckWindow(nullptr, QFile::encodeName(List));
        QVERIFY(WaitFinished(Window));
        QCOMPARE(Shown(*Window),
                 (QList{qMakePair(u"Photos\\\\IMG_0002.JPG"_qs, u"missing"_qs),
                        qMakePair(u"Photos\\\\IMG_0001.JPG"_qs,
                                  u"OK (read with / for \\, as in a list from Windows)"_qs)}));
    }

    // A file that another program has open for writing is read as changed, never as OK: the
    // lease that the read asks for tells of the writer before any byte of it shows.
    void changedWhileRead_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("summary");
        QTest::newRow("English") << u"/ENGLISH"_qs
                                 << u"changed while read: another program is writing to it"_qs
                                 << u"1 file: 0 OK, 1 changed while read."_qs;
        QTest::newRow("Swedish")
            << u"/SWEDISH"_qs << u"ändrades medan den lästes: ett annat program skriver till den"_qs
            << u"1 fil: 0 OK, 1 ändrades medan den lästes."_qs;
    }
    void changedWhileRead()
    {
        QFETCH(QString, language);
        QFETCH(QString, result);
        QFETCH(QString, summary);
        platform::setCommandLineParameters(QStringList{language});
        const QString Name = m_folder->filePath("being written");
        QVERIFY(WriteFile(Name, "old"));
        {
            LockedReadFile Probe;
            if (!Probe.Open(QFile::encodeName(Name).toStdString()).Succeeded() || !Probe.Leased())
                QSKIP("this file system lends no leases, which alone tell of a writer");
        }
        const int Held = ::open(QFile::encodeName(Name).constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(Held >= 0);
        const auto Release = qScopeGuard([Held] { ::close(Held); });
        const QString List = m_folder->filePath("SHA1SUMS");
        QVERIFY(WriteFile(List, Sha1("old") + "  being written\n"));
        TfrmList *Window = OpenCheckWindow(nullptr, QFile::encodeName(List));
        QVERIFY(WaitFinished(Window));
        QCOMPARE(Shown(*Window), (QList{qMakePair(u"being written"_qs, result)}));
        QCOMPARE(Window->lblSummary->text(), summary);
    }

    // A list whose names lead nowhere here says so, not a wall of "missing".
    void checkNothingThere()
    {
        const QString List = m_folder->filePath("SHA256SUMS");
        QVERIFY(WriteFile(List, Sha256("a") + "  a.iso\n" + Sha256("b") + "  b.iso\n"));
        TfrmList *Window = OpenCheckWindow(nullptr, QFile::encodeName(List));
        QVERIFY(WaitFinished(Window));
        QVERIFY2(Window->lblSummary->text().startsWith(u"None of the 2 files that the list names "
                                                       "is in "_qs),
                 qPrintable(Window->lblSummary->text()));
    }

    // A new list for a folder, read back by the GNU tool of its algorithm: names with blanks,
    // backslashes and line breaks included, the list itself left out, a file that cannot be read
    // shown in the table and left out of the list.
    void createList_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QString>("tool");
        QTest::newRow("SHA-1") << u"SHA-1"_qs << u"SHA1SUMS"_qs << u"sha1sum"_qs;
        QTest::newRow("SHA-256") << u"SHA-256"_qs << u"SHA256SUMS"_qs << u"sha256sum"_qs;
        QTest::newRow("SHA-512") << u"SHA-512"_qs << u"SHA512SUMS"_qs << u"sha512sum"_qs;
        QTest::newRow("BLAKE2b") << u"BLAKE2b"_qs << u"B2SUMS"_qs << u"b2sum"_qs;
    }
    void createList()
    {
        QFETCH(QString, choice);
        QFETCH(QString, listName);
        QFETCH(QString, tool);
        const QDir Root(m_folder->path());
        QVERIFY(Root.mkpath("deep/er"));
        const QByteArray Base = QFile::encodeName(Root.path()) + '/';
        for (const QByteArray &Name :
             {QByteArray("plain.txt"), QByteArray("with space.txt"), QByteArray("back\\slash"),
              QByteArray("line\nbreak"), QByteArray("deep/er/file"), QByteArray("locked")})
            QVERIFY(WriteNamed(Base + Name, "content of " + Name));
        const FileLock Held(Root.filePath("locked"));
        QVERIFY(Held.held());

        BoxRecorder Boxes;
        ModalAnswerer Answers({}, AnswerCreate(choice));
        TfrmList *Window = OpenCreateWindow(nullptr, QFile::encodeName(Root.path()));
        QVERIFY(Window);
        QCOMPARE(Answers.count(), 2);
        QVERIFY(WaitFinished(Window));
        QVERIFY2(Window->lblSummary->text().contains(
                     u"The list %1 was written."_qs.arg(Root.filePath(listName))),
                 qPrintable(Window->lblSummary->text()));
        QCOMPARE(Boxes.count(), 0);
        const QByteArray Written = ReadFile(Root.filePath(listName));
        // Five files, the line break in a name written as GNU escapes it.
        QCOMPARE(Written.count('\n'), 5);
        QVERIFY(!Written.contains(listName.toLatin1()));
        QVERIFY(!Written.contains("locked"));
        QCOMPARE(Shown(*Window).front(),
                 qMakePair(u"locked"_qs,
                           u"not readable: another program is using it (left out of the list)"_qs));
        QVERIFY2(Window->lblSummary->text().contains(
                     u"1 file could not be read and is left out of the list."_qs),
                 qPrintable(Window->lblSummary->text()));
        const auto [Code, Output] = Sums(tool, Root.path(), listName);
        QVERIFY2(Code == 0, Output.constData());
        QCOMPARE(Output.count(": OK"), 5);
    }

    // Names that would look alike, or be shown in another order, are told apart in the table;
    // the tool tip of an escaped name holds its bytes.
    void namesThatLookAlike()
    {
        const QByteArray Base = QFile::encodeName(m_folder->path()) + '/';
        const QList<QByteArray> Names{"caf\xe5", "caf\xef\xbf\xbd", "photo\xe2\x80\xaegpj.exe",
                                      "plain name"};
        const auto Unlink = qScopeGuard([&] {
            for (const QByteArray &Name : Names)
                ::unlink(Base + Name);
        });
        for (const QByteArray &Name : Names)
            QVERIFY(WriteNamed(Base + Name, Name));

        BoxRecorder Boxes({QMessageBox::Ok});
        ModalAnswerer Answers({}, AnswerCreate(u"SHA-256"_qs));
        TfrmList *Window = OpenCreateWindow(nullptr, Base.chopped(1));
        QVERIFY(WaitFinished(Window));
        QMap<QString, QVariant> Tips;
        const QAbstractItemModel &Model = *Window->tblRows->model();
        for (int Row = 0; Row < Model.rowCount(); ++Row) {
            const QModelIndex Name = Model.index(Row, ListRowModel::NameColumn);
            Tips.insert(Name.data().toString(), Name.data(Qt::ToolTipRole));
        }
        QCOMPARE(Tips, (QMap<QString, QVariant>{
                           {u"caf\\345"_qs, u"63 61 66 E5"_qs},
                           {u"caf\uFFFD"_qs, QVariant()},
                           {u"photo\\342\\200\\256gpj.exe"_qs,
                            u"70 68 6F 74 6F E2 80 AE 67 70 6A 2E 65 78 65"_qs},
                           {u"plain name"_qs, QVariant()},
                       }));
    }

    // A file of the list's name is replaced only after the user said yes.
    void createAsksBeforeReplacing()
    {
        const QString List = m_folder->filePath("SHA256SUMS");
        QVERIFY(WriteFile(m_folder->filePath("a"), "a"));
        QVERIFY(WriteFile(List, "old"));
        {
            BoxRecorder Boxes({QMessageBox::No});
            ModalAnswerer Answers({}, AnswerCreate(u"SHA-256"_qs));
            QVERIFY(!OpenCreateWindow(nullptr, QFile::encodeName(m_folder->path())));
            QCOMPARE(Boxes.count(), 1);
            QCOMPARE(Boxes.box().icon, QMessageBox::Question);
            QVERIFY2(Boxes.box().text.contains(u"exists already"_qs), qPrintable(Boxes.box().text));
            QCOMPARE(ReadFile(List), "old");
            QVERIFY(ListWindows().isEmpty());
        }
        BoxRecorder Boxes({QMessageBox::Yes});
        ModalAnswerer Answers({}, AnswerCreate(u"SHA-256"_qs));
        TfrmList *Window = OpenCreateWindow(nullptr, QFile::encodeName(m_folder->path()));
        QVERIFY(WaitFinished(Window));
        QCOMPARE(ReadFile(List), Sha256("a") + "  a\n");
    }

    // A list that is a link to a read-only file elsewhere stays so: the file it leads to is
    // replaced, its mode kept.
    void createReplacesThroughALink()
    {
        QTemporaryDir Elsewhere;
        const QString Target = Elsewhere.filePath("kept.sha256");
        QVERIFY(WriteFile(Target, "old"));
        QVERIFY(::chmod(QFile::encodeName(Target).constData(), 0444) == 0);
        const QString List = m_folder->filePath("SHA256SUMS");
        QVERIFY(QFile::link(Target, List));
        QVERIFY(WriteFile(m_folder->filePath("a"), "a"));

        BoxRecorder Boxes({QMessageBox::Yes});
        ModalAnswerer Answers({}, AnswerCreate(u"SHA-256"_qs));
        TfrmList *Window = OpenCreateWindow(nullptr, QFile::encodeName(m_folder->path()));
        QVERIFY(WaitFinished(Window));
        QVERIFY2(Window->lblSummary->text().contains(u"was written."_qs),
                 qPrintable(Window->lblSummary->text()));
        QCOMPARE(QFileInfo(List).symLinkTarget(), Target);
        QCOMPARE(ReadFile(Target), Sha256("a") + "  a\n");
        struct stat Info {};
        QVERIFY(::stat(QFile::encodeName(Target).constData(), &Info) == 0);
        QCOMPARE(Info.st_mode & 07777, mode_t(0444));
    }

    // Stop, Esc and closing the window end every read at once; rows done keep their verdicts,
    // and a new list is not written after a stop.
    void stop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Stop") << u"Stop"_qs;
        QTest::newRow("Esc") << u"Esc"_qs;
        QTest::newRow("close") << u"close"_qs;
        QTest::newRow("Stop, new list") << u"create"_qs;
    }
    void stop()
    {
        QFETCH(QString, how);
        QByteArray List;
        const QByteArray Content(256 * 1024, 'x');
        for (int File = 0; File < 40; ++File) {
            const QString Name = QStringLiteral("f%1").arg(File, 2, 10, QLatin1Char('0'));
            QVERIFY(WriteFile(m_folder->filePath(Name), Content));
            List += Sha1(Content) + "  " + Name.toLatin1() + '\n';
        }
        const QString ListName = m_folder->filePath("SHA1SUMS");
        const QString NewList = m_folder->filePath("NEW");
        QVERIFY(WriteFile(ListName, List));
        // Every read of 64 KiB or less takes 30 ms: the 40 files take seconds on any machine.
        const auto Slow = SlowDisk([](std::size_t) { return std::chrono::milliseconds(30); });
        BoxRecorder Boxes;
        const bool Creating = how == u"create";
        QPointer<TfrmList> Window =
            SlowWindow(Creating ? CreateJob(m_folder->path(), "NEW") : CheckJob(ListName), Slow);
        QVERIFY(WaitUntilActive(*Window));
        const QString OK = Creating ? u"listed"_qs : u"OK"_qs;
        const QString Stopped = u"stopped"_qs;
        QVERIFY(QTest::qWaitFor([&] { return ResultCount(*Window, OK) > 0; }));
        QElapsedTimer Clock;
        Clock.start();
        if (how == u"close") {
            Window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!Window);
            QVERIFY2(Clock.elapsed() < 1000, qPrintable(QString::number(Clock.elapsed())));
            return;
        }
        if (how == u"Esc")
            QTest::keyClick(Window->tblRows, Qt::Key_Escape);
        else
            QTest::mouseClick(Window->btnStop, Qt::LeftButton);
        QVERIFY(WaitFinished(Window, 2000));
        QVERIFY2(Clock.elapsed() < 1000, qPrintable(QString::number(Clock.elapsed())));
        const int Done = ResultCount(*Window, OK);
        const int NotDone = ResultCount(*Window, Stopped);
        QVERIFY(Done > 0);
        QVERIFY(NotDone > 0);
        QCOMPARE(Done + NotDone, Window->tblRows->model()->rowCount());
        QVERIFY2(Window->lblSummary->text().startsWith(u"Stopped. "_qs),
                 qPrintable(Window->lblSummary->text()));
        QCOMPARE(Shown(*Window).back().second, OK);
        QCOMPARE(ReadFile(NewList), "(none)");
        QCOMPARE(Boxes.count(), 0);
        // Once stopped, the button closes the window.
        QTest::mouseClick(Window->btnStop, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Window);
    }

    // A window closed while its run's thread is in a read is deleted at once: the thread ends
    // its read and the run is freed on a thread of their own, which WaitForDisposals waits for.
    void closeWhileReading()
    {
        const QByteArray Content(4096, 'x');
        QVERIFY(WriteFile(m_folder->filePath("f"), Content));
        const QString ListName = m_folder->filePath("SHA1SUMS");
        QVERIFY(WriteFile(ListName, Sha1(Content) + "  f\n"));
        // Each read is held until the test lets it go (or ten seconds have passed).
        struct Gate {
            std::mutex Lock;
            std::condition_variable Changed;
            bool Open = false;
            int Held = 0;
        };
        const auto Reads = std::make_shared<Gate>();
        const auto Held = SlowDisk([Reads](std::size_t) {
            std::unique_lock Lock(Reads->Lock);
            ++Reads->Held;
            Reads->Changed.notify_all();
            Reads->Changed.wait_for(Lock, std::chrono::seconds(10), [&] { return Reads->Open; });
            --Reads->Held;
            return std::chrono::milliseconds(0);
        });
        const auto HeldNow = [&] {
            const std::lock_guard Lock(Reads->Lock);
            return Reads->Held;
        };
        QPointer<TfrmList> Window = SlowWindow(CheckJob(ListName), Held);
        QVERIFY(QTest::qWaitFor([&] { return HeldNow() > 0; }));
        Window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Window);
        QCOMPARE(HeldNow(), 1);
        {
            const std::lock_guard Lock(Reads->Lock);
            Reads->Open = true;
        }
        Reads->Changed.notify_all();
        WaitForDisposals();
        QCOMPARE(HeldNow(), 0);
    }

    // While the folder is walked (slowly here: each folder takes 20 ms) the window shows how many
    // files were found so far, in the program's language and with its grouping of digits. Stop,
    // Esc and closing end the walk; nothing is written and the old list stays as it was.
    void stopWhileWalking_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("found");   // what the summary reads while walking
        QTest::addColumn<QString>("stopped"); // and once stopped
        const QString English = u"^[1-9][0-9,]* files? found$"_qs;
        const QString Swedish = u"^[1-9][0-9\u00a0 ]* (filer hittade|fil hittad)$"_qs;
        QTest::newRow("Stop") << u"Stop"_qs << u"/ENGLISH"_qs << English
                              << u"Stopped. No list was written."_qs;
        QTest::newRow("Esc, Swedish")
            << u"Esc"_qs << u"/SWEDISH"_qs << Swedish << u"Stoppad. Ingen lista skrevs."_qs;
        QTest::newRow("close") << u"close"_qs << u"/ENGLISH"_qs << English << QString();
    }
    void stopWhileWalking()
    {
        QFETCH(QString, how);
        QFETCH(QString, language);
        QFETCH(QString, found);
        QFETCH(QString, stopped);
        platform::setCommandLineParameters(QStringList{language});
        const auto Reset = qScopeGuard([] { platform::setCommandLineParameters({}); });
        constexpr int kFolders = 200;
        for (int Folder = 0; Folder < kFolders; ++Folder) {
            const QString Name = QStringLiteral("d%1").arg(Folder);
            QVERIFY(QDir(m_folder->path()).mkdir(Name));
            QVERIFY(WriteFile(m_folder->filePath(Name + u"/f"_qs), "f"));
        }
        const QString ListName = m_folder->filePath("SHA256SUMS");
        QVERIFY(WriteFile(ListName, "an old list\n"));
        std::atomic<int> Walked{0};
        FolderWalkOptions Slow;
        Slow.Threads = 2;
        Slow.EachFolder = [&Walked] {
            ++Walked;
            QThread::msleep(20);
        };
        ListJob Job;
        Job.What = ListJob::Kind::Create;
        Job.Folder = QFile::encodeName(m_folder->path());
        Job.ListName = QFile::encodeName(ListName);
        Job.Algorithm = DigestAlgorithm::SHA256;
        Job.Preparation = ListPreparation::ForCreate(Job.Folder, Job.Algorithm, "SHA256SUMS", {},
                                                     std::move(Slow));
        BoxRecorder Boxes;
        QPointer<TfrmList> Window = new TfrmList(std::move(Job));
        Window->show();
        const QRegularExpression Found(found);
        QVERIFY(
            QTest::qWaitFor([&] { return Found.match(Window->lblSummary->text()).hasMatch(); }));
        QElapsedTimer Clock;
        Clock.start();
        if (how == u"close") {
            Window->close();
            QTRY_VERIFY(!Window);
        } else {
            if (how == u"Esc")
                QTest::keyClick(Window->tblRows, Qt::Key_Escape);
            else
                QTest::mouseClick(Window->btnStop, Qt::LeftButton);
            QVERIFY(WaitFinished(Window, 2000));
            QCOMPARE(Window->lblSummary->text(), stopped);
        }
        QVERIFY2(Clock.elapsed() < 1000, qPrintable(QString::number(Clock.elapsed())));
        QVERIFY2(Walked < kFolders, qPrintable(QString::number(Walked)));
        QCOMPARE(ReadFile(ListName), "an old list\n");
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{u"SHA256SUMS"_qs});
        QCOMPARE(Boxes.count(), 0);
        if (Window) {
            // Once stopped, the button closes the window.
            QTest::mouseClick(Window->btnStop, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!Window);
        }
    }

    // A folder without a file to list says so in a box over the window, which then closes; no
    // list is written.
    void createFromEmptyFolder()
    {
        QVERIFY(QDir(m_folder->path()).mkdir("empty"));
        const QString Folder = m_folder->filePath("empty");
        BoxRecorder Boxes;
        ModalAnswerer Answers({}, AnswerCreate(u"SHA-256"_qs));
        QPointer<TfrmList> Window = OpenCreateWindow(nullptr, QFile::encodeName(Folder));
        QVERIFY(Window);
        QTRY_COMPARE(Boxes.count(), 1);
        QCOMPARE(Boxes.box().icon, QMessageBox::Critical);
        QVERIFY2(Boxes.box().text.contains(u"holds no files to list"_qs),
                 qPrintable(Boxes.box().text));
        QTRY_VERIFY(ListWindows().isEmpty());
        QVERIFY(QDir(Folder).isEmpty());
    }

    // A list to check opens its window before it is read, which says that it reads the list; Stop
    // then ends the reading, with no box, and the button closes the window.
    void stopWhileReadingTheList()
    {
        QByteArray List;
        for (int Line = 0; Line < 300000; ++Line)
            List += Sha1("x") + "  missing" + QByteArray::number(Line) + '\n';
        const QString ListName = m_folder->filePath("SHA1SUMS");
        QVERIFY(WriteFile(ListName, List));
        BoxRecorder Boxes;
        QPointer<TfrmList> Window = OpenCheckWindow(nullptr, QFile::encodeName(ListName));
        QVERIFY(Window);
        QVERIFY2(Window->lblSummary->text().startsWith(u"Reading the "_qs),
                 qPrintable(Window->lblSummary->text()));
        QTest::mouseClick(Window->btnStop, Qt::LeftButton);
        QVERIFY(WaitFinished(Window, 5000));
        QVERIFY2(Window->lblSummary->text().startsWith(u"Stopped."_qs),
                 qPrintable(Window->lblSummary->text()));
        QCOMPARE(Boxes.count(), 0);
        QCOMPARE(ReadFile(ListName), List);
        QTest::mouseClick(Window->btnStop, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Window);
    }

    // A table of millions of rows reaches its view a slice at a time: the view sees the rows shown
    // so far, in the table's order, while the counts are of every row.
    void rowsShownInSlices()
    {
        QByteArray List;
        for (int Line = 0; Line < 10; ++Line)
            List += Sha1("x") + "  missing" + QByteArray::number(Line) + '\n';
        const QString ListName = m_folder->filePath("SHA1SUMS");
        QVERIFY(WriteFile(ListName, List));
        ListJob Job = CheckJob(ListName);
        ListRun Run;
        Run.startCheck(Job.ListName.toStdString(), std::move(Job.List));
        Run.wait();
        ListRowModel Rows(Run, {}, false);
        Rows.showFirst(3);
        QTableView View;
        View.setModel(&Rows);
        QCOMPARE(View.model()->rowCount(), 3);
        QCOMPARE(Rows.allRows(), std::size_t(10));
        QVERIFY(Rows.showMore(4));
        QCOMPARE(View.model()->rowCount(), 7);
        QVERIFY(!Rows.showMore(4));
        QCOMPARE(View.model()->rowCount(), 10);
        QVERIFY(!Rows.showMore(4));
        for (int Row = 0; Row < 10; ++Row)
            QCOMPARE(Rows.index(Row, ListRowModel::NameColumn).data().toString(),
                     QStringLiteral("missing%1").arg(Row));
    }

    // While a slow disk holds the run, the table can be selected and copied, and a screen reader
    // reads it as a table with its headers.
    void readableWhileRunning()
    {
        QByteArray List;
        for (int File = 0; File < 30; ++File) {
            const QByteArray Name = "file " + QByteArray::number(File);
            QVERIFY(WriteNamed(QFile::encodeName(m_folder->path()) + '/' + Name, Name));
            List += Sha1(Name) + "  " + Name + '\n';
        }
        const QString ListName = m_folder->filePath("SHA1SUMS");
        QVERIFY(WriteFile(ListName, List));
        TfrmList *Window =
            SlowWindow(CheckJob(ListName),
                       // Every file a read of its own, each longer than the wait below: the
                       // run is still going however many files it reads at once.
                       SlowDisk([](std::size_t) { return std::chrono::milliseconds(400); }));
        QVERIFY(WaitUntilActive(*Window));
        QTest::qWait(250);
        QVERIFY(!ShowsOutcome(*Window));
        QElapsedTimer Clock;
        Clock.start();
        QTest::keyClick(Window->tblRows, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Window->tblRows, Qt::Key_C, Qt::ControlModifier);
        QVERIFY2(Clock.elapsed() < 100, qPrintable(QString::number(Clock.elapsed())));
        const QStringList Lines =
            QGuiApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(Lines.size(), 30);
        for (const QString &Line : Lines)
            QVERIFY2(Line.count(u'\t') == 2 && Line.startsWith(u"file "_qs), qPrintable(Line));

        QAccessibleInterface *Table = QAccessible::queryAccessibleInterface(Window->tblRows);
        QVERIFY(Table && Table->tableInterface());
        QCOMPARE(Table->role(), QAccessible::Table);
        QCOMPARE(Table->tableInterface()->rowCount(), 30);
        QCOMPARE(Table->tableInterface()->columnCount(), 3);
        QAccessibleInterface *Cell = Table->tableInterface()->cellAt(0, 2);
        QVERIFY(Cell && Cell->tableCellInterface());
        // The column headers as a screen reader walks them: the table's own children. (The cell's
        // columnHeaderCells() would hand out headers that nobody owns.)
        QStringList Headers;
        for (int Child = 0; Child < Table->childCount(); ++Child)
            if (QAccessibleInterface *Item = Table->child(Child);
                Item && Item->role() == QAccessible::ColumnHeader)
                Headers << Item->text(QAccessible::Name);
        QCOMPARE(Headers, (QStringList{u"Name"_qs, u"Size"_qs, u"Result"_qs}));
        QVERIFY(!Window->prgBytes->format().isEmpty());
        QVERIFY2(Window->prgBytes->format().contains(u" of "_qs),
                 qPrintable(Window->prgBytes->format()));
        QTest::mouseClick(Window->btnStop, Qt::LeftButton);
        QVERIFY(WaitFinished(Window, 2000));
    }

    // Rows that the user selected stay selected, and the current row stays current, while their
    // verdicts come and they move to their groups: the failed ones first, the OK ones last.
    void selectionFollowsItsRows()
    {
        QByteArray List;
        for (int File = 0; File < 60; ++File) {
            const QByteArray Name = "file " + QByteArray::number(File).rightJustified(2, '0');
            QVERIFY(WriteNamed(QFile::encodeName(m_folder->path()) + '/' + Name, Name));
            List += Sha1(File % 3 == 0 ? "other" : Name) + "  " + Name + '\n';
        }
        const QString ListName = m_folder->filePath("SHA1SUMS");
        QVERIFY(WriteFile(ListName, List));
        QPointer<TfrmList> Window =
            SlowWindow(CheckJob(ListName),
                       SlowDisk([](std::size_t) { return std::chrono::milliseconds(20); }));
        QVERIFY(WaitUntilActive(*Window));
        QTRY_VERIFY(Window->tblRows->model()->rowCount() == 60);
        // Rows still waiting, among them some that will fail and some that will be OK.
        const QAbstractItemModel &Rows = *Window->tblRows->model();
        QSet<QString> Chosen;
        QString Current;
        for (int Row = 59; Row >= 0 && Chosen.size() < 6; Row -= 7) {
            if (!Rows.index(Row, ListRowModel::ResultColumn).data().toString().isEmpty())
                continue;
            Window->tblRows->selectionModel()->select(
                Rows.index(Row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            Chosen << Rows.index(Row, 0).data().toString();
            if (Current.isEmpty()) {
                Window->tblRows->selectionModel()->setCurrentIndex(Rows.index(Row, 0),
                                                                   QItemSelectionModel::NoUpdate);
                Current = Rows.index(Row, 0).data().toString();
            }
        }
        QVERIFY2(Chosen.size() >= 3, "the run ended before rows could be chosen");
        QVERIFY(WaitFinished(Window, 10000));
        QSet<QString> Selected;
        for (const QModelIndex &Row : Window->tblRows->selectionModel()->selectedRows())
            Selected << Row.data().toString();
        QCOMPARE(Selected, Chosen);
        QCOMPARE(Window->tblRows->currentIndex().data().toString(), Current);
        QCOMPARE(ResultCount(*Window, u"FAILED: another digest"_qs), 20);
        QCOMPARE(Shown(*Window).front().second, u"FAILED: another digest"_qs);
    }

    // With 100,000 rows moving as their verdicts come, the window still handles its events at
    // least every 100 ms. What the window's thread does between two ticks of a 10 ms timer is
    // measured in that thread's processor time, so that a machine whose cores the run (and
    // anything else) keeps busy does not count against the window.
    void answersWithManyRows()
    {
        QVERIFY(WriteFile(m_folder->filePath("a"), "a"));
        QByteArray List;
        const QByteArray Line = Sha1("a") + "  a\n";
        for (int Row = 0; Row < 100000; ++Row)
            List += Row % 2 ? Line : Sha1("b") + "  missing " + QByteArray::number(Row) + '\n';
        const QString ListName = m_folder->filePath("SHA1SUMS");
        QVERIFY(WriteFile(ListName, List));
        TfrmList *Window = OpenCheckWindow(nullptr, QFile::encodeName(ListName));
        QVERIFY(Window);
        const auto ThreadTime = [] {
            timespec Now{};
            ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
            return qint64(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000;
        };
        QElapsedTimer Clock;
        qint64 Busiest = 0;
        qint64 Longest = 0;
        qint64 Last = ThreadTime();
        QTimer Probe;
        Probe.setInterval(10);
        connect(&Probe, &QTimer::timeout, this, [&] {
            Longest = std::max(Longest, Clock.restart());
            const qint64 Now = ThreadTime();
            Busiest = std::max(Busiest, Now - Last);
            Last = Now;
        });
        Clock.start();
        Probe.start();
        QVERIFY(WaitFinished(Window, 60000));
        QCOMPARE(Window->tblRows->model()->rowCount(), 100000);
        QCOMPARE(ResultCount(*Window, u"OK"_qs), 50000);
        qInfo("between two ticks: at most %lld ms of the thread's time, %lld ms in all", Busiest,
              Longest);
        QVERIFY2(Busiest < 100, qPrintable(QString::number(Busiest)));
    }

    // With a screen reader listening, a table of 200,000 rows, all of them selected as Ctrl+A
    // selects them, tells the reader what is selected and reads its cells: the counts of the
    // selected rows and cells, the columns wholly selected, the first cell of the new selection
    // in its event, and a cell of a row on the screen with its role and text.
    void readByAScreenReader()
    {
        QByteArray List;
        for (int Row = 0; Row < 200000; ++Row)
            List += Sha1("b") + "  missing " + QByteArray::number(Row) + '\n';
        const QString ListName = m_folder->filePath("SHA1SUMS");
        QVERIFY(WriteFile(ListName, List));
        TfrmList *Window = OpenCheckWindow(nullptr, QFile::encodeName(ListName));
        QVERIFY(WaitFinished(Window, 60000));
        static QList<QPair<QAccessible::Event, int>> Told;
        Told.clear();
        const bool Listening = ListenAsScreenReader([](QAccessibleEvent *Event) {
            if (Event->type() == QAccessible::SelectionAdd)
                Told << qMakePair(Event->type(), Event->child());
        });
        const auto Restore = qScopeGuard([] { StopListening(); });
        QVERIFY(Listening);
        QTableView *Table = Window->tblRows;
        QTest::keyClick(Table, Qt::Key_A, Qt::ControlModifier);

        QAccessibleInterface *Face = QAccessible::queryAccessibleInterface(Table);
        QVERIFY(Face && Face->tableInterface());
        QAccessibleTableInterface *Grid = Face->tableInterface();
        QCOMPARE(Face->role(), QAccessible::Table);
        QCOMPARE(Grid->rowCount(), 200000);
        QCOMPARE(Grid->selectedRowCount(), 200000);
        QCOMPARE(Grid->selectedRows().size(), 200000);
        QCOMPARE(Grid->selectedRows().back(), 199999);
        QCOMPARE(Grid->selectedCellCount(), 600000);
        QCOMPARE(Grid->selectedColumns(), (QList<int>{0, 1, 2}));
        QVERIFY(Grid->isRowSelected(123456));
        QCOMPARE(Told.size(), 1);
        QAccessibleInterface *First = Face->child(Told[0].second);
        QVERIFY(First && First->tableCellInterface());
        QCOMPARE(First->tableCellInterface()->rowIndex(), 0);
        QCOMPARE(First->tableCellInterface()->columnIndex(), 0);

        // One row unselected with Ctrl+click: the rows and cells selected are one row fewer, and
        // no column is wholly selected any more.
        const int Shown = Table->rowAt(Table->viewport()->height() / 2);
        QVERIFY(Shown > 0);
        QTest::mouseClick(Table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          Table->visualRect(Table->model()->index(Shown, 0)).center());
        QCOMPARE(Grid->selectedRowCount(), 199999);
        QCOMPARE(Grid->selectedCellCount(), 599997);
        QVERIFY(!Grid->isRowSelected(Shown));
        QVERIFY(Grid->selectedColumns().isEmpty());

        QAccessibleInterface *Cell = Grid->cellAt(Shown, ListRowModel::ResultColumn);
        QVERIFY(Cell && Cell->tableCellInterface());
        QCOMPARE(Cell->role(), QAccessible::Cell);
        QCOMPARE(Cell->text(QAccessible::Name), u"missing"_qs);
        QCOMPARE(Grid->cellAt(Shown, ListRowModel::NameColumn)->text(QAccessible::Name),
                 Table->model()->index(Shown, ListRowModel::NameColumn).data().toString());
        QVERIFY(!Cell->tableCellInterface()->isSelected());
    }

    // Bad input gives one clear error box, and leaves no window and no file.
    void badInput_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        // What the name and type show gives its box before a window opens; what only reading the
        // list shows gives it over the window, which then closes.
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("binary") << u"binary"_qs << u"it holds binary data, not text"_qs << false;
        QTest::newRow("no checksum lines") << u"text"_qs << u"none of its lines reads"_qs << false;
        QTest::newRow("empty") << u"empty"_qs << u"none of its lines reads"_qs << false;
        QTest::newRow("folder") << u"folder"_qs << u"is a folder, not a checksum list"_qs << true;
        QTest::newRow("FIFO") << u"fifo"_qs << u"is no regular file"_qs << true;
        QTest::newRow("locked") << u"locked"_qs << u"another program is using it"_qs << false;
        QTest::newRow("missing") << u"missing"_qs << u"could not be read"_qs << true;
    }
    void badInput()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        QFETCH(bool, atOnce);
        const QString Name = m_folder->filePath("list");
        if (kind == u"empty")
            QVERIFY(WriteFile(Name, ""));
        else if (kind == u"binary")
            QVERIFY(WriteFile(Name, Sha1("a") + "  a\n" + QByteArray("\0\x01\x02", 3)));
        else if (kind == u"text" || kind == u"locked")
            QVERIFY(WriteFile(Name, "hello\nworld\n"));
        else if (kind == u"folder")
            QVERIFY(QDir(m_folder->path()).mkdir("list"));
        else if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(Name).constData(), 0600), 0);
        std::optional<FileLock> Held;
        if (kind == u"locked")
            QVERIFY(Held.emplace(Name).held());
        const QStringList Before = QDir(m_folder->path()).entryList(QDir::AllEntries);

        BoxRecorder Boxes;
        QPointer<TfrmList> Window = OpenCheckWindow(nullptr, QFile::encodeName(Name));
        QCOMPARE(Window.isNull(), atOnce);
        QTRY_COMPARE(Boxes.count(), 1);
        QCOMPARE(Boxes.box().icon, QMessageBox::Critical);
        QVERIFY2(Boxes.box().text.contains(says), qPrintable(Boxes.box().text));
        QTRY_VERIFY(ListWindows().isEmpty());
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries), Before);
    }

    // To a screen reader the list window is a window named by its title, as every window is, not
    // a nameless filler.
    void accessibleWindow()
    {
        const QString List = m_folder->filePath("SHA1SUMS");
        QVERIFY(WriteFile(List, Sha1("") + "  missing\n"));
        TfrmList *Window = OpenCheckWindow(nullptr, QFile::encodeName(List));
        QVERIFY(WaitFinished(Window));
        QAccessibleInterface *Accessible = QAccessible::queryAccessibleInterface(Window);
        QVERIFY(Accessible);
        QCOMPARE(Accessible->role(), QAccessible::Window);
        QCOMPARE(Accessible->text(QAccessible::Name), Window->windowTitle());
    }

    // A new list over an old one: one that keeps every file of the old list replaces it; one that
    // drops some replaces it only when the user agrees at the end, seeing how many it keeps; one
    // that keeps none (every file held by another program, say) never does. The old list stays
    // byte for byte otherwise.
    void createOverAnOldList_data()
    {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
        QTest::addColumn<QString>("question"); // empty: none asked at the end
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("summary");
        const QString Asked =
            u"The new list would list 1 of the 2 files that the old list \"%1\" lists. "
            "Replace it anyway?"_qs;
        QTest::newRow("every file read") << QStringList{} << QList{QMessageBox::Yes} << QString()
                                         << true << u"The list %1 was written."_qs;
        QTest::newRow("one held, kept")
            << QStringList{u"b"_qs} << QList{QMessageBox::Yes, QMessageBox::No} << Asked << false
            << u"The old list \"%1\" was kept."_qs;
        QTest::newRow("one held, replaced")
            << QStringList{u"b"_qs} << QList{QMessageBox::Yes, QMessageBox::Yes} << Asked << true
            << u"The list %1 was written."_qs;
        QTest::newRow("both held")
            << QStringList{u"a"_qs, u"b"_qs} << QList{QMessageBox::Yes} << QString() << false
            << u"The new list would list none of the 2 files that the old list \"%1\" lists, so "
               "the old list was kept."_qs;
    }
    void createOverAnOldList()
    {
        QFETCH(QStringList, held);
        QFETCH(QList<QMessageBox::StandardButton>, answers);
        QFETCH(QString, question);
        QFETCH(bool, replaced);
        QFETCH(QString, summary);
        const QString ListName = m_folder->filePath("SHA1SUMS");
        QVERIFY(WriteFile(m_folder->filePath("a"), "a"));
        QVERIFY(WriteFile(m_folder->filePath("b"), "b"));
        const QByteArray Old = "SHA1 (a) = " + Sha1("a") + "\nSHA1 (b) = " + Sha1("b") + "\n";
        QVERIFY(WriteFile(ListName, Old));
        std::vector<std::unique_ptr<FileLock>> Locks;
        for (const QString &Name : held) {
            Locks.push_back(std::make_unique<FileLock>(m_folder->filePath(Name)));
            QVERIFY(Locks.back()->held());
        }

        BoxRecorder Boxes(answers);
        ModalAnswerer Answers({}, AnswerCreate(u"SHA-1"_qs));
        TfrmList *Window = OpenCreateWindow(nullptr, QFile::encodeName(m_folder->path()));
        QVERIFY(Window);
        QVERIFY(WaitFinished(Window));
        QCOMPARE(Boxes.count(), question.isEmpty() ? 1 : 2);
        if (!question.isEmpty())
            QCOMPARE(Boxes.box(1).text, question.arg(ListName));
        QVERIFY2(Window->lblSummary->text().contains(summary.arg(ListName)),
                 qPrintable(Window->lblSummary->text()));
        const QByteArray Now = ReadFile(ListName);
        if (replaced)
            QVERIFY(Now != Old && Now.startsWith(Sha1("a") + "  a\n"));
        else
            QCOMPARE(Now, Old);
    }

    // A list beside its folder names the files with the way there before them; an old list of
    // that kind is compared name by name with what the new list would write: one file of its two
    // is gone, and the question says so.
    void createOverAnOldListBesideTheFolder()
    {
        const QDir Root(m_folder->path());
        QVERIFY(Root.mkpath(u"photos"_qs) && Root.mkpath(u"lists"_qs));
        QVERIFY(WriteFile(Root.filePath(u"photos/p1.jpg"_qs), "p1"));
        const QString ListName = Root.filePath(u"lists/photos.sha1"_qs);
        const QByteArray Old =
            Sha1("p1") + "  ../photos/p1.jpg\n" + Sha1("p2") + "  ../photos/gone.jpg\n";
        QVERIFY(WriteFile(ListName, Old));
        BoxRecorder Boxes({QMessageBox::Yes, QMessageBox::No});
        ModalAnswerer Answers({}, AnswerCreate(u"SHA-1"_qs, ListName));
        TfrmList *Window = OpenCreateWindow(nullptr, QFile::encodeName(Root.filePath("photos")));
        QVERIFY(WaitFinished(Window));
        QCOMPARE(Boxes.count(), 2);
        QCOMPARE(Boxes.box(1).text,
                 u"The new list would list 1 of the 2 files that the old list \"%1\" lists. "
                 "Replace it anyway?"_qs.arg(ListName));
        QCOMPARE(ReadFile(ListName), Old);
    }

    // A link that leads out of the folder is not listed, and the summary says so rather than
    // leave the list shorter than the folder looks without a word.
    void createCountsLinksOut()
    {
        QTemporaryDir Elsewhere;
        QVERIFY(WriteFile(Elsewhere.filePath("far"), "far"));
        QVERIFY(WriteFile(m_folder->filePath("a"), "a"));
        QVERIFY(QFile::link(Elsewhere.filePath("far"), m_folder->filePath("far-link")));
        ModalAnswerer Answers({}, AnswerCreate(u"SHA-1"_qs));
        TfrmList *Window = OpenCreateWindow(nullptr, QFile::encodeName(m_folder->path()));
        QVERIFY(WaitFinished(Window));
        QVERIFY2(Window->lblSummary->text().endsWith(
                     u"1 symbolic link leads out of the folder and is left out of the list."_qs),
                 qPrintable(Window->lblSummary->text()));
        QCOMPARE(ReadFile(m_folder->filePath("SHA1SUMS")), Sha1("a") + "  a\n");
    }

    // A list saved below the folder, or beside it, names the files from its own folder, where
    // sha1sum -c run there and the list window both find them.
    void createListElsewhere_data()
    {
        QTest::addColumn<QString>("listName"); // relative to the test's folder
        QTest::addColumn<QByteArray>("firstLine");
        QTest::newRow("in a subfolder") << u"photos/sub/SHA1SUMS"_qs << QByteArray("  ../p1.jpg");
        QTest::newRow("beside the folder")
            << u"lists/photos.sha1"_qs << QByteArray("  ../photos/p1.jpg");
    }
    void createListElsewhere()
    {
        QFETCH(QString, listName);
        QFETCH(QByteArray, firstLine);
        const QDir Root(m_folder->path());
        QVERIFY(Root.mkpath(u"photos/sub"_qs) && Root.mkpath(u"lists"_qs));
        QVERIFY(WriteFile(Root.filePath(u"photos/p1.jpg"_qs), "p1"));
        QVERIFY(WriteFile(Root.filePath(u"photos/sub/p2.jpg"_qs), "p2"));
        const QString ListName = Root.filePath(listName);

        ModalAnswerer Answers({}, AnswerCreate(u"SHA-1"_qs, ListName));
        TfrmList *Window = OpenCreateWindow(nullptr, QFile::encodeName(Root.filePath("photos")));
        QVERIFY(WaitFinished(Window));
        QVERIFY(ReadFile(ListName).startsWith(Sha1("p1") + firstLine + '\n'));
        const auto [Code, Output] =
            Sums(u"sha1sum"_qs, QFileInfo(ListName).path(), QFileInfo(ListName).fileName());
        QVERIFY2(Code == 0 && Output.count(": OK") == 2, Output.constData());

        TfrmList *Check = OpenCheckWindow(nullptr, QFile::encodeName(ListName));
        QVERIFY(WaitFinished(Check));
        QCOMPARE(ResultCount(*Check, u"OK"_qs), 2);
    }

    // A place that takes no file is refused before the first file is read, with the reason; no
    // window opens. (The tests run as root, which a folder's rights do not stop: /proc takes no
    // file from anyone.)
    void createWhereNothingCanBeWritten()
    {
        QVERIFY(WriteFile(m_folder->filePath("a"), "a"));
        BoxRecorder Boxes;
        ModalAnswerer Answers({}, AnswerCreate(u"SHA-1"_qs, u"/proc/SHA1SUMS"_qs));
        QVERIFY(!OpenCreateWindow(nullptr, QFile::encodeName(m_folder->path())));
        QCOMPARE(Boxes.count(), 1);
        QVERIFY2(Boxes.box().text.startsWith(u"The list \"/proc/SHA1SUMS\" cannot be written "
                                             "there: "_qs),
                 qPrintable(Boxes.box().text));
        QVERIFY(ListWindows().isEmpty());
    }

    // As in a dialog: Tab goes from the table to the button, and once the run has ended Esc
    // closes the window. The window fits in the screen's free area, also when that is smaller than
    // the window would like (the offscreen screen is 800 pixels wide).
    void keyboardAndPlace()
    {
        QVERIFY(WriteFile(m_folder->filePath("a"), "a"));
        const QString List = m_folder->filePath("SHA1SUMS");
        QVERIFY(WriteFile(List, Sha1("a") + "  a\n"));
        QPointer<TfrmList> Window = OpenCheckWindow(nullptr, QFile::encodeName(List));
        QVERIFY(WaitFinished(Window));
        QVERIFY(WaitUntilActive(*Window));
        QVERIFY(Window->screen()->availableGeometry().contains(Window->geometry()));
        // Room for the names, which a model given after the widths were set would take away.
        QCOMPARE(Window->tblRows->columnWidth(ListRowModel::NameColumn), 320);

        Window->tblRows->setFocus();
        QTest::keyClick(Window->tblRows, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Window->btnStop);
        QTest::keyClick(Window->btnStop, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Window);
    }

    // A list without one line that can be checked reads no file: the bar stays empty and says so,
    // where it would show a whole bar and "0 B in 0.01 s".
    void nothingToRead()
    {
        const QString List = m_folder->filePath("B3SUMS");
        QVERIFY(WriteFile(List, "BLAKE3 (a) = " + QByteArray(64, 'a') + "\n"));
        TfrmList *Window = OpenCheckWindow(nullptr, QFile::encodeName(List));
        QVERIFY(WaitFinished(Window));
        QCOMPARE(Window->prgBytes->value(), 0);
        QCOMPARE(Window->prgBytes->format(), u"Nothing to read"_qs);
    }

    // A switch without its name opens no window and ends with status 2, as a wrong option does:
    // --check without its list, and --keyring at the end without its file.
    void commandLineWithoutAName_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::newRow("--check") << QStringList{u"--check"_qs};
        QTest::newRow("--keyring") << QStringList{u"--check"_qs, u"SHA256SUMS"_qs, u"--keyring"_qs};
    }
    void commandLineWithoutAName()
    {
        QFETCH(QStringList, parameters);
        QVERIFY(WriteFile(m_folder->filePath("SHA256SUMS"), Sha256("a") + "  a\n"));
        for (QString &Parameter : parameters)
            if (Parameter == u"SHA256SUMS")
                Parameter = m_folder->filePath(Parameter);
        platform::setCommandLineParameters(parameters);
        BoxRecorder Boxes;
        const ListCommandLine Run = RunListCommandLine();
        QVERIFY(Run.Found && !Run.Opened);
        QCOMPARE(Run.ExitCode, 2);
        QVERIFY(ListWindows().isEmpty());
        QCOMPARE(Boxes.count(), 0);
    }

    // --check LIST and --create FOLDER open their window in place of the main window. The list
    // checked is in the BSD form, so that the GNU form shows that the new list replaced it.
    void commandLine()
    {
        const QString List = m_folder->filePath("SHA256SUMS");
        QVERIFY(WriteFile(m_folder->filePath("a"), "a"));
        QVERIFY(WriteFile(List, "SHA256 (a) = " + Sha256("a") + "\n"));
        platform::setCommandLineParameters(QStringList{u"/ENGLISH"_qs, u"--check"_qs, List});
        ListCommandLine Run = RunListCommandLine();
        QVERIFY(Run.Found && Run.Opened);
        QCOMPARE(ListWindows().size(), 1);
        QCOMPARE(ListWindows().front()->windowTitle(), u"SHA256SUMS - "_qs + ApplicationTitle());
        QVERIFY(ApplicationTitle().startsWith(u"KV-SHA1"_qs));
        QVERIFY(WaitFinished(ListWindows().front()));

        platform::setCommandLineParameters(QStringList{u"--create"_qs, m_folder->path()});
        {
            BoxRecorder Replace({QMessageBox::Yes});
            ModalAnswerer Answers({}, AnswerCreate(u"SHA-256"_qs));
            Run = RunListCommandLine();
        }
        QVERIFY(Run.Opened);
        QVERIFY(WaitFinished(Run.Window));
        QVERIFY2(Run.Window->lblSummary->text().contains(u" was written."_qs),
                 qPrintable(Run.Window->lblSummary->text()));
        QCOMPARE(ReadFile(List), Sha256("a") + "  a\n");

        BoxRecorder Boxes;
        for (const QString &Switch : {u"--check"_qs, u"--create"_qs}) {
            platform::setCommandLineParameters(QStringList{Switch});
            Run = RunListCommandLine();
            QVERIFY(Run.Found && !Run.Opened);
            QCOMPARE(Run.ExitCode, 2);
        }
        platform::setCommandLineParameters(QStringList{u"--check"_qs, m_folder->path()});
        Run = RunListCommandLine();
        QCOMPARE(Run.ExitCode, 1);
        QCOMPARE(Boxes.count(), 1);
        platform::setCommandLineParameters(QStringList{List});
        QVERIFY(!RunListCommandLine().Found);
    }

    // A list dropped on a list window is checked in a window of its own; a folder is listed.
    void drop()
    {
        const QString List = m_folder->filePath("SHA1SUMS");
        QVERIFY(WriteFile(m_folder->filePath("a"), "a"));
        QVERIFY(WriteFile(List, Sha1("a") + "  a\n"));
        TfrmList *First = OpenCheckWindow(nullptr, QFile::encodeName(List));
        QVERIFY(WaitFinished(First));
        const auto DropOn = [](QWidget *Target, const QString &Name) {
            QMimeData Data;
            Data.setUrls({QUrl::fromLocalFile(Name)});
            QDragEnterEvent Enter(Target->rect().center(), Qt::CopyAction | Qt::MoveAction, &Data,
                                  Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(Target, &Enter);
            QVERIFY(Enter.isAccepted());
            QDropEvent Drop(QPointF(Target->rect().center()), Qt::CopyAction | Qt::MoveAction,
                            &Data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(Target, &Drop);
            QVERIFY(Drop.isAccepted());
            QCOMPARE(Drop.dropAction(), Qt::CopyAction);
        };
        DropOn(First, List);
        QTRY_COMPARE(ListWindows().size(), 2);
        TfrmList *Second = NewWindow({First});
        QVERIFY(WaitFinished(Second));
        QCOMPARE(Shown(*Second), (QList{qMakePair(u"a"_qs, u"OK"_qs)}));

        const QString Folder = m_folder->filePath("folder");
        QVERIFY(QDir(m_folder->path()).mkdir("folder"));
        QVERIFY(WriteFile(Folder + "/b", "b"));
        ModalAnswerer Answers({}, AnswerCreate(u"SHA-256"_qs));
        DropOn(First, Folder);
        QTRY_COMPARE(ListWindows().size(), 3);
        TfrmList *Third = NewWindow({First, Second});
        QVERIFY(WaitFinished(Third));
        QCOMPARE(ReadFile(Folder + "/SHA256SUMS"), Sha256("b") + "  b\n");

        // A file longer than what is read to tell whether it is a list: a list is checked whole,
        // a text of no checksum line is listed.
        QByteArray Long, Text;
        for (int Line = 0; Line < 3000; ++Line) {
            Long += Sha1("a") + "  a\n";
            Text += "no digest on this line of text\n";
        }
        QVERIFY(WriteFile(m_folder->filePath("LONG.sha1"), Long));
        QVERIFY(WriteFile(m_folder->filePath("text"), Text));
        DropOn(First, m_folder->filePath("LONG.sha1"));
        QTRY_COMPARE(ListWindows().size(), 4);
        TfrmList *Fourth = NewWindow({First, Second, Third});
        QVERIFY(WaitFinished(Fourth));
        QCOMPARE(Fourth->lblSummary->text(), u"3,000 files: 3,000 OK."_qs);
        DropOn(First, m_folder->filePath("text"));
        QTRY_COMPARE(ListWindows().size(), 5);
        TfrmList *Fifth = NewWindow({First, Second, Third, Fourth});
        QVERIFY(WaitFinished(Fifth));
        QVERIFY2(Fifth->lblList->text().startsWith(u"New list"_qs),
                 qPrintable(Fifth->lblList->text()));
        QCOMPARE(Shown(*Fifth), (QList{qMakePair(u"text"_qs, u"listed"_qs)}));
    }
};

KVSHA1_WINDOW_TEST_MAIN(ListWindowTest)
#include "ListWindowTest.moc"
