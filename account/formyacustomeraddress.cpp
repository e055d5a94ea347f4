/*
 * Edits one postal address of the profile. The street rows sit above a stacked page: German fields
 * (PLZ, city) or US fields (city, state, ZIP), chosen by the country box. City and postal code are
 * mirrored between the two pages, so switching countries keeps what was typed. FormShow either
 * starts an empty address, when EditAddressNick is empty, or loads the current CDSCustAddr row.
 * BtnOKClick checks the fields, runs the neighborhood check for German addresses and stores the
 * result through StoreAddress. The name proposal is recomputed whenever the street, city, state or
 * country changes.
 */
#include "account/formyacustomeraddress.h"

#include "account/accountui.h"
#include "account/customeraddresses.h"
#include "account/formneighborhood.h"
#include "account/yaforms.h"
#include "data/datamodulecust.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace riz {

TFormYACustomerAddress::TFormYACustomerAddress(QWidget* parent) : QDialog(parent)
{
    QVBoxLayout* layout =
        SetUpAccountDialog(this, QString::fromUtf8("Parvion RIZ Avivaze - Adressen ändern"));
    auto* body = new QVBoxLayout();
    body->setContentsMargins(12, 4, 12, 4);
    auto* form = new QFormLayout();
    EStreet1 = MakeEdit(this, 200);
    EStreet2 = MakeEdit(this, 200);
    CBCountry = new QComboBox(this);
    CBCountry->addItem(LoadQStr(51201));
    CBCountry->addItem(LoadQStr(51202));
    form->addRow(QString::fromUtf8("Straße:"), EStreet1);
    form->addRow(QString(), EStreet2);
    // The second street row has no label of its own, so screen readers get an accessible name
    // instead.
    EStreet2->setAccessibleName(LoadQStr(53026));
    form->addRow(QStringLiteral("Land:"), CBCountry);
    body->addLayout(form);

    Pages = new QStackedWidget(this);
    auto* de = new QWidget(Pages);
    auto* deForm = new QFormLayout(de);
    deForm->setContentsMargins(0, 0, 0, 0);
    EPostalCodeDE = MakeEdit(de, 5);
    ECityDE = MakeEdit(de, 200);
    deForm->addRow(QStringLiteral("PLZ:"), EPostalCodeDE);
    deForm->addRow(QStringLiteral("Stadt:"), ECityDE);
    Pages->addWidget(de);
    auto* us = new QWidget(Pages);
    auto* usForm = new QFormLayout(us);
    usForm->setContentsMargins(0, 0, 0, 0);
    ECityUS = MakeEdit(us, 200);
    EStateUS = MakeEdit(us, 2);
    EPostalCodeUS = MakeEdit(us, 5);
    usForm->addRow(QStringLiteral("Stadt:"), ECityUS);
    usForm->addRow(QStringLiteral("Staat:"), EStateUS);
    usForm->addRow(QStringLiteral("ZIP:"), EPostalCodeUS);
    Pages->addWidget(us);
    body->addWidget(Pages);

    Name = new TNameChoice(this, QString::fromUtf8("Name für diese Adresse"));
    body->addWidget(Name->Box);
    CBBillAddress = new QCheckBox(QStringLiteral("Diese Adresse ist meine Rechnungsadresse"), this);
    body->addWidget(CBBillAddress);
    layout->addLayout(body);
    AddButtonRow(this, layout, QStringLiteral("OK"), BtnOK, BtnCancel);

    connect(BtnOK, &QPushButton::clicked, this, &TFormYACustomerAddress::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CBCountry, &QComboBox::currentIndexChanged, this,
            &TFormYACustomerAddress::CountryChange);
    // Each pair mirrors the other. Mirror's equality test ends the loop: typing into the DE field
    // sets the US field, whose change handler then finds both texts equal and stops.
    connect(EPostalCodeDE, &QLineEdit::textChanged, this,
            [this] { Mirror(EPostalCodeDE, EPostalCodeUS); });
    connect(EPostalCodeUS, &QLineEdit::textChanged, this,
            [this] { Mirror(EPostalCodeUS, EPostalCodeDE); });
    connect(ECityDE, &QLineEdit::textChanged, this, [this] { Mirror(ECityDE, ECityUS); });
    connect(ECityUS, &QLineEdit::textChanged, this, [this] { Mirror(ECityUS, ECityDE); });
    // Postal codes do not feed the proposal. ECityUS triggers an update even though UpdateProposal
    // reads ECityDE, which mirroring keeps equal to it.
    for (QLineEdit* e : {EStreet1, ECityDE, ECityUS, EStateUS})
        connect(e, &QLineEdit::textChanged, this, &TFormYACustomerAddress::UpdateProposal);
    connect(CBBillAddress, &QCheckBox::clicked, this, &TFormYACustomerAddress::BillAddressClick);
    // The index is already 0 after the first addItem, so no change signal may come. The explicit
    // CountryChange makes sure the German page is shown and a first proposal is set.
    CBCountry->setCurrentIndex(0);
    CountryChange();
}

std::string TFormYACustomerAddress::CountryCode() const
{
    // Index 0 is the first country entry; every other index, including -1 for no selection, gives
    // "us".
    return CBCountry->currentIndex() == 0 ? "de" : "us";
}

void TFormYACustomerAddress::Mirror(QLineEdit* from, QLineEdit* to)
{
    if (to->text() != from->text())
        to->setText(from->text());
}

void TFormYACustomerAddress::CountryChange()
{
    Pages->setCurrentIndex(CountryCode() == "de" ? 0 : 1);
    UpdateProposal();
}

void TFormYACustomerAddress::UpdateProposal()
{
    Name->SetProposal(
        AddressNameProposal(CountryCode(), Text(EStreet1), Text(ECityDE), Text(EStateUS)));
}

int TFormYACustomerAddress::Execute()
{
    FormShow();
    return DialogDriver::Exec(*this, "TFormYACustomerAddress");
}

void TFormYACustomerAddress::FormShow()
{
    const std::string nick = DataModuleCust->EditAddressNick;
    if (nick.empty()) {
        Name->Clear();
        for (QLineEdit* e :
             {EStreet1, EStreet2, EPostalCodeDE, ECityDE, ECityUS, EStateUS, EPostalCodeUS})
            e->clear();
        // A new address starts marked as bill address exactly when HasPostedAddress returns false.
        CBBillAddress->setChecked(!HasPostedAddress());
    } else {
        TClientDataSet& a = DataModuleCust->CDSCustAddr();
        auto text = [&a](const char* field) { return ToQString(a.FieldByName(field).AsString()); };
        EStreet1->setText(text("ADDRESS1"));
        EStreet2->setText(text("ADDRESS2"));
        // Only the German postal code and city fields are filled; mirroring copies them onto the
        // US page, so one stored column serves both countries.
        EPostalCodeDE->setText(text("POSTAL_CODE"));
        ECityDE->setText(text("CITY"));
        EStateUS->setText(text("STATE"));
        // Any COUNTRY_CODE other than "us" shows Germany. A changed index switches the page
        // through CountryChange; the explicit UpdateProposal covers the case where the index stays
        // the same and no signal fires.
        CBCountry->setCurrentIndex(a.FieldByName("COUNTRY_CODE").AsString() == "us" ? 1 : 0);
        UpdateProposal();
        const std::string stored = a.FieldByName("NICK_NAME").AsString();
        Name->Show(stored);
        CBBillAddress->setChecked(
            DataModuleCust->CDSCustomer.FieldByName("BILL_ADDRESS_NICK_NAME").AsString() == stored);
    }
    // The lock records whether the box was checked on opening. An address loaded as the bill
    // address, or a new one pre-checked because none is posted yet, cannot be unchecked here.
    m_billAddressLocked = CBBillAddress->isChecked();
    EStreet1->setFocus();
}

void TFormYACustomerAddress::BillAddressClick(bool checked)
{
    // The bill address keeps its mark; it moves only by checking it on another address.
    if (!checked && m_billAddressLocked) {
        MsgBox().Error(10843);
        CBBillAddress->setChecked(true);
    }
}

void TFormYACustomerAddress::BtnOKClick()
{
    TAddressInput in;
    in.Country = CountryCode();
    in.Street1 = Text(EStreet1);
    in.Street2 = Text(EStreet2);
    const bool german = in.Country == "de";
    // Only the page for the chosen country is read, and a German address always gets an empty
    // state.
    in.PostalCode = Text(german ? EPostalCodeDE : EPostalCodeUS);
    in.City = Text(german ? ECityDE : ECityUS);
    in.State = german ? std::string() : Text(EStateUS);
    in.Name = Name->Chosen();
    in.BillAddress = CBBillAddress->isChecked();
    // CheckAddressFields returns a message number for the first problem it finds, or 0 to go on.
    if (const int error = CheckAddressFields(in)) {
        MsgBox().Error(error);
        return;
    }
    if (german) {
        // These data module fields are set before CheckNeighborhood runs, which also receives the
        // German city and postal code edits.
        DataModuleCust->NbrhdAddressNick = in.Name;
        DataModuleCust->NbrhdPostalCode = in.PostalCode;
        DataModuleCust->NbrhdCityName = in.City;
        // A false result from CheckNeighborhood keeps the dialog open without storing anything.
        if (!CheckNeighborhood(*ECityDE, *EPostalCodeDE, this))
            return;
        // A city choice may have corrected both fields (and so the proposal).
        in.City = Text(ECityDE);
        in.PostalCode = Text(EPostalCodeDE);
        // The chosen name is taken again only when one is set, so an emptied choice does not wipe
        // the name checked earlier.
        if (!Name->Chosen().empty())
            in.Name = Name->Chosen();
    }
    // A nonzero result from StoreAddress is shown as a message and the dialog stays open.
    if (const int error = StoreAddress(in)) {
        MsgBox().Error(error);
        return;
    }
    accept();
}

} // namespace riz
