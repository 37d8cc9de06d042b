// The fixture of the lobby dialog's tests against the real stand-in services
// on the lobby tests' broker: a stand-in of the test's own (its database, log
// folder and the Sample rule system), accounts made and confirmed through it
// (the code read from its outbox), sessions of the tests' own on the service
// connection, and the stand-in's log. GUI thread.
#pragma once

#include <memory>
#include <string>

#include "LobbyDialogFixture.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetServer.h"
#include "services/tests/support/StandIn.h"

// The password of every account the tests make.
extern const char kStandInPassword[];

// A session of the test's own with the lobby services, logged on as one
// account; its requests carry the session's token.
struct LobbySession
{
    std::unique_ptr<NetServer> server;
    std::string playerId;
    std::string gamerTag;

    // The reply's body (empty when it has none or none came; a bodiless
    // reply is no error here).
    NetMsg Call(const char* queue, const NetMsg& request);
};

class LobbyStandInTest : public LobbyDialogTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // A confirmed account of that user name (password kStandInPassword,
    // e-mail "<name>@example.com"); its player id, or empty.
    std::string MakeAccount(const std::string& userName, const std::string& displayName,
                            const std::string& location);
    // A session logged on as the user on the service connection.
    std::unique_ptr<LobbySession> LogOnAs(const std::string& userName);
    // The code of the last confirmation mail to the player.
    std::string ConfirmationCode(const std::string& playerId) const;
    // How often the stand-in's log holds the text.
    int LogCount(const std::string& text) const;

    std::string m_dir;
    std::string m_database;
    std::unique_ptr<StandIn> m_standIn;
};
