// The organizer's server steps against riz-service: folders saved there come back on a second
// installation of the same customer after a history load, and a deletion that the service
// refuses is undone here.
#include "data/datamodulesms.h"
#include "organizer/organizerseams.h"
#include "organizer/organizertree.h"
#include "platform/modalhook.h"
#include "platform/text.h"
#include "tasks/communicationscreen.h"
#include "tests/support/clientinstall.h"
#include "tests/support/qtapp.h"
#include "tests/support/serviceprocess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using namespace riz;
using namespace riz::test;
using ::testing::ElementsAre;

namespace {

// The customer's login pair: SetUp creates the customer on the service with it, and every
// installation's profile logs in with the same pair, so a second installation sees the same data
// on the service.
constexpr const char* kEmail = "mara@example.de";
constexpr const char* kPassword = "Winter2026";

// Names of a folder's direct children, in the order the tree keeps them; the folder is
// dereferenced, so callers pass one that exists.
std::vector<std::string> ChildNames(const TFolderNode* folder)
{
    std::vector<std::string> names;
    for (const auto& child : folder->Children)
        names.push_back(child->Name);
    return names;
}

// Each test gets its own service process with a fresh customer and one installation; service,
// client and tree live for the whole test, and Install replaces the last two to act as another
// computer.
class OrganizerE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        ModalHook::Clear();
        ModalHook::ClearHistory();
        service = std::make_unique<ServiceProcess>();
        // An ASSERT in SetUp stops the test when the service did not start, and prints the
        // service's error text.
        ASSERT_TRUE(service->Running()) << service->Error();
        customerId = static_cast<int>(service->CreateCustomer(kEmail, kPassword, 1000));
        // A customer id of 0 or less means the service did not create the customer.
        ASSERT_GT(customerId, 0);
        Install();
    }
    void TearDown() override
    {
        // The tree is destroyed first and the screen unset before the client goes, because both
        // refer to the client's screen and data.
        tree.reset();
        SetCommunicationScreen(nullptr);
        client.reset();
        // Every answer a test queues must have been taken by a dialog; a leftover one means a
        // dialog the test expected never came.
        EXPECT_FALSE(ModalHook::HasPending());
        ModalHook::Clear();
    }
    // A new installation in a folder of its own, logged in as the customer.
    void Install()
    {
        // The same order as TearDown, so a second call builds the new installation on nothing left
        // over from the first.
        tree.reset();
        SetCommunicationScreen(nullptr);
        client.reset();
        client = std::make_unique<ClientInstall>(service->Host(), service->Port());
        client->AddProfile(kEmail, kPassword, customerId);
        SetCommunicationScreen(&client->Screen());
        tree = std::make_unique<TOrganizerTree>();
        tree->Open();
    }
    // Sends one SMS to these numbers through the send task.
    void Send(const std::vector<std::string>& numbers, const std::string& text)
    {
        // Receivers from an earlier Send are deleted first, one at a time from the front, so each
        // SMS goes only to the numbers given here.
        TClientDataSet& r = DataModuleSMS->CDSSMSReceiver;
        while (!r.IsEmpty()) {
            r.First();
            r.Delete();
        }
        int id = 0;
        for (const std::string& number : numbers) {
            r.Append();
            // Receiver ids count from 1 within each send.
            r.FieldByName("RECEIVER_ID").SetAsInteger(++id);
            r.FieldByName("RECEIVER_NUMBER").SetAsString(number);
            r.FieldByName("RESPONSE_CODE").SetAsInteger(-1);
            r.Post();
        }
        DataModuleSMS->SmsText = text;
        DataModuleSMS->SmsSender = "Mara";
        // These ASSERTs leave only this helper, not the test; the send must report 1 and a result
        // code of 0.
        ASSERT_EQ(client->Execute(50441), 1);
        ASSERT_EQ(client->ResultCode(), 0);
    }
    // "Aktualisieren", confirmed.
    void Refresh()
    {
        // Queued answers are taken in the order the dialogs come: first the one for the refresh
        // question, then the acknowledgement of the final info dialog, whose text is checked
        // below.
        ModalHook::PushAnswer("question", 6);
        ModalHook::PushAnswer("info", 1);
        tree->Refresh();
        EXPECT_EQ(ModalHook::History().back().text, "Liste besitzt den aktuellesten Stand.");
    }
    void NewFolder(const std::string& parentPath, const std::string& name)
    {
        // NewFolder works on the selected folder, so the parent is selected first; the rename
        // dialog's queued answer carries the name.
        tree->SelectFolder(tree->FindFolder(parentPath));
        ModalHook::PushAnswer("TFormRenameFolder", 1, name);
        tree->NewFolder();
        // Paths end each name with ";", so the child's path is the parent path plus name and ";":
        // "Gesendete SMS;" with "Kunden" gives "Gesendete SMS;Kunden;".
        ASSERT_NE(tree->FindFolder(parentPath + name + ";"), nullptr);
    }
    // Selects the shown rows whose text is one of these.
    void SelectTexts(const std::vector<std::string>& texts)
    {
        // Rows are matched by message text, so the texts must be unique in the shown folder; the
        // size check fails when one is missing or appears twice.
        std::vector<std::int64_t> ids;
        for (const TMessageRow& row : tree->Rows()) {
            if (std::find(texts.begin(), texts.end(), row.Message) != texts.end())
                ids.push_back(row.RowId);
        }
        ASSERT_EQ(ids.size(), texts.size());
        // The first matching row in list order becomes the clicked one.
        tree->SetSelection(ids, ids.front());
    }
    std::vector<std::string> ShownTexts() const
    {
        std::vector<std::string> texts;
        for (const TMessageRow& row : tree->Rows())
            texts.push_back(row.Message);
        return texts;
    }
    // One row per message of this customer in queue order, each as text, folder path and deleted
    // flag, all as strings, read straight from the service's table.
    std::vector<std::vector<std::string>> ServiceTrees() const
    {
        return service->Query("SELECT text, tree, deleted FROM messages WHERE customer_id = ?1 "
                              "ORDER BY queue_id",
                              {std::to_string(customerId)});
    }

    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<ClientInstall> client;
    std::unique_ptr<TOrganizerTree> tree;
    int customerId = 0;
};

TEST_F(OrganizerE2E, SavedFoldersComeBackOnASecondInstallation)
{
    Send({"+491721234567"}, "Angebot");
    Send({"+491739876543"}, "Termin");
    Send({"+491601112223"}, "Rechnung");
    // The three sends reach this installation's list only through the refresh; the rows come in
    // sending order.
    Refresh();
    EXPECT_THAT(ShownTexts(), ElementsAre("Angebot", "Termin", "Rechnung"));

    NewFolder("Gesendete SMS;", "Kunden");
    NewFolder("Gesendete SMS;Kunden;", "Berlin");
    NewFolder("Gesendete SMS;", "Leer");
    tree->SelectFolder(tree->FindFolder("Gesendete SMS;"));
    SelectTexts({"Angebot", "Rechnung"});
    tree->MoveMessages(tree->FindFolder("Gesendete SMS;Kunden;Berlin;"));
    SelectTexts({"Termin"});
    tree->MoveMessages(tree->FindFolder("Gesendete SMS;Kunden;"));
    // Both moves emptied the program folder itself, so it has no rows left to show.
    EXPECT_TRUE(tree->Rows().empty());

    ModalHook::PushAnswer("info", 1);
    tree->Save();
    EXPECT_EQ(ModalHook::History().back().text, "Daten wurden erfolgreich gespeichert.");
    // The service keeps a folder path per message, so a folder without messages, such as "Leer",
    // leaves no trace there.
    EXPECT_THAT(ServiceTrees(),
                ElementsAre(ElementsAre("Angebot", "Gesendete SMS;Kunden;Berlin;", "0"),
                            ElementsAre("Termin", "Gesendete SMS;Kunden;", "0"),
                            ElementsAre("Rechnung", "Gesendete SMS;Kunden;Berlin;", "0")));

    // Another computer: nothing until the history is loaded, then the folders.
    Install();
    // A fresh installation knows only the program folders until the history is loaded.
    EXPECT_TRUE(tree->FindFolder("Gesendete SMS;")->Children.empty());
    Refresh();
    const TFolderNode* sent = tree->FindFolder("Gesendete SMS;");
    // Folders live on the service by their messages: the empty one stayed on the first computer.
    EXPECT_THAT(ChildNames(sent), ElementsAre("Kunden"));
    EXPECT_THAT(ChildNames(tree->FindFolder("Gesendete SMS;Kunden;")), ElementsAre("Berlin"));
    tree->SelectFolder(tree->FindFolder("Gesendete SMS;Kunden;Berlin;"));
    EXPECT_THAT(ShownTexts(), ElementsAre("Angebot", "Rechnung"));
    tree->SelectFolder(tree->FindFolder("Gesendete SMS;Kunden;"));
    EXPECT_THAT(ShownTexts(), ElementsAre("Termin"));
    // The receivers are the service's international numbers; without contacts they show so.
    EXPECT_EQ(tree->Rows()[0].Receiver, "+491739876543");
}

TEST_F(OrganizerE2E, DeletionIsUndoneWhenTheServiceRefusesTheLogin)
{
    Send({"+491721234567"}, "Eins");
    Send({"+491739876543"}, "Zwei");
    Refresh();
    NewFolder("Gesendete SMS;", "A");
    tree->SelectFolder(tree->FindFolder("Gesendete SMS;"));
    SelectTexts({"Zwei"});
    tree->MoveMessages(tree->FindFolder("Gesendete SMS;A;"));

    // The password changed on another computer: the service answers 11.
    service->Query("UPDATE customers SET password = 'anders' WHERE id = ?1",
                   {std::to_string(customerId)});
    SelectTexts({"Eins"});
    // The first answer confirms the deletion question, the second acknowledges the error that the
    // refused login raises.
    ModalHook::PushAnswer("question", 6);
    ModalHook::PushAnswer("error", 1);
    tree->DeleteMessages();
    EXPECT_EQ(Cp1252ToUtf8(ModalHook::History().back().text), "Ihre Anmeldedaten sind ungültig.");
    // The row and the local history both keep their messages: the deletion was undone here.
    EXPECT_THAT(ShownTexts(), ElementsAre("Eins"));
    EXPECT_EQ(DataModuleSMS->CDSSMSHistory.RecordCount(), 2);

    tree->SelectFolder(tree->FindFolder("Gesendete SMS;A;"));
    ModalHook::PushAnswer("question", 6);
    ModalHook::PushAnswer("error", 1);
    // Deleting a folder with a message goes to the service as well and is refused the same way, so
    // folder and message stay.
    tree->DeleteFolder();
    ASSERT_NE(tree->FindFolder("Gesendete SMS;A;"), nullptr);
    EXPECT_THAT(ShownTexts(), ElementsAre("Zwei"));

    // What the files hold is what the window shows.
    client->Reopen();
    EXPECT_EQ(DataModuleSMS->CDSSMSHistory.RecordCount(), 2);
    EXPECT_EQ(DataModuleSMS->CDSTree.RecordCount(), 2); // "Gesendete SMS;" and "Gesendete SMS;A;"
    // Nothing was saved in this test, so both messages have an empty folder path on the service,
    // and neither is marked deleted.
    EXPECT_THAT(ServiceTrees(),
                ElementsAre(ElementsAre("Eins", "", "0"), ElementsAre("Zwei", "", "0")));

    // With the right password the deletion goes through on the service as well.
    service->Query("UPDATE customers SET password = ?1 WHERE id = ?2",
                   {kPassword, std::to_string(customerId)});
    // A new tree reads the tables again; no error answer is queued, since none is expected and
    // TearDown would flag one left over.
    tree = std::make_unique<TOrganizerTree>();
    tree->Open();
    tree->SelectFolder(tree->FindFolder("Gesendete SMS;A;"));
    ModalHook::PushAnswer("question", 6);
    tree->DeleteFolder();
    EXPECT_EQ(tree->FindFolder("Gesendete SMS;A;"), nullptr);
    // The service marks the deleted message with "1" and keeps its row.
    EXPECT_THAT(ServiceTrees(),
                ElementsAre(ElementsAre("Eins", "", "0"), ElementsAre("Zwei", "", "1")));
}

} // namespace
