// ttListCtrlData: a list control that keeps one record (an attack, a piece
// of equipment ...) beside each row, so that the sheet item that shows the
// records gets the whole record back for the row the user acted on. Record n
// belongs to row n as long as rows change only through AddRow, SetRow,
// RemoveAt and RemoveAll (the id-based row operations change rows without
// records and are not used on it). GUI thread.
#pragma once

#include <vector>

#include "DurodIve/charsheet/ttListCtrl.h"

template <class T>
class ttListCtrlData : public ttListCtrl
{
  public:
    using ttListCtrl::ttListCtrl;

    // Deletes the row and its record; the later ones move up by one.
    // REQUIRES: 0 <= index < GetRecordCount().
    void RemoveAt(int index) override
    {
        ttListCtrl::RemoveAt(index);
        m_records.erase(m_records.begin() + index);
    }
    // Removes every row and every record.
    void RemoveAll() override
    {
        ttListCtrl::RemoveAll();
        m_records.clear();
    }

    virtual int GetRecordCount() const { return GetRowCount(); }
    virtual ttListItem GetRow(int index) const { return GetItem(index); }
    // A copy of the row's record; std::out_of_range outside the records.
    virtual T GetRecord(int index) const { return m_records.at(size_t(index)); }
    // Replaces the row, then its record.
    virtual void SetRow(int index, const ttListItem& row, const T& record)
    {
        ReplaceAt(index, row);
        m_records.at(size_t(index)) = record;
    }
    // Appends the row, then its record.
    virtual void AddRow(const ttListItem& row, const T& record)
    {
        Append(row);
        m_records.push_back(record);
    }

  private:
    std::vector<T> m_records;
};
