// A length limit on what the user types, pastes or drops into a line edit. Text that the program
// sets with setText is never cut, since it may legitimately be longer (a digest text loaded from a
// file, say), which QLineEdit::setMaxLength would not allow.
//
// When an edit would make the text longer than the limit, only the inserted part is shortened, so
// that pasting "<digest>  <file name>" into an empty box keeps the digest. When the text is
// already over the limit, the user can delete but not add.
//
// A box may also clean what the user inserts before the limit applies: the compare box keeps the
// digest of a whole list line that is pasted into it, however long the line (ExpectedDigest.h).

#pragma once

class QLineEdit;
class QString;

// LimitUserInput installs the limit on Edit (replacing any validator it has). Clean, unless null,
// gives what the user's edit inserts (typed, pasted or dropped) as the box keeps it; an edit whose
// insertion it cleans away entirely is refused, as one that the limit cuts away entirely is.
void LimitUserInput(QLineEdit *Edit, int MaxLength, QString (*Clean)(const QString &) = nullptr);

// UserInputLimit returns the limit that LimitUserInput installed, or QLineEdit's own maxLength()
// when there is none.
int UserInputLimit(const QLineEdit *Edit);
