// The comparison of a computed digest with the expected one, the same for both panels. It runs on
// every change of a compare box, and only then: a verdict always refers to the result box as it
// was at the compare box's last change.

#include "mainwindow/Main.h"

#include "gui/Accessibility.h"
#include "gui/FontColor.h"
#include "gui/Kitbox.h"
#include "mainwindow/InputLimit.h"

namespace {
void ShowVerdict(QLineEdit *Compare, QLabel *Status, const QColor &Color, const QString &Caption)
{
    SetFontColor(Compare, Color);
    SetFontColor(Status, Color);
    SetAnnouncedText(Status, Caption);
}

// Judge compares two full digest texts, blind to letter case and to nothing else: a text of the
// wrong length, however close, gets no verdict at all.
void Judge(const QLineEdit *Result, QLineEdit *Compare, QLabel *Status)
{
    ShowVerdict(Compare, Status, clBlack, QString());
    const QString Computed = Result->text();
    const QString Expected = Compare->text();
    if (Computed.isEmpty() || Expected.isEmpty())
        return;
    if (Computed.size() != UserInputLimit(Result) || Expected.size() != UserInputLimit(Compare))
        return;
    if (UpperCaseText(Computed) == UpperCaseText(Expected))
        ShowVerdict(Compare, Status, clGreen, QStringLiteral("OK!"));
    else
        ShowVerdict(Compare, Status, clMaroon, QStringLiteral("N/A"));
}
} // namespace

void TfrmMain::txtSHA1ValueCompareChange()
{
    Judge(txtSHA1Value, txtSHA1ValueCompare, lblStatus);
}

void TfrmMain::txtTextSHA1ValueCompareChange()
{
    Judge(txtTextSHA1Value, txtTextSHA1ValueCompare, lblTextStatus);
}
