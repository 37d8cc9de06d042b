// The text forms of the message library from fuzz input: date-times read from
// text (NetMsgDt::FromText), written (ToText, Format with a fuzzed format),
// and read back; the value texts, dump lines and log lines of messages built
// field by field with every type, the float types included (they never come
// from the wire); and the number scanners and formatters they rest on.
//
// Input: the first byte chooses the part, the rest is its data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include "FuzzSupport.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

namespace {

using fuzz::check;
using fuzz::DiscardLog;
using fuzz::ignoreAsserts;

// Reads little-endian values off the input.
struct Input
{
    const uint8_t* p;
    size_t left;

    // Never fails: once the input runs out, the remaining high bytes are zero, so take(4) with
    // only the bytes 01 02 left returns 0x0201, which is 513. n may be at most 8, or the shift
    // would pass the width of the result.
    uint64_t take(size_t n)
    {
        uint64_t v = 0;
        for (size_t i = 0; i < n && left > 0; ++i, ++p, --left)
            v |= static_cast<uint64_t>(*p) << (8 * i);
        return v;
    }
    // Ends at a zero byte, at max characters or at the end of input, so the result never holds a
    // zero byte and c_str() carries all of it.
    std::string text(size_t max)
    {
        size_t n = 0;
        while (n < left && n < max && p[n] != 0)
            ++n;
        std::string s(reinterpret_cast<const char*>(p), n);
        // One byte after the text is skipped even when max ended it: text(16) over 20 non-zero
        // bytes returns 16, consumes 17 and leaves 3. p must move before left changes, since both
        // lines test the old value of left.
        p += n < left ? n + 1 : n;
        left -= n < left ? n + 1 : n;
        return s;
    }
};

// Seconds of the years 0 to 9999, which the text form holds.
constexpr int64_t kFirstSecond = -62167219200;
constexpr int64_t kLastSecond = 253402300799;

void dateTimes(Input& in)
{
    // Eight raw bytes reach far outside the years that have a text form, and micros can come out
    // negative. Such values still go through ToText and Format, but only those in range must read
    // back equal.
    const int64_t seconds = static_cast<int64_t>(in.take(8));
    const int32_t micros = static_cast<int32_t>(in.take(4));
    const NetMsgDt dt(seconds, micros);
    const std::string text = dt.ToText();
    if (seconds >= kFirstSecond && seconds <= kLastSecond && micros >= 0 && micros <= 999999)
        check(NetMsgDt::FromText(text.c_str()) == dt);
    const std::string format = in.text(64);
    check(dt.Format(format.c_str()).size() <= 255);
    const std::string written = in.text(256);
    const NetMsgDt read = NetMsgDt::FromText(written.c_str());
    // Holds for whatever text came in, including text that is no date at all.
    check(read.micros >= 0 && read.micros <= 999999);
    (void)read.ToText();
}

// A message of fields built from the input, every type reachable.
NetMsg buildMessage(Input& in, int depth)
{
    NetMsg m;
    // Gives 0 to 11 fields, so a byte of 25 asks for one. The loop also stops when the input is
    // spent, which can leave the message shorter than count.
    const size_t count = in.take(1) % 12;
    for (size_t i = 0; i < count && in.left > 0; ++i) {
        const uint8_t kind = static_cast<uint8_t>(in.take(1));
        const uint16_t tag = static_cast<uint16_t>(in.take(1));
        const std::string name = in.text(16);
        // The top bit of kind drops the name and the low four bits choose the type: 0x8B adds a
        // string without a name. The name's bytes are consumed either way.
        const char* n = (kind & 0x80) ? nullptr : name.c_str();
        switch (kind % 16) {
            case 0:
                m.addI8(n, static_cast<int8_t>(in.take(1)), tag);
                break;
            case 1:
                m.addU8(n, static_cast<uint8_t>(in.take(1)), tag);
                break;
            case 2:
                m.addI16(n, static_cast<int16_t>(in.take(2)), tag);
                break;
            case 3:
                m.addU16(n, static_cast<uint16_t>(in.take(2)), tag);
                break;
            case 4:
                m.addI32(n, static_cast<int32_t>(in.take(4)), tag);
                break;
            case 5:
                m.addU32(n, static_cast<uint32_t>(in.take(4)), tag);
                break;
            case 6:
                m.addI64(n, static_cast<int64_t>(in.take(8)), tag);
                break;
            case 7:
                m.addU64(n, in.take(8), tag);
                break;
            case 8: {
                // Copying the bits instead of converting a number makes NaN, infinities and
                // denormals reachable.
                const uint32_t bits = static_cast<uint32_t>(in.take(4));
                float f;
                std::memcpy(&f, &bits, sizeof f);
                m.addField(NetMsgField(n, tag, NETMSG_F32, &f));
                break;
            }
            case 9: {
                const uint64_t bits = in.take(8);
                double d;
                std::memcpy(&d, &bits, sizeof d);
                m.addField(NetMsgField(n, tag, NETMSG_F64, &d));
                break;
            }
            case 10:
                m.addDt(
                    n, NetMsgDt(static_cast<int64_t>(in.take(8)), static_cast<int32_t>(in.take(4))),
                    tag);
                break;
            case 11:
                m.addString(n, in.text(64), tag);
                break;
            case 12: {
                const std::string blob = in.text(64);
                m.addOpaque(n, blob.data(), static_cast<uint32_t>(blob.size()), tag);
                break;
            }
            case 13:
                m.addBool(n, in.take(1) != 0, tag);
                break;
            case 14:
                // Bounds the recursion: the outermost message has depth 0, so messages nest at
                // most five deep. At depth 4 this kind adds no field, though its kind, tag and
                // name bytes are already used up.
                if (depth < 4)
                    m.addMsg(n, buildMessage(in, depth + 1), tag);
                break;
            // Only 15 lands here: a field with an arbitrary type code and no value pointer.
            default:
                m.addField(NetMsgField(n, tag, static_cast<uint8_t>(in.take(1)), nullptr));
                break;
        }
    }
    return m;
}

void messages(Input& in)
{
    const NetMsg m = buildMessage(in, 0);
    std::ostringstream dump;
    m.dump(dump, 0);
    // Shifts the byte to an indent from -128 to 127, so negative indents are covered too.
    ttLogger::LogNetMsg(wxLOG_Trace, m, static_cast<int>(in.take(1)) - 128, true);
    for (uint32_t i = 0; i < m.getFieldCount(); ++i) {
        const NetMsgField& f = m.fieldAt(i);
        check(m.getValueText(f.getName(), "<none>", f.getTag()).size() < 4096);
    }
    // The input can spell this very name, as its 8 characters fit the 16 allowed, so the default
    // is only demanded when no such field exists.
    check(m.getValueText("\x01missing", "dflt", 0) == "dflt" || m.hasField("\x01missing"));
    const NetMsg copy(m);
    (void)m.equals(copy);
    // The copy is judged by its dump, because equals() need not hold for messages with NaN or
    // nested messages.
    std::ostringstream again;
    copy.dump(again, 0);
    check(again.str() == dump.str());
}

void numbers(Input& in)
{
    const std::string text = in.text(128);
    const double d = ttScanDouble(text.c_str());
    (void)ttScanInt(text.c_str());
    int32_t a = 0, b = 0;
    (void)ttScanIntPair(text.c_str(), a, b);
    const int precision = static_cast<int>(in.take(1) % 20);
    // Rounding can lose digits of d: at precision 6, 0.1234567 becomes 0.123457. That is why the
    // check below compares texts and not numbers.
    const std::string fixed = ttFormatFixed(d, precision);
    const std::string general = ttFormatGeneral(d, precision);
    check(!fixed.empty() && !general.empty());
    // What the fixed form writes reads back to the same text.
    if (precision == 6)
        check(ttFormatFixed(ttScanDouble(fixed.c_str()), 6) == fixed);
    // FromUTF8 gives an empty string for malformed UTF-8, so the calls below then run on empty
    // text.
    const wxString wide = wxString::FromUTF8(text.data(), text.size());
    (void)ttAsciiLower(wide);
    (void)ttAsciiUpper(wide);
    (void)ParseBool(wide);
    // The round trip starts from the parsed point, not from the text, which need not be in the
    // form that FormatPoint writes.
    const ttPoint p = ParsePoint(wide);
    check(ParsePoint(FormatPoint(p)) == p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxInitialize();
    wxSetAssertHandler(ignoreAsserts);
    // SetActiveTarget hands back the previous target, which the caller then owns and must delete.
    delete wxLog::SetActiveTarget(new DiscardLog);
    wxLog::SetLogLevel(wxLOG_Trace);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The rest may be empty, since take() and text() then yield zeros and empty strings.
    Input in{data + 1, size - 1};
    switch (data[0] % 3) {
        case 0:
            dateTimes(in);
            break;
        case 1:
            messages(in);
            break;
        default:
            numbers(in);
            break;
    }
    return 0;
}
