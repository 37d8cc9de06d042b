// The members list's rows as a test writes them, a dialer that records the
// calls and hang-ups asked of it, and the walk of rows inserted, changed and
// deleted that decides who is called and hung up: the same steps whether the
// members are the session's own or reached through the main frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DurodIve/session/GameMembers.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"

namespace membertest {

inline const TTID kOwn("mmmmmmmmmmmmmmmmmmm5");
inline const TTID kLower("aaaaaaaaaaaaaaaaaaa1");   // we call it
inline const TTID kHigher("zzzzzzzzzzzzzzzzzzz9");  // it calls us
inline const TTID kNpc("aaaaaaaaaaaaaaaaaaa0");
inline const TTID kPlanter("bbbbbbbbbbbbbbbbbbb2");
inline const std::string kDomain = "voice.test";

inline std::string AddressOf(const TTID& id)
{
    return "sip:" + id.str() + "@" + kDomain;
}

// Calls as the member handler asks for them; the next call fails with
// status 7 when failNext is set.
class RecordingDialer : public VoiceDialer
{
  public:
    std::optional<int32_t> Call(const std::string& address, int& status) override
    {
        calls.push_back(address);
        if (failNext) {
            failNext = false;
            status = 7;
            return std::nullopt;
        }
        return nextId++;
    }
    void HangUp(int32_t callId, const std::string& reason) override
    {
        hangUps.push_back(std::to_string(callId) + " " + reason);
    }

    std::vector<std::string> calls;
    std::vector<std::string> hangUps;
    int32_t nextId = 100;
    bool failNext = false;
};

struct Member
{
    TTID id;
    bool active = true;
    bool npc = false;
    const char* character = "Unknown";
    const char* address = nullptr;  // "SIP_ADDRESS"; null: none
    uint32_t colour = 0;
};

inline NetMsg RowOf(const Member& m)
{
    NetMsg row;
    row.addString("PLAYER_ID", m.id.str());
    row.addBool("ACTIVE", m.active);
    row.addBool("NPC_FLAG", m.npc);
    row.addString("PLAYER_NAME", "P-" + m.id.str().substr(0, 1));
    row.addString("CHARACTER_NAME", m.character);
    row.addU32("COLOUR", m.colour);
    if (m.address)
        row.addString("SIP_ADDRESS", m.address);
    return row;
}

// Rows of the own member (colour 0x302010), of a lower member whose address
// comes late, that leaves, comes back, is deleted and inserted again, an NPC,
// a greater id and a row holding the lower member's address, as the members
// of kOwn receive them (row(kind, member)). After every row, dialer's calls
// and hang-ups so far and the call map (calls()) are what they must be.
inline void WalkMemberCallSteps(const std::function<void(int, const Member&)>& row,
                                const RecordingDialer& dialer,
                                const std::function<std::map<TTID, int32_t>()>& calls)
{
    using Calls = std::map<TTID, int32_t>;
    const std::string lower = AddressOf(kLower);
    struct Step
    {
        const char* name;
        int kind;
        Member member;
        std::vector<std::string> calls;    // every call placed so far
        std::vector<std::string> hangUps;  // every hang-up so far
        Calls map;
    } steps[] = {
        {"own row: colour and no call",
         NetListEventAdded,
         {kOwn, true, false, "Grim", "sip:mmmmmmmmmmmmmmmmmmm5@voice.test", 0x00302010},
         {},
         {},
         {}},
        {"lower member without an address",
         NetListEventAdded,
         {kLower, true, false, "Lia"},
         {},
         {},
         {}},
        {"its address arrives: we call",
         NetListEventChanged,
         {kLower, true, false, "Lia", lower.c_str()},
         {lower},
         {},
         {{kLower, 100}}},
        {"a further change: no second call",
         NetListEventChanged,
         {kLower, true, false, "Lia the Bold", lower.c_str()},
         {lower},
         {},
         {{kLower, 100}}},
        {"it leaves: we hang up",
         NetListEventChanged,
         {kLower, false, false, "Lia the Bold", lower.c_str()},
         {lower},
         {"100 You left!"},
         {}},
        {"it comes back: a new call",
         NetListEventChanged,
         {kLower, true, false, "Lia the Bold", lower.c_str()},
         {lower, lower},
         {"100 You left!"},
         {{kLower, 101}}},
        {"an NPC is never called",
         NetListEventAdded,
         {kNpc, true, true, "Goblin", "sip:aaaaaaaaaaaaaaaaaaa0@voice.test"},
         {lower, lower},
         {"100 You left!"},
         {{kLower, 101}}},
        {"a greater id calls us",
         NetListEventAdded,
         {kHigher, true, false, "Zed", "sip:zzzzzzzzzzzzzzzzzzz9@voice.test"},
         {lower, lower},
         {"100 You left!"},
         {{kLower, 101}}},
        {"a row holding another's address",
         NetListEventAdded,
         {kPlanter, true, false, "Bo", lower.c_str()},
         {lower, lower},
         {"100 You left!"},
         {{kLower, 101}}},
        {"a deleted member is hung up",
         NetListEventDeleted,
         {kLower},
         {lower, lower},
         {"100 You left!", "101 You left!"},
         {}},
        {"inserted again: a further entry",
         NetListEventAdded,
         {kLower, true, false, "Lia", lower.c_str()},
         {lower, lower, lower},
         {"100 You left!", "101 You left!"},
         {{kLower, 102}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        row(s.kind, s.member);
        EXPECT_EQ(s.calls, dialer.calls);
        EXPECT_EQ(s.hangUps, dialer.hangUps);
        EXPECT_EQ(s.map, calls());
    }
}

}  // namespace membertest
