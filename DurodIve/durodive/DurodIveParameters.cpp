/*
 * Turns the object elements of a durodive file into shared objects and back into elements. Reading
 * fills the record's own map; writing prefers the objects of the window given to Save, because
 * that window works on clones that may have changed since.
 */
#include "DurodIve/durodive/DurodIveParameters.h"

#include <wx/xml/xml.h>

#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "DurodIve/durodive/ObjectAnnotation.h"
#include "DurodIve/durodive/ObjectToken.h"

// Loading in this body, not in the base constructor, lets virtual calls reach this class's
// ReadObject.
DurodIveParameters::DurodIveParameters(const wxString& path)
{
    Load(path);
}

void DurodIveParameters::ReadObject(const wxXmlNode& element)
{
    std::shared_ptr<ttObject> object;
    if (element.GetName() == "token")
        object = std::make_shared<ObjectToken>(element);
    else if (element.GetName() == "annotation")
        object = std::make_shared<ObjectAnnotation>(element);
    else
        return;
    const TTID id = object->Id;
    Objects.emplace(id, std::move(object));
}

bool DurodIveParameters::WriteObjects(wxXmlNode& objects)
{
    auto append = [&objects](const ttObject& object) {
        // AddChild takes ownership of the node, hence the release.
        objects.AddChild(object.WriteXml().release());
    };
    if (Window) {
        for (const auto& entry : Window->Objects())
            append(*entry.second);
    } else {
        for (const auto& entry : Objects)
            append(*entry.second);
    }
    return true;
}

bool DurodIveParameters::Save(const wxString& path, DurodIveState* window, void* context)
{
    // Has to be set before the base Save, since WriteObjects chooses its source by it; null
    // selects the record's own objects.
    Window = window;
    Context = context;
    return DurodIveFile::Save(path);
}

void DurodIveParameters::SetCurrentArea(const TTID& areaId, wxEvtHandler* target)
{
    CurrentArea = areaId;
    // The area is already current here; only the event is left out.
    if (!target)
        return;
    target->QueueEvent(new DurodIveLayoutEvent(EVT_DURODIVE_AREA_SELECTED, DurodIveId,
                                               dynamic_cast<wxObject*>(target), areaId));
}
