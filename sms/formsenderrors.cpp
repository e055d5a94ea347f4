/*
 * Shows the receivers a send failed to reach, one row each, sorted by name. Each row keeps its
 * error text in the Qt::UserRole data of column 0 rather than in a visible column. A handler on
 * the list's current-item change copies that text into the read-only description box. ShowErrors
 * builds the dialog from the error list and runs it through DialogDriver, and Close accepts it.
 */
#include "sms/formsenderrors.h"

#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "sms/addresswidgets.h"
#include "widgets/sortedlistview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {

TFormSendErrors::TFormSendErrors(const std::vector<TSendError>& errors, QWidget* parent)
    : QDialog(parent)
{
    QVBoxLayout* body =
        SetUpAddressDialog(this, QStringLiteral("Parvion RIZ Avivaze - Sendefehler"),
                           QStringLiteral("Fehler beim Senden der SMS:"));
    auto* text = new QLabel(QStringLiteral("Folgende SMS wurden nicht gesendet.  Um den Grund "
                                           "anzusehen, klicken Sie bitte auf den jeweiligen "
                                           "Eintrag."),
                            this);
    text->setWordWrap(true);
    text->setMinimumWidth(400);
    body->addWidget(text);

    auto* list = new TSortedListView(this);
    list->setColumnCount(1);
    list->setHeaderLabels({QStringLiteral("Empfänger")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumHeight(120);
    for (const TSendError& error : errors) {
        auto* item = new QTreeWidgetItem(list, {ToQString(error.Name)});
        // Hidden data of the row, read back by the current-item handler below.
        item->setData(0, Qt::UserRole, ToQString(error.Text));
    }
    list->SortByColumn(0);
    LVReceivers = list;
    list->setAccessibleName(LoadQStr(53004));
    body->addWidget(list);

    body->addWidget(new QLabel(QStringLiteral("Fehlerbeschreibung:"), this));
    MDescription = new QPlainTextEdit(this);
    MDescription->setReadOnly(true);
    MDescription->setFixedHeight(64);
    body->addWidget(MDescription);

    QHBoxLayout* buttons = AddDialogButtonRow(body);
    BtnClose = new QPushButton(QStringLiteral("Schliessen"), this);
    // As the default button, Close also answers the Enter key.
    BtnClose->setDefault(true);
    buttons->addWidget(BtnClose);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // A null current item, as when the list no longer has a current row, empties the
        // description.
        MDescription->setPlainText(item ? item->data(0, Qt::UserRole).toString() : QString());
    });
}

int TFormSendErrors::Execute()
{
    return DialogDriver::Exec(*this, "TFormSendErrors");
}

void TFormSendErrors::ShowErrors(const std::vector<TSendError>& errors)
{
    TFormSendErrors dialog(errors);
    // The dialog's result is not looked at; it only informs.
    dialog.Execute();
}

} // namespace riz
