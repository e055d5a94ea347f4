/*
 * Two dialogs let the user pick one row: a city from the CDSNeighborhood rows, or a quarter from
 * QuarterChoices. The free CheckNeighborhood joins them to the check of two line edits. Each list
 * row keeps its fill position in Qt::UserRole, and ChosenItem and ChosenLine map the user's choice
 * back to that position, which is what ApplyCityChoice and ApplyQuarterChoice receive. Each
 * Execute rebuilds its list before the dialog runs. Each OK path, click or double-click, either
 * shows an error and keeps the dialog open or applies the choice and accepts.
 */
#include "account/formneighborhood.h"

#include "account/accountui.h"
#include "account/customeraddresses.h"
#include "account/yaforms.h"
#include "data/datamodulecust.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "widgets/sortedlistview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace riz {
namespace {

// The row the user chose: the selected one, or the only row the list has (highlighted
// without a click); null when none.
const QTreeWidgetItem* ChosenItem(const TSortedListView* list)
{
    // A one-row list answers with that row even when nothing is selected; with two or more rows
    // only a selected current item counts.
    if (list->topLevelItemCount() == 1)
        return list->topLevelItem(0);
    const QTreeWidgetItem* item = list->currentItem();
    // A current item can exist without being selected, for example after focus moves by keyboard,
    // so both checks are needed.
    return item && item->isSelected() ? item : nullptr;
}

// The chosen row by its place when the list was filled; -1 when none.
int ChosenLine(const TSortedListView* list)
{
    const QTreeWidgetItem* item = ChosenItem(list);
    // The position stored at fill time is read instead of the row's present index, so the answer
    // stays the data row's position even if the list reorders its rows.
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

} // namespace

TFormSelectCity::TFormSelectCity(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout =
        SetUpAccountDialog(this, QStringLiteral("Parvion RIZ Avivaze - Stadtauswahl"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    body->addWidget(MakeHeading(this, QStringLiteral("Stadtauswahl")));
    LVCities = new TSortedListView(this);
    LVCities->setAccessibleName(LoadQStr(53023));
    LVCities->setHeaderLabels({QStringLiteral("PLZ"), QStringLiteral("Ort")});
    body->addWidget(LVCities);
    layout->addLayout(body);
    AddButtonRow(this, layout, QStringLiteral("OK"), BtnOK, BtnCancel);
    connect(BtnOK, &QPushButton::clicked, this, &TFormSelectCity::BtnOKClick);
    // A double-click runs the same validation as OK, including the error when no row is chosen.
    connect(LVCities, &QTreeWidget::itemDoubleClicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TFormSelectCity::Execute()
{
    // Clearing first keeps a repeated Execute from appending a second copy of the rows.
    LVCities->clear();
    TClientDataSet& rows = DataModuleCust->CDSNeighborhood;
    int line = 0;
    // The counter advances with each Next, so it is the record's position counted from First: the
    // third record gets 2.
    for (rows.First(); !rows.Eof(); rows.Next(), ++line) {
        auto* item = new QTreeWidgetItem(LVCities);
        item->setText(0, ToQString(rows.FieldByName("POSTAL_CODE").AsString()));
        item->setText(1, ToQString(rows.FieldByName("CITY_NAME").AsString()));
        item->setData(0, Qt::UserRole, line);
    }
    MsgBox().Info(30302);
    return DialogDriver::Exec(*this, "TFormSelectCity");
}

void TFormSelectCity::BtnOKClick()
{
    // -1 means no chosen row; the dialog stays open after the error.
    const int line = ChosenLine(LVCities);
    if (line < 0) {
        MsgBox().Error(11850);
        return;
    }
    ApplyCityChoice(line);
    accept();
}

TFormNeighborhood::TFormNeighborhood(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout =
        SetUpAccountDialog(this, QStringLiteral("Parvion RIZ Avivaze - Stadtviertel"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    body->addWidget(MakeHeading(this, QString::fromUtf8("Auswahl Ihres Stadtviertels")));
    auto* address = new QHBoxLayout();
    address->addWidget(new QLabel(QStringLiteral("Adresse:"), this));
    LAddress = new QLabel(this);
    address->addWidget(LAddress, 1);
    body->addLayout(address);
    LVQuarters = new TSortedListView(this);
    LVQuarters->setAccessibleName(LoadQStr(53024));
    LVQuarters->setHeaderLabels({QStringLiteral("Stadtteil")});
    body->addWidget(LVQuarters);
    layout->addLayout(body);
    AddButtonRow(this, layout, QStringLiteral("OK"), BtnOK, BtnCancel);
    connect(BtnOK, &QPushButton::clicked, this, &TFormNeighborhood::BtnOKClick);
    connect(LVQuarters, &QTreeWidget::itemDoubleClicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TFormNeighborhood::Execute()
{
    // The address being checked is shown so the user knows which quarter is meant.
    LAddress->setText(ToQString(DataModuleCust->NbrhdAddressNick));
    LVQuarters->clear();
    int line = 0;
    for (const std::string& quarter : QuarterChoices()) {
        auto* item = new QTreeWidgetItem(LVQuarters);
        item->setText(0, ToQString(quarter));
        // Post-increment gives the first quarter 0, matching its place in QuarterChoices.
        item->setData(0, Qt::UserRole, line++);
    }
    MsgBox().Info(30301);
    return DialogDriver::Exec(*this, "TFormNeighborhood");
}

void TFormNeighborhood::BtnOKClick()
{
    const int line = ChosenLine(LVQuarters);
    if (line < 0) {
        MsgBox().Error(11851);
        return;
    }
    // ChosenItem cannot be null here because ChosenLine just found a row; the quarter's visible
    // text is passed along with its position.
    ApplyQuarterChoice(line, FromQString(ChosenItem(LVQuarters)->text(0)));
    accept();
}

bool CheckNeighborhood(QLineEdit& city, QLineEdit& postalCode, QWidget* parent)
{
    std::string cityText = FromQString(city.text());
    std::string postalText = FromQString(postalCode.text());
    // Each callback builds a fresh dialog on the stack and runs it, reporting true only when it
    // was accepted.
    const TNeighborhoodDialogs dialogs{[parent] {
                                           TFormSelectCity form(parent);
                                           return form.Execute() == QDialog::Accepted;
                                       },
                                       [parent] {
                                           TFormNeighborhood form(parent);
                                           return form.Execute() == QDialog::Accepted;
                                       }};
    // The string overload may change cityText and postalText, for example after a city choice.
    const bool ok = CheckNeighborhood(cityText, postalText, dialogs);
    // Both fields are written back whatever the check returned, so corrections show even when ok
    // is false.
    city.setText(ToQString(cityText));
    postalCode.setText(ToQString(postalText));
    return ok;
}

} // namespace riz
