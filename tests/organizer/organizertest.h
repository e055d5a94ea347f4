/*
 * Gives the organizer tests a fresh data environment in a temporary folder, with customer 3 logged
 * in and the clock fixed at kNow. The organizer task runner is swapped for one that records each
 * task id and replies from the Answers queue. Helpers append rows to the history, queue, folder
 * and address tables, turning UTF-8 test text into Windows-1252 on the way in and back on the way
 * out. Dialog replies are queued with ModalHook before the code under test shows them. TearDown
 * restores the saved runner and fails the test if modal replies or task answers were left unused.
 */
#pragma once
// The organizer's tests share this: a data folder with a logged-in profile, rows put into the
// history, queue, folder table and address book, a recording task runner and the prompts
// shown.
#include "data/appparam.h"
#include "data/datamoduleaddresses.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "organizer/organizerseams.h"
#include "organizer/organizertree.h"
#include "platform/clock.h"
#include "platform/modalhook.h"
#include "platform/text.h"
#include "platform/widgets/dialogdriver.h"
#include "tests/data/dataenv.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace riz::test {

class OrganizerTest : public ::testing::Test
{
protected:
    static constexpr double kNow = 46000.5; // 2025-12-09 12:00
    static constexpr const char* kOwnNumber = "0172 5555555";

    // A server task as the recording runner answers it: Result 1 with Code, or 2 (no result).
    struct TTaskAnswer
    {
        // With the defaults, a task that finds no queued answer succeeds with code 0.
        int Result = 1;
        int Code = 0;
        std::function<void()> Effect; // what the task stores before it reports
    };

    void SetUp() override
    {
        // Cleared first so that replies queued or prompts recorded by an earlier test are neither
        // consumed nor reported here.
        ModalHook::Clear();
        ModalHook::ClearHistory();
        DialogDriver::Clear();
        Clock::SetNow(kNow);
        env = std::make_unique<TDataEnvironment>(TempDir("riz-organizer"));
        env->Start(true);
        // The customer row is posted and committed before LoginCustomer, which is called with the
        // same e-mail address.
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Append();
        c.FieldByName("CUSTOMER_ID").SetAsInteger(3);
        c.FieldByName("EMAIL_ADDRESS").SetAsString("kunde@example.de");
        c.FieldByName("CELL_PHONE").SetAsString(kOwnNumber);
        c.Post();
        DataModuleCust->CommitCustomerTables();
        DataModuleCust->LoginCustomer("kunde@example.de");
        // Kept so that TearDown can put the global runner back, since OrganizerTaskRunner() is
        // assigned through the reference it returns.
        m_savedRunner = OrganizerTaskRunner();
        OrganizerTaskRunner() = [this](int taskId, int& code) {
            Tasks.push_back(taskId);
            // For task 50446 the runner copies HistoryIdsToDelete as it stands at that moment, so
            // DeletedIds gets one entry per such call, in call order.
            if (taskId == 50446)
                DeletedIds.push_back(DataModuleSMS->HistoryIdsToDelete);
            TTaskAnswer answer;
            // Answers are used in the order the tasks run. Once the queue is empty, each further
            // task gets the default answer.
            if (!Answers.empty()) {
                answer = Answers.front();
                Answers.pop_front();
            }
            // Effect runs before code and result are handed back, so whatever it stores is already
            // there when the caller looks at the result.
            if (answer.Effect)
                answer.Effect();
            code = answer.Code;
            return answer.Result;
        };
        OrganizerSeams() = {};
    }

    void TearDown() override
    {
        // The runner and seams are restored before the environment is destroyed. HasPending is
        // checked before ModalHook::Clear, so replies that were never asked for still fail the
        // test.
        OrganizerTaskRunner() = m_savedRunner;
        OrganizerSeams() = {};
        env.reset();
        Clock::Reset();
        EXPECT_FALSE(ModalHook::HasPending());
        EXPECT_TRUE(Answers.empty()) << "task answers left over";
        ModalHook::Clear();
        DialogDriver::Clear();
    }

    // Texts in the tests are UTF-8; the tables and prompts hold Windows-1252.
    static std::string W(const std::string& utf8) { return Utf8ToCp1252(utf8); }
    static std::string U(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

    // A history row; returns its row id.
    std::int64_t AddHistory(const std::string& tree, const std::string& receiver,
                            const std::string& ids, const std::string& text = "Hallo",
                            double sent = kNow, const std::string& sender = kOwnNumber)
    {
        TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
        h.Append();
        h.FieldByName("SMS_SENDER").SetAsString(W(sender));
        h.FieldByName("RECEIVER").SetAsString(W(receiver));
        h.FieldByName("SMS_TEXT").SetAsString(W(text));
        h.FieldByName("SENT_DATE").SetAsDateTime(sent);
        h.FieldByName("QUEUE_IDS").SetAsString(ids);
        h.FieldByName("TREE").SetAsString(W(tree));
        h.Post();
        // The new row's id is read from the last visible row, which relies on Post leaving the
        // appended row at the end.
        return h.VisibleRow(h.RecordCount() - 1).Id;
    }
    void AddFolder(const std::string& path)
    {
        TClientDataSet& t = DataModuleSMS->CDSTree;
        t.Append();
        t.FieldByName("TREE").SetAsString(W(path));
        t.Post();
    }
    std::int64_t AddQueued(int queueId, const std::string& receiver, const std::string& text,
                           double sendDate = 0)
    {
        TClientDataSet& q = DataModuleSMS->CDSSMSQueue;
        q.Append();
        q.FieldByName("QUEUE_ID").SetAsInteger(queueId);
        q.FieldByName("SMS_SENDER").SetAsString("Ich");
        q.FieldByName("RECEIVER").SetAsString(W(receiver));
        q.FieldByName("SMS_TEXT").SetAsString(W(text));
        q.FieldByName("SEND_DATE").SetAsDateTime(sendDate);
        // Every queued row goes into the same folder, and the sender is stored without conversion.
        q.FieldByName("TREE").SetAsString("Gelagerte SMS;");
        q.Post();
        return q.VisibleRow(q.RecordCount() - 1).Id;
    }
    void AddContact(const std::string& name, const std::string& cellPhone)
    {
        TClientDataSet& a = DataModuleAddresses->CDSAddressBook;
        a.Append();
        a.FieldByName("NAME").SetAsString(W(name));
        a.FieldByName("CELL_PHONE").SetAsString(cellPhone);
        a.Post();
    }
    void Commit() { DataModuleSMS->CommitMessageTables(); }

    // The TREE of every row of a table, in table order.
    static std::vector<std::string> Trees(TClientDataSet& table)
    {
        std::vector<std::string> trees;
        // Walks the table with First and Next, so the table's cursor is left past the last row.
        for (table.First(); !table.Eof(); table.Next())
            trees.push_back(U(table.FieldByName("TREE").AsString()));
        return trees;
    }
    static std::vector<std::string> HistoryTrees() { return Trees(DataModuleSMS->CDSSMSHistory); }
    static std::vector<std::string> FolderRows() { return Trees(DataModuleSMS->CDSTree); }
    static std::string TreeOf(std::int64_t rowId)
    {
        TClientDataSet& h = DataModuleSMS->CDSSMSHistory;
        for (int i = 0; i < h.RecordCount(); ++i) {
            if (h.VisibleRow(i).Id == rowId) {
                // SetRecNo counts from 1, hence i + 1. It moves the cursor onto the found row so
                // that FieldByName reads from that row.
                h.SetRecNo(i + 1);
                return U(h.FieldByName("TREE").AsString());
            }
        }
        // Returned when no visible row has the id, for example after the row was deleted.
        return "(gone)";
    }

    // The prompts shown since the last call, each as "kind: text".
    static std::vector<std::string> Prompts()
    {
        std::vector<std::string> shown;
        for (const ModalHook::Record& r : ModalHook::History())
            shown.push_back(r.kind + ": " + U(r.text));
        // Clearing the history means the next call reports only the prompts shown after this one.
        ModalHook::ClearHistory();
        return shown;
    }
    // The error texts shown since the last call.
    static std::vector<std::string> Errors()
    {
        std::vector<std::string> errors;
        for (const ModalHook::Record& r : ModalHook::History())
            if (r.kind == "error")
                errors.push_back(U(r.text));
        ModalHook::ClearHistory();
        return errors;
    }
    // Answers of the folder name dialog: a name, or cancel.
    static void Name(const std::string& name)
    {
        // Result 1 together with the name in Windows-1252, the form in which the dialog's answer
        // reaches the tables.
        ModalHook::PushAnswer("TFormRenameFolder", 1, W(name));
    }
    static void CancelName() { ModalHook::PushAnswer("TFormRenameFolder", 0); }
    static void Yes() { ModalHook::PushAnswer("question", 6); }
    static void No() { ModalHook::PushAnswer("question", 7); }
    // Error and information boxes to be acknowledged, n of them.
    static void Err(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            ModalHook::PushAnswer("error", 1);
    }
    static void Inf() { ModalHook::PushAnswer("info", 1); }

    std::unique_ptr<TDataEnvironment> env;
    // Every task id the runner received, in call order.
    std::vector<int> Tasks;
    std::vector<std::vector<std::string>> DeletedIds;
    std::deque<TTaskAnswer> Answers;

private:
    TOrganizerTaskRunner m_savedRunner;
};

// The names of a folder's children, in tree order.
inline std::vector<std::string> ChildNames(const TFolderNode* folder)
{
    std::vector<std::string> names;
    // A null folder gives an empty list rather than failing.
    if (folder) {
        for (const auto& child : folder->Children)
            names.push_back(Cp1252ToUtf8(child->Name));
    }
    return names;
}

} // namespace riz::test
