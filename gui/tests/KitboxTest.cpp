/*
 * Pins down the program's general helpers: the choice between Swedish and English, the reasons
 * given for system errors, text comparison and conversion, clamping, and numbers as text. Where
 * language or decimal sign matters, a test first sets the command line or the locale, or both, and
 * then calls the helper, which has to see the new values at once. The remaining tests are plain
 * input and output, with rows placed at the limits: empty text, the ends of the integer types,
 * halves that must round, and a clock that wraps.
 */
#include "gui/Kitbox.h"

#include "gui/ErrorReason.h"
#include "platform/Platform.h"
#include "testsupport/LocaleScope.h"

#include <QTest>
#include <cerrno>
#include <climits>
#include <cstring>

class KitboxTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test and every data row, failed ones too, so that one row's parameters do
    // not reach the next. An empty list would not do as a reset, since it is itself a command line
    // that the tests use.
    void cleanup() { platform::setCommandLineParameters(std::nullopt); }

    void isSwedish_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<bool>("swedish");
        const QByteArray Sv("sv_SE.UTF-8"), Fi("sv_FI.UTF-8"), En("en_US.UTF-8");
        QTest::newRow("no parameters, Swedish locale") << QStringList{} << Sv << true;
        // The language alone is not enough: sv_FI and a bare sv both count as English, so the
        // region must be SE.
        QTest::newRow("no parameters, Swedish in Finland") << QStringList{} << Fi << false;
        QTest::newRow("no parameters, bare sv") << QStringList{} << QByteArray("sv") << false;
        QTest::newRow("no parameters, English") << QStringList{} << En << false;
        QTest::newRow("no locale at all") << QStringList{} << QByteArray() << false;
        QTest::newRow("/english on Swedish") << QStringList{"/english"} << Sv << false;
        QTest::newRow("/Swedish on English") << QStringList{"/Swedish"} << En << true;
        // The file name is passed over, the first switch found decides, and letter case does not
        // matter. The Swedish locale is not consulted once a switch is found.
        QTest::newRow("leftmost wins, English")
            << QStringList{"/tmp/a.bin", "/ENGLISH", "/SWEDISH"} << Sv << false;
        QTest::newRow("leftmost wins, Swedish")
            << QStringList{"/SWEDISH", "/ENGLISH"} << En << true;
        // A switch has to be the whole parameter; this row and the next three each miss it by a
        // little and fall back on the English locale.
        QTest::newRow("prefix is no switch") << QStringList{"/SWEDISHX"} << En << false;
        QTest::newRow("blank before is no switch") << QStringList{" /SWEDISH"} << En << false;
        QTest::newRow("suffix is no switch") << QStringList{"/SWEDISH:1"} << En << false;
        QTest::newRow("dash is no switch") << QStringList{"-SWEDISH"} << En << false;
        QTest::newRow("file only, Swedish locale") << QStringList{"/tmp/x"} << Sv << true;
    }
    void isSwedish()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QByteArray, locale);
        QFETCH(bool, swedish);
        platform::setCommandLineParameters(parameters);
        // constData() of a null QByteArray points to an empty string, so the null case needs its
        // own test to be passed on as a null pointer.
        LocaleScope Scope(locale.isNull() ? nullptr : locale.constData());
        QCOMPARE(IsSwedish(), swedish);
    }

    void isSwedishReadsTheLocaleAtEveryCall()
    {
        platform::setCommandLineParameters(QStringList{});
        // LC_NUMERIC, set below, overrules this starting locale, and LC_ALL overrules LC_NUMERIC
        // in turn. The answer must flip both times, so it cannot be kept from an earlier call.
        LocaleScope Scope(nullptr, nullptr, "sv_SE.UTF-8");
        QVERIFY(IsSwedish());
        qputenv("LC_NUMERIC", "en_GB.UTF-8");
        QVERIFY(!IsSwedish());
        // The name has no character set here, and still counts as Swedish.
        qputenv("LC_ALL", "sv_SE");
        QVERIFY(IsSwedish());
    }

    // The reasons follow the program's language, not the system's: a switch to English on a
    // Swedish desktop gives English reasons, and the other way round. Numbers outside the table
    // keep the system's own text.
    void errorReasons_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        const QByteArray Sv("sv_SE.UTF-8"), En("en_US.UTF-8");
        QTest::newRow("English on a Swedish desktop")
            << "/ENGLISH" << Sv << EACCES << "permission denied";
        QTest::newRow("Swedish on an English desktop")
            << "/SWEDISH" << En << EACCES << u"åtkomst nekad"_qs;
        QTest::newRow("one wording for both refusals")
            << "/SWEDISH" << En << EPERM << u"åtkomst nekad"_qs;
        QTest::newRow("Swedish locale, no switch")
            << "" << Sv << ENOSPC << u"inget utrymme kvar på enheten"_qs;
        QTest::newRow("a folder, English") << "" << En << EISDIR << "it is a folder, not a file";
        QTest::newRow("busy, Swedish")
            << "/SWEDISH" << En << ETXTBSY << QString::fromUtf16(kInUseSwedish);
        // The expected text is asked from strerror, since its wording belongs to the C library and
        // not to the program.
        QTest::newRow("not in the table")
            << "/SWEDISH" << Sv << EXDEV << QString::fromLocal8Bit(std::strerror(EXDEV));
    }
    void errorReasons()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, locale);
        QFETCH(int, error);
        QFETCH(QString, reason);
        // An empty language stands for no parameters at all, not for one empty parameter.
        platform::setCommandLineParameters(language.isEmpty() ? QStringList{}
                                                              : QStringList{language});
        LocaleScope Scope(locale.constData());
        QCOMPARE(ErrorReason(error), reason);
    }

    void textHelpers()
    {
        // The last argument tells whether case counts. Ignoring case has to work beyond ASCII too,
        // as the row with åäö shows.
        QVERIFY(TextsEqual("abc", "ABC", false));
        QVERIFY(!TextsEqual("abc", "ABC", true));
        QVERIFY(TextsEqual("", "", true));
        QVERIFY(TextsEqual("", "", false));
        QVERIFY(!TextsEqual("abc", "abcd", false));
        QVERIFY(TextsEqual(u"åäö"_qs, u"ÅÄÖ"_qs, false));

        // A count past the end gives the whole text, and zero or a negative count gives an empty
        // one.
        QCOMPARE(LeftText("abcdef", 3), "abc");
        QCOMPARE(LeftText("ab", 5), "ab");
        QCOMPARE(LeftText("abc", 0), "");
        QCOMPARE(LeftText("abc", -2), "");

        QCOMPARE(IntToText(-5), "-5");
        QCOMPARE(IntToText(0), "0");
        QCOMPARE(IntToText(100), "100");
        // INT_MIN cannot be negated within an int, so its digits have to be found some other way.
        QCOMPARE(IntToText(INT_MIN), "-2147483648");
        QCOMPARE(IntToText(INT_MAX), "2147483647");

        QCOMPARE(InvertBool(true), false);
        QCOMPARE(InvertBool(false), true);
    }

    void upperCaseKeepsOneUnitForOne_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("upper");
        QTest::newRow("ascii") << "abc xyz 09"
                               << "ABC XYZ 09";
        QTest::newRow("swedish") << u"åäöé"_qs << u"ÅÄÖÉ"_qs;
        // Full Unicode upper case would turn ß into SS, two units for one.
        QTest::newRow("sharp s stays one unit") << u"ß"_qs << u"ß"_qs;
        // U+1F600 takes two UTF-16 units, D83D and DE00, which must pass unchanged while the
        // letters around them are raised.
        QTest::newRow("non-BMP stays as it is") << u"a\U0001F600b"_qs << u"A\U0001F600B"_qs;
        QTest::newRow("empty") << ""
                               << "";
    }
    void upperCaseKeepsOneUnitForOne()
    {
        QFETCH(QString, text);
        QFETCH(QString, upper);
        QCOMPARE(UpperCaseText(text), upper);
        // This compares with the input and not with the table, so a row whose expected text has
        // another length cannot pass.
        QCOMPARE(UpperCaseText(text).size(), text.size());
    }

    void ansiConversions_data()
    {
        QTest::addColumn<QString>("wide");
        QTest::addColumn<QByteArray>("ansi");
        QTest::addColumn<bool>("roundTrips");
        QTest::newRow("empty") << "" << QByteArray() << true;
        QTest::newRow("e acute") << u"é"_qs << QByteArray("\xE9") << true;
        // Each UTF-16 unit keeps its low byte only: Ł is U+0141, so 0x41 remains, which reads back
        // as A.
        QTest::newRow("L stroke loses its high byte") << u"Ł"_qs << QByteArray("A") << false;
        QTest::newRow("euro") << u"€"_qs << QByteArray("\xAC") << false;
        // The surrogates D83D and DE00 give 3D and 00. The length is passed explicitly because the
        // second byte is a NUL, at which a plain C string would end.
        QTest::newRow("outside the BMP gives two bytes")
            << u"\U0001F600"_qs << QByteArray("\x3D\x00", 2) << false;
        QTest::newRow("NUL and CR LF")
            << QString::fromUtf16(u"a\0\r\n", 4) << QByteArray("a\0\r\n", 4) << true;
    }
    void ansiConversions()
    {
        QFETCH(QString, wide);
        QFETCH(QByteArray, ansi);
        QFETCH(bool, roundTrips);
        const AnsiString Bytes = WideToAnsi(wide);
        QCOMPARE(QByteArray(Bytes.data(), qsizetype(Bytes.size())), ansi);
        QCOMPARE(AnsiToWide(Bytes) == wide, roundTrips);
    }

    void everyByteSurvivesTheRoundTrip()
    {
        AnsiString All;
        for (int B = 0; B < 256; ++B)
            All += char(B);
        const QString Wide = AnsiToWide(All);
        QCOMPARE(Wide.size(), 256);
        // Where char is signed, byte 0xE9 is -23, and widening it carelessly would give FFE9
        // instead of 00E9. Half of the 256 values test this.
        for (int B = 0; B < 256; ++B)
            QCOMPARE(Wide[B].unicode(), char16_t(B));
        QVERIFY(WideToAnsi(Wide) == All);
    }

    void clamp()
    {
        QCOMPARE(Clamp(-5, 0, 255), 0);
        QCOMPARE(Clamp(300, 0, 255), 255);
        QCOMPARE(Clamp(0, 0, 255), 0);
        QCOMPARE(Clamp(255, 0, 255), 255);
        QCOMPARE(Clamp(7, 10, 5), 10); // the minimum is tested first
        // The value lies one below its minimum at the far end of the 64-bit range, so it would be
        // spoilt by any narrowing to 32 bits.
        QCOMPARE(Clamp(INT64_MIN, INT64_MIN + 1, 0), INT64_MIN + 1);
    }

    void elapsedTimeText_data()
    {
        // QFETCH needs the very type of the column, hence the u on the numbers in the rows.
        QTest::addColumn<quint32>("start");
        QTest::addColumn<quint32>("end");
        QTest::addColumn<QString>("text");
        QTest::newRow("0 ms") << 0u << 0u << "0.00";
        QTest::newRow("1234 ms") << 1000u << 2234u << "1.23";
        QTest::newRow("1235 ms") << 0u << 1235u << "1.24";
        QTest::newRow("4 ms") << 0u << 4u << "0.00";
        QTest::newRow("5 ms") << 0u << 5u << "0.01";
        // 99995 ms is 9999.5 hundredths, which rounds up to 10000 and carries through every digit.
        QTest::newRow("99995 ms") << 0u << 99995u << "100.00";
        // The start is 296 ms before the counter wraps and the end 296 ms after, so unsigned
        // subtraction gives 592 ms, shown as 0.59.
        QTest::newRow("through the wrap") << 0xFFFFFFFFu - 295u << 296u << "0.59";
        QTest::newRow("longest") << 0u << 0xFFFFFFFFu << "4294967.30";
    }
    void elapsedTimeText()
    {
        QFETCH(quint32, start);
        QFETCH(quint32, end);
        QFETCH(QString, text);
        LocaleScope Scope("C");
        QCOMPARE(ElapsedTimeText(start, end), text);
    }

    // For a whole number D of milliseconds the text is (D + 5) div 10 hundredths; check that over
    // a long run of values and at spots up to the largest difference.
    void elapsedTimeTextMatchesHundredths()
    {
        LocaleScope Scope("C");
        // For D = 1235, H is 1240 / 10 = 124, which gives 1.24. The sum is done in 64 bits because
        // D + 5 would wrap for the largest values.
        auto Expected = [](std::uint64_t D) {
            const std::uint64_t H = (D + 5) / 10;
            return QStringLiteral("%1.%2").arg(H / 100).arg(H % 100, 2, 10, QLatin1Char('0'));
        };
        for (std::uint32_t D = 0; D < 200000; ++D)
            QCOMPARE(ElapsedTimeText(0, D), Expected(D));
        // A 32-bit counter would wrap before it passed the limit, and the loop would not end. The
        // step ends in 3, so the last digit of D runs through all ten values.
        for (std::uint64_t D = 200000; D <= 0xFFFFFFFFu; D += 999983)
            QCOMPARE(ElapsedTimeText(0, std::uint32_t(D)), Expected(D));
    }

    void formatTwoDecimals_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("comma under sv_SE") << QByteArray("sv_SE.UTF-8") << 1.234 << "1,23";
        QTest::newRow("point under en_US") << QByteArray("en_US.UTF-8") << 1.234 << "1.23";
        QTest::newRow("point when unset") << QByteArray() << 2.5 << "2.50";
        // -0.125 is exact in binary and so a true half; rounding halves to even would give -0.12.
        QTest::newRow("half away from zero") << QByteArray("C") << -0.125 << "-0.13";
        // The value rounds to zero, and a zero is shown without the minus sign.
        QTest::newRow("tiny negative has no sign") << QByteArray("C") << -0.001 << "0.00";
        QTest::newRow("no grouping") << QByteArray("en_US.UTF-8") << 1234567.891 << "1234567.89";
    }
    void formatTwoDecimals()
    {
        QFETCH(QByteArray, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        LocaleScope Scope(locale.isNull() ? nullptr : locale.constData());
        QCOMPARE(FormatTwoDecimals(value), text);
    }
};

// These tests need no window, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(KitboxTest)
#include "KitboxTest.moc"
