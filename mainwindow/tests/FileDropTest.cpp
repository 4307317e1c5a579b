// Dropping files on the window, through the drag-and-drop events that the window system sends:
// which drags the window takes, the name kept as its bytes, the hash that follows, and the drops
// of text that stay the boxes' own.

#include "gui/Application.h"
#include "mainwindow/Main.h"
#include "mainwindow/tests/MainWindowFixture.h"

#include "gui/HashProgress.h"
#include "platform/Platform.h"
#include "testsupport/BoxRecorder.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// UriList is the text/uri-list that a file manager offers for the drag: one URL a line, the
// names' bytes percent-encoded, as GTK and KDE write them.
std::unique_ptr<QMimeData> UriList(const QByteArray &Lines)
{
    auto Data = std::make_unique<QMimeData>();
    Data->setData(QStringLiteral("text/uri-list"), Lines);
    return Data;
}

std::unique_ptr<QMimeData> PlainText(const QString &Text)
{
    auto Data = std::make_unique<QMimeData>();
    Data->setText(Text);
    return Data;
}

struct DragAnswer {
    bool accepted;
    Qt::DropAction action;
};

// Send sends Target the drag event of type Type at its centre, as the window system does while a
// drag is over it, and gives the answer. Events start ignored, so an answer is the receiver's.
DragAnswer Send(QWidget *Target, QEvent::Type Type, const QMimeData &Data,
                Qt::DropActions Offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
{
    const QPoint At = Target->rect().center();
    std::unique_ptr<QDropEvent> Event;
    if (Type == QEvent::DragEnter)
        Event =
            std::make_unique<QDragEnterEvent>(At, Offered, &Data, Qt::LeftButton, Qt::NoModifier);
    else if (Type == QEvent::DragMove)
        Event =
            std::make_unique<QDragMoveEvent>(At, Offered, &Data, Qt::LeftButton, Qt::NoModifier);
    else
        Event = std::make_unique<QDropEvent>(QPointF(At), Offered, &Data, Qt::LeftButton,
                                             Qt::NoModifier);
    Event->ignore();
    QCoreApplication::sendEvent(Target, Event.get());
    return {Event->isAccepted(), Event->dropAction()};
}

// DragAndDrop takes a drag over Target the whole way: enter, a move, the drop. The answer is the
// drop's; the enter and the move must have answered the same.
DragAnswer DragAndDrop(QWidget *Target, const QMimeData &Data,
                       Qt::DropActions Offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
{
    const DragAnswer Entered = Send(Target, QEvent::DragEnter, Data, Offered);
    const DragAnswer Moved = Send(Target, QEvent::DragMove, Data, Offered);
    const DragAnswer Dropped = Send(Target, QEvent::Drop, Data, Offered);
    if (Entered.accepted != Dropped.accepted || Moved.accepted != Dropped.accepted)
        qWarning("enter, move and drop answered differently");
    return Dropped;
}

// HashReports lets a test act inside a running Calculate, at each progress report.
class HashReports : public QObject {
public:
    std::function<void()> onReport;
    HashReports() { qApp->installEventFilter(this); }
    ~HashReports() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == WM_HASHPROGRESS && onReport)
            onReport();
        return false;
    }
};

using Target = std::function<QWidget *(TfrmMain &)>;

} // namespace

Q_DECLARE_METATYPE(Target)

class FileDropTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init()
    {
        startTestInFolder();
        m_path = QFile::encodeName(m_folder->path());
        QVERIFY(WriteNamed(m_path + "/a.bin", "abc"));
        QVERIFY(WriteNamed(m_path + "/b b.bin", "b b"));
        // A name that is not UTF-8, and the file that its decoded form names.
        QVERIFY(WriteNamed(m_path + "/caf\xE9.bin", "latin-1"));
        QVERIFY(
            WriteNamed(QFile::encodeName(QFile::decodeName(m_path + "/caf\xE9.bin")), "decoded"));
        // Names with the characters that end a URL's path, and the file that the cut name names.
        QVERIFY(WriteNamed(m_path + "/a#1.bin", "hash sign"));
        QVERIFY(WriteNamed(m_path + "/a?b#c.bin", "query and hash"));
        QVERIFY(WriteNamed(m_path + "/a", "cut short"));
        QVERIFY(QDir(m_folder->path()).mkdir(u"sub"_qs));
        makeForm();
    }
    void cleanup()
    {
        ::unlink((m_path + "/caf\xE9.bin").constData());
        endTest();
    }

    // One existing local file is taken, as a copy whatever the source proposes, and hashed at
    // once; anything else is refused and changes nothing.
    void drop_data()
    {
        QTest::addColumn<QByteArray>("uriList"); // "<d>" is the folder's URL path
        QTest::addColumn<Qt::DropActions>("offered");
        QTest::addColumn<QByteArray>("hashed"); // the file's name in the folder; empty: refused
        QTest::addColumn<QByteArray>("content");
        const Qt::DropActions All = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QTest::newRow("one file") << QByteArray("file://<d>/a.bin\r\n") << All
                                  << QByteArray("a.bin") << QByteArray("abc");
        QTest::newRow("localhost") << QByteArray("file://localhost<d>/a.bin\r\n") << All
                                   << QByteArray("a.bin") << QByteArray("abc");
        QTest::newRow("a blank, encoded") << QByteArray("file://<d>/b%20b.bin\r\n") << All
                                          << QByteArray("b b.bin") << QByteArray("b b");
        QTest::newRow("a name that is not UTF-8")
            << QByteArray("file://<d>/caf%E9.bin\r\n") << All << QByteArray("caf\xE9.bin")
            << QByteArray("latin-1");
        // A file URL has no query or fragment: a "?" or "#" that the source left unencoded is
        // part of the name.
        QTest::newRow("an unencoded #") << QByteArray("file://<d>/a#1.bin\r\n") << All
                                        << QByteArray("a#1.bin") << QByteArray("hash sign");
        QTest::newRow("an unencoded ? and #")
            << QByteArray("file://<d>/a?b#c.bin\r\n") << All << QByteArray("a?b#c.bin")
            << QByteArray("query and hash");
        QTest::newRow("an encoded #") << QByteArray("file://<d>/a%231.bin\r\n") << All
                                      << QByteArray("a#1.bin") << QByteArray("hash sign");
        QTest::newRow("copy or move offered: a copy")
            << QByteArray("file://<d>/a.bin\r\n") << (Qt::CopyAction | Qt::MoveAction)
            << QByteArray("a.bin") << QByteArray("abc");
        QTest::newRow("only a move offered")
            << QByteArray("file://<d>/a.bin\r\n") << Qt::DropActions(Qt::MoveAction) << QByteArray()
            << QByteArray();
        QTest::newRow("a folder") << QByteArray("file://<d>/sub\r\n") << All << QByteArray()
                                  << QByteArray();
        QTest::newRow("two files") << QByteArray("file://<d>/a.bin\r\nfile://<d>/b%20b.bin\r\n")
                                   << All << QByteArray() << QByteArray();
        QTest::newRow("a missing file")
            << QByteArray("file://<d>/missing\r\n") << All << QByteArray() << QByteArray();
        QTest::newRow("another machine's file")
            << QByteArray("file://elsewhere<d>/a.bin\r\n") << All << QByteArray() << QByteArray();
        QTest::newRow("a web link")
            << QByteArray("https://example.org/a.bin\r\n") << All << QByteArray() << QByteArray();
    }
    void drop()
    {
        QFETCH(QByteArray, uriList);
        QFETCH(Qt::DropActions, offered);
        QFETCH(QByteArray, hashed);
        QFETCH(QByteArray, content);
        TfrmMain &Form = *m_form;
        Form.txtFileName->setText(u"before"_qs);
        const auto Data = UriList(
            uriList.replace("<d>", QUrl::toPercentEncoding(QString::fromLatin1(m_path), "/")));
        BoxRecorder Boxes({QMessageBox::Ok});
        const DragAnswer Answer = DragAndDrop(&Form, *Data, offered);
        QCOMPARE(Answer.accepted, !hashed.isEmpty());
        if (hashed.isEmpty()) {
            QCoreApplication::processEvents();
            QCOMPARE(Boxes.count(), 0);
            QCOMPARE(Form.txtFileName->text(), u"before"_qs);
            QCOMPARE(Form.txtSHA1Value->text(), QString());
            return;
        }
        QCOMPARE(Answer.action, Qt::CopyAction);
        // The hash comes after the drop has returned to the source.
        QCOMPARE(Boxes.count(), 0);
        QTRY_COMPARE(Boxes.count(), 1);
        QVERIFY2(Boxes.box().text.startsWith(u"Done!"_qs), qPrintable(Boxes.box().text));
        QCOMPARE(Form.txtFileName->text(), QFile::decodeName(m_path + "/" + hashed));
        QCOMPARE(Form.txtSHA1Value->text(), Sha1Text(content));
        QCOMPARE(Form.focusWidget(), Form.txtSHA1Value);
    }

    // A file goes to the window wherever it is dropped, the boxes that take text included; text
    // dropped on the memo is the memo's, and the window itself takes no text.
    void dropOnBoxes_data()
    {
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("file"); // else text
        QTest::addColumn<bool>("accepted");
        const Target Memo = [](TfrmMain &Form) {
            return Form.txtText->viewport();
        };
        const Target FileName = [](TfrmMain &Form) {
            return Form.txtFileName;
        };
        const Target Result = [](TfrmMain &Form) {
            return Form.txtSHA1Value;
        };
        const Target Window = [](TfrmMain &Form) {
            return static_cast<QWidget *>(&Form);
        };
        QTest::newRow("file on the memo") << Memo << true << true;
        QTest::newRow("file on the name box") << FileName << true << true;
        QTest::newRow("file on the read-only result box") << Result << true << true;
        QTest::newRow("text on the memo") << Memo << false << true;
        QTest::newRow("text on the window") << Window << false << false;
    }
    void dropOnBoxes()
    {
        QFETCH(Target, target);
        QFETCH(bool, file);
        QFETCH(bool, accepted);
        TfrmMain &Form = *m_form;
        const auto Data =
            file ? UriList("file://" + QUrl::toPercentEncoding(QString::fromLatin1(m_path), "/") +
                           "/a.bin\r\n")
                 : PlainText(u"dropped text"_qs);
        BoxRecorder Boxes({QMessageBox::Ok});
        QCOMPARE(DragAndDrop(target(Form), *Data).accepted, accepted);
        QCoreApplication::processEvents();
        if (file) {
            QTRY_COMPARE(Boxes.count(), 1);
            QCOMPARE(Form.txtFileName->text(), m_folder->filePath(u"a.bin"_qs));
            QCOMPARE(Form.txtSHA1Value->text(), Sha1Text("abc"));
        } else {
            QCOMPARE(Boxes.count(), 0);
            QCOMPARE(Form.txtFileName->text(), QString());
        }
        QCOMPARE(Form.txtText->toPlainText(), !file && accepted ? u"dropped text"_qs : QString());
    }

    // While Calculate runs, a file dragged over the window is refused and its drop does nothing.
    void refusedWhileCalculating()
    {
        TfrmMain &Form = *m_form;
        QByteArray Big(1 << 20, 'x');
        QVERIFY(WriteNamed(m_path + "/big.bin", Big));
        const auto Data = UriList(
            "file://" + QUrl::toPercentEncoding(QString::fromLatin1(m_path), "/") + "/a.bin\r\n");
        QList<bool> Answers;
        HashReports Reports;
        Reports.onReport = [&] {
            if (!Answers.isEmpty())
                return;
            Answers << Send(&Form, QEvent::DragEnter, *Data).accepted
                    << Send(&Form, QEvent::Drop, *Data).accepted;
        };
        Form.txtFileName->setText(m_folder->filePath(u"big.bin"_qs));
        BoxRecorder Boxes({QMessageBox::Ok, QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
        QCOMPARE(Answers, (QList<bool>{false, false}));
        QTest::qWait(50);
        QCOMPARE(Boxes.count(), 1);
        QCOMPARE(Form.txtFileName->text(), m_folder->filePath(u"big.bin"_qs));
        QCOMPARE(Form.txtSHA1Value->text(), Sha1Text(Big));
    }

private:
    QByteArray m_path;
};

KVSHA1_WINDOW_TEST_MAIN(FileDropTest)
#include "FileDropTest.moc"
