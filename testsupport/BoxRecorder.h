// BoxRecorder stands in for the program's message boxes while it lives: each box that would be
// shown is recorded and answered at once from a list of planned answers, with no box and no event
// loop. It suits the tests that need to know which box came, with what text, and what it answered;
// tests about the box itself (its focus, modality, what the window shows behind it, keys pressed in
// it) use ModalAnswerer and the real box.
//
//     BoxRecorder Boxes({QMessageBox::Yes});   // the next box is answered Yes
//     frm.btnCalculate->click();
//     QCOMPARE(Boxes.count(), 1);
//     QCOMPARE(Boxes.box().caption, "Bekräfta");
//
// BoxRecorder::Enter answers with the box's default button. A box beyond the planned answers is
// answered as Escape would answer it (No on a Yes/No box, OK on an OK box). Only the message
// boxes are caught: a file dialog still needs a ModalAnswerer. The fields that only the real box
// knows (modality, focused button, text format) keep their defaults. Of several recorders alive at
// once, the newest answers.

#pragma once

#include "gui/MessageBoxesTestHook.h"
#include "testsupport/ShownBox.h"

#include <QList>
#include <QTest>
#include <functional>

class BoxRecorder : public ShownBoxes {
public:
    static constexpr QMessageBox::StandardButton Enter = QMessageBox::NoButton;

    explicit BoxRecorder(QList<QMessageBox::StandardButton> Answers = {})
        : m_answers(std::move(Answers)),
          m_previous(SetMessageBoxHandler(
              [this](const MessageBoxRequest &Request) { return answer(Request); }))
    {}
    ~BoxRecorder() { SetMessageBoxHandler(std::move(m_previous)); }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

private:
    QMessageBox::StandardButton answer(const MessageBoxRequest &Request)
    {
        const int Index = m_boxes.size();
        ShownBox Shown;
        Shown.owner = Request.owner;
        Shown.className = QStringLiteral("QMessageBox");
        Shown.caption = Request.caption;
        Shown.text = Request.text;
        Shown.icon = Request.icon;
        Shown.buttons = Request.buttons;
        Shown.defaultButton = Request.defaultButton;
        note(Shown);

        const QMessageBox::StandardButton Escape =
            Request.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        if (Index >= m_answers.size())
            return Escape;
        if (m_answers[Index] == Enter)
            return Request.defaultButton;
        if (!Request.buttons.testFlag(m_answers[Index])) {
            QTest::qFail("BoxRecorder: the box has no such button", __FILE__, __LINE__);
            return Escape;
        }
        return m_answers[Index];
    }

    QList<QMessageBox::StandardButton> m_answers;
    MessageBoxHandler m_previous;
};
