// A durodive host for the tests: records by durodive id, a local player that
// a test sets, a held Shift key on request, resources from memory, and a
// recorder standing in for the main frame that keeps every event queued to
// it. GUI thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/image.h>

#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveParameters.h"

namespace durodivetest {

class EventRecorder : public wxEvtHandler
{
  public:
    void QueueEvent(wxEvent* event) override { events.emplace_back(event); }
    size_t Count(wxEventType type) const
    {
        size_t n = 0;
        for (const auto& e : events)
            n += e->GetEventType() == type ? 1 : 0;
        return n;
    }
    std::vector<std::unique_ptr<wxEvent>> events;
};

class TestHost : public DurodIveHost
{
  public:
    DurodIveParameters* FindDurodIveParameters(const TTID& id) override
    {
        auto it = records.find(id);
        return it == records.end() ? nullptr : &it->second;
    }
    const TTID& GetPlayerId() const override { return player; }
    bool IsReferee() const override { return referee; }
    wxColour GetPlayerColour() override { return colour; }
    wxEvtHandler* GetEventTarget() override { return &frame; }
    bool IsShiftDown() const override { return shift; }
    bool HasResource(const TTID& id) override { return resources.count(id) != 0; }
    bool GetResource(const TTID& id, std::string& bytes, wxBitmapType& type) override
    {
        auto it = resources.find(id);
        if (it == resources.end())
            return false;
        bytes = it->second;
        type = wxBITMAP_TYPE_PNG;
        return true;
    }
    const wxImage* GetLoadingImage() override { return loading.IsOk() ? &loading : nullptr; }

    // A record under its own durodive id: grid 70 x 70, map cells x rows,
    // fog as given; returned for the test to adjust.
    DurodIveParameters& AddRecord(int columns, int rows, bool fog)
    {
        DurodIveParameters p;
        p.GridSize = ttSize(70, 70);
        p.MapSize = ttSize(columns, rows);
        p.HasMask = fog;
        const TTID id = p.DurodIveId;
        return records.emplace(id, p).first->second;
    }

    std::map<TTID, DurodIveParameters> records;
    std::map<TTID, std::string> resources;  // PNG bytes
    TTID player{"PlayerPlayerPlayer01"};
    bool referee = false;
    bool shift = false;
    wxColour colour{10, 20, 30};
    wxImage loading;
    EventRecorder frame;
};

}  // namespace durodivetest
