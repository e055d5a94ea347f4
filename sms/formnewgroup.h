#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace riz {

class TSortedListView;

// "Neuer Verteiler": a name and the contacts that become the new list's members. OK needs at
// least one member and a name that is free; it gives each chosen contact the list's name.
class TFormNewGroup final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormNewGroup)

public:
    explicit TFormNewGroup(QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormNewGroup"

    // Runs the dialog; true when a list was made (the table is changed, not yet written).
    static bool CreateGroup();

    QLineEdit* EName = nullptr;
    TSortedListView* LVMember = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnOKClick();
};

} // namespace riz
