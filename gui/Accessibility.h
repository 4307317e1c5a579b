// What the window tells a screen reader beyond what Qt gives every control: the edit boxes and the
// memo are named by their labels (buddies, set in the constructor), and the verdict labels announce
// their text whenever it changes.

#pragma once

#include <QString>

class QLabel;

// SetAnnouncedText shows Text in Label and, when that changes what the label says, tells assistive
// technology that the label's name (its text) changed, so that a screen reader can speak a new
// verdict without the user moving to it. The same text again announces nothing.
void SetAnnouncedText(QLabel *Label, const QString &Text);
