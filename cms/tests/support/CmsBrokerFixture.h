// Fixture, listeners and message helpers shared by the tests that talk to the
// test broker.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CmsTestSupport.h"
#include "cms/cms.h"

namespace cms::test {

// Tests derive from BrokerTest to get a broker address and connections, and hand the listeners to
// the client to record what it reports. The callbacks may run on the client's threads, so the
// recorded state is guarded by a mutex or atomic, and the test thread reads it through copies. The
// free functions turn text into a bytes message and back, and turn a thrown CMSException into a
// string that can be compared.
class BrokerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_url = brokerUrl();
        ASSERT_FALSE(m_url.empty()) << "no test broker (TT_TEST_BROKER_FILE)";
    }

    // A connection to the test broker; options are appended as the address's query.
    std::unique_ptr<Connection> connect(const std::string& options = std::string())
    {
        // The options become the whole query, so "a=1" gives the address followed by "?a=1". The
        // address in the broker file must therefore not carry a query already.
        ConnectionFactory factory(options.empty() ? m_url : m_url + "?" + options);
        return factory.createConnection();
    }

    std::string m_url;
};

// Keeps a copy of every message and the thread it came on.
class CollectingListener : public MessageListener
{
  public:
    void onMessage(const Message* message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The listener receives a pointer it does not own, so it stores a clone that can be read
        // after the callback returns. Both vectors grow under one lock, which keeps index i of
        // each about the same delivery.
        m_messages.push_back(message->clone());
        m_threads.push_back(std::this_thread::get_id());
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages.size();
    }
    bool waitCount(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        // count takes the mutex anew at every poll, leaving onMessage free to run in between.
        // Holding the mutex here would deadlock, as it is not recursive.
        return waitFor([&] { return count() >= n; }, timeout);
    }
    std::unique_ptr<Message> take(std::size_t index)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The stored message stays in place, so the same index can be taken again. An index past
        // the end throws std::out_of_range.
        return m_messages.at(index)->clone();
    }
    std::vector<std::thread::id> threads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

  private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Message>> m_messages;
    std::vector<std::thread::id> m_threads;
};

// Counts the outcomes of sends.
class CountingCallback : public AsyncCallback
{
  public:
    void onSuccess() override { ++successes; }
    void onException(const CMSException&) override { ++failures; }
    // Atomic, so a test can poll the counts while callbacks are still arriving.
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
};

// Records exception reports: their messages and error codes.
class RecordingExceptionListener : public ExceptionListener
{
  public:
    void onException(const CMSException& ex) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(ex.getMessage());
        m_codes.push_back(ex.getErrorCode());
    }
    std::vector<std::string> messages()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    std::vector<ErrorCode> codes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_codes;
    }
    // messages takes the lock itself, so this method must not hold it.
    std::size_t count() { return messages().size(); }

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_messages;
    std::vector<ErrorCode> m_codes;
};

// The message of the CMSException that f throws, or "(no exception)".
inline std::string errorOf(const std::function<void()>& f)
{
    // Only CMSException is turned into text; an exception of another type passes through to the
    // test.
    try {
        f();
    } catch (const CMSException& e) {
        return e.getMessage();
    }
    return "(no exception)";
}

inline std::unique_ptr<BytesMessage> textMessage(Session& session, const std::string& text)
{
    // The length is passed explicitly, so text with NUL bytes keeps its full size.
    return session.createBytesMessage(reinterpret_cast<const unsigned char*>(text.data()),
                                      text.size());
}

inline std::string bodyText(const Message& message)
{
    // The pointer form of the cast yields null for another message type, which becomes a readable
    // mismatch in the test instead of an exception.
    auto* bytes = dynamic_cast<const BytesMessage*>(&message);
    if (!bytes) {
        return "(not a bytes message)";
    }
    const auto& b = bytes->getBodyBytes();
    return std::string(b.begin(), b.end());
}

}  // namespace cms::test
