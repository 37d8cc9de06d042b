// Throughput and round-trip benchmarks of the broker client through a real broker (address in
// TT_BENCH_BROKER_URL, default tcp://127.0.0.1:61616). java_compare.sh runs them side by side
// with the broker's own Java client.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>

#include "cms/cms.h"

namespace {

std::string brokerUrl()
{
    const char* url = std::getenv("TT_BENCH_BROKER_URL");
    return url ? url : "tcp://127.0.0.1:61616";
}

std::string uniqueName(const char* prefix)
{
    return std::string(prefix) + "." + std::to_string(std::random_device{}());
}

// Counts the messages consumed; also hears the errors of the connections it is set on, such
// as a send the broker refused, which would otherwise leave a batch waiting for ever.
class CountingListener : public cms::MessageListener, public cms::ExceptionListener
{
  public:
    void onMessage(const cms::Message*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (++m_count >= m_target) {
            m_cv.notify_all();
        }
    }
    void onException(const cms::CMSException& e) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_error.empty()) {
            m_error = e.what();
        }
        m_cv.notify_all();
    }
    // Waits until target messages were consumed; the reason when an error came first, or when
    // no message came for a long time.
    std::string waitFor(long target)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_target = target;
        long seen = m_count;
        while (m_count < m_target && m_error.empty()) {
            if (m_cv.wait_for(lock, std::chrono::seconds(30)) == std::cv_status::timeout &&
                m_count == seen) {
                return "no message consumed for 30 s (" + std::to_string(m_count) + " of " +
                       std::to_string(m_target) + ")";
            }
            seen = m_count;
        }
        return m_error;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    long m_count = 0;
    long m_target = 0;
    std::string m_error;
};

// Non-persistent bytes messages of range(0) bytes through a queue, the consumer's session in
// acknowledge mode range(1): producer and consumer in this process on connections of their
// own, the producer sending asynchronously as the Java client does for non-persistent
// messages. Each iteration sends a batch and waits until it is consumed; a few batches before
// the timed ones warm up the connections and the broker's queue. Throughput.java does the
// same with the Java client.
void BM_Throughput(benchmark::State& state)
{
    auto size = static_cast<std::size_t>(state.range(0));
    // A batch of messages of 16 KiB and more is 8 MiB, well within the broker's limit per
    // queue (32 MiB, beyond which it refuses sends; a refusal ends the benchmark with it).
    const int kBatch = size >= 16384 ? static_cast<int>((8u << 20) / size) : 1000;
    const int kWarmUpBatches = 5;
    auto ackMode = static_cast<cms::Session::AcknowledgeMode>(state.range(1));
    CountingListener listener;  // outlives the connections it listens to
    try {
        auto consumerConnection = cms::ConnectionFactory(brokerUrl()).createConnection();
        auto producerConnection =
            cms::ConnectionFactory(brokerUrl() + "?connection.useAsyncSend=true")
                .createConnection();
        auto consumerSession = consumerConnection->createSession(ackMode);
        auto producerSession = producerConnection->createSession();
        auto queue = consumerSession->createQueue(uniqueName("bench.throughput"));
        auto consumer = consumerSession->createConsumer(queue.get());
        consumer->setMessageListener(&listener);
        consumerConnection->setExceptionListener(&listener);
        producerConnection->setExceptionListener(&listener);
        consumerConnection->start();
        auto producer = producerSession->createProducer(queue.get());
        producer->setDeliveryMode(cms::DeliveryMode::NON_PERSISTENT);
        std::vector<unsigned char> payload(size, 'x');
        auto message = producerSession->createBytesMessage(payload.data(), payload.size());
        long sent = 0;
        std::string error;
        auto sendBatch = [&] {
            for (int i = 0; i < kBatch; ++i) {
                producer->send(message.get());
            }
            sent += kBatch;
            error = listener.waitFor(sent);
            return error.empty();
        };
        for (int i = 0; i < kWarmUpBatches && error.empty(); ++i) {
            sendBatch();
        }
        for (auto _ : state) {
            if (!error.empty() || !sendBatch()) {
                state.SkipWithError(error.c_str());
                break;
            }
        }
        consumerConnection->close();
        producerConnection->close();
        if (!error.empty()) {
            return;
        }
        state.SetItemsProcessed(state.iterations() * kBatch);
        state.SetBytesProcessed(state.iterations() * kBatch * static_cast<long>(size));
    } catch (const cms::CMSException& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_Throughput)
    ->ArgNames({"size", "ack"})
    ->ArgsProduct({{100, 1024, 16384, 65536},
                   {cms::Session::AUTO_ACKNOWLEDGE, cms::Session::DUPS_OK_ACKNOWLEDGE}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Answers each request on its reply-to destination.
class Responder : public cms::MessageListener
{
  public:
    Responder(cms::Session& session) : m_session(session), m_producer(session.createProducer()) {}
    void onMessage(const cms::Message* request) override
    {
        auto reply = m_session.createBytesMessage();
        reply->setIntProperty("CODE", 0);
        m_producer->send(request->getCMSReplyTo(), reply.get(), cms::DeliveryMode::NON_PERSISTENT,
                         4, 0);
    }

  private:
    cms::Session& m_session;
    std::unique_ptr<cms::MessageProducer> m_producer;
};

// One request with a temporary reply topic, answered by a responder in this process, after a
// warm-up of 200 round trips; with argument 1 both sides send asynchronously (as the Java
// client does for non-persistent messages, and as the application's connections are set up),
// with 0 each send waits for the broker's answer. RequestReply.java is the Java counterpart.
void BM_RequestReply(benchmark::State& state)
{
    try {
        std::string url = brokerUrl();
        if (state.range(0) == 1) {
            url += "?connection.useAsyncSend=true";
        }
        auto connection = cms::ConnectionFactory(url).createConnection();
        auto serviceSession = connection->createSession(cms::Session::DUPS_OK_ACKNOWLEDGE);
        auto session = connection->createSession(cms::Session::DUPS_OK_ACKNOWLEDGE);
        auto queue = serviceSession->createQueue(uniqueName("bench.service"));
        auto service = serviceSession->createConsumer(queue.get());
        Responder responder(*serviceSession);
        service->setMessageListener(&responder);
        auto replyTopic = session->createTemporaryTopic();
        auto replies = session->createConsumer(replyTopic.get());
        auto producer = session->createProducer(queue.get());
        connection->start();
        std::vector<unsigned char> payload(64, 'r');
        auto request = session->createBytesMessage(payload.data(), payload.size());
        request->setCMSReplyTo(replyTopic.get());
        auto roundTrip = [&] {
            producer->send(request.get(), cms::DeliveryMode::NON_PERSISTENT, 4, 7000);
            return replies->receive(7000) != nullptr;
        };
        for (int i = 0; i < 200; ++i) {  // warm-up
            if (!roundTrip()) {
                state.SkipWithError("no reply");
                return;
            }
        }
        for (auto _ : state) {
            if (!roundTrip()) {
                state.SkipWithError("no reply");
                break;
            }
        }
        state.SetItemsProcessed(state.iterations());
        connection->close();
    } catch (const cms::CMSException& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_RequestReply)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
