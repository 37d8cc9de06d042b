/*
 * Makes new ids by drawing random bytes and mapping them onto an alphabet. TTID::Generate goes
 * through GenerateTTID, which takes its first letter from ttRand and the rest from new_id on the
 * process's shared source. The shorter new_id and new_id_async overloads only fill in defaults and
 * end in the one full version, so the argument checks and the drawing exist once.
 */
#include "TtGameLib/TTIDGenerator.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "TtGameLib/ttRandom.h"

namespace {

const char kIdAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const char kLetterAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

TTID TTID::Generate()
{
    TTID id;
    GenerateTTID(id);
    return id;
}

void GenerateTTID(TTID& id)
{
    id.text[0] = kLetterAlphabet[ttRand() % 52];
    // Converting the array to std::string stops at its terminator, so the alphabet has 62 symbols
    // and the zero byte can never be drawn.
    const std::string rest = nanoid::new_id(nanoid::shared_random(), kIdAlphabet, 19);
    std::memcpy(id.text + 1, rest.data(), 19);
    id.terminator = 0;
}

namespace nanoid {

const char* const default_alphabet =
    "_-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

crypto_random::crypto_random() : crypto_random(std::random_device{}()) {}

crypto_random::crypto_random(uint32_t seed) : m_engine(seed) {}

void crypto_random::fill_bytes(uint8_t* buffer, size_t size)
{
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        // The engine's result type may be wider than 32 bits, but its values are not, so the cast
        // loses nothing.
        const uint32_t v = static_cast<uint32_t>(m_engine());
        buffer[i] = static_cast<uint8_t>(v);
        buffer[i + 1] = static_cast<uint8_t>(v >> 8);
        buffer[i + 2] = static_cast<uint8_t>(v >> 16);
        buffer[i + 3] = static_cast<uint8_t>(v >> 24);
    }
    // The unused bytes of this output are dropped, not kept for the next call: a request for 6
    // bytes consumes two outputs.
    if (i < size) {
        uint32_t v = static_cast<uint32_t>(m_engine());
        for (; i < size; ++i, v >>= 8)
            buffer[i] = static_cast<uint8_t>(v);
    }
}

crypto_random_base& shared_random()
{
    // Constructed on the first call; the language makes that construction happen once even when
    // threads race for it.
    static crypto_random source;
    return source;
}

std::string new_id(crypto_random_base& random, const std::string& alphabet, size_t size)
{
    const size_t n = alphabet.size();
    if (n < 1 || n > 255)
        throw std::invalid_argument("alphabet must contain between 1 and 255 symbols.");
    if (size == 0)
        throw std::invalid_argument("size must be greater than zero.");
    // A one-symbol alphabet uses 1 here instead of 0, which gives it the mask 1.
    const unsigned top = static_cast<unsigned>(n > 1 ? n - 1 : 1);
    unsigned log2 = 0;
    while ((top >> (log2 + 1)) != 0)
        ++log2;
    // The smallest all-ones mask that covers n - 1: for 62 symbols top is 61, log2 ends at 5 and
    // the mask is 63. The limit of 255 symbols keeps the mask within one byte.
    const unsigned mask = (2u << log2) - 1;
    // The batch is larger than size to allow for rejected bytes: 19 symbols out of 62 give
    // ceil(1.6 * 63 * 19 / 62) = 31 bytes.
    const size_t step = static_cast<size_t>(
        std::ceil(1.6 * mask * static_cast<double>(size) / static_cast<double>(n)));
    std::string id(size, '_');
    std::vector<uint8_t> bytes(step);
    size_t pos = 0;
    // pos survives a refill, so a batch with too many rejected bytes is simply continued by the
    // next one.
    for (;;) {
        random.fill_bytes(bytes.data(), step);
        for (uint8_t b : bytes) {
            const unsigned index = b & mask;
            // Out-of-range values are skipped rather than wrapped with a modulo, which would
            // favour the first symbols; with 62 symbols the values 62 and 63 are dropped.
            if (index >= n)
                continue;
            id[pos++] = alphabet[index];
            if (pos == size)
                return id;
        }
    }
}

std::string new_id()
{
    return new_id(shared_random(), default_alphabet, default_size);
}
std::string new_id(size_t size)
{
    return new_id(shared_random(), default_alphabet, size);
}
std::string new_id(const std::string& alphabet)
{
    return new_id(shared_random(), alphabet, default_size);
}
std::string new_id(const std::string& alphabet, size_t size)
{
    return new_id(shared_random(), alphabet, size);
}
std::string new_id(crypto_random_base& random)
{
    return new_id(random, default_alphabet, default_size);
}
std::string new_id(crypto_random_base& random, size_t size)
{
    return new_id(random, default_alphabet, size);
}
std::string new_id(crypto_random_base& random, const std::string& alphabet)
{
    return new_id(random, alphabet, default_size);
}

std::future<std::string> new_id_async(crypto_random_base& random, const std::string& alphabet,
                                      size_t size)
{
    // The alphabet is copied into the task, but random is held by reference and must outlive it.
    // An invalid argument surfaces as an exception from the future's get.
    return std::async(std::launch::async,
                      [&random, alphabet, size] { return new_id(random, alphabet, size); });
}
std::future<std::string> new_id_async()
{
    return new_id_async(shared_random(), default_alphabet, default_size);
}
std::future<std::string> new_id_async(size_t size)
{
    return new_id_async(shared_random(), default_alphabet, size);
}
std::future<std::string> new_id_async(const std::string& alphabet)
{
    return new_id_async(shared_random(), alphabet, default_size);
}
std::future<std::string> new_id_async(const std::string& alphabet, size_t size)
{
    return new_id_async(shared_random(), alphabet, size);
}
std::future<std::string> new_id_async(crypto_random_base& random)
{
    return new_id_async(random, default_alphabet, default_size);
}
std::future<std::string> new_id_async(crypto_random_base& random, size_t size)
{
    return new_id_async(random, default_alphabet, size);
}
std::future<std::string> new_id_async(crypto_random_base& random, const std::string& alphabet)
{
    return new_id_async(random, alphabet, default_size);
}

}  // namespace nanoid
