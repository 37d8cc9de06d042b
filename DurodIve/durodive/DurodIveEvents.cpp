#include "DurodIve/durodive/DurodIveEvents.h"

wxDEFINE_EVENT(EVT_DURODIVE_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_TOOL_MODE, wxCommandEvent);
wxDEFINE_EVENT(EVT_DURODIVE_AREA_CHANGED, DurodIveLayoutEvent);
wxDEFINE_EVENT(EVT_DURODIVE_AREA_SELECTED, DurodIveLayoutEvent);

DurodIveLayoutEvent::DurodIveLayoutEvent(wxEventType type, const TTID& durodiveId, wxObject* sender,
                                         const TTID& areaId)
    : wxCommandEvent(type, 0), m_durodiveId(durodiveId), m_areaId(areaId), m_sender(sender)
{
}
