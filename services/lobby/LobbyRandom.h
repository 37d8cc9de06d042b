// Random values of the lobby from OpenSSL's generator: session tokens, ids
// like the client's 20-character TTIDs, one-time codes and salts; and the
// SHA-256 digest under which tokens and codes are stored.
//
// Every function throws std::runtime_error when the generator fails (it never
// falls back to a weaker source). Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> RandomBytes(size_t count);
// count random bytes as 2 * count lower-case hexadecimal digits.
std::string RandomHex(size_t count);
// A new id of 20 characters: a letter, then 19 letters or digits.
std::string NewLobbyId();
// A code of length characters from the 31 upper-case letters and digits that
// read unambiguously (no 0, O, 1, I or L), each drawn uniformly.
std::string NewLobbyCode(size_t length);
// A number from low to high, both included (low <= high).
int32_t RandomNumber(int32_t low, int32_t high);

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& bytes);
// Compares two texts in time that depends only on their lengths.
bool SameSecret(const std::string& a, const std::string& b);
