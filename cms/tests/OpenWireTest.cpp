// The OpenWire codec against the broker's own byte layouts, and the decoder against truncated,
// corrupted and hostile input (also built with AddressSanitizer, so any read past a buffer
// fails the run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <random>

#include "CmsTestSupport.h"
#include "HostileFrames.h"
#include "cms/openwire/Codec.h"
#include "cms/openwire/Commands.h"
#include "cms/openwire/FrameReader.h"
#include "cms/openwire/PrimitiveMap.h"

using namespace cms::openwire;
using cms::test::fromHex;

namespace {

// A bytes message as the broker accepted it: connection "ID:c1", session 1, producer 1,
// topic "demo", body "hi", property CODE=7, priority 4, non-persistent, commandId 5.
const char* kBytesMessageHex =
    "000000b1180000000501017b01000549443a633100000000000000010000000000000001016501000464656d6f"
    "0000016e017b01000549443a633100000000000000010000000000000001000000000000000100000000000000"
    "000000000000000000000000000000000004000000018bcfe568000001000000026869010000000f0000000100"
    "04434f44450500000007000000000000000000000000000000000000000000000000000000000000000000000"
    "000";

// The client's wire format announcement as the broker accepted it (205 bytes).
const char* kWireFormatHex =
    "000000c9014163746976654d510000000601000000b70000000700145469676874456e636f64696e67456e61626c"
    "65640100000c4361636865456e61626c65640100001253697a6550726566697844697361626c65640100001153"
    "7461636b5472616365456e61626c6564010000115463704e6f44656c6179456e61626c6564010100154d617849"
    "6e61637469766974794475726174696f6e06000000000000753000204d6178496e61637469766974794475726174"
    "696f6e496e6974616c44656c6179060000000000002710";

// The fields repeat those in kBytesMessageHex, so a change here needs the same change in the hex.
// The command id and the response flag are not part of the message; encodeMessage takes them as
// arguments.
WireMessage demoMessage()
{
    WireMessage m;
    m.type = ACTIVEMQ_BYTES_MESSAGE;
    m.producerId = ProducerId{"ID:c1", 1, 1};
    m.destination = DestinationRef{ACTIVEMQ_TOPIC, "demo"};
    m.messageId = MessageId{m.producerId, 1, 0};
    m.persistent = false;
    m.priority = 4;
    m.timestamp = 1700000000000LL;
    m.content = Bytes{'h', 'i'};
    m.properties["CODE"] = PrimitiveValue(std::int32_t(7));
    return m;
}

// The dispatch of demoMessage() to consumer (ID:c1, 1, 1), as the broker sends it.
Bytes demoDispatch()
{
    // Builds the dispatch around the known message frame instead of calling the encoder, so that
    // the decoder is tested against bytes which our own code did not write.
    Bytes msg = fromHex(kBytesMessageHex);
    Bytes inner(msg.begin() + 4, msg.end());    // type byte onwards
    const std::size_t brokerSequence = 83 - 4;  // offset of brokerSequenceId
    inner[brokerSequence + 6] = 0x01;           // = 0x151, as the broker numbers it
    inner[brokerSequence + 7] = 0x51;
    Bytes body = fromHex(
        "15 00000000 00 017a 01 0005 49443a6331 0000000000000001 0000000000000001"
        "0165 01 0004 64656d6f 01");
    // The body so far ends in 01, the mark that an object follows, so the message's type byte has
    // to come right after it.
    body.insert(body.end(), inner.begin(), inner.end());
    // The redelivery counter, an int32 of 0, closes the dispatch.
    Bytes tail = fromHex("00000000");
    body.insert(body.end(), tail.begin(), tail.end());
    Bytes frame;
    Writer w(frame);
    w.i32(static_cast<std::int32_t>(body.size()));
    w.raw(body.data(), body.size());
    return frame;
}

// Decodes a whole frame, whose first four bytes are the size prefix. decodeCommand expects the
// bytes after it, so the frame must hold at least those four.
DecodeStatus decodeFrame(const Bytes& frame, Inbound& out)
{
    // An exact-size copy, so that an over-read is caught by the sanitizer.
    std::vector<unsigned char> exact(frame.begin() + 4, frame.end());
    return decodeCommand(exact.data(), exact.size(), out);
}

}  // namespace

TEST(OpenWireTest, BytesMessageEncodesExactlyAsTheBrokerExpects)
{
    Bytes out;
    // Command id 5 and the response flag match the hex. The comparison covers the whole frame of
    // 181 bytes, the prefix 0xb1 (177) plus its own four, so a field out of order or of the wrong
    // width shows up.
    ASSERT_TRUE(encodeMessage(out, 5, true, demoMessage()));
    EXPECT_EQ(out, fromHex(kBytesMessageHex));
}

TEST(OpenWireTest, WireFormatInfoCarriesTheNegotiatedChoices)
{
    Bytes ours = encodeWireFormatInfo(WireFormatOptions{});
    Bytes reference = fromHex(kWireFormatHex);
    // Same entries (the map's order is free), so the same size.
    ASSERT_EQ(ours.size(), reference.size());
    // Both frames go through the same decoder: the broker's shows that the decoder reads the
    // values correctly, and ours that the encoder wrote the same ones.
    for (const Bytes* frame : {&ours, &reference}) {
        Inbound in;
        ASSERT_EQ(decodeFrame(*frame, in), DecodeStatus::Ok);
        const auto& wf = std::get<BrokerWireFormat>(in.body);
        EXPECT_EQ(wf.version, 6);
        EXPECT_EQ(wf.properties.at("TightEncodingEnabled"), PrimitiveValue(false));
        EXPECT_EQ(wf.properties.at("CacheEnabled"), PrimitiveValue(false));
        EXPECT_EQ(wf.properties.at("SizePrefixDisabled"), PrimitiveValue(false));
        EXPECT_EQ(wf.properties.at("StackTraceEnabled"), PrimitiveValue(false));
        EXPECT_EQ(wf.properties.at("TcpNoDelayEnabled"), PrimitiveValue(true));
        // The durations travel as 64-bit values: 0x7530 is 30000 and 0x2710 is 10000.
        EXPECT_EQ(wf.properties.at("MaxInactivityDuration"), PrimitiveValue(std::int64_t(30000)));
        // "Inital" is how the key is spelled in the reference frame. With the spelling mended
        // here, at() would find nothing and throw.
        EXPECT_EQ(wf.properties.at("MaxInactivityDurationInitalDelay"),
                  PrimitiveValue(std::int64_t(10000)));
    }
}

TEST(OpenWireTest, DispatchDecodesTheMessageAndItsIds)
{
    Inbound in;
    ASSERT_EQ(decodeFrame(demoDispatch(), in), DecodeStatus::Ok);
    ASSERT_EQ(in.type, MESSAGE_DISPATCH);
    const auto& d = std::get<Dispatch>(in.body);
    EXPECT_EQ(d.consumerId, (ConsumerId{"ID:c1", 1, 1}));
    EXPECT_EQ(d.destination, (DestinationRef{ACTIVEMQ_TOPIC, "demo"}));
    // The message may be absent in a dispatch, so its presence is settled before it is
    // dereferenced.
    ASSERT_TRUE(d.message);
    const WireMessage& m = *d.message;
    EXPECT_EQ(m.type, ACTIVEMQ_BYTES_MESSAGE);
    // The two sequence ids lie side by side on the wire. demoDispatch() gives them different
    // values, 1 and 0x151, so a decoder that swaps them fails here.
    EXPECT_EQ(m.messageId.brokerSequenceId, 0x151);
    EXPECT_EQ(m.messageId.producerSequenceId, 1);
    EXPECT_EQ(m.messageId.producerId.connectionId, "ID:c1");
    EXPECT_EQ(m.timestamp, 1700000000000LL);
    EXPECT_EQ(m.priority, 4);
    EXPECT_FALSE(m.persistent);
    EXPECT_EQ(*m.content, (Bytes{'h', 'i'}));
    EXPECT_EQ(m.properties.at("CODE"), PrimitiveValue(std::int32_t(7)));
    EXPECT_FALSE(m.undecodable);
}

TEST(OpenWireTest, ResponsesCarryCorrelationAndBrokerError)
{
    Bytes ok = fromHex("0000000a 1e 00000000 00 0000001a");
    Inbound in;
    ASSERT_EQ(decodeFrame(ok, in), DecodeStatus::Ok);
    // 0x1a is 26, the command id that this response answers.
    EXPECT_EQ(std::get<Response>(in.body).correlationId, 26);
    EXPECT_FALSE(std::get<Response>(in.body).isException);

    Bytes err = fromHex(
        "00000000 1f 00000000 00 0000001a 01 01 0016"
        "6a617661782e6a6d732e4a4d53457863657074696f6e 01 0004 6e6f7065");
    // The hex starts with a zero size, filled in here from the real length, so the text can change
    // without counting bytes by hand.
    Writer(err).patchI32(0, static_cast<std::int32_t>(err.size() - 4));
    // The same Inbound is used again, so the decode also has to replace the plain response left in
    // it.
    ASSERT_EQ(decodeFrame(err, in), DecodeStatus::Ok);
    const auto& r = std::get<Response>(in.body);
    EXPECT_TRUE(r.isException);
    EXPECT_EQ(r.correlationId, 26);
    // The class name is announced as 0x0016, 22 characters, and the text as 0x0004; both come
    // after a byte that says the string is present.
    EXPECT_EQ(r.exceptionClass, "javax.jms.JMSException");
    EXPECT_EQ(r.exceptionMessage, "nope");
}

TEST(OpenWireTest, EveryTruncationFailsCleanly)
{
    Bytes err = fromHex("00000000 1f 00000000 00 0000001a 01 01 0003 616263 01 0001 64");
    Writer(err).patchI32(0, static_cast<std::int32_t>(err.size() - 4));
    const std::vector<std::pair<const char*, Bytes>> frames = {
        {"message", fromHex(kBytesMessageHex)},
        {"wire format", fromHex(kWireFormatHex)},
        {"dispatch", demoDispatch()},
        {"exception response", err},
    };
    for (const auto& [name, frame] : frames) {
        SCOPED_TRACE(name);
        std::size_t content = frame.size() - 4;
        // Tries every proper prefix, from no bytes at all up to one byte short. The full length is
        // left out because it decodes. For a 181-byte frame that makes lengths 0 to 176.
        for (std::size_t len = 0; len < content; ++len) {
            // A vector of exactly this length puts the end of the buffer at the cut, where
            // AddressSanitizer notices a read beyond it.
            std::vector<unsigned char> cut(frame.begin() + 4, frame.begin() + 4 + len);
            Inbound in;
            EXPECT_EQ(decodeCommand(cut.data(), cut.size(), in), DecodeStatus::Malformed)
                << "length " << len;
        }
    }
}

TEST(OpenWireTest, CorruptedFramesNeverCrashOrOverRead)
{
    std::uint32_t seed = std::random_device{}();
    // The seed differs from run to run and is printed on failure; putting that number in place of
    // the random one repeats the same damage.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const Bytes sources[] = {fromHex(kBytesMessageHex), demoDispatch(), fromHex(kWireFormatHex)};
    // The ends of the signed and unsigned byte ranges stand beside type bytes found in these
    // frames, such as 0x15 (dispatch), 0x18 (bytes message) and 0x65 (topic), which can send the
    // decoder down another valid path.
    const unsigned char interesting[] = {0x00, 0x01, 0x7f, 0x80, 0xff, 0x15, 0x18, 0x19, 0x65};
    int decoded = 0;
    for (const Bytes& source : sources) {
        // Every byte set to each interesting value...
        for (std::size_t pos = 4; pos < source.size(); ++pos) {
            for (unsigned char v : interesting) {
                std::vector<unsigned char> bad(source.begin() + 4, source.end());
                // pos counts in the whole frame, but the damaged copy has no size prefix, hence
                // the 4.
                bad[pos - 4] = v;
                Inbound in;
                // The result of the comparison adds 1 for a frame that still decodes. Any status
                // is acceptable here; what matters is that the call returns without a bad read.
                decoded += decodeCommand(bad.data(), bad.size(), in) == DecodeStatus::Ok;
            }
        }
        // ... and random multi-byte damage.
        for (int round = 0; round < 2000; ++round) {
            std::vector<unsigned char> bad(source.begin() + 4, source.end());
            // Between 1 and 6 bytes are overwritten. A place may be hit twice or get its old value
            // back, which does no harm.
            int flips = 1 + static_cast<int>(rng() % 6);
            for (int k = 0; k < flips; ++k) {
                bad[rng() % bad.size()] = static_cast<unsigned char>(rng());
            }
            // Cuts the frame to a random length from 0 to its full size. This comes after the
            // overwriting, which needs at least one byte for its remainder.
            bad.resize(rng() % (bad.size() + 1));
            Inbound in;
            decoded += decodeCommand(bad.data(), bad.size(), in) == DecodeStatus::Ok;
        }
    }
    EXPECT_GT(decoded, 0);  // damage to plain values still decodes
}

TEST(OpenWireTest, HostileSizesAndNestingAreRefused)
{
    struct Case
    {
        const char* name;
        Bytes content;  // after the size prefix
    };
    // A DataResponse nesting BrokerInfo objects deeper than the limit.
    Bytes deep = fromHex("20 00000000 00 00000001");
    // The last field of a level is an array count of 1, so the next level is read as that array's
    // element and the decoder goes one step deeper, 200 times over.
    for (int k = 0; k < 200; ++k) {
        Bytes level = fromHex("01 02 00000000 00 00 00 01 0001");  // BrokerInfo with one peer
        deep.insert(deep.end(), level.begin(), level.end());
    }
    // A count or length is checked against the bytes that are left, so 0x7fffffff entries must
    // fail before anything of that size is set aside. 0xffff and 0xffffffff are -1 as signed
    // numbers. The bad magic differs from the right one in its last letter.
    const Case cases[] = {
        {"object array count beyond the frame", fromHex("21 00000000 00 00000001 01 7fff")},
        {"negative array count", fromHex("21 00000000 00 00000001 01 ffff")},
        {"map entry count beyond the frame",
         fromHex("01 4163746976654d51 00000006 01 00000004 7fffffff")},
        {"byte sequence longer than the frame",
         fromHex("01 4163746976654d51 00000006 01 7ffffff0")},
        {"negative byte sequence", fromHex("01 4163746976654d51 00000006 01 ffffffff")},
        {"bad magic", fromHex("01 4163746976654d52 00000006 00")},
        {"destination of a non-destination type",
         fromHex("15 00000000 00 00 01 6e 00 00 00 00 00 00 00 00")},
        {"nesting beyond the limit", deep},
        {"unknown nested type", fromHex("20 00000000 00 00000001 01 63")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> exact(c.content);
        Inbound in;
        EXPECT_EQ(decodeCommand(exact.data(), exact.size(), in), DecodeStatus::Malformed);
    }
    Inbound in;
    std::vector<unsigned char> unknown = fromHex("63 00000000 00");
    // The same type 0x63 is malformed when nested but unknown at the top. A whole frame can be
    // skipped by its size, while a nested object does not announce its length, so nothing after it
    // could be found.
    EXPECT_EQ(decodeCommand(unknown.data(), unknown.size(), in), DecodeStatus::Unknown);
}

namespace {

// Takes every complete frame off the reader, noting each one's type (-1: skipped), and hands
// the decoded ones to onCommand when given.
void takeFrames(FrameReader& reader, std::vector<int>& seen,
                const std::function<void(const Inbound&)>& onCommand = nullptr)
{
    Inbound in;
    // One read may complete several frames or none, so the loop runs until the reader asks for
    // more.
    for (;;) {
        FrameReader::Result r = reader.next(in);
        if (r == FrameReader::Result::NeedMore) {
            return;
        }
        // A failed ASSERT returns from this helper alone, not from the test that called it, and it
        // requires a function returning void.
        ASSERT_NE(r, FrameReader::Result::Malformed) << reader.error();
        seen.push_back(r == FrameReader::Result::Skipped ? -1 : in.type);
        if (r == FrameReader::Result::Command && onCommand) {
            onCommand(in);
        }
    }
}

}  // namespace

TEST(OpenWireTest, FrameReaderSplitsAStreamFedByteByByte)
{
    // Four frames back to back. The unknown one announces 6 bytes (type 1, command id 4, flag 1)
    // and has to be skipped without losing the start of the dispatch behind it.
    Bytes stream = fromHex(kWireFormatHex);
    Bytes keepAlive;
    encodeKeepAlive(keepAlive, 0, false);
    Bytes unknown = fromHex("00000006 63 00000000 00");
    Bytes dispatch = demoDispatch();
    for (const Bytes* b : {&keepAlive, &unknown, &dispatch}) {
        stream.insert(stream.end(), b->begin(), b->end());
    }
    FrameReader reader;
    std::vector<int> seen;
    // One byte at a time also splits the size prefixes, so the reader has to wait when it holds
    // just part of a size.
    for (unsigned char byte : stream) {
        reader.feed(&byte, 1);
        takeFrames(reader, seen);
    }
    EXPECT_EQ(seen, (std::vector<int>{WIREFORMAT_INFO, KEEP_ALIVE_INFO, -1, MESSAGE_DISPATCH}));
    // Nothing may be left over once the last frame is taken.
    EXPECT_EQ(reader.buffered(), 0u);
}

TEST(OpenWireTest, FrameReaderTakesReadsIntoItsOwnSpace)
{
    // A frame larger than the reader keeps between frames, between ordinary ones.
    Bytes big(4 + 1 + (5u << 20));
    // The size is 0x00500001: 5 MiB of content and the type byte, without the prefix itself.
    big[0] = 0x00;
    big[1] = 0x50;
    big[2] = 0x00;
    big[3] = 0x01;
    big[4] = 0x63;  // a type the client does not know: skipped
    Bytes keepAlive;
    encodeKeepAlive(keepAlive, 0, false);
    Bytes dispatch = demoDispatch();
    Bytes stream = fromHex(kWireFormatHex);
    for (const Bytes* b : {&dispatch, &big, &keepAlive, &dispatch}) {
        stream.insert(stream.end(), b->begin(), b->end());
    }
    Inbound expected;
    // Decoded straight from its bytes, past the prefix, as the reference for what the reader
    // delivers.
    ASSERT_EQ(decodeCommand(dispatch.data() + 4, dispatch.size() - 4, expected), DecodeStatus::Ok);
    // Each case: how much room a read asks for and how much the socket has at most per read.
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {
        {256u << 10, 256u << 10}, {256u << 10, 4093}, {64, 1u << 20}, {7, 7}};
    // The cases cover full reads, short reads into a large space, a small request that may be
    // given more room than it asked for, and reads of 7 bytes that cut through prefixes and
    // fields.
    for (auto [wanted, most] : cases) {
        SCOPED_TRACE(std::to_string(wanted) + " " + std::to_string(most));
        FrameReader reader;
        std::vector<int> seen;
        std::size_t pos = 0;
        while (pos < stream.size()) {
            std::size_t room = 0;
            unsigned char* space = reader.space(wanted, room);
            ASSERT_GE(room, wanted);
            // The simulated socket delivers the least of the room offered, its own limit and what
            // is left of the stream.
            std::size_t n = std::min({room, most, stream.size() - pos});
            std::copy(stream.begin() + static_cast<long>(pos),
                      stream.begin() + static_cast<long>(pos + n), space);
            // Just the n bytes written are committed; the rest of the space holds no data and must
            // not be parsed.
            reader.commit(n);
            pos += n;
            // The frames are taken after every commit. The dispatch comes once before the big
            // frame and once after it, so its content is compared both with an untouched buffer
            // and after the buffer had to grow.
            takeFrames(reader, seen, [&](const Inbound& in) {
                if (in.type == MESSAGE_DISPATCH) {
                    const auto& got = std::get<Dispatch>(in.body);
                    const auto& want = std::get<Dispatch>(expected.body);
                    ASSERT_TRUE(got.message && want.message);
                    EXPECT_EQ(got.message->content, want.message->content);
                }
            });
        }
        EXPECT_EQ(seen, (std::vector<int>{WIREFORMAT_INFO, MESSAGE_DISPATCH, -1, KEEP_ALIVE_INFO,
                                          MESSAGE_DISPATCH}));
        EXPECT_EQ(reader.buffered(), 0u);
    }
}

TEST(OpenWireTest, FrameReaderRejectsBadSizesForGood)
{
    // A size of 0 leaves no room even for a type byte, and 0x04000001 is one byte more than 64
    // MiB.
    for (const char* hex : {"00000000 01", "04000001 01"}) {
        SCOPED_TRACE(hex);
        FrameReader reader;
        Bytes b = fromHex(hex);
        reader.feed(b.data(), b.size());
        Inbound in;
        EXPECT_EQ(reader.next(in), FrameReader::Result::Malformed);
        Bytes good;
        encodeKeepAlive(good, 0, false);
        reader.feed(good.data(), good.size());
        // After a bad size there is no way to tell where the next frame starts, so even a correct
        // keep-alive is refused from then on.
        EXPECT_EQ(reader.next(in), FrameReader::Result::Malformed);
    }
}

TEST(OpenWireTest, ModifiedUtf8Conversions)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        Bytes wire;
    };
    // The wire form differs from UTF-8 in two places. NUL becomes C0 80, so no zero byte appears
    // in the text, and a character above U+FFFF becomes a surrogate pair of three bytes each:
    // U+1F600 is D83D DE00, sent as ED A0 BD ED B8 80.
    const Case cases[] = {
        {"ascii", "Hello", Bytes{'H', 'e', 'l', 'l', 'o'}},
        {"NUL", std::string("a\0b", 3), Bytes{'a', 0xC0, 0x80, 'b'}},
        {"two bytes", "\xC3\xA9", Bytes{0xC3, 0xA9}},
        {"euro", "\xE2\x82\xAC", Bytes{0xE2, 0x82, 0xAC}},
        {"supplementary", "\xF0\x9F\x98\x80", Bytes{0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}},
        {"empty", "", Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> wire = toModifiedUtf8(c.utf8);
        ASSERT_TRUE(wire);
        EXPECT_EQ(Bytes(wire->begin(), wire->end()), c.wire);
        EXPECT_EQ(fromModifiedUtf8(std::string(c.wire.begin(), c.wire.end())), c.utf8);
    }
    // These are not valid UTF-8: an overlong NUL, a stray continuation byte, two cut sequences, a
    // surrogate, a value above U+10FFFF, a five-byte form and an overlong slash. C0 80 is right on
    // the wire but not in the caller's text.
    for (const char* bad : {"\xC0\x80", "\x80", "\xC3", "\xE2\x82", "\xED\xA0\x80",
                            "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xE0\x80\xAF"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(bad)));
        EXPECT_FALSE(toModifiedUtf8(bad));
    }
    // Peer text that is not well formed reads as replacement characters.
    EXPECT_EQ(fromModifiedUtf8("a\x80z"), "a\xEF\xBF\xBDz");
    // A lone surrogate is a complete three-byte sequence and gives one replacement character; a
    // sequence cut short gives one for each of its bytes, here two.
    EXPECT_EQ(fromModifiedUtf8("\xED\xA0\xBD"), "\xEF\xBF\xBD");
    EXPECT_EQ(fromModifiedUtf8("\xE2\x82"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(OpenWireTest, StringFieldsRefuseWhatTheWireCannotCarry)
{
    Bytes out;
    Writer w(out);
    // The length field has two bytes, so 65535 is the longest string that fits.
    EXPECT_TRUE(w.string(std::string(65535, 'x')));
    EXPECT_FALSE(w.string(std::string(65536, 'x')));
    EXPECT_FALSE(w.string(std::string("\xFF")));
    WireMessage m = demoMessage();
    m.cmsType = std::string("\xC3");
    Bytes frame;
    EXPECT_FALSE(encodeMessage(frame, 1, true, m));
    // A refused message must leave no partial frame in the output, or those bytes could be sent
    // ahead of the next one.
    EXPECT_TRUE(frame.empty());
}

TEST(OpenWireTest, PrimitiveMapRoundTripsEveryType)
{
    PrimitiveMap inner;
    inner["x"] = PrimitiveValue(std::int32_t(1));
    auto list = std::make_shared<PrimitiveList>();
    list->push_back(PrimitiveValue(std::string("item")));
    list->push_back(PrimitiveValue(true));
    PrimitiveMap map;
    map["null"] = PrimitiveValue();
    map["bool"] = PrimitiveValue(true);
    map["byte"] = PrimitiveValue(std::int8_t(-3));
    map["char"] = PrimitiveValue(char16_t(0x20AC));
    map["short"] = PrimitiveValue(std::int16_t(-300));
    map["int"] = PrimitiveValue(std::int32_t(-70000));
    // 2^40 does not fit in 32 bits, so a value cut to an int would not come back equal. The 2.5
    // and 1.25 below have exact binary forms, which makes a plain comparison right.
    map["long"] = PrimitiveValue(std::int64_t(1) << 40);
    map["double"] = PrimitiveValue(2.5);
    map["float"] = PrimitiveValue(1.25f);
    map["string"] = PrimitiveValue(std::string("\xE2\x82\xAC"));
    map["big string"] = PrimitiveValue(std::string(70000, 'z'));
    map["bytes"] = PrimitiveValue(Bytes{0, 1, 2, 255});
    map["map"] = PrimitiveValue(std::make_shared<PrimitiveMap>(inner));
    map["list"] = PrimitiveValue(list);
    Bytes encoded;
    ASSERT_TRUE(encodePrimitiveMap(map, encoded));
    PrimitiveMap back;
    ASSERT_TRUE(decodePrimitiveMap(encoded.data(), encoded.size(), back));
    // The decoder makes its own list and inner map, so the two maps are equal only if the
    // comparison looks at the contents behind the pointers.
    EXPECT_EQ(back, map);
    // The long text went out in the big-string form: type 13, int32 length 70000.
    const Bytes bigString = {0x0d, 0x00, 0x01, 0x11, 0x70};
    EXPECT_NE(std::search(encoded.begin(), encoded.end(), bigString.begin(), bigString.end()),
              encoded.end());
}

TEST(OpenWireTest, PrimitiveMapAcceptsTheShortStringFormForLongText)
{
    // Type 9 with 9000 bytes: valid even though a writer would use type 13.
    Bytes b = fromHex("00000001 0001 73 09 2328");
    // 0x2328 is 9000, the length announced for "s"; the text follows directly.
    b.insert(b.end(), 9000, 'q');
    PrimitiveMap map;
    ASSERT_TRUE(decodePrimitiveMap(b.data(), b.size(), map));
    EXPECT_EQ(std::get<std::string>(map.at("s").value).size(), 9000u);
}

namespace {

// The message of a dispatch of `message` (type byte onwards), decoded as the client does.
std::optional<WireMessage> receive(const Bytes& message)
{
    Bytes frame = cms::test::dispatchFrame(ConsumerId{"ID:c1", 1, 1},
                                           DestinationRef{ACTIVEMQ_TOPIC, "rogue"}, message);
    Inbound in;
    // An empty result means that the frame itself was refused. A message whose body could not be
    // read still comes back, with undecodable set, and the tests below depend on that difference.
    if (decodeFrame(frame, in) != DecodeStatus::Ok) {
        return std::nullopt;
    }
    return std::get<Dispatch>(in.body).message;
}

// A compressed bytes message's content: the announced length, then the zlib stream.
Bytes compressedBytesContent(std::int32_t announced, const Bytes& plain)
{
    Bytes out;
    // The announced length is given separately from the plain bytes, so that a test can make the
    // two disagree.
    Writer(out).i32(announced);
    Bytes z = cms::test::zlibCompress(plain);
    out.insert(out.end(), z.begin(), z.end());
    return out;
}

std::size_t listLength(const WireMessage& m)
{
    // Throws when "k" is missing or is not a list, which also fails the test.
    return std::get<std::shared_ptr<PrimitiveList>>(m.mapBody.at("k").value)->size();
}

}  // namespace

TEST(OpenWireTest, CompressedBodiesInflateUpToTheirAllowance)
{
    PrimitiveMap small;
    small["a"] = PrimitiveValue(std::int32_t(7));
    small["b"] = PrimitiveValue(std::string("x"));
    Bytes smallBody;
    ASSERT_TRUE(encodePrimitiveMap(small, smallBody));
    Bytes abcPadded = {'a', 'b', 'c'};
    // 3 bytes of text in a buffer of 1028: the announced length tells where the text ends.
    abcPadded.resize(1028, 0);  // a producer that compresses its whole buffer

    // The ~61 KB list bomb: 60 million nulls, 2.7 GB once decoded.
    Bytes bomb = cms::test::compressedListBomb(60'000'000);
    // Makes sure that the bomb really is small, since a large one would have a larger allowance
    // and prove less.
    EXPECT_LT(bomb.size(), 64u * 1024);

    struct Case
    {
        const char* name;
        std::uint8_t type;
        Bytes content;
        bool readable;
    };
    // The 16 MiB case really holds the bytes it announces, so it is refused for its size and not
    // for a mismatch. The case after it announces 2000 bytes but inflates to 1028, and the last
    // one keeps the first half of the bomb's stream.
    const Case cases[] = {
        {"map", ACTIVEMQ_MAP_MESSAGE, cms::test::zlibCompress(smallBody), true},
        {"bytes with padding", ACTIVEMQ_BYTES_MESSAGE, compressedBytesContent(3, abcPadded), true},
        // 60000 nulls from some 100 bytes: far beyond the ratio, within the floor.
        {"list within the floor", ACTIVEMQ_MAP_MESSAGE, cms::test::compressedListBomb(60'000),
         true},
        {"list bomb", ACTIVEMQ_MAP_MESSAGE, bomb, false},
        // One million nulls from about a kilobyte: beyond ratio and floor.
        {"small list bomb", ACTIVEMQ_MAP_MESSAGE, cms::test::compressedListBomb(1'000'000), false},
        {"bytes announcing more than the allowance", ACTIVEMQ_BYTES_MESSAGE,
         compressedBytesContent(16 << 20, Bytes(16 << 20, 0)), false},
        {"bytes inflating to less than announced", ACTIVEMQ_BYTES_MESSAGE,
         compressedBytesContent(2000, abcPadded), false},
        {"truncated stream", ACTIVEMQ_MAP_MESSAGE,
         Bytes(bomb.begin(), bomb.begin() + static_cast<std::ptrdiff_t>(bomb.size() / 2)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<WireMessage> m =
            receive(cms::test::messageWithContent(c.type, c.content, true));
        // The message arrives in every case: a body that is refused must not cost the frame, which
        // would end the connection's stream.
        ASSERT_TRUE(m);
        EXPECT_EQ(!m->undecodable, c.readable) << m->undecodable.value_or("");
    }
    // What the readable ones hold.
    std::optional<WireMessage> map = receive(cms::test::messageWithContent(
        ACTIVEMQ_MAP_MESSAGE, cms::test::zlibCompress(smallBody), true));
    EXPECT_EQ(map->mapBody, small);
    std::optional<WireMessage> bytes = receive(cms::test::messageWithContent(
        ACTIVEMQ_BYTES_MESSAGE, compressedBytesContent(3, abcPadded), true));
    // The 1025 zeros of padding are gone, cut off at the announced length of 3.
    EXPECT_EQ(bytes->content, (Bytes{'a', 'b', 'c'}));
    std::optional<WireMessage> list = receive(cms::test::messageWithContent(
        ACTIVEMQ_MAP_MESSAGE, cms::test::compressedListBomb(60'000), true));
    EXPECT_EQ(listLength(*list), 60'000u);
}

TEST(OpenWireTest, DecodedMapsHoldAtMostTheValueLimit)
{
    // {"k": list}: the entry and the list's values count alike.
    Bytes atLimit = cms::test::listOfNullsBody(kMaxDecodedValues - 1);
    // The entry "k" counts as one value, so kMaxDecodedValues nulls make one too many, while the
    // list above, shorter by one, reaches the limit exactly.
    Bytes beyond = cms::test::listOfNullsBody(kMaxDecodedValues);
    PrimitiveMap map;
    ASSERT_TRUE(decodePrimitiveMap(atLimit.data(), atLimit.size(), map));
    EXPECT_EQ(std::get<std::shared_ptr<PrimitiveList>>(map.at("k").value)->size(),
              kMaxDecodedValues - 1);
    EXPECT_FALSE(decodePrimitiveMap(beyond.data(), beyond.size(), map));

    // The limit holds for the whole map, not each list: two lists of half the limit each.
    Bytes halves;
    Writer w(halves);
    w.i32(2);
    for (const char* key : {"a", "b"}) {
        ASSERT_TRUE(w.shortString(key));
        w.u8(static_cast<std::uint8_t>(ValueType::List));
        w.i32(static_cast<std::int32_t>(kMaxDecodedValues / 2));
        // Zero bytes serve as the nulls. With the two entries the total passes the limit even if
        // halving rounds down: a limit of 9 would give 4 + 4 + 2 = 10.
        halves.resize(halves.size() + kMaxDecodedValues / 2, 0);
    }
    EXPECT_FALSE(decodePrimitiveMap(halves.data(), halves.size(), map));

    // In a message (not compressed), the message is refused, not the frame.
    std::optional<WireMessage> body =
        receive(cms::test::messageWithContent(ACTIVEMQ_MAP_MESSAGE, beyond, false));
    // The body is over the limit, yet the dispatch around it still has to decode.
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->undecodable);
}

TEST(OpenWireTest, AReceivedBlobMessageSendsOnWhole)
{
    // demoMessage() as a blob: the common fields, then its URL, MIME type and flag.
    Bytes blob = fromHex(kBytesMessageHex);
    // Index 4 is the type byte, right behind the size prefix.
    blob[4] = ACTIVEMQ_BLOB_MESSAGE;
    Bytes tail = fromHex("01 0008 687474703a2f2f62 01 000a 746578742f706c61696e 00");
    blob.insert(blob.end(), tail.begin(), tail.end());
    // The blob's own fields add 25 bytes, so the size goes from 177 to 202.
    Writer(blob).patchI32(0, static_cast<std::int32_t>(blob.size() - 4));

    std::optional<WireMessage> received = receive(Bytes(blob.begin() + 4, blob.end()));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->remoteBlobUrl, std::optional<std::string>("http://b"));
    EXPECT_EQ(received->mimeType, std::optional<std::string>("text/plain"));
    Bytes sent;
    // The command id and response flag of the original frame are passed in again, because they are
    // not kept with the message. Everything else has to come from what was received, or the bytes
    // would differ.
    ASSERT_TRUE(encodeMessage(sent, 5, true, *received));
    EXPECT_EQ(sent, blob);
}
