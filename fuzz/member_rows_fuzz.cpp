// Reads rows of the game's members list made from fuzz input, as the members
// handler does: the row, its label, and the voice step for it. A call is
// only ever placed to the member's own address in the voice domain.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

#include "DurodIve/session/MemberRow.h"
#include "FuzzRows.h"
#include "FuzzSupport.h"
#include "TtGameLib/NetMsg.h"

namespace {

using fuzz::check;

const std::vector<const char*> kNames = {
    "ACTIVE",         "CHARACTER_NAME", "COLOUR",      "HAS_AUDIO", "HAS_VIDEO",
    "IS_MUTED_AUDIO", "IS_MUTED_VIDEO", "LOCATION",    "NPC_FLAG",  "PLAYER_ID",
    "PLAYER_NAME",    "PORTRAIT_ID",    "SIP_ADDRESS", "TOKEN_ID",  "TOKEN_IMAGE_ID",
};

const char* const kDomain = "voice.example.net";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RowInput input(data, size);
    NetMsg row;
    if (!input.message(kNames, row))
        return 0;
    const MemberRow member = ReadMemberRow(row);
    (void)member.Label();
    const TTID own("zzzzzzzzzzzzzzzzzzzz");
    for (const bool exists : {false, true}) {
        const MemberVoiceStep step = MemberVoiceStepOf(own, member, exists, kDomain);
        if (step == MemberVoiceStep::Call) {
            check(member.sipAddress.has_value());
            check(IsMemberAddress(member.playerId, *member.sipAddress, kDomain));
            check(IsVoiceCaller(own, member.playerId, member.npc));
        }
    }
    return 0;
}
