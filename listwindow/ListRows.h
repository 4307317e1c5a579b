// The table of the list window: one row per line of the list being checked (or per file of the
// folder being listed), read from the run (lists/ListRun.h) and never copied, so a list of a
// million lines costs the window a few bytes a row.
//
// Rows that are not OK come first, grouped by their verdict in the order of kVerdictOrder, then
// the rows still waiting, then the OK rows; within a group, the list's order. Only the rows whose
// verdicts came move (refresh, from the window's timer), from group to group (RowGroups.h), so a
// tick costs the rows that moved, not the rows of the list. The view's selection follows its rows
// through every move, so a user who selected rows to copy keeps them while the run goes on.
//
// Names are shown as gui/ShownName.h shows them, so that names that differ never look alike; a
// name shown with escapes has its bytes in its tool tip.
//
// Files of a new list that the walk of the folder could not reach (a folder without the right to
// read it) have no row in the run; they are rows of their own here, after the run's, as not
// readable.

#pragma once

#include "lists/FolderFiles.h"
#include "lists/ListRun.h"
#include "listwindow/RowGroups.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class ListRowModel : public QAbstractTableModel {
public:
    enum Column { NameColumn, SizeColumn, ResultColumn, ColumnCount };

    // Run is the run whose rows are shown; Extra the walk's problems of a new list (none for a
    // check). Creating tells how to word an OK row ("listed" rather than "OK").
    ListRowModel(const ListRun &Run, std::vector<FolderProblem> Extra, bool Creating,
                 QObject *Parent = nullptr);

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation,
                        int Role = Qt::DisplayRole) const override;

    // refresh takes the verdicts that came since the last call, moves their rows where they now
    // belong and lets the view repaint the sizes, which the run learns while rows wait.
    void refresh(ListRun &Run);

    // allRows is the number of rows, shown or not yet; rowCount the number the view is shown.
    // showFirst, before the model is given to a view, shows only the first Count rows, and
    // showMore shows up to Count more, true while some are still not shown: a view's setup is
    // linear in the rows (a tenth of a second for ten million), and a window that gives it a table
    // of millions a slice at a time keeps answering meanwhile. Every row is shown by default.
    std::size_t allRows() const { return m_groups.size(); }
    void showFirst(std::size_t Count);
    bool showMore(std::size_t Count);

    // rowText is the row shown at Row as copied: name, size and result separated by tabs.
    QString rowText(int Row) const;

    // setRowNotes has Note give each row of the run, by its index in the list, a note that its
    // result shows after it, in maroon ("OK - NOT SIGNED"): the list's signature does not vouch
    // for it. An empty note, or no Note, leaves the row as it is. Note is asked as a row is shown,
    // so that the rows of a signed list of millions are not marked all at once.
    using RowNote = std::function<QString(std::size_t Index)>;
    void setRowNotes(RowNote Note);

private:
    // The row at Row in the list's order (the run's index); the walk's problems follow the run's
    // rows.
    std::size_t listIndex(int Row) const { return m_groups.at(std::size_t(Row)); }
    QByteArray nameBytes(std::size_t Index) const;
    QString nameText(std::size_t Index) const;
    QString sizeText(std::size_t Index) const;
    QString resultText(std::size_t Index) const;
    QString noteText(std::size_t Index) const
    {
        return m_note && Index < m_verdicts.size() ? m_note(Index) : QString();
    }

    // algorithmText is what a checked row's verdict names: the algorithm that matched, the
    // candidates tried, or the algorithm not checked; empty when there is nothing to name.
    QString algorithmText(std::size_t Index, ListVerdict Verdict, const ListRow &Row) const;

    const ListRun &m_run;
    std::vector<FolderProblem> m_extra;
    bool m_creating;
    // The verdict of every run row as the table last showed it, and the rows in shown order.
    std::vector<ListVerdict> m_verdicts;
    RowGroups m_groups;
    RowNote m_note;
    std::size_t m_shown = ~std::size_t(0); // the rows the view is shown, from the first
};

// CountText writes Number with the grouping of the program's language: "1,234" and "1 234".
QString CountText(std::size_t Number);

// VerdictText is the word for Verdict in the result column and the language of the moment, with
// Reason's wording after it where the verdict has one ("not readable: permission denied").
// Creating words the verdicts of a new list's files. AlgorithmName is the algorithm that an OK
// row matched (none when the list named it), the candidates an Unmatched row tried ("SHA-256,
// SHA3-256 or BLAKE2s-256"), or the algorithm a NotChecked row is of.
QString VerdictText(ListVerdict Verdict, const FileResult &Reason, bool Creating,
                    const QString &AlgorithmName = QString());
