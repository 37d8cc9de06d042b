// AppPanel: the base of every panel the main frame docks or shows as a page.
// It carries the panel's kind, the id of the object it shows and a title, is
// its own client data, and routes its size and show events to virtual
// handlers. GUI thread.
#pragma once

#include <cstdint>

#include <wx/panel.h>
#include <wx/string.h>

#include "TtGameLib/TTID.h"

// Panel kinds; the main frame finds panels by kind.
enum AppPanelKind : int32_t
{
    APP_PANEL_LOG = 2,
    APP_PANEL_CHAT = 2,
    APP_PANEL_PLAYERS = 4,
    APP_PANEL_OBJECTS = 5,
    APP_PANEL_FILE_SHARE = 6,
    APP_PANEL_CHAR_SHEET = 7,
    APP_PANEL_CAMPAIGN = 8,
    APP_PANEL_GAME_PANEL = 9,
    APP_PANEL_SPELL = 10,
    APP_PANEL_IMAGE = 11,
    APP_PANEL_DICE_ROLL = 12,
    APP_PANEL_GAME_BLURB = 13,
    APP_PANEL_DUNGEON_LAYOUT = 14,
    APP_PANEL_DURODIVE = 15,
    APP_PANEL_HANDOUT = 16,
};

class AppPanel : public wxPanel
{
  public:
    // title: narrow (UTF-8) text, or null for none.
    AppPanel(wxWindow* parent, int32_t kind, const char* title, wxWindowID id = wxID_ANY,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
             long style = wxTAB_TRAVERSAL, const wxString& name = wxPanelNameStr);
    ~AppPanel() override;

    int32_t GetKind() const { return m_kind; }
    // The object the panel shows (a durodive page's durodive, a sheet's
    // character), set by the owner; empty until then.
    TTID GetObjectId() const { return m_objectId; }
    void SetObjectId(const TTID& id) { m_objectId = id; }
    const wxString& GetTitle() const { return m_title; }

    // Handlers of the panel's own events; each default lets the event go on.
    virtual void OnSize(wxSizeEvent& event);
    virtual void OnFocus(wxFocusEvent& event);
    virtual void OnActivate(wxActivateEvent& event);
    virtual void OnShow(wxShowEvent& event);

  private:
    int32_t m_kind;
    TTID m_objectId;
    wxString m_title;
};

// What a page that holds unsaved changes of a file offers the main frame,
// which writes them out before it destroys the page (so that no later page
// of the same file races a pending save).
class AppSavingPage
{
  public:
    virtual ~AppSavingPage() = default;
    // Writes the pending changes at once; nothing when there are none.
    virtual void SavePending() = 0;
};
