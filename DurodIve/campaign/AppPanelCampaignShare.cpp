// AppPanelCampaign: sharing items with the game and withdrawing them, and the
// game's invite code.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/msgdlg.h>

#include "DurodIve/campaign/AppPanelCampaign.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttRandom.h"
#include "TtGameLib/ttText.h"

namespace {

// Turns the selected tree item into requests to the host, to share it with the game or withdraw
// it. Sharing branches on the item's type: a handout or durodive the game already lists is
// switched on by an update, while an absent one is added anew, after its image has been handed
// over for upload. An NPC goes through a character transfer first, and the request that adds it as
// a member waits in a callback. Withdrawing uses the same updates with ACTIVE false.
constexpr uint32_t kNpcCode = 0xFE061011;
// The most bytes of a packed fog mask the game takes.
constexpr size_t kMaxMaskBytes = 8192;

}  // namespace

void AppPanelCampaign::OnCampaignPutInPlay(wxCommandEvent&)
{
    const wxDataViewItem item = m_tree->GetSelection();
    const CampaignTreeData* data = GetData(item);
    if (!data)
        return;
    switch (data->type) {
        case CAMPAIGN_HANDOUT:
            ShareHandout(data->id);
            break;
        case CAMPAIGN_NPC:
            ShareNpc(item, *data);
            break;
        case CAMPAIGN_DURODIVE:
            ShareDurodIve(data->id, m_tree->GetItemText(item));
            break;
        default:
            break;
    }
}

void AppPanelCampaign::ShareHandout(const TTID& id)
{
    NetMsg message;
    message.addString("GAME_ID", m_host.GetGameId().str());
    message.addString("HANDOUT_ID", id.str());
    // Any presence but Absent means the game has an entry for this id, so one flag is enough and
    // neither name nor image is sent again.
    if (m_host.GetPresence(CampaignList::Handouts, id) != CampaignPresence::Absent) {
        message.addBool("ACTIVE", true);
        m_host.SendCampaignRequest(CampaignQueue::HandoutUpdate, message);
        return;
    }
    // The name and image id come from the held record, for example one kept by
    // OpenDurodIveOffline; without a record nothing is sent.
    const DurodIveParameters* record = m_host.FindDurodIveParameters(id);
    if (!record)
        return;
    m_host.UploadResource(record->ImageId, false);
    message.addString("IMAGE_ID", record->ImageId.str());
    message.addString("NAME", ttToUtf8(record->Name));
    message.addBool("ACTIVE", true);
    m_host.SendCampaignRequest(CampaignQueue::HandoutAdd, message);
}

void AppPanelCampaign::ShareNpc(const wxDataViewItem& item, const CampaignTreeData& data)
{
    const TTID id = data.id;
    const wxString label = m_tree->GetItemText(item);
    // Sent once the character's values are in the game.
    CampaignHost& host = m_host;
    // The id and label are captured by copy because the callback may run after this method has
    // returned, when the tree item may have changed. The host is captured by reference and must
    // outlive the callback.
    auto add = [&host, id, label] {
        const uint32_t blue = uint32_t(ttRand()) % 256;
        const uint32_t green = uint32_t(ttRand()) % 256;
        const uint32_t red = uint32_t(ttRand()) % 256;
        NetMsg message;
        message.addString("GAME_ID", host.GetGameId().str());
        message.addString("PLAYER_ID", id.str());
        // Red is the low byte, then green, then blue: red 10, green 20 and blue 30 give 10 + 5120
        // + 1966080 = 1971210.
        message.addU32("COLOUR", red + green * 256 + blue * 65536);
        message.addString("CHARACTER_NAME", ttToUtf8(label));
        message.addString("PLAYER_NAME", "NPC");
        message.addBool("NPC_FLAG", true);
        TT_LOG(wxLOG_Info, kNpcCode, "Adding NPC %s (%s) for %s", label, ttFromUtf8(id.ToText()),
               ttFromUtf8(host.GetGameId().ToText()));
        host.SendCampaignRequest(CampaignQueue::MemberAddNpc, message);
    };
    // A sheet shown for the NPC writes its file first.
    if (m_npcSheet && m_npcParser && m_npcParser->GetOwnerId() == id)
        m_npcSheet->SaveCharacter(data.GetFile());
    // The transfer is given the file, not the sheet, so the save above has to come first or
    // unsaved edits would be left out.
    if (!m_host.TransferCharacterToServer(data.GetFile(), id, 1, add))
        m_host.ShowCampaignStatus(
            wxString::Format("The character of %s could not be read; it is not shared.", label));
}

void AppPanelCampaign::ShareDurodIve(const TTID& id, const wxString& label)
{
    if (m_host.GetPresence(CampaignList::DurodIves, id) != CampaignPresence::Absent) {
        NetMsg message;
        message.addString("GAME_ID", m_host.GetGameId().str());
        message.addString("DURODIVE_ID", id.str());
        message.addBool("ACTIVE", true);
        m_host.SendCampaignRequest(CampaignQueue::DurodIveUpdate, message);
        return;
    }
    // This test comes before the image upload and the share request, so a refusal leaves nothing
    // half shared.
    if (!m_host.GetAssetStore().HasAsset(id)) {
        Fail(wxString::Format("%s is not in the catalogue of this game, so it cannot be shared.",
                              label),
             "Cannot Share Table Top!");
        return;
    }
    // The map image is shared from here: announced, and uploaded once the
    // service lists it.
    if (const DurodIveParameters* record = m_host.FindDurodIveParameters(id))
        m_host.UploadResource(record->ImageId, false);
    // The fog as the referee prepared it offline.
    std::vector<uint8_t> mask(kMaxMaskBytes);
    const WndDurodIve* window = GetOfflineWindow(id);
    // Without an offline window the result is -1. A zero or negative result empties the buffer and
    // a null mask is passed on; a result of 300 keeps the first 300 bytes.
    const int packed = window ? window->PackMask(mask.data(), int(mask.size())) : -1;
    mask.resize(packed > 0 ? size_t(packed) : 0);
    m_host.ShareCampaignDurodIve(id, mask.empty() ? nullptr : &mask);
}

void AppPanelCampaign::OnUnShare(wxCommandEvent&)
{
    const CampaignTreeData* data = GetData(m_tree->GetSelection());
    if (!data)
        return;
    NetMsg message;
    if (data->type == CAMPAIGN_DURODIVE) {
        message.addString("DURODIVE_ID", data->id.str());
        message.addBool("ACTIVE", false);
        // Only durodives and handouts are withdrawn here; for other types the message is dropped
        // unsent.
        m_host.SendCampaignRequest(CampaignQueue::DurodIveUpdate, message);
    } else if (data->type == CAMPAIGN_HANDOUT) {
        message.addString("HANDOUT_ID", data->id.str());
        message.addBool("ACTIVE", false);
        m_host.SendCampaignRequest(CampaignQueue::HandoutUpdate, message);
    }
}

void AppPanelCampaign::OnInviteCode(wxCommandEvent&)
{
    // If the clipboard cannot be opened, the method ends before the prompt that says the code was
    // copied.
    if (!wxTheClipboard->Open())
        return;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(m_host.GetInviteCode()));
    wxTheClipboard->Close();
    m_prompter->Tell(nullptr,
                     "Your campaign invite code has been copied to the clipboard.\r\nSend this "
                     "code to players you want to invite to your game.  They must enter this code "
                     "to join.",
                     m_host.GetInviteCode());
}
