// Export of the address book to vCard and CSV and the CSV import: what the files hold, the
// round trip, CSV of other programs, name clashes, and the list's menu items.
#include "data/datamoduleaddresses.h"
#include "outlook/vcardreader.h"
#include "platform/clock.h"
#include "platform/csv.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "platform/widgets/msgbox.h"
#include "sms/addressbookexport.h"
#include "sms/formaddressbookpage.h"
#include "sms/formwhatdowithcontact.h"
#include "tests/data/dataenv.h"
#include "tests/sms/addressbooktest.h"
#include "tests/support/addressbookfixture.h"
#include "tests/support/guiapp.h"
#include "tests/support/releasedfifo.h"
#include "tests/support/testpaths.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>

namespace riz {
namespace {

const TDateTime kNow = EncodeDate(2026, 3, 10) + 0.5;

std::string W(const std::string& utf8)
{
    return Utf8ToCp1252(utf8);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A contact with every field; texts UTF-8, birthday "dd.mm.yyyy" (9999: year unknown).
struct TContactText
{
    std::string Name, Email, Cell, Home, Work, Birthday, Lists;
    bool operator==(const TContactText&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TContactText& c)
{
    return os << "{" << c.Name << " | " << c.Email << " | " << c.Cell << " | " << c.Home << " | "
              << c.Work << " | " << c.Birthday << " | " << c.Lists << "}";
}

void AddFullContact(const TContactText& c)
{
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    book.Append();
    book.FieldByName("NAME").SetAsString(W(c.Name));
    book.FieldByName("EMAIL_ADDRESS").SetAsString(W(c.Email));
    book.FieldByName("CELL_PHONE").SetAsString(W(c.Cell));
    book.FieldByName("HOME_PHONE").SetAsString(W(c.Home));
    book.FieldByName("WORK_PHONE").SetAsString(W(c.Work));
    if (!c.Birthday.empty()) {
        TDateTime value = 0;
        EXPECT_TRUE(EncodeBirthday(std::stoi(c.Birthday.substr(6)),
                                   std::stoi(c.Birthday.substr(3, 2)),
                                   std::stoi(c.Birthday.substr(0, 2)), value));
        book.FieldByName("BIRTHDAY").SetAsDateTime(value);
    }
    book.FieldByName("DISTRIBUTION_LIST").SetAsString(W(c.Lists));
    book.Post();
}

// The logged-in profile's contacts as the tests compare them.
std::vector<TContactText> Contacts()
{
    std::vector<TContactText> out;
    TClientDataSet& book = DataModuleAddresses->CDSAddressBook;
    for (int i = 0; i < book.RecordCount(); ++i) {
        book.SetRecNo(i + 1);
        const TContactValues v = ReadContactRow();
        out.push_back({Cp1252ToUtf8(v.Name), Cp1252ToUtf8(v.Email), Cp1252ToUtf8(v.CellPhone),
                       Cp1252ToUtf8(v.HomePhone), Cp1252ToUtf8(v.WorkPhone),
                       v.HasBirthday ? FormatBirthday(v.Birthday) : std::string(),
                       Cp1252ToUtf8(book.FieldByName("DISTRIBUTION_LIST").AsString())});
    }
    return out;
}

// A book that holds what breaks naive writers: umlauts and ß, a comma, quotes, a backslash,
// lists, birthdays of unknown year (29 February too), empty fields.
const std::vector<TContactText> kBook = {
    {"Anna Winter", "", "0151 2222222", "", "", "29.02.9999", "Chor;"},
    {"Jürgen Größ", "jg@example.de", "0171 1234567", "030 123", "089 / 4711", "17.05.1970",
     "Chor;Familie;"},
    {"Meier, Hans \"Hansi\"", "hm@example.de", "", "", "", "24.12.9999", "Familie;Öl & Gas;"},
    {"Zoë Back\\slash", "", "+49 160 7654321", "", "", "", ""},
};

class AddressBookExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        Clock::SetNow(kNow);
        env = std::make_unique<test::TDataEnvironment>(test::TempDir("riz-addressbook-export"));
        env->Start(true);
        test::LogInAddressBookProfile(1);
    }
    void TearDown() override
    {
        env.reset();
        Clock::Reset();
        EXPECT_FALSE(ModalHook::HasPending());
        ModalHook::Clear();
        DialogDriver::Clear();
    }
    std::unique_ptr<test::TDataEnvironment> env;
};

TEST_F(AddressBookExport, VCardOfAContact)
{
    AddFullContact(kBook[2]);
    const std::string card = AddressBookToVCard(DataModuleAddresses->CDSAddressBook);
    EXPECT_EQ(card, "BEGIN:VCARD\r\n"
                    "VERSION:4.0\r\n"
                    "PRODID:-//Parvion//RIZ Avivaze//DE\r\n"
                    "FN:Meier\\, Hans \"Hansi\"\r\n"
                    "EMAIL:hm@example.de\r\n"
                    "BDAY:--1224\r\n"
                    "CATEGORIES:Familie,Öl & Gas\r\n"
                    "END:VCARD\r\n");
}

TEST_F(AddressBookExport, VCardLinesFoldedBetweenCharacters)
{
    // 100 characters of which most take two bytes in UTF-8.
    std::string name;
    for (int i = 0; i < 50; ++i)
        name += "äb";
    AddFullContact({name, "", "0171 1", "", "", "", ""});
    const std::string card = AddressBookToVCard(DataModuleAddresses->CDSAddressBook);
    std::string unfolded;
    size_t start = 0;
    while (start < card.size()) {
        const size_t end = card.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = card.substr(start, end - start);
        EXPECT_LE(line.size(), 75u) << line;
        // A continuation starts with the space and never inside a character.
        if (start > 0 && line.front() == ' ') {
            EXPECT_NE(static_cast<unsigned char>(line[1]) & 0xC0, 0x80) << line;
            unfolded += line.substr(1);
        } else {
            unfolded += (unfolded.empty() ? "" : "\n") + line;
        }
        start = end + 2;
    }
    EXPECT_NE(unfolded.find("\nFN:" + name + "\n"), std::string::npos) << unfolded;
}

// The vCard file read back by the program's own vCard import gives the same contacts (the
// import takes no lists).
TEST_F(AddressBookExport, VCardReadBackByTheImport)
{
    for (const TContactText& c : kBook)
        AddFullContact(c);
    const std::string text = AddressBookToVCard(DataModuleAddresses->CDSAddressBook);
    const auto spans = SplitVCards(text);
    ASSERT_EQ(spans.size(), kBook.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE(kBook[i].Name);
        const TImportContact c =
            ReadVCard(std::string_view(text).substr(spans[i].Begin, spans[i].End - spans[i].Begin));
        EXPECT_EQ(c.FullName, kBook[i].Name);
        EXPECT_EQ(c.Email1Address, kBook[i].Email);
        EXPECT_EQ(c.MobileTelephoneNumber, kBook[i].Cell);
        EXPECT_EQ(c.HomeTelephoneNumber, kBook[i].Home);
        EXPECT_EQ(c.BusinessTelephoneNumber, kBook[i].Work);
        char birthday[16] = "";
        if (c.BirthMonth != 0)
            std::snprintf(birthday, sizeof birthday, "%02d.%02d.%04d", c.BirthDay, c.BirthMonth,
                          c.BirthYear);
        EXPECT_EQ(birthday, kBook[i].Birthday);
    }
}

TEST_F(AddressBookExport, CsvRoundTripGivesTheSameBook)
{
    for (const TContactText& c : kBook)
        AddFullContact(c);
    // Another profile's contact is not exported.
    test::AddContact("Fremd", "0170 9", "", 2);
    const std::vector<TContactText> before = Contacts();
    const std::string csv = AddressBookToCsv(DataModuleAddresses->CDSAddressBook);
    EXPECT_EQ(csv.substr(0, 3), kUtf8Bom);
    EXPECT_EQ(csv.substr(3, csv.find("\r\n") - 3),
              "Name;E-Mail;Handy;Tel. Privat;Tel. Büro;Geburtstag;Verteiler");
    EXPECT_NE(csv.find("\r\n\"Meier, Hans \"\"Hansi\"\"\";hm@example.de;;;;24.12.9999;"
                       "\"Familie;Öl & Gas\"\r\n"),
              std::string::npos)
        << csv;

    // Into a profile without contacts: the same contacts and lists, no question, no remark.
    test::LogInAddressBookProfile(3);
    ASSERT_TRUE(Contacts().empty());
    const TCsvContacts read = ReadContactsCsv(csv, kNow);
    EXPECT_EQ(read.Error, 0);
    EXPECT_TRUE(read.Problems.empty()) << DescribeCsvProblems(read.Problems, 10);
    const TImportCount count = ImportContacts(read.Contacts, [](std::string&, bool) {
        ADD_FAILURE() << "no name clash expected";
        return int(TFormWhatDoWithContact::mrCancel);
    });
    EXPECT_EQ(count.Added, 4);
    EXPECT_EQ(Contacts(), before);
    EXPECT_EQ(DataModuleAddresses->GetGroupNames(),
              (std::vector<std::string>{"Chor", "Familie", W("Öl & Gas")}));

    // The import was written: the book read from its file again holds it.
    env->Stop();
    env->Start(true);
    test::LogInAddressBookProfile(3);
    EXPECT_EQ(Contacts(), before);

    // Into the same book again with "Alle ersetzen": nothing changes, nothing doubles.
    int asked = 0;
    const TImportCount again = ImportContacts(read.Contacts, [&asked](std::string&, bool) {
        ++asked;
        return int(TFormWhatDoWithContact::mrYesToAll);
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(again.Replaced, 4);
    EXPECT_EQ(Contacts(), before);
}

TEST_F(AddressBookExport, CsvThatASpreadsheetWrote)
{
    const TCsvContacts read =
        ReadContactsCsv(ReadFile(test::DataFile("sms/contacts-spreadsheet.csv")), kNow);
    ASSERT_EQ(read.Error, 0);
    ImportContacts(read.Contacts, {});
    const std::vector<TContactText> expected = {
        {"Anna Winter", "", "0151 2", "", "", "29.02.9999", ""},
        {"Jürgen Größ", "jg@example.de", "0171 1234567", "", "030 123", "17.05.1970",
         "Chor;Familie;"},
        {"Petra Meier, Dr.", "", "", "", "", "", "Chor;"},
        {"Schulz", "", "0160 7654321", "", "", "24.12.9999", ""},
    };
    EXPECT_EQ(Contacts(), expected);
    // The row without a name and the 31 February are reported by their lines; the blank line
    // is not.
    ASSERT_EQ(read.Problems.size(), 2u);
    EXPECT_EQ(read.Problems[0].Line, 6);
    EXPECT_EQ(read.Problems[0].TextId, 51933);
    EXPECT_EQ(read.Problems[1].Line, 7);
    EXPECT_EQ(read.Problems[1].TextId, 51934);
    EXPECT_EQ(DescribeCsvProblems(read.Problems, 1),
              W("Zeile 6: ohne Namen, übergangen.\n... und 1 weitere Hinweise."));
}

TEST_F(AddressBookExport, CsvCellsAndFilesThatAreRefused)
{
    struct Case
    {
        std::string csv;
        int error;
        std::string birthday; // of the one contact; "-" when none was taken
        int problem;          // the remark's id, 0 for none
    };
    const Case cases[] = {
        {"Name;Geburtstag\nA;2026-03-10\n", 0, "10.03.2026", 0},
        // A known year after today, two-digit years and days that do not exist.
        {"Name;Geburtstag\nA;11.03.2026\n", 0, "", 51934},
        {"Name;Geburtstag\nA;01.02.80\n", 0, "", 51934},
        {"Name;Geburtstag\nA;29.02.2001\n", 0, "", 51934},
        {"Name;Geburtstag\nA;--0229\n", 0, "29.02.9999", 0},
        {"Name;Geburtstag\nA;19800101\n", 0, "01.01.1980", 0},
        // No column for a name, an empty file; a row whose quote never closes is skipped.
        {"Vorwahl;Nummer\n030;123\n", 51931, "-", 0},
        {"", 51931, "-", 0},
        {"Name;Handy\n\"A;0171\n", 0, "-", 0},
        {"\"Name;Handy\n", 51932, "-", 0},
        // A name with ";" would become two lists: it is taken with "," and said.
        {"Name\n\"A;B\"\n", 0, "", 51935},
        // A field longer than the book holds is cut, and said.
        {"Name;Handy\nA;" + std::string(60, '1') + "\n", 0, "", 51936},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        const TCsvContacts read = ReadContactsCsv(c.csv, kNow);
        EXPECT_EQ(read.Error, c.error);
        if (c.birthday == "-") {
            EXPECT_TRUE(read.Contacts.empty());
            continue;
        }
        ASSERT_EQ(read.Contacts.size(), 1u);
        const TContactValues& v = read.Contacts[0].Values;
        EXPECT_EQ(v.HasBirthday ? FormatBirthday(v.Birthday) : std::string(), c.birthday);
        EXPECT_EQ(v.Name.find(';'), std::string::npos);
        EXPECT_LE(v.CellPhone.size(), 50u);
        EXPECT_EQ(read.Problems.empty() ? 0 : read.Problems[0].TextId, c.problem);
    }
}

TEST_F(AddressBookExport, NameClashesAskAndFollowTheAnswer)
{
    using D = TFormWhatDoWithContact;
    test::AddContact("Anna", "0151 1", "");
    test::AddContact("Bernd", "0151 2", "Chor;");
    test::AddContact("Carla", "0151 3", "");
    const std::string csv = "Name;Handy;Verteiler\n"
                            "Anna;0160 1;Familie\n" // contact clash: replaced, lists taken over
                            "Chor;0160 2;\n"        // list clash: the list goes, the contact comes
                            "Carla;0160 3;\n"       // renamed
                            "Dora;0160 4;\n";       // no clash
    std::vector<std::string> asked;
    const std::map<std::string, int> answers = {
        {"Anna", D::mrOk}, {"Chor", D::mrOk}, {"Carla", D::mrOk}};
    const TImportCount count =
        ImportContacts(ReadContactsCsv(csv, kNow).Contacts, [&](std::string& name, bool group) {
            asked.push_back(name + (group ? " [Gruppe]" : ""));
            if (name == "Carla")
                name = "Carla Neu";
            return answers.at(asked.back().substr(0, asked.back().find(' ')));
        });
    EXPECT_EQ(asked, (std::vector<std::string>{"Anna", "Chor [Gruppe]", "Carla"}));
    EXPECT_EQ(count.Added, 3); // Chor, Carla Neu, Dora
    EXPECT_EQ(count.Replaced, 1);
    EXPECT_EQ(test::ContactField("Anna", "CELL_PHONE"), "0160 1");
    EXPECT_EQ(test::ListsOf("Anna"), "Familie;");
    EXPECT_EQ(test::ListsOf("Bernd"), ""); // the list "Chor" was deleted before "Chor" came
    EXPECT_EQ(test::ContactField("Carla", "CELL_PHONE"), "0151 3");
    EXPECT_EQ(test::ContactField("Carla Neu", "CELL_PHONE"), "0160 3");
    EXPECT_EQ(test::ContactField("Dora", "CELL_PHONE"), "0160 4");

    // "Alle ignorieren" answers the rest; "Abbrechen" ends the import and keeps what was taken.
    struct Case
    {
        int answer;
        int added, skipped;
        bool cancelled;
    };
    for (const Case& c : {Case{D::mrNoToAll, 1, 2, false}, Case{D::mrCancel, 0, 0, true}}) {
        int questions = 0;
        const TImportCount next = ImportContacts(
            ReadContactsCsv("Name\nAnna\nErik" + std::to_string(c.answer) + "\nDora\n", kNow)
                .Contacts,
            [&](std::string&, bool) {
                ++questions;
                return c.answer;
            });
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(next.Added, c.added);
        EXPECT_EQ(next.Skipped, c.skipped);
        EXPECT_EQ(next.Cancelled, c.cancelled);
        EXPECT_EQ(test::ContactField("Anna", "CELL_PHONE"), "0160 1");
    }
}

// "Alle ersetzen" answers for the contacts that follow, never for a distribution list: the list
// "Chor" is asked about by name. A file without a lists column keeps the lists of a contact
// it replaces. Before, the list went without a question ("1 Kontakte neu, 1 ersetzt") and the
// replaced contact lost its lists.
TEST_F(AddressBookExport, ReplaceAllNeverRemovesAListUnseenAndAFileWithoutListsKeepsThem)
{
    using D = TFormWhatDoWithContact;
    test::AddContact("Anna", "0151 1", "Familie;");
    test::AddContact("Yvonne", "0151 2", "Chor;");
    test::AddContact("Bernd", "0151 3", "Familie;");
    const std::string csv = "Name;Handy\n"
                            "Anna;0160 1\n"   // "Alle ersetzen"
                            "Chor;0160 2\n"   // a list: asked all the same, kept
                            "Bernd;0160 3\n"; // replaced without a question
    std::vector<std::string> asked;
    const TImportCount count =
        ImportContacts(ReadContactsCsv(csv, kNow).Contacts, [&](std::string& name, bool group) {
            asked.push_back(name + (group ? " [Gruppe]" : ""));
            return group ? int(D::mrIgnore) : int(D::mrYesToAll);
        });
    EXPECT_EQ(asked, (std::vector<std::string>{"Anna", "Chor [Gruppe]"}));
    EXPECT_EQ(count.Replaced, 2);
    EXPECT_EQ(count.Skipped, 1);
    EXPECT_EQ(test::ListsOf("Yvonne"), "Chor;");
    EXPECT_EQ(test::ContactField("Anna", "CELL_PHONE"), "0160 1");
    EXPECT_EQ(test::ListsOf("Anna"), "Familie;");
    EXPECT_EQ(test::ContactField("Bernd", "CELL_PHONE"), "0160 3");
    EXPECT_EQ(test::ListsOf("Bernd"), "Familie;");
    // The file on disk holds the same.
    TClientDataSet file("file");
    file.FieldDefs = DataModuleAddresses->CDSAddressBook.FieldDefs;
    file.LoadFromFile(DataModuleAddresses->AddressBookFile());
    ASSERT_TRUE(file.Locate("NAME", TValue(std::string("Yvonne"))));
    EXPECT_EQ(file.FieldByName("DISTRIBUTION_LIST").AsString(), "Chor;");
    ASSERT_TRUE(file.Locate("NAME", TValue(std::string("Bernd"))));
    EXPECT_EQ(file.FieldByName("DISTRIBUTION_LIST").AsString(), "Familie;");
}

// CSV as other programs write it: a German spreadsheet saves Windows-1252, and a quote left
// open is one bad row, named by its line, not the end of the file. Before, the umlauts came
// as "?" with "5 Kontakte neu", and an open quote refused the whole file or swallowed the
// next rows into a name with a line break.
TEST_F(AddressBookExport, CsvInWindows1252AndRowsWithAnOpenQuote)
{
    struct Case
    {
        const char* what;
        std::string csv;
        std::vector<std::string> names;
        std::vector<int> problemLines; // of 52201
    };
    const std::vector<Case> cases = {
        {"Windows-1252",
         "Name;Handy\r\nJ\xFCrgen Gr\xF6\xDFmann;0171 1\r\n"
         "Ren\xE9"
         "e M\xFCller-L\xFC"
         "denscheidt;0171 2\r\n",
         {"Jürgen Größmann", "Renée Müller-Lüdenscheidt"},
         {}},
        {"UTF-8 stays UTF-8", "Name;Handy\nJürgen;0171 1\n", {"Jürgen"}, {}},
        {"an open quote in the middle",
         "Name;Handy\nAnna;0171 1\n\"Bernd;0171 2\nCarla;0171 3\n",
         {"Anna", "Carla"},
         {3}},
        {"an open quote at the end", "Name;Handy\nAnna;0171 1\nBernd;\"0171 2\n", {"Anna"}, {3}},
        {"a quote closed lines later",
         "Name;Handy\n\"Anna\nBernd\";0171 1\nCarla;0171 3\n",
         {"Bernd\"", "Carla"},
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TCsvContacts read = ReadContactsCsv(c.csv, kNow);
        EXPECT_EQ(read.Error, 0);
        std::vector<std::string> names;
        for (const TCsvContact& contact : read.Contacts)
            names.push_back(Cp1252ToUtf8(contact.Values.Name));
        std::vector<int> lines;
        for (const TCsvProblem& p : read.Problems)
            if (p.TextId == 52201)
                lines.push_back(p.Line);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(lines, c.problemLines);
    }
    TCsvProblem named{3, 52201, {}, "adressen.csv"};
    EXPECT_EQ(Cp1252ToUtf8(DescribeCsvProblems({named}, 10)),
              "adressen.csv: " + Cp1252ToUtf8(Format(LoadStr(52201), 3)));
}

// The list's menu items, as a user reaches them: the file dialog, the name clash dialog, the
// list filled again, the message that says what happened.
TEST_F(AddressBookExport, MenuItemsOfTheList)
{
    using D = TFormWhatDoWithContact;
    TFormAddressBookPage form;
    form.InstallHooks({});
    for (const TContactText& c : kBook)
        AddFullContact(c);
    form.FillAddressBookList();
    auto trigger = [&form](const char* name) {
        QAction* action = form.PopupMenu->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    };
    const std::string folder = test::TempDir("riz-addressbook-menu");

    for (const auto& [item, file] : {std::pair{"MenuItemExportVCard", folder + "/buch.vcf"},
                                     std::pair{"MenuItemExportCsv", folder + "/buch.csv"}}) {
        ModalHook::PushAnswer("file-save", 1, file);
        ModalHook::PushAnswer("info", 1);
        trigger(item);
        EXPECT_EQ(test::TakeShown().back(),
                  "info: " + Cp1252ToUtf8(Format(LoadStr(51926), 4, W(file))));
    }
    EXPECT_EQ(ReadFile(folder + "/buch.vcf"),
              AddressBookToVCard(DataModuleAddresses->CDSAddressBook));
    EXPECT_EQ(ReadFile(folder + "/buch.csv"),
              AddressBookToCsv(DataModuleAddresses->CDSAddressBook));

    // The CSV back into the same book: every name clashes; "Alle ersetzen" in the dialog.
    ModalHook::PushAnswer("file-open", 1, folder + "/buch.csv");
    test::Drive<D>("TFormWhatDoWithContact", [](D& d) { d.BtnReplaceAll->click(); });
    ModalHook::PushAnswer("info", 1);
    trigger("MenuItemImportCsv");
    EXPECT_EQ(test::TakeShown().back(),
              "info: Import abgeschlossen: 0 Kontakte neu, 4 ersetzt, 0 übergangen.");
    EXPECT_EQ(Contacts().size(), kBook.size());
    EXPECT_EQ(form.LVAddressBook->topLevelItemCount(), 7); // 4 contacts and 3 lists

    // A file that cannot be written, and one that is no address book.
    ModalHook::PushAnswer("file-save", 1, folder + "/fehlt/buch.csv");
    ModalHook::PushAnswer("error", 1);
    trigger("MenuItemExportCsv");
    EXPECT_EQ(test::TakeShown().back().rfind("error: Die Datei " + folder + "/fehlt/buch.csv", 0),
              0u);
    std::ofstream(folder + "/zahlen.csv") << "Vorwahl;Nummer\n030;123\n";
    ModalHook::PushAnswer("file-open", 1, folder + "/zahlen.csv");
    ModalHook::PushAnswer("error", 1);
    trigger("MenuItemImportCsv");
    EXPECT_EQ(test::TakeShown().back(), test::Box("error", 51931));
}

// A progress window that records what it was told and confirms "Abbruch" at a given count.
class TRecordingProgress final : public IImportProgress
{
public:
    explicit TRecordingProgress(int cancelAt = -1) : m_cancelAt(cancelAt) {}
    void ShowCount(int done, int total) override
    {
        Shown.emplace_back(done, total);
        m_last = done;
    }
    bool CancelConfirmed() override { return m_cancelAt >= 0 && m_last >= m_cancelAt; }
    std::vector<std::pair<int, int>> Shown;

private:
    int m_cancelAt;
    int m_last = 0;
};

// The import tells its progress window of every contact, and "Abbruch" there undoes it whole:
// the contacts taken before, the list a replaced name removed, in the table and in its file.
TEST_F(AddressBookExport, ProgressIsToldOfEveryContactAndAbbruchUndoesTheImport)
{
    test::AddContact("Anna", "0151 1", "");
    test::AddContact("Bernd", "0151 2", "Chor;");
    std::string csv = "Name;Handy;Verteiler\nChor;0160 2;\n";
    for (int i = 0; i < 3000; ++i)
        csv += "Kontakt " + std::to_string(i) + ";0170 " + std::to_string(i) + ";Neu\n";
    const std::vector<TCsvContact> contacts = ReadContactsCsv(csv, kNow).Contacts;
    ASSERT_EQ(contacts.size(), 3001u);
    const std::vector<TContactText> before = Contacts();

    TRecordingProgress whole;
    const TImportCount all = ImportContacts(
        contacts, [](std::string&, bool) { return int(TFormWhatDoWithContact::mrOk); }, &whole);
    EXPECT_EQ(all.Added, 3001);
    ASSERT_EQ(whole.Shown.size(), 3002u);
    for (std::size_t i = 0; i < whole.Shown.size(); ++i)
        EXPECT_EQ(whole.Shown[i], std::make_pair(static_cast<int>(i), 3001));
    EXPECT_EQ(test::ListsOf("Bernd"), "");

    // The same into the book as it was: "Abbruch" after 2,000 contacts.
    env->Stop();
    env = std::make_unique<test::TDataEnvironment>(test::TempDir("riz-addressbook-undo"));
    env->Start(true);
    test::LogInAddressBookProfile(1);
    test::AddContact("Anna", "0151 1", "");
    test::AddContact("Bernd", "0151 2", "Chor;");
    DataModuleAddresses->CommitAddressBook();
    TRecordingProgress stopped(2000);
    const TImportCount undone = ImportContacts(
        contacts, [](std::string&, bool) { return int(TFormWhatDoWithContact::mrOk); }, &stopped);
    EXPECT_TRUE(undone.Undone);
    EXPECT_EQ(stopped.Shown.back().first, 2000);
    EXPECT_EQ(Contacts(), before);
    EXPECT_EQ(test::ListsOf("Bernd"), "Chor;");
    env->Stop();
    env->Start(true);
    test::LogInAddressBookProfile(1);
    EXPECT_EQ(Contacts(), before);
}

// Whatever fails during an import (here memory, at the second name clash) leaves the book as it
// was, and the page says so instead of ending the program.
TEST_F(AddressBookExport, AFailedImportSaysSoAndLeavesTheBookAsItWas)
{
    test::AddContact("Anna", "0151 1", "");
    test::AddContact("Bernd", "0151 2", "Chor;");
    DataModuleAddresses->CommitAddressBook();
    const std::vector<TContactText> before = Contacts();
    const std::string csv = "Name;Handy\nCarla;0160 1\nChor;0160 2\nDora;0160 3\nAnna;0160 4\n";

    // The logic: the failure reaches the caller, and the book is as it was.
    int asked = 0;
    const auto failAtSecond = [&asked](std::string&, bool) -> int {
        if (++asked == 2)
            throw std::bad_alloc();
        return TFormWhatDoWithContact::mrOk;
    };
    EXPECT_THROW(ImportContacts(ReadContactsCsv(csv, kNow).Contacts, failAtSecond), std::bad_alloc);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Contacts(), before);

    // The page's menu item: a message, the book as it was, also in its file.
    TFormAddressBookPage form;
    TAddressBookPage::THooks hooks;
    asked = 0;
    hooks.AskNameClash = failAtSecond;
    form.InstallHooks(hooks);
    const std::string file = test::TempDir("riz-addressbook-fail") + "/buch.csv";
    std::ofstream(file) << csv;
    ModalHook::PushAnswer("file-open", 1, file);
    ModalHook::PushAnswer("error", 1);
    QAction* import = form.PopupMenu->findChild<QAction*>("MenuItemImportCsv");
    ASSERT_NE(import, nullptr);
    import->trigger();
    EXPECT_EQ(test::TakeShown().back(),
              "error: " + Cp1252ToUtf8(Format(LoadStr(11742), LoadStr(11743))));
    EXPECT_EQ(Contacts(), before);
    env->Stop();
    env->Start(true);
    test::LogInAddressBookProfile(1);
    EXPECT_EQ(Contacts(), before);
}

// A file larger than an import takes is refused before it is read, with its size in the
// message.
TEST_F(AddressBookExport, CsvFileAboveTheCapIsRefusedAndTheBookKept)
{
    test::AddContact("Anna", "0151 1", "");
    const std::vector<TContactText> before = Contacts();
    const std::string file = test::TempDir("riz-addressbook-large") + "/gross.csv";
    {
        std::ofstream out(file, std::ios::binary);
        out << "Name;Handy\nHans;0172 5555555\n";
        const std::string blank(1024 * 1024, '\n');
        for (long long written = 0; written <= kMaxContactsCsvBytes; written += blank.size())
            out << blank;
    }
    TFormAddressBookPage form;
    form.InstallHooks({});
    ModalHook::PushAnswer("file-open", 1, file);
    ModalHook::PushAnswer("error", 1);
    form.PopupMenu->findChild<QAction*>("MenuItemImportCsv")->trigger();
    EXPECT_EQ(test::TakeShown().back(),
              "error: " + Cp1252ToUtf8(Format(LoadStr(11740), W(file),
                                              int(kMaxContactsCsvBytes / (1024 * 1024)))));
    EXPECT_EQ(Contacts(), before);
    std::filesystem::remove(file);
}

// A CSV file is read and its contacts made off the window's thread: the event loop runs
// meanwhile (counted by a timer that fires at every turn), and the contacts are those of the
// file. Before, reading and parsing 8 MB held the window up to a second.
TEST_F(AddressBookExport, ACsvFileIsReadWhileTheWindowRuns)
{
    const std::string file = test::TempDir("riz-addressbook-steps") + "/viele.csv";
    {
        std::ofstream out(file, std::ios::binary);
        out << "Name;Handy;Geburtstag\n";
        for (int i = 0; i < 60000; ++i)
            out << "Kontakt " << i << ";0170 " << i << ";17.05.1970\n";
    }
    int turns = 0;
    QTimer everyTurn;
    QObject::connect(&everyTurn, &QTimer::timeout, [&turns] { ++turns; });
    everyTurn.start(0);
    const TCsvFile read = ReadContactsCsvFile(file, kNow);
    everyTurn.stop();
    EXPECT_GT(turns, 0);
    EXPECT_TRUE(read.Error.empty()) << read.Error;
    ASSERT_EQ(read.Read.Contacts.size(), 60000u);
    EXPECT_EQ(read.Read.Contacts.back().Values.Name, "Kontakt 59999");
    EXPECT_EQ(read.Read.Contacts.back().Values.CellPhone, "0170 59999");
}

// NUL bytes in a CSV file are no part of its text: the contacts are those written, in the book
// and in its table file. Before, the names and numbers kept them, invisible in the list and
// never found by what the user types.
TEST_F(AddressBookExport, NulBytesInACsvFileAreNoPartOfItsText)
{
    const std::string nul(1, '\0');
    const std::string file = test::TempDir("riz-addressbook-nul") + "/kaputt.csv";
    std::ofstream(file, std::ios::binary)
        << "Name;Handy;Verteiler\n" + nul + "Jens" + nul + " Ohm" + std::string(30, '\0') +
               ";0171 " + nul + "1234567;Ch" + nul + "or\n" + std::string(30, '\0') + "\n";
    TFormAddressBookPage form;
    form.InstallHooks({});
    ModalHook::PushAnswer("file-open", 1, file);
    ModalHook::PushAnswer("info", 1);
    form.PopupMenu->findChild<QAction*>("MenuItemImportCsv")->trigger();
    const std::vector<TContactText> expected = {
        {"Jens Ohm", "", "0171 1234567", "", "", "", "Chor;"}};
    EXPECT_EQ(Contacts(), expected);
    env->Stop();
    env->Start(true);
    test::LogInAddressBookProfile(1);
    EXPECT_EQ(Contacts(), expected);
}

// A pipe or a device picked in the file dialog is refused, naming it, and the book is kept:
// opening a pipe waited for a writer with the window frozen, /dev/zero was read up to the cap.
TEST_F(AddressBookExport, PipesAndDevicesAreRefusedNamingThem)
{
    test::AddContact("Anna", "0151 1", "");
    const std::vector<TContactText> before = Contacts();
    test::TReleasedFifo fifo(test::TempDir("riz-addressbook-pipe") + "/pipe.csv");
    ASSERT_TRUE(fifo.Made);
    TFormAddressBookPage form;
    form.InstallHooks({});
    for (const std::string& path : {fifo.Path, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        ModalHook::PushAnswer("file-open", 1, path);
        ModalHook::PushAnswer("error", 1);
        form.PopupMenu->findChild<QAction*>("MenuItemImportCsv")->trigger();
        EXPECT_EQ(test::TakeShown().back(), "error: " + Cp1252ToUtf8(Format(LoadStr(53160), path)));
        EXPECT_EQ(Contacts(), before);
    }
}

} // namespace
} // namespace riz
