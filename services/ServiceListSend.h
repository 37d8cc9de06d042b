// ServiceListSend: a list the services publish, whose snapshot requests are
// checked and rate-limited. A snapshot goes to the asking receiver alone
// (its request's reply-to, which must be a temporary topic of the asking
// connection; a request naming anything else is dropped), or to every
// receiver when the request names none. A connection asking again and again
// would still keep the services encoding the whole list: each connection
// gets kBurst snapshots at once and one more every kRefill after, per list,
// and all connections together (one account may open many) kListBurst at
// once and one more every kListRefill after; the requests beyond are dropped
// (logged at debug level), as the list protocol answers no refusal. A
// receiver that asks once when it starts, and again after a lost batch, never
// meets the limits, nor do a few hundred receivers joining at once.
//
// Thread rules: as NetListSend (requests on the delivery thread).
#pragma once

#include <chrono>
#include <string>
#include <unordered_map>

#include "TtGameLib/NetListSend.h"

// Token buckets of snapshot requests by connection id, and one of every
// connection together.
class SnapshotLimiter
{
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kBurst = 3;
    static constexpr std::chrono::milliseconds kRefill{2000};
    static constexpr int kListBurst = 256;
    static constexpr std::chrono::milliseconds kListRefill{50};

    // Whether the connection may have a snapshot at now (and takes it from
    // its own bucket and the shared one).
    bool Take(const std::string& connection, Clock::time_point now);

  private:
    struct Bucket
    {
        double tokens;
        Clock::time_point last;
        // Refills to now, at most to burst, one token every refill.
        void Refill(Clock::time_point now, int burst, std::chrono::milliseconds refill);
    };
    std::unordered_map<std::string, Bucket> m_buckets;
    Bucket m_shared{kListBurst, Clock::time_point()};
    bool m_sharedUsed = false;
};

// A list of more than kMaxOutgoingBytes goes out as several snapshot
// messages of at most that many bytes.
class ServiceListSend : public NetListSend
{
  public:
    explicit ServiceListSend(const char* keyField = nullptr);
    void onMessage(const cms::Message* message) override;

  private:
    SnapshotLimiter m_limiter;  // delivery thread
};
