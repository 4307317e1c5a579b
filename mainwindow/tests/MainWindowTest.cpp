/*
 * Checks the main window from the outside: its captions, layout, painting, focus, shortcuts, file
 * dialog and error boxes. Test functions build a new window with makeForm, unshown where reading
 * properties is enough and shown where focus, keys or dialogs matter. Those that depend on the
 * language set the command line before building it. Modal boxes run inside the call that opens
 * them, so an answerer must exist before the click, key or execute that leads to one. Data
 * functions supply the language and colour rows, and cleanup discards the window after each row.
 */
#include "gui/Application.h"
#include "mainwindow/Main.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "testsupport/Titles.h"

#include "gui/FontColor.h"
#include "mainwindow/ExpectedDigest.h"
#include "mainwindow/InputLimit.h"
#include "platform/Platform.h"
#include "testsupport/LocaleScope.h"
#include "testsupport/ModalAnswerer.h"

#include <QComboBox>
#include <QFileDialog>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

namespace {
// The expected texts of one language. The two constants below fill it by position, so a field
// added or moved here must be added or moved in both of them. The text panel's labels are compared
// with sha1Value and sha1ValueCompare too, so they have no fields of their own.
struct Captions {
    QString title, file, quit, help, about, addUpdate, remove, fileName, browse, sha1Value,
        sha1ValueCompare, calculate, filter, dialogTitle;
};

const Captions kSwedish{kSwedishTitle,
                        u"&Arkiv"_qs,
                        u"&Avsluta!"_qs,
                        u"&Hjälp"_qs,
                        u"&Om..."_qs,
                        u"&Lägg till/uppdatera integrering med filhanterare"_qs,
                        u"&Ta bort integrering med filhanterare"_qs,
                        u"Filnamn:"_qs,
                        u"Bläddra..."_qs,
                        u"SHA1-värde:"_qs,
                        u"SHA1-värde för kontroll:"_qs,
                        u"&Beräkna!"_qs,
                        u"Alla filer (*.*)|*.*"_qs,
                        u"Bläddra..."_qs};

// browse and dialogTitle hold the same words but are checked against different objects, the button
// and the dialog.
const Captions kEnglish{kEnglishTitle,
                        u"&File"_qs,
                        u"&Quit!"_qs,
                        u"&Help"_qs,
                        u"&About..."_qs,
                        u"&Add/update integration with file managers"_qs,
                        u"&Remove integration with file managers"_qs,
                        u"Filename:"_qs,
                        u"Browse..."_qs,
                        u"SHA1 Value:"_qs,
                        u"SHA1 Value Compare:"_qs,
                        u"&Calculate!"_qs,
                        u"All files (*.*)|*.*"_qs,
                        u"Browse..."_qs};

QRgb Rgb(int Red, int Green, int Blue)
{
    return qRgb(Red, Green, Blue);
}

// Counts the key presses that reach a widget itself.
class KeyRecorder : public QObject {
public:
    QList<int> Keys;
    // Returning false lets the key travel on to the box, so recording changes nothing. Qt offers a
    // key to shortcuts through a ShortcutOverride event first, and a key that a shortcut takes
    // never becomes a KeyPress; an empty Keys therefore means that the menu got it.
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return false;
        const int Key = static_cast<QKeyEvent *>(Event)->key();
        if (Key != Qt::Key_Control) // pressed on its own before Ctrl+Q, and for the box to see
            Keys << Key;
        return false;
    }
};
} // namespace

// QObject must stay the first base class, as moc requires. Qt Test runs a slot named with _data
// before the slot it feeds, and calls init and cleanup around every data row, so no window is
// carried from one row to the next.
class MainWindowTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    // The empty list means no language switch, so a function that needs a certain language sets
    // the parameters itself before makeForm.
    void init() { startTest(QStringList{}); }
    void cleanup() { endTest(); }

    void captions_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<bool>("swedish");
        // The first two rows pair a switch with the opposite locale, so they pass only if the
        // switch wins over the locale.
        QTest::newRow("/SWEDISH") << QStringList{"/SWEDISH"} << QByteArray("en_US.UTF-8") << true;
        QTest::newRow("/ENGLISH") << QStringList{"/ENGLISH"} << QByteArray("sv_SE.UTF-8") << false;
        QTest::newRow("Swedish locale") << QStringList{} << QByteArray("sv_SE.UTF-8") << true;
        QTest::newRow("English locale") << QStringList{} << QByteArray("en_GB.UTF-8") << false;
        // The language code alone does not decide: sv_FI gives English, while sv_SE above gives
        // Swedish.
        QTest::newRow("Swedish in Finland") << QStringList{} << QByteArray("sv_FI.UTF-8") << false;
    }
    void captions()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QByteArray, locale);
        QFETCH(bool, swedish);
        platform::setCommandLineParameters(parameters);
        // Set before the window is built and kept in a named variable, so that the locale holds
        // until the comparisons are done.
        LocaleScope Scope(locale.constData());
        TfrmMain &Form = makeForm(false);
        const Captions &Expected = swedish ? kSwedish : kEnglish;

        QCOMPARE(ApplicationTitle(), Expected.title);
        QCOMPARE(Form.windowTitle(), Expected.title);
        QCOMPARE(Form.mnuMainFile->title(), Expected.file);
        QCOMPARE(Form.mnuMainFileQuit->text(), Expected.quit);
        QCOMPARE(Form.mnuMainHelp->title(), Expected.help);
        QCOMPARE(Form.mnuMainHelpAbout->text(), Expected.about);
        QCOMPARE(Form.mnuMainFileAddUpdateIntegration->text(), Expected.addUpdate);
        QCOMPARE(Form.mnuMainFileRemoveIntegration->text(), Expected.remove);
        QCOMPARE(Form.lblFileName->text(), Expected.fileName);
        QCOMPARE(Form.btnBrowse->text(), Expected.browse);
        QCOMPARE(Form.lblSHA1Value->text(), Expected.sha1Value);
        QCOMPARE(Form.lblSHA1ValueCompare->text(), Expected.sha1ValueCompare);
        QCOMPARE(Form.btnCalculate->text(), Expected.calculate);
        QCOMPARE(Form.lblTextSHA1Value->text(), Expected.sha1Value);
        QCOMPARE(Form.lblTextSHA1ValueCompare->text(), Expected.sha1ValueCompare);
        QCOMPARE(Form.odOpenDialog->filter(), Expected.filter);
        QCOMPARE(Form.odOpenDialog->title(), Expected.dialogTitle);

        // The same in both languages.
        QCOMPARE(Form.lblText->text(), "Text:");
        // A line only: a separator with a text is drawn as a label by some styles.
        QVERIFY(Form.mnuMainFileBreak1->text().isEmpty());
        QVERIFY(Form.mnuMainFileBreak1->isSeparator());
        QCOMPARE(Form.lblStatus->text(), "");
        QCOMPARE(Form.lblTextStatus->text(), "");
        QCOMPARE(Form.mnuMainFileQuit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QCOMPARE(Form.mnuMainHelpAbout->shortcut(), QKeySequence(Qt::Key_F1));
        // The actions are compared as pointers and in order, here and for the two menus below, so
        // an entry that is added, dropped or moved fails the test even when its text is right.
        QCOMPARE(Form.mnuMain->actions(), (QList<QAction *>{Form.mnuMainFile->menuAction(),
                                                            Form.mnuMainHelp->menuAction()}));
        QCOMPARE(Form.mnuMainFile->actions(),
                 (QList<QAction *>{Form.mnuMainFileCheckList, Form.mnuMainFileCreateList,
                                   Form.mnuMainFileBreak2, Form.mnuMainFileAddUpdateIntegration,
                                   Form.mnuMainFileRemoveIntegration, Form.mnuMainFileBreak1,
                                   Form.mnuMainFileQuit}));
        QCOMPARE(Form.mnuMainHelp->actions(), QList<QAction *>{Form.mnuMainHelpAbout});
        for (QLineEdit *Box : {Form.txtFileName, Form.txtSHA1Value, Form.txtSHA1ValueCompare,
                               Form.txtTextSHA1Value, Form.txtTextSHA1ValueCompare})
            QVERIFY(Box->text().isEmpty());
        QVERIFY(Form.txtText->toPlainText().isEmpty());
    }

    // The dialog as the user sees it: its title, the filter's description, and every file of the
    // folder listed, names without a dot included.
    void openDialog_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("filter");
        QTest::newRow("Swedish") << "/SWEDISH" << u"Bläddra..."_qs << "Alla filer (*.*)";
        QTest::newRow("English") << "/ENGLISH"
                                 << "Browse..."
                                 << "All files (*.*)";
    }
    // Runs the same dialog twice. The first run starts on a.txt and picks README by typing; the
    // second is rejected and must leave README as the chosen name.
    void openDialog()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, filter);
        platform::setCommandLineParameters(QStringList{language});
        QTemporaryDir Folder;
        for (const char *Name : {"README", "a.txt"}) {
            QFile File(Folder.filePath(QString::fromLatin1(Name)));
            QVERIFY(File.open(QIODevice::WriteOnly));
        }
        TfrmMain &Form = makeForm();
        // The full path decides both the folder the dialog opens in and the file it selects at
        // first, which the callback below waits for.
        Form.odOpenDialog->setFileName(Folder.filePath("a.txt"));

        QStringList Listed;
        QString Shown;
        // execute() blocks in the dialog's own event loop, so everything about the open dialog is
        // read in this callback and kept in Listed and Shown for the checks that follow.
        ModalAnswerer Answerer({}, [&](QWidget *Modal) {
            auto *Dialog = qobject_cast<QFileDialog *>(Modal);
            QVERIFY(Dialog);
            Shown = Dialog->findChild<QComboBox *>("fileTypeCombo")->currentText();
            auto *View = Dialog->findChild<QListView *>("listView");
            // Qt's file model reads the folder in the background, so the row count is retried
            // until both files have arrived.
            QTRY_COMPARE(View->model()->rowCount(View->rootIndex()), 2);
            for (int Row = 0; Row < 2; ++Row)
                Listed << View->model()->index(Row, 0, View->rootIndex()).data().toString();
            // The dialog selects the file it opened on once it has read the folder, and that
            // rewrites the name box: on a busy machine after anything typed before it.
            QTRY_VERIFY(View->selectionModel()->hasSelection());
            QCOMPARE(View->selectionModel()->selectedIndexes().first().data().toString(),
                     u"a.txt"_qs);
            // Typing replaces the selection only where the name box has the focus, as it has
            // once the user clicks into it; until then the file selected before stays selected.
            auto *Name = Dialog->findChild<QLineEdit *>("fileNameEdit");
            QTRY_VERIFY(Dialog->isActiveWindow());
            Name->setFocus(Qt::MouseFocusReason);
            QTRY_VERIFY(Name->hasFocus());
            Name->setText("README");
            QTest::keyClick(Name, Qt::Key_Return);
        });
        QVERIFY(Form.odOpenDialog->execute());
        QCOMPARE(Answerer.count(), 1);
        QCOMPARE(Answerer.box().caption, title);
        QCOMPARE(Answerer.box().owner, &Form);
        QVERIFY(Answerer.box().modality != Qt::NonModal);
        QCOMPARE(Shown, filter);
        // Sorting makes the comparison independent of the order in the view. Capitals sort before
        // small letters, which puts README ahead of a.txt.
        Listed.sort();
        QCOMPARE(Listed, (QStringList{"README", "a.txt"}));
        QCOMPARE(Form.odOpenDialog->fileName(), Folder.filePath("README"));

        ModalAnswerer Canceller; // rejects the dialog
        QVERIFY(!Form.odOpenDialog->execute());
        QCOMPARE(Canceller.count(), 1);
        // Still the name from the accepted run: a rejected dialog returns false and does not clear
        // or change it.
        QCOMPARE(Form.odOpenDialog->fileName(), Folder.filePath("README"));
    }

    // Pins the layout in pixels. The language is fixed to English because the labels are sized by
    // their captions, though the window need not be shown.
    void geometry()
    {
        platform::setCommandLineParameters(QStringList{"/ENGLISH"});
        TfrmMain &Form = makeForm(false);
        QCOMPARE(Form.frmMainClient->size(), kClientAreaSize);
        // The client area begins right below the menu bar, so the coordinates below do not depend
        // on the height of the menu.
        QCOMPARE(Form.frmMainClient->pos(), QPoint(0, Form.mnuMain->height()));
        // Each box is x, y, width and height within the control's parent. The numbers belong
        // together: txtFileName ends at 24 + 337 = 361, as do the buttons at 264 + 97, and
        // lblStatus ends at 24 + 232 = 256, 8 pixels short of btnCalculate. Widening one control
        // can make it run into its neighbour.
        const struct {
            QWidget *Control;
            QRect Box;
        } Fixed[] = {
            {Form.txtFileName, {24, 40, 337, 23}},
            {Form.btnBrowse, {264, 72, 97, 33}},
            {Form.txtSHA1Value, {24, 136, 337, 23}},
            {Form.txtSHA1ValueCompare, {24, 192, 337, 23}},
            {Form.lblStatus, {24, 232, 232, 49}}, // room for a verdict that names algorithms
            {Form.btnCalculate, {264, 232, 97, 33}},
            {Form.txtText, {392, 40, 337, 65}},
            {Form.txtTextSHA1Value, {392, 136, 337, 23}},
            {Form.txtTextSHA1ValueCompare, {392, 192, 337, 23}},
            {Form.lblTextStatus, {392, 232, 97, 20}},
        };
        for (const auto &[Control, Box] : Fixed)
            QCOMPARE(Control->geometry(), Box);
        // The other labels keep their place and fit their (English) caption.
        const struct {
            QLabel *Label;
            QPoint Place;
        } Sized[] = {
            {Form.lblFileName, {24, 24}},          {Form.lblSHA1Value, {24, 120}},
            {Form.lblSHA1ValueCompare, {24, 176}}, {Form.lblText, {392, 24}},
            {Form.lblTextSHA1Value, {392, 120}},   {Form.lblTextSHA1ValueCompare, {392, 176}},
        };
        for (const auto &[Label, Place] : Sized) {
            QCOMPARE(Label->pos(), Place);
            // A size equal to the hint means that the caption is neither cut off nor given spare
            // room, whatever width the font yields.
            QCOMPARE(Label->size(), Label->sizeHint());
            QCOMPARE(Label->parentWidget(), Form.frmMainClient);
        }
    }

    void fontsAndColours()
    {
        TfrmMain &Form = makeForm(false);
        // Labels and buttons share one proportional font at 11 pixels. The boxes and status labels
        // in the next loop use a fixed-pitch one at 12.
        for (QWidget *Control : std::initializer_list<QWidget *>{
                 Form.lblFileName, Form.btnBrowse, Form.lblSHA1Value, Form.lblSHA1ValueCompare,
                 Form.btnCalculate, Form.lblText, Form.lblTextSHA1Value,
                 Form.lblTextSHA1ValueCompare}) {
            QCOMPARE(Control->font().pixelSize(), 11);
            // QFontInfo describes the font really in use after matching, whereas QFont would only
            // repeat what was asked for.
            QVERIFY(!QFontInfo(Control->font()).fixedPitch());
        }
        for (QWidget *Control : std::initializer_list<QWidget *>{
                 Form.txtFileName, Form.txtSHA1Value, Form.txtSHA1ValueCompare, Form.lblStatus,
                 Form.txtText, Form.txtTextSHA1Value, Form.txtTextSHA1ValueCompare,
                 Form.lblTextStatus}) {
            QCOMPARE(Control->font().pixelSize(), 12);
            QVERIFY2(QFontInfo(Control->font()).fixedPitch(), Control->objectName().toUtf8());
        }
        const QRgb Grey = kReadOnlyBackground.rgb();
        for (QLineEdit *Box : {Form.txtSHA1Value, Form.txtTextSHA1Value}) {
            QVERIFY(Box->isReadOnly());
            // A palette stores its colours per group, so grey set for the active group alone would
            // vanish once the window lost the focus or the box was disabled.
            for (auto Group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                QCOMPARE(Box->palette().color(Group, QPalette::Base).rgb(), Grey);
        }
        for (QLineEdit *Box :
             {Form.txtFileName, Form.txtSHA1ValueCompare, Form.txtTextSHA1ValueCompare}) {
            QVERIFY(!Box->isReadOnly());
            QVERIFY(Box->palette().color(QPalette::Base).rgb() != Grey);
        }
        QVERIFY(Form.txtText->palette().color(QPalette::Base).rgb() != Grey);
        QCOMPARE(Form.txtText->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(Form.txtText->lineWrapMode(), QPlainTextEdit::WidgetWidth);

        // Glyphs: 16 x 16, the magenta background gone.
        for (QPushButton *Button : {Form.btnBrowse, Form.btnCalculate}) {
            const QImage Glyph = Button->icon().pixmap(16, 16).toImage();
            QCOMPARE(Glyph.size(), QSize(16, 16));
            // The bottom left pixel belongs to the background, so it must be fully transparent.
            QCOMPARE(qAlpha(Glyph.pixel(0, 15)), 0);
            int Opaque = 0, Magenta = 0;
            for (int Y = 0; Y < 16; ++Y)
                for (int X = 0; X < 16; ++X) {
                    // The comparisons add 0 or 1 for each of the 256 pixels. The magenta one
                    // includes the alpha value, so it counts only fully opaque magenta.
                    Opaque += qAlpha(Glyph.pixel(X, Y)) == 255;
                    Magenta += Glyph.pixel(X, Y) == Rgb(255, 0, 255);
                }
            // Guards against an icon that is empty or was made transparent altogether, which would
            // pass the magenta check.
            QVERIFY(Opaque > 40);
            QCOMPARE(Magenta, 0);
        }
        const QList<QSize> IconSizes = Form.windowIcon().availableSizes();
        for (int Size : {16, 32, 48})
            QVERIFY(IconSizes.contains(QSize(Size, Size)));
    }

    void fixedSizeCentredFocused()
    {
        TfrmMain &Form = makeForm();
        const QSize Size = Form.size();
        // kClientAreaSize leaves out the menu bar, so its height is added to get the size of the
        // whole window.
        QCOMPARE(Size, kClientAreaSize + QSize(0, Form.mnuMain->height()));
        QCOMPARE(Form.minimumSize(), Size);
        QCOMPARE(Form.maximumSize(), Size);
        QVERIFY(!(Form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(Form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(Form.windowFlags() & Qt::WindowCloseButtonHint);
        // With the minimum equal to the maximum, Qt clamps the request and the size stays as it
        // was.
        Form.resize(900, 500);
        QCOMPARE(Form.size(), Size);

        // Centred where the frame was not yet known: off by no more than its margins. A Wayland
        // compositor places the window by its own rule and tells no program where.
        if (!WindowSystemPlacesWindows()) {
            const QRect Screen = Form.screen()->availableGeometry();
            const QPoint Off = Form.frameGeometry().center() - Screen.center();
            // The difference between the framed and the bare size is what the window manager adds.
            // With a frame of 2 by 30 pixels, for example, the centre may be off by 2 across and
            // 30 down.
            const QSize Frame = Form.frameGeometry().size() - Size;
            QVERIFY(qAbs(Off.x()) <= Frame.width() && qAbs(Off.y()) <= Frame.height());
        }
        QCOMPARE(QApplication::focusWidget(), Form.txtFileName);
    }

    void tabOrder()
    {
        TfrmMain &Form = makeForm();
        // txtFileName stands at both ends, so the walk also proves that Tab wraps around. The
        // read-only digest boxes are stops as well, and txtText has to pass Tab on instead of
        // inserting it.
        const QList<QWidget *> Order{Form.txtFileName,         Form.btnBrowse,
                                     Form.btnCalculate,        Form.txtSHA1Value,
                                     Form.txtSHA1ValueCompare, Form.txtText,
                                     Form.txtTextSHA1Value,    Form.txtTextSHA1ValueCompare,
                                     Form.txtFileName};
        // Eight presses for nine entries: each pass checks the focus before pressing Tab, which
        // leaves the last entry to the comparison after the loop.
        for (qsizetype I = 0; I + 1 < Order.size(); ++I) {
            QCOMPARE(QApplication::focusWidget(), Order[I]);
            // The key goes to whichever widget has the focus, as it would from a keyboard.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), Order.last());
    }

    void etchedLines_data()
    {
        QTest::addColumn<QColor>("face");
        QTest::addColumn<QColor>("dark");
        QTest::addColumn<QColor>("light");
        // Dark and light lie 40 below and above the face in each channel, held within 255: 230
        // gives 190 and 270, the latter cut to 255. In the second row only blue is cut, as 100 and
        // 150 give 140 and 190.
        QTest::newRow("a light grey, its lighter shade cut at white")
            << QColor(230, 230, 230) << QColor(190, 190, 190) << QColor(255, 255, 255);
        QTest::newRow("another colour")
            << QColor(100, 150, 230) << QColor(60, 110, 190) << QColor(140, 190, 255);
    }
    void etchedLines()
    {
        QFETCH(QColor, face);
        QFETCH(QColor, dark);
        QFETCH(QColor, light);
        TfrmMain &Form = makeForm();
        // Changing the window's own palette reaches the client area through inheritance. The lines
        // must follow it, so their shades have to be worked out from the current face colour.
        QPalette Palette = Form.palette();
        Palette.setColor(QPalette::Window, face);
        Form.setPalette(Palette);
        // grab() renders the widget into a pixmap of its own, so windows lying on top do not
        // disturb the pixels.
        const QImage Image = Form.frmMainClient->grab().toImage();
        QCOMPARE(Image.size(), kClientAreaSize);
        const struct {
            QPoint From, To;
            bool Horizontal;
        } Lines[] = {
            {{376, 24}, {376, 264}, false}, {{24, 112}, {360, 112}, true},
            {{24, 168}, {360, 168}, true},  {{24, 224}, {360, 224}, true},
            {{392, 112}, {728, 112}, true}, {{392, 168}, {728, 168}, true},
            {{392, 224}, {728, 224}, true},
        };
        // To is exclusive. The line from (24, 112) to (360, 112) is dark at x 24 to 359 on row 112
        // and light at the same x on row 113. The vertical line is dark in column 376 and light in
        // column 377.
        for (const auto &[From, To, Horizontal] : Lines) {
            const QPoint Step = Horizontal ? QPoint(1, 0) : QPoint(0, 1);
            const QPoint Beside = Horizontal ? QPoint(0, 1) : QPoint(1, 0);
            for (QPoint P = From; P != To; P += Step) {
                QCOMPARE(Image.pixel(P), dark.rgb());
                QCOMPARE(Image.pixel(P + Beside), light.rgb());
            }
            // The four pixels just past the ends, both in the dark and in the light row, must show
            // the plain face: for the same line (360, 112), (360, 113), (23, 112) and (23, 113). A
            // line one pixel too long fails here.
            for (const QPoint &P : {To, To + Beside, From - Step, From - Step + Beside})
                QCOMPARE(Image.pixel(P), face.rgb());
        }
    }

    // The menu's shortcuts win over every box's own key handling.
    void shortcutsReachTheMenu()
    {
        platform::setCommandLineParameters(QStringList{"/SWEDISH"});
        TfrmMain &Form = makeForm();
        QSignalSpy Quit(Form.mnuMainFileQuit, &QAction::triggered);
        QSignalSpy About(Form.mnuMainHelpAbout, &QAction::triggered);
        ModalAnswerer Answerer; // closes the About box that F1 opens
        // Both spies count from the start of the test and each box adds one to each, so one
        // running number serves for both.
        int Expected = 0;
        for (QWidget *Box : std::initializer_list<QWidget *>{
                 Form.txtFileName, Form.txtSHA1Value, Form.txtSHA1ValueCompare, Form.txtText,
                 Form.txtTextSHA1Value, Form.txtTextSHA1ValueCompare}) {
            // Back in the window once the box has closed.
            QVERIFY(WaitUntilActive(Form));
            Box->setFocus();
            QCOMPARE(QApplication::focusWidget(), Box);
            // A new recorder for each box starts with no keys. It lives on the stack of this pass
            // and is taken off the box before the pass ends.
            KeyRecorder Recorder;
            Box->installEventFilter(&Recorder);
            QTest::keyClick(Box, Qt::Key_F1);
            // F1 opens a modal box, and Ctrl+Q would not reach the menu until that box is closed
            // and the window active again.
            QVERIFY(WaitUntilActive(Form));
            QTest::keyClick(Box, Qt::Key_Q, Qt::ControlModifier);
            ++Expected;
            QCOMPARE(Quit.count(), Expected);
            QCOMPARE(About.count(), Expected);
            QVERIFY2(Recorder.Keys.isEmpty(), Box->objectName().toUtf8());
            Box->removeEventFilter(&Recorder);
            // Quit closed the window; it comes back for the next box.
            QVERIFY(!Form.isVisible());
            Form.show();
        }
        // The access key of a button.
        QSignalSpy Calculate(Form.btnCalculate, &QPushButton::clicked);
        QSignalSpy Browse(Form.btnBrowse, &QPushButton::clicked);
        QVERIFY(WaitUntilActive(Form));
        // The answerer has already counted the About boxes of the loop, so the message from
        // Calculate is measured against this number.
        const int Boxes = Answerer.count();
        // In Swedish both button captions begin with B, but only &Beräkna! marks it as its access
        // key. Alt+B must therefore press Calculate and leave Browse alone.
        QTest::keyClick(Form.txtFileName, Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(Calculate.count(), 1);    // the button shows itself pressed for a moment first
        QCOMPARE(Answerer.count(), Boxes + 1); // Calculate with no file name says so
        QCOMPARE(Browse.count(), 0);
    }

    // An exception that escapes a handler ends that handler only: it is shown in an error box
    // captioned with the title, and the window goes on working.
    void escapedExceptionIsShown()
    {
        platform::setCommandLineParameters(QStringList{"/ENGLISH"});
        TfrmMain &Form = makeForm();
        // The button's own Calculate gives way to a handler that throws.
        QObject::disconnect(Form.btnCalculate, &QPushButton::clicked, &Form, nullptr);
        int Clicks = 0;
        // The first click throws a standard exception, whose what() text is shown. The second
        // throws an int, which carries no text and so gets the general message.
        Form.connectHandler(Form.btnCalculate, &QPushButton::clicked, [&] {
            if (++Clicks == 1)
                throw std::runtime_error("Disken är full");
            throw 42;
        });
        // One answer for each of the three exceptions below. The boxes are modal and would
        // otherwise wait for a user.
        ModalAnswerer Answerer({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
        QCOMPARE(Answerer.count(), 1);
        QCOMPARE(Answerer.box().caption, kEnglishTitle);
        // The ä is two bytes in the exception's UTF-8 text, so this also checks that the message
        // is decoded and not shown byte by byte.
        QCOMPARE(Answerer.box().text, u"Disken är full"_qs);
        QCOMPARE(Answerer.box().icon, QMessageBox::Critical);
        QCOMPARE(Answerer.box().buttons, QMessageBox::Ok);
        QCOMPARE(Answerer.box().owner, &Form);

        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
        QCOMPARE(Clicks, 2);
        QCOMPARE(Answerer.count(), 2);
        QCOMPARE(Answerer.box(1).text, "An unknown error occurred.");
        // The exception left the handler in the middle of a click, and the button must not stay
        // drawn as pressed.
        QVERIFY(!Form.btnCalculate->isDown());

        // What runs from the event loop outside connectHandler is caught there.
        QTimer::singleShot(0, &Form, [] { throw std::logic_error("timer"); });
        // The timer fires only when the event loop runs, so the count is retried; the two clicks
        // had shown their boxes before mouseClick returned.
        QTRY_COMPARE(Answerer.count(), 3);
        QCOMPARE(Answerer.box(2).text, "timer");
        QCOMPARE(Answerer.box(2).caption, kEnglishTitle);

        QVERIFY(Form.isVisible());
        Form.txtFileName->setFocus();
        QTest::keyClicks(Form.txtFileName, "abc");
        QCOMPARE(Form.txtFileName->text(), "abc");
    }

    // The file panel's compare box takes the longest digest of any algorithm (128 digits).
    void digestBoxesTakeFortyFromTheUser()
    {
        TfrmMain &Form = makeForm(false);
        for (QLineEdit *Box : {Form.txtSHA1Value, Form.txtSHA1ValueCompare, Form.txtTextSHA1Value,
                               Form.txtTextSHA1ValueCompare}) {
            // The limit on what the user enters is asked for separately from the maximum length of
            // the box. Only the file panel's compare box has the larger one.
            QCOMPARE(UserInputLimit(Box),
                     Box == Form.txtSHA1ValueCompare ? kExpectedDigestLength : kDigestTextLength);
            // 32767 is the default of QLineEdit. A lower maxLength would also cut text given to
            // setText, so the limit for the user must not be put there.
            QCOMPARE(Box->maxLength(), 32767); // no cut of program-set text
        }
        // The file name box has no limit of its own, so the default length comes back.
        QCOMPARE(UserInputLimit(Form.txtFileName), 32767);
    }
};

KVSHA1_WINDOW_TEST_MAIN(MainWindowTest)

#include "MainWindowTest.moc"
