// What LobbyStore's files share: the column list of an account and its
// reader, the reading of status letters and the form of unique keys.
#pragma once

#include <cstdint>
#include <string>

#include "services/lobby/LobbyStore.h"
#include "services/lobby/Sqlite.h"

// The columns of an account, in the order ReadPlayer reads them; the table
// is "players p".
#define LOBBY_PLAYER_COLUMNS                                                         \
    "p.player_id, p.username, p.username_code, p.email, p.player_name, p.location, " \
    "p.confirmed, p.last_ping, p.active_game_id, p.password_salt, p.password_hash, " \
    "p.password_iterations"

// The account at the current row of a statement that selected
// LOBBY_PLAYER_COLUMNS from column first on.
PlayerRecord ReadPlayer(const SqliteStatement& row, int first, bool withPassword);

// The one-letter status text at a column as its letter; 0 for an empty text.
char StatusAt(const SqliteStatement& row, int column);

// The form under which user names and addresses are unique.
std::string LobbyKey(const std::string& text);
