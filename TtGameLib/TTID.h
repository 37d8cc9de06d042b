// Object ids: 20 characters naming games, players, objects and everything
// else the clients share, compared byte by byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <string>

class wxString;

struct TTID
{
    char text[20];
    int32_t terminator;  // always 0, so the characters are followed by a zero byte

    // An empty id: all bytes zero.
    TTID() { std::memset(this, 0, sizeof(*this)); }
    // The first 20 bytes of the text, padded with zero bytes.
    explicit TTID(const char* s);
    explicit TTID(const std::string& s) : TTID(s.c_str()) {}
    // From a toolkit string, converted to UTF-8 first.
    explicit TTID(const wxString& s);
    TTID(const TTID& o) : terminator(0) { std::memcpy(text, o.text, sizeof text); }
    TTID& operator=(const TTID& o)
    {
        std::memcpy(text, o.text, sizeof text);
        terminator = 0;
        return *this;
    }

    // A freshly generated id (see GenerateTTID).
    static TTID Generate();

    bool IsEmpty() const { return text[0] == 0; }
    // The characters up to the first zero byte (at most 20).
    std::string str() const;
    // As str(), or "(invalid)" for an empty id (the empty text when emptyIfInvalid).
    std::string ToText(bool emptyIfInvalid = false) const;

    bool operator==(const TTID& o) const { return std::memcmp(text, o.text, sizeof text) == 0; }
    bool operator!=(const TTID& o) const { return !(*this == o); }
    bool operator<(const TTID& o) const { return std::memcmp(text, o.text, sizeof text) < 0; }
    bool operator>(const TTID& o) const { return o < *this; }
    bool operator<=(const TTID& o) const { return !(o < *this); }
    bool operator>=(const TTID& o) const { return !(*this < o); }
};

extern const TTID TTID_GAME;      // "GameGameGameGameGame"
extern const TTID TTID_EVERYONE;  // "EveryoneEveryoneEver"
extern const TTID TTID_NONE;      // a zero byte and nineteen "z": empty, equal only to itself

// Overwrites id with a new one: a letter drawn from the process generator
// (ttRand), then 19 letters or digits drawn by nanoid from the shared source.
void GenerateTTID(TTID& id);

template <>
struct std::hash<TTID>
{
    size_t operator()(const TTID& id) const noexcept
    {
        return std::hash<std::string_view>()(std::string_view(id.text, sizeof id.text));
    }
};

namespace nanoid {

// A source of random bytes.
class crypto_random_base
{
  public:
    virtual void fill_bytes(uint8_t* buffer, size_t size) = 0;
    virtual ~crypto_random_base() = default;
};

// Random bytes from a 32-bit Mersenne Twister; each output is stored
// little-endian, a last partial group takes the lowest bytes of one more output.
class crypto_random : public crypto_random_base
{
  public:
    crypto_random();  // seeded from the system's random device
    explicit crypto_random(uint32_t seed);
    void fill_bytes(uint8_t* buffer, size_t size) override;

  private:
    std::mt19937 m_engine;
};

extern const char* const default_alphabet;  // "_-0-9a-zA-Z", 64 characters
constexpr size_t default_size = 21;

// The process's shared source, seeded once from the random device.
crypto_random_base& shared_random();

// Throws std::invalid_argument for an empty alphabet or one of more than 255
// characters, and for size 0 (the alphabet is checked first).
std::string new_id(crypto_random_base& random, const std::string& alphabet, size_t size);
std::string new_id();
std::string new_id(size_t size);
std::string new_id(const std::string& alphabet);
std::string new_id(const std::string& alphabet, size_t size);
std::string new_id(crypto_random_base& random);
std::string new_id(crypto_random_base& random, size_t size);
std::string new_id(crypto_random_base& random, const std::string& alphabet);

// The same generation as a task of its own.
std::future<std::string> new_id_async();
std::future<std::string> new_id_async(size_t size);
std::future<std::string> new_id_async(const std::string& alphabet);
std::future<std::string> new_id_async(const std::string& alphabet, size_t size);
std::future<std::string> new_id_async(crypto_random_base& random);
std::future<std::string> new_id_async(crypto_random_base& random, size_t size);
std::future<std::string> new_id_async(crypto_random_base& random, const std::string& alphabet);
std::future<std::string> new_id_async(crypto_random_base& random, const std::string& alphabet,
                                      size_t size);

}  // namespace nanoid
