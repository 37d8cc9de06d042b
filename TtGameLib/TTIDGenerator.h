// Making new ids: the id generator and the nanoid algorithm it draws from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <random>
#include <string>

#include "TtGameLib/TTID.h"

// Overwrites id with a new one: a letter drawn from the process generator
// (ttRand), then 19 letters or digits drawn by nanoid from the shared source.
void GenerateTTID(TTID& id);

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
