// Queue throughput with the broker's own Java client, the counterpart of BM_Throughput in
// bench_cms: producer and consumer in this JVM on connections of their own, non-persistent
// bytes messages of SIZE bytes, sent in batches of 1000, each batch waited for until consumed.
// Warms up for WARMUP seconds, then measures for SECONDS.
//   java -cp <activemq jars>:<classes> Throughput URL SIZE AUTO|DUPS_OK WARMUP SECONDS
import java.util.Locale;
import javax.jms.*;
import org.apache.activemq.ActiveMQConnectionFactory;

public class Throughput {
    static final int BATCH = 1000;

    static final class Counter implements MessageListener {
        private long count;

        public synchronized void onMessage(Message message) {
            if (++count >= target) {
                notifyAll();
            }
        }

        private long target;

        synchronized void waitFor(long wanted) throws InterruptedException {
            target = wanted;
            while (count < target) {
                wait();
            }
        }
    }

    public static void main(String[] args) throws Exception {
        String url = args[0];
        int size = Integer.parseInt(args[1]);
        String mode = args[2];
        double warmup = Double.parseDouble(args[3]);
        double seconds = Double.parseDouble(args[4]);
        int ackMode = mode.equals("AUTO") ? Session.AUTO_ACKNOWLEDGE : Session.DUPS_OK_ACKNOWLEDGE;

        ActiveMQConnectionFactory factory = new ActiveMQConnectionFactory(url);
        Connection consumerConnection = factory.createConnection();
        Connection producerConnection = factory.createConnection();
        Session consumerSession = consumerConnection.createSession(false, ackMode);
        Session producerSession = producerConnection.createSession(false, Session.AUTO_ACKNOWLEDGE);
        Queue queue = consumerSession.createQueue("bench.java.throughput." + System.nanoTime());
        Counter counter = new Counter();
        consumerSession.createConsumer(queue).setMessageListener(counter);
        consumerConnection.start();
        MessageProducer producer = producerSession.createProducer(queue);
        producer.setDeliveryMode(DeliveryMode.NON_PERSISTENT);
        BytesMessage message = producerSession.createBytesMessage();
        message.writeBytes(new byte[size]);

        long sent = 0;
        long warmupEnd = System.nanoTime() + (long) (warmup * 1e9);
        while (System.nanoTime() < warmupEnd) {
            for (int i = 0; i < BATCH; ++i) {
                producer.send(message);
            }
            sent += BATCH;
            counter.waitFor(sent);
        }
        long measured = 0;
        long start = System.nanoTime();
        long end = start + (long) (seconds * 1e9);
        long now = start;
        while (now < end) {
            for (int i = 0; i < BATCH; ++i) {
                producer.send(message);
            }
            sent += BATCH;
            measured += BATCH;
            counter.waitFor(sent);
            now = System.nanoTime();
        }
        double elapsed = (now - start) / 1e9;
        System.out.printf(Locale.ROOT, "java throughput size=%d mode=%s messages=%d rate=%.0f%n", size, mode,
                          measured, measured / elapsed);
        producerConnection.close();
        consumerConnection.close();
    }
}
