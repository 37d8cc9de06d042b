// Event types of the durodive windows and their records.
#pragma once

#include <wx/event.h>

#include "DurodIve/campaign/FileShareEvent.h"
#include "TtGameLib/TTID.h"

class ObjectToken;

// A durodive was edited; the event's string is the durodive id ("(invalid)"
// when empty). A command event, id 0, queued on the durodive window.
wxDECLARE_EVENT(EVT_DURODIVE_CHANGED, wxCommandEvent);
// The durodive tool mode chosen (the event's int), sent by the tool buttons
// to every durodive window.
wxDECLARE_EVENT(EVT_TOOL_MODE, wxCommandEvent);

// A layout area of a durodive changed (EVT_DURODIVE_AREA_CHANGED) or became
// the current one (EVT_DURODIVE_AREA_SELECTED). Queued to the main frame.
class DurodIveLayoutEvent : public wxCommandEvent
{
  public:
    DurodIveLayoutEvent(wxEventType type, const TTID& durodiveId, wxObject* sender,
                        const TTID& areaId);
    wxEvent* Clone() const override { return new DurodIveLayoutEvent(*this); }

    const TTID& GetDurodIveId() const { return m_durodiveId; }
    const TTID& GetAreaId() const { return m_areaId; }
    // The window or frame that raised it; not owned.
    wxObject* GetSender() const { return m_sender; }

  private:
    TTID m_durodiveId;
    TTID m_areaId;
    wxObject* m_sender;
};

wxDECLARE_EVENT(EVT_DURODIVE_AREA_CHANGED, DurodIveLayoutEvent);
wxDECLARE_EVENT(EVT_DURODIVE_AREA_SELECTED, DurodIveLayoutEvent);

// A right press on a token of a durodive window: the main frame shows the
// token's context menu at the pointer. A command event, id 0, queued on the
// window (its event object); it travels up to the frame. A list change may
// replace the token before the event is handled: the handler finds it again
// by its id.
class DurodIveContextMenuEvent : public wxCommandEvent
{
  public:
    // token: not owned; valid while the window keeps it.
    DurodIveContextMenuEvent(ObjectToken* token, const wxPoint& position);
    wxEvent* Clone() const override { return new DurodIveContextMenuEvent(*this); }

    ObjectToken* GetToken() const { return m_token; }
    // The token's id, taken when the event was made.
    const TTID& GetTokenId() const { return m_tokenId; }
    // The pointer in the window's client coordinates.
    const wxPoint& GetPosition() const { return m_position; }

  private:
    ObjectToken* m_token;
    TTID m_tokenId;
    wxPoint m_position;
};

wxDECLARE_EVENT(EVT_DURODIVE_CONTEXT_MENU, DurodIveContextMenuEvent);
