// DurodIveHost: what a durodive window and its work items need of the main
// frame: the durodive records, the local player, the map images of the
// resource store, the loading picture and the frame's event handler. The
// main frame implements it; tests give fakes. GUI thread.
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

// The operations of DurodIveHost::SendObject, as the object services number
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

class DurodIveHost
{
  public:
    virtual ~DurodIveHost() = default;

    // The record of a durodive in use, or null; valid while the frame keeps it.
    virtual DurodIveParameters* FindDurodIveParameters(const TTID& durodiveId) = 0;
    // The local player's own id and whether that player is the referee.
    virtual const TTID& GetPlayerId() const = 0;
    virtual bool IsReferee() const = 0;
    // The local player's colour (notes are written in it).
    virtual wxColour GetPlayerColour() = 0;
    // The main frame's event handler: work queue and layout events are
    // queued to it.
    virtual wxEvtHandler* GetEventTarget() = 0;
    // Whether the Shift key is held right now.
    virtual bool IsShiftDown() const;

    // Whether the resource store holds the bytes of that resource.
    virtual bool HasResource(const TTID& resourceId) = 0;
    // The bytes and image type of a held resource; false when it is not held.
    virtual bool GetResource(const TTID& resourceId, std::string& bytes, wxBitmapType& type) = 0;
    // The picture drawn while a map image is still coming ("loading.png"),
    // or null.
    virtual const wxImage* GetLoadingImage() = 0;

    // The drawing's inputs from the frame. Each has a plain default so that
    // a host without settings or shared variables still draws.
    // A bool or int setting of the user's configuration.
    virtual bool GetSettingBool(const char* key, bool fallback);
    virtual int GetSettingInt(const char* key, int fallback);
    // An int of the game's shared variables.
    virtual int DataDictGetInt(const char* key, int fallback);
    // The referee's player id; empty when not known.
    virtual TTID GetRefereeId() const;
    // Whether the player may control objects owned by owner: the owner
    // itself and the referee.
    virtual bool CanControl(const TTID& owner) const;
    // The condition's icon at exactly width x height, ready to draw (the
    // frame keeps it per size, as it is asked for on every repaint), or null
    // when the condition has none.
    virtual const wxBitmap* GetConditionIcon(const TTID& conditionId, int width, int height);
    // The picture of a token's image resource turned to heading (255: the
    // unturned picture) and fitted into size, with the offset to draw it at
    // from the token's top-left; null while no picture is at hand.
    virtual const wxBitmap* GetTokenImage(const TTID& resourceId, uint8_t heading,
                                          const wxSize& size, wxPoint& offset);
    // Hands a doodle batch (points, pen lifts as UnsetPoint) to the game for
    // every client; nothing without a game.
    virtual void SendDoodle(const TTID& durodiveId, const std::vector<ttPoint>& points);
    // Hands an object to the game's object services (operation: a
    // DurodIveObjectOperation; the object's message names its durodive);
    // nothing without a game.
    virtual void SendObject(const ttObject& object, int operation);
    // Hands a durodive's fog-mask message (WorkQueueLive::BuildMaskMessage)
    // to the game's durodive update service; nothing without a game.
    virtual void SendFogMask(const NetMsg& message);
    // Sounds the system bell.
    virtual void Bell();
    // Asks for a note's text in a popup at screenPoint (screen coordinates)
    // in font; true with the text and the popup's client size on OK.
    virtual bool EnterNoteText(const wxPoint& screenPoint, const wxFont& font, wxString& text,
                               wxSize& clientSize);
    // The frame's current asset (what the marker tool places); empty when none.
    virtual TTID GetCurrentAssetId();
    // The frame's hovered object and its colour: set by a window's hover
    // search (an empty id clears it), drawn highlighted by the window that
    // holds the object. The defaults keep none.
    virtual void SetHover(const TTID& objectId, const wxColour& colour);
    virtual TTID GetHoverId() const;
    virtual wxColour GetHoverColour() const;
    // The colour of a member's players-panel entry; false when it has none.
    virtual bool GetMemberColour(const TTID& playerId, wxColour& colour);
    // The frame's current token (the one Tab steps from and actions use; an
    // Alt+click selects it) and the combat's token order, drawn as rings.
    // The defaults keep none.
    virtual void SetCurrentTokenId(const TTID& tokenId);
    virtual TTID GetCurrentTokenId() const;
    virtual std::vector<TokenOrderEntry> GetTokenOrder() const;
    // The size of the asset catalogue and the id of its asset number index
    // (0 to count - 1, in catalogue order).
    virtual int GetAssetCount();
    virtual TTID GetAssetId(int index);
    // Whether the asset store holds the asset, and an attribute of it.
    virtual bool HasAsset(const TTID& assetId);
    virtual bool GetAssetAttribute(const TTID& assetId, const wxString& key, wxString& value);
    // Announces a resource for sharing with the other clients.
    virtual void UploadResource(const TTID& resourceId);
    // How far the sharing of a resource has come: false when it is not being
    // shared (or its file is empty), else its block count and the blocks the
    // server holds.
    virtual bool GetUploadProgress(const TTID& resourceId, int& blocks, int& onServer);
    // The transfer record of a shared resource (its size and the blocks this
    // client holds), valid until the next event; null when it is not being
    // shared.
    virtual const FileShareItem* GetShareRecord(const TTID& resourceId);

    // What a durodive page and its window ask of the game beyond drawing.
    // Each default does nothing (or answers none), as without a game.
    // Tokens were added to or removed from a durodive (reason "OBJECTS"):
    // the combat order may change.
    virtual void CheckInitiative(const char* reason);
    // Selects the player's next own token (the previous one when backward).
    virtual void ChooseNextToken(bool forward);
    // Fills the chat recipients into choice and the current one into the
    // entry's hint.
    virtual void LoadChatRecipients(wxChoice& choice, wxTextCtrl& entry);
    // A line typed into a page's chat entry.
    virtual void ChatCommand(const wxString& text);
    // Makes the player the chat recipient on every page.
    virtual void SelectPlayer(const TTID& playerId);
    // The game's chat history: its length, and entry index as HTML.
    virtual size_t GetChatEntryCount() const;
    virtual wxString FormatChatMessage(size_t index, bool stripLinks);
    // Sends a partial object update (".SERVICE.OBJECT.UPDATE", 7000 ms).
    virtual void SendObjectUpdate(const NetMsg& update);
    // Hands pings of a durodive to the game for every client, the sender's
    // own included.
    virtual void Send_DurodIvePing(const TTID& durodiveId, const std::vector<PingMark>& pings);
    // Whether tokenId is the own token of the player playerId.
    virtual bool IsPlayerToken(const TTID& playerId, const TTID& tokenId);
    // Sets the player's "initiative" shared value.
    virtual void SetPlayerInitiative(const TTID& playerId, int32_t initiative);
    // A picture of the program's image archive; invalid when there is none.
    virtual wxImage GetArchiveImage(const wxString& name);
    // The ruleset's condition menu (ids 6464 to 6564), or null; a chosen id
    // toggles that condition on the hovered token (DoMenuChooseCondition).
    virtual wxMenu* GetConditionMenu();
    virtual void DoMenuChooseCondition(int menuId);

    // What a player's token dropped on a window asks of the game. Each
    // default answers none or sends nothing, as without a game.
    // The member row of the player; false without one.
    virtual bool GetMemberTokenRow(const TTID& playerId, MemberTokenRow& row);
    // An int of the owner's shared variables; def without that variable.
    virtual int32_t DataDictGetInt(const TTID& owner, const wxString& name, int32_t def);
    // Sends the message as it is to the object service of operation (a
    // DurodIveObjectOperation) or to the member update service (7000 ms).
    virtual void SendObjectMessage(int operation, const NetMsg& message);
    virtual void SendMemberUpdate(const NetMsg& message);
};
