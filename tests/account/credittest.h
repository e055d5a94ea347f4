#pragma once

#include "account/accountui.h"
#include "data/appparam.h"
#include "data/datamodulecust.h"
#include "data/datamodulesms.h"
#include "platform/clock.h"
#include "platform/modalhook.h"
#include "platform/strings.h"
#include "platform/text.h"
#include "tests/data/dataenv.h"
#include "tests/support/testpaths.h"

#include <QLocale>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace riz::test {

// The message boxes shown since the last call, each as "kind: text" (texts in UTF-8).
inline std::vector<std::string> TakeMessageBoxes()
{
    std::vector<std::string> shown;
    for (const ModalHook::Record& r : ModalHook::History())
        if (r.kind == "error" || r.kind == "info" || r.kind == "question")
            shown.push_back(r.kind + ": " + Cp1252ToUtf8(r.text));
    ModalHook::ClearHistory();
    return shown;
}

// "kind: text" of a string-table text, as TakeMessageBoxes() lists it.
inline std::string MessageBoxOf(const std::string& kind, int id)
{
    return kind + ": " + Cp1252ToUtf8(LoadStr(id));
}

// The data layer of a program folder with one logged-in profile (customer id 7), the German
// locale, a fixed clock and a task runner that records the tasks and answers with the result
// the test chose.
class CreditsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ModalHook::Clear();
        ModalHook::ClearHistory();
        Clock::SetNow(EncodeDate(2026, 3, 10) + 0.5);
        env.Start();
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Append();
        c.FieldByName("CUSTOMER_ID").SetAsInteger(7);
        c.FieldByName("EMAIL_ADDRESS").SetAsString("anna@example.de");
        c.FieldByName("PASSWORD").SetAsString("geheim");
        c.FieldByName("CREDITS").SetAsInteger(500);
        c.Post();
        DataModuleCust->CommitCustomerTables();
        DataModuleCust->LoginCustomer("anna@example.de");
        AccountTaskRunner() = [this](int taskId, int& result) {
            tasks.push_back(taskId);
            result = 0;
            if (onTask)
                return onTask(taskId, result);
            return 1;
        };
    }
    void TearDown() override
    {
        AccountTaskRunner() = nullptr;
        env.Stop();
        Clock::Reset();
        QLocale::setDefault(QLocale(QLocale::C));
        EXPECT_FALSE(ModalHook::HasPending()) << "an answer was not used";
    }

    static std::vector<std::string> Prompts() { return TakeMessageBoxes(); }
    static std::string Prompt(const std::string& kind, int id) { return MessageBoxOf(kind, id); }
    TClientDataSet& Profile()
    {
        TClientDataSet& c = DataModuleCust->CDSCustomer;
        c.Locate("CUSTOMER_ID", TValue(std::int32_t(7)));
        return c;
    }
    void SetProfile(const char* field, const TValue& value)
    {
        TClientDataSet& c = Profile();
        c.Edit();
        c.FieldByName(field).SetValue(value);
        c.Post();
    }
    void AddDiscount(int amount, double percentage)
    {
        TClientDataSet& d = DataModuleSMS->CDSDiscounts;
        d.Append();
        d.FieldByName("AMOUNT").SetAsInteger(amount);
        d.FieldByName("PERCENTAGE").SetAsFloat(percentage);
        d.Post();
    }

    TDataEnvironment env{TempDir("riz-credits")};
    std::vector<int> tasks;
    // Answers a task: sets the result (0 by default) and returns 1, or 2 for a cancelled run.
    std::function<int(int taskId, int& result)> onTask;
};

} // namespace riz::test
