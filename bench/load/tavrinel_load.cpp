// tavrinel-load: honest clients playing while one attacker does one thing,
// against a broker and stand-in services that scripts/load starts on
// loopback. Bounded in time and count; prints one line of figures.
//
//   tavrinel-load --broker tcp://127.0.0.1:PORT --database DB --services BIN
//                 --attack NAME [--honest 50] [--seconds 20]
//                 [--broker-pid PID] [--services-pid PID]
//
// Each honest client has a connection and an account of its own, is a member
// of one shared game, and sends a request every 250 ms in turn: a version
// request, a ping, its game directory, a chat line, and every 80th time a
// log-on (a log-on hashes its password for a third of a second). A watcher (a member that reads)
// counts the chat rows published. The attacks (each one at a time, from its own connections):
//   none        nothing (the baseline)
//   replyto     anonymous version requests, each naming a fresh queue as
//               reply-to, as fast as they go
//   slowreader  a member fills the data dictionary with 64 KiB rows, a
//               plain OpenWire peer subscribes to four of the game's lists and
//               never reads, and the member asks for 12 snapshots of each
//   bigreply    an account makes games with 256 KiB pictures (up to 66) and
//               asks for its directory, and sends a 16 MiB doodle of 65,000
//               fields
//   chatextra   a chat line with an 11.5 MiB EXTRA, then the referee's chat
//   logon       50 wrong log-ons a second (unknown names), from one
//               connection and from fresh ones
//   logonmany   100 wrong log-ons a second, each under a name of its own,
//               spread over 200 connections in turn (no back-off of one
//               account or one connection catches it)
//   games       an account makes 40 games and starts a session of each
// The line: honest requests sent, answered, failed (CODE != 0), p50/p95/max
// latency, the honest log-ons' own p95 and max, chat lines lost (answered CODE 0, never published),
// the most resident memory of broker and services, the services' threads at the end, what became of
// the attack, and whether the broker still took a new client.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <cms/cms.h>

#include "RawOpenWireClient.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"

namespace {

using Clock = std::chrono::steady_clock;
// MakeAccounts() registers every account with this password and Logon() and Honest() send it
// again, so one constant keeps all three in step.
const char* const kPassword = "Load-Test-Passw0rd";
// Call() uses this both as the request's time to live and as the wait for its answer, so a request
// still queued when the caller gives up expires at about the same moment.
constexpr int kTimeoutMs = 7000;

// Sizes the buffer by length() before encoding into it. An encoding that fails gives an empty
// vector, which is the only sign of it, since no error is printed or thrown.
std::vector<unsigned char> NetMsgBody(const NetMsg& message)
{
    std::vector<unsigned char> body(message.length(), 0);
    if (message.writeMsg(body.data(), static_cast<uint32_t>(body.size())) != NETMSG_OK)
        body.clear();
    return body;
}

// Filled once by main() and then held by the Harness, whose threads only read it. The two process
// ids may stay 0: StatusValue() then gives 0 and the memory and thread figures print as 0.
struct Options
{
    std::string broker;
    std::string database;
    // The services' program, which ConfirmationCodes() runs a second time just to print the
    // outbox. The services under load are a process of their own, known here only by servicesPid.
    std::string services;
    std::string attack = "none";
    int honest = 50;
    int seconds = 20;
    int brokerPid = 0;
    int servicesPid = 0;
};

// The code starts at -1, so a call that timed out or threw fails every test for code 0 without a
// look at answered. The reason then holds the exception's text, or nothing after a plain timeout.
struct Outcome
{
    bool answered = false;
    int code = -1;
    std::string reason;
    NetMsg body;
    double ms = 0;
};

// One connection with its session; requests wait for their reply on a
// temporary topic of their own.
class Client
{
  public:
    explicit Client(const std::string& url)
    {
        cms::ConnectionFactory factory(url);
        m_connection = factory.createConnection();
        m_connection->start();
        m_session = m_connection->createSession(cms::Session::AUTO_ACKNOWLEDGE);
        // A producer without a destination: each send names its own, so one producer serves all
        // the queues and topics this client writes to.
        m_producer = m_session->createProducer(nullptr);
    }
    ~Client()
    {
        // Closing can throw when the connection is already broken, and an exception leaving a
        // destructor would end the whole program, so it is swallowed here.
        try {
            m_connection->close();
        } catch (...) {
        }
    }

    // The request comes by value because the session token is added to it, which leaves the
    // caller's message unchanged. Each call makes a reply topic of its own, so answers to calls
    // that overlap on one client cannot be mistaken for one another. Nothing is retried: a timeout
    // or a CMS exception comes back as an unanswered Outcome.
    Outcome Call(const std::string& queue, NetMsg request, int timeoutMs = kTimeoutMs)
    {
        // Before the first log-on there is no token, so the requests that add and confirm an
        // account go without the field.
        if (!token.empty())
            request.addString("SESSION_TOKEN", token);
        Outcome out;
        const auto start = Clock::now();
        try {
            auto reply = m_session->createTemporaryTopic();
            // The consumer has to exist before the request is sent. A topic keeps nothing for
            // later subscribers, so an answer published before this line had run would be lost and
            // the call would look unanswered.
            auto consumer = m_session->createConsumer(reply.get());
            auto destination = m_session->createQueue(queue);
            const std::vector<unsigned char> body = NetMsgBody(request);
            auto message = m_session->createBytesMessage(body.data(), body.size());
            message->setCMSReplyTo(reply.get());
            m_producer->send(destination.get(), message.get(), cms::DeliveryMode::NON_PERSISTENT, 4,
                             timeoutMs);
            std::unique_ptr<cms::Message> answer = consumer->receive(timeoutMs);
            consumer->close();
            if (answer) {
                out.answered = true;
                // An answer without a CODE property counts as success, while a missing answer
                // keeps the -1.
                out.code = answer->propertyExists("CODE") ? answer->getIntProperty("CODE") : 0;
                if (answer->propertyExists("REASON"))
                    out.reason = answer->getStringProperty("REASON");
                if (const auto* bytes = dynamic_cast<const cms::BytesMessage*>(answer.get())) {
                    const std::vector<unsigned char>& data = bytes->getBodyBytes();
                    // A body shorter than 4 bytes is not decoded. It leaves out.body empty, and
                    // Text() then gives "" for whatever field is asked of it.
                    if (data.size() >= 4)
                        (void)out.body.readMsg(data.data(), static_cast<uint32_t>(data.size()));
                }
            }
        } catch (const cms::CMSException& ex) {
            out.reason = ex.getMessage();
        }
        // The time covers making the reply topic and consumer as well as the round trip, and is
        // set for failed calls too. Honest() leaves unanswered calls out of its latencies.
        out.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return out;
    }

    // Session() and Producer() are for the loads that send without waiting for an answer, which
    // Call() cannot do.
    cms::Session& Session() { return *m_session; }
    cms::MessageProducer& Producer() { return *m_producer; }

    // Empty until Logon() succeeds. The log-ons Honest() repeats go through Call() directly and do
    // not store the token they get, so the first one stays in use for the whole run.
    std::string token;
    // Set from the answer to PLAYER.ADD, since the confirmation code is looked up by it, and set
    // again from the log-on's answer.
    std::string playerId;
    std::string userName;

  private:
    // Members are destroyed in reverse order, so the producer and then the session go before the
    // connection they were made from. Keep this order when adding a member.
    std::unique_ptr<cms::Connection> m_connection;
    std::unique_ptr<cms::Session> m_session;
    std::unique_ptr<cms::MessageProducer> m_producer;
};

// Adds text fields only, in the order given. Numbers, flags and binary data are added by the
// caller afterwards.
NetMsg Fields(std::initializer_list<std::pair<const char*, std::string>> texts)
{
    NetMsg m;
    for (const auto& [name, value] : texts)
        m.addString(name, value);
    return m;
}

std::string Text(const NetMsg& m, const char* field)
{
    return m.getValueText(field, "");
}

// The last confirmation code the outbox holds for the player.
std::map<std::string, std::string> ConfirmationCodes(const Options& o)
{
    // Maps a player's id to the code. The outbox is printed once for all accounts and read as
    // tab-separated columns: column 2 is the player, column 4 must mention the confirmation and
    // column 5 holds the text. A later line for the same player replaces the earlier one. If the
    // program cannot be started the map is empty.
    std::map<std::string, std::string> codes;
    const std::string command = o.services + " --print-outbox --database " + o.database;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return codes;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::vector<std::string> parts;
        std::stringstream in(line);
        std::string part;
        while (std::getline(in, part, '\t'))
            parts.push_back(part);
        // The first letter is left out so that both Confirm and confirm match.
        if (parts.size() < 6 || parts[4].find("onfirm") == std::string::npos)
            continue;
        // The code is the last run of 8 letters or digits in the text.
        const std::string& text = parts[5];
        std::string code;
        // A run counts only if neither neighbour is a letter or digit, so part of a longer word is
        // not taken. In "Code AB12CD34" followed by the line's newline, i = 5 fits: a space stands
        // before it and the newline after it. Later matches overwrite earlier ones, which is how
        // the last run wins over an 8-letter word earlier in the text.
        for (size_t i = 0; i + 8 <= text.size(); ++i) {
            bool ok = true;
            for (size_t j = i; j < i + 8 && ok; ++j)
                ok = std::isalnum(static_cast<unsigned char>(text[j])) != 0;
            if (ok &&
                (i + 8 == text.size() || !std::isalnum(static_cast<unsigned char>(text[i + 8]))) &&
                (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]))))
                code = text.substr(i, 8);
        }
        codes[parts[2]] = code;
    }
    pclose(pipe);
    return codes;
}

// Finds the line of /proc/PID/status that starts with the key and reads the number after it. The
// key includes the colon, and atol skips the blanks: "VmRSS:   20480 kB" gives 20480, so memory
// comes in kB. An unset pid, a process that has ended and a key that is not there all give 0.
long StatusValue(int pid, const char* key)
{
    if (pid <= 0)
        return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// The referee must have its playerId already, because it goes in both as the referee and as the
// player. The caller chooses the game's id, so it can address the game's own queues without
// reading them from the answer.
NetMsg NewGame(const Client& referee, const std::string& gameId, const std::string& label)
{
    NetMsg m = Fields({{"GAME_ID", gameId},
                       {"REFEREE_ID", referee.playerId},
                       {"LABEL", label},
                       {"GAME_DESCRIPTION", "Load"},
                       {"RULE_SYSTEM_ID", "Sample"}});
    m.addU32("COLOUR", 0x0000C0);
    m.addString("CHARACTER_NAME", "Referee");
    m.addString("PLAYER_ID", referee.playerId);
    m.addString("LOCATION", "Here");
    m.addString("PLAYER_NAME", "Load");
    return m;
}

// The same fields serve both GAME.JOIN and GAME.ACTIVATE.
NetMsg GameFields(const std::string& gameId, const std::string& playerId)
{
    NetMsg m = Fields({{"GAME_ID", gameId},
                       {"PLAYER_ID", playerId},
                       {"LOCATION", "Here"},
                       {"CHARACTER_NAME", ""},
                       {"PLAYER_NAME", "Load"}});
    m.addBool("NPC_FLAG", false);
    return m;
}

// Wrong log-ons (unknown names, each its own) at perSecond a second until
// deadline, none waiting for the answer of another; call(n, request) sends
// the nth. What became of them, as a text.
std::string FloodLogons(int perSecond, Clock::time_point deadline,
                        const std::function<Outcome(int, const NetMsg&)>& call)
{
    // Each log-on runs in a thread of its own, so the pace does not drop when answers get slow.
    // The threads refer to the counters and to call, so all of them must be joined before this
    // returns.
    int sent = 0;
    std::atomic<int> busy{0}, tooMany{0}, wrong{0}, other{0};
    std::vector<std::thread> waves;
    while (Clock::now() < deadline) {
        const auto second = Clock::now() + std::chrono::seconds(1);
        for (int i = 0; i < perSecond; ++i, ++sent) {
            // The number is captured by value because the loop raises it while the thread may not
            // have started yet. By reference, two threads could send the same name.
            waves.emplace_back([&, sent] {
                try {
                    const Outcome r =
                        call(sent, Fields({{"USERNAME", "nobody" + std::to_string(sent)},
                                           {"PASSWORD", "wrong"}}));
                    (r.code == 8 ? busy : r.code == 6 ? tooMany : r.code == 7 ? wrong : other)++;
                } catch (const cms::CMSException&) {
                    ++other;
                }
            });
            // Spreads the sends over the second: 50 a second sleep 20 ms each, 100 sleep 10 ms.
            // Above 1000 the division gives 0, and only the sleep_until below would keep the rate.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 / perSecond));
        }
        std::this_thread::sleep_until(second);
        // Finished threads stay in the vector until joined, so they are collected now and then. At
        // 50 a second this first happens after the ninth second (450 threads), at 100 after the
        // fifth (500). The flood pauses here until the slowest of them has returned.
        if (waves.size() > 400) {
            for (auto& t : waves)
                t.join();
            waves.clear();
        }
    }
    for (auto& t : waves)
        t.join();
    return std::to_string(sent) + " wrong log-ons: " + std::to_string(wrong.load()) +
           " hashed and refused, " + std::to_string(busy.load()) + " refused as busy, " +
           std::to_string(tooMany.load()) + " refused at once (too many tries), " +
           std::to_string(other.load()) + " other or unanswered";
}

// One run from set-up to the printed line. Run() starts the threads, each of which does one job:
// Honest() per client, Watch(), Sample() and Attack(). The plain counters, the latencies and the
// note are shared under m_lock, the flags and peaks are atomic, and Run() reads the results only
// after joining the threads that write them.
class Harness
{
  public:
    explicit Harness(Options options) : o(std::move(options)) {}

    int Run();

  private:
    // Accounts made, confirmed and logged on, in parallel.
    bool MakeAccounts(std::vector<std::unique_ptr<Client>>& clients, const std::string& stem);
    bool Logon(Client& c);
    bool JoinGame(Client& c);
    void Honest(Client& c, int n);
    void Watch();
    void Attack();
    void Sample();
    // Collects remarks on what became of the load, parted by "; ", for the attack field of the
    // final line.
    void Note(const std::string& text)
    {
        std::lock_guard<std::mutex> held(m_lock);
        m_attackNote += (m_attackNote.empty() ? "" : "; ") + text;
    }

    Options o;
    std::string m_gameId;
    // Read from the referee's directory by Run() before anyone joins. JoinGame() needs it, both
    // for the honest clients and for the member the slowreader load makes.
    std::string m_inviteCode;
    // Run() uses it during set-up and then leaves it to Attack(), so only one thread at a time
    // makes calls on it.
    std::unique_ptr<Client> m_referee;
    // Keeps Watch() and Sample() going. It is cleared later than m_honestRunning, so the chat rows
    // of the last honest requests are still counted.
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_honestRunning{true};
    std::mutex m_lock;
    std::vector<double> m_latencies;
    std::vector<double> m_logonLatencies;
    // Guarded by m_lock. m_failed counts answers with a code other than 0. Unanswered requests are
    // not in it and show as the difference between m_sent and m_answered.
    int m_sent = 0, m_answered = 0, m_failed = 0, m_chatOk = 0;
    std::map<std::string, int> m_failures;
    std::atomic<int> m_chatPublished{0};
    std::atomic<long> m_brokerPeak{0}, m_servicesPeak{0}, m_threadsPeak{0};
    std::string m_attackNote;
};

// Stores the token and the player id in the client, after which Call() adds the token to every
// request. An answer of code 0 without a token still counts as a failure.
bool Harness::Logon(Client& c)
{
    // Set-up log-ons come all at once: they may wait for the hashing.
    const Outcome r = c.Call("LOBBY.SERVICE.PLAYER.LOGON",
                             Fields({{"USERNAME", c.userName}, {"PASSWORD", kPassword}}), 60000);
    if (r.code != 0)
        return false;
    c.token = Text(r.body, "SESSION_TOKEN");
    c.playerId = Text(r.body, "PLAYER_ID");
    return !c.token.empty();
}

// Works in two parallel rounds with one step between them: all accounts are added, the outbox is
// read once, then each account is confirmed and logged on. One account that fails makes the whole
// result false, but the others still run to the end, so every failure is printed.
bool Harness::MakeAccounts(std::vector<std::unique_ptr<Client>>& clients, const std::string& stem)
{
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < clients.size(); ++i)
        threads.emplace_back([&, i] {
            Client& c = *clients[i];
            // The random tail keeps names from clashing with those of an earlier run on the same
            // database. The x parts it from the index, so client 1 with a tail starting in 2
            // cannot look like client 12.
            c.userName = stem + std::to_string(i) + "x" + TTID::Generate().str().substr(0, 6);
            // Keeps the name to letters and digits, as it also becomes the local part of the
            // e-mail address. A tail of a-b_9z on honest3x gives honest3xaqbq9z.
            for (char& ch : c.userName)
                if (!std::isalnum(static_cast<unsigned char>(ch)))
                    ch = 'q';
            NetMsg add = Fields({{"USERNAME", c.userName},
                                 {"PASSWORD", kPassword},
                                 {"EMAIL_ADDRESS", c.userName + "@example.org"},
                                 {"PLAYER_NAME", "Load " + std::to_string(i)},
                                 {"LOCATION", "Here"}});
            add.addDt("LAST_PING", NetMsgDt());
            const Outcome r = c.Call("LOBBY.SERVICE.PLAYER.ADD", add, 60000);
            if (r.code != 0) {
                std::fprintf(stderr, "ADD %s: %d %s\n", c.userName.c_str(), r.code,
                             r.reason.c_str());
                ++failed;
            }
            c.playerId = Text(r.body, "PLAYER_ID");
        });
    for (auto& t : threads)
        t.join();
    // The second round uses the same vector. Joining a thread twice throws, so the finished ones
    // must be gone first.
    threads.clear();
    // Has to come after the joins above: only then has each add been answered or given up, and the
    // player ids used as keys are set.
    const auto codes = ConfirmationCodes(o);
    for (size_t i = 0; i < clients.size(); ++i)
        threads.emplace_back([&, i] {
            Client& c = *clients[i];
            auto it = codes.find(c.playerId);
            const Outcome r =
                c.Call("LOBBY.SERVICE.PLAYER.CONFIRM",
                       Fields({{"PLAYER_ID", c.playerId},
                               {"VERIFICATION_CODE", it == codes.end() ? "" : it->second}}),
                       60000);
            if (r.code != 0) {
                std::fprintf(stderr, "confirm %s: %d %s\n", c.userName.c_str(), r.code,
                             r.reason.c_str());
                ++failed;
            } else if (!Logon(c)) {
                std::fprintf(stderr, "logon %s failed\n", c.userName.c_str());
                ++failed;
            }
        });
    for (auto& t : threads)
        t.join();
    return failed == 0;
}

// The order matters: the invitation is redeemed first, then the game joined, then activated for
// this player. The first step that does not return 0 ends it, and nothing already done is taken
// back. Needs a logged-on client.
bool Harness::JoinGame(Client& c)
{
    if (c.Call("LOBBY.SERVICE.GAME.REDEEM_INVITE",
               Fields({{"PLAYER_ID", c.playerId}, {"INVITE_CODE", m_inviteCode}}))
            .code != 0)
        return false;
    NetMsg join = GameFields(m_gameId, c.playerId);
    if (c.Call("LOBBY.SERVICE.GAME.JOIN", join).code != 0)
        return false;
    return c.Call("LOBBY.SERVICE.GAME.ACTIVATE", GameFields(m_gameId, c.playerId)).code == 0;
}

// Sends one request at a time until m_honestRunning is cleared, then finishes the call in hand, so
// it may return a full timeout later.
void Harness::Honest(Client& c, int n)
{
    int turn = n;  // the clients start at different steps
    // Spreads the clients over the period: with 50 of them the offsets run from 0 to 245 ms, which
    // fills the 250 ms evenly instead of sending in bursts.
    auto next = Clock::now() + std::chrono::milliseconds(n * 5);
    while (m_honestRunning.load()) {
        std::this_thread::sleep_until(next);
        // Steps from the planned time and not from now. After a slow answer the next times are
        // already past, so the client sends without a pause until it has caught up, and the
        // average rate holds as long as answers allow.
        next += std::chrono::milliseconds(250);
        Outcome r;
        std::string what;
        const int step = turn++;
        // Every 80th step, so every 20 seconds, is a log-on; the others give 1 to 7. Step 80 gives
        // 0, and step 81 gives 1 + 81 % 7 = 5, a version request. A round of seven has three
        // version requests, two chat lines, a directory and a ping, the ping being value 4 in the
        // default branch.
        switch (step % 80 == 0 ? 0 : 1 + step % 7) {
            case 0:
                what = "logon";
                r = c.Call("LOBBY.SERVICE.PLAYER.LOGON",
                           Fields({{"USERNAME", c.userName}, {"PASSWORD", kPassword}}));
                break;
            case 1:
            case 5:
            case 7:
                what = "version";
                {
                    NetMsg m;
                    m.addI16("DUMMY", 0);
                    r = c.Call("LOBBY.SERVICE.FETCH_VERSION_INFO", m);
                }
                break;
            case 2:
            case 6:
                what = "chat";
                {
                    NetMsg line =
                        Fields({{"MESSAGE", "line " + std::to_string(turn)}, {"TO_ID", ""}});
                    line.addI32("CONTENT_CODE", 0);
                    r = c.Call(m_gameId + ".SERVICE.CHAT", line);
                }
                break;
            case 3:
                what = "directory";
                r = c.Call("LOBBY.SERVICE.GAME.DIRECTORY", Fields({{"PLAYER_ID", c.playerId}}));
                break;
            default:
                what = "ping";
                r = c.Call("LOBBY.SERVICE.PLAYER.PING", Fields({{"PLAYER_ID", c.playerId}}));
                break;
        }
        // Taken only after the answer is in, so that clients never wait for each other's requests,
        // which would spoil the latencies.
        std::lock_guard<std::mutex> held(m_lock);
        ++m_sent;
        if (r.answered) {
            ++m_answered;
            // Refused requests count here as well as successful ones. Unanswered ones do not, so a
            // timeout never shows in the percentiles, only in the failures.
            m_latencies.push_back(r.ms);
            if (what == "logon")
                m_logonLatencies.push_back(r.ms);
            if (r.code != 0) {
                ++m_failed;
                // The key joins the request and its code, such as chat:8, and the final line
                // prints it with its count.
                ++m_failures[what + ":" + std::to_string(r.code)];
            } else if (what == "chat") {
                ++m_chatOk;
            }
        } else {
            ++m_failures[what + ":unanswered"];
        }
    }
}

// Uses a connection of its own and counts rows from the chat list's topic. If it fails it stops
// counting, and later chat lines then show as lost; the message on stderr tells that case apart.
void Harness::Watch()
{
    try {
        cms::ConnectionFactory factory(o.broker);
        auto connection = factory.createConnection();
        connection->start();
        auto session = connection->createSession(cms::Session::AUTO_ACKNOWLEDGE);
        auto topic = session->createTopic(m_gameId + ".LIST.CHAT");
        auto consumer = session->createConsumer(topic.get());
        while (m_running.load()) {
            // The short wait lets the loop see m_running cleared within about 200 ms when no
            // messages come. A timeout gives null, which the cast passes on and the next test
            // skips.
            std::unique_ptr<cms::Message> m = consumer->receive(200);
            const auto* map = dynamic_cast<const cms::MapMessage*>(m.get());
            if (!map || !map->propertyExists("__NetListAction"))
                continue;
            // Batches of changes (not snapshots): count the rows they add.
            if (map->getIntProperty("__NetListAction") != 1)
                continue;
            // One message can carry several rows, each under a name starting with ADD, so names
            // are counted and not messages.
            for (const std::string& name : map->getMapNames())
                if (name.rfind("ADD", 0) == 0)
                    ++m_chatPublished;
        }
        connection->close();
    } catch (const cms::CMSException& ex) {
        std::fprintf(stderr, "watcher: %s\n", ex.getMessage().c_str());
    }
}

// Only this thread writes the peaks, so a load followed by a store is enough. A rise that comes
// and goes between two samples, 200 ms apart, is not seen.
void Harness::Sample()
{
    while (m_running.load()) {
        m_brokerPeak = std::max(m_brokerPeak.load(), StatusValue(o.brokerPid, "VmRSS:"));
        m_servicesPeak = std::max(m_servicesPeak.load(), StatusValue(o.servicesPid, "VmRSS:"));
        m_threadsPeak = std::max(m_threadsPeak.load(), StatusValue(o.servicesPid, "Threads:"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

void Harness::Attack()
{
    // Ends before the honest clients do, so that the time after the load is measured too. With 20
    // seconds this thread starts at second 2 and has 14 seconds, while the clients go on to second
    // 20. Short runs still get 2 seconds. A call under way at the deadline is finished, and Run()
    // waits for it.
    const auto deadline = Clock::now() + std::chrono::seconds(std::max(2, o.seconds - 6));
    try {
        if (o.attack == "replyto") {
            Client attacker(o.broker);
            NetMsg m;
            m.addI16("DUMMY", 0);
            const std::vector<unsigned char> body = NetMsgBody(m);
            auto destination = attacker.Session().createQueue("LOBBY.SERVICE.FETCH_VERSION_INFO");
            int sent = 0, refused = 0;
            while (Clock::now() < deadline && sent < 30000) {
                try {
                    auto replyTo =
                        attacker.Session().createQueue("LOAD.REPLY." + std::to_string(sent));
                    auto message = attacker.Session().createBytesMessage(body.data(), body.size());
                    message->setCMSReplyTo(replyTo.get());
                    // Nothing waits for the answers. The last argument is the time to live, and 0
                    // means that the request does not expire.
                    attacker.Producer().send(destination.get(), message.get(),
                                             cms::DeliveryMode::NON_PERSISTENT, 4, 0);
                } catch (const cms::CMSException&) {
                    ++refused;
                }
                // Counts tries, refused ones included, and also names the next queue, so a name is
                // not used twice even after a refusal.
                ++sent;
            }
            Note("sent " + std::to_string(sent) + " with a queue as reply-to, " +
                 std::to_string(refused) + " refused at the send");
        } else if (o.attack == "slowreader") {
            // A member of the game fills the data dictionary.
            std::vector<std::unique_ptr<Client>> member;
            member.push_back(std::make_unique<Client>(o.broker));
            if (!MakeAccounts(member, "slow") || !JoinGame(*member[0])) {
                Note("could not make the member");
                return;
            }
            Client& c = *member[0];
            const std::string big(64 * 1024, 'x');
            int rows = 0;
            // Stops at the first row refused, before the count goes up, so rows is the number
            // taken. At most 400 rows make 25 MiB.
            for (; rows < 400 && Clock::now() < deadline; ++rows) {
                NetMsg set =
                    Fields({{"PLAYER_ID", c.playerId}, {"VARIABLE", "#big"}, {"VALUE", big}});
                set.addI32("TREAT_AS", 2);
                if (c.Call(m_gameId + ".SERVICE.DATA_DICTIONARY.ARRAY_ADD", set).code != 0)
                    break;
            }
            // A peer that subscribes and never reads.
            const std::string url = o.broker;
            const int port = std::atoi(url.substr(url.rfind(':') + 1).c_str());
            RawOpenWireClient stuck(port);
            int subscribed = 0;
            for (const char* list :
                 {".LIST.DATA_DICTIONARY", ".LIST.CHAT", ".LIST.MEMBERS", ".LIST.DURODIVES"})
                subscribed += stuck.Subscribe(101, m_gameId + list) ? 1 : 0;
            int asked = 0;
            // Twelve rounds over four lists make 48 requests. They name no reply topic and nobody
            // here waits, since the snapshots are meant for the peer that does not read.
            for (int i = 0; i < 12; ++i)
                for (const char* list :
                     {".LIST.DATA_DICTIONARY", ".LIST.CHAT", ".LIST.MEMBERS", ".LIST.DURODIVES"}) {
                    auto topic = c.Session().createTopic(m_gameId + list + std::string(".INITIAL"));
                    auto ask = c.Session().createBytesMessage();
                    c.Producer().send(topic.get(), ask.get());
                    ++asked;
                }
            Note(std::to_string(rows) + " rows of 64 KiB taken, " + std::to_string(subscribed) +
                 " lists held unread, " + std::to_string(asked) + " snapshots asked");
            // Keeps stuck in scope, and so its subscriptions open and unread, until the deadline.
            // Returning earlier would destroy it and end the load.
            while (Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else if (o.attack == "bigreply") {
            std::vector<std::unique_ptr<Client>> owner;
            owner.push_back(std::make_unique<Client>(o.broker));
            if (!MakeAccounts(owner, "big")) {
                Note("could not make the account");
                return;
            }
            Client& c = *owner[0];
            // 262,080 bytes, 64 short of 256 KiB. All 66 pictures together come to 17,297,280
            // bytes, a little over 16 MiB.
            const std::vector<uint8_t> picture(256 * 1024 - 64, 0x5a);
            int made = 0;
            for (int i = 0; i < 66 && Clock::now() < deadline; ++i) {
                NetMsg m = NewGame(c, TTID::Generate().str(), "Big " + std::to_string(i));
                m.addOpaque("IMAGE_DATA", picture.data(), uint32_t(picture.size()));
                if (c.Call("LOBBY.SERVICE.GAME.NEW", m).code == 0)
                    ++made;
            }
            const Outcome dir =
                c.Call("LOBBY.SERVICE.GAME.DIRECTORY", Fields({{"PLAYER_ID", c.playerId}}));
            NetMsg doodle;
            doodle.addString("DURODIVE_ID", TTID::Generate().str());
            doodle.addI32("COUNT", 0);
            // The division gives 258 characters, so 65,000 fields carry 16,770,000 bytes of text,
            // just under 16 MiB before the field names and the encoding are added.
            const std::string pad((16u << 20) / 65000, 'p');
            for (int i = 0; i < 65000; ++i)
                doodle.addString(("F" + std::to_string(i)).c_str(), pad);
            // Sent by the referee because the doodle goes to the shared game, which the account
            // made for this load has not joined.
            const Outcome relayed = m_referee->Call(m_gameId + ".SERVICE.DURODIVE.DOODLE", doodle);
            Note(std::to_string(made) + " games made; directory " +
                 (dir.answered ? "CODE " + std::to_string(dir.code) + " (" +
                                     std::to_string(dir.body.length()) + " bytes)"
                               : std::string("unanswered")) +
                 "; 16 MiB doodle " +
                 (relayed.answered ? "CODE " + std::to_string(relayed.code)
                                   : std::string("unanswered")));
        } else if (o.attack == "chatextra") {
            NetMsg line = Fields({{"MESSAGE", "extra"}, {"TO_ID", ""}});
            line.addI32("CONTENT_CODE", 0);
            // Half of 23 MiB is 12,058,624 bytes, which is 11.5 MiB in whole numbers.
            const std::string extra((23u << 20) / 2, 'e');
            line.addString("EXTRA", extra);
            const Outcome big = m_referee->Call(m_gameId + ".SERVICE.CHAT", line, 30000);
            NetMsg after = Fields({{"MESSAGE", "the referee speaks"}, {"TO_ID", ""}});
            after.addI32("CONTENT_CODE", 0);
            // An ordinary line from the same client straight after the big one shows whether the
            // game's chat still answers.
            const Outcome next = m_referee->Call(m_gameId + ".SERVICE.CHAT", after);
            Note("11.5 MiB EXTRA: " +
                 (big.answered ? "CODE " + std::to_string(big.code) : std::string("unanswered")) +
                 "; the referee's next line: " +
                 (next.answered ? "CODE " + std::to_string(next.code) : std::string("unanswered")));
        } else if (o.attack == "logon") {
            // Half on the attacker's connection, half each on a fresh one.
            Client attacker(o.broker);
            Note(FloodLogons(50, deadline, [&](int n, const NetMsg& logon) {
                Client fresh(o.broker);
                // Odd numbers go out on a fresh connection and even ones on the shared one, about
                // 25 a second each. The shared client outlives the calls because FloodLogons()
                // joins its threads before it returns.
                return (n % 2 ? fresh : attacker).Call("LOBBY.SERVICE.PLAYER.LOGON", logon, 3000);
            }));
        } else if (o.attack == "logonmany") {
            // The connections first (in parallel); the flood then lasts as
            // long as the attack would have.
            const auto start = Clock::now();
            std::vector<std::unique_ptr<Client>> from(200);
            std::vector<std::thread> opening;
            for (size_t t = 0; t < 8; ++t)
                opening.emplace_back([&, t] {
                    // Each of the 8 threads fills every eighth slot (thread 0 takes 0, 8, 16 and
                    // so on), 25 each, so no slot is written twice and no lock is needed. A
                    // connection that fails leaves its slot null, and those are removed below.
                    for (size_t i = t; i < from.size(); i += 8) {
                        try {
                            from[i] = std::make_unique<Client>(o.broker);
                        } catch (const cms::CMSException&) {
                        }
                    }
                });
            for (auto& t : opening)
                t.join();
            from.erase(std::remove(from.begin(), from.end(), nullptr), from.end());
            if (from.empty()) {
                Note("no connection for the flood");
                return;
            }
            // The time spent opening the connections is added back at the end, so the flood may
            // outlast the deadline. Run() waits for it before it stops the honest clients.
            Note("from " + std::to_string(from.size()) + " connections: " +
                 FloodLogons(100, Clock::now() + (deadline - start),
                             [&](int n, const NetMsg& logon) {
                                 // Takes the connections in turn: with all 200 open and 100
                                 // log-ons a second, each is used once every 2 seconds.
                                 return from[size_t(n) % from.size()]->Call(
                                     "LOBBY.SERVICE.PLAYER.LOGON", logon, 3000);
                             }));
        } else if (o.attack == "games") {
            std::vector<std::unique_ptr<Client>> owner;
            owner.push_back(std::make_unique<Client>(o.broker));
            if (!MakeAccounts(owner, "many")) {
                Note("could not make the account");
                return;
            }
            Client& c = *owner[0];
            // Read before the first game is made, so that the note shows the change in the
            // services' threads.
            const long before = StatusValue(o.servicesPid, "Threads:");
            int made = 0, hosted = 0;
            for (int i = 0; i < 40 && Clock::now() < deadline; ++i) {
                const std::string id = TTID::Generate().str();
                if (c.Call("LOBBY.SERVICE.GAME.NEW", NewGame(c, id, "Many " + std::to_string(i)))
                        .code != 0)
                    continue;
                ++made;
                if (c.Call("LOBBY.SERVICE.GAME.ACTIVATE", GameFields(id, c.playerId)).code == 0)
                    ++hosted;
            }
            Note(std::to_string(made) + " games made, " + std::to_string(hosted) +
                 " hosted; services threads " + std::to_string(before) + " -> " +
                 std::to_string(StatusValue(o.servicesPid, "Threads:")));
        }
    } catch (const cms::CMSException& ex) {
        // Turns a failed connection or send into part of the note. Leaving the thread's function,
        // the exception would end the program before the figures are printed.
        Note(std::string("attacker: ") + ex.getMessage());
    }
}

// Returns 1 if the referee, the game, an account or a join fails, as the figures would then mean
// little. Once the load has run it returns 0 whatever the figures say, so the caller has to judge
// the printed line.
int Harness::Run()
{
    // The referee and the game.
    std::vector<std::unique_ptr<Client>> referee;
    referee.push_back(std::make_unique<Client>(o.broker));
    if (!MakeAccounts(referee, "ref")) {
        std::fprintf(stderr, "no referee\n");
        return 1;
    }
    m_referee = std::move(referee[0]);
    m_gameId = TTID::Generate().str();
    if (m_referee->Call("LOBBY.SERVICE.GAME.NEW", NewGame(*m_referee, m_gameId, "Load table"))
                .code != 0 ||
        m_referee->Call("LOBBY.SERVICE.GAME.ACTIVATE", GameFields(m_gameId, m_referee->playerId))
                .code != 0) {
        std::fprintf(stderr, "no game\n");
        return 1;
    }
    const Outcome dir = m_referee->Call("LOBBY.SERVICE.GAME.DIRECTORY",
                                        Fields({{"PLAYER_ID", m_referee->playerId}}));
    // Each game is a nested message in the answer, and fields that are not messages are skipped.
    // If the game is not listed, m_inviteCode stays empty.
    for (uint32_t i = 0; i < dir.body.getFieldCount(); ++i)
        if (const NetMsg* row = dir.body.fieldAt(i).msgValue())
            if (Text(*row, "GAME_ID") == m_gameId)
                m_inviteCode = Text(*row, "INVITE_CODE");

    std::vector<std::unique_ptr<Client>> honest;
    for (int i = 0; i < o.honest; ++i)
        honest.push_back(std::make_unique<Client>(o.broker));
    if (!MakeAccounts(honest, "honest")) {
        std::fprintf(stderr, "accounts failed\n");
        return 1;
    }
    {
        std::atomic<int> failed{0};
        std::vector<std::thread> joins;
        for (auto& c : honest)
            joins.emplace_back([&, client = c.get()] {
                if (!JoinGame(*client))
                    ++failed;
            });
        for (auto& t : joins)
            t.join();
        if (failed) {
            std::fprintf(stderr, "%d joins failed\n", failed.load());
            return 1;
        }
    }

    std::thread sampler([this] { Sample(); });
    std::thread watcher([this] { Watch(); });
    // Gives the watcher time to subscribe. A topic does not deliver what was published before, so
    // earlier chat rows would be counted as lost.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<std::thread> players;
    for (int i = 0; i < o.honest; ++i)
        players.emplace_back([this, &honest, i] { Honest(*honest[i], i); });
    // Two seconds of honest play alone before the load begins.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::thread attacker([this] { Attack(); });
    // Together with the two seconds above this makes the whole length: 2 + 18 for 20 seconds. The
    // join after it can take longer, and the honest clients play on until it returns.
    std::this_thread::sleep_until(Clock::now() + std::chrono::seconds(std::max(1, o.seconds - 2)));
    attacker.join();
    m_honestRunning = false;
    for (auto& t : players)
        t.join();
    // The last chat rows arrive.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    m_running = false;
    watcher.join();
    sampler.join();

    // Does the broker still take a new client and answer it?
    bool fresh = false;
    // Asked only after everything else has stopped, so it tells whether the broker and services
    // still serve a newcomer. A connection that throws and an answer other than 0 both print as
    // NO.
    try {
        Client probe(o.broker);
        NetMsg m;
        m.addI16("DUMMY", 0);
        fresh = probe.Call("LOBBY.SERVICE.FETCH_VERSION_INFO", m).code == 0;
    } catch (const cms::CMSException&) {
    }

    // No lock is needed from here on, since the threads that write these figures have been joined.
    std::sort(m_latencies.begin(), m_latencies.end());
    std::sort(m_logonLatencies.begin(), m_logonLatencies.end());
    // Takes the value at the rank, without interpolation. Of 9 sorted values q = 0.5 gives index
    // 4, the middle one; q = 1.0 gives 9, which is cut to 8, the largest. An empty list gives 0.
    const auto quantile = [](const std::vector<double>& sorted, double q) {
        return sorted.empty() ? 0.0
                              : sorted[std::min(sorted.size() - 1, size_t(q * sorted.size()))];
    };
    const auto at = [&](double q) { return quantile(m_latencies, q); };
    // The watcher counts every chat row, also the referee's lines in the chatextra load, which
    // m_chatOk leaves out. The difference can thus fall below zero, hence the max, and the figure
    // is the least number lost, not an exact one.
    const int lost = std::max(0, m_chatOk - m_chatPublished.load());
    std::string failures;
    for (const auto& [what, count] : m_failures)
        failures += (failures.empty() ? "" : ",") + what + "=" + std::to_string(count);
    std::printf(
        "%-10s honest=%d sent=%d answered=%d failed=%d p50=%.0fms p95=%.0fms max=%.0fms "
        "logons=%zu logon_p95=%.0fms logon_max=%.0fms chat_ok=%d chat_lost=%d broker_rss=%ldMiB "
        "services_rss=%ldMiB services_threads=%ld "
        "new_client=%s failures=[%s] attack=[%s]\n",
        o.attack.c_str(), o.honest, m_sent, m_answered, m_failed, at(0.5), at(0.95),
        m_latencies.empty() ? 0.0 : m_latencies.back(), m_logonLatencies.size(),
        quantile(m_logonLatencies, 0.95), quantile(m_logonLatencies, 1.0), m_chatOk, lost,
        m_brokerPeak.load() / 1024, m_servicesPeak.load() / 1024,
        StatusValue(o.servicesPid, "Threads:"), fresh ? "answered" : "NO", failures.c_str(),
        m_attackNote.c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

// Reads the options in pairs of name and value. A bad command line returns 2, which keeps it apart
// from the 1 that Run() gives for a failed set-up.
int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--broker")
            o.broker = value;
        else if (key == "--database")
            o.database = value;
        else if (key == "--services")
            o.services = value;
        else if (key == "--attack")
            o.attack = value;
        else if (key == "--honest")
            o.honest = std::max(1, std::min(200, std::atoi(value.c_str())));
        else if (key == "--seconds")
            o.seconds = std::max(5, std::min(120, std::atoi(value.c_str())));
        else if (key == "--broker-pid")
            o.brokerPid = std::atoi(value.c_str());
        else if (key == "--services-pid")
            o.servicesPid = std::atoi(value.c_str());
        else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }
    if (o.broker.empty() || o.database.empty() || o.services.empty()) {
        std::fprintf(stderr,
                     "usage: tavrinel-load --broker URL --database DB --services BIN --attack NAME "
                     "[--honest N] [--seconds S] [--broker-pid P] [--services-pid P]\n");
        return 2;
    }
    return Harness(o).Run();
}
