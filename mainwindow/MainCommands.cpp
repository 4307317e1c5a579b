// The menu commands that have nothing to do with the two panels: the checksum lists, the program's
// entry in the file managers' context menus, and the About box.

#include "mainwindow/Main.h"

#include "gui/ErrorReason.h"
#include "gui/Kitbox.h"
#include "gui/MessageBoxes.h"
#include "gui/ShownName.h"
#include "listwindow/ListOpen.h"
#include "platform/FileManagerIntegration.h"
#include "platform/Platform.h"

namespace {
using platform::FileManager;
using platform::IntegrationOutcome;
using platform::IntegrationProblem;

// Turns one problem into the line that ShowIntegrationOutcome lists for it, in the current
// language. Program, the path that was to be registered, is read only for CannotCarryPath; the
// other kinds need nothing beyond the problem itself. Whether the line counts as a failure is not
// settled here but by isFailure() in the caller.
QString ProblemText(const IntegrationProblem &Problem, const QByteArray &Program)
{
    const QString Path = ShownPath(Problem.path);
    // There is no default label, so a compiler that checks switches over enums can point out a
    // kind that was added without its text.
    switch (Problem.kind) {
    case IntegrationProblem::Kind::UnsafeExecutablePath:
        return IIf(IsSwedish(),
                   QStringLiteral("Programmets sökväg innehåller tecken som en filhanterares "
                                  "kommandorad inte kan föra vidare säkert, så ingenting skrevs:\n"
                                  "%1"),
                   QStringLiteral("The program's path holds characters that a file manager's "
                                  "command line cannot carry safely, so nothing was written:\n%1"))
            .arg(Path);
    case IntegrationProblem::Kind::CannotCarryPath:
        // Both paths go into one arg call, which fills the places in a single pass. With two
        // chained calls, a path that itself contains "%2" would have the second value put into the
        // middle of it.
        return IIf(IsSwedish(),
                   QStringLiteral("Kunde inte skriva %1: filen rymmer bara UTF-8-text, och "
                                  "programmets sökväg %2 är inte giltig UTF-8"),
                   QStringLiteral("Could not write %1: the file holds only UTF-8 text, and the "
                                  "program's path %2 is not valid UTF-8"))
            .arg(Path, ShownPath(Program));
    // This kind and CannotRemove are the two that carry a system reason, so only they read
    // Problem.error.
    case IntegrationProblem::Kind::CannotWrite:
        return IIf(IsSwedish(), QStringLiteral("Kunde inte skriva %1: %2"),
                   QStringLiteral("Could not write %1: %2"))
            .arg(Path, ErrorReason(Problem.error));
    case IntegrationProblem::Kind::CannotRemove:
        return IIf(IsSwedish(), QStringLiteral("Kunde inte ta bort %1: %2"),
                   QStringLiteral("Could not remove %1: %2"))
            .arg(Path, ErrorReason(Problem.error));
    case IntegrationProblem::Kind::NotOurs:
        return IIf(IsSwedish(), QStringLiteral("%1 tillhör någon annan och lämnades orörd"),
                   QStringLiteral("%1 belongs to someone else and was left alone"))
            .arg(Path);
    // Unlike NotOurs, which speaks of a whole file, this is about a single action inside a file.
    case IntegrationProblem::Kind::ForeignAction:
        return IIf(IsSwedish(),
                   QStringLiteral("Åtgärden med programmets id i %1 tillhör någon annan och "
                                  "lämnades orörd"),
                   QStringLiteral("The action with the program's id in %1 belongs to someone "
                                  "else and was left alone"))
            .arg(Path);
    case IntegrationProblem::Kind::NotWellFormed:
        return IIf(IsSwedish(),
                   QStringLiteral("%1 är inte en välformad lista över Thunar-åtgärder och "
                                  "lämnades orörd"),
                   QStringLiteral("%1 is not a well-formed list of Thunar actions and was left "
                                  "alone"))
            .arg(Path);
    }
    // Reached only by a value that has no case above: the bare path still tells the user which
    // file is concerned.
    return Path;
}

// The names go into running sentences, so they are spelled as the user knows them; GNOME Files is
// the only one that differs between the two languages.
QString FileManagerName(FileManager Manager)
{
    switch (Manager) {
    case FileManager::Dolphin:
        return QStringLiteral("Dolphin");
    case FileManager::GnomeFiles:
        return IIf(IsSwedish(), QStringLiteral("GNOME Filer"), QStringLiteral("GNOME Files"));
    case FileManager::Nemo:
        return QStringLiteral("Nemo");
    case FileManager::Thunar:
        return QStringLiteral("Thunar");
    case FileManager::Caja:
        return QStringLiteral("Caja");
    case FileManager::PcManFmQt:
        return QStringLiteral("PCManFM-Qt");
    }
    // A manager without a case gives an empty name, which would leave a gap in the sentence, so a
    // new enumerator needs its case here.
    return {};
}

// FileManagerNames lists the names as a sentence does: "A, B and C".
QString FileManagerNames(const QList<FileManager> &Managers)
{
    QStringList Names;
    for (const FileManager Manager : Managers)
        Names << FileManagerName(Manager);
    // Managers must not be empty, since takeLast needs an element; both calls below test for that
    // first. For Dolphin, Nemo and Caja, Last becomes "Caja" and the rest join to "Dolphin, Nemo",
    // giving "Dolphin, Nemo and Caja". A single name leaves Names empty and is returned as it is.
    const QString Last = Names.takeLast();
    if (Names.isEmpty())
        return Last;
    return Names.join(QStringLiteral(", ")) +
           IIf(IsSwedish(), QStringLiteral(" och "), QStringLiteral(" and ")) + Last;
}

// ShowIntegrationOutcome reports a command that went through every entry. Any failure makes it an
// error box under FailureHeading, which lists what failed and why; otherwise Confirmation is shown,
// with Reached (%1 the names) naming the file managers that the command reached. Either way it
// names the installed file managers that show the change only once started again, and ends with
// the files that were someone else's and were left alone, so that the user knows which file
// managers got no entry (or kept one) and why.
void ShowIntegrationOutcome(QWidget *Owner, const QString &Confirmation, const QString &Reached,
                            const QString &FailureHeading, const IntegrationOutcome &Outcome,
                            const QByteArray &Program = {})
{
    QStringList Failures;
    QStringList LeftAlone;
    // Sorts the problems into two lists, each keeping the order in which the outcome holds them.
    for (const IntegrationProblem &Problem : Outcome.problems)
        (Problem.isFailure() ? Failures : LeftAlone) << ProblemText(Problem, Program);
    QStringList Lines{Failures.isEmpty() ? Confirmation : FailureHeading};
    // After a failure this line is left out even if some managers were reached, so the error box
    // doesn't read as a success.
    if (Failures.isEmpty() && !Outcome.reached.isEmpty())
        Lines << Reached.arg(FileManagerNames(Outcome.reached));
    // Not tied to success: a command that failed for one file manager may still have changed
    // another that has to be restarted.
    if (!Outcome.toRestart.isEmpty())
        Lines << IIf(IsSwedish(), QStringLiteral("Starta om %1 för att se ändringen."),
                     QStringLiteral("Restart %1 to see the change."))
                     .arg(FileManagerNames(Outcome.toRestart));
    // The empty string makes a blank line before the details. The test is on all problems, not on
    // Failures: with one file left alone and nothing failed, the box is still the confirmation,
    // with that file named below the blank line.
    if (!Outcome.problems.isEmpty())
        Lines << QString() << Failures << LeftAlone;
    if (Failures.isEmpty())
        ShowInformation(Owner, Lines.join(u'\n'), QString());
    else
        ShowError(Owner, Lines.join(u'\n'), QString());
}
} // namespace

void TfrmMain::mnuMainFileCheckListClick()
{
    ChooseListToCheck(this);
}

void TfrmMain::mnuMainFileCreateListClick()
{
    ChooseFolderToList(this);
}

void TfrmMain::mnuMainFileAddUpdateIntegrationClick()
{
    // The entry gets its text in the language in use when the command is run; only that one text
    // is handed on.
    const QString VerbText =
        IIf(IsSwedish(), platform::kSwedishVerbText, platform::kEnglishVerbText);
    // Shared by two outcomes: the missing program file just below, and the heading over the
    // failures once the entries have been gone through.
    const QString Heading =
        IIf(IsSwedish(),
            QStringLiteral("Integreringen med filhanterarna kunde inte läggas till/uppdateras."),
            QStringLiteral("The integration with the file managers could not be added/updated."));
    // The path is read now, not at start: a program moved since then is registered where it is.
    const std::optional<QByteArray> Program = platform::runningExecutablePath();
    // Without a path there is nothing to register, so the command ends before any entry is
    // touched, and *Program below is reached only when it holds a value.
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
    // The integration is carried out while the arguments are evaluated, so the work is over before
    // the box opens. Program is passed a second time for the message that quotes it.
    ShowIntegrationOutcome(
        this,
        IIf(IsSwedish(),
            QStringLiteral("Integreringen med filhanterarna har lagts till/uppdaterats."),
            QStringLiteral("Integration with the file managers has been added/updated.")),
        IIf(IsSwedish(), QStringLiteral("Posten finns nu i snabbmenyn i %1."),
            QStringLiteral("The entry is now in the context menu of %1.")),
        Heading, platform::addFileManagerIntegration(VerbText, *Program), *Program);
}

void TfrmMain::mnuMainFileRemoveIntegrationClick()
{
    // No Program is passed, so it stays empty; a removal that came to report CannotCarryPath would
    // have to supply it. The failure heading says "completely" because some entries may be gone
    // although others could not be removed.
    ShowIntegrationOutcome(
        this,
        IIf(IsSwedish(), QStringLiteral("Integreringen med filhanterarna har tagits bort."),
            QStringLiteral("Integration with the file managers has been removed.")),
        IIf(IsSwedish(), QStringLiteral("Posten är borta ur snabbmenyn i %1."),
            QStringLiteral("The entry is gone from the context menu of %1.")),
        IIf(IsSwedish(),
            QStringLiteral("Integreringen med filhanterarna kunde inte tas bort helt."),
            QStringLiteral(
                "The integration with the file managers could not be removed completely.")),
        platform::removeFileManagerIntegration());
}

void TfrmMain::mnuMainHelpAboutClick()
{
    // The title is read when the box opens, so the caption matches the window's.
    const QString Caption =
        IIf(IsSwedish(), QStringLiteral("Om"), QStringLiteral("About")) + u' ' + ApplicationTitle();
    // The caption uses the plain title: while a hash runs, the window's own caption also carries
    // the percentage, which ApplicationTitle() does not include.
    ShowAbout(this,
              IIf(IsSwedish(), QStringLiteral("Skrivet av KV-SHA1-författarna."),
                  QStringLiteral("Written by the KV-SHA1 authors.")),
              Caption);
}
