// DurodIveLists: the durodive and handout lists, their pages and menu
// entries, and the durodive requests.
#include "DurodIve/session/DurodIveLists.h"

#include <sstream>

#include <wx/log.h>

#include "DurodIve/session/DurodIveAddRequest.h"
#include "DurodIve/session/GameStatusReport.h"
#include "DurodIve/session/ReplicaRow.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

// Keeps the client's pages and menu entries in step with the durodive and handout lists. A list
// event is read into a row, reduced to one step, and carried out through the helpers that add,
// retitle or drop a menu entry together with its page. Opening a page copies the row from the
// replica into a parameter record kept by id, which the page then works with. Requests to add or
// unload a durodive go to the game service, and the add reply in turn starts the durodive's own
// object list.
constexpr uint32_t kDurodIveCode = 0xFE0C1060;

const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

}  // namespace

DurodIveLists::DurodIveLists(GameSenders& senders, const GameIdentity& identity,
                             DurodIvePages& pages)
    : m_senders(senders), m_identity(identity), m_pages(pages)
{
}

void DurodIveLists::SetLists(NetList* durodives, NetList* handouts)
{
    m_durodives = durodives;
    m_handouts = handouts;
}

void DurodIveLists::OnDurodIveChange(ListChange change, const NetMsg& item, const NetMsg* old)
{
    // Dumping a whole message is costly, so the text is built only when trace logging is on.
    if (wxLog::IsLevelEnabled(wxLOG_Trace, wxASCII_STR(wxLOG_COMPONENT))) {
        std::ostringstream dump;
        item.dump(dump);
        wxLogGeneric(wxLOG_Trace, "OnListDurodIveUpdate:\n%s", ttFromUtf8(dump.str()));
    }
    const std::optional<DurodIveRow> row = ReadDurodIveRow(item);
    if (!row)
        return;
    const wxString id = ttFromUtf8(row->id.str());
    const wxString label = row->ListLabel();
    // Stays false for an added or deleted row, for a change without its old row, and when the old
    // row has no "ACTIVE"; the step below then treats the durodive as previously inactive.
    bool oldActive = false;
    if (change == ListChange::Changed && old)
        (void)old->getBool("ACTIVE", oldActive);
    wxLogGeneric(wxLOG_Trace, "$$$ Table Top: %s/%s   Old Active:%s / New Active:%s ", id, label,
                 TrueFalse(oldActive), TrueFalse(row->active));

    const bool referee = m_identity.IsReferee();
    const DurodIveRowStep step = DurodIveRowStepOf(change, referee, oldActive, row->active);
    if (step != DurodIveRowStep::Delete)
        wxLogGeneric(wxLOG_Trace, "New/Update Table Top: %s/%s", id, label);
    switch (step) {
        case DurodIveRowStep::Ignore:
            return;
        case DurodIveRowStep::Delete:
            // Every client sees the deletion, but only the referee's asks the service to delete
            // the durodive's list, so the request is not repeated by each player.
            if (referee) {
                NetMsg message;
                message.addString("LIST_NAME", "tto_" + row->id.str());
                m_senders.SendDelayed(GameQueue::NetListDelete, message);
            }
            // False means a real removal: the menu entry goes and the page is closed, not merely
            // hidden.
            RemoveDurodIve(row->id, false);
            return;
        case DurodIveRowStep::Remove:
            wxLogGeneric(wxLOG_Trace, "Remove Table Top: %s/%s", id, label);
            RemoveDurodIve(row->id, false);
            return;
        case DurodIveRowStep::Show:
            AddEntry(PageMenu::DurodIves, row->id, label);
            // DisplayDurodIve would select a page that is already open. The check keeps a mere row
            // update from pulling the user away from the page in front.
            if (!m_pages.IsPageShown(row->id))
                DisplayDurodIve(row->id);
            // The referee's pages of inactive durodives are neither retitled
            // nor masked here.
            if (!row->active)
                return;
            break;
        case DurodIveRowStep::Update:
            break;
    }
    if (m_pages.IsPageShown(row->id)) {
        wxLogGeneric(wxLOG_Trace, "New Title: %s/%s", id, label);
        Retitle(PageMenu::DurodIves, row->id, label);
    }
    // A row without a mask leaves the page's present mask as it is.
    if (row->mask)
        m_pages.ApplyPageMask(row->id, *row->mask);
}

void DurodIveLists::OnHandoutChange(ListChange change, const NetMsg& item, const NetMsg* old)
{
    const std::optional<HandoutRow> row = ReadHandoutRow(item);
    if (!row)
        return;
    const wxString id = ttFromUtf8(row->id.str());
    bool oldActive = false;
    // Starts as the label of a default HandoutRow, so a row with no readable predecessor is
    // compared with that.
    wxString oldLabel = HandoutRow().label;
    switch (change) {
        case ListChange::Added:
            wxLogGeneric(wxLOG_Trace, "New Handout: %s/%s %s", id, row->label,
                         row->active ? "[ ACTIVE ]" : "[INACTIVE]");
            break;
        case ListChange::Deleted:
            wxLogGeneric(wxLOG_Trace, "Delete Handout: %s/%s", id, row->label);
            break;
        case ListChange::Changed:
            // An old row that is missing or cannot be read leaves the defaults above, so the
            // change is judged as if the handout had been inactive.
            if (const std::optional<HandoutRow> before =
                    old ? ReadHandoutRow(*old) : std::nullopt) {
                oldActive = before->active;
                oldLabel = before->label;
            }
            break;
    }

    switch (HandoutRowStepOf(change, oldActive, row->active, row->label != oldLabel)) {
        case HandoutRowStep::Ignore:
            return;
        case HandoutRowStep::Show:
            AddEntry(PageMenu::Handouts, row->id, row->label);
            DisplayHandout(row->id);
            return;
        case HandoutRowStep::Remove:
            // Drop gives true only when there was an entry or a page, so removing a handout that
            // was never shown here logs nothing.
            if (Drop(PageMenu::Handouts, row->id))
                wxLogGeneric(wxLOG_Trace, "Handout Deleted: %s", id);
            return;
        case HandoutRowStep::Retitle:
            Retitle(PageMenu::Handouts, row->id, row->label);
            return;
    }
}

// Fills the record from the row first, then opens the page with it, and applies the mask last
// because the mask is addressed to the page by id.
bool DurodIveLists::Open(const TTID& id, const NetMsg& row, bool handout)
{
    DurodIveRow fields = ReadDurodIveFields(row);
    if (handout) {
        // A handout shows its picture only: no grid, mask or objects.
        const DurodIveRow defaults;
        fields.gridOffset = defaults.gridOffset;
        fields.gridSize = defaults.gridSize;
        fields.mapSize = defaults.mapSize;
        fields.hasMask = false;
        fields.mask.reset();
    }
    // A record already kept for this id is reused and updated. Members not assigned below keep
    // their earlier values, so reopening a page does not reset them.
    auto [entry, inserted] = m_parameters.try_emplace(id);
    DurodIveParameters& p = entry->second;
    if (inserted) {
        p.GridSize = ttSize(50, 50);
        p.MapSize = ttSize(50, 50);
    }
    p.DurodIveId = id;
    p.Name = fields.label.value_or(wxString());
    p.ImageId = fields.imageId;
    p.GridOffset = fields.gridOffset;
    p.GridSize = fields.gridSize;
    p.MapSize = fields.mapSize;
    p.HasMask = fields.hasMask;
    p.IsHandout = handout;

    // A durodive follows the objects of its list; a handout has none.
    m_pages.OpenPage(p, handout ? nullptr : m_connection);
    // Both are needed: the row must say that it has a mask and also carry one. For a handout both
    // were cleared above.
    if (fields.hasMask && fields.mask)
        m_pages.ApplyPageMask(id, *fields.mask);
    return true;
}

// An open page is selected; otherwise one is opened from the replica's row, and without a row
// nothing opens. The edit menu is refreshed in all three cases.
void DurodIveLists::DisplayDurodIve(const TTID& id)
{
    if (m_pages.IsPageShown(id))
        m_pages.SelectPage(id);
    else if (const std::optional<NetMsg> row = ReplicaRow(m_durodives, id))
        Open(id, *row, false);
    m_pages.UpdateEditMenu();
}

// Works as DisplayDurodIve does, but reads the handout list, opens the page as a handout and
// leaves the edit menu alone.
void DurodIveLists::DisplayHandout(const TTID& id)
{
    if (m_pages.IsPageShown(id))
        m_pages.SelectPage(id);
    else if (const std::optional<NetMsg> row = ReplicaRow(m_handouts, id))
        Open(id, *row, true);
}

void DurodIveLists::RemoveDurodIve(const TTID& id, bool hidden)
{
    const wxString text = ttFromUtf8(id.str());
    if (hidden) {
        // Hiding touches only the page and leaves the menu entry, so the user can bring the
        // durodive back through ShowEntry. With no page shown there is nothing to hide.
        if (!m_pages.IsPageShown(id))
            return;
        wxLogGeneric(wxLOG_Trace, "Table Top %s: %s", text, "Hidden");
        m_pages.HidePage(id);
        return;
    }
    wxLogGeneric(wxLOG_Trace, "Table Top %s: %s", text, "Deleted");
    Drop(PageMenu::DurodIves, id);
}

// The durodive menu is searched before the handout menu. False means that the id belongs to
// neither, and nothing was displayed.
bool DurodIveLists::ShowEntry(int menuId)
{
    if (const std::optional<TTID> id = m_durodiveMenu.PageOf(menuId)) {
        DisplayDurodIve(*id);
        return true;
    }
    if (const std::optional<TTID> id = m_handoutMenu.PageOf(menuId)) {
        DisplayHandout(*id);
        return true;
    }
    return false;
}

void DurodIveLists::Unload(const TTID& id)
{
    const std::optional<ShownDurodIve> page = m_pages.CurrentDurodIvePage();
    if (!page)
        return;
    if (!Parameters(id) || page->id != id) {
        // Unloading with another durodive's page would save its objects and
        // delete its image on the server.
        TT_LOG(wxLOG_Warning, kDurodIveCode, "Unload of %s refused: the current page shows %s",
               ttFromUtf8(id.str()), ttFromUtf8(page->id.str()));
        return;
    }
    // The durodive may be withdrawn while the question is open: then the
    // question ends, and neither its page nor its record are there any more.
    const std::optional<UnloadChoice> choice = m_pages.AskUnload(id);
    if (!choice)
        return;
    // Looked up again because the question may have outlasted the record; a pointer taken before
    // AskUnload could dangle by now. The current page is checked again for the same reason, as
    // another one may have come to the front.
    DurodIveParameters* parameters = Parameters(id);
    const std::optional<ShownDurodIve> asked = m_pages.CurrentDurodIvePage();
    if (!parameters || !asked || asked->id != id)
        return;

    // The durodive leaves the service only once the copy asked for is safe.
    if (choice->saveCopy && !m_pages.SaveUnloadCopy(*parameters)) {
        TT_LOG(wxLOG_Warning, kDurodIveCode, "Unload of %s stopped: its copy was not saved",
               ttFromUtf8(id.str()));
        return;
    }
    // Only the request is sent here; no page or menu entry is removed. RemoveDurodIve does that
    // when the list reports the row as gone.
    NetMsg message;
    message.addString("DURODIVE_ID", id.str());
    message.addString("GAME_ID", m_identity.game.str());
    message.addString("LABEL", ttToUtf8(asked->title));
    // The image is named for deletion only when the user chose that and the page has a map image;
    // otherwise the request concerns the durodive alone.
    if (choice->deleteOnServer && asked->mapImage)
        message.addString("RESOURCE_ID", asked->mapImage->str());
    m_senders.Send(GameQueue::DurodIveDelete, message);
}

bool DurodIveLists::SendAdd(const TTID& durodiveId, const AttributeMap& attributes,
                            const NetMsg* resource, const std::vector<uint8_t>* mask)
{
    NetMsg message = BuildDurodIveAdd(m_identity.game, durodiveId, attributes, resource);
    // The uniform mask made for the map shows how many bytes its fog must have. A caller's mask of
    // any other length belongs to a different map size and is not used: a 50 x 50 map takes
    // exactly 1300 bytes.
    const NetMsgField* uniform = message.findField("MASK_DATA");
    if (mask && uniform && uniform->blobLength() == mask->size()) {
        NetMsg prepared;
        // The message is rebuilt field by field, with the caller's bytes put where the uniform
        // mask stood, so the other fields and their order stay the same and "MASK_DATA" occurs
        // once.
        for (uint32_t i = 0; i < message.getFieldCount(); ++i) {
            const NetMsgField& field = message.fieldAt(i);
            if (field.hasName() && std::string(field.getName()) == "MASK_DATA")
                prepared.addOpaque("MASK_DATA", mask->data(), uint32_t(mask->size()));
            else
                prepared.addField(field);
        }
        // The pointer uniform referred to a field of the old message and must not be used after
        // this assignment.
        message = prepared;
    } else if (mask) {
        TT_LOG(wxLOG_Info, kDurodIveCode, "The fog of %s does not fit its map; it is added fogged",
               attributes.GetString("name"));
    }
    if (!message.hasField("MASK_DATA"))
        TT_LOG(wxLOG_Warning, kDurodIveCode,
               "The map of %s is too large for a fog mask; it is added without one",
               attributes.GetString("name"));
    return m_senders.SendDelayed(GameQueue::DurodIveAdd, message);
}

void DurodIveLists::OnAddReply(const GameStatusReport& report, const NetMsg* reply)
{
    // A success without a reply message is handled like a failure, because the table name needed
    // below would be missing.
    if (!report.succeeded || !reply) {
        // The referee sees that the durodive did not arrive.
        const wxString text = ttFromUtf8(report.text);
        wxLogGeneric(wxLOG_Trace, "%s", text);
        m_pages.ShowPageStatus(text);
        return;
    }
    const char* table = nullptr;
    const char* game = nullptr;
    // Both names are required to start the list. A reply lacking either ends here without a
    // request.
    if (reply->getString("TABLE_NAME", table) != NETMSG_OK || !table ||
        reply->getString("GAME_ID", game) != NETMSG_OK || !game)
        return;
    NetMsg start;
    start.addString("TABLE_NAME", table);
    start.addString("GAME_ID", game);
    m_senders.SendDelayed(GameQueue::NetListStartDynamic, start);
    wxLogGeneric(wxLOG_Trace, "Started dynamic NetList on server: %s for %s, Game: %s",
                 ttFromUtf8(reply->getValueText("LIST_SUBJECT", "Unknown")), ttFromUtf8(table),
                 ttFromUtf8(game));
}

void DurodIveLists::KeepRecord(const DurodIveFile& record)
{
    // Creates the record when the id is new. Assigning through the DurodIveFile reference replaces
    // the file's fields only; whatever else the stored parameters hold stays.
    DurodIveFile& kept = m_parameters[record.DurodIveId];
    kept = record;
}

DurodIveParameters* DurodIveLists::Keep(const TTID& id, const DurodIveParameters& record)
{
    // emplace does not overwrite: when the id already has a record, that one stays and is
    // returned, and the argument is ignored. KeepRecord is the call that replaces.
    return &m_parameters.emplace(id, record).first->second;
}

DurodIveParameters* DurodIveLists::Parameters(const TTID& id)
{
    // Uses find rather than the index operator, which would create an empty record and make
    // Unload's test for a known durodive pass for any id.
    auto it = m_parameters.find(id);
    return it == m_parameters.end() ? nullptr : &it->second;
}

void DurodIveLists::AddEntry(PageMenu menu, const TTID& id, const wxString& label)
{
    PageMenuIds& ids = Menu(menu);
    // Makes repeated calls harmless: a row that is shown again keeps its one entry.
    if (ids.EntryOf(id))
        return;
    const std::optional<int> menuId = ids.Add(id);
    if (!menuId) {
        TT_LOG(wxLOG_Warning, kDurodIveCode, "The menu is full: %s (%s) has no entry", label,
               ttFromUtf8(id.str()));
        return;
    }
    m_pages.AddPageEntry(menu, *menuId, label);
}

void DurodIveLists::Retitle(PageMenu menu, const TTID& id, const wxString& label)
{
    m_pages.RetitlePage(id, label);
    // The entry can be missing when the menu was full as the page was added; the page is retitled
    // all the same.
    if (const std::optional<int> menuId = Menu(menu).EntryOf(id))
        m_pages.RetitlePageEntry(menu, *menuId, label);
}

bool DurodIveLists::Drop(PageMenu menu, const TTID& id)
{
    const std::optional<int> menuId = Menu(menu).Remove(id);
    if (menuId)
        m_pages.DropPageEntry(menu, *menuId);
    // Called on its own line so that it runs in every case. Inside the || below it would be
    // skipped whenever a menu entry had been removed, and the page would stay open.
    const bool hadPage = m_pages.ClosePage(id);
    return menuId || hadPage;
}

PageMenuIds& DurodIveLists::Menu(PageMenu menu)
{
    return menu == PageMenu::DurodIves ? m_durodiveMenu : m_handoutMenu;
}
