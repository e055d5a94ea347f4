#pragma once

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace riz {

// A system library the program calls through a table of function pointers instead of linking
// it, so that the library and everything it brings stay out of the process until the first
// call. The library is opened with the first Get and kept for the rest of the run (handles
// made through it may live as long); the outcome, table or reason, is settled then and the same
// on every later call. Resolve fills the table from the open library, or gives the reason.
template <typename Api> class TLibraryTable final
{
public:
    using Resolver = bool (*)(void* library, const std::string& soname, Api& api,
                              std::string& error);

    TLibraryTable(std::string soname, Resolver resolve)
        : m_soname(std::move(soname)), m_resolve(resolve)
    {}

    // The table, loaded on the first call; null when the library cannot be opened or lacks a
    // function, with the reason in error.
    const Api* Get(std::string* error = nullptr)
    {
        std::call_once(m_once, [this] {
            void* library = dlopen(m_soname.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!library) {
                const char* why = dlerror();
                m_error = "cannot load " + m_soname + (why ? std::string(": ") + why : "");
                return;
            }
            m_loaded = m_resolve(library, m_soname, m_api, m_error);
        });
        if (!m_loaded && error)
            *error = m_error;
        return m_loaded ? &m_api : nullptr;
    }

    // The library's name; only before the first Get (the tests' way to run without it).
    void SetName(std::string soname) { m_soname = std::move(soname); }

private:
    std::string m_soname;
    Resolver m_resolve;
    std::once_flag m_once;
    bool m_loaded = false;
    std::string m_error;
    Api m_api;
};

// Resolves one function of an open library into fn; false with the reason when it lacks it.
template <typename Fn>
bool ResolveFunction(void* library, const std::string& soname, const char* name, Fn& fn,
                     std::string& error)
{
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    if (!fn && error.empty())
        error = soname + " lacks " + name;
    return fn != nullptr;
}

} // namespace riz
