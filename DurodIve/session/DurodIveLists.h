// DurodIveLists: the game's durodive and handout lists as the participant
// follows them. The referee gets a "&DurodIves" entry and a page for every
// durodive, a player for the active ones only; every participant gets a
// "&Handouts" entry and a page for each active handout. It keeps the record
// of every durodive and handout opened, sends the requests that add a
// durodive, unload it, and start or drop its object list on the server, and
// asks the windows of the frame's page interface. GUI thread.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/session/DurodIvePages.h"
#include "DurodIve/session/DurodIveRow.h"
#include "DurodIve/session/GameIdentity.h"
#include "DurodIve/session/GameSenders.h"
#include "DurodIve/session/PageMenuIds.h"
#include "TtGameLib/AttributeMap.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"

class NetList;
struct GameStatusReport;

class DurodIveLists
{
  public:
    // senders: the durodive add and delete queues and the object lists'
    // start and delete; identity: the game and whether the own player
    // referees; pages: the frame's windows. None owned; all outlive this.
    DurodIveLists(GameSenders& senders, const GameIdentity& identity, DurodIvePages& pages);
    DurodIveLists(const DurodIveLists&) = delete;
    DurodIveLists& operator=(const DurodIveLists&) = delete;

    // The replicas of the durodive and handout lists, read under their
    // locks when a page opens from its row; null without a game.
    void SetLists(NetList* durodives, NetList* handouts);
    // The connection that the durodive pages' object lists open on; null
    // without a game.
    void SetConnection(cms::Connection* connection) { m_connection = connection; }

    // One item of the durodive list: row is the new row, or the old one of
    // a deleted item; old the row before a change (null for an added or
    // deleted item). A row without "DURODIVE_ID" is ignored. A deleted row
    // removes the page and the entry (the referee also drops the object
    // list "tto_<id>" on the server); a player's durodive that became
    // inactive goes the same way. A row the participant may see gets its
    // entry and, without a shown page, its page; an active one then
    // retitles the shown page and the entry and applies its fog mask to
    // the open page.
    void OnDurodIveChange(ListChange change, const NetMsg& row, const NetMsg* old);
    // One item of the handout list, row and old as above: an active
    // handout gets its entry and page (selected); a deleted one, or one
    // that became inactive, loses both; a change that keeps it active
    // retitles the page and the entry when its label changed.
    void OnHandoutChange(ListChange change, const NetMsg& row, const NetMsg* old);

    // A new page for the row (a handout page with handout): the record made
    // or updated from the row (absent fields take their defaults; a handout
    // takes them all, the other fields of an earlier record stay), the page
    // opened, its mask applied and, for a durodive, its object list
    // started. True.
    bool Open(const TTID& id, const NetMsg& row, bool handout);
    // Selects the shown page, or opens one from the list's row (nothing
    // without a row); for a durodive the edit menu then follows.
    void DisplayDurodIve(const TTID& id);
    void DisplayHandout(const TTID& id);
    // hidden: the shown page leaves the notebook but stays open, with its
    // entry. Otherwise the page (shown or hidden) and the entry go. The
    // record stays.
    void RemoveDurodIve(const TTID& id, bool hidden);
    // The chosen entry of either menu shows its durodive or handout; false
    // for an id that is no entry.
    bool ShowEntry(int menuId);

    // Unloads the durodive that the current page shows: asks, has a copy
    // saved when asked, and sends the delete request (with the map image's
    // id when the server's data is to go). Nothing when the current page
    // is no durodive page or shows another durodive, or without its record.
    void Unload(const TTID& id);
    // Sends the add request of a durodive (queued): its fields from the
    // durodive asset's attributes, resource the map image's description
    // when there is one. False without a game.
    // mask, when given and of the map's size, is sent as the fog mask in
    // place of the uniform one (the referee's prepared fog).
    bool SendAdd(const TTID& durodiveId, const AttributeMap& attributes, const NetMsg* resource,
                 const std::vector<uint8_t>* mask = nullptr);
    // The add request's reply: on success the durodive's object list is
    // started on the server; a failure shows in the status line.
    void OnAddReply(const GameStatusReport& report, const NetMsg* reply);

    // The referee's own record of a durodive about to be added (a durodive
    // file, a ready-made one): the game's record of its id takes all of it,
    // so that its texts and layout areas stay once the list's row opens it
    // (the row's fields then replace the record's).
    void KeepRecord(const DurodIveFile& record);
    // The record of a durodive or handout, or null.
    DurodIveParameters* Parameters(const TTID& id);
    // Adds the record under the id unless one is held; the held record.
    DurodIveParameters* Keep(const TTID& id, const DurodIveParameters& record);
    // The replicas (null without a game).
    NetList* DurodIveList() const { return m_durodives; }
    NetList* HandoutList() const { return m_handouts; }
    const PageMenuIds& DurodIveMenu() const { return m_durodiveMenu; }
    const PageMenuIds& HandoutMenu() const { return m_handoutMenu; }

  private:
    // An entry for the page when it has none (logged when the menu is full).
    void AddEntry(PageMenu menu, const TTID& id, const wxString& label);
    // The shown page and the entry take the label.
    void Retitle(PageMenu menu, const TTID& id, const wxString& label);
    // The entry and the open page go; false when there was neither.
    bool Drop(PageMenu menu, const TTID& id);
    PageMenuIds& Menu(PageMenu menu);

    GameSenders& m_senders;
    const GameIdentity& m_identity;
    DurodIvePages& m_pages;
    NetList* m_durodives = nullptr;
    NetList* m_handouts = nullptr;
    cms::Connection* m_connection = nullptr;
    PageMenuIds m_durodiveMenu{PageMenuIds::kDurodIveFirst, PageMenuIds::kDurodIveLast};
    PageMenuIds m_handoutMenu{PageMenuIds::kHandoutFirst, PageMenuIds::kHandoutLast};
    std::map<TTID, DurodIveParameters> m_parameters;
};
