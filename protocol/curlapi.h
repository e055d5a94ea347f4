#pragma once

#include <curl/curl.h>

#include <string>

namespace riz {

// The libcurl functions the transport calls, resolved from libcurl.so.4 on the first request
// rather than linked: libcurl and the TLS, Kerberos, LDAP, SSH and compression libraries behind
// it stay out of a program that has not asked the service anything yet (the tray waits without
// them). The names follow libcurl's without the "curl_" prefix.
struct TCurlApi
{
    CURLcode (*global_init)(long flags) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_setopt)(CURLM* multi, CURLMoption option, ...) = nullptr;
    CURLMcode (*multi_add_handle)(CURLM* multi, CURL* easy) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* easy) = nullptr;
    CURLMcode (*multi_socket_action)(CURLM* multi, curl_socket_t s, int mask,
                                     int* running) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM* multi, int* left) = nullptr;
    CURLMcode (*multi_cleanup)(CURLM* multi) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL* easy, CURLoption option, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL* easy, CURLINFO info, ...) = nullptr;
    void (*easy_cleanup)(CURL* easy) = nullptr;
    const char* (*easy_strerror)(CURLcode code) = nullptr;
};

// The program's libcurl, loaded and initialised on the first call; null when it cannot be
// loaded or lacks a function, with the reason in error (the same reason on every later call).
const TCurlApi* CurlApi(std::string* error = nullptr);

// The library CurlApi loads (libcurl.so.4). Only before the first CurlApi call: the tests'
// way to run the transport without libcurl.
void SetCurlLibraryName(std::string soname);

} // namespace riz
