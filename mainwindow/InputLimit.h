// A length limit on what the user types, pastes or drops into a line edit. Text that the program
// sets with setText is never cut, since it may legitimately be longer (a digest text loaded from a
// file, say), which QLineEdit::setMaxLength would not allow.
//
// When an edit would make the text longer than the limit, only the inserted part is shortened, so
// that pasting "<digest>  <file name>" into an empty box keeps the digest. When the text is
// already over the limit, the user can delete but not add.

#pragma once

class QLineEdit;

// LimitUserInput installs the limit on Edit (replacing any validator it has).
void LimitUserInput(QLineEdit *Edit, int MaxLength);

// UserInputLimit returns the limit that LimitUserInput installed, or QLineEdit's own maxLength()
// when there is none.
int UserInputLimit(const QLineEdit *Edit);
