// A sheet whose values live in memory the way the game's data dictionary
// keeps them, and which records every call of the data interface: appended
// array elements take the number after the highest in use and removals
// renumber nothing, so that a row's position and its element's number part
// ways once elements are removed. GUI thread.
#pragma once

#include <string>
#include <vector>

#include "DurodIve/charsheet/WndCharSheet.h"

namespace sheettest {

class RecordingSheet : public WndCharSheet
{
  public:
    struct Call
    {
        std::string op;  // "set", "list", "append", "remove", "remove-index", "field", "index"
        wxString name;
        wxString key;  // the key, field or "%d" of the index
        wxString value;
        bool operator==(const Call& o) const
        {
            return op == o.op && name == o.name && key == o.key && value == o.value;
        }
    };

    RecordingSheet(wxWindow* parent, CharParser& parser, PickListStore& pickLists)
        : WndCharSheet(parent, parser, pickLists, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                       "sheet")
    {
    }

    void SetVariable(ttSheetItem* item, const wxString& name, const wxString& value,
                     TreatAs kind) override
    {
        calls.push_back({"set", name, wxString(), value});
        DoVariableUpdate(item, name, value, kind);
        scalars[name] = value;
    }
    void SetListItem(ttSheetItem*, const wxString& name, const wxString& key,
                     const wxString& value) override
    {
        calls.push_back({"list", name, key, value});
        containers[name][key] = value;
    }
    void AppendListItem(ttSheetItem*, const wxString& name, const wxString& value) override
    {
        calls.push_back({"append", name, wxString(), value});
        SheetList& elements = containers[name];
        long next = 0;
        for (const auto& element : elements) {
            long number = 0;
            if (element.first.ToLong(&number) && number + 1 > next)
                next = number + 1;
        }
        elements[wxString::Format("%08ld", next)] = value;
    }
    void RemoveListItem(ttSheetItem*, const wxString& name, const wxString& key) override
    {
        calls.push_back({"remove", name, key, wxString()});
        containers[name].erase(key);
    }
    void RemoveArrayItem(ttSheetItem*, const wxString& name, int index) override
    {
        calls.push_back({"remove-index", name, wxString::Format("%d", index), wxString()});
        containers[name].erase(wxString::Format("%08d", index));
    }
    void SetRecordField(ttSheetItem*, const wxString& name, const wxString& field,
                        const wxString& value) override
    {
        calls.push_back({"field", name, field, value});
        containers[name][field] = value;
    }
    void SetArrayItem(ttSheetItem*, const wxString& name, int index, const wxString& value) override
    {
        calls.push_back({"index", name, wxString::Format("%d", index), value});
        containers[name][wxString::Format("%08d", index)] = value;
    }
    SheetList GetList(const wxString& name) override
    {
        const auto it = containers.find(name);
        return it == containers.end() ? SheetList() : it->second;
    }
    wxString GetVariable(const wxString& name, TreatAs& kind) override
    {
        kind = TREAT_AS_INVALID;
        const auto it = scalars.find(name);
        return it == scalars.end() ? wxString() : it->second;
    }

    // The calls that name the variable, in order.
    std::vector<Call> CallsOf(const wxString& name) const
    {
        std::vector<Call> found;
        for (const Call& call : calls)
            if (call.name == name)
                found.push_back(call);
        return found;
    }

    std::vector<Call> calls;
    std::map<wxString, wxString> scalars;
    std::map<wxString, SheetList> containers;
};

inline std::ostream& operator<<(std::ostream& out, const RecordingSheet::Call& call)
{
    return out << call.op << "(" << call.name.utf8_string() << ", " << call.key.utf8_string()
               << ", " << call.value.utf8_string() << ")";
}

}  // namespace sheettest
