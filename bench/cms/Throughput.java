// Queue throughput with the broker's own Java client, the counterpart of BM_Throughput in
// bench_cms: producer and consumer in this JVM on connections of their own, non-persistent
// bytes messages of SIZE bytes, sent in batches of 1000 (of 8 MiB for messages of 16 KiB and
// more, which the broker's 16 MB limit per queue holds), each batch waited for until consumed.
// The JVM first warms up (JIT) for WARMUP seconds on the first workload; then each workload,
// on a queue of its own, warms up for one more second and is measured for SECONDS.
//   java -cp <activemq jars>:<classes> Throughput URL WARMUP SECONDS SIZE:AUTO|DUPS_OK...
import java.util.Locale;
import javax.jms.*;
import org.apache.activemq.ActiveMQConnectionFactory;

public class Throughput {
    // As BM_Throughput's batch.
    static int batchOf(int size) {
        return size >= 16384 ? (8 << 20) / size : 1000;
    }

    static final class Counter implements MessageListener {
        private long count;
        private long target;

        public synchronized void onMessage(Message message) {
            if (++count >= target) {
                notifyAll();
            }
        }

        synchronized void waitFor(long wanted) throws InterruptedException {
            target = wanted;
            while (count < target) {
                wait();
            }
        }
    }

    // Sends batches for the given time; returns how many messages were sent and consumed.
    static long run(MessageProducer producer, Message message, int batch, Counter counter,
                    long[] sent, double seconds) throws Exception {
        long done = 0;
        long end = System.nanoTime() + (long) (seconds * 1e9);
        do {
            for (int i = 0; i < batch; ++i) {
                producer.send(message);
            }
            sent[0] += batch;
            done += batch;
            counter.waitFor(sent[0]);
        } while (System.nanoTime() < end);
        return done;
    }

    static void workload(ActiveMQConnectionFactory factory, String shape, double warmup,
                         double seconds, boolean report) throws Exception {
        String[] parts = shape.split(":");
        int size = Integer.parseInt(parts[0]);
        String mode = parts[1];
        int ackMode = mode.equals("AUTO") ? Session.AUTO_ACKNOWLEDGE : Session.DUPS_OK_ACKNOWLEDGE;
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

        long[] sent = {0};
        run(producer, message, batchOf(size), counter, sent, warmup);
        if (report) {
            long start = System.nanoTime();
            long measured = run(producer, message, batchOf(size), counter, sent, seconds);
            double elapsed = (System.nanoTime() - start) / 1e9;
            System.out.printf(Locale.ROOT, "java throughput size=%d mode=%s messages=%d rate=%.0f%n",
                              size, mode, measured, measured / elapsed);
        }
        producerConnection.close();
        consumerConnection.close();
    }

    public static void main(String[] args) throws Exception {
        ActiveMQConnectionFactory factory = new ActiveMQConnectionFactory(args[0]);
        double warmup = Double.parseDouble(args[1]);
        double seconds = Double.parseDouble(args[2]);
        workload(factory, args[3], warmup, 0, false);
        for (int k = 3; k < args.length; ++k) {
            workload(factory, args[k], 1, seconds, true);
        }
    }
}
