// TMemo, the text panel's memo: a QPlainTextEdit that tells whether the edit under way brings a
// line or paragraph separator (U+2028, U+2029) from outside.
//
// The memo digests Enter's paragraph break and Shift+Enter's line break as CR LF, and the document
// holds them as exactly those two characters. A separator that arrives as a character, pasted,
// dropped, committed by an input method or sent as a key's text, lands in the document in the same
// form, and afterwards nothing tells it from a key's line break. It is a character beyond one byte
// like any other, so it must be refused like them, and only the edit that brings it can tell.

#pragma once

#include <QPlainTextEdit>

class TMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    // insertingSeparator tells whether the change being made now inserts text from outside that
    // holds U+2028 or U+2029. It holds while the memo's handlers of that change run, and only then.
    bool insertingSeparator() const { return m_insertingSeparator; }

protected:
    void insertFromMimeData(const QMimeData *Source) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void inputMethodEvent(QInputMethodEvent *Event) override;

private:
    bool m_insertingSeparator = false;
};
