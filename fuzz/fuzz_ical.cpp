// An iCalendar file as a user picks it, read by the import's own line reader with libical's
// zones and rules behind it: every event either is skipped as unreadable or gives a start that
// is a real date (recurrences expanded from a fixed now).
#include "outlook/icalreader.h"
#include "platform/datetime.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto source = riz::TICalendarSource::FromText(
        "fuzz.ics", std::string(reinterpret_cast<const char*>(data), size),
        riz::EncodeDate(2026, 6, 1) + 0.5);
    try {
        source->Open();
    } catch (const riz::EImportSourceError&) {
        return 0;
    }
    for (int i = 0; i < source->Count(); ++i) {
        try {
            const riz::TImportItem item = source->Item(i);
            if (item.MessageClass == "IPM.Appointment" &&
                (!std::isfinite(item.Appointment.Start) ||
                 item.Appointment.ReminderMinutesBeforeStart < 0))
                std::abort();
        } catch (const riz::EImportItemError&) {
        }
    }
    return 0;
}
