// How the windows show a file's name or path: as the user can read it, never as a way back to the
// file. A name is bytes, and two different names must never look the same on screen, nor one name
// look like a name with a line break, nor its characters be shown in another order than the
// kernel has them.
//
// So a name is shown as `ls --quoting-style=escape` shows it, with one difference: a blank stays a
// blank. Bytes that are not UTF-8 become \ooo (three octal digits per byte); control characters
// become \n, \t, \r, \a, \b, \f, \v or \ooo; a backslash becomes \\ (always, so that "\n" read
// from the screen can only be a line break); characters that nothing would show (C1 controls,
// line and paragraph separators, code points not assigned) become the \ooo of their UTF-8 bytes.
// Beyond ls, the bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069) are escaped too: they reorder what follows them on screen. Every other character,
// accented letters and other scripts included, is shown as it is.

#pragma once

#include <QByteArray>
#include <QString>

// ShownPath is the path Path as the user can read it, escaped as above. It is only ever shown,
// never used to name a file. A name that needs no escape reads exactly as its UTF-8 text.
QString ShownPath(const QByteArray &Path);

// VisiblePath is ShownPath for a path that is already text (a name from the file dialog).
QString VisiblePath(const QString &Path);

// RawNameTip is the tool tip that goes with a name that ShownPath escapes: its bytes in
// hexadecimal, sixteen to a line, the one view of it that no font or script can change. Empty for
// a name that ShownPath shows as it is.
QString RawNameTip(const QByteArray &Name);
