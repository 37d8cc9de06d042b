// A character sheet over a recording stand-in of the game's data dictionary:
// every request of the data interface is recorded, and the values are kept
// as the game's services keep them, one row per value under the KEY owner +
// variable for a plain value and owner + variable + "." + index for an
// element of a container, so that a container's element reads back as the
// variable "container.index". Rows may be shared by several sheets (two
// clients' copies of one character). GUI thread.
#pragma once

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "DurodIve/charsheet/WndCharSheet.h"
#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

namespace sheettest {

// One request as the data dictionary would get it.
struct DataDictRequest
{
    std::string op;  // "set", "append", "delete"
    wxString name;
    wxString index;  // the element's index; empty for a plain value
    wxString value;

    bool operator==(const DataDictRequest& o) const
    {
        return op == o.op && name == o.name && index == o.index && value == o.value;
    }
};

inline std::ostream& operator<<(std::ostream& out, const DataDictRequest& r)
{
    return out << r.op << " " << r.name.utf8_string() << "[" << r.index.utf8_string()
               << "]=" << r.value.utf8_string();
}

using DataDictRows = std::map<wxString, wxString>;

class RecordingDataDictSheet : public WndCharSheet
{
  public:
    // rows: the stand-in's table, not owned; outlives the sheet.
    RecordingDataDictSheet(wxWindow* parent, CharParser& parser, PickListStore& pickLists,
                           DataDictRows& rows)
        : WndCharSheet(parent, parser, pickLists, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                       "sheet"),
          m_rows(rows)
    {
    }

    void SetVariable(ttSheetItem* item, const wxString& name, const wxString& value,
                     TreatAs kind) override
    {
        DoVariableUpdate(item, name, value, kind);
        requests.push_back({"set", name, wxString(), value});
        m_rows[Owner() + name] = value;
    }
    void SetListItem(ttSheetItem*, const wxString& name, const wxString& key,
                     const wxString& value) override
    {
        Set(name, key, value);
    }
    void AppendListItem(ttSheetItem*, const wxString& name, const wxString& value) override
    {
        int next = 0;
        for (const auto& element : GetList(name))
            next = std::max(next, ttScanInt(element.first) + 1);
        const wxString index = wxString::Format("%08d", next);
        requests.push_back({"append", name, index, value});
        m_rows[Owner() + name + "." + index] = value;
    }
    void RemoveListItem(ttSheetItem*, const wxString& name, const wxString& key) override
    {
        requests.push_back({"delete", name, key, wxString()});
        m_rows.erase(Owner() + name + "." + key);
    }
    void RemoveArrayItem(ttSheetItem* item, const wxString& name, int index) override
    {
        RemoveListItem(item, name, wxString::Format("%08d", index));
    }
    void SetRecordField(ttSheetItem*, const wxString& name, const wxString& field,
                        const wxString& value) override
    {
        Set(name, field, value);
    }
    void SetArrayItem(ttSheetItem*, const wxString& name, int index, const wxString& value) override
    {
        Set(name, wxString::Format("%08d", index), value);
    }
    // The elements of the container, keys as they are stored.
    SheetList GetList(const wxString& name) override
    {
        SheetList list;
        const wxString prefix = Owner() + name + ".";
        for (auto it = m_rows.lower_bound(prefix);
             it != m_rows.end() && it->first.StartsWith(prefix); ++it)
            list[it->first.Mid(prefix.length())] = it->second;
        return list;
    }
    wxString GetVariable(const wxString& name, TreatAs& kind) override
    {
        const auto it = m_rows.find(Owner() + name);
        kind = it == m_rows.end() ? TREAT_AS_INVALID : TREAT_AS_STRING;
        return it == m_rows.end() ? wxString() : it->second;
    }

    std::vector<DataDictRequest> requests;

  private:
    wxString Owner() const { return ttFromUtf8(GetParser().GetOwnerId().ToText()); }
    void Set(const wxString& name, const wxString& index, const wxString& value)
    {
        requests.push_back({"set", name, index, value});
        m_rows[Owner() + name + "." + index] = value;
    }

    DataDictRows& m_rows;
};

}  // namespace sheettest
