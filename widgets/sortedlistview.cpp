#include "widgets/sortedlistview.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <algorithm>

namespace riz {

TSortedListView::TSortedListView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false); // the list sorts itself with its own comparison
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    // Grid lines between the cells, as the record lists have always shown them.
    // An item style sheet also takes over the selection's look: without a rule of its own the
    // selected line is drawn in the highlighted-text colour on a pale background, unreadable.
    setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; "
                                 "border-bottom: 1px solid #d0d0d0; }"
                                 "QTreeView::item:selected { background: palette(highlight); "
                                 "color: palette(highlighted-text); }"));
    connect(header(), &QHeaderView::sectionClicked, this, &TSortedListView::ListViewColumnClick);
}

void TSortedListView::SetDateColumn(int column)
{
    if (column == m_dateColumn)
        return;
    m_dateColumn = column;
    viewport()->update();
}

void TSortedListView::SetDateColumnType(TDateColumnType type)
{
    if (type == m_dateColumnType)
        return;
    m_dateColumnType = type;
    viewport()->update();
}

void TSortedListView::SetSortColumn(int column)
{
    if (column == m_sortColumn)
        return;
    m_sortColumn = column;
    viewport()->update();
}

void TSortedListView::SetSortOnColumnClick(bool on)
{
    if (on == m_sortOnColumnClick)
        return;
    m_sortOnColumnClick = on;
    viewport()->update();
}

void TSortedListView::SetColumnTag(int column, int tag)
{
    if (column < 0)
        return;
    if (static_cast<size_t>(column) >= m_tags.size())
        m_tags.resize(static_cast<size_t>(column) + 1, 0);
    m_tags[static_cast<size_t>(column)] = tag;
}

int TSortedListView::ColumnTag(int column) const
{
    if (column < 0 || static_cast<size_t>(column) >= m_tags.size())
        return 0;
    return m_tags[static_cast<size_t>(column)];
}

void TSortedListView::SetDataColumn(int column)
{
    SetColumnTag(column, -1);
    // Data columns at the end leave the list's columns: a row keeps the texts of columns
    // beyond the list's (sorting and the forms read them), but neither the header nor a
    // screen reader offers them, which a hidden column would (as an empty column header). A
    // data column between shown ones is hidden.
    int shown = columnCount();
    while (shown > 0 && ColumnTag(shown - 1) == -1)
        --shown;
    if (shown < columnCount())
        setColumnCount(shown);
    else
        setColumnHidden(column, true);
}

QString TSortedListView::SortText(const QTreeWidgetItem* item) const
{
    return item->text(m_sortColumn);
}

int TSortedListView::ListViewCompare(const QTreeWidgetItem* item1,
                                     const QTreeWidgetItem* item2) const
{
    if (!m_sortOnColumnClick)
        return 0;
    return ListViewCompareTexts(SortText(item1), SortText(item2), m_dateColumn == m_sortColumn,
                                m_dateColumnType, m_descending);
}

void TSortedListView::Sort()
{
    const int n = topLevelItemCount();
    if (n < 2 || !m_sortOnColumnClick)
        return; // without the comparison every pair is equal
    QTreeWidgetItem* current = currentItem();
    std::vector<QTreeWidgetItem*> items;
    items.reserve(static_cast<size_t>(n));
    for (int i = n - 1; i >= 0; --i)
        items.push_back(takeTopLevelItem(i));
    std::reverse(items.begin(), items.end());
    // The comparison is no ordering for every pair: two empty texts give -1 and two equal
    // dates +1 whichever comes first, and the descending flag negates both. The sort takes
    // "less" from the ascending comparison, with such pairs as equal, and reverses the order
    // of the arguments for descending, so that equal rows keep their order both ways.
    auto ascendingLess = [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        const QString ta = SortText(a);
        const QString tb = SortText(b);
        if (ta.isEmpty() && tb.isEmpty())
            return false;
        return ListViewCompareTexts(ta, tb, m_dateColumn == m_sortColumn, m_dateColumnType, false) <
               0;
    };
    if (m_descending)
        std::stable_sort(items.begin(), items.end(),
                         [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                             return ascendingLess(b, a);
                         });
    else
        std::stable_sort(items.begin(), items.end(), ascendingLess);
    QList<QTreeWidgetItem*> list(items.begin(), items.end());
    addTopLevelItems(list);
    if (current)
        setCurrentItem(current);
}

void TSortedListView::ListViewColumnClick(int column)
{
    if (!m_sortOnColumnClick)
        return;
    m_sortColumn = column;
    m_descending = column == m_lastSortedColumn && !m_descending;
    Sort();
    m_lastSortedColumn = m_sortColumn;
}

void TSortedListView::SortByColumn(int column)
{
    m_sortColumn = column;
    m_descending = false;
    Sort();
    m_lastSortedColumn = column;
}

QString TSortedListView::ListViewInfoTip(const QTreeWidgetItem* item) const
{
    QStringList lines;
    const QTreeWidgetItem* head = headerItem();
    for (int c = 0; c < columnCount(); ++c) {
        const QString text = item->text(c);
        if (!text.isEmpty() && ColumnTag(c) == 0)
            lines << head->text(c) + QStringLiteral(": ") + text;
    }
    return lines.join(QLatin1Char('\n'));
}

bool TSortedListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_showInfoTips) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QTreeWidgetItem* item = itemAt(help->pos());
        const QString tip = item ? ListViewInfoTip(item) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

} // namespace riz
