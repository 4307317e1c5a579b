/*
 * Settles where a new checksum list goes and writes it without silently dropping what an older
 * list there covered. The window code first asks for a name, for leave to replace a file and
 * whether the place can be written, all before any file is digested. Once the run is finished, a
 * background thread builds the list's bytes, compares the old list's names with the new ones, and
 * writes at once only when no old name would be lost. Otherwise the bytes stay unwritten in the
 * PreparedList, and the user's answer decides. The old and new names meet through one prefix,
 * which leads from the list's own folder to the listed folder.
 */
#include "listwindow/ListPlace.h"

#include "fileio/FileAccess.h"
#include "fileio/ReplaceFile.h"
#include "fileio/WholeFile.h"
#include "gui/FileFailure.h"
#include "gui/Kitbox.h"
#include "gui/MessageBoxes.h"
#include "gui/ShownName.h"
#include "lists/ListFormat.h"
#include "lists/ListRun.h"
#include "listwindow/ListRows.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// An old list larger than this is not compared, as the list window reads no larger list.
constexpr std::uint64_t kLargestOldList = std::uint64_t(2) << 30;

QString Quoted(const QByteArray &Name)
{
    return u'"' + ShownPath(Name) + u'"';
}

QList<QByteArray> Components(const QByteArray &Path)
{
    // Splitting "/data/photos" gives an empty part before the first slash; with the empty parts
    // gone the root folder has no components at all, which ListNamePrefix relies on.
    QList<QByteArray> Parts = Path.split('/');
    Parts.removeAll(QByteArray());
    return Parts;
}

// OldNames are the names of the files that the list at ListName gives, of any algorithm, sorted
// and each once; none when there is no checksum list there.
std::vector<std::string> OldNames(const QByteArray &ListName)
{
    LockedReadFile File;
    if (!File.Open(ListName.toStdString()).Succeeded())
        return {};
    // A file that cannot be opened, is over the limit or does not parse as a list gives no names,
    // and so counts as having nothing to lose.
    const WholeFile Old = ReadWholeFile(File, kLargestOldList);
    ParsedChecksumList List;
    if (!Old.Result.Succeeded() || ParseChecksumList(Old.Bytes, List) != ListProblem::None)
        return {};
    std::vector<std::string> Names;
    // A malformed line names no file, so it must not raise the count that the new list is measured
    // against.
    for (ListLine &Line : List.Lines)
        if (Line.Kind != ListLineKind::Malformed)
            Names.push_back(std::move(Line.Name));
    // std::unique drops only neighbouring duplicates, so the sort has to come first. A list that
    // gives a.iso twice counts it once, which keeps Named a number of files and not of lines.
    std::sort(Names.begin(), Names.end());
    Names.erase(std::unique(Names.begin(), Names.end()), Names.end());
    return Names;
}

// ListedNames are the names, relative to the folder, of the files that Run's new list holds
// (those ListRun::createdList writes a line for), sorted.
std::vector<std::string_view> ListedNames(const ListRun &Run)
{
    // These are views into the names that Run holds, so Run's listing must stay alive and
    // unchanged while the result is in use.
    std::vector<std::string_view> Names;
    Names.reserve(Run.rowCount());
    // A row and its file share one index. The verdicts accepted here have to match those that
    // createdList writes a line for, or the coverage would describe another list than the one
    // written.
    for (std::size_t Index = 0; Index < Run.rowCount(); ++Index)
        if (const ListVerdict Verdict = Run.row(Index).Verdict;
            Verdict == ListVerdict::OK || Verdict == ListVerdict::AttackFound)
            Names.push_back(Run.listing().Files[Index].Name);
    // CompareWithOldList looks names up by binary search, which needs this order.
    std::sort(Names.begin(), Names.end());
    return Names;
}

// CompareWithOldList counts the files of the old list at ListName that the new list of Run, whose
// names have Prefix before them, names too.
OldListCoverage CompareWithOldList(const QByteArray &ListName, const ListRun &Run,
                                   std::string_view Prefix)
{
    const std::vector<std::string> Old = OldNames(ListName);
    OldListCoverage Coverage;
    Coverage.Named = Old.size();
    // Named and Kept are both 0 here, and being equal they let PrepareList write without a further
    // question.
    if (Old.empty())
        return Coverage;
    const std::vector<std::string_view> New = ListedNames(Run);
    // Each old name adds 1 or 0. With the prefix "../photos/", the old name "../photos/a.jpg" is
    // looked up as "a.jpg", while "b.jpg" lacks the prefix and counts as lost. The prefix test
    // must stand first, since substr throws when the name is shorter than the prefix.
    for (const std::string_view Name : Old)
        Coverage.Kept += Name.starts_with(Prefix) &&
                         std::binary_search(New.begin(), New.end(), Name.substr(Prefix.size()));
    return Coverage;
}

} // namespace

std::optional<QByteArray> ChooseListName(QWidget *Owner, const QByteArray &Folder,
                                         DigestAlgorithm Algorithm)
{
    // exec() runs an event loop in which Owner, and the dialog with it, may be deleted. The
    // QPointer then turns null, which is why it is tested after exec() and why the delete below
    // does no harm.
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
        // When the choice lies in the listed folder, Folder's own bytes are kept instead of being
        // encoded back from a QString, which can lose bytes that are not valid in the file name
        // encoding.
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
    // Every failure of stat counts as nothing to replace, not just a missing file;
    // OpenCreateWindow goes on to CanWriteListThere, which tests the place itself.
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
    // Given a null buffer, realpath allocates the result with malloc, so it is copied and then
    // released with free. A path that does not resolve gives an empty array, which callers test
    // for.
    char *Real = ::realpath(Path.constData(), nullptr);
    if (!Real)
        return {};
    QByteArray Result(Real);
    std::free(Real);
    return Result;
}

bool CanWriteListThere(QWidget *Owner, const QByteArray &ListName)
{
    // Probing before the window opens lets a bad place be reported before the folder's files are
    // digested, not after.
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

// ListNamePrefix gives what must stand before a name relative to Folder so that it holds from the
// list's own folder. For the folder /data/photos, a list in /data/lists gets "../photos/", one in
// /data gets "photos/", one in /data/photos/sub gets "../", and one in the folder itself gets
// nothing.
std::string ListNamePrefix(const QByteArray &Folder, const QByteArray &ListName)
{
    // Both folders are resolved first, because ".." steps counted across a symbolic link would
    // lead elsewhere.
    const qsizetype Slash = ListName.lastIndexOf('/');
    const QByteArray From = RealPath(Slash < 0 ? QByteArray(".") : ListName.left(Slash + 1));
    const QByteArray To = RealPath(Folder);
    if (From.isEmpty() || To.isEmpty() || From == To)
        return {};
    const QList<QByteArray> FromParts = Components(From), ToParts = Components(To);
    // Whole components are compared, not characters, so /data/photo and /data/photos share only
    // "data". Each component left in From then costs one "../", and each one left in To is stepped
    // into by name.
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

PreparedList PrepareList(const ListRun &Run, const QByteArray &Folder, const QByteArray &ListName,
                         const std::atomic<bool> *Stop)
{
    PreparedList List;
    List.Name = ListName;
    const std::string Prefix = ListNamePrefix(Folder, ListName);
    List.Bytes = Run.createdList(&List.LeftOut, Prefix);
    // The comparison reads the old list under the very name that ReplaceFile is about to take, so
    // it must come before the write.
    List.Coverage = CompareWithOldList(ListName, Run, Prefix);
    // Stop is looked at once, just before the write, and may be null. When a name would be lost or
    // the stop is set, Written keeps its initial value and Bytes still holds the finished list.
    if (List.Coverage.Kept == List.Coverage.Named &&
        !(Stop && Stop->load(std::memory_order_acquire)))
        List.Written = ReplaceFile(ListName.toStdString(), List.Bytes);
    return List;
}

// The thread uses Run by reference and this object's m_stop and m_ready, so both objects must
// outlive it and stay where they are. Folder, ListName and Ready are moved into the thread.
PreparingList::PreparingList(const ListRun &Run, QByteArray Folder, QByteArray ListName,
                             std::function<void()> Ready)
{
    std::promise<PreparedList> List;
    // The future is taken before the promise moves into the thread.
    m_list = List.get_future();
    m_thread = std::jthread([this, &Run, Folder = std::move(Folder), ListName = std::move(ListName),
                             Ready = std::move(Ready), List = std::move(List)]() mutable {
        try {
            List.set_value(PrepareList(Run, Folder, ListName, &m_stop));
        } catch (...) {
            // Out of memory, say: the window shows it when it takes the list.
            List.set_exception(std::current_exception());
        }
        // The result is set before the flag, so whoever reads m_ready as true with acquire order
        // finds m_list ready and does not block. Ready comes last and runs on this thread, outside
        // the try, so an exception leaving it would end the program.
        m_ready.store(true, std::memory_order_release);
        Ready();
    });
}

bool MayReplaceOldList(QWidget *Owner, const QByteArray &ListName, const OldListCoverage &Coverage,
                       QString &Why)
{
    Why.clear();
    // This also covers an old list without names, 0 of 0, so the refusal below always has a real
    // number to show. With 10 old names, 10 kept passes silently, 4 kept asks the user, and 0 kept
    // is refused without asking.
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
    // The file name is filled in last, so that a "%1" or "%2" within it is not taken for a place
    // to put a count.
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
    // One file gets a sentence of its own for the sake of grammar, and zero adds none; the links
    // below follow the same pattern.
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
