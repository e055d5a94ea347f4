#pragma once
// A riz-service process of this build for the benchmarks that talk to one: a free loopback port,
// a database of its own with one confirmed customer (bench@example.org, "geheim") and credits
// enough for any run; stopped and removed with the object.
#include "service/servicedb.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace riz::bench {

// A riz-service process of this build on a free loopback port, with one rich customer.
class ServiceChild
{
public:
    explicit ServiceChild(const std::string& hint)
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("riz-bench-" + hint + "-" + std::to_string(::getpid()) + "-" +
                 std::to_string(++s_count));
        std::filesystem::create_directories(m_dir);
        const std::string db = (m_dir / "service.sqlite").string();
        {
            service::TServiceDb setup(db);
            setup.Exec("INSERT INTO customers(email, password, confirmed, reg_code, credits, "
                       "created) VALUES('bench@example.org', 'geheim', 1, '', 2000000000, 0)");
        }
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            const std::string key = std::string(RIZ_SOURCE_DIR) + "/keys/dev-service.key";
            ::execl(RIZ_SERVICE_BIN, RIZ_SERVICE_BIN, "--listen", "127.0.0.1:0", "--db", db.c_str(),
                    "--key", key.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        const size_t colon = line.rfind(':');
        m_port = colon == std::string::npos ? -1 : std::atoi(line.c_str() + colon + 1);
    }
    ~ServiceChild()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    int Port() const { return m_port; }
    // A line of /proc/PID/status in MB ("VmRSS", "VmHWM").
    double Megabytes(const std::string& field) const
    {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(field + ":", 0) == 0)
                return std::atof(line.c_str() + field.size() + 1) / 1024.0;
        return -1;
    }

private:
    static inline int s_count = 0;
    std::filesystem::path m_dir;
    pid_t m_pid = -1;
    int m_port = -1;
};

} // namespace riz::bench
