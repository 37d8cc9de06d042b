// AppFrame: what the durodive windows ask of the main frame: the durodive
// records, the local player, the map images of the resource store, the
// display options, the note text popup, the condition icons and token
// pictures as bitmaps, the assets and the sharing of resources.
#include <iterator>
#include <mutex>

#include <wx/bitmap.h>
#include <wx/utils.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/DlgTextEntry.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/PlayerEntry.h"

// Answers the durodive windows out of the frame's stores, the session and the players panel. A
// lookup that finds nothing returns false, null or a default id, and its out parameters then stay
// as the caller passed them. Bitmaps are handed out as pointers into m_conditionBitmaps and
// m_tokenBitmaps, keyed by id and size, so the caller does not own them; ClearGameStores empties
// the token bitmaps.
DurodIveHost AppFrame::DurodIveRoles()
{
    DurodIveHost host = Roles(this);
    host.tokenSheet = this;
    return host;
}

wxEvtHandler& AppFrame::GetBroadcastSource()
{
    return m_broadcast;
}

bool AppFrame::IsShiftDown() const
{
    return wxGetKeyState(WXK_SHIFT);
}

void AppFrame::Bell()
{
    wxBell();
}

DurodIveParameters* AppFrame::FindDurodIveParameters(const TTID& durodiveId)
{
    return m_session.DurodIves().Parameters(durodiveId);
}

bool AppFrame::HasResource(const TTID& resourceId)
{
    return m_resourceStore.HasResource(resourceId);
}

bool AppFrame::GetResource(const TTID& resourceId, std::string& bytes, wxBitmapType& type)
{
    const AppResourcePtr resource = m_resourceStore.GetResource(resourceId);
    if (!resource)
        return false;
    bytes.assign(resource->data.begin(), resource->data.end());
    type = ImageTypeOf(resource->data.data(), resource->data.size(), resource->subtype);
    return true;
}

const wxImage* AppFrame::GetLoadingImage()
{
    // Null stands both for no image set and for one that is not valid, so a caller can draw what
    // it gets without asking IsOk.
    return m_imageLoading && m_imageLoading->IsOk() ? m_imageLoading.get() : nullptr;
}

DurodIveDisplayOptions AppFrame::GetDisplayOptions()
{
    const AppOptions& options = m_config.Options();
    DurodIveDisplayOptions display;
    display.chatOverBoard = options.chatOverGameBoard;
    display.chatOverBoardLines = options.chatOverGameBoardLines;
    display.hideConditions = options.tokenHideConditions;
    display.hideHitPoints = options.tokenHideHps;
    display.hideNames = options.tokenHideName;
    display.ownTokenHitPointMode = options.myTokenDisplayHps;
    // The two referee modes come from the game's data dictionary, not from this user's options;
    // the struct's own initial value goes in as the fallback.
    display.refereeNpcHitPointMode =
        DataDictGetInt(TTID_GAME, "gm_token_npc_hp_mode", display.refereeNpcHitPointMode);
    display.refereePcHitPointMode =
        DataDictGetInt(TTID_GAME, "gm_token_pc_hp_mode", display.refereePcHitPointMode);
    return display;
}

bool AppFrame::EnterNoteText(const wxPoint& screenPoint, const wxFont& font, wxString& text,
                             wxSize& clientSize)
{
    // The popup does not start from the caller's text: text and clientSize are written after OK
    // alone, so a cancel leaves both untouched.
    DlgTextEntry popup(this, wxString(), font, wxRESIZE_BORDER, screenPoint);
    if (popup.ShowModal() != wxID_OK)
        return false;
    text = popup.GetValue();
    clientSize = popup.GetClientSize();
    return true;
}

const wxBitmap* AppFrame::GetConditionIcon(const TTID& conditionId, int width, int height)
{
    const wxImage* icon = m_rules.Conditions().GetIconImage(conditionId, width, height);
    if (!icon)
        return nullptr;
    // The size is part of the key, so one condition can have bitmaps of several sizes side by
    // side.
    const wxBitmap& bitmap = m_conditionBitmaps.Get(
        conditionId, AppConditionIcons::SizeKey(width, height), [icon] { return wxBitmap(*icon); });
    return bitmap.IsOk() ? &bitmap : nullptr;
}

const wxBitmap* AppFrame::GetTokenImage(const TTID& resourceId, uint8_t heading, const wxSize& size,
                                        wxPoint& offset)
{
    if (size.x < 1 || size.y < 1)
        return nullptr;
    // 255 is taken out before the modulo, which would make it orientation 7; it means orientation
    // 0 here. Other headings wrap, so 11 becomes 3.
    const int orientation = heading == 255 ? 0 : heading % 8;
    // Orientation, width and height sit in separate bits of the key: orientation 2 at 64 by 48
    // gives 0x0002000000400030.
    const uint64_t key =
        uint64_t(orientation) << 48 | uint64_t(uint16_t(size.x)) << 16 | uint16_t(size.y);
    // The offset is kept with the bitmap, since both come from the same scaled picture. A picture
    // that cannot be made gives an entry with an invalid bitmap, which the check below turns into
    // null.
    const PictureBitmap& picture = m_tokenBitmaps.Get(resourceId, key, [&] {
        PictureBitmap made;
        const wxImage image = GetTokenImage(resourceId, orientation, size, made.offset);
        if (image.IsOk())
            made.bitmap = wxBitmap(image);
        return made;
    });
    if (!picture.bitmap.IsOk())
        return nullptr;
    offset = picture.offset;
    return &picture.bitmap;
}

TTID AppFrame::GetAssetId(int index)
{
    // The index is a position in the store's iteration order, not a lasting handle: it can name
    // another asset once the store changes.
    const auto& assets = m_assetStore.GetAssets();
    if (index < 0 || size_t(index) >= assets.size())
        return TTID();
    return std::next(assets.begin(), index)->first;
}

bool AppFrame::GetMemberColour(const TTID& playerId, wxColour& colour)
{
    if (playerId.IsEmpty())
        return false;
    // The lock is held to the end of the method because entry points into the panel's rows.
    std::unique_lock<std::mutex> lock = LockPlayers();
    const PlayerEntry* entry = m_panelPlayers->FindPlayer(playerId);
    if (!entry)
        return false;
    // Red is in the lowest byte: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
    colour = wxColour(static_cast<unsigned char>(entry->colour & 0xFF),
                      static_cast<unsigned char>((entry->colour >> 8) & 0xFF),
                      static_cast<unsigned char>((entry->colour >> 16) & 0xFF));
    return true;
}

bool AppFrame::HasAsset(const TTID& assetId)
{
    return m_assetStore.HasAsset(assetId);
}

bool AppFrame::GetAssetAttribute(const TTID& assetId, const wxString& key, wxString& value)
{
    const AppAssetPtr asset = m_assetStore.GetAsset(assetId);
    if (!asset || !asset->attributes.Has(key))
        return false;
    value = asset->attributes.GetString(key);
    return true;
}

void AppFrame::UploadResource(const TTID& resourceId)
{
    UploadResource(resourceId, false);
}

bool AppFrame::GetUploadProgress(const TTID& resourceId, int& blocks, int& onServer)
{
    const FileShareItem* record = m_transfer.GetRecord(resourceId);
    // A record of size zero is answered like a missing one, so no progress is reported for it.
    if (!record || record->size == 0)
        return false;
    blocks = record->GetNumBlocks();
    onServer = record->CountBlocksOnServer();
    return true;
}
