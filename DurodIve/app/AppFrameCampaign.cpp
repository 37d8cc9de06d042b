// AppFrame: the campaign page and its commands, the campaign's records at
// the game start, the campaign's requests to the game, and the transfer of
// a character file into the data dictionary.
#include <wx/aui/auibook.h>
#include <wx/filename.h>
#include <wx/xml/xml.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/campaign/AppPanelCampaign.h"
#include "DurodIve/campaign/CampaignFile.h"
#include "DurodIve/campaign/CampaignPaths.h"
#include "DurodIve/charsheet/CharacterFile.h"
#include "DurodIve/rules/TreatAs.h"
#include "DurodIve/session/ReplicaRow.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

// Opens and drives the campaign page and carries campaign data between disk, session and game. A
// menu command selects or creates the page and then acts on it. LoadCampaignRecords walks the
// campaign file and hands its elements to ProcessCampaignItem, which confines the path, loads the
// record and keeps it under the item's id. GetPresence and SendCampaignRequest translate the
// page's own enums into session lists and queues. TransferCharacterToServer gathers values first
// and, when arrays have to be cleared, parks the sending in m_pendingTransfers until
// OnTransferDeleteAnswered has seen the last delete answered.
constexpr uint32_t kLoadedCode = 0xFE08100F;
constexpr uint32_t kFileErrorCode = 0xFE0C1000;
constexpr uint32_t kFormatCode = 0xFE031037;

// MemberAddNpc shares the default branch, so there is no path without a queue. A new CampaignQueue
// value needs its own case here, or its requests go out as added NPCs.
GameQueue QueueOf(CampaignQueue queue)
{
    switch (queue) {
        case CampaignQueue::DurodIveUpdate:
            return GameQueue::DurodIveUpdate;
        case CampaignQueue::HandoutAdd:
            return GameQueue::HandoutAdd;
        case CampaignQueue::HandoutUpdate:
            return GameQueue::HandoutUpdate;
        case CampaignQueue::MemberAddNpc:
        default:
            return GameQueue::MemberAddNpc;
    }
}

}  // namespace

// Finds the page by its type, not by a stored pointer, so nothing has to be reset when the
// notebook deletes the page. Before the notebook exists the loop does not start and the answer is
// null, which callers have to test.
AppPanelCampaign* AppFrame::GetCampaignPanel()
{
    for (size_t i = 0; m_notebook && i < m_notebook->GetPageCount(); ++i)
        if (auto* panel = dynamic_cast<AppPanelCampaign*>(m_notebook->GetPage(i)))
            return panel;
    return nullptr;
}

bool AppFrame::DisplayCampaignPanel()
{
    // A page that is already open is brought to the front and keeps its state; the campaign file
    // is loaded only into a newly made page.
    if (SelectAppPanel(APP_PANEL_CAMPAIGN))
        return true;
    auto* panel = new AppPanelCampaign(m_notebook, *this, ID_CAMPAIGN_PANEL, wxDefaultPosition,
                                       wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    // The page gets the measure before it loads the campaign. SetDurodIveMeasure covers the other
    // order, where the measure arrives while the page is open.
    panel->SetDurodIveMeasure(m_durodiveMeasure);
    // From here the notebook owns the page and destroys it in DeletePage.
    m_notebook->AddPage(panel, "Manage Campaign", true);
    panel->LoadCampaign(m_config.GetCampaignFile(GetGameId()));
    return true;
}

void AppFrame::CloseCampaignPanel()
{
    AppPanelCampaign* panel = GetCampaignPanel();
    if (!panel)
        return;
    // Pending edits have to be saved first, because DeletePage destroys the panel that holds them.
    panel->SavePending();
    m_notebook->DeletePage(size_t(m_notebook->GetPageIndex(panel)));
}

void AppFrame::OnMenuManageCampaign(wxCommandEvent&)
{
    DisplayCampaignPanel();
}

void AppFrame::OnMenuCreateDurodIveFromFile(wxCommandEvent&)
{
    // The page has to exist before the import can run on it, so the command opens it or brings it
    // to the front first. The lookup afterwards still allows for there being none.
    DisplayCampaignPanel();
    if (AppPanelCampaign* panel = GetCampaignPanel())
        panel->ImportDurodIve();
}

void AppFrame::OnMenuImportHandout(wxCommandEvent&)
{
    DisplayCampaignPanel();
    if (AppPanelCampaign* panel = GetCampaignPanel())
        panel->HandoutImport();
}

void AppFrame::SetDurodIveMeasure(
    std::function<bool(wxWindow*, const wxString&, DurodIveParameters&)> measure)
{
    // The frame keeps its own copy so that a page opened later gets it as well; an open page is
    // given it at once. The commands are then updated, since their state may have changed with it.
    m_durodiveMeasure = std::move(measure);
    if (AppPanelCampaign* panel = GetCampaignPanel())
        panel->SetDurodIveMeasure(m_durodiveMeasure);
    UpdateCommands();
}

void AppFrame::LoadCampaignRecords(const wxString& campaignFile)
{
    // A campaign file that cannot be loaded leaves the session's records as they were.
    wxXmlDocument document;
    if (!LoadCampaignDocument(document, campaignFile))
        return;
    // Every item, whatever folder holds it.
    ForEachCampaignItem(document,
                        [this](const wxXmlNode& element) { ProcessCampaignItem(element); });
}

void AppFrame::ProcessCampaignItem(const wxXmlNode& element)
{
    // Folders and other elements pass through here too, and are dropped by name; a durodive or
    // handout without an id is dropped because its record would have no key.
    const wxString name = element.GetName();
    wxString idText;
    if ((name != "durodive" && name != "handout") || !element.GetAttribute("id", &idText))
        return;
    // Records are read only from the campaign folder, by a well-formed id
    // or the plain name that the item's file gives.
    const wxString campaign = GetCampaignFolder();
    wxString folder = campaign;
    wxString directory;
    // The optional directory attribute replaces the campaign folder, but only after the check. The
    // check is made on a path for a file "x" in that directory, so it asks whether the files there
    // would lie inside the campaign folder.
    if (element.GetAttribute("directory", &directory)) {
        if (!IsInsideFolder(campaign, ttJoinPath(directory, "x"))) {
            TT_LOG(wxLOG_Warning, kFileErrorCode, "Campaign item %s lies outside %s", idText,
                   campaign);
            return;
        }
        folder = directory;
    }
    const TTID id(idText);
    // The file attribute wins over the id, and just its last component is used: "maps/cave.xml"
    // becomes "cave.xml" and is looked for directly in the chosen folder. Without that attribute
    // the id plus ".xml" serves, provided that IsCampaignFileId accepts it. If neither gives a
    // name, the item is skipped below, as are the two directory names.
    wxString fileName;
    wxString file;
    if (element.GetAttribute("file", &file) && !file.empty())
        fileName = wxFileName(file).GetFullName();
    else if (IsCampaignFileId(ttFromUtf8(id.str())))
        fileName = ttFromUtf8(id.str()) + ".xml";
    if (fileName.empty() || fileName == "." || fileName == "..")
        return;
    DurodIveParameters record;
    const wxString path = ttJoinPath(folder, fileName);
    {
        // Holds back wxWidgets' own log messages until the block ends. A record that fails to load
        // is passed over, and the walk goes on with the next item.
        wxLogNull quiet;
        if (!record.Load(path))
            return;
    }
    TT_LOG(wxLOG_Status, kLoadedCode, ".. Loaded %s", fileName);
    // The loaded record decides what it is, not the element's name. Handouts get no catalogue
    // entry, yet both kinds are kept under their id.
    if (!record.IsHandout)
        CatalogueDurodIve(record);
    KeepDurodIveParameters(id, record);
}

wxString AppFrame::GetCampaignFolder() const
{
    wxString folder = m_config.GetCampaignDirectory(GetGameId());
    // Removes repeated separators at the end, so "/games/camp//" becomes "/games/camp". The length
    // test leaves a lone "/" standing, which would otherwise turn into an empty path.
    while (folder.length() > 1 && folder.EndsWith(wxFileName::GetPathSeparator()))
        folder.RemoveLast();
    return folder;
}

DurodIveParameters* AppFrame::KeepDurodIveParameters(const TTID& durodiveId,
                                                     const DurodIveParameters& record)
{
    return m_session.DurodIves().Keep(durodiveId, record);
}

void AppFrame::CatalogueDurodIve(const DurodIveFile& record)
{
    // AddDurodIveAssets fills these two, but they are not needed here; the call is made for its
    // effect on the asset store.
    AppAssetPtr image, durodive;
    m_assetStore.AddDurodIveAssets(record, image, durodive, true);
}

CampaignPresence AppFrame::GetPresence(CampaignList list, const TTID& id)
{
    // Any value other than DurodIves and Handouts selects the members' list.
    NetList* replica = list == CampaignList::DurodIves  ? m_session.DurodIves().DurodIveList()
                       : list == CampaignList::Handouts ? m_session.DurodIves().HandoutList()
                                                        : m_session.MembersList();
    const std::optional<NetMsg> row = ReplicaRow(replica, id);
    if (!row)
        return CampaignPresence::Absent;
    // A member counts as active by having a row at all; the ACTIVE field is read only for
    // durodives and handouts.
    if (list == CampaignList::Members)
        return CampaignPresence::Active;
    // Starts as false, so a row whose ACTIVE field cannot be read counts as Inactive, not as
    // Absent.
    bool active = false;
    (void)row->getBool("ACTIVE", active);
    return active ? CampaignPresence::Active : CampaignPresence::Inactive;
}

bool AppFrame::SendCampaignRequest(CampaignQueue queue, const NetMsg& message)
{
    return m_session.Senders().Send(QueueOf(queue), message);
}

void AppFrame::RenameGame(const wxString& label)
{
    // The session's label changes before the request goes out, without waiting for an answer, so
    // the title can be updated in the same call.
    m_session.Identity().gameLabel = label;
    NetMsg message;
    message.addString("LABEL", ttToUtf8(label));
    message.addString("GAME_ID", GetGameId().str());
    m_session.Senders().Send(GameQueue::GameUpdate, message);
    UpdateTitle();
}

bool AppFrame::TransferCharacterToServer(const wxString& file, const TTID& characterId, int format,
                                         std::function<void()> done)
{
    if (format != 1) {
        TT_LOG(wxLOG_Error, kFormatCode, "This format is not supported (yet).");
        return false;
    }
    wxXmlDocument document;
    {
        wxLogNull quiet;
        if (!wxFileName::FileExists(file) || !document.Load(file, "UTF-8") || !document.GetRoot()) {
            TT_LOG(wxLOG_Error, kFileErrorCode, "Could not open file %s", file);
            return false;
        }
    }
    // Every value is read before anything is sent: a file that names
    // another character sends nothing.
    struct Value
    {
        enum Kind
        {
            Plain,
            Array,
            Indexed
        } kind;
        wxString name, index, text;
        int32_t treatAs;
    };
    // Both lists keep the order of the file, and array items are later appended in that order.
    std::vector<Value> values;
    std::vector<wxString> arrays;
    // Several character elements are read one after another, and a wrong or missing id in any of
    // them ends the transfer with nothing sent. A file without such an element yields no values;
    // the transfer then still calls done and returns true.
    for (const wxXmlNode* character = document.GetRoot()->GetChildren(); character;
         character = character->GetNext()) {
        if (character->GetType() != wxXML_ELEMENT_NODE || character->GetName() != "character")
            continue;
        wxString idText;
        if (!character->GetAttribute("id", &idText)) {
            TT_LOG(wxLOG_Error, kFileErrorCode, "Error in file %s", file);
            return false;
        }
        const TTID id(idText.Left(20));
        if (id != characterId) {
            TT_LOG(wxLOG_Error, kFileErrorCode,
                   "Error in file %s, unique ids do not match (%s != %s).", file,
                   ttFromUtf8(id.ToText()), ttFromUtf8(characterId.ToText()));
            return false;
        }
        for (const wxXmlNode* variable = character->GetChildren(); variable;
             variable = variable->GetNext()) {
            if (variable->GetType() != wxXML_ELEMENT_NODE)
                continue;
            const wxString name = CharacterElementName(variable);
            // The type is read twice with different defaults. Here a missing type becomes "int",
            // which just means that it is no container; below it becomes "string", which sets how
            // the value is treated. A variable without a type is thus sent as a plain string
            // value.
            const wxString type = variable->GetAttribute("type", "int");
            if (type != "array" && type != "list" && type != "record") {
                const wxString kind = variable->GetAttribute("type", "string");
                values.push_back({Value::Plain, name, wxString(), variable->GetNodeContent(),
                                  int32_t(TreatAsFromName(kind))});
                continue;
            }
            // The array is noted even when it has no items, so an empty array in the file still
            // clears the stored one.
            if (type == "array")
                arrays.push_back("#" + name);
            for (const wxXmlNode* item = variable->GetChildren(); item; item = item->GetNext()) {
                // Items without an id, or with an empty one, are skipped. For arrays the index is
                // not sent: the items are appended. Lists and records are set by index under "@"
                // plus the name.
                wxString index;
                if (item->GetType() != wxXML_ELEMENT_NODE || !item->GetAttribute("id", &index) ||
                    index.empty())
                    continue;
                if (type == "array")
                    values.push_back({Value::Array, "#" + name, index, item->GetNodeContent(), 2});
                else
                    values.push_back(
                        {Value::Indexed, "@" + name, index, item->GetNodeContent(), 2});
            }
        }
    }
    // Owns its values and done, because it may run long after this method and its arguments are
    // gone. The callback comes after the last value has been handed over.
    auto send = [this, characterId, values = std::move(values), done = std::move(done)] {
        for (const Value& v : values) {
            if (v.kind == Value::Plain)
                DataDictSet(characterId, v.name, v.text, v.treatAs, TTID());
            else if (v.kind == Value::Array)
                DataDictArrayAdd(characterId, v.name, v.text, TTID());
            else
                DataDictSetIndexed(characterId, v.name, v.index, v.text, TTID());
        }
        if (done)
            done();
    };
    NetSenderEvt* deletes = m_session.Senders().Get(GameQueue::DataDictDelete);
    // Without arrays there is no delete to wait for, so the values go out and done is called
    // before this method returns.
    if (arrays.empty() || !deletes) {
        send();
        return true;
    }
    // The arrays' earlier items go first, so that a second transfer does
    // not append them again; the service answers the deletes before the
    // appends are sent.
    PendingTransfer pending;
    for (const wxString& array : arrays) {
        DataDictDelete(characterId, array, TTID());
        // The id has to be read straight after its own delete; another request on the same queue
        // in between would put the wrong id into the set.
        pending.requests.insert(deletes->GetLastRequestId());
    }
    pending.send = std::move(send);
    m_pendingTransfers.push_back(std::move(pending));
    return true;
}

void AppFrame::OnTransferDeleteAnswered(uint64_t requestId)
{
    // Takes the answered id out of the transfer that waits for it; unknown ids change nothing.
    // With deletes 7, 8 and 9 pending, answers 8 and 7 shrink the set, and 9 empties it and starts
    // the sending.
    for (auto it = m_pendingTransfers.begin(); it != m_pendingTransfers.end(); ++it) {
        if (it->requests.erase(requestId) == 0)
            continue;
        if (it->requests.empty()) {
            // The function is moved out and the entry erased before the call, because send runs
            // the caller's done, which may start another transfer and change this vector. The
            // return below keeps the loop from using the erased iterator.
            std::function<void()> send = std::move(it->send);
            m_pendingTransfers.erase(it);
            send();
        }
        return;
    }
}
