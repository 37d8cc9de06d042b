// QueueScripts: scripted answers of the stand-in's queues for tests. A script
// names a queue (with the host's prefix) and says how its requests are
// answered instead of by the service: with a CODE and REASON, or not at all
// (the sender times out). Only the test services set scripts, so a run
// without --test-services never has one.
//
//   scripts.Set("p.G1.SERVICE.RESOURCE.DOWNLOAD_PIECE", {8, "Try later", false});
//   if (scripts.Intercept(service)) return;   // in a queue's handler
//   scripts.Clear("p.G1.SERVICE.RESOURCE.DOWNLOAD_PIECE");
//
// Thread rules: any thread; one lock guards the table.
#pragma once

#include <map>
#include <string>

#include "cms/ThreadAnnotations.h"

class ServiceReplier;

class QueueScripts
{
  public:
    struct Script
    {
        int code = 0;
        std::string reason;
        bool silent = false;  // no answer at all
    };

    void Set(const std::string& queue, Script script);
    void Clear(const std::string& queue);
    // Answers the request service is handling by its queue's script; false
    // (nothing sent) when the queue has none.
    bool Intercept(ServiceReplier& service) const;

  private:
    mutable cms::Mutex m_lock;
    std::map<std::string, Script> m_scripts GUARDED_BY(m_lock);
};
