// ModalAnswerer answers the modal boxes that the code under test opens, the way a user would, and
// records what each one showed. Modal boxes block inside their own event loop, so the answerer
// watches from a timer that keeps running in that loop.
//
//     ModalAnswerer Answerer({QMessageBox::Yes});   // the next box gets a click on Yes
//     frm.btnCalculate->click();
//     QCOMPARE(Answerer.count(), 1);
//     QCOMPARE(Answerer.box().caption, "Bekräfta");
//
// ModalAnswerer::Enter presses Enter instead of clicking, so the default button answers. A box
// beyond the planned answers is closed with Escape (a Yes/No box then answers No) and recorded,
// so a test sees it in count() instead of hanging. A modal widget that is not a QMessageBox (a
// file dialog, say) goes to the WidgetHandler when one is given, and is rejected otherwise.
// "No box was shown" is QCOMPARE(Answerer.count(), 0) after the action. Of several answerers
// alive at once, only the newest answers.

#pragma once

#include "testsupport/ShownBox.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

class ModalAnswerer : public QObject, public ShownBoxes {
public:
    static constexpr QMessageBox::StandardButton Enter = QMessageBox::NoButton;
    using WidgetHandler = std::function<void(QWidget *)>;

    explicit ModalAnswerer(QList<QMessageBox::StandardButton> Answers = {},
                           WidgetHandler Handler = {})
        : m_answers(std::move(Answers)), m_handler(std::move(Handler)), m_previous(current())
    {
        current() = this;
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    ~ModalAnswerer() override
    {
        m_timer.stop();
        if (current() == this)
            current() = m_previous;
    }
    ModalAnswerer(const ModalAnswerer &) = delete;
    ModalAnswerer &operator=(const ModalAnswerer &) = delete;

private:
    static ModalAnswerer *&current()
    {
        static ModalAnswerer *Current = nullptr;
        return Current;
    }

    void poll()
    {
        if (current() != this)
            return;
        QWidget *Modal = QApplication::activeModalWidget();
        if (!Modal || !Modal->isVisible())
            return;
        for (const QPointer<QWidget> &Done : m_handled)
            if (Done == Modal) {
                // An answer that did not close the box would leave the test waiting in it until
                // the test runner's own limit, long after anyone can tell why.
                if (++m_unanswered == 500) {
                    QTest::qFail("ModalAnswerer: the box stayed open after its answer", __FILE__,
                                 __LINE__);
                    if (auto *Dialog = qobject_cast<QDialog *>(Modal))
                        Dialog->reject();
                    else
                        Modal->close();
                }
                return;
            }
        m_unanswered = 0;
        // Focus, and so the focused button, settles once the box's window is active. A platform
        // that never activates it gets the box after half a second anyway.
        if (!Modal->isActiveWindow() && ++m_waited < 50)
            return;
        m_waited = 0;
        m_handled << QPointer<QWidget>(Modal);
        const int Index = m_boxes.size();
        ShownBox Shown;
        Shown.owner = Modal->parentWidget();
        Shown.className = QString::fromLatin1(Modal->metaObject()->className());
        Shown.caption = Modal->windowTitle();
        Shown.modality = Modal->windowModality();
        auto *Box = qobject_cast<QMessageBox *>(Modal);
        if (!Box) {
            m_boxes << Shown;
            if (m_handler)
                m_handler(Modal);
            else if (auto *Dialog = qobject_cast<QDialog *>(Modal))
                Dialog->reject();
            else
                Modal->close();
            return;
        }
        Shown.text = Box->text();
        Shown.icon = Box->icon();
        Shown.buttons = Box->standardButtons();
        Shown.defaultButton = Box->defaultButton() ? Box->standardButton(Box->defaultButton())
                                                   : QMessageBox::NoButton;
        if (auto *Focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget()))
            Shown.focusedButton = Box->standardButton(Focused);
        Shown.textFormat = Box->textFormat();
        note(Shown);

        if (Index >= m_answers.size()) {
            QTest::keyClick(Box, Qt::Key_Escape);
        } else if (m_answers[Index] == Enter) {
            // A box whose window was never activated leaves the application's focus in the window
            // below it, where Return is blocked by the box: press it where the box's own focus is.
            QWidget *Target = Box->focusWidget();
            if (!Target || !Box->isAncestorOf(Target))
                Target = Box;
            QTest::keyClick(Target, Qt::Key_Return);
        } else if (QAbstractButton *Button = Box->button(m_answers[Index])) {
            QTest::mouseClick(Button, Qt::LeftButton);
        } else {
            QTest::qFail("ModalAnswerer: the box has no such button", __FILE__, __LINE__);
            QTest::keyClick(Box, Qt::Key_Escape);
        }
    }

    QList<QMessageBox::StandardButton> m_answers;
    WidgetHandler m_handler;
    QList<QPointer<QWidget>> m_handled;
    ModalAnswerer *m_previous;
    QTimer m_timer;
    int m_waited = 0;
    int m_unanswered = 0;
};
