/*
 * Loads or creates the admin token file and checks request credentials against the token.
 * LoadAdminToken first tries an exclusive create, writing a fresh token from NewToken through
 * WriteAll. Only when a file already exists does it open, vet and read that file.
 * CarriesAdminToken takes the offered token from a Bearer header, or else from the query. It then
 * compares every byte instead of stopping at the first difference.
 */
#include "service/admintoken.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace riz::service {
namespace {

constexpr std::size_t kTokenBytes = 24; // 48 hexadecimal digits
constexpr std::size_t kMinTokenLength = 16;

std::string Reason(const std::string& path, const std::string& what)
{
    return "admin token file " + path + ": " + what;
}

bool NewToken(std::string& token)
{
    unsigned char bytes[kTokenBytes];
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked or be interrupted. The loop keeps filling until
    // all bytes are there and gives up only on another error.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    static const char kHex[] = "0123456789abcdef";
    token.clear();
    // Each byte becomes two lowercase hex digits, high nibble first: 0xA7 gives "a7".
    for (unsigned char b : bytes) {
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return true;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns zero counts as failure, so the loop cannot spin forever.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool LoadAdminToken(const std::string& path, std::string& token, std::string& error)
{
    // O_EXCL makes the create fail with EEXIST when a file is already there, so an existing token
    // is not overwritten. O_NOFOLLOW refuses a symbolic link as the last part of the path.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        // fchmod sets exactly 0600, whatever the umask removed from the mode given to open.
        const bool ok = NewToken(token) && ::fchmod(fd, 0600) == 0 && WriteAll(fd, token + "\n");
        // errno is saved first because close may change it.
        const int saved = errno;
        ::close(fd);
        if (!ok) {
            ::unlink(path.c_str());
            error = Reason(path, std::string("cannot be written: ") + std::strerror(saved));
            return false;
        }
        return true;
    }
    if (errno != EEXIST) {
        error = Reason(path, std::string("cannot be made: ") + std::strerror(errno));
        return false;
    }
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st
    {
    };
    // fstat on the open descriptor checks the very file that will be read, not whatever the path
    // names later.
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = Reason(path, std::string("cannot be read: ") + std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        error = Reason(path, "is not a file of the service's own user");
        return false;
    }
    // Others may have read it already; from now on they cannot.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0) {
        error = Reason(path, std::string("cannot be closed to others: ") + std::strerror(errno));
        ::close(fd);
        return false;
    }
    std::string text;
    char buffer[256];
    ssize_t n;
    // Reading stops at end of file, on a read error, or once at least 4096 bytes are collected.
    // The last chunk may carry it up to 255 bytes past that.
    while (text.size() < 4096 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    // Only the first line counts; with no line end, npos keeps the whole text. Trailing blanks and
    // tabs are trimmed, but a blank inside the token is refused.
    const std::size_t end = text.find_first_of("\r\n");
    token = text.substr(0, end);
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t'))
        token.pop_back();
    if (token.size() < kMinTokenLength || token.find_first_of(" \t") != std::string::npos) {
        error = Reason(path, "holds no token (one line of at least 16 characters, no blanks)");
        // Cleared so no rejected text is left in token.
        token.clear();
        return false;
    }
    return true;
}

bool CarriesAdminToken(const std::string& authorization, const std::string& query,
                       const std::string& token)
{
    // An empty token matches nothing, so no request passes when no token was loaded.
    if (token.empty())
        return false;
    std::string given;
    const std::string bearer = "Bearer ";
    // The prefix is matched without regard to case, and at least one character must follow it.
    // When a Bearer header is present, the query is not looked at.
    if (authorization.size() > bearer.size() &&
        strncasecmp(authorization.c_str(), bearer.c_str(), bearer.size()) == 0) {
        given = authorization.substr(bearer.size());
    } else {
        // token=... among the query's parameters
        std::size_t start = 0;
        // Example: "a=1&token=xyz" first tests "a=1" (end 3). It then starts at 4, finds no
        // further '&' so end is 13, and takes 13-4-6 = 3 characters, "xyz". Only the first token=
        // parameter counts.
        while (start <= query.size()) {
            const std::size_t end = std::min(query.find('&', start), query.size());
            if (query.compare(start, 6, "token=") == 0) {
                given = query.substr(start + 6, end - start - 6);
                break;
            }
            start = end + 1;
        }
    }
    // Lengths are compared first. Then every byte is XORed into diff, so the time taken does not
    // depend on where the first difference lies.
    if (given.size() != token.size())
        return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < token.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ token[i]);
    return diff == 0;
}

} // namespace riz::service
