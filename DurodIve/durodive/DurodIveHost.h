// DurodIveHost: what a durodive window, its page and its work items need of
// the program, one small interface per role: the frame's records and event
// target, the local player and the members' rights, the display options,
// the images and resources, the asset catalogue, the game's sends, the hover
// and current token, the chat, the note text entry, the condition menu and
// the combat's initiative. Whoever answers a role in the program implements
// it; tests give fakes. The window is handed the roles together as one
// DurodIveHost value. GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/gdicmn.h>

#include "TtGameLib/TTID.h"

class DurodIveParameters;
class TokenSheetHost;
struct FileShareItem;
class NetMsg;
class wxBitmap;
class wxChoice;
class wxMenu;
class wxTextCtrl;
class wxFont;
class wxString;
class wxImage;
class ttObject;
struct PingMark;
struct ttPoint;

// An entry of the combat's token order: the token and its ring's colour.
struct TokenOrderEntry
{
    TTID tokenId;
    wxColour colour;
};

// The operations of DurodIveSends::SendObject, as the object services number
// them.
enum DurodIveObjectOperation : int
{
    OBJECT_ADD = 0,
    OBJECT_UPDATE = 1,
    OBJECT_DELETE = 2,
};

// A member row's part that a dropped player token needs.
struct MemberTokenRow
{
    TTID tokenId;                   // "TOKEN_ID": the player's token; empty when none
    bool hasCharacterName = false;  // the row has "CHARACTER_NAME"
    wxString characterName;         // its text
};

// What the drawing reads of the user's settings and the game's shared
// variables, read once per paint. The defaults are the settings' own.
struct DurodIveDisplayOptions
{
    bool chatOverBoard = true;       // "chat-over-game-board"
    int chatOverBoardLines = 10;     // "chat-over-game-board-lines"
    bool hideConditions = false;     // "token-hide-conditions"
    bool hideHitPoints = false;      // "token-hide-hps"
    bool hideNames = false;          // "token-hide-name"
    int ownTokenHitPointMode = 3;    // "my-token-display-hps"
    int refereeNpcHitPointMode = 1;  // shared "gm_token_npc_hp_mode"
    int refereePcHitPointMode = 3;   // shared "gm_token_pc_hp_mode"
};

// The frame around the windows: the durodive records, the handler that
// layout and work-queue events are queued to, the keyboard and the bell.
class DurodIveFrameLink
{
  public:
    virtual ~DurodIveFrameLink() = default;
    // The record of a durodive in use, or null; valid while the frame keeps it.
    virtual DurodIveParameters* FindDurodIveParameters(const TTID& durodiveId) = 0;
    // The main frame's event handler: work queue and layout events are
    // queued to it.
    virtual wxEvtHandler* GetEventTarget() = 0;
    // Where the program's broadcasts to every window are handled (resources
    // loaded, pieces of shared files, tool mode changes): a window binds its
    // handlers there while it lives.
    virtual wxEvtHandler& GetBroadcastSource() = 0;
    // Whether the Shift key is held right now.
    virtual bool IsShiftDown() const = 0;
    // Sounds the system bell.
    virtual void Bell() = 0;
};

// The local player, the referee and what the members may do.
class DurodIvePlayer
{
  public:
    virtual ~DurodIvePlayer() = default;
    // The local player's own id and whether that player is the referee.
    virtual const TTID& GetPlayerId() const = 0;
    virtual bool IsReferee() const = 0;
    // The referee's player id; empty when not known.
    virtual TTID GetRefereeId() const = 0;
    // The local player's colour (notes are written in it).
    virtual wxColour GetPlayerColour() = 0;
    // Whether the player may control objects owned by owner: the owner
    // itself and the referee.
    virtual bool CanControl(const TTID& owner) const = 0;
    // The colour of a member's players-panel entry; false when it has none.
    virtual bool GetMemberColour(const TTID& playerId, wxColour& colour) = 0;
    // Whether tokenId is the own token of the player playerId.
    virtual bool IsPlayerToken(const TTID& playerId, const TTID& tokenId) = 0;
    // The member row of the player; false without one.
    virtual bool GetMemberTokenRow(const TTID& playerId, MemberTokenRow& row) = 0;
    // An int of the owner's shared variables; def without that variable.
    virtual int32_t DataDictGetInt(const TTID& owner, const wxString& name, int32_t def) = 0;
};

// The display options of the user and the game.
class DurodIveDisplay
{
  public:
    virtual ~DurodIveDisplay() = default;
    virtual DurodIveDisplayOptions GetDisplayOptions() = 0;
};

// Map images, token pictures, condition icons and the sharing of resources.
class DurodIveImages
{
  public:
    virtual ~DurodIveImages() = default;
    // Whether the resource store holds the bytes of that resource.
    virtual bool HasResource(const TTID& resourceId) = 0;
    // The bytes and image type of a held resource; false when it is not held.
    virtual bool GetResource(const TTID& resourceId, std::string& bytes, wxBitmapType& type) = 0;
    // The picture drawn while a map image is still coming ("loading.png"),
    // or null.
    virtual const wxImage* GetLoadingImage() = 0;
    // The condition's icon at exactly width x height, ready to draw (kept
    // per size, as it is asked for on every repaint), or null when the
    // condition has none.
    virtual const wxBitmap* GetConditionIcon(const TTID& conditionId, int width, int height) = 0;
    // The picture of a token's image resource turned to heading (255: the
    // unturned picture) and fitted into size, with the offset to draw it at
    // from the token's top-left; null while no picture is at hand.
    virtual const wxBitmap* GetTokenImage(const TTID& resourceId, uint8_t heading,
                                          const wxSize& size, wxPoint& offset) = 0;
    // A picture of the program's image archive; invalid when there is none.
    virtual wxImage GetArchiveImage(const wxString& name) = 0;
    // Announces a resource for sharing with the other clients.
    virtual void UploadResource(const TTID& resourceId) = 0;
    // How far the sharing of a resource has come: false when it is not being
    // shared (or its file is empty), else its block count and the blocks the
    // server holds.
    virtual bool GetUploadProgress(const TTID& resourceId, int& blocks, int& onServer) = 0;
    // The transfer record of a shared resource (its size and the blocks this
    // client holds), valid until the next event; null when it is not being
    // shared.
    virtual const FileShareItem* GetShareRecord(const TTID& resourceId) = 0;
};

// The asset catalogue and its current asset.
class DurodIveAssets
{
  public:
    virtual ~DurodIveAssets() = default;
    // The frame's current asset (what the marker tool places); empty when none.
    virtual TTID GetCurrentAssetId() = 0;
    // The size of the asset catalogue and the id of its asset number index
    // (0 to count - 1, in catalogue order).
    virtual int GetAssetCount() = 0;
    virtual TTID GetAssetId(int index) = 0;
    // Whether the asset store holds the asset, and an attribute of it.
    virtual bool HasAsset(const TTID& assetId) = 0;
    virtual bool GetAssetAttribute(const TTID& assetId, const wxString& key, wxString& value) = 0;
};

// What the windows hand to the game for every client; each sends nothing
// without a game.
class DurodIveSends
{
  public:
    virtual ~DurodIveSends() = default;
    // An object to the game's object services (operation: a
    // DurodIveObjectOperation; the object's message names its durodive).
    virtual void SendObject(const ttObject& object, int operation) = 0;
    // A partial object update (".SERVICE.OBJECT.UPDATE", 7000 ms).
    virtual void SendObjectUpdate(const NetMsg& update) = 0;
    // The message as it is to the object service of operation (a
    // DurodIveObjectOperation) or to the member update service (7000 ms).
    virtual void SendObjectMessage(int operation, const NetMsg& message) = 0;
    virtual void SendMemberUpdate(const NetMsg& message) = 0;
    // A durodive's fog-mask message (WorkQueueLive::BuildMaskMessage) to the
    // game's durodive update service.
    virtual void SendFogMask(const NetMsg& message) = 0;
    // A doodle batch (points, pen lifts as UnsetPoint).
    virtual void SendDoodle(const TTID& durodiveId, const std::vector<ttPoint>& points) = 0;
    // Pings of a durodive, for every client, the sender's own included.
    virtual void Send_DurodIvePing(const TTID& durodiveId, const std::vector<PingMark>& pings) = 0;
};

// The frame's hovered object and its current token.
class DurodIveSelection
{
  public:
    virtual ~DurodIveSelection() = default;
    // The hovered object and its colour: set by a window's hover search (an
    // empty id clears it), drawn highlighted by the window that holds the
    // object.
    virtual void SetHover(const TTID& objectId, const wxColour& colour) = 0;
    virtual TTID GetHoverId() const = 0;
    virtual wxColour GetHoverColour() const = 0;
    // The current token (the one Tab steps from and actions use; an
    // Alt+click selects it).
    virtual void SetCurrentTokenId(const TTID& tokenId) = 0;
    virtual TTID GetCurrentTokenId() const = 0;
};

// The game's chat as a durodive page shows it.
class DurodIveChat
{
  public:
    virtual ~DurodIveChat() = default;
    // Fills the chat recipients into choice and the current one into the
    // entry's hint.
    virtual void LoadChatRecipients(wxChoice& choice, wxTextCtrl& entry) = 0;
    // A line typed into a page's chat entry.
    virtual void ChatCommand(const wxString& text) = 0;
    // Makes the player the chat recipient on every page.
    virtual void SelectPlayer(const TTID& playerId) = 0;
    // The game's chat history: its length, and entry index as HTML.
    virtual size_t GetChatEntryCount() const = 0;
    virtual wxString FormatChatMessage(size_t index, bool stripLinks) = 0;
};

// The text of a new note.
class DurodIveNotes
{
  public:
    virtual ~DurodIveNotes() = default;
    // Asks for a note's text in a popup at screenPoint (screen coordinates)
    // in font; true with the text and the popup's client size on OK.
    virtual bool EnterNoteText(const wxPoint& screenPoint, const wxFont& font, wxString& text,
                               wxSize& clientSize) = 0;
};

// The ruleset's conditions as the token popup offers them.
class DurodIveConditions
{
  public:
    virtual ~DurodIveConditions() = default;
    // The ruleset's condition menu (ids 6464 to 6564), or null; a chosen id
    // toggles that condition on the hovered token (DoMenuChooseCondition).
    virtual wxMenu* GetConditionMenu() = 0;
    virtual void DoMenuChooseCondition(int menuId) = 0;
};

// The combat's initiative and token order.
class DurodIveInitiative
{
  public:
    virtual ~DurodIveInitiative() = default;
    // Tokens were added to or removed from a durodive (reason "OBJECTS"):
    // the combat order may change.
    virtual void CheckInitiative(const char* reason) = 0;
    // Selects the player's next own token (the previous one when backward).
    virtual void ChooseNextToken(bool forward) = 0;
    // Sets the player's "initiative" shared value.
    virtual void SetPlayerInitiative(const TTID& playerId, int32_t initiative) = 0;
    // The combat's token order, drawn as rings.
    virtual std::vector<TokenOrderEntry> GetTokenOrder() const = 0;
};

// The roles a durodive window is handed, as references to whoever answers
// them; they outlive the windows. initiative is null while the program runs
// no combat, tokenSheet where there is no game: what needs them is then not
// offered.
struct DurodIveHost
{
    DurodIveFrameLink& frame;
    DurodIvePlayer& player;
    DurodIveDisplay& display;
    DurodIveImages& images;
    DurodIveAssets& assets;
    DurodIveSends& sends;
    DurodIveSelection& selection;
    DurodIveChat& chat;
    DurodIveNotes& notes;
    DurodIveConditions& conditions;
    DurodIveInitiative* initiative;
    // The game's side of the token sheet dialog; null where it is not
    // offered (its button in the token popup is then disabled).
    TokenSheetHost* tokenSheet = nullptr;
};

// A host that answers every role but initiative itself (the main frame, and
// the test and benchmark hosts); Roles bundles them with the initiative role
// given, or none.
class DurodIveHostRoles : public DurodIveFrameLink,
                          public DurodIvePlayer,
                          public DurodIveDisplay,
                          public DurodIveImages,
                          public DurodIveAssets,
                          public DurodIveSends,
                          public DurodIveSelection,
                          public DurodIveChat,
                          public DurodIveNotes,
                          public DurodIveConditions
{
  public:
    DurodIveHost Roles(DurodIveInitiative* initiative)
    {
        return {*this, *this, *this, *this, *this, *this, *this, *this, *this, *this, initiative};
    }
};
