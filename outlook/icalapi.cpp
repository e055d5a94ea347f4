#include "outlook/icalapi.h"

#include "platform/librarytable.h"

namespace riz {
namespace {

bool Resolve(void* library, const std::string& soname, TIcalApi& api, std::string& error)
{
#define RIZ_ICAL_RESOLVE(name)                                                                     \
    if (!ResolveFunction(library, soname, #name, api.name, error))                                 \
        return false;
    RIZ_ICAL_FUNCTIONS(RIZ_ICAL_RESOLVE)
#undef RIZ_ICAL_RESOLVE
    // libical's defaults abort on some malformed input in builds that make errors fatal; the
    // import skips such items instead.
    api.icalerror_set_errors_are_fatal(0);
    return true;
}

TLibraryTable<TIcalApi>& Library()
{
    static TLibraryTable<TIcalApi> library("libical.so.3", &Resolve); // the headers' ABI
    return library;
}

} // namespace

const TIcalApi* IcalApi(std::string* error)
{
    return Library().Get(error);
}

void SetIcalLibraryName(std::string soname)
{
    Library().SetName(std::move(soname));
}

} // namespace riz
