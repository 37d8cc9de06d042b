// A scratch directory of the record tests, removed afterwards.
#pragma once

#include <string>

#include <wx/string.h>

// A fresh directory under the system's temporary directory, removed with its
// contents when the object goes.
class ScratchDir
{
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The directory itself, without a trailing separator.
    const wxString& Path() const { return m_path; }
    // A path inside it; relative parts are joined with "/".
    wxString File(const wxString& relative) const;
    // Creates a sub-directory (and its parents) and returns its path.
    wxString MakeDir(const wxString& relative) const;
    // Writes the bytes to a file inside it and returns its path.
    wxString Write(const wxString& relative, const std::string& bytes) const;
    // The bytes of a file inside it; empty when it cannot be read.
    std::string Read(const wxString& relative) const;

  private:
    wxString m_path;
};
