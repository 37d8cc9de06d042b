// MemberRow: reading a members-list row and the voice caller rules.
#include "DurodIve/session/MemberRow.h"

#include <wx/string.h>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttText.h"

namespace {

// Reads a members-list row into a MemberRow and decides from it whether a voice call is placed,
// hung up or left alone. The small readers copy a field only when it was read, so the defaults set
// in MemberRow survive gaps in the row. MemberVoiceStepOf combines the caller rule with the
// address check and touches no call itself; its caller has to act on the step and report through
// callExists whether a call is up.
void ReadText(const NetMsg& row, const char* name, wxString& out)
{
    const char* text = nullptr;
    if (row.getString(name, text) == NETMSG_OK && text)
        out = ttFromUtf8(text);
}

void ReadId(const NetMsg& row, const char* name, TTID& out)
{
    const char* text = nullptr;
    if (row.getString(name, text) == NETMSG_OK && text)
        out = TTID(text);
}

void ReadFlag(const NetMsg& row, const char* name, bool& out)
{
    (void)row.getBool(name, out);
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, so the result does not depend on the process's locale; other
        // bytes must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace

wxString MemberRow::Label() const
{
    return wxString::Format("%s (%s)", characterName, playerName);
}

MemberRow ReadMemberRow(const NetMsg& row)
{
    MemberRow m;
    ReadId(row, "PLAYER_ID", m.playerId);
    ReadFlag(row, "ACTIVE", m.active);
    ReadFlag(row, "NPC_FLAG", m.npc);
    ReadText(row, "PLAYER_NAME", m.playerName);
    ReadText(row, "CHARACTER_NAME", m.characterName);
    ReadText(row, "LOCATION", m.location);
    const NetMsgField* colour = row.findField("COLOUR");
    if (colour) {
        switch (colour->getType()) {
            case NETMSG_I8:
            case NETMSG_U8:
            case NETMSG_I16:
            case NETMSG_U16:
            case NETMSG_I32:
            case NETMSG_U32:
            case NETMSG_I64:
            case NETMSG_U64:
                m.colour = colour->unsignedValue();
                break;
            default:
                break;
        }
    }
    ReadId(row, "PORTRAIT_ID", m.portraitId);
    ReadId(row, "TOKEN_IMAGE_ID", m.tokenImageId);
    const char* text = nullptr;
    // The optional is set only here, so a row without a token stays distinct from one with an
    // empty id.
    if (row.getString("TOKEN_ID", text) == NETMSG_OK && text)
        m.tokenId = TTID(text);
    ReadFlag(row, "HAS_AUDIO", m.hasAudio);
    ReadFlag(row, "IS_MUTED_AUDIO", m.mutedAudio);
    ReadFlag(row, "HAS_VIDEO", m.hasVideo);
    ReadFlag(row, "IS_MUTED_VIDEO", m.mutedVideo);
    // text may still point at the token id from above, so the NETMSG_OK test has to come first.
    if (row.getString("SIP_ADDRESS", text) == NETMSG_OK && text)
        m.sipAddress = std::string(text);
    return m;
}

bool IsVoiceCaller(const TTID& ownId, const TTID& memberId, bool npc)
{
    return !npc && memberId < ownId;
}

bool IsMemberAddress(const TTID& memberId, const std::string& address,
                     const std::string& voiceDomain)
{
    static const std::string scheme = "sip:";
    // An empty member id or voice domain matches nothing; otherwise "sip:@" would pass when both
    // were empty. The scheme is compared with case, so "SIP:" is refused.
    if (memberId.IsEmpty() || voiceDomain.empty() || address.compare(0, scheme.size(), scheme) != 0)
        return false;
    const size_t at = address.find('@', scheme.size());
    if (at == std::string::npos)
        return false;
    // For "sip:AB@host" the at sign is at 6, so the user is substr(4, 2) = "AB" and the domain
    // "host". A port or parameter stays in the domain and makes the comparison fail.
    const std::string user = address.substr(scheme.size(), at - scheme.size());
    const std::string domain = address.substr(at + 1);
    return user == memberId.str() && SameTextIgnoringCase(domain, voiceDomain);
}

MemberVoiceStep MemberVoiceStepOf(const TTID& ownId, const MemberRow& row, bool callExists,
                                  const std::string& voiceDomain)
{
    if (!IsVoiceCaller(ownId, row.playerId, row.npc))
        return MemberVoiceStep::None;
    // An existing call yields None, so repeated changes of an active row do not dial twice. A row
    // whose address arrives later gets its call on that change.
    if (row.active && !callExists && row.sipAddress &&
        IsMemberAddress(row.playerId, *row.sipAddress, voiceDomain))
        return MemberVoiceStep::Call;
    if (!row.active && callExists)
        return MemberVoiceStep::HangUp;
    return MemberVoiceStep::None;
}
