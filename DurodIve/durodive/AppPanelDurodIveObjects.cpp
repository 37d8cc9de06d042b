// AppPanelDurodIve: the durodive's object list applied to the page's window,
// and the doodles, pings and centring the game hands to the page.
#include <string>

#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/ObjectAnnotation.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "TtGameLib/NetDestination.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttLogger.h"

namespace {

const char* const kKeyField = "OBJECT_ID";

// Reads a row's key into id. A null row, a missing field or null text gives false and leaves id as
// the caller had it.
bool RowObjectId(const NetMsg* row, TTID& id)
{
    const char* text = nullptr;
    if (!row || row->getString(kKeyField, text) != NETMSG_OK || !text)
        return false;
    id = TTID(text);
    return true;
}

}  // namespace

void AppPanelDurodIve::CreateObjectListener(cms::Connection* connection, const TTID& gameId)
{
    wxASSERT_MSG(!m_objects, "nlObjects == 0");
    if (m_objects)
        return;
    m_objects = std::make_unique<NetListEventReceive>(this, kKeyField);
    // Both ids must be names the broker reads literally.
    const std::string objects = NetDestination(m_durodiveId, ".OBJECTS");
    // The name is built in two steps, the durodive part first and then the game part around it. An
    // empty result from either step means the id could not be used, and it carries through to an
    // empty list, which is never started.
    const std::string list =
        objects.empty() ? std::string() : NetDestination(gameId, (".LIST." + objects).c_str());
    if (!list.empty() && connection && m_objects->Start(connection, list, kKeyField))
        TT_LOG(wxLOG_Trace, 0, "NetList Receiver %s started ", list);
    // Bound even when the list did not start: the receiver exists either way, and the destructor
    // unbinds by its event id whenever m_objects is set.
    Bind(EVT_NET_LIST_ITEM, &AppPanelDurodIve::OnObjectUpdate, this, m_objects->GetEventId());
    Bind(EVT_NET_LIST_BATCH, &AppPanelDurodIve::OnObjectListReady, this, m_objects->GetEventId());
}

void AppPanelDurodIve::OnObjectUpdate(NetListEvent& event)
{
    // Stays in the log line for an event kind that none of the cases handles.
    const char* word = "Unknown";
    TTID id;
    switch (event.GetKind()) {
        case NetListEventAdded:
            if (event.GetNewItem())
                objectFromMsg(*event.GetNewItem());
            word = "Insert";
            break;
        case NetListEventChanged: {
            // A token drawn before draws the changed token from its drawing
            // where the change leaves the look alone.
            std::unique_ptr<ttObject> object =
                event.GetNewItem() ? objectOfMsg(*event.GetNewItem()) : nullptr;
            // The new object is built before the old one is removed, because TakeDrawingOf needs
            // the former token alive and RemoveObject ends it. The two steps are independent: a
            // new row that makes no object still removes the old one, and an old row without a key
            // removes nothing but still lets the new object in.
            if (RowObjectId(event.GetOldItem(), id)) {
                auto* token = dynamic_cast<ObjectToken*>(object.get());
                auto* former = dynamic_cast<ObjectToken*>(m_window->FindObject(id));
                if (token && former)
                    token->TakeDrawingOf(*former);
                m_window->RemoveObject(id);
            }
            if (object)
                m_window->AddObject(*object);
            word = "Update";
            break;
        }
        case NetListEventDeleted:
            if (event.GetOldItem())
                removeObjectByMsg(*event.GetOldItem());
            word = "Delete";
            break;
        default:
            break;
    }
    // Tested first so that the id is not read from the row for each update when trace logging is
    // off.
    if (wxLog::IsLevelEnabled(wxLOG_Trace, wxASCII_STR(wxLOG_COMPONENT))) {
        // A deletion is logged by its old row, other kinds by the new one. If that row has no key,
        // logged stays a default-constructed id.
        const NetMsg* row =
            event.GetKind() == NetListEventDeleted ? event.GetOldItem() : event.GetNewItem();
        TTID logged;
        RowObjectId(row, logged);
        TT_LOG(wxLOG_Trace, 0, "NL Object %s: %s", word, logged.str());
    }
}

void AppPanelDurodIve::OnObjectListReady(NetListEvent& event)
{
    // What changed is shown at the next frame, not at the animation's next tick.
    if (event.GetChanged() > 0 || event.GetAdded() > 0 || event.GetDeleted() > 0)
        m_window->Refresh(false);
    // A batch of 5 changed rows with none added or deleted is repainted above but stops here.
    if (m_host.initiative && (event.GetAdded() > 0 || event.GetDeleted() > 0))
        m_host.initiative->CheckInitiative("OBJECTS");
}

std::unique_ptr<ttObject> AppPanelDurodIve::objectOfMsg(const NetMsg& row) const
{
    int32_t type = 0;
    // A row without a readable type is dropped the same way as one of an unknown type: the result
    // is null, and callers have to test it.
    if (row.getI32("TYPE", type) != NETMSG_OK)
        return nullptr;
    std::unique_ptr<ttObject> object;
    if (type == ttObject::TYPE_ANNOTATION)
        object = ObjectAnnotation::MsgDecode(row);
    else if (type == ttObject::TYPE_TOKEN)
        object = ObjectToken::MsgDecode(row);
    // Decoding can fail and return null, so the window link is set only on a real object, before
    // any caller passes it on.
    if (object)
        object->Window = m_window;
    return object;
}

void AppPanelDurodIve::objectFromMsg(const NetMsg& row)
{
    if (const std::unique_ptr<ttObject> object = objectOfMsg(row))
        m_window->AddObject(*object);
}

void AppPanelDurodIve::removeObjectByMsg(const NetMsg& row)
{
    TTID id;
    if (RowObjectId(&row, id))
        m_window->RemoveObject(id);
}

ttObject* AppPanelDurodIve::FindObject(const TTID& objectId) const
{
    return m_window->FindObject(objectId);
}

// The iterator points into the window's own map, so do not remove the object it stands on,
// directly or through a list update, while walking.
DurodIveState::ObjectMap::const_iterator AppPanelDurodIve::ObjectsBegin() const
{
    return m_window->Objects().begin();
}

DurodIveState::ObjectMap::const_iterator AppPanelDurodIve::ObjectsEnd() const
{
    return m_window->Objects().end();
}

void AppPanelDurodIve::AddDoodle(const std::vector<ttPoint>& points, const wxColour& colour)
{
    m_window->AddDoodle(points, colour);
}

void AppPanelDurodIve::AddPing(ttPoint point, const wxColour& colour)
{
    m_window->AddPing(point, colour);
}

void AppPanelDurodIve::CenterOnObject(const TTID& objectId, float zoom)
{
    m_window->CenterOnObject(objectId, zoom);
}
