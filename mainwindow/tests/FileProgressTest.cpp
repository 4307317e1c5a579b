// What the window shows of a long hash beside the percentage in its caption, through the real
// widgets: the amount done, the time left and the speed in the result box, and the progress on
// the task bar, which goes over the session bus. CTest runs this under dbus-run-session, so the
// signals go to a private bus of the test's own.

#include "gui/FileProgress.h"
#include "digest/SHA1File.h"
#include "mainwindow/Main.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "platform/LauncherEntry.h"
#include "testsupport/LocaleScope.h"
#include "testsupport/ModalAnswerer.h"
#include "testsupport/SlowDisk.h"
#include "testsupport/TestFiles.h"
#include "testsupport/Titles.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <chrono>
#include <utility>

namespace {

// SlowReads makes every read of the file digest take kSlowReadMs longer: a file of kSlowFileSize
// bytes, read 256 KiB at a time, then takes about two and a half seconds.
constexpr int kSlowReadMs = 150;
constexpr int kSlowFileSize = 4 << 20;

kvsha1::internal::FileSourceWrapper SlowReads()
{
    return SlowDisk([](std::size_t) { return std::chrono::milliseconds(kSlowReadMs); });
}

// TextLog records each text that a box or a caption takes, with the milliseconds since the log
// began.
struct Logged {
    qint64 at;
    QString text;
};

class TextLog : public QObject {
public:
    template <typename Sender, typename Signal> TextLog(Sender *From, Signal Changed)
    {
        m_clock.start();
        connect(From, Changed, this, [this](const QString &Text) {
            entries << Logged{m_clock.elapsed(), Text};
        });
    }
    QList<Logged> entries;

private:
    QElapsedTimer m_clock;
};

// TaskBarListener receives the launcher-entry signals of every sender on a connection of its
// own to the session bus, as a task bar would.
class TaskBarListener : public QObject {
    Q_OBJECT
public:
    struct Update {
        QString path, uri;
        QVariantMap properties;
    };
    QList<Update> updates;

    ~TaskBarListener() override { QDBusConnection::disconnectFromBus(kName); }

    // listen is false when there is no session bus to listen on.
    bool listen()
    {
        QDBusConnection Bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kName);
        return Bus.isConnected() &&
               Bus.connect(QString(), QString(), platform::kLauncherEntryInterface,
                           platform::kLauncherEntrySignal, this, SLOT(receive(QDBusMessage)));
    }

    bool hidden() const
    {
        return !updates.isEmpty() &&
               !updates.last().properties.value(QStringLiteral("progress-visible")).toBool();
    }

private slots:
    void receive(const QDBusMessage &Message)
    {
        const QList<QVariant> Arguments = Message.arguments();
        if (Arguments.size() != 2)
            return;
        updates << Update{Message.path(), Arguments[0].toString(),
                          qdbus_cast<QVariantMap>(Arguments[1])};
    }

private:
    static inline const QString kName = QStringLiteral("task bar");
};

enum class Ending { Done, Escape, Quit };

} // namespace

Q_DECLARE_METATYPE(Ending)

class FileProgressTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init() { startTestInFolder(); }
    void cleanup() { endTest(); }

    void progressText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<QString>("expected");
        // 3.85 seconds left at 806 MB/s: the last second counts as a whole one.
        QTest::newRow("English") << "/ENGLISH" << QByteArray("C") << 1'200'000'000LL
                                 << 4'300'000'000LL << 1489
                                 << u"1.2 GB of 4.3 GB – 4 s left (806 MB/s)"_qs;
        QTest::newRow("Swedish") << "/SWEDISH" << QByteArray("sv_SE.UTF-8") << 1'200'000'000LL
                                 << 4'300'000'000LL << 1489
                                 << u"1,2 GB av 4,3 GB – 4 s kvar (806 MB/s)"_qs;
        QTest::newRow("English words, Swedish numbers")
            << "/ENGLISH" << QByteArray("sv_SE.UTF-8") << 1'200'000'000LL << 4'300'000'000LL << 1489
            << u"1,2 GB of 4,3 GB – 4 s left (806 MB/s)"_qs;
        QTest::newRow("nothing read yet") << "/ENGLISH" << QByteArray("C") << 0LL
                                          << qint64(kSlowFileSize) << 700 << u"0 B of 4.2 MB"_qs;
        QTest::newRow("bytes and kilobytes") << "/ENGLISH" << QByteArray("C") << 512LL << 2048LL
                                             << 1000 << u"512 B of 2.0 kB – 3 s left (512 B/s)"_qs;
        // 999.6 kB would round to 1000 kB, and 9.96 MB to 10.0 MB.
        QTest::newRow("rounded into the next unit and digit")
            << "/ENGLISH" << QByteArray("C") << 999'600LL << 9'960'000LL << 1000
            << u"1.0 MB of 10 MB – 9 s left (1.0 MB/s)"_qs;
        QTest::newRow("minutes left")
            << "/ENGLISH" << QByteArray("C") << 1'000'000'000LL << 100'000'000'000LL << 10'000
            << u"1.0 GB of 100 GB – 17 min left (100 MB/s)"_qs;
        QTest::newRow("hours left, Swedish")
            << "/SWEDISH" << QByteArray("sv_SE.UTF-8") << 2'000'000'000LL << 5'000'000'000'000LL
            << 20'000 << u"2,0 GB av 5,0 TB – 13 h 53 min kvar (100 MB/s)"_qs;
        QTest::newRow("all read") << "/ENGLISH" << QByteArray("C") << 4'300'000'000LL
                                  << 4'300'000'000LL << 5000
                                  << u"4.3 GB of 4.3 GB – 0 s left (860 MB/s)"_qs;
    }
    void progressText()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, locale);
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(int, elapsedMs);
        QFETCH(QString, expected);
        platform::setCommandLineParameters(QStringList{language});
        const LocaleScope Locale(locale.constData());
        QCOMPARE(FileProgressText(std::uint64_t(done), std::uint64_t(total),
                                  std::chrono::milliseconds(elapsedMs)),
                 expected);
    }

    // A hash of seconds: the box stays empty for the first half second, then shows the progress
    // in the program's language, a few times a second at most, while the caption shows the
    // percentage as ever; at the end it is empty again for a moment, then holds the digest.
    void resultBoxShowsProgress_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("English")
            << "/ENGLISH" << QByteArray("C") << kEnglishTitle
            << u"[0-9.]+ k?M?B of 4\\.2 MB( – \\d+ s left \\([0-9.]+ k?M?B/s\\))?"_qs;
        QTest::newRow("Swedish")
            << "/SWEDISH" << QByteArray("sv_SE.UTF-8") << kSwedishTitle
            << u"[0-9,]+ k?M?B av 4,2 MB( – \\d+ s kvar \\([0-9,]+ k?M?B/s\\))?"_qs;
    }
    void resultBoxShowsProgress()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, locale);
        QFETCH(QString, title);
        QFETCH(QString, pattern);
        platform::setCommandLineParameters(QStringList{language});
        const LocaleScope Locale(locale.constData());
        const QByteArray Bytes(kSlowFileSize, 'x');
        TfrmMain &Form = startOnFile(Bytes);
        const TextLog Box(Form.txtSHA1Value, &QLineEdit::textChanged);
        const TextLog Captions(&Form, &QWidget::windowTitleChanged);
        Form.setFileSourceWrapper(SlowReads());
        {
            ModalAnswerer Answerer({QMessageBox::Ok});
            QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
            QCOMPARE(Answerer.count(), 1);
        }

        QVERIFY2(Box.entries.size() >= 4, qPrintable(Texts(Box.entries).join(u'\n')));
        const QList<Logged> Progress = Box.entries.mid(0, Box.entries.size() - 2);
        const QRegularExpression Expected(QRegularExpression::anchoredPattern(pattern));
        // Timed from before the click, so never earlier than the window's own clock says.
        QVERIFY2(Progress.first().at >= kProgressFirstShown.count(),
                 qPrintable(QString::number(Progress.first().at)));
        for (qsizetype I = 0; I < Progress.size(); ++I) {
            QVERIFY2(Expected.match(Progress[I].text).hasMatch(), qPrintable(Progress[I].text));
            // Never more often than the timer's period: a timer may fire a little early, never a
            // fifth early. Counted from the first, because a timer that fired late (a busy
            // machine) keeps to its schedule and fires the next time sooner.
            QVERIFY2(Progress[I].at - Progress[0].at >= I * kProgressShownEvery.count() * 4 / 5,
                     qPrintable(QString::number(Progress[I].at - Progress[0].at)));
        }
        QVERIFY2(Progress.last().text.contains(u'–'), qPrintable(Progress.last().text));
        QCOMPARE(Box.entries[Box.entries.size() - 2].text, QString());
        QCOMPARE(Box.entries.last().text, Sha1Text(Bytes));

        const QRegularExpression Percentage(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(title) + u" - \\d+ %\\.\\.\\."_qs));
        const QStringList Titles = Texts(Captions.entries);
        QVERIFY(Titles.size() >= 2);
        for (const QString &Shown : Titles.mid(0, Titles.size() - 1))
            QVERIFY2(Percentage.match(Shown).hasMatch(), qPrintable(Shown));
        QCOMPARE(Titles.last(), title);
    }

    // A file hashed in less than half a second shows nothing new: the box goes from empty to the
    // digest, and the task bar hears nothing.
    void smallFileShowsNothingNew()
    {
        TaskBarListener TaskBar;
        const bool Listening = TaskBar.listen();
        const QByteArray Bytes(32768, 'y');
        TfrmMain &Form = startOnFile(Bytes);
        const TextLog Box(Form.txtSHA1Value, &QLineEdit::textChanged);
        ModalAnswerer Answerer({QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
        QCOMPARE(Answerer.count(), 1);
        QCOMPARE(Texts(Box.entries), QStringList{Sha1Text(Bytes)});
        if (!Listening)
            QSKIP("no session bus to listen on");
        // The bus keeps a sender's order, so a signal that the window sent would come first.
        platform::LauncherEntry Probe(QStringLiteral("probe"));
        Probe.setProgress(0.5);
        QTRY_VERIFY(!TaskBar.updates.isEmpty());
        QCOMPARE(TaskBar.updates.first().uri, u"application://probe.desktop"_qs);
    }

    // However the hash ends, the box is left empty or with the digest and the task bar without
    // progress; the task bar heard the progress grow, then hidden, once.
    void progressEndsWithTheHash_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::newRow("to the end") << Ending::Done;
        QTest::newRow("Esc") << Ending::Escape;
        QTest::newRow("Quit") << Ending::Quit;
    }
    void progressEndsWithTheHash()
    {
        QFETCH(Ending, ending);
        TaskBarListener TaskBar;
        const bool Listening = TaskBar.listen();
        const QByteArray Bytes(kSlowFileSize, 'z');
        TfrmMain &Form = startOnFile(Bytes);
        const TextLog Box(Form.txtSHA1Value, &QLineEdit::textChanged);
        // The ending comes once the box shows progress.
        bool Ended = false;
        QObject Ending;
        connect(Form.txtSHA1Value, &QLineEdit::textChanged, &Ending, [&](const QString &Text) {
            if (Text.isEmpty() || std::exchange(Ended, true))
                return;
            if (ending == Ending::Escape)
                QTest::keyClick(&Form, Qt::Key_Escape);
            else if (ending == Ending::Quit)
                Form.mnuMainFileQuit->trigger();
        });
        Form.setFileSourceWrapper(SlowReads());
        {
            ModalAnswerer Answerer({QMessageBox::Ok});
            QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
            QCOMPARE(Answerer.count(), ending == Ending::Done ? 1 : 0);
        }
        QVERIFY(Ended);
        QCOMPARE(Form.txtSHA1Value->text(), ending == Ending::Done ? Sha1Text(Bytes) : QString());
        QCOMPARE(Form.isVisible(), ending != Ending::Quit);
        if (ending != Ending::Done)
            QCOMPARE(Box.entries.last().text, QString());

        if (!Listening)
            QSKIP("no session bus to listen on");
        QTRY_VERIFY(TaskBar.hidden());
        const QString Uri = u"application://"_qs + QLatin1String(kApplicationId) + u".desktop"_qs;
        double Before = 0;
        for (qsizetype I = 0; I < TaskBar.updates.size(); ++I) {
            const TaskBarListener::Update &Update = TaskBar.updates[I];
            QCOMPARE(Update.uri, Uri);
            QCOMPARE(Update.path, u"/io/github/kvsha1/KVSHA1"_qs);
            if (I + 1 == TaskBar.updates.size()) {
                QCOMPARE(Update.properties,
                         (QVariantMap{{QStringLiteral("progress-visible"), false}}));
                break;
            }
            QCOMPARE(Update.properties.value(QStringLiteral("progress-visible")), QVariant(true));
            const QVariant Progress = Update.properties.value(QStringLiteral("progress"));
            QCOMPARE(Progress.typeId(), QMetaType::Double);
            QVERIFY(Progress.toDouble() >= Before && Progress.toDouble() <= 1);
            Before = Progress.toDouble();
        }
        QVERIFY(TaskBar.updates.size() >= 2);
        // Nothing follows the hidden progress.
        QTest::qWait(2 * kProgressShownEvery.count());
        QVERIFY(TaskBar.hidden());
    }

private:
    // startOnFile writes Bytes to a file in the test's folder and gives a shown English window
    // that names it.
    TfrmMain &startOnFile(const QByteArray &Bytes)
    {
        m_file = m_folder->filePath(QStringLiteral("data.bin"));
        if (!WriteFile(m_file, Bytes))
            qFatal("cannot write %s", qPrintable(m_file));
        TfrmMain &Form = makeForm();
        Form.txtFileName->setText(m_file);
        return Form;
    }

    static QStringList Texts(const QList<Logged> &Entries)
    {
        QStringList Result;
        for (const Logged &Entry : Entries)
            Result << Entry.text;
        return Result;
    }
};

KVSHA1_WINDOW_TEST_MAIN(FileProgressTest)
#include "FileProgressTest.moc"
