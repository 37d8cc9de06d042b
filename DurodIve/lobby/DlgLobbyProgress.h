// LobbyPageProgress: the page that follows the creation of a game space
// (page 7). It listens on the new game's progress queue, shows the percent
// in its gauge and every progress line in its list, and turns its button
// into "OK" (complete) or "CONTINUE" (failed) when the service reports the
// end; the button always leads back to the join page. GUI thread.
#pragma once

#include <string>

#include "DurodIve/lobby/LobbyPage.h"

#include <wx/control.h>

class ButtonBkgd;
class NetListenerEvt;
class NetMsg;
class NetServerListenerEvent;
class StaticTextBkgd;
class wxListBox;

// Window id of the page's button.
enum LobbyProgressId : int
{
    ID_LOBBY_PROGRESS_DONE = 6387,
};

// What one progress message says; every field is optional.
struct LobbyProgressReport
{
    bool failure = false;
    bool complete = false;
    bool hasPercent = false;
    int percent = 0;
    bool hasLine = false;
    std::string line;

    // The fields of a progress message body.
    static LobbyProgressReport From(const NetMsg& message);
    bool IsFinal() const { return failure || complete; }
    // The button's label at the end: a failure wins over completion.
    const char* FinalLabel() const { return failure ? "CONTINUE" : "OK"; }
};

// A horizontal progress bar drawn by the program over its whole height: the
// toolkit's own gauge draws a thin line along the bottom of what it is given.
// GUI thread.
class LobbyGauge : public wxControl
{
  public:
    LobbyGauge(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos, const wxSize& size);

    // The value, held within 0 to the range; the bar is drawn again.
    void SetValue(int value);
    int GetValue() const { return m_value; }
    int GetRange() const { return m_range; }

  private:
    void OnPaint(wxPaintEvent& event);
    wxSize DoGetBestSize() const override;

    int m_range;
    int m_value = 0;
};

class LobbyPageProgress : public LobbyPage
{
  public:
    // The title, the gauge (range 100), the message list and the button
    // ("CANCEL").
    LobbyPageProgress(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                      const wxPoint& pos, const wxSize& size, long style, const wxString& name);
    // Unbinds the listener's handler; the lobby endpoint manager owns the
    // listener.
    ~LobbyPageProgress() override;

    // Replaces any listener by one on the queue; the gauge, the lines and
    // the button ("CANCEL", enabled) start afresh.
    void ListenForProgress(const wxString& destination);
    // One progress message: the gauge, a line, the log line, and at the end
    // the button's label and the listener deleted.
    void OnNetGameProgress(NetServerListenerEvent& event);
    // Shows the join page; the listener goes on.
    void OnMenuDone(wxCommandEvent& event);
    // The list as wide as the page down to 100 above its bottom, the button
    // centred 9 below it.
    void OnSize(wxSizeEvent& event) override;

    LobbyGauge* GetGauge() const { return m_gauge; }
    wxListBox* GetMessages() const { return m_messages; }
    ButtonBkgd* GetButton() const { return m_button; }
    bool IsListening() const { return m_listener != nullptr; }

  private:
    void StopListening();

    StaticTextBkgd* m_title = nullptr;
    LobbyGauge* m_gauge = nullptr;
    wxListBox* m_messages = nullptr;
    ButtonBkgd* m_button = nullptr;
    NetListenerEvt* m_listener = nullptr;  // owned by the lobby endpoint manager
    int m_listenerId = 0;
};
