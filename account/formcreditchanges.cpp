/*
 * Builds the account statement dialog: a balance heading, a choice between all changes and an
 * interval of days, and a sorted list of the changes. The constructor lays out the widgets and
 * connects the radio button and both date pickers to FillList. It then calls FillList once, so the
 * list is full before the dialog is shown. FillList reads the choice and the two dates, enables
 * the pickers only for the interval, and rebuilds every row from StatementLines. Execute shows the
 * dialog through DialogDriver.
 */
#include "account/formcreditchanges.h"

#include "account/accountui.h"
#include "account/creditstatement.h"
#include "account/yaforms.h"
#include "data/credits.h"
#include "platform/clock.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "widgets/dateedit.h"
#include "widgets/sortedlistview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace riz {

TFormCreditChanges::TFormCreditChanges(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout = SetUpAccountDialog(this, QStringLiteral("Kontoauszug"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    auto* balance = new QHBoxLayout();
    balance->addWidget(new QLabel(QStringLiteral("Aktueller Kontostand:"), this));
    // LCredits is set only here, so the heading shows the balance as it was when the dialog was
    // built.
    LCredits =
        MakeHeading(this, ToQString(Format(LoadStr(30405), FormatCredits(LoggedInCredits()))));
    balance->addWidget(LCredits);
    balance->addStretch();
    body->addLayout(balance);

    auto* range = new QHBoxLayout();
    RBAll = new QRadioButton(QStringLiteral("Alle"), this);
    RBAll->setChecked(true);
    RBInterval = new QRadioButton(QStringLiteral("Intervall:"), this);
    // Both pickers start at today, so switching to the interval first lists only the changes of
    // today, from 00:00:00 to 23:59:59.
    const QDate today = ToQDateTime(Clock::Today()).date();
    DTPFrom = new TDateEdit(TYearRule::Past, QStringLiteral("Intervall"), this);
    DTPTo = new TDateEdit(TYearRule::Past, QStringLiteral("bis"), this);
    for (TDateEdit* picker : {DTPFrom, DTPTo}) {
        // setDate runs before the dateChanged connections further down, so it does not trigger
        // FillList.
        picker->setDate(today);
        picker->setEnabled(false);
        // The list follows each date read; a text that is no date is said when it is left.
        connect(picker, &QLineEdit::editingFinished, this, [this, picker] {
            if (isVisible() && picker->isEnabled())
                picker->CheckRead();
        });
    }
    range->addWidget(RBAll);
    range->addSpacing(12);
    range->addWidget(RBInterval);
    range->addWidget(DTPFrom);
    // "bis" names the second date; the first stands after the choice "Intervall:".
    DTPFrom->setAccessibleName(LoadQStr(53047));
    range->addWidget(new QLabel(QStringLiteral("bis"), this));
    range->addWidget(DTPTo);
    range->addStretch();
    body->addLayout(range);

    LVChanges = new TSortedListView(this);
    LVChanges->setAccessibleName(LoadQStr(53016));
    LVChanges->setHeaderLabels({QString::fromUtf8("Änderung"), QStringLiteral("Grund"),
                                QStringLiteral("Datum"), QStringLiteral("Uhrzeit")});
    LVChanges->SetDateColumn(2);
    LVChanges->setMinimumSize(480, 220);
    body->addWidget(LVChanges);
    layout->addLayout(body);

    BtnOK = AddSingleButtonRow(this, layout, QStringLiteral("OK"));
    BtnOK->setDefault(true);

    // Only RBAll is connected. Checking RBInterval unchecks RBAll, whose toggled signal then
    // fires, so either choice refills the list once.
    connect(RBAll, &QRadioButton::toggled, this, &TFormCreditChanges::FillList);
    connect(DTPFrom, &TDateEdit::dateChanged, this, &TFormCreditChanges::FillList);
    connect(DTPTo, &TDateEdit::dateChanged, this, &TFormCreditChanges::FillList);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Fills the list right away, with "Alle" checked and both pickers disabled.
    FillList();
}

int TFormCreditChanges::Execute()
{
    return DialogDriver::Exec(*this, "TFormCreditChanges");
}

void TFormCreditChanges::FillList()
{
    // The dates are read and passed even with "Alle" checked; StatementLines gets the all flag
    // alongside them.
    const bool all = RBAll->isChecked();
    DTPFrom->setEnabled(!all);
    DTPTo->setEnabled(!all);
    // The first day from 00:00:00, the last one until 23:59:59.
    const TDateTime from = FromQDateTime(QDateTime(DTPFrom->date(), QTime(0, 0, 0)));
    const TDateTime to = FromQDateTime(QDateTime(DTPTo->date(), QTime(23, 59, 59)));
    // The old rows are dropped before the new ones are added, so a refill never keeps rows from an
    // earlier fill.
    LVChanges->clear();
    for (const TStatementLine& line : StatementLines(all, from, to)) {
        auto* item = new QTreeWidgetItem(LVChanges);
        item->setText(0, ToQString(line.Change));
        // Only the change column is right-aligned, so the amounts line up by their last digit.
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(1, ToQString(line.Reason));
        item->setText(2, ToQString(line.Date));
        item->setText(3, ToQString(line.Time));
    }
    // Columns are resized after every fill, so a longer reason or amount widens its column.
    for (int c = 0; c < LVChanges->columnCount(); ++c)
        LVChanges->resizeColumnToContents(c);
}

} // namespace riz
