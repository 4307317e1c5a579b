// The four message boxes through which the program says everything it has to say. Each is modal
// and owned by Owner (the main window), and fills in a caption in the language of the moment when
// Caption is empty; a caption of blanks is shown as it is. Texts are shown as plain text, never
// as markup, since they may carry file names.
//
// A box that cannot be shown (no QApplication, or one that is shutting down) counts as closed:
// AskConfirmation then answers No.

#pragma once

#include <QString>

class QWidget;

// ShowInformation: information icon, OK. Default caption "Information" in both languages.
void ShowInformation(QWidget *Owner, const QString &Text, const QString &Caption);

// ShowError: error icon, OK. Default caption "Fel" / "Error".
void ShowError(QWidget *Owner, const QString &Text, const QString &Caption);

// ShowAbout: information icon, OK. Default caption "Om..." / "About...".
void ShowAbout(QWidget *Owner, const QString &Text, const QString &Caption);

// AskConfirmation: question icon, Yes and No, Yes the default button and focused, so Enter
// answers Yes. Default caption "Bekräfta" / "Confirm"; an empty Text asks "Fortsätta?" /
// "Continue?". True exactly when the user chose Yes; Escape and the close button answer No.
bool AskConfirmation(QWidget *Owner, const QString &Text, const QString &Caption);
