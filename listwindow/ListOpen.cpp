#include "listwindow/ListOpen.h"

#include "fileio/Descriptor.h"
#include "fileio/FileAccess.h"
#include "gui/Application.h"
#include "gui/ErrorReason.h"
#include "gui/Kitbox.h"
#include "gui/MessageBoxes.h"
#include "gui/OpenDialog.h"
#include "gui/ShownName.h"
#include "lists/FolderFiles.h"
#include "lists/ListFormat.h"
#include "listwindow/ListPlace.h"
#include "listwindow/ListPreparation.h"
#include "listwindow/ListWindow.h"
#include "listwindow/SignaturePanel.h"
#include "platform/Platform.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Quoted(const QByteArray &Name)
{
    return u'"' + ShownPath(Name) + u'"';
}

// AbsoluteName makes Name absolute against the working folder, so that a list's relative names
// keep meaning its own folder whatever the working folder does later.
QByteArray AbsoluteName(const QByteArray &Name)
{
    if (Name.startsWith('/'))
        return Name;
    std::string Folder(4096, '\0');
    while (!::getcwd(Folder.data(), Folder.size())) {
        if (errno != ERANGE)
            return Name;
        Folder.resize(Folder.size() * 2);
    }
    Folder.resize(std::char_traits<char>::length(Folder.c_str()));
    QByteArray Result = QByteArray::fromStdString(Folder);
    if (!Result.endsWith('/'))
        Result += '/';
    return Result + Name;
}

// ListTypeProblem says why Name, by its type, is no list to read: missing, a folder, a FIFO or a
// device, which is never opened; nothing when it is a regular file.
std::optional<QString> ListTypeProblem(const QByteArray &Name)
{
    const bool Swedish = IsSwedish();
    struct stat Info {};
    if (Name.isEmpty() || Name.contains('\0') || ::stat(Name.constData(), &Info) != 0)
        return ListReadFailureText(Name, FileResult::Fail(Name.isEmpty() ? ENOENT : errno));
    if (S_ISDIR(Info.st_mode))
        return IIf(Swedish,
                   QStringLiteral("%1 är en mapp, inte en lista med kontrollsummor. Välj listan "
                                  "själv (SHA256SUMS, SHA1SUMS, ...)."),
                   QStringLiteral("%1 is a folder, not a checksum list. Choose the list itself "
                                  "(SHA256SUMS, SHA1SUMS, ...)."))
            .arg(Quoted(Name));
    if (!S_ISREG(Info.st_mode))
        return IIf(Swedish,
                   QStringLiteral("%1 är ingen vanlig fil (utan en FIFO, en enhet eller en "
                                  "socket), så den lästes inte som en lista."),
                   QStringLiteral("%1 is no regular file (but a FIFO, a device or a socket), so "
                                  "it was not read as a list."))
            .arg(Quoted(Name));
    return std::nullopt;
}

// A dropped file is taken for a checksum list when its first lines, up to this many bytes, parse
// as one: the window that checks it reads and parses it whole on a thread of its own, and the drop
// of a file of gigabytes costs the window it was dropped on no more than this read.
constexpr std::size_t kListSniffBytes = 64 * 1024;

// BeginsAsList tells whether the file Name begins as a checksum list: its first kListSniffBytes,
// without the line cut at their end when the file is longer, parse as one.
bool BeginsAsList(const QByteArray &Name)
{
    if (ListTypeProblem(Name))
        return false;
    const Descriptor File = Descriptor::Open(Name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (!File.Valid())
        return false;
    std::string Bytes(kListSniffBytes + 1, '\0');
    std::size_t Got = 0;
    while (Got < Bytes.size()) {
        const ssize_t Read = File.Read(Bytes.data() + Got, Bytes.size() - Got);
        if (Read < 0)
            return false;
        if (Read == 0)
            break;
        Got += std::size_t(Read);
    }
    Bytes.resize(Got);
    if (Got > kListSniffBytes) {
        const std::size_t End = Bytes.rfind('\n', kListSniffBytes - 1);
        if (End == std::string::npos)
            return false; // no line of a list is that long
        Bytes.resize(End + 1);
    }
    ParsedChecksumList List;
    return ParseChecksumList(Bytes, List) == ListProblem::None;
}

TfrmList *ShowWindow(ListJob Job)
{
    auto *Window = new TfrmList(std::move(Job));
    Window->show();
    return Window;
}

// The algorithms a new list may have, the default first: those whose lists downloads publish and
// whose GNU tools (sha256sum, sha512sum, b2sum, sha1sum) read them back.
constexpr DigestAlgorithm kListAlgorithms[] = {DigestAlgorithm::SHA256, DigestAlgorithm::SHA512,
                                               DigestAlgorithm::BLAKE2b512, DigestAlgorithm::SHA1};

// ChooseAlgorithm asks for the new list's algorithm; std::nullopt when the user gave up.
std::optional<DigestAlgorithm> ChooseAlgorithm(QWidget *Owner)
{
    const bool Swedish = IsSwedish();
    QStringList Choices;
    for (const DigestAlgorithm Algorithm : kListAlgorithms)
        Choices << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(Info(Algorithm).Name),
                                                 QString::fromLatin1(ListFileName(Algorithm)));
    QPointer<QInputDialog> Dialog = new QInputDialog(Owner);
    Dialog->setObjectName(QStringLiteral("dlgListAlgorithm"));
    Dialog->setWindowTitle(IIf(Swedish, QStringLiteral("Skapa lista med kontrollsummor"),
                               QStringLiteral("Create a checksum list")));
    Dialog->setLabelText(IIf(Swedish, QStringLiteral("Algoritm för listan:"),
                             QStringLiteral("Algorithm of the list:")));
    Dialog->setComboBoxItems(Choices);
    Dialog->setComboBoxEditable(false);
    // The box is no wider than its label by itself, which cuts its title short in the title bar.
    Dialog->setMinimumWidth(Dialog->fontMetrics().horizontalAdvance(Dialog->windowTitle()) * 3 / 2 +
                            120);
    const bool Chosen = Dialog->exec() == QDialog::Accepted && Dialog;
    std::optional<DigestAlgorithm> Algorithm;
    if (Chosen && Choices.contains(Dialog->textValue()))
        Algorithm = kListAlgorithms[Choices.indexOf(Dialog->textValue())];
    delete Dialog;
    return Algorithm;
}

// elsewhere; both compared as the kernel resolves their folders.
std::string RelativeName(const QByteArray &Folder, const QByteArray &Name)
{
    const QByteArray Top = RealPath(Folder);
    const qsizetype Slash = Name.lastIndexOf('/');
    const QByteArray Parent = RealPath(Slash < 0 ? QByteArray(".") : Name.left(Slash + 1));
    if (Top.isEmpty() || Parent.isEmpty())
        return {};
    const QByteArray Base = Name.mid(Slash + 1);
    if (Parent == Top)
        return Base.toStdString();
    const QByteArray Prefix = Top.endsWith('/') ? Top : Top + '/';
    if (!Parent.startsWith(Prefix))
        return {};
    return (Parent.mid(Prefix.size()) + '/' + Base).toStdString();
}

} // namespace

TfrmList *OpenCheckWindow(QWidget *Owner, const QByteArray &ListName,
                          const QList<QByteArray> &Keyrings)
{
    const QByteArray Name = AbsoluteName(ListName);
    if (const std::optional<QString> Problem = ListTypeProblem(Name)) {
        ShowError(Owner, *Problem, QString());
        return nullptr;
    }
    bool Refused = false;
    std::shared_ptr<ListSignatureJob> Keys = LoadListKeyrings(Owner, Keyrings, Refused);
    if (Refused)
        return nullptr;
    ListJob Job;
    Job.What = ListJob::Kind::Check;
    Job.ListName = Name;
    Job.Preparation = ListPreparation::ForCheck(Name, std::move(Keys));
    return ShowWindow(std::move(Job));
}

namespace {

// ListableFolder gives the absolute name of the folder FolderName, without a '/' at its end, or
// says to the user why it cannot be listed and gives nothing.
std::optional<QByteArray> ListableFolder(QWidget *Owner, const QByteArray &FolderName)
{
    const bool Swedish = IsSwedish();
    QByteArray Folder = AbsoluteName(FolderName);
    while (Folder.size() > 1 && Folder.endsWith('/'))
        Folder.chop(1);
    struct stat Info {};
    if (::stat(Folder.constData(), &Info) != 0) {
        ShowError(Owner,
                  IIf(Swedish, QStringLiteral("Mappen %1 kunde inte läsas: %2."),
                      QStringLiteral("The folder %1 could not be read: %2."))
                      .arg(Quoted(Folder), ErrorReason(errno)),
                  QString());
        return std::nullopt;
    }
    if (!S_ISDIR(Info.st_mode)) {
        ShowError(
            Owner,
            IIf(Swedish, QStringLiteral("%1 är ingen mapp."), QStringLiteral("%1 is not a folder."))
                .arg(Quoted(Folder)),
            QString());
        return std::nullopt;
    }
    return Folder;
}

} // namespace

TfrmList *OpenCreateWindow(QWidget *Owner, const QByteArray &FolderName,
                           std::optional<DigestAlgorithm> Algorithm, const QList<QByteArray> &Only)
{
    const std::optional<QByteArray> Folder = ListableFolder(Owner, FolderName);
    if (!Folder)
        return nullptr;
    if (!Algorithm)
        Algorithm = ChooseAlgorithm(Owner);
    if (!Algorithm)
        return nullptr;
    const std::optional<QByteArray> ListName = ChooseListName(Owner, *Folder, *Algorithm);
    if (!ListName || !MayWriteList(Owner, *ListName) || !CanWriteListThere(Owner, *ListName))
        return nullptr;

    ListJob Job;
    Job.What = ListJob::Kind::Create;
    Job.Folder = *Folder;
    Job.ListName = *ListName;
    Job.Algorithm = *Algorithm;
    Job.Preparation =
        ListPreparation::ForCreate(*Folder, *Algorithm, RelativeName(*Folder, *ListName), Only);
    return ShowWindow(std::move(Job));
}

void ChooseListToCheck(QWidget *Owner)
{
    TOpenDialog Dialog(Owner);
    Dialog.setTitle(IIf(IsSwedish(), QStringLiteral("Kontrollera lista med kontrollsummor"),
                        QStringLiteral("Check a checksum list")));
    Dialog.setFilter(IIf(IsSwedish(), QStringLiteral("Alla filer (*.*)|*.*"),
                         QStringLiteral("All files (*.*)|*.*")));
    if (Dialog.execute())
        OpenCheckWindow(Owner, QFile::encodeName(Dialog.fileName()));
}

void ChooseFolderToList(QWidget *Owner)
{
    QPointer<QFileDialog> Dialog =
        new QFileDialog(Owner, IIf(IsSwedish(), QStringLiteral("Skapa lista med kontrollsummor"),
                                   QStringLiteral("Create a checksum list")));
    Dialog->setObjectName(QStringLiteral("dlgListFolder"));
    Dialog->setFileMode(QFileDialog::Directory);
    Dialog->setOption(QFileDialog::ShowDirsOnly);
    const bool Chosen =
        Dialog->exec() == QDialog::Accepted && Dialog && !Dialog->selectedFiles().isEmpty();
    const QString Folder = Chosen ? Dialog->selectedFiles().constFirst() : QString();
    delete Dialog;
    if (Chosen)
        OpenCreateWindow(Owner, QFile::encodeName(Folder));
}

void OpenDropped(QWidget *Owner, const QList<QByteArray> &Names)
{
    if (Names.isEmpty())
        return;
    if (Names.size() == 1 && platform::fileExists(Names.front()) &&
        BeginsAsList(AbsoluteName(Names.front()))) {
        OpenCheckWindow(Owner, Names.front());
        return;
    }
    struct stat Info {};
    if (Names.size() == 1 && ::stat(Names.front().constData(), &Info) == 0 &&
        S_ISDIR(Info.st_mode)) {
        OpenCreateWindow(Owner, Names.front());
        return;
    }
    // Files from one folder, as a file manager drags them: a list for that folder, of them alone.
    const QByteArray First = AbsoluteName(Names.front());
    const QByteArray Folder = First.left(std::max<qsizetype>(First.lastIndexOf('/'), 1));
    QList<QByteArray> Only;
    for (const QByteArray &Name : Names) {
        const QByteArray Absolute = AbsoluteName(Name);
        if (Absolute.startsWith(Folder + '/'))
            Only << Absolute.mid(Folder.size() + 1);
    }
    OpenCreateWindow(Owner, Folder, std::nullopt, Only);
}

ListCommandLine RunListCommandLine()
{
    const QList<QByteArray> Parameters = platform::commandLineParameterBytes();
    QList<QByteArray> Keyrings;
    bool KeyringMissing = false; // a --keyring at the end, without its file
    for (qsizetype I = 0; I < Parameters.size(); ++I)
        if (Parameters[I] == kKeyringSwitch) {
            if (++I < Parameters.size())
                Keyrings << Parameters[I];
            else
                KeyringMissing = true;
        }
    for (qsizetype I = 0; I < Parameters.size(); ++I) {
        if (Parameters[I] == kKeyringSwitch) {
            ++I; // its file is no switch, whatever its name
            continue;
        }
        const bool Check = Parameters[I] == kCheckSwitch;
        if (!Check && Parameters[I] != kCreateSwitch)
            continue;
        ListCommandLine Result;
        Result.Found = true;
        // No main window sets the title in the program's language this time.
        SetApplicationTitle(IIf(IsSwedish(), kSwedishApplicationTitle, kEnglishApplicationTitle));
        // A keyring that the user meant to name but did not would leave the list's signature
        // judged without the keys the user chose.
        if (I + 1 >= Parameters.size() || KeyringMissing) {
            const QByteArray Message =
                (KeyringMissing
                     ? IIf(IsSwedish(), QStringLiteral("kvsha1: --keyring behöver en nyckelfil\n"),
                           QStringLiteral("kvsha1: --keyring needs a keyring file\n"))
                 : Check ? IIf(IsSwedish(), QStringLiteral("kvsha1: --check behöver en lista\n"),
                               QStringLiteral("kvsha1: --check needs a list\n"))
                         : IIf(IsSwedish(), QStringLiteral("kvsha1: --create behöver en mapp\n"),
                               QStringLiteral("kvsha1: --create needs a folder\n")))
                    .toUtf8();
            std::fwrite(Message.constData(), 1, std::size_t(Message.size()), stderr);
            Result.ExitCode = 2;
            return Result;
        }
        const QByteArray &Name = Parameters[I + 1];
        Result.Window =
            Check ? OpenCheckWindow(nullptr, Name, Keyrings) : OpenCreateWindow(nullptr, Name);
        Result.Opened = Result.Window != nullptr;
        Result.ExitCode = Result.Opened ? 0 : 1;
        return Result;
    }
    return {};
}
