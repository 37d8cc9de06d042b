// Task thread of a connection (send completions and exception reports).
#include "cms/detail/Worker.h"

#include "cms/detail/LastResort.h"

namespace cms::detail {

void joinOrDetach(std::thread& thread)
{
    if (!thread.joinable()) {
        return;
    }
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else {
        thread.join();
    }
}

Worker::Worker() : m_state(std::make_shared<State>())
{
    m_thread = std::thread([state = m_state]() { run(state); });
    m_id = m_thread.get_id();
}

Worker::~Worker()
{
    stop();
}

void Worker::setFaultHandler(FaultHandler handler)
{
    MutexLock lock(m_state->mutex);
    m_state->onFault = std::move(handler);
}

void Worker::post(std::function<void()> task)
{
    {
        MutexLock lock(m_state->mutex);
        if (m_state->stopping) {
            return;
        }
        m_state->tasks.push_back(std::move(task));
    }
    m_state->cv.notify_one();
}

void Worker::stop()
{
    {
        MutexLock lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->cv.notify_one();
    joinOrDetach(m_thread);
}

bool Worker::isCurrentThread() const
{
    return std::this_thread::get_id() == m_id;
}

void Worker::run(const std::shared_ptr<State>& state) noexcept
{
    // A task's fault is reported and the next task runs; a fault of the queue itself (which
    // only a failing mutex could cause) is reported and ends the thread.
    std::optional<std::string> queueFault = runCatching([&] {
        std::function<void()> task;
        while (takeTask(*state, task)) {
            if (std::optional<std::string> fault = runCatching(task)) {
                reportFault(*state, *fault);
            }
            task = nullptr;  // the task's captures go before the next wait
        }
    });
    if (queueFault) {
        reportFault(*state, *queueFault);
    }
}

bool Worker::takeTask(State& state, std::function<void()>& task)
{
    MutexLock lock(state.mutex);
    lock.wait(state.cv,
              [&]() REQUIRES(state.mutex) { return state.stopping || !state.tasks.empty(); });
    if (state.tasks.empty()) {
        return false;
    }
    task = std::move(state.tasks.front());
    state.tasks.pop_front();
    return true;
}

void Worker::reportFault(State& state, const std::string& description) noexcept
{
    runCatching([&] {
        FaultHandler handler;
        {
            MutexLock lock(state.mutex);
            handler = state.onFault;
        }
        if (handler) {
            handler(description);
        }
    });
}

}  // namespace cms::detail
