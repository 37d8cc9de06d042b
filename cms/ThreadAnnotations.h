// Clang thread-safety annotations with an annotated mutex, scoped lock and condition wait,
// for every library of the program: a field names the mutex that guards it (GUARDED_BY), a
// function the mutex it needs held (REQUIRES) or must not hold (EXCLUDES), and clang checks
// each access at compile time (-Wthread-safety). std::mutex carries no annotations, so a
// guarded field's mutex is a Mutex and its scope lock a MutexLock. The macros expand to
// nothing on other compilers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define CMS_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define CMS_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) CMS_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY CMS_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) CMS_THREAD_ANNOTATION(guarded_by(x))
#define REQUIRES(...) CMS_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) CMS_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) CMS_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) CMS_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) CMS_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) CMS_THREAD_ANNOTATION(lock_returned(x))

namespace cms {

class CAPABILITY("mutex") Mutex
{
  public:
    void lock() ACQUIRE() { m_mutex.lock(); }
    void unlock() RELEASE() { m_mutex.unlock(); }
    std::mutex& native() { return m_mutex; }

  private:
    std::mutex m_mutex;
};

// Holds a Mutex for its scope; also the handle for waiting on a condition variable.
class SCOPED_CAPABILITY MutexLock
{
  public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~MutexLock() RELEASE() { m_mutex.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    // Temporarily releases the lock while the predicate is false.
    template <class Pred>
    void wait(std::condition_variable& cv, Pred pred)
    {
        std::unique_lock<std::mutex> lock(m_mutex.native(), std::adopt_lock);
        cv.wait(lock, pred);
        lock.release();
    }

    // As wait(); false when the deadline passed with the predicate still false.
    template <class Pred>
    bool waitUntil(std::condition_variable& cv, std::chrono::steady_clock::time_point deadline,
                   Pred pred)
    {
        std::unique_lock<std::mutex> lock(m_mutex.native(), std::adopt_lock);
        bool ok = cv.wait_until(lock, deadline, pred);
        lock.release();
        return ok;
    }

  private:
    Mutex& m_mutex;
};

}  // namespace cms
