/*
 * The dialog lists the locally stored profiles in German sort order, starts with the default
 * profile (or the first one) chosen, and on OK stores the chosen address in SelectedEmail for the
 * caller. OK and double-click run the same check, which needs a selected row.
 */
#include "account/formuserselection.h"

#include "account/accountui.h"
#include "data/appparam.h"
#include "data/datamodulecust.h"
#include "platform/germanorder.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace riz {

TFormUserSelection::TFormUserSelection(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout =
        SetUpAccountDialog(this, QString::fromUtf8("Parvion RIZ Avivaze - Benutzerauswahl"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    body->addWidget(new QLabel(
        QStringLiteral("Auf diesem Computer sind mehrere Benutzer eingerichtet."), this));
    body->addWidget(new QLabel(QString::fromUtf8("Wählen Sie bitte Ihr Profil aus!"), this));
    LBUsers = new QListWidget(this);
    std::vector<std::string> users;
    DataModuleCust->FillUsersIntoStringList(users);
    // CompareGermanText orders the names for German readers; the list widget itself is not sorted.
    std::sort(users.begin(), users.end(), [](const std::string& a, const std::string& b) {
        return CompareGermanText(a, b) < 0;
    });
    for (const std::string& u : users)
        LBUsers->addItem(ToQString(u));
    // A chosen entry from the start: the default profile when there is one, else the first,
    // so that Return logs in (the focused row was not selected, and Return said 10401).
    int chosen = 0;
    // AppParam is checked for null first. The match ignores case, and with duplicate names the
    // last matching row wins.
    if (AppParam && !AppParam->sDefaultUser.empty())
        for (int i = 0; i < LBUsers->count(); ++i)
            if (AnsiCompareText(FromQString(LBUsers->item(i)->text()), AppParam->sDefaultUser) == 0)
                chosen = i;
    // An empty list gets no current row, so OK then shows 10401.
    if (LBUsers->count() > 0)
        LBUsers->setCurrentRow(chosen);
    body->addWidget(LBUsers);
    auto* hint = new QLabel(
        QString::fromUtf8("In den Einstellungen können Sie einen Standardbenutzer auswählen."),
        this);
    hint->setWordWrap(true);
    body->addWidget(hint);
    layout->addLayout(body);
    AddButtonRow(this, layout, QStringLiteral("OK"), BtnOK, BtnCancel);
    connect(BtnOK, &QPushButton::clicked, this, &TFormUserSelection::BtnOKClick);
    connect(LBUsers, &QListWidget::itemDoubleClicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TFormUserSelection::Execute()
{
    return DialogDriver::Exec(*this, "TFormUserSelection");
}

void TFormUserSelection::BtnOKClick()
{
    QListWidgetItem* item = LBUsers->currentItem();
    // A current row is not enough: it must also be selected.
    if (!item || !item->isSelected()) {
        MsgBox().Error(10401);
        return;
    }
    // The caller reads SelectedEmail only after the dialog was accepted.
    SelectedEmail = FromQString(item->text());
    accept();
}

} // namespace riz
