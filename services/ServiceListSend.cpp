// Snapshot requests of the services' lists, checked and rate-limited.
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

void SnapshotLimiter::Bucket::Refill(Clock::time_point now, int burst,
                                     std::chrono::milliseconds refill)
{
    // Fractions of a token are kept, so frequent calls lose nothing: with a refill of 2000 ms, 500
    // ms since last add 0.25.
    const double refilled =
        std::chrono::duration<double>(now - last) / std::chrono::duration<double>(refill);
    tokens = std::min<double>(burst, tokens + refilled);
    last = now;
}

bool SnapshotLimiter::Take(const std::string& connection, Clock::time_point now)
{
    // Forgets buckets untouched for more than kRefill * kBurst, 6 s: even an empty one would have
    // its 3 tokens again by then, and a new bucket starts full, so erasing changes no decision.
    if (m_buckets.size() > kPruneAbove) {
        for (auto it = m_buckets.begin(); it != m_buckets.end();)
            it = now - it->second.last > kRefill * kBurst ? m_buckets.erase(it) : std::next(it);
    }
    auto [it, fresh] = m_buckets.try_emplace(connection, Bucket{kBurst, now});
    Bucket& own = it->second;
    if (!fresh)
        own.Refill(now, kBurst, kRefill);
    // last starts at the clock's epoch, so until the first snapshot is granted the full shared
    // bucket is only stamped with the time.
    if (m_sharedUsed)
        m_shared.Refill(now, kListBurst, kListRefill);
    else
        m_shared.last = now;
    // Both buckets are tested before either pays, so a refused request costs no token in either.
    if (own.tokens < 1.0 || m_shared.tokens < 1.0)
        return false;
    m_sharedUsed = true;
    own.tokens -= 1.0;
    m_shared.tokens -= 1.0;
    return true;
}

ServiceListSend::ServiceListSend(const char* keyField) : NetListSend(keyField)
{
    // Room for the message's header and properties.
    SetSnapshotBytes(kMaxOutgoingBytes - (64u << 10));
}

void ServiceListSend::onMessage(const cms::Message* message)
{
    if (message->getCMSType() != "Advisory") {
        // A request with a foreign reply-to is dropped before the limiter runs, so it takes no
        // token.
        const char* dropped = nullptr;
        if (!RequestGuard::RepliesToSender(*message))
            dropped = "its reply-to is not the asker's own";
        else if (!m_limiter.Take(RequestGuard::SenderConnection(message->getCMSMessageID()),
                                 SnapshotLimiter::Clock::now()))
            dropped = "asked too often";
        if (dropped) {
            TT_LOG(wxLOG_Debug, SV_LOG_DROPPED, "Dropped a snapshot request of %s: %s",
                   ttFromUtf8(GetName()), dropped);
            return;
        }
    }
    NetListSend::onMessage(message);
}
