/*
 * Lets the user resolve a receiver entry that fits more than one address: the rows come from
 * ReceiverCandidates(entry), each with name, mobile number and group flag. Choose runs the dialog
 * through DialogDriver and, only when it is accepted, overwrites entry with the name stored by
 * BtnOKClick; on cancel entry is left as it was.
 */
#include "sms/formselectreceiver.h"

#include "data/addressbookindex.h"
#include "data/datamoduleaddresses.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "sms/addresswidgets.h"
#include "sms/recipients.h"
#include "widgets/sortedlistview.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

TFormSelectReceiver::TFormSelectReceiver(const std::string& entry, QWidget* parent)
    : QDialog(parent)
{
    QVBoxLayout* body =
        SetUpAddressDialog(this, QString::fromUtf8("Parvion RIZ Avivaze - Empfängerauswahl"),
                           ToQString(Format(LoadStr(51502), entry)));
    auto* text = new QLabel(QString::fromUtf8("Der eingegebene Name ist nicht eindeutig. Wählen "
                                              "Sie bitte für diesen Eintrag den genauen Namen:"),
                            this);
    text->setWordWrap(true);
    body->addWidget(text);
    LVNames = MakeNameNumberList(this, QStringLiteral("Handy"), false);
    LVNames->setMinimumSize(380, 200);
    body->addWidget(LVNames);
    AddOkCancelRow(this, body, QStringLiteral("OK"), BtnOK, BtnCancel);
    connect(BtnOK, &QPushButton::clicked, this, &TFormSelectReceiver::BtnOKClick);
    // A double click takes the same path as OK, so it too needs a selected row.
    connect(LVNames, &QTreeWidget::itemDoubleClicked, this, [this] { BtnOKClick(); });

    for (const TReceiverCandidate& c : ReceiverCandidates(entry))
        AddNameNumberRow(LVNames, c.Name, c.CellPhone, c.IsGroup);
}

int TFormSelectReceiver::Execute()
{
    return DialogDriver::Exec(*this, "TFormSelectReceiver");
}

bool TFormSelectReceiver::Choose(std::string& entry)
{
    TFormSelectReceiver dialog(entry);
    if (dialog.Execute() != QDialog::Accepted)
        return false;
    entry = dialog.Chosen();
    return true;
}

void TFormSelectReceiver::BtnOKClick()
{
    const std::vector<QTreeWidgetItem*> selected = SelectedRowsInListOrder(LVNames);
    // Without a selection OK does nothing and the dialog stays open.
    if (selected.empty())
        return;
    // Only the first selected row in list order is used.
    m_chosen = RowName(selected.front());
    accept();
}

} // namespace riz
