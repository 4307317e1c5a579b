// The comparison of a computed digest with the expected one. It runs on every change of a compare
// box, and only then: a verdict always refers to the result box as it was at the compare box's
// last change. The text panel compares SHA-1 texts. The file panel judges a value of 40 digits as
// SHA-1, as it always has ("OK!", "N/A"); a value of another length that digests of the table
// have, against the file's digests in those candidates, naming the one that matched or every one
// tried. The digests the window has not computed yet it reads, once the value has been still for
// a moment (ReadCandidates), with Calculate's progress and Stop.
//
// The digest that matched is the compare box's own value, letter case aside, so the box shows it
// and the user copies it from there; the verdict names its algorithm, and the status label's tool
// tip gives the file's digest as GNU's tools write it.

#include "mainwindow/Main.h"

#include "gui/Accessibility.h"
#include "gui/FontColor.h"
#include "gui/Kitbox.h"
#include "mainwindow/ExpectedDigest.h"

namespace {
void ShowVerdict(QLineEdit *Compare, QLabel *Status, const QColor &Color, const QString &Caption)
{
    SetFontColor(Compare, Color);
    SetFontColor(Status, Color);
    SetAnnouncedText(Status, Caption);
    Status->setToolTip(QString());
}

// Judge compares two full SHA-1 digest texts, blind to letter case and to nothing else: a text of
// the wrong length, however close, gets no verdict at all.
void Judge(const QLineEdit *Result, QLineEdit *Compare, QLabel *Status)
{
    ShowVerdict(Compare, Status, clBlack, QString());
    const QString Computed = Result->text();
    const QString Expected = Compare->text();
    if (Computed.isEmpty() || Expected.isEmpty())
        return;
    if (Computed.size() != kDigestTextLength || Expected.size() != kDigestTextLength)
        return;
    if (UpperCaseText(Computed) == UpperCaseText(Expected))
        ShowVerdict(Compare, Status, clGreen, QStringLiteral("OK!"));
    else
        ShowVerdict(Compare, Status, clMaroon, QStringLiteral("N/A"));
}

// FileVerdict shows the file panel's verdict on Expected against the file's Known digests in its
// Candidates, every one of which Known holds.
void FileVerdict(const QString &Expected, DigestSet Candidates, const DigestValues &Known,
                 QLineEdit *Compare, QLabel *Status)
{
    const bool Swedish = IsSwedish();
    for (const DigestAlgorithm Algorithm : Candidates) {
        const QString Digest = QString::fromStdString(Known.of(Algorithm).hex());
        if (Digest.compare(Expected, Qt::CaseInsensitive) != 0)
            continue;
        const QString Name = QString::fromUtf8(Info(Algorithm).Name);
        // MD5's collisions are made in seconds: a match says only that no accident happened.
        const QString Caption =
            Algorithm != DigestAlgorithm::MD5
                ? QStringLiteral("OK! (%1)").arg(Name)
                : IIf(Swedish,
                      QStringLiteral("OK! (MD5, som bara skyddar mot olyckor, inte mot den som "
                                     "vill lura)"),
                      QStringLiteral("OK! (MD5, which guards only against accidents, not against "
                                     "someone who wants to deceive)"));
        ShowVerdict(Compare, Status, clGreen, Caption);
        Status->setToolTip(Name + QStringLiteral(": ") + Digest);
        return;
    }
    const QString Names = QString::fromStdString(NamesOf(Candidates, Swedish ? "eller" : "or"));
    ShowVerdict(
        Compare, Status, clMaroon,
        IIf(Swedish, QStringLiteral("N/A (inte %1)"), QStringLiteral("N/A (not %1)")).arg(Names));
}

bool AllKnown(DigestSet Candidates, const DigestValues &Known)
{
    for (const DigestAlgorithm Algorithm : Candidates)
        if (!Known.find(Algorithm))
            return false;
    return true;
}

} // namespace

void TfrmMain::txtSHA1ValueCompareChange()
{
    m_candidateRead.stop();
    const QString Expected = txtSHA1ValueCompare->text();
    const DigestSet Candidates = DigestCandidates(Expected);
    if (Candidates.empty() || Candidates == DigestSet{DigestAlgorithm::SHA1}) {
        Judge(txtSHA1Value, txtSHA1ValueCompare, lblStatus);
        return;
    }
    ShowVerdict(txtSHA1ValueCompare, lblStatus, clBlack, QString());
    if (txtSHA1Value->text().isEmpty())
        return;
    if (AllKnown(Candidates, m_fileDigests))
        FileVerdict(Expected, Candidates, m_fileDigests, txtSHA1ValueCompare, lblStatus);
    else if (!calculating())
        m_candidateRead.start(kCandidateReadDelay);
}

void TfrmMain::ReadCandidates()
{
    const DigestSet Candidates = DigestCandidates(txtSHA1ValueCompare->text());
    if (calculating() || txtSHA1Value->text().isEmpty() || AllKnown(Candidates, m_fileDigests))
        return;
    CalculateFile(false);
}

void TfrmMain::txtTextSHA1ValueCompareChange()
{
    Judge(txtTextSHA1Value, txtTextSHA1ValueCompare, lblTextStatus);
}
