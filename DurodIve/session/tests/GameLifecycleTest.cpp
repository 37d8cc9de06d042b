// Starting and leaving a game against recording queues, a recording game
// network and a recording window: the start's order and its sends, a game
// network that does not open, the heartbeat's ping, the lists' watch, and
// leaving's order (the pending batch, then "ACTIVE" false, then the log-off),
// a second close, a close that cannot be vetoed and the shutdown taking the
// queues away.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/event.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/session/DataDictionary.h"
#include "DurodIve/session/GameHeartbeat.h"
#include "DurodIve/session/GameIdentity.h"
#include "DurodIve/session/GameLeaveView.h"
#include "DurodIve/session/GameLeaving.h"
#include "DurodIve/session/GameLinkHookup.h"
#include "DurodIve/session/GameListWatch.h"
#include "DurodIve/session/GameNetworkLink.h"
#include "DurodIve/session/GamePresence.h"
#include "DurodIve/session/GameReadiness.h"
#include "DurodIve/session/GameStartFlow.h"
#include "DurodIve/session/GameStartView.h"
#include "RecordingSenders.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/tests/support/FileTestSupport.h"

namespace {

const TTID kGame("GameLifecycle0000001");
const TTID kPlayer("PlayerLifecycle00001");
const TTID kReferee("RefereeLifecycle0001");

// What the game network, the window and the queues were asked, in order.
using Journal = std::vector<std::string>;

const char* QueueName(GameQueue queue)
{
    switch (queue) {
        case GameQueue::MemberActivate:
            return "activate";
        case GameQueue::MemberUpdate:
            return "member update";
        case GameQueue::PlayerLogoff:
            return "log-off";
        case GameQueue::PlayerPing:
            return "ping";
        case GameQueue::DataDictSet:
            return "data set";
        default:
            return "other";
    }
}

class JournalSenders : public RecordingSenders
{
  public:
    explicit JournalSenders(Journal& journal) : m_journal(journal) {}
    bool Send(GameQueue queue, const NetMsg& message) override
    {
        if (Has(queue))
            m_journal.push_back(std::string("send ") + QueueName(queue));
        return RecordingSenders::Send(queue, message);
    }

  private:
    Journal& m_journal;
};

// A game network without a broker: it opens unless refused, and its six
// list receivers run from the opening until the lists stop.
class RecordingLink : public GameNetworkLink
{
  public:
    explicit RecordingLink(Journal& journal) : m_journal(journal)
    {
        for (const GameListEntry& entry : GameLists())
            m_lists.push_back(std::make_unique<NetListEventReceive>(&m_sink, entry.keyField));
    }

    void Refuse(const std::string& reason) { m_refusal = reason; }
    int ListId(GameList list) const { return m_lists[list]->GetEventId(); }

    bool OpenGameNetwork(const std::string& connection, const std::string& sessionToken,
                         std::string& reason) override
    {
        m_journal.push_back("open " + connection + " " + sessionToken);
        if (!m_refusal.empty()) {
            reason = m_refusal;
            return false;
        }
        m_open = m_listsRunning = true;
        return true;
    }
    bool StopGameNetwork() override
    {
        m_journal.push_back("stop lists");
        m_listsRunning = false;
        return true;
    }
    void CloseGameNetwork() override
    {
        m_journal.push_back("close network");
        m_open = m_listsRunning = false;
    }
    NetSenderEvt* GetGameSender(GameEndpoint) const override { return nullptr; }
    NetSender* GetGamePlainSender(GameEndpoint) const override { return nullptr; }
    NetListEventReceive* GetGameList(GameList list) const override
    {
        return m_listsRunning ? m_lists[list].get() : nullptr;
    }
    cms::Connection* GetGameConnection() const override { return nullptr; }
    bool IsGameNetworkOpen() const override { return m_open; }

  private:
    Journal& m_journal;
    wxEvtHandler m_sink;
    std::vector<std::unique_ptr<NetListEventReceive>> m_lists;
    std::string m_refusal;
    bool m_open = false;
    bool m_listsRunning = false;
};

// The queues come with the game network and go with its shutdown.
class RecordingHookup : public GameLinkHookup
{
  public:
    RecordingHookup(RecordingSenders& senders, Journal& journal)
        : m_senders(senders), m_journal(journal)
    {
    }
    void HookUp(const GameNetworkLink&) override
    {
        m_journal.push_back("hook up");
        m_senders.RestoreAll();
    }
    void DropLists() override { m_journal.push_back("drop lists"); }
    void ClearQueues() override
    {
        m_journal.push_back("clear queues");
        m_senders.RemoveAll();
    }

  private:
    RecordingSenders& m_senders;
    Journal& m_journal;
};

class RecordingView : public GameStartView, public GameLeaveView
{
  public:
    explicit RecordingView(Journal& journal) : m_journal(journal) {}
    bool voice = true;

    void ShowJoinFailure(const std::string& reason) override { Add("join failure " + reason); }
    void ShowGameTitle() override { Add("title"); }
    void UseGameCache(const wxString& cache) override
    {
        Add(cache.empty() ? "no cache" : "cache " + cache.utf8_string());
    }
    void LoadGameRuleSet(const wxString& ruleSystem) override
    {
        Add("ruleset " + ruleSystem.utf8_string());
    }
    void LoadGameAssetFolders() override { Add("assets"); }
    void BindGameLists() override { Add("bind lists"); }
    void ShowGameMenus() override { Add("menus"); }
    bool StartVoice() override
    {
        Add("voice");
        return voice;
    }
    void HideWindow() override { Add("hide"); }
    void UnbindGameLists() override { Add("unbind lists"); }
    void StopVoice() override { Add("stop voice"); }
    void StopLogPanel() override { Add("stop log panel"); }
    void CloseGamePages() override { Add("close pages"); }
    void ClearGameStores() override { Add("clear stores"); }
    void DestroyWindow() override { Add("destroy"); }

  private:
    void Add(const std::string& line) { m_journal.push_back(line); }
    Journal& m_journal;
};

struct ErrorLog : wxLog
{
    std::vector<std::string> errors;
    wxLog* previous;
    ErrorLog() : previous(wxLog::SetActiveTarget(this)) { wxLog::SetLogLevel(wxLOG_Max); }
    ~ErrorLog() override { wxLog::SetActiveTarget(previous); }
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Error)
            errors.push_back(msg.utf8_string());
    }
};

bool Bool(const NetMsg& message, const char* field)
{
    bool value = false;
    EXPECT_EQ(NETMSG_OK, message.getBool(field, value)) << field;
    return value;
}

class GameLifecycleTest : public ::testing::Test
{
  protected:
    GameLifecycleTest()
    {
        identity_.player = kPlayer;
        // No game yet: no queue.
        senders_.RemoveAll();
        AppDirectories& dirs = config_->Directories();
        dirs.user = root_;
        dirs.install = root_;
        wxFileName::Mkdir(root_ + "/Rules/Sample", 0700, wxPATH_MKDIR_FULL);
    }
    ~GameLifecycleTest() override
    {
        config_.reset();
        RemoveTree(root_);
    }

    GameStartRequest Request(const TTID& referee) const
    {
        return {kGame, referee, "Sample", "Table", "tcp://game:61616", "INVITE", "token"};
    }
    // Started as the referee, with the journal and the sends emptied.
    void StartAsReferee()
    {
        ASSERT_TRUE(start_.Start(Request(kPlayer)));
        journal_.clear();
        senders_.ClearSent();
    }

    const std::string root_ = MakeTempDir("lifecycle");
    Journal journal_;
    JournalSenders senders_{journal_};
    RecordingLink link_{journal_};
    RecordingHookup hookup_{senders_, journal_};
    RecordingView view_{journal_};
    GameIdentity identity_;
    GameReadiness readiness_;
    RecordingTimer watchTimer_;
    RecordingTimer shutdownTimer_;
    RecordingTimer flushTimer_;
    RecordingRepeatingTimer heartbeatTimer_;
    DataDictionary dataDict_{senders_, flushTimer_};
    GamePresence presence_{senders_, identity_};
    GameHeartbeat heartbeat_{senders_, identity_, heartbeatTimer_};
    GameListWatch watch_{link_, readiness_, identity_, watchTimer_};
    std::unique_ptr<AppConfig> config_ = std::make_unique<AppConfig>(
        "tavrinel", "Quillfen Software", wxString(root_ + "/local.conf"),
        wxString(root_ + "/machine.conf"), wxCONFIG_USE_LOCAL_FILE, wxString(root_ + "/none.zip"));
    GameStartFlow start_{
        {identity_, link_, hookup_, presence_, heartbeat_, watch_}, *config_, view_};
    GameLeaving leaving_{
        {link_, hookup_, presence_, heartbeat_, watch_, dataDict_, flushTimer_, shutdownTimer_},
        view_};
};

TEST_F(GameLifecycleTest, AStartRunsItsStepsInOrderAndAnnouncesThePlayer)
{
    ASSERT_TRUE(start_.Start(Request(kPlayer)));
    const std::string cache = root_ + "/" + kPlayer.str() + "/" + kGame.str();
    EXPECT_EQ((Journal{"title", "open tcp://game:61616 token", "hook up", "cache " + cache,
                       "ruleset Sample", "assets", "bind lists", "menus", "send activate", "voice",
                       "send member update"}),
              journal_);
    EXPECT_EQ(cache, config_->Directories().cache);
    EXPECT_EQ(root_ + "/Rules/Sample", config_->Directories().rules);

    ASSERT_EQ(2u, senders_.Sent().size());
    const NetMsg& activate = senders_.Sent()[0].message;
    EXPECT_EQ(kPlayer.str(), Text(activate, "PLAYER_ID"));
    EXPECT_TRUE(Bool(activate, "ACTIVE"));
    const NetMsg& audio = senders_.Sent()[1].message;
    EXPECT_EQ(kPlayer.str(), Text(audio, "PLAYER_ID"));
    EXPECT_TRUE(Bool(audio, "HAS_AUDIO"));
    EXPECT_FALSE(senders_.Sent()[0].delayed || senders_.Sent()[1].delayed);

    // The first ping is one period away; the watch looks 30 s after.
    EXPECT_EQ(GameHeartbeat::kPeriodMs, heartbeatTimer_.Period());
    EXPECT_TRUE(senders_.On(GameQueue::PlayerPing).empty());
    EXPECT_EQ(std::vector<int>{GameListWatch::kDelayMs}, watchTimer_.Starts());
}

TEST_F(GameLifecycleTest, WhoIsWhoAndTheAudioStateFollowTheHandOver)
{
    struct Case
    {
        TTID referee;
        bool voice;
        bool referees;
        const char* inviteCode;
    };
    for (const Case& c : {Case{kPlayer, true, true, "INVITE"}, Case{kReferee, false, false, ""}}) {
        SCOPED_TRACE(c.referee.str());
        identity_.inviteCode.clear();
        senders_.ClearSent();
        view_.voice = c.voice;
        ASSERT_TRUE(start_.Start(Request(c.referee)));
        EXPECT_EQ(kGame, identity_.game);
        EXPECT_EQ(c.referee, identity_.referee);
        EXPECT_EQ(c.referees, identity_.IsReferee());
        EXPECT_EQ(c.inviteCode, identity_.inviteCode);
        EXPECT_EQ("Table", identity_.gameLabel);
        EXPECT_EQ("Sample", identity_.ruleSystem);
        EXPECT_EQ(TTID_EVERYONE, identity_.chatRecipient);
        // Without voice the audio state still goes out, false.
        const std::vector<NetMsg> updates = senders_.On(GameQueue::MemberUpdate);
        ASSERT_EQ(1u, updates.size());
        EXPECT_EQ(c.voice, Bool(updates[0], "HAS_AUDIO"));
    }
}

TEST_F(GameLifecycleTest, AGameNetworkThatDoesNotOpenSendsNothingAndTellsTheWindow)
{
    link_.Refuse("Connection refused");
    config_->Directories().rules = "untouched";
    EXPECT_FALSE(start_.Start(Request(kPlayer)));
    EXPECT_EQ((Journal{"title", "open tcp://game:61616 token", "join failure Connection refused"}),
              journal_);
    EXPECT_TRUE(senders_.Sent().empty());
    EXPECT_FALSE(heartbeatTimer_.IsRunning());
    EXPECT_TRUE(watchTimer_.Starts().empty());
    EXPECT_EQ("untouched", config_->Directories().rules);
    // Closing afterwards closes the window as usual.
    EXPECT_EQ(GameLeaving::CloseOutcome::PassOn, leaving_.Close(true));
    EXPECT_TRUE(leaving_.IsClosing());
    EXPECT_TRUE(senders_.Sent().empty());
}

TEST_F(GameLifecycleTest, TheHeartbeatPingsWithThePlayerAndTheGame)
{
    StartAsReferee();
    heartbeat_.Beat();
    const std::vector<NetMsg> pings = senders_.On(GameQueue::PlayerPing);
    ASSERT_EQ(1u, pings.size());
    EXPECT_EQ(kPlayer.str(), Text(pings[0], "PLAYER_ID"));
    EXPECT_EQ(kGame.str(), Text(pings[0], "GAME_ID"));
    EXPECT_FALSE(senders_.Sent()[0].delayed);

    // Without the queue nothing goes.
    senders_.Remove(GameQueue::PlayerPing);
    heartbeat_.Beat();
    EXPECT_EQ(1u, senders_.Sent().size());
}

TEST_F(GameLifecycleTest, TheWatchNamesEachListNotHeardFromInStartOrder)
{
    StartAsReferee();
    readiness_.Heard(link_.ListId(GAME_LIST_MEMBERS));
    readiness_.Heard(link_.ListId(GAME_LIST_RESOURCES));
    readiness_.Heard(link_.ListId(GAME_LIST_HANDOUTS));
    {
        ErrorLog log;
        EXPECT_EQ(3, watch_.Check());
        const std::string tail = " has not delivered 30 s after the start";
        EXPECT_EQ((std::vector<std::string>{"List " + kGame.str() + ".LIST.DURODIVES" + tail,
                                            "List " + kGame.str() + ".LIST.DATA_DICTIONARY" + tail,
                                            "List " + kGame.str() + ".LIST.CHAT" + tail}),
                  log.errors);
    }
    // Once the lists are stopped there is nothing to name.
    link_.StopGameNetwork();
    ErrorLog log;
    EXPECT_EQ(0, watch_.Check());
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(GameLifecycleTest, LeavingSendsThePendingBatchThenInactiveThenTheLogOff)
{
    StartAsReferee();
    dataDict_.SetInt(kPlayer, "pending", 1, TTID());
    ASSERT_TRUE(flushTimer_.IsRunning());

    EXPECT_EQ(GameLeaving::CloseOutcome::Veto, leaving_.Close(true));
    EXPECT_EQ(
        (Journal{"hide", "stop lists", "drop lists", "unbind lists", "stop voice", "stop log panel",
                 "close pages", "send data set", "send activate", "send log-off"}),
        journal_);
    EXPECT_FALSE(Bool(senders_.On(GameQueue::MemberActivate).at(0), "ACTIVE"));
    const NetMsg logoff = senders_.On(GameQueue::PlayerLogoff).at(0);
    EXPECT_EQ(kPlayer.str(), Text(logoff, "PLAYER_ID"));
    EXPECT_EQ(kGame.str(), Text(logoff, "GAME_ID"));
    EXPECT_FALSE(Bool(logoff, "ACTIVE"));
    EXPECT_FALSE(heartbeatTimer_.IsRunning());
    EXPECT_FALSE(watchTimer_.IsRunning());
    EXPECT_FALSE(flushTimer_.IsRunning());
    EXPECT_EQ(std::vector<int>{GameLeaving::kShutdownDelayMs}, shutdownTimer_.Starts());
    EXPECT_TRUE(leaving_.IsClosing());

    // A second close while leaving changes nothing.
    journal_.clear();
    EXPECT_EQ(GameLeaving::CloseOutcome::Wait, leaving_.Close(true));
    EXPECT_TRUE(journal_.empty());
    EXPECT_EQ(3u, senders_.Sent().size());
    EXPECT_EQ(1u, shutdownTimer_.Starts().size());

    // The shutdown takes every queue away before the network closes.
    shutdownTimer_.Fire();
    leaving_.Shutdown();
    EXPECT_EQ((Journal{"clear queues", "close network", "clear stores", "destroy"}), journal_);
    for (size_t q = 0; q < kGameQueueCount; ++q)
        EXPECT_FALSE(senders_.Has(GameQueue(q))) << q;
    heartbeat_.Beat();
    EXPECT_EQ(3u, senders_.Sent().size());
    // Once only.
    leaving_.Shutdown();
    EXPECT_EQ(4u, journal_.size());
}

TEST_F(GameLifecycleTest, ACloseThatCannotBeVetoedShutsDownAtOnce)
{
    StartAsReferee();
    EXPECT_EQ(GameLeaving::CloseOutcome::ShutDown, leaving_.Close(false));
    EXPECT_TRUE(shutdownTimer_.Starts().empty());
    EXPECT_EQ((Journal{"hide", "stop lists", "drop lists", "unbind lists", "stop voice",
                       "stop log panel", "close pages", "send activate", "send log-off",
                       "clear queues", "close network", "clear stores", "destroy"}),
              journal_);
    // The window is gone: a late tick or close does nothing more.
    journal_.clear();
    leaving_.Shutdown();
    EXPECT_EQ(GameLeaving::CloseOutcome::PassOn, leaving_.Close(true));
    EXPECT_TRUE(journal_.empty());
}

}  // namespace
