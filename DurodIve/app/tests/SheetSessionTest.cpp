// The character sheets of a game on the referee's and a player's client
// programs, children of this test with real main frames (see
// support/GameClient.h and support/GameClientSheets.h), against the stand-in
// services on a broker with a deployment's rights, with the shipped ruleset.
// The player's sheet is set up when the game becomes ready; the player opens
// it from "&Players" and types into it, the referee opens the same sheet and
// sees the same values, and an edit on either side shows on the other; the
// pages follow the member's new name; Export Character writes a file that
// the character loader reads back, hostile variable names included. The
// pages are captured beside the test.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/xml/xml.h>

#include "DurodIve/app/tests/support/ClientProcess.h"
#include "DurodIve/app/tests/support/GameClient.h"
#include "DurodIve/app/tests/support/LobbyCaller.h"
#include "DurodIve/app/tests/support/TestServices.h"
#include "DurodIve/charsheet/CharacterFile.h"
#include "GuiTestSupport.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/ttText.h"

namespace {

using Lines = std::vector<std::string>;

constexpr char kBrokerFile[] = "TT_TEST_LOBBY_BROKER_FILE";
constexpr char kChildCase[] = "SheetSession.DISABLED_Client";
constexpr char kPassword[] = "Secret99";
constexpr int kWaitMs = 20000;

TEST(SheetSession, DISABLED_Client)
{
    if (!ServeGameClient())
        GTEST_SKIP() << "runs only as a child of the sheets' case";
}

std::string Shot(const std::string& name)
{
    return std::string(TT_SESSION_SHOT_DIR) + "/sheets-" + name + ".png";
}

// What the character loader hands over: name to (kind, value), and each
// container's entries.
struct Loaded : CharacterValues
{
    void Scalar(const wxString& name, const wxString& value, TreatAs kind) override
    {
        scalars[name.utf8_string()] = {kind, value.utf8_string()};
    }
    void ArrayEntry(const wxString& name, const wxString& value) override
    {
        containers["#" + name.utf8_string()].push_back(value.utf8_string());
    }
    void ListEntry(const wxString& name, const wxString&, const wxString& value) override
    {
        containers["@" + name.utf8_string()].push_back(value.utf8_string());
    }
    void RecordEntry(const wxString& name, const wxString&, const wxString& value) override
    {
        containers["*" + name.utf8_string()].push_back(value.utf8_string());
    }
    std::map<std::string, std::pair<TreatAs, std::string>> scalars;
    std::map<std::string, std::vector<std::string>> containers;
};

class SheetSessionTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(services.Start(kBrokerFile, {"--rules", TT_RULES_DIR}))
            << "the stand-in did not start";
        const std::map<std::string, std::string> names = {{"referee", "Rita"}, {"player", "Pia"}};
        std::map<std::string, std::unique_ptr<LobbyCaller>> callers;
        for (const auto& [role, name] : names) {
            auto c = std::make_unique<LobbyCaller>(services.connection.get());
            std::string id;
            ASSERT_EQ(
                0, MakeAccount(*c, services.database, "account_" + role, kPassword, name, id).code);
            ASSERT_EQ(0, c->Logon("account_" + role, kPassword).code);
            ids[role] = c->playerId;
            callers[role] = std::move(c);
        }
        game = TTID::Generate().str();
        ASSERT_EQ(0, CreateGame(*callers["referee"], game, "Rita").code);
        const std::string code = InviteCode(*callers["referee"], game);
        ASSERT_FALSE(code.empty());
        ASSERT_EQ(0, JoinByInvite(*callers["player"], game, code, "Pia's hero", "Pia").code);
        for (const auto& [role, name] : names)
            ASSERT_EQ(0, ActivateGame(*callers[role], game, name).code);
        const std::map<std::string, std::pair<int, int>> seats = {{"referee", {0, 0}},
                                                                  {"player", {640, 260}}};
        for (const auto& [role, name] : names) {
            auto client = std::make_unique<ClientProcess>(role, kChildCase);
            ASSERT_TRUE(client
                            ->Ask("logon " + TestBrokerUrlFrom(kBrokerFile) + " account_" + role +
                                  " " + kPassword)
                            .ok);
            const std::pair<int, int> seat = seats.at(role);
            const ClientReply joined = client->Ask("join " + game + " " + ids["referee"] + " " +
                                                   std::to_string(seat.first) + " " +
                                                   std::to_string(seat.second) + " " + name);
            ASSERT_TRUE(joined.ok) << joined.error;
            clients[role] = std::move(client);
        }
    }
    void TearDown() override { clients.clear(); }

    Lines Ask(const std::string& role, const std::string& command)
    {
        const ClientReply reply = clients.at(role)->Ask(command);
        EXPECT_TRUE(reply.ok) << role << ": " << command << ": " << reply.error;
        return reply.lines;
    }
    // Asks until the answer is expected; the last answer.
    Lines Until(const std::string& role, const std::string& command, const Lines& expected)
    {
        Lines last;
        guitest::WaitUntil(
            [&] {
                const ClientReply reply = clients.at(role)->Ask(command);
                last = reply.lines;
                return reply.ok && last == expected;
            },
            kWaitMs);
        return last;
    }

    // What the player's log says of its sheet, its lists and its refused or failed sends, for a
    // failure's report.
    std::string PlayerLog()
    {
        std::string text;
        for (const char* words : {"haracter", "heard", "efused", "ould not", "ailed"})
            text += ::testing::PrintToString(Ask("player", std::string("log ") + words)) + "\n";
        return text;
    }

    TestServices services{"sheets"};
    std::string game;
    std::map<std::string, std::string> ids;
    std::map<std::string, std::unique_ptr<ClientProcess>> clients;
};

TEST_F(SheetSessionTest, BothSidesShowOneSheetAndTheExportReadsBack)
{
    const std::string player = ids["player"];
    // Set up at readiness by each client for its own character.
    for (const char* role : {"referee", "player"})
        EXPECT_EQ(Lines{"1 1"},
                  Until(role, "dd-value " + player + " charsheet_initialized", Lines{"1 1"}))
            << role << PlayerLog();
    EXPECT_EQ(Lines{"1 1"}, Until("player", "dd-value " + ids["referee"] + " charsheet_initialized",
                                  Lines{"1 1"}));
    EXPECT_EQ(Lines{"Export Character disabled"}, Ask("player", "export-label"));

    // The player opens the own sheet from "&Players" and types into it.
    EXPECT_EQ(Lines{"Pia's hero (Pia)"}, Ask("player", "sheet-open " + player));
    Ask("player", "sheet-type " + player + " origin Marsh village");
    Ask("player", "sheet-type " + player + " coin_gold 25");
    EXPECT_EQ(Lines{"2 Marsh village"},
              Until("referee", "dd-value " + player + " origin", Lines{"2 Marsh village"}));

    // The referee opens it and sees the same values.
    EXPECT_EQ(Lines{"Pia's hero (Pia)"}, Ask("referee", "sheet-open " + player));
    EXPECT_EQ(Lines{"Marsh village"}, Ask("referee", "sheet-shown " + player + " origin"));
    EXPECT_EQ(Lines{"25"}, Until("referee", "sheet-shown " + player + " coin_gold", {"25"}));

    // An edit on either side shows on the other's open sheet.
    Ask("referee", "sheet-type " + player + " coin_gold 40");
    EXPECT_EQ(Lines{"40"}, Until("player", "sheet-shown " + player + " coin_gold", {"40"}));
    Ask("player", "sheet-type " + player + " origin Upland farm");
    EXPECT_EQ(Lines{"Upland farm"},
              Until("referee", "sheet-shown " + player + " origin", {"Upland farm"}));

    // An attack the player adds in the attack list's dialog shows on the
    // referee's open sheet.
    Ask("player", "sheet-add-attack " + player + " Longsword 5 1d8+3");
    const Lines sword = {"Longsword 5 1d8+3"};
    EXPECT_EQ(sword, Ask("player", "sheet-attacks " + player));
    EXPECT_EQ(sword, Until("referee", "sheet-attacks " + player, sword));

    // A new character name retitles both pages and the export's entry.
    Ask("player", "sheet-type " + player + " character_name Ash");
    const Lines retitled = {player + " Ash (Pia)"};
    EXPECT_EQ(retitled, Until("player", "sheet-pages", retitled));
    EXPECT_EQ(retitled, Until("referee", "sheet-pages", retitled));
    EXPECT_EQ(Lines{"Export \"Ash\" enabled"}, Ask("player", "export-label"));
    Ask("player", "sheet-shot " + player + " " + Shot("player"));
    Ask("referee", "sheet-shot " + player + " " + Shot("referee"));

    // Names a changed client could send; the export keeps each.
    Ask("player", "dd-set " + player + " 1 a b=3");
    Ask("player", "dd-set " + player + " 2 <x y/>=two & three");
    Ask("player", "dd-set " + player + " 2 ~~~top=last");
    EXPECT_EQ(Lines{"2 last"}, Until("player", "dd-value " + player + " ~~~top", {"2 last"}));
    const std::string file = services.dir + "/ash.xml";
    EXPECT_EQ(Lines{"Ash"}, Ask("player", "export " + file));

    wxXmlDocument doc;
    ASSERT_TRUE(doc.Load(ttFromUtf8(file))) << "the export is XML";
    Loaded loaded;
    ReadCharacterDocument(doc, loaded);
    const std::map<std::string, std::pair<TreatAs, std::string>> expected = {
        {"a b", {TREAT_AS_INT, "3"}},
        {"<x y/>", {TREAT_AS_STRING, "two & three"}},
        {"~~~top", {TREAT_AS_STRING, "last"}},
        {"character_name", {TREAT_AS_STRING, "Ash"}},
        {"origin", {TREAT_AS_STRING, "Upland farm"}},
        {"coin_gold", {TREAT_AS_STRING, "40"}},
        {"charsheet_initialized", {TREAT_AS_INT, "1"}},
    };
    for (const auto& [name, value] : expected) {
        ASSERT_TRUE(loaded.scalars.count(name)) << name;
        EXPECT_EQ(value, loaded.scalars.at(name)) << name;
    }
}

}  // namespace
