// The test member-update service: member rows kept in memory.
#include "services/MemberTestService.h"

#include <map>
#include <memory>
#include <string>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "cms/ThreadAnnotations.h"
#include "services/ServiceHost.h"
#include "services/ServiceLog.h"

namespace {

// Keeps one row per player and merges each request into it. AddMemberTestService registers a
// handler that shares ownership of this table, so the rows live as long as the handler does.
// Update changes a row under the lock and replies after releasing it.
struct Members
{
    cms::Mutex lock;
    std::map<std::string, NetMsg> rows GUARDED_BY(lock);  // by "PLAYER_ID"
};

void Update(Members& members, ServiceListener& service, const NetMsg& request)
{
    const char* player = nullptr;
    if (request.getString("PLAYER_ID", player) != NETMSG_OK || !player || !*player) {
        service.Reply(1, "PLAYER_ID missing", nullptr);
        return;
    }
    NetMsg row;
    {
        cms::MutexLock lock(members.lock);
        // A player seen for the first time gets an empty row here, so the loop copies nothing and
        // the request becomes the row.
        NetMsg& held = members.rows[player];
        NetMsg merged = request;
        // Held A=1, B=2 and a request with A=5 give A=5, B=2.
        for (uint32_t i = 0; i < held.getFieldCount(); ++i) {
            const NetMsgField& field = held.fieldAt(i);
            if (field.getName() && !request.hasField(field.getName()))
                merged.addField(field);
        }
        held = merged;
        row = merged;
    }
    TT_LOG(wxLOG_Debug, SV_LOG_REQUEST, "Member %s updated", ttFromUtf8(player));
    service.Reply(0, nullptr, &row);
}

}  // namespace

void AddMemberTestService(ServiceHost& host)
{
    auto members = std::make_shared<Members>();
    host.AddService("TEST.SERVICE.MEMBER.UPDATE",
                    [members](ServiceListener& service, const NetMsg& request) {
                        Update(*members, service, request);
                    });
}
