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
// - Hashing slots: at most slots hashes run at once; a log-on that finds no
//   slot free within its wait is refused as busy.
//
//   LogonGate gate(2);
//   if (!gate.MayTry(user, connection, now)) refuse "too many tries";
//   auto slot = gate.TakeSlot(std::chrono::seconds(2));
//   if (!slot) refuse "busy";
//   ... hash ...; gate.Failed(user, connection, now) or gate.Succeeded(user);
//
// Thread rules: any thread (one lock).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class LogonGate
{
  public:
    using Clock = std::chrono::steady_clock;

    // Failures that cost no wait: per account and per connection.
    static constexpr int kFreeAccountFailures = 3;
    static constexpr int kFreeConnectionFailures = 10;

    explicit LogonGate(int slots);
    ~LogonGate();
    LogonGate(const LogonGate&) = delete;
    LogonGate& operator=(const LogonGate&) = delete;

    // Whether the account may be tried from the connection at now.
    bool MayTry(const std::string& account, const std::string& connection, Clock::time_point now);
    void Failed(const std::string& account, const std::string& connection, Clock::time_point now);
    void Succeeded(const std::string& account);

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
    // A slot, waiting at most wait for one; null when none came free.
    std::unique_ptr<Slot> TakeSlot(std::chrono::milliseconds wait);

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

    std::mutex m_lock;
    std::condition_variable m_freed;
    int m_freeSlots;
    std::unordered_map<std::string, Tries> m_accounts;
    std::unordered_map<std::string, Tries> m_connections;
};
