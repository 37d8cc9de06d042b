// A scratch directory of the record tests (see the header).
#include "ScratchDir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

ScratchDir::ScratchDir()
{
    namespace fs = std::filesystem;
    std::random_device rd;
    // create_directory returns true only when it made the directory, so a name that already exists
    // leads to another draw and two objects do not share one.
    for (;;) {
        std::ostringstream name;
        name << "tt-records-" << std::hex << rd() << rd();
        const fs::path p = fs::temp_directory_path() / name.str();
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            m_path = wxString::FromUTF8(p.string());
            break;
        }
    }
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(std::filesystem::path(m_path.utf8_string()), ec);
}

wxString ScratchDir::File(const wxString& relative) const
{
    return m_path + "/" + relative;
}

wxString ScratchDir::MakeDir(const wxString& relative) const
{
    const wxString p = File(relative);
    std::filesystem::create_directories(std::filesystem::path(p.utf8_string()));
    return p;
}

wxString ScratchDir::Write(const wxString& relative, const std::string& bytes) const
{
    const wxString p = File(relative);
    // Binary mode keeps line ends as given. The stream creates no folders, so a sub-directory
    // needs MakeDir first.
    std::ofstream out(p.utf8_string(), std::ios::binary);
    out << bytes;
    return p;
}

std::string ScratchDir::Read(const wxString& relative) const
{
    std::ifstream in(File(relative).utf8_string(), std::ios::binary);
    std::ostringstream s;
    // When the file did not open, nothing is inserted and the result is an empty string.
    s << in.rdbuf();
    return s.str();
}
