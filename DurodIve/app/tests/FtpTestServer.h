// A real FTP server for the updater's tests: vsftpd started as a child of the
// test with a generated configuration (anonymous read-only access to a
// temporary root, a free high port and passive ports on 127.0.0.1), stopped
// with the object. Files put into Root() are served as they are.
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
    pid_t m_pid = -1;
};

// A free port of 127.0.0.1 (nothing listens there right now).
int FreeLoopbackPort();
// Removes a folder with everything in it.
void RemoveTree(const std::string& dir);
// Writes content to path with the given mode; false on failure.
bool WriteTextFile(const std::string& path, const std::string& content, unsigned mode = 0644);
std::string ReadTextFile(const std::string& path);
