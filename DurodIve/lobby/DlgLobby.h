// DlgLobby: the modal lobby dialog that the application object shows after
// the version check. Ended with OK once a game was activated; any other end
// ends the program. For now it holds one empty page. GUI thread.
#pragma once

#include <wx/dialog.h>

class wxIcon;
class wxPanel;

class DlgLobby : public wxDialog
{
  public:
    // Titled "Game Lobby", with the application's icon, which the caller
    // passes in.
    DlgLobby(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
             const wxIcon& icon);
    ~DlgLobby() override;

    wxPanel* GetPage() const { return m_page; }

  private:
    wxPanel* m_page;  // owned by the dialog
};
