// GameNetwork: the table of the game's destinations.
#include "DurodIve/session/GameNetwork.h"

#include "TtGameLib/NetDestination.h"

namespace {

using K = GameEndpointKind;
using H = GameEndpointHandler;

// Rows must stand in GameEndpoint order, because GameEndpointName picks a row by the enum's value
// and nothing compares the endpoint field with the position. GAME_DURODIVE_PING has the value 3,
// so it must be the fourth row. A new endpoint needs its enumerator and its row at the same place.
// One row too many does not compile, but one too few does: the last entry is then zero-filled and
// its suffix is null.
const std::array<GameEndpointEntry, GAME_ENDPOINT_COUNT> kEndpoints = {{
    {GAME_DURODIVE_ADD, ".SERVICE.DURODIVE.ADD", false, K::Request, H::DurodIveAdd},
    {GAME_DURODIVE_UPDATE, ".SERVICE.DURODIVE.UPDATE", false, K::Request, H::StatusReport},
    {GAME_DURODIVE_DELETE, ".SERVICE.DURODIVE.DELETE", false, K::Request, H::StatusReport},
    {GAME_DURODIVE_PING, ".SERVICE.DURODIVE.PING", false, K::Request, H::StatusReport},
    {GAME_DURODIVE_DOODLE, ".SERVICE.DURODIVE.DOODLE", false, K::Request, H::StatusReport},
    {GAME_DURODIVE_UPDATE_RECT, ".SERVICE.DURODIVE.UPDATE.RECT", false, K::Request,
     H::StatusReport},
    {GAME_HANDOUT_ADD, ".SERVICE.HANDOUT.ADD", false, K::Request, H::StatusReport},
    {GAME_HANDOUT_UPDATE, ".SERVICE.HANDOUT.UPDATE", false, K::Request, H::StatusReport},
    {GAME_HANDOUT_DELETE, ".SERVICE.HANDOUT.DELETE", false, K::Request, H::StatusReport},
    {GAME_CONDITION_ADD, ".SERVICE.CONDITION.ADD", false, K::Request, H::StatusReport},
    {GAME_CONDITION_UPDATE, ".SERVICE.CONDITION.UPDATE", false, K::Request, H::StatusReport},
    {GAME_CONDITION_DELETE, ".SERVICE.CONDITION.DELETE", false, K::Request, H::StatusReport},
    {GAME_OBJECT_ADD, ".SERVICE.OBJECT.ADD", false, K::Request, H::StatusReport},
    {GAME_OBJECT_UPDATE, ".SERVICE.OBJECT.UPDATE", false, K::Request, H::StatusReport},
    {GAME_OBJECT_DELETE, ".SERVICE.OBJECT.DELETE", false, K::Request, H::StatusReport},
    {GAME_MEMBER_UPDATE, ".SERVICE.MEMBER.UPDATE", false, K::Request, H::StatusReport},
    {GAME_MEMBER_ACTIVATE, ".SERVICE.MEMBER.ACTIVATE", false, K::Request, H::StatusReport},
    {GAME_MEMBER_ADD_NPC, ".SERVICE.MEMBER.ADD_NPC", false, K::Request, H::StatusReport},
    {GAME_RESOURCE_ADD, ".SERVICE.RESOURCE.ADD", false, K::Request, H::StatusReport},
    {GAME_RESOURCE_UPDATE, ".SERVICE.RESOURCE.UPDATE", false, K::Request, H::StatusReport},
    {GAME_RESOURCE_DELETE, ".SERVICE.RESOURCE.DELETE", false, K::Request, H::StatusReport},
    {GAME_DATA_DICTIONARY_SET, ".SERVICE.DATA_DICTIONARY.SET", false, K::Request, H::StatusReport},
    {GAME_DATA_DICTIONARY_DELETE, ".SERVICE.DATA_DICTIONARY.DELETE", false, K::Request,
     H::StatusReport},
    {GAME_DATA_DICTIONARY_ARRAY_ADD, ".SERVICE.DATA_DICTIONARY.ARRAY_ADD", false, K::Request,
     H::StatusReport},
    {GAME_DATA_DICTIONARY_ARRAY_DELETE, ".SERVICE.DATA_DICTIONARY.ARRAY_DELETE", false, K::Request,
     H::StatusReport},
    {GAME_CHAT, ".SERVICE.CHAT", false, K::Request, H::StatusReport},
    {GAME_COMBAT_STATUS, ".SERVICE.COMBAT_STATUS", false, K::Request, H::StatusReport},
    {GAME_NETLIST_START_DYNAMIC, ".SERVICE.NETLIST.START_DYNAMIC", false, K::Request,
     H::StatusReport},
    {GAME_NETLIST_DELETE, ".SERVICE.NETLIST.DELETE", false, K::Request, H::StatusReport},
    {GAME_PLAYER_PING, "LOBBY.SERVICE.PLAYER.PING", true, K::Request, H::StatusReport},
    {GAME_GAME_UPDATE, "LOBBY.SERVICE.GAME.UPDATE", true, K::Plain, H::None},
    {GAME_PLAYER_LOGOFF, "LOBBY.SERVICE.PLAYER.LOGOFF", true, K::Plain, H::None},
    {GAME_RESOURCE_UPLOAD_PIECE, ".SERVICE.RESOURCE.UPLOAD_PIECE", false, K::Request,
     H::ResourceUploadPiece},
    {GAME_RESOURCE_DOWNLOAD_PIECE, ".SERVICE.RESOURCE.DOWNLOAD_PIECE", false, K::Request,
     H::ResourceDownloadPiece},
    {GAME_BROADCAST_DURODIVE_PING, ".BROADCAST.DURODIVE.PING", false, K::Broadcast,
     H::DurodIvePing},
    {GAME_BROADCAST_DURODIVE_DOODLE, ".BROADCAST.DURODIVE.DOODLE", false, K::Broadcast,
     H::DurodIveDoodle},
}};

// The same rule holds here with GameList: GAME_LIST_CHAT has the value 4 and must be the fifth
// row, since GameListName indexes by that value. The suffix starts with a dot because the game
// id's text is put straight in front of it.
const std::array<GameListEntry, GAME_LIST_COUNT> kLists = {{
    {GAME_LIST_RESOURCES, ".LIST.RESOURCES", "RESOURCE_ID"},
    {GAME_LIST_DURODIVES, ".LIST.DURODIVES", "DURODIVE_ID"},
    {GAME_LIST_MEMBERS, ".LIST.MEMBERS", "PLAYER_ID"},
    {GAME_LIST_DATA_DICTIONARY, ".LIST.DATA_DICTIONARY", "KEY"},
    {GAME_LIST_CHAT, ".LIST.CHAT", "INDEX"},
    {GAME_LIST_HANDOUTS, ".LIST.HANDOUTS", "HANDOUT_ID"},
}};

// An empty id names "(invalid)"; any other id only when it is a safe
// destination id (20 letters and digits), else no name.
std::string GameName(const TTID& game, const char* suffix)
{
    // Handled first because an empty id has no 20 characters and would otherwise end up without a
    // name. With ".LIST.CHAT" it gives "(invalid).LIST.CHAT".
    if (game.IsEmpty())
        return game.ToText() + suffix;
    // The result can be an empty string, which callers must take as "no destination" and not as a
    // name to open.
    return NetDestination(game, suffix);
}

}  // namespace

// The reference stays valid for the whole run. The table holds only literals, enum values and
// flags, so it is filled in before any dynamic initialisation and other static objects can read it
// too.
const std::array<GameEndpointEntry, GAME_ENDPOINT_COUNT>& GameEndpoints()
{
    return kEndpoints;
}

const std::array<GameListEntry, GAME_LIST_COUNT>& GameLists()
{
    return kLists;
}

std::string GameEndpointName(const TTID& game, GameEndpoint endpoint)
{
    // at() throws std::out_of_range for GAME_ENDPOINT_COUNT or beyond. A negative value becomes a
    // huge size_t in the cast and throws as well.
    const GameEndpointEntry& entry = kEndpoints.at(static_cast<size_t>(endpoint));
    // An absolute entry returns before the game id is looked at, so "LOBBY.SERVICE.PLAYER.PING"
    // comes out the same for every game, even with an empty or malformed id.
    if (entry.absolute)
        return entry.suffix;
    return GameName(game, entry.suffix);
}

std::string GameListName(const TTID& game, GameList list)
{
    // Lists have no absolute form, so the id always takes part. An out-of-range list throws here
    // as in GameEndpointName.
    return GameName(game, kLists.at(static_cast<size_t>(list)).suffix);
}
