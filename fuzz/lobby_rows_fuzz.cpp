// Reads lobby rows made from fuzz input as the lobby's pages do: a game
// directory row (with or without its picture), a friends-list row, and a
// rule-system reply; their texts are made as the pages show them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/bitmap.h>
#include <wx/debug.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "DurodIve/lobby/DlgLobbyJoinGame.h"
#include "DurodIve/lobby/LobbyFriendInfo.h"
#include "DurodIve/lobby/LobbyGameInfo.h"
#include "DurodIve/lobby/LobbyRuleSystem.h"
#include "FuzzRows.h"
#include "FuzzSupport.h"
#include "NoTokens.h"
#include "ToolkitLeaks.h"
#include "TtGameLib/NetMsg.h"

namespace {

const std::vector<const char*> kNames = {
    "DB_CONNECT",
    "DESCRIPTION",
    "GAME_ID",
    "INVITE_CODE",
    "LABEL",
    "LAST_SESSION",
    "MQ_CONNECT",
    "REFEREE_ID",
    "RULE_SYSTEM_ID",
    "STATUS_CODE",
    "ACTIVE_GAME_ID",
    "FRIEND_ID",
    "GAMER_TAG",
    "GAME_LIST",
    "LAST_PING_DATE",
    "LINK_DATE",
    "LOCATION",
    "NOTE",
    "ONLINE",
    "PLAYER_NAME",
    "STATUS",
    "USERNAME",
    "USERNAME_CODE",
    "COUNT",
    "DEFAULT_IMAGE_ID",
    "IMAGE_DATA",
    "IMAGE_ID",
    "REFEREE_NAME",
    "0",
    "1",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitToolkit();
    wxInitAllImageHandlers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RowInput input(data, size);
    NetMsg row;
    if (!input.message(kNames, row))
        return 0;
    fuzz::NoTokens tokens;
    LobbyGameInfo game;
    (void)ReadDirectoryRow(row, tokens, game);
    (void)LobbyGameInfo::FromDirectoryRow(row);
    const LobbyFriendInfo friendRow = LobbyFriendInfo::FromRow(row);
    (void)friendRow.TitleText();
    (void)ReadRuleSystems(row);
    return 0;
}
