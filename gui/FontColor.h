// The font colour of a control: the colour its text is drawn in. An edit box draws its text in the
// palette's Text role and a label in WindowText; SetFontColor sets both, for the active and the
// inactive window, so the colour holds whatever the control is and whether or not the window has
// the focus. The disabled look stays the desktop's, as it does for any disabled control.
//
// The window's colours are those of a light desktop. Under a dark palette (a dark desktop theme)
// they are drawn as what they mean: black, the text colour of no verdict, becomes the palette's
// text colour of the control; the verdicts' green and maroon become lighter shades that read on a
// dark background; the read-only boxes' light grey becomes a grey of the dark palette. On a light
// background every colour is drawn exactly as given.

#pragma once

#include <QColor>

class QLineEdit;
class QWidget;

// The colours of a comparison's verdict: a match, a mismatch, and no verdict.
inline const QColor clGreen{0x00, 0x80, 0x00};
inline const QColor clMaroon{0x80, 0x00, 0x00};
inline const QColor clBlack{0x00, 0x00, 0x00};

// The verdicts' colours on a dark background: lighter shades that keep a contrast of at least
// 4.5:1 against the backgrounds of dark desktop themes.
inline const QColor kDarkThemeGreen{0x66, 0xcc, 0x66};
inline const QColor kDarkThemeMaroon{0xff, 0x80, 0x80};

// The background of the read-only result boxes on a light desktop.
inline const QColor kReadOnlyBackground{240, 240, 240};

// HasDarkBackground tells whether Control's background (the Base of an edit box, the Window of a
// label) is dark, as under a dark desktop theme.
bool HasDarkBackground(const QWidget *Control);

// ShownColor is the colour in which Control draws text meant to be Color (see above).
QColor ShownColor(const QWidget *Control, const QColor &Color);

// SetFontColor makes Control draw its text in Color, as ShownColor gives it.
void SetFontColor(QWidget *Control, const QColor &Color);

// FontColor is the colour Control draws its text in while its window is active.
QColor FontColor(const QWidget *Control);

// SetReadOnlyLook gives a read-only box its background: kReadOnlyBackground on a light desktop, the
// dark palette's Window grey on a dark one, a shade apart from the boxes that take input.
void SetReadOnlyLook(QLineEdit *Box);
