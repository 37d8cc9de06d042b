// DurodIveParameters: the record of a durodive in use: the durodive file
// record with the objects read from its "objects" element and the window
// whose objects are written back when it is saved. The main frame keeps one
// per durodive. Copies share the objects. GUI thread.
#pragma once

#include <map>
#include <memory>

#include "DurodIve/durodive/ttObject.h"
#include "TtGameLib/DurodIveFile.h"

class DurodIveState;
class wxEvtHandler;

class DurodIveParameters : public DurodIveFile
{
  public:
    using ObjectMap = std::map<TTID, std::shared_ptr<ttObject>>;

    DurodIveState* Window = nullptr;  // whose objects WriteObjects writes; not owned
    void* Context = nullptr;          // stored by Save; not owned
    ObjectMap Objects;                // the objects read from the file

    DurodIveParameters() = default;
    // Loads the file (DurodIveFile(path)), objects included.
    explicit DurodIveParameters(const wxString& path);

    // A "token" or "annotation" element becomes an object of the map under
    // its id, unless the map holds the id already (the first one stays).
    // Other elements ("object" too) are ignored.
    void ReadObject(const wxXmlNode& element) override;
    // One element per object, in id order: the window's objects when there
    // is a window, else the record's own. True.
    bool WriteObjects(wxXmlNode& objects) override;

    // Stores window and context, then DurodIveFile::Save (path).
    bool Save(const wxString& path, DurodIveState* window, void* context);

    // Makes the area current and, with a target, queues an
    // EVT_DURODIVE_AREA_SELECTED event (this durodive, the area, the target
    // as sender) to it.
    void SetCurrentArea(const TTID& areaId, wxEvtHandler* target);
};
