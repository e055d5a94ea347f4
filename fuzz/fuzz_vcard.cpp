// A vCard file as a user picks it: split into cards and each card read. A file either is
// refused as a whole or gives cards; each card either is skipped as unreadable or gives a
// contact with a name and a birthday that exists.
#include "outlook/vcardreader.h"
#include "platform/datetime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto source = riz::TVCardFileSource::FromText(
        "fuzz.vcf", std::string(reinterpret_cast<const char*>(data), size));
    try {
        source->Open();
    } catch (const riz::EImportSourceError&) {
        return 0;
    }
    for (int i = 0; i < source->Count(); ++i) {
        try {
            const riz::TImportItem item = source->Item(i);
            const riz::TImportContact& c = item.Contact;
            if (c.FullName.empty())
                std::abort();
            if (c.BirthMonth != 0 && !riz::IsValidDate(c.BirthYear == 9999 ? 2000 : c.BirthYear,
                                                       c.BirthMonth, c.BirthDay))
                std::abort();
        } catch (const riz::EImportItemError&) {
        }
    }
    return 0;
}
