#include "listwindow/ListTable.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleObject>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLibraryInfo>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Spans = std::vector<std::pair<int, int>>; // rows First to Last, sorted, apart

// SelectedSpans are the rows of Column that Selection covers, its ranges (which may overlap)
// joined.
Spans SelectedSpans(const QItemSelection &Selection, int Column)
{
    Spans Rows;
    for (const QItemSelectionRange &Range : Selection)
        if (Range.left() <= Column && Column <= Range.right())
            Rows.emplace_back(Range.top(), Range.bottom());
    std::sort(Rows.begin(), Rows.end());
    Spans Joined;
    for (const auto &[First, Last] : Rows)
        if (!Joined.empty() && First <= Joined.back().second + 1)
            Joined.back().second = std::max(Joined.back().second, Last);
        else
            Joined.emplace_back(First, Last);
    return Joined;
}

// Common are the rows that both A and B hold.
Spans Common(const Spans &A, const Spans &B)
{
    Spans Both;
    for (std::size_t I = 0, J = 0; I < A.size() && J < B.size();) {
        const int First = std::max(A[I].first, B[J].first);
        const int Last = std::min(A[I].second, B[J].second);
        if (First <= Last)
            Both.emplace_back(First, Last);
        A[I].second < B[J].second ? ++I : ++J;
    }
    return Both;
}

int Count(const Spans &Rows)
{
    int Total = 0;
    for (const auto &[First, Last] : Rows)
        Total += Last - First + 1;
    return Total;
}

// TableAccessible is Qt's accessible table for the view (Generic), but for the questions about
// the selection, which it answers from the selection's ranges.
class TableAccessible : public QAccessibleObject, public QAccessibleTableInterface {
public:
    TableAccessible(QTableView *View, QAccessibleInterface *Generic)
        : QAccessibleObject(View), m_view(View), m_generic(Generic),
          m_genericId(QAccessible::uniqueId(Generic)), m_table(Generic->tableInterface())
    {}
    // Qt's table stays in Qt's cache under an id of its own (see TableFactory): it goes with this.
    ~TableAccessible() override { QAccessible::deleteAccessibleInterface(m_genericId); }

    void *interface_cast(QAccessible::InterfaceType Type) override
    {
        if (Type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return m_generic->interface_cast(Type);
    }
    QWindow *window() const override { return m_generic->window(); }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation Match) const override
    {
        return m_generic->relations(Match);
    }
    QAccessibleInterface *focusChild() const override { return m_generic->focusChild(); }
    QAccessibleInterface *childAt(int X, int Y) const override { return m_generic->childAt(X, Y); }
    QAccessibleInterface *parent() const override { return m_generic->parent(); }
    QAccessibleInterface *child(int Index) const override { return m_generic->child(Index); }
    int childCount() const override { return m_generic->childCount(); }
    int indexOfChild(const QAccessibleInterface *Child) const override
    {
        return m_generic->indexOfChild(Child);
    }
    QString text(QAccessible::Text Which) const override { return m_generic->text(Which); }
    QRect rect() const override { return m_generic->rect(); }
    QAccessible::Role role() const override { return m_generic->role(); }
    QAccessible::State state() const override { return m_generic->state(); }

    QAccessibleInterface *cellAt(int Row, int Column) const override
    {
        return m_table->cellAt(Row, Column);
    }
    QAccessibleInterface *caption() const override { return m_table->caption(); }
    QAccessibleInterface *summary() const override { return m_table->summary(); }
    QString columnDescription(int Column) const override
    {
        return m_table->columnDescription(Column);
    }
    QString rowDescription(int Row) const override { return m_table->rowDescription(Row); }
    int columnCount() const override { return m_table->columnCount(); }
    int rowCount() const override { return m_table->rowCount(); }
    bool selectRow(int Row) override { return m_table->selectRow(Row); }
    bool selectColumn(int Column) override { return m_table->selectColumn(Column); }
    bool unselectRow(int Row) override { return m_table->unselectRow(Row); }
    bool unselectColumn(int Column) override { return m_table->unselectColumn(Column); }
    bool isRowSelected(int Row) const override { return m_table->isRowSelected(Row); }
    void modelChange(QAccessibleTableModelChangeEvent *Event) override
    {
        m_table->modelChange(Event);
    }
    // Every selected cell is an interface of its own: as many as there are, whatever it costs.
    QList<QAccessibleInterface *> selectedCells() const override
    {
        return m_table->selectedCells();
    }

    int selectedCellCount() const override
    {
        int Cells = 0;
        for (int Column = 0; Column < columnCount(); ++Column)
            Cells += Count(SelectedSpans(selection(), Column));
        return Cells;
    }
    QList<int> selectedRows() const override
    {
        QList<int> Rows;
        for (const auto &[First, Last] : wholeRows())
            for (int Row = First; Row <= Last; ++Row)
                Rows << Row;
        return Rows;
    }
    int selectedRowCount() const override { return Count(wholeRows()); }
    QList<int> selectedColumns() const override
    {
        QList<int> Columns;
        for (int Column = 0; Column < columnCount(); ++Column)
            if (isColumnSelected(Column))
                Columns << Column;
        return Columns;
    }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    bool isColumnSelected(int Column) const override
    {
        const Spans Rows = SelectedSpans(selection(), Column);
        return rowCount() > 0 && Rows.size() == 1 && Rows[0].first == 0 &&
               Rows[0].second == rowCount() - 1;
    }

private:
    QItemSelection selection() const
    {
        const QItemSelectionModel *Model = m_view->selectionModel();
        return Model ? Model->selection() : QItemSelection();
    }
    // wholeRows are the rows selected in every column.
    Spans wholeRows() const
    {
        const QItemSelection Selection = selection();
        if (columnCount() == 0)
            return {};
        Spans Rows = SelectedSpans(Selection, 0);
        for (int Column = 1; Column < columnCount() && !Rows.empty(); ++Column)
            Rows = Common(Rows, SelectedSpans(Selection, Column));
        return Rows;
    }

    QTableView *m_view;
    QAccessibleInterface *m_generic;
    QAccessible::Id m_genericId;
    QAccessibleTableInterface *m_table;
};

// TableFactory gives a ListTableView its TableAccessible around the table that Qt makes for it,
// which it asks Qt for by the same object once more, this factory standing aside meanwhile. Qt
// caches both for the object, the last one answering for it; a Qt built with its assertions on
// asserts that an object is cached once, and there the view keeps Qt's own table alone.
QAccessibleInterface *TableFactory(const QString &ClassName, QObject *Object)
{
    static bool Asking = false;
    if (Asking || ClassName != QLatin1String("ListTableView") || QLibraryInfo::isDebugBuild())
        return nullptr;
    Asking = true;
    QAccessibleInterface *Generic = QAccessible::queryAccessibleInterface(Object);
    Asking = false;
    if (!Generic || !Generic->tableInterface())
        return nullptr;
    return new TableAccessible(static_cast<QTableView *>(Object), Generic);
}

} // namespace

ListTableView::ListTableView(QWidget *Parent) : QTableView(Parent)
{
    static const bool Installed = [] {
        QAccessible::installFactory(TableFactory);
        return true;
    }();
    (void)Installed;
}

void ListTableView::setModel(QAbstractItemModel *Model)
{
    QTableView::setModel(Model);
    // Before every move of the rows, the rows' header walks all its sections for those of a size,
    // a place or a state of their own, to keep them across the move: 9 ms for ten million rows,
    // at each tick that moved any. A header that is hidden and whose sections all have the one
    // fixed height has none, so it is spared the walk; after the move it is told as before.
    if (Model && verticalHeader()->isHidden() &&
        verticalHeader()->sectionResizeMode(0) == QHeaderView::Fixed &&
        !verticalHeader()->sectionsMoved() && verticalHeader()->hiddenSectionCount() == 0)
        disconnect(Model, &QAbstractItemModel::layoutAboutToBeChanged, verticalHeader(), nullptr);
}

void ListTableView::setSelectionModel(QItemSelectionModel *Selection)
{
    QTableView::setSelectionModel(Selection);
    // The rows are what the user selects; the column headers get a selection of their own, always
    // empty, so that painting them asks no question of the rows' selection (see the header file).
    if (Selection && Selection->model())
        horizontalHeader()->setSelectionModel(
            new QItemSelectionModel(Selection->model(), horizontalHeader()));
}

void ListTableView::selectionChanged(const QItemSelection &Selected,
                                     const QItemSelection &Deselected)
{
    // QTableView would list every cell of both to tell the reader about the first of each.
    if (QAccessible::isActive()) {
        QAccessibleInterface *Face = QAccessible::queryAccessibleInterface(this);
        QAccessibleTableInterface *Table = Face ? Face->tableInterface() : nullptr;
        const auto Tell = [&](const QItemSelection &Ranges, QAccessible::Event Kind) {
            if (!Table || Ranges.isEmpty())
                return;
            const QModelIndex First = Ranges.first().topLeft();
            QAccessibleEvent Event(this, Kind);
            Event.setChild(Face->indexOfChild(Table->cellAt(First.row(), First.column())));
            QAccessible::updateAccessibility(&Event);
        };
        Tell(Selected, QAccessible::SelectionAdd);
        Tell(Deselected, QAccessible::SelectionRemove);
    }
    QAbstractItemView::selectionChanged(Selected, Deselected);
}
