// AppFrame: token drags. The panels that start a drag find the durodive in
// front, the token pictures and the catalogue here; a player's token dropped
// on a durodive goes to the game's object and member services from here.
#include <wx/aui/auibook.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/session/ReplicaRow.h"
#include "TtGameLib/ttText.h"

wxImage AppFrame::GetDragPicture(const TTID& imageId, const wxSize& size)
{
    wxPoint offset;
    return GetTokenImage(imageId, 0, size, offset);
}

AppAssetPtr AppFrame::GetCatalogueAsset(const TTID& assetId)
{
    return m_assetStore.GetAsset(assetId);
}

bool AppFrame::GetMemberTokenRow(const TTID& playerId, MemberTokenRow& row)
{
    const std::optional<NetMsg> member = ReplicaRow(m_session.MembersList(), playerId);
    if (!member)
        return false;
    const char* text = nullptr;
    if (member->getString("TOKEN_ID", text) == NETMSG_OK && text)
        row.tokenId = TTID(text);
    text = nullptr;
    row.hasCharacterName = member->getString("CHARACTER_NAME", text) == NETMSG_OK;
    row.characterName = row.hasCharacterName && text ? ttFromUtf8(text) : wxString();
    return true;
}

bool AppFrame::IsPlayerToken(const TTID& playerId, const TTID& tokenId)
{
    MemberTokenRow row;
    return !tokenId.IsEmpty() && GetMemberTokenRow(playerId, row) && row.tokenId == tokenId;
}

void AppFrame::SendMemberUpdate(const NetMsg& message)
{
    m_session.Senders().Send(GameQueue::MemberUpdate, message);
}
