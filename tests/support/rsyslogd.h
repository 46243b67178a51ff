// A real rsyslogd started for a test or benchmark of its own: its configuration, socket, pid
// file and output file in one folder, in the foreground, stopped by the destructor. It
// listens on nothing but that socket, and writes every message as "PRI TAG MSG".
#ifndef KEZTRACE2_TESTS_SUPPORT_RSYSLOGD_H
#define KEZTRACE2_TESTS_SUPPORT_RSYSLOGD_H

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class Rsyslogd {
public:
    Rsyslogd(const std::string& program, const std::filesystem::path& dir) : m_sProgram(program), m_oDir(dir) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "rsyslog.conf")
            << "global(workDirectory=\"" << dir.string() << "\" maxMessageSize=\"8k\")\n"
            << "module(load=\"imuxsock\" SysSock.Use=\"off\")\n"
            << "input(type=\"imuxsock\" Socket=\"" << Socket().string() << "\" RateLimit.Interval=\"0\")\n"
            << "template(name=\"bare\" type=\"string\" string=\"%pri% %syslogtag%%msg%\\n\")\n"
            << "action(type=\"omfile\" file=\"" << Output().string() << "\" template=\"bare\")\n";
    }
    ~Rsyslogd() {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(m_oDir, ignored);
    }
    Rsyslogd(const Rsyslogd&) = delete;
    Rsyslogd& operator=(const Rsyslogd&) = delete;

    // Starts it and waits for its socket; false when it does not come up.
    bool Start() {
        std::error_code ignored;
        std::filesystem::remove(Socket(), ignored);
        const std::string config = (m_oDir / "rsyslog.conf").string(), pid = (m_oDir / "rsyslogd.pid").string();
        m_iPid = ::fork();
        if (m_iPid == 0) {
            ::execl(m_sProgram.c_str(), m_sProgram.c_str(), "-n", "-f", config.c_str(), "-i", pid.c_str(), nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 1000 && !std::filesystem::exists(Socket(), ignored); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::filesystem::exists(Socket(), ignored);
    }
    void Stop() {
        if (m_iPid > 0) {
            ::kill(m_iPid, SIGTERM);
            ::waitpid(m_iPid, nullptr, 0);
            m_iPid = -1;
        }
    }

    std::filesystem::path Socket() const { return m_oDir / "log.sock"; }
    std::filesystem::path Output() const { return m_oDir / "out.log"; }

    // The lines written so far.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream in(Output(), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    std::string m_sProgram;
    std::filesystem::path m_oDir;
    pid_t m_iPid = -1;
};

#endif
