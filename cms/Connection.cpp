// The public connection, session, consumer and producer objects: thin handles on the
// implementation in detail/.
#include "cms/Connection.h"

#include "cms/detail/Config.h"
#include "cms/detail/ConnectionImpl.h"
#include "cms/detail/MessageData.h"
#include "cms/detail/SessionImpl.h"

namespace cms {

namespace {

// Turns calls on the public objects into calls on shared implementation objects, adding the checks
// that can be made locally: destination names, delivery mode, priority, time to live, and whether
// a send may name a destination. A factory's settings and address become the config a connection
// is opened from; the connection hands out sessions, and those hand out consumers and producers.
// Connection, session, consumer and producer handles close their implementation when destroyed. A
// producer's defaults live in its implementation, where the shorter send overloads read them at
// each call.
void checkDestinationName(const std::string& name)
{
    if (name.empty()) {
        throw CMSException("destination name is empty");
    }
    // The broker takes a comma as a separator between destinations, so "A,B" would address two of
    // them instead of one.
    if (name.find(',') != std::string::npos) {
        throw CMSException("destination name \"" + name + "\" contains ','");
    }
    // The limit applies to the encoded form, which can be longer than the UTF-8 given: a character
    // outside the basic plane takes six bytes instead of four. 10923 of them are 43692 bytes of
    // UTF-8 but 65538 here, so they are refused. An empty result means the text could not be
    // converted.
    std::optional<std::string> wire = openwire::toModifiedUtf8(name);
    if (!wire || wire->size() > 0xFFFF) {
        throw CMSException("destination name is not UTF-8 text of at most 65535 bytes");
    }
}

}  // namespace

ConnectionFactory::ConnectionFactory(std::string brokerUri, std::string userName,
                                     std::string password)
    : m_uri(std::move(brokerUri)), m_userName(std::move(userName)), m_password(std::move(password))
{
}

void ConnectionFactory::setUseAsyncSend(bool on)
{
    m_useAsyncSend = on ? 1 : 0;
}
void ConnectionFactory::setAlwaysSessionAsync(bool on)
{
    m_alwaysSessionAsync = on ? 1 : 0;
}
void ConnectionFactory::setDispatchAsync(bool on)
{
    m_dispatchAsync = on ? 1 : 0;
}
void ConnectionFactory::setMaximumRedeliveries(int count)
{
    m_maximumRedeliveries = count;
}
void ConnectionFactory::setTrustedCaFile(std::string path)
{
    m_caFile = std::move(path);
}

std::unique_ptr<Connection> ConnectionFactory::createConnection() const
{
    detail::ConnectionConfig config;
    detail::parseBrokerUri(m_uri, config);
    config.userName = m_userName;
    config.password = m_password;
    config.caFile = m_caFile;
    // The address is parsed first so that explicit settings win. -1 leaves the address's choice
    // alone, while setUseAsyncSend(false) stores 0 and so overrides
    // "connection.useAsyncSend=true".
    if (m_useAsyncSend >= 0) {
        config.useAsyncSend = m_useAsyncSend == 1;
    }
    if (m_alwaysSessionAsync >= 0) {
        config.alwaysSessionAsync = m_alwaysSessionAsync == 1;
    }
    if (m_dispatchAsync >= 0) {
        config.dispatchAsync = m_dispatchAsync == 1;
    }
    // Copied without a test, unlike the three switches, because a negative count is itself a valid
    // setting: no limit.
    config.maximumRedeliveries = m_maximumRedeliveries;
    // The constructor is private, so make_unique could not call it. If open throws, the caller
    // gets no Connection at all.
    return std::unique_ptr<Connection>(new Connection(detail::ConnectionImpl::open(config)));
}

Connection::Connection(std::shared_ptr<detail::ConnectionImpl> impl) : m_impl(std::move(impl)) {}
// Relies on close() being harmless after an earlier close and never throwing. Since close() waits
// for pending callbacks, destroying a connection can block.
Connection::~Connection()
{
    close();
}
void Connection::start()
{
    m_impl->start();
}
void Connection::stop()
{
    m_impl->stop();
}
void Connection::close()
{
    m_impl->close();
}

std::unique_ptr<Session> Connection::createSession(Session::AcknowledgeMode mode)
{
    return std::unique_ptr<Session>(new Session(m_impl->createSession(mode)));
}

void Connection::setExceptionListener(ExceptionListener* listener)
{
    m_impl->setExceptionListener(listener);
}

ExceptionListener* Connection::getExceptionListener() const
{
    return m_impl->exceptionListener();
}
std::string Connection::getClientID() const
{
    return m_impl->connectionId();
}

Session::Session(std::shared_ptr<detail::SessionImpl> impl) : m_impl(std::move(impl)) {}
Session::~Session()
{
    close();
}

std::unique_ptr<Topic> Session::createTopic(const std::string& name)
{
    checkDestinationName(name);
    // A Topic is a plain local object that could be built just as well on a closed session, so the
    // state has to be checked explicitly.
    m_impl->checkOpen();
    return std::make_unique<Topic>(name);
}

std::unique_ptr<Queue> Session::createQueue(const std::string& name)
{
    checkDestinationName(name);
    m_impl->checkOpen();
    return std::make_unique<Queue>(name);
}

std::unique_ptr<TemporaryTopic> Session::createTemporaryTopic()
{
    return m_impl->createTemporaryTopic();
}

std::unique_ptr<MessageConsumer> Session::createConsumer(const Destination* destination,
                                                         int prefetch)
{
    return std::unique_ptr<MessageConsumer>(
        new MessageConsumer(m_impl->createConsumer(destination, prefetch)));
}

// Whether a destination is given here decides which send overloads work later: those that name a
// destination throw on a producer that has its own.
std::unique_ptr<MessageProducer> Session::createProducer(const Destination* destination)
{
    return std::unique_ptr<MessageProducer>(
        new MessageProducer(m_impl->createProducer(destination)));
}

std::unique_ptr<BytesMessage> Session::createBytesMessage()
{
    return std::make_unique<BytesMessage>();
}

std::unique_ptr<BytesMessage> Session::createBytesMessage(const unsigned char* bytes,
                                                          std::size_t size)
{
    return std::make_unique<BytesMessage>(bytes, size);
}

std::unique_ptr<MapMessage> Session::createMapMessage()
{
    return std::make_unique<MapMessage>();
}

Session::AcknowledgeMode Session::getAcknowledgeMode() const
{
    return m_impl->mode();
}
void Session::start()
{
    m_impl->start();
}
void Session::stop()
{
    m_impl->stop();
}
void Session::close()
{
    m_impl->close(false);
}

MessageConsumer::MessageConsumer(std::shared_ptr<detail::ConsumerImpl> impl)
    : m_impl(std::move(impl))
{
}
MessageConsumer::~MessageConsumer()
{
    close();
}

void MessageConsumer::setMessageListener(MessageListener* listener)
{
    m_impl->setListener(listener);
}

MessageListener* MessageConsumer::getMessageListener() const
{
    return m_impl->listener();
}
std::unique_ptr<Message> MessageConsumer::receive(int timeoutMs)
{
    return m_impl->receive(timeoutMs);
}
void MessageConsumer::start()
{
    m_impl->start();
}
void MessageConsumer::stop()
{
    m_impl->stop();
}
void MessageConsumer::close()
{
    m_impl->close();
}

MessageProducer::MessageProducer(std::shared_ptr<detail::ProducerImpl> impl)
    : m_impl(std::move(impl))
{
}
MessageProducer::~MessageProducer()
{
    close();
}

void MessageProducer::setDeliveryMode(int mode)
{
    // Checked before storing, so a refused value leaves the previous mode in force.
    if (mode != DeliveryMode::PERSISTENT && mode != DeliveryMode::NON_PERSISTENT) {
        throw CMSException("delivery mode " + std::to_string(mode) +
                           " is not PERSISTENT or NON_PERSISTENT");
    }
    m_impl->m_deliveryMode = mode;
}

int MessageProducer::getDeliveryMode() const
{
    return m_impl->m_deliveryMode;
}

void MessageProducer::setPriority(int priority)
{
    if (priority < 0 || priority > 9) {
        throw CMSException("priority " + std::to_string(priority) + " is outside 0..9");
    }
    m_impl->m_priority = priority;
}

int MessageProducer::getPriority() const
{
    return m_impl->m_priority;
}

void MessageProducer::setTimeToLive(long long milliseconds)
{
    // Zero passes: it means that the message does not expire.
    if (milliseconds < 0) {
        throw CMSException("negative time to live");
    }
    m_impl->m_timeToLive = milliseconds;
}

long long MessageProducer::getTimeToLive() const
{
    return m_impl->m_timeToLive;
}

void MessageProducer::send(Message* message, AsyncCallback* callback)
{
    // The null destination stands for the producer's own.
    m_impl->send(nullptr, message, m_impl->m_deliveryMode, m_impl->m_priority, m_impl->m_timeToLive,
                 callback);
}

void MessageProducer::send(Message* message, int deliveryMode, int priority, long long timeToLive,
                           AsyncCallback* callback)
{
    m_impl->send(nullptr, message, deliveryMode, priority, timeToLive, callback);
}

void MessageProducer::send(const Destination* destination, Message* message,
                           AsyncCallback* callback)
{
    // Goes through the full overload below so that its destination checks apply here too.
    send(destination, message, m_impl->m_deliveryMode, m_impl->m_priority, m_impl->m_timeToLive,
         callback);
}

void MessageProducer::send(const Destination* destination, Message* message, int deliveryMode,
                           int priority, long long timeToLive, AsyncCallback* callback)
{
    // Null must be stopped here, because the implementation is given null when the producer's own
    // destination is meant.
    if (!destination) {
        throw CMSException("sending failed: no destination given");
    }
    // Refused even when both destinations are the same.
    if (m_impl->hasDestination()) {
        throw CMSException("sending failed: the producer has a destination of its own");
    }
    m_impl->send(destination, message, deliveryMode, priority, timeToLive, callback);
}

void MessageProducer::close()
{
    m_impl->close();
}

void TemporaryTopic::destroy()
{
    // The topic holds only a weak reference, so it does not keep its connection alive. The lock
    // comes back empty for a topic built from a name alone or one whose connection object is gone;
    // otherwise it keeps the implementation alive until the request is done.
    std::shared_ptr<detail::ConnectionImpl> owner = detail::DestinationAccess::owner(*this);
    if (!owner) {
        throw CMSException("temporary topic " + getName() +
                           " was not created by an open connection of this client");
    }
    openwire::DestinationRef ref = detail::DestinationAccess::toWire(*this);
    // Taken before encoding because the same id goes into the frame and to request().
    std::int32_t commandId = owner->nextCommandId();
    openwire::Bytes frame;
    if (!openwire::encodeDestinationInfo(frame, commandId, true, owner->connectionId(), ref,
                                         openwire::DestinationOperation::Remove)) {
        throw CMSException("deleting temporary topic " + getName() + " failed");
    }
    // Waits for the broker's answer within the request time-out, so a normal return means the
    // broker accepted the removal.
    owner->request(commandId, std::move(frame), "deleting temporary topic " + getName());
}

}  // namespace cms
