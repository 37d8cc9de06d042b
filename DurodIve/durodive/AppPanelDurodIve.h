// AppPanelDurodIve: the main frame's notebook page that shows one durodive
// (or a handout) during a game. It owns the durodive window, the work queue
// through which the window's edits reach the game, the receiver of the
// durodive's replicated object list, and a one-line chat entry with a
// recipient choice that float over the bottom of the page; it paints the
// newest chat lines over the map. GUI thread.
#pragma once

#include <memory>

#include <wx/string.h>

#include "DurodIve/app/AppPanel.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "TtGameLib/TTID.h"

class DurodIveHost;
class NetListEvent;
class NetListEventReceive;
class NetMsg;
class WndDurodIve;
class WorkQueue;
class wxChoice;
class wxDC;
class wxKeyEvent;
class wxRect;
class wxTextCtrl;

namespace cms {
class Connection;
}

class AppPanelDurodIve : public AppPanel
{
  public:
    enum
    {
        ID_CHAT_ENTRY = 6038,
        ID_RECIPIENTS = 6039,
    };

    // A page of kind (APP_PANEL_DURODIVE, or APP_PANEL_HANDOUT for a
    // handout) titled label for the durodive durodiveId: its durodive window
    // (live, with the page's work queue and chat overlay), and the chat
    // entry and recipient choice, both hidden. No object list until
    // CreateObjectListener. The host outlives the page.
    AppPanelDurodIve(wxWindow* parent, DurodIveHost& host, const wxString& label,
                     const TTID& durodiveId, int32_t kind = APP_PANEL_DURODIVE);
    // Unbinds, stops and deletes the object-list receiver, then releases the
    // work queue; the toolkit destroys the window and controls afterwards.
    ~AppPanelDurodIve() override;

    const TTID& GetDurodIveId() const { return m_durodiveId; }
    WndDurodIve* GetWindow() const { return m_window; }
    // The work queue the window uses.
    WorkQueue* GetWorkQueue() const { return m_queue.get(); }
    wxTextCtrl* GetChatEntry() const { return m_chatEntry; }
    wxChoice* GetRecipients() const { return m_recipients; }

    // Width of "xxDungeon Masterxx" in the page's font plus twice the
    // system border width.
    int GetLabelWidth() const;

    // The page gives the focus to its durodive window.
    void SetFocus() override;
    bool HasFocus() const override;
    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusRecursively() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

    // Lays the page out: the window over the whole page, the chat row at
    // twice the scroll bar height above the bottom.
    void OnSize(wxSizeEvent& event) override;

  private:
    void layout(const wxSize& size);

    DurodIveHost& m_host;
    TTID m_durodiveId;
    WndDurodIve* m_window = nullptr;  // a child: the toolkit destroys it
    std::unique_ptr<WorkQueue> m_queue;
    wxTextCtrl* m_chatEntry = nullptr;
    wxChoice* m_recipients = nullptr;
};
