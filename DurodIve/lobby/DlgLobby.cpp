// DlgLobby: the lobby dialog.
#include "DurodIve/lobby/DlgLobby.h"

#include <wx/icon.h>
#include <wx/panel.h>

DlgLobby::DlgLobby(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                   long style, const wxIcon& icon)
    : wxDialog(parent, id, "Game Lobby", pos, size, style, "dialog")
{
    SetIcon(icon);
    m_page = new wxPanel(this, wxID_ANY, wxPoint(0, 0), GetClientSize(), wxTAB_TRAVERSAL, "panel");
}

DlgLobby::~DlgLobby() = default;
