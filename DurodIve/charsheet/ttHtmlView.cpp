// The passive HTML window of ruleset and sheet texts.
#include "DurodIve/charsheet/ttHtmlView.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/uri.h>

namespace {

wxString NormalisedPath(const wxString& path, const wxString& base)
{
    wxFileName name(path);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE, base);
    return name.GetFullPath();
}

}  // namespace

ttHtmlView::ttHtmlView(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style, const wxString& name)
    : wxHtmlWindow(parent, id, pos, size, style, name)
{
}

void ttHtmlView::SetAllowedFolder(const wxString& folder)
{
    if (folder.empty()) {
        m_folder.clear();
        return;
    }
    wxFileName name = wxFileName::DirName(folder);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    m_folder = name.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}

bool ttHtmlView::ResolveInFolder(const wxString& address, const wxString& base,
                                 wxString& path) const
{
    if (m_folder.empty() || address.empty())
        return false;
    wxString local;
    if (address.StartsWith("file:")) {
        local = wxFileSystem::URLToFileName(address).GetFullPath();
    } else {
        const wxURI uri(address);
        // Any other scheme (http:, memory:, an archive's "#" chain ...) is
        // not a plain file.
        if (uri.HasScheme() || address.Contains("#") || address.Contains(":"))
            return false;
        local = wxURI::Unescape(address);
    }
    if (local.empty())
        return false;
    const wxString resolved = NormalisedPath(local, base.empty() ? m_folder : base);
    if (!resolved.StartsWith(m_folder) || !wxFileName::FileExists(resolved))
        return false;
    path = resolved;
    return true;
}

void ttHtmlView::OnLinkClicked(const wxHtmlLinkInfo& link)
{
    if (m_onLink)
        m_onLink(link.GetHref());
}

wxHtmlOpeningStatus ttHtmlView::OnOpeningURL(wxHtmlURLType, const wxString& url,
                                             wxString* redirect) const
{
    wxString path;
    if (!ResolveInFolder(url, wxString(), path)) {
        m_refused.push_back(url);
        return wxHTML_BLOCK;
    }
    // The file system opens the address it was given: a "file:" address
    // names the checked file; any other is handed on as the checked file's.
    if (url.StartsWith("file:") || !redirect)
        return wxHTML_OPEN;
    *redirect = wxFileSystem::FileNameToURL(wxFileName(path));
    return wxHTML_REDIRECT;
}
