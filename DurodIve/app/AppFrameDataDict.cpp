// AppFrame: the game's data-dictionary variables, kept by the game session's
// data dictionary; the frame queues what a change of the list asks of it.
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttLogger.h"

namespace {

constexpr uint32_t kDataDictLogCode = 0xFE061034;

}  // namespace

// The frame stores nothing itself here: this and the other DataDict calls hand their arguments
// unchanged to the session's dictionary. Callers thus need only the frame, and a change of storage
// rules belongs in the dictionary.
void AppFrame::DataDictSetInt(const TTID& owner, const wxString& name, int32_t value,
                              const TTID& source)
{
    m_session.DataDict().SetInt(owner, name, value, source);
}

// Unlike the int and float setters, this one lets the caller say through treatAs how the text is
// to be taken; DataDictGetValue hands such a number back.
void AppFrame::DataDictSet(const TTID& owner, const wxString& name, const wxString& value,
                           int32_t treatAs, const TTID& source)
{
    m_session.DataDict().Set(owner, name, value, treatAs, source);
}

// The timer's only work is to flush the dictionary, so how often that happens depends on the
// timer's interval.
void AppFrame::OnDataDictTimer(wxTimerEvent&)
{
    m_session.DataDict().Flush();
}

void AppFrame::DataDictSetFloat(const TTID& owner, const wxString& name, double value,
                                const TTID& source)
{
    m_session.DataDict().SetFloat(owner, name, value, source);
}

// Addresses an entry by its element number, where DataDictSetIndexed takes the index as text.
void AppFrame::DataDictArraySet(const TTID& owner, const wxString& name, int32_t element,
                                const wxString& value, const TTID& source)
{
    m_session.DataDict().ArraySet(owner, name, element, value, source);
}

void AppFrame::DataDictSetIndexed(const TTID& owner, const wxString& name, const wxString& index,
                                  const wxString& value, const TTID& source)
{
    m_session.DataDict().SetIndexed(owner, name, index, value, source);
}

// A list item is stored as an indexed value: this makes the same call as DataDictSetIndexed, so a
// change to one should be weighed for the other.
void AppFrame::DataDictSetListItem(const TTID& owner, const wxString& name, const wxString& index,
                                   const wxString& value, const TTID& source)
{
    m_session.DataDict().SetIndexed(owner, name, index, value, source);
}

// The caller gives no element number, unlike DataDictArraySet; placing the value is left to the
// dictionary.
void AppFrame::DataDictArrayAdd(const TTID& owner, const wxString& name, const wxString& value,
                                const TTID& source)
{
    m_session.DataDict().ArrayAdd(owner, name, value, source);
}

void AppFrame::DataDictArrayDelete(const TTID& owner, const wxString& name, int32_t element,
                                   const TTID& source)
{
    m_session.DataDict().ArrayDelete(owner, name, element, source);
}

// The same call as DoDataDictDelete; both remove by name and index.
void AppFrame::DataDictDeleteIndexed(const TTID& owner, const wxString& name, const wxString& index,
                                     const TTID& source)
{
    m_session.DataDict().DoDelete(owner, name, index, source);
}

// Goes through the same DoDelete as the indexed deletes, with an empty index because the caller
// names none.
void AppFrame::DataDictDelete(const TTID& owner, const wxString& name, const TTID& source)
{
    m_session.DataDict().DoDelete(owner, name, wxString(), source);
}

void AppFrame::DoDataDictDelete(const TTID& owner, const wxString& name, const wxString& index,
                                const TTID& source)
{
    m_session.DataDict().DoDelete(owner, name, index, source);
}

// The bool is the result; the value and its treatAs come back through the reference parameters.
bool AppFrame::DataDictGetValue(const TTID& owner, const wxString& name, wxString& value,
                                int32_t& treatAs)
{
    return m_session.DataDict().GetValue(owner, name, value, treatAs);
}

bool AppFrame::DataDictHas(const TTID& owner, const wxString& name)
{
    return m_session.DataDict().Has(owner, name);
}

// The default goes along to the dictionary, which decides when it applies; the float and string
// getters do the same.
int32_t AppFrame::DataDictGetInt(const TTID& owner, const wxString& name, int32_t def)
{
    return m_session.DataDict().GetInt(owner, name, def);
}

double AppFrame::DataDictGetFloat(const TTID& owner, const wxString& name, double def)
{
    return m_session.DataDict().GetFloat(owner, name, def);
}

wxString AppFrame::DataDictGetString(const TTID& owner, const wxString& name, const wxString& def)
{
    return m_session.DataDict().GetString(owner, name, def);
}

// The map pairs each index, as text, with its value. GetAttackList reads its entries this way with
// renumber off.
std::map<wxString, wxString> AppFrame::DataDictGetArray(const TTID& owner, const wxString& name,
                                                        bool renumber)
{
    return m_session.DataDict().GetArray(owner, name, renumber);
}

std::vector<wxString> AppFrame::DataDictGetList(const TTID& owner, const wxString& name)
{
    return m_session.DataDict().GetList(owner, name);
}

// The initiative values belong to the game as a whole, so they are read under TTID_GAME and not
// under a player's id. The marker is a float, whereas the phase is an int.
double AppFrame::GetInitiativeMarker()
{
    return DataDictGetFloat(TTID_GAME, "initiative_marker", 0);
}

int32_t AppFrame::GetInitiativePhase()
{
    return DataDictGetInt(TTID_GAME, "initiative_phase", 0);
}

// Read as text, with an empty string as the default.
wxString AppFrame::GetInitiativeSecondary()
{
    return DataDictGetString(TTID_GAME, "initiative_secondary", wxString());
}

// Sorts one change of the network list into its effects. ReadListChange reports up to three: a
// game setting, a member's value and the start of the next player. Each is tested on its own, so
// one change may cause more than one.
void AppFrame::OnListDataDictionaryUpdate(NetListEvent& event)
{
    // Lets other handlers of the same list event see it too.
    event.Skip();
    const DataDictListChange change = DataDictionary::ReadListChange(
        event.GetKind(), event.GetNewItem(), event.GetOldItem(), IsReferee());
    if (const auto& setting = change.setting) {
        // The setting is queued, not handled here, so its handlers run after this list event has
        // been dealt with.
        QueueEvent(new GameSettingEvent(setting->treatAs, setting->name, setting->value,
                                        setting->changeKind));
        // This check runs at once for any setting, before the event queued above is delivered.
        CheckInitiative("Players Initiative Phase Changed");
    }
    if (const auto& member = change.member)
        m_panelPlayers->OnDataDictionaryValue(member->playerId, member->name, member->value);
    if (change.nextPlayer)
        m_combat.OnRoundsBegan();
    // The sheets are told of each change, also when none of the three cases above applied.
    SheetsFollowDataDict(event.GetKind(), event.GetNewItem(), event.GetOldItem());
}

void AppFrame::OnGameSettingChange(GameSettingEvent& event)
{
    TT_LOG(wxLOG_Info, kDataDictLogCode, "Variable Updated: %s->%s %d", event.GetName(),
           event.GetValue(), event.GetChangeKind());
    // Only the marker leads to a check here. A changed marker is therefore checked twice: once in
    // OnListDataDictionaryUpdate, and again when its queued event arrives. Other settings are only
    // logged here.
    if (event.GetName() == "initiative_marker")
        CheckInitiative("Initiative_Marker Updated");
}
