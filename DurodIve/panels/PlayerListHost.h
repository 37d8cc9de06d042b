// PlayerListHost: what the players panel needs of the main frame besides its
// token drags: the game's data dictionary and initiative check, the tokens on
// the open durodive pages and their pictures, the highlighted token, the
// member-update sender, the voice chat's levels and mute, and the token
// picture chooser. The main frame implements it. GUI thread.
#pragma once

#include <cstdint>
#include <optional>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "DurodIve/panels/TokenDragHost.h"
#include "TtGameLib/TTID.h"

class NetMsg;
class wxWindow;

class PlayerListHost : public TokenDragHost
{
  public:
    // The integer and text values of the data dictionary (TTID_GAME for the
    // game's settings); the default when the variable is absent.
    virtual int32_t DataDictGetInt(const TTID& owner, const wxString& name, int32_t def) = 0;
    virtual wxString DataDictGetString(const TTID& owner, const wxString& name,
                                       const wxString& def) = 0;
    // Sorts and marks the turn as the game's initiative settings ask; the
    // reason goes only into the log.
    virtual void CheckInitiative(const char* reason) = 0;
    // The picture of the token object of that id on an open durodive page;
    // false when no page shows it.
    virtual bool FindTokenImageId(const TTID& tokenId, TTID& imageId) = 0;
    // The token picture of an image resource at size, unturned, with its
    // offset in the square; null while there is none.
    virtual const wxBitmap* GetTokenImage(const TTID& resourceId, uint8_t heading,
                                          const wxSize& size, wxPoint& offset) = 0;
    // The token the durodive windows outline in colour; an empty id clears it.
    virtual void SetHover(const TTID& objectId, const wxColour& colour) = 0;
    // Centres the durodive window that shows the token on it and brings its
    // page to the front; false when no open page shows it.
    virtual bool CentreOnToken(const TTID& tokenId) = 0;
    // Sends the message on the game's member-update queue; nothing without
    // a game.
    virtual void SendMemberUpdate(const NetMsg& message) = 0;
    // Appends "RESOURCE", the description of the catalogued resource; false
    // when the catalogue does not hold it.
    virtual bool AddResourceDescription(NetMsg& message, const TTID& resourceId) = 0;
    // Lets the user choose a token picture ("Select your Token!"): the image
    // id chosen, or none when the choice was cancelled.
    virtual std::optional<TTID> ChooseTokenPicture(wxWindow* parent) = 0;
    // The voice chat's microphone on or off.
    virtual void MuteAudio(bool muted) = 0;
    // The settings' "no-audio": the voice levels are not read.
    virtual bool NoAudio() = 0;
    // The signal level, 0 to 255, of a voice slot: what the microphone sends
    // (slot 0, transmit) or what a call's slot brings; none when it cannot
    // be read (no voice chat, an unknown slot).
    virtual std::optional<int> VoiceSignalLevel(int slot, bool transmit) = 0;
};
