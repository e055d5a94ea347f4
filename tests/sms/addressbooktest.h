#pragma once

#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "widgets/sortedlistview.h"

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace riz::test {

// The message boxes and the program's own dialogs shown since the last call, each as
// "kind: text" (texts in UTF-8; a dialog's text is its caption).
inline std::vector<std::string> TakeShown()
{
    std::vector<std::string> shown;
    for (const ModalHook::Record& r : ModalHook::History())
        shown.push_back(r.kind + ": " + Cp1252ToUtf8(r.text));
    ModalHook::ClearHistory();
    return shown;
}

// "kind: text" of a string-table text, as TakeShown() lists it.
inline std::string Box(const std::string& kind, int id)
{
    return kind + ": " + Cp1252ToUtf8(LoadStr(id));
}

// The rows of a list as it shows them: the name, with " [Gruppe]" for a row with an icon.
inline std::vector<std::string> ListRows(const QTreeWidget* list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows.push_back(item->text(0).toStdString() + (item->icon(0).isNull() ? "" : " [Gruppe]"));
    }
    return rows;
}

inline std::vector<std::string> SelectedNames(const QTreeWidget* list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            names.push_back(list->topLevelItem(i)->text(0).toStdString());
    return names;
}

// Selects the rows of these names (UTF-8), as a user would with Ctrl held.
inline void SelectRows(QTreeWidget* list, const std::vector<std::string>& names)
{
    list->clearSelection();
    for (const std::string& name : names) {
        const auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly, 0);
        if (!found.isEmpty())
            found.front()->setSelected(true);
    }
}

// Runs a dialog of that kind with the driver, typed for the dialog's class. A dialog that the
// driver left open fails the test and is closed, so that a wrong step cannot hang the run.
template <typename TForm> void Drive(const std::string& kind, std::function<void(TForm&)> driver)
{
    DialogDriver::Push(kind, [driver, kind](QDialog& dialog) {
        QPointer<QDialog> open(&dialog);
        QTimer::singleShot(5000, &dialog, [open, kind] {
            if (open && open->isVisible()) {
                ADD_FAILURE() << kind << " was left open by its driver";
                open->done(QDialog::Rejected);
            }
        });
        driver(static_cast<TForm&>(dialog));
    });
}

// A double click on a row, as the mouse gives it: press, release, then the second click.
inline void DoubleClickRow(QTreeWidget* list, QTreeWidgetItem* item)
{
    list->scrollToItem(item);
    // In the first column: a wide row reaches beyond the visible part of the list.
    const QRect row = list->visualItemRect(item);
    const QPoint at(row.left() + 12, row.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// A task runner that records the task ids and answers with the queued results
// (runner result, result code).
struct RecordingRunner
{
    std::vector<int> Tasks;
    std::deque<std::pair<int, int>> Results;
    std::function<void(int taskId)> OnRun;

    std::function<int(int, int&)> Hook()
    {
        return [this](int taskId, int& resultCode) {
            Tasks.push_back(taskId);
            if (OnRun)
                OnRun(taskId);
            if (Results.empty())
                return 2;
            const auto [r, code] = Results.front();
            Results.pop_front();
            resultCode = code;
            return r;
        };
    }
};

} // namespace riz::test
