// AppFrame: what the table's panels (players, chat, dice roller, file share)
// ask of the frame: tokens on the open durodive pages, the voice levels, the token picture chooser,
// spells, names and plain chat lines.
#include <wx/log.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppVoice.h"
#include "DurodIve/campaign/DlgSelectAsset.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "DurodIve/rules/RuleSetEntry.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttText.h"

// Questions about a token are answered by searching the open pages, and most of the methods here
// build on this search. It walks m_openPages, skips entries whose page is gone or is no
// AppPanelDurodIve, and returns the first object with the id; the page is written to found only on
// a hit, so callers start with a null pointer. Player names come from the players panel instead,
// under its lock. Spells, chat lines and resource messages are passed on to other methods of the
// frame.
ttObject* AppFrame::FindObject(const TTID& objectId, AppPanelDurodIve** found)
{
    if (objectId.IsEmpty())
        return nullptr;
    for (const auto& [id, weak] : m_openPages) {
        auto* page = dynamic_cast<AppPanelDurodIve*>(weak.get());
        if (!page)
            continue;
        if (ttObject* object = page->FindObject(objectId)) {
            if (found)
                *found = page;
            return object;
        }
    }
    return nullptr;
}

void AppFrame::SelectDurodIve(const TTID& durodiveId)
{
    SelectPage(durodiveId);
}

bool AppFrame::FindTokenImageId(const TTID& tokenId, TTID& imageId)
{
    const auto* token = dynamic_cast<const ObjectToken*>(FindObject(tokenId));
    // An object that is no token fails the cast and is treated like one not found. The caller's
    // imageId is left untouched whenever the result is false.
    if (!token || token->ResourceId.IsEmpty())
        return false;
    imageId = token->ResourceId;
    return true;
}

bool AppFrame::CentreOnToken(const TTID& tokenId)
{
    AppPanelDurodIve* page = nullptr;
    if (!FindObject(tokenId, &page) || !page)
        return false;
    // The view is centred and redrawn before its page is selected, so the page comes to the front
    // with the token already in place.
    page->CenterOnObject(tokenId, 0);
    if (WndDurodIve* window = page->GetWindow())
        window->Refresh();
    SelectDurodIve(page->GetObjectId());
    return true;
}

bool AppFrame::AddResourceDescription(NetMsg& message, const TTID& resourceId)
{
    return BuildResourceMsg(message, resourceId);
}

std::optional<TTID> AppFrame::ChooseTokenPicture(wxWindow* parent)
{
    DlgSelectAsset dialog(parent, "Select your Token!", "Characters",
                          DlgSelectAsset::kWithCategories | DlgSelectAsset::kWithImport,
                          TokenChooserSources());
    wxArrayString categories;
    for (const char* category : {"Characters", "Humanoids", "Referee"})
        categories.Add(category);
    dialog.SetCategories(categories, true);
    // ShowModal blocks until the dialog is closed. The selected asset is read afterwards, while
    // the dialog object still exists.
    const int result = dialog.ShowModal();
    const AppAssetPtr asset = dialog.GetSelectedAsset();
    if (!asset)
        return std::nullopt;
    if (result == wxID_OK) {
        // An existing asset only refers to its picture, so the id comes from its image_id
        // attribute. For an import, below, the asset's own id is returned instead.
        const TTID image = asset->attributes.GetTTID("image_id");
        wxLogGeneric(wxLOG_Trace, "Existing token selected: %s, image: %s",
                     ttFromUtf8(asset->id.ToText()), ttFromUtf8(image.ToText()));
        return image;
    }
    if (result == DlgSelectAsset::kImported) {
        wxLogGeneric(wxLOG_Trace, "New image selected: %s", ttFromUtf8(asset->id.ToText()));
        return asset->id;
    }
    // A dialog closed in another way gives no picture, even if an asset was still selected in it.
    return std::nullopt;
}

std::optional<int> AppFrame::VoiceSignalLevel(int slot, bool)
{
    voice::Engine* engine = GetVoiceEngine();
    // No value means that there is nothing to measure, which callers can tell from a silent slot's
    // 0.
    if (!engine || slot < 0)
        return std::nullopt;
    // The engine gives the level of what it takes in from the slot: the
    // microphone for slot 0, the far party's voice for a call's slot.
    const double level = engine->receiveLevel(slot);
    // Adding 0.5 before the cut rounds to the nearest step: 0.5 gives 128 and 1.0 gives 255. A
    // level of 1.2 gives 306 and is held at 255, and a negative one ends at 0.
    const int signal = int(level * 255.0 + 0.5);
    return signal < 0 ? 0 : signal > 255 ? 255 : signal;
}

bool AppFrame::FindChatToken(const TTID& tokenId, ChatTokenInfo& token)
{
    AppPanelDurodIve* page = nullptr;
    const auto* object = dynamic_cast<const ObjectToken*>(FindObject(tokenId, &page));
    if (!object)
        return false;
    token.owner = object->Owner;
    token.label = object->Label;
    token.hitPoints = object->HitPointsCurrent;
    // The window is tested before the comparison, because a page without one would otherwise match
    // when there is no current durodive either.
    token.onCurrentDurodIve =
        page && page->GetWindow() && page->GetWindow() == GetCurrentDurodIve(false);
    return true;
}

bool AppFrame::DisplaySpellEntry(const TTID& entryId)
{
    // The page items are taken from the list named "spell", whichever node the entry belongs to.
    // If list or entry is unknown, nothing is shown.
    const RuleSetList* list = GetRuleSet().FindList("spell");
    const RuleSetEntry* entry = GetRuleSet().FindEntry(entryId);
    if (!list || !entry)
        return false;
    DisplaySpell(list->PageItems, *entry);
    return true;
}

std::optional<wxString> AppFrame::OwnPlayerName()
{
    // This takes the players lock through MemberName, so it must not be called by code that
    // already holds it.
    return MemberName(GetPlayerId());
}

std::optional<wxString> AppFrame::MemberName(const TTID& playerId)
{
    // The row pointer is good only under the lock. The name is copied into the result before the
    // lock is released on return.
    std::unique_lock<std::mutex> lock = LockPlayers();
    if (const PlayerEntry* row = m_panelPlayers->FindPlayer(playerId))
        return row->playerName;
    return std::nullopt;
}

void AppFrame::SendPlainChat(const wxString& message)
{
    // Only the text is filled in; the three ids and the braced argument are passed empty.
    SendChatText(message, TTID(), {}, TTID(), TTID());
}
