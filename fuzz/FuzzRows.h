// Rows made from fuzz input for the readers of incoming list rows: each field
// takes its name from the reader's own names (or a short one of its own), its
// type and its value from the bytes, so that the readers meet their fields in
// every type and value, nested messages included. Input that begins with 0xFF
// is read as a message's bytes instead (NetMsg::readMsg).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "TtGameLib/NetMsg.h"

namespace fuzz {

class RowInput
{
  public:
    RowInput(const uint8_t* data, size_t size) : m_p(data), m_left(size) {}

    bool empty() const { return m_left == 0; }

    uint8_t byte()
    {
        if (!m_left)
            return 0;
        --m_left;
        return *m_p++;
    }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return v;
    }
    uint64_t u64() { return uint64_t(u32()) << 32 | u32(); }
    // Up to max bytes, the count from the input.
    std::string bytes(size_t max)
    {
        size_t n = byte();
        if (n == 0xFF)
            n = size_t(byte()) << 8 | byte();
        n = std::min({n, max, m_left});
        std::string out(reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        m_left -= n;
        return out;
    }
    // Text without NUL bytes (a string field ends at its first one).
    std::string text(size_t max)
    {
        std::string out = bytes(max);
        for (char& c : out)
            if (c == 0)
                c = ' ';
        return out;
    }

    // A message of up to 24 fields named from names; nested messages (whose
    // fields take the same names) down to depth.
    NetMsg row(const std::vector<const char*>& names, int depth = 2)
    {
        NetMsg m;
        const int fields = byte() % 25;
        for (int i = 0; i < fields && !empty(); ++i) {
            const uint8_t pick = byte();
            std::string own;
            const char* name = nullptr;
            if (!names.empty() && pick < 240) {
                name = names[pick % names.size()];
            } else {
                own = text(12);
                name = own.c_str();
            }
            addField(m, name, names, depth);
        }
        return m;
    }

    // Reads the whole input as a message when it begins with 0xFF, else
    // builds one; false when the bytes do not read.
    bool message(const std::vector<const char*>& names, NetMsg& out)
    {
        if (m_left && *m_p == 0xFF) {
            ++m_p;
            --m_left;
            return out.readMsg(m_p, static_cast<uint32_t>(m_left)) == NETMSG_OK;
        }
        out = row(names);
        return true;
    }

  private:
    void addField(NetMsg& m, const char* name, const std::vector<const char*>& names, int depth)
    {
        switch (byte() % 14) {
            case 0:
                m.addI8(name, int8_t(byte()));
                break;
            case 1:
                m.addU8(name, byte());
                break;
            case 2:
                m.addI16(name, int16_t(u32()));
                break;
            case 3:
                m.addU16(name, uint16_t(u32()));
                break;
            case 4:
                m.addI32(name, int32_t(u32()));
                break;
            case 5:
                m.addU32(name, u32());
                break;
            case 6:
                m.addI64(name, int64_t(u64()));
                break;
            case 7:
                m.addU64(name, u64());
                break;
            case 8:
                m.addBool(name, byte() & 1);
                break;
            case 9:
                m.addDt(name, NetMsgDt(int64_t(u64()), int32_t(u32())));
                break;
            case 10:
            case 11:
                m.addString(name, text(4096));
                break;
            case 12: {
                const std::string blob = bytes(65536);
                m.addOpaque(name, blob.data(), uint32_t(blob.size()));
                break;
            }
            case 13:
                if (depth > 0)
                    m.addMsg(name, row(names, depth - 1));
                else
                    m.addString(name, text(64));
                break;
        }
    }

    const uint8_t* m_p;
    size_t m_left;
};

}  // namespace fuzz
