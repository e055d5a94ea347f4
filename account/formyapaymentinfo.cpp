/*
 * Edits one payment info, either a credit card or a direct debit. FormShow enables only the kinds
 * that OfferedPaymentKinds allows for the home country's tags and fills the card types. It then
 * clears the form for a new entry, when EditPaymentNick is empty, or loads the first row of
 * CDSPaymentInfoTemp. KindChange switches between the card page and the debit page, and the name
 * proposal follows card type, number and bank name. BtnOKClick packs both pages into a
 * TPaymentInput for StorePaymentInfo. A loaded entry of a kind that is not offered marks the form
 * unusable, and OK then only rejects.
 */
#include "account/formyapaymentinfo.h"

#include "account/accountui.h"
#include "account/creditcardlist.h"
#include "account/paymentinfos.h"
#include "account/yaforms.h"
#include "data/datamodulecust.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "widgets/datefields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace riz {

TFormYAPaymentInfo::TFormYAPaymentInfo(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout =
        SetUpAccountDialog(this, QString::fromUtf8("Parvion RIZ Avivaze - Zahlungsdaten ändern"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    auto* kind = new QHBoxLayout();
    kind->addWidget(new QLabel(QStringLiteral("Zahlungsart:"), this));
    RBCreditCard = new QRadioButton(QStringLiteral("Kreditkarte"), this);
    RBDirectDebit = new QRadioButton(QStringLiteral("Bankeinzug"), this);
    kind->addWidget(RBCreditCard);
    kind->addWidget(RBDirectDebit);
    kind->addStretch();
    body->addLayout(kind);

    Pages = new QStackedWidget(this);
    auto* cc = new QWidget(Pages);
    auto* ccForm = new QFormLayout(cc);
    ccForm->setContentsMargins(0, 0, 0, 0);
    CBCardType = new QComboBox(cc);
    ECardNumber = MakeEdit(cc, 20);
    ENameOnCard = MakeEdit(cc, 200);
    EExpMonth = MakeEdit(cc, 2);
    EExpYear = MakeEdit(cc, 4);
    new TExpiryFields(EExpMonth, EExpYear);
    auto* expiry = new QHBoxLayout();
    expiry->addWidget(EExpMonth);
    expiry->addWidget(new QLabel(QStringLiteral("/"), cc));
    expiry->addWidget(EExpYear);
    expiry->addStretch();
    ccForm->addRow(QStringLiteral("Kartentyp:"), CBCardType);
    ccForm->addRow(QStringLiteral("Nummer der Karte:"), ECardNumber);
    ccForm->addRow(QStringLiteral("Name auf der Karte:"), ENameOnCard);
    ccForm->addRow(QStringLiteral("Ablaufdatum:"), expiry);
    // The year edit sits after the "/" label without a row label of its own, so it gets an
    // accessible name.
    EExpYear->setAccessibleName(LoadQStr(53020));
    Pages->addWidget(cc);
    auto* bez = new QWidget(Pages);
    auto* bezForm = new QFormLayout(bez);
    bezForm->setContentsMargins(0, 0, 0, 0);
    EAccountOwner = MakeEdit(bez, 100);
    // Numbers are typed as printed, in groups with blanks: the fields take them whole, and the
    // check refuses one with too many digits, which a cut would have passed as a shorter one.
    EAccountNumber = MakeEdit(bez, 0);
    EBankCode = MakeEdit(bez, 0);
    EBankName = MakeEdit(bez, 100);
    bezForm->addRow(QStringLiteral("Kontoinhaber:"), EAccountOwner);
    bezForm->addRow(QStringLiteral("Kontonummer:"), EAccountNumber);
    bezForm->addRow(QStringLiteral("Bankleitzahl:"), EBankCode);
    bezForm->addRow(QStringLiteral("Name der Bank:"), EBankName);
    Pages->addWidget(bez);
    body->addWidget(Pages);

    Name = new TNameChoice(this, QString::fromUtf8("Name für diese Zahlungsweise"));
    body->addWidget(Name->Box);
    layout->addLayout(body);
    AddButtonRow(this, layout, QStringLiteral("OK"), BtnOK, BtnCancel);

    connect(BtnOK, &QPushButton::clicked, this, &TFormYAPaymentInfo::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Switching kinds fires toggled on both buttons. Each call reads the buttons anew, so the page
    // and proposal match once both calls have run.
    connect(RBCreditCard, &QRadioButton::toggled, this, &TFormYAPaymentInfo::KindChange);
    connect(RBDirectDebit, &QRadioButton::toggled, this, &TFormYAPaymentInfo::KindChange);
    connect(CBCardType, &QComboBox::currentIndexChanged, this, &TFormYAPaymentInfo::UpdateProposal);
    for (QLineEdit* e :
         {ECardNumber, ENameOnCard, EAccountOwner, EAccountNumber, EBankCode, EBankName})
        connect(e, &QLineEdit::textChanged, this, &TFormYAPaymentInfo::UpdateProposal);
}

int TFormYAPaymentInfo::Execute()
{
    FormShow();
    return DialogDriver::Exec(*this, "TFormYAPaymentInfo");
}

void TFormYAPaymentInfo::KindChange()
{
    Pages->setCurrentIndex(RBCreditCard->isChecked() ? 0 : 1);
    UpdateProposal();
}

void TFormYAPaymentInfo::UpdateProposal()
{
    Name->SetProposal(PaymentNameProposal(RBCreditCard->isChecked(),
                                          FromQString(CBCardType->currentText()), Text(ECardNumber),
                                          Text(EBankName)));
}

void TFormYAPaymentInfo::FormShow()
{
    // The tags are read once and drive both the kinds on offer and the card-type list.
    const std::string tags = HomeCountryPaymentTags();
    const TPaymentKinds kinds = OfferedPaymentKinds(tags);
    RBCreditCard->setEnabled(kinds.CreditCard);
    if (kinds.CreditCard) {
        RBCreditCard->setChecked(true);
        FillCardTypes(*CBCardType, tags);
        // The first card type is selected, or none at all when the tags yield an empty list.
        CBCardType->setCurrentIndex(CBCardType->count() > 0 ? 0 : -1);
    }
    RBDirectDebit->setEnabled(kinds.DirectDebit);
    // Credit card wins when both kinds are offered. With neither offered, no button is checked and
    // KindChange shows the debit page.
    if (kinds.DirectDebit && !kinds.CreditCard)
        RBDirectDebit->setChecked(true);
    // For a new entry the early return below skips the later KindChange, so this call alone sets
    // the page and proposal.
    KindChange();

    if (DataModuleCust->EditPaymentNick.empty()) {
        Name->Clear();
        for (QLineEdit* e :
             {ECardNumber, ENameOnCard, EExpMonth, EExpYear, EAccountNumber, EBankCode, EBankName})
            e->clear();
        // A new entry proposes the logged-in customer's full name as account owner.
        EAccountOwner->setText(
            ToQString(DataModuleCust->LoggedInFirstName + " " + DataModuleCust->LoggedInLastName));
        return;
    }
    TClientDataSet& s = DataModuleCust->CDSPaymentInfoTemp;
    // Only the first row of the scratch set is read.
    s.First();
    auto text = [&s](const char* field) { return ToQString(s.FieldByName(field).AsString()); };
    SelectCardType(*CBCardType, s.FieldByName("CC_TYPE").AsString());
    ECardNumber->setText(text("CC_NUMBER"));
    ENameOnCard->setText(text("CC_NAME_ON_CARD"));
    // A direct debit has no expiry: the fields stay empty rather than showing "00" and "0".
    const int month = s.FieldByName("CC_EXP_MONTH").AsInteger();
    const int year = s.FieldByName("CC_EXP_YEAR").AsInteger();
    EExpMonth->setText(month ? ToQString(Format("%02d", month)) : QString());
    EExpYear->setText(year ? QString::number(year) : QString());
    EAccountOwner->setText(text("BEZ_ACCOUNT_OWNER"));
    EAccountNumber->setText(text("BEZ_ACCOUNT_NUMBER"));
    EBankCode->setText(text("BEZ_ROUTING_NUMBER"));
    EBankName->setText(text("BEZ_BANK_NAME"));
    const std::string type = s.FieldByName("PAYMENT_TYPE").AsString();
    // The stored type must also be on offer. For example, a stored "BEZ" when only cards are
    // offered gives message 10881. The form then stays unusable, its name is not shown, and
    // nothing in this class clears the mark again.
    if (type == "CC" && kinds.CreditCard) {
        RBCreditCard->setChecked(true);
    } else if (type == "BEZ" && kinds.DirectDebit) {
        RBDirectDebit->setChecked(true);
    } else {
        MsgBox().Error(10881);
        m_unusable = true;
        return;
    }
    KindChange();
    Name->Show(s.FieldByName("NICK_NAME").AsString());
}

void TFormYAPaymentInfo::BtnOKClick()
{
    // An unusable entry is never stored; OK closes the dialog like Cancel.
    if (m_unusable) {
        reject();
        return;
    }
    TPaymentInput in;
    in.CreditCard = RBCreditCard->isChecked();
    in.Name = Name->Chosen();
    // Both pages' values are passed whichever kind is checked; CreditCard says which one is meant.
    in.Card = {CardTypeCode(*CBCardType), Text(ECardNumber), Text(ENameOnCard), Text(EExpMonth),
               Text(EExpYear)};
    in.Debit = {Text(EAccountOwner), Text(EAccountNumber), Text(EBankCode), Text(EBankName)};
    // A nonzero result from StorePaymentInfo is shown as a message and the dialog stays open.
    if (const int error = StorePaymentInfo(in)) {
        MsgBox().Error(error);
        return;
    }
    accept();
}

} // namespace riz
