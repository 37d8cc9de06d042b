// A game whose queues record what the session's parts send on them, and a
// one-shot and a repeating timer that record how they were started; queues
// can be taken away to play a client without a game, and given back.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "DurodIve/session/GameSenders.h"
#include "DurodIve/session/SessionTimer.h"
#include "TtGameLib/NetMsg.h"

struct SentMessage
{
    GameQueue queue;
    NetMsg message;
    bool delayed = false;
};

class RecordingSenders : public GameSenders
{
  public:
    bool Has(GameQueue queue) const override { return !m_missing.count(queue); }
    bool Send(GameQueue queue, const NetMsg& message) override
    {
        return Record(queue, message, false);
    }
    bool SendDelayed(GameQueue queue, const NetMsg& message) override
    {
        return Record(queue, message, true);
    }

    // The queue is gone (no game); Remove of every queue is a client alone.
    void Remove(GameQueue queue) { m_missing.insert(queue); }
    void RemoveAll()
    {
        for (size_t q = 0; q < kGameQueueCount; ++q)
            m_missing.insert(GameQueue(q));
    }
    // Every queue is there again (a game network opened).
    void RestoreAll() { m_missing.clear(); }

    const std::vector<SentMessage>& Sent() const { return m_sent; }
    void ClearSent() { m_sent.clear(); }
    // The messages sent on one queue, in order.
    std::vector<NetMsg> On(GameQueue queue) const
    {
        std::vector<NetMsg> messages;
        for (const SentMessage& sent : m_sent)
            if (sent.queue == queue)
                messages.push_back(sent.message);
        return messages;
    }

  private:
    bool Record(GameQueue queue, const NetMsg& message, bool delayed)
    {
        if (!Has(queue))
            return false;
        m_sent.push_back({queue, message, delayed});
        return true;
    }

    std::set<GameQueue> m_missing;
    std::vector<SentMessage> m_sent;
};

class RecordingTimer : public SessionTimer
{
  public:
    bool IsRunning() const override { return m_running; }
    void StartOnce(int delayMs) override
    {
        m_running = true;
        m_starts.push_back(delayMs);
    }
    void Stop() override { m_running = false; }
    // The tick: the timer is no longer running.
    void Fire() { m_running = false; }
    const std::vector<int>& Starts() const { return m_starts; }

  private:
    bool m_running = false;
    std::vector<int> m_starts;
};

class RecordingRepeatingTimer : public RepeatingSessionTimer
{
  public:
    bool IsRunning() const override { return m_period != 0; }
    void Start(int periodMs) override { m_period = periodMs; }
    void Stop() override { m_period = 0; }
    // The period it ticks at; 0 when stopped.
    int Period() const { return m_period; }

  private:
    int m_period = 0;
};

// A string field of a message, or "<absent>".
inline std::string Text(const NetMsg& message, const char* field)
{
    const char* text = nullptr;
    if (message.getString(field, text) != NETMSG_OK || !text)
        return "<absent>";
    return text;
}
