// The font colour of a control: the colour its text is drawn in. An edit box draws its text in the
// palette's Text role and a label in WindowText; SetFontColor sets both, for the active and the
// inactive window, so the colour holds whatever the control is and whether or not the window has
// the focus. The disabled look stays the desktop's, as it does for any disabled control.

#pragma once

#include <QColor>

class QWidget;

// The colours of a comparison's verdict: a match, a mismatch, and no verdict.
inline const QColor clGreen{0x00, 0x80, 0x00};
inline const QColor clMaroon{0x80, 0x00, 0x00};
inline const QColor clBlack{0x00, 0x00, 0x00};

// SetFontColor makes Control draw its text in Color.
void SetFontColor(QWidget *Control, const QColor &Color);

// FontColor is the colour Control draws its text in while its window is active.
QColor FontColor(const QWidget *Control);
