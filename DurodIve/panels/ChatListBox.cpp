// ChatListBox: the chat panel's HTML list.
#include "DurodIve/panels/ChatListBox.h"

#include <algorithm>
#include <memory>
#include <set>

#include <wx/dcmemory.h>
#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/html/htmlcell.h>

#include "DurodIve/app/ttZipResource.h"
#include "DurodIve/charsheet/CharSheetActionEvent.h"
#include "DurodIve/panels/ChatRowHtml.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttText.h"

namespace {

// The pictures of the memory file system that rows point at, for the rest of
// the run: the names drawn so far (the handler is registered once).
std::set<wxString>& MemoryPictures()
{
    // Both statics are set up on the first call, so the handler is registered before any picture
    // is added. The file system takes ownership of the handler.
    static std::set<wxString> names;
    static const bool registered = [] {
        wxFileSystem::AddHandler(new wxMemoryFSHandler);
        return true;
    }();
    (void)registered;
    return names;
}

bool HasMemoryPicture(const wxString& name)
{
    return MemoryPictures().count(name) != 0;
}

void AddMemoryPicture(const wxString& name, const wxImage& image, wxBitmapType type)
{
    // The memory file system refuses a second file of the same name, so a name is added once and
    // its first picture stays for the run, even if another list is created.
    if (!MemoryPictures().insert(name).second)
        return;
    wxMemoryFSHandler::AddFile(name, image, type);
}

}  // namespace

ChatListBox::ChatListBox(wxWindow* parent, wxWindowID id, ChatHost& host, ttZipResource* archive)
    : wxHtmlListBox(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "wxVListBox"),
      m_host(host),
      m_archive(archive),
      m_valueFont(kDieSize / 2, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD),
      m_smallValueFont(kDieSize / 3, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL),
      m_popup([](wxWindow& list, wxMenu& menu) { list.PopupMenu(&menu); })
{
    for (const char* icon : {"target-32.png", "blooddrop-32.png", "target-advantage-32.png",
                             "target-disadvantage-32.png", "bloodsplat-32.png"}) {
        wxImage image = m_archive ? m_archive->GetImage(icon, wxBITMAP_TYPE_PNG) : wxImage();
        // A missing archive or icon gives a plain square instead, so the image tags in the rows
        // still resolve.
        if (!image.IsOk())
            image = wxImage(kDieSize, kDieSize);
        AddMemoryPicture(icon, image, wxBITMAP_TYPE_PNG);
    }
    SetItemCount(0);
    Bind(wxEVT_HTML_CELL_HOVER, &ChatListBox::OnCellHover, this);
    Bind(wxEVT_MOTION, &ChatListBox::OnMouseMove, this);
}

ChatListBox::~ChatListBox() = default;

void ChatListBox::ShowEntries(size_t count)
{
    // Clamped to what the host holds, so a caller's larger count cannot create rows without
    // entries.
    count = std::min(count, m_host.GetChatEntryCount());
    SetItemCount(count);
    // Guards the subtraction: with no rows, count - 1 would wrap to a huge index.
    if (count > 0)
        ScrollToRow(count - 1);
    RefreshAll();
}

wxString ChatListBox::OnGetItem(size_t n) const
{
    return RowHtml(n);
}

wxString ChatListBox::RowHtml(size_t n) const
{
    // The list's item count is fixed by the last ShowEntries, while the host's entries may have
    // shrunk since; such a row is drawn empty.
    if (n >= m_host.GetChatEntryCount())
        return wxString();
    const ChatEntry entry = m_host.GetChatEntry(n);
    // Only the message goes through the sanitiser. Icons and dice are built separately and joined
    // to it afterwards, so their links and image tags are kept as written.
    const wxString message = SanitizeChatHtml(m_host.FormatChatMessage(n, false));

    // The dice take the colour of the player who rolled, else of the sender, else of the
    // addressee; with none of these, or no known colour, they are white.
    const TTID& roller = !entry.playerId.IsEmpty() ? entry.playerId
                         : !entry.fromId.IsEmpty() ? entry.fromId
                                                   : entry.toId;
    wxColour colour = *wxWHITE;
    if (roller.IsEmpty() || !m_host.GetMemberColour(roller, colour))
        colour = *wxWHITE;
    wxString dice;
    for (const auto& [sides, value] : ParseDiceRolls(entry.diceRolls))
        dice += DieHtml(colour, DiePictureSides(sides), value);

    ChatIconRights rights;
    rights.mayAttack = !entry.playerId.IsEmpty() && m_host.CanControl(entry.playerId);
    ChatTokenInfo target;
    // The order matters: target.owner is meaningful only once FindChatToken has succeeded. A token
    // on no open page therefore gives no damage icon.
    rights.mayDamage = entry.damage != 0 && !entry.destTokenId.IsEmpty() &&
                       m_host.FindChatToken(entry.destTokenId, target) &&
                       m_host.CanControl(target.owner);
    return AssembleChatRow(message, ChatIconHtml(entry, rights), dice);
}

wxString ChatListBox::DieHtml(const wxColour& colour, int32_t sides, int32_t value) const
{
    // The name is made from colour, sides and value, so each combination is drawn once and later
    // rows reuse the stored picture.
    const wxString name = DiePictureName(DieColourText(colour), sides, value);
    if (!HasMemoryPicture(name)) {
        // For 20 sides the name starts "die-20-" and ends with the edge length. If the archive has
        // no such picture, the value is drawn on plain white.
        const wxString blankName = wxString::Format("die-%d-%d.bmp", sides, kDieSize);
        wxBitmap blank =
            m_archive ? m_archive->GetBitmap(blankName, wxBITMAP_TYPE_BMP) : wxBitmap();
        wxBitmap picture(kDieSize, kDieSize);
        {
            // The inner block ends the device context before the bitmap is converted below; a
            // bitmap should not be read while still selected into one.
            wxMemoryDC dc(picture);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            if (blank.IsOk())
                dc.DrawBitmap(blank, 0, 0, false);
            // Shifts the label's rectangle, and with it the centred number: down by a tenth of the
            // edge for 12 sides, down by an eighth for 4, right by a tenth for 100.
            int x = 0, y = 0;
            if (sides == 12)
                y = kDieSize / 10;
            else if (sides == 4)
                y = kDieSize / 8;
            else if (sides == 100)
                x = kDieSize / 10;
            dc.SetFont(sides == 100 ? m_smallValueFont : m_valueFont);
            dc.SetTextForeground(colour);
            dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
            dc.DrawLabel(wxString::Format("%d", value), wxRect(x, y, kDieSize, kDieSize),
                         wxALIGN_CENTER);
        }
        AddMemoryPicture(name, picture.ConvertToImage(), wxBITMAP_TYPE_BMP);
    }
    return MemoryImageTag(name, kDieSize, kDieSize);
}

// Drawing nothing here suppresses the base class's highlight of the selected row. The selection
// itself still exists, and ApplyDamage depends on it.
void ChatListBox::OnDrawBackground(wxDC&, const wxRect&, size_t) const {}

void ChatListBox::OnDrawSeparator(wxDC&, wxRect&, size_t) const {}

void ChatListBox::OnCellHover(wxHtmlCellEvent& event)
{
    event.Skip();
    // Cleared before anything else, so moving from a token link to plain text, or to a token not
    // on the durodive in front, removes the old outline.
    m_host.SetHover(TTID(), *wxWHITE);
    const wxHtmlCell* cell = event.GetCell();
    const wxHtmlLinkInfo* link = cell ? cell->GetLink() : nullptr;
    TTID tokenId;
    if (!link || !ChatLinkId(link->GetHref(), "token:", tokenId))
        return;
    ChatTokenInfo token;
    if (!m_host.FindChatToken(tokenId, token) || !token.onCurrentDurodIve)
        return;
    wxColour colour = *wxWHITE;
    if (!m_host.GetMemberColour(token.owner, colour))
        colour = *wxWHITE;
    m_host.SetHover(tokenId, colour);
}

void ChatListBox::OnMouseMove(wxMouseEvent& event)
{
    event.Skip();
    const int n = VirtualHitTest(event.GetY());
    // The not-found value is negative, so it must be ruled out before the cast to an unsigned
    // index.
    if (n == wxNOT_FOUND || size_t(n) >= m_host.GetChatEntryCount())
        return;
    SetToolTip(m_host.GetChatEntry(size_t(n)).tooltip);
}

void ChatListBox::OnLinkClicked(size_t n, const wxHtmlLinkInfo& link)
{
    ClickLink(n, link.GetHref());
}

// Tells the kinds of link apart by their text and acts on the row's stored entry, not on the link
// alone. The entry is copied first, so it stays unchanged while the host acts on it.
void ChatListBox::ClickLink(size_t row, const wxString& link)
{
    if (row >= m_host.GetChatEntryCount())
        return;
    const ChatEntry entry = m_host.GetChatEntry(row);
    TTID id;
    int32_t damage = 0;
    if (ChatLinkId(link, "spell:", id)) {
        m_host.DisplaySpellEntry(id);
    } else if (ChatLinkId(link, "token:", id)) {
        m_host.CentreOnToken(id);
    } else if (link == "attack:") {
        // Only the row's builder writes this link, and only for a roller the
        // local player may act for; a clicked row is checked again.
        if (entry.attack != 0 && !entry.playerId.IsEmpty() && m_host.CanControl(entry.playerId))
            RollDamage(entry);
    } else if (ChatDamageLink(link, id, damage)) {
        // The link must be the one the row's builder wrote for this row.
        if (entry.damage != 0 && id == entry.destTokenId)
            OpenDamageMenu(row, id);
    }
    // Anchors written into a line by anyone else do nothing.
}

void ChatListBox::RollDamage(const ChatEntry& entry)
{
    // The attack is rebuilt from the text stored with the chat entry, so damage can be rolled
    // later from the row alone.
    const ttAttackListItem attack = ttAttackListItem::FromText(entry.extra);
    const int mode = entry.content == CHAT_CONTENT_ATTACK_ADVANTAGE      ? 1
                     : entry.content == CHAT_CONTENT_ATTACK_DISADVANTAGE ? -1
                                                                         : 0;
    // An attack with advantage or disadvantage was evaluated twice.
    const std::vector<int32_t> attackDice =
        ttAttackListItem::AttackDice(ParseDiceRolls(entry.diceRolls), mode != 0 ? 2 : 1);
    // The dice of the original attack decide this, not a new roll; mode is 1 for advantage, -1 for
    // disadvantage and 0 otherwise.
    const bool critical = attack.IsCriticalHit(attackDice, mode);
    CharSheetActionEvent action(attack, entry.sourceTokenId, entry.destTokenId,
                                critical ? EVT_CHARSHEET_CRITICAL_DAMAGE : EVT_CHARSHEET_DAMAGE);
    action.PlayerId = entry.playerId;
    action.FromChatRow = true;
    action.SetEventObject(this);
    // Queued rather than handled at once, so the click handler returns first. The queue takes
    // ownership of the clone, as the local event ends with this method.
    GetEventHandler()->QueueEvent(action.Clone());
}

void ChatListBox::OpenDamageMenu(size_t row, const TTID& tokenId)
{
    ChatTokenInfo token;
    // Control is checked when the menu opens, not only when the row was drawn, because the token
    // may have changed owner or left the open pages.
    if (!m_host.FindChatToken(tokenId, token) || !m_host.CanControl(token.owner))
        return;
    const int32_t damage = m_host.GetChatEntry(row).damage;
    wxMenu menu(wxString::Format("Damage on %s", ttFromUtf8(token.label)));
    for (int id : {kDamageFullId, kDamageHalfId, kDamageQuarterId, kDamageDoubleId})
        menu.Append(id, DamageMenuLabel(id, damage));
    // Must come before the popup: ApplyDamage gets only the command id and finds the row through
    // the selection.
    SetSelection(int(row));
    m_popup(*this, menu);
}

void ChatListBox::ApplyDamage(int commandId)
{
    // The row, the token and the right to control it are all looked up afresh, since entries and
    // tokens can change while the menu is open.
    const int selected = GetSelection();
    if (selected == wxNOT_FOUND || size_t(selected) >= m_host.GetChatEntryCount())
        return;
    const ChatEntry entry = m_host.GetChatEntry(size_t(selected));
    const int32_t damage = entry.damage;
    const int32_t amount = DamageAmount(commandId, damage);
    ChatTokenInfo token;
    // An amount of 0 sends neither an update nor a notice.
    if (amount == 0 || entry.destTokenId.IsEmpty() ||
        !m_host.FindChatToken(entry.destTokenId, token) || !m_host.CanControl(token.owner))
        return;
    NetMsg update;
    update.addString("OBJECT_ID", entry.destTokenId.str());
    // Sends the new total, not the difference, worked out from the hit points read just above. A
    // token with 20 and an amount of 5 is sent 15; with 3 it is sent -2, as no lower limit is
    // applied here.
    update.addI32("HITPOINTS_CURRENT", token.hitPoints - amount);
    m_host.SendObjectUpdate(update);
    m_host.SendChatNotice(DamageNotice(amount, damage, entry.destTokenId, ttFromUtf8(token.label)));
}
