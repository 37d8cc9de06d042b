// Frames of a hostile broker for the tests.
#include "HostileFrames.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace cms::test {

using openwire::Bytes;
using openwire::Writer;

namespace {

// Streams pieces through one deflate stream.
class Deflater
{
  public:
    Deflater()
    {
        // Zeroing leaves the allocator hooks null, which makes zlib use its own. deflateInit reads
        // them, so this has to come first.
        std::memset(&m_zs, 0, sizeof m_zs);
        if (deflateInit(&m_zs, Z_BEST_COMPRESSION) != Z_OK) {
            throw std::runtime_error("deflateInit failed");
        }
    }
    ~Deflater() { deflateEnd(&m_zs); }
    // The z_stream points at state that deflateEnd frees, so a copy would free it a second time.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void add(const unsigned char* data, std::size_t size) { run(data, size, Z_NO_FLUSH); }
    Bytes finish()
    {
        run(nullptr, 0, Z_FINISH);
        return std::move(m_out);
    }

  private:
    void run(const unsigned char* data, std::size_t size, int flush)
    {
        m_zs.next_in = const_cast<Bytef*>(data);
        m_zs.avail_in = static_cast<uInt>(size);
        unsigned char chunk[16384];
        int rc = Z_OK;
        // Drains the output in 16 KB chunks. A full chunk may mean more is waiting, so the loop
        // goes on. A finish also goes on until Z_STREAM_END, or the end of the stream would be
        // lost. Z_BUF_ERROR means there was nothing left to do and is no failure.
        do {
            m_zs.next_out = chunk;
            m_zs.avail_out = sizeof chunk;
            rc = deflate(&m_zs, flush);
            if (rc == Z_STREAM_ERROR) {
                throw std::runtime_error("deflate failed");
            }
            m_out.insert(m_out.end(), chunk, chunk + (sizeof chunk - m_zs.avail_out));
        } while (m_zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }

    z_stream m_zs;
    Bytes m_out;
};

// The start of listOfNullsBody: one entry "k" holding a list of that many values.
Bytes listHeader(std::size_t nulls)
{
    Bytes out;
    Writer w(out);
    w.i32(1);
    if (!w.shortString("k")) {
        throw std::logic_error("key");
    }
    w.u8(static_cast<std::uint8_t>(openwire::ValueType::List));
    w.i32(static_cast<std::int32_t>(nulls));
    return out;
}

}  // namespace

Bytes zlibCompress(const Bytes& plain)
{
    Deflater d;
    d.add(plain.data(), plain.size());
    return d.finish();
}

Bytes listOfNullsBody(std::size_t nulls)
{
    Bytes out = listHeader(nulls);
    // The header takes 12 bytes (count 4, key 3, type 1, list length 4) and a null one more, so
    // 1000 nulls make 1012.
    out.resize(out.size() + nulls, 0);  // ValueType::Null is 0
    return out;
}

Bytes compressedListBomb(std::size_t nulls)
{
    Deflater d;
    Bytes header = listHeader(nulls);
    d.add(header.data(), header.size());
    const Bytes zeros(1 << 20, 0);
    // 60 million nulls go in as 57 full pieces of 1,048,576 zeros and a last one of 231,168.
    for (std::size_t left = nulls; left > 0;) {
        std::size_t n = left < zeros.size() ? left : zeros.size();
        d.add(zeros.data(), n);
        left -= n;
    }
    return d.finish();
}

Bytes messageWithContent(std::uint8_t type, const Bytes& content, bool compressed)
{
    openwire::WireMessage m;
    m.type = openwire::ACTIVEMQ_BYTES_MESSAGE;  // the content goes out as it is
    m.producerId = openwire::ProducerId{"ID:r", 1, 1};
    m.destination = openwire::DestinationRef{openwire::ACTIVEMQ_TOPIC, "rogue"};
    m.messageId = openwire::MessageId{m.producerId, 1, 0};
    m.content = content;
    Bytes frame;
    if (!openwire::encodeMessage(frame, 0, false, m)) {
        throw std::logic_error("encodeMessage");
    }
    // The compressed flag comes 34 bytes before the end (then redeliveryCounter, brokerPath,
    // arrival, userID, two flags, cluster and two times).
    unsigned char& flag = frame[frame.size() - 34];
    // From the flag to the end are 1 + 4 + 1 + 8 + 1 + 2 + 1 + 16 = 34 bytes. A nonzero byte here
    // means the encoder's layout has moved.
    if (flag != 0) {
        throw std::logic_error("compressed flag not where expected");
    }
    flag = compressed ? 1 : 0;
    // The type changes after encoding, so the encoder has treated the content as plain bytes
    // whatever type was asked for.
    frame[4] = type;
    return Bytes(frame.begin() + 4, frame.end());
}

Bytes dispatchFrame(const openwire::ConsumerId& consumer,
                    const openwire::DestinationRef& destination, const Bytes& message)
{
    Bytes out;
    Writer w(out);
    // Room for the size, patched at the end once the length is known; the size does not count its
    // own four bytes.
    w.i32(0);
    w.u8(openwire::MESSAGE_DISPATCH);
    w.i32(0);  // commandId
    w.boolean(false);
    w.u8(1);
    w.u8(openwire::CONSUMER_ID);
    bool ok = w.string(consumer.connectionId);
    w.i64(consumer.sessionId);
    w.i64(consumer.value);
    w.u8(1);
    w.u8(destination.type);
    // The write stands left of && so that it runs even when the connection id was refused.
    ok = w.string(destination.name) && ok;
    w.u8(1);
    w.raw(message.data(), message.size());
    w.i32(0);  // redeliveryCounter
    if (!ok) {
        throw std::logic_error("dispatchFrame");
    }
    w.patchI32(0, static_cast<std::int32_t>(out.size() - 4));
    return out;
}

}  // namespace cms::test
