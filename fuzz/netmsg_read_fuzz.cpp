// Feeds arbitrary bytes to the message reader. Whatever it accepts must write
// back to exactly the bytes it consumed, unless those bytes are one of the
// other encodings the layout allows for the same message: fields of the float
// types and of unknown codes travel without values and are dropped by the
// reader (so the count written back is smaller), any non-zero bool byte reads
// as true (written back as 1), and microseconds 0xFFFFFFFF stand for those of
// the reading moment. For such input the re-encoding is compared with the
// input field by field under exactly those rules, and must itself read and
// write back byte for byte. The input is also read at the start of a long
// body, where the reader checks the whole message before decoding it, and
// must read the same. Every accepted message then goes through the
// getters, copies, comparisons and text forms (dump, getValueText, the log
// form).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

#include "FuzzSupport.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"

namespace {

using fuzz::check;
using fuzz::DiscardLog;
using fuzz::ignoreAsserts;

// A bounded cursor over one encoding.
struct Cursor
{
    const uint8_t* p;
    size_t left;

    bool take(size_t n, const uint8_t*& out)
    {
        if (n > left)
            return false;
        out = p;
        p += n;
        left -= n;
        return true;
    }
    uint64_t le(const uint8_t* b, size_t n)
    {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= static_cast<uint64_t>(b[i]) << (8 * i);
        return v;
    }
    bool text(const uint8_t*& out, size_t& len)
    {
        const void* nul = std::memchr(p, 0, left);
        if (!nul)
            return false;
        len = static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) + 1;
        return take(len, out);
    }
};

size_t wireWidth(uint8_t type)
{
    switch (type) {
        case NETMSG_I8:
        case NETMSG_U8:
        case NETMSG_BOOL:
            return 1;
        case NETMSG_I16:
        case NETMSG_U16:
            return 2;
        case NETMSG_I32:
        case NETMSG_U32:
            return 4;
        case NETMSG_I64:
        case NETMSG_U64:
            return 8;
        default:
            return 0;
    }
}

// Walks one message of the input and its re-encoding side by side: every
// field the reader keeps must come back with its type, tag, name and value,
// the dropped ones must be gone. canonical is cleared when the input used one
// of the other encodings.
bool sameMessage(Cursor& in, Cursor& out, bool& canonical)
{
    const uint8_t* b;
    if (!in.take(2, b))
        return false;
    const uint64_t countIn = in.le(b, 2);
    if (!out.take(2, b))
        return false;
    const uint64_t countOut = out.le(b, 2);
    uint64_t kept = 0;
    for (uint64_t i = 0; i < countIn; ++i) {
        const uint8_t *headIn, *nameIn;
        size_t nameLen;
        if (!in.take(3, headIn) || !in.text(nameIn, nameLen))
            return false;
        const uint8_t type = headIn[0];
        const bool dropped = type != NETMSG_DT && type != NETMSG_STRING && type != NETMSG_MSG &&
                             type != NETMSG_OPAQUE && wireWidth(type) == 0;
        if (dropped) {
            canonical = false;
            continue;
        }
        ++kept;
        const uint8_t *headOut, *nameOut;
        size_t nameOutLen;
        if (!out.take(3, headOut) || std::memcmp(headIn, headOut, 3) != 0 ||
            !out.text(nameOut, nameOutLen) || nameLen != nameOutLen ||
            std::memcmp(nameIn, nameOut, nameLen) != 0)
            return false;
        const uint8_t *vi, *vo;
        if (const size_t w = wireWidth(type)) {
            if (!in.take(w, vi) || !out.take(w, vo))
                return false;
            if (type == NETMSG_BOOL) {
                if (*vo != (*vi != 0))
                    return false;
                canonical = canonical && *vi <= 1;
            } else if (std::memcmp(vi, vo, w) != 0) {
                return false;
            }
            continue;
        }
        switch (type) {
            case NETMSG_DT: {
                if (!in.take(12, vi) || !out.take(12, vo) || std::memcmp(vi, vo, 8) != 0)
                    return false;
                const uint64_t microsIn = in.le(vi + 8, 4);
                const uint64_t microsOut = out.le(vo + 8, 4);
                if (microsIn == 0xFFFFFFFFu) {
                    canonical = false;
                    if (microsOut > 999999)
                        return false;
                } else if (microsIn != microsOut) {
                    return false;
                }
                break;
            }
            case NETMSG_STRING: {
                size_t li, lo;
                if (!in.text(vi, li) || !out.text(vo, lo) || li != lo ||
                    std::memcmp(vi, vo, li) != 0)
                    return false;
                break;
            }
            case NETMSG_OPAQUE: {
                if (!in.take(4, vi) || !out.take(4, vo) || std::memcmp(vi, vo, 4) != 0)
                    return false;
                const size_t len = static_cast<size_t>(in.le(vi, 4));
                if (!in.take(len, vi) || !out.take(len, vo) || std::memcmp(vi, vo, len) != 0)
                    return false;
                break;
            }
            case NETMSG_MSG:
                if (!sameMessage(in, out, canonical))
                    return false;
                break;
        }
    }
    if (kept != countOut)
        return false;
    const uint8_t *ei, *eo;
    return in.take(1, ei) && out.take(1, eo) && *ei == NETMSG_END && *eo == NETMSG_END;
}

std::vector<uint8_t> encode(const NetMsg& msg)
{
    std::vector<uint8_t> buf = msg.newBuffer();
    uint32_t written = 0;
    check(msg.writeMsg(buf.data(), static_cast<uint32_t>(buf.size()), &written) == NETMSG_OK);
    // The size bound exceeds the bytes written by at least 3 once there is a
    // field; an empty message takes 3 bytes against a bound of 2.
    check(msg.getFieldCount() ? written + 3 <= msg.length() : written == 3);
    buf.resize(written);
    return buf;
}

// Whether the re-encoding of the consumed input is what the reader keeps of
// it (sameMessage), and byte for byte the input when that is canonical.
// Returns whether it was.
bool reencodes(const uint8_t* data, uint32_t consumed, const std::vector<uint8_t>& encoded)
{
    bool canonical = true;
    Cursor in{data, consumed};
    Cursor out{encoded.data(), encoded.size()};
    check(sameMessage(in, out, canonical) && in.left == 0 && out.left == 0);
    if (canonical)
        check(encoded.size() == consumed && std::memcmp(encoded.data(), data, consumed) == 0);
    return canonical;
}

// Every getter on every field, by name and by tag, and the text forms.
void exercise(const NetMsg& msg, int depth)
{
    for (uint32_t i = 0; i < msg.getFieldCount(); ++i) {
        const NetMsgField& f = msg.fieldAt(i);
        check(f.getSize() >= 8);
        const char* name = f.getName();
        for (uint16_t tag : {uint16_t(0), f.getTag()}) {
            int8_t i8;
            uint8_t u8;
            int16_t i16;
            uint16_t u16;
            int32_t i32;
            uint32_t u32;
            int64_t i64;
            uint64_t u64;
            bool b;
            const char* s;
            const NetMsg* m;
            const uint8_t* data;
            uint32_t length;
            NetMsgDt dt(0, 0);
            (void)msg.getI8(name, i8, tag);
            (void)msg.getU8(name, u8, tag);
            (void)msg.getI16(name, i16, tag);
            (void)msg.getU16(name, u16, tag);
            (void)msg.getI32(name, i32, tag);
            (void)msg.getU32(name, u32, tag);
            (void)msg.getI64(name, i64, tag);
            (void)msg.getU64(name, u64, tag);
            (void)msg.getBool(name, b, tag);
            if (msg.getString(name, s, tag) == NETMSG_OK)
                check(s != nullptr);
            if (msg.getMsg(name, m, tag) == NETMSG_OK)
                check(m != nullptr);
            (void)msg.getOpaque(name, data, length, tag);
            (void)msg.getDt(name, dt, tag);
            const std::string text = msg.getValueText(name, "<none>", tag);
            (void)text;
            // Fields read from the wire are never of the float types, so
            // every one equals itself.
            const NetMsgField* found = msg.findField(name, tag);
            check(!found || found->equals(*found));
        }
        NetMsgField copy;
        check(msg.getFieldAt(copy, i) == NETMSG_OK);
        check(copy.getType() == f.getType() && copy.getTag() == f.getTag());
        if (f.msgValue())
            exercise(*f.msgValue(), depth + 1);
    }
    NetMsgField none;
    check(msg.getFieldAt(none, msg.getFieldCount()) == NETMSG_BAD_INDEX);
    if (depth == 0) {
        std::ostringstream dump;
        msg.dump(dump, 0);
        ttLogger::LogNetMsg(wxLOG_Trace, msg, 0, true);
        const NetMsg copy(msg);
        check(copy.getFieldCount() == msg.getFieldCount());
        NetMsg assigned;
        assigned = msg;
        check(encode(assigned) == encode(msg));
        // Equal to its copy unless a nested message (compared by identity) or
        // a field that cannot be found by its name and tag is in it.
        (void)msg.equals(copy);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxInitialize();
    wxSetAssertHandler(ignoreAsserts);
    delete wxLog::SetActiveTarget(new DiscardLog);
    wxLog::SetLogLevel(wxLOG_Trace);
    return 0;
}

// The input again at the start of a body long enough that the reader walks
// it once without decoding before it reads it (bytes after a message are
// ignored, so the message must read the same).
int readPadded(const uint8_t* data, size_t size, NetMsg& msg, uint32_t& consumed)
{
    static std::vector<uint8_t> body(NETMSG_MAX_DECODED_COST / 16, 0);
    if (size > body.size())
        return NETMSG_BAD_FORMAT;
    std::memcpy(body.data(), data, size);
    const int rc = msg.readMsg(body.data(), static_cast<uint32_t>(body.size()), &consumed);
    std::memset(body.data(), 0, size);
    return rc;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetMsg msg;
    uint32_t consumed = 0;
    if (msg.readMsg(data, static_cast<uint32_t>(size), &consumed) != NETMSG_OK)
        return 0;
    check(consumed >= 3 && consumed <= size);
    NetMsg padded;
    uint32_t paddedConsumed = 0;
    check(readPadded(data, size, padded, paddedConsumed) == NETMSG_OK &&
          paddedConsumed == consumed);

    const std::vector<uint8_t> once = encode(msg);
    const bool canonical = reencodes(data, consumed, once);
    check(reencodes(data, consumed, encode(padded)) == canonical);

    // The re-encoding is canonical: it reads and writes back byte for byte.
    NetMsg again;
    uint32_t used = 0;
    check(again.readMsg(once.data(), static_cast<uint32_t>(once.size()), &used) == NETMSG_OK);
    check(used == once.size() && again.getFieldCount() == msg.getFieldCount());
    check(encode(again) == once);

    exercise(msg, 0);
    return 0;
}
