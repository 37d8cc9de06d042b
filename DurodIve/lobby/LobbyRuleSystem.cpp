// Reading the lobby service's rule-system rows.
#include "DurodIve/lobby/LobbyRuleSystem.h"

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttText.h"

// Turns a reply into records by walking all its fields and keeping the nested messages that are
// complete. "COUNT" only decides whether to read at all and does not limit the rows: a count of 1
// with three good rows gives three records. One bad row does not stop the others, and choiceIndex
// stays -1 in each record.
std::vector<RuleSystemInfo> ReadRuleSystems(const NetMsg& reply)
{
    std::vector<RuleSystemInfo> systems;
    int32_t count = 0;
    if (reply.getI32("COUNT", count) != NETMSG_OK || count < 1)
        return systems;
    for (uint32_t i = 0; i < reply.getFieldCount(); ++i) {
        const NetMsgField& field = reply.fieldAt(i);
        // Plain fields, "COUNT" among them, give a null row and are passed over.
        const NetMsg* row = field.getType() == NETMSG_MSG ? field.msgValue() : nullptr;
        if (!row)
            continue;
        const char* id = nullptr;
        const char* label = nullptr;
        const char* image = nullptr;
        const char* description = nullptr;
        if (row->getString("RULE_SYSTEM_ID", id) != NETMSG_OK || !id ||
            row->getString("LABEL", label) != NETMSG_OK || !label ||
            row->getString("DEFAULT_IMAGE_ID", image) != NETMSG_OK || !image ||
            row->getString("DESCRIPTION", description) != NETMSG_OK || !description)
            continue;
        RuleSystemInfo info;
        info.ruleSystemId = ttFromUtf8(id);
        info.label = ttFromUtf8(label);
        info.description = ttFromUtf8(description);
        info.defaultImageId = TTID(image);
        systems.push_back(info);
    }
    return systems;
}
