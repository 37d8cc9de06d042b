// DungeonLayoutHost: what the map layout panel needs of the main frame: the
// durodive records, the handler on which layout events arrive, the tool
// pictures, the current durodive window's work queue, the area dialog, the
// chat and the status line. The main frame implements it. GUI thread.
#pragma once

#include <wx/image.h>
#include <wx/string.h>

#include "TtGameLib/TTID.h"

class DurodIveParameters;
class WorkQueue;
class wxEvtHandler;

class DungeonLayoutHost
{
  public:
    virtual ~DungeonLayoutHost() = default;
    // The record the frame keeps of a durodive, or null; valid while the
    // frame keeps it.
    virtual DurodIveParameters* FindDurodIveParameters(const TTID& durodiveId) = 0;
    // The main frame's handler: layout events are queued to it, and the
    // panel follows those that arrive there.
    virtual wxEvtHandler* GetEventTarget() = 0;
    // A PNG picture of the image archive (not OK when missing).
    virtual wxImage GetArchiveImage(const wxString& name) = 0;
    // The work queue of the current durodive window, the campaign page's
    // offline window included; null without one.
    virtual WorkQueue* GetCurrentLayoutQueue() = 0;
    // Loads the area into the area dialog, leaving it shown or hidden (what
    // is typed in it is stored first); false when the durodive or the area
    // is not known.
    virtual bool LoadLayoutArea(const TTID& durodiveId, const TTID& areaId) = 0;
    // Loads the area into the area dialog and shows it; false as above.
    virtual bool ShowLayoutArea(const TTID& durodiveId, const TTID& areaId) = 0;
    // A chat line (HTML) to everyone from the own player, without dice or
    // tokens.
    virtual void SendNarration(const wxString& html) = 0;
    // Text in field 0 of the frame's status bar.
    virtual void ShowStatus(const wxString& text) = 0;
};
