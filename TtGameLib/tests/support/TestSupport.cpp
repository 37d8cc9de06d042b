// Assertion catching and hexadecimal bytes for the tests (see the header).
#include "TtGameLib/tests/support/TestSupport.h"

#include <cctype>
#include <cstdio>
#include <mutex>

#include <gtest/gtest.h>

#include <wx/string.h>

#include "TtGameLib/NetMsg.h"

namespace {
// The assert handler is a plain function without a context argument, so its messages live at file
// scope, under a lock because asserts may come from several threads.
std::mutex g_mutex;
std::vector<std::string> g_messages;

void collect(const wxString& file, int line, const wxString& func, const wxString& cond,
             const wxString& msg)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_messages.push_back(std::string(msg.utf8_str()));
}
}  // namespace

AssertCatcher::AssertCatcher()
{
    // Emptying the list and installing the handler happen under one lock. All catchers share the
    // list, so a nested one wipes what the outer had gathered.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_messages.clear();
    m_previous = wxSetAssertHandler(collect);
}

AssertCatcher::~AssertCatcher()
{
    wxSetAssertHandler(m_previous);
}

const std::vector<std::string>& AssertCatcher::messages() const
{
    // This is the shared list itself: later asserts extend it and the next catcher empties it.
    return g_messages;
}

// Expects only hex digits and white space; other characters are not checked. "1F" gives
// 1*16+15=31, and a lone last digit yields no byte.
std::vector<uint8_t> HexBytes(const std::string& hex)
{
    std::vector<uint8_t> out;
    // -1 means no first digit is pending.
    int nibble = -1;
    for (char c : hex) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        const int v = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<uint8_t>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

std::string ToHex(const uint8_t* data, size_t size)
{
    std::string s;
    // Room for a space, two digits and the terminator.
    char buf[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", data[i]);
        s += buf;
    }
    return s;
}

std::vector<uint8_t> MessageBytes(const NetMsg& message)
{
    std::vector<uint8_t> bytes(message.length());
    uint32_t written = 0;
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(NETMSG_OK, message.writeMsg(bytes.data(), uint32_t(bytes.size()), &written));
    bytes.resize(written);
    return bytes;
}
