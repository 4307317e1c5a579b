// The list window's signature panel through its widgets, against lists that the real gpg signed
// with throwaway keys and gpgv verifies: the verdict above the table in both languages and to
// screen readers, the rows' marks (every row of a bad list, the lines outside an inline
// signature), a key imported through the real file dialog and confirmation box with its
// fingerprint shown, and removed again, Debian's role keys offered, gpgv missing, and --check with
// --keyring.

#include "listwindow/SignaturePanel.h"
#include "gui/Kitbox.h"
#include "listwindow/ListOpen.h"
#include "listwindow/tests/ListWindowProbe.h"
#include "signatures/KeyStore.h"
#include "testsupport/BoxRecorder.h"
#include "testsupport/ModalAnswerer.h"
#include "testsupport/OpenPgpTestKeys.h"
#include "testsupport/WindowTest.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

using K = OpenPgpTestKeys;

// The place of a dialog's answer among a ModalAnswerer's: its handler answers it.
constexpr QMessageBox::StandardButton kDialog = QMessageBox::Cancel;

// FileChooser answers a file dialog by typing Name into it.
ModalAnswerer::WidgetHandler FileChooser(const QString &Name)
{
    // The handler keeps its own copy of Name, because it runs later, when the dialog is up, and
    // the reference passed to FileChooser may be gone by then.
    return [Name](QWidget *Modal) {
        // "fileNameEdit" is the object name that Qt's own file dialog gives its name field. A
        // dialog drawn by the desktop has no such child widget, so the handler depends on the Qt
        // dialog being shown.
        auto *Edit = Modal->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(Edit);
        Edit->setText(Name);
        QTest::keyClick(Edit, Qt::Key_Return);
    };
}

// The expected texts get their fingerprints through the same GroupedFingerprint that the program
// offers, so a change of the grouping needs no change in the tests.
QString Grouped(const std::string &Fingerprint)
{
    return QString::fromLatin1(GroupedFingerprint(Fingerprint).c_str());
}

} // namespace

// One set of keys, made in initTestCase(), serves all tests, while the folder, the list and the
// keyring folder are set anew by init(). A test writes its list with writeList() and the keys it
// needs with writeKey(), opens a window on them, waits for it to finish, and then compares the
// panel's verdict with the rows' results.
class SignaturePanelTest : public QObject, TestFolderFixture {
    Q_OBJECT

    std::unique_ptr<OpenPgpTestKeys> m_keys;
    QString m_list; // SHA256SUMS of two files in the test's folder

    // path() and name() give the same file in the test's folder: path() as a QString for Qt and
    // the expected texts, name() as the encoded bytes that the window and the keyring list take.
    // Both need the folder, so neither works before startTestInFolder().
    QString path(const QString &Name) const { return m_folder->filePath(Name); }
    QByteArray name(const QString &Name) const { return QFile::encodeName(path(Name)); }

    // writeList writes a.iso, b.iso and their list, and Who's signature of it as How.
    void writeList(K::Who Who, K::Mode How = K::Detached, std::vector<std::string> Extra = {},
                   const char *At = K::kSignedAt)
    {
        // The files' contents are the very strings whose digests go into the list, so both rows
        // match whatever the signature is worth. A result other than plain "OK" therefore comes
        // from the signature.
        QVERIFY(WriteFile(path("a.iso"), "image a"));
        QVERIFY(WriteFile(path("b.iso"), "image b"));
        QVERIFY(
            WriteFile(m_list, Sha256("image a") + "  a.iso\n" + Sha256("image b") + "  b.iso\n"));
        // A detached signature goes beside the list as SHA256SUMS.sign, where the window finds it
        // without being told. An inline signature makes a whole signed copy of the list, which
        // goes to SIGNED and leaves the list as it was; the test puts it in place itself.
        const QString Sig = How == K::Clear ? path("SIGNED") : m_list + ".sign";
        QVERIFY2(m_keys->sign(Who, m_list.toStdString(), Sig.toStdString(), How, Extra, At),
                 m_keys->error().c_str());
    }
    // writeKey writes Who's public key into the folder as Name.
    QByteArray writeKey(K::Who Who, const QString &Name, bool Armoured = true)
    {
        const std::string Key = m_keys->publicKey(Who, Armoured);
        // An empty name tells the caller that the key could not be written. On success the encoded
        // path comes back, ready to be passed on as a keyring.
        if (!WriteFile(path(Name), QByteArray::fromStdString(Key)))
            return {};
        return name(Name);
    }
    // Results drops the file names from the rows shown and keeps their results, in the order of
    // the window. For the two-file list of writeList() that makes two entries, a.iso's first.
    static QStringList Results(TfrmList &Window)
    {
        QStringList Out;
        for (const auto &Row : Shown(Window))
            Out << Row.second;
        return Out;
    }

private slots:
    void initTestCase()
    {
        // The keys outlive the single tests, so their fingerprints stay the same through the whole
        // run; ok() is checked here so that a failure to make them stops the run before a test
        // relies on them.
        m_keys = std::make_unique<OpenPgpTestKeys>();
        QVERIFY2(m_keys->ok(), m_keys->error().c_str());
    }
    void init()
    {
        // The folder has to exist first: m_list and the keyring folder below are both paths inside
        // it. As the folder is new for each test, a key imported by one test is not found by the
        // next.
        startTestInFolder();
        m_list = path("SHA256SUMS");
        // The program's keyring folder is the test's own.
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
    }
    void cleanup()
    {
        // The windows go first, while what startTestInFolder() set up for them is still there.
        CloseListWindows();
        endTest();
    }

    // Each row pairs a signer and a way of signing with the three places that must agree: the
    // label, the rows' results and the end of the summary. The results all begin with "OK" because
    // the files match their digests in each case; what follows is the signature's share.
    void verdictsInBothLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("signer");
        QTest::addColumn<QString>("signedAt");
        QTest::addColumn<bool>("sha1");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("verdict"); // the label's text, %1 the signer's fingerprint
        QTest::addColumn<QString>("result");  // every row's result
        QTest::addColumn<QString>("summary"); // the summary's end
        const QString At = QString::fromLatin1(K::kSignedAt);
        QTest::newRow("good") << u"/ENGLISH"_qs << int(K::Alice) << At << false << false
                              << u"Good signature by Alice Good <alice@example.org>, fingerprint "
                                 "%1, made 2024-05-01 12:00 UTC."_qs
                              << u"OK"_qs << u"The signature is good."_qs;
        QTest::newRow("good, Swedish")
            << u"/SWEDISH"_qs << int(K::Alice) << At << false << false
            << u"Giltig signatur av Alice Good <alice@example.org>, fingeravtryck %1, gjord "
               "2024-05-01 12:00 UTC."_qs
            << u"OK"_qs << u"Signaturen är giltig."_qs;
        QTest::newRow("bad") << u"/ENGLISH"_qs << int(K::Alice) << At << false << true
                             << u"BAD SIGNATURE: the list was changed after it was signed, or "
                                "the signature belongs to another file. No row of it can be "
                                "trusted."_qs
                             << u"OK - NOT TRUSTWORTHY: bad signature"_qs
                             << u"The signature is BAD: do not trust the list."_qs;
        QTest::newRow("bad, Swedish")
            << u"/SWEDISH"_qs << int(K::Alice) << At << false << true
            << u"FELAKTIG SIGNATUR: listan ändrades efter att den signerades, eller signaturen "
               "hör till en annan fil. Ingen rad i den går att lita på."_qs
            << u"OK - INTE PÅLITLIG: felaktig signatur"_qs
            << u"Signaturen är FELAKTIG: lita inte på listan."_qs;
        // Mallory signs properly, but the keyring that the test writes holds the keys of Alice,
        // Bob and Carol alone. The outcome is thus "not verified" and not "bad": nothing speaks
        // against the list, but nobody known vouches for it.
        QTest::newRow("unknown key")
            << u"/ENGLISH"_qs << int(K::Mallory) << At << false << false
            << u"The list is signed by a key you have not chosen: fingerprint %1. Get the "
               "publisher's key where the publisher shows it, compare the fingerprint, and "
               "import it with \"Import key...\"."_qs
            << u"OK - signature not verified"_qs << u"The signature could not be confirmed."_qs;
        QTest::newRow("unknown key, Swedish")
            << u"/SWEDISH"_qs << int(K::Mallory) << At << false << false
            << u"Listan är signerad med en nyckel som du inte har valt: fingeravtryck %1. Hämta "
               "utgivarens nyckel där utgivaren visar den, jämför fingeravtrycket och importera "
               "den med \"Importera nyckel...\"."_qs
            << u"OK - signaturen inte bekräftad"_qs << u"Signaturen kunde inte bekräftas."_qs;
        // Bob's key is in the keyring and the list is unchanged, yet the rows are marked as for a
        // bad signature: a revoked key counts against the list, where an unknown or an expired one
        // leaves it unconfirmed.
        QTest::newRow("revoked") << u"/ENGLISH"_qs << int(K::Bob) << At << false << false
                                 << u"The signature was made by a REVOKED key: Bob Revoked "
                                    "<bob@example.org>, fingerprint %1. Its owner withdrew it, so "
                                    "the list cannot be trusted."_qs
                                 << u"OK - NOT TRUSTWORTHY: bad signature"_qs
                                 << u"The signature is BAD: do not trust the list."_qs;
        // The signing time lies before the key's end: signed on 2020-03-01, expired on 2020-06-01.
        // The signature was therefore made while the key was valid, and the verdict is a warning
        // that names both dates.
        QTest::newRow("expired key, Swedish")
            << u"/SWEDISH"_qs << int(K::Carol) << u"20200301T000000"_qs << false << false
            << u"Varning: signaturen av Carol Expired <carol@example.org>, fingeravtryck %1 "
               "gjordes 2020-03-01 00:00 UTC med en nyckel som gick ut 2020-06-01 12:00 UTC."_qs
            << u"OK - signaturen inte bekräftad"_qs << u"Signaturen kunde inte bekräftas."_qs;
        // Key and list are those of the good case; the digest algorithm handed to gpg is the one
        // difference, so the refusal can come from nothing else.
        QTest::newRow("sha1") << u"/ENGLISH"_qs << int(K::Alice) << At << true << false
                              << u"The signature is made over SHA-1, which can be forged, and is "
                                 "refused as weak (key fingerprint %1)."_qs
                              << u"OK - signature not verified"_qs
                              << u"The signature could not be confirmed."_qs;
    }
    void verdictsInBothLanguages()
    {
        QFETCH(QString, language);
        QFETCH(int, signer);
        QFETCH(QString, signedAt);
        QFETCH(bool, sha1);
        QFETCH(bool, changed);
        QFETCH(QString, verdict);
        QFETCH(QString, result);
        QFETCH(QString, summary);
        startTest(QStringList{language});
        const K::Who Who = K::Who(signer);
        // Extra carries further options for gpg; it stays empty except in the SHA-1 case.
        writeList(Who, K::Detached,
                  sha1 ? std::vector<std::string>{"--digest-algo", "SHA1"}
                       : std::vector<std::string>{},
                  signedAt.toLatin1().constData());
        // The added line is a comment, so the list still has the same two rows with the same
        // digests, but its bytes are no longer those that were signed. This gives rows that match
        // under a signature that is bad.
        if (changed)
            QVERIFY(WriteFile(m_list, ReadFile(m_list) + "# changed after signing\n"));
        // This call serves to get the encoded name of keys.gpg; the file's content is replaced at
        // once by the three keys joined together. Mallory's key is left out, which the unknown key
        // cases need.
        QByteArray Keyring = writeKey(K::Alice, "keys.gpg", false);
        QVERIFY(
            WriteFile(path("keys.gpg"), QByteArray::fromStdString(m_keys->publicKey(K::Alice) +
                                                                  m_keys->publicKey(K::Bob) +
                                                                  m_keys->publicKey(K::Carol))));
        TfrmList *Window = OpenCheckWindow(nullptr, QFile::encodeName(m_list), {Keyring});
        QVERIFY(WaitFinished(Window));
        QVERIFY(Window->pnlSignature);
        // The verdicts on a changed list name no fingerprint. QString::arg() warns when the text
        // has no place for its argument, so it is called just for those that have %1.
        const QString Expected =
            verdict.contains(u"%1"_qs) ? verdict.arg(Grouped(m_keys->fingerprint(Who))) : verdict;
        QCOMPARE(Window->pnlSignature->lblSignature->text(), Expected);
        QCOMPARE(Window->pnlSignature->lblSignature->accessibleDescription(), Expected);
        QCOMPARE(Results(*Window), (QStringList{result, result}));
        // The summary's beginning is left open here; the table gives the sentence on the
        // signature, which has to come last. The whole text is printed on a mismatch.
        QVERIFY2(Window->lblSummary->text().endsWith(summary),
                 qPrintable(Window->lblSummary->text()));
    }

    void inlineSignedListMarksLinesOutside()
    {
        // writeList() leaves the plain list in m_list and the inline-signed copy in SIGNED. The
        // list is then overwritten with a line for c.iso followed by that copy, so the first line
        // stands before the signed part and the other two within it.
        writeList(K::Alice, K::Clear);
        QVERIFY(WriteFile(path("c.iso"), "image c"));
        QVERIFY(WriteFile(m_list, Sha256("image c") + "  c.iso\n" + ReadFile(path("SIGNED"))));
        TfrmList *Window =
            OpenCheckWindow(nullptr, QFile::encodeName(m_list), {writeKey(K::Alice, "alice.asc")});
        QVERIFY(WaitFinished(Window));
        QVERIFY(Window->pnlSignature->lblSignature->text().endsWith(
            u"1 line lies outside the signed part and is marked NOT SIGNED."_qs));
        // The good signature covers a.iso and b.iso, which stay plain "OK". The row for c.iso
        // matches its file too, but carries the mark, and the rows keep the order of the lines.
        QCOMPARE(Shown(*Window),
                 (QList{qMakePair(u"c.iso"_qs, u"OK - NOT SIGNED"_qs),
                        qMakePair(u"a.iso"_qs, u"OK"_qs), qMakePair(u"b.iso"_qs, u"OK"_qs)}));
    }

    void importKeyThroughTheDialogAndRemoveIt_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("holds");
        QTest::addColumn<QString>("good");
        QTest::newRow("English") << u"/ENGLISH"_qs << u"holds this key:"_qs << u"Good signature"_qs;
        QTest::newRow("Swedish") << u"/SWEDISH"_qs << u"håller denna nyckel:"_qs
                                 << u"Giltig signatur"_qs;
    }
    void importKeyThroughTheDialogAndRemoveIt()
    {
        QFETCH(QString, language);
        QFETCH(QString, holds);
        QFETCH(QString, good);
        startTest(QStringList{language});
        writeList(K::Alice);
        const QByteArray Key = writeKey(K::Alice, "alice.asc");
        // No keyring is passed and the test's keyring folder is still empty, so the window has no
        // key to verify Alice's signature with. The state checked below is the starting point that
        // the import must change.
        TfrmList *Window = OpenCheckWindow(nullptr, QFile::encodeName(m_list));
        QVERIFY(WaitFinished(Window));
        SignaturePanel &Panel = *Window->pnlSignature;
        QCOMPARE(Panel.job().Result.Verdict.State, SignatureState::UnknownKey);
        {
            // Two modal windows follow one click: the file dialog, which the handler answers, and
            // the confirmation box, answered with Yes. The box is thus number 1 in the answerer's
            // count from 0. Each answerer lives in a block of its own, so it is gone before the
            // next one is made.
            ModalAnswerer Answers({kDialog, QMessageBox::Yes}, FileChooser(QFile::decodeName(Key)));
            Panel.btnImportKey->click();
            QCOMPARE(Answers.count(), 2);
            const QString Text = Answers.box(1).text;
            QVERIFY2(Text.contains(holds), qPrintable(Text));
            QVERIFY(Text.contains(u"Alice Good <alice@example.org>\n"_qs +
                                  Grouped(m_keys->fingerprint(K::Alice))));
        }
        // The same window is read again, without being reopened: the import itself must verify the
        // list anew and update both the label and the rows.
        QVERIFY2(Panel.lblSignature->text().startsWith(good),
                 qPrintable(Panel.lblSignature->text()));
        QCOMPARE(Results(*Window), (QStringList{u"OK"_qs, u"OK"_qs}));
        const std::string Folder = KeyFolder();
        QCOMPARE(StoredKeys(Folder).size(), std::size_t(1));

        // Declined, a key file that is no key, and removal through the list of keys.
        {
            // The count of 2 shows that the confirmation did appear and was declined. The key from
            // the first import stays, as the list of keys below still counts one.
            ModalAnswerer Answers({kDialog, QMessageBox::No}, FileChooser(QFile::decodeName(Key)));
            Panel.btnImportKey->click();
            QCOMPARE(Answers.count(), 2);
        }
        // With a file that holds no key, the second modal window is a message with an Ok button in
        // place of the confirmation, and its text must name OpenPGP.
        QVERIFY(WriteFile(path("junk.asc"), "not a key"));
        {
            ModalAnswerer Answers({kDialog, QMessageBox::Ok}, FileChooser(path("junk.asc")));
            Panel.btnImportKey->click();
            QCOMPARE(Answers.count(), 2);
            QVERIFY(Answers.box(1).text.contains(u"OpenPGP"_qs));
        }
        {
            // Here the first modal window is the list of keys and the second the question whether
            // to remove the key, answered with Yes.
            ModalAnswerer Answers({kDialog, QMessageBox::Yes}, [](QWidget *Modal) {
                auto *Keys = Modal->findChild<QListWidget *>("lstKeys");
                QVERIFY(Keys);
                QCOMPARE(Keys->count(), 1);
                Keys->setCurrentRow(0);
                // The box that Remove asks for comes from a timer of its own: the answerer's
                // timer does not fire again while this handler runs.
                QTimer::singleShot(0, Modal, [Modal, Keys] {
                    // The click returns after the question has been answered, so the count on the
                    // next line already shows the list without the key. Closing the dialog then
                    // lets the click on btnKeys, which opened it, return as well.
                    Modal->findChild<QPushButton *>("btnRemoveKey")->click();
                    QCOMPARE(Keys->count(), 0);
                    Modal->findChild<QPushButton *>("btnCloseKeys")->click();
                });
            });
            Panel.btnKeys->click();
        }
        // Removal must reach three places: the stored keys, the panel's verdict, which falls back
        // to the unknown key of the start, and the rows' results.
        QVERIFY(StoredKeys(Folder).empty());
        QCOMPARE(Panel.job().Result.Verdict.State, SignatureState::UnknownKey);
        QCOMPARE(Results(*Window).front(), IIf(IsSwedish(), u"OK - signaturen inte bekräftad"_qs,
                                               u"OK - signature not verified"_qs));
    }

    void debianKeysOfferedAndGpgvMissingNamed()
    {
        writeList(K::Alice);
        // Debian's role keys stand in as a keyring that holds Alice's key.
        const QByteArray Debian = writeKey(K::Alice, "debian-role-keys.gpg", false);
        // PrepareListSignature reports a refusal through this flag, apart from the job it returns,
        // so both are checked before the job is used.
        bool Refused = false;
        ListJob Job;
        Job.ListName = QFile::encodeName(m_list);
        QVERIFY(ParseChecksumList(ReadFile(m_list).toStdString(), Job.List) == ListProblem::None);
        Job.Signature = PrepareListSignature(nullptr, Job.ListName, ReadFile(m_list).toStdString(),
                                             Job.List, {}, Refused);
        QVERIFY(Job.Signature && !Refused);
        // The job is built by hand so that its Debian keyring can be replaced. The order matters:
        // the path is set before verify(), which looks for the signer's key there, and both come
        // before the job is moved into the window.
        Job.Signature->DebianKeys = Debian.toStdString();
        Job.Signature->verify();
        auto *Window = new TfrmList(std::move(Job));
        Window->show();
        QVERIFY(WaitFinished(Window));
        SignaturePanel &Panel = *Window->pnlSignature;
        QVERIFY(Panel.lblSignature->text().endsWith(
            u"The key is among Debian's role keys (the package debian-keyring)."_qs));
        QVERIFY(Panel.btnDebianKey->isVisible());
        {
            // Accepting Debian's key asks once, in a box that shows the fingerprint. After Yes the
            // signature is good and the button has nothing left to offer, so it goes.
            BoxRecorder Boxes({QMessageBox::Yes});
            Panel.btnDebianKey->click();
            QCOMPARE(Boxes.count(), 1);
            QVERIFY(Boxes.box().text.contains(Grouped(m_keys->fingerprint(K::Alice))));
        }
        QCOMPARE(Panel.job().Result.Verdict.State, SignatureState::Good);
        QVERIFY(!Panel.btnDebianKey->isVisible());

        // The changes are made to a copy, so the job in the panel keeps its gpgv and its good
        // verdict. The text is taken straight from SignatureVerdictText, with no second window.
        ListSignatureJob Missing = Panel.job();
        Missing.Gpgv = "/nonexistent/gpgv";
        Missing.verify();
        QCOMPARE(SignatureVerdictText(Missing),
                 u"The signature cannot be verified: the program gpgv is missing. Install the "
                 "package gpgv (sudo apt install gpgv)."_qs);
    }

    void commandLineKeyring()
    {
        writeList(K::Alice);
        const QByteArray Key = writeKey(K::Alice, "alice.asc");
        QVERIFY(WriteFile(path("junk.gpg"), "junk"));
        // The option stands before --check here and after the list's name in the second run, so
        // both orders are covered. RunListCommandLine() takes no arguments: the ones given to
        // startTest() are those it reads.
        startTest(QStringList{u"/ENGLISH"_qs, u"--keyring"_qs, QFile::decodeName(Key),
                              u"--check"_qs, m_list});
        ListCommandLine Run = RunListCommandLine();
        QVERIFY(Run.Opened);
        QVERIFY(WaitFinished(Run.Window));
        QCOMPARE(Run.Window->pnlSignature->job().Result.Verdict.State, SignatureState::Good);
        // The first run's window is closed here, so that the check for no windows at the end
        // speaks of the second run alone.
        CloseListWindows();

        // The recorder has to be in place before the run, as the box comes up inside
        // RunListCommandLine(). A keyring that is no key ends the run with exit code 1 and one
        // message, before a window is opened, although the list itself is in order.
        BoxRecorder Boxes;
        startTest(
            QStringList{u"/ENGLISH"_qs, u"--check"_qs, m_list, u"--keyring"_qs, path("junk.gpg")});
        Run = RunListCommandLine();
        QVERIFY(!Run.Opened);
        QCOMPARE(Run.ExitCode, 1);
        QCOMPARE(Boxes.count(), 1);
        QCOMPARE(Boxes.box().text, u"\""_qs + path("junk.gpg") +
                                       u"\" is no OpenPGP key (neither binary nor armoured)."_qs);
        QVERIFY(ListWindows().isEmpty());
    }
};

KVSHA1_WINDOW_TEST_MAIN(SignaturePanelTest)
#include "SignaturePanelTest.moc"
