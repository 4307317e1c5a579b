#include "listwindow/ListPlace.h"

#include "fileio/FileAccess.h"
#include "fileio/ReplaceFile.h"
#include "fileio/WholeFile.h"
#include "gui/FileFailure.h"
#include "gui/Kitbox.h"
#include "gui/MessageBoxes.h"
#include "gui/ShownName.h"
#include "lists/ListFormat.h"
#include "listwindow/ListRows.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <sys/stat.h>

namespace {

// An old list larger than this is not compared, as the list window reads no larger list.
constexpr std::uint64_t kLargestOldList = std::uint64_t(2) << 30;

QString Quoted(const QByteArray &Name)
{
    return u'"' + ShownPath(Name) + u'"';
}

QList<QByteArray> Components(const QByteArray &Path)
{
    QList<QByteArray> Parts = Path.split('/');
    Parts.removeAll(QByteArray());
    return Parts;
}

// NamedFiles are the names of the files that a list's lines give, of any algorithm.
std::set<std::string> NamedFiles(std::string_view Bytes)
{
    ParsedChecksumList List;
    std::set<std::string> Names;
    if (ParseChecksumList(Bytes, List) != ListProblem::None)
        return Names;
    for (ListLine &Line : List.Lines)
        if (Line.Kind != ListLineKind::Malformed)
            Names.insert(std::move(Line.Name));
    return Names;
}

} // namespace

std::optional<QByteArray> ChooseListName(QWidget *Owner, const QByteArray &Folder,
                                         DigestAlgorithm Algorithm)
{
    QPointer<QFileDialog> Dialog =
        new QFileDialog(Owner, IIf(IsSwedish(), QStringLiteral("Spara listan som"),
                                   QStringLiteral("Save the list as")));
    Dialog->setObjectName(QStringLiteral("dlgListName"));
    Dialog->setAcceptMode(QFileDialog::AcceptSave);
    Dialog->setFileMode(QFileDialog::AnyFile);
    // The program asks before it replaces a file, in its own words and language.
    Dialog->setOption(QFileDialog::DontConfirmOverwrite);
    Dialog->setDirectory(QFile::decodeName(Folder));
    Dialog->selectFile(QString::fromLatin1(ListFileName(Algorithm)));
    const bool Chosen =
        Dialog->exec() == QDialog::Accepted && Dialog && !Dialog->selectedFiles().isEmpty();
    std::optional<QByteArray> Name;
    if (Chosen) {
        const QFileInfo Info(Dialog->selectedFiles().constFirst());
        if (QFileInfo(Info.absolutePath()) == QFileInfo(QFile::decodeName(Folder)))
            Name = Folder + '/' + QFile::encodeName(Info.fileName());
        else
            Name = QFile::encodeName(Info.absoluteFilePath());
    }
    delete Dialog;
    return Name;
}

// RelativeName gives Name's place below Folder ("SHA1SUMS", "sub/list"), or nothing when Name is

bool MayWriteList(QWidget *Owner, const QByteArray &ListName)
{
    const bool Swedish = IsSwedish();
    struct stat Existing {};
    if (::stat(ListName.constData(), &Existing) != 0)
        return true;
    if (!S_ISREG(Existing.st_mode)) {
        ShowError(Owner,
                  IIf(Swedish,
                      QStringLiteral("%1 finns redan och är ingen vanlig fil, så listan kan "
                                     "inte skrivas där."),
                      QStringLiteral("%1 exists already and is no regular file, so the list "
                                     "cannot be written there."))
                      .arg(Quoted(ListName)),
                  QString());
        return false;
    }
    return AskConfirmation(Owner,
                           IIf(Swedish,
                               QStringLiteral("Filen %1 finns redan. Vill du ersätta den med "
                                              "den nya listan?"),
                               QStringLiteral("The file %1 exists already. Do you want to "
                                              "replace it with the new list?"))
                               .arg(Quoted(ListName)),
                           QString());
}

QByteArray RealPath(const QByteArray &Path)
{
    char *Real = ::realpath(Path.constData(), nullptr);
    if (!Real)
        return {};
    QByteArray Result(Real);
    std::free(Real);
    return Result;
}

bool CanWriteListThere(QWidget *Owner, const QByteArray &ListName)
{
    const FileResult Probe = ProbeReplace(ListName.toStdString());
    if (Probe.Succeeded())
        return true;
    ShowError(Owner,
              IIf(IsSwedish(),
                  QStringLiteral("Listan %1 kan inte skrivas där: %2. Välj en annan plats."),
                  QStringLiteral("The list %1 cannot be written there: %2. Choose another "
                                 "place."))
                  .arg(Quoted(ListName), FileFailureReason(Probe)),
              QString());
    return false;
}

std::string ListNamePrefix(const QByteArray &Folder, const QByteArray &ListName)
{
    const qsizetype Slash = ListName.lastIndexOf('/');
    const QByteArray From = RealPath(Slash < 0 ? QByteArray(".") : ListName.left(Slash + 1));
    const QByteArray To = RealPath(Folder);
    if (From.isEmpty() || To.isEmpty() || From == To)
        return {};
    const QList<QByteArray> FromParts = Components(From), ToParts = Components(To);
    qsizetype Common = 0;
    while (Common < FromParts.size() && Common < ToParts.size() &&
           FromParts[Common] == ToParts[Common])
        ++Common;
    std::string Prefix;
    for (qsizetype Up = Common; Up < FromParts.size(); ++Up)
        Prefix += "../";
    for (qsizetype Down = Common; Down < ToParts.size(); ++Down)
        Prefix += ToParts[Down].toStdString() + '/';
    return Prefix;
}

OldListCoverage CompareWithOldList(const QByteArray &ListName, std::string_view NewList)
{
    LockedReadFile File;
    if (!File.Open(ListName.toStdString()).Succeeded())
        return {};
    const WholeFile Old = ReadWholeFile(File, kLargestOldList);
    if (!Old.Result.Succeeded())
        return {};
    const std::set<std::string> OldNames = NamedFiles(Old.Bytes);
    const std::set<std::string> NewNames = NamedFiles(NewList);
    OldListCoverage Coverage;
    Coverage.Named = OldNames.size();
    for (const std::string &Name : OldNames)
        Coverage.Kept += NewNames.count(Name);
    return Coverage;
}

bool MayReplaceOldList(QWidget *Owner, const QByteArray &ListName, std::string_view NewList,
                       QString &Why)
{
    Why.clear();
    const OldListCoverage Coverage = CompareWithOldList(ListName, NewList);
    if (Coverage.Kept == Coverage.Named)
        return true;
    const bool Swedish = IsSwedish();
    if (Coverage.Kept == 0) {
        Why = IIf(Swedish,
                  QStringLiteral("Den nya listan skulle inte ta med någon av de %1 filer som den "
                                 "gamla listan %2 tar med, så den gamla listan behölls."),
                  QStringLiteral("The new list would list none of the %1 files that the old list "
                                 "%2 lists, so the old list was kept."))
                  .arg(Coverage.Named)
                  .arg(Quoted(ListName));
        return false;
    }
    if (AskConfirmation(Owner,
                        IIf(Swedish,
                            QStringLiteral("Den nya listan skulle ta med %1 av de %2 filer som den "
                                           "gamla listan %3 tar med. Vill du ersätta den ändå?"),
                            QStringLiteral("The new list would list %1 of the %2 files that the "
                                           "old list %3 lists. Replace it anyway?"))
                            .arg(Coverage.Kept)
                            .arg(Coverage.Named)
                            .arg(Quoted(ListName)),
                        QString()))
        return true;
    Why = IIf(Swedish, QStringLiteral("Den gamla listan %1 behölls."),
              QStringLiteral("The old list %1 was kept."))
              .arg(Quoted(ListName));
    return false;
}

QString WrittenListText(const QByteArray &ListName, std::size_t LeftOut, std::size_t LinksOut)
{
    const bool Swedish = IsSwedish();
    QStringList Lines{IIf(Swedish, QStringLiteral("Listan %1 skrevs."),
                          QStringLiteral("The list %1 was written."))
                          .arg(ShownPath(ListName))};
    if (LeftOut == 1)
        Lines << IIf(Swedish, QStringLiteral("1 fil kunde inte läsas och är inte med i listan."),
                     QStringLiteral("1 file could not be read and is left out of the list."));
    else if (LeftOut != 0)
        Lines << IIf(Swedish, QStringLiteral("%1 filer kunde inte läsas och är inte med i listan."),
                     QStringLiteral("%1 files could not be read and are left out of the list."))
                     .arg(CountText(LeftOut));
    if (LinksOut == 1)
        Lines << IIf(
            Swedish,
            QStringLiteral("1 symbolisk länk leder ut ur mappen och är inte med i listan."),
            QStringLiteral("1 symbolic link leads out of the folder and is left out of "
                           "the list."));
    else if (LinksOut != 0)
        Lines << IIf(Swedish,
                     QStringLiteral("%1 symboliska länkar leder ut ur mappen och är inte med i "
                                    "listan."),
                     QStringLiteral("%1 symbolic links lead out of the folder and are left out "
                                    "of the list."))
                     .arg(CountText(LinksOut));
    return Lines.join(u' ');
}
