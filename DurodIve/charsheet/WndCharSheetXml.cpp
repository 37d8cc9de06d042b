// The character sheet kept in a local character file.
#include "DurodIve/charsheet/WndCharSheetXml.h"

#include <cstdint>

#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include "DurodIve/charsheet/CharacterFile.h"
#include "DurodIve/charsheet/ttSheetItem.h"
#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttScan.h"

namespace {

constexpr uint32_t LOG_SAVE_FAILED = 0xFE0C1027;
constexpr int SAVE_DELAY_MS = 2500;

// Pads to eight digits, so index 7 becomes "00000007" and, up to 99999999, text order equals
// numeric order. Append, set and remove by index all build their keys here, which lets an index
// find an appended entry.
wxString ArrayKey(int64_t index)
{
    return wxString::Format("%08lld", static_cast<long long>(index));
}

}  // namespace

WndCharSheetXml::WndCharSheetXml(wxWindow* parent, CharParser& parser, PickListStore& pickLists,
                                 wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 const wxString& name)
    : WndCharSheet(parent, parser, pickLists, id, pos, size, style, name), m_saveTimer(this)
{
    Bind(wxEVT_TIMER, &WndCharSheetXml::OnSaveTimer, this, m_saveTimer.GetId());
}

// A running timer is the only mark of a pending save. The save happens while the stores still
// exist, and it reads the owner id from the parser, so the parser must outlive the sheet.
WndCharSheetXml::~WndCharSheetXml()
{
    Unbind(wxEVT_TIMER, &WndCharSheetXml::OnSaveTimer, this, m_saveTimer.GetId());
    if (m_saveTimer.IsRunning()) {
        m_saveTimer.Stop();
        SaveNow();
    }
}

void WndCharSheetXml::SetVariable(ttSheetItem* item, const wxString& name, const wxString& value,
                                  TreatAs kind)
{
    DoVariableUpdate(item, name, value, kind);
    m_scalars.Erase(name);
    m_scalars.SetString(name, value);
    ScheduleSave();
}

void WndCharSheetXml::SetListItem(ttSheetItem*, const wxString& name, const wxString& key,
                                  const wxString& value)
{
    // Indexing creates the container on its first write and replaces the value of a key already
    // there.
    m_containers[name][key] = value;
    ScheduleSave();
}

void WndCharSheetXml::AppendListItem(ttSheetItem*, const wxString& name, const wxString& value)
{
    SheetList& entries = m_containers[name];
    int64_t next = 0;
    // Gaps are not refilled: keys 0 and 2 give 3. Removing the highest entry frees its number, so
    // 0, 1, 2 without 2 gives 2 again.
    for (const auto& entry : entries) {
        const int64_t number = ttScanInt(entry.first);
        if (number + 1 > next)
            next = number + 1;
    }
    entries[ArrayKey(next)] = value;
    ScheduleSave();
}

void WndCharSheetXml::RemoveListItem(ttSheetItem*, const wxString& name, const wxString& key)
{
    // Looks the container up with find, because indexing would create an empty one just to remove
    // from it.
    const auto it = m_containers.find(name);
    if (it != m_containers.end())
        it->second.erase(key);
    ScheduleSave();
}

void WndCharSheetXml::RemoveArrayItem(ttSheetItem*, const wxString& name, int index)
{
    const auto it = m_containers.find(name);
    // The other entries keep their keys: removing 1 from 0, 1, 2 leaves 0 and 2, and index 2 still
    // names the same entry.
    if (it != m_containers.end())
        it->second.erase(ArrayKey(index));
    ScheduleSave();
}

void WndCharSheetXml::SetRecordField(ttSheetItem*, const wxString& name, const wxString& field,
                                     const wxString& value)
{
    m_containers[name][field] = value;
    ScheduleSave();
}

void WndCharSheetXml::SetArrayItem(ttSheetItem*, const wxString& name, int index,
                                   const wxString& value)
{
    m_containers[name][ArrayKey(index)] = value;
    ScheduleSave();
}

WndCharSheet::SheetList WndCharSheetXml::GetList(const wxString& name)
{
    ScheduleSave();
    // The caller gets a copy, so changes must go through the setters to reach the store.
    return m_containers[name];
}

wxString WndCharSheetXml::GetVariable(const wxString& name, TreatAs& kind)
{
    ScheduleSave();
    kind = TREAT_AS_INVALID;
    // "container.key" names an entry of a container (a record's field): its
    // stored value, which the items' own writes keep current.
    const int dot = name.Find('.');
    if (dot != wxNOT_FOUND) {
        // The split is at the first dot: "*rec.a.b" looks for key "a.b" in "*rec". When the
        // container or key is missing, the whole name is looked up among the scalars.
        const auto container = m_containers.find(name.Left(size_t(dot)));
        if (container != m_containers.end()) {
            const auto entry = container->second.find(name.Mid(size_t(dot) + 1));
            if (entry != container->second.end()) {
                kind = TREAT_AS_STRING;
                return entry->second;
            }
        }
    }
    return m_scalars.GetString(name);
}

bool WndCharSheetXml::SaveCharacter(const wxString& file)
{
    wxXmlDocument doc;
    WriteCharacterDocument(doc, GetParser().GetOwnerId(), m_scalars, m_containers);
    wxTempFileOutputStream out(file);
    if (!out.IsOk())
        return false;
    // The target is replaced only by the commit below, after the whole document has been written.
    if (!doc.Save(out, 2)) {
        out.Discard();
        return false;
    }
    return out.Commit();
}

bool WndCharSheetXml::LoadCharacter(const wxString& file)
{
    if (!wxFileName::FileExists(file))
        return false;  // a new character: nothing there to protect
    wxXmlDocument doc;
    if (!LoadXmlDocument(doc, file) || !doc.GetRoot()) {
        // The timer must be stopped as well as the flag cleared, since SaveNow does not check the
        // flag and a save already scheduled would overwrite the unreadable file.
        m_saveTimer.Stop();
        m_savingEnabled = false;
        return false;
    }

    // The setters called while reading each ask for a save; with the flag off, ScheduleSave
    // ignores them.
    m_savingEnabled = false;
    // The values go into the sheet as they are read.
    class SheetValues : public CharacterValues
    {
      public:
        explicit SheetValues(WndCharSheetXml& sheet) : m_sheet(sheet) {}
        void Scalar(const wxString& name, const wxString& value, TreatAs kind) override
        {
            // An empty value (a field never filled in) is no formula.
            m_sheet.SetVariable(nullptr, name, value, value.empty() ? TREAT_AS_STRING : kind);
        }
        void ArrayEntry(const wxString& name, const wxString& value) override
        {
            // The stores tell container types apart by a name prefix: "#" for arrays, "@" for
            // lists, "*" for records.
            m_sheet.AppendListItem(nullptr, "#" + name, value);
        }
        void ListEntry(const wxString& name, const wxString& key, const wxString& value) override
        {
            m_sheet.SetListItem(nullptr, "@" + name, key, value);
        }
        void RecordEntry(const wxString& name, const wxString& key, const wxString& value) override
        {
            // Field "max" of record "hp" becomes entry "max" in "*hp" and also the variable
            // "*hp.max". GetVariable prefers the container entry.
            m_sheet.SetListItem(nullptr, "*" + name, key, value);
            m_sheet.SetVariable(nullptr, "*" + name + "." + key, value, TREAT_AS_STRING);
        }

      private:
        WndCharSheetXml& m_sheet;
    } values(*this);
    ReadCharacterDocument(doc, values);
    // Also turns saving back on after an earlier failed load. An item that reads through
    // GetVariable or GetList in the refresh below therefore schedules a save.
    m_savingEnabled = true;
    // Each refresh above ran before its value was stored; now every item
    // shows what was read (a skill's check box included).
    for (ttSheetItem* item : GetItems())
        item->RefreshFromData();
    return true;
}

void WndCharSheetXml::ScheduleSave()
{
    if (GetCharacterFile().empty() || !m_savingEnabled)
        return;
    // Restarting merges a burst of accesses into one save: accesses at 0 and 2000 ms save once, at
    // 4500 ms.
    m_saveTimer.Stop();
    m_saveTimer.StartOnce(SAVE_DELAY_MS);
}

void WndCharSheetXml::OnSaveTimer(wxTimerEvent&)
{
    SaveNow();
}

void WndCharSheetXml::SaveNow()
{
    // A failed save is not retried by itself; the next access schedules another.
    if (!SaveCharacter(GetCharacterFile()))
        TT_LOG(wxLOG_Error, LOG_SAVE_FAILED, "Cannot save the character to %s", GetCharacterFile());
}
