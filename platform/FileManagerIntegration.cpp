#include "platform/FileManagerIntegration.h"

#include "platform/Platform.h"
#include "platform/internal/EntryOwnership.h"
#include "platform/internal/FileManagerEntries.h"
#include "platform/internal/ThunarList.h"

#include <algorithm>
#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

using namespace platform::internal;

// In the user's data folder.
const QByteArray kServiceMenu = QByteArrayLiteral("kio/servicemenus/kvsha1.desktop");
const QByteArray kScriptFolder = QByteArrayLiteral("nautilus/scripts");
const QByteArray kNemoAction = QByteArrayLiteral("nemo/actions/kvsha1.nemo_action");
const QByteArray kFileManagerAction = QByteArrayLiteral("file-manager/actions/kvsha1.desktop");
// In the user's configuration folder, with Thunar's list (kThunarList).
const QByteArray kCajaScriptFolder = QByteArrayLiteral("caja/scripts");
// Where GNOME Files and Caja give a script the full paths of the chosen files.
const QByteArray kNautilusSelection = QByteArrayLiteral("NAUTILUS_SCRIPT_SELECTED_FILE_PATHS");
const QByteArray kCajaSelection = QByteArrayLiteral("CAJA_SCRIPT_SELECTED_FILE_PATHS");

using Problem = IntegrationProblem;

// addThunarAction puts the action that starts ExecutablePath, offered as VerbText, into the list.
std::optional<Problem> addThunarAction(const QByteArray &Path, const QString &VerbText,
                                       const QString &ExecutablePath)
{
    const std::optional<QByteArray> Action = thunarEntry(VerbText, ExecutablePath);
    if (!Action)
        return Problem{Problem::Kind::CannotCarryPath, Path, 0};
    return addToThunarList(Path, *Action);
}

// userFolder returns the folder that the environment variable Variable names when it is set to an
// absolute path, else Fallback below the home folder. Path components are dropped only where that
// cannot change the folder named: empty ones and ".". A ".." stays for the kernel to resolve,
// since a symbolic link before it decides where it leads.
QByteArray userFolder(const char *Variable, const QByteArray &Fallback)
{
    auto Clean = [](const QByteArray &Path) {
        QList<QByteArray> Kept;
        for (const QByteArray &Part : Path.split('/')) {
            if (!Part.isEmpty() && Part != ".")
                Kept << Part;
        }
        return '/' + Kept.join('/');
    };
    const QByteArray Configured = qgetenv(Variable);
    if (Configured.startsWith('/'))
        return Clean(Configured);
    QByteArray Home = qgetenv("HOME");
    if (!Home.startsWith('/')) {
        const passwd *User = ::getpwuid(::getuid());
        Home = User && User->pw_dir ? QByteArray(User->pw_dir) : QByteArray("/");
    }
    return Clean(Home + '/' + Fallback);
}

// EntryFiles are the files of one file manager's entry that the program may own.
struct EntryFiles {
    FileManager manager;
    QList<QByteArray> paths;
};

// entryFiles lists them in the order of the entries, the scripts of both verb texts included.
// Thunar's entry is an action in a list that is never the program's, so it has none.
QList<EntryFiles> entryFiles()
{
    const QByteArray Data = userDataFolder() + '/';
    const QByteArray Config = userConfigFolder() + '/';
    auto Scripts = [](const QByteArray &Folder) {
        QList<QByteArray> Paths;
        for (const QString &Verb : kIntegrationVerbTexts)
            Paths << Folder + '/' + scriptName(Verb);
        return Paths;
    };
    return {
        {FileManager::Dolphin, {Data + kServiceMenu}},
        {FileManager::GnomeFiles, Scripts(Data + kScriptFolder)},
        {FileManager::Nemo, {Data + kNemoAction}},
        {FileManager::Thunar, {}},
        {FileManager::Caja, Scripts(Config + kCajaScriptFolder)},
        {FileManager::PcManFmQt, {Data + kFileManagerAction}},
    };
}

// toRestart picks, from Reached, the file managers that read their entries only when they start
// and are installed. A file manager without its program on $PATH (a D-Bus-started one, say) is
// left out: naming one that the user does not have would only confuse.
QList<FileManager> toRestart(const QList<FileManager> &Reached)
{
    const std::pair<FileManager, QByteArray> ReadAtStart[] = {
        {FileManager::Thunar, QByteArrayLiteral("thunar")},
        {FileManager::PcManFmQt, QByteArrayLiteral("pcmanfm-qt")},
    };
    QList<FileManager> Result;
    for (const auto &[Manager, Program] : ReadAtStart) {
        if (Reached.contains(Manager) && isProgramOnPath(Program))
            Result << Manager;
    }
    return Result;
}

} // namespace

int filesChosenInFileManager()
{
    bool Valid = false;
    const int Count = qEnvironmentVariableIntValue(kChosenFilesVariable, &Valid);
    return Valid && Count > 1 ? Count : 0;
}

QByteArray userDataFolder()
{
    return userFolder("XDG_DATA_HOME", ".local/share");
}

QByteArray userConfigFolder()
{
    return userFolder("XDG_CONFIG_HOME", ".config");
}

QList<QByteArray> fileManagerEntryPaths()
{
    QList<QByteArray> Paths;
    for (const EntryFiles &Entry : entryFiles())
        Paths << Entry.paths;
    return Paths;
}

IntegrationOutcome addFileManagerIntegration(const QString &VerbText,
                                             const QByteArray &ExecutablePath)
{
    Q_ASSERT(kIntegrationVerbTexts.contains(VerbText));
    if (!canCarry(ExecutablePath))
        return {{}, {{Problem::Kind::UnsafeExecutablePath, ExecutablePath, {}}}, {}};

    const QByteArray Data = userDataFolder() + '/';
    const QByteArray Config = userConfigFolder() + '/';
    // Desktop entries, actions and Thunar's list are UTF-8 text; the scripts are bytes.
    const std::optional<QString> Program = utf8Text(ExecutablePath);
    IntegrationOutcome Outcome;
    auto Reach = [&Outcome](FileManager Manager, std::optional<Problem> Failed) {
        if (Failed)
            Outcome.problems << *Failed;
        else
            Outcome.reached << Manager;
    };
    // TextEntry writes the entry under Path that Write makes of the program's path as text.
    auto TextEntry = [&Program](const QByteArray &Path, auto Write) -> std::optional<Problem> {
        if (!Program)
            return Problem{Problem::Kind::CannotCarryPath, Path, 0};
        return Write(Path, *Program);
    };
    // Scripts writes the script of VerbText into Folder and deletes the other verb text's, which
    // does not decide whether the file manager is reached. The new script takes over the folders
    // that the other one recorded.
    auto Scripts = [&](FileManager Manager, const QByteArray &Folder, const QByteArray &Variable) {
        int Inherited = 0;
        for (const QString &Other : kIntegrationVerbTexts) {
            if (scriptName(Other) != scriptName(VerbText))
                Inherited = std::max(Inherited, foldersMadeFor(Folder + '/' + scriptName(Other)));
        }
        Reach(Manager, writeEntry(Folder + '/' + scriptName(VerbText),
                                  nautilusScript(ExecutablePath, Variable), 0755, Inherited));
        for (const QString &Other : kIntegrationVerbTexts) {
            if (scriptName(Other) == scriptName(VerbText))
                continue;
            if (auto Failed = removeEntry(Folder + '/' + scriptName(Other)))
                Outcome.problems << *Failed;
        }
    };

    Reach(FileManager::Dolphin,
          TextEntry(Data + kServiceMenu, [&](const QByteArray &Path, const QString &Text) {
              return writeEntry(Path, serviceMenu(VerbText, Text), 0755);
          }));
    Scripts(FileManager::GnomeFiles, Data + kScriptFolder, kNautilusSelection);
    Reach(FileManager::Nemo,
          TextEntry(Data + kNemoAction, [&](const QByteArray &Path, const QString &Text) {
              return writeEntry(Path, nemoAction(VerbText, Text), 0644);
          }));
    Reach(FileManager::Thunar,
          TextEntry(Config + kThunarList, [&](const QByteArray &Path, const QString &Text) {
              return addThunarAction(Path, VerbText, Text);
          }));
    Scripts(FileManager::Caja, Config + kCajaScriptFolder, kCajaSelection);
    Reach(FileManager::PcManFmQt,
          TextEntry(Data + kFileManagerAction, [&](const QByteArray &Path, const QString &Text) {
              return writeEntry(Path, fileManagerAction(VerbText, Text), 0644);
          }));
    Outcome.toRestart = toRestart(Outcome.reached);
    return Outcome;
}

IntegrationOutcome removeFileManagerIntegration()
{
    IntegrationOutcome Outcome;
    // The folders go once every entry is gone, since entries share the folders above their own.
    QList<QByteArray> Made;
    for (const EntryFiles &Entry : entryFiles()) {
        QList<std::optional<Problem>> Steps;
        for (const QByteArray &Path : Entry.paths)
            Steps << removeEntry(Path, &Made);
        if (Entry.manager == FileManager::Thunar)
            Steps << removeFromThunarList(userConfigFolder() + '/' + kThunarList, Made);
        // Someone else's file or action left in place does not keep a file manager from being
        // reached: none of the program's is left there. A list that could not be read may still
        // hold the program's action.
        bool Gone = true;
        for (const std::optional<Problem> &Step : Steps) {
            if (!Step)
                continue;
            Outcome.problems << *Step;
            Gone = Gone && !Step->isFailure() && Step->kind != Problem::Kind::NotWellFormed;
        }
        if (Gone)
            Outcome.reached << Entry.manager;
    }
    Outcome.problems << removeEmptyFolders(Made);
    Outcome.toRestart = toRestart(Outcome.reached);
    return Outcome;
}

} // namespace platform
