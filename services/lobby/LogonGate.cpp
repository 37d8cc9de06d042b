// Log-on back-off and the bounded hashing slots.
#include "services/lobby/LogonGate.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::chrono::milliseconds kFirstWait{500};
constexpr std::chrono::milliseconds kMostWait{30000};
constexpr std::chrono::minutes kAccountRest{15};
constexpr std::chrono::minutes kConnectionRest{1};
// Counts kept before old ones are pruned.
constexpr size_t kPruneAbove = 10000;

std::string Folded(const std::string& account)
{
    std::string out = account;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

LogonGate::LogonGate(int slots) : m_freeSlots(std::max(1, slots)) {}

LogonGate::~LogonGate() = default;

std::chrono::milliseconds LogonGate::BackOff(int failures, int free)
{
    if (failures <= free)
        return std::chrono::milliseconds(0);
    const int doublings = std::min(failures - free - 1, 16);
    return std::min(kFirstWait * (1 << doublings), kMostWait);
}

bool LogonGate::Waiting(const Tries& tries, int free, Clock::time_point now)
{
    return now < tries.last + BackOff(tries.failures, free);
}

bool LogonGate::MayTry(const std::string& account, const std::string& connection,
                       Clock::time_point now)
{
    std::lock_guard<std::mutex> held(m_lock);
    auto a = m_accounts.find(Folded(account));
    if (a != m_accounts.end()) {
        if (now - a->second.last > kAccountRest)
            m_accounts.erase(a);
        else if (Waiting(a->second, kFreeAccountFailures, now))
            return false;
    }
    auto c = m_connections.find(connection);
    if (c != m_connections.end()) {
        if (now - c->second.last > kConnectionRest)
            m_connections.erase(c);
        else if (Waiting(c->second, kFreeConnectionFailures, now))
            return false;
    }
    return true;
}

void LogonGate::Failed(const std::string& account, const std::string& connection,
                       Clock::time_point now)
{
    std::lock_guard<std::mutex> held(m_lock);
    Prune(now);
    for (Tries* tries : {&m_accounts[Folded(account)], &m_connections[connection]}) {
        ++tries->failures;
        tries->last = now;
    }
}

void LogonGate::Succeeded(const std::string& account)
{
    std::lock_guard<std::mutex> held(m_lock);
    m_accounts.erase(Folded(account));
}

void LogonGate::Prune(Clock::time_point now)
{
    if (m_accounts.size() > kPruneAbove)
        for (auto it = m_accounts.begin(); it != m_accounts.end();)
            it = now - it->second.last > kAccountRest ? m_accounts.erase(it) : std::next(it);
    if (m_connections.size() > kPruneAbove)
        for (auto it = m_connections.begin(); it != m_connections.end();)
            it = now - it->second.last > kConnectionRest ? m_connections.erase(it) : std::next(it);
}

std::unique_ptr<LogonGate::Slot> LogonGate::TakeSlot(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> held(m_lock);
    if (!m_freed.wait_for(held, wait, [this] { return m_freeSlots > 0; }))
        return nullptr;
    --m_freeSlots;
    return std::make_unique<Slot>(*this);
}

LogonGate::Slot::~Slot()
{
    if (!m_gate)
        return;
    {
        std::lock_guard<std::mutex> held(m_gate->m_lock);
        ++m_gate->m_freeSlots;
    }
    m_gate->m_freed.notify_one();
}
