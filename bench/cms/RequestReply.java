// Request/reply round trips with the broker's own Java client, the counterpart of
// BM_RequestReply: a responder answers each request on its reply-to temporary topic. MODE only
// labels the output; sends wait for the broker when the URL asks for it
// (jms.alwaysSyncSend=true), else they are asynchronous as for any non-persistent message.
// Warms up for WARMUP seconds (for the JIT), else for a fifth of COUNT round trips.
//   java -cp <activemq jars>:<classes> RequestReply URL COUNT [MODE [WARMUP]]
import java.util.Locale;
import javax.jms.*;
import org.apache.activemq.ActiveMQConnectionFactory;

public class RequestReply {
    public static void main(String[] args) throws Exception {
        String url = args.length > 0 ? args[0] : "tcp://127.0.0.1:61616";
        int count = args.length > 1 ? Integer.parseInt(args[1]) : 5000;
        String mode = args.length > 2 ? args[2] : "async";
        double warmup = args.length > 3 ? Double.parseDouble(args[3]) : 0;
        Connection connection = new ActiveMQConnectionFactory(url).createConnection();
        Session serviceSession = connection.createSession(false, Session.DUPS_OK_ACKNOWLEDGE);
        Session session = connection.createSession(false, Session.DUPS_OK_ACKNOWLEDGE);
        Queue queue = serviceSession.createQueue("bench.java.service." + System.nanoTime());
        MessageProducer replyProducer = serviceSession.createProducer(null);
        replyProducer.setDeliveryMode(DeliveryMode.NON_PERSISTENT);
        serviceSession.createConsumer(queue).setMessageListener(request -> {
            try {
                BytesMessage reply = serviceSession.createBytesMessage();
                reply.setIntProperty("CODE", 0);
                replyProducer.send(request.getJMSReplyTo(), reply);
            } catch (JMSException e) {
                e.printStackTrace();
            }
        });
        TemporaryTopic replyTopic = session.createTemporaryTopic();
        MessageConsumer replies = session.createConsumer(replyTopic);
        MessageProducer producer = session.createProducer(queue);
        producer.setDeliveryMode(DeliveryMode.NON_PERSISTENT);
        producer.setTimeToLive(7000);
        connection.start();
        BytesMessage request = session.createBytesMessage();
        request.writeBytes(new byte[64]);
        request.setJMSReplyTo(replyTopic);
        long warmupEnd = System.nanoTime() + (long) (warmup * 1e9);
        for (int i = 0; i < count / 5 || System.nanoTime() < warmupEnd; ++i) {
            producer.send(request);
            if (replies.receive(7000) == null) {
                throw new RuntimeException("no reply while warming up");
            }
        }
        long start = System.nanoTime();
        for (int i = 0; i < count; ++i) {
            producer.send(request);
            if (replies.receive(7000) == null) {
                throw new RuntimeException("no reply");
            }
        }
        double seconds = (System.nanoTime() - start) / 1e9;
        System.out.printf(Locale.ROOT, "java request/reply mode=%s round_trips=%d us=%.1f rate=%.0f%n",
                          mode, count, seconds * 1e6 / count, count / seconds);
        connection.close();
    }
}
