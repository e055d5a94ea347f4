#pragma once

#include <QString>
#include <string>
#include <vector>

class QDialog;
class QHBoxLayout;
class QIcon;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QWidget;

namespace riz {

class TSortedListView;

// Pieces the address book's dialogs and lists share.

// A modal dialog with its caption, the banner strip, the shared look and a bold heading; the
// layout for what follows the heading.
QVBoxLayout* SetUpAddressDialog(QDialog* dialog, const QString& caption, const QString& heading);
// A row at the bottom of the dialog that holds its buttons at the right.
QHBoxLayout* AddDialogButtonRow(QVBoxLayout* layout);
// That row with a default button and "Abbrechen" (which rejects the dialog).
void AddOkCancelRow(QDialog* dialog, QVBoxLayout* layout, const QString& okText, QPushButton*& ok,
                    QPushButton*& cancel);
// The list of contacts of the member dialogs ("Name", "Handynummer", several selectable).
TSortedListView* AddMemberList(QDialog* dialog, QVBoxLayout* layout);

// The icon of a distribution list's row.
const QIcon& GroupIcon();

// A list of names and mobile numbers ("Name" and the second column's caption), several rows
// selectable, as the member, receiver and choice dialogs show them.
TSortedListView* MakeNameNumberList(QWidget* parent, const QString& numberCaption,
                                    bool multiSelect);
// Adds a row; a list row gets the group icon and no number.
void AddNameNumberRow(QTreeWidget* list, const std::string& name, const std::string& number,
                      bool isGroup);
// Marks a row as a distribution list (group icon) or reads the mark.
void MarkGroupRow(QTreeWidgetItem* item, bool isGroup);
bool IsGroupRow(const QTreeWidgetItem* item);

// The rows' texts in Windows-1252.
std::string RowName(const QTreeWidgetItem* item);
std::string RowText(const QTreeWidgetItem* item, int column);
// The selected rows in the order the list shows them.
std::vector<QTreeWidgetItem*> SelectedRowsInListOrder(const QTreeWidget* list);
// The first row (list order) whose name begins with the text without regard to case; -1 when
// none does.
int FirstRowStartingWith(const QTreeWidget* list, const std::string& text);
// Selects only that row, makes it current and scrolls it to the top of the list.
void SelectAndShowAtTop(QTreeWidget* list, int row);

} // namespace riz
