// The history export: which messages a folder gives, their order, the receivers' contacts and
// CSV that spreadsheets read back.
#include "organizer/historyexport.h"
#include "platform/csv.h"
#include "platform/strings.h"
#include "tests/organizer/organizertest.h"

#include <fstream>
#include <iterator>

namespace riz {
namespace {

class HistoryExport : public test::OrganizerTest
{
protected:
    // The records as ParseCsv reads the export back, header first.
    std::vector<std::vector<std::string>> Export(const std::string& folder, int& count)
    {
        const std::string csv = HistoryToCsv(DataModuleSMS->CDSSMSHistory, W(folder), count);
        EXPECT_EQ(csv.substr(0, 3), kUtf8Bom);
        const TCsvTable table = ParseCsv(csv);
        EXPECT_FALSE(table.Unterminated);
        EXPECT_EQ(table.Separator, ';');
        return table.Records;
    }
};

TEST_F(HistoryExport, FolderWithSubfoldersInDateOrder)
{
    AddContact("Jürgen Größ", "0171 1234567");
    // Out of date order in the table; a text with the separator, quotes and a line break.
    AddHistory("Gesendete SMS;Familie;Urlaub;", "+491711234567", "11,", "Grüße; \"aus\"\nRom",
               kNow - 1, kOwnNumber);
    AddHistory("Gesendete SMS;Familie;", "Anna", "12,", "Hallo Anna", kNow - 2);
    AddHistory("Gesendete SMS;Familie2;", "Bernd", "13,", "nicht im Ordner", kNow - 3);
    AddHistory("Gesendete SMS;", "Carla", "14,", "oben", kNow);
    // Another profile's message is not the user's to export.
    {
        TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
        h.Append();
        h.FieldByName("CUSTOMER_ID").SetAsInteger(99);
        h.FieldByName("TREE").SetAsString("Gesendete SMS;Familie;");
        h.FieldByName("SMS_TEXT").SetAsString("fremd");
        h.Post();
    }

    int count = -1;
    const auto records = Export("Gesendete SMS;familie;", count);
    EXPECT_EQ(count, 2);
    const std::vector<std::vector<std::string>> expected = {
        {"Ordner", "Gesendet", "Absender", "Empfänger", "Kontakt", "Text"},
        {"Gesendete SMS / Familie", "07.12.2025 12:00:00", kOwnNumber, "Anna", "", "Hallo Anna"},
        {"Gesendete SMS / Familie / Urlaub", "08.12.2025 12:00:00", kOwnNumber, "+491711234567",
         "Jürgen Größ", "Grüße; \"aus\"\nRom"},
    };
    EXPECT_EQ(records, expected);

    // Everything: the four messages of the profile, oldest first.
    const auto all = Export("", count);
    EXPECT_EQ(count, 4);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[1][5], "nicht im Ordner");
    EXPECT_EQ(all[4][5], "oben");
}

TEST_F(HistoryExport, MenuItemWritesTheChosenFile)
{
    AddHistory("Gesendete SMS;", "Anna", "1,", "Hallo");
    const std::string file = test::TempDir("riz-history-export") + "/verlauf.csv";
    ModalHook::PushAnswer("file-save", 1, file);
    ModalHook::PushAnswer("info", 1);
    ExportHistoryFolder(W("Gesendete SMS;"));
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Anna;;Hallo\r\n"), std::string::npos) << text;
    ASSERT_FALSE(ModalHook::History().empty());
    EXPECT_EQ(ModalHook::History().back().text, Format(LoadStr(51940), 1, file));

    // A folder that cannot be written is reported, nothing is claimed.
    ModalHook::ClearHistory();
    ModalHook::PushAnswer("file-save", 1, "/nonexistent-folder/verlauf.csv");
    ModalHook::PushAnswer("error", 1);
    ExportHistoryFolder("");
    ASSERT_EQ(ModalHook::History().size(), 2u);
    EXPECT_EQ(ModalHook::History()[1].kind, "error");
    EXPECT_EQ(ModalHook::History()[1].text.rfind("Die Datei /nonexistent-folder/verlauf.csv", 0),
              0u);

    // "Abbrechen" in the file dialog writes nothing and says nothing.
    ModalHook::ClearHistory();
    ModalHook::PushAnswer("file-save", 0);
    ExportHistoryFolder("");
    EXPECT_EQ(ModalHook::History().size(), 1u);
}

} // namespace
} // namespace riz
