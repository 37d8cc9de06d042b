// ChatRefreshPacer: when the chat list repaints after new entries. An entry
// (re)starts the list's one-shot refresh with 100 ms, so that rows arriving
// close together (the snapshot of a join) cause one refresh; but a refresh is
// never put off more than 500 ms after the first entry waiting for it, so a
// steady stream of rows still shows. Times in milliseconds of any monotonic
// clock. GUI thread.
#pragma once

#include <cstdint>
#include <optional>

class ChatRefreshPacer
{
  public:
    static constexpr int kQuietMs = 100;
    static constexpr int kLongestMs = 500;

    // An entry was added at nowMs: the delay to (re)start the one-shot timer
    // with, or none to leave the running timer alone (it fires in time).
    std::optional<int> OnEntry(int64_t nowMs);
    // The timer fired: the waiting entries are shown.
    void OnRefreshed() { m_firstWaiting.reset(); }

  private:
    std::optional<int64_t> m_firstWaiting;  // when the oldest unshown entry came
};
