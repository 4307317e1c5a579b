/*
 * Presents a ListRun as a Qt table whose rows are grouped by verdict, the most urgent first. The
 * model keeps its own copy of the verdicts, and m_groups translates between a row's place in the
 * table and its index in the list; the two must change together, which refresh does as the run
 * reports rows. Texts are not stored: data finds the list index of a place and builds the name,
 * size or result when the view asks. Folder entries that could not be reached follow the run's
 * rows in the index range and count as Unreadable.
 */
#include "listwindow/ListRows.h"

#include "gui/FileFailure.h"
#include "gui/FileProgress.h"
#include "gui/Kitbox.h"
#include "gui/ShownName.h"

#include <QByteArray>
#include <QColor>
#include <QLocale>
#include <algorithm>
#include <array>

namespace {

// Where each verdict's rows go, first to last: what needs the user's eye most comes first.
constexpr std::array<ListVerdict, kListVerdictCount> kVerdictOrder{
    ListVerdict::AttackFound, ListVerdict::Failed,  ListVerdict::Unmatched,  ListVerdict::Changed,
    ListVerdict::Unreadable,  ListVerdict::Missing, ListVerdict::NotChecked, ListVerdict::Stopped,
    ListVerdict::Pending,     ListVerdict::OK};

// Every verdict has its place, and only one.
static_assert(
    [] {
        // The array has exactly as many places as there are verdicts, so once every verdict has
        // been seen none can stand there twice. A verdict left out of the order stops the build
        // here.
        std::array<bool, kListVerdictCount> Seen{};
        for (const ListVerdict Verdict : kVerdictOrder)
            Seen[std::size_t(Verdict)] = true;
        for (const bool Each : Seen)
            if (!Each)
                return false;
        return true;
    }(),
    "kVerdictOrder must hold every verdict once");

// The group of each verdict's rows (RowGroups.h): its place in kVerdictOrder.
constexpr std::array<std::uint8_t, kListVerdictCount> kGroupOf = [] {
    // The inverse of kVerdictOrder: AttackFound stands at place 0 and gets group 0, Failed gets 1,
    // Unreadable 4, Pending 8 and OK 9. Reordering kVerdictOrder is therefore enough to change the
    // order of the table.
    std::array<std::uint8_t, kListVerdictCount> Group{};
    for (std::size_t Place = 0; Place < kVerdictOrder.size(); ++Place)
        Group[std::size_t(kVerdictOrder[Place])] = std::uint8_t(Place);
    return Group;
}();

std::vector<ListVerdict> Verdicts(const ListRun &Run)
{
    std::vector<ListVerdict> Each(Run.rowCount());
    for (std::size_t Row = 0; Row < Each.size(); ++Row)
        Each[Row] = Run.row(Row).Verdict;
    return Each;
}

// Groups are the groups of Verdicts' rows, then of Extra rows more, which count as Unreadable.
std::vector<std::uint8_t> Groups(const std::vector<ListVerdict> &Verdicts, std::size_t Extra)
{
    // Every entry starts as Unreadable and the run's rows then overwrite theirs: with three
    // verdicts and two extra rows, entries 0 to 2 follow the verdicts and entries 3 and 4 stay in
    // group 4.
    std::vector<std::uint8_t> Group(Verdicts.size() + Extra,
                                    kGroupOf[std::size_t(ListVerdict::Unreadable)]);
    for (std::size_t Row = 0; Row < Verdicts.size(); ++Row)
        Group[Row] = kGroupOf[std::size_t(Verdicts[Row])];
    return Group;
}

QString WithReason(const QString &Word, const FileResult &Reason)
{
    return Word + QStringLiteral(": ") + FileFailureReason(Reason);
}

} // namespace

// The digits are grouped by the language of the program's texts, not by the system's locale:
// 1234567 reads "1,234,567" in English.
QString CountText(std::size_t Number)
{
    const QLocale Locale(IsSwedish() ? QLocale::Swedish : QLocale::English,
                         IsSwedish() ? QLocale::Sweden : QLocale::UnitedStates);
    return Locale.toString(qulonglong(Number));
}

// What AlgorithmName means depends on the verdict: for OK the algorithm that matched, for
// Unmatched the candidates already joined into one text, for NotChecked the algorithm that the
// line asks for. Reason is used only for Unreadable and Changed.
QString VerdictText(ListVerdict Verdict, const FileResult &Reason, bool Creating,
                    const QString &AlgorithmName)
{
    const bool Swedish = IsSwedish();
    // Empty in a check, so the cases for files that a new list omits can append it without asking
    // again.
    const QString LeftOut = Creating ? IIf(Swedish, QStringLiteral(" (utelämnad ur listan)"),
                                           QStringLiteral(" (left out of the list)"))
                                     : QString();
    switch (Verdict) {
    case ListVerdict::Pending:
        return {};
    case ListVerdict::OK:
        if (Creating)
            return IIf(Swedish, QStringLiteral("med i listan"), QStringLiteral("listed"));
        return AlgorithmName.isEmpty() ? QStringLiteral("OK")
                                       : QStringLiteral("OK (%1)").arg(AlgorithmName);
    case ListVerdict::Unmatched:
        return IIf(Swedish,
                   QStringLiteral("stämmer inte med %1: listan kan vara gjord med en annan "
                                  "algoritm"),
                   QStringLiteral("matches no %1: the list may use another algorithm"))
            .arg(AlgorithmName);
    case ListVerdict::Failed:
        return IIf(Swedish, QStringLiteral("FEL: en annan kontrollsumma"),
                   QStringLiteral("FAILED: another digest"));
    case ListVerdict::Missing:
        return IIf(Swedish, QStringLiteral("saknas"), QStringLiteral("missing")) + LeftOut;
    case ListVerdict::Unreadable:
        return WithReason(
                   IIf(Swedish, QStringLiteral("kan inte läsas"), QStringLiteral("not readable")),
                   Reason) +
               LeftOut;
    case ListVerdict::Changed:
        return WithReason(IIf(Swedish, QStringLiteral("ändrades medan den lästes"),
                              QStringLiteral("changed while read")),
                          Reason) +
               LeftOut;
    case ListVerdict::AttackFound:
        // The file's digest is listed in a new list all the same: it is the file's digest.
        return IIf(Swedish,
                   QStringLiteral("KOLLISIONSATTACK: filen bär spår av en attack mot SHA-1"),
                   QStringLiteral("COLLISION ATTACK: the file shows signs of an attack on SHA-1"));
    case ListVerdict::NotChecked:
        // An empty name means that the line holds no checksum at all; a line with an algorithm
        // that is not handled comes with some text for it, even if only "unknown algorithm".
        if (AlgorithmName.isEmpty())
            return IIf(Swedish, QStringLiteral("inte kontrollerad: ingen rad med kontrollsumma"),
                       QStringLiteral("not checked: no checksum line"));
        return IIf(Swedish, QStringLiteral("inte kontrollerad: %1"),
                   QStringLiteral("not checked: %1"))
            .arg(AlgorithmName);
    case ListVerdict::Stopped:
        // After Stop no list is written at all, so nothing is "left out of" one.
        return IIf(Swedish, QStringLiteral("stoppad"), QStringLiteral("stopped"));
    }
    return {};
}

// The initialisers depend on the order of the members in the class: m_groups is built from
// m_verdicts and from the size of m_extra, so both must be declared before it. Run is kept by
// reference and must outlive the model.
ListRowModel::ListRowModel(const ListRun &Run, std::vector<FolderProblem> Extra, bool Creating,
                           QObject *Parent)
    : QAbstractTableModel(Parent), m_run(Run), m_extra(std::move(Extra)), m_creating(Creating),
      m_verdicts(Verdicts(Run)), m_groups(kListVerdictCount, Groups(m_verdicts, m_extra.size()))
{}

// A valid Parent gives 0 because a table's cells have no children. m_shown may exceed the number
// of rows, so it is cut to that number here and not where it is set.
int ListRowModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(std::min(m_shown, m_groups.size()));
}

// Sends no signal about rows, so it belongs before a view reads the model; after that, showMore
// adds rows in the way a view can follow.
void ListRowModel::showFirst(std::size_t Count)
{
    m_shown = Count;
}

// Returns whether rows are still held back. With 2,500 rows, 1,000 of them shown and a Count of
// 1,000, it adds rows 1000 to 1999 and returns true; the next call adds 2000 to 2499 and returns
// false. Count must be at least 1, since the range given to Qt includes its last row.
bool ListRowModel::showMore(std::size_t Count)
{
    const std::size_t Shown = std::size_t(rowCount());
    if (Shown == m_groups.size())
        return false;
    const std::size_t Then = std::min(m_groups.size(), Shown + Count);
    beginInsertRows({}, int(Shown), int(Then - 1));
    // The count has to change between the begin and end calls, as the view may ask for rowCount on
    // either side.
    m_shown = Then;
    endInsertRows();
    return Then < m_groups.size();
}

int ListRowModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : ColumnCount;
}

// Index is a place in the list, not in the table. Those below m_verdicts.size() are the run's rows
// and the rest are extras: with 10 verdicts, index 12 is m_extra[2]. A run for a new list has its
// names in the folder listing, a check has them in the parsed lines.
QByteArray ListRowModel::nameBytes(std::size_t Index) const
{
    if (Index >= m_verdicts.size())
        return QByteArray::fromStdString(m_extra[Index - m_verdicts.size()].Name);
    if (m_creating)
        return QByteArray::fromStdString(m_run.listing().Files[Index].Name);
    return QByteArray::fromStdString(m_run.list().Lines[Index].Name);
}

QString ListRowModel::nameText(std::size_t Index) const
{
    return ShownPath(nameBytes(Index));
}

QString ListRowModel::sizeText(std::size_t Index) const
{
    if (Index >= m_verdicts.size())
        return {};
    const ListRow Row = m_run.row(Index);
    // SizeKnown keeps a file of zero bytes, which shows its size, apart from one whose size is not
    // known, which shows nothing.
    return Row.SizeKnown ? FileSizeText(Row.Size) : QString();
}

// Supplies the AlgorithmName that VerdictText expects for the same verdict. It reads the parsed
// list, so it is for a check's rows only, never for an extra row or a new list.
QString ListRowModel::algorithmText(std::size_t Index, ListVerdict Verdict,
                                    const ListRow &Row) const
{
    const ListLine &Line = m_run.list().Lines[Index];
    const bool Swedish = IsSwedish();
    switch (Verdict) {
    case ListVerdict::OK:
        // Said only where the list left it open: which of the candidates it was.
        return Line.Certain ? QString() : QString::fromUtf8(Info(Row.Matched).Name);
    case ListVerdict::Unmatched:
        return QString::fromStdString(
            NamesOf(Line.Candidates, Swedish ? std::string_view("eller") : std::string_view("or")));
    case ListVerdict::NotChecked:
        // The empty text makes VerdictText say that the line has no checksum, so it must not be
        // returned for a line that merely uses an unsupported algorithm.
        if (Line.Kind != ListLineKind::OtherAlgorithm)
            return {};
        return Line.AlgorithmName.empty() ? IIf(Swedish, QStringLiteral("okänd algoritm"),
                                                QStringLiteral("unknown algorithm"))
                                          : QString::fromStdString(Line.AlgorithmName);
    default:
        return {};
    }
}

QString ListRowModel::resultText(std::size_t Index) const
{
    // An extra row has no counterpart in the run, so its text is made from the error number that
    // the walk stored, and it must return before m_run.row is asked.
    if (Index >= m_verdicts.size())
        return VerdictText(ListVerdict::Unreadable,
                           FileResult::Fail(m_extra[Index - m_verdicts.size()].Error), m_creating);
    const ListRow Row = m_run.row(Index);
    // The verdict that the table was sorted by, so that a row does not say more than its place.
    const ListVerdict Verdict = m_verdicts[Index];
    // A new list has no parsed lines to look an algorithm up in, so the name is left empty there.
    QString Text = VerdictText(Verdict, Row.Reason, m_creating,
                               m_creating ? QString() : algorithmText(Index, Verdict, Row));
    if (Row.SlashName)
        Text +=
            IIf(IsSwedish(), QStringLiteral(" (läst med / för \\, som i en lista från Windows)"),
                QStringLiteral(" (read with / for \\, as in a list from Windows)"));
    // A waiting row has no text of its own, so its note stands alone, without the dash.
    if (const QString Note = noteText(Index); !Note.isEmpty())
        return Text.isEmpty() ? Note : Text + QStringLiteral(" - ") + Note;
    return Text;
}

// Notes are looked up each time a result is built, so replacing the function needs no rebuilt
// rows, only a repaint of the result column.
void ListRowModel::setRowNotes(RowNote Note)
{
    m_note = std::move(Note);
    if (m_groups.size() != 0)
        emit dataChanged(index(0, ResultColumn), index(rowCount() - 1, ResultColumn));
}

QVariant ListRowModel::data(const QModelIndex &Index, int Role) const
{
    // The bound is the number of rows shown, not of all rows, so a place still held back gives
    // nothing.
    if (!Index.isValid() || Index.row() >= rowCount())
        return {};
    if (Role == Qt::TextAlignmentRole && Index.column() == SizeColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // A reason too long for its column can be read whole in the tool tip.
    if (Role == Qt::ToolTipRole && Index.column() == ResultColumn)
        return resultText(listIndex(Index.row()));
    // A name shown with escapes has its bytes in the tool tip.
    if (Role == Qt::ToolTipRole && Index.column() == NameColumn) {
        const QString Tip = RawNameTip(nameBytes(listIndex(Index.row())));
        return Tip.isEmpty() ? QVariant() : Tip;
    }
    // A row with a note has its result in dark red; an empty variant leaves the others in the
    // view's own colour.
    if (Role == Qt::ForegroundRole && Index.column() == ResultColumn) {
        if (!noteText(listIndex(Index.row())).isEmpty())
            return QColor(0x80, 0x00, 0x00);
        return {};
    }
    if (Role != Qt::DisplayRole)
        return {};
    const std::size_t Row = listIndex(Index.row());
    switch (Index.column()) {
    case NameColumn:
        return nameText(Row);
    case SizeColumn:
        return sizeText(Row);
    case ResultColumn:
        return resultText(Row);
    }
    return {};
}

QVariant ListRowModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    // Row headers and the other roles keep Qt's defaults.
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    const bool Swedish = IsSwedish();
    switch (Section) {
    case NameColumn:
        return IIf(Swedish, QStringLiteral("Namn"), QStringLiteral("Name"));
    case SizeColumn:
        return IIf(Swedish, QStringLiteral("Storlek"), QStringLiteral("Size"));
    case ResultColumn:
        return IIf(Swedish, QStringLiteral("Resultat"), QStringLiteral("Result"));
    }
    return {};
}

// An unknown size or an empty result leaves its field empty but keeps the tabs, so each text stays
// in the same field on every row.
QString ListRowModel::rowText(int Row) const
{
    const std::size_t Index = listIndex(Row);
    return nameText(Index) + u'\t' + sizeText(Index) + u'\t' + resultText(Index);
}

// Takes the rows that the run reports as finished, updates the copied verdicts and moves the
// changed rows to their new groups in one layout change. A row that goes from Pending to Failed at
// index 7 becomes the move {7, 8, 1}: list index, old group, new group.
void ListRowModel::refresh(ListRun &Run)
{
    std::vector<RowGroups::Move> Moves;
    for (const std::size_t Index : Run.takeFinished()) {
        const ListVerdict Verdict = Run.row(Index).Verdict;
        if (Index < m_verdicts.size() && m_verdicts[Index] != Verdict) {
            Moves.push_back({std::uint32_t(Index), kGroupOf[std::size_t(m_verdicts[Index])],
                             kGroupOf[std::size_t(Verdict)]});
            // Stored at once, so an index that is reported twice makes no second move from a group
            // it has already left.
            m_verdicts[Index] = Verdict;
        }
    }
    // An empty table has no last row to name in the signals below.
    if (m_groups.size() == 0)
        return;
    if (Moves.empty()) {
        // Sizes come in while rows wait; only the rows on the screen are painted again.
        emit dataChanged(index(0, SizeColumn), index(rowCount() - 1, SizeColumn));
        return;
    }
    // Sent before the persistent indexes are read, because a view may create more of them in
    // answer to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The rows that the view keeps (its selection, its current row) are found again after the
    // move by their rows' new places, each a binary search: no walk of every row.
    const QModelIndexList Before = persistentIndexList();
    std::vector<std::uint32_t> ListOf;
    ListOf.reserve(std::size_t(Before.size()));
    // Read before m_groups.move, while the old places still lead to the right list rows.
    for (const QModelIndex &Kept : Before)
        ListOf.push_back(m_groups.at(std::size_t(Kept.row())));
    m_groups.move(std::move(Moves));
    QModelIndexList After;
    After.reserve(Before.size());
    for (qsizetype Kept = 0; Kept < Before.size(); ++Kept) {
        const std::uint32_t Row = ListOf[std::size_t(Kept)];
        // m_verdicts already holds the new verdicts, so this is the group the row has just moved
        // to, which placeOf needs for its search. Extra rows never change group.
        const std::uint8_t Group = Row < m_verdicts.size()
                                       ? kGroupOf[std::size_t(m_verdicts[Row])]
                                       : kGroupOf[std::size_t(ListVerdict::Unreadable)];
        After << index(int(m_groups.placeOf(Row, Group)), Before[Kept].column());
    }
    // Qt pairs the two lists by position, so After must have one entry for each in Before, in the
    // same order.
    changePersistentIndexList(Before, After);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
