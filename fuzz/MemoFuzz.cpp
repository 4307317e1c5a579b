// Random edit sequences in the real window's memo, by keys, pastes, the input method, undo and
// redo, selections and the program's own changes, some of them long enough to cross the memo's
// saved digest states. After every step:
//
// - the result box shows the digest of the whole text as it stands, worked out afresh by Qt's
//   SHA-1 (one byte per character, CR LF for each line break), or nothing for an empty text;
// - the memo holds no character beyond a byte but its own two line breaks, and an edit that
//   brings one from outside (a key's text, a paste, an input method) is refused with one box;
// - a step that brought a refusal box left the text exactly as it was before the step.

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The characters that edits bring: plain and Latin-1 ones, the line break characters as text,
// and a few that the memo must refuse.
const char16_t kAlphabet[] = {u'a',      u'b',      u'Z',      u'0',      u' ',    u'\u00e5',
                              u'\u00ff', u'\u00a0', u'\t',     u'\r',     u'\n',   u'\u2028',
                              u'\u2029', u'\u20ac', u'\u0100', u'\ufffd', u'\x01', u'\\'};

QString Text(FuzzInput &Input, int Length)
{
    QString Result;
    for (int I = 0; I < Length; ++I)
        Result += QChar(kAlphabet[Input.byte() % std::size(kAlphabet)]);
    return Result;
}

QString Expected(QTextDocument &Document)
{
    QString Text = Document.toRawText();
    if (Text.isEmpty())
        return QString();
    Text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"))
        .replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return QString::fromLatin1(
        QCryptographicHash::hash(Text.toLatin1(), QCryptographicHash::Sha1).toHex().toUpper());
}

void Key(QWidget *Memo, Qt::Key Pressed, Qt::KeyboardModifiers Held = Qt::NoModifier)
{
    QTest::keyClick(Memo, Pressed, Held);
}

bool BeyondByte(const QString &Text)
{
    for (const QChar C : Text)
        if (C.unicode() > 0xff)
            return true;
    return false;
}

// Step makes one edit. True when it brought text from outside with a character beyond a byte (the
// separators U+2028 and U+2029 among them), which the memo must refuse.
bool Step(FuzzInput &Input, QPlainTextEdit *Memo)
{
    QTextDocument &Document = *Memo->document();
    const int Length = Document.characterCount() - 1;
    switch (Input.byte() % 12) {
    case 0: { // a key with its character, Enter and Shift+Enter among them
        const QChar C = Text(Input, 1)[0];
        if (C == u'\n' || C == u'\r') {
            Key(Memo, Qt::Key_Return, C == u'\r' ? Qt::ShiftModifier : Qt::NoModifier);
            return false;
        }
        QTest::sendKeyEvent(QTest::Click, Memo, Qt::Key_unknown, QString(C), Qt::NoModifier);
        return BeyondByte(C);
    }
    case 1: { // a paste
        const QString Pasted = Text(Input, int(Input.number(40)));
        QApplication::clipboard()->setText(Pasted);
        Key(Memo, Qt::Key_V, Qt::ControlModifier);
        return BeyondByte(Pasted);
    }
    case 2: { // a long paste, across saved states; bounded so that a run stays quick
        if (Length > 150000)
            break;
        const QString Unit = Text(Input, 1 + Input.number(3));
        QApplication::clipboard()->setText(Unit.repeated(1 + Input.number(17000)));
        Key(Memo, Qt::Key_V, Qt::ControlModifier);
        break;
    }
    case 3: { // the cursor, with a selection now and then
        QTextCursor Cursor = Memo->textCursor();
        Cursor.setPosition(int(Input.number(std::uint32_t(Length))));
        if (Input.byte() & 1)
            Cursor.setPosition(int(Input.number(std::uint32_t(Length))), QTextCursor::KeepAnchor);
        Memo->setTextCursor(Cursor);
        break;
    }
    case 4:
        Key(Memo, Qt::Key_Backspace);
        break;
    case 5:
        Key(Memo, Qt::Key_Delete);
        break;
    case 6:
        Key(Memo, Qt::Key_Z, Qt::ControlModifier);
        break;
    case 7:
        Key(Memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case 8:
        Key(Memo, Qt::Key_A, Qt::ControlModifier);
        break;
    case 9: // the program sets the text
        Memo->setPlainText(Text(Input, int(Input.number(40))));
        break;
    case 10: { // an input method commits a text
        QInputMethodEvent Commit;
        const QString Committed = Text(Input, 1 + Input.number(5));
        Commit.setCommitString(Committed);
        QCoreApplication::sendEvent(Memo, &Commit);
        return BeyondByte(Committed);
    }
    default: // the program inserts at the cursor
        Memo->textCursor().insertText(Text(Input, 1 + Input.number(5)));
        break;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    OpenFuzzWindow();
    TheFuzzWindow().form->txtText->setFocus();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    FuzzInput Input(Data, Size);
    TfrmMain &Form = *TheFuzzWindow().form;
    QPlainTextEdit *Memo = Form.txtText;
    Memo->clear();
    for (int Steps = 0; !Input.empty() && Steps < 48; ++Steps) {
        const QString Before = Memo->document()->toRawText();
        const int Boxes = TheFuzzWindow().boxes;
        const bool MustRefuse = Step(Input, Memo);
        const QString After = Memo->document()->toRawText();
        const std::string Context =
            "step " + std::to_string(Steps) + ", " + std::to_string(After.size()) + " characters";
        for (const QChar C : After)
            FUZZ_CHECK(C.unicode() <= 0xff || C == QChar::ParagraphSeparator ||
                           C == QChar::LineSeparator,
                       Context + ": a character beyond a byte was kept");
        if (MustRefuse)
            FUZZ_CHECK(TheFuzzWindow().boxes == Boxes + 1, Context + ": an edit was not refused");
        if (TheFuzzWindow().boxes != Boxes)
            FUZZ_CHECK(After == Before, Context + ": a refused edit was not taken back");
        FUZZ_CHECK(Form.txtTextSHA1Value->text() == Expected(*Memo->document()), Context);
    }
    return 0;
}
