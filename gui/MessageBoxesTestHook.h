// For tests only: a stand-in for the message boxes of MessageBoxes.h. While a handler is set,
// every box that would be shown goes to it instead, and its answer is what the box returns, with
// no event loop run in between. Tests whose subject is not the box itself use it to see which box
// came and to answer it at once; the program never sets one, so it always shows the real box.

#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

struct MessageBoxRequest {
    QWidget *owner = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using MessageBoxHandler = std::function<QMessageBox::StandardButton(const MessageBoxRequest &)>;

// SetMessageBoxHandler puts Handler in place (an empty one brings the real boxes back) and returns
// the one it replaces, so that a scope can give it back.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler Handler);
