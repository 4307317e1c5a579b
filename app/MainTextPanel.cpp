// The text panel: the digest of the memo's text, recomputed on every change. The text is digested
// one byte per character, so only text whose every character fits in a byte is accepted.

#include "Main.h"

#include "Kitbox.h"
#include "MessageBoxes.h"

namespace {
// MemoText is the memo's whole text with CR LF between lines, the way the text is digested. The
// document keeps a paragraph break as U+2029 and a line break (Shift+Enter) as U+2028, both line
// breaks to the user. The raw text is read because the plain-text form turns a no-break space,
// a character like any other here, into a blank.
QString MemoText(const QPlainTextEdit *Memo)
{
    const QString Raw = Memo->document()->toRawText();
    QString Text;
    Text.reserve(Raw.size());
    for (const QChar Unit : Raw) {
        if (Unit == QChar::ParagraphSeparator || Unit == QChar::LineSeparator)
            Text += QStringLiteral("\r\n");
        else
            Text += Unit;
    }
    return Text;
}

QString TextDigest(const AnsiString &Bytes)
{
    TSHA1Digest Digest;
    SHA1String(Bytes, Digest);
    return AnsiToWide(SHA1DigestToText(Digest));
}
} // namespace

void TfrmMain::txtTextChange()
{
    // Emptied first, so that while the error box below is open the panel shows no digest of a
    // text it refuses.
    txtTextSHA1Value->setText(QString());
    txtTextSHA1ValueCompare->setText(QString());
    const QString Text = MemoText(txtText);
    if (Text.isEmpty())
        return;
    const AnsiString Bytes = WideToAnsi(Text);
    if (AnsiToWide(Bytes) != Text) {
        ShowError(this,
                  IIf(IsSwedish(),
                      QStringLiteral("Programmet är endast kompatibelt med ANSI-tecken."),
                      QStringLiteral("This program is only compatible with ANSI chars.")),
                  QString());
        // This change comes back here with an empty memo, which shows nothing.
        txtText->setPlainText(QString());
        return;
    }
    txtTextSHA1Value->setText(TextDigest(Bytes));
}

void TfrmMain::txtTextKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    if (Shift == Qt::ControlModifier && Key == Qt::Key_A)
        txtText->selectAll();
    // Every change shows the digest of the text, but an empty memo shows none until asked.
    if (Shift == Qt::NoModifier && Key == Qt::Key_F5) {
        const QString Text = MemoText(txtText);
        if (Text.isEmpty())
            txtTextSHA1Value->setText(TextDigest(WideToAnsi(Text)));
    }
}
