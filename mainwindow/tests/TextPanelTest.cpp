// The digest comparison of both panels and the text panel, driven through the real widgets.

#include "gui/Application.h"
#include "gui/FontColor.h"
#include "mainwindow/Main.h"
#include "mainwindow/tests/MainWindowFixture.h"

#include "platform/Platform.h"
#include "testsupport/ModalAnswerer.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QTest>
#include <functional>
#include <memory>

namespace {
const QString kAbcDigest = u"A9993E364706816ABA3E25717850C26C9CD0D89D"_qs;
const QString kEmptyDigest = u"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"_qs;

// The digest of Bytes by Qt's own SHA-1, as the panels' results are checked against it.
QString Sha1Of(const QByteArray &Bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha1).toHex())
        .toUpper();
}

struct Verdict {
    QString caption;
    QColor colour; // of the compare box's text and of the status label alike

    bool operator==(const Verdict &) const = default;
};

const Verdict kNone{QString(), clBlack};
const Verdict kMatch{u"OK!"_qs, clGreen};
const Verdict kMismatch{u"N/A"_qs, clMaroon};

// A panel's comparison controls, so that each test runs on both panels alike.
struct Panel {
    QLineEdit *result;
    QLineEdit *compare;
    QLabel *status;

    // The verdict shown, or a caption that says the two colours disagree.
    Verdict verdict() const
    {
        if (FontColor(compare) != FontColor(status))
            return {u"colours differ"_qs, FontColor(compare)};
        return {status->text(), FontColor(status)};
    }
};

Panel FilePanel(TfrmMain &Form)
{
    return {Form.txtSHA1Value, Form.txtSHA1ValueCompare, Form.lblStatus};
}
Panel TextPanel(TfrmMain &Form)
{
    return {Form.txtTextSHA1Value, Form.txtTextSHA1ValueCompare, Form.lblTextStatus};
}

// Type types Text into Control key by key, each key carrying its character as a keyboard would
// send it: "\n" is Enter and "\v" Shift+Enter.
void Type(QWidget *Control, const QString &Text)
{
    for (const QChar C : Text) {
        if (C == u'\n' || C == u'\v')
            QTest::keyClick(Control, Qt::Key_Return,
                            C == u'\v' ? Qt::ShiftModifier : Qt::NoModifier);
        else
            QTest::sendKeyEvent(QTest::Click, Control,
                                C.unicode() < 0x80 ? Qt::Key(C.toUpper().unicode())
                                                   : Qt::Key_unknown,
                                QString(C), Qt::NoModifier);
    }
}

// Pixels in what Control draws that are Colour or next to it; the edges of letters are blended
// with the background.
int PixelsOf(QWidget *Control, const QColor &Colour)
{
    const QImage Image = Control->grab().toImage();
    int Count = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            const QColor Pixel = Image.pixelColor(X, Y);
            Count += qAbs(Pixel.red() - Colour.red()) + qAbs(Pixel.green() - Colour.green()) +
                         qAbs(Pixel.blue() - Colour.blue()) <
                     48;
        }
    return Count;
}

// Found by argument-dependent lookup, so QCOMPARE can print a verdict that differs.
char *toString(const Verdict &Shown)
{
    return QTest::toString(u"\"%1\" in %2"_qs.arg(Shown.caption, Shown.colour.name()));
}
} // namespace

class TextPanelTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init() { startTest(QStringList{u"/ENGLISH"_qs}); }
    void cleanup() { endTest(); }

    // The user types the expected digest one key at a time, corrects it, and clears it; each
    // panel in turn, the other panel's verdict never moving.
    void comparisonFollowsTheCompareBox_data()
    {
        QTest::addColumn<bool>("textPanel");
        QTest::newRow("file panel") << false;
        QTest::newRow("text panel") << true;
    }
    void comparisonFollowsTheCompareBox()
    {
        QFETCH(bool, textPanel);
        TfrmMain &Form = makeForm(false);
        const Panel Tested = textPanel ? TextPanel(Form) : FilePanel(Form);
        const Panel Other = textPanel ? FilePanel(Form) : TextPanel(Form);
        Other.result->setText(kAbcDigest);
        Other.compare->setText(kAbcDigest);
        QCOMPARE(Other.verdict(), kMatch);

        // No result yet: a full value gets no verdict.
        Tested.compare->setFocus();
        QTest::keyClicks(Tested.compare, kAbcDigest);
        QCOMPARE(Tested.verdict(), kNone);
        Tested.compare->clear();

        if (textPanel)
            QTest::keyClicks(Form.txtText, u"abc"_qs);
        else
            Tested.result->setText(kAbcDigest);
        QCOMPARE(Tested.result->text(), kAbcDigest);

        const QString Lower = kAbcDigest.toLower();
        QTest::keyClicks(Tested.compare, Lower.left(39));
        QCOMPARE(Tested.verdict(), kNone);
        QTest::keyClicks(Tested.compare, Lower.right(1));
        QCOMPARE(Tested.verdict(), kMatch);
        QCOMPARE(Tested.compare->text(), Lower); // kept as typed
        QTest::keyClick(Tested.compare, Qt::Key_Backspace);
        QCOMPARE(Tested.verdict(), kNone);
        QTest::keyClicks(Tested.compare, u"E"_qs);
        QCOMPARE(Tested.verdict(), kMismatch);
        QTest::keyClick(Tested.compare, Qt::Key_Backspace);
        QTest::keyClicks(Tested.compare, u"d"_qs);
        QCOMPARE(Tested.verdict(), kMatch);

        // A change of the result box alone leaves the verdict as it was.
        Tested.result->setText(kEmptyDigest);
        QCOMPARE(Tested.verdict(), kMatch);
        Tested.result->setText(kAbcDigest);

        // Select all and delete, as a user clears the box.
        QTest::keyClick(Tested.compare, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Tested.compare, Qt::Key_Delete);
        QVERIFY(Tested.compare->text().isEmpty());
        QCOMPARE(Tested.verdict(), kNone);

        QCOMPARE(Other.verdict(), kMatch);
        QCOMPARE(Other.compare->text(), kAbcDigest);
    }

    // What the program may put into a compare box, and what the verdict on it is.
    void verdictOnAValue_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("compare");
        QTest::addColumn<Verdict>("expected");
        QTest::newRow("equal") << kAbcDigest << kAbcDigest << kMatch;
        QTest::newRow("lower case") << kAbcDigest << kAbcDigest.toLower() << kMatch;
        QTest::newRow("another digest") << kAbcDigest << kEmptyDigest << kMismatch;
        QTest::newRow("not hexadecimal") << kAbcDigest << QString(40, u'x') << kMismatch;
        QTest::newRow("blank at the end") << kAbcDigest << kAbcDigest.left(39) + u' ' << kMismatch;
        QTest::newRow("line end after it") << kAbcDigest << kAbcDigest + u"\r\n"_qs << kNone;
        QTest::newRow("blank before it") << kAbcDigest << u' ' + kAbcDigest << kNone;
        QTest::newRow("short") << kAbcDigest << kAbcDigest.left(39) << kNone;
        QTest::newRow("short result") << kAbcDigest.left(39) << kAbcDigest.left(39) << kNone;
        QTest::newRow("long result") << kAbcDigest + u'0' << kAbcDigest + u'0' << kNone;
        QTest::newRow("no result") << QString() << kAbcDigest << kNone;
    }
    void verdictOnAValue()
    {
        QFETCH(QString, result);
        QFETCH(QString, compare);
        QFETCH(Verdict, expected);
        TfrmMain &Form = makeForm(false);
        for (const Panel &Tested : {FilePanel(Form), TextPanel(Form)}) {
            Tested.result->setText(result);
            Tested.compare->setText(compare);
            QCOMPARE(Tested.verdict(), expected);
            QCOMPARE(Tested.compare->text(), compare);
            // Programmatic clearing as well.
            Tested.compare->clear();
            QCOMPARE(Tested.verdict(), kNone);
        }
    }

    // The colours are what the user sees, not only what the palette holds.
    void verdictColoursAreDrawn()
    {
        TfrmMain &Form = makeForm();
        const Panel Tested = FilePanel(Form);
        Tested.result->setText(kAbcDigest);
        for (const auto &[Compare, Expected, Other] :
             {std::tuple{kAbcDigest, kMatch, kMismatch}, {kEmptyDigest, kMismatch, kMatch}}) {
            Tested.compare->setText(Compare);
            QCOMPARE(Tested.verdict(), Expected);
            for (QWidget *Control :
                 std::initializer_list<QWidget *>{Tested.compare, Tested.status}) {
                QVERIFY2(PixelsOf(Control, Expected.colour) > 5,
                         qPrintable(Control->objectName() + u' ' + Compare));
                QCOMPARE(PixelsOf(Control, Other.colour), 0);
            }
        }
    }

    // What the user types, and the bytes its digest is of: one byte per character, CR LF for
    // every line break.
    void memoDigest_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("abc") << u"abc"_qs << QByteArray("abc");
        QTest::newRow("å ä ö") << u"åäö"_qs << QByteArray("\xE5\xE4\xF6");
        QTest::newRow("ÿ and a no-break space") << u"ÿ\u00A0"_qs << QByteArray("\xFF\xA0");
        QTest::newRow("lone line break") << u"\n"_qs << QByteArray("\r\n");
        QTest::newRow("two lines") << u"abc\ndef"_qs << QByteArray("abc\r\ndef");
        QTest::newRow("Shift+Enter") << u"a\vb"_qs << QByteArray("a\r\nb");
        QTest::newRow("blank line at the end") << u"x\n\n"_qs << QByteArray("x\r\n\r\n");
    }
    void memoDigest()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, bytes);
        TfrmMain &Form = makeForm(false);
        Type(Form.txtText, typed);
        QCOMPARE(Form.txtTextSHA1Value->text(), Sha1Of(bytes));
    }

    void memoDigestKeyByKey()
    {
        TfrmMain &Form = makeForm(false);
        QTest::keyClicks(Form.txtText, u"ab"_qs);
        QCOMPARE(Form.txtTextSHA1Value->text(), Sha1Of("ab"));
        QTest::keyClicks(Form.txtText, u"c"_qs);
        QCOMPARE(Form.txtTextSHA1Value->text(), kAbcDigest);

        // Emptied key by key: the result goes with the text.
        for (int I = 0; I < 3; ++I)
            QTest::keyClick(Form.txtText, Qt::Key_Backspace);
        QVERIFY(Form.txtText->toPlainText().isEmpty());
        QVERIFY(Form.txtTextSHA1Value->text().isEmpty());

        // F5 alone, in an empty memo only, shows the empty text's digest.
        for (const Qt::KeyboardModifiers Held :
             {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
            QTest::keyClick(Form.txtText, Qt::Key_F5, Held);
            QVERIFY(Form.txtTextSHA1Value->text().isEmpty());
        }
        QTest::keyClick(Form.txtText, Qt::Key_F5);
        QCOMPARE(Form.txtTextSHA1Value->text(), kEmptyDigest);
        QVERIFY(Form.txtText->toPlainText().isEmpty());

        QTest::keyClicks(Form.txtText, u"abc"_qs);
        Form.txtTextSHA1Value->setText(u"untouched"_qs);
        QTest::keyClick(Form.txtText, Qt::Key_F5);
        QCOMPARE(Form.txtTextSHA1Value->text(), u"untouched"_qs);
    }

    // A verdict is of the text it was given for: one more character makes it void.
    void memoChangeEmptiesTheCompareBox()
    {
        TfrmMain &Form = makeForm(false);
        QTest::keyClicks(Form.txtText, u"abc"_qs);
        QTest::keyClicks(Form.txtTextSHA1ValueCompare, kAbcDigest);
        QCOMPARE(TextPanel(Form).verdict(), kMatch);
        QTest::keyClicks(Form.txtText, u"d"_qs);
        QVERIFY(Form.txtTextSHA1ValueCompare->text().isEmpty());
        QCOMPARE(TextPanel(Form).verdict(), kNone);
        QCOMPARE(Form.txtTextSHA1Value->text(), Sha1Of("abcd"));
    }

    // A character beyond one byte is refused with the box, once, and the edit that brought it is
    // taken back: the memo keeps the text it had, with its digest, and the cursor where the edit
    // was. While the box is open the panel shows no digest and no expected value. The undo
    // history stays, and redo does not bring the refused edit again.
    void textBeyondOneByteIsRefused_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("pasted"); // the edit, and the text before it too when it is long
        const QString English = u"This program is only compatible with ANSI chars."_qs;
        const QString Swedish = u"Programmet är endast kompatibelt med ANSI-tecken."_qs;
        QString Page;
        for (int Line = 1; Line <= 40; ++Line)
            Page += u"Line %1: the quick brown fox, åäö.\n"_qs.arg(Line);
        // Typed after typing, the refused character joins one undo step with the text before it.
        QTest::newRow("typed at the end")
            << u"/ENGLISH"_qs << u"Error"_qs << English << u"abc"_qs << 3 << u"\u20AC"_qs << false;
        QTest::newRow("typed, Swedish")
            << u"/SWEDISH"_qs << u"Fel"_qs << Swedish << u"abc"_qs << 3 << u"\u20AC"_qs << false;
        QTest::newRow("pasted into the middle of a page")
            << u"/ENGLISH"_qs << u"Error"_qs << English << Page << int(Page.size() / 2)
            << u"d\u20ACe"_qs << true;
        QTest::newRow("lone surrogate pasted into a page")
            << u"/ENGLISH"_qs << u"Error"_qs << English << Page << 100
            << u"x"_qs + QChar(0xD800) + u"y"_qs << true;
        // The document would hold these as the line breaks of Shift+Enter and Enter.
        QTest::newRow("line separator pasted")
            << u"/ENGLISH"_qs << u"Error"_qs << English << u"abc"_qs << 1 << u"x\u2028y"_qs << true;
        QTest::newRow("paragraph separator pasted into a page")
            << u"/ENGLISH"_qs << u"Error"_qs << English << Page << 100 << u"x\u2029y"_qs << true;
        QTest::newRow("paragraph separator as a key's text")
            << u"/ENGLISH"_qs << u"Error"_qs << English << u"abc"_qs << 3 << u"\u2029"_qs << false;
    }
    void textBeyondOneByteIsRefused()
    {
        QFETCH(QString, language);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        QFETCH(QString, before);
        QFETCH(int, at);
        QFETCH(QString, edit);
        QFETCH(bool, pasted);
        platform::setCommandLineParameters(QStringList{language});
        TfrmMain &Form = makeForm();
        Form.txtText->setFocus();
        if (pasted) {
            QApplication::clipboard()->setText(before);
            QTest::keyClick(Form.txtText, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(Form.txtText, before);
        }
        QCOMPARE(Form.txtText->toPlainText(), before);
        const QString Digest = Sha1Of(QString(before).replace(u'\n', u"\r\n"_qs).toLatin1());
        QCOMPARE(Form.txtTextSHA1Value->text(), Digest);
        QTest::keyClicks(Form.txtTextSHA1ValueCompare, Digest);
        QCOMPARE(TextPanel(Form).verdict(), kMatch);
        QTextCursor Caret = Form.txtText->textCursor();
        Caret.setPosition(at);
        Form.txtText->setTextCursor(Caret);

        // What the panel shows while the box is open.
        QStringList WhileOpen;
        ModalAnswerer Answerer({QMessageBox::Ok});
        Answerer.whileShown([&] {
            WhileOpen =
                QStringList{Form.txtText->toPlainText(), Form.txtTextSHA1Value->text(),
                            Form.txtTextSHA1ValueCompare->text(), Form.lblTextStatus->text()};
        });
        if (pasted) {
            QApplication::clipboard()->setText(edit);
            // The Wayland clipboard carries text as UTF-8, which a lone surrogate cannot survive:
            // there no paste can bring one.
            if (QApplication::clipboard()->text() != edit &&
                QString::fromUtf8(edit.toUtf8()) != edit)
                QSKIP("this clipboard carries only text that UTF-8 can hold");
            QTest::keyClick(Form.txtText, Qt::Key_V, Qt::ControlModifier);
        } else {
            Type(Form.txtText, edit);
        }

        QCOMPARE(Answerer.count(), 1);
        QCOMPARE(Answerer.box().text, message);
        QCOMPARE(Answerer.box().caption, caption);
        QCOMPARE(Answerer.box().icon, QMessageBox::Critical);
        QCOMPARE(Answerer.box().owner, &Form);
        // As toPlainText gives it: both separators as LF.
        const QString Refused = QString(before.left(at) + edit + before.mid(at))
                                    .replace(QChar::LineSeparator, u'\n')
                                    .replace(QChar::ParagraphSeparator, u'\n');
        QCOMPARE(WhileOpen, (QStringList{Refused, QString(), QString(), QString()}));
        QCOMPARE(Form.txtText->toPlainText(), before);
        QCOMPARE(Form.txtText->textCursor().position(), at);
        QCOMPARE(Form.txtTextSHA1Value->text(), Digest);
        QVERIFY(Form.txtTextSHA1ValueCompare->text().isEmpty());
        QCOMPARE(TextPanel(Form).verdict(), kNone);

        QVERIFY(!Form.txtText->document()->isRedoAvailable());
        Form.txtText->redo();
        QCOMPARE(Form.txtText->toPlainText(), before);
        QCOMPARE(Answerer.count(), 1);

        // The memo takes text again at once, where the cursor is.
        QTest::keyClicks(Form.txtText, u"xyz"_qs);
        const QString Typed = before.left(at) + u"xyz"_qs + before.mid(at);
        QCOMPARE(Form.txtText->toPlainText(), Typed);
        QCOMPARE(Form.txtTextSHA1Value->text(),
                 Sha1Of(QString(Typed).replace(u'\n', u"\r\n"_qs).toLatin1()));
        QCOMPARE(Answerer.count(), 1);

        // Undo goes back through what was typed and pasted before.
        QTest::keyClick(Form.txtText, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Form.txtText->toPlainText() != Typed);
        // Bounded: an undo that brought the refused edit back would be refused and undone anew.
        for (int I = 0; I < 10 && Form.txtText->document()->isUndoAvailable(); ++I)
            QTest::keyClick(Form.txtText, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(Form.txtText->toPlainText().isEmpty());
        QVERIFY(Form.txtTextSHA1Value->text().isEmpty());
        QCOMPARE(Answerer.count(), 1);
    }

    // A burst of edits all over a memo long enough that the panel keeps several saved digest
    // states for it: at its start, its end, on either side of where a state is saved, across one,
    // by keys, paste, undo and redo, and by the program. After each the panel shows the digest of
    // the whole text as it stands, worked out afresh; a refused paste in the middle leaves the text
    // and its digest as they were.
    void memoDigestFollowsEveryEdit()
    {
        TfrmMain &Form = makeForm();
        QPlainTextEdit *Memo = Form.txtText;
        Memo->setFocus();
        QString Page;
        for (int Line = 0; Page.size() < 200000; ++Line)
            Page += u"Rad %1: åäö, ÿ\u00A0and the quick brown fox.\n"_qs.arg(Line);
        const auto Expected = [Memo] {
            QString Text = Memo->document()->toRawText();
            if (Text.isEmpty())
                return QString();
            Text.replace(QChar::ParagraphSeparator, u"\r\n"_qs)
                .replace(QChar::LineSeparator, u"\r\n"_qs);
            return Sha1Of(Text.toLatin1());
        };
        const auto At = [Memo](int Position, int SelectTo = -1) {
            QTextCursor Cursor = Memo->textCursor();
            Cursor.setPosition(Position);
            if (SelectTo >= 0)
                Cursor.setPosition(SelectTo, QTextCursor::KeepAnchor);
            Memo->setTextCursor(Cursor);
        };
        const auto Paste = [Memo](const QString &Text) {
            QApplication::clipboard()->setText(Text);
            QTest::keyClick(Memo, Qt::Key_V, Qt::ControlModifier);
        };
        const int kState = 1 << 16; // where the second saved state lies, in characters
        const struct {
            const char *name;
            std::function<void()> edit;
        } Steps[] = {
            {"page pasted",
             [&] {
                 Paste(Page);
             }},
            {"typed at the end",
             [&] {
                 QTest::keyClicks(Memo, u"xyz"_qs);
             }},
            {"typed at the start",
             [&] {
                 At(0), QTest::keyClicks(Memo, u"ab"_qs);
             }},
            {"typed just before a state",
             [&] {
                 At(kState - 1), QTest::keyClicks(Memo, u"c"_qs);
             }},
            {"typed just after a state",
             [&] {
                 At(kState + 1), QTest::keyClicks(Memo, u"d"_qs);
             }},
            {"Enter on a state",
             [&] {
                 At(kState), QTest::keyClick(Memo, Qt::Key_Return);
             }},
            {"Shift+Enter on a state",
             [&] {
                 At(kState), QTest::keyClick(Memo, Qt::Key_Return, Qt::ShiftModifier);
             }},
            {"Backspace over a state",
             [&] {
                 At(kState + 1), QTest::keyClick(Memo, Qt::Key_Backspace);
             }},
            {"Delete on a state",
             [&] {
                 At(kState), QTest::keyClick(Memo, Qt::Key_Delete);
             }},
            {"typed over a selection across a state",
             [&] {
                 At(kState - 10, kState + 10), QTest::keyClicks(Memo, u"e"_qs);
             }},
            {"pasted over a selection across two states",
             [&] {
                 At(kState - 5, 2 * kState + 5), Paste(u"f\ng\nh"_qs);
             }},
            {"undo",
             [&] {
                 QTest::keyClick(Memo, Qt::Key_Z, Qt::ControlModifier);
             }},
            {"redo",
             [&] {
                 QTest::keyClick(Memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
             }},
            {"refused paste on a state",
             [&] {
                 At(kState), Paste(u"i\u20ACj"_qs);
             }},
            {"typed after the refusal",
             [&] {
                 QTest::keyClicks(Memo, u"k"_qs);
             }},
            {"last line deleted",
             [&] {
                 At(Memo->document()->characterCount() - 20,
                    Memo->document()->characterCount() - 1);
                 QTest::keyClick(Memo, Qt::Key_Delete);
             }},
            {"set by the program",
             [&] {
                 Memo->setPlainText(Page.left(kState * 2));
             }},
            {"all selected and deleted",
             [&] {
                 QTest::keyClick(Memo, Qt::Key_A, Qt::ControlModifier);
                 QTest::keyClick(Memo, Qt::Key_Delete);
             }},
            {"typed into the empty memo",
             [&] {
                 QTest::keyClicks(Memo, u"lm"_qs);
             }},
        };
        ModalAnswerer Answerer({QMessageBox::Ok});
        for (const auto &Step : Steps) {
            const QString Before = Memo->document()->toRawText();
            const int Boxes = Answerer.count();
            Step.edit();
            QVERIFY2(Form.txtTextSHA1Value->text() == Expected(), Step.name);
            if (Answerer.count() != Boxes)
                QVERIFY2(Memo->document()->toRawText() == Before, Step.name);
        }
        QCOMPARE(Answerer.count(), 1);
        QCOMPARE(Memo->toPlainText(), u"lm"_qs);
        QCOMPARE(Form.txtTextSHA1Value->text(), Sha1Of("lm"));
    }

    void selectAll_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::addColumn<bool>("selected");
        QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
        QTest::newRow("Ctrl+Shift") << (Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Alt") << (Qt::ControlModifier | Qt::AltModifier) << false;
    }
    void selectAll()
    {
        QFETCH(Qt::KeyboardModifiers, held);
        QFETCH(bool, selected);
        TfrmMain &Form = makeForm(false);
        QTest::keyClicks(Form.txtText, u"ab"_qs);
        QTest::keyClick(Form.txtText, Qt::Key_Return);
        QTest::keyClicks(Form.txtText, u"cd"_qs);
        QTest::keyClick(Form.txtText, Qt::Key_A, held);
        const QTextCursor Cursor = Form.txtText->textCursor();
        QCOMPARE(Cursor.hasSelection(), selected);
        if (selected)
            QCOMPARE(Cursor.selectedText(), u"ab\u2029cd"_qs);
    }
};

KVSHA1_WINDOW_TEST_MAIN(TextPanelTest)

#include "TextPanelTest.moc"
