// The File menu's entries of the list window: both languages, each access key once in the menu,
// and each opening its window through its dialogs.

#include "listwindow/tests/ListWindowProbe.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "testsupport/BoxRecorder.h"

#include <QFileDialog>
#include <QSet>

// Drives the File menu of a live main window and follows a checksum list from being checked to
// being written again. The test function runs once per language row: it compares captions and
// access keys, then triggers the check entry on a hand-written SHA1SUMS and the create entry on
// the same folder. Callbacks installed before each trigger answer the modal dialogs. The second
// half builds on the files and the list window left by the first, so the two cannot be swapped.
class ListMenuTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init() { startTestInFolder(); }
    void cleanup()
    {
        // The list windows go first, while the main window and the test folder still exist;
        // endTest then destroys both.
        CloseListWindows();
        endTest();
    }

    // The File menu's two entries in both languages, each access key once in the menu, and each
    // opening its window through its dialogs.
    void menuEntries_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("create");
        QTest::newRow("Swedish") << u"/SWEDISH"_qs << u"&Kontrollera lista med kontrollsummor..."_qs
                                 << u"&Skapa lista med kontrollsummor..."_qs;
        QTest::newRow("English") << u"/ENGLISH"_qs << u"&Check a checksum list..."_qs
                                 << u"Cr&eate a checksum list..."_qs;
    }
    void menuEntries()
    {
        QFETCH(QString, language);
        QFETCH(QString, check);
        QFETCH(QString, create);
        platform::setCommandLineParameters(QStringList{language});
        TfrmMain &Form = makeForm();
        QCOMPARE(Form.mnuMainFileCheckList->text(), check);
        QCOMPARE(Form.mnuMainFileCreateList->text(), create);
        // A repeated key collapses in the set, so its size equals Entries only when the keys
        // differ. In English the two list entries give Alt+C and Alt+E.
        QSet<QKeyCombination> Keys;
        int Entries = 0;
        for (const QAction *Action : Form.mnuMainFile->actions()) {
            if (Action->isSeparator())
                continue;
            ++Entries;
            Keys << QKeySequence::mnemonic(Action->text())[0];
        }
        QCOMPARE(Keys.size(), Entries);

        const QString List = m_folder->filePath("SHA1SUMS");
        QVERIFY(WriteFile(m_folder->filePath("a"), "a"));
        QVERIFY(WriteFile(List, Sha1("a") + "  a\n"));
        {
            ModalAnswerer Chooser({}, [&List](QWidget *Modal) {
                auto *Name = Modal->findChild<QLineEdit *>("fileNameEdit");
                Name->setText(List);
                QTest::keyClick(Name, Qt::Key_Return);
            });
            Form.mnuMainFileCheckList->trigger();
            QCOMPARE(Chooser.count(), 1);
        }
        QCOMPARE(ListWindows().size(), 1);
        QVERIFY(WaitFinished(ListWindows().front()));
        QCOMPARE(Shown(*ListWindows().front()), (QList{qMakePair(u"a"_qs, u"OK"_qs)}));

        const QString Folder = m_folder->path();
        // SHA1SUMS already lies in the folder from the check above, so creating the list meets an
        // existing file and Yes lets it be replaced.
        BoxRecorder Replace({QMessageBox::Yes});
        ModalAnswerer Creator({}, [&Folder](QWidget *Modal) {
            if (Modal->objectName() == u"dlgListFolder") {
                auto *Dialog = static_cast<QFileDialog *>(Modal);
                Dialog->setDirectory(Folder);
                auto *Name = Modal->findChild<QLineEdit *>("fileNameEdit");
                Name->setText(Folder);
                QTest::keyClick(Name, Qt::Key_Return);
                return;
            }
            AnswerCreate(u"SHA-1"_qs)(Modal);
        });
        // The window opened by the check is still there, so the earlier windows are noted for
        // NewWindow to tell the new one apart.
        const QList<TfrmList *> Before = ListWindows();
        Form.mnuMainFileCreateList->trigger();
        QCOMPARE(Creator.count(), 3);
        QVERIFY(WaitFinished(NewWindow(Before)));
        // The folder now holds both a and SHA1SUMS, yet the new list names only a: the list does
        // not include itself.
        QCOMPARE(ReadFile(List), Sha1("a") + "  a\n");
    }
};

KVSHA1_WINDOW_TEST_MAIN(ListMenuTest)

#include "ListMenuTest.moc"
