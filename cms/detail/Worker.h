// A thread that runs posted tasks one at a time, in order. post() is safe from any thread;
// stop() from any thread, including a task of this worker.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <thread>

#include "cms/detail/ThreadAnnotations.h"

namespace cms::detail {

class Worker
{
  public:
    Worker();
    ~Worker();  // stop()
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Queues a task; tasks posted after stop() are dropped.
    void post(std::function<void()> task);
    // Runs the tasks already queued, then ends the thread. Called from a task of this worker
    // it returns at once and the thread ends after that task (and the rest of the queue).
    void stop();
    bool isCurrentThread() const;

  private:
    struct State
    {
        Mutex mutex;
        std::condition_variable cv;
        std::deque<std::function<void()>> tasks GUARDED_BY(mutex);
        bool stopping GUARDED_BY(mutex) = false;
    };
    static void run(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
    std::thread::id m_id;
};

// Joins a thread, or detaches it when called from that thread itself (its state must then be
// kept alive by the thread).
void joinOrDetach(std::thread& thread);

}  // namespace cms::detail
