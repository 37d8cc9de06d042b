// A plain OpenWire client for the authorisation tests (see the header).
#include "RawOpenWireClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "cms/openwire/Commands.h"

namespace ow = cms::openwire;

namespace {

// Two random words print as 16 hex digits after the 7 characters of the prefix, so the text takes
// 24 bytes with its end and fits the buffer. The id serves as connection id and client id alike,
// so clients running side by side need different ones.
std::string RandomConnectionId()
{
    std::random_device random;
    char text[64];
    std::snprintf(text, sizeof text, "ID:raw-%08x%08x", random(), random());
    return text;
}

}  // namespace

RawOpenWireClient::RawOpenWireClient(int port) : m_connectionId(RandomConnectionId())
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(m_fd);
        m_fd = -1;
        return;
    }
    ow::WireFormatOptions options;
    options.maxInactivityDurationMs = 0;  // no keep-alive to answer
    ow::Bytes frames = ow::encodeWireFormatInfo(options);
    ow::ConnectionInfo info;
    info.connectionId = m_connectionId;
    info.clientId = m_connectionId;
    const std::int32_t connectionCommand = m_nextCommand++;
    // The wire format info and the connection info leave in one Send. A failure here or at the
    // session returns with m_fd still valid but m_open false, so IsOpen is false and the
    // destructor closes the socket.
    if (!ow::encodeConnectionInfo(frames, connectionCommand, true, info) || !Send(frames) ||
        !AwaitAnswer(connectionCommand, 10000))
        return;
    // Session 1 is the one that the consumer ids in Subscribe name, so it must be accepted before
    // m_open is set.
    ow::Bytes session;
    const std::int32_t sessionCommand = m_nextCommand++;
    if (!ow::encodeSessionInfo(session, sessionCommand, true, ow::SessionId{m_connectionId, 1}) ||
        !Send(session) || !AwaitAnswer(sessionCommand, 10000))
        return;
    m_open = true;
}

RawOpenWireClient::~RawOpenWireClient()
{
    if (m_fd >= 0)
        close(m_fd);
}

// send may take part of the frame, so the loop goes on from the byte reached. MSG_NOSIGNAL turns a
// closed connection into a failed call instead of a SIGPIPE that would end the test process.
bool RawOpenWireClient::Send(const std::vector<unsigned char>& frame)
{
    size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = send(m_fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool RawOpenWireClient::Subscribe(std::uint8_t type, const std::string& name)
{
    if (!IsOpen())
        return false;
    ow::ConsumerInfo consumer;
    consumer.consumerId = ow::ConsumerId{m_connectionId, 1, m_nextConsumer++};
    consumer.destination = ow::DestinationRef{type, name};
    ow::Bytes frame;
    const std::int32_t command = m_nextCommand++;
    return ow::encodeConsumerInfo(frame, command, true, consumer) && Send(frame) &&
           AwaitAnswer(command, 10000);
}

// ReadFrames returns after one read, so the time left is worked out anew each round. The null
// pointers mean that no answer is looked for; frames are just filed.
void RawOpenWireClient::ReceiveFor(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadFrames(static_cast<int>(left.count()), 0, nullptr, nullptr))
            return;
    }
}

// The text must lie within one frame, as a match across two frames is not found. Frames that could
// not be decoded are searched as well.
bool RawOpenWireClient::HasReceived(const std::string& text) const
{
    for (const auto& frame : m_frames)
        if (std::search(frame.begin(), frame.end(), text.begin(), text.end()) != frame.end())
            return true;
    return false;
}

// Messages that arrive before the answer are filed on the way, so a dispatch overtaking the answer
// is not lost.
bool RawOpenWireClient::AwaitAnswer(std::int32_t commandId, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool answered = false;
    bool accepted = false;
    while (!answered) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 ||
            !ReadFrames(static_cast<int>(left.count()), commandId, &answered, &accepted))
            return false;
    }
    return accepted;
}

// Does at most one poll and one recv. A timeout returns true, since the connection still stands;
// the callers keep the deadline.
bool RawOpenWireClient::ReadFrames(int timeoutMs, std::int32_t answerTo, bool* answered,
                                   bool* accepted)
{
    pollfd p = {m_fd, POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    if (ready < 0)
        return false;
    if (ready == 0)
        return true;
    unsigned char chunk[65536];
    const ssize_t n = recv(m_fd, chunk, sizeof chunk, 0);
    if (n <= 0)
        return false;
    m_buffer.insert(m_buffer.end(), chunk, chunk + n);
    size_t start = 0;
    // A frame is a 4 byte big-endian length and its content: 00 00 01 02 announces 258 bytes, and
    // the next frame starts 262 bytes on.
    while (m_buffer.size() - start >= 4) {
        const unsigned char* head = m_buffer.data() + start;
        const size_t size = (size_t{head[0]} << 24) | (size_t{head[1]} << 16) |
                            (size_t{head[2]} << 8) | size_t{head[3]};
        if (size > ow::kMaxFrameSize)
            return false;
        // The rest of this frame has not come yet. It stays in m_buffer, and the next call appends
        // to it.
        if (m_buffer.size() - start - 4 < size)
            break;
        const unsigned char* content = head + 4;
        // The bytes are kept before decoding, so HasReceived also sees frames that decodeCommand
        // does not accept.
        m_frames.emplace_back(content, content + size);
        ow::Inbound inbound;
        if (ow::decodeCommand(content, size, inbound) == ow::DecodeStatus::Ok) {
            if (const auto* response = std::get_if<ow::Response>(&inbound.body);
                response && answered && response->correlationId == answerTo) {
                *answered = true;
                *accepted = !response->isException;
            } else if (const auto* dispatch = std::get_if<ow::Dispatch>(&inbound.body);
                       dispatch && dispatch->message) {
                m_delivered.push_back(ow::destinationText(dispatch->destination));
            }
        }
        start += 4 + size;
    }
    // Erasing once after the loop keeps head and content valid while frames are being read.
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(start));
    return true;
}
