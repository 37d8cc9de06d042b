// ServiceListSend: a list the services publish, whose snapshot requests are
// rate-limited per requesting connection. Every ".INITIAL" request sends the
// whole list to every receiver, so one connection asking again and again
// would fill the broker and every receiver with copies: each connection gets
// kBurst snapshots at once and one more every kRefill after, per list; the
// requests beyond are dropped (logged at debug level). A receiver that asks
// once when it starts, and again after a lost batch, never meets the limit.
//
// Thread rules: as NetListSend (requests on the delivery thread).
#pragma once

#include <chrono>
#include <string>
#include <unordered_map>

#include "TtGameLib/NetListSend.h"

// Token buckets of snapshot requests by connection id.
class SnapshotLimiter
{
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kBurst = 3;
    static constexpr std::chrono::milliseconds kRefill{2000};

    // Whether the connection may have a snapshot at now (and takes it).
    bool Take(const std::string& connection, Clock::time_point now);

  private:
    struct Bucket
    {
        double tokens = kBurst;
        Clock::time_point last;
    };
    std::unordered_map<std::string, Bucket> m_buckets;
};

class ServiceListSend : public NetListSend
{
  public:
    using NetListSend::NetListSend;
    void onMessage(const cms::Message* message) override;

  private:
    SnapshotLimiter m_limiter;  // delivery thread
};
