// QueueScripts: the scripted answers of the stand-in's queues.
#include "services/QueueScripts.h"

#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/ServiceHost.h"
#include "services/ServiceLog.h"

// Set and Clear edit a table that Intercept consults under the name the replier reports, so
// scripts need the exact full queue name. A script answers every request until it is replaced or
// cleared.
void QueueScripts::Set(const std::string& queue, Script script)
{
    cms::MutexLock lock(m_lock);
    m_scripts[queue] = std::move(script);
}

void QueueScripts::Clear(const std::string& queue)
{
    cms::MutexLock lock(m_lock);
    m_scripts.erase(queue);
}

bool QueueScripts::Intercept(ServiceReplier& service) const
{
    Script script;
    {
        cms::MutexLock lock(m_lock);
        const auto it = m_scripts.find(service.GetName());
        if (it == m_scripts.end())
            return false;
        // Copied so that the reply is sent without holding the lock.
        script = it->second;
    }
    TT_LOG(wxLOG_Debug, SV_LOG_REQUEST, "Scripted answer on %s: %s", ttFromUtf8(service.GetName()),
           script.silent ? wxString("none") : wxString::Format("%d", script.code));
    if (!script.silent)
        service.Reply(script.code, script.reason.c_str(), nullptr);
    // True for a silent script too: the caller must not handle the request.
    return true;
}
