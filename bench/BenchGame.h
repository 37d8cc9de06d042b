// A game that the stand-in hosts, with a referee A and a player B, each
// logged on over a connection of its own: for the benchmarks of what moves
// between two participants of a game.
#pragma once

#include <memory>
#include <string>

#include <cms/cms.h>

#include "BenchEnvironment.h"
#include "TtGameLib/NetServer.h"

// A logged-on player with the session token in its endpoint manager.
struct BenchPlayer
{
    std::string id;
    std::unique_ptr<cms::Connection> connection;
    NetServer manager;
};

struct BenchGame
{
    std::string id;
    BenchPlayer a;
    BenchPlayer b;
    std::string error;  // empty when the game is ready

    // Ends the players' endpoints and connections (before the environment
    // stops).
    void Close();
};

// Starts env with the lobby database in its data folder and the rules
// folder, then makes the accounts (user names namePrefix + "_referee" and
// "_player"), the game and both members' sessions of it. Destinations carry
// prefix. On failure game.error says what failed.
void MakeBenchGame(BenchEnvironment& env, const std::string& prefix, const std::string& rulesDir,
                   const std::string& namePrefix, BenchGame& game);
