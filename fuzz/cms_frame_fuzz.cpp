// Fuzzes the broker client's input path: the input is a byte stream from the broker, fed to the
// frame reader in pieces whose sizes come from the input's first byte. Every decoded frame is
// consumed as the connection does: a dispatched message becomes the application's
// BytesMessage, MapMessage or Message, every getter is called, and the message is encoded
// again as a send would, which must decode back to the same bytes. Inputs go up to a whole
// frame of the largest size accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cms/CMSException.h"
#include "cms/Message.h"
#include "cms/detail/MessageData.h"
#include "cms/openwire/Commands.h"
#include "cms/openwire/FrameReader.h"
#include "cms/openwire/PrimitiveMap.h"

namespace {

using cms::openwire::Bytes;

// A getter that may refuse (missing entry, value of another type) with CMSException.
template <class Get>
void tryGet(Get&& get)
{
    try {
        get();
    } catch (const cms::CMSException&) {
    }
}

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

void readHeaders(const cms::Message& m)
{
    (void)m.getCMSType();
    if (const cms::Destination* d = m.getCMSDestination()) {
        (void)d->toString();
    }
    if (const cms::Destination* d = m.getCMSReplyTo()) {
        (void)d->toString();
    }
    (void)m.getCMSMessageID();
    (void)m.getCMSDeliveryMode();
    (void)m.getCMSPriority();
    (void)m.getCMSTimestamp();
    (void)m.getCMSExpiration();
    for (const auto& entry : cms::detail::MessageAccess::data(m).wire.properties) {
        check(m.propertyExists(entry.first));
        tryGet([&] { (void)m.getIntProperty(entry.first); });
        tryGet([&] { (void)m.getStringProperty(entry.first); });
    }
}

void readBody(const cms::Message& m)
{
    if (auto* bytes = dynamic_cast<const cms::BytesMessage*>(&m)) {
        check(bytes->getBodyBytes().size() == bytes->getBodyLength());
    }
    if (auto* map = dynamic_cast<const cms::MapMessage*>(&m)) {
        for (const std::string& name : map->getMapNames()) {
            check(map->itemExists(name));
            tryGet([&] { (void)map->getInt(name); });
            tryGet([&] { (void)map->getString(name); });
            tryGet([&] { (void)map->getBytes(name); });
        }
    }
}

// A MessageDispatch frame's content (type byte onwards) carrying an encoded message frame.
Bytes dispatchOf(const Bytes& messageFrame)
{
    Bytes out;
    cms::openwire::Writer w(out);
    w.u8(cms::openwire::MESSAGE_DISPATCH);
    w.i32(0);
    w.boolean(false);
    w.nullObject();  // consumerId
    w.nullObject();  // destination
    w.u8(1);
    w.raw(messageFrame.data() + 4, messageFrame.size() - 4);
    w.i32(0);  // redeliveryCounter
    return out;
}

// Sends the message on as a producer would: what encodes must decode, and encode again to
// the same bytes.
void sendAgain(const cms::Message& m)
{
    const cms::openwire::WireMessage& wire = cms::detail::MessageAccess::data(m).wire;
    Bytes first;
    if (!cms::openwire::encodeMessage(first, 1, true, wire)) {
        return;  // text that cannot go on the wire (too long once converted)
    }
    Bytes dispatch = dispatchOf(first);
    cms::openwire::Inbound in;
    check(cms::openwire::decodeCommand(dispatch.data(), dispatch.size(), in) ==
          cms::openwire::DecodeStatus::Ok);
    const auto& back = std::get<cms::openwire::Dispatch>(in.body).message;
    check(back && !back->undecodable);
    Bytes second;
    check(cms::openwire::encodeMessage(second, 1, true, *back));
    check(first == second);
}

// What the connection does with a frame: a dispatched message reaches the application (or
// is reported as unreadable).
void consume(cms::openwire::Inbound& frame)
{
    auto* dispatch = std::get_if<cms::openwire::Dispatch>(&frame.body);
    if (!dispatch || !dispatch->message) {
        return;
    }
    if (dispatch->message->undecodable) {
        (void)cms::openwire::destinationText(dispatch->destination);
        return;
    }
    std::unique_ptr<cms::Message> m =
        cms::detail::MessageAccess::fromWire(std::move(*dispatch->message));
    readHeaders(*m);
    readBody(*m);
    std::unique_ptr<cms::Message> copy = m->clone();
    readBody(*copy);
    sendAgain(*m);
}

}  // namespace

// Raises libFuzzer's default input size to a whole frame of the largest size accepted (with
// the piece-size byte and the size prefix); a -max_len given on the command line still wins.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::string maxLen = "-max_len=" + std::to_string(1 + 4 + cms::openwire::kMaxFrameSize);
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + (args.empty() ? 0 : 1), maxLen.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size() - 1);
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    std::size_t chunk = 1 + data[0] % 64;
    ++data;
    --size;
    cms::openwire::FrameReader reader;
    for (std::size_t pos = 0; pos < size; pos += chunk) {
        std::size_t n = size - pos < chunk ? size - pos : chunk;
        reader.feed(data + pos, n);
        cms::openwire::Inbound frame;
        cms::openwire::FrameReader::Result r;
        while ((r = reader.next(frame)) != cms::openwire::FrameReader::Result::NeedMore &&
               r != cms::openwire::FrameReader::Result::Malformed) {
            if (r == cms::openwire::FrameReader::Result::Command) {
                consume(frame);
            }
        }
        if (r == cms::openwire::FrameReader::Result::Malformed) {
            break;
        }
    }
    // The same bytes as one frame's content, and as a primitive map.
    cms::openwire::Inbound frame;
    if (cms::openwire::decodeCommand(data, size, frame) == cms::openwire::DecodeStatus::Ok) {
        consume(frame);
    }
    cms::openwire::PrimitiveMap map;
    (void)cms::openwire::decodePrimitiveMap(data, size, map);
    return 0;
}
