/*
 * Opens the program's message boxes for real and checks what they show and what they return. A box
 * blocks its caller until it is closed, so each test sets up a ModalAnswerer with the planned
 * answers first, then calls the routine, and afterwards reads the recorded box. The same table of
 * looks is then run with BoxRecorder standing in for the real box, to show that tests built on the
 * recorder see the same thing. The language comes from the command line, or from the locale when
 * no switch is given.
 */
#include "gui/MessageBoxes.h"

#include "platform/Platform.h"
#include "testsupport/BoxRecorder.h"
#include "testsupport/LocaleScope.h"
#include "testsupport/ModalAnswerer.h"

#include <QTest>
#include <QWidget>

namespace {
// Names the routine to call, so that one table can hold rows for all four.
enum class Routine { Information, Error, About, Confirmation };

// Calls the chosen routine with the same arguments. The answer to a confirmation is dropped here;
// confirmationAnswers checks it.
void Show(Routine Which, QWidget *Owner, const QString &Text, const QString &Caption)
{
    switch (Which) {
    case Routine::Information:
        ShowInformation(Owner, Text, Caption);
        break;
    case Routine::Error:
        ShowError(Owner, Text, Caption);
        break;
    case Routine::About:
        ShowAbout(Owner, Text, Caption);
        break;
    case Routine::Confirmation:
        AskConfirmation(Owner, Text, Caption);
        break;
    }
}
} // namespace

// Lets a Routine be stored in a column of test data. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Routine)

class MessageBoxesTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every row. The checks of the owner and of keyboard focus need a window that is
    // active, so the test waits for that and does not start without it.
    void init()
    {
        m_owner = std::make_unique<QWidget>();
        m_owner->show();
        QVERIFY(QTest::qWaitForWindowActive(m_owner.get()));
    }
    // Drops the owner and the command line after every row, so that the next one starts afresh.
    void cleanup()
    {
        m_owner.reset();
        platform::setCommandLineParameters(std::nullopt);
    }

    void looks_data()
    {
        QTest::addColumn<Routine>("routine");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shownText");
        QTest::addColumn<QString>("shownCaption");
        QTest::addColumn<QMessageBox::Icon>("icon");
        using B = QMessageBox;
        const QString Sv = "/SWEDISH", En = "/ENGLISH";
        // The empty caption asks for the routine's own, which is Information in both languages.
        QTest::newRow("information sv") << Routine::Information << Sv << "Klart"
                                        << ""
                                        << "Klart"
                                        << "Information" << B::Information;
        QTest::newRow("information en") << Routine::Information << En << "Done"
                                        << ""
                                        << "Done"
                                        << "Information" << B::Information;
        QTest::newRow("error sv") << Routine::Error << Sv << "Fil saknas"
                                  << ""
                                  << "Fil saknas"
                                  << "Fel" << B::Critical;
        QTest::newRow("error en") << Routine::Error << En << "No file"
                                  << ""
                                  << "No file"
                                  << "Error" << B::Critical;
        QTest::newRow("about sv") << Routine::About << Sv << "Om oss"
                                  << ""
                                  << "Om oss"
                                  << "Om..." << B::Information;
        QTest::newRow("about en") << Routine::About << En << "About us"
                                  << ""
                                  << "About us"
                                  << "About..." << B::Information;
        // A confirmation given no text asks its standard question, and its caption is filled in
        // separately.
        QTest::newRow("confirm sv") << Routine::Confirmation << Sv << ""
                                    << "" << u"Fortsätta?"_qs << u"Bekräfta"_qs << B::Question;
        QTest::newRow("confirm en") << Routine::Confirmation << En << ""
                                    << ""
                                    << "Continue?"
                                    << "Confirm" << B::Question;
        QTest::newRow("confirm, own text") << Routine::Confirmation << En << "Skriva över?"
                                           << ""
                                           << "Skriva över?"
                                           << "Confirm" << B::Question;
        QTest::newRow("own caption wins") << Routine::About << Sv << "x"
                                          << "Om programmet"
                                          << "x"
                                          << "Om programmet" << B::Information;
        // Only an empty caption is replaced; two blanks count as a caption and are kept.
        QTest::newRow("blank caption is a caption") << Routine::Error << En << "x"
                                                    << "  "
                                                    << "x"
                                                    << "  " << B::Critical;
        // Unlike a confirmation, the other routines have no standard text: an empty body stays
        // empty.
        QTest::newRow("empty body") << Routine::Information << Sv << ""
                                    << ""
                                    << ""
                                    << "Information" << B::Information;
        // Text can hold a file name, so tags in it must appear as typed and not turn into bold
        // type.
        QTest::newRow("markup is shown as it is") << Routine::Error << En << "<b>a</b>.txt"
                                                  << ""
                                                  << "<b>a</b>.txt"
                                                  << "Error" << B::Critical;
    }
    void looks()
    {
        QFETCH(Routine, routine);
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(QString, shownText);
        QFETCH(QString, shownCaption);
        QFETCH(QMessageBox::Icon, icon);
        platform::setCommandLineParameters(QStringList{language});
        // This must exist before Show is called, because Show does not return until something has
        // closed the box.
        ModalAnswerer Answerer({ModalAnswerer::Enter});
        Show(routine, m_owner.get(), text, caption);
        QCOMPARE(Answerer.count(), 1);
        const ShownBox &Box = Answerer.box();
        QCOMPARE(Box.text, shownText);
        QCOMPARE(Box.caption, shownCaption);
        QCOMPARE(Box.icon, icon);
        // The box belongs to the window it was given, yet is modal to the whole application.
        QCOMPARE(Box.owner, m_owner.get());
        QCOMPARE(Box.modality, Qt::ApplicationModal);
        QCOMPARE(Box.textFormat, Qt::PlainText);
        const bool Question = routine == Routine::Confirmation;
        const QMessageBox::StandardButton First = Question ? QMessageBox::Yes : QMessageBox::Ok;
        // Yes | No is already a set of buttons while Ok is a single one, so Ok is converted to
        // give both branches one type.
        QCOMPARE(Box.buttons, Question ? QMessageBox::Yes | QMessageBox::No
                                       : QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(Box.defaultButton, First);
        // The default button must also have the focus: Yes for a question, Ok for the rest.
        QCOMPARE(Box.focusedButton, First);
    }

    void languageFollowsTheLocale()
    {
        platform::setCommandLineParameters(QStringList{});
        // The answers are used in the order of the boxes: Ok closes the error, Yes the
        // confirmation.
        ModalAnswerer Answerer({QMessageBox::Ok, QMessageBox::Yes});
        {
            LocaleScope Swedish("sv_SE.UTF-8");
            ShowError(m_owner.get(), "x", "");
        }
        {
            // Swedish as spoken in Finland gives English boxes, since the choice looks for sv_SE.
            LocaleScope Finnish("sv_FI.UTF-8");
            AskConfirmation(m_owner.get(), "", "");
        }
        QCOMPARE(Answerer.count(), 2);
        QCOMPARE(Answerer.box(0).caption, "Fel");
        QCOMPARE(Answerer.box(1).caption, "Confirm");
        QCOMPARE(Answerer.box(1).text, "Continue?");
    }

    void confirmationAnswers_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("result");
        QTest::newRow("Yes") << QMessageBox::Yes << true;
        QTest::newRow("No") << QMessageBox::No << false;
        // Enter presses the default button, which is Yes, so it confirms.
        QTest::newRow("Enter") << ModalAnswerer::Enter << true;
    }
    void confirmationAnswers()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, result);
        ModalAnswerer Answerer({answer});
        QCOMPARE(AskConfirmation(m_owner.get(), "", ""), result);
        QCOMPARE(Answerer.count(), 1);
    }

    void escapeAnswersNo()
    {
        ModalAnswerer Answerer; // no planned answer: the box is closed with Escape
        // Escape must never confirm, although Yes is the default button.
        QCOMPARE(AskConfirmation(m_owner.get(), "", ""), false);
        QCOMPARE(Answerer.count(), 1);
    }

    // Tests that answer through BoxRecorder see what the real box would have shown, and no box
    // opens while it stands in; once it is gone the real box comes back.
    void recorderSeesWhatTheBoxShows_data() { looks_data(); }
    void recorderSeesWhatTheBoxShows()
    {
        QFETCH(Routine, routine);
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        platform::setCommandLineParameters(QStringList{language});
        // Two answers are planned for three calls, because the middle call goes to the recorder
        // and must not use one up.
        ModalAnswerer Answerer({ModalAnswerer::Enter, ModalAnswerer::Enter});
        Show(routine, m_owner.get(), text, caption);
        {
            // The recorder stands in for the box only within this block; the call after the block
            // depends on its being gone.
            BoxRecorder Boxes;
            Show(routine, m_owner.get(), text, caption);
            // The count is still 1, which proves that no real box opened for the second call.
            QCOMPARE(Answerer.count(), 1);
            QCOMPARE(Boxes.count(), 1);
            // Both boxes came from the same arguments, so the fields compared below must agree.
            // Focus, modality and text format are not among them.
            const ShownBox &Real = Answerer.box(), &Recorded = Boxes.box();
            QCOMPARE(Recorded.className, Real.className);
            QCOMPARE(Recorded.caption, Real.caption);
            QCOMPARE(Recorded.text, Real.text);
            QCOMPARE(Recorded.icon, Real.icon);
            QCOMPARE(Recorded.buttons, Real.buttons);
            QCOMPARE(Recorded.defaultButton, Real.defaultButton);
            QCOMPARE(Recorded.owner, Real.owner);
        }
        Show(routine, m_owner.get(), text, caption);
        // The second real box shows that the recorder's end brought the real boxes back.
        QCOMPARE(Answerer.count(), 2);
    }

    // The recorder answers a confirmation as the real box would: as planned, Enter for the
    // default, and No when nothing was planned.
    void recorderAnswers_data() { confirmationAnswers_data(); }
    void recorderAnswers()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, result);
        // One answer is planned but two questions follow, so the second call meets an empty plan
        // and must return false even in the rows where the first returned true.
        BoxRecorder Boxes({answer});
        QCOMPARE(AskConfirmation(m_owner.get(), "", ""), result);
        QCOMPARE(AskConfirmation(m_owner.get(), "", ""), false);
        QCOMPARE(Boxes.count(), 2);
    }

private:
    // The owner of the boxes, made anew by init and freed by cleanup, so no row sees the window of
    // another.
    std::unique_ptr<QWidget> m_owner;
};

// Real boxes need widgets, hence the full GUI application and not the one without windows.
QTEST_MAIN(MessageBoxesTest)
#include "MessageBoxesTest.moc"
