// The file panel's compare box with a digest of any algorithm, through the real widgets: what a
// user pastes from a download page or a list, before Calculate or after it, judged in either
// language against OpenSSL's digests of the file.

#include "gui/FontColor.h"
#include "mainwindow/Main.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "testsupport/ModalAnswerer.h"
#include "testsupport/OpenSSLOneShot.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace {

using enum DigestAlgorithm;

const QByteArray kBytes = Contents(300000);

QString Hex(DigestAlgorithm Algorithm)
{
    return QString::fromStdString(OpenSSLOneShot(Algorithm, kBytes).hex());
}

// Wrong gives Digest with its last digit changed.
QString Wrong(const QString &Digest)
{
    QString Changed = Digest;
    Changed.back() = Changed.back() == u'0' ? u'1' : u'0';
    return Changed;
}

// Pasted is Digest as a user copies it for Algorithm, in one of the shapes that download pages
// and lists give it, so that every shape is pasted once.
QString Pasted(DigestAlgorithm Algorithm, const QString &Digest)
{
    switch (Algorithm) {
    case SHA256:
        return u"  sha256:"_qs + Digest + u"\n"_qs;
    case SHA512:
        return u"SHA512 (a-file-name-that-makes-the-line-longer-than-the-box-takes.iso) = "_qs +
               Digest;
    case BLAKE2b512:
        return Digest + u"  a.bin\r\n"_qs;
    case MD5:
        return Digest.toUpper();
    case SHA1:
        return u"  "_qs + Digest; // a SHA-1 of 40 digits with two blanks before it
    default:
        return Digest;
    }
}

struct Verdict {
    QString caption;
    QColor colour;
    bool operator==(const Verdict &) const = default;
};

char *toString(const Verdict &Shown)
{
    return QTest::toString(u"\"%1\" in %2"_qs.arg(Shown.caption, Shown.colour.name()));
}

Verdict Shown(TfrmMain &Form)
{
    if (FontColor(Form.txtSHA1ValueCompare) != FontColor(Form.lblStatus))
        return {u"colours differ"_qs, FontColor(Form.lblStatus)};
    return {Form.lblStatus->text(), FontColor(Form.lblStatus)};
}

void Paste(TfrmMain &Form, const QString &Text)
{
    QGuiApplication::clipboard()->setText(Text);
    Form.txtSHA1ValueCompare->setFocus();
    QTest::keyClick(Form.txtSHA1ValueCompare, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

Q_DECLARE_METATYPE(DigestAlgorithm)

class CompareBoxTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init()
    {
        startTestInFolder();
        m_file = m_folder->filePath(u"a.bin"_qs);
        QVERIFY(WriteFile(m_file, kBytes));
    }
    void cleanup() { endTest(); }

    // Each algorithm that downloads publish, right and wrong, pasted before Calculate and after it,
    // in both languages: the verdict, its colour, the value kept in the box and the digest that
    // matched in the status label's tip.
    void pastedDigest_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<DigestAlgorithm>("algorithm");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("beforeCalculate");
        QTest::addColumn<QString>("caption");
        const struct {
            DigestAlgorithm Algorithm;
            const char *English, *Swedish;         // the verdict on the file's digest
            const char *EnglishNone, *SwedishNone; // on another digest of that length
        } Rows[] = {
            {SHA256, "OK! (SHA-256)", "OK! (SHA-256)", "N/A (not SHA-256, SHA3-256 or BLAKE2s-256)",
             "N/A (inte SHA-256, SHA3-256 eller BLAKE2s-256)"},
            {SHA3_256, "OK! (SHA3-256)", "OK! (SHA3-256)",
             "N/A (not SHA-256, SHA3-256 or BLAKE2s-256)",
             "N/A (inte SHA-256, SHA3-256 eller BLAKE2s-256)"},
            {SHA512, "OK! (SHA-512)", "OK! (SHA-512)", "N/A (not SHA-512, SHA3-512 or BLAKE2b-512)",
             "N/A (inte SHA-512, SHA3-512 eller BLAKE2b-512)"},
            {BLAKE2b512, "OK! (BLAKE2b-512)", "OK! (BLAKE2b-512)",
             "N/A (not SHA-512, SHA3-512 or BLAKE2b-512)",
             "N/A (inte SHA-512, SHA3-512 eller BLAKE2b-512)"},
            {SHA384, "OK! (SHA-384)", "OK! (SHA-384)", "N/A (not SHA-384)", "N/A (inte SHA-384)"},
            {SHA224, "OK! (SHA-224)", "OK! (SHA-224)", "N/A (not SHA-224)", "N/A (inte SHA-224)"},
            {MD5,
             "OK! (MD5, which guards only against accidents, not against someone who wants to "
             "deceive)",
             "OK! (MD5, som bara skyddar mot olyckor, inte mot den som vill lura)", "N/A (not MD5)",
             "N/A (inte MD5)"},
            {SHA1, "OK!", "OK!", "N/A", "N/A"},
        };
        for (const auto &Row : Rows)
            for (const bool Swedish : {false, true})
                for (const bool Right : {true, false})
                    for (const bool Before : {true, false})
                        QTest::addRow("%s %s %s %s", Info(Row.Algorithm).Name,
                                      Swedish ? "Swedish" : "English", Right ? "right" : "wrong",
                                      Before ? "before Calculate" : "after Calculate")
                            << (Swedish ? u"/SWEDISH"_qs : u"/ENGLISH"_qs) << Row.Algorithm << Right
                            << Before
                            << QString::fromUtf8(
                                   Right ? (Swedish ? Row.Swedish : Row.English)
                                         : (Swedish ? Row.SwedishNone : Row.EnglishNone));
    }
    void pastedDigest()
    {
        QFETCH(QString, language);
        QFETCH(DigestAlgorithm, algorithm);
        QFETCH(bool, right);
        QFETCH(bool, beforeCalculate);
        QFETCH(QString, caption);
        platform::setCommandLineParameters(QStringList{language});
        TfrmMain &Form = makeForm();
        Form.txtFileName->setText(m_file);
        const QString Digest = right ? Hex(algorithm) : Wrong(Hex(algorithm));
        const QString Kept = algorithm == MD5 ? Digest.toUpper() : Digest;

        ModalAnswerer Answerer({QMessageBox::Ok});
        Watcher Watch;
        if (beforeCalculate) {
            Paste(Form, Pasted(algorithm, Digest));
            QCOMPARE(Form.txtSHA1ValueCompare->text(), Kept);
            QCOMPARE(Shown(Form), (Verdict{QString(), clBlack})); // nothing to judge against yet
        }
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
        QCOMPARE(Answerer.count(), 1); // "Done!"
        QCOMPARE(Form.txtSHA1Value->text(), Sha1Text(kBytes));
        if (!beforeCalculate) {
            QVERIFY(WaitUntilActive(Form));
            Paste(Form, Pasted(algorithm, Digest));
        }
        const Verdict Expected{caption, right ? clGreen : clMaroon};
        QTRY_COMPARE(Shown(Form), Expected);
        QCOMPARE(Form.txtSHA1ValueCompare->text(), Kept);
        // One read of the file in all: Calculate's, or Calculate's and the candidates'.
        const bool ReadAgain = !beforeCalculate && algorithm != SHA1;
        QCOMPARE(Watch.percents.count(0), ReadAgain ? 2 : 1);
        QCOMPARE(Answerer.count(), 1);
        // The window's own focus: a Wayland compositor may not have made the window active again
        // yet after the read's busy state, and then the application has no focus widget at all.
        if (ReadAgain)
            QCOMPARE(Form.focusWidget(), Form.txtSHA1ValueCompare);
        const QString Tip = right && algorithm != SHA1 ? QString::fromUtf8(Info(algorithm).Name) +
                                                             u": "_qs + Hex(algorithm)
                                                       : QString();
        QCOMPARE(Form.lblStatus->toolTip(), Tip);
        QCOMPARE(Form.txtSHA1Value->text(), Sha1Text(kBytes)); // the result box stays SHA-1
    }

    // A digest typed key by key passes through MD5's and SHA-224's lengths on its way to
    // SHA-256's; the file is read once, for the value the typing stopped at.
    void typedDigestIsReadForOnce()
    {
        TfrmMain &Form = makeForm();
        Form.txtFileName->setText(m_file);
        ModalAnswerer Answerer({QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
        QVERIFY(WaitUntilActive(Form));
        Watcher Watch;
        Form.txtSHA1ValueCompare->setFocus();
        QTest::keyClicks(Form.txtSHA1ValueCompare, Hex(SHA256));
        QTRY_COMPARE(Shown(Form), (Verdict{u"OK! (SHA-256)"_qs, clGreen}));
        QCOMPARE(Watch.percents.count(0), 1);
        // Known now: a wrong digit is judged at once, without another read.
        QTest::keyClick(Form.txtSHA1ValueCompare, Qt::Key_Backspace);
        QTest::keyClicks(Form.txtSHA1ValueCompare, Wrong(Hex(SHA256)).right(1));
        QCOMPARE(Shown(Form).colour, clMaroon);
        QCOMPARE(Watch.percents.count(0), 1);
    }

    // The box takes 128 digits from the user, and no more; F5 and the program put in what they
    // load whole.
    void userInputStopsAtTheLongestDigest()
    {
        TfrmMain &Form = makeForm();
        Form.txtSHA1ValueCompare->setFocus();
        QTest::keyClicks(Form.txtSHA1ValueCompare, QString(130, u'a'));
        QCOMPARE(Form.txtSHA1ValueCompare->text(), QString(128, u'a'));
        Form.txtSHA1ValueCompare->clear();
        Paste(Form, u"SHA512 (x) = "_qs + QString(130, u'b'));
        QCOMPARE(Form.txtSHA1ValueCompare->text(), QString(128, u'b'));
        const QString Loaded = u"  "_qs + QString(200, u'c') + u"\n"_qs;
        Form.txtSHA1ValueCompare->setText(Loaded);
        QCOMPARE(Form.txtSHA1ValueCompare->text(), Loaded);
    }

    // Esc during the read for the candidates stops it as it stops Calculate: no digest, no
    // verdict, the value kept.
    void stoppedCandidateRead()
    {
        TfrmMain &Form = makeForm();
        Form.txtFileName->setText(m_file);
        ModalAnswerer Answerer({QMessageBox::Ok});
        QTest::mouseClick(Form.btnCalculate, Qt::LeftButton);
        QVERIFY(WaitUntilActive(Form));
        Watcher Watch;
        Watch.onReport = [](TfrmMain &Busy, int) {
            QTest::keyClick(&Busy, Qt::Key_Escape);
        };
        Paste(Form, Hex(SHA512));
        QTRY_COMPARE(Watch.percents.count(0), 1);
        QTRY_COMPARE(Form.txtSHA1Value->text(), QString());
        QCOMPARE(Form.txtSHA1ValueCompare->text(), Hex(SHA512));
        QCOMPARE(Shown(Form), (Verdict{QString(), clBlack}));
        QCOMPARE(Answerer.count(), 1);
    }
};

KVSHA1_WINDOW_TEST_MAIN(CompareBoxTest)

#include "CompareBoxTest.moc"
