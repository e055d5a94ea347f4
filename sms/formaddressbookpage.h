#pragma once

#include "sms/addressbookpage.h"

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace riz {

class TSortedListView;

// The "Adressen" tab's contents: the widgets over TAddressBookPage. User input goes to the
// page's handlers; after each, UpdateView shows the search area and the count.
class TFormAddressBookPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormAddressBookPage)

public:
    explicit TFormAddressBookPage(QWidget* parent = nullptr);
    ~TFormAddressBookPage() override;

    TAddressBookPage& Page() { return *m_page; }
    // Takes the hooks and enables the buttons that have one.
    void InstallHooks(TAddressBookPage::THooks hooks);
    void UpdateView();

    // The SMS page's refresh step, and for the parts that change the address book.
    void FillAddressBookList();

    QPushButton* BtnOutlook = nullptr;
    QRadioButton* RBNameSearch = nullptr;
    QRadioButton* RBPartSearch = nullptr;
    QLineEdit* ENameSearch = nullptr;
    QLabel* LContactCount = nullptr;
    QLabel* LContact = nullptr;
    TSortedListView* LVAddressBook = nullptr;
    QPushButton* BtnNewContact = nullptr;
    QPushButton* BtnNewDistributionList = nullptr;
    QPushButton* BtnChangeContact = nullptr;
    QPushButton* BtnDeleteContact = nullptr;
    QPushButton* BtnSendSMSToContact = nullptr;
    QPushButton* BtnSaveContacts = nullptr;
    QPushButton* BitBtn1 = nullptr; // "Adressen laden"
    // The list's menu: "Neuer Kontakt", "Neuer Verteiler", "Ändern", "Löschen",
    // "SMS an Kontakt senden".
    QMenu* PopupMenu = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class TList;
    template <typename F> void Handle(F&& handler)
    {
        handler();
        UpdateView();
    }

    std::unique_ptr<TList> m_list;
    std::unique_ptr<TAddressBookPage> m_page;
};

// The address book page while it exists.
TFormAddressBookPage* FormAddressBookPage();

} // namespace riz
