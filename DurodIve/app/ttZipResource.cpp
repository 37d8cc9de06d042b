// ttZipResource: index of the image archive and decoding of its entries.
#include "DurodIve/app/ttZipResource.h"

#include <vector>

#include <wx/artprov.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

ttZipResource::ttZipResource(const wxString& archiveFile)
{
    wxLogNull quiet;  // a missing archive is an empty one
    m_file = std::make_unique<wxFFileInputStream>(archiveFile, "rb");
    if (!m_file->IsOk())
        return;
    m_zip = std::make_unique<wxZipInputStream>(*m_file, wxConvUTF8);
    if (!m_zip->IsOk())
        return;
    while (wxZipEntry* entry = m_zip->GetNextEntry())
        m_entries[entry->GetInternalName().Upper()].reset(entry);
}

ttZipResource::~ttZipResource()
{
    // The entries and the zip stream go before the file stream they read.
    m_entries.clear();
    m_zip.reset();
}

wxString ttZipResource::IndexKey(const wxString& name)
{
    return wxZipEntry::GetInternalName(name, wxPATH_DOS).Upper();
}

bool ttZipResource::Contains(const wxString& name) const
{
    return m_entries.count(IndexKey(name)) != 0;
}

wxImage ttZipResource::GetImage(const wxString& name, wxBitmapType type)
{
    auto it = m_entries.find(IndexKey(name));
    if (it == m_entries.end() || !m_zip)
        return wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_TOOLBAR).ConvertToImage();

    wxLogNull quiet;  // a broken entry is reported as an invalid image
    if (!m_zip->OpenEntry(*it->second))
        return wxImage();
    // The decoders may seek, which a compressed entry cannot: decode a copy.
    std::vector<char> data;
    char buffer[16384];
    while (m_zip->CanRead()) {
        m_zip->Read(buffer, sizeof buffer);
        data.insert(data.end(), buffer, buffer + m_zip->LastRead());
        if (m_zip->LastRead() == 0)
            break;
    }
    m_zip->CloseEntry();
    wxMemoryInputStream memory(data.data(), data.size());
    wxImage image;
    image.LoadFile(memory, type);
    return image;
}

wxBitmap ttZipResource::GetBitmap(const wxString& name, wxBitmapType type)
{
    const wxImage image = GetImage(name, type);
    if (!image.IsOk())
        return wxBitmap();
    return wxBitmap(image);
}
