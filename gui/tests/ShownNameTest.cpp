// How names are shown: every row is a name as bytes, what the windows show for it and what GNU ls
// shows for the same bytes with --quoting-style=escape, asked of ls itself. The two differ only
// where the windows mean to: a blank stays a blank, and bidirectional controls are escaped.

#include "gui/ShownName.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

class ShownNameTest : public QObject {
    Q_OBJECT
private slots:
    void likeLs_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("ls");
        const auto Row = [](const char *Title, const QByteArray &Name, const QString &Shown,
                            const QString &Ls = {}) {
            QTest::newRow(Title) << Name << Shown << (Ls.isNull() ? Shown : Ls);
        };
        Row("plain", "plain.txt", u"plain.txt"_qs);
        Row("letters and marks of other scripts",
            "caf\xc3\xa9 \xce\xa9\xe6\x97\xa5"
            "e\xcc\x81",
            u"café Ω日e\u0301"_qs, u"café\\ Ω日e\u0301"_qs);
        Row("a replacement character that is in the name", "caf\xef\xbf\xbd", u"caf\uFFFD"_qs);
        Row("not UTF-8", "caf\xe5\xff", u"caf\\345\\377"_qs);
        Row("a sequence cut short", "a\xc3(", u"a\\303("_qs);
        Row("overlong", "\xc0\xaf", u"\\300\\257"_qs);
        Row("a surrogate", "\xed\xa0\x80", u"\\355\\240\\200"_qs);
        Row("past U+10FFFF", "\xf4\x90\x80\x80", u"\\364\\220\\200\\200"_qs);
        Row("a backslash and n", "back\\n", u"back\\\\n"_qs);
        Row("a line break", "line\nbreak", u"line\\nbreak"_qs);
        Row("control characters", "\a\b\t\v\f\r\x01\x1b\x7f",
            u"\\a\\b\\t\\v\\f\\r\\001\\033\\177"_qs);
        Row("a C1 control", "c1\xc2\x85", u"c1\\302\\205"_qs);
        Row("a line separator", "ls\xe2\x80\xa8", u"ls\\342\\200\\250"_qs);
        Row("not assigned", "\xcd\xb8\xef\xbf\xbe", u"\\315\\270\\357\\277\\276"_qs);
        // What ls leaves as it is, and the screen would reorder.
        Row("right-to-left override", "photo\xe2\x80\xaegpj.exe", u"photo\\342\\200\\256gpj.exe"_qs,
            u"photo\u202Egpj.exe"_qs);
        Row("right-to-left mark", "a\xe2\x80\x8f", u"a\\342\\200\\217"_qs, u"a\u200F"_qs);
        Row("Arabic letter mark", "a\xd8\x9c", u"a\\330\\234"_qs, u"a\u061C"_qs);
        Row("first strong isolate", "a\xe2\x81\xa8", u"a\\342\\201\\250"_qs, u"a\u2068"_qs);
    }
    void likeLs()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QFETCH(QString, ls);
        QCOMPARE(ShownPath(name), shown);

        QTemporaryDir Dir;
        const QByteArray Path = QFile::encodeName(Dir.path()) + '/' + name;
        QFile File;
        QVERIFY(File.open(::creat(Path.constData(), 0600), QIODevice::WriteOnly,
                          QFileDevice::AutoCloseHandle));
        File.close();
        QProcess Ls;
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
        Ls.setProcessEnvironment(Environment);
        Ls.start(u"ls"_qs, {u"-1"_qs, u"--quoting-style=escape"_qs, Dir.path()});
        QVERIFY(Ls.waitForFinished());
        ::unlink(Path.constData()); // QTemporaryDir cannot remove a name that is not UTF-8
        QCOMPARE(QString::fromUtf8(Ls.readAllStandardOutput()), ls + u'\n');
    }

    // The tool tip of an escaped name holds its bytes; a name shown as it is needs none.
    void rawBytesInTheTip()
    {
        QCOMPARE(RawNameTip("caf\xc3\xa9 x"), QString());
        QCOMPARE(RawNameTip("caf\xe5\xff"), u"63 61 66 E5 FF"_qs);
        QCOMPARE(RawNameTip("0123456789abcdef\n"),
                 u"30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66\n0A"_qs);
        QCOMPARE(VisiblePath(u"a\u202Eb\\"_qs), u"a\\342\\200\\256b\\\\"_qs);
    }
};

QTEST_GUILESS_MAIN(ShownNameTest)
#include "ShownNameTest.moc"
