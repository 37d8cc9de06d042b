// DlgLobby: the lobby dialog.
#include "DurodIve/lobby/DlgLobby.h"

#include <wx/panel.h>

#include "DurodIve/app/AppDurodIve.h"

DlgLobby::DlgLobby(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                   long style)
    : wxDialog(parent, id, "Game Lobby", pos, size, style, "dialog")
{
    SetIcon(wxGetApp().GetIcon());
    m_page = new wxPanel(this, wxID_ANY, wxPoint(0, 0), GetClientSize(), wxTAB_TRAVERSAL, "panel");
}

DlgLobby::~DlgLobby() = default;
