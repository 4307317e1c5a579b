// ShownBox is what a test learns of one box that the code under test showed: ModalAnswerer fills
// it from the real box, BoxRecorder from what was asked for. ShownBoxes is the log that both keep.

#pragma once

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QWidget>
#include <functional>

struct ShownBox {
    QPointer<QWidget> owner; // the box's parent widget
    QString className;       // "QMessageBox", "QFileDialog", ...
    QString caption;         // window title
    Qt::WindowModality modality = Qt::NonModal;
    QString text; // QMessageBox only, as for the rest of the fields
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton focusedButton = QMessageBox::NoButton; // when the box opened
    Qt::TextFormat textFormat = Qt::AutoText;
};

// ShownBoxes keeps the boxes in the order they were shown, and runs the test's look at each.
class ShownBoxes {
public:
    // whileShown runs once for every box, while it is shown and before it is answered: the place
    // to look at what the window shows behind a box.
    void whileShown(std::function<void()> Look) { m_whileShown = std::move(Look); }

    int count() const { return m_boxes.size(); }
    const QList<ShownBox> &boxes() const { return m_boxes; }
    // box returns the Index-th box shown (the first by default); a test that asks for a box that
    // did not appear fails there instead of reading garbage.
    const ShownBox &box(int Index = 0) const
    {
        static const ShownBox None;
        if (Index < 0 || Index >= m_boxes.size()) {
            QTest::qFail("no such box was shown", __FILE__, __LINE__);
            return None;
        }
        return m_boxes[Index];
    }

protected:
    // note logs Shown, then lets the test look.
    void note(const ShownBox &Shown)
    {
        m_boxes << Shown;
        if (m_whileShown)
            m_whileShown();
    }

    std::function<void()> m_whileShown;
    QList<ShownBox> m_boxes;
};
