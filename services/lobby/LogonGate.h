// LogonGate: who may try a log-on now, and the few threads that hash
// passwords. A log-on costs a password hash (hundreds of milliseconds), so
// without bounds a stream of wrong log-ons would keep every hashing thread
// busy and real log-ons would time out.
//
// - Back-off per account (the user name as typed, case-folded) and per
//   connection: the first failures are free, each later one doubles the
//   wait before the next try (from 0.5 s up to 30 s); a try in a wait is
//   refused at once, without hashing. A success clears its account's count;
//   a count that rested for a quarter of an hour (an account) or a minute
//   (a connection) starts again from nothing.
// - Hashing slots: at most slots hashes run at once, and a free slot goes to
//   the best standing waiting for one (then the longest waiting). Known: an
//   account or a connection that logged on here in the last days, without
//   failures since. Unknown: no failures either. Failing: a connection that
//   failed more than once, or an account beyond its free failures.
// - Pressure: while many log-ons fail (a flood spread over many connections
//   and names, which no back-off catches), Unknown tries wait for a slot
//   only while fewer than slots of them wait already, Failing ones never
//   wait, and both are refused as busy at once otherwise: the flood costs at
//   most the slots, and Known log-ons go first. Without pressure every try
//   waits in turn.
//
//   LogonGate gate(2);
//   if (!gate.MayTry(user, connection, now)) refuse "too many tries";
//   auto slot = gate.TakeSlot(gate.StandingOf(user, connection, now), wait, now);
//   if (!slot) refuse "busy";
//   ... hash ...; gate.Failed(user, connection, now) or
//   gate.Succeeded(user, connection, now);
//
// Thread rules: any thread (one lock).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

class LogonGate
{
  public:
    using Clock = std::chrono::steady_clock;

    // Failures that cost no wait: per account and per connection.
    static constexpr int kFreeAccountFailures = 3;
    static constexpr int kFreeConnectionFailures = 10;
    // Failures of all log-ons within kPressureWindow that make pressure.
    static constexpr int kPressureFailures = 20;
    static constexpr std::chrono::seconds kPressureWindow{10};

    // How a try stands, best first.
    enum class Standing
    {
        Known,
        Unknown,
        Failing
    };

    explicit LogonGate(int slots);
    ~LogonGate();
    LogonGate(const LogonGate&) = delete;
    LogonGate& operator=(const LogonGate&) = delete;

    // Whether the account may be tried from the connection at now.
    bool MayTry(const std::string& account, const std::string& connection, Clock::time_point now);
    void Failed(const std::string& account, const std::string& connection, Clock::time_point now);
    void Succeeded(const std::string& account, const std::string& connection,
                   Clock::time_point now);
    Standing StandingOf(const std::string& account, const std::string& connection,
                        Clock::time_point now);

    // A hashing slot, given back when it goes.
    class Slot
    {
      public:
        explicit Slot(LogonGate& gate) : m_gate(&gate) {}
        ~Slot();
        Slot(Slot&& other) noexcept : m_gate(other.m_gate) { other.m_gate = nullptr; }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        Slot& operator=(Slot&&) = delete;

      private:
        LogonGate* m_gate;
    };
    // A slot, waiting at most wait for one behind better standings and
    // longer waits; null when none came free, or at once under pressure (see
    // above).
    std::unique_ptr<Slot> TakeSlot(Standing standing, std::chrono::milliseconds wait,
                                   Clock::time_point now);

    // The tries waiting for a slot now.
    size_t Waiting();

    // The wait after failures failures of which free cost nothing.
    static std::chrono::milliseconds BackOff(int failures, int free);

  private:
    struct Tries
    {
        int failures = 0;
        Clock::time_point last;
    };
    // Forgets counts that rested longer than their rest when the maps grow.
    void Prune(Clock::time_point now);
    static bool Waiting(const Tries& tries, int free, Clock::time_point now);
    // The recent failures of a map, 0 when rested.
    static int Recent(const std::unordered_map<std::string, Tries>& map, const std::string& key,
                      Clock::time_point now, std::chrono::minutes rest);
    bool UnderPressure(Clock::time_point now);

    std::mutex m_lock;
    std::condition_variable m_freed;
    int m_slots;
    int m_freeSlots;
    std::unordered_map<std::string, Tries> m_accounts;
    std::unordered_map<std::string, Tries> m_connections;
    // Last success of accounts and connections (Known).
    std::unordered_map<std::string, Clock::time_point> m_knownAccounts;
    std::unordered_map<std::string, Clock::time_point> m_knownConnections;
    // Times of the latest failures, at most kPressureFailures, oldest first.
    std::deque<Clock::time_point> m_recentFailures;
    // The tries waiting for a slot: standing, then arrival.
    std::set<std::pair<int, uint64_t>> m_line;
    uint64_t m_arrivals = 0;
};
