// GameNetwork: the game's broker destinations. Every game service request,
// the three lobby queues, the two broadcast topics and the six replicated
// lists, each with its kind and the frame handler its traffic reaches, in
// the order the game connection creates them. Names are the game id's text
// followed by the suffix; the "LOBBY." names stand as they are. Constant
// data; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "TtGameLib/TTID.h"

// The endpoints in creation order; the value indexes GameEndpoints().
enum GameEndpoint : int
{
    GAME_DURODIVE_ADD,
    GAME_DURODIVE_UPDATE,
    GAME_DURODIVE_DELETE,
    GAME_DURODIVE_PING,
    GAME_DURODIVE_DOODLE,
    GAME_DURODIVE_UPDATE_RECT,
    GAME_HANDOUT_ADD,
    GAME_HANDOUT_UPDATE,
    GAME_HANDOUT_DELETE,
    GAME_CONDITION_ADD,
    GAME_CONDITION_UPDATE,
    GAME_CONDITION_DELETE,
    GAME_OBJECT_ADD,
    GAME_OBJECT_UPDATE,
    GAME_OBJECT_DELETE,
    GAME_MEMBER_UPDATE,
    GAME_MEMBER_ACTIVATE,
    GAME_MEMBER_ADD_NPC,
    GAME_RESOURCE_ADD,
    GAME_RESOURCE_UPDATE,
    GAME_RESOURCE_DELETE,
    GAME_DATA_DICTIONARY_SET,
    GAME_DATA_DICTIONARY_DELETE,
    GAME_DATA_DICTIONARY_ARRAY_ADD,
    GAME_DATA_DICTIONARY_ARRAY_DELETE,
    GAME_CHAT,
    GAME_COMBAT_STATUS,
    GAME_NETLIST_START_DYNAMIC,
    GAME_NETLIST_DELETE,
    GAME_PLAYER_PING,
    GAME_GAME_UPDATE,
    GAME_PLAYER_LOGOFF,
    GAME_RESOURCE_UPLOAD_PIECE,
    GAME_RESOURCE_DOWNLOAD_PIECE,
    GAME_BROADCAST_DURODIVE_PING,
    GAME_BROADCAST_DURODIVE_DOODLE,
    GAME_ENDPOINT_COUNT
};

enum class GameEndpointKind
{
    Request,    // queue sender with reply tracking
    Plain,      // queue sender whose replies nobody handles
    Broadcast,  // topic subscriber
};

// The frame handler that an endpoint's replies or messages reach.
enum class GameEndpointHandler
{
    StatusReport,  // the status report of every sender without its own
    None,          // nobody handles the replies
    DurodIveAdd,
    ResourceUploadPiece,
    ResourceDownloadPiece,
    DurodIvePing,
    DurodIveDoodle,
};

struct GameEndpointEntry
{
    GameEndpoint endpoint;
    const char* suffix;  // the whole name when absolute
    bool absolute;       // a "LOBBY." name, used as it stands
    GameEndpointKind kind;
    GameEndpointHandler handler;
};

// The six replicated lists in their start order; the value indexes GameLists().
enum GameList : int
{
    GAME_LIST_RESOURCES,
    GAME_LIST_DURODIVES,
    GAME_LIST_MEMBERS,
    GAME_LIST_DATA_DICTIONARY,
    GAME_LIST_CHAT,
    GAME_LIST_HANDOUTS,
    GAME_LIST_COUNT
};

struct GameListEntry
{
    GameList list;
    const char* suffix;
    const char* keyField;
};

// Every endpoint, indexed by GameEndpoint (the creation order).
const std::array<GameEndpointEntry, GAME_ENDPOINT_COUNT>& GameEndpoints();
// Every list, indexed by GameList (the start order).
const std::array<GameListEntry, GAME_LIST_COUNT>& GameLists();

// The destination of an endpoint of the game: the game id's text ("(invalid)"
// for an empty id) and the suffix, or the absolute name. Empty (no name) for
// a game id that is not 20 ASCII letters and digits, whose text a broker
// could read as wildcards or separators.
std::string GameEndpointName(const TTID& game, GameEndpoint endpoint);
// The topic of a list of the game.
std::string GameListName(const TTID& game, GameList list);
