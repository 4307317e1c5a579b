// The menu commands that have nothing to do with the two panels: the program's entry in the file
// managers' context menus, and the About box.

#include "Main.h"

#include "FileManagerIntegration.h"
#include "Kitbox.h"
#include "MessageBoxes.h"
#include "Platform.h"

namespace {
using platform::IntegrationProblem;

// VisiblePath shows a path's control characters as escapes: a line break inside a path would
// otherwise split the line that names it, and the user could not tell what is wrong with it.
QString VisiblePath(const QString &Path)
{
    QString Result;
    for (const QChar C : Path) {
        if (C == u'\n')
            Result += QStringLiteral("\\n");
        else if (C == u'\t')
            Result += QStringLiteral("\\t");
        else if (C.unicode() < 0x20 || C.unicode() == 0x7f)
            Result += QStringLiteral("\\x%1").arg(uint(C.unicode()), 2, 16, QLatin1Char('0'));
        else
            Result += C;
    }
    return Result;
}

QString ProblemText(const IntegrationProblem &Problem)
{
    const QString Path = VisiblePath(Problem.path);
    switch (Problem.kind) {
    case IntegrationProblem::Kind::UnsafeExecutablePath:
        return IIf(IsSwedish(),
                   QStringLiteral("Programmets sökväg innehåller tecken som en filhanterares "
                                  "kommandorad inte kan föra vidare säkert, så ingenting skrevs:\n"
                                  "%1"),
                   QStringLiteral("The program's path holds characters that a file manager's "
                                  "command line cannot carry safely, so nothing was written:\n%1"))
            .arg(Path);
    case IntegrationProblem::Kind::CannotWrite:
        return IIf(IsSwedish(), QStringLiteral("Kunde inte skriva %1: %2"),
                   QStringLiteral("Could not write %1: %2"))
            .arg(Path, Problem.reason);
    case IntegrationProblem::Kind::CannotRemove:
        return IIf(IsSwedish(), QStringLiteral("Kunde inte ta bort %1: %2"),
                   QStringLiteral("Could not remove %1: %2"))
            .arg(Path, Problem.reason);
    }
    return Path;
}

// ShowIntegrationProblems says that the command failed and lists every entry that failed, and why.
void ShowIntegrationProblems(QWidget *Owner, const QString &Heading,
                             const QList<IntegrationProblem> &Problems)
{
    QStringList Lines{Heading, QString()};
    for (const IntegrationProblem &Problem : Problems)
        Lines << ProblemText(Problem);
    ShowError(Owner, Lines.join(u'\n'), QString());
}
} // namespace

void TfrmMain::mnuMainFileAddUpdateIntegrationClick()
{
    const QString VerbText =
        IIf(IsSwedish(), QStringLiteral("&SHA1!"), QStringLiteral("KV-&SHA1!"));
    const QString Heading = IIf(
        IsSwedish(), QStringLiteral("Integreringen med Windows kunde inte läggas till/uppdateras."),
        QStringLiteral("The integration with Windows could not be added/updated."));
    // The path is read now, not at start: a program moved since then is registered where it is.
    const std::optional<QString> Program = platform::runningExecutablePath();
    if (!Program) {
        ShowError(this,
                  Heading + QStringLiteral("\n\n") +
                      IIf(IsSwedish(),
                          QStringLiteral("Programmets egen fil finns inte längre: den har tagits "
                                         "bort eller ersatts sedan programmet startades. Starta "
                                         "programmet på nytt och försök igen."),
                          QStringLiteral("The program's own file is gone: it has been deleted or "
                                         "replaced since the program was started. Start the "
                                         "program again and try once more.")),
                  QString());
        return;
    }
    const QList<IntegrationProblem> Problems =
        platform::addFileManagerIntegration(VerbText, *Program);
    if (!Problems.isEmpty()) {
        ShowIntegrationProblems(this, Heading, Problems);
        return;
    }
    ShowInformation(this,
                    IIf(IsSwedish(),
                        QStringLiteral("Integreringen med Windows har lagts till/uppdaterats."),
                        QStringLiteral("Integration with Windows has been added/updated.")),
                    QString());
}

void TfrmMain::mnuMainFileRemoveIntegrationClick()
{
    const QList<IntegrationProblem> Problems = platform::removeFileManagerIntegration();
    if (!Problems.isEmpty()) {
        ShowIntegrationProblems(
            this,
            IIf(IsSwedish(), QStringLiteral("Integreringen med Windows kunde inte tas bort helt."),
                QStringLiteral("The integration with Windows could not be removed completely.")),
            Problems);
        return;
    }
    ShowInformation(this,
                    IIf(IsSwedish(), QStringLiteral("Integreringen med Windows har tagits bort."),
                        QStringLiteral("Integration with Windows has been removed.")),
                    QString());
}

void TfrmMain::mnuMainHelpAboutClick()
{
    // The title is read when the box opens, so the caption matches the window's.
    const QString Caption =
        IIf(IsSwedish(), QStringLiteral("Om"), QStringLiteral("About")) + u' ' + ApplicationTitle();
    ShowAbout(this,
              IIf(IsSwedish(), QStringLiteral("Skrivet av KV-SHA1-författarna."),
                  QStringLiteral("Written by the KV-SHA1 authors.")),
              Caption);
}
