// Log-on back-off and the bounded hashing slots.
#include "services/lobby/LogonGate.h"

#include <algorithm>
#include <cctype>

namespace {

// BackOff starts at the first value and doubles up to the second. Both rests below are longer than
// the longest wait, so dropping a rested count never cuts a wait short.
constexpr std::chrono::milliseconds kFirstWait{500};
constexpr std::chrono::milliseconds kMostWait{30000};
constexpr std::chrono::minutes kAccountRest{15};
constexpr std::chrono::minutes kConnectionRest{1};
// How long a success makes an account or a connection Known.
constexpr std::chrono::hours kAccountKnown{24 * 30};
constexpr std::chrono::hours kConnectionKnown{24};
// Counts kept before old ones are pruned.
constexpr size_t kPruneAbove = 10000;

// Every key of the account maps goes through here, so a change of case does not start a new count.
// Connection keys are used as given.
std::string Folded(const std::string& account)
{
    std::string out = account;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

// At least one slot is kept, as with none every TakeSlot call would end without a slot. m_slots is
// declared before m_freeSlots, so it is set when the latter copies it.
LogonGate::LogonGate(int slots) : m_slots(std::max(1, slots)), m_freeSlots(m_slots) {}

LogonGate::~LogonGate() = default;

std::chrono::milliseconds LogonGate::BackOff(int failures, int free)
{
    if (failures <= free)
        return std::chrono::milliseconds(0);
    // With 3 free failures, the 4th gives no doubling and 500 ms, the 6th two and 2000 ms; the
    // 10th would give 32000 ms and is cut to 30000. The limit of 16 keeps the shift within an int
    // however high the count goes.
    const int doublings = std::min(failures - free - 1, 16);
    return std::min(kFirstWait * (1 << doublings), kMostWait);
}

bool LogonGate::Waiting(const Tries& tries, int free, Clock::time_point now)
{
    return now < tries.last + BackOff(tries.failures, free);
}

// The account and the connection are checked separately, and either can refuse. Asking counts as
// nothing; only Failed raises a count or restarts a wait. A rested count is erased here, so the
// next failure is again the first.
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
    // Runs before the pointers below are taken, since erasing an entry would leave a pointer to it
    // dangling.
    Prune(now);
    for (Tries* tries : {&m_accounts[Folded(account)], &m_connections[connection]}) {
        ++tries->failures;
        tries->last = now;
    }
    // Only the latest kPressureFailures times are kept, which is all UnderPressure needs to tell
    // whether that many fall within the window.
    m_recentFailures.push_back(now);
    if (m_recentFailures.size() > static_cast<size_t>(kPressureFailures))
        m_recentFailures.pop_front();
}

void LogonGate::Succeeded(const std::string& account, const std::string& connection,
                          Clock::time_point now)
{
    std::lock_guard<std::mutex> held(m_lock);
    Prune(now);
    const std::string folded = Folded(account);
    // Only the account's count is cleared. The connection keeps its own until it has rested, so
    // one good log-on does not excuse failures on other names.
    m_accounts.erase(folded);
    m_knownAccounts[folded] = now;
    // An empty connection name is not remembered, or all tries without one would share its Known
    // standing.
    if (!connection.empty())
        m_knownConnections[connection] = now;
}

int LogonGate::Recent(const std::unordered_map<std::string, Tries>& map, const std::string& key,
                      Clock::time_point now, std::chrono::minutes rest)
{
    auto it = map.find(key);
    // A rested count reads as 0 even while its entry is still in the map, so the result does not
    // depend on when MayTry or Prune erases it.
    return it == map.end() || now - it->second.last > rest ? 0 : it->second.failures;
}

LogonGate::Standing LogonGate::StandingOf(const std::string& account, const std::string& connection,
                                          Clock::time_point now)
{
    std::lock_guard<std::mutex> held(m_lock);
    const std::string folded = Folded(account);
    const int accountFailures = Recent(m_accounts, folded, now, kAccountRest);
    const int connectionFailures = Recent(m_connections, connection, now, kConnectionRest);
    // Tested first, so that recent failures outweigh an earlier success. A single connection
    // failure is not enough for Failing, but it stops the connection from making the try Known;
    // the account still can.
    if (connectionFailures > 1 || accountFailures >= kFreeAccountFailures)
        return Standing::Failing;
    const auto knownAccount = m_knownAccounts.find(folded);
    if (accountFailures == 0 && knownAccount != m_knownAccounts.end() &&
        now - knownAccount->second <= kAccountKnown)
        return Standing::Known;
    const auto knownConnection = m_knownConnections.find(connection);
    if (connectionFailures == 0 && knownConnection != m_knownConnections.end() &&
        now - knownConnection->second <= kConnectionKnown)
        return Standing::Known;
    return Standing::Unknown;
}

// The caller must hold m_lock, as TakeSlot does. Times that have left the window are dropped from
// the front, and what remains is counted.
bool LogonGate::UnderPressure(Clock::time_point now)
{
    while (!m_recentFailures.empty() && now - m_recentFailures.front() > kPressureWindow)
        m_recentFailures.pop_front();
    return m_recentFailures.size() >= static_cast<size_t>(kPressureFailures);
}

// The caller must hold m_lock. Only entries that the other methods already treat as expired are
// erased, so no answer changes; a map full of fresh entries stays above the limit.
void LogonGate::Prune(Clock::time_point now)
{
    if (m_accounts.size() > kPruneAbove)
        for (auto it = m_accounts.begin(); it != m_accounts.end();)
            it = now - it->second.last > kAccountRest ? m_accounts.erase(it) : std::next(it);
    if (m_connections.size() > kPruneAbove)
        for (auto it = m_connections.begin(); it != m_connections.end();)
            it = now - it->second.last > kConnectionRest ? m_connections.erase(it) : std::next(it);
    if (m_knownAccounts.size() > kPruneAbove)
        for (auto it = m_knownAccounts.begin(); it != m_knownAccounts.end();)
            it = now - it->second > kAccountKnown ? m_knownAccounts.erase(it) : std::next(it);
    if (m_knownConnections.size() > kPruneAbove)
        for (auto it = m_knownConnections.begin(); it != m_knownConnections.end();)
            it = now - it->second > kConnectionKnown ? m_knownConnections.erase(it) : std::next(it);
}

size_t LogonGate::Waiting()
{
    std::lock_guard<std::mutex> held(m_lock);
    return m_line.size();
}

std::unique_ptr<LogonGate::Slot> LogonGate::TakeSlot(Standing standing,
                                                     std::chrono::milliseconds wait,
                                                     Clock::time_point now)
{
    std::unique_lock<std::mutex> held(m_lock);
    if (standing != Standing::Known && UnderPressure(now)) {
        if (standing == Standing::Failing) {
            // Under pressure a Failing try gets a slot only if one is free and nobody is waiting,
            // and it never joins the line.
            if (m_freeSlots == 0 || !m_line.empty())
                return nullptr;
            --m_freeSlots;
            return std::make_unique<Slot>(*this);
        }
        // The line is sorted by standing, so everything from here to its end is Unknown or
        // Failing. With 2 slots, a third such try is refused while two wait; Known ones are not
        // counted.
        const auto worse = m_line.lower_bound({static_cast<int>(Standing::Unknown), 0});
        if (std::distance(worse, m_line.end()) >= m_slots)
            return nullptr;
    }
    // The arrival number makes each ticket unique and orders equal standings by age: {0, 7} goes
    // before {1, 3}, and {1, 3} before {1, 5}.
    const std::pair<int, uint64_t> ticket{static_cast<int>(standing), m_arrivals++};
    m_line.insert(ticket);
    const bool mine =
        m_freed.wait_for(held, wait, [&] { return m_freeSlots > 0 && *m_line.begin() == ticket; });
    // The ticket goes on a timeout too; left at the front, it would block everyone behind it.
    m_line.erase(ticket);
    // The next in line may find a slot too, or be first now.
    m_freed.notify_all();
    if (!mine)
        return nullptr;
    --m_freeSlots;
    return std::make_unique<Slot>(*this);
}

LogonGate::Slot::~Slot()
{
    // A slot that was moved from has no gate and gives nothing back. For all others the gate must
    // still exist here.
    if (!m_gate)
        return;
    {
        std::lock_guard<std::mutex> held(m_gate->m_lock);
        ++m_gate->m_freeSlots;
    }
    // All are woken because only the first in line may proceed, and waking a single thread could
    // pick another one.
    m_gate->m_freed.notify_all();
}
