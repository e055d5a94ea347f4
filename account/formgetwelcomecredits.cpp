/*
 * Builds a three-page wizard for welcome credits over a TWelcomeCredits object that holds the
 * state and decides each step. Every Back or Next click follows three steps. TakeFields first
 * copies the fields into the logic object, then the handler runs. UpdateView then puts the logic's
 * state back on the widgets: the page, the Back button, the number fields and whether they are
 * enabled, the resend check box, and the focus. Next accepts the dialog once the logic reports
 * Finished, and Cancel or closing goes through the logic's CancelQuery. Execute calls Show before
 * the first view.
 */
#include "account/formgetwelcomecredits.h"

#include "account/accountui.h"
#include "account/yaforms.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace riz {

TFormGetWelcomeCredits::TFormGetWelcomeCredits(int customerId, QWidget* parent)
    : QDialog(parent), m_logic(customerId)
{
    QVBoxLayout* layout =
        SetUpAccountDialog(this, QStringLiteral("Willkommen beim Parvion RIZ Avivaze!"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    body->addWidget(MakeHeading(this, QStringLiteral("Gratis Credits als Willkommens-Geschenk!")));
    // The pages are added in order, so stack indexes 0, 1 and 2 hold page1, page2 and page3.
    Notebook = new QStackedWidget(this);

    auto* page1 = new QWidget(Notebook);
    page1->setObjectName(QStringLiteral("page1"));
    auto* p1 = new QVBoxLayout(page1);
    p1->addWidget(MakeNote(
        page1,
        QString::fromUtf8(
            "Zur Begrüßung schenken wir Ihnen Credits, mit denen Sie gleich Ihre ersten SMS "
            "versenden können.\n\nSo einfach geht es:\n"
            "1.  Sie geben Ihre Handy-Nummer ein.\n"
            "2.  Wir senden Ihnen per SMS einen Credit-Code.\n"
            "3.  Sie tragen den Code hier ein, und die Credits werden Ihrem Konto "
            "gutgeschrieben.\n\nJedes Handy kann einmal einen Willkommens-Credit-Code erhalten.")));
    p1->addStretch();
    Notebook->addWidget(page1);

    auto* page2 = new QWidget(Notebook);
    page2->setObjectName(QStringLiteral("page2"));
    auto* p2 = new QVBoxLayout(page2);
    p2->addWidget(MakeHeading(page2, QStringLiteral("Schritt 1:")));
    p2->addWidget(MakeNote(
        page2,
        QString::fromUtf8(
            "Geben Sie Ihre Handy-Nummer ein.  An diese Nummer senden wir Ihnen per SMS Ihren "
            "Credit-Code.")));
    auto* numberRow = new QHBoxLayout();
    numberRow->addWidget(new QLabel(QStringLiteral("Handy-Nummer:"), page2));
    EArea = new QLineEdit(page2);
    // The area code takes up to 4 characters and the number up to 8, as in the example 0172 /
    // 1234567 shown beside them.
    EArea->setMaxLength(4);
    EArea->setFixedWidth(50);
    ENumber = new QLineEdit(page2);
    ENumber->setMaxLength(8);
    ENumber->setFixedWidth(90);
    numberRow->addWidget(EArea);
    numberRow->addWidget(new QLabel(QStringLiteral("/"), page2));
    numberRow->addWidget(ENumber);
    // The label names the area code field; the number beside it says what it is itself.
    ENumber->setAccessibleName(LoadQStr(53018));
    ENumber->setAccessibleDescription(LoadQStr(53019));
    numberRow->addWidget(new QLabel(QStringLiteral("(z.B. 0172 / 1234567)"), page2));
    numberRow->addStretch();
    p2->addLayout(numberRow);
    CBResend = new QCheckBox(QStringLiteral("SMS nochmal versenden"), page2);
    // Hidden at first; UpdateView shows it when the logic's ResendVisible asks for it.
    CBResend->setVisible(false);
    p2->addWidget(CBResend);
    p2->addStretch();
    Notebook->addWidget(page2);

    auto* page3 = new QWidget(Notebook);
    page3->setObjectName(QStringLiteral("page3"));
    auto* p3 = new QVBoxLayout(page3);
    p3->addWidget(MakeHeading(page3, QStringLiteral("Schritt 2:")));
    p3->addWidget(MakeNote(
        page3,
        QString::fromUtf8(
            "Geben Sie den Credit-Code ein, den Sie per SMS erhalten haben, und klicken Sie auf "
            "\"Weiter >\".")));
    auto* codeRow = new QHBoxLayout();
    codeRow->addWidget(new QLabel(QStringLiteral("Credit Code:"), page3));
    ECode = new QLineEdit(page3);
    ECode->setMaxLength(8);
    ECode->setFixedWidth(90);
    codeRow->addWidget(ECode);
    codeRow->addStretch();
    p3->addLayout(codeRow);
    p3->addStretch();
    Notebook->addWidget(page3);

    body->addWidget(Notebook);
    layout->addLayout(body);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    BtnBack = new QPushButton(QString::fromUtf8("< Zurück"), this);
    BtnNext = new QPushButton(QStringLiteral("Weiter >"), this);
    BtnNext->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    buttons->addWidget(BtnBack);
    buttons->addWidget(BtnNext);
    buttons->addSpacing(8);
    buttons->addWidget(BtnCancel);
    buttons->setContentsMargins(8, 0, 8, 0);
    layout->addLayout(buttons);

    connect(BtnNext, &QPushButton::clicked, this, &TFormGetWelcomeCredits::BtnNextClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFormGetWelcomeCredits::BtnBackClick);
    // Cancel calls the overridden reject, so it asks through CancelQuery like any other way of
    // closing.
    connect(BtnCancel, &QPushButton::clicked, this, &TFormGetWelcomeCredits::reject);
}

int TFormGetWelcomeCredits::Execute()
{
    // Show runs before UpdateView, so the first page and the fields come from the logic's starting
    // state.
    m_logic.Show();
    UpdateView();
    return DialogDriver::Exec(*this, "TFormGetWelcomeCredits");
}

QString TFormGetWelcomeCredits::PageName() const
{
    // The names come from the objectName that the constructor gives each page.
    return Notebook->currentWidget()->objectName();
}

void TFormGetWelcomeCredits::TakeFields()
{
    // Every field is read on every click, also those of pages not on show; the logic decides which
    // values it uses.
    m_logic.Area = FromQString(EArea->text());
    m_logic.Number = FromQString(ENumber->text());
    m_logic.ResendChecked = CBResend->isChecked();
    m_logic.Code = FromQString(ECode->text());
}

void TFormGetWelcomeCredits::UpdateView()
{
    // The logic counts pages from 1 and the stack from 0, so page 1 shows index 0.
    Notebook->setCurrentIndex(static_cast<int>(m_logic.Page) - 1);
    BtnBack->setEnabled(m_logic.BtnBackEnabled);
    // The number fields are written back, so a change the logic makes to Area or Number shows at
    // once; the code field is only read, never written.
    EArea->setText(ToQString(m_logic.Area));
    ENumber->setText(ToQString(m_logic.Number));
    EArea->setEnabled(m_logic.NumberEnabled);
    ENumber->setEnabled(m_logic.NumberEnabled);
    CBResend->setVisible(m_logic.ResendVisible);
    CBResend->setChecked(m_logic.ResendChecked);
    // On the number page, focus goes to the area field while Area is empty and to the number field
    // otherwise; on the code page, it goes to the code field.
    if (m_logic.Page == TWelcomeCredits::wpNumber && m_logic.NumberEnabled)
        (m_logic.Area.empty() ? EArea : ENumber)->setFocus();
    else if (m_logic.Page == TWelcomeCredits::wpCode)
        ECode->setFocus();
}

void TFormGetWelcomeCredits::BtnNextClick()
{
    TakeFields();
    m_logic.BtnNextClick();
    UpdateView();
    // UpdateView has already run, so the final state is on the widgets when the dialog closes.
    if (m_logic.Finished)
        accept();
}

void TFormGetWelcomeCredits::BtnBackClick()
{
    TakeFields();
    m_logic.BtnBackClick();
    UpdateView();
}

void TFormGetWelcomeCredits::reject()
{
    // When CancelQuery returns false, the dialog stays open.
    if (m_logic.CancelQuery())
        QDialog::reject();
}

} // namespace riz
