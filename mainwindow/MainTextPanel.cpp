// The text panel: the digest of the memo's text, brought up to date on every change (MemoDigest.h
// for how it keeps up with large texts). The text is digested one byte per character, with CR LF
// for every line break, so only text whose every character fits in a byte is accepted: the line
// breaks of Enter and Shift+Enter are, the separators U+2028 and U+2029 from outside are not.

#include "mainwindow/Main.h"

#include "gui/Kitbox.h"
#include "gui/MessageBoxes.h"

#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>

namespace {
QString TextDigest(const AnsiString &Bytes)
{
    TSHA1Digest Digest;
    SHA1String(Bytes, Digest);
    return AnsiToWide(SHA1DigestToText(Digest));
}
} // namespace

void TfrmMain::txtTextChange()
{
    if (m_takingBackMemoEdit)
        return;
    // Emptied first, so that while the error box below is open the panel shows no digest of a
    // text it refuses.
    txtTextSHA1Value->setText(QString());
    txtTextSHA1ValueCompare->setText(QString());
    // A separator from outside looks in the document like a line break of the keys (Memo.h), so
    // it is refused as it comes in.
    if (txtText->insertingSeparator() || !m_memoDigest.accept(*txtText->document())) {
        {
            // Nothing the memo reports while the box is open is the user's. An input method sends
            // the memo an event as the focus moves to the box and back (under Wayland at every
            // activation), which reports a change even when it changes nothing; taken for an
            // edit, it would open this box again from inside the box, and again, without end.
            // Whatever it did change goes with the refused edit below.
            const QScopedValueRollback Guard(m_takingBackMemoEdit, true);
            ShowError(this,
                      IIf(IsSwedish(),
                          QStringLiteral("Programmet är endast kompatibelt med ANSI-tecken."),
                          QStringLiteral("This program is only compatible with ANSI chars.")),
                      QString());
        }
        // One character too many must not cost the user the page typed before it.
        TakeBackMemoEdit();
    }
    txtTextSHA1Value->setText(m_memoDigest.digestText());
}

// TakeBackMemoEdit returns the memo to the text it had before the edit that was just refused.
// Undo does it when it can, which keeps the undo history and puts the cursor where the edit was.
// But typed characters join the typing before them in one undo step, so undo may go back further;
// what is missing is then put back as an edit of its own. Redo would only bring the refused edit
// again, so it is forgotten.
void TfrmMain::TakeBackMemoEdit()
{
    const QScopedValueRollback Guard(m_takingBackMemoEdit, true);
    QTextDocument *Document = txtText->document();
    if (Document->isUndoAvailable())
        txtText->undo();
    m_memoDigest.restore(txtText);
    Document->clearUndoRedoStacks(QTextDocument::RedoStack);
}

void TfrmMain::txtTextKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    if (Shift == Qt::ControlModifier && Key == Qt::Key_A)
        txtText->selectAll();
    // Every change shows the digest of the text, but an empty memo shows none until asked.
    if (Shift == Qt::NoModifier && Key == Qt::Key_F5) {
        if (txtText->document()->isEmpty())
            txtTextSHA1Value->setText(TextDigest(AnsiString()));
    }
}
