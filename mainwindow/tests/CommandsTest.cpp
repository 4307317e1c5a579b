// The menu commands beside the panels, chosen through their menu actions: adding and removing the
// file managers' context-menu entries (in temporary data and configuration folders per test) and
// the About box.

#include "gui/Application.h"
#include "gui/ShownName.h"
#include "mainwindow/Main.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "testsupport/Titles.h"

#include "platform/Platform.h"
#include "testsupport/BoxRecorder.h"
#include "testsupport/ModalAnswerer.h"
#include "testsupport/TestFiles.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <ftw.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// In the data folder.
const QString kServiceMenu = QStringLiteral("kio/servicemenus/kvsha1.desktop");
const QString kNemoAction = QStringLiteral("nemo/actions/kvsha1.nemo_action");
const QString kFileManagerAction = QStringLiteral("file-manager/actions/kvsha1.desktop");
// In the configuration folder.
const QString kThunarList = QStringLiteral("Thunar/uca.xml");

QString scriptOf(bool Swedish)
{
    return Swedish ? QStringLiteral("nautilus/scripts/SHA1!")
                   : QStringLiteral("nautilus/scripts/KV-SHA1!");
}

QString cajaScriptOf(bool Swedish)
{
    return Swedish ? QStringLiteral("caja/scripts/SHA1!") : QStringLiteral("caja/scripts/KV-SHA1!");
}

QStringList linesOf(const QString &Path)
{
    return QString::fromUtf8(ReadFile(Path)).split(u'\n');
}

// ReachedLine is the line of a confirmation that names the file managers reached: all of them
// but the one at Missing in the order of the entries, when Missing is given.
QString ReachedLine(bool Swedish, bool Added, int Missing = -1)
{
    QStringList Names{
        "Dolphin", Swedish ? "GNOME Filer" : "GNOME Files", "Nemo", "Thunar", "Caja", "PCManFM-Qt"};
    if (Missing >= 0)
        Names.removeAt(Missing);
    const QString Last = Names.takeLast();
    const QString Listed = Names.join(", ") + (Swedish ? " och " : " and ") + Last;
    if (Added)
        return (Swedish ? u"Posten finns nu i snabbmenyn i %1."_qs
                        : u"The entry is now in the context menu of %1."_qs)
            .arg(Listed);
    return (Swedish ? u"Posten är borta ur snabbmenyn i %1."_qs
                    : u"The entry is gone from the context menu of %1."_qs)
        .arg(Listed);
}

const QString kSwedishAdded = u"Integreringen med filhanterarna har lagts till/uppdaterats."_qs;
const QString kEnglishAdded = u"Integration with the file managers has been added/updated."_qs;
const QString kSwedishRemoved = u"Integreringen med filhanterarna har tagits bort."_qs;
const QString kEnglishRemoved = u"Integration with the file managers has been removed."_qs;

// Set in the copy of this program that addFromAFolderThatIsNotUtf8 starts.
const char kChildVariable[] = "KVSHA1_TEST_CHILD";
} // namespace

class CommandsTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init()
    {
        startTestInFolder();
        if (QTest::currentTestFailed())
            return;
        qputenv("XDG_DATA_HOME", QFile::encodeName(data()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
        // No system list of Thunar's actions for a new one to start from.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_folder->filePath("system")));
        // Which file managers are installed is the test's to say (restartNamesThoseInstalled).
        m_path.emplace("PATH", QFile::encodeName(bin()));
    }
    void cleanup()
    {
        m_form.reset();
        m_path.reset();
        // Give back the write permission that a test took, so that the folder can go.
        for (QDirIterator It(m_folder->path(), QDir::Dirs | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             It.hasNext();)
            ::chmod(QFile::encodeName(It.next()).constData(), 0700);
        // Qt cannot name, so cannot delete, a file whose name is not UTF-8.
        ::nftw(
            QFile::encodeName(m_folder->path()).constData(),
            [](const char *Path, const struct stat *, int, FTW *) { return ::remove(Path), 0; }, 16,
            FTW_DEPTH | FTW_PHYS);
        endTest();
    }

    // Adding in one language and then in the other: the entries start this very program, offer
    // the verb of the language that ran last, and no script of the other language lingers.
    void addInSwedishThenEnglish()
    {
        const QString Program =
            QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        struct Round {
            bool swedish;
            QString kdeName, nemoName, confirmation;
        };
        for (const Round &Expected :
             {Round{true, "SHA1!", "_SHA1!",
                    u"Integreringen med filhanterarna har lagts till/uppdaterats.\n"
                    u"Posten finns nu i snabbmenyn i Dolphin, GNOME Filer, Nemo, Thunar, Caja "
                    u"och PCManFM-Qt."_qs},
              Round{false, "KV-SHA1!", "KV-_SHA1!",
                    "Integration with the file managers has been added/updated.\n"
                    "The entry is now in the context menu of Dolphin, GNOME Files, Nemo, Thunar, "
                    "Caja and PCManFM-Qt."}}) {
            TfrmMain &Form = makeFormIn(Expected.swedish);
            BoxRecorder Boxes({QMessageBox::Ok});
            Form.mnuMainFileAddUpdateIntegration->trigger();
            QCOMPARE(Boxes.count(), 1);
            QCOMPARE(Boxes.box().caption, "Information");
            QCOMPARE(Boxes.box().text, Expected.confirmation);
            QCOMPARE(Boxes.box().icon, QMessageBox::Information);
            QCOMPARE(Boxes.box().owner, &Form);

            QStringList Entries{kServiceMenu, scriptOf(Expected.swedish), kNemoAction,
                                kFileManagerAction};
            Entries.sort();
            QCOMPARE(filesUnder(data()), Entries);
            QCOMPARE(filesUnder(config()),
                     (QStringList{kThunarList, cajaScriptOf(Expected.swedish)}));
            const QStringList Kde = linesOf(path(kServiceMenu));
            QVERIFY(Kde.contains("Name=" + Expected.kdeName));
            QVERIFY(Kde.contains("Exec=\"" + Program + "\" %f"));
            const QStringList Nemo = linesOf(path(kNemoAction));
            QVERIFY(Nemo.contains("Name=" + Expected.nemoName));
            QVERIFY(Nemo.contains("Exec=\"" + Program + "\" %F"));
            QVERIFY(QString::fromUtf8(ReadFile(path(scriptOf(Expected.swedish))))
                        .contains("exec '" + Program + "'"));
            QCOMPARE(ReadFile(configPath(cajaScriptOf(Expected.swedish))),
                     ReadFile(path(scriptOf(Expected.swedish)))
                         .replace("NAUTILUS_SCRIPT_", "CAJA_SCRIPT_"));
            QVERIFY(linesOf(path(kFileManagerAction)).contains("Exec=\"" + Program + "\" %f"));
            QVERIFY(linesOf(configPath(kThunarList))
                        .contains("\t<name>" + Expected.nemoName + "</name>"));
            QVERIFY(QString::fromUtf8(ReadFile(configPath(kThunarList)))
                        .contains("<command>'" + Program + "' %f # "));
            for (const QString &Runnable : {path(kServiceMenu), path(scriptOf(Expected.swedish)),
                                            configPath(cajaScriptOf(Expected.swedish))})
                QVERIFY2(QFileInfo(Runnable).isExecutable(), qPrintable(Runnable));
        }
    }

    // A running Thunar or PCManFM-Qt shows neither a new entry nor its removal: the confirmation
    // names those that are installed, as a sentence lists them in the window's language.
    void restartNamesThoseInstalled_data()
    {
        QTest::addColumn<bool>("swedish");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("restart");
        QTest::newRow("both, English") << false << QStringList{"thunar", "pcmanfm-qt", "caja"}
                                       << "Restart Thunar and PCManFM-Qt to see the change.";
        QTest::newRow("both, Swedish")
            << true << QStringList{"pcmanfm-qt", "thunar"}
            << u"Starta om Thunar och PCManFM-Qt för att se ändringen."_qs;
        QTest::newRow("PCManFM-Qt alone")
            << false << QStringList{"pcmanfm-qt"} << "Restart PCManFM-Qt to see the change.";
        QTest::newRow("Thunar alone, Swedish")
            << true << QStringList{"thunar"} << u"Starta om Thunar för att se ändringen."_qs;
    }
    void restartNamesThoseInstalled()
    {
        QFETCH(bool, swedish);
        QFETCH(QStringList, installed);
        QFETCH(QString, restart);
        QVERIFY(QDir().mkpath(bin()));
        for (const QString &Program : installed) {
            QVERIFY(WriteFile(bin() + '/' + Program, "#!/bin/sh\n"));
            QVERIFY(::chmod(QFile::encodeName(bin() + '/' + Program).constData(), 0755) == 0);
        }
        TfrmMain &Form = makeFormIn(swedish);
        BoxRecorder Boxes({QMessageBox::Ok, QMessageBox::Ok});
        Form.mnuMainFileAddUpdateIntegration->trigger();
        Form.mnuMainFileRemoveIntegration->trigger();
        QCOMPARE(Boxes.count(), 2);
        QCOMPARE(Boxes.boxes()[0].text, QStringList({swedish ? kSwedishAdded : kEnglishAdded,
                                                     ReachedLine(swedish, true), restart})
                                            .join(u'\n'));
        QCOMPARE(Boxes.boxes()[1].text, QStringList({swedish ? kSwedishRemoved : kEnglishRemoved,
                                                     ReachedLine(swedish, false), restart})
                                            .join(u'\n'));
    }

    void removeConfirms_data()
    {
        QTest::addColumn<bool>("swedish");
        QTest::addColumn<bool>("addFirst");
        QTest::addColumn<QString>("confirmation");
        QTest::newRow("after adding")
            << true << true
            << u"Integreringen med filhanterarna har tagits bort.\n"
               u"Posten är borta ur snabbmenyn i Dolphin, GNOME Filer, Nemo, Thunar, Caja och "
               u"PCManFM-Qt."_qs;
        QTest::newRow("nothing to remove")
            << false << false
            << "Integration with the file managers has been removed.\n"
               "The entry is gone from the context menu of Dolphin, GNOME Files, Nemo, Thunar, "
               "Caja and PCManFM-Qt.";
    }
    void removeConfirms()
    {
        QFETCH(bool, swedish);
        QFETCH(bool, addFirst);
        QFETCH(QString, confirmation);
        TfrmMain &Form = makeFormIn(swedish);
        BoxRecorder Boxes({QMessageBox::Ok, QMessageBox::Ok});
        if (addFirst) {
            Form.mnuMainFileAddUpdateIntegration->trigger();
            QCOMPARE(Boxes.count(), 1);
            QCOMPARE(Boxes.box().icon, QMessageBox::Information);
        }
        const QString Foreign = path("nautilus/scripts/Another script");
        QVERIFY(QDir().mkpath(QFileInfo(Foreign).path()));
        QFile Other(Foreign);
        QVERIFY(Other.open(QIODevice::WriteOnly));
        Other.close();

        Form.mnuMainFileRemoveIntegration->trigger();
        QCOMPARE(Boxes.count(), addFirst ? 2 : 1);
        const ShownBox &Box = Boxes.boxes().last();
        QCOMPARE(Box.caption, "Information");
        QCOMPARE(Box.text, confirmation);
        QCOMPARE(Box.icon, QMessageBox::Information);
        QCOMPARE(filesUnder(data()), QStringList{"nautilus/scripts/Another script"});
        // Thunar's list, which adding began, goes with the program's action.
        QCOMPARE(filesUnder(config()), QStringList());
    }

    // What could not be written or removed is named in an error box, with the reason in the
    // window's language,
    // and is never confirmed; the entries that could be written are.
    void failuresShowAnError_data()
    {
        QTest::addColumn<bool>("swedish");
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("blocked"); // made a directory, or made read-only when
        QTest::addColumn<bool>("readOnly");   // readOnly (then the folder of the entry)
        QTest::addColumn<QString>("failing"); // the entry named in the box
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("expected"); // %1 the failing path, %2 the reason

        const QString SwedishAdd = u"Integreringen med filhanterarna kunde inte läggas "
                                   u"till/uppdateras.\n\nKunde inte skriva "
                                   u"%1: %2"_qs;
        const QString EnglishAdd = "The integration with the file managers could not be "
                                   "added/updated.\n\nCould not write %1: %2";
        const QString SwedishRemove =
            u"Integreringen med filhanterarna kunde inte tas bort helt.\n\nKunde inte ta bort %1: %2"_qs;
        const QString EnglishRemove = "The integration with the file managers could not be removed "
                                      "completely.\n\nCould not remove %1: %2";
        QTest::newRow("add onto a directory, service menu")
            << false << true << kServiceMenu << false << kServiceMenu
            << "it is a folder, not a file" << EnglishAdd;
        QTest::newRow("add onto a directory, script")
            << true << true << scriptOf(true) << false << scriptOf(true)
            << u"det är en mapp, inte en fil"_qs << SwedishAdd;
        QTest::newRow("add into an unwritable folder")
            << false << true << "nemo/actions" << true << kNemoAction << "permission denied"
            << EnglishAdd;
        QTest::newRow("remove a directory in an entry's place")
            << false << false << kNemoAction << false << kNemoAction << "it is a folder, not a file"
            << EnglishRemove;
        QTest::newRow("remove from an unwritable folder")
            << true << false << "nautilus/scripts" << true << scriptOf(true) << u"åtkomst nekad"_qs
            << SwedishRemove;
    }
    void failuresShowAnError()
    {
        QFETCH(bool, swedish);
        QFETCH(bool, add);
        QFETCH(QString, blocked);
        QFETCH(bool, readOnly);
        QFETCH(QString, failing);
        QFETCH(QString, reason);
        QFETCH(QString, expected);
        if (readOnly && ::geteuid() == 0)
            QSKIP("root may write into a folder without write permission");
        TfrmMain &Form = makeFormIn(swedish);
        BoxRecorder Boxes({QMessageBox::Ok, QMessageBox::Ok});
        if (!add) {
            Form.mnuMainFileAddUpdateIntegration->trigger();
            QCOMPARE(Boxes.count(), 1);
            QCOMPARE(Boxes.box().icon, QMessageBox::Information);
            if (!readOnly)
                QVERIFY(QFile::remove(path(blocked)));
        }
        QVERIFY(QDir().mkpath(path(blocked)));
        if (readOnly)
            QVERIFY(::chmod(QFile::encodeName(path(blocked)).constData(), 0555) == 0);

        QAction *Command =
            add ? Form.mnuMainFileAddUpdateIntegration : Form.mnuMainFileRemoveIntegration;
        Command->trigger();
        QCOMPARE(Boxes.count(), add ? 1 : 2);
        const ShownBox &Box = Boxes.boxes().last();
        QCOMPARE(Box.caption, swedish ? "Fel" : "Error");
        QCOMPARE(Box.icon, QMessageBox::Critical);
        QCOMPARE(Box.owner, &Form);
        QCOMPARE(Box.text, expected.arg(path(failing), reason));

        // What could be done was done.
        for (const QString &Entry : {kServiceMenu, scriptOf(swedish), kNemoAction}) {
            if (Entry != failing)
                QVERIFY2(add == QFileInfo(path(Entry)).isFile(), qPrintable(Entry));
        }
    }

    // A user's own file under each name that the program writes or removes survives Add in
    // either language and Remove byte for byte; each box confirms what was done, names the file
    // managers reached and names the file left alone.
    void someoneElsesFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("foreign"); // below the temporary folder
        QTest::addColumn<int>("manager");     // the one it concerns, in the order of the entries
        QTest::addColumn<int>("blocks"); // 1: adding in Swedish reaches not that one, 2: English
        QTest::newRow("KDE service menu") << "data/" + kServiceMenu << 0 << 3;
        QTest::newRow("Swedish script") << "data/" + scriptOf(true) << 1 << 1;
        QTest::newRow("English script") << "data/" + scriptOf(false) << 1 << 2;
        QTest::newRow("Nemo action") << "data/" + kNemoAction << 2 << 3;
        QTest::newRow("English Caja script") << "config/" + cajaScriptOf(false) << 4 << 2;
        QTest::newRow("file-manager action") << "data/" + kFileManagerAction << 5 << 3;
    }
    void someoneElsesFileIsLeftAlone()
    {
        QFETCH(QString, foreign);
        QFETCH(int, manager);
        QFETCH(int, blocks);
        const QString Foreign = m_folder->filePath(foreign);
        const QByteArray Mine = "#!/bin/sh\n# my own\nexec true \"$@\"\n";
        QVERIFY(QDir().mkpath(QFileInfo(Foreign).path()));
        QFile File(Foreign);
        QVERIFY(File.open(QIODevice::WriteOnly));
        QCOMPARE(File.write(Mine), Mine.size());
        File.close();
        QVERIFY(::chmod(QFile::encodeName(Foreign).constData(), 0700) == 0);

        struct Step {
            bool swedish;
            bool add;
            QString confirmation, leftAlone;
        };
        const QString SwedishLeftAlone = u"%1 tillhör någon annan och lämnades orörd"_qs;
        const QString EnglishLeftAlone = "%1 belongs to someone else and was left alone";
        for (const Step &Expected : {Step{true, true, kSwedishAdded, SwedishLeftAlone},
                                     Step{false, true, kEnglishAdded, EnglishLeftAlone},
                                     Step{true, false, kSwedishRemoved, SwedishLeftAlone}}) {
            TfrmMain &Form = makeFormIn(Expected.swedish);
            BoxRecorder Boxes({QMessageBox::Ok});
            (Expected.add ? Form.mnuMainFileAddUpdateIntegration
                          : Form.mnuMainFileRemoveIntegration)
                ->trigger();
            QCOMPARE(Boxes.count(), 1);
            QCOMPARE(Boxes.box().icon, QMessageBox::Information);
            const bool Blocked = Expected.add && (blocks & (Expected.swedish ? 1 : 2)) != 0;
            QCOMPARE(Boxes.box().text,
                     Expected.confirmation + "\n" +
                         ReachedLine(Expected.swedish, Expected.add, Blocked ? manager : -1) +
                         "\n\n" + Expected.leftAlone.arg(Foreign));

            QCOMPARE(ReadFile(Foreign), Mine);
            QCOMPARE(QFileInfo(Foreign).permissions() & QFileDevice::ExeUser, QFileDevice::ExeUser);
            // The program's own entries were written, or removed, all the same; so was Thunar's
            // list, which adding began.
            QStringList Entries{foreign};
            if (Expected.add) {
                Entries << "config/" + kThunarList;
                for (const QString &Entry :
                     {kServiceMenu, scriptOf(Expected.swedish), kNemoAction, kFileManagerAction})
                    Entries << "data/" + Entry;
                Entries << "config/" + cajaScriptOf(Expected.swedish);
            }
            Entries.removeDuplicates();
            Entries.sort();
            QCOMPARE(filesUnder(m_folder->path()), Entries);
        }
    }

    // Thunar's list left alone, one that is not well-formed or one that holds someone else's
    // action under the program's id, is named in the confirmation of Add and Remove, and stays as
    // it was.
    void thunarListLeftAloneIsNamed_data()
    {
        QTest::addColumn<bool>("swedish");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("reachedOnRemove"); // no action of the program is left there
        QTest::addColumn<QString>("line");         // %1 the list
        QTest::newRow("not well-formed")
            << true << QByteArray("<actions>\n<action>\n") << false
            << u"%1 är inte en välformad lista över Thunar-åtgärder och lämnades orörd"_qs;
        QTest::newRow("someone else's action")
            << false
            << QByteArray("<actions><action><unique-id>io.github.kvsha1.KVSHA1</unique-id>"
                          "<command>my-own %f</command></action></actions>")
            << true
            << "The action with the program's id in %1 belongs to someone else and was left alone";
    }
    void thunarListLeftAloneIsNamed()
    {
        QFETCH(bool, swedish);
        QFETCH(QByteArray, list);
        QFETCH(bool, reachedOnRemove);
        QFETCH(QString, line);
        QVERIFY(QDir().mkpath(config() + "/Thunar"));
        QVERIFY(WriteFile(configPath(kThunarList), list));
        TfrmMain &Form = makeFormIn(swedish);
        BoxRecorder Boxes({QMessageBox::Ok, QMessageBox::Ok});

        Form.mnuMainFileAddUpdateIntegration->trigger();
        QCOMPARE(Boxes.count(), 1);
        QCOMPARE(Boxes.box().icon, QMessageBox::Information);
        const int Thunar = 3;
        QCOMPARE(Boxes.box().text, (swedish ? kSwedishAdded : kEnglishAdded) + "\n" +
                                       ReachedLine(swedish, true, Thunar) + "\n\n" +
                                       line.arg(configPath(kThunarList)));
        QCOMPARE(ReadFile(configPath(kThunarList)), list);

        Form.mnuMainFileRemoveIntegration->trigger();
        QCOMPARE(Boxes.count(), 2);
        QCOMPARE(Boxes.box(1).icon, QMessageBox::Information);
        QCOMPARE(Boxes.box(1).text, (swedish ? kSwedishRemoved : kEnglishRemoved) + "\n" +
                                        ReachedLine(swedish, false, reachedOnRemove ? -1 : Thunar) +
                                        "\n\n" + line.arg(configPath(kThunarList)));
        QCOMPARE(ReadFile(configPath(kThunarList)), list);
    }

    // A failure makes the box an error, which still names what was left alone.
    void failureAndSomeoneElsesFileInOneBox()
    {
        QVERIFY(QDir().mkpath(path(kServiceMenu)));
        QVERIFY(QDir().mkpath(QFileInfo(path(kNemoAction)).path()));
        QFile Nemo(path(kNemoAction));
        QVERIFY(Nemo.open(QIODevice::WriteOnly));
        Nemo.close();

        TfrmMain &Form = makeFormIn(false);
        BoxRecorder Boxes({QMessageBox::Ok});
        Form.mnuMainFileAddUpdateIntegration->trigger();
        QCOMPARE(Boxes.count(), 1);
        QCOMPARE(Boxes.box().icon, QMessageBox::Critical);
        QCOMPARE(
            Boxes.box().text,
            QStringLiteral("The integration with the file managers could not be added/updated.\n\n"
                           "Could not write %1: %2\n"
                           "%3 belongs to someone else and was left alone")
                .arg(path(kServiceMenu), u"it is a folder, not a file"_qs, path(kNemoAction)));
        QVERIFY(QFileInfo(path(scriptOf(false))).isFile());
        QCOMPARE(QFileInfo(path(kNemoAction)).size(), 0);
    }

    // The program run from a folder whose name is not UTF-8 (a copy of this test, started through
    // a link, with kChildVariable set): the error box names the entries that cannot hold that
    // path, and the script that was written starts that very path.
    void addFromAFolderThatIsNotUtf8()
    {
        if (qEnvironmentVariableIsSet(kChildVariable)) {
            const QByteArray Program = platform::runningExecutablePath().value_or(QByteArray());
            QVERIFY2(Program.contains("/caf\xe5/"), Program.constData());
            TfrmMain &Form = makeFormIn(true);
            BoxRecorder Boxes({QMessageBox::Ok});
            Form.mnuMainFileAddUpdateIntegration->trigger();
            QCOMPARE(Boxes.count(), 1);
            QCOMPARE(Boxes.box().icon, QMessageBox::Critical);
            const QString Refused =
                u"Kunde inte skriva %1: filen rymmer bara UTF-8-text, och programmets sökväg "
                u"%2 är inte giltig UTF-8"_qs;
            // The path's byte that is not UTF-8 is shown as ls shows it.
            const QString Shown = ShownPath(Program);
            QVERIFY(Shown.contains(u"/caf\\345/"));
            QCOMPARE(Boxes.box().text,
                     u"Integreringen med filhanterarna kunde inte läggas till/uppdateras.\n\n"_qs +
                         Refused.arg(path(kServiceMenu), Shown) + u'\n' +
                         Refused.arg(path(kNemoAction), Shown) + u'\n' +
                         Refused.arg(configPath(kThunarList), Shown) + u'\n' +
                         Refused.arg(path(kFileManagerAction), Shown));
            QCOMPARE(filesUnder(data()), QStringList{scriptOf(true)});
            QCOMPARE(filesUnder(config()), QStringList{cajaScriptOf(true)});
            QFile Script(path(scriptOf(true)));
            QVERIFY(Script.open(QIODevice::ReadOnly));
            QVERIFY(Script.readAll().contains("exec '" + Program + "' \"$1\""));
            return;
        }
        const QByteArray Root = QFile::encodeName(m_folder->path());
        const QByteArray Copy = Root + "/caf\xe5/commands_tests";
        QVERIFY(::mkdir((Root + "/caf\xe5").constData(), 0700) == 0);
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), m_folder->filePath("copy")));
        QVERIFY(::rename(QFile::encodeName(m_folder->filePath("copy")).constData(),
                         Copy.constData()) == 0);
        QVERIFY(::symlink(Copy.constData(), (Root + "/run").constData()) == 0);
        QProcess Child;
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert(kChildVariable, "1");
        Child.setProcessEnvironment(Environment);
        Child.setProcessChannelMode(QProcess::MergedChannels);
        Child.start(m_folder->filePath("run"), {"addFromAFolderThatIsNotUtf8"});
        QVERIFY(Child.waitForFinished(60000));
        const QByteArray Output = Child.readAll();
        QVERIFY2(Child.exitStatus() == QProcess::NormalExit && Child.exitCode() == 0,
                 Output.constData());
    }

    void about_data()
    {
        QTest::addColumn<bool>("swedish");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("retitled"); // after the title changed to "Test"
        QTest::newRow("Swedish") << true << u"Om "_qs + kSwedishTitle
                                 << u"Skrivet av KV-SHA1-författarna."_qs << "Om Test";
        QTest::newRow("English") << false << u"About "_qs + kEnglishTitle
                                 << "Written by the KV-SHA1 authors."
                                 << "About Test";
    }
    void about()
    {
        QFETCH(bool, swedish);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(QString, retitled);
        TfrmMain &Form = makeFormIn(swedish);
        BoxRecorder Boxes({QMessageBox::Ok, QMessageBox::Ok});
        Form.mnuMainHelpAbout->trigger();
        QCOMPARE(Boxes.count(), 1);
        QCOMPARE(Boxes.box().caption, caption);
        QCOMPARE(Boxes.box().text, text);
        QCOMPARE(Boxes.box().icon, QMessageBox::Information);
        QCOMPARE(Boxes.box().buttons, QMessageBox::Ok);
        QCOMPARE(Boxes.box().owner, &Form);

        SetApplicationTitle("Test");
        Form.mnuMainHelpAbout->trigger();
        QCOMPARE(Boxes.count(), 2);
        QCOMPARE(Boxes.box(1).caption, retitled);
    }

    void f1OpensAboutFromEveryBox()
    {
        TfrmMain &Form = makeFormIn(false);
        ModalAnswerer Answerer;
        int Expected = 0;
        for (QWidget *Box : std::initializer_list<QWidget *>{
                 Form.txtFileName, Form.txtSHA1Value, Form.txtSHA1ValueCompare, Form.txtText,
                 Form.txtTextSHA1Value, Form.txtTextSHA1ValueCompare}) {
            // Back in the window once the box has closed.
            QVERIFY(WaitUntilActive(Form));
            Box->setFocus();
            QCOMPARE(QApplication::focusWidget(), Box);
            QTest::keyClick(Box, Qt::Key_F1);
            QCOMPARE(Answerer.count(), ++Expected);
            QCOMPARE(Answerer.boxes().last().caption, u"About "_qs + kEnglishTitle);
        }
    }

private:
    QString data() const { return m_folder->filePath("data"); }
    QString config() const { return m_folder->filePath("config"); }
    // The one folder on $PATH.
    QString bin() const { return m_folder->filePath("bin"); }
    QString path(const QString &Entry) const { return data() + u'/' + Entry; }
    QString configPath(const QString &Entry) const { return config() + u'/' + Entry; }

    // filesUnder lists the files below Folder by their relative paths, sorted.
    static QStringList filesUnder(const QString &Folder)
    {
        QStringList Files;
        for (QDirIterator It(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             It.hasNext();)
            Files << QDir(Folder).relativeFilePath(It.next());
        Files.sort();
        return Files;
    }

    // makeFormIn shows a fresh window in the language asked for; the old window goes first, so
    // that only one is alive when the new one reads the command line.
    TfrmMain &makeFormIn(bool Swedish)
    {
        m_form.reset();
        platform::setCommandLineParameters(
            QStringList{Swedish ? QStringLiteral("/SWEDISH") : QStringLiteral("/ENGLISH")});
        return makeForm();
    }

    std::optional<EnvScope> m_path;
};

KVSHA1_WINDOW_TEST_MAIN(CommandsTest)

#include "CommandsTest.moc"
