#pragma once

#include "data/datamoduleaddresses.h"
#include "data/datamodulereminder.h"
#include "organizer/birthdayfold.h"
#include "organizer/reminderevents.h"
#include "tests/account/credittest.h"

#include <string>
#include <vector>

namespace riz::test {

// The data layer with one logged-in profile (customer id 7) and a recording task runner, as
// the credits tests have it, plus events and contacts.
class ReminderFixture : public CreditsFixture
{
protected:
    // An event of the logged-in profile with an id of its own choosing.
    void AddRawEvent(int id, TDateTime when, const std::string& description, double remindBefore,
                     int customerId = 7)
    {
        TClientDataSet& t = DataModuleReminder->CDSReminder;
        t.Append();
        t.FieldByName("REMINDER_ID").SetAsInteger(id);
        t.FieldByName("CUSTOMER_ID").SetAsInteger(customerId);
        t.FieldByName("REMIND_DATE").SetAsDateTime(when);
        t.FieldByName("DESCRIPTION").SetAsString(description);
        t.FieldByName("REMIND_WHEN").SetAsFloat(remindBefore);
        t.Post();
    }
    void AddContact(const std::string& name, const TValue& birthday, int customerId = 7)
    {
        TClientDataSet& t = DataModuleAddresses->CDSAddressBook;
        t.Append();
        t.FieldByName("CUSTOMER_ID").SetAsInteger(customerId);
        t.FieldByName("NAME").SetAsString(name);
        t.FieldByName("BIRTHDAY").SetValue(birthday);
        t.Post();
    }
    static std::vector<std::string> Descriptions()
    {
        std::vector<std::string> out;
        for (const TEventRow& r : EventRows())
            out.push_back(r.Description);
        return out;
    }
    bool ProfileOption(const char* field) { return Profile().FieldByName(field).AsBoolean(); }
    void SetOptions(bool birthdays, bool birthdayEmail, bool birthdaySms, bool eventEmail,
                    bool eventSms)
    {
        SetProfile("REMIND_BIRTHDAYS", TValue(birthdays));
        SetProfile("REMIND_BIRTHDAY_WITH_EMAIL", TValue(birthdayEmail));
        SetProfile("REMIND_BIRTHDAY_WITH_SMS", TValue(birthdaySms));
        SetProfile("REMIND_WITH_EMAIL", TValue(eventEmail));
        SetProfile("REMIND_WITH_SMS", TValue(eventSms));
        DataModuleCust->CommitCustomerTables();
    }
};

// A fold timer the test ticks by hand.
class ManualFoldTimer final : public IFoldTimer
{
public:
    void Start(int intervalMs, std::function<void()> onTick) override
    {
        Interval = intervalMs;
        m_onTick = std::move(onTick);
        m_active = true;
        ++Starts;
    }
    void Stop() override { m_active = false; }
    bool Active() const override { return m_active; }
    // One tick while running; false when the timer was not running.
    bool Tick()
    {
        if (!m_active)
            return false;
        m_onTick();
        return true;
    }
    // Ticks until the timer stops; the number of ticks it took.
    int RunOut()
    {
        int n = 0;
        while (Tick())
            ++n;
        return n;
    }

    int Interval = 0;
    int Starts = 0;

private:
    std::function<void()> m_onTick;
    bool m_active = false;
};

} // namespace riz::test
