// Snapshot requests of the services' lists, rate-limited per connection.
#include "services/ServiceListSend.h"

#include <algorithm>

#include <cms/cms.h>

#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/RequestGuard.h"
#include "services/ServiceLog.h"

namespace {
// Buckets kept before the full ones are forgotten.
constexpr size_t kPruneAbove = 1024;
}  // namespace

bool SnapshotLimiter::Take(const std::string& connection, Clock::time_point now)
{
    if (m_buckets.size() > kPruneAbove) {
        for (auto it = m_buckets.begin(); it != m_buckets.end();)
            it = now - it->second.last > kRefill * kBurst ? m_buckets.erase(it) : std::next(it);
    }
    auto [it, fresh] = m_buckets.try_emplace(connection);
    Bucket& bucket = it->second;
    if (!fresh) {
        const double refilled = std::chrono::duration<double>(now - bucket.last) /
                                std::chrono::duration<double>(kRefill);
        bucket.tokens = std::min<double>(kBurst, bucket.tokens + refilled);
    }
    bucket.last = now;
    if (bucket.tokens < 1.0)
        return false;
    bucket.tokens -= 1.0;
    return true;
}

void ServiceListSend::onMessage(const cms::Message* message)
{
    if (message->getCMSType() != "Advisory" &&
        !m_limiter.Take(RequestGuard::SenderConnection(message->getCMSMessageID()),
                        SnapshotLimiter::Clock::now())) {
        TT_LOG(wxLOG_Debug, SV_LOG_DROPPED, "Dropped a snapshot request of %s: asked too often",
               ttFromUtf8(GetName()));
        return;
    }
    NetListSend::onMessage(message);
}
