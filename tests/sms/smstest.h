#pragma once

#include "data/datamodulecust.h"
#include "platform/modalhook.h"

#include <string>
#include <vector>

namespace riz::test {

// A profile with this mobile number, logged in.
inline void LogInProfile(const std::string& cellPhone, int customerId = 1)
{
    const std::string email = "kunde" + std::to_string(customerId) + "@example.de";
    TClientDataSet& t = DataModuleCust->CDSCustomer;
    t.Append();
    t.FieldByName("CUSTOMER_ID").SetAsInteger(customerId);
    t.FieldByName("EMAIL_ADDRESS").SetAsString(email);
    t.FieldByName("CELL_PHONE").SetAsString(cellPhone);
    t.Post();
    DataModuleCust->LoginCustomer(email);
}

// The prompts shown since the last call, each as "kind: text".
inline std::vector<std::string> TakePrompts()
{
    std::vector<std::string> shown;
    for (const ModalHook::Record& r : ModalHook::History())
        shown.push_back(r.kind + ": " + r.text);
    ModalHook::ClearHistory();
    return shown;
}

} // namespace riz::test
