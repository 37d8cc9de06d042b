// Crc16Arc: the CRC-16/ARC checksum that guards the items of replicated-list
// batches. A pure function; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16/ARC of data[0..length): polynomial 0x8005 reflected (0xA001),
// initial value 0, input and output reflected, no final XOR. A length of 0
// gives 0 (data may then be null). "123456789" gives 0xBB3D.
uint16_t Crc16Arc(const void* data, size_t length);
