// MemberRow: one row of the game's members list as the frame reads it, with
// the defaults of absent fields, and the rules of who calls whom over voice.
// Plain values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <wx/string.h>

#include "TtGameLib/TTID.h"

class NetMsg;

struct MemberRow
{
    TTID playerId;                          // "PLAYER_ID"
    bool active = false;                    // "ACTIVE"
    bool npc = false;                       // "NPC_FLAG"
    wxString playerName = "Unknown";        // "PLAYER_NAME"
    wxString characterName = "Unknown";     // "CHARACTER_NAME"
    wxString location = "Unknown";          // "LOCATION"
    uint64_t colour = 0;                    // "COLOUR": red in the lowest byte
    TTID portraitId;                        // "PORTRAIT_ID"
    TTID tokenImageId;                      // "TOKEN_IMAGE_ID"
    std::optional<TTID> tokenId;            // "TOKEN_ID"; none when absent
    bool hasAudio = false;                  // "HAS_AUDIO"
    bool mutedAudio = false;                // "IS_MUTED_AUDIO"
    bool hasVideo = false;                  // "HAS_VIDEO"
    bool mutedVideo = false;                // "IS_MUTED_VIDEO"
    std::optional<std::string> sipAddress;  // "SIP_ADDRESS"; none when absent

    // "<character name> (<player name>)".
    wxString Label() const;
};

// The row's fields; an absent field, or one of another type, keeps its
// default. "COLOUR" may be of any integer type.
MemberRow ReadMemberRow(const NetMsg& row);

// Whether this client places the voice call with the member: never with an
// NPC, and only when the member's id compares lower than the own id over the
// 20 bytes as unsigned bytes (so of two members the greater id calls, and
// nobody calls itself).
bool IsVoiceCaller(const TTID& ownId, const TTID& memberId, bool npc);

// Whether a member row's SIP address may be dialled: a "sip:" address whose
// user part is exactly the member's id and whose domain is the voice domain
// (compared without case), so that no row can send the call elsewhere.
bool IsMemberAddress(const TTID& memberId, const std::string& address,
                     const std::string& voiceDomain);

// What the member handler does about the voice call with a member whose row
// was inserted or changed.
enum class MemberVoiceStep
{
    None,
    Call,    // place the call to the row's address
    HangUp,  // hang the call up ("You left!")
};
MemberVoiceStep MemberVoiceStepOf(const TTID& ownId, const MemberRow& row, bool callExists,
                                  const std::string& voiceDomain);
