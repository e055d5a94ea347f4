/*
 * Adds receivers from the address book to DataModuleAddresses->ReceiverText. The dialog stacks two
 * pages. One is a search field over a list of the contacts that have a mobile number, followed by
 * the distribution lists; the other, used when the address book has no contacts, holds texts on
 * how to fill it. Typing selects the first row that begins with the text. OK or a double click
 * collects the selected rows and passes them through AppendChosenReceivers, which skips entries
 * the text already names, then writes the result back before accepting.
 */
#include "sms/formsmsaddressbook.h"

#include "data/addressbookindex.h"
#include "data/datamoduleaddresses.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "sms/addresswidgets.h"
#include "widgets/sortedlistview.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace riz {
namespace {

// True only for a whole entry, matched with exact case: with text "Anna;Bob;", name "Bob" matches
// through ";Bob;", while "ob" matches neither at the start nor after a ";".
bool TextNames(const std::string& text, const std::string& name)
{
    const std::string item = name + ";";
    return text.compare(0, item.size(), item) == 0 || text.find(";" + item) != std::string::npos;
}

QLabel* WrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

std::string AppendChosenReceivers(std::string receiverText,
                                  const std::vector<TReceiverChoice>& chosen)
{
    // A text whose last entry lacks its ";" keeps that entry apart from the names added.
    if (!receiverText.empty() && receiverText.back() != ';' && !chosen.empty())
        receiverText += ';';
    // Each row is tested against the text as it grows, so a name chosen twice is added once:
    // "Anna" with rows Bob and Anna gives "Anna;" then "Anna;Bob;", and Anna is skipped as the
    // text's start.
    for (const TReceiverChoice& row : chosen) {
        if (TextNames(receiverText, row.Name))
            continue;
        // Distribution lists carry no number, so only contacts are checked by it.
        if (!row.IsGroup && TextNames(receiverText, row.Number))
            continue;
        receiverText += row.Name + ";";
    }
    return receiverText;
}

TFormSMSAddressBook::TFormSMSAddressBook(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* body =
        SetUpAddressDialog(this, QString::fromUtf8("Parvion RIZ Avivaze - Empfänger auswählen"),
                           QString::fromUtf8("Empfänger auswählen:"));
    Pages = new QStackedWidget(this);
    body->addWidget(Pages);

    auto* listPage = new QWidget(Pages);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(
        new QLabel(QString::fromUtf8("Namen eingeben oder aus Liste auswählen:"), listPage));
    ESearch = new QLineEdit(listPage);
    listLayout->addWidget(ESearch);
    ListView1 = MakeNameNumberList(listPage, QStringLiteral("Handy"), true);
    ListView1->setMinimumSize(380, 240);
    ListView1->setAccessibleName(LoadQStr(53015));
    listLayout->addWidget(ListView1);
    Pages->addWidget(listPage);

    auto* emptyPage = new QWidget(Pages);
    auto* emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setContentsMargins(0, 8, 0, 0);
    emptyLayout->setSpacing(12);
    emptyLayout->addWidget(WrappedLabel(
        QString::fromUtf8("An dieser Stelle können Sie einen Eintrag aus Ihrem Adressbuch "
                          "auswählen.  Leider ist Ihr Adressbuch noch leer!"),
        emptyPage));
    emptyLayout->addWidget(WrappedLabel(
        QString::fromUtf8("Um eine SMS zu verschicken, geben Sie einfach in das Feld unter dem "
                          "Button \"An\" die Handy-Nummer des Empfängers ein."),
        emptyPage));
    emptyLayout->addWidget(WrappedLabel(
        QString::fromUtf8("Um Ihr Adressbuch zu füllen, müssen Sie im Haupt- fenster auf "
                          "\"Adressen\" in der oberen Leiste klicken."),
        emptyPage));
    emptyLayout->addStretch();
    Pages->addWidget(emptyPage);

    AddOkCancelRow(this, body, QStringLiteral("OK"), BtnOK, BtnCancel);
    connect(BtnOK, &QPushButton::clicked, this, &TFormSMSAddressBook::BtnOKClick);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { BtnOKClick(); });
    connect(ESearch, &QLineEdit::textChanged, this, &TFormSMSAddressBook::ESearchChange);

    const TAddressBookIndex index(DataModuleAddresses->CDSAddressBook);
    // Emptiness counts all contacts, so a book whose contacts all lack a mobile number still gets
    // the list page, holding only the distribution lists.
    m_empty = index.Contacts().empty();
    for (const TAddressBookIndex::TContact& c : index.Contacts())
        if (TAddressBookIndex::HasCellPhone(c))
            AddNameNumberRow(ListView1, c.Name, c.CellPhone, false);
    for (const std::string& group : index.GroupNames())
        AddNameNumberRow(ListView1, group, std::string(), true);
    Pages->setCurrentWidget(m_empty ? emptyPage : listPage);
    // The search field is only focused when its page is the one shown.
    if (!m_empty)
        ESearch->setFocus();
}

int TFormSMSAddressBook::Execute()
{
    return DialogDriver::Exec(*this, "TFormSMSAddressBook");
}

void TFormSMSAddressBook::ChooseReceivers()
{
    TFormSMSAddressBook dialog;
    dialog.Execute();
}

void TFormSMSAddressBook::ESearchChange()
{
    // Clearing first means that an empty search text, or one that no row begins with, leaves
    // nothing selected.
    ListView1->clearSelection();
    const std::string text = FromQString(ESearch->text());
    if (text.empty())
        return;
    const int row = FirstRowStartingWith(ListView1, text);
    if (row >= 0)
        SelectAndShowAtTop(ListView1, row);
}

void TFormSMSAddressBook::BtnOKClick()
{
    std::vector<TReceiverChoice> chosen;
    for (const QTreeWidgetItem* item : SelectedRowsInListOrder(ListView1))
        chosen.push_back({RowName(item), RowText(item, 1), IsGroupRow(item)});
    // Without a selection OK does nothing and the dialog stays open; this includes the empty page,
    // where the list is hidden.
    if (chosen.empty())
        return;
    std::string& text = DataModuleAddresses->ReceiverText;
    text = AppendChosenReceivers(text, chosen);
    accept();
}

} // namespace riz
