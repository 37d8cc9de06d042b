// DataDictReplica: look-ups in the data-dictionary replica.
#include "DurodIve/session/DataDictReplica.h"

#include <cstdio>
#include <mutex>

#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

// Builds row keys and turns rows of the locked replica into plain values for DataDictionary. A
// search takes the list's lock, walks the sorted keys and copies its results out before the lock
// is released, so callers hold no reference into the list. Owner and name are joined without a
// separator, so a range of keys can take in other variables or owners, and the searches check the
// row's own fields as well. The remaining functions convert between numbers and the text form that
// values and indexes have in the list.
std::string DataDictKey(const TTID& owner, const std::string& name)
{
    return owner.str() + name;
}

std::optional<DataDictValue> DataDictFind(NetList& list, const TTID& owner, const std::string& name)
{
    std::lock_guard<NetList> lock(list);
    const auto row = list.find(DataDictKey(owner, name));
    if (row == list.end())
        return std::nullopt;
    DataDictValue found;
    const char* value = nullptr;
    if (row->second.getString("VALUE", value) == NETMSG_OK && value)
        found.value = value;
    int32_t treatAs = 0;
    if (row->second.getI32("TREAT_AS", treatAs) == NETMSG_OK)
        found.treatAs = treatAs;
    return found;
}

std::map<std::string, std::string> DataDictElements(NetList& list, const TTID& owner,
                                                    const std::string& name, bool renumber)
{
    std::map<std::string, std::string> elements;
    const std::string prefix = DataDictKey(owner, name);
    const std::string ownerText = owner.str();
    std::lock_guard<NetList> lock(list);
    // Space and "~" bound the printable ASCII characters, so a key such as prefix + "00000003"
    // falls inside the range, while the plain variable's own key, which is just the prefix, sorts
    // before it.
    const auto end = list.upper_bound(prefix + "~~~");
    for (auto row = list.lower_bound(prefix + "   "); row != end; ++row) {
        const NetMsg& item = row->second;
        const char* value = nullptr;
        const char* index = nullptr;
        const char* player = nullptr;
        const char* variable = nullptr;
        if (item.getString("VALUE", value) != NETMSG_OK || !value ||
            item.getString("INDEX", index) != NETMSG_OK || !index)
            continue;
        // The key range also holds the rows of longer names ("#attack_item"
        // beside "#attack"); only this owner's variable counts.
        if (item.getString("PLAYER_ID", player) != NETMSG_OK || !player || ownerText != player ||
            item.getString("VARIABLE", variable) != NETMSG_OK || !variable || name != variable)
            continue;
        const std::string key = renumber ? DataDictElementIndex(ttScanInt(index)) : index;
        // emplace keeps the element already there. With renumber, "00000003" and "3" both become
        // "00000003", and the row met first supplies the value.
        elements.emplace(key, value);
    }
    return elements;
}

std::vector<NetMsg> DataDictOwnerRows(NetList& list, const TTID& owner)
{
    std::vector<NetMsg> rows;
    const std::string prefix = owner.str();
    // An empty prefix would match every key and return the rows of all owners.
    if (prefix.empty())
        return rows;
    std::lock_guard<NetList> lock(list);
    for (auto row = list.lower_bound(prefix);
         row != list.end() && row->first.compare(0, prefix.size(), prefix) == 0; ++row) {
        // A shorter id is a prefix of other owners' keys too.
        const char* player = nullptr;
        if (row->second.getString("PLAYER_ID", player) == NETMSG_OK && player && prefix == player)
            rows.push_back(row->second);
    }
    return rows;
}

int32_t DataDictInt(const std::string& value)
{
    return ttScanInt(value.c_str());
}

double DataDictFloat(const std::string& value)
{
    return ttScanDouble(value.c_str());
}

std::string DataDictIntText(int32_t value)
{
    return std::to_string(value);
}

std::string DataDictFloatText(double value)
{
    return ttFormatFixed(value, 6);
}

std::string DataDictElementIndex(int32_t number)
{
    char text[16];
    // Zero padding makes text order equal number order from 0 to 99999999: 9 and 10 become
    // "00000009" and "00000010". The longest int32_t text has 11 characters, so 16 bytes are
    // enough.
    std::snprintf(text, sizeof text, "%08d", number);
    return text;
}
