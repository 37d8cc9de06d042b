// A thread that runs posted tasks one at a time, in order. post() is safe from any thread;
// stop() from any thread, including a task of this worker. Whatever a task throws is caught on
// the worker's thread and handed to the fault handler; the worker then goes on with the next.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "cms/ThreadAnnotations.h"

namespace cms::detail {

class Worker
{
  public:
    // Told, on the worker's thread, the description of what a task threw.
    using FaultHandler = std::function<void(const std::string& description)>;

    Worker();
    ~Worker();  // stop()
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Replaces the fault handler (none at first: faults are dropped). Whatever the handler
    // itself throws is dropped.
    void setFaultHandler(FaultHandler handler);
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
        FaultHandler onFault GUARDED_BY(mutex);
    };
    // The thread: takes and runs tasks until stopped; never lets an exception out.
    static void run(const std::shared_ptr<State>& state) noexcept;
    // Waits for the next task; false once stopping with nothing left to run.
    static bool takeTask(State& state, std::function<void()>& task);
    static void reportFault(State& state, const std::string& description) noexcept;

    std::shared_ptr<State> m_state;
    std::thread m_thread;
    std::thread::id m_id;
};

// Joins a thread, or detaches it when called from that thread itself (its state must then be
// kept alive by the thread).
void joinOrDetach(std::thread& thread);

}  // namespace cms::detail
