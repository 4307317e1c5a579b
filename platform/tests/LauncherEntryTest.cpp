// The task bar's progress as it goes over the session bus. CTest runs this twice: under
// dbus-run-session, on a private bus that a listener of the test's own watches, and with the
// session bus's address pointing nowhere, where nothing may be sent and nothing said.

#include "platform/LauncherEntry.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>

namespace {

// Listener receives the launcher-entry signals on a connection of its own, as a task bar would.
class Listener : public QObject {
    Q_OBJECT
public:
    QList<QDBusMessage> signals_;

    ~Listener() override { QDBusConnection::disconnectFromBus(kName); }

    bool listen()
    {
        QDBusConnection Bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kName);
        return Bus.isConnected() &&
               Bus.connect(QString(), QString(), platform::kLauncherEntryInterface,
                           platform::kLauncherEntrySignal, this, SLOT(receive(QDBusMessage)));
    }

private slots:
    void receive(const QDBusMessage &Message) { signals_ << Message; }

private:
    static inline const QString kName = QStringLiteral("listener");
};

QVariantMap Properties(const QDBusMessage &Message)
{
    return qdbus_cast<QVariantMap>(Message.arguments().value(1));
}

QList<QString> Messages;

void Record(QtMsgType, const QMessageLogContext &, const QString &Text)
{
    Messages << Text;
}

} // namespace

class LauncherEntryTest : public QObject {
    Q_OBJECT
private slots:
    void objectPathAndUri_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("the program's") << "io.github.kvsha1.KVSHA1"
                                       << "/io/github/kvsha1/KVSHA1";
        QTest::newRow("characters a path cannot hold") << "my-app.ä"
                                                       << "/my_app/_";
        QTest::newRow("empty parts") << ".a..b."
                                     << "/a/b";
        QTest::newRow("no name") << ""
                                 << "/";
    }
    void objectPathAndUri()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        const platform::LauncherEntry Entry(name);
        QCOMPARE(Entry.objectPath(), path);
        QCOMPARE(Entry.uri(), u"application://"_qs + name + u".desktop"_qs);
    }

    // In order, each with the desktop entry's URI: the progress (clamped to 0 to 1) while shown,
    // then the progress hidden once, however often it is hidden.
    void signalsInOrder()
    {
        Listener TaskBar;
        if (!TaskBar.listen())
            QSKIP("no session bus: run under dbus-run-session");
        platform::LauncherEntry Entry(QStringLiteral("io.github.kvsha1.KVSHA1"));
        Entry.hideProgress(); // nothing shown: nothing sent
        Entry.setProgress(0.25);
        Entry.setProgress(1.5);
        QVERIFY(Entry.progressShown());
        Entry.hideProgress();
        Entry.hideProgress();
        QVERIFY(!Entry.progressShown());

        QTRY_COMPARE(TaskBar.signals_.size(), 3);
        const QList<QVariantMap> Expected{
            {{"progress", 0.25}, {"progress-visible", true}},
            {{"progress", 1.0}, {"progress-visible", true}},
            {{"progress-visible", false}},
        };
        for (qsizetype I = 0; I < Expected.size(); ++I) {
            const QDBusMessage &Signal = TaskBar.signals_[I];
            QCOMPARE(Signal.type(), QDBusMessage::SignalMessage);
            QCOMPARE(Signal.path(), u"/io/github/kvsha1/KVSHA1"_qs);
            QCOMPARE(Signal.signature(), u"sa{sv}"_qs);
            QCOMPARE(Signal.arguments().value(0).toString(),
                     u"application://io.github.kvsha1.KVSHA1.desktop"_qs);
            QCOMPARE(Properties(Signal), Expected[I]);
        }
        QTest::qWait(100);
        QCOMPARE(TaskBar.signals_.size(), 3);
    }

    void withoutABusNothingIsSaid()
    {
        if (QDBusConnection::sessionBus().isConnected())
            QSKIP("a session bus is there");
        Messages.clear();
        const QtMessageHandler Previous = qInstallMessageHandler(Record);
        platform::LauncherEntry Entry(QStringLiteral("io.github.kvsha1.KVSHA1"));
        Entry.setProgress(0.5);
        Entry.hideProgress();
        QCoreApplication::processEvents();
        qInstallMessageHandler(Previous);
        QCOMPARE(Messages, QList<QString>());
    }
};

QTEST_GUILESS_MAIN(LauncherEntryTest)
#include "LauncherEntryTest.moc"
