// AppFrame: what the durodive pages' token popup asks of the frame: the
// archive's pictures and the conditions of the hovered token.
#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "TtGameLib/NetSender.h"

namespace {

constexpr int kRequestTimeoutMs = 7000;

}  // namespace

wxImage AppFrame::GetArchiveImage(const wxString& name)
{
    return m_config.GetImage(name, wxBITMAP_TYPE_PNG);
}

void AppFrame::DoMenuChooseCondition(int menuId)
{
    const ConditionIcon* icon = m_rules.Conditions().FindByMenuId(menuId);
    wxASSERT_MSG(icon, "icon != 0");
    if (!icon)
        return;
    if (m_hoverObjectId.IsEmpty())
        return;
    NetMsg message;
    message.addString("OBJECT_ID", m_hoverObjectId.str());
    message.addString("CONDITION_ID", icon->Id.str());
    message.addBool("STACK_LEFT_FLAG", icon->StackLeft);
    message.addBool("ON_TOP_FLAG", icon->AlwaysFirst);
    bool remove = false;
    const ttObject* object = nullptr;
    for (const auto& [id, page] : m_openPages) {
        auto* durodive = dynamic_cast<AppPanelDurodIve*>(page.get());
        object = durodive ? durodive->FindObject(m_hoverObjectId) : nullptr;
        if (!object)
            continue;
        message.addString("DURODIVE_ID", object->GetDurodIveId().str());
        remove = object->Type == ttObject::TYPE_TOKEN &&
                 static_cast<const ObjectToken*>(object)->HasCondition(icon->Id);
        break;
    }
    // Only the object's owner and the referee change its conditions; an
    // object no page shows has an owner nobody here can check.
    if (object ? !CanControl(object->Owner) : !IsReferee())
        return;
    if (!remove && !icon->Replaces.empty())
        message.addString("REPLACES_LIST", icon->Replaces.utf8_string());
    if (NetSenderEvt* sender =
            m_network.GetGameSender(remove ? GAME_CONDITION_DELETE : GAME_CONDITION_ADD))
        sender->Send(message, kRequestTimeoutMs);
}
