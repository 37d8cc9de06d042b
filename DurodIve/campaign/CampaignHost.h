// What the campaign panel asks of the main frame: the game it belongs to,
// the frame's durodive records, the windows' roles, the character sheets'
// stores, the game's lists and queues, and the catalogue. The frame answers;
// tests answer with a small stand-in. GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/image.h>
#include <wx/string.h>

#include "TtGameLib/TTID.h"

class AppAssetStore;
class DurodIveFile;
class DurodIveParameters;
class NetMsg;
class PickListStore;
class wxEvtHandler;
struct DurodIveHost;

// Where an item stands in the game's replicated lists.
enum class CampaignPresence
{
    Absent,    // no row
    Inactive,  // a row whose "ACTIVE" is false (members: never)
    Active,    // a row whose "ACTIVE" is true (members: any row)
};

// The game lists the presence tests read.
enum class CampaignList
{
    DurodIves,
    Handouts,
    Members,
};

// The game queues the campaign sends on.
enum class CampaignQueue
{
    DurodIveUpdate,  // ".SERVICE.DURODIVE.UPDATE"
    HandoutAdd,      // ".SERVICE.HANDOUT.ADD"
    HandoutUpdate,   // ".SERVICE.HANDOUT.UPDATE"
    MemberAddNpc,    // ".SERVICE.MEMBER.ADD_NPC"
};

class CampaignHost
{
  public:
    virtual ~CampaignHost() = default;

    virtual const TTID& GetGameId() const = 0;
    virtual wxString GetCampaignGameLabel() const = 0;
    // The referee's invite code of the game.
    virtual const wxString& GetInviteCode() const = 0;
    // The game's campaign folder, without a closing separator.
    virtual wxString GetCampaignFolder() const = 0;

    // The frame's record of a durodive or handout, or null.
    virtual DurodIveParameters* FindDurodIveParameters(const TTID& durodiveId) = 0;
    // Adds the record under the id unless one is held; the held record.
    virtual DurodIveParameters* KeepDurodIveParameters(const TTID& durodiveId,
                                                       const DurodIveParameters& record) = 0;
    // The roles an offline durodive window is handed.
    virtual DurodIveHost GetCampaignDurodIveRoles() = 0;
    // Where events for the frame go (the layout events travel there).
    virtual wxEvtHandler* GetCampaignEventTarget() = 0;
    virtual void ShowDungeonLayout(const TTID& durodiveId) = 0;
    virtual void DisplayDurodIve(const TTID& id) = 0;
    // A picture of the program's image archive (invalid when missing).
    virtual wxImage GetArchiveImage(const wxString& name) = 0;
    // Shows the text in the frame's status line.
    virtual void ShowCampaignStatus(const wxString& text) = 0;

    // Character sheets of NPCs.
    virtual PickListStore& GetPickLists() = 0;
    virtual wxString GetDefaultCharSheet(const TTID& playerId) const = 0;

    // The catalogue; CatalogueDurodIve adds a durodive record's image and
    // durodive entries, so that it can be shared.
    virtual AppAssetStore& GetAssetStore() = 0;
    virtual void CatalogueDurodIve(const DurodIveFile& record) = 0;

    // The game's side.
    virtual CampaignPresence GetPresence(CampaignList list, const TTID& id) = 0;
    virtual bool SendCampaignRequest(CampaignQueue queue, const NetMsg& message) = 0;
    // Puts the catalogued durodive into the game (the durodive add) with the
    // fog mask of its offline window (packed, null: the uniform one); false,
    // with nothing sent, when the catalogue has no such durodive.
    virtual bool ShareCampaignDurodIve(const TTID& durodiveId,
                                       const std::vector<uint8_t>* mask) = 0;
    virtual bool UploadResource(const TTID& resourceId, bool refresh) = 0;
    // Stores the character file's values under the id; then, on success,
    // done runs (at once or once the service took the earlier values away).
    virtual bool TransferCharacterToServer(const wxString& file, const TTID& characterId,
                                           int format, std::function<void()> done) = 0;
    // The game's label becomes label, the lobby is told and the title follows.
    virtual void RenameGame(const wxString& label) = 0;
};
