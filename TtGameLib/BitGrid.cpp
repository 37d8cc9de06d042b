/*
 * Stores each row as its own bit vector, with the width rounded up to whole bytes, so that packing
 * and unpacking work in groups of eight without a special last byte. The spare columns are real
 * cells: Get, Set, Pack and comparison all see them. Resize keeps the rows, the counts and the
 * stride in step, and the other methods rely on that.
 */
#include "TtGameLib/BitGrid.h"

#include <stdexcept>

BitGrid::BitGrid(int32_t width, int32_t rows, bool initial)
{
    Resize(width, rows, initial);
}

BitGrid::~BitGrid() = default;

void BitGrid::Resize(int32_t width, int32_t rows, bool initial)
{
    const int32_t newWidth = width < 0 ? 0 : width;
    const int32_t newRowCount = rows < 0 ? 0 : rows;
    // Rounds up to a multiple of 8: width 10 gives 17 / 8 * 8 = 16. The sum is made in 64 bits, so
    // adding 7 cannot overflow.
    const int32_t newStride = static_cast<int32_t>((static_cast<int64_t>(newWidth) + 7) / 8 * 8);
    // The new rows are built aside, so that a failed allocation leaves the
    // grid as it was.
    std::vector<std::vector<bool>> fresh(
        static_cast<size_t>(newRowCount),
        std::vector<bool>(static_cast<size_t>(newStride), initial));
    // Nothing from here on can throw, so rows and dimensions change together.
    m_rows.swap(fresh);
    m_width = newWidth;
    m_rowCount = newRowCount;
    m_stride = newStride;
}

const std::vector<bool>& BitGrid::row(int32_t index) const
{
    if (index < 0 || index >= m_rowCount)
        throw std::out_of_range("invalid vector subscript");
    return m_rows[static_cast<size_t>(index)];
}

bool BitGrid::Get(int32_t column, int32_t row) const
{
    const std::vector<bool>& bits = this->row(row);
    if (column < 0 || column >= m_stride)
        throw std::out_of_range("invalid vector<bool> subscript");
    return bits[static_cast<size_t>(column)];
}

void BitGrid::Set(int32_t column, int32_t row, bool value)
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_stride)
        return;
    m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = value;
}

uint8_t BitGrid::packByte(const std::vector<bool>& bits, size_t byte) const
{
    uint8_t b = 0;
    // The caller keeps byte below RowBytes(); there is no check here. Columns 0 and 7 alone set
    // give 0x80 | 0x01 = 0x81.
    const size_t base = byte * 8;
    for (size_t j = 0; j < 8; ++j) {
        if (bits[base + j])
            b |= static_cast<uint8_t>(0x80u >> j);
    }
    return b;
}

int BitGrid::Pack(uint8_t* buffer, size_t capacity) const
{
    const size_t size = PackedSize();
    // An empty grid packs to 0 bytes and accepts a null buffer.
    if (capacity < size || (size && !buffer))
        return -1;
    const size_t rowBytes = RowBytes();
    uint8_t* out = buffer;
    for (const std::vector<bool>& bits : m_rows) {
        for (size_t k = 0; k < rowBytes; ++k)
            *out++ = packByte(bits, k);
    }
    return static_cast<int>(size);
}

bool BitGrid::Unpack(const uint8_t* bytes, size_t length)
{
    if (length != PackedSize() || (length && !bytes))
        return false;
    const size_t rowBytes = RowBytes();
    const uint8_t* in = bytes;
    for (std::vector<bool>& bits : m_rows) {
        for (size_t k = 0; k < rowBytes; ++k) {
            const uint8_t b = *in++;
            for (size_t j = 0; j < 8; ++j)
                bits[k * 8 + j] = (b & (0x80u >> j)) != 0;
        }
    }
    return true;
}

std::string BitGrid::DumpRow(int32_t index) const
{
    static const char kHex[] = "0123456789abcdef";
    const std::vector<bool>& bits = row(index);
    const size_t rowBytes = RowBytes();
    std::string out;
    // Each byte takes 8 cells, a blank, 2 hex digits and a blank, 12 in all; the 2 are the blanks
    // between the halves.
    out.reserve(rowBytes * 12 + 2);
    for (size_t k = 0; k < rowBytes; ++k) {
        for (size_t j = 0; j < 8; ++j)
            out += bits[k * 8 + j] ? '*' : ' ';
        out += ' ';
    }
    out += "  ";
    for (size_t k = 0; k < rowBytes; ++k) {
        const uint8_t b = packByte(bits, k);
        out += kHex[b >> 4];
        out += kHex[b & 0x0f];
        out += ' ';
    }
    return out;
}
