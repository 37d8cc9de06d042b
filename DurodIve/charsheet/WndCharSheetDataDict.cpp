// The character sheet of a game over the data dictionary.
#include "DurodIve/charsheet/WndCharSheetDataDict.h"

#include <wx/xml/xml.h>

#include "DurodIve/charsheet/CharSheetDataHost.h"
#include "DurodIve/charsheet/DataDictCharacter.h"
#include "DurodIve/charsheet/ttSheetItem.h"
#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/ttText.h"

// Connects a character sheet to the game's data dictionary in both directions. Edits go out
// through the setters, which pass them to the host under the character's id and the host's update
// source. Changes come in through OnDataChanged, which collects them by variable until one queued
// ApplyDataChanges updates the evaluator and the items. During LoadSheet a flag tells
// PublishBuiltValue whether the values found are also sent back.
WndCharSheetDataDict::WndCharSheetDataDict(wxWindow* parent, CharParser& parser,
                                           PickListStore& pickLists, CharSheetDataHost& host,
                                           wxWindowID id, const wxPoint& pos, const wxSize& size,
                                           long style, const wxString& name)
    : WndCharSheet(parent, parser, pickLists, id, pos, size, style, name), m_host(host)
{
}

TTID WndCharSheetDataDict::GetCharacterId() const
{
    // Asked of the evaluator at each call and not kept, so the sheet and its evaluator cannot
    // differ about the character.
    return GetParser().GetOwnerId();
}

bool WndCharSheetDataDict::LoadSheet(const wxString& definitionFile, bool initialise)
{
    // The flag is up only while the items are built, because PublishBuiltValue is called from
    // within that build. The character file stays empty, as the values come from the host.
    m_initialising = initialise;
    const bool loaded = WndCharSheet::LoadSheet(definitionFile, wxString());
    m_initialising = false;
    return loaded;
}

void WndCharSheetDataDict::PublishBuiltValue(ttSheetItem* item, const wxString& name)
{
    int32_t treatAs = 0;
    wxString value;
    if (!m_host.DataDictGetValue(GetCharacterId(), name, value, treatAs))
        return;
    const TreatAs kind = static_cast<TreatAs>(treatAs);
    // With "12" stored for "hp", both branches update the evaluator and the dependents; only the
    // first also sends "12" to the host.
    if (m_initialising)
        SetVariable(item, name, value, kind);
    else
        DoVariableUpdate(item, name, value, kind);
}

void WndCharSheetDataDict::SetVariable(ttSheetItem* item, const wxString& name,
                                       const wxString& value, TreatAs kind)
{
    DoVariableUpdate(item, name, value, kind);
    // The text is sent as it was entered, not its result: a formula "10+2" sets 12 in the
    // evaluator and goes out as "10+2".
    m_host.DataDictSet(GetCharacterId(), name, value, kind, m_host.GetUpdateSourceId());
}

void WndCharSheetDataDict::SetListItem(ttSheetItem*, const wxString& name, const wxString& key,
                                       const wxString& value)
{
    // Nothing is refreshed here, nor in the other container operations; further items showing the
    // container follow when the change is reported to OnDataChanged.
    m_host.DataDictSetIndexed(GetCharacterId(), name, key, value, m_host.GetUpdateSourceId());
}

void WndCharSheetDataDict::AppendListItem(ttSheetItem*, const wxString& name, const wxString& value)
{
    m_host.DataDictArrayAdd(GetCharacterId(), name, value, m_host.GetUpdateSourceId());
}

void WndCharSheetDataDict::RemoveListItem(ttSheetItem*, const wxString& name, const wxString& key)
{
    m_host.DataDictDeleteIndexed(GetCharacterId(), name, key, m_host.GetUpdateSourceId());
}

void WndCharSheetDataDict::RemoveArrayItem(ttSheetItem*, const wxString& name, int index)
{
    // The index goes to the host as a number, not as the "%08d" key that GetList returns.
    m_host.DataDictArrayDelete(GetCharacterId(), name, index, m_host.GetUpdateSourceId());
}

void WndCharSheetDataDict::SetRecordField(ttSheetItem*, const wxString& name, const wxString& field,
                                          const wxString& value)
{
    // A field is stored like a list entry, with the field name as its key.
    m_host.DataDictSetIndexed(GetCharacterId(), name, field, value, m_host.GetUpdateSourceId());
}

void WndCharSheetDataDict::SetArrayItem(ttSheetItem*, const wxString& name, int index,
                                        const wxString& value)
{
    m_host.DataDictArraySet(GetCharacterId(), name, index, value, m_host.GetUpdateSourceId());
}

WndCharSheet::SheetList WndCharSheetDataDict::GetList(const wxString& name)
{
    // Array elements are numbered; the keys of lists and records are texts,
    // which a numeric reading would fold into one.
    const bool numbered = name.StartsWith("#");
    return m_host.DataDictGetArray(GetCharacterId(), name, numbered);
}

wxString WndCharSheetDataDict::GetVariable(const wxString& name, TreatAs& kind)
{
    kind = TREAT_AS_INVALID;
    wxString value;
    int32_t treatAs = 0;
    if (!m_host.DataDictGetValue(GetCharacterId(), name, value, treatAs))
        return wxString();
    kind = static_cast<TreatAs>(treatAs);
    return value;
}

bool WndCharSheetDataDict::SaveCharacter(const wxString& file)
{
    const TTID id = GetCharacterId();
    wxXmlDocument doc;
    WriteDataDictCharacter(doc, id, m_host.DataDictGetString(id, "character_name", wxString()),
                           m_host.DataDictCharacterRows(id));
    return doc.Save(file, 2);
}

void WndCharSheetDataDict::OnDataChanged(const wxString& variable, const wxString& value,
                                         TreatAs kind, bool ownChange)
{
    // The latest report wins in all three parts. If an own change is followed by another player's
    // change to the same variable, ownChange ends up false and the focused item is refreshed too.
    PendingChange& change = m_pending[variable];
    change.value = value;
    change.kind = kind;
    change.ownChange = ownChange;
    if (m_applyQueued)
        return;
    m_applyQueued = true;
    // Runs from the event loop later; the flag keeps it to one queued call for a burst of changes.
    CallAfter(&WndCharSheetDataDict::ApplyDataChanges);
}

void WndCharSheetDataDict::ApplyDataChanges()
{
    // The flag is cleared and the map emptied before any item is touched, so a change reported
    // during the loop lands in a fresh map and queues its own call, without disturbing the walk.
    m_applyQueued = false;
    std::map<wxString, PendingChange> pending;
    pending.swap(m_pending);
    ttSheetItem* focused = FocusedItem();
    for (const auto& [name, change] : pending) {
        // A name the formulas cannot hold (any participant may write one)
        // only refreshes the items that show it.
        const bool formula = change.kind != TREAT_AS_INVALID && change.kind != TREAT_AS_STRING;
        // A formula kind on a name such as "hit points" becomes a string here, which skips the
        // evaluation. Only the local kind changes; the replica keeps its own.
        const TreatAs kind =
            formula && !IsFormulaIdentifier(ttToUtf8(name)) ? TREAT_AS_STRING : change.kind;
        // Null skips no item, so another player's change also reaches the item being edited.
        DoVariableUpdate(change.ownChange ? focused : nullptr, name, change.value, kind);
    }
}

ttSheetItem* WndCharSheetDataDict::FocusedItem() const
{
    // The focus is often on a control inside an item, so the walk climbs to the direct child of
    // the sheet. The result is null when that child is no sheet item, when the sheet itself has
    // the focus, or when the focus lies outside it.
    for (wxWindow* window = wxWindow::FindFocus(); window; window = window->GetParent()) {
        if (window->GetParent() == this)
            return dynamic_cast<ttSheetItem*>(window);
        if (window == this)
            return nullptr;
    }
    return nullptr;
}
