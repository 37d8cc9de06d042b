// A real FTP server for the updater's tests: vsftpd started as a child of the
// test with a generated configuration (anonymous read-only access to a
// temporary root, a free high port and passive ports on 127.0.0.1), stopped
// with the object. Files put into Root() are served as they are. Beside it, a
// silent port that stands for a server that never answers.
#pragma once

#include <sys/types.h>

#include <string>

class FtpTestServer
{
  public:
    // Makes the temporary root; the server is not running yet.
    FtpTestServer();
    // Stops the server and removes its folders.
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    // Before Start: vsftpd sends the data of a transfer in chunks of 4096
    // bytes at about this rate (vsftpd's own rate limit, anon_max_rate), so
    // a low rate stalls a transfer after its first chunk. 0: no limit.
    void SetMaxRate(int bytesPerSecond) { m_maxRate = bytesPerSecond; }

    // Starts vsftpd and waits for its greeting; false (with the reason on
    // stderr) when it does not come up within 10 seconds.
    bool Start();
    void Stop();

    // "127.0.0.1:PORT", the update server setting that reaches it.
    std::string Host() const;
    const std::string& Root() const { return m_root; }
    // Writes a world-readable file into the root.
    void Put(const std::string& name, const std::string& content) const;

  private:
    std::string m_work;
    std::string m_root;
    int m_port = 0;
    int m_maxRate = 0;
    pid_t m_pid = -1;
};

// A port of 127.0.0.1 that takes connections and never sends a byte: a
// listening socket that nobody accepts from, so the kernel completes each
// connection and the client waits for a greeting that never comes. Closed
// with the object.
class SilentTcpListener
{
  public:
    SilentTcpListener();
    ~SilentTcpListener();
    SilentTcpListener(const SilentTcpListener&) = delete;
    SilentTcpListener& operator=(const SilentTcpListener&) = delete;

    // False when no socket could be bound.
    bool Listening() const { return m_port != 0; }
    // "127.0.0.1:PORT".
    std::string Host() const;

  private:
    int m_fd = -1;
    int m_port = 0;
};

// A free port of 127.0.0.1 (nothing listens there right now).
int FreeLoopbackPort();
