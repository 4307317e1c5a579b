// The list window's table as a screen reader reads it. Qt's own accessible table answers what is
// selected by listing every selected cell, and its view tells the reader of a new selection the
// same way: with ten million rows selected (Ctrl+A, to copy them) that is seconds for each
// question and for each change, in which the window does not answer. Here the counts come from
// the selection's ranges, and a change is told by its first cell, so both cost the same for ten
// rows as for ten million. Everything else is Qt's own table: its cells, headers and events. Its
// column headers are drawn as if no column were selected: Qt finds out whether one is, and whether
// its neighbours are, by a walk of the rows at every painting of the header. Its rows' header,
// hidden and of one fixed height, is not asked before each move of the rows to walk them for
// sections of their own, of which it has none.

#pragma once

#include <QTableView>

class ListTableView : public QTableView {
    Q_OBJECT
public:
    explicit ListTableView(QWidget *Parent = nullptr);
    void setModel(QAbstractItemModel *Model) override;
    void setSelectionModel(QItemSelectionModel *Selection) override;

protected:
    void selectionChanged(const QItemSelection &Selected,
                          const QItemSelection &Deselected) override;
};
