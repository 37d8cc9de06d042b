// Shared pictures between two programs: the referee's participant in the test
// and a player's in a child process of its own (its own connection, endpoint
// manager, session token, store and cache folder), both through the stand-in
// on the test broker. The child is the same test case started again; it
// takes commands on its standard input and reports the state of the pictures
// it watches.
#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/filename.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TtGameLib/ResourceBlocks.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "TtGameLib/ttLogger.h"
#include "services/tests/LobbyTestClient.h"
#include "services/tests/LobbyTestFixture.h"
#include "services/tests/PeerProcess.h"
#include "services/tests/support/ResourcePeer.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kPlayer = "the_player";

int64_t Ticks(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

uint32_t CrcOf(const std::string& bytes)
{
    return ttCrc32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0);
}

std::string Hex(uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", unsigned(value));
    return text;
}

// The player's participant in the child: logged on over a connection of
// its own; restarted, everything but the cache folder is made anew.
class Participant
{
  public:
    Participant() : m_cache(PeerChannel::Value("TT_PEER_DIR") + "/cache") {}
    ~Participant() { Stop(); }

    bool Start(bool join)
    {
        const std::string gameId = PeerChannel::Value("TT_PEER_GAME");
        m_connection = ConnectToTestBroker();
        m_client = std::make_unique<LobbyTestClient>(m_connection.get());
        if (m_client->Logon(kPlayer).code != 0)
            return false;
        LobbyTestClient& c = *m_client;
        if (join) {
            const NetMsg redeem = Fields(
                {{"PLAYER_ID", c.playerId}, {"INVITE_CODE", PeerChannel::Value("TT_PEER_INVITE")}});
            const NetMsg request = Fields({{"GAME_ID", gameId},
                                           {"PLAYER_ID", c.playerId},
                                           {"CHARACTER_NAME", "Sir Paul"},
                                           {"LOCATION", "Harbour"},
                                           {"PLAYER_NAME", "Paul Player"}});
            if (c.Call("LOBBY.SERVICE.GAME.REDEEM_INVITE", redeem).code != 0 ||
                c.Call("LOBBY.SERVICE.GAME.JOIN", request).code != 0)
                return false;
        }
        NetMsg activate = Fields({{"GAME_ID", gameId},
                                  {"PLAYER_ID", c.playerId},
                                  {"LOCATION", "Harbour"},
                                  {"CHARACTER_NAME", ""},
                                  {"PLAYER_NAME", "Paul Player"}});
        activate.addBool("NPC_FLAG", false);
        if (c.Call("LOBBY.SERVICE.GAME.ACTIVATE", activate).code != 0)
            return false;
        peer = std::make_unique<ResourcePeer>(c.manager, m_connection.get(), Prefixed(gameId),
                                              c.playerId, wxString::FromUTF8(m_cache));
        return true;
    }
    void Stop()
    {
        peer.reset();
        m_client.reset();
        if (m_connection)
            m_connection->close();
        m_connection.reset();
    }

    // "state requests=N ID:held=1:crc=…:record=1:queued=0 …" for the ids.
    std::string State(const std::vector<TTID>& ids) const
    {
        std::string line = "state requests=" + std::to_string(peer->downloadRequests);
        for (const TTID& id : ids) {
            const std::string held = HeldBytes(*peer, id);
            line += " " + id.str() + ":held=" + (peer->store.HasResource(id) ? "1" : "0") +
                    ":crc=" + Hex(CrcOf(held)) +
                    ":record=" + (peer->transfer.GetRecord(id) ? "1" : "0") +
                    ":queued=" + (peer->transfer.IsDownloadQueued(id) ? "1" : "0");
        }
        return line;
    }

    std::unique_ptr<ResourcePeer> peer;

  private:
    std::string m_cache;
    std::unique_ptr<cms::Connection> m_connection;
    std::unique_ptr<LobbyTestClient> m_client;
};

// The child's side: serves commands until "quit" (or the parent's end).
//   watch ID    reports the id's state from now on, at every change
//   dump ID     writes the held bytes to TT_PEER_DIR/ID.held: "dumped ID N"
//   times       "times T1 T2 …", the download requests' times (ms, steady)
//   restart     everything but the cache folder anew: "ready"
void RunParticipant()
{
    PeerChannel channel;
    Participant participant;
    if (!participant.Start(true)) {
        ADD_FAILURE() << "the participant could not join";
        return;
    }
    channel.Report("ready");
    std::vector<TTID> watched;
    std::string reported;
    for (;;) {
        std::string command;
        RunLoopUntil(
            [&] {
                if (channel.Next(command))
                    return true;
                const std::string state = participant.State(watched);
                if (state != reported)
                    channel.Report(reported = state);
                return false;
            },
            600000);
        std::istringstream words(command);
        std::string verb, argument;
        words >> verb >> argument;
        if (verb == "quit")
            return;
        if (verb == "watch") {
            watched.emplace_back(argument);
        } else if (verb == "dump") {
            const std::string held = HeldBytes(*participant.peer, TTID(argument));
            WriteTextFile(PeerChannel::Value("TT_PEER_DIR") + "/" + argument + ".held", held);
            channel.Report("dumped " + argument + " " + std::to_string(held.size()));
        } else if (verb == "times") {
            std::string line = "times";
            for (const Clock::time_point t : participant.peer->requestTimes)
                line += " " + std::to_string(Ticks(t));
            channel.Report(line);
        } else if (verb == "restart") {
            participant.Stop();
            reported.clear();
            if (!participant.Start(false)) {
                ADD_FAILURE() << "the participant could not start again";
                return;
            }
            channel.Report("ready");
        } else {
            ADD_FAILURE() << "unknown command " << command;
        }
    }
}

class ResourceProcessTest : public LobbyTest
{
  protected:
    ResourceProcessTest() { testServices = true; }
    void SetUp() override
    {
        if (!PeerChannel::InRole())
            LobbyTest::SetUp();
    }
    void TearDown() override
    {
        if (!PeerChannel::InRole())
            LobbyTest::TearDown();
    }

    // Waits for the child's report line of word.
    std::string Reply(PeerProcess& b, const std::string& word, int timeoutMs = 10000)
    {
        std::string line;
        RunLoopUntil([&] { return !(line = b.Take(word)).empty(); }, timeoutMs);
        return line;
    }
    // The state of id in the child's latest report ("held=1:crc=…").
    static std::string StateOf(PeerProcess& b, const TTID& id)
    {
        const std::string line = b.Latest("state");
        const size_t at = line.find(" " + id.str() + ":");
        return at == std::string::npos ? std::string()
                                       : line.substr(at + 22, line.find(' ', at + 1) - at - 22);
    }
    static int RequestsOf(PeerProcess& b)
    {
        const std::string line = b.Latest("state");
        return line.empty() ? -1 : std::atoi(line.c_str() + std::string("state requests=").size());
    }
    bool WaitState(PeerProcess& b, const TTID& id, const std::string& state, int ms = 20000)
    {
        const bool reached = RunLoopUntil([&] { return StateOf(b, id) == state; }, ms);
        EXPECT_TRUE(reached) << id.str() << " is " << StateOf(b, id) << ", not " << state;
        return reached;
    }
    // The bytes the child holds for id.
    std::string Dumped(PeerProcess& b, const TTID& id)
    {
        b.Send("dump " + id.str());
        EXPECT_EQ("dumped " + id.str(), Reply(b, "dumped").substr(0, 27));
        return ReadTextFile(dir + "/b/" + id.str() + ".held");
    }
    std::string CacheOf(const TTID& id) const
    {
        return ReadTextFile(dir + "/b/cache/" + id.str() + ".TTID");
    }
    // Scripts the answers of the game's piece downloads; code 0 lifts it.
    void ScriptDownloads(LobbyTestClient& c, int code)
    {
        NetMsg m = Fields({{"QUEUE", gameId + ".SERVICE.RESOURCE.DOWNLOAD_PIECE"}});
        if (code == 0) {
            m.addBool("CLEAR", true);
        } else {
            m.addI32("CODE", code);
            m.addString("REASON", "Not now");
        }
        ASSERT_EQ(0, c.Call("TEST.SERVICE.QUEUE.SCRIPT", m).code);
    }
    static std::string Crc(const std::string& bytes) { return Hex(CrcOf(bytes)); }

    std::string gameId;
};

TEST_F(ResourceProcessTest, PicturesReachAParticipantInAnotherProgram)
{
    if (PeerChannel::InRole()) {
        RunParticipant();
        return;
    }
    LobbyTestClient& referee = LoggedOn("the_ref", "Rita Referee");
    MakeAccount(Client(), kPlayer, "Paul Player", "Harbour");
    gameId = MakeGame(referee, "Table");
    const std::string invite = DirectoryOf(referee)[gameId].getValueText("INVITE_CODE", "");
    ASSERT_EQ(
        0, referee.Call("LOBBY.SERVICE.GAME.ACTIVATE", GameFields(gameId, referee.playerId)).code);

    const TTID first("Pic00000000000000001");
    const TTID failing("Pic00000000000000002");
    const TTID deleted("Pic00000000000000003");
    const std::string assets = dir + "/assets";
    ASSERT_TRUE(WriteDescription(assets, first.str(), "first.png"));
    ASSERT_TRUE(WriteDescription(assets, failing.str(), "failing.png"));
    ASSERT_TRUE(WriteDescription(assets, deleted.str(), "deleted.png"));
    const std::string picture = WritePicture(assets + "/first.png", 150, 7);
    const std::string failingPicture = WritePicture(assets + "/failing.png", 150, 9);
    WritePicture(assets + "/deleted.png", 150, 13);
    ASSERT_EQ(3u, ResourceBlockCount(uint32_t(picture.size())));
    ASSERT_EQ(3u, ResourceBlockCount(uint32_t(failingPicture.size())));

    ResourcePeer a(referee.manager, connection.get(), Prefixed(gameId), referee.playerId,
                   wxString::FromUTF8(dir + "/cache-a"));
    a.assets.LoadDirectory(wxString::FromUTF8(assets), nullptr);

    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(dir + "/b"), 0700));
    PeerProcess b(
        {{"TT_PEER_GAME", gameId}, {"TT_PEER_INVITE", invite}, {"TT_PEER_DIR", dir + "/b"}});
    ASSERT_TRUE(b.Started());
    ASSERT_EQ("ready", Reply(b, "ready", 30000));
    for (const TTID& id : {first, failing, deleted})
        b.Send("watch " + id.str());

    // Shared by A, the picture arrives whole in B's memory and cache file.
    ASSERT_TRUE(a.transfer.UploadResource(first, false));
    ASSERT_TRUE(WaitState(b, first, "held=1:crc=" + Crc(picture) + ":record=1:queued=0"));
    EXPECT_EQ(picture, Dumped(b, first));
    const std::string cached = CacheOf(first);
    ASSERT_EQ(112 + picture.size(), cached.size());
    EXPECT_EQ(picture, cached.substr(112));

    // Started again on its cache, B asks for no piece.
    b.Send("restart");
    ASSERT_EQ("ready", Reply(b, "ready", 30000));
    ASSERT_TRUE(WaitState(b, first, "held=1:crc=" + Crc(picture) + ":record=1:queued=0"));
    b.Send("times");
    EXPECT_EQ("times", Reply(b, "times"));

    // The service fails every piece download for 6 s while A shares a
    // picture whose middle piece is then damaged on the service's disk:
    // B retries every 5000 ms, never uses the damaged piece, and finishes
    // once the piece is sound again.
    const Clock::time_point failingFrom = Clock::now();
    ASSERT_NO_FATAL_FAILURE(ScriptDownloads(referee, 8));
    ASSERT_TRUE(a.transfer.UploadResource(failing, false));
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            const FileShareItem* r = a.transfer.GetRecord(failing);
            return r && r->CountBlocksOnServer() == 3 && !a.transfer.IsUploadQueued(failing);
        },
        20000));
    const std::string piecePath = database + ".pieces/" + gameId + "/" + failing.str() + ".1";
    const std::string good = ReadTextFile(piecePath);
    ASSERT_EQ(32768u, good.size());
    std::string bad = good;
    bad[100] = char(bad[100] ^ 0x40);
    ASSERT_TRUE(WriteTextFile(piecePath, bad));
    ASSERT_TRUE(
        RunLoopUntil([&] { return Clock::now() - failingFrom >= std::chrono::seconds(6); }, 10000));
    ASSERT_NO_FATAL_FAILURE(ScriptDownloads(referee, 0));
    const Clock::time_point lifted = Clock::now();
    const int requestsAtLift = RequestsOf(b);
    ASSERT_TRUE(RunLoopUntil([&] { return RequestsOf(b) >= requestsAtLift + 10; }, 20000));
    EXPECT_EQ("held=0:crc=00000000:record=1:queued=1", StateOf(b, failing));
    EXPECT_FALSE(Exists(dir + "/b/cache/" + failing.str() + ".TTID"));
    ASSERT_TRUE(WriteTextFile(piecePath, good));
    ASSERT_TRUE(WaitState(b, failing, "held=1:crc=" + Crc(failingPicture) + ":record=1:queued=0"));
    EXPECT_EQ(failingPicture, Dumped(b, failing));
    EXPECT_EQ(failingPicture, CacheOf(failing).substr(112));

    b.Send("times");
    std::istringstream times(Reply(b, "times").substr(5));
    std::vector<int64_t> sent;
    for (int64_t t; times >> t;)
        sent.push_back(t);
    size_t firstAfter = 0;
    while (firstAfter < sent.size() && sent[firstAfter] < Ticks(lifted))
        ++firstAfter;
    // While the service fails, B asks again every 5000 ms (a few early
    // requests follow the row's changes during the upload), never at the
    // 50 ms pace of a working download.
    ASSERT_GE(firstAfter, 1u) << "no request while the service failed";
    ASSERT_LT(firstAfter, sent.size());
    EXPECT_GE(sent[0], Ticks(failingFrom));
    EXPECT_LE(firstAfter, 6u) << "requests while the service failed";
    EXPECT_GE(sent[firstAfter] - sent[firstAfter - 1], 4900);
    for (size_t i = 1; i <= firstAfter; ++i)
        EXPECT_LE(sent[i] - sent[i - 1], 7000) << "request " << i;

    // A row deleted while B's download of it is queued leaves no record
    // and no queue entry behind; B goes on with the next transfer.
    ASSERT_NO_FATAL_FAILURE(ScriptDownloads(referee, 8));
    ASSERT_TRUE(a.transfer.UploadResource(deleted, false));
    ASSERT_TRUE(WaitState(b, deleted, "held=0:crc=00000000:record=1:queued=1"));
    ASSERT_EQ(
        0,
        referee.Call(gameId + ".SERVICE.RESOURCE.DELETE", Fields({{"RESOURCE_ID", deleted.str()}}))
            .code);
    ASSERT_TRUE(WaitState(b, deleted, "held=0:crc=00000000:record=0:queued=0"));
    EXPECT_TRUE(RunLoopUntil([&] { return !a.transfer.GetRecord(deleted); }, 5000));
    ASSERT_NO_FATAL_FAILURE(ScriptDownloads(referee, 0));

    // A refreshes the first picture with a file of another size; B ends with
    // the new bytes in memory and in its cache file.
    const std::string newer = WritePicture(assets + "/first.png", 100, 11);
    ASSERT_NE(picture.size(), newer.size());
    const wxDateTime later = wxDateTime::Now() + wxTimeSpan::Hours(1);
    wxFileName(wxString::FromUTF8(assets + "/first.png")).SetTimes(&later, &later, &later);
    ASSERT_TRUE(a.transfer.UploadResource(first, true));
    ASSERT_TRUE(WaitState(b, first, "held=1:crc=" + Crc(newer) + ":record=1:queued=0", 30000));
    EXPECT_EQ(newer, Dumped(b, first));
    EXPECT_EQ(newer, CacheOf(first).substr(112));

    b.Send("quit");
    EXPECT_EQ(0, b.Wait(20000));
}

}  // namespace
