/*
 * Files ruleset entries in their lists and turns them into sort keys, table rows and HTML pages. A
 * list needs its key segments and filters before its entries come, because AddEntry reads them
 * while filing and does not index earlier entries again. RuleSet owns the entries; the key, id and
 * filter indexes hold plain pointers, which survive growth of the vector since each entry has its
 * own allocation. SortFilterValues belongs after the last entry, as AddEntry appends new values at
 * the end.
 */
#include "DurodIve/rules/RuleSet.h"

#include <algorithm>

#include "DurodIve/rules/PickListStore.h"
#include "TtGameLib/ttConstants.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr int kDefaultSegmentLength = 8;
constexpr int kMaxSegmentWidth = 4096;
constexpr int kMaxRealPrecision = 100;

int ClampWidth(int width)
{
    // Bounding both signs limits the padding a ruleset can ask for and keeps the negation in Pad
    // from overflowing: 5000 becomes 4096 and -5000 becomes -4096.
    return std::max(-kMaxSegmentWidth, std::min(width, kMaxSegmentWidth));
}

// Pads text with blanks to |width| characters, on the right for a negative
// width (or when leftJustify), else on the left.
wxString Pad(const wxString& text, int width, bool leftJustify)
{
    const size_t wanted = static_cast<size_t>(width < 0 ? -width : width);
    if (text.length() >= wanted)
        return text;
    const wxString blanks(' ', wanted - text.length());
    return (leftJustify || width < 0) ? text + blanks : blanks + text;
}

// "%0*d" of (width, value).
wxString FormatIntSegment(int width, int32_t value)
{
    // In printf the minus flag overrides the zero flag, so a negative width pads with blanks on
    // the right: width -5 and value 42 give "42" and three blanks.
    if (width < 0)
        return Pad(wxString::Format("%d", value), width, true);
    // The sign is taken off first so that the zeros go between it and the digits: width 5 and
    // value -42 leave "42" with room for 4, giving "-0042".
    wxString digits = wxString::Format("%d", value);
    const bool negative = value < 0;
    if (negative)
        digits.erase(0, 1);
    const size_t room = static_cast<size_t>(width) - (negative ? 1 : 0);
    // The first test guards the unsigned subtraction above: width 0 with a negative value wraps
    // room to a huge number, which must not be used as a padding length.
    if (static_cast<size_t>(width) > (negative ? 1u : 0u) && digits.length() < room)
        digits = wxString('0', room - digits.length()) + digits;
    return negative ? "-" + digits : digits;
}

// "%*.*f" of (width, width, value), independent of the locale; a negative
// width left-justifies with the default precision, as printf has it.
wxString FormatRealSegment(int width, double value)
{
    // One number serves as width and precision, so width 3 turns 2.5 into "2.500", already wider
    // than 3. Blanks appear once the precision is capped: width 120 gives 100 decimals and pads
    // the rest.
    const int precision = width < 0 ? 6 : std::min(width, kMaxRealPrecision);
    return Pad(ttFromUtf8(ttFormatFixed(value, precision)), width, false);
}

// "%-*.*s" of (width, width, text).
wxString FormatTextSegment(int width, const wxString& text)
{
    // A negative precision counts as none in printf, so the text is padded but not cut here.
    if (width < 0)
        return Pad(text, width, true);
    // Cutting before padding makes the segment exactly width characters: at width 4 "longsword"
    // gives "long" and "axe" gets one blank.
    return Pad(text.Left(static_cast<size_t>(width)), width, true);
}

}  // namespace

RuleSetList::RuleSetList(const wxString& name, const wxString& defaultVariable)
    : Name(name), DefaultVariable(defaultVariable)
{
}

wxString RuleSetList::MakeKey(const std::vector<RuleSetKeySegment>& segments,
                              const RuleSetEntry& entry)
{
    wxString key;
    for (const RuleSetKeySegment& segment : segments) {
        // -1 is the mark for an unset length and becomes 8, so it does not act as a left-justified
        // width of 1.
        const int width = ClampWidth(segment.Length == -1 ? kDefaultSegmentLength : segment.Length);
        const AttributeMap& attributes = entry.Attributes;
        if (segment.Type == "int") {
            // An absent attribute at the default width gives "-0000001", which sorts before the
            // keys of non-negative numbers because "-" precedes the digits.
            key += FormatIntSegment(width, attributes.GetInt(segment.Node, -1));
        } else if (segment.Type == "real") {
            key += FormatRealSegment(width, attributes.GetFloat(segment.Node, 0.0f));
        } else if (segment.Type == "boolean") {
            key += attributes.GetBool(segment.Node, false) ? "1" : "0";
        } else if (segment.Type == "ttid") {
            // This test must stay behind the typed ones: for "int" and "real" a length of -1 means
            // 8, while for text it means the whole value, unpadded.
            key += ttFromUtf8(entry.Id.ToText());
        } else if (segment.Length == -1) {
            key += attributes.GetString(segment.Node);
        } else {
            key += FormatTextSegment(width, attributes.GetString(segment.Node));
        }
    }
    return key;
}

ListRow RuleSetList::MakeListItem(const RuleSetEntry& entry) const
{
    ListRow row;
    for (const ListDataField& field : DataStore.Fields()) {
        if (field.StoreKind != LIST_STORE_REMOTE) {
            // The empty cell keeps cell positions equal to field positions; skipping the field
            // would shift the cells after it.
            row.Add(wxString());
        } else if (field.ColumnType == TT_COLUMN_BOOL) {
            row.Add(entry.Attributes.GetBool(field.Node, false) ? "1" : "0");
        } else if (field.ColumnType == TT_COLUMN_TTID) {
            row.Add(ttFromUtf8(entry.Id.ToText()));
        } else {
            row.Add(entry.Attributes.GetString(field.Node));
        }
    }
    return row;
}

bool RuleSetList::FindDataField(const wxString& name, ListDataField& field) const
{
    for (const ListDataField& f : DataStore.Fields()) {
        if (f.Node == name) {
            field = f;
            return true;
        }
    }
    return false;
}

void RuleSetList::SortFilterValues()
{
    // Only the offered values need sorting; Index is a map and keeps its own order.
    for (auto& filter : Filters)
        std::sort(filter.second.Values.begin(), filter.second.Values.end());
}

RuleSetList* RuleSet::AddList(const wxString& node, const wxString& name,
                              const wxString& defaultVariable)
{
    if (m_lists.count(node))
        return nullptr;
    auto list = std::make_unique<RuleSetList>(name, defaultVariable);
    RuleSetList* added = list.get();
    m_lists.emplace(node, std::move(list));
    return added;
}

RuleSetList* RuleSet::FindList(const wxString& node) const
{
    const auto it = m_lists.find(node);
    return it == m_lists.end() ? nullptr : it->second.get();
}

const RuleSetEntry* RuleSet::FindEntry(const TTID& id) const
{
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

const RuleSetEntry* RuleSet::AddEntry(const wxXmlNode* element, const wxString& node,
                                      const wxString& rulesDirectory)
{
    RuleSetList* list = FindList(node);
    if (!list || !element)
        return nullptr;
    auto owned =
        std::make_unique<RuleSetEntry>(RuleSetEntry::ReadXml(element, node, rulesDirectory));
    RuleSetEntry* entry = owned.get();
    // Ownership passes to the vector before the raw pointer goes into the indexes.
    m_entries.push_back(std::move(owned));
    // ReadXml leaves the kind at its initial mark, so the node name of the list is filled in here.
    if (entry->NodeName == kUnknownEntryKind)
        entry->NodeName = node;

    if (!list->KeySegments.empty()) {
        list->EntriesByKey.emplace(RuleSetList::MakeKey(list->KeySegments, *entry), entry);
    } else {
        const wxString name = entry->GetName();
        if (!name.empty())
            list->EntriesByKey.emplace(name, entry);
    }

    // A later entry with a known id does not replace the first one here, yet it stays reachable
    // through its list's key index.
    m_byId.emplace(entry->Id, entry);

    for (auto& item : list->Filters) {
        RuleSetFilter& filter = item.second;
        std::vector<wxString> values;
        // An attribute named by the filter takes precedence over a child list of the same name;
        // the list can supply several values.
        if (entry->Attributes.Has(filter.Node))
            values.push_back(entry->Attributes.GetString(filter.Node));
        else if (entry->HasList(filter.Node))
            values = entry->GetList(filter.Node);
        if (values.empty())
            continue;
        // Without segments the name is the key even when empty, so a nameless entry is left out of
        // EntriesByKey but still filed under its filter values.
        const wxString key = filter.KeySegments.empty()
                                 ? entry->GetName()
                                 : RuleSetList::MakeKey(filter.KeySegments, *entry);
        for (const wxString& value : values) {
            // The linear search keeps the order of first appearance: entries with "fire", "cold",
            // "fire" leave two values here, and two entries under "fire" in Index.
            if (std::find(filter.Values.begin(), filter.Values.end(), value) == filter.Values.end())
                filter.Values.push_back(value);
            filter.Index[value].emplace(key, entry);
        }
    }
    return entry;
}

void RuleSet::Clear()
{
    // The indexes go before the entries they point into. Pointers got earlier from AddList,
    // FindList, AddEntry or FindEntry dangle after this call.
    m_byId.clear();
    m_lists.clear();
    m_entries.clear();
}

void RuleSet::AddListMenuId(int32_t menuId, const wxString& node)
{
    m_listMenuIds.emplace(menuId, node);
}

const wxString* RuleSet::FindListMenuId(int32_t menuId) const
{
    const auto it = m_listMenuIds.find(menuId);
    // The pointer leads into the map, whose nodes do not move, so it holds until ClearListMenuIds
    // or the end of the RuleSet.
    return it == m_listMenuIds.end() ? nullptr : &it->second;
}

wxString MakeEntryHtmlPage(const std::vector<RuleSetPageItem>& items, const RuleSetEntry& entry,
                           const PickListStore& lookups)
{
    wxString page = "<html><body>";
    for (const RuleSetPageItem& item : items) {
        if (!item.Node.empty() && !entry.Attributes.Has(item.Node))
            continue;
        wxString value = entry.Attributes.GetString(item.Node);
        // A value the lookup list does not know becomes empty text; the raw value is not shown in
        // its place.
        if (!item.LookupList.empty())
            value = lookups.GetLookupValue(item.LookupList, value);
        wxString block = item.Template;
        block.Replace("<node></node>", value);
        page += block;
    }
    page += "</body></html>";
    return page;
}
