// The memo's digest kept up to date at the cost of an edit rather than of the whole text, so that
// typing at the end of a memo of a hundred megabytes keeps up with the keyboard.
//
// MemoDigest holds the memo's accepted text in a copy of one byte per character (the memo takes
// only characters that fit in a byte), and the running SHA-1 state at every kCheckpointLength
// characters of it. The document reports each edit as the range it changed; the text before that
// range is unchanged, and so is every state saved before it, so an edit costs the reading and
// checking of what it changed plus the digest from the last saved state before it. The accepted
// copy is also what a refused edit is taken back to.
//
// The copy marks the document's two line breaks with bytes that no character of the document can
// have: a paragraph break (U+2029) with LF and a line break (Shift+Enter, U+2028) with CR. The
// document turns every CR and LF it is given into a paragraph break, so neither occurs in it as a
// character of its own. Both breaks are digested as CR LF.

#pragma once

#include "digest/SHAKitbox.h"

#include <QString>
#include <string>
#include <vector>

class QPlainTextEdit;
class QTextDocument;

class MemoDigest {
public:
    MemoDigest();

    // noteChange records an edit as the document reports it (QTextDocument::contentsChange),
    // with the document's length after it. The document may report more than it changed, never
    // less.
    void noteChange(int Position, int Removed, int Added, qsizetype NewLength);

    // accept takes the document's text as the accepted one, reading only what changed since the
    // last accepted text. False when a character there does not fit in a byte: then nothing is
    // accepted, and the accepted text stays the one before.
    bool accept(QTextDocument &Document);

    // restore edits Memo's text back into the accepted one, replacing only what differs, and
    // leaves the cursor after what it put back, as if typed there.
    void restore(QPlainTextEdit *Memo);

    // digestText is the accepted text's digest as shown, empty for an empty text.
    QString digestText() const { return m_digestText; }

private:
    // Every this many characters of the accepted text the running state is saved: small enough
    // that an edit re-digests little, large enough that the states take a fraction of the text.
    static constexpr std::size_t kCheckpointLength = std::size_t(1) << 16;

    void digestFrom(std::size_t Start);

    std::string m_accepted;
    // m_checkpoints[I] is the state after the digest of the first I * kCheckpointLength
    // characters of m_accepted (their bytes, line breaks as CR LF).
    std::vector<TSHA1Context> m_checkpoints;
    QString m_digestText;

    // Where the document may differ from m_accepted since the last accept or restore: the two
    // share their first m_start and their last m_tail characters. Meaningful only when m_changed.
    bool m_changed = false;
    std::size_t m_start = 0;
    std::size_t m_tail = 0;
};
