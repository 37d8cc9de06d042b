// The fixture of the lobby dialog's tests against the real stand-in services
// on the lobby tests' broker: a stand-in of the test's own (its database, log
// folder and the Sample rule system), accounts made and confirmed through it
// (the code read from its outbox), sessions of the tests' own on the service
// connection, and the stand-in's log. GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "LobbyDialogFixture.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetServer.h"
#include "services/tests/support/StandIn.h"

class ButtonBkgd;
class LobbyGamesList;
class wxWindow;

// The password of every account the tests make.
extern const char kStandInPassword[];

// The page's skinned button of that id; null when it has none.
ButtonBkgd* ButtonOf(wxWindow* page, int id);
// Selects row n as a click does: the list box's selection event.
void SelectGame(LobbyGamesList& list, int n);
// The row of the game with that label; -1 when it is not listed.
int RowOfGame(const LobbyGamesList& list, const wxString& label);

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
    // Fills the login page with the user's name and password and presses
    // LOG IN.
    void LogOnThroughThePage(const char* userName);
    // Runs the lobby modally and ends it once body has run (or stopped at a
    // failed assertion).
    void RunLobby(const std::function<void()>& body);
    // The pages shown and every box shown, for a failure's message.
    std::string Shown();

    std::string m_dir;
    std::string m_database;
    std::unique_ptr<StandIn> m_standIn;
    // The campaign directory of the host's settings (made when needed).
    std::string m_campaigns;
};
