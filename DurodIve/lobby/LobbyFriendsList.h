// LobbyFriendsList: the friends page's owner-drawn list, one row per friend
// record in ascending friend-id order: the GamerTag title, for friends their
// name, location, online state and role badge in the lobby's current game,
// for the others the state of the request. A small drop-down button on the
// row under the pointer opens the page's context menu (right-clicking
// anywhere on a row does too). It repaints every second (the relative times
// age) and raises list events for a selection and a double click. GUI
// thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DurodIve/lobby/LobbyFriendInfo.h"
#include "DurodIve/lobby/LobbyGameInfo.h"
#include "DurodIve/lobby/LobbyRowList.h"

class wxMenu;

class LobbyFriendsList : public LobbyRowList
{
  public:
    LobbyFriendsList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0,
                     const wxString& name = wxVListBoxNameStr);

    // A copy of the record, measured when not yet; an id already listed
    // keeps its record.
    void AddFriend(const LobbyFriendInfo& info);
    // Replaces the record of that id by a freshly measured copy; an unknown
    // id changes nothing.
    void UpdateFriend(const LobbyFriendInfo& info);
    // An unknown id changes nothing.
    void RemoveFriend(const TTID& friendId);
    // The record shown at the row; null outside the list.
    const LobbyFriendInfo* GetFriend(int row) const;
    const LobbyFriendInfo* GetSelectedFriend() const { return GetFriend(GetSelection()); }
    size_t GetFriendCount() const { return m_order.size(); }
    // The game whose role badges the rows show; none while it is not valid.
    void SetCurrentGame(const LobbyGameInfo& game);
    // The menu the rows' buttons open (not owned).
    void SetContextMenu(wxMenu* menu) { m_menu = menu; }

    // The row height: 4.5 bold name heights for a friend, 2.5 for the
    // others, at least kIconColumn.
    int MeasureFriend(const LobbyFriendInfo& info) const;
    // The menu button of a row's rectangle.
    static wxRect MenuButtonRect(const wxRect& row);

    static constexpr int kIconColumn = 48;  // also the least row height

  protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

    // The pointer's place, for the row's menu button.
    void OnMouseMove(wxMouseEvent& event) override;
    void OnMouseLeave(wxMouseEvent& event) override;
    virtual void OnLeftUp(wxMouseEvent& event);
    virtual void OnLeftDown(wxMouseEvent& event);
    virtual void OnRightDown(wxMouseEvent& event);

  private:
    void Rebuild();
    // Selects the row under the pointer and tells of it; its row or -1.
    int SelectAt(const wxPoint& at);
    void PopUpMenu(const wxPoint& at);

    std::map<std::string, LobbyFriendInfo> m_friends;  // by the id's 20 bytes
    std::vector<const LobbyFriendInfo*> m_order;
    wxPoint m_pointer{-1, -1};
    wxMenu* m_menu = nullptr;
    bool m_menuShown = false;
    LobbyGameInfo m_currentGame;
};
