// Helpers of the tests of the messaging library and the records: the
// toolkit's assertion reports caught, bytes from and to hexadecimal text, and
// a message's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/debug.h>

class NetMsg;

// Collects the toolkit's assertion reports while it lives, instead of
// letting them reach the default handler.
class AssertCatcher
{
  public:
    AssertCatcher();
    ~AssertCatcher();
    AssertCatcher(const AssertCatcher&) = delete;
    AssertCatcher& operator=(const AssertCatcher&) = delete;

    const std::vector<std::string>& messages() const;

  private:
    wxAssertHandler_t m_previous;
};

// Bytes from a text of hexadecimal pairs, blanks ignored: "01 00 c4".
std::vector<uint8_t> HexBytes(const std::string& hex);
std::string ToHex(const uint8_t* data, size_t size);

// The bytes message writes of itself; a failed write fails the test.
std::vector<uint8_t> MessageBytes(const NetMsg& message);
