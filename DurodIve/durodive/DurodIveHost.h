// DurodIveHost: what a durodive window and its work items need of the main
// frame: the durodive records, the local player, the map images of the
// resource store, the loading picture and the frame's event handler. The
// main frame implements it; tests give fakes. GUI thread.
#pragma once

#include <string>

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/gdicmn.h>

#include "TtGameLib/TTID.h"

class DurodIveParameters;
class wxImage;

class DurodIveHost
{
  public:
    virtual ~DurodIveHost() = default;

    // The record of a durodive in use, or null; valid while the frame keeps it.
    virtual DurodIveParameters* FindDurodIveParameters(const TTID& durodiveId) = 0;
    // The local player's own id and whether that player is the referee.
    virtual const TTID& GetPlayerId() const = 0;
    virtual bool IsReferee() const = 0;
    // The local player's colour (notes are written in it).
    virtual wxColour GetPlayerColour() = 0;
    // The main frame's event handler: work queue and layout events are
    // queued to it.
    virtual wxEvtHandler* GetEventTarget() = 0;
    // Whether the Shift key is held right now.
    virtual bool IsShiftDown() const;

    // Whether the resource store holds the bytes of that resource.
    virtual bool HasResource(const TTID& resourceId) = 0;
    // The bytes and image type of a held resource; false when it is not held.
    virtual bool GetResource(const TTID& resourceId, std::string& bytes, wxBitmapType& type) = 0;
    // The picture drawn while a map image is still coming ("loading.png"),
    // or null.
    virtual const wxImage* GetLoadingImage() = 0;
};
