// The file panel through the real widgets: Browse, Calculate with its progress caption, busy state
// and report, the files that cannot be read, the file named on the command line, Quit, and Esc.

#include "gui/Application.h"
#include "gui/FontColor.h"
#include "mainwindow/Main.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "testsupport/TestFiles.h"
#include "testsupport/Titles.h"

#include "fileio/FileAccess.h"
#include "gui/ErrorReason.h"
#include "gui/HashProgress.h"
#include "platform/Platform.h"
#include "testsupport/BoxRecorder.h"
#include "testsupport/FileLock.h"
#include "testsupport/LocaleScope.h"
#include "testsupport/ModalAnswerer.h"
#include "testsupport/SlowDisk.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// RemoveNamed removes files by their bytes when it goes: QTemporaryDir removes by decoded names,
// which do not reach a name that is not UTF-8.
class RemoveNamed {
public:
    // The names are bytes as the system calls take them, and they are unlinked as given, so a
    // relative one would depend on the working directory at destruction. The tests pass full
    // paths.
    explicit RemoveNamed(QList<QByteArray> Names) : m_names(std::move(Names)) {}
    // Results of unlink are ignored on purpose of use: a test lists a name such as the signature
    // file's before it exists, and one that was not created by the time the test returns is simply
    // not found.
    ~RemoveNamed()
    {
        for (const QByteArray &Name : m_names)
            ::unlink(Name.constData());
    }
    // A copy would unlink the same names when its own life ended, perhaps while the test still
    // works with the files, so copying is ruled out.
    RemoveNamed(const RemoveNamed &) = delete;
    RemoveNamed &operator=(const RemoveNamed &) = delete;

private:
    QList<QByteArray> m_names;
};

// The order here is the order in which ControlsAndCursor() joins the states, and it must match the
// names listed in Expected(), since the two strings are compared whole.
QList<QWidget *> BusyStateControls(TfrmMain &Form)
{
    return {Form.txtFileName,  Form.btnBrowse, Form.txtSHA1Value,     Form.txtSHA1ValueCompare,
            Form.btnCalculate, Form.txtText,   Form.txtTextSHA1Value, Form.txtTextSHA1ValueCompare};
}

// The enabled state of the busy-state controls and the application's cursor, in a form that
// QCOMPARE shows readably.
QString ControlsAndCursor(TfrmMain &Form)
{
    // Builds one string such as "txtFileName=off btnBrowse=off ... wait cursor", so a single
    // comparison covers eight controls and the cursor, and a failure shows which of them differs.
    QStringList Parts;
    // The text comes from objectName(), so the object names set on the widgets must equal the
    // member names that Expected() spells out.
    for (QWidget *Control : BusyStateControls(Form))
        Parts << Control->objectName() + (Control->isEnabled() ? "=on" : "=off");
    // Qt returns null when no override cursor is set, which is the idle state. Override cursors
    // form a stack, so a hash that set one more than it restored would still show here after it
    // ended.
    const QCursor *Cursor = QGuiApplication::overrideCursor();
    Parts << (!Cursor                             ? "default cursor"
              : Cursor->shape() == Qt::WaitCursor ? "wait cursor"
                                                  : "other cursor");
    return Parts.join(u' ');
}

// The counterpart of ControlsAndCursor(): busy means that the eight controls are disabled together
// with the wait cursor, idle that they are enabled without an override cursor. There is no mixed
// state, so a control left disabled by an early exit from Calculate makes the comparison fail.
QString Expected(bool Busy)
{
    QStringList Parts;
    for (const char *Name :
         {"txtFileName", "btnBrowse", "txtSHA1Value", "txtSHA1ValueCompare", "btnCalculate",
          "txtText", "txtTextSHA1Value", "txtTextSHA1ValueCompare"})
        Parts << QString::fromLatin1(Name) + (Busy ? "=off" : "=on");
    Parts << (Busy ? "wait cursor" : "default cursor");
    return Parts.join(u' ');
}

// What the file panel shows, the colours of the verdict included.
QStringList ResultSide(TfrmMain &Form)
{
    // The order is file name, digest, value to compare, status text, then the colours of the
    // compare box and of the status label. The tests write their expected lists in this order.
    // QColor::name() gives "#rrggbb", so "#000000" stands for the plain black of a panel without a
    // verdict.
    return {Form.txtFileName->text(),
            Form.txtSHA1Value->text(),
            Form.txtSHA1ValueCompare->text(),
            Form.lblStatus->text(),
            FontColor(Form.txtSHA1ValueCompare).name(),
            FontColor(Form.lblStatus).name()};
}

// A result side as an earlier Calculate and comparison might have left it. Calculate keeps the
// value to compare whatever way it ends; a new name empties it.
const QString kEarlierCompare = "0123456789abcdef0123456789abcdef01234567";
// The texts go in before the label and the colours, because setting the value to compare makes the
// window judge it by itself (userEditEmptiesTheResult relies on that). Done the other way round,
// that judgement could replace the status and colours set here. The two values differ in letter
// case alone.
void ShowEarlierVerdict(TfrmMain &Form)
{
    Form.txtSHA1Value->setText("0123456789ABCDEF0123456789ABCDEF01234567");
    Form.txtSHA1ValueCompare->setText(kEarlierCompare);
    Form.lblStatus->setText("OK!");
    SetFontColor(Form.txtSHA1ValueCompare, clGreen);
    SetFontColor(Form.lblStatus, clGreen);
}

// Most of these are arranged before Calculate is pressed, but Vanished and Truncated strike while
// it runs, from the progress hook in unreadableFile().
enum class Fault { Locked, BeingWritten, Vanished, Truncated, SystemFile, ReadFails, NoPermission };
// FocusOnReturn gives the widget that has the focus when the user comes back to the window after
// a box or dialog over it has closed: once the window is active again (WaitUntilActive).
QWidget *FocusOnReturn(TfrmMain &Form)
{
    if (!WaitUntilActive(Form))
        qWarning("the window did not become active again");
    return QApplication::focusWidget();
}

// The values fit eight steps of 4096 bytes, each 12.5 percent of 32768, with halves rounded to the
// even number: 12.5 gives 12, 37.5 gives 38, 62.5 gives 62 and 87.5 gives 88. The leading 0 comes
// before any data and the second 100 at the end of the hash.
const QList<int> kReportsOf32768{0, 12, 25, 38, 50, 62, 75, 88, 100, 100};

enum class EscapeTo { Window, FocusWidget, MenuBar, Posted };

// PressEscape presses Esc during a hash, with the key landing in different places: every control
// of the panels is disabled then, so the focus is wherever Qt left it.
void PressEscape(TfrmMain &Form, EscapeTo Where)
{
    // The first three cases deliver the key at once, inside the call. The last one puts it in the
    // event queue, so it takes effect only if the hash itself lets the window process events.
    switch (Where) {
    case EscapeTo::Window:
        QTest::keyClick(&Form, Qt::Key_Escape);
        break;
    case EscapeTo::FocusWidget:
        // With the controls disabled there may be no focus widget at all, and keyClick needs a
        // target, so the window stands in for it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &Form,
                        Qt::Key_Escape);
        break;
    case EscapeTo::MenuBar:
        QTest::keyClick(Form.mnuMain, Qt::Key_Escape);
        break;
    case EscapeTo::Posted:
        // The events must be on the heap: postEvent takes ownership and Qt deletes them after
        // delivery.
        QCoreApplication::postEvent(
            &Form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(
            &Form, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        break;
    }
}

} // namespace

// The macro must stand at global scope, outside the unnamed namespace, and before the first
// addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(QuitBy)
Q_DECLARE_METATYPE(EscapeTo)
using NameEdit = std::function<void(QLineEdit *, const QString &Other)>;
// With a function as a column type, a data row can carry the user's action itself, and one test
// body serves all the ways of editing the name.
Q_DECLARE_METATYPE(NameEdit)
using FormAction = std::function<void(TfrmMain &)>;
// The same idea for actions that need the whole window, such as a press of Browse with its dialog.
Q_DECLARE_METATYPE(FormAction)

class FilePanelTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each data row, not just around each test function,
    // so rows of one function do not share files or a window.
    void init() { startTestInFolder(); }
    void cleanup() { endTest(); }

    // Language and locale are separate columns because they govern separate things: the switch
    // picks the words, the locale picks the decimal sign. The third row crosses them and expects
    // English words with a decimal comma.
    void calculate_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("signatureFile");
        QTest::addColumn<QList<int>>("percents");
        QTest::addColumn<QString>("report");
        // The time taken differs from run to run, so the report is matched as a pattern: at least
        // one digit before the decimal sign, exactly two after it, and nothing before or after the
        // sentence.
        const QString English = R"(^Done! That took \d+\.\d\d second\(s\)\.$)";
        QTest::newRow("English") << "/ENGLISH" << QByteArray("en_US.UTF-8") << 32768 << false
                                 << kReportsOf32768 << English;
        QTest::newRow("Swedish, signature file beside")
            << "/SWEDISH" << QByteArray("sv_SE.UTF-8") << 32768 << true << kReportsOf32768
            << R"(^Klart! Det tog \d+,\d\d sekund\(er\)\.$)";
        // An empty file has no data step, so its reports are the opening 0 and the closing 100. A
        // percentage worked out by dividing by the size would have nothing to divide by here.
        QTest::newRow("English words, Swedish numbers, empty file")
            << "/ENGLISH" << QByteArray("sv_SE.UTF-8") << 0 << true << QList<int>{0, 100}
            << R"(^Done! That took \d+,\d\d second\(s\)\.$)";
        // One byte is the whole file, so its single step already reports 100, and the closing
        // report says 100 again.
        QTest::newRow("one byte") << "/ENGLISH" << QByteArray("C") << 1 << false
                                  << QList<int>{0, 100, 100} << English;
    }
    // Runs one Calculate from press to report. What holds during the hash is gathered by the
    // Watcher's hook and compared afterwards, because the click returns only when the hash is over
    // and the report box has been answered.
    void calculate()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, locale);
        QFETCH(int, size);
        QFETCH(bool, signatureFile);
        QFETCH(QList<int>, percents);
        QFETCH(QString, report);
        // The parameters have to be in place before makeForm(), since the window takes its
        // language from them.
        platform::setCommandLineParameters(QStringList{language});
        LocaleScope Locale(locale.constData());
        const QString Name = m_folder->filePath("a.bin");
        const QByteArray Bytes = Contents(size);
        QVERIFY(WriteFile(Name, Bytes));
        // The mere presence of a file named like the hashed one plus ".SHA1" decides where the
        // focus goes at the end. Calculate does not load it: the value to compare stays the
        // earlier one.
        if (signatureFile)
            QVERIFY(WriteFile(Name + ".SHA1", Sha1Text(Bytes).toLatin1()));

        TfrmMain &Form = makeForm();
        const QString Title = ApplicationTitle();
        // Leftovers of an earlier run are put in first. On an empty panel a Calculate that forgot
        // to reset its fields would look the same as one that did.
        ShowEarlierVerdict(Form);
        Form.txtFileName->setText(Name);

        Watcher Watch;
        QStringList SeenInReports;
        QStringList ResultSideAtStart;
        // The hook runs inside the hash. It only records, because a failing QCOMPARE in a lambda
        // would return from the lambda and let the test go on.
        Watch.onReport = [&](TfrmMain &Busy, int) {
            SeenInReports << ControlsAndCursor(Busy);
            // An empty list marks that no report has come yet, so this keeps the panel as it was
            // at the first report, 0 percent.
            if (ResultSideAtStart.isEmpty())
                ResultSideAtStart = ResultSide(Busy);
        };
        // Created after the window and just before the click, so captions set during construction
        // are not counted.
        QSignalSpy Captions(&Form, &QWidget::windowTitleChanged);
        // Must exist before the click: the report box is modal, and without something to answer it
        // the click would not return.
        ModalAnswerer Answerer({QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);

        QCOMPARE(Watch.percents, percents);
        for (const QString &Seen : SeenInReports)
            QCOMPARE(Seen, Expected(true));
        // Reset before the hash, but for the value to compare, which is judged at the end.
        QCOMPARE(ResultSideAtStart,
                 (QStringList{Name, "", kEarlierCompare, "", "#000000", "#000000"}));
        // Each recorded signal carries the new title as its first argument.
        QStringList Shown;
        for (const QList<QVariant> &Signal : Captions)
            Shown << Signal[0].toString();
        // Qt emits windowTitleChanged only when the title really changes, so equal percentages in
        // a row give one caption. For 32768 bytes the ten reports, with 100 twice, give nine
        // captions, and the plain title at the end makes ten entries.
        QStringList ExpectedCaptions;
        for (int Percent : percents)
            if (!ExpectedCaptions.contains(Title + " - " + QString::number(Percent) + " %..."))
                ExpectedCaptions << Title + " - " + QString::number(Percent) + " %...";
        ExpectedCaptions << Title;
        QCOMPARE(Shown, ExpectedCaptions);

        QCOMPARE(Answerer.count(), 1);
        QCOMPARE(Answerer.box().icon, QMessageBox::Information);
        QCOMPARE(Answerer.box().caption, "Information");
        QCOMPARE(Answerer.box().owner, &Form);
        QVERIFY2(QRegularExpression(report).match(Answerer.box().text).hasMatch(),
                 qPrintable(Answerer.box().text));

        // The earlier value to compare is not the digest of any of these contents, so the
        // judgement at the end gives "N/A" and "#800000" for both the box and the label.
        QCOMPARE(ResultSide(Form), (QStringList{Name, Sha1Text(Bytes), kEarlierCompare, "N/A",
                                                "#800000", "#800000"}));
        QCOMPARE(ControlsAndCursor(Form), Expected(false));
        QCOMPARE(Form.windowTitle(), Title);
        // The focus goes to where the next step is: with a signature file beside, to the compare
        // box, where F5 loads it; without one, to the digest box, where F5 writes it.
        QLineEdit *Focused = signatureFile ? Form.txtSHA1ValueCompare : Form.txtSHA1Value;
        QCOMPARE(FocusOnReturn(Form), Focused);
        // A SHA-1 digest has 20 bytes, so 40 hexadecimal digits, and 40 is the end of the text. In
        // the compare box it is the end of kEarlierCompare, which is as long.
        QCOMPARE(Focused->cursorPosition(), 40);
        QVERIFY(!Focused->hasSelectedText());
    }

    // A file that holds the closing block of a public SHA-1 collision gets the usual report and
    // digest, then the warning; the same file cut before that block gets neither warning nor
    // other change.
    void collisionAttack_data()
    {
        // A cutTo of -1 keeps the fixture whole, and an empty warning means that only the usual
        // report may appear. The "%1" in a warning is filled with the file's name in the test
        // body, as the folder differs from run to run.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("cutTo");
        QTest::addColumn<QString>("warning");
        const QString Swedish = "Filen \"%1\" bär spår av en kollisionsattack mot SHA-1: en "
                                "annan fil kan ha samma SHA1-värde. Lita inte på det.";
        const QString English = "The file \"%1\" shows signs of a SHA-1 collision attack: "
                                "another file may have the same SHA1 value. Do not trust it.";
        QTest::newRow("Swedish, shattered") << "/SWEDISH"
                                            << "shattered-1-head320.bin" << -1 << Swedish;
        QTest::newRow("English, SHA-mbles") << "/ENGLISH"
                                            << "sha-mbles-2.bin" << -1 << English;
        // SHA-1 works on blocks of 64 bytes. 576 is nine whole blocks and 192, in the next row, is
        // three, so both cuts fall on a block boundary and leave the blocks before them intact.
        QTest::newRow("English, cut before the closing block")
            << "/ENGLISH"
            << "sha-mbles-1.bin" << 576 << QString();
        QTest::newRow("Swedish, cut before the attack")
            << "/SWEDISH"
            << "shattered-2-head320.bin" << 192 << QString();
    }
    // The expected digest is computed from the same, possibly cut, bytes that were written, so the
    // rows show that noticing an attack does not change the digest.
    void collisionAttack()
    {
        QFETCH(QString, language);
        QFETCH(QString, fixture);
        QFETCH(int, cutTo);
        QFETCH(QString, warning);
        platform::setCommandLineParameters(QStringList{language});
        // The fixtures are found from the path of this source file as the compiler saw it, so the
        // test needs the source tree in its place at run time, not just the built program.
        QFile Fixture(QFileInfo(QStringLiteral(__FILE__))
                          .dir()
                          .filePath(QStringLiteral("../../digest/tests/data/") + fixture));
        QVERIFY2(Fixture.open(QIODevice::ReadOnly), qPrintable(Fixture.fileName()));
        QByteArray Bytes = Fixture.readAll();
        if (cutTo >= 0)
            Bytes.truncate(cutTo);
        const QString Name = m_folder->filePath("download.pdf");
        QVERIFY(WriteFile(Name, Bytes));

        TfrmMain &Form = makeForm();
        Form.txtFileName->setText(Name);
        // One Ok for the report and one for the warning. A row without a warning leaves the second
        // unused, and the count below tells the two outcomes apart.
        BoxRecorder Boxes({QMessageBox::Ok, QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);

        // The order matters as well as the number: the report is box 0 and the warning box 1, so
        // the user hears that the hash is done before being told not to trust it.
        QCOMPARE(Boxes.count(), warning.isEmpty() ? 1 : 2);
        QCOMPARE(Boxes.box(0).icon, QMessageBox::Information);
        QVERIFY(Boxes.box(0).text.contains(language == "/SWEDISH" ? "Klart!" : "Done!"));
        if (!warning.isEmpty()) {
            QCOMPARE(Boxes.box(1).icon, QMessageBox::Critical);
            QCOMPARE(Boxes.box(1).caption, language == "/SWEDISH" ? "Fel" : "Error");
            QCOMPARE(Boxes.box(1).owner, &Form);
            QCOMPARE(Boxes.box(1).text, warning.arg(Name));
        }
        // No earlier verdict was put in here. With nothing to compare, the status stays empty and
        // the colours black even after the digest has been filled in.
        QCOMPARE(ResultSide(Form),
                 (QStringList{Name, Sha1Text(Bytes), "", "", "#000000", "#000000"}));
        QCOMPARE(ControlsAndCursor(Form), Expected(false));
    }

    // The two input errors say so and change nothing else.
    void inputErrors_data()
    {
        // "<folder>" stands for the temporary folder, which is not known when the rows are
        // written; the test body puts it in.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "/ENGLISH"
                               << ""
                               << "Error"
                               << "Specify a file.";
        QTest::newRow("empty, Swedish") << "/SWEDISH"
                                        << ""
                                        << "Fel"
                                        << "Ange en fil.";
        QTest::newRow("missing") << "/ENGLISH"
                                 << "<folder>/missing"
                                 << "Error"
                                 << "Specify an existing file.";
        QTest::newRow("directory, Swedish") << "/SWEDISH"
                                            << "<folder>"
                                            << "Fel"
                                            << "Ange en existerande fil.";
        // The file a.bin does exist, so this row fails only because the quotes count as part of
        // the name: the window does not strip them.
        QTest::newRow("quoted name of a file") << "/ENGLISH"
                                               << "\"<folder>/a.bin\""
                                               << "Error"
                                               << "Specify an existing file.";
    }
    // The name is checked before anything is reset: the panel must look the same afterwards, old
    // digest, verdict and colours included. unreadableFile() shows the other side, where the name
    // passes the check and the old result is gone by the time the error comes.
    void inputErrors()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        platform::setCommandLineParameters(QStringList{language});
        QVERIFY(WriteFile(m_folder->filePath("a.bin"), "abc"));
        TfrmMain &Form = makeForm();
        ShowEarlierVerdict(Form);
        Form.txtFileName->setText(name.replace("<folder>", m_folder->path()));
        // Taken after the name was set, so the comparison covers what Calculate does and not the
        // change of the name.
        const QStringList Before = ResultSide(Form);

        Watcher Watch;
        BoxRecorder Boxes({QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
        QCOMPARE(Boxes.count(), 1);
        QCOMPARE(Boxes.box().icon, QMessageBox::Critical);
        QCOMPARE(Boxes.box().caption, caption);
        QCOMPARE(Boxes.box().text, text);
        QCOMPARE(ResultSide(Form), Before);
        QCOMPARE(ControlsAndCursor(Form), Expected(false));
        QCOMPARE(Form.windowTitle(), ApplicationTitle());
        // Not even the opening 0 was reported, so the hash was not begun.
        QVERIFY(Watch.percents.isEmpty());
    }

    // A file that exists but cannot be read whole gives an error that names it and the reason,
    // never a digest, and leaves the window idle.
    void unreadableFile_data()
    {
        // The percents column tells how far the hash came. A lone 0 means that it failed at the
        // open or at the first read, as the opening report is sent before the file is opened; 0
        // and 12 mean that a first part had been read.
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QList<int>>("percents");
        // The reason for a lock is fetched from the program's own constants, which are UTF-16 and
        // need converting, while the other rows spell their texts out.
        QTest::newRow("locked by another program")
            << Fault::Locked << "/ENGLISH" << QString::fromUtf16(kInUseEnglish) << QList<int>{0};
        QTest::newRow("locked, Swedish")
            << Fault::Locked << "/SWEDISH" << QString::fromUtf16(kInUseSwedish) << QList<int>{0};
        // Held open for writing by another program (to the system this one is as good as any
        // other): a write may be under way that shows in neither size nor times.
        QTest::newRow("being written") << Fault::BeingWritten << "/ENGLISH"
                                       << "another program is writing to it" << QList<int>{0};
        QTest::newRow("being written, Swedish")
            << Fault::BeingWritten << "/SWEDISH" << u"ett annat program skriver till den"_qs
            << QList<int>{0};
        QTest::newRow("vanished before the open") << Fault::Vanished << "/ENGLISH"
                                                  << "no such file or folder" << QList<int>{0};
        QTest::newRow("vanished, Swedish") << Fault::Vanished << "/SWEDISH"
                                           << u"filen eller mappen finns inte"_qs << QList<int>{0};
        // Just the beginning, 0 and 12, is certain here: the file is cut in the hook at 12, and
        // reports for data already read ahead may still follow.
        QTest::newRow("truncated while read")
            << Fault::Truncated << "/ENGLISH"
            << "it changed while it was read" << QList<int>{0, 12};
        QTest::newRow("truncated, Swedish")
            << Fault::Truncated << "/SWEDISH" << u"den ändrades medan den lästes"_qs
            << QList<int>{0, 12};
        QTest::newRow("system file")
            << Fault::SystemFile << "/ENGLISH"
            << "it is a system file whose size is not known in advance" << QList<int>{0};
        QTest::newRow("system file, Swedish")
            << Fault::SystemFile << "/SWEDISH"
            << u"det är en systemfil vars storlek inte är känd i förväg"_qs << QList<int>{0};
        // Reading one's own memory at address 0: a regular file whose read fails.
        QTest::newRow("read fails") << Fault::ReadFails << "/ENGLISH"
                                    << "input/output error" << QList<int>{0};
        QTest::newRow("no read permission")
            << Fault::NoPermission << "/SWEDISH" << u"åtkomst nekad"_qs << QList<int>{0};
    }
    // Sets up one fault, presses Calculate and expects the same outcome each time: one error box
    // with the right reason, an emptied digest and verdict, and an idle window with the focus back
    // in the file box.
    void unreadableFile()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, language);
        QFETCH(QString, reason);
        QFETCH(QList<int>, percents);
        platform::setCommandLineParameters(QStringList{language});
        // The superuser passes permission checks on files, so the read would succeed and the row
        // would fail for no fault of the window.
        if (fault == Fault::NoPermission && ::geteuid() == 0)
            QSKIP("root may read a file without read permission");
        QString Name = m_folder->filePath("a.bin");
        QVERIFY(WriteFile(Name, Contents(32768)));
        if (fault == Fault::ReadFails)
            Name = "/proc/self/mem";
        if (fault == Fault::SystemFile)
            Name = "/proc/cpuinfo";
        // Write permission alone is left to the owner, so the file can still be found, as the
        // check for an existing file needs, but not opened for reading.
        if (fault == Fault::NoPermission)
            QVERIFY(QFile::setPermissions(Name, QFileDevice::WriteOwner));
        // The probe lives in this block alone. A lease still held at the open for writing further
        // down would make that open wait for it to be given up.
        if (fault == Fault::BeingWritten) {
            LockedReadFile Probe;
            if (!Probe.Open(QFile::encodeName(Name).toStdString()).Succeeded() || !Probe.Leased())
                QSKIP("this file system lends no leases, which alone tell of a writer");
        }
        // -1 means that no descriptor is held. The guard closes a real one on every way out,
        // including the early return of a failed QVERIFY, and closing also ends the lock that goes
        // with it.
        int Held = -1;
        const auto Release = qScopeGuard([&] {
            if (Held >= 0)
                ::close(Held);
        });
        if (fault == Fault::Locked) {
            // A flock lock belongs to the open file description, not to the process, so this
            // separate open conflicts with the one the window makes although both are in one
            // process. LOCK_NB makes a failure to lock show at once instead of waiting.
            Held = ::open(QFile::encodeName(Name).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(Held >= 0 && ::flock(Held, LOCK_EX | LOCK_NB) == 0);
        }
        if (fault == Fault::BeingWritten) {
            // Nothing is written through this descriptor: that it is open for writing is the whole
            // fault, and it stays open until the guard closes it.
            Held = ::open(QFile::encodeName(Name).constData(), O_WRONLY | O_CLOEXEC);
            QVERIFY(Held >= 0);
        }

        TfrmMain &Form = makeForm();
        ShowEarlierVerdict(Form);
        Form.txtFileName->setText(Name);
        Watcher Watch;
        // The faults that need timing are caused here. At 0 the window has accepted the name but
        // not yet opened the file, so removing it makes the open fail. At 12 the first 4096 of
        // 32768 bytes are counted, and the file is cut to just those, so the remaining 28672 are
        // missing.
        Watch.onReport = [&](TfrmMain &, int Percent) {
            if (fault == Fault::Vanished && Percent == 0)
                QFile::remove(Name);
            if (fault == Fault::Truncated && Percent == 12)
                QFile::resize(Name, 4096);
        };
        BoxRecorder Boxes({QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);

        // Reading ahead may see a truncation only at the end; it must be seen all the same.
        QCOMPARE(fault == Fault::Truncated ? Watch.percents.mid(0, 2) : Watch.percents, percents);
        QCOMPARE(Boxes.count(), 1);
        QCOMPARE(Boxes.box().icon, QMessageBox::Critical);
        const QString Message = language == "/SWEDISH" ? u"Filen \"%1\" kunde inte läsas: %2."_qs
                                                       : "The file \"%1\" could not be read: %2.";
        // Both values go into one arg() call, which fills the places in a single pass. With two
        // calls in a row, a "%2" in the file name would be taken for a place to fill.
        QCOMPARE(Boxes.box().text, Message.arg(Name, reason));
        // The digest and the verdict are emptied although no new ones follow: an old digest beside
        // the name of a file that could not be read would pass for its own.
        QCOMPARE(ResultSide(Form),
                 (QStringList{Name, "", kEarlierCompare, "", "#000000", "#000000"}));
        QCOMPARE(ControlsAndCursor(Form), Expected(false));
        QCOMPARE(Form.windowTitle(), ApplicationTitle());
        QCOMPARE(FocusOnReturn(Form), Form.txtFileName);
    }

    // Covers both ends of the dialog. Cancelling must leave the panel as it was; choosing a file
    // must set the name and empty everything that belonged to the old one, the value to compare
    // included.
    void browse()
    {
        QVERIFY(WriteFile(m_folder->filePath("chosen"), "abc"));
        TfrmMain &Form = makeForm();
        // Set before the earlier verdict, so the panel is in the state of a finished comparison
        // for this name when Browse is pressed.
        Form.txtFileName->setText("typed");
        ShowEarlierVerdict(Form);
        const QStringList Before = ResultSide(Form);
        Form.txtFileName->setFocus();

        {
            ModalAnswerer Canceller; // rejects the file dialog
            QTest::mouseClick(Form.btnBrowse, Qt::LeftButton);
            QCOMPARE(Canceller.count(), 1);
            QCOMPARE(Canceller.box().className, "QFileDialog");
            QCOMPARE(Canceller.box().caption, "Browse...");
            QCOMPARE(ResultSide(Form), Before);
        }

        // Gives the dialog a starting point in the test folder, so that the bare name typed into
        // it below leads to the file there.
        Form.odOpenDialog->setFileName(m_folder->filePath("chosen"));
        // "fileNameEdit" is the object name of the name box in Qt's own file dialog. A dialog
        // drawn by the desktop has no such child, and findChild would return null.
        ModalAnswerer Chooser({}, [](QWidget *Modal) {
            auto *Name = Modal->findChild<QLineEdit *>("fileNameEdit");
            Name->setText("chosen");
            QTest::keyClick(Name, Qt::Key_Return);
        });
        QTest::mouseClick(Form.btnBrowse, Qt::LeftButton);
        QCOMPARE(Chooser.count(), 1);
        QCOMPARE(ResultSide(Form),
                 (QStringList{m_folder->filePath("chosen"), "", "", "", "#000000", "#000000"}));
        // With a file chosen, the next step is to hash it, so Enter or Space can start it at once.
        QCOMPARE(FocusOnReturn(Form), Form.btnCalculate);
    }

    // The second value of the event acts as a condition: with 0 the first value is shown as a
    // percentage, and with anything else, 1 in this row, the title stays as it was.
    void progressReport_data()
    {
        QTest::addColumn<int>("lParam");
        QTest::addColumn<QString>("caption");
        QTest::newRow("a report") << 0 << kSwedishTitle + u" - 42 %..."_qs;
        QTest::newRow("second value not 0") << 1 << kSwedishTitle;
    }
    void progressReport()
    {
        QFETCH(int, lParam);
        QFETCH(QString, caption);
        platform::setCommandLineParameters(QStringList{"/SWEDISH"});
        TfrmMain &Form = makeForm();
        // Sent without any hash, so the test sees the window's handling of the event by itself.
        // The event is on the heap because postEvent takes it over.
        QCoreApplication::postEvent(&Form, new HashProgressEvent(42, lParam));
        // Delivers the queued events of this one type to the window right away, so the title can
        // be checked without running the event loop.
        QCoreApplication::sendPostedEvents(&Form, WM_HASHPROGRESS);
        QCOMPARE(Form.windowTitle(), caption);
    }

    // The rows fix which parameter is hashed: the first that is a file. A later file is ignored,
    // and a folder is passed over when a file follows it. Switches work in lower case too.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QString>("hashed"); // empty: none
        QTest::addColumn<QString>("report");
        QTest::newRow("switch then file") << QStringList{"/ENGLISH", "<a>"} << "<a>"
                                          << "Done!";
        QTest::newRow("lower-case switch then file") << QStringList{"/swedish", "<a>"} << "<a>"
                                                     << "Klart!";
        QTest::newRow("no file at all") << QStringList{"/ENGLISH"} << ""
                                        << "";
        QTest::newRow("two files") << QStringList{"/ENGLISH", "<a>", "<b>"} << "<a>"
                                   << "Done!";
        QTest::newRow("directory, then a file")
            << QStringList{"/ENGLISH", "<folder>", "<b>"} << "<b>"
            << "Done!";
    }
    // The window does the whole Calculate while it is being built, so the watcher and the box
    // answerer have to exist before makeForm() is called.
    void commandLine()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QString, hashed);
        QFETCH(QString, report);
        // The space in the second name checks that a parameter reaches the window as one name and
        // is not split.
        const QString A = m_folder->filePath("a.bin"), B = m_folder->filePath("b b.bin");
        QVERIFY(WriteFile(A, Contents(32768)));
        QVERIFY(WriteFile(B, Contents(100)));
        // Turns the placeholders of a row into real paths. It takes its text by value, so it can
        // be used on the parameters and on the expected name alike.
        const auto Place = [&](QString Text) {
            return Text.replace("<a>", A).replace("<b>", B).replace("<folder>", m_folder->path());
        };
        for (QString &Parameter : parameters)
            Parameter = Place(Parameter);
        hashed = Place(hashed);
        platform::setCommandLineParameters(parameters);

        Watcher Watch;
        QList<bool> Visible;
        // Records whether the window was on the screen at each report: a file from the command
        // line must not be hashed by a window that the user cannot see yet.
        Watch.onReport = [&](TfrmMain &Form, int) {
            Visible << Form.isVisible();
        };
        ModalAnswerer Answerer({QMessageBox::Ok});
        TfrmMain &Form = makeForm(false); // everything happens inside the construction

        // Without a file there is nothing to do during construction, and the window is not shown
        // from there either. The remaining checks need a hashed file, so the row ends here.
        if (hashed.isEmpty()) {
            QCOMPARE(Answerer.count(), 0);
            QVERIFY(Watch.percents.isEmpty());
            QCOMPARE(Form.txtFileName->text(), "");
            QVERIFY(!Form.isVisible());
            return;
        }
        QCOMPARE(Answerer.count(), 1);
        QVERIFY2(Answerer.box().text.startsWith(report), qPrintable(Answerer.box().text));
        QVERIFY(!Visible.isEmpty());
        QVERIFY(!Visible.contains(false));
        QCOMPARE(Form.txtFileName->text(), hashed);
        // Reads the file back to get the expected digest, so the same lines serve the rows that
        // hash a.bin and the one that hashes the file with the space.
        QFile File(hashed);
        QVERIFY(File.open(QIODevice::ReadOnly));
        QCOMPARE(Form.txtSHA1Value->text(), Sha1Text(File.readAll()));
        QCOMPARE(ControlsAndCursor(Form), Expected(false));
        QCOMPARE(Form.windowTitle(), ApplicationTitle());
        QCOMPARE(Form.txtSHA1Value->cursorPosition(), 40);
        // Asks the window for its own focus widget, not the application: that answer does not
        // depend on the window being the active one.
        QCOMPARE(Form.focusWidget(), Form.txtSHA1Value);
    }

    // A name from the command line that leads to no file (a name that a file manager mangled, a
    // folder) opens the window with the name in the box and says why, in the user's language;
    // nothing is hashed.
    void commandLineNameLeadingNowhere_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("says");
        // The switch comes after the name and still decides the language of the message, so the
        // parameters are read to the end before anything is said.
        QTest::newRow("missing, then a switch")
            << QStringList{"<folder>/missing", "/SWEDISH"} << "<folder>/missing"
            << "Filen \"<folder>/missing\" kunde inte läsas: filen eller mappen finns inte.";
        QTest::newRow("a folder") << QStringList{"/ENGLISH", "<folder>"} << "<folder>"
                                  << "The file \"<folder>\" could not be read: it is a folder, "
                                     "not a file.";
        // Opening a FIFO for reading in the ordinary way waits until someone opens it for writing.
        // Nobody does here, so a window that just opened the name would hang instead of giving
        // this message.
        QTest::newRow("a FIFO") << QStringList{"/ENGLISH", "<folder>/fifo"} << "<folder>/fifo"
                                << "The file \"<folder>/fifo\" could not be read: it is a "
                                   "device, a FIFO or a socket, not a file.";
    }
    // Differs from inputErrors() in the wording: there a wrong name gets a request to specify an
    // existing file, here the message repeats the name and gives the reason, since the user may
    // not have typed it.
    void commandLineNameLeadingNowhere()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QString, named);
        QFETCH(QString, says);
        // Made for each row, though one row names it; mkfifo would fail if the name existed
        // already, which a new folder per row rules out.
        QVERIFY(::mkfifo(QFile::encodeName(m_folder->filePath("fifo")).constData(), 0600) == 0);
        for (QString *Text : {&named, &says})
            Text->replace("<folder>", m_folder->path());
        for (QString &Parameter : parameters)
            Parameter.replace("<folder>", m_folder->path());
        platform::setCommandLineParameters(parameters);

        Watcher Watch;
        ModalAnswerer Answerer({QMessageBox::Ok});
        TfrmMain &Form = makeForm(false);
        QCOMPARE(Answerer.count(), 1);
        QCOMPARE(Answerer.box().icon, QMessageBox::Critical);
        QCOMPARE(Answerer.box().text, says);
        // value(0) gives false when no box was recorded, so that case fails the check instead of
        // reading past the end. The window must be visible before the box that belongs to it.
        QVERIFY(Watch.windowShownAtBox.value(0));
        QVERIFY(Watch.percents.isEmpty());
        QCOMPARE(Form.txtFileName->text(), named);
        QCOMPARE(Form.txtSHA1Value->text(), "");
    }

    // GNOME Files' and Caja's script, handed several files, passes none and says how many: the
    // window says in its language that it takes one file, and hashes nothing. A count that is
    // not above one changes nothing.
    void severalChosenInAFileManager_data()
    {
        // The text column serves two purposes: in the first two rows it is the complete message,
        // in the last two just the start of the normal report.
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QString>("text"); // the box, or the start of Calculate's report
        QTest::newRow("three, English")
            << QStringList{"/ENGLISH"} << QByteArray("3")
            << "3 files were chosen, but the program checks one file at a time. Choose a single "
               "file, or make a checksum list of their folder with File > Create a checksum list.";
        QTest::newRow("two, Swedish")
            << QStringList{"/SWEDISH"} << QByteArray("2")
            << u"2 filer valdes, men programmet kontrollerar en fil i taget. Välj en enda fil, "
               u"eller gör en lista med kontrollsummor över deras mapp med Arkiv > Skapa lista "
               u"med kontrollsummor."_qs;
        QTest::newRow("one") << QStringList{"/ENGLISH", "<a>"} << QByteArray("1") << "Done!";
        // The value must be a number as a whole. Reading the leading digit of "2x" as 2 would
        // bring up the message about several files instead of the hash.
        QTest::newRow("not a number")
            << QStringList{"/ENGLISH", "<a>"} << QByteArray("2x") << "Done!";
    }
    void severalChosenInAFileManager()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QByteArray, chosen);
        QFETCH(QString, text);
        const QString A = m_folder->filePath("a.bin");
        QVERIFY(WriteFile(A, Contents(100)));
        // replaceInStrings changes the list in place and returns it, so a row without "<a>" passes
        // its parameters on as they are.
        platform::setCommandLineParameters(parameters.replaceInStrings("<a>", A));
        // Has to be a named object that is made before the window: the variable is looked at
        // during construction and must still be set then.
        const EnvScope Chosen("KVSHA1_CHOSEN_FILES", chosen);

        ModalAnswerer Answerer({QMessageBox::Ok});
        TfrmMain &Form = makeForm(false);
        QCOMPARE(Answerer.count(), 1);
        QVERIFY2(Answerer.box().text.startsWith(text), qPrintable(Answerer.box().text));
        QVERIFY(Form.isVisible());
        // The message about several files must match to the last character, belong to the window
        // and leave the panel empty. The report contains a time, so for that the start has to do.
        if (text != u"Done!") {
            QCOMPARE(Answerer.box().text, text);
            QCOMPARE(Answerer.box().icon, QMessageBox::Information);
            QCOMPARE(Answerer.box().owner, &Form);
            QCOMPARE(Form.txtFileName->text(), "");
            QCOMPARE(Form.txtSHA1Value->text(), "");
        }
    }

    // A name from the command line that is not UTF-8 is kept as its bytes: that file is hashed, its
    // signature file is those bytes and ".SHA1". Its shown form, decoded with replacement
    // characters, names another file (the second one here) or none.
    void commandLineNameAsBytes_data()
    {
        // The columns say which of the other files exist: the one with the shown name, the
        // signature beside the real file, and the signature beside the shown name. A mix-up of the
        // two names shows in at least one combination.
        QTest::addColumn<bool>("shownNameExists");
        QTest::addColumn<bool>("ownSignature");
        QTest::addColumn<bool>("shownNamesSignature");
        QTest::newRow("the shown name names another file") << true << false << false;
        QTest::newRow("the shown name names nothing") << false << false << false;
        QTest::newRow("a signature beside the other file") << true << false << true;
        QTest::newRow("a signature beside its own file") << true << true << false;
    }
    void commandLineNameAsBytes()
    {
        QFETCH(bool, shownNameExists);
        QFETCH(bool, ownSignature);
        QFETCH(bool, shownNamesSignature);
        const QByteArray Folder = QFile::encodeName(m_folder->path());
        // Neither byte makes a valid character in UTF-8: E5 would need two continuation bytes
        // after it, and FF does not occur in UTF-8 at all. Each becomes the replacement character
        // U+FFFD, which is EF BF BD when encoded, as in the next name.
        const QByteArray Raw = Folder + "/caf\xE5\xFF.txt";
        const QByteArray Shown = Folder + "/caf\xEF\xBF\xBD\xEF\xBF\xBD.txt";
        // The premise of the test: decoding and encoding again does not lead back to the same
        // bytes. Should it do so on some system, the rest would prove nothing, so the test stops
        // here.
        QCOMPARE(QFile::encodeName(QFile::decodeName(Raw)), Shown);
        // Declared before the files are made, so they go on an early return too. As a local object
        // it is destroyed before cleanup() runs, while the folder still exists. The shown name is
        // valid UTF-8 and needs no such help.
        const RemoveNamed Remove({Raw, Raw + ".SHA1"});
        const QString DigestA = Sha1Text("a"), DigestB = Sha1Text("b");
        QVERIFY(WriteNamed(Raw, "a"));
        if (shownNameExists)
            QVERIFY(WriteNamed(Shown, "b"));
        // The content is not a digest, so a later match can only come from the file having been
        // rewritten.
        if (ownSignature)
            QVERIFY(WriteNamed(Raw + ".SHA1", "an older signature"));
        // Holds the right digest for the other file. If the window used the shown name for the
        // signature, this would be loaded or overwritten, and the checks below would see it.
        if (shownNamesSignature)
            QVERIFY(WriteNamed(Shown + ".SHA1", DigestB.toLatin1()));
        // Handed over as bytes, because a QString would already have lost the two that cannot be
        // decoded.
        platform::setCommandLineParameterBytes(QList<QByteArray>{"/ENGLISH", Raw});

        ModalAnswerer Answerer({QMessageBox::Ok});
        TfrmMain &Form = makeForm(false);
        QCOMPARE(Answerer.count(), 1);
        QVERIFY2(Answerer.box().text.startsWith("Done!"), qPrintable(Answerer.box().text));
        QCOMPARE(Form.txtFileName->text(), QFile::decodeName(Raw));
        QCOMPARE(Form.txtSHA1Value->text(), DigestA);
        // The next step follows the file's own signature file, not the shown name's.
        QCOMPARE(Form.focusWidget(), ownSignature ? Form.txtSHA1ValueCompare : Form.txtSHA1Value);

        // Calculate again with the box as it is: the same file.
        Form.txtSHA1Value->clear();
        // The digest was emptied just before, so its return shows that this press computed it, and
        // the content "a" shows that the bytes of the name outlived the first hash.
        ModalAnswerer Again({QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
        QCOMPARE(Again.count(), 1);
        QVERIFY2(Again.box().text.startsWith("Done!"), qPrintable(Again.box().text));
        QCOMPARE(Form.txtSHA1Value->text(), DigestA);

        // Written (over the old one, after Yes), then loaded and judged.
        ModalAnswerer Signature({QMessageBox::Yes});
        // F5 in the digest box writes the signature file. It asks first only where one exists
        // beside the real file, so a signature beside the shown name must not cause a question.
        QTest::keyClick(Form.txtSHA1Value, Qt::Key_F5);
        QCOMPARE(Signature.count(), ownSignature ? 1 : 0);
        QCOMPARE(ReadNamed(Raw + ".SHA1"), DigestA.toLatin1());
        // "(none)" is what the helper returns for a file that is not there, so this also shows
        // that no signature was created under the shown name.
        QCOMPARE(ReadNamed(Shown + ".SHA1"),
                 shownNamesSignature ? DigestB.toLatin1() : QByteArray("(none)"));
        // F5 in the compare box loads the signature instead. Loading asks nothing, so the number
        // of boxes stays what it was after the write.
        QTest::keyClick(Form.txtSHA1ValueCompare, Qt::Key_F5);
        QCOMPARE(Signature.count(), ownSignature ? 1 : 0);
        QCOMPARE(Form.txtSHA1ValueCompare->text(), DigestA);
        QCOMPARE(Form.lblStatus->text(), "OK!");
    }

    // Once the user edits the name or chooses one with Browse, the box's text is the name, also
    // when it reads as the command line's name did.
    void changedNameIsTheText_data()
    {
        QTest::addColumn<FormAction>("change");
        // The name ends in ".txt", so removing the last character and typing "t" restores the same
        // text. Comparing texts could not tell this from no change, so the edit itself has to be
        // what counts.
        QTest::newRow("edited back to the same text") << FormAction([](TfrmMain &Form) {
            Form.txtFileName->setFocus();
            QTest::keyClick(Form.txtFileName, Qt::Key_End);
            QTest::keyClick(Form.txtFileName, Qt::Key_Backspace);
            QTest::keyClicks(Form.txtFileName, "t");
        });
        // Chooses the file whose real name contains the two replacement characters, which is
        // spelled just like the shown form of the command line's name.
        QTest::newRow("the other file chosen with Browse") << FormAction([](TfrmMain &Form) {
            ModalAnswerer Chooser({}, [](QWidget *Modal) {
                auto *Name = Modal->findChild<QLineEdit *>("fileNameEdit");
                Name->setText(u"caf\uFFFD\uFFFD.txt"_qs);
                QTest::keyClick(Name, Qt::Key_Return);
            });
            QTest::mouseClick(Form.btnBrowse, Qt::LeftButton);
            QCOMPARE(Chooser.count(), 1);
        });
    }
    // Both files exist and the box reads the same before and after. Only the digest tells them
    // apart: "a" for the name kept as bytes, "b" for the name taken from the text.
    void changedNameIsTheText()
    {
        QFETCH(FormAction, change);
        const QByteArray Folder = QFile::encodeName(m_folder->path());
        const QByteArray Raw = Folder + "/caf\xE5\xFF.txt";
        const QByteArray Shown = Folder + "/caf\xEF\xBF\xBD\xEF\xBF\xBD.txt";
        const RemoveNamed Remove({Raw});
        QVERIFY(WriteNamed(Raw, "a"));
        QVERIFY(WriteNamed(Shown, "b"));
        platform::setCommandLineParameterBytes(QList<QByteArray>{"/ENGLISH", Raw});
        ModalAnswerer First({QMessageBox::Ok});
        TfrmMain &Form = makeForm(false);
        QCOMPARE(Form.txtSHA1Value->text(), Sha1Text("a"));
        // Points the dialog at the test folder for the Browse row; the row that edits the box
        // opens no dialog.
        Form.odOpenDialog->setFileName(QFile::decodeName(Shown));

        change(Form);
        QCOMPARE(Form.txtFileName->text(), QFile::decodeName(Raw));
        // The digest goes even though the text is the same again, because it now stands for a
        // different file.
        QCOMPARE(Form.txtSHA1Value->text(), "");
        ModalAnswerer Again({QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
        QCOMPARE(Again.count(), 1);
        QCOMPARE(Form.txtSHA1Value->text(), Sha1Text("b"));
    }

    // The result and the verdict belong to the name they were computed for: an edit of the name
    // by the user empties them, so F5 cannot write one file's digest into another's signature.
    // Text the program sets (Browse, the command line) is covered above.
    void userEditEmptiesTheResult_data()
    {
        QTest::addColumn<NameEdit>("edit");
        QTest::addColumn<QString>("nameAfter"); // in the folder of a.bin and b.bin
        QTest::newRow("another name typed over it")
            << NameEdit([](QLineEdit *Box, const QString &Other) {
                   // Selecting everything first makes the typing replace the old name instead of
                   // adding to it.
                   QTest::keyClick(Box, Qt::Key_A, Qt::ControlModifier);
                   QTest::keyClicks(Box, Other);
               })
            << "b.bin";
        QTest::newRow("another name pasted over it")
            << NameEdit([](QLineEdit *Box, const QString &Other) {
                   QGuiApplication::clipboard()->setText(Other);
                   QTest::keyClick(Box, Qt::Key_A, Qt::ControlModifier);
                   QTest::keyClick(Box, Qt::Key_V, Qt::ControlModifier);
               })
            << "b.bin";
        // This row and the next lead to names that do not exist. The result is emptied by the edit
        // itself, without a look at whether the new name is a file.
        QTest::newRow("one character added") << NameEdit([](QLineEdit *Box, const QString &) {
            QTest::keyClick(Box, Qt::Key_End);
            QTest::keyClicks(Box, "x");
        }) << "a.binx";
        QTest::newRow("one character removed") << NameEdit([](QLineEdit *Box, const QString &) {
            QTest::keyClick(Box, Qt::Key_End);
            QTest::keyClick(Box, Qt::Key_Backspace);
        }) << "a.bi";
    }
    void userEditEmptiesTheResult()
    {
        QFETCH(NameEdit, edit);
        QFETCH(QString, nameAfter);
        const QString A = m_folder->filePath("a.bin"), B = m_folder->filePath("b.bin");
        QVERIFY(WriteFile(A, "abc"));
        QVERIFY(WriteFile(B, "another file"));
        // Rows give bare names, and the folder is added here, as the box holds full paths.
        nameAfter = m_folder->filePath(nameAfter);
        TfrmMain &Form = makeForm();
        Form.txtFileName->setText(A);
        BoxRecorder Done({QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
        // Setting the value to compare is enough to get it judged, with no button pressed. That
        // gives a real "OK!" for the edit to clear.
        Form.txtSHA1ValueCompare->setText(Sha1Text("abc"));
        QCOMPARE(Form.lblStatus->text(), "OK!");

        Form.txtFileName->setFocus();
        edit(Form.txtFileName, B);
        QCOMPARE(ResultSide(Form), (QStringList{nameAfter, "", "", "", "#000000", "#000000"}));
        // Hidden entries are listed as well, so a temporary file with a leading dot that F5 left
        // behind would show up in the second listing.
        const QStringList Before =
            QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden);
        BoxRecorder Boxes;
        // With an empty digest there is nothing to write, so F5 must neither ask, nor complain,
        // nor create a file.
        QTest::keyClick(Form.txtSHA1Value, Qt::Key_F5);
        QCOMPARE(Boxes.count(), 0);
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden), Before);
    }

    void quit_data()
    {
        QTest::addColumn<QuitBy>("how");
        QTest::newRow("menu") << QuitBy::Menu;
        QTest::newRow("Ctrl+Q") << QuitBy::CtrlQ;
        QTest::newRow("close button") << QuitBy::CloseButton;
    }
    void quit()
    {
        QFETCH(QuitBy, how);
        TfrmMain &Form = makeForm();
        ModalAnswerer Answerer; // nothing may ask first
        // The focus is put in an edit box so that Ctrl+Q has to work from where a user would be
        // typing, and not just from the window itself.
        Form.txtText->setFocus();
        Quit(Form, how);
        QVERIFY(!Form.isVisible());
        QCOMPARE(Answerer.count(), 0);
    }

    // Quit in the middle of a hash stops it there: no digest, no box, the file released, and the
    // window closed.
    void quitDuringCalculate_data() { quit_data(); }
    // Uses the same ways to quit as quit(), but from inside the progress hook at 50 percent, while
    // Calculate is still on the call stack.
    void quitDuringCalculate()
    {
        QFETCH(QuitBy, how);
        const QString Name = m_folder->filePath("a.bin");
        QVERIFY(WriteFile(Name, Contents(32768)));
        TfrmMain &Form = makeForm();
        Form.txtFileName->setText(Name);
        Watcher Watch;
        bool ShownAfterQuit = false;
        Watch.onReport = [&](TfrmMain &Busy, int Percent) {
            if (Percent == 50) {
                Quit(Busy, how);
                // Looked at inside the hook, straight after the request: the window must still be
                // there, as the running hash goes on using it and its widgets until it has
                // returned.
                ShownAfterQuit = Busy.isVisible();
            }
        };
        // No box is expected. Should one come, it is answered and counted, and the test fails on
        // the count.
        ModalAnswerer Answerer({QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);

        QVERIFY(ShownAfterQuit); // the close waits for the hash to return
        // The list ends at 50, so the hash stopped before its next report, 62, instead of running
        // on behind a window about to close.
        QCOMPARE(Watch.percents, (QList<int>{0, 12, 25, 38, 50}));
        QCOMPARE(Answerer.count(), 0);
        QCOMPARE(Form.txtSHA1Value->text(), QString());
        QVERIFY(!Form.isVisible());
        // An exclusive lock can be had only if nobody else holds one, so this shows that the hash
        // let go of the file on its way out.
        QVERIFY(ExclusivelyLockable(Name));
        QCOMPARE(ControlsAndCursor(Form), Expected(false));

        // Closed for good: shown again, the window hashes to the end and stays open.
        Form.show();
        QVERIFY(WaitUntilActive(Form));
        ModalAnswerer Again({QMessageBox::Ok});
        // Without this the hook would quit again at 50. The percentages are cleared too, since the
        // watcher adds to the list it has.
        Watch.onReport = {};
        Watch.percents.clear();
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
        QCOMPARE(Watch.percents, kReportsOf32768);
        QCOMPARE(Again.count(), 1);
        QCOMPARE(Form.txtSHA1Value->text(), Sha1Text(Contents(32768)));
        QVERIFY(Form.isVisible());
    }

    // Esc during a hash stops it and leaves the window idle, as after any Calculate, with nothing
    // to show: no digest, no box, the title back, the focus in the file box and the file released.
    // Outside a hash Esc does nothing.
    void escapeDuringCalculate_data()
    {
        // The rows send the key to different receivers, and the last one through the queue, since
        // the hash has to stop wherever the key lands.
        QTest::addColumn<EscapeTo>("where");
        QTest::newRow("to the window") << EscapeTo::Window;
        QTest::newRow("to the focus widget") << EscapeTo::FocusWidget;
        QTest::newRow("to the menu bar") << EscapeTo::MenuBar;
        QTest::newRow("through the event loop") << EscapeTo::Posted;
    }
    void escapeDuringCalculate()
    {
        QFETCH(EscapeTo, where);
        const QString Name = m_folder->filePath("a.bin");
        QVERIFY(WriteFile(Name, Contents(32768)));
        TfrmMain &Form = makeForm();
        const QString Title = ApplicationTitle();
        // As in calculate(), old values make the reset visible: after Esc the old digest and
        // verdict must be gone as well, while the value to compare remains.
        ShowEarlierVerdict(Form);
        Form.txtFileName->setText(Name);
        Watcher Watch;
        Watch.onReport = [&](TfrmMain &Busy, int Percent) {
            if (Percent == 50)
                PressEscape(Busy, where);
        };
        ModalAnswerer Answerer({QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);

        QCOMPARE(Watch.percents, (QList<int>{0, 12, 25, 38, 50}));
        QCOMPARE(Answerer.count(), 0);
        QCOMPARE(ResultSide(Form),
                 (QStringList{Name, "", kEarlierCompare, "", "#000000", "#000000"}));
        QVERIFY(Form.isVisible());
        QCOMPARE(Form.windowTitle(), Title);
        QCOMPARE(ControlsAndCursor(Form), Expected(false));
        // No wait for the window here, unlike after a report or an error: no box has been over it,
        // so it should have stayed active.
        QCOMPARE(QApplication::focusWidget(), Form.txtFileName);
        QVERIFY(ExclusivelyLockable(Name));

        // The hook goes first, or the Calculate at the end would be stopped at 50 again. The two
        // presses that follow come with no hash running, one in the file box and one in the
        // window.
        Watch.onReport = {};
        QTest::keyClick(Form.txtFileName, Qt::Key_Escape);
        QTest::keyClick(&Form, Qt::Key_Escape);
        QCOMPARE(Answerer.count(), 0);
        QVERIFY(Form.isVisible());
        QCOMPARE(ResultSide(Form),
                 (QStringList{Name, "", kEarlierCompare, "", "#000000", "#000000"}));
        QCOMPARE(QApplication::focusWidget(), Form.txtFileName);

        // The next Calculate is not stopped by the Esc before it.
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
        // The count covers the stopped hash as well, so this one box is the report of the last
        // Calculate. A stop request remembered from any of the earlier presses would have ended it
        // without one.
        QCOMPARE(Answerer.count(), 1);
        QCOMPARE(Form.txtSHA1Value->text(), Sha1Text(Contents(32768)));
    }

    // On a disk slower than a percent per pause, the window is still served between reports: a
    // timer started in the first report fires, and its Esc stops the hash, before the reader has
    // delivered enough for the next report.
    void slowDiskStaysResponsive()
    {
        // 3 << 20 is 3145728 bytes, so one percent is about 31457 bytes, and the file is large
        // enough for many reports if the hash were not stopped.
        const QString Name = m_folder->filePath("slow.bin");
        QVERIFY(WriteFile(Name, Contents(3 << 20)));
        TfrmMain &Form = makeForm();
        // Every read takes 400 milliseconds, whatever its size, because the function ignores the
        // byte count it is given.
        Form.setFileSourceWrapper(
            SlowDisk([](std::size_t) { return std::chrono::milliseconds(400); }));
        Form.txtFileName->setText(Name);
        QTimer Later;
        Later.setSingleShot(true);
        // 20 milliseconds is far below the 400 of a read, so the timer is due while the first read
        // is still under way. A window that handled events just at reports would fire it too late.
        Later.setInterval(20);
        bool FiredInHash = false;
        connect(&Later, &QTimer::timeout, [&] {
            // The caption still at 0 percent proves that the timer fired inside the hash and
            // before a second report. Fired later, it would find another percentage or the plain
            // title.
            FiredInHash = Form.windowTitle().endsWith(" - 0 %...");
            PressEscape(Form, EscapeTo::Window);
        });
        Watcher Watch;
        Watch.onReport = [&](TfrmMain &, int Percent) {
            // Started from the first report, not before the click, so the 20 milliseconds count
            // from within the hash.
            if (Percent == 0)
                Later.start();
        };
        ModalAnswerer Answerer({QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);

        QVERIFY(FiredInHash);
        // The opening report is the only one: Esc took effect before the reader had brought enough
        // for the next.
        QCOMPARE(Watch.percents, QList<int>{0});
        QCOMPARE(Answerer.count(), 0);
        QCOMPARE(ControlsAndCursor(Form), Expected(false));
        QVERIFY(ExclusivelyLockable(Name));
    }
};

KVSHA1_WINDOW_TEST_MAIN(FilePanelTest)

#include "FilePanelTest.moc"
