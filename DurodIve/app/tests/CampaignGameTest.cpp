// The referee's campaign in a running game: the referee and a player, each a
// child process with a real main frame (support/GameClient.h, with the
// campaign commands of support/GameClientCampaign.h), against the stand-in
// services on a broker with a deployment's rights. The referee's campaign
// folder holds a durodive prepared earlier; the referee works on it offline,
// shares and withdraws it, imports a handout and makes an NPC, and the
// player's client shows what the services pass on. The referee's program is
// then closed and started again: the campaign is as it was.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/xml/xml.h>

#include "DurodIve/app/tests/support/ClientProcess.h"
#include "DurodIve/app/tests/support/DurodIveTestFile.h"
#include "DurodIve/app/tests/support/GameClient.h"
#include "DurodIve/app/tests/support/LobbyCaller.h"
#include "DurodIve/app/tests/support/TestServices.h"
#include "GuiTestSupport.h"
#include "TtGameLib/DurodIveFile.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "TtGameLib/ttText.h"
#include "services/tests/support/StandIn.h"

namespace {

using Lines = std::vector<std::string>;

constexpr char kBrokerFile[] = "TT_TEST_LOBBY_BROKER_FILE";
constexpr char kChildCase[] = "CampaignGame.DISABLED_Client";
constexpr char kPassword[] = "Secret99";

TEST(CampaignGame, DISABLED_Client)
{
    if (!ServeGameClient())
        GTEST_SKIP() << "runs only as a child of the campaign's cases";
}

std::string Shot(const std::string& name)
{
    const char* dir = std::getenv("TT_SCREENSHOT_DIR");
    return std::string(dir && *dir ? dir : TT_SESSION_SHOT_DIR) + "/campaign-" + name + ".png";
}

class CampaignGameTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(services.Start(kBrokerFile, {"--rules", TT_RULES_DIR, "--log-level", "6"}))
            << "the stand-in did not start";
        ASSERT_NO_FATAL_FAILURE(MakeGame());
        folder = services.dir + "/rita-campaign";
        ASSERT_NO_FATAL_FAILURE(PrepareCampaign());
    }

    static std::string BrokerUrl() { return TestBrokerUrlFrom(kBrokerFile); }

    void MakeGame()
    {
        for (const char* role : {"referee", "A"}) {
            auto c = std::make_unique<LobbyCaller>(services.connection.get());
            std::string id;
            const LobbyReply made = MakeAccount(*c, services.database, std::string("acct_") + role,
                                                kPassword, names[role], id);
            ASSERT_EQ(0, made.code) << made.reason;
            ASSERT_EQ(0, c->Logon(std::string("acct_") + role, kPassword).code);
            ids[role] = c->playerId;
            callers[role] = std::move(c);
        }
        game = TTID::Generate().str();
        ASSERT_EQ(0, CreateGame(*callers["referee"], game, "Rita").code);
        const std::string code = InviteCode(*callers["referee"], game);
        ASSERT_EQ(0, JoinByInvite(*callers["A"], game, code, "Ann's hero", "Ann").code);
        for (const char* role : {"referee", "A"})
            ASSERT_EQ(0, ActivateGame(*callers[role], game, names[role]).code);
    }

    // A durodive made earlier: its picture and record (with one layout area
    // under fog) in the campaign folder, named in the campaign file.
    void PrepareCampaign()
    {
        DurodIveFile record;
        wxString made;
        ASSERT_TRUE(MakeDurodIveFile(folder, "Sunken Crypt", record, made));
        DurodIveArea room(TTID::Generate(), "Hall", wxString(), wxString());
        room.Fog = true;
        room.Rects.push_back({0, 0, 120, 80});
        record.MapLayout.push_back(room);
        durodive = record.DurodIveId.str();
        ASSERT_TRUE(record.Save(ttFromUtf8(folder + "/" + durodive + ".xml")));
        wxRemoveFile(made);
        WriteTextFile(folder + "/campaign.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ttasset>\n  <campaign id=\"" +
                          game + "\">\n    <folder label=\"Chapter One\">\n      <durodive id=\"" +
                          durodive + "\"/>\n    </folder>\n  </campaign>\n</ttasset>\n");
    }

    // A client program logged on and in the game; the referee's knows its
    // campaign folder first.
    std::unique_ptr<ClientProcess> Join(const std::string& role, int x, int y)
    {
        auto client = std::make_unique<ClientProcess>(role, kChildCase);
        const std::string account = role == "A" ? "A" : "referee";
        EXPECT_TRUE(client->Ask("logon " + BrokerUrl() + " acct_" + account + " " + kPassword).ok);
        if (account == "referee") {
            EXPECT_TRUE(client->Ask("campaign-folder " + game + " " + folder).ok);
            EXPECT_TRUE(client->Ask("invite-code " + InviteCode(*callers["referee"], game)).ok);
        }
        const ClientReply joined =
            client->Ask("join " + game + " " + ids["referee"] + " " + std::to_string(x) + " " +
                        std::to_string(y) + " " + names[account]);
        EXPECT_TRUE(joined.ok) << joined.error;
        return client;
    }

    static Lines Ask(ClientProcess& client, const std::string& command)
    {
        const ClientReply reply = client.Ask(command);
        EXPECT_TRUE(reply.ok) << client.Role() << ": " << command << ": " << reply.error;
        return reply.lines;
    }
    static std::string First(ClientProcess& client, const std::string& command)
    {
        const Lines lines = Ask(client, command);
        return lines.empty() ? std::string() : lines[0];
    }

    TestServices services{"campaign-game"};
    std::map<std::string, std::string> names = {{"referee", "Rita"}, {"A", "Ann"}};
    std::map<std::string, std::string> ids;
    std::map<std::string, std::unique_ptr<LobbyCaller>> callers;
    std::string game, folder, durodive;
};

TEST_F(CampaignGameTest, TheRefereePreparesSharesAndKeepsTheCampaign)
{
    std::unique_ptr<ClientProcess> referee = Join("referee", 0, 0);
    std::unique_ptr<ClientProcess> player = Join("A", 640, 0);
    ASSERT_TRUE(referee && player);

    // The page opens by itself at the referee's start, with the game's
    // invite code on its button.
    EXPECT_EQ("Table(Chapter One(Sunken Crypt(Hall)))",
              First(*referee, "await campaign-tree ~= Sunken Crypt"));
    EXPECT_EQ(InviteCode(*callers["referee"], game), First(*referee, "campaign-invite"));

    // Offline: the room revealed and its area drawn again; the record keeps
    // both, nothing reaches the game.
    // An area keeps the buttons as they were.
    EXPECT_EQ("share off unshare off", First(*referee, "campaign-select Hall"));
    Ask(*referee, "campaign-reveal-area 0");
    Ask(*referee, "campaign-draw-area 40 40 160 120");
    EXPECT_EQ(Lines{"Hall clear 1"}, Ask(*referee, "campaign-areas " + durodive));
    EXPECT_EQ(Lines{"none"}, Ask(*player, "page " + durodive));

    // Shared: the player's client gets the page with the map; withdrawn, it
    // goes again.
    EXPECT_EQ("share on unshare off", First(*referee, "campaign-select Sunken Crypt"));
    Ask(*referee, "campaign-share");
    EXPECT_EQ("shown durodive ready Sunken Crypt",
              First(*player, "await page " + durodive + " == shown durodive ready Sunken Crypt"));
    EXPECT_EQ("share off unshare on",
              First(*referee, "await campaign-select Sunken Crypt == share off unshare on"));
    Ask(*player, "page-shot " + durodive + " " + Shot("player-durodive"));
    Ask(*referee, "campaign-shot " + Shot("referee-page"));
    Ask(*referee, "campaign-unshare");
    EXPECT_EQ("none", First(*player, "await page " + durodive + " == none"));
    EXPECT_EQ("share on unshare off",
              First(*referee, "await campaign-select Sunken Crypt == share on unshare off"));

    // A picture imported as a handout reaches the player as a page.
    wxImage picture(160, 120);
    picture.SetRGB(wxRect(0, 0, 160, 120), 200, 170, 90);
    picture.SetRGB(wxRect(40, 30, 80, 60), 120, 40, 40);
    const std::string letter = services.dir + "/letter.png";
    ASSERT_TRUE(picture.SaveFile(ttFromUtf8(letter), wxBITMAP_TYPE_PNG));
    Ask(*referee, "campaign-import-handout " + letter + " Old Letter");
    const std::string handout = First(*referee, "campaign-id Old Letter");
    EXPECT_EQ("share on unshare off", First(*referee, "campaign-select Old Letter"));
    Ask(*referee, "campaign-share");
    EXPECT_EQ("shown handout ready Old Letter",
              First(*player, "await page " + handout + " == shown handout ready Old Letter"));
    Ask(*player, "page-shot " + handout + " " + Shot("player-handout"));

    // A new NPC, shared, is a member of the game.
    Ask(*referee, "campaign-new-npc Grub the Orc");
    const std::string npc = First(*referee, "campaign-id Grub the Orc");
    EXPECT_EQ("share on unshare off", First(*referee, "campaign-select Grub the Orc"));
    Ask(*referee, "campaign-share");
    EXPECT_TRUE(guitest::WaitUntil(
        [&] {
            for (const std::string& row : Ask(*player, "member-rows"))
                if (row.rfind(npc + " active", 0) == 0)
                    return true;
            return false;
        },
        20000));
    EXPECT_EQ("share off unshare off",
              First(*referee, "await campaign-select Grub the Orc == share off unshare off"));

    // Closed and started again: the same tree, the same offline edits, the
    // same campaign file.
    const Lines tree = Ask(*referee, "campaign-tree");
    Ask(*referee, "campaign-save");
    const std::string before = ReadTextFile(folder + "/campaign.xml");
    EXPECT_EQ(0, referee->Quit());
    referee.reset();
    referee = Join("referee", 0, 0);
    EXPECT_EQ(tree, Ask(*referee, "await campaign-tree ~= Grub the Orc"));
    EXPECT_EQ(Lines{"Hall clear 1"}, Ask(*referee, "campaign-areas " + durodive));
    EXPECT_EQ(before, ReadTextFile(folder + "/campaign.xml"));
    EXPECT_EQ("share off unshare off", First(*referee, "campaign-select Grub the Orc"));
    Ask(*referee, "campaign-shot " + Shot("referee-restarted"));
}

}  // namespace
