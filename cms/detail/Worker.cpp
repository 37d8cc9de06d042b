// Task thread of a connection (send completions and exception reports).
#include "cms/detail/Worker.h"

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
    m_thread = std::thread(&Worker::run, m_state);
    m_id = m_thread.get_id();
}

Worker::~Worker()
{
    stop();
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

void Worker::run(std::shared_ptr<State> state)
{
    for (;;) {
        std::function<void()> task;
        {
            MutexLock lock(state->mutex);
            lock.wait(state->cv, [&]() NO_THREAD_SAFETY_ANALYSIS {
                return state->stopping || !state->tasks.empty();
            });
            if (state->tasks.empty()) {
                return;
            }
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
        }
        task();
    }
}

}  // namespace cms::detail
