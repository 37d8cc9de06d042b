// ChatHost: what the chat panel needs of the main frame: the kept chat
// entries and their HTML, the members' colours and the control rights, the
// tokens on the open durodive pages, the highlighted token, spells, typed
// lines and the two sends of the damage menu. The main frame implements it.
// GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/colour.h>
#include <wx/string.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "TtGameLib/TTID.h"

class NetMsg;

// What the chat reads of a token on an open durodive page.
struct ChatTokenInfo
{
    TTID owner;
    std::string label;  // UTF-8
    int32_t hitPoints = 0;
    bool onCurrentDurodIve = false;  // on the durodive of the page in front
};

class ChatHost
{
  public:
    virtual ~ChatHost() = default;
    virtual size_t GetChatEntryCount() const = 0;
    // REQUIRES: index < GetChatEntryCount().
    virtual const ChatEntry& GetChatEntry(size_t index) const = 0;
    // The entry's line with its sender's and addressee's names, as HTML.
    virtual wxString FormatChatMessage(size_t index, bool stripLinks) = 0;
    // The colour of the member's players-panel row; false when the member
    // has none.
    virtual bool GetMemberColour(const TTID& playerId, wxColour& colour) = 0;
    // Whether the local player may act for what owner owns.
    virtual bool CanControl(const TTID& owner) const = 0;
    // The token of that id on an open durodive page; false when none shows it.
    virtual bool FindChatToken(const TTID& tokenId, ChatTokenInfo& token) = 0;
    // The token the durodive windows outline in colour; an empty id clears it.
    virtual void SetHover(const TTID& objectId, const wxColour& colour) = 0;
    // Centres the durodive window that shows the token on it and brings its
    // page to the front; false when no open page shows it.
    virtual bool CentreOnToken(const TTID& tokenId) = 0;
    // Shows the entry of the ruleset's "spell" list in the spell pane;
    // false when the ruleset has no such spell.
    virtual bool DisplaySpellEntry(const TTID& entryId) = 0;
    // A typed line: chat commands, dice rolls and lines to the recipient.
    virtual void ChatCommand(const wxString& text) = 0;
    // The partial object update on the game's object-update queue.
    virtual void SendObjectUpdate(const NetMsg& update) = 0;
    // A notice line to everyone, from the own player.
    virtual void SendChatNotice(const wxString& message) = 0;
};
