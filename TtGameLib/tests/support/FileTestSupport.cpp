// Files and folders of the tests (see the header).
#include "TtGameLib/tests/support/FileTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so it gets a writable,
// zero-terminated copy of the pattern.
std::string MakeTempDir(const std::string& stem)
{
    const char* base = std::getenv("TMPDIR");
    const std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + stem + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* dir = mkdtemp(buffer.data());
    return dir ? std::string(dir) : std::string();
}

void RemoveTree(const std::string& dir)
{
    // Passing an error code keeps remove_all from throwing on file system errors; a failed removal
    // goes unreported.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// A folder that cannot be opened gives the same empty list as an empty one. Subfolders are listed
// like files.
std::vector<std::string> ListFiles(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteTextFile(const std::string& path, const std::string& content, unsigned mode)
{
    {
        // The inner block closes the stream, which flushes the content, before the mode is set.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << content;
        if (!out)
            return false;
    }
    // chmod sets the exact bits, whatever the umask, and also on a file that existed before.
    return chmod(path.c_str(), mode) == 0;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

unsigned Mode(const std::string& path)
{
    struct stat st;
    // The mask drops the file type: 0100644 becomes 0644.
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Looks before checking the time, so a file already there succeeds even with ms 0. Only the name
// is awaited; its writer may still be filling the file.
bool WaitForFile(const std::string& path, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!Exists(path)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
