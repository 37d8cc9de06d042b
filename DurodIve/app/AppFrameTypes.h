// Value types of the game session that the main frame, the lobby and the tool
// panels share: the logged-on player, chat rows, token highlights, the token
// image cache entry, the game setting event and the token tree's client data.
// GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>
#include <wx/treebase.h>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"

// The player logged on to the lobby, as the log-on reply named them. The
// own player id is empty while nobody is logged on.
struct PlayerIdentity
{
    TTID playerId;      // "PLAYER_ID"
    wxString name;      // "NAME", the display name
    wxString location;  // "LOCATION"
    wxString gamerTag;  // "GAMER_TAG"
    // "VOICE_PASSWORD": this session's credential at the voice registrar;
    // kept in memory only and never logged. Empty when the reply had none.
    std::string voicePassword;
};

// Content codes of a chat row.
enum ChatContent : int32_t
{
    CHAT_CONTENT_CHAT = 1,
    CHAT_CONTENT_TYPED_LINE = 2,
    CHAT_CONTENT_NOTICE = 3,
    CHAT_CONTENT_SYSTEM = 4,
    CHAT_CONTENT_ATTACK = 5,
    CHAT_CONTENT_ATTACK_ADVANTAGE = 6,
    CHAT_CONTENT_ATTACK_DISADVANTAGE = 7,
    CHAT_CONTENT_DAMAGE_ICON = 8,
    CHAT_CONTENT_DAMAGE_ICON_2 = 9,
    CHAT_CONTENT_LOCAL = 10,  // a line made here, never sent
};

// One row of the game's chat list.
struct ChatEntry
{
    int32_t content = 0;
    NetMsgDt timestamp{0, 0};  // when the entry was made here (the row's arrival)
    TTID fromId;               // "FROM_ID"
    TTID toId;                 // "TO_ID"
    wxString message;          // "MESSAGE"
    wxString tooltip;          // "TOOLTIP"
    wxString extra;            // "EXTRA"
    wxString diceRolls;        // "DICE_ROLLS"
    TTID playerId;             // "PLAYER_ID"
    TTID sourceTokenId;        // "SOURCE_TOKEN_ID"
    TTID destTokenId;          // "DEST_TOKEN_ID"
    int32_t damage = 0;        // "DAMAGE"
    int32_t attack = 0;        // "ATTACK"
};

// A token of the current combat turn, drawn ringed in its owner's colour.
struct TokenHighlight
{
    TTID tokenId;
    wxColour ownerColour;
    TTID ownerId;
};

// The token image cache's entry for one image: the image turned by k x 45
// degrees counter-clockwise in slot k, slots 0, 2, 4 and 6 by exact quarter and
// half turns, slots 1, 3, 5 and 7 by a free rotation about the centre with
// interpolation; offsets[i] is the offset that the rotation reported for slot
// 2 i + 1.
struct TokenImageEntry
{
    // source: the image decoded from the resource store, or a copy of the
    // frame's placeholder when the store does not hold the id. An invalid
    // source leaves every slot invalid.
    TokenImageEntry(const TTID& id, const wxImage& source);

    TTID imageId;
    wxPoint offsets[4];
    wxImage images[8];
};

class GameSettingEvent;
wxDECLARE_EVENT(EVT_GAME_SETTING, GameSettingEvent);

// A command event carrying a game setting's name and value; a changed
// game-scope data-dictionary variable also carries the row's kind and the
// change (0 added, 1 changed).
class GameSettingEvent : public wxCommandEvent
{
  public:
    GameSettingEvent(wxEventType type = wxEVT_NULL, int id = 0, const wxString& name = wxString(),
                     const wxString& value = wxString())
        : wxCommandEvent(type, id), m_name(name), m_value(value)
    {
    }
    // EVT_GAME_SETTING, id 0.
    GameSettingEvent(int32_t treatAs, const wxString& name, const wxString& value, int changeKind)
        : wxCommandEvent(EVT_GAME_SETTING, 0),
          m_name(name),
          m_value(value),
          m_treatAs(treatAs),
          m_changeKind(changeKind)
    {
    }

    const wxString& GetName() const { return m_name; }
    const wxString& GetValue() const { return m_value; }
    int32_t GetTreatAs() const { return m_treatAs; }
    int GetChangeKind() const { return m_changeKind; }

    wxEvent* Clone() const override { return new GameSettingEvent(*this); }

  private:
    wxString m_name;
    wxString m_value;
    int32_t m_treatAs = 0;
    int m_changeKind = 0;
};

struct AppAsset;

// Client data of a token item of the token tree: the asset it shows. The
// item shares the asset with the catalogue, so an asset the catalogue
// replaces stays valid for the items that still show it.
class TokenData : public wxTreeItemData
{
  public:
    explicit TokenData(std::shared_ptr<const AppAsset> asset) : m_asset(std::move(asset)) {}
    const AppAsset* GetAsset() const { return m_asset.get(); }
    const std::shared_ptr<const AppAsset>& GetAssetPtr() const { return m_asset; }

  private:
    std::shared_ptr<const AppAsset> m_asset;
};
