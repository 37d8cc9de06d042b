// The Tavrinel broker's guard of what one connection may do to the others.
//
// The authorisation map says who may read, write and create each named
// destination; it has one entry for every temporary destination, whoever made
// it. This plug-in adds the rules a name cannot carry, for every connection
// outside the trusted group (the services):
//   - a temporary destination is a topic of the connection itself: it makes,
//     reads, writes and removes only its own, at most maxTempTopics at a
//     time, and never a temporary queue;
//   - a message it sends names as reply-to only one of its own temporary
//     topics, so that nobody can have the services answer into a destination
//     of someone else (or into a queue nobody reads);
//   - at most maxConsumers consumers at a time.
// What it refuses is refused with a SecurityException, as the authorisation
// map refuses, and logged at debug level.
//
// Build (scripts/broker does it): javac against the broker's own jars in its lib
// folder, and put the classes on the broker's class path; see deploy/activemq.xml.
package tavrinel.broker;

import java.security.Principal;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicInteger;

import org.apache.activemq.broker.Broker;
import org.apache.activemq.broker.BrokerFilter;
import org.apache.activemq.broker.BrokerPlugin;
import org.apache.activemq.broker.ConnectionContext;
import org.apache.activemq.broker.ProducerBrokerExchange;
import org.apache.activemq.broker.region.Destination;
import org.apache.activemq.broker.region.Subscription;
import org.apache.activemq.command.ActiveMQDestination;
import org.apache.activemq.command.ActiveMQTempDestination;
import org.apache.activemq.command.ConnectionInfo;
import org.apache.activemq.command.ConsumerInfo;
import org.apache.activemq.command.DestinationInfo;
import org.apache.activemq.command.Message;
import org.apache.activemq.command.ProducerInfo;
import org.apache.activemq.command.RemoveInfo;
import org.apache.activemq.security.SecurityContext;
import org.slf4j.Logger;
import org.slf4j.LoggerFactory;

public class ConnectionGuardPlugin implements BrokerPlugin
{
    private String trustedGroup = "services";
    private int maxTempTopics = 500;
    private int maxConsumers = 256;

    public void setTrustedGroup(String group) { trustedGroup = group; }
    public void setMaxTempTopics(int count) { maxTempTopics = count; }
    public void setMaxConsumers(int count) { maxConsumers = count; }

    @Override
    public Broker installPlugin(Broker broker)
    {
        Guard.LOG.info("Connection guard: at most {} temporary topics and {} consumers per client "
                           + "connection; trusted group {}",
                       maxTempTopics, maxConsumers, trustedGroup);
        return new Guard(broker, trustedGroup, maxTempTopics, maxConsumers);
    }

    static final class Guard extends BrokerFilter
    {
        private static final Logger LOG = LoggerFactory.getLogger(ConnectionGuardPlugin.class);
        private final String trustedGroup;
        private final int maxTempTopics;
        private final int maxConsumers;
        // Per connection id: its temporary topics and its consumers.
        private final ConcurrentHashMap<String, AtomicInteger> tempTopics = new ConcurrentHashMap<>();
        private final ConcurrentHashMap<String, AtomicInteger> consumers = new ConcurrentHashMap<>();

        Guard(Broker next, String trustedGroup, int maxTempTopics, int maxConsumers)
        {
            super(next);
            this.trustedGroup = trustedGroup;
            this.maxTempTopics = maxTempTopics;
            this.maxConsumers = maxConsumers;
        }

        // Whether the rules do not apply: the broker itself, the trusted group,
        // or work without a connection.
        private boolean trusted(ConnectionContext context)
        {
            if (context == null || context.getConnectionId() == null)
                return true;
            SecurityContext security = context.getSecurityContext();
            if (security == null || security.isBrokerContext())
                return security != null;
            for (Principal principal : security.getPrincipals())
                if (principal.getClass().getSimpleName().equals("GroupPrincipal")
                    && trustedGroup.equals(principal.getName()))
                    return true;
            return false;
        }

        private static String owner(ActiveMQDestination destination)
        {
            return ((ActiveMQTempDestination) destination).getConnectionId();
        }

        private static boolean own(ConnectionContext context, ActiveMQDestination destination)
        {
            return destination.isTemporary() && destination.isTopic()
                && context.getConnectionId().getValue().equals(owner(destination));
        }

        // The refusal of what; the destination it names is logged, never told
        // to the connection (it may be another's name it only guessed).
        private static SecurityException refuse(ConnectionContext context, String what,
                                                ActiveMQDestination destination)
        {
            LOG.debug("Refused to {}: {} ({})", context.getConnectionId(), what,
                      destination == null ? "-" : destination.getPhysicalName());
            return new SecurityException(what);
        }

        // A temporary destination named by an untrusted connection must be a
        // topic of its own.
        private void checkTemporary(ConnectionContext context, ActiveMQDestination destination)
        {
            if (destination == null || trusted(context))
                return;
            if (destination.isComposite()) {
                for (ActiveMQDestination part : destination.getCompositeDestinations())
                    checkTemporary(context, part);
                return;
            }
            if (destination.isTemporary() && !own(context, destination))
                throw refuse(context, "Only the own temporary topics may be used", destination);
        }

        @Override
        public void addDestinationInfo(ConnectionContext context, DestinationInfo info) throws Exception
        {
            ActiveMQDestination destination = info.getDestination();
            checkTemporary(context, destination);
            boolean counted = false;
            if (!trusted(context) && destination != null && destination.isTemporary()) {
                AtomicInteger count = tempTopics.computeIfAbsent(context.getConnectionId().getValue(),
                                                                 k -> new AtomicInteger());
                if (count.incrementAndGet() > maxTempTopics) {
                    count.decrementAndGet();
                    throw refuse(context, "Too many temporary topics (at most " + maxTempTopics + ")",
                                 destination);
                }
                counted = true;
            }
            try {
                super.addDestinationInfo(context, info);
            } catch (Exception ex) {
                if (counted)
                    tempTopics.get(context.getConnectionId().getValue()).decrementAndGet();
                throw ex;
            }
        }

        @Override
        public void removeDestinationInfo(ConnectionContext context, DestinationInfo info) throws Exception
        {
            ActiveMQDestination destination = info.getDestination();
            checkTemporary(context, destination);
            super.removeDestinationInfo(context, info);
            if (!trusted(context) && destination != null && destination.isTemporary()) {
                AtomicInteger count = tempTopics.get(context.getConnectionId().getValue());
                if (count != null && count.get() > 0)
                    count.decrementAndGet();
            }
        }

        @Override
        public Destination addDestination(ConnectionContext context, ActiveMQDestination destination,
                                          boolean create) throws Exception
        {
            checkTemporary(context, destination);
            return super.addDestination(context, destination, create);
        }

        @Override
        public void removeDestination(ConnectionContext context, ActiveMQDestination destination,
                                      long timeout) throws Exception
        {
            checkTemporary(context, destination);
            super.removeDestination(context, destination, timeout);
        }

        @Override
        public Subscription addConsumer(ConnectionContext context, ConsumerInfo info) throws Exception
        {
            checkTemporary(context, info.getDestination());
            if (trusted(context) || info.getDestination() == null)
                return super.addConsumer(context, info);
            AtomicInteger count = consumers.computeIfAbsent(context.getConnectionId().getValue(),
                                                            k -> new AtomicInteger());
            if (count.incrementAndGet() > maxConsumers) {
                count.decrementAndGet();
                throw refuse(context, "Too many consumers (at most " + maxConsumers + ")",
                             info.getDestination());
            }
            try {
                return super.addConsumer(context, info);
            } catch (Exception ex) {
                count.decrementAndGet();
                throw ex;
            }
        }

        @Override
        public void removeConsumer(ConnectionContext context, ConsumerInfo info) throws Exception
        {
            super.removeConsumer(context, info);
            if (!trusted(context) && info.getDestination() != null) {
                AtomicInteger count = consumers.get(context.getConnectionId().getValue());
                if (count != null && count.get() > 0)
                    count.decrementAndGet();
            }
        }

        @Override
        public void addProducer(ConnectionContext context, ProducerInfo info) throws Exception
        {
            checkTemporary(context, info.getDestination());
            super.addProducer(context, info);
        }

        @Override
        public void send(ProducerBrokerExchange exchange, Message message) throws Exception
        {
            ConnectionContext context = exchange.getConnectionContext();
            if (!trusted(context)) {
                checkTemporary(context, message.getDestination());
                ActiveMQDestination replyTo = message.getReplyTo();
                if (replyTo != null && !own(context, replyTo))
                    throw refuse(context, "A reply goes only to an own temporary topic", replyTo);
            }
            super.send(exchange, message);
        }

        @Override
        public void removeConnection(ConnectionContext context, ConnectionInfo info, Throwable error)
            throws Exception
        {
            try {
                super.removeConnection(context, info, error);
            } finally {
                if (info.getConnectionId() != null) {
                    tempTopics.remove(info.getConnectionId().getValue());
                    consumers.remove(info.getConnectionId().getValue());
                }
            }
        }
    }
}
