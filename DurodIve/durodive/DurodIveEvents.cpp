/*
 * Defines the durodive windows' event types and builds the records that carry more than a plain
 * command event: ids are copied into them, while the sender and the token stay unowned pointers.
 */
#include "DurodIve/durodive/DurodIveEvents.h"

#include "DurodIve/durodive/ObjectToken.h"
#include "TtGameLib/ttEvents.h"

wxDEFINE_EVENT(EVT_DURODIVE_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_TOOL_MODE, wxCommandEvent);
wxDEFINE_EVENT(EVT_DURODIVE_AREA_CHANGED, DurodIveLayoutEvent);
wxDEFINE_EVENT(EVT_DURODIVE_AREA_SELECTED, DurodIveLayoutEvent);
TT_DEFINE_SHARED_EVENT(EVT_DURODIVE_CONTEXT_MENU, DurodIveContextMenuEvent,
                       ttSharedEvent::DurodIveContextMenu);

DurodIveLayoutEvent::DurodIveLayoutEvent(wxEventType type, const TTID& durodiveId, wxObject* sender,
                                         const TTID& areaId)
    : wxCommandEvent(type, 0), m_durodiveId(durodiveId), m_areaId(areaId), m_sender(sender)
{
}

// A null token is allowed and gives an empty id. The id is copied now because the token may be
// gone when the queued event is handled.
DurodIveContextMenuEvent::DurodIveContextMenuEvent(ObjectToken* token, const wxPoint& position)
    : wxCommandEvent(EVT_DURODIVE_CONTEXT_MENU, 0),
      m_token(token),
      m_tokenId(token ? token->Id : TTID()),
      m_position(position)
{
}
