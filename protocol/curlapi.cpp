#include "protocol/curlapi.h"

#include <dlfcn.h>

#include <mutex>

namespace riz {
namespace {

std::string& LibraryName()
{
    static std::string name = "libcurl.so.4"; // the ABI the headers describe
    return name;
}

template <typename Fn> bool Resolve(void* library, const char* symbol, Fn& fn, std::string& error)
{
    fn = reinterpret_cast<Fn>(dlsym(library, symbol));
    if (!fn && error.empty())
        error = LibraryName() + " lacks " + symbol;
    return fn != nullptr;
}

bool Load(TCurlApi& api, std::string& error)
{
    // Kept loaded for the rest of the run: transfers and handles live in it.
    void* library = dlopen(LibraryName().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = "cannot load " + LibraryName() + (why ? std::string(": ") + why : std::string());
        return false;
    }
    bool ok = Resolve(library, "curl_global_init", api.global_init, error);
    ok = Resolve(library, "curl_multi_init", api.multi_init, error) && ok;
    ok = Resolve(library, "curl_multi_setopt", api.multi_setopt, error) && ok;
    ok = Resolve(library, "curl_multi_add_handle", api.multi_add_handle, error) && ok;
    ok = Resolve(library, "curl_multi_remove_handle", api.multi_remove_handle, error) && ok;
    ok = Resolve(library, "curl_multi_socket_action", api.multi_socket_action, error) && ok;
    ok = Resolve(library, "curl_multi_info_read", api.multi_info_read, error) && ok;
    ok = Resolve(library, "curl_multi_cleanup", api.multi_cleanup, error) && ok;
    ok = Resolve(library, "curl_easy_init", api.easy_init, error) && ok;
    ok = Resolve(library, "curl_easy_setopt", api.easy_setopt, error) && ok;
    ok = Resolve(library, "curl_easy_getinfo", api.easy_getinfo, error) && ok;
    ok = Resolve(library, "curl_easy_cleanup", api.easy_cleanup, error) && ok;
    ok = Resolve(library, "curl_easy_strerror", api.easy_strerror, error) && ok;
    if (!ok)
        return false;
    if (const CURLcode code = api.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        error = LibraryName() + " did not start: " + api.easy_strerror(code);
        return false;
    }
    return true;
}

} // namespace

const TCurlApi* CurlApi(std::string* error)
{
    static TCurlApi api;
    static std::string why;
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] { loaded = Load(api, why); });
    if (!loaded && error)
        *error = why;
    return loaded ? &api : nullptr;
}

void SetCurlLibraryName(std::string soname)
{
    LibraryName() = std::move(soname);
}

} // namespace riz
