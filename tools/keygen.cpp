// riz-keygen: makes the service's key pair and marker.
//
//   riz-keygen --key FILE [--public FILE.pub] [--client-config FILE.cpp]
//   riz-keygen --public-of FILE --public FILE.pub
//
// FILE receives the private key (modulus, public and private exponent, marker) for
// riz-service, readable and writable by its owner alone (mode 0600); FILE.pub the public half
// (modulus, public exponent, marker) for clients, which name it as their sServiceKeyFile;
// FILE.cpp the public half as the source the client compiles in. --public-of writes the public
// half of an existing key file. The modulus is odd with exactly 1023 bits, the public exponent a
// 12-bit prime.
#include <gmp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Hex(const mpz_t v, int digits)
{
    char* s = mpz_get_str(nullptr, 16, v);
    std::string out(s);
    free(s);
    if (static_cast<int>(out.size()) < digits)
        out.insert(0, static_cast<size_t>(digits) - out.size(), '0');
    return "0x" + out;
}

void RandomPrime(mpz_t p, gmp_randstate_t rs, unsigned bits, bool topTwo)
{
    mpz_urandomb(p, rs, bits);
    mpz_setbit(p, bits - 1);
    if (topTwo)
        mpz_setbit(p, bits - 2);
    mpz_nextprime(p, p);
}

const char* const kUsage = "usage: riz-keygen --key FILE [--public FILE.pub] "
                           "[--client-config FILE.cpp]\n"
                           "       riz-keygen --public-of FILE --public FILE.pub\n";

// Writes the text to the file, made or replaced with this mode (the private key is for the
// service's user alone, whatever the umask and an older file's mode).
bool WriteFile(const std::string& path, const std::string& text, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && ok;
}

std::string PublicText(const std::string& modulus, const std::string& exponent,
                       const std::string& marker)
{
    return "# RIZ Avivaze service key, public half: clients name this file as sServiceKeyFile.\n"
           "modulus=" +
           modulus + "\npublic_exponent=" + exponent + "\nmarker=\"" + marker + "\"\n";
}

// The public half of a key file of ours: its lines as they stand.
int WritePublicOf(const std::string& keyPath, const std::string& publicPath)
{
    std::ifstream in(keyPath);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", keyPath.c_str());
        return 1;
    }
    std::string line, modulus, exponent, marker;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("modulus=", 0) == 0)
            modulus = line.substr(8);
        else if (line.rfind("public_exponent=", 0) == 0)
            exponent = line.substr(16);
        else if (line.rfind("marker=\"", 0) == 0 && line.size() == 16 && line.back() == '"')
            marker = line.substr(8, 7);
    }
    if (modulus.empty() || exponent.empty() || marker.empty()) {
        std::fprintf(stderr, "%s is no key file of riz-keygen\n", keyPath.c_str());
        return 1;
    }
    if (!WriteFile(publicPath, PublicText(modulus, exponent, marker), 0644)) {
        std::fprintf(stderr, "cannot write %s\n", publicPath.c_str());
        return 1;
    }
    std::printf("public key of %s written to %s\n", keyPath.c_str(), publicPath.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string keyPath, configPath, publicPath, publicOf;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--key") && i + 1 < argc)
            keyPath = argv[++i];
        else if (!std::strcmp(argv[i], "--client-config") && i + 1 < argc)
            configPath = argv[++i];
        else if (!std::strcmp(argv[i], "--public") && i + 1 < argc)
            publicPath = argv[++i];
        else if (!std::strcmp(argv[i], "--public-of") && i + 1 < argc)
            publicOf = argv[++i];
        else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (!publicOf.empty()) {
        if (publicPath.empty() || !keyPath.empty() || !configPath.empty()) {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
        return WritePublicOf(publicOf, publicPath);
    }
    if (keyPath.empty()) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }

    std::random_device dev;
    gmp_randstate_t rs;
    gmp_randinit_mt(rs);
    mpz_t seed;
    mpz_init(seed);
    for (int i = 0; i < 8; ++i) {
        mpz_mul_2exp(seed, seed, 32);
        mpz_add_ui(seed, seed, dev());
    }
    gmp_randseed(rs, seed);

    mpz_t p, q, n, phi, e, d, g, p1, q1;
    mpz_inits(p, q, n, phi, e, d, g, p1, q1, nullptr);
    for (;;) {
        // p in [1.5 * 2^511, 2^512) and q in [2^510, 2^511) give n below 2^1023 and, but for
        // rare carries of nextprime, at least 2^1022: 1023 bits.
        RandomPrime(p, rs, 512, true);
        RandomPrime(q, rs, 511, false);
        mpz_mul(n, p, q);
        if (mpz_sizeinbase(n, 2) != 1023 || mpz_cmp(p, q) == 0)
            continue;
        mpz_sub_ui(p1, p, 1);
        mpz_sub_ui(q1, q, 1);
        mpz_mul(phi, p1, q1);
        bool found = false;
        for (unsigned long cand = 0x801 + 2 * (dev() % 1000); cand < 0x1000; cand += 2) {
            mpz_set_ui(e, cand);
            if (mpz_probab_prime_p(e, 30) == 0)
                continue;
            mpz_gcd(g, e, phi);
            if (mpz_cmp_ui(g, 1) == 0) {
                found = true;
                break;
            }
        }
        if (found && mpz_invert(d, e, phi) != 0)
            break;
    }

    static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string marker;
    for (int i = 0; i < 6; ++i)
        marker += kChars[dev() % (sizeof kChars - 1)];
    marker += ' ';

    const std::string text =
        "# RIZ Avivaze service key: the private half of the request envelope.\n"
        "# Keep it secret. Every deployment makes its own with riz-keygen.\n"
        "modulus=" +
        Hex(n, 256) + "\npublic_exponent=" + Hex(e, 3) + "\nprivate_exponent=" + Hex(d, 256) +
        "\nmarker=\"" + marker + "\"\n";
    if (!WriteFile(keyPath, text, 0600)) {
        std::fprintf(stderr, "cannot write %s\n", keyPath.c_str());
        return 1;
    }
    if (!publicPath.empty() &&
        !WriteFile(publicPath, PublicText(Hex(n, 256), Hex(e, 3), marker), 0644)) {
        std::fprintf(stderr, "cannot write %s\n", publicPath.c_str());
        return 1;
    }
    if (!configPath.empty()) {
        std::ofstream cfg(configPath, std::ios::trunc);
        cfg << "// Written by riz-keygen: the service's public key and marker, compiled into the\n"
               "// client. The private half is the service's key file.\n"
               "#include \"protocol/servicekey.h\"\n\n"
               "namespace riz {\n"
            << "const char* const kServicePublicExponent = \"" << Hex(e, 3) << "\";\n"
            << "const char* const kServiceModulus =\n    \"" << Hex(n, 256) << "\";\n"
            << "const char* const kServiceMarker = \"" << marker << "\";\n"
            << "} // namespace riz\n";
        if (!cfg) {
            std::fprintf(stderr, "cannot write %s\n", configPath.c_str());
            return 1;
        }
    }
    std::printf("key written to %s (modulus %zu bits, exponent 0x%s)\n", keyPath.c_str(),
                mpz_sizeinbase(n, 2), Hex(e, 3).c_str() + 2);
    mpz_clears(p, q, n, phi, e, d, g, p1, q1, seed, nullptr);
    gmp_randclear(rs);
    return 0;
}
