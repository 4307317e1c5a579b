// ShownBox is what a test learns of one box that the code under test showed: ModalAnswerer fills
// it from the real box, BoxRecorder from what was asked for.

#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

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
