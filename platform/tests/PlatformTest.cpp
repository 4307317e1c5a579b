#include "platform/Platform.h"

#include "testsupport/LocaleScope.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class PlatformTest : public QObject {
    Q_OBJECT
private slots:
    void localeNameFollowsGlibcOrder_data()
    {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcNumeric");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("LC_ALL first") << QByteArray("sv_SE.UTF-8") << QByteArray("en_GB")
                                      << QByteArray("de_DE") << "sv_SE.UTF-8";
        QTest::newRow("empty LC_ALL skipped")
            << QByteArray("") << QByteArray("en_GB") << QByteArray("sv_SE") << "en_GB";
        QTest::newRow("LANG last")
            << QByteArray() << QByteArray() << QByteArray("sv_SE") << "sv_SE";
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << "";
    }
    void localeNameFollowsGlibcOrder()
    {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcNumeric);
        QFETCH(QByteArray, lang);
        QFETCH(QString, expected);
        auto Arg = [](const QByteArray &V) {
            return V.isNull() ? nullptr : V.constData();
        };
        LocaleScope Scope(Arg(lcAll), Arg(lcNumeric), Arg(lang));
        QCOMPARE(platform::regionalLocaleName(), expected);
    }

    void swedishSwedenOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("swedish");
        for (const char *Name :
             {"sv_SE", "sv_SE.UTF-8", "sv_SE.utf8", "sv_SE@euro", "sv_SE.ISO-8859-1@euro"})
            QTest::newRow(Name) << Name << true;
        for (const char *Name : {"sv_FI", "sv_FI.UTF-8", "sv", "sv.UTF-8", "en_SE", "C", "POSIX",
                                 "", "C.UTF-8", "en_US.UTF-8", "sv_SEX"})
            QTest::newRow(*Name ? Name : "(empty)") << Name << false;
    }
    void swedishSwedenOnly()
    {
        QFETCH(QString, name);
        QFETCH(bool, swedish);
        QCOMPARE(platform::isSwedishSwedenLocale(name), swedish);
    }

    void decimalSeparator()
    {
        {
            LocaleScope Scope("sv_SE.UTF-8");
            QCOMPARE(platform::regionalDecimalSeparator(), ",");
        }
        {
            LocaleScope Scope(nullptr, "sv_SE", "en_US.UTF-8");
            QCOMPARE(platform::regionalDecimalSeparator(), ",");
        }
        for (const char *Name : {"en_US.UTF-8", "C", "POSIX", "xx_YY", ""}) {
            LocaleScope Scope(Name);
            QCOMPARE(platform::regionalDecimalSeparator(), ".");
        }
    }

    void existingFileMeansRegularFile()
    {
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        const QString File = Dir.filePath("a file.bin");
        QFile F(File);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.close();
        QVERIFY(QFile::link(File, Dir.filePath("link")));
        QVERIFY(QFile::link(Dir.filePath("gone"), Dir.filePath("dangling")));
        QVERIFY(QDir(Dir.path()).mkdir("folder"));
        QCOMPARE(::mkfifo(QFile::encodeName(Dir.filePath("fifo")).constData(), 0600), 0);

        const auto Exists = [](const QString &Name) {
            return platform::fileExists(QFile::encodeName(Name));
        };
        QVERIFY(Exists(File));
        QVERIFY(Exists(Dir.filePath("link")));
        QVERIFY(!Exists(Dir.filePath("dangling")));
        QVERIFY(!Exists(Dir.filePath("folder")));
        QVERIFY(!Exists(Dir.filePath("fifo")));
        QVERIFY(!Exists(Dir.filePath("missing")));
        QVERIFY(!platform::fileExists("/dev/zero"));
        QVERIFY(!platform::fileExists(""));
        // The kernel would see only the part before a NUL, which names another file.
        QVERIFY(!platform::fileExists(QFile::encodeName(File) + QByteArray("\0x", 2)));
    }

    // A name that is not UTF-8 is found by its bytes; its shown form names no file.
    void existingFileByItsBytes()
    {
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        const QByteArray Name = QFile::encodeName(Dir.path()) + "/caf\xE5\xFF.txt";
        const int Created = ::open(Name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(Created >= 0);
        ::close(Created);
        const bool Found = platform::fileExists(Name);
        const bool FoundByShownForm =
            platform::fileExists(QFile::encodeName(QFile::decodeName(Name)));
        // QTemporaryDir removes by decoded names, which do not reach this one.
        ::unlink(Name.constData());
        QVERIFY(Found);
        QVERIFY(!FoundByShownForm);
    }

    void commandLineCanBeSetAndRestored()
    {
        const QStringList Real = platform::commandLineParameters();
        platform::setCommandLineParameters(QStringList{"/ENGLISH", u"ä x"_qs});
        QCOMPARE(platform::commandLineParameters(), (QStringList{"/ENGLISH", u"ä x"_qs}));
        QCOMPARE(platform::commandLineParameterBytes(),
                 (QList<QByteArray>{"/ENGLISH", "\xC3\xA4 x"}));
        platform::setCommandLineParameterBytes(QList<QByteArray>{"caf\xE5"});
        QCOMPARE(platform::commandLineParameterBytes(), QList<QByteArray>{"caf\xE5"});
        QCOMPARE(platform::commandLineParameters(), QStringList{u"caf\uFFFD"_qs});
        platform::setCommandLineParameters(std::nullopt);
        QCOMPARE(platform::commandLineParameters(), Real);
    }

    // The bytes after the program's own path are kept as given; text is only their shown form.
    void rememberedCommandLineKeepsTheBytes()
    {
        const char *const Arguments[] = {"kvsha1", "/ENGLISH", "caf\xE5\xFF.txt", ""};
        platform::rememberCommandLine(4, Arguments);
        QCOMPARE(platform::commandLineParameterBytes(),
                 (QList<QByteArray>{"/ENGLISH", "caf\xE5\xFF.txt", ""}));
        QCOMPARE(platform::commandLineParameters(),
                 (QStringList{"/ENGLISH", u"caf\uFFFD\uFFFD.txt"_qs, ""}));
    }
};

QTEST_GUILESS_MAIN(PlatformTest)
#include "PlatformTest.moc"
