// Echo, slow echo and list-update services for tests.
#include "services/TestServices.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/ServiceHost.h"
#include "services/ServiceLog.h"

namespace {

// Registers services whose behaviour is steered by fields of the request, so a test can choose the
// answer it gets. SlowEcho waits and then hands over to Echo, while the script service stores
// canned answers in host.Scripts() for the queues of hosted games. The list service turns a
// request into one batch on a list that AddTestServices creates first and that the handler keeps
// by pointer, so the list has to outlive that service.
constexpr int32_t kMaxDelayMs = 60000;

void Echo(ServiceListener& service, const NetMsg& request)
{
    bool flag = false;
    if (request.getBool("THROW", flag) == NETMSG_OK && flag)
        throw std::runtime_error("the request asked the echo service to fail");
    if (request.getBool("NO_REPLY", flag) == NETMSG_OK && flag)
        return;
    // The results of the optional reads from here on are ignored, so an absent field counts on the
    // default set beforehand: code 0, no reason, a body, no reply topic.
    int32_t code = 0;
    (void)request.getI32("REPLY_CODE", code);
    const char* reason = nullptr;
    (void)request.getString("REPLY_REASON", reason);
    bool empty = false;
    (void)request.getBool("EMPTY_REPLY", empty);
    bool replyTo = false;
    (void)request.getBool("REPLY_TO", replyTo);
    // The request is const, so the extra field goes into a copy. "EMPTY_REPLY" wins over
    // "REPLY_TO": with both set there is no body to carry the topic.
    if (replyTo && !empty) {
        NetMsg reply = request;
        reply.addString("REPLY_TOPIC", service.GetReplyToName());
        service.Reply(code, reason, &reply);
        return;
    }
    service.Reply(code, reason, empty ? nullptr : &request);
}

void SlowEcho(ServiceListener& service, const NetMsg& request)
{
    int32_t delay = 0;
    (void)request.getI32("DELAY_MS", delay);
    // A negative delay becomes 0 and skips the sleep; 90000 becomes 60000. The sleep runs inside
    // the handler and so holds up the thread that delivers to it.
    delay = std::clamp(delay, 0, kMaxDelayMs);
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    Echo(service, request);
}

}  // namespace

void AddTestServices(ServiceHost& host)
{
    host.AddService("TEST.SERVICE.QUEUE.SCRIPT",
                    [&host](ServiceListener& service, const NetMsg& request) {
                        const char* queue = nullptr;
                        if (request.getString("QUEUE", queue) != NETMSG_OK || !queue || !*queue) {
                            service.Reply(1, "QUEUE missing", nullptr);
                            return;
                        }
                        bool flag = false;
                        if (request.getBool("CLEAR", flag) == NETMSG_OK && flag) {
                            // The queue goes through host.Name(), as the queue names of a hosted
                            // game do when it starts listening, so that a script is filed under
                            // the name the game's listener has.
                            host.Scripts().Clear(host.Name(queue));
                        } else {
                            QueueScripts::Script script;
                            (void)request.getBool("SILENT", script.silent);
                            int32_t code = 0;
                            (void)request.getI32("CODE", code);
                            script.code = code;
                            const char* reason = nullptr;
                            if (request.getString("REASON", reason) == NETMSG_OK && reason)
                                script.reason = reason;
                            host.Scripts().Set(host.Name(queue), std::move(script));
                        }
                        service.Reply(0, nullptr, nullptr);
                    });
    host.AddService("TEST.SERVICE.ECHO", Echo);
    // Four registrations of one name let slow requests overlap instead of each waiting out the
    // delay of the one before.
    for (int i = 0; i < 4; ++i)
        host.AddService("TEST.SERVICE.SLOW", SlowEcho);

    // Without the list there is nothing to update, so the update service is left out while the
    // services registered above stay.
    NetListSend* list = host.AddList("TEST.LIST.ITEMS", "ITEM_ID");
    if (!list)
        return;
    // Every update runs on this listener's delivery thread, the list's one
    // owner thread.
    host.AddService("TEST.SERVICE.LIST.UPDATE", [list](ServiceListener& service,
                                                       const NetMsg& request) {
        // The order of the fields decides the result: "ADD" of key 7 followed by "DEL" of 7 leaves
        // no such item, the reverse leaves the new one. Fields with another name or type are
        // passed over without an error.
        list->BeginBatch();
        for (uint32_t i = 0; i < request.getFieldCount(); ++i) {
            const NetMsgField& field = request.fieldAt(i);
            const char* name = field.getName();
            if (!name)
                continue;
            if (std::strcmp(name, "ADD") == 0 && field.getType() == NETMSG_MSG && field.msgValue())
                list->AddItem(*field.msgValue());
            else if (std::strcmp(name, "DEL") == 0 && field.getType() == NETMSG_STRING)
                list->DeleteKey(field.textValue());
        }
        list->CommitBatch();
        NetMsg reply;
        {
            // Counted after the commit, so "COUNT" includes this batch; the list's own lock guards
            // the read of its size.
            std::lock_guard<NetList> lock(*list);
            reply.addI32("COUNT", static_cast<int32_t>(list->size()));
        }
        TT_LOG(wxLOG_Debug, SV_LOG_REQUEST, "List %s updated", ttFromUtf8(list->GetName()));
        service.ReplySuccess(0, nullptr, &reply);
    });
}
