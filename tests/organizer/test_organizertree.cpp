// The organizer's rules without a window: the tree from the folder table, what a folder shows,
// new, renamed, deleted and moved folders, moved and deleted messages with their server step,
// the automatic folders, refresh and save, and the sending rules.
#include "organizer/folderpath.h"
#include "tests/organizer/organizertest.h"

#include <gmock/gmock.h>

using namespace riz;
using namespace riz::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The program folder most tests use; a path ends each folder name with ";".
constexpr const char* kSent = "Gesendete SMS;";

// Each path is traced through the four path helpers; for "A;B;C;" the names are A, B and C, the
// parent drops the last name ("A;B;"), the program folder keeps the first ("A;"), and the depth is
// 3.
TEST(FolderPath, NamesParentsAndBeginnings)
{
    // One path and what each helper must return for it: names, parent path, program folder path
    // and depth.
    struct Case
    {
        const char* path;
        std::vector<std::string> names;
        const char* parent;
        const char* program;
        int depth;
    };
    // The empty path gives no names, empty paths and depth 0; a one-level path has an empty
    // parent.
    const Case cases[] = {
        {"Gesendete SMS;", {"Gesendete SMS"}, "", "Gesendete SMS;", 1},
        {"Gesendete SMS;Freunde;",
         {"Gesendete SMS", "Freunde"},
         "Gesendete SMS;",
         "Gesendete SMS;",
         2},
        {"A;B;C;", {"A", "B", "C"}, "A;B;", "A;", 3},
        {"A;B", {"A"}, "A;", "A;", 1}, // a text after the last ";" is no name
        {"", {}, "", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitFolderPath(c.path), c.names) << c.path;
        EXPECT_EQ(ParentFolderPath(c.path), c.parent) << c.path;
        EXPECT_EQ(ProgramFolderPath(c.path), c.program) << c.path;
        EXPECT_EQ(FolderPathDepth(c.path), c.depth) << c.path;
    }
    // Case does not count, but the ";" does: Freunde2 is not below Freunde.
    EXPECT_TRUE(PathBeginsWithLower("GESENDETE SMS;Freunde;Alt;", "gesendete sms;freunde;"));
    // The prefix includes the ";" after "freunde", so "Freunde2;" does not begin with it.
    EXPECT_FALSE(PathBeginsWithLower("Gesendete SMS;Freunde2;", "gesendete sms;freunde;"));
    // SamePath compares without regard to case, also for these single bytes beyond ASCII.
    EXPECT_TRUE(SamePath("Gesendete SMS;\xC4RGER;", "gesendete sms;\xE4rger;"));
    // The first 18 characters, "gesendete sms;" (14) plus "Alt;" (4), are replaced by the new
    // prefix, and the rest, "X;", is kept.
    EXPECT_EQ(ReplacePathPrefix("gesendete sms;Alt;X;", 18, "Gesendete SMS;Neu;"),
              "Gesendete SMS;Neu;X;");
}

// Builds a new organizer tree on the test data that OrganizerTest sets up, and reads its folders
// and rows.
class Organizer : public OrganizerTest
{
protected:
    // Commit runs before the tree is built; each Open replaces the previous tree with a new one
    // that reads the tables again.
    void Open()
    {
        Commit();
        tree = std::make_unique<TOrganizerTree>();
        tree->Open();
    }
    // Paths in the tests pass through W before the lookup; an unknown path gives nullptr.
    TFolderNode* Folder(const std::string& path) const { return tree->FindFolder(W(path)); }
    void Select(const std::string& path) { tree->SelectFolder(Folder(path)); }
    // Selects the listed rows in the list, the first as the clicked one.
    void SelectRows(std::vector<std::int64_t> rows)
    {
        // An empty selection has no clicked row and passes 0.
        const std::int64_t clicked = rows.empty() ? 0 : rows.front();
        tree->SetSelection(std::move(rows), clicked);
    }
    // Takes one string member of every shown row, through a pointer to member, in list order and
    // through U.
    std::vector<std::string> Column(std::string TMessageRow::*member) const
    {
        std::vector<std::string> out;
        for (const TMessageRow& r : tree->Rows())
            out.push_back(U(r.*member));
        return out;
    }

    std::unique_ptr<TOrganizerTree> tree;
};

// The folder table's rows are added out of order, the parent after its children, so the tree must
// place folders by path depth and not by row order.
TEST_F(Organizer, ProgramFoldersAndUserFoldersPlacedByPathDepth)
{
    // Rows after moves: children before their parents, a parent without a row of its own, a
    // program folder's row, a row below no program folder, the same folder twice.
    AddFolder("Gesendete SMS;Kunden;Berlin;Mitte;");
    AddFolder("Gesendete SMS;Kunden;Berlin;");
    AddFolder("Gesendete SMS;Kunden;");
    AddFolder("Gesendete SMS;");
    AddFolder("Event Reminder;Arbeit;Projekte;");
    AddFolder("Privat;Anna;");
    AddFolder("gesendete sms;KUNDEN;");
    AddFolder("Gesendete SMS;Alt;");
    AddHistory("Gesendete SMS;Kunden;Berlin;Mitte;", "491711234567", "1,");
    Open();

    std::vector<std::string> roots;
    std::vector<int> images;
    // The five program folders are always there, sorted by name, with image indexes 0 to 4 in that
    // order.
    for (const auto& root : tree->ProgramFolders()) {
        roots.push_back(root->Name);
        images.push_back(root->ImageIndex);
    }
    EXPECT_THAT(roots, ElementsAre("Empfangene SMS", "Event Reminder", "Geburtstag Reminder",
                                   "Gelagerte SMS", "Gesendete SMS"));
    EXPECT_THAT(images, ElementsAre(0, 1, 2, 3, 4));
    // The second row for "Kunden", in lower case, adds no second folder, and children are sorted
    // by name.
    EXPECT_THAT(ChildNames(Folder(kSent)), ElementsAre("Alt", "Kunden"));
    EXPECT_THAT(ChildNames(Folder("Gesendete SMS;Kunden;")), ElementsAre("Berlin"));
    EXPECT_THAT(ChildNames(Folder("Gesendete SMS;Kunden;Berlin;")), ElementsAre("Mitte"));
    EXPECT_THAT(ChildNames(Folder("Event Reminder;")), ElementsAre("Arbeit"));
    EXPECT_THAT(ChildNames(Folder("Event Reminder;Arbeit;")), ElementsAre("Projekte"));
    // "Privat;" is no program folder, so its row gets no node.
    EXPECT_EQ(Folder("Privat;Anna;"), nullptr);

    // 5 for a folder with subfolders or messages, 7 for an empty one.
    EXPECT_EQ(Folder("Gesendete SMS;Kunden;")->ImageIndex, kImageFolder);
    // "Mitte" has no subfolder but a message, which is enough for the full folder image.
    EXPECT_EQ(Folder("Gesendete SMS;Kunden;Berlin;Mitte;")->ImageIndex, kImageFolder);
    EXPECT_EQ(Folder("Gesendete SMS;Alt;")->ImageIndex, kImageEmptyFolder);
    EXPECT_EQ(Folder("Event Reminder;Arbeit;Projekte;")->ImageIndex, kImageEmptyFolder);

    // "Event Reminder;Arbeit;" had no row: it has one now, in the file too.
    env->Start(true);
    DataModuleCust->LoginCustomer("kunde@example.de");
    const auto rows = FolderRows();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Event Reminder;Arbeit;"), 1);
    // 8 rows added plus the one for "Event Reminder;Arbeit;" give 9; "Gesendete SMS;Kunden;" and
    // "...;Kunden;Berlin;" got none, as their rows come later in the table.
    EXPECT_EQ(rows.size(), 9u); // that one, and none for the parents whose rows come later
}

// Folder names with umlauts stand with their base letters ("Ärzte" after "Anna", not after
// "Zahnarzt"), in the tree as it is built and for a folder added later.
TEST_F(Organizer, FoldersSortAsGermanUsersExpect)
{
    // Added in an order that is neither alphabetical nor by base letter.
    for (const char* name : {"Zahnarzt", "Ärzte", "Anna", "Öffentlich", "Otto", "Übungen"})
        AddFolder(std::string("Gesendete SMS;") + name + ";");
    Open();
    const std::vector<std::string> expected = {"Anna", "Ärzte",   "Öffentlich",
                                               "Otto", "Übungen", "Zahnarzt"};
    EXPECT_EQ(ChildNames(Folder(kSent)), expected);
}

TEST_F(Organizer, OpensOnTheFolderLastSelectedAndRemembersTheCurrentOne)
{
    AddFolder("Gesendete SMS;Freunde;");
    AddFolder("Gesendete SMS;Kunden;");
    // Lower case on purpose: the remembered folder is found without regard to case.
    AppParam->SetLastSelectedNode("gesendete sms;freunde;");
    Open();
    EXPECT_EQ(tree->Current(), Folder("Gesendete SMS;Freunde;"));
    EXPECT_EQ(tree->ShownFolder(), tree->Current());
    Select("Gesendete SMS;Kunden;");
    tree->Close();
    // Close writes the path in the folder's own spelling, not the one that was remembered.
    EXPECT_EQ(AppParam->sLastSelectedNode, "Gesendete SMS;Kunden;");

    // A folder that no longer exists: "Gesendete SMS".
    AppParam->SetLastSelectedNode("Gesendete SMS;Weg;");
    Open();
    // A remembered folder that is missing falls back to the sent folder.
    EXPECT_EQ(tree->Current(), Folder(kSent));
}

TEST_F(Organizer, SentFolderShowsMeNamesAndDatesInDateOrder)
{
    // Both contacts reduce to the same number; the first one in the address book gives the shown
    // name.
    AddContact("Peter", "0171 1234567");
    AddContact("Petra", "+49 171 1234567"); // the same number, later in the address book
    AddContact("Zoe", "0160/9998887");
    const double day = 46000;
    // The clock stands well after every date below, so no row is marked scheduled.
    Clock::SetNow(day + 10); // every message has gone out

    AddHistory(kSent, "491711234567", "5,", "dritte", day + 0.75);
    // The second-to-last argument is the date and the last the sender; "Anna" shows as sender,
    // while a sender given as a number shows as "Ich".
    AddHistory(kSent, "+491609998887", "3,", "erste", day - 1, "Anna");
    AddHistory(kSent, "01609998887", "4,", "zweite", day + 0.25, "+49 172 5555555");
    AddHistory(kSent, "4930123456", "6,", "vierte", day + 2);
    AddHistory(kSent, "Lisa", "7,", "fuenfte", day + 3);
    // A message in a subfolder is not shown in its parent.
    AddHistory("Gesendete SMS;Unter;", "491711234567", "8,", "anderswo", day);
    Open();

    // Rows are ordered by date, not by the order they were added: day - 1 comes before day + 0.25
    // and day + 0.75.
    EXPECT_THAT(Column(&TMessageRow::Message),
                ElementsAre("erste", "zweite", "dritte", "vierte", "fuenfte"));
    EXPECT_THAT(Column(&TMessageRow::Sender), ElementsAre("Anna", "Ich", "Ich", "Ich", "Ich"));
    EXPECT_THAT(Column(&TMessageRow::Receiver),
                ElementsAre("Zoe", "Zoe", "Peter", "4930123456", "Lisa"));
    EXPECT_THAT(Column(&TMessageRow::Date),
                ElementsAre("08.12.2025 00:00:00", "09.12.2025 06:00:00", "09.12.2025 18:00:00",
                            "11.12.2025 00:00:00", "12.12.2025 00:00:00"));
    EXPECT_THAT(Column(&TMessageRow::Id), ElementsAre("3,", "4,", "5,", "6,", "7,"));
    EXPECT_EQ(tree->StatusText(), "5 versendete SMS");

    // Dates to the second as the program writes them everywhere, rounding included.
    AddFolder("Gesendete SMS;Datum;");
    // One date just under a whole second, one just under midnight, one early serial number; each
    // must format like FormatShortDateTime.
    for (const double date : {46000.0 + 1.0 / 86400 - 0.0004 / 86400, 45000.999999999, 2.5}) {
        AddHistory("Gesendete SMS;Datum;", "1", "9,", "d", date);
        Open();
        Select("Gesendete SMS;Datum;");
        ASSERT_EQ(tree->Rows().size(), 1u);
        EXPECT_EQ(tree->Rows()[0].Date, FormatShortDateTime(date));
        // The row just added is the last one, and deleting it keeps the folder with a single row
        // for the next date.
        DataModuleSMS->CDSSMSHistory.Last();
        DataModuleSMS->CDSSMSHistory.Delete();
    }
    EXPECT_TRUE(tree->ListSortable());
}

TEST_F(Organizer, StoredAndReceivedFolders)
{
    AddQueued(1, "Peter", "sofort raus");
    AddQueued(2, "0171 1234567", "spaeter", 46001.5);
    Open();
    Select("Gelagerte SMS;");
    // A stored message without a date shows "sofort"; 46001.5 is noon, 12:00:00.
    EXPECT_THAT(Column(&TMessageRow::Date), ElementsAre("sofort", "10.12.2025 12:00:00"));
    // Stored messages show their queue ids, with no trailing ",".
    EXPECT_THAT(Column(&TMessageRow::Id), ElementsAre("1", "2"));
    EXPECT_THAT(Column(&TMessageRow::Sender), ElementsAre("Ich", "Ich"));
    EXPECT_EQ(tree->StatusText(), "2 gelagerte SMS");

    Select("Empfangene SMS;");
    // The received folder never has rows, and its memo and status both carry the same notice.
    EXPECT_THAT(tree->Rows(), IsEmpty());
    const std::string notYet = "Das Empfangen von SMS ist in dieser Version noch nicht möglich.";
    EXPECT_EQ(U(tree->MemoText()), notYet);
    EXPECT_EQ(U(tree->StatusText()), notYet);
    EXPECT_FALSE(tree->ListSortable());
}

TEST_F(Organizer, SelectingRowsShowsTheClickedMessage)
{
    const auto a = AddHistory(kSent, "1", "1,", "Text A");
    const auto b = AddHistory(kSent, "2", "2,", "Text B", kNow + 1);
    Open();
    // Two rows selected; the memo and the shown message follow the clicked row b, not the first
    // one.
    tree->SetSelection({a, b}, b);
    EXPECT_EQ(tree->MemoText(), "Text B");
    // The shown message is the row's id string.
    EXPECT_EQ(tree->ShownMessage(), "2,");
    tree->SetSelection({}, 0);
    EXPECT_EQ(tree->MemoText(), "");
    EXPECT_EQ(tree->ShownMessage(), "");
}

// The proposed name takes the lowest free number; names in use are compared without regard to
// case.
TEST_F(Organizer, NewFolderProposalCountsUp)
{
    struct Case
    {
        std::vector<std::string> existing;
        std::string proposal;
    };
    const Case cases[] = {
        {{}, "NeuerOrdner"},
        {{"NeuerOrdner"}, "NeuerOrdner 2"},
        {{"neuerordner", "NeuerOrdner 2"}, "NeuerOrdner 3"},
        {{"NeuerOrdner 2"}, "NeuerOrdner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposal);
        // Deleting at the current row moves on to the next, so the loop empties the folder table
        // before each case.
        DataModuleSMS->CDSTree.First();
        while (!DataModuleSMS->CDSTree.Eof())
            DataModuleSMS->CDSTree.Delete();
        for (const std::string& name : c.existing)
            AddFolder(kSent + name + ";");
        Open();
        Name(c.proposal); // accepted as proposed
        tree->NewFolder();
        // The dialog is shown once, with the proposal as its text.
        EXPECT_THAT(Prompts(), ElementsAre("TFormRenameFolder: " + c.proposal));
        ASSERT_NE(Folder(kSent + c.proposal + ";"), nullptr);
        // The new folder becomes the current one.
        EXPECT_EQ(tree->Current(), Folder(kSent + c.proposal + ";"));
    }
}

TEST_F(Organizer, NewFolderChecksTheNameAndAsksAgain)
{
    AddFolder("Gesendete SMS;Kunden;");
    Open();
    // The answers are queued in order; each refusal shows an error, and the dialog is asked again.
    Name("kunden");     // exists, without regard to case
    Name("Kunden;Alt"); // ";"
    Name("");           // empty: asked again with the proposal
    Name("Freunde");
    // One error acknowledgement for each of the three refused names.
    Err(3);
    tree->NewFolder();
    // After a refusal the dialog comes back with the refused name; after an empty name it comes
    // back with the proposal.
    EXPECT_THAT(Prompts(),
                ElementsAre("TFormRenameFolder: NeuerOrdner",
                            "error: Der eingegebene Ordner existiert bereits.  Geben Sie bitte "
                            "einen anderen Namen ein.",
                            "TFormRenameFolder: kunden",
                            "error: Das Zeichen ';' ist im Namen nicht zugelassen.",
                            "TFormRenameFolder: Kunden;Alt",
                            "error: Sie müssen für diesen Ordner einen Namen eingeben!",
                            "TFormRenameFolder: NeuerOrdner"));
    TFolderNode* added = Folder("Gesendete SMS;Freunde;");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->ImageIndex, kImageEmptyFolder);
    EXPECT_EQ(tree->Current(), added);
    EXPECT_EQ(tree->ShownFolder(), added);
    // The new folder is sorted in among its siblings, before "Kunden".
    EXPECT_THAT(ChildNames(Folder(kSent)), ElementsAre("Freunde", "Kunden"));

    // On disk at once.
    env->Start(true);
    DataModuleCust->LoginCustomer("kunde@example.de");
    // Rows on disk keep the order they were written: the new folder after the existing one.
    EXPECT_THAT(FolderRows(), ElementsAre("Gesendete SMS;Kunden;", "Gesendete SMS;Freunde;"));

    // Cancelled: nothing; below "Gelagerte SMS": refused before asking.
    Open();
    // A cancelled dialog adds nothing.
    CancelName();
    tree->NewFolder();
    Select("Gelagerte SMS;");
    Err();
    tree->NewFolder();
    // Below the stored folder the error comes before any dialog, so the list has only the one from
    // the cancelled try.
    EXPECT_THAT(Prompts(), ElementsAre("TFormRenameFolder: NeuerOrdner",
                                       "error: Sie können diesem Ordner keine weiteren Ordner "
                                       "hinzufügen."));
    EXPECT_EQ(FolderRows().size(), 2u);
}

TEST_F(Organizer, RenameRefusalsAndUnchangedNames)
{
    AddFolder("Gesendete SMS;Freunde;");
    AddFolder("Gesendete SMS;Kunden;");
    const auto m = AddHistory("Gesendete SMS;Freunde;", "1", "1,");
    Open();
    struct Case
    {
        std::vector<std::string> names; // answers of the dialog, "" cancel at the end
        std::vector<std::string> errors;
    };
    // A name that differs from the old one only in case changes nothing and shows no error;
    // refused names show an error, then the dialog is cancelled.
    const Case cases[] = {
        {{"freunde"}, {}}, // the case only: no change
        {{"Freunde"}, {}}, // the same name
        {{"Kunden;Alt", ""}, {"Das Zeichen ';' ist im Namen nicht zugelassen."}},
        {{"KUNDEN", ""},
         {"Der eingegebene Ordner existiert bereits.  Geben Sie bitte einen "
          "anderen Namen ein."}},
        {{"", ""}, {"Sie müssen für diesen Ordner einen Namen eingeben!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.front());
        Select("Gesendete SMS;Freunde;");
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            // When more than one answer is listed, the last one cancels, since each refusal asks
            // again; a single answer is accepted.
            if (i + 1 == c.names.size() && c.names.size() > 1)
                CancelName();
            else
                Name(c.names[i]);
        }
        // The history is cleared so Errors() sees only this case's messages.
        ModalHook::ClearHistory();
        Err(static_cast<int>(c.errors.size()));
        tree->RenameFolder();
        EXPECT_EQ(Errors(), c.errors);
        EXPECT_THAT(ChildNames(Folder(kSent)), ElementsAre("Freunde", "Kunden"));
        // No case changes the folder or its message's path.
        EXPECT_EQ(TreeOf(m), "Gesendete SMS;Freunde;");
    }
    // Discards the prompts gathered so far, so the check below sees only the two refusals.
    Prompts();
    Err(2);
    Select(kSent);
    tree->RenameFolder();
    // With no folder selected, RenameFolder refuses with its own message.
    tree->SelectFolder(nullptr);
    tree->RenameFolder();
    EXPECT_THAT(Prompts(), ElementsAre("error: Sie können einen Programmordner nicht umbenennen.",
                                       "error: Sie müssen zuerst einen Ordner auswählen."));
}

TEST_F(Organizer, RenameBelowEventReminderTakesMessagesAndSubfoldersAlong)
{
    AddFolder("Event Reminder;Arbeit;");
    AddFolder("Event Reminder;Arbeit;Projekte;");
    AddFolder("Event Reminder;Arbeitszeit;");
    const auto r1 = AddHistory("Event Reminder;Arbeit;", "4917255555555", "1,");
    // The path is stored in lower case on purpose: the old prefix is matched without regard to
    // case and replaced, so this one becomes "Event Reminder;Büro;Projekte;".
    const auto r2 = AddHistory("event reminder;arbeit;Projekte;", "4917255555555", "2,");
    // "Arbeitszeit" starts with the old name, but the ";" in the prefix keeps it out of the
    // rename.
    const auto r3 = AddHistory("Event Reminder;Arbeitszeit;", "4917255555555", "3,");
    const auto r4 = AddHistory("Event Reminder;", "4917255555555", "4,");
    // A stored message in another table must stay untouched.
    AddQueued(1, "x", "y");
    Open();
    Select("Event Reminder;Arbeit;");
    Name("Büro");
    tree->RenameFolder();
    EXPECT_EQ(TreeOf(r1), "Event Reminder;Büro;");
    EXPECT_EQ(TreeOf(r2), "Event Reminder;Büro;Projekte;");
    EXPECT_EQ(TreeOf(r3), "Event Reminder;Arbeitszeit;");
    EXPECT_EQ(TreeOf(r4), "Event Reminder;");
    EXPECT_THAT(FolderRows(), ElementsAre("Event Reminder;Büro;", "Event Reminder;Büro;Projekte;",
                                          "Event Reminder;Arbeitszeit;"));
    EXPECT_THAT(Trees(DataModuleSMS->CDSSMSQueue), ElementsAre("Gelagerte SMS;"));
    // The renamed folder is sorted again among its siblings: "Arbeitszeit" before "Büro".
    EXPECT_THAT(ChildNames(Folder("Event Reminder;")), ElementsAre("Arbeitszeit", "Büro"));
    EXPECT_EQ(tree->Current(), Folder("Event Reminder;Büro;"));
    EXPECT_NE(Folder("Event Reminder;Büro;Projekte;"), nullptr);

    env->Start(true);
    DataModuleCust->LoginCustomer("kunde@example.de");
    // The rewritten path is on disk, not only in memory.
    EXPECT_EQ(TreeOf(r2), "Event Reminder;Büro;Projekte;");
}

TEST_F(Organizer, DeletingAFolderWithTwoSubfoldersDeletesItsMessagesHereAndOnTheService)
{
    AddFolder("Gesendete SMS;A;");
    AddFolder("Gesendete SMS;A;B;");
    AddFolder("Gesendete SMS;A;C;");
    AddFolder("Gesendete SMS;AB;");
    // The ids field lists each id followed by ","; a folder's deletion collects them from the
    // folder and all its subfolders.
    AddHistory("Gesendete SMS;A;", "1", "11,12,");
    AddHistory("Gesendete SMS;A;B;", "1", "13,");
    AddHistory("Gesendete SMS;A;C;", "1", "14,15");
    // "AB" begins with "A" but not with "A;", so it is not part of the deletion.
    const auto kept = AddHistory("Gesendete SMS;AB;", "1", "16,");
    Open();
    Select("Gesendete SMS;A;");
    // With No, nothing runs and all four folder rows stay.
    No();
    tree->DeleteFolder();
    EXPECT_TRUE(Tasks.empty());
    EXPECT_EQ(FolderRows().size(), 4u);

    Yes();
    tree->DeleteFolder();
    EXPECT_THAT(Prompts(), ElementsAre("question: Soll der Ordner \"A\" und sein gesamter Inhalt "
                                       "wirklich gelöscht werden?",
                                       "question: Soll der Ordner \"A\" und sein gesamter Inhalt "
                                       "wirklich gelöscht werden?"));
    // One server step for the whole folder, with the ids of all its messages.
    EXPECT_THAT(Tasks, ElementsAre(50446));
    // "15" has no "," after it: no complete id.
    ASSERT_EQ(DeletedIds.size(), 1u);
    EXPECT_THAT(DeletedIds[0], ElementsAre("11", "12", "13", "14"));
    EXPECT_THAT(FolderRows(), ElementsAre("Gesendete SMS;AB;"));
    EXPECT_THAT(HistoryTrees(), ElementsAre("Gesendete SMS;AB;"));
    EXPECT_EQ(TreeOf(kept), "Gesendete SMS;AB;");
    EXPECT_EQ(Folder("Gesendete SMS;A;"), nullptr);
    EXPECT_EQ(Folder("Gesendete SMS;A;B;"), nullptr);
    // The current folder was deleted, so its parent becomes current.
    EXPECT_EQ(tree->Current(), Folder(kSent));

    env->Start(true);
    DataModuleCust->LoginCustomer("kunde@example.de");
    EXPECT_THAT(FolderRows(), ElementsAre("Gesendete SMS;AB;"));
    // The message in "AB" is the only one left on disk.
    EXPECT_EQ(DataModuleSMS->CDSSMSHistory.RecordCount(), 1);
}

TEST_F(Organizer, AFolderStaysWhenTheServiceDidNotDeleteItsMessages)
{
    struct Case
    {
        TTaskAnswer answer;
        std::vector<std::string> errors;
    };
    // The first field of 2 shows no message; with 1, code 11 shows the invalid login message and
    // code 1 the unknown error; in every case the folder stays.
    const Case cases[] = {
        {{2, 0, nullptr}, {}},
        {{1, 11, nullptr}, {"Ihre Anmeldedaten sind ungültig."}},
        {{1, 1, nullptr},
         {"Beim Verbinden mit dem Server ist ein unbekannter Fehler aufgetreten.  Starten Sie "
          "den RIZ Avivaze erneut.\n\nFalls dieser Fehler erneut auftritt, benachrichtigen Sie "
          "bitte den Kundenservice."}},
    };
    AddFolder("Gesendete SMS;A;");
    AddFolder("Gesendete SMS;A;B;");
    const auto m1 = AddHistory("Gesendete SMS;A;", "1", "1,");
    const auto m2 = AddHistory("Gesendete SMS;A;B;", "1", "2,");
    AddHistory(kSent, "1", "3,");
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.Code);
        Select("Gesendete SMS;A;");
        Answers.push_back(c.answer);
        Yes();
        ModalHook::ClearHistory();
        Err(static_cast<int>(c.errors.size()));
        tree->DeleteFolder();
        EXPECT_EQ(Errors(), c.errors);
        EXPECT_EQ(TreeOf(m1), "Gesendete SMS;A;");
        EXPECT_EQ(TreeOf(m2), "Gesendete SMS;A;B;");
        // All three messages stay in the history, as do both folder rows and the current folder.
        EXPECT_EQ(HistoryTrees().size(), 3u);
        EXPECT_THAT(FolderRows(), ElementsAre("Gesendete SMS;A;", "Gesendete SMS;A;B;"));
        EXPECT_NE(Folder("Gesendete SMS;A;B;"), nullptr);
        EXPECT_EQ(tree->Current(), Folder("Gesendete SMS;A;"));
    }
    // An empty folder needs no server: it goes without a task.
    Tasks.clear();
    AddFolder("Gesendete SMS;Leer;");
    // The new row is read only when the tree is built again.
    Open();
    Select("Gesendete SMS;Leer;");
    Yes();
    tree->DeleteFolder();
    EXPECT_TRUE(Tasks.empty());
    EXPECT_EQ(Folder("Gesendete SMS;Leer;"), nullptr);
    Select(kSent);
    Err();
    tree->DeleteFolder();
    // A program folder is refused before any question.
    EXPECT_EQ(Prompts().back(), "error: Sie können einen Programmordner nicht löschen.");
}

TEST_F(Organizer, DeletingMessagesRunsTheServerStepAndUndoesItWhenItFails)
{
    AddFolder("Gesendete SMS;A;");
    // Sent before now: messages whose time has not come are the subject of a test of their own.
    const auto a = AddHistory("Gesendete SMS;A;", "1", "17,18,", "a", kNow - 2);
    // A message with an empty ids field adds nothing to the ids sent to the service.
    const auto b = AddHistory("Gesendete SMS;A;", "1", "", "b", kNow - 1);
    const auto c = AddHistory("Gesendete SMS;A;", "1", "19,", "c", kNow);
    Open();
    Select("Gesendete SMS;A;");
    // With no rows selected, deleting shows an error and asks nothing.
    Err();
    tree->DeleteMessages();
    EXPECT_THAT(Prompts(), ElementsAre("error: Sie müssen zuerst einen Eintrag auswählen!"));

    // With either code the deletion is undone: the history and the shown rows keep all three
    // messages.
    for (const int code : {11, 86}) {
        SelectRows({a, c});
        Yes();
        Answers.push_back({1, code, nullptr});
        Err();
        tree->DeleteMessages();
        EXPECT_EQ(HistoryTrees().size(), 3u) << code;
        EXPECT_EQ(tree->Rows().size(), 3u);
    }
    // With a first field of 2 the deletion is undone as well, without an error message.
    Answers.push_back({2, 0, nullptr});
    SelectRows({a});
    Yes();
    tree->DeleteMessages();
    EXPECT_EQ(HistoryTrees().size(), 3u);
    // All three tries recorded their ids, even the undone ones; the first had a and c, so 17, 18
    // and 19.
    ASSERT_EQ(DeletedIds.size(), 3u);
    EXPECT_THAT(DeletedIds[0], ElementsAre("17", "18", "19"));

    // Saved: the undone tries wrote nothing, the successful one writes at once.
    SelectRows({a, b});
    Yes();
    tree->DeleteMessages();
    // b has no ids, so only a's two are sent; the successful deletion removes both rows.
    EXPECT_THAT(DeletedIds.back(), ElementsAre("17", "18"));
    ASSERT_EQ(tree->Rows().size(), 1u);
    EXPECT_EQ(tree->Rows()[0].RowId, c);
    // The folder still has c, so it keeps the full folder image.
    EXPECT_EQ(Folder("Gesendete SMS;A;")->ImageIndex, kImageFolder);

    // The shown message from the memo: only that row goes; then the folder is empty.
    SelectRows({c});
    Yes();
    // DeleteShownMessage acts on the clicked row only.
    tree->DeleteShownMessage();
    EXPECT_THAT(DeletedIds.back(), ElementsAre("19"));
    EXPECT_TRUE(tree->Rows().empty());
    EXPECT_EQ(Folder("Gesendete SMS;A;")->ImageIndex, kImageEmptyFolder);
    // With nothing shown it refuses like a deletion with no selection.
    Err();
    tree->DeleteShownMessage();
    EXPECT_EQ(Prompts().back(), "error: Sie müssen zuerst einen Eintrag auswählen!");

    env->Start(true);
    DataModuleCust->LoginCustomer("kunde@example.de");
    // The undone tries were not written, and the successful ones were written at once, so the
    // history on disk is empty.
    EXPECT_EQ(DataModuleSMS->CDSSMSHistory.RecordCount(), 0);
}

TEST_F(Organizer, DeletingStoredMessagesNeedsNoServer)
{
    const auto q1 = AddQueued(1, "a", "x");
    AddQueued(2, "b", "y");
    Open();
    Select("Gelagerte SMS;");
    SelectRows({q1});
    Yes();
    tree->DeleteMessages();
    // Deleting stored messages runs no task.
    EXPECT_TRUE(Tasks.empty());
    ASSERT_EQ(tree->Rows().size(), 1u);
    EXPECT_EQ(tree->Rows()[0].Id, "2");
    EXPECT_EQ(tree->StatusText(), "1 gelagerte SMS");
}

// A message whose time has not come is marked as scheduled, and the status says how many of
// the folder's messages have not gone out yet; once the clock passes its time it looks sent.
TEST_F(Organizer, AScheduledMessageIsMarkedUntilItsTime)
{
    // One minute as a fraction of a day: 1/1440.
    const double minute = 1.0 / 1440;
    AddHistory(kSent, "1", "1,", "vorhin", kNow - minute);
    const auto soon = AddHistory(kSent, "2", "2,", "gleich", kNow + 5 * minute);
    const auto later = AddHistory(kSent, "3", "3,", "morgen", kNow + 1);
    // A stored message with a later date, to check below that the stored folder never counts as
    // scheduled.
    AddQueued(1, "a", "gelagert", kNow + 1);
    Open();
    const auto marked = [this] {
        std::vector<bool> flags;
        for (const TMessageRow& r : tree->Rows())
            flags.push_back(r.Scheduled);
        return flags;
    };
    EXPECT_THAT(Column(&TMessageRow::Message), ElementsAre("vorhin", "gleich", "morgen"));
    EXPECT_THAT(marked(), ElementsAre(false, true, true));
    // Its time is what the date column shows.
    EXPECT_EQ(tree->Rows()[1].Date, FormatShortDateTime(kNow + 5 * minute));
    // The status counts the scheduled rows among all of the folder's rows.
    EXPECT_EQ(tree->StatusText(), "3 SMS, davon 2 geplant und noch nicht versendet");
    // The next scheduled time is the earliest one still to come, the message due in five minutes.
    EXPECT_DOUBLE_EQ(tree->NextScheduledTime(), kNow + 5 * minute);

    // Nothing passed: the list stays as it is.
    SelectRows({soon, later});
    // ContentVersion changes only when CheckScheduled finds a row whose time has passed.
    const int version = tree->ContentVersion();
    tree->CheckScheduled();
    EXPECT_EQ(tree->ContentVersion(), version);

    // Five minutes and one second (1/86400 of a day) later, the first scheduled message's time has
    // passed.
    Clock::Advance(5 * minute + 1.0 / 86400);
    tree->CheckScheduled();
    EXPECT_NE(tree->ContentVersion(), version);
    EXPECT_THAT(marked(), ElementsAre(false, false, true));
    EXPECT_EQ(tree->StatusText(), "3 SMS, davon 1 geplant und noch nicht versendet");
    // The rows are rebuilt, but the selection and the memo are kept.
    EXPECT_THAT(tree->Selection(), ElementsAre(soon, later)) << "the selection stays";
    EXPECT_EQ(tree->MemoText(), "gleich");
    EXPECT_DOUBLE_EQ(tree->NextScheduledTime(), kNow + 1);

    Clock::Advance(1);
    tree->CheckScheduled();
    EXPECT_THAT(marked(), ElementsAre(false, false, false));
    EXPECT_EQ(tree->StatusText(), "3 versendete SMS");
    // With nothing scheduled left, the next time is 0.
    EXPECT_EQ(tree->NextScheduledTime(), 0);

    // Stored messages are no sent ones, whatever their date.
    Select("Gelagerte SMS;");
    ASSERT_EQ(tree->Rows().size(), 1u);
    EXPECT_FALSE(tree->Rows()[0].Scheduled);
    EXPECT_EQ(tree->NextScheduledTime(), 0);
}

// Deleting a message whose time has not come asks the service to withdraw it. What the service
// did with it shows only in the balance: it is fetched before and after, and the user is told
// the credits that came back, or that none did; nothing is claimed that was not seen.
TEST_F(Organizer, DeletingAScheduledMessageSaysWhatTheBalanceShows)
{
    // One minute as a fraction of a day.
    const double minute = 1.0 / 1440;
    const std::string question =
        "question: Unter den gewählten Einträgen sind geplante SMS, die noch nicht versendet "
        "wurden.  Beim Löschen werden sie beim Server zurückgezogen, soweit er das noch kann; "
        "danach wird Ihr Kontostand abgefragt.  Wollen Sie die gewählten Einträge wirklich "
        "löschen?";
    const std::string refunded = "info: Ihrem Konto wurden für gelöschte geplante SMS 3 Credits "
                                 "wieder gutgeschrieben.  Aktueller Kontostand: 100 Credits.";
    const std::string notRefunded =
        "info: Der Server hat für die gelöschten geplanten SMS keine Credits gutgeschrieben "
        "(Kontostand: 97 Credits); vermutlich waren sie schon versendet.";
    const std::string unknown =
        "info: Die SMS wurden gelöscht, aber der Kontostand konnte danach nicht abgefragt "
        "werden.  Ob Credits für geplante SMS gutgeschrieben wurden, sehen Sie auf der Seite "
        "\"Credits\" mit \"Aktualisieren\".";
    const std::string badLogin = "error: Ihre Anmeldedaten sind ungültig.";
    // Returns a callback that the task calls to set the customer's balance; CREDITS holds tenths,
    // so 970 is shown as 97 credits.
    const auto balance = [](int tenths) {
        return [tenths] {
            TClientDataSet& c = DataModuleCust->CDSCustomer;
            c.Edit();
            c.FieldByName("CREDITS").SetAsInteger(tenths);
            c.Post();
        };
    };
    struct Case
    {
        const char* name;
        double sent; // the message's SENT_DATE
        std::vector<TTaskAnswer> answers;
        std::vector<int> tasks;
        std::vector<std::string> prompts; // after the question
        bool deleted;
    };
    // Balances of 970 before and 1000 after give (1000 - 970) / 10 = 3 credits back and a balance
    // of 100; equal balances give none; the middle answer, left empty, is the deletion itself.
    const Case cases[] = {
        {"the credits came back",
         kNow + 4 * minute,
         {{1, 0, balance(970)}, {}, {1, 0, balance(1000)}},
         {50452, 50446, 50452},
         {refunded},
         true},
        {"the service kept them",
         kNow + 4 * minute,
         {{1, 0, balance(970)}, {}, {1, 0, balance(970)}},
         {50452, 50446, 50452},
         {notRefunded},
         true},
        {"no balance afterwards",
         kNow + 4 * minute,
         {{1, 0, balance(970)}, {}, {2, 0, nullptr}},
         {50452, 50446, 50452},
         {unknown},
         true},
        {"no balance before: nothing is deleted",
         kNow + 4 * minute,
         {{2, 0, nullptr}},
         {50452},
         {},
         false},
        {"the balance refused: nothing is deleted",
         kNow + 4 * minute,
         {{1, 11, nullptr}},
         {50452},
         {badLogin},
         false},
        {"its time has passed: deleted as ever", kNow - minute, {{}}, {50446}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The history is emptied before each case, so the case starts with just the two rows added
        // below.
        DataModuleSMS->CDSSMSHistory.First();
        while (!DataModuleSMS->CDSSMSHistory.IsEmpty())
            DataModuleSMS->CDSSMSHistory.Delete();
        AddHistory(kSent, "1", "30,31,", "vorhin", kNow - 2 * minute);
        const auto m = AddHistory(kSent, "2", "40,41,", "geplant", c.sent);
        Open();
        Tasks.clear();
        DeletedIds.clear();
        Answers.assign(c.answers.begin(), c.answers.end());
        SelectRows({m});
        Yes();
        for (const std::string& p : c.prompts)
            ModalHook::PushAnswer(p.rfind("info", 0) == 0 ? "info" : "error", 1);
        tree->DeleteMessages();
        std::vector<std::string> expected = c.prompts;
        // The question comes first in every case, and its text depends on whether the message's
        // time is still to come.
        expected.insert(expected.begin(),
                        c.sent > kNow ? question
                                      : "question: Wollen Sie die gewählten Einträge wirklich "
                                        "löschen??");
        EXPECT_EQ(Prompts(), expected);
        EXPECT_EQ(Tasks, c.tasks);
        const std::vector<std::string> shown = c.deleted
                                                   ? std::vector<std::string>{"vorhin"}
                                                   : std::vector<std::string>{"vorhin", "geplant"};
        EXPECT_EQ(Column(&TMessageRow::Message), shown);
        // Only the scheduled message's ids are sent; the earlier message was not selected.
        if (c.deleted)
            EXPECT_THAT(DeletedIds, ElementsAre(ElementsAre("40", "41")));
    }
}

// A folder holding a scheduled message says so in its question and reports the balance as the
// deletion of the message itself does.
TEST_F(Organizer, DeletingAFolderWithAScheduledMessageReportsTheBalance)
{
    AddFolder("Gesendete SMS;A;");
    AddFolder("Gesendete SMS;A;B;");
    AddHistory("Gesendete SMS;A;", "1", "1,", "alt", kNow - 1);
    AddHistory("Gesendete SMS;A;B;", "1", "2,", "geplant", kNow + 0.01);
    Open();
    Select("Gesendete SMS;A;");
    const auto balance = [](int tenths) {
        return [tenths] {
            TClientDataSet& c = DataModuleCust->CDSCustomer;
            c.Edit();
            c.FieldByName("CREDITS").SetAsInteger(tenths);
            c.Post();
        };
    };
    // 70 tenths before, 100 after: 3 credits back and a balance of 10 credits.
    Answers = {{1, 0, balance(70)}, {}, {1, 0, balance(100)}};
    Yes();
    Inf();
    tree->DeleteFolder();
    EXPECT_THAT(Prompts(),
                ElementsAre("question: Der Ordner \"A\" enthält geplante SMS, die noch nicht "
                            "versendet wurden.  Beim Löschen werden sie beim Server "
                            "zurückgezogen, soweit er das noch kann; danach wird Ihr Kontostand "
                            "abgefragt.  Soll der Ordner mit seinem gesamten Inhalt wirklich "
                            "gelöscht werden?",
                            "info: Ihrem Konto wurden für gelöschte geplante SMS 3 Credits "
                            "wieder gutgeschrieben.  Aktueller Kontostand: 10 Credits."));
    EXPECT_THAT(Tasks, ElementsAre(50452, 50446, 50452));
    // The ids of the folder and its subfolder go in one step, and the subfolder's scheduled
    // message changes the question.
    EXPECT_THAT(DeletedIds, ElementsAre(ElementsAre("1", "2")));
    EXPECT_EQ(Folder("Gesendete SMS;A;"), nullptr);
}

TEST_F(Organizer, MessagesMoveWithinTheirProgramFolderOnly)
{
    AddFolder("Gesendete SMS;A;");
    AddFolder("Event Reminder;E;");
    const auto m1 = AddHistory("Gesendete SMS;A;", "1", "1,");
    const auto m2 = AddHistory("Gesendete SMS;A;", "1", "2,");
    const auto m3 = AddHistory("Gesendete SMS;A;", "1", "3,");
    Open();
    Select("Gesendete SMS;A;");
    SelectRows({m1, m3});
    // Messages may not leave their program folder, nor go to the folder they are in.
    EXPECT_FALSE(tree->AcceptsMessages(Folder("Event Reminder;E;")));
    EXPECT_FALSE(tree->AcceptsMessages(Folder("Event Reminder;")));
    EXPECT_FALSE(tree->AcceptsMessages(Folder("Gesendete SMS;A;")));
    ASSERT_TRUE(tree->AcceptsMessages(Folder(kSent)));
    tree->MoveMessages(Folder(kSent));
    EXPECT_EQ(TreeOf(m1), kSent);
    EXPECT_EQ(TreeOf(m2), "Gesendete SMS;A;");
    EXPECT_EQ(TreeOf(m3), kSent);
    // Only the message that was not moved is left, and the current folder does not change.
    EXPECT_EQ(tree->Rows().size(), 1u);
    EXPECT_EQ(tree->Current(), Folder("Gesendete SMS;A;"));

    SelectRows({m2});
    tree->MoveMessages(Folder(kSent));
    // With its last message gone and no subfolder, the folder gets the empty folder image.
    EXPECT_EQ(Folder("Gesendete SMS;A;")->ImageIndex, kImageEmptyFolder);
    // With no rows selected there is nothing to move, so no folder accepts.
    SelectRows({});
    EXPECT_FALSE(tree->AcceptsMessages(Folder("Gesendete SMS;A;")));
}

TEST_F(Organizer, MovingFolderAWithBBelowCKeepsEverythingInPlace)
{
    AddFolder("Gesendete SMS;A;");
    AddFolder("Gesendete SMS;A;B;");
    AddFolder("Gesendete SMS;C;");
    const auto ma = AddHistory("Gesendete SMS;A;", "1", "1,");
    // Stored in lower case, and rewritten because the old prefix is matched without regard to
    // case.
    const auto mb = AddHistory("gesendete sms;a;B;", "1", "2,");
    const auto mc = AddHistory("Gesendete SMS;C;", "1", "3,");
    Open();
    Select("Gesendete SMS;A;B;");
    TFolderNode* a = Folder("Gesendete SMS;A;");
    ASSERT_TRUE(tree->AcceptsFolder(a, Folder("Gesendete SMS;C;")));
    tree->MoveFolder(a, Folder("Gesendete SMS;C;"));
    EXPECT_EQ(TreeOf(ma), "Gesendete SMS;C;A;");
    EXPECT_EQ(TreeOf(mb), "Gesendete SMS;C;A;B;");
    EXPECT_EQ(TreeOf(mc), "Gesendete SMS;C;");
    // The folder table's rows keep their places; only their paths change.
    EXPECT_THAT(FolderRows(),
                ElementsAre("Gesendete SMS;C;A;", "Gesendete SMS;C;A;B;", "Gesendete SMS;C;"));
    EXPECT_THAT(ChildNames(Folder(kSent)), ElementsAre("C"));
    EXPECT_THAT(ChildNames(Folder("Gesendete SMS;C;A;")), ElementsAre("B"));
    // The moved node keeps its identity: the pointer taken before the move now holds the new path.
    EXPECT_EQ(a->Path, "Gesendete SMS;C;A;");
    // The current folder moved with it and still shows its message.
    EXPECT_EQ(tree->Current()->Path, "Gesendete SMS;C;A;B;");
    ASSERT_EQ(tree->Rows().size(), 1u);
    EXPECT_EQ(tree->Rows()[0].RowId, mb);

    // And the tree built from the table again looks the same.
    Open();
    EXPECT_THAT(ChildNames(Folder("Gesendete SMS;C;")), ElementsAre("A"));
    EXPECT_THAT(ChildNames(Folder("Gesendete SMS;C;A;")), ElementsAre("B"));
}

TEST_F(Organizer, ForbiddenFolderDrops)
{
    AddFolder("Gesendete SMS;A;");
    AddFolder("Gesendete SMS;A;B;");
    AddFolder("Gesendete SMS;A;B;D;");
    AddFolder("Gesendete SMS;C;");
    AddFolder("Gesendete SMS;C;B;");
    AddFolder("Event Reminder;E;");
    Open();
    TFolderNode* a = Folder("Gesendete SMS;A;");
    struct Case
    {
        const char* folder;
        const char* target;
    };
    // Refused: another program folder or anything below it, the folder itself, its own subfolders,
    // its current parent, and any move of a program folder.
    const Case refused[] = {
        {"Gesendete SMS;A;", "Event Reminder;"},      // another program folder
        {"Gesendete SMS;A;", "Event Reminder;E;"},    // ... below it
        {"Gesendete SMS;A;", "Gesendete SMS;A;B;"},   // its own subfolder
        {"Gesendete SMS;A;", "Gesendete SMS;A;B;D;"}, // deeper inside
        {"Gesendete SMS;A;", "Gesendete SMS;A;"},     // itself
        {"Gesendete SMS;A;", "Gesendete SMS;"},       // its parent
        {"Gesendete SMS;", "Gesendete SMS;C;"},       // a program folder
        {"Event Reminder;E;", "Gesendete SMS;C;"},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(tree->AcceptsFolder(Folder(c.folder), Folder(c.target)))
            << c.folder << " -> " << c.target;
    // B may go up to the program folder.
    EXPECT_TRUE(tree->AcceptsFolder(Folder("Gesendete SMS;A;B;"), Folder(kSent)));

    // Accepted, but the target has a folder of that name already.
    Err();
    // AcceptsFolder allows it, and MoveFolder itself finds the name clash in the target.
    tree->MoveFolder(Folder("Gesendete SMS;A;B;"), Folder("Gesendete SMS;C;"));
    EXPECT_THAT(Prompts(), ElementsAre("error: Verschieben nicht möglich.  Im Ordner \"C\" "
                                       "existiert bereits ein Ordner mit dem Namen \"B\"."));
    EXPECT_THAT(ChildNames(a), ElementsAre("B"));
    // The failed move changed no folder rows: still 6.
    EXPECT_EQ(FolderRows().size(), 6u);
}

TEST_F(Organizer, AutoFoldersFileMessagesByContact)
{
    AddContact("Peter", "0171 1234567");
    AddFolder("Gesendete SMS;Alt;");
    // The number reduces to the contact's, so the message goes to a folder named after the
    // contact.
    const auto toPeter = AddHistory("Gesendete SMS;Alt;", "491711234567", "1,");
    // A number without a contact stays in the program folder.
    const auto unknown = AddHistory(kSent, "491609998887", "2,");
    // A name matches the contact without regard to case.
    const auto byName = AddHistory(kSent, "peter", "3,");
    // Each program folder gets its own contact folders.
    const auto reminder = AddHistory("Event Reminder;", "+491711234567", "4,");
    AddQueued(1, "Peter", "bleibt");
    Open();
    Yes();
    tree->AutoFolders();
    // Both tables already have data, so no load runs.
    EXPECT_TRUE(Tasks.empty());
    EXPECT_THAT(Prompts().back(), ::testing::StartsWith("question: Beim automatischen Erstellen"));
    EXPECT_EQ(TreeOf(toPeter), "Gesendete SMS;Peter;");
    EXPECT_EQ(TreeOf(unknown), kSent);
    EXPECT_EQ(TreeOf(byName), "Gesendete SMS;Peter;");
    EXPECT_EQ(TreeOf(reminder), "Event Reminder;Peter;");
    // "Alt" lost its only message and is gone; "Gesendete SMS;" keeps a row for the message that
    // stayed.
    EXPECT_THAT(FolderRows(),
                ElementsAre("Gesendete SMS;Peter;", "Gesendete SMS;", "Event Reminder;Peter;"));
    EXPECT_THAT(Trees(DataModuleSMS->CDSSMSQueue), ElementsAre("Gelagerte SMS;"));
    EXPECT_THAT(ChildNames(Folder(kSent)), ElementsAre("Peter"));
    EXPECT_EQ(Folder("Gesendete SMS;Alt;"), nullptr);
    EXPECT_EQ(Folder("Gesendete SMS;Peter;")->ImageIndex, kImageFolder);
}

TEST_F(Organizer, AutoFoldersLoadWhatIsMissingAndStopWhenThereIsNothing)
{
    // Both tables empty: both loads run; the service has nothing either.
    Open();
    // Both loads answer without error but bring nothing, so the folders cannot be built.
    Answers = {{1, 0, nullptr}, {1, 0, nullptr}};
    Err();
    tree->AutoFolders();
    EXPECT_THAT(Tasks, ElementsAre(50443, 50445));
    EXPECT_EQ(Prompts().back(), "error: Es sind keine Daten vorhanden, um die Ordner "
                                "automatisch erstellen zu können.");

    // The address book load is cancelled: nothing more.
    Tasks.clear();
    // The first load's first field of 2 stops the whole run: no second load and no message.
    Answers = {{2, 0, nullptr}};
    tree->AutoFolders();
    EXPECT_THAT(Tasks, ElementsAre(50443));
    EXPECT_TRUE(Prompts().empty());

    // The loads bring data; the question is answered No: the loaded history shows.
    Tasks.clear();
    // Each load's callback adds data as the task would: a contact, then a folder with a message.
    Answers = {{1, 0, [this] { AddContact("Peter", "0171 1234567"); }},
               {1, 0, [this] {
                    AddFolder("Gesendete SMS;Geladen;");
                    AddHistory("Gesendete SMS;Geladen;", "491711234567", "9,");
                }}};
    // Answered No, nothing is refiled, and the loaded history shows as loaded.
    No();
    tree->AutoFolders();
    EXPECT_THAT(Tasks, ElementsAre(50443, 50445));
    EXPECT_THAT(ChildNames(Folder(kSent)), ElementsAre("Geladen"));
    EXPECT_EQ(HistoryTrees(), std::vector<std::string>{"Gesendete SMS;Geladen;"});

    // An invalid login on a load.
    DataModuleAddresses->CDSAddressBook.First();
    DataModuleAddresses->CDSAddressBook.Delete();
    Answers = {{1, 11, nullptr}};
    Err();
    tree->AutoFolders();
    EXPECT_EQ(Prompts().back(), "error: Ihre Anmeldedaten sind ungültig.");
}

TEST_F(Organizer, AutoCopyMovesRowsIntoTheReceiversFolders)
{
    AddContact("Peter", "0171 1234567");
    AddFolder("Gesendete SMS;Peter;");
    AddFolder("Gesendete SMS;4930123456;");
    AddFolder("Gesendete SMS;Lisa;Peter;");
    const auto p = AddHistory(kSent, "491711234567", "1,");
    const auto n = AddHistory(kSent, "4930123456", "2,");
    const auto o = AddHistory(kSent, "4940111111", "3,");
    const auto deeper = AddHistory("Gesendete SMS;Lisa;", "491711234567", "4,");
    Open();
    // No question is queued: AutoCopy asks nothing.
    tree->AutoCopy();
    EXPECT_EQ(TreeOf(p), "Gesendete SMS;Peter;");
    // A folder named by the bare number takes a message to that number.
    EXPECT_EQ(TreeOf(n), "Gesendete SMS;4930123456;");
    EXPECT_EQ(TreeOf(o), kSent);
    // Only rows in the program folder itself are moved; the one in "Lisa" stays, although
    // "Lisa;Peter;" exists.
    EXPECT_EQ(TreeOf(deeper), "Gesendete SMS;Lisa;");
    // Of the sent folder's three rows, only the one without a folder is left.
    EXPECT_EQ(tree->Rows().size(), 1u);
    EXPECT_EQ(Folder("Gesendete SMS;4930123456;")->ImageIndex, kImageFolder);
}

TEST_F(Organizer, RefreshAndSaveReportOnlyWhatHappened)
{
    struct Case
    {
        TTaskAnswer answer;
        std::string refresh; // the last prompt after the refresh
        std::string save;
    };
    const std::string unknown =
        "error: Beim Verbinden mit dem Server ist ein unbekannter Fehler aufgetreten.  Starten "
        "Sie den RIZ Avivaze erneut.\n\nFalls dieser Fehler erneut auftritt, benachrichtigen Sie "
        "bitte den Kundenservice.";
    // The same answer goes to the refresh and to the save; a first field of 2 shows nothing after
    // either.
    const Case cases[] = {
        {{1, 0, nullptr},
         "info: Liste besitzt den aktuellesten Stand.",
         "info: Daten wurden erfolgreich gespeichert."},
        {{1, 11, nullptr},
         "error: Ihre Anmeldedaten sind ungültig.",
         "error: Ihre Anmeldedaten sind ungültig."},
        {{1, 1, nullptr}, unknown, unknown},
        {{2, 0, nullptr}, "", ""},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refresh);
        // Queues the acknowledgement for the expected prompt by kind; an empty prompt needs none.
        const auto acknowledge = [](const std::string& prompt) {
            if (prompt.rfind("info", 0) == 0)
                Inf();
            else if (!prompt.empty())
                Err();
        };
        Yes();
        Answers.push_back(c.answer);
        acknowledge(c.refresh);
        tree->Refresh();
        auto shown = Prompts();
        ASSERT_FALSE(shown.empty());
        // The refresh question comes first, so a single prompt means nothing was reported after
        // it.
        EXPECT_EQ(shown.size() > 1 ? shown.back() : "", c.refresh);
        Answers.push_back(c.answer);
        acknowledge(c.save);
        tree->Save();
        shown = Prompts();
        EXPECT_EQ(shown.empty() ? "" : shown.back(), c.save);
    }
    // Each of the four cases ran the refresh task, then the save task.
    EXPECT_THAT(Tasks, ElementsAre(50445, 50447, 50445, 50447, 50445, 50447, 50445, 50447));
    Tasks.clear();
    // A refresh answered No runs no task.
    No();
    tree->Refresh();
    EXPECT_TRUE(Tasks.empty());
}

TEST_F(Organizer, RefreshShowsTheLoadedFolders)
{
    AddFolder("Gesendete SMS;Lokal;");
    Open();
    Select("Gesendete SMS;Lokal;");
    Yes();
    // The load's callback renames the only folder row, as if the service had sent other folders.
    Answers.push_back({1, 0, [] {
                           TClientDataSet& t = DataModuleSMS->CDSTree;
                           t.First();
                           t.Edit();
                           t.FieldByName("TREE").SetAsString("Gesendete SMS;Vom Server;");
                           t.Post();
                       }});
    Inf();
    tree->Refresh();
    EXPECT_THAT(ChildNames(Folder(kSent)), ElementsAre("Vom Server"));
    // The selected folder is gone after the refresh, so the current and shown folder fall back to
    // the program folder.
    EXPECT_EQ(tree->Current(), Folder(kSent));
    EXPECT_EQ(tree->ShownFolder(), Folder(kSent));
}

TEST_F(Organizer, RegistrationConfirmedOnFiveAndTheTaskRunsAgain)
{
    Open();
    int confirmations = 0;
    // Confirms only the first time it is called.
    OrganizerSeams().ConfirmRegistration = [&confirmations] { return ++confirmations == 1; };
    // Code 5 asks for confirmation; once confirmed, the task runs again and its second answer,
    // code 0, ends in success.
    Answers = {{1, 5, nullptr}, {1, 0, nullptr}};
    Inf();
    tree->Save();
    EXPECT_THAT(Tasks, ElementsAre(50447, 50447));
    EXPECT_EQ(Prompts().back(), "info: Daten wurden erfolgreich gespeichert.");
    // Not confirmed: no further message, nothing saved.
    Answers = {{1, 5, nullptr}};
    tree->Save();
    // The second time confirmation is refused: no message and no second task.
    EXPECT_TRUE(Prompts().empty());
}

TEST_F(Organizer, SendingRules)
{
    AddFolder("Gesendete SMS;A;");
    const auto sent = AddHistory("Gesendete SMS;A;", "1", "1,", "Nochmal bitte");
    const auto event = AddHistory("Event Reminder;", "1", "2,", "Termin");
    Open();
    std::vector<std::string> sentSelections;
    std::vector<TOrganizerResult> closed;
    tree->OnClose = [&closed](TOrganizerResult r) { closed.push_back(r); };

    // Reminders are sent by the service only.
    Select("Event Reminder;");
    SelectRows({event});
    // Five refusals: three toolbar sends, one per focus area, and the two direct sends.
    Err(5);
    for (const TFocusArea area : {TFocusArea::Tree, TFocusArea::List, TFocusArea::Memo}) {
        tree->SetFocusArea(area);
        tree->ToolbarSend();
    }
    tree->SendFromList();
    tree->SendFromMemo();
    const auto refused = Prompts();
    ASSERT_EQ(refused.size(), 5u);
    for (const auto& p : refused)
        EXPECT_EQ(p, "error: Sie können keine Reminder SMS versenden. Diese SMS werden vom "
                     "Server aus zu den eingegebenen Events versendet.");

    // A sent message: nothing selected, then the text to send again.
    Select("Gesendete SMS;A;");
    Err(2);
    // With the tree focused, or the list focused but nothing selected, there is no message to
    // send.
    tree->SetFocusArea(TFocusArea::Tree);
    tree->ToolbarSend();
    tree->SetFocusArea(TFocusArea::List);
    tree->ToolbarSend();
    EXPECT_THAT(Prompts(), ElementsAre("error: Sie müssen zuerst einen Eintrag auswählen!",
                                       "error: Sie müssen zuerst einen Eintrag auswählen!"));
    SelectRows({sent});
    tree->SetFocusArea(TFocusArea::Memo);
    tree->ToolbarSend();
    // Sending again closes the organizer with SendAgain and leaves the text in the memo.
    EXPECT_THAT(closed, ElementsAre(TOrganizerResult::SendAgain));
    EXPECT_EQ(U(tree->MemoText()), "Nochmal bitte");
    EXPECT_EQ(tree->Result(), TOrganizerResult::SendAgain);
}

TEST_F(Organizer, StoredMessagesGoThroughTheSendFlowHook)
{
    Open();
    Select("Gelagerte SMS;");
    tree->SetFocusArea(TFocusArea::Tree);
    Err(2);
    // An empty stored folder refuses both ways of sending.
    tree->ToolbarSend();
    tree->SendStored();
    EXPECT_THAT(Prompts(), ElementsAre("error: Es sind keine gelagerten SMS vorhanden.",
                                       "error: Es sind keine gelagerten SMS vorhanden."));

    const auto q1 = AddQueued(4, "a", "eins");
    const auto q2 = AddQueued(5, "b", "zwei");
    const auto q3 = AddQueued(7, "c", "drei");
    Commit();
    // ShowContent reads the committed queue rows into the list.
    tree->ShowContent();
    // Without the send flow: refused, nothing pretends to be sent.
    Err(2);
    // Without the send flow hook, sending from the folder or from the list is refused, and no row
    // changes.
    tree->SendStored();
    SelectRows({q1});
    tree->SendFromList();
    EXPECT_THAT(Prompts(),
                ElementsAre("error: Gelagerte SMS können in dieser Version noch nicht aus dem "
                            "Organizer versendet werden.",
                            "error: Gelagerte SMS können in dieser Version noch nicht aus dem "
                            "Organizer versendet werden."));

    std::vector<std::string> selections;
    // The hook gets "all" or the selected queue ids, each followed by ",".
    OrganizerSeams().SendStoredMessages = [&selections](const std::string& s) {
        selections.push_back(s);
        // What the send flow does with a sent row.
        DataModuleSMS->CDSSMSQueue.First();
        DataModuleSMS->CDSSMSQueue.Delete();
    };
    tree->ToolbarSend();  // tree focused on "Gelagerte SMS"
    SelectRows({q3, q2}); // the first row went with "all"
    tree->SetFocusArea(TFocusArea::List);
    tree->ToolbarSend();
    // The ids follow list order, not selection order: q3 was given first, but 5 comes before 7.
    EXPECT_THAT(selections, ElementsAre("all", "5,7,"));
    // The content is shown again after each.
    EXPECT_EQ(tree->Rows().size(), 1u);
    EXPECT_TRUE(tree->Selection().empty());
}

TEST_F(Organizer, ChangeTakesTheSelectedStoredMessageBack)
{
    AddQueued(1, "a", "eins");
    const auto q2 = AddQueued(2, "b", "zwei");
    AddHistory(kSent, "1", "1,");
    Open();
    std::vector<TOrganizerResult> closed;
    tree->OnClose = [&closed](TOrganizerResult r) { closed.push_back(r); };

    struct Case
    {
        TFocusArea area;
        const char* folder;
        const char* caption;
        bool enabled;
    };
    // The list focus turns the button into "Ändern", enabled only for stored messages; in the tree
    // it renames folders, and it is disabled in the memo.
    const Case cases[] = {
        {TFocusArea::Tree, "Gelagerte SMS;", "Umbenennen", true},
        {TFocusArea::List, "Gelagerte SMS;", "Ändern", true},
        {TFocusArea::List, kSent, "Ändern", false},
        {TFocusArea::Memo, "Gelagerte SMS;", "Umbenennen", false},
    };
    for (const Case& c : cases) {
        Select(c.folder);
        tree->SetFocusArea(c.area);
        EXPECT_EQ(U(tree->RenameCaption()), c.caption);
        EXPECT_EQ(tree->RenameEnabled(), c.enabled) << c.caption << " " << c.folder;
    }

    Select("Gelagerte SMS;");
    tree->SetFocusArea(TFocusArea::List);
    Err(2);
    tree->ToolbarRename();
    SelectRows({q2});
    // The stored row is selected, but without the edit hook it is refused and the organizer stays
    // open.
    tree->ToolbarRename(); // the send flow cannot take it yet
    EXPECT_THAT(Prompts(),
                ElementsAre("error: Sie müssen zuerst einen Eintrag auswählen!",
                            "error: Gelagerte SMS können in dieser Version noch nicht aus dem "
                            "Organizer zum Bearbeiten übernommen werden."));
    EXPECT_TRUE(closed.empty());

    OrganizerSeams().EditStoredMessage = [] {};
    // The queue's cursor is put on the first row, so the check below shows that the organizer
    // moved it to the selected message.
    DataModuleSMS->CDSSMSQueue.First();
    tree->ToolbarRename();
    EXPECT_THAT(closed, ElementsAre(TOrganizerResult::EditStored));
    // The cursor was moved to the selected stored message, QUEUE_ID 2, for the send flow to take.
    EXPECT_EQ(DataModuleSMS->CDSSMSQueue.FieldByName("QUEUE_ID").AsInteger(), 2);
}

TEST_F(Organizer, ToolbarDeleteActsOnTheFocusedArea)
{
    AddFolder("Gesendete SMS;A;");
    const auto m = AddHistory("Gesendete SMS;A;", "1", "1,");
    Open();
    Select("Gesendete SMS;A;");
    tree->SetFocusArea(TFocusArea::List);
    Err(2);
    tree->ToolbarDelete();
    tree->SetFocusArea(TFocusArea::Memo);
    // In the list and in the memo the toolbar deletes the selected messages, and with none
    // selected both refuse.
    tree->ToolbarDelete();
    SelectRows({m});
    No();
    tree->ToolbarDelete();
    tree->SetFocusArea(TFocusArea::Tree);
    No();
    // With the tree focused the toolbar deletes the folder, and its question names the folder.
    tree->ToolbarDelete();
    EXPECT_THAT(Prompts(),
                ElementsAre("error: Sie müssen zuerst einen Eintrag auswählen!",
                            "error: Sie müssen zuerst einen Eintrag auswählen!",
                            "question: Wollen Sie die gewählten Einträge wirklich löschen??",
                            "question: Soll der Ordner \"A\" und sein gesamter Inhalt wirklich "
                            "gelöscht werden?"));
    // Every question was answered No, so no task ran.
    EXPECT_TRUE(Tasks.empty());
}

} // namespace
