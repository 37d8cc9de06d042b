// AppResourceStore: the shared resources of a game and their local cache
// folder. GUI thread.
#pragma once

#include <wx/string.h>

class AppResourceStore
{
  public:
    // An empty store over the cache folder, which is created (mode 0700) when
    // missing; an empty text names no folder yet.
    explicit AppResourceStore(const wxString& cacheDirectory);

    const wxString& GetCacheDirectory() const { return m_cacheDirectory; }

  private:
    wxString m_cacheDirectory;
};
