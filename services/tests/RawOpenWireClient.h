// RawOpenWireClient: a plain OpenWire client on a socket of its own, made of
// the broker client's encoders but none of its rules, standing for any
// program that reaches the broker. It connects anonymously, subscribes where
// it is told (temporary topics of other connections included) and keeps the
// bytes of every frame the broker sends it, so that a test can look for a
// text in everything it received, in whatever field the text came.
// One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class RawOpenWireClient
{
  public:
    // Connects to 127.0.0.1:port and registers anonymously; IsOpen tells
    // whether the broker took the connection.
    explicit RawOpenWireClient(int port);
    ~RawOpenWireClient();
    RawOpenWireClient(const RawOpenWireClient&) = delete;
    RawOpenWireClient& operator=(const RawOpenWireClient&) = delete;

    bool IsOpen() const { return m_fd >= 0 && m_open; }
    const std::string& GetConnectionId() const { return m_connectionId; }

    // Subscribes to the destination of the OpenWire type given (100 queue,
    // 101 topic, 103 temporary topic); true when the broker accepted.
    bool Subscribe(std::uint8_t type, const std::string& name);
    // Reads what the broker sends for timeoutMs.
    void ReceiveFor(int timeoutMs);

    // The destinations ("topic://..." and so on) of the messages received,
    // one entry per message, in arrival order.
    const std::vector<std::string>& GetDelivered() const { return m_delivered; }
    // Whether text occurs in the bytes of any frame received.
    bool HasReceived(const std::string& text) const;

  private:
    bool Send(const std::vector<unsigned char>& frame);
    // Reads and files frames until the answer to commandId came (true when
    // it was no exception) or timeoutMs passed.
    bool AwaitAnswer(std::int32_t commandId, int timeoutMs);
    // Reads for at most timeoutMs and files every whole frame; false when
    // the connection ended.
    bool ReadFrames(int timeoutMs, std::int32_t answerTo, bool* answered, bool* accepted);

    int m_fd = -1;
    bool m_open = false;
    std::string m_connectionId;
    std::int32_t m_nextCommand = 1;
    std::int64_t m_nextConsumer = 1;
    std::vector<unsigned char> m_buffer;
    std::vector<std::vector<unsigned char>> m_frames;
    std::vector<std::string> m_delivered;
};
