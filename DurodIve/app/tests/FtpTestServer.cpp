// vsftpd as a child process of a test.
#include "FtpTestServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "TtGameLib/tests/support/FileTestSupport.h"

namespace {

constexpr int kPassivePorts = 16;

bool CanBind(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// The greeting of an FTP server on the port, or empty.
std::string Greeting(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return std::string();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    std::string text;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        timeval tv{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buffer[256];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            text.assign(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

struct ProcessEntry
{
    pid_t pid;
    pid_t parent;
    char state;  // 'Z' for one that has ended and waits to be reaped
    std::string name;
};

// Every process, as /proc shows it.
std::vector<ProcessEntry> Processes()
{
    std::vector<ProcessEntry> all;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0)
                continue;
            // "pid (name) state ppid ...": the name may hold spaces and parentheses.
            const std::string stat = ReadTextFile("/proc/" + std::string(entry->d_name) + "/stat");
            const size_t open = stat.find('(');
            const size_t end = stat.rfind(')');
            char state = 0;
            int parent = 0;
            if (open != std::string::npos && end != std::string::npos && open < end &&
                std::sscanf(stat.c_str() + end + 1, " %c %d", &state, &parent) == 2)
                all.push_back({pid, static_cast<pid_t>(parent), state,
                               stat.substr(open + 1, end - open - 1)});
        }
        closedir(proc);
    }
    return all;
}

// The processes descended from root.
std::vector<pid_t> Descendants(pid_t root)
{
    const std::vector<ProcessEntry> all = Processes();
    std::vector<pid_t> found;
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        const pid_t parent = todo.back();
        todo.pop_back();
        for (const ProcessEntry& p : all) {
            if (p.parent == parent) {
                found.push_back(p.pid);
                todo.push_back(p.pid);
            }
        }
    }
    return found;
}

// This process is a subreaper: a session process whose parent ends before it (vsftpd's
// sessions are two processes, and the server reaps only when a client comes) is left to it.
// Reaps those, the sessions named included once they come, for at most a few seconds.
void ReapOrphanedSessions(const std::vector<pid_t>& sessions)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        bool waiting = false;
        for (const ProcessEntry& p : Processes()) {
            const bool named = std::find(sessions.begin(), sessions.end(), p.pid) != sessions.end();
            if (p.parent == getpid() && p.name == "vsftpd" && p.state == 'Z')
                waitpid(p.pid, nullptr, WNOHANG);
            else if (named)
                waiting = true;  // still ending, or not yet handed to this process
        }
        if (!waiting || std::chrono::steady_clock::now() > deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

FtpTestServer::FtpTestServer()
{
    char pattern[] = "/tmp/tt-ftp-XXXXXX";
    if (const char* dir = mkdtemp(pattern))
        m_work = dir;
    // vsftpd serves only what its unprivileged user can read.
    chmod(m_work.c_str(), 0755);
    m_root = m_work + "/root";
    mkdir(m_root.c_str(), 0755);
    chmod(m_root.c_str(), 0755);
    const std::string empty = m_work + "/empty";
    mkdir(empty.c_str(), 0755);
}

FtpTestServer::~FtpTestServer()
{
    Stop();
    if (!m_work.empty())
        RemoveTree(m_work);
}

std::string FtpTestServer::Host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

void FtpTestServer::Put(const std::string& name, const std::string& content) const
{
    WriteTextFile(m_root + "/" + name, content, 0644);
}

bool FtpTestServer::Start()
{
    if (m_work.empty()) {
        std::fprintf(stderr, "FtpTestServer: no temporary folder\n");
        return false;
    }
    std::mt19937 random(std::random_device{}());
    int passive = 0;
    for (int attempt = 0; attempt < 50 && passive == 0; ++attempt) {
        const int base = 30000 + static_cast<int>(random() % 25000);
        bool free = true;
        for (int p = base; p < base + kPassivePorts && free; ++p)
            free = CanBind(p);
        if (free)
            passive = base;
    }
    m_port = FreeLoopbackPort();
    if (passive == 0 || m_port == 0) {
        std::fprintf(stderr, "FtpTestServer: no free ports\n");
        return false;
    }

    std::ostringstream conf;
    conf << "listen=YES\n"
            "listen_ipv6=NO\n"
            "listen_address=127.0.0.1\n"
         << "listen_port=" << m_port << "\n"
         << "background=NO\n"
            "anonymous_enable=YES\n"
            "local_enable=NO\n"
            "write_enable=NO\n"
            "anon_upload_enable=NO\n"
            "anon_mkdir_write_enable=NO\n"
            "anon_other_write_enable=NO\n"
            "dirmessage_enable=NO\n"
            "connect_from_port_20=NO\n"
            "pasv_enable=YES\n"
            "pasv_address=127.0.0.1\n"
         << "pasv_min_port=" << passive << "\n"
         << "pasv_max_port=" << passive + kPassivePorts - 1 << "\n"
         << "anon_root=" << m_root << "\n"
         << "secure_chroot_dir=" << m_work << "/empty\n"
         << "seccomp_sandbox=NO\n"
            "xferlog_enable=YES\n"
            "dual_log_enable=NO\n"
         << "vsftpd_log_file=" << m_work << "/vsftpd.log\n";
    if (m_maxRate > 0)
        conf << "anon_max_rate=" << m_maxRate << "\n"
             << "trans_chunk_size=4096\n";
    // Without root there is no chroot and no user switch: vsftpd then runs
    // as the user of the test.
    if (geteuid() != 0)
        conf << "run_as_launching_user=YES\n";
    const std::string confFile = m_work + "/vsftpd.conf";
    if (!WriteTextFile(confFile, conf.str(), 0600)) {
        std::fprintf(stderr, "FtpTestServer: cannot write %s\n", confFile.c_str());
        return false;
    }

    const std::string out = m_work + "/vsftpd.out";
    // What the server leaves behind comes to this process, which reaps it (Stop).
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    m_pid = fork();
    if (m_pid == 0) {
        setpgid(0, 0);
        // Ends with the test, also when the test is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execl("/usr/sbin/vsftpd", "vsftpd", confFile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (m_pid < 0) {
        std::perror("fork");
        return false;
    }
    setpgid(m_pid, m_pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            std::fprintf(stderr, "FtpTestServer: vsftpd ended: %s\n", ReadTextFile(out).c_str());
            return false;
        }
        if (Greeting(m_port).rfind("220", 0) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "FtpTestServer: vsftpd did not greet on port %d\n", m_port);
    Stop();
    return false;
}

void FtpTestServer::Stop()
{
    if (m_pid <= 0)
        return;
    // The session processes it forked for its clients may lead sessions and process groups of
    // their own, so a signal to the server's group misses them, and once the server has gone
    // nothing leads to them: they are found as its descendants and ended first.
    const std::vector<pid_t> sessions = Descendants(m_pid);
    for (const pid_t session : sessions)
        kill(session, SIGKILL);
    kill(-m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    ReapOrphanedSessions(sessions);
    m_pid = -1;
}

SilentTcpListener::SilentTcpListener()
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(m_fd, 16) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
}

SilentTcpListener::~SilentTcpListener()
{
    if (m_fd >= 0)
        close(m_fd);
}

std::string SilentTcpListener::Host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}
