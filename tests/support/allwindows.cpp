/*
 * Builds the catalogue of the program's windows for tests that look at each one. TWindowWorld
 * fixes the locale and clock, builds the main window, opens and fills the data modules with long
 * German sample rows, and swaps in task runners that record task ids instead of doing the tasks.
 * AllWindows returns named entries, each of which shows one window in one state and hands it to a
 * visitor: modal dialogs are caught through DialogDriver, other widgets are shown directly.
 * FormClassesInSources scans the source folders for window classes so that FormClassesWithoutEntry
 * can list those no entry covers. TypeName and ContainsType match a visited widget against an
 * entry's class.
 */
#include "tests/support/allwindows.h"

#include "account/accountui.h"
#include "account/creditfigures.h"
#include "account/formcc2andprewire.h"
#include "account/formconfirmregistration.h"
#include "account/formcreditchanges.h"
#include "account/formcreditspage.h"
#include "account/formearnsms.h"
#include "account/formentercreditcode.h"
#include "account/formgetwelcomecredits.h"
#include "account/formmassdiscount.h"
#include "account/formneighborhood.h"
#include "account/formnewuserormember.h"
#include "account/formuserlogin.h"
#include "account/formuserselection.h"
#include "account/formyaaddressbook.h"
#include "account/formyachangeemail.h"
#include "account/formyachangename.h"
#include "account/formyacustomeraddress.h"
#include "account/formyapaymentinfo.h"
#include "account/formyapaymentinfomanager.h"
#include "account/formyouraccount.h"
#include "connection/connectiondetection.h"
#include "connection/formautodetectinternetconnection.h"
#include "connection/formconnectionerror.h"
#include "connection/formsettings.h"
#include "connection/proxysources.h"
#include "data/appparam.h"
#include "data/datacollection.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulereminder.h"
#include "data/datamodules.h"
#include "data/datamodulesms.h"
#include "media/catalog.h"
#include "media/formlogo.h"
#include "media/formlogocategory.h"
#include "media/formring.h"
#include "organizer/formchoosefolder.h"
#include "organizer/formnewevent.h"
#include "organizer/formorganizer.h"
#include "organizer/formrenamefolder.h"
#include "organizer/organizerseams.h"
#include "organizer/organizertree.h"
#include "outlook/formoutlookprogress.h"
#include "outlook/formoutlookselection.h"
#include "outlook/outlookimport.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "platform/widgets/msgboxwindow.h"
#include "shell/formbanner.h"
#include "shell/formnewversion.h"
#include "shell/formrizavivaze.h"
#include "shell/programparts.h"
#include "shell/webpage.h"
#include "sms/formaskforaddrbooksaving.h"
#include "sms/formcontactproperties.h"
#include "sms/formeditgroup.h"
#include "sms/formimportprogress.h"
#include "sms/formnewgroup.h"
#include "sms/formselectreceiver.h"
#include "sms/formsenderrors.h"
#include "sms/formsmsaddressbook.h"
#include "sms/formsmspage.h"
#include "sms/formwhatdowithcontact.h"
#include "sms/sendflow.h"
#include "tasks/communicationscreen.h"
#include "tests/support/nobrowser.h"
#include "tests/support/testpaths.h"
#include "widgets/formimages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace riz::test {
namespace {

// Typical and longest data: what the tables' fields hold at most, in words people use.
const std::string kEmail = "maximiliane.mustermann-schneider@beispiel-versand.de";
const std::string kFirstName = "Maximiliane";
const std::string kLastName = "Mustermann-Schneiderhahn";
const std::string kCellPhone = "+49 172 5555555";
// 50 characters, the longest name of an address or a payment info.
const std::string kAddressNick = "Hauptstraße 123, Frankfurt am Main-Niederrad 12345";
const std::string kPaymentNick = "Kreditkarte Visa (...1111) Geschäftskonto Frankf.";
// 100 characters, the longest contact name.
const std::string kLongContact =
    "Maximiliane Alexandra von Hohenzollern-Sigmaringen-Württemberg und Schwarzenberg-Österreich";

// Every literal with letters beyond ASCII passes through this before it goes into a table field or
// a form, so the stored bytes are those Utf8ToCp1252 produces and not UTF-8.
std::string W(const std::string& utf8)
{
    return Utf8ToCp1252(utf8);
}

// A text of exactly the length, made of the words given, repeated.
std::string Fill(const std::string& words, std::size_t length)
{
    // Words are joined with single spaces until the length is reached, then cut, possibly inside a
    // word. Example: Fill("ab", 7) grows "ab", "ab ab", "ab ab ab" (8 characters) and is cut to
    // "ab ab a". A length of 0 gives an empty text.
    std::string out;
    while (out.size() < length)
        out += (out.empty() ? "" : " ") + words;
    out.resize(length);
    return out;
}

// The longest text of the string table in [from, to], its %s and %d filled with long values.
std::string LongestString(int from, int to)
{
    std::string longest;
    // The test is strict, so among texts of equal length the first id in AllStringIds order wins.
    // When no id lies in the range, the result is empty.
    for (int id : AllStringIds())
        if (id >= from && id <= to && LoadStr(id).size() > longest.size())
            longest = LoadStr(id);
    std::string out;
    for (std::size_t i = 0; i < longest.size(); ++i) {
        // Only %s and %d are replaced. A % at the very end, %% or any other specifier is copied
        // one character at a time as it stands. Example: "Adresse %s (%d)" becomes the converted
        // kAddressNick followed by " (12345)".
        if (longest[i] == '%' && i + 1 < longest.size()) {
            const char c = longest[i + 1];
            if (c == 's') {
                out += W(kAddressNick);
                ++i;
                continue;
            }
            if (c == 'd') {
                out += "12345";
                ++i;
                continue;
            }
        }
        out += longest[i];
    }
    return out;
}

// The banner forms get a pixmap drawn in memory, so no picture has to be loaded from a file or the
// network.
QPixmap BannerPicture(int w, int h)
{
    QPixmap p(w, h);
    p.fill(QColor(0x30, 0x60, 0xa0));
    QPainter painter(&p);
    painter.setPen(Qt::white);
    painter.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("Sponsor"));
    return p;
}

// The layouts of a shown window done, as the first paint would have them.
void Settle(QWidget& window)
{
    // Posted layout requests are delivered, the top layout is activated, and requests are
    // delivered again, since activating may post new ones for nested widgets. Visitors then see
    // the geometry that a first paint would show.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (window.layout())
        window.layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void VisitShown(QDialog& dialog, const TWindowVisitor& visit)
{
    // Settled before the visit, so sizes and positions are final when the visitor measures them.
    Settle(dialog);
    visit(dialog);
    // done() rather than reject(): some dialogs ask before they let themselves be cancelled.
    dialog.done(QDialog::Rejected);
}

// Runs the dialog's own entry; the driver hands the shown dialog to the visitor (after the
// step given, which may turn to another page) and ends it.
void ViaDriver(const std::string& kind, const TWindowVisitor& visit,
               const std::function<void()>& execute, const std::function<void(QDialog&)>& step = {})
{
    // visit is captured by reference, which holds because execute returns before this function
    // does. step is captured by copy.
    DialogDriver::Push(kind, [&visit, step](QDialog& dialog) {
        if (step) {
            Settle(dialog);
            step(dialog);
        }
        VisitShown(dialog, visit);
    });
    // Runs the dialog's own modal entry; the pushed handler visits and ends the dialog while it
    // runs.
    execute();
    // A handler still pending means the dialog never showed. Clearing the driver keeps that
    // handler from catching a dialog of the same kind in a later entry, and the throw makes the
    // failing entry visible.
    if (DialogDriver::HasPending(kind)) {
        DialogDriver::Clear();
        throw std::runtime_error(kind + " was not shown");
    }
}

// A widget window that has no modal entry of its own: shown, visited, closed.
void ShowAndVisit(QWidget& window, const TWindowVisitor& visit)
{
    // For windows without a modal entry: shown, settled, visited and closed within this one call.
    window.show();
    Settle(window);
    visit(window);
    window.close();
}

void Click(QPushButton* button)
{
    button->click();
}

// Every contact belongs to customer 7, the profile FillTables logs in. A birthday of 0 or less
// leaves BIRTHDAY unset, and that is how contacts without a birthday are made.
void AppendContact(const std::string& name, const std::string& email, const std::string& cell,
                   const std::string& lists, TDateTime birthday)
{
    TClientDataSet& a = DataModuleAddresses->CDSAddressBook;
    a.Append();
    a.FieldByName("CUSTOMER_ID").SetAsInteger(7);
    a.FieldByName("NAME").SetAsString(W(name));
    a.FieldByName("EMAIL_ADDRESS").SetAsString(W(email));
    a.FieldByName("CELL_PHONE").SetAsString(cell);
    a.FieldByName("HOME_PHONE").SetAsString("069 12345678");
    a.FieldByName("WORK_PHONE").SetAsString("069 87654321-123");
    if (birthday > 0)
        a.FieldByName("BIRTHDAY").SetAsDateTime(birthday);
    a.FieldByName("DISTRIBUTION_LIST").SetAsString(W(lists));
    a.Post();
}

// Needs the data modules created and their tables open, so the constructor calls it only after
// OpenAllTables. Dates come from Clock::Today, which the constructor fixes beforehand, so every
// run fills the same rows.
void FillTables()
{
    TDataModuleCust& cust = *DataModuleCust;
    TClientDataSet& c = cust.CDSCustomer;
    // Each of the profiles gets the same long personal data; only the id and the email address
    // differ.
    const auto profile = [&c](int id, const std::string& email) {
        c.Append();
        c.FieldByName("CUSTOMER_ID").SetAsInteger(id);
        c.FieldByName("EMAIL_ADDRESS").SetAsString(W(email));
        c.FieldByName("PASSWORD").SetAsString("geheim123");
        c.FieldByName("GENDER").SetAsString("F");
        c.FieldByName("FIRST_NAME").SetAsString(W(kFirstName));
        c.FieldByName("LAST_NAME").SetAsString(W(kLastName));
        c.FieldByName("HOME_PHONE").SetAsString("069 12345678");
        c.FieldByName("WORK_PHONE").SetAsString("069 87654321-123");
        c.FieldByName("CELL_PHONE").SetAsString(kCellPhone);
        c.FieldByName("FAX").SetAsString("069 87654321-999");
        c.FieldByName("BIRTHDATE").SetAsDateTime(EncodeDate(1970, 3, 5));
        c.FieldByName("HOME_COUNTRY_CODE").SetAsString("de");
        c.FieldByName("LANGUAGE_CODE").SetAsString("DE");
        c.FieldByName("REMEMBER_PASSWORD").SetAsBoolean(true);
        c.FieldByName("CREDITS").SetAsInteger(123455);
        c.FieldByName("WELCOME_CREDIT_CODE_SENT").SetAsBoolean(false);
        c.FieldByName("WELCOME_CREDIT_CODE_REDEEMED").SetAsBoolean(false);
        c.FieldByName("REMIND_BIRTHDAYS").SetAsBoolean(true);
        c.FieldByName("REMIND_WITH_EMAIL").SetAsBoolean(true);
        c.FieldByName("REMIND_BIRTHDAY_WITH_EMAIL").SetAsBoolean(true);
        c.FieldByName("BILL_ADDRESS_NICK_NAME").SetAsString(W(kAddressNick));
        c.Post();
    };
    profile(7, kEmail);
    profile(8, "anna@example.de");
    profile(9, "hans-peter.oberhuber-lindenthal@mail.example.com");
    // The profiles are committed before LoginCustomer looks up kEmail, which goes through the same
    // W conversion as the stored field, so the lookup compares the same bytes.
    cust.CommitCustomerTables();
    cust.LoginCustomer(W(kEmail));
    // The logged-in profile becomes the current row before the address and payment tables below
    // are filled.
    cust.GoToLoggedInCustomer();

    TClientDataSet& addr = cust.CDSCustAddr();
    const auto address = [&addr](int id, const std::string& nick, const std::string& street,
                                 const std::string& postal, const std::string& city) {
        addr.Append();
        addr.FieldByName("ADDRESS_ID").SetAsInteger(id);
        addr.FieldByName("NICK_NAME").SetAsString(W(nick));
        addr.FieldByName("ADDRESS1").SetAsString(W(street));
        addr.FieldByName("POSTAL_CODE").SetAsString(postal);
        addr.FieldByName("CITY").SetAsString(W(city));
        addr.FieldByName("COUNTRY_CODE").SetAsString("de");
        addr.Post();
    };
    // The first address has the same nick, kAddressNick, as the profile's BILL_ADDRESS_NICK_NAME
    // and as NbrhdAddressNick set below.
    address(1, kAddressNick, "Hauptstraße 123", "60528", "Frankfurt am Main-Niederrad");
    address(2, "Büro", "Mainzer Landstraße 1", "60329", "Frankfurt am Main");
    TClientDataSet& pay = cust.CDSPaymentInfoNickNames();
    pay.Append();
    pay.FieldByName("NICK_NAME").SetAsString(W(kPaymentNick));
    pay.FieldByName("PAYMENT_TYPE").SetAsString("CC");
    pay.FieldByName("CC_TYPE").SetAsString("VISA");
    pay.Post();
    cust.CommitCustomerTables();

    TClientDataSet& n = cust.CDSNeighborhood;
    const auto quarter = [&n](const std::string& postal, const std::string& city,
                              const std::string& q) {
        n.Append();
        n.FieldByName("POSTAL_CODE").SetAsString(postal);
        n.FieldByName("CITY_NAME").SetAsString(W(city));
        n.FieldByName("QUARTER_NAME").SetAsString(W(q));
        n.FieldByName("NORM_CITY_NAME").SetAsString(W(city));
        n.FieldByName("NORM_QUARTER_NAME").SetAsString(W(q));
        n.Post();
    };
    // Two quarters share postal code 60528, so a choice of code has more than one quarter, and the
    // third quarter has a long name.
    quarter("60528", "Frankfurt am Main", "Niederrad");
    quarter("60528", "Frankfurt am Main", "Sachsenhausen-Süd");
    quarter("60529", "Frankfurt am Main", "Goldstein und Schwanheim-Nord am Mainufer");
    cust.NbrhdAddressNick = W(kAddressNick);

    const TDateTime today = Clock::Today();
    AppendContact("Anna Becker", "anna@example.de", "0171 1234567", "Familie;Chor;",
                  EncodeDate(1985, 3, 12));
    AppendContact("Ömer Yılmaz", "oemer@example.de", "+49 160 7654321", "Chor;", 0);
    AppendContact("Ärztehaus Mitte", "praxis@example.de", "", "", 0);
    // A 29 February birthday encoded with the year 9999. If EncodeBirthday leaves the value at 0,
    // AppendContact stores no birthday for this contact.
    TDateTime unknownYear = 0;
    EncodeBirthday(9999, 2, 29, unknownYear);
    // The longest contact, with an email address of 90 plus 11 characters and two lists, one of
    // them with a long name.
    AppendContact(kLongContact, Fill("sehr.lange.adresse", 90) + "@example.de",
                  "+49 (0)172 555 555 555", "Familie;Freunde aus dem Sportverein Eintracht;",
                  unknownYear);
    AppendContact("Zacharias Zimmermann", "z@example.de", "0172 9999999", "", 0);
    DataModuleAddresses->CommitAddressBook();

    TDataModuleSMS& sms = *DataModuleSMS;
    TClientDataSet& h = sms.CDSSMSHistory;
    // Twelve sent messages, one a day going back from a quarter day before today, with receivers
    // alternating between two numbers and texts filled to 160 characters.
    for (int i = 0; i < 12; ++i) {
        h.Append();
        h.FieldByName("CUSTOMER_ID").SetAsInteger(7);
        h.FieldByName("SMS_SENDER").SetAsString("01725555555");
        h.FieldByName("RECEIVER").SetAsString(i % 2 ? "491711234567" : "4916077777777");
        h.FieldByName("SMS_TEXT")
            .SetAsString(
                W(Fill("Probe heute um 19 Uhr im Gemeindehaus, bitte Noten mitbringen!", 160)));
        h.FieldByName("SENT_DATE").SetAsDateTime(today - i - 0.25);
        h.FieldByName("QUEUE_IDS").SetAsString(std::to_string(1000 + i) + ",");
        // The first six messages lie in the root folder and the other six in its Chor subfolder.
        h.FieldByName("TREE").SetAsString(W(i < 6 ? "Gesendete SMS;" : "Gesendete SMS;Chor;"));
        h.Post();
    }
    TClientDataSet& t = sms.CDSTree;
    // The tree rows add Chor, which holds the later messages, and Familie und Freunde, which no
    // message uses.
    for (const char* path : {"Gesendete SMS;Chor;", "Gesendete SMS;Familie und Freunde;"}) {
        t.Append();
        t.FieldByName("CUSTOMER_ID").SetAsInteger(7);
        t.FieldByName("TREE").SetAsString(W(path));
        t.Post();
    }
    // One stored message with SEND_DATE 0, addressed by contact name and kept under the folder
    // Gelagerte SMS.
    TClientDataSet& q = sms.CDSSMSQueue;
    q.Append();
    q.FieldByName("QUEUE_ID").SetAsInteger(1);
    q.FieldByName("CUSTOMER_ID").SetAsInteger(7);
    q.FieldByName("SMS_SENDER").SetAsString("01725555555");
    q.FieldByName("RECEIVER").SetAsString("Anna Becker;");
    q.FieldByName("SMS_TEXT").SetAsString("Bin gleich da");
    q.FieldByName("SEND_DATE").SetAsDateTime(0);
    q.FieldByName("TREE").SetAsString("Gelagerte SMS;");
    q.Post();
    sms.CommitMessageTables();

    TClientDataSet& cat = sms.CDSLogoCategory;
    // Categories 1 to 3 are of type NOL_NGG and 4 and 5 of type RING, two of them with names
    // filled to 30 characters.
    const auto category = [&cat, today](int id, const char* type, const std::string& name) {
        cat.Append();
        cat.FieldByName("ID").SetAsInteger(id);
        cat.FieldByName("TYPE").SetAsString(type);
        cat.FieldByName("NAME").SetAsString(W(name));
        cat.FieldByName("LAST_UPDATED").SetAsDateTime(today);
        cat.Post();
    };
    category(1, "NOL_NGG", "Tiere");
    category(2, "NOL_NGG", "Fußball und Sport");
    category(3, "NOL_NGG", Fill("Liebe und Freundschaft", 30));
    category(4, "RING", "Charts");
    category(5, "RING", Fill("Klassik und Filmmusik", 30));
    TClientDataSet& items = sms.CDSLogos;
    const auto item = [&items](int id, int categoryId, const std::string& name,
                               const std::string& data) {
        items.Append();
        items.FieldByName("ID").SetAsInteger(id);
        items.FieldByName("TYPE").SetAsString("NOL");
        items.FieldByName("NAME").SetAsString(W(name));
        items.FieldByName("CATEGORY").SetAsInteger(categoryId);
        items.FieldByName("DATA").SetAsString(data);
        items.Post();
    };
    // Items 11 and 12 belong to category 1 and items 41 and 42 to category 4, the categories that
    // the TFormLogo and TFormRing entries select. Only the category 4 items carry DATA.
    item(11, 1, "Katze", "");
    item(12, 1, Fill("Hund mit Knochen", 100), "");
    item(41, 4, "Für Elise", "Elise:d=4,o=5,b=125:8e6,8d#6,8e6,8d#6,8e6,8b,8d6,8c6,a");
    item(42, 4, Fill("Die Moldau", 100), "Moldau:d=4,o=5,b=100:c,d,e,f,g");
    sms.CommitLogoTables();
    AppParam->dtLogoCategoriesLastUpdated = today;
    AppParam->dtSoundCategoriesLastUpdated = today;

    TClientDataSet& d = sms.CDSDiscounts;
    // Four discount steps, each an amount with its percentage.
    for (auto [amount, percentage] : {std::pair{50, 5.0}, {100, 10.0}, {500, 12.5}, {1000, 15.0}}) {
        d.Append();
        d.FieldByName("AMOUNT").SetAsInteger(amount);
        d.FieldByName("PERCENTAGE").SetAsFloat(percentage);
        d.Post();
    }
    sms.CommitDiscounts();
    AppParam->sPreWireAccountOwner = W("Parvion Kommunikationsdienste GmbH & Co. KG");
    AppParam->sPreWireAccountNumber = "1234567890";
    AppParam->sPreWireRoutingNumber = "50050050";
    AppParam->sPreWireBankName = W("Frankfurter Volksbank Rhein-Main eG");
    // Its first three arguments are the same as those of PriceListText(15, 100, 100) in the price
    // list message box entry.
    AppParam->SetPricesDiscounts(15, 100, 100, 16.0, 2.21, 5.21);
    AppParam->SetValidPaymentOptions("<free-50><0190-50><0190-200><pre-wire><cc2>");
    AppParam->SetValidPaymentOptionsCustomer(7);
    AppParam->SetDoNotRemindSaving(true);

    TClientDataSet& changes = sms.CDSCreditChanges;
    const char* reasons[] = {"sms",      "<welcome>", "<0190-200>",
                             "pre-wire", "birthday",  "Gutschrift"};
    for (int i = 0; i < 6; ++i) {
        changes.Append();
        // The first change is a charge of -15, the others credits of 5001 to 5005. The rows go
        // back one day each from half a day after today.
        changes.FieldByName("CHANGE").SetAsInteger(i == 0 ? -15 : 5000 + i);
        changes.FieldByName("REASON").SetAsString(reasons[i]);
        changes.FieldByName("DATE").SetAsDateTime(today - i + 0.5);
        changes.Post();
    }

    TClientDataSet& r = DataModuleReminder->CDSReminder;
    // Three reminders 10, 11 and 12 days ahead, three quarters into the day; the first has a
    // description filled to 200 characters.
    for (int i = 0; i < 3; ++i) {
        r.Append();
        r.FieldByName("REMINDER_ID").SetAsInteger(i + 1);
        r.FieldByName("CUSTOMER_ID").SetAsInteger(7);
        r.FieldByName("REMIND_DATE").SetAsDateTime(today + 10 + i + 0.75);
        r.FieldByName("DESCRIPTION")
            .SetAsString(W(i ? "Zahnarzt" : Fill("Jahreshauptversammlung des Gesangvereins", 200)));
        r.FieldByName("REMIND_WHEN").SetAsFloat(1);
        r.Post();
    }
    DataModuleReminder->CommitReminderList();
}

// The dialogs of the account and credits folder.
void AddAccountWindows(std::vector<TWindowEntry>& list)
{
    // Each entry is a name, the class it shows and a function. The form lives on that function's
    // stack, so it is destroyed once the visitor is done. Names are unique while classes repeat,
    // one entry for each state shown.
    list.push_back({"TFormNewUserOrMember new user", "riz::TFormNewUserOrMember",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormNewUserOrMember form;
                        ViaDriver("TFormNewUserOrMember", visit, [&] { form.Execute(); });
                    }});
    list.push_back({"TFormNewUserOrMember existing user", "riz::TFormNewUserOrMember",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormNewUserOrMember form;
                        // The radio button is clicked before the visit, so the dialog is seen in
                        // its existing-user state and not as first shown.
                        ViaDriver(
                            "TFormNewUserOrMember", visit, [&] { form.Execute(); },
                            [&form](QDialog&) { form.RBExistingUser->click(); });
                    }});
    list.push_back({"TFormNewUserOrMember optional data", "riz::TFormNewUserOrMember",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormNewUserOrMember form;
                        ViaDriver(
                            "TFormNewUserOrMember", visit, [&] { form.Execute(); },
                            [&form](QDialog&) { form.Notebook->setCurrentIndex(1); });
                    }});
    list.push_back({"TFormConfirmRegistration", "riz::TFormConfirmRegistration",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormConfirmRegistration form;
                        ViaDriver("TFormConfirmRegistration", visit, [&] { form.Execute(); });
                    }});
    list.push_back({"TFormUserSelection", "riz::TFormUserSelection",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormUserSelection form;
                        ViaDriver("TFormUserSelection", visit, [&] { form.Execute(); });
                    }});
    list.push_back(
        {"TFormUserLogin", "riz::TFormUserLogin", [](TWindowWorld&, const TWindowVisitor& visit) {
             TFormUserLogin form(W(kEmail), "geheim123");
             ViaDriver("TFormUserLogin", visit, [&] { form.Execute(); });
         }});
    list.push_back({"TFormYourAccount", "riz::TFormYourAccount",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormYourAccount form;
                        ViaDriver("TFormYourAccount", visit, [&] { form.Execute(); });
                    }});
    list.push_back({"TFormYAChangeName", "riz::TFormYAChangeName",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormYAChangeName form;
                        ViaDriver("TFormYAChangeName", visit, [&] { form.Execute(); });
                    }});
    list.push_back({"TFormYAChangeEmail", "riz::TFormYAChangeEmail",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormYAChangeEmail form;
                        ViaDriver("TFormYAChangeEmail", visit, [&] { form.Execute(); });
                    }});
    list.push_back({"TFormYAAddressBook", "riz::TFormYAAddressBook",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormYAAddressBook form;
                        ViaDriver("TFormYAAddressBook", visit, [&] { form.Execute(); });
                    }});
    // Country index 0 gives the Deutschland entry and 1 the USA entry. Only the USA one fills city
    // and state, as the German fields keep the address from the table.
    for (int country = 0; country < 2; ++country) {
        list.push_back(
            {country ? "TFormYACustomerAddress USA" : "TFormYACustomerAddress Deutschland",
             "riz::TFormYACustomerAddress", [country](TWindowWorld&, const TWindowVisitor& visit) {
                 // The logged-in profile and kAddressNick's address become current before the form
                 // reads them. EditAddressNick is cleared after the run, so later entries find no
                 // nick set.
                 DataModuleCust->GoToLoggedInCustomer();
                 DataModuleCust->EditAddressNick = W(kAddressNick);
                 DataModuleCust->GoToAddress(W(kAddressNick));
                 TFormYACustomerAddress form;
                 ViaDriver(
                     "TFormYACustomerAddress", visit, [&] { form.Execute(); },
                     [&form, country](QDialog&) {
                         form.CBCountry->setCurrentIndex(country);
                         if (country) {
                             form.ECityUS->setText(QStringLiteral("Springfield"));
                             form.EStateUS->setText(QStringLiteral("IL"));
                         }
                     });
                 DataModuleCust->EditAddressNick.clear();
             }});
    }
    list.push_back({"TFormYAPaymentInfoManager", "riz::TFormYAPaymentInfoManager",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormYAPaymentInfoManager form;
                        ViaDriver("TFormYAPaymentInfoManager", visit, [&] { form.Execute(); });
                    }});
    for (int kind = 0; kind < 2; ++kind) {
        list.push_back(
            {kind ? "TFormYAPaymentInfo Bankeinzug" : "TFormYAPaymentInfo Kreditkarte",
             "riz::TFormYAPaymentInfo", [kind](TWindowWorld&, const TWindowVisitor& visit) {
                 DataModuleCust->GoToLoggedInCustomer();
                 // Cleared, so the form gets no existing payment info nick; the step then fills
                 // either the direct debit fields or the card fields.
                 DataModuleCust->EditPaymentNick.clear();
                 TFormYAPaymentInfo form;
                 ViaDriver(
                     "TFormYAPaymentInfo", visit, [&] { form.Execute(); },
                     [&form, kind](QDialog&) {
                         if (kind) {
                             form.RBDirectDebit->click();
                             form.EAccountNumber->setText(QStringLiteral("1234 5678 90"));
                             form.EBankCode->setText(QStringLiteral("500 500 50"));
                             form.EBankName->setText(
                                 ToQString(W("Frankfurter Volksbank Rhein-Main eG")));
                         } else {
                             form.ECardNumber->setText(QStringLiteral("4111 1111 1111 1111"));
                             form.ENameOnCard->setText(ToQString(W(kFirstName + " " + kLastName)));
                             form.EExpMonth->setText(QStringLiteral("12"));
                             form.EExpYear->setText(QStringLiteral("2029"));
                         }
                     });
             }});
    }
    list.push_back(
        {"TFormSelectCity", "riz::TFormSelectCity", [](TWindowWorld&, const TWindowVisitor& visit) {
             TFormSelectCity form;
             // The answer is queued before Execute, so the info box the form shows is answered
             // with Ok at once instead of waiting.
             ModalHook::PushAnswer("info", TMsgBox::mrOk); // its notice, 30302
             ViaDriver("TFormSelectCity", visit, [&] { form.Execute(); });
         }});
    list.push_back({"TFormNeighborhood", "riz::TFormNeighborhood",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormNeighborhood form;
                        ModalHook::PushAnswer("info", TMsgBox::mrOk); // its notice, 30301
                        ViaDriver("TFormNeighborhood", visit, [&] { form.Execute(); });
                    }});

    list.push_back({"TFormCreditChanges", "riz::TFormCreditChanges",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormCreditChanges form;
                        ViaDriver("TFormCreditChanges", visit, [&] { form.Execute(); });
                    }});
    list.push_back({"TFormCreditChanges interval", "riz::TFormCreditChanges",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormCreditChanges form;
                        ViaDriver(
                            "TFormCreditChanges", visit, [&] { form.Execute(); },
                            [&form](QDialog&) { form.RBInterval->click(); });
                    }});
    list.push_back({"TFormMassDiscount", "riz::TFormMassDiscount",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormMassDiscount form;
                        ViaDriver("TFormMassDiscount", visit, [&] { form.Execute(); });
                    }});
    list.push_back({"TFormEnterCreditCode", "riz::TFormEnterCreditCode",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormEnterCreditCode form("0190 8 888 777 66", 20.0);
                        ViaDriver("TFormEnterCreditCode", visit, [&] { form.Execute(); });
                    }});
    // Both modes are shown on the amount page, and again after the amount is entered and Next is
    // clicked.
    const struct
    {
        const char* name;
        TCC2AndPreWire::TMode mode;
        bool next;
    } amounts[] = {{"TFormCC2AndPreWire transfer amount", TCC2AndPreWire::mdPreWire, false},
                   {"TFormCC2AndPreWire transfer form", TCC2AndPreWire::mdPreWire, true},
                   {"TFormCC2AndPreWire card amount", TCC2AndPreWire::mdCC2, false},
                   {"TFormCC2AndPreWire card data", TCC2AndPreWire::mdCC2, true}};
    for (const auto& a : amounts) {
        list.push_back(
            {a.name, "riz::TFormCC2AndPreWire", [a](TWindowWorld&, const TWindowVisitor& visit) {
                 TFormCC2AndPreWire form;
                 ViaDriver(
                     "TFormCC2AndPreWire", visit, [&] { form.Execute(a.mode); },
                     [&form, a](QDialog&) {
                         form.EAmount->setText(QStringLiteral("10000"));
                         if (a.next)
                             Click(form.BtnNext);
                     });
             }});
    }
    // One entry for each of the pages 0 to 2, named page1 to page3. The 7 passed to the form is
    // the id of the logged-in profile.
    for (int page = 0; page < 3; ++page) {
        list.push_back({"TFormGetWelcomeCredits page" + std::to_string(page + 1),
                        "riz::TFormGetWelcomeCredits",
                        [page](TWindowWorld&, const TWindowVisitor& visit) {
                            TFormGetWelcomeCredits form(7);
                            ViaDriver(
                                "TFormGetWelcomeCredits", visit, [&] { form.Execute(); },
                                [&form, page](QDialog&) { form.Notebook->setCurrentIndex(page); });
                        }});
    }
    list.push_back(
        {"TFormEarnSMS", "riz::TFormEarnSMS", [](TWindowWorld&, const TWindowVisitor& visit) {
             TFormEarnSMS form;
             ViaDriver("TFormEarnSMS", visit, [&] { form.Execute(); });
         }});
}

void AddSmsWindows(std::vector<TWindowEntry>& list)
{
    list.push_back({"TFormContactProperties", "riz::TFormContactProperties",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        // The longest values a contact can hold: the 100 character name and an
                        // email address of 88 plus 11 characters.
                        TContactValues v;
                        v.Name = W(kLongContact);
                        v.Email = W(Fill("sehr.lange.adresse", 88) + "@example.de");
                        v.CellPhone = "+49 (0)172 55555555";
                        v.HasBirthday = true;
                        v.Birthday = EncodeDate(1970, 3, 5);
                        TFormContactProperties form(TFormContactProperties::cmChange, v);
                        ViaDriver("TFormContactProperties", visit, [&] { form.Execute(); });
                    }});
    list.push_back(
        {"TFormNewGroup", "riz::TFormNewGroup", [](TWindowWorld&, const TWindowVisitor& visit) {
             TFormNewGroup form;
             ViaDriver("TFormNewGroup", visit, [&] { form.Execute(); });
         }});
    list.push_back(
        {"TFormEditGroup", "riz::TFormEditGroup", [](TWindowWorld&, const TWindowVisitor& visit) {
             TFormEditGroup form(W("Familie"));
             ViaDriver("TFormEditGroup", visit, [&] { form.Execute(); });
         }});
    list.push_back(
        {"TFormAddMember", "riz::TFormAddMember", [](TWindowWorld&, const TWindowVisitor& visit) {
             TFormAddMember form(W("Familie"), {{W(kLongContact), "+49 (0)172 555 555"},
                                                {"Anna Becker", "0171 1234567"}});
             ViaDriver("TFormAddMember", visit, [&] { form.Execute(); });
         }});
    list.push_back({"TFormAskForAddrBookSaving", "riz::TFormAskForAddrBookSaving",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormAskForAddrBookSaving form(EncodeDate(2026, 12, 28));
                        ViaDriver("TFormAskForAddrBookSaving", visit, [&] { form.Execute(); });
                    }});
    for (int mode = 0; mode < 3; ++mode) {
        // Modes 0 and 1 differ only in the flag passed as true for the list case; mode 2 is the
        // contact case after BtnRename has been clicked.
        static const char* const names[] = {"TFormWhatDoWithContact contact",
                                            "TFormWhatDoWithContact list",
                                            "TFormWhatDoWithContact rename"};
        list.push_back({names[mode], "riz::TFormWhatDoWithContact",
                        [mode](TWindowWorld&, const TWindowVisitor& visit) {
                            TFormWhatDoWithContact form(W(kLongContact), mode == 1);
                            ViaDriver(
                                "TFormWhatDoWithContact", visit, [&] { form.Execute(); },
                                [&form, mode](QDialog&) {
                                    if (mode == 2)
                                        form.BtnRename->click();
                                });
                        }});
    }
    list.push_back({"TFormSelectReceiver", "riz::TFormSelectReceiver",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormSelectReceiver form(W("Anna"));
                        ViaDriver("TFormSelectReceiver", visit, [&] { form.Execute(); });
                    }});
    list.push_back(
        {"TFormSendErrors", "riz::TFormSendErrors", [](TWindowWorld&, const TWindowVisitor& visit) {
             // Two errors, one for the longest contact name and one for a short number, each with
             // a text taken from the string table.
             std::vector<TSendError> errors = {{W(kLongContact), LoadStr(ReceiverErrorTextId(81))},
                                               {"0172 12", LoadStr(ReceiverErrorTextId(80))}};
             TFormSendErrors form(errors);
             ViaDriver("TFormSendErrors", visit, [&] { form.Execute(); });
         }});
    list.push_back({"TFormSMSAddressBook", "riz::TFormSMSAddressBook",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormSMSAddressBook form;
                        ViaDriver("TFormSMSAddressBook", visit, [&] { form.Execute(); });
                    }});
    list.push_back({"TFormSMSAddressBook empty address book", "riz::TFormSMSAddressBook",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
                        // A filter that accepts no row makes the form open on an empty book. The
                        // saved filter is put back afterwards, so later entries see all contacts
                        // again.
                        const TFilter saved = book.Filter();
                        TFilter none;
                        none.Text = "no contact";
                        none.Accept = [](const TClientDataSet&) { return false; };
                        book.SetFilter(none);
                        TFormSMSAddressBook form;
                        ViaDriver("TFormSMSAddressBook", visit, [&] { form.Execute(); });
                        book.SetFilter(saved);
                    }});
}

void AddMediaOrganizerWindows(std::vector<TWindowEntry>& list)
{
    for (int mode = 0; mode < 2; ++mode) {
        // Mode 0 shows the logo categories and mode 1 the ringtone categories.
        const TCatalogMode m = mode ? TCatalogMode::Ringtone : TCatalogMode::Logo;
        list.push_back({mode ? "TFormLogoCategory ringtones" : "TFormLogoCategory logos",
                        "riz::TFormLogoCategory", [m](TWindowWorld&, const TWindowVisitor& visit) {
                            TFormLogoCategory form(m);
                            ViaDriver("TFormLogoCategory", visit, [&] { form.Run(); });
                        }});
    }
    list.push_back({"TFormLogo", "riz::TFormLogo", [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormLogo form;
                        form.SetCategory(1);
                        ViaDriver("TFormLogo", visit, [&] { form.Run(); });
                    }});
    list.push_back({"TFormRing", "riz::TFormRing", [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormRing form;
                        form.SetCategory(4);
                        ViaDriver("TFormRing", visit, [&] { form.Run(); });
                    }});
    list.push_back(
        {"TFormOrganizer", "riz::TFormOrganizer", [](TWindowWorld&, const TWindowVisitor& visit) {
             TFormOrganizer form;
             ViaDriver("TFormOrganizer", visit, [&] { form.Run(); });
         }});
    list.push_back({"TFormRenameFolder", "riz::TFormRenameFolder",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        std::string name = W("Familie und Freunde aus dem Sportverein");
                        // AskFolderName is called with the longest folder name the data holds, and
                        // the driver catches the dialog it shows.
                        ViaDriver("TFormRenameFolder", visit, [&] { AskFolderName(name); });
                    }});
    list.push_back({"TFormChooseFolder", "riz::TFormChooseFolder",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        // "Verschieben nach..." with folders of the longest names, nested.
                        TFolderNode root;
                        // Builds the chain root, Familie und Freunde aus dem Sportverein, Kunden
                        // in Berlin und Brandenburg, Urlaub. Each path is its parent's path plus
                        // the name and ";". The children are owned by the unique_ptrs in Children,
                        // and parent moves down to the child just added.
                        root.Name = W("Gesendete SMS");
                        root.Path = root.Name + ";";
                        TFolderNode* parent = &root;
                        for (const char* name : {"Familie und Freunde aus dem Sportverein",
                                                 "Kunden in Berlin und Brandenburg", "Urlaub"}) {
                            auto child = std::make_unique<TFolderNode>();
                            child->Name = W(name);
                            child->Path = parent->Path + child->Name + ";";
                            child->Parent = parent;
                            parent->Children.push_back(std::move(child));
                            parent = parent->Children.back().get();
                        }
                        std::string path;
                        ViaDriver("TFormChooseFolder", visit, [&] {
                            // The predicate accepts every node but root.
                            ChooseFolder(
                                root, [&root](const TFolderNode* f) { return f != &root; },
                                LoadQStr(53193), path);
                        });
                    }});
    list.push_back(
        {"TFormNewEvent", "riz::TFormNewEvent", [](TWindowWorld&, const TWindowVisitor& visit) {
             TEventValues event;
             // Thirty days and three quarters of a day after today, with the description filled to
             // 200 characters.
             event.When = Clock::Today() + 30.75;
             event.Description = W(Fill("Jahreshauptversammlung des Gesangvereins", 200));
             event.RemindBefore = 1;
             TFormNewEvent form;
             ViaDriver("TFormNewEvent", visit, [&] { form.Execute(event); });
         }});
}

void AddConnectionImportWindows(std::vector<TWindowEntry>& list)
{
    // One entry for each of the pages 0 to 2 of PageControl, in the order of their names.
    for (int tab = 0; tab < 3; ++tab) {
        static const char* const names[] = {"TFormSettings Benutzer",
                                            "TFormSettings Internet Verbindung",
                                            "TFormSettings Sonstiges"};
        list.push_back(
            {names[tab], "riz::TFormSettings", [tab](TWindowWorld&, const TWindowVisitor& visit) {
                 TFormSettings form;
                 ViaDriver(
                     "TFormSettings", visit, [&] { form.Execute(); },
                     [&form, tab](QDialog&) { form.PageControl->setCurrentIndex(tab); });
             }});
    }
    list.push_back({"TFormConnectionError", "riz::TFormConnectionError",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TFormConnectionError form;
                        // The longest text of that range, so the error form is seen with the most
                        // text it may have to show.
                        form.SetErrorText(LongestString(10001, 11799));
                        ViaDriver("TFormConnectionError", visit, [&] { form.Execute(); });
                    }});
    for (int finished = 0; finished < 2; ++finished) {
        list.push_back({finished ? "TFormAutoDetectInternetConnection nothing found"
                                 : "TFormAutoDetectInternetConnection searching",
                        "riz::TFormAutoDetectInternetConnection",
                        [finished](TWindowWorld&, const TWindowVisitor& visit) {
                            // The detection gets an address on port 1 of this machine and an empty
                            // environment of proxy sources.
                            TProxyInfo proxy;
                            int port = 80;
                            TProxySourceEnvironment none;
                            TFormAutoDetectInternetConnection form("http://127.0.0.1:1/echo",
                                                                   "test", proxy, port, none);
                            ViaDriver(
                                "TFormAutoDetectInternetConnection", visit, [&] { form.Execute(); },
                                [&form, finished](QDialog&) {
                                    // The detection is cancelled before the visit so it stops
                                    // searching. For the second entry OnNothingFound then puts the
                                    // form into its state after a search that found nothing.
                                    form.Detection().Cancel();
                                    if (finished)
                                        form.Detection().OnNothingFound();
                                });
                        }});
    }
    list.push_back({"TFormOutlookProgress", "riz::TFormOutlookProgress",
                    [](TWindowWorld& world, const TWindowVisitor& visit) {
                        // The reader gets empty import sources. The form has no modal entry and is
                        // a child of the main window, so it is shown directly.
                        TParvionOutlookReader reader{TImportSources{}};
                        TFormOutlookProgress form(TImportKind::Contacts, reader,
                                                  &world.MainWindow());
                        ShowAndVisit(form, visit);
                    }});
    list.push_back({"TFormImportProgress", "riz::TFormImportProgress",
                    [](TWindowWorld& world, const TWindowVisitor& visit) {
                        TFormImportProgress form(&world.MainWindow());
                        form.ShowCount(19999, 20000); // the longest count an import shows
                        form.show();
                        Settle(form);
                        visit(form);
                        form.hide(); // closing it asks whether to stop the import
                    }});
    list.push_back({"TFormOutlookContacts", "riz::TFormOutlookContacts",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        // The first found contact has every field set; the second has only a name
                        // with letters beyond ASCII.
                        std::vector<TFoundContact> found(2);
                        found[0].Name = W(kLongContact);
                        found[0].Email = "anna@example.de";
                        found[0].CellPhone = "+49 172 5555555";
                        found[0].Birthday = "05.03.1970";
                        found[1].Name = W("Ömer Yılmaz");
                        TFormOutlookContacts form(found);
                        ViaDriver("TFormOutlookContacts", visit, [&] { form.Execute(); });
                    }});
    list.push_back({"TFormOutlookCalendar", "riz::TFormOutlookCalendar",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        std::vector<TFoundAppointment> found(1);
                        found[0].Date = "10.04.2026";
                        found[0].Time = "19:30:00";
                        found[0].Subject = W(Fill("Jahreshauptversammlung des Gesangvereins", 200));
                        found[0].RemindBefore = "1 Tag";
                        TFormOutlookCalendar form(found);
                        ViaDriver("TFormOutlookCalendar", visit, [&] { form.Execute(); });
                    }});
}

void AddShellWindows(std::vector<TWindowEntry>& list)
{
    // Each entry shows one page of the main window. formClass names the widget on that page that
    // the entry is checked for, and stack names a page of the SMS page's stack when the entry
    // needs one other than its default.
    static const struct
    {
        const char* name;
        const char* formClass;
        TFormRIZAvivaze::Page page;
        const char* stack; // the SMS page's stack page, or nullptr
    } pages[] = {
        {"TFormRIZAvivaze Parvion", "riz::TFormRIZAvivaze", TFormRIZAvivaze::pgHome, nullptr},
        {"TFormRIZAvivaze SMS", "riz::TFormSMSPage", TFormRIZAvivaze::pgSMS, "sms"},
        {"TFormRIZAvivaze SMS logo", "riz::TLogoPage", TFormRIZAvivaze::pgSMS, "logo"},
        {"TFormRIZAvivaze Reminder", "riz::TFormReminderPage", TFormRIZAvivaze::pgReminder,
         nullptr},
        {"TFormRIZAvivaze Adressen", "riz::TFormAddressBookPage", TFormRIZAvivaze::pgAddressBook,
         nullptr},
        {"TFormRIZAvivaze Credits", "riz::TFormCreditsPage", TFormRIZAvivaze::pgCredits, nullptr},
        {"TFormRIZAvivaze Häh?", "riz::TWebPage", TFormRIZAvivaze::pgHelp, nullptr},
    };
    for (const auto& p : pages) {
        list.push_back({p.name, p.formClass, [p](TWindowWorld& world, const TWindowVisitor& visit) {
                            TFormRIZAvivaze& window = world.MainWindow();
                            // The window is shown before the page is chosen, and hidden again
                            // after the visit.
                            window.ShowMainWindow();
                            window.ShowPage(p.page);
                            if (p.stack) {
                                // The page's state on its widgets before the window is
                                // looked at, not at its next event.
                                FormSMSPage()->Page().ShowStackPage(p.stack);
                                FormSMSPage()->UpdateView();
                            }
                            Settle(window);
                            visit(window);
                            // The SMS stack goes back to "sms", so later entries start from it and
                            // not from the logo page.
                            if (p.stack) {
                                FormSMSPage()->Page().ShowStackPage("sms");
                                FormSMSPage()->UpdateView();
                            }
                            window.hide();
                        }});
    }
    // The two banner entries differ in their wait times of 5000 and 0 and in the link, which only
    // the waiting entry has.
    list.push_back(
        {"TFormBanner waiting", "riz::TFormBanner", [](TWindowWorld&, const TWindowVisitor& visit) {
             TBannerShow show;
             show.Picture = BannerPicture(240, 60);
             show.Link = "http://www.example.com/sponsor";
             show.WaitTime = 5000;
             TFormBanner form(show);
             ShowAndVisit(form, visit);
         }});
    list.push_back({"TFormBanner finished", "riz::TFormBanner",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TBannerShow show;
                        show.Picture = BannerPicture(240, 60);
                        show.WaitTime = 0;
                        TFormBanner form(show);
                        ShowAndVisit(form, visit);
                    }});
    list.push_back(
        {"TFormNewVersion", "riz::TFormNewVersion", [](TWindowWorld&, const TWindowVisitor& visit) {
             TFormNewVersion form(LoadStr(50001), "0.97.123");
             ShowAndVisit(form, visit);
         }});
    list.push_back({"TCommunicationScreen", "riz::TCommunicationScreen",
                    [](TWindowWorld&, const TWindowVisitor& visit) {
                        TCommunicationScreen form;
                        form.show();
                        std::string longest;
                        // Some ids in the range have no text, hence HasStr. The longest text is
                        // put into the log, so the screen is seen with the most text it may have
                        // to hold.
                        for (int id = 50411; id <= 50475; ++id)
                            if (HasStr(id) && LoadStr(id).size() > longest.size())
                                longest = LoadStr(id);
                        form.SetLog(ToQString(longest));
                        Settle(form);
                        visit(form);
                        form.MayClose = true;
                        form.hide();
                    }});
    // The texts are loaded and the longest ones chosen when AddShellWindows runs, not each time an
    // entry runs; each entry lambda holds its own copy of the row.
    const struct
    {
        const char* name;
        int caption;
        std::string text;
    } boxes[] = {{"QMessageBox error 10609", 1, LoadStr(10609)},
                 {"QMessageBox longest error", 1, LongestString(10001, 11799)},
                 {"QMessageBox longest question", 2, LongestString(20001, 20999)},
                 {"QMessageBox longest information", 3, LongestString(30101, 30999)},
                 {"QMessageBox Preisliste", 3, PriceListText(15, 100, 100)}};
    for (const auto& b : boxes) {
        list.push_back(
            {b.name, "QMessageBox", [b](TWindowWorld& world, const TWindowVisitor& visit) {
                 // The box is made with the main window as its parent, so the main window is shown
                 // first and hidden once the box has been visited.
                 world.MainWindow().ShowMainWindow();
                 std::unique_ptr<QMessageBox> box =
                     MakeMsgBox(b.caption, b.text, &world.MainWindow());
                 ShowAndVisit(*box, visit);
                 world.MainWindow().hide();
             }});
    }
}

// Widget classes that are parts of windows, not windows of their own.
const std::set<std::string> kNotWindows = {
    "riz::TOrvoBanner",             // the banner strip at the top of every dialog
    "riz::TMediaPlayerControl",     // the player's buttons in the ringtone dialog
    "riz::TFormCatalogItems",       // the base of TFormLogo and TFormRing
    "riz::TFormOutlookSelection",   // the base of the two selection dialogs
    "riz::TFormOutlookSelectionOf", // and its template
    "riz::TBannerTail",             // the organizer's banner strip continued to the right
};

} // namespace

// Kept behind a pointer in TWindowWorld. It holds the main window, the task ids recorded since the
// last TakeTasks, and the three runners in place before the constructor swapped them.
struct TWindowWorld::TState
{
    TFormImages Images; // the pictures every dialog's banner and the tabs show
    std::unique_ptr<TFormRIZAvivaze> Window;
    std::vector<int> Tasks;
    TRunTask SavedAccountRunner;
    TCatalogTaskRunner SavedCatalogRunner;
    TOrganizerTaskRunner SavedOrganizerRunner;
};

// Locale, clock, modal answers and driver are all set before anything is built, and the form
// images are set before the main window exists. The destructor undoes the same steps in reverse.
TWindowWorld::TWindowWorld() : m_dir(TempDir("riz-windows")), m_state(std::make_unique<TState>())
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Clock::SetNow(EncodeDate(2026, 3, 10) + 0.5);
    ModalHook::Clear();
    DialogDriver::Clear();
    UseNoBrowser(); // the web pages are not what the checks look at
    SetFormImages(&m_state->Images);
    m_state->Window =
        std::make_unique<TFormRIZAvivaze>(QStringList{QStringLiteral("riz-avivaze")}, m_dir);
    // Stopped right after the window is built, so its timeout never fires while entries run.
    m_state->Window->StartupTimer().stop();
    AppParam->SetOneUserProfileFinished(true);
    // Data modules are created and their tables opened before the program parts are installed and
    // FillTables writes the rows.
    CreateDataModules(*DataCollection);
    OpenAllTables();
    InstallProgramParts(*m_state->Window);
    FillTables();
    // No window of the list may need the server; a task asked for is recorded and fails.
    m_state->SavedAccountRunner = AccountTaskRunner();
    m_state->SavedCatalogRunner = CatalogTaskRunner();
    m_state->SavedOrganizerRunner = OrganizerTaskRunner();
    // Each runner captures this and records the task id in m_state before returning 2. The
    // destructor restores the saved runners before m_state goes away.
    AccountTaskRunner() = [this](int taskId, int&) {
        m_state->Tasks.push_back(taskId);
        return 2;
    };
    CatalogTaskRunner() = [this](int taskId, int&) {
        m_state->Tasks.push_back(taskId);
        return 2;
    };
    OrganizerTaskRunner() = [this](int taskId, int&) {
        m_state->Tasks.push_back(taskId);
        return 2;
    };
}

TWindowWorld::~TWindowWorld()
{
    // The runners come back first, since the ones set here refer to this object. The program parts
    // are removed before the window is destroyed, and the data modules after it.
    AccountTaskRunner() = m_state->SavedAccountRunner;
    CatalogTaskRunner() = m_state->SavedCatalogRunner;
    OrganizerTaskRunner() = m_state->SavedOrganizerRunner;
    RemoveProgramParts();
    m_state->Window.reset();
    DestroyDataModules();
    SetFormImages(nullptr);
    SetWebViewFactory({});
    TFormRIZAvivaze::SharedHooks() = {};
    DialogDriver::Clear();
    Clock::Reset();
    QLocale::setDefault(QLocale(QLocale::C));
    QDir(QString::fromStdString(m_dir)).removeRecursively();
}

TFormRIZAvivaze& TWindowWorld::MainWindow()
{
    return *m_state->Window;
}

std::vector<int> TWindowWorld::TakeTasks()
{
    // std::exchange hands over the recorded ids and leaves the list empty, so each call returns
    // only what was asked for since the previous call.
    return std::exchange(m_state->Tasks, {});
}

std::vector<TWindowEntry> AllWindows()
{
    // A new list on each call. Entries do nothing until their function runs, which needs a
    // TWindowWorld, and the groups keep the order of the calls below.
    std::vector<TWindowEntry> list;
    AddAccountWindows(list);
    AddSmsWindows(list);
    AddMediaOrganizerWindows(list);
    AddConnectionImportWindows(list);
    AddShellWindows(list);
    return list;
}

// Matches "class T..., optionally final, : public" followed by one of the listed bases, looking
// only at the first base named. Example: "class TFormNewGroup : public QDialog" gives
// "riz::TFormNewGroup"; the riz:: prefix is added to every match whatever namespace the class sits
// in.
std::set<std::string> FormClassesInSources()
{
    // A class deriving from a widget class, or from one of the program's own window bases.
    static const QRegularExpression declaration(
        QStringLiteral(R"(class\s+(T\w+)\s*(?:final\s*)?:\s*public\s+(QDialog|QWidget|QMainWindow|)"
                       R"(TFormCatalogItems|TFormOutlookSelection|TFormOutlookSelectionOf)\b)"));
    std::set<std::string> found;
    for (const char* folder : {"account", "connection", "media", "organizer", "outlook", "shell",
                               "sms", "tasks", "widgets", "platform"}) {
        QDirIterator it(QStringLiteral(RIZ_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // Files that cannot be opened are skipped.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            auto m = declaration.globalMatch(text);
            while (m.hasNext()) {
                // Classes listed in kNotWindows are left out, since they are parts of windows and
                // no entry covers them.
                const std::string name = "riz::" + m.next().captured(1).toStdString();
                if (!kNotWindows.count(name))
                    found.insert(name);
            }
        }
    }
    return found;
}

std::vector<std::string> FormClassesWithoutEntry()
{
    std::set<std::string> covered;
    for (const TWindowEntry& e : AllWindows())
        covered.insert(e.FormClass);
    std::vector<std::string> missing;
    // The classes come from a std::set, so the missing names come out sorted.
    for (const std::string& c : FormClassesInSources())
        if (!covered.count(c))
            missing.push_back(c);
    return missing;
}

std::string TypeName(const QWidget& widget)
{
    const char* mangled = typeid(widget).name();
    int status = 0;
    // The demangled name is allocated by __cxa_demangle and freed below. On failure the mangled
    // name is returned, and free gets the null it may then hold.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

bool ContainsType(const QWidget& window, const std::string& typeName)
{
    // The class itself, or one made for its showing (the message boxes place themselves).
    const auto is = [&typeName](const QWidget& w) {
        return TypeName(w) == typeName || w.metaObject()->className() == typeName;
    };
    if (is(window))
        return true;
    // findChildren searches all descendants at any depth, and the first widget that matches ends
    // the search.
    for (const QWidget* child : window.findChildren<QWidget*>())
        if (is(*child))
            return true;
    return false;
}

} // namespace riz::test
