#include "mainwindow/MemoDigest.h"

#include "gui/Kitbox.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <optional>

namespace {

// The document is read in parts of this many characters, so that even a whole pasted text of a
// hundred megabytes is never held twice more.
constexpr qsizetype kReadLength = qsizetype(1) << 20;

// DocumentText gives the document's characters from From to To as it holds them, paragraph breaks
// as U+2029 (no plain-text conversion, which would turn a no-break space into a blank).
QString DocumentText(QTextDocument &Document, qsizetype From, qsizetype To)
{
    QTextCursor Cursor(&Document);
    Cursor.setPosition(int(From));
    Cursor.setPosition(int(To), QTextCursor::KeepAnchor);
    return Cursor.selectedText();
}

qsizetype DocumentLength(const QTextDocument &Document)
{
    // The document counts the paragraph break that always ends it.
    return qsizetype(Document.characterCount()) - 1;
}

// ToByte gives a character's byte in the accepted copy, or nothing when it does not fit in one.
std::optional<char> ToByte(QChar Unit)
{
    if (Unit == QChar::ParagraphSeparator)
        return '\n';
    if (Unit == QChar::LineSeparator)
        return '\r';
    if (Unit.unicode() > 0xFF)
        return std::nullopt;
    return char(Unit.unicode());
}

QChar FromByte(char Byte)
{
    if (Byte == '\n')
        return QChar::ParagraphSeparator;
    if (Byte == '\r')
        return QChar::LineSeparator;
    return QChar(uchar(Byte));
}

} // namespace

MemoDigest::MemoDigest()
{
    m_checkpoints.resize(1);
    SHA1Init(m_checkpoints[0]);
}

void MemoDigest::noteChange(int Position, int Removed, int Added, qsizetype NewLength)
{
    (void)Removed; // the lengths before and after tell the same
    const std::size_t Length = std::size_t(std::max<qsizetype>(NewLength, 0));
    const std::size_t Start = std::size_t(std::max(Position, 0));
    // Characters after the edit's end are the ones after the removed range before it.
    const std::size_t After =
        Start + std::size_t(std::max(Added, 0)) < Length ? Length - Start - std::size_t(Added) : 0;
    if (!m_changed) {
        m_start = Start;
        m_tail = After;
        m_changed = true;
    } else {
        m_start = std::min(m_start, Start);
        m_tail = std::min(m_tail, After);
    }
    // A report that overshoots either end must not make the shared parts overlap.
    const std::size_t Shorter = std::min(Length, m_accepted.size());
    m_start = std::min(m_start, Shorter);
    m_tail = std::min(m_tail, Shorter - m_start);
}

bool MemoDigest::accept(QTextDocument &Document)
{
    const qsizetype Length = DocumentLength(Document);
    if (!m_changed) {
        if (std::size_t(Length) == m_accepted.size())
            return true;
        // A change went unreported: read it all rather than trust the copy.
        m_start = 0;
        m_tail = 0;
    }
    const std::size_t OldMiddle = m_accepted.size() - m_start - m_tail;
    const std::size_t NewMiddle = std::size_t(Length) - m_start - m_tail;
    // The new characters are written straight into the copy, so that a large paste is not held
    // twice; what they replace is kept aside until they have all been checked.
    const std::string Replaced = m_accepted.substr(m_start, OldMiddle);
    m_accepted.replace(m_start, OldMiddle, NewMiddle, '\0');
    for (std::size_t Done = 0; Done < NewMiddle;) {
        const std::size_t Part = std::min(NewMiddle - Done, std::size_t(kReadLength));
        const qsizetype From = qsizetype(m_start + Done);
        const QString Text = DocumentText(Document, From, From + qsizetype(Part));
        for (qsizetype I = 0; I < Text.size(); ++I) {
            const std::optional<char> Byte = ToByte(Text[I]);
            if (!Byte) {
                m_accepted.replace(m_start, NewMiddle, Replaced);
                return false;
            }
            m_accepted[m_start + Done + std::size_t(I)] = *Byte;
        }
        Done += Part;
    }
    m_changed = false;
    digestFrom(m_start);
    return true;
}

void MemoDigest::digestFrom(std::size_t Start)
{
    const std::size_t First = Start / kCheckpointLength;
    m_checkpoints.resize(std::min(m_checkpoints.size(), First + 1));
    TSHA1Context Context = m_checkpoints.back();
    // Line breaks take two bytes each.
    std::string Bytes;
    Bytes.reserve(2 * kCheckpointLength);
    for (std::size_t From = (m_checkpoints.size() - 1) * kCheckpointLength;
         From < m_accepted.size(); From += kCheckpointLength) {
        const std::size_t To = std::min(From + kCheckpointLength, m_accepted.size());
        Bytes.clear();
        for (std::size_t I = From; I < To; ++I) {
            const char Byte = m_accepted[I];
            if (Byte == '\n' || Byte == '\r')
                Bytes += "\r\n";
            else
                Bytes += Byte;
        }
        SHA1Update(Context, Bytes.data(), std::uint32_t(Bytes.size()));
        if (To == From + kCheckpointLength)
            m_checkpoints.push_back(Context);
    }
    if (m_accepted.empty()) {
        m_digestText.clear();
        return;
    }
    TSHA1Digest Digest;
    SHA1Final(Context, Digest);
    m_digestText = AnsiToWide(SHA1DigestToText(Digest));
}

void MemoDigest::restore(QPlainTextEdit *Memo)
{
    QTextDocument &Document = *Memo->document();
    const qsizetype Length = DocumentLength(Document);
    if (!m_changed) {
        if (std::size_t(Length) == m_accepted.size())
            return;
        m_start = 0;
        m_tail = 0;
    }
    // Only what differs within the changed range is replaced, so that the cursor lands where the
    // edit was and the rest of the text keeps its layout.
    std::size_t Start = m_start;
    std::size_t End = std::size_t(Length) - m_tail;
    std::size_t AcceptedEnd = m_accepted.size() - m_tail;
    const QString Now = DocumentText(Document, qsizetype(Start), qsizetype(End));
    std::size_t Head = 0;
    while (Start + Head < End && Start + Head < AcceptedEnd &&
           Now[qsizetype(Head)] == FromByte(m_accepted[Start + Head]))
        ++Head;
    Start += Head;
    while (End > Start && AcceptedEnd > Start &&
           Now[qsizetype(End - m_start - 1)] == FromByte(m_accepted[AcceptedEnd - 1])) {
        --End;
        --AcceptedEnd;
    }
    // After an undo that went back exactly to the accepted text, the cursor is where undo put it.
    if (Start == End && Start == AcceptedEnd) {
        m_changed = false;
        return;
    }
    QString Wanted;
    Wanted.reserve(qsizetype(AcceptedEnd - Start));
    for (std::size_t I = Start; I < AcceptedEnd; ++I)
        Wanted += FromByte(m_accepted[I]);
    QTextCursor Cursor(&Document);
    Cursor.setPosition(int(Start));
    Cursor.setPosition(int(End), QTextCursor::KeepAnchor);
    Cursor.insertText(Wanted);
    Memo->setTextCursor(Cursor);
    // The edits just made reported themselves; the text is the accepted one again.
    m_changed = false;
}
