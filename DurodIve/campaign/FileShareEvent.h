// FileShareEvent: tells the file-share panel and the durodive windows about
// a shared resource's transfer: its record changed (EVT_FILESHARE_UPDATED), a
// piece came in (EVT_FILESHARE_PIECE_RECEIVED) or went out
// (EVT_FILESHARE_PIECE_SENT). Handlers let the event go on.
#pragma once

#include <wx/event.h>

#include "TtGameLib/TTID.h"

class FileShareEvent : public wxCommandEvent
{
  public:
    FileShareEvent(wxEventType type = wxEVT_NULL, const TTID& id = TTID())
        : wxCommandEvent(type, 0), m_resourceId(id)
    {
    }
    wxEvent* Clone() const override { return new FileShareEvent(*this); }

    const TTID& GetResourceId() const { return m_resourceId; }

  private:
    TTID m_resourceId;
};

wxDECLARE_EVENT(EVT_FILESHARE_UPDATED, FileShareEvent);
wxDECLARE_EVENT(EVT_FILESHARE_PIECE_RECEIVED, FileShareEvent);
wxDECLARE_EVENT(EVT_FILESHARE_PIECE_SENT, FileShareEvent);

// A resource's picture is ready: id 0, the string the resource id's text
// ("(invalid)" for an empty id). Queued to the main frame; it goes on to the
// application object, where the durodive windows listen for it.
wxDECLARE_EVENT(EVT_RESOURCE_LOADED, wxCommandEvent);
