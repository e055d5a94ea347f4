// A CSV file as a user picks it for the contacts import: read record by record and turned into
// contacts. A file either is refused as a whole or gives contacts, each with a name the address
// book can hold (no ";", at most 100 bytes) and a birthday that exists; the remarks stay bounded.
#include "data/datamoduleaddresses.h"
#include "platform/datetime.h"
#include "sms/addressbookexport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const riz::TDateTime now = riz::EncodeDate(2026, 3, 10) + 0.5;
    const riz::TCsvContacts read = riz::ReadContactsCsv(text, now);
    if (read.Error != 0 && !read.Contacts.empty())
        std::abort();
    if (read.Problems.size() > riz::kKeptCsvProblems)
        std::abort();
    for (const riz::TCsvContact& c : read.Contacts) {
        const riz::TContactValues& v = c.Values;
        if (v.Name.empty() || v.Name.size() > 100 || v.Name.find(';') != std::string::npos)
            std::abort();
        if (v.Email.size() > 200 || v.CellPhone.size() > 50 || v.HomePhone.size() > 50 ||
            v.WorkPhone.size() > 50 || c.Lists.size() > 2000)
            std::abort();
        if (!c.Lists.empty() && c.Lists.back() != ';')
            std::abort();
        if (v.HasBirthday) {
            int year = 0, month = 0, day = 0;
            riz::DecodeBirthday(v.Birthday, year, month, day);
            if (!riz::IsValidDate(year == 9999 ? 2000 : year, month, day))
                std::abort();
        }
    }
    return 0;
}
