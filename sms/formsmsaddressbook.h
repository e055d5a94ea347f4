#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace riz {

class TSortedListView;

// A row chosen in the "An..." dialog.
struct TReceiverChoice
{
    std::string Name;
    std::string Number; // contacts only
    bool IsGroup = false;
};

// The receiver text with the chosen rows appended, each name followed by ";". A row is left out
// when the text already names it (at its start or after a ";", exact case), and a contact also
// when the text already holds its number that way.
std::string AppendChosenReceivers(std::string receiverText,
                                  const std::vector<TReceiverChoice>& chosen);

// " An...   ": the contacts with a mobile number, then the distribution lists, to add to the
// receiver field. Typing into the search field brings the first name that begins with the
// text to the top of the list. An empty address book shows how to fill it instead.
class TFormSMSAddressBook final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormSMSAddressBook)

public:
    explicit TFormSMSAddressBook(QWidget* parent = nullptr);
    int Execute(); // DialogDriver kind "TFormSMSAddressBook"

    // Runs the dialog over DataModuleAddresses->ReceiverText, which OK extends.
    static void ChooseReceivers();

    QStackedWidget* Pages = nullptr; // the list, or the texts of an empty address book
    QLineEdit* ESearch = nullptr;
    TSortedListView* ListView1 = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    bool AddressBookEmpty() const { return m_empty; }
    void ESearchChange();
    void BtnOKClick(); // also a double click on a row

private:
    bool m_empty = true;
};

} // namespace riz
