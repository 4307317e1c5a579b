#include "gui/HashProgress.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Window stands for the main window: it keeps every progress event delivered to it.
class Window : public QObject {
public:
    struct Report {
        int Type, WParam, LParam;
        bool operator==(const Report &) const = default;
    };
    QList<Report> Reports;

protected:
    void customEvent(QEvent *Event) override
    {
        const auto *Progress = static_cast<HashProgressEvent *>(Event);
        Reports.append({int(Event->type()), Progress->wParam(), Progress->lParam()});
    }
};

constexpr int kType = QEvent::User + 10;

// EventCounter counts the progress events that it sees as an event filter.
class EventCounter : public QObject {
public:
    int Seen = 0;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == kType)
            ++Seen;
        return QObject::eventFilter(Watched, Event);
    }
};

} // namespace

class HashProgressTest : public QObject {
    Q_OBJECT
private slots:
    void reportIsPostedAndDeliveredInThePause()
    {
        Window W;
        PostedHashProgress Receiver(&W);
        Receiver.PostProgress(37);
        QVERIFY(W.Reports.isEmpty()); // posted, not sent
        Receiver.ProcessPendingMessages();
        QCOMPARE(W.Reports, (QList<Window::Report>{{kType, 37, 0}}));
    }

    void fileDigestReportsToTheWindow()
    {
        QTemporaryDir Dir;
        const QString Name = Dir.filePath(QStringLiteral("data ä.bin"));
        QFile File(Name);
        QVERIFY(File.open(QIODevice::WriteOnly));
        File.write(QByteArray(32768, 'x'));
        File.close();

        Window W;
        PostedHashProgress Receiver(&W);
        TSHA1Digest Digest;
        QVERIFY(SHA1File(&Receiver, QFile::encodeName(Name).toStdString(), Digest).Succeeded());
        // Each report arrived in the pause that follows it: nothing is left pending here.
        QList<Window::Report> Expected;
        for (int Percent : {0, 12, 25, 38, 50, 62, 75, 88, 100, 100})
            Expected.append({kType, Percent, 0});
        QCOMPARE(W.Reports, Expected);
    }

    void reportsToAClosedWindowGoNowhere()
    {
        // Every event that reaches any object passes the application's filter, so a report sent
        // on to another object, or to the freed window, would be counted here.
        EventCounter Counter;
        QCoreApplication::instance()->installEventFilter(&Counter);
        auto *W = new Window;
        PostedHashProgress Receiver(W);
        delete W;
        Receiver.PostProgress(50);
        Receiver.ProcessPendingMessages();
        QCoreApplication::instance()->removeEventFilter(&Counter);
        QCOMPARE(Counter.Seen, 0);
    }
};

QTEST_GUILESS_MAIN(HashProgressTest)
#include "HashProgressTest.moc"
