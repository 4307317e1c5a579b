#include "mainwindow/Memo.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>

namespace {
bool HoldsSeparator(const QString &Text)
{
    return Text.contains(QChar::LineSeparator) || Text.contains(QChar::ParagraphSeparator);
}
} // namespace

void TMemo::insertFromMimeData(const QMimeData *Source)
{
    // A plain-text box takes a source's text and nothing else from it.
    const QScopedValueRollback Flag(m_insertingSeparator,
                                    Source && Source->hasText() && HoldsSeparator(Source->text()));
    QPlainTextEdit::insertFromMimeData(Source);
}

void TMemo::keyPressEvent(QKeyEvent *Event)
{
    // Shift+Enter carries "\r" as its text, so its line break is never taken for one from outside.
    const QScopedValueRollback Flag(m_insertingSeparator, HoldsSeparator(Event->text()));
    QPlainTextEdit::keyPressEvent(Event);
}

void TMemo::inputMethodEvent(QInputMethodEvent *Event)
{
    const QScopedValueRollback Flag(m_insertingSeparator, HoldsSeparator(Event->commitString()));
    QPlainTextEdit::inputMethodEvent(Event);
}
