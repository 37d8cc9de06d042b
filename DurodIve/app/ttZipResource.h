// ttZipResource: the program's own pictures, read by name from one zip archive
// that stays open for the whole run. GUI thread only: the one zip stream
// serves one request at a time.
#pragma once

#include <map>
#include <memory>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/string.h>

class wxFFileInputStream;
class wxZipEntry;
class wxZipInputStream;

class ttZipResource
{
  public:
    // Opens the archive (a path, relative to the working directory or not) and
    // indexes its entries by their internal name in upper case; of two entries
    // with one name, the later one wins. A missing or unreadable archive gives
    // an empty index; nothing is reported.
    explicit ttZipResource(const wxString& archiveFile);
    ~ttZipResource();

    ttZipResource(const ttZipResource&) = delete;
    ttZipResource& operator=(const ttZipResource&) = delete;

    // The entry decoded with the given type. The name is taken in any letter
    // case, with back-slashes or forward slashes and without a leading drive or
    // separator. A name the archive does not hold gives the toolkit's stock
    // missing-image picture (valid); an entry that cannot be decoded gives an
    // invalid image. REQUIRES for the stock picture: the GUI is initialised.
    wxImage GetImage(const wxString& name, wxBitmapType type);
    // The same as a bitmap at the screen's depth.
    wxBitmap GetBitmap(const wxString& name, wxBitmapType type);

    // Whether the archive holds an entry of that name (same name rules).
    bool Contains(const wxString& name) const;
    size_t EntryCount() const { return m_entries.size(); }

    // The key under which a name is indexed: its internal zip form in upper case.
    static wxString IndexKey(const wxString& name);

  private:
    std::map<wxString, std::unique_ptr<wxZipEntry>> m_entries;
    std::unique_ptr<wxFFileInputStream> m_file;
    std::unique_ptr<wxZipInputStream> m_zip;
};
