// The default answers of the durodive host's optional services.
#include "DurodIve/durodive/DurodIveHost.h"

#include <wx/image.h>
#include <wx/string.h>
#include <wx/utils.h>

#include "TtGameLib/ttGeometry.h"

// Asks for the key's state at the moment of the call, not at the time of the event being handled,
// so a late handler may see a different answer.
bool DurodIveHost::IsShiftDown() const
{
    return wxGetKeyState(WXK_SHIFT);
}

// The name is ignored, so the caller's fallback decides the outcome.
bool DurodIveHost::GetSettingBool(const char*, bool fallback)
{
    return fallback;
}

int DurodIveHost::GetSettingInt(const char*, int fallback)
{
    return fallback;
}

int DurodIveHost::DataDictGetInt(const char*, int fallback)
{
    return fallback;
}

TTID DurodIveHost::GetRefereeId() const
{
    return TTID();
}

// The referee passes whatever the owner is, an empty id included; another player passes only when
// the owner equals the own id.
bool DurodIveHost::CanControl(const TTID& owner) const
{
    return IsReferee() || owner == GetPlayerId();
}

const wxBitmap* DurodIveHost::GetConditionIcon(const TTID&, int, int)
{
    return nullptr;
}

// The offset is left untouched, so a caller may use it only when a picture is returned.
const wxBitmap* DurodIveHost::GetTokenImage(const TTID&, uint8_t, const wxSize&, wxPoint&)
{
    return nullptr;
}

// The points are dropped, not kept for a later send.
void DurodIveHost::SendDoodle(const TTID&, const std::vector<ttPoint>&) {}

void DurodIveHost::SendObject(const ttObject&, int) {}

void DurodIveHost::SendFogMask(const NetMsg&) {}

void DurodIveHost::Bell()
{
    wxBell();
}

// Answers as if the popup had been cancelled; text and size stay as the caller set them.
bool DurodIveHost::EnterNoteText(const wxPoint&, const wxFont&, wxString&, wxSize&)
{
    return false;
}

TTID DurodIveHost::GetCurrentAssetId()
{
    return TTID();
}

void DurodIveHost::SetHover(const TTID&, const wxColour&) {}

TTID DurodIveHost::GetHoverId() const
{
    return TTID();
}

// SetHover above keeps nothing and GetHoverId stays empty, so white is merely a valid colour for a
// caller that asks regardless.
wxColour DurodIveHost::GetHoverColour() const
{
    return *wxWHITE;
}

bool DurodIveHost::GetMemberColour(const TTID&, wxColour&)
{
    return false;
}

void DurodIveHost::SetCurrentTokenId(const TTID&) {}

TTID DurodIveHost::GetCurrentTokenId() const
{
    return TTID();
}

std::vector<TokenOrderEntry> DurodIveHost::GetTokenOrder() const
{
    return {};
}

// With a count of 0 there is no valid index for GetAssetId, and AddRandomToken gives up before it
// asks for one.
int DurodIveHost::GetAssetCount()
{
    return 0;
}

TTID DurodIveHost::GetAssetId(int)
{
    return TTID();
}

bool DurodIveHost::HasAsset(const TTID&)
{
    return false;
}

bool DurodIveHost::GetAssetAttribute(const TTID&, const wxString&, wxString&)
{
    return false;
}

void DurodIveHost::UploadResource(const TTID&) {}

// Neither count is written on false, so they must not be read then.
bool DurodIveHost::GetUploadProgress(const TTID&, int&, int&)
{
    return false;
}

const FileShareItem* DurodIveHost::GetShareRecord(const TTID&)
{
    return nullptr;
}

void DurodIveHost::CheckInitiative(const char*) {}

void DurodIveHost::ChooseNextToken(bool) {}

void DurodIveHost::LoadChatRecipients(wxChoice&, wxTextCtrl&) {}

void DurodIveHost::ChatCommand(const wxString&) {}

void DurodIveHost::SelectPlayer(const TTID&) {}

// An empty history leaves FormatChatMessage without a valid index; it still answers with an empty
// string.
size_t DurodIveHost::GetChatEntryCount() const
{
    return 0;
}

wxString DurodIveHost::FormatChatMessage(size_t, bool)
{
    return wxString();
}

void DurodIveHost::SendObjectUpdate(const NetMsg&) {}

void DurodIveHost::Send_DurodIvePing(const TTID&, const std::vector<PingMark>&) {}

bool DurodIveHost::IsPlayerToken(const TTID&, const TTID&)
{
    return false;
}

void DurodIveHost::SetPlayerInitiative(const TTID&, int32_t) {}

// A default wxImage holds no pixels, so callers have to check IsOk before using it.
wxImage DurodIveHost::GetArchiveImage(const wxString&)
{
    return wxImage();
}

wxMenu* DurodIveHost::GetConditionMenu()
{
    return nullptr;
}

void DurodIveHost::DoMenuChooseCondition(int) {}

// False leaves the row as the caller made it, by default with an empty token id and no character
// name.
bool DurodIveHost::GetMemberTokenRow(const TTID&, MemberTokenRow&)
{
    return false;
}

int32_t DurodIveHost::DataDictGetInt(const TTID&, const wxString&, int32_t def)
{
    return def;
}

void DurodIveHost::SendObjectMessage(int, const NetMsg&) {}

void DurodIveHost::SendMemberUpdate(const NetMsg&) {}
