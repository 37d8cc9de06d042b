// cms::Destination and its kinds: queues, topics, temporary topics (and temporary queues that
// other clients name as reply-to). Value-like objects; one object is used by one thread at a
// time, except TemporaryTopic::destroy, which may run on any thread.
#pragma once

#include <memory>
#include <string>

namespace cms {

namespace detail {
class ConnectionImpl;
struct DestinationAccess;
}  // namespace detail

class Destination
{
  public:
    enum DestinationType
    {
        TOPIC = 0,
        QUEUE = 1,
        TEMPORARY_TOPIC = 2,
        TEMPORARY_QUEUE = 3
    };

    virtual ~Destination() = default;
    virtual DestinationType getDestinationType() const = 0;
    // An independent copy of the same kind and name (a temporary topic keeps its owner).
    virtual std::unique_ptr<Destination> clone() const = 0;

    // Same kind and same broker name.
    bool equals(const Destination& other) const;
    // The broker's name of the destination.
    const std::string& getName() const { return m_name; }
    // "queue://name", "topic://name", "temp-topic://name" or "temp-queue://name".
    std::string toString() const;

  protected:
    explicit Destination(std::string name) : m_name(std::move(name)) {}
    Destination(const Destination&) = default;
    Destination& operator=(const Destination&) = default;

  private:
    std::string m_name;
};

class Topic : public Destination
{
  public:
    explicit Topic(std::string name) : Destination(std::move(name)) {}
    DestinationType getDestinationType() const override { return TOPIC; }
    std::unique_ptr<Destination> clone() const override;
    const std::string& getTopicName() const { return getName(); }
};

class Queue : public Destination
{
  public:
    explicit Queue(std::string name) : Destination(std::move(name)) {}
    DestinationType getDestinationType() const override { return QUEUE; }
    std::unique_ptr<Destination> clone() const override;
    const std::string& getQueueName() const { return getName(); }
};

// A topic that lives as long as the connection that created it (Session::createTemporaryTopic).
// Objects made from received messages (reply-to) name the topic but do not own it.
class TemporaryTopic : public Destination
{
  public:
    explicit TemporaryTopic(std::string name) : Destination(std::move(name)) {}
    DestinationType getDestinationType() const override { return TEMPORARY_TOPIC; }
    std::unique_ptr<Destination> clone() const override;
    const std::string& getTopicName() const { return getName(); }

    // Deletes the topic on the broker; sends to it fail afterwards. Close its consumers
    // first. Throws CMSException when this object does not own the topic (it came from a
    // received message), when the connection is closed or failed, or when the broker refuses.
    void destroy();

  private:
    friend struct detail::DestinationAccess;
    std::weak_ptr<detail::ConnectionImpl> m_owner;
};

// A temporary queue of another client, as named by a received message's reply-to.
class TemporaryQueue : public Destination
{
  public:
    explicit TemporaryQueue(std::string name) : Destination(std::move(name)) {}
    DestinationType getDestinationType() const override { return TEMPORARY_QUEUE; }
    std::unique_ptr<Destination> clone() const override;
    const std::string& getQueueName() const { return getName(); }
};

}  // namespace cms
