// AppPanel: kind, object id and title, and the routing of size and show events.
#include "DurodIve/app/AppPanel.h"

// Sets up the panel and binds its size and show events to virtual handlers, so a derived panel
// reacts by overriding. The default handlers skip the event, which lets the wxWidgets handling
// behind them run too.
AppPanel::AppPanel(wxWindow* parent, int32_t kind, const char* title, wxWindowID id,
                   const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name),
      m_kind(kind),
      m_title(title ? wxString::FromUTF8(title) : wxString())
{
    // Stored as an untyped pointer to AppPanel, so a reader must cast it back to exactly that
    // type.
    SetClientData(this);
    Bind(wxEVT_SIZE, &AppPanel::OnSize, this);
    Bind(wxEVT_SHOW, &AppPanel::OnShow, this);
}

AppPanel::~AppPanel()
{
    Unbind(wxEVT_SIZE, &AppPanel::OnSize, this);
    Unbind(wxEVT_SHOW, &AppPanel::OnShow, this);
}

void AppPanel::OnSize(wxSizeEvent& event)
{
    event.Skip();
}

void AppPanel::OnFocus(wxFocusEvent& event)
{
    event.Skip();
}

void AppPanel::OnActivate(wxActivateEvent& event)
{
    event.Skip();
}

void AppPanel::OnShow(wxShowEvent& event)
{
    event.Skip();
}
