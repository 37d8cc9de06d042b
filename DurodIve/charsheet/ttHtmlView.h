// ttHtmlView: an HTML window for text that comes from rulesets and sheet
// definitions, kept passive: a clicked link never navigates but goes to the
// owner's link handler (nothing without one), and a page, image or other
// resource loads only from a file inside the view's allowed folder (nothing
// at all without one). Every refused address is remembered. GUI thread.
#pragma once

#include <functional>
#include <vector>

#include <wx/html/htmlwin.h>

class ttHtmlView : public wxHtmlWindow
{
  public:
    using LinkHandler = std::function<void(const wxString& href)>;

    ttHtmlView(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
               const wxString& name);

    // The folder whose files (and those of its subfolders) may be loaded.
    void SetAllowedFolder(const wxString& folder);
    const wxString& GetAllowedFolder() const { return m_folder; }
    void SetLinkHandler(LinkHandler handler) { m_onLink = std::move(handler); }

    // The file an address names, when it lies inside the allowed folder: a
    // "file:" address, an absolute path, or a path relative to base (the
    // allowed folder when empty). False for any other address.
    bool ResolveInFolder(const wxString& address, const wxString& base, wxString& path) const;

    // Addresses refused so far, in order.
    const std::vector<wxString>& GetRefused() const { return m_refused; }

    void OnLinkClicked(const wxHtmlLinkInfo& link) override;
    wxHtmlOpeningStatus OnOpeningURL(wxHtmlURLType type, const wxString& url,
                                     wxString* redirect) const override;

  private:
    wxString m_folder;  // normalised, absolute; empty: nothing loads
    LinkHandler m_onLink;
    mutable std::vector<wxString> m_refused;
};
