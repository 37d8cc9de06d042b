// BitGrid: a rectangle of one-bit cells addressed by column and row, with the
// packed byte form that travels as a durodive's "MASK_DATA" (rows one after the
// other, (width + 7) / 8 bytes each, column 8k + j in bit 0x80 >> j of byte k;
// no header). A value type without a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class BitGrid
{
  public:
    BitGrid(int32_t width, int32_t rows, bool initial);
    ~BitGrid();
    BitGrid(const BitGrid&) = default;
    BitGrid& operator=(const BitGrid&) = default;
    BitGrid(BitGrid&&) = default;
    BitGrid& operator=(BitGrid&&) = default;

    // Sets the dimensions and fills every cell, spare cells included, with
    // initial; all earlier contents are lost, also when the size is the same.
    // Negative dimensions count as 0. Throws std::bad_alloc when the cells
    // cannot be allocated, and then leaves the grid as it was.
    void Resize(int32_t width, int32_t rows, bool initial);

    // The cell. Columns from the width up to the stride are spare cells that
    // exist like the others. Throws std::out_of_range "invalid vector
    // subscript" for a row outside the grid and "invalid vector<bool>
    // subscript" for a column outside 0 .. stride - 1.
    bool Get(int32_t column, int32_t row) const;

    // Sets or clears the cell. A cell outside the grid (row outside 0 .. rows
    // - 1, column outside 0 .. stride - 1) is left alone: the call does nothing.
    void Set(int32_t column, int32_t row, bool value);

    // Writes the packed form into buffer and returns its length in bytes; -1
    // and nothing written when capacity is smaller than PackedSize().
    int Pack(uint8_t* buffer, size_t capacity) const;

    // Sets every cell, spare cells included, from the packed form. False and
    // the grid unchanged unless length equals PackedSize().
    bool Unpack(const uint8_t* bytes, size_t length);

    // A debugging view of one row: per group of 8 cells "*" or blank for each
    // cell and a blank after the group, then two blanks, then each packed byte
    // as "%02x ". Throws like Get for a row outside the grid.
    std::string DumpRow(int32_t row) const;

    int32_t GetWidth() const { return m_width; }
    int32_t GetRowCount() const { return m_rowCount; }
    int32_t GetStride() const { return m_stride; }
    // Bytes of one packed row, (width + 7) / 8.
    size_t RowBytes() const { return static_cast<size_t>(m_stride) / 8; }
    // Bytes of the packed grid, rows × RowBytes().
    size_t PackedSize() const { return RowBytes() * static_cast<size_t>(m_rowCount); }

    bool operator==(const BitGrid& o) const
    {
        return m_width == o.m_width && m_rowCount == o.m_rowCount && m_rows == o.m_rows;
    }
    bool operator!=(const BitGrid& o) const { return !(*this == o); }

  private:
    const std::vector<bool>& row(int32_t index) const;
    uint8_t packByte(const std::vector<bool>& bits, size_t byte) const;

    std::vector<std::vector<bool>> m_rows;  // m_rowCount rows of m_stride bits each
    int32_t m_width = 0;
    int32_t m_rowCount = 0;
    int32_t m_stride = 0;
};
