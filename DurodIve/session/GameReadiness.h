// GameReadiness: when a starting game is ready. Each of the game's lists
// counts once, when it ends its first batch; the list that completes the
// expected count makes the game ready, once. GUI thread.
#pragma once

#include <set>

class GameReadiness
{
  public:
    static constexpr int kExpectedLists = 6;

    // A batch of the list with that event id ended: true when this made the
    // game ready (the ready event is to be queued); false for a list heard
    // from before, before the count is complete, and once ready.
    bool Heard(int listId);
    bool IsReady() const { return m_ready; }
    int ExpectedLists() const { return kExpectedLists; }
    bool HasHeard(int listId) const { return m_heard.count(listId) != 0; }

  private:
    std::set<int> m_heard;  // event ids of the lists heard from
    bool m_ready = false;
};
