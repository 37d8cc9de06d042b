// AppResourceStore: the shared resources of a game and their cache folder.
#include "DurodIve/campaign/AppResourceStore.h"

#include <wx/filename.h>

AppResourceStore::AppResourceStore(const wxString& cacheDirectory)
    : m_cacheDirectory(cacheDirectory)
{
    if (!m_cacheDirectory.empty() && !wxFileName::DirExists(m_cacheDirectory))
        wxFileName::Mkdir(m_cacheDirectory, 0700, wxPATH_MKDIR_FULL);
}
