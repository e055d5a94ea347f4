#pragma once

#include <QDialog>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QPushButton;

namespace riz {

class TSortedListView;

// A contact as the member dialogs list it: name and mobile number.
using TMemberRow = std::pair<std::string, std::string>;

// The contacts that may join a list: every contact of the profile that is not shown as a member
// (a member row with the same name and the same number, exact texts), sorted by name.
std::vector<TMemberRow> AddMemberCandidates(const std::vector<TMemberRow>& members);

// "Verteilerliste bearbeiten": the list's name and members. "Hinzufügen" and "Löschen" change
// the members of the list being edited at once; "Schliessen" (also Escape) checks the name and
// gives the members the new name when it was changed.
class TFormEditGroup final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormEditGroup)

public:
    explicit TFormEditGroup(std::string group, QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormEditGroup"

    // Runs the dialog for the list; the name field's text when it closed (the table is
    // changed, not yet written).
    static std::string EditGroup(const std::string& group);

    QLineEdit* EName = nullptr;
    TSortedListView* LVMember = nullptr;
    QPushButton* BtnAdd = nullptr;
    QPushButton* BtnDelete = nullptr;
    QPushButton* BtnClose = nullptr;

    void BtnAddClick();
    void BtnDeleteClick();
    void BtnCloseClick();
    // The members as the list shows them.
    std::vector<TMemberRow> ShownMembers() const;

protected:
    void reject() override; // Escape and the frame's close button are "Schliessen"

private:
    void ShowMembers();

    std::string m_group; // the list being edited, by its name when the dialog opened
};

// "Mitglieder hinzufügen": the contacts that may join, several selectable. OK or a double
// click gives each chosen one the list's name.
class TFormAddMember final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormAddMember)

public:
    TFormAddMember(std::string group, const std::vector<TMemberRow>& candidates,
                   QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormAddMember"

    TSortedListView* LVMember = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnOKClick();

private:
    std::string m_group;
};

} // namespace riz
