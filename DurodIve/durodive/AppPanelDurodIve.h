// AppPanelDurodIve: the main frame's notebook page that shows one durodive
// (or a handout) during a game. It owns the durodive window, the work queue
// through which the window's edits reach the game, the receiver of the
// durodive's replicated object list, and a one-line chat entry with a
// recipient choice that float over the bottom of the page; it paints the
// newest chat lines over the map. GUI thread.
#pragma once

#include <memory>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

#include "DurodIve/app/AppPanel.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "TtGameLib/TTID.h"

#include "DurodIve/durodive/DurodIveHost.h"
class NetListEvent;
class NetListEventReceive;
class NetMsg;
class WndDurodIve;
class WorkQueue;
class wxChoice;
class wxCommandEvent;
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
    AppPanelDurodIve(wxWindow* parent, const DurodIveHost& host, const wxString& label,
                     const TTID& durodiveId, int32_t kind = APP_PANEL_DURODIVE);
    // Unbinds, stops and deletes the object-list receiver, then releases the
    // work queue; the toolkit destroys the window and controls afterwards.
    ~AppPanelDurodIve() override;

    const TTID& GetDurodIveId() const { return m_durodiveId; }
    WndDurodIve* GetWindow() const { return m_window; }
    // The live work queue the window uses.
    WorkQueue* GetWorkQueue() const { return m_queue.get(); }
    wxTextCtrl* GetChatEntry() const { return m_chatEntry; }
    // Each item carries a wxStringClientData with its player's 20-character
    // id, as the host's LoadChatRecipients fills it.
    wxChoice* GetRecipients() const { return m_recipients; }

    // Subscribes the page to the list "<game>.LIST.<durodive>.OBJECTS" keyed
    // by "OBJECT_ID" on connection and binds its events to OnObjectUpdate and
    // OnObjectListReady. A list that cannot be started (or whose name cannot
    // be made of the ids) leaves the page without objects. REQUIRES: no
    // receiver yet.
    void CreateObjectListener(cms::Connection* connection, const TTID& gameId);
    // The receiver, or null before CreateObjectListener.
    const NetListEventReceive* GetObjectListener() const { return m_objects.get(); }

    // One change of the object list: added rows become objects of the
    // window, a changed row replaces the old row's object (which ends its
    // selection), a deleted row removes it. Only TYPE 1 (notes) and 2
    // (tokens) rows make objects.
    void OnObjectUpdate(NetListEvent& event);
    // A batch that added or deleted rows asks the initiative role, when the
    // host has one, to check the initiative ("OBJECTS"); one that only
    // changed rows does not.
    void OnObjectListReady(NetListEvent& event);

    // The window's object of that id, or null; the window's objects in id
    // order.
    ttObject* FindObject(const TTID& objectId) const;
    DurodIveState::ObjectMap::const_iterator ObjectsBegin() const;
    DurodIveState::ObjectMap::const_iterator ObjectsEnd() const;

    // Broadcast doodles and pings, shown by the window.
    void AddDoodle(const std::vector<ttPoint>& points, const wxColour& colour);
    void AddPing(ttPoint point, const wxColour& colour);
    void CenterOnObject(const TTID& objectId, float zoom);

    // The window's fog mask to the game, as the live work queue sends it
    // after a fog edit.
    void SendMask();
    // The object to the game's object services as an add, update or delete.
    void SendObjectAdd(const ttObject& object);
    void SendObjectUpdate(const ttObject& object);
    void SendObjectDelete(const ttObject& object);

    // Selects the first recipient whose id is playerId and shows it as the
    // entry's hint "(to NAME)"; an id no item carries changes nothing.
    void SelectRecipient(const TTID& playerId);

    // Width of "xxDungeon Masterxx" in the page's font plus twice the
    // system border width.
    int GetLabelWidth() const;

    // The chat overlay the window paints over the map into rect: a
    // translucent black box of L + 1 lines ("chat-over-game-board-lines"),
    // and the newest L chat entries above its bottom line, newest lowest.
    void DrawLabel(wxDC& dc, const wxRect& rect);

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
    // Return or numpad Enter from anywhere on the page but the entry opens
    // the chat entry; Tab on the page itself chooses the next own token
    // (nothing without an initiative role).
    // Every other key goes on.
    void OnCharHook(wxKeyEvent& event);
    void OnChatEnter(wxCommandEvent& event);
    void OnRecipientChoice(wxCommandEvent& event);
    void layout(const wxSize& size);
    // The object of a row of the object list, shown by the window; null for
    // a row of no known type.
    std::unique_ptr<ttObject> objectOfMsg(const NetMsg& row) const;
    void objectFromMsg(const NetMsg& row);
    void removeObjectByMsg(const NetMsg& row);

    const DurodIveHost m_host;
    TTID m_durodiveId;
    WndDurodIve* m_window = nullptr;  // a child: the toolkit destroys it
    std::unique_ptr<WorkQueue> m_queue;
    std::unique_ptr<NetListEventReceive> m_objects;
    wxTextCtrl* m_chatEntry = nullptr;
    wxChoice* m_recipients = nullptr;
};
