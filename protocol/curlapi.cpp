#include "protocol/curlapi.h"

#include "platform/librarytable.h"

namespace riz {
namespace {

bool Resolve(void* library, const std::string& soname, TCurlApi& api, std::string& error)
{
    auto resolve = [&](const char* name, auto& fn) {
        return ResolveFunction(library, soname, name, fn, error);
    };
    const bool ok = resolve("curl_global_init", api.global_init) &&
                    resolve("curl_multi_init", api.multi_init) &&
                    resolve("curl_multi_setopt", api.multi_setopt) &&
                    resolve("curl_multi_add_handle", api.multi_add_handle) &&
                    resolve("curl_multi_remove_handle", api.multi_remove_handle) &&
                    resolve("curl_multi_socket_action", api.multi_socket_action) &&
                    resolve("curl_multi_info_read", api.multi_info_read) &&
                    resolve("curl_multi_cleanup", api.multi_cleanup) &&
                    resolve("curl_easy_init", api.easy_init) &&
                    resolve("curl_easy_setopt", api.easy_setopt) &&
                    resolve("curl_easy_getinfo", api.easy_getinfo) &&
                    resolve("curl_easy_cleanup", api.easy_cleanup) &&
                    resolve("curl_easy_strerror", api.easy_strerror);
    if (!ok)
        return false;
    if (const CURLcode code = api.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        error = soname + " did not start: " + api.easy_strerror(code);
        return false;
    }
    return true;
}

TLibraryTable<TCurlApi>& Library()
{
    static TLibraryTable<TCurlApi> library("libcurl.so.4", &Resolve); // the headers' ABI
    return library;
}

} // namespace

const TCurlApi* CurlApi(std::string* error)
{
    return Library().Get(error);
}

void SetCurlLibraryName(std::string soname)
{
    Library().SetName(std::move(soname));
}

} // namespace riz
