// The lobby's player requests: log-on and log-off, ping, account creation and
// confirmation, and password reset by a mailed code.
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSessionToken.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/ServiceLog.h"
#include "services/lobby/LobbyRandom.h"
#include "services/lobby/LobbyRequest.h"
#include "services/lobby/LobbyService.h"
#include "services/lobby/LobbyText.h"

namespace {

// Carries an account from creation to log-off. AddPlayer stores it and mails a code, Confirm
// redeems that code, and until then Logon refuses the account. Logon passes the gate in m_logons,
// compares the password, creates the session whose token goes back to the client, and opens the
// player's list; Logoff ends that session and closes the list with the last one. Password mails a
// reset code that ResetPassword takes together with the new password. Password work runs inside
// Hashing, which limits it to the gate's slots, and both kinds of code are answered through
// ReplyToCode.
constexpr size_t kCodeLength = 8;
// How long a log-on waits for a hashing slot: well inside the 7 s its
// client waits.
constexpr std::chrono::milliseconds kHashSlotWait{4000};
// One text for every failed log-on, whatever failed.
const char* const kLogonFailed = "Invalid user name or password.";
// Sent by AddPlayer and ResetPassword when IsValidPassword says no, so the text has to change
// along with that function.
const char* const kPasswordRule =
    "A password has at least 8 characters with a digit, an upper-case and a lower-case letter, "
    "and no blank.";

// Lets a player type a mailed code in groups: "ABCD 2345" becomes "ABCD2345". Codes are drawn from
// letters and digits, so no real symbol is lost. Only spaces and tabs go; letter case is left as
// it is.
std::string WithoutBlanks(const std::string& text)
{
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\t')
            out.push_back(c);
    return out;
}

// Answers a request that used a one-time code; true when it was accepted.
bool ReplyToCode(LobbyRequest& r, LobbyStore::CodeResult result)
{
    switch (result) {
        case LobbyStore::CodeResult::Accepted:
            r.Ok();
            return true;
        case LobbyStore::CodeResult::Wrong:
            r.Refuse(kLobbyNotFound, "This code is not valid.");
            return false;
        case LobbyStore::CodeResult::TooManyAttempts:
            r.Refuse(kLobbyTooManyTries,
                     "Too many wrong codes were tried. Please wait a quarter of an hour and try "
                     "again.");
            return false;
    }
    return false;
}

}  // namespace

// Runs work on the calling thread while holding a slot, so the lambdas may capture the caller's
// locals by reference. The slot is given back when the pointer goes out of scope, even if work
// throws. On false work has not run and the refusal has been sent, so the caller just returns.
bool LobbyService::Hashing(LobbyRequest& r, LogonGate::Standing standing,
                           const std::function<void()>& work)
{
    const std::unique_ptr<LogonGate::Slot> slot =
        m_logons.TakeSlot(standing, kHashSlotWait, LogonGate::Clock::now());
    if (!slot) {
        r.Refuse(kLobbyServiceFailed, "The lobby is busy just now. Please try again in a moment.");
        return false;
    }
    work();
    return true;
}

void LobbyService::Logon(LobbyRequest& r)
{
    // Read directly and not with r.Text: a missing field or one that is not a string becomes an
    // empty text and takes the same path as any other log-on, with no reply of its own.
    const NetMsgField* user = r.Message().findField("USERNAME");
    const NetMsgField* pass = r.Message().findField("PASSWORD");
    const std::string userName = user && user->getType() == NETMSG_STRING ? user->textValue() : "";
    const std::string password = pass && pass->getType() == NETMSG_STRING ? pass->textValue() : "";
    // Unknown user, unconfirmed account and wrong password look alike: the
    // same reply after the same hashing work. Over-long texts are refused
    // before any lookup, whoever they name.
    if (userName.size() > LobbyLimits::kUserName || password.size() > LobbyLimits::kPassword) {
        r.Refuse(kLobbyLogonFailed, kLogonFailed);
        return;
    }
    // Tries after failures wait, per account and per connection, and the
    // hashing runs on a few slots: a stream of wrong log-ons costs little
    // and real ones still find a slot.
    const std::string& connection = r.SenderConnection();
    // Comes before the lookup and the hashing, so a try that has to wait costs neither.
    if (!m_logons.MayTry(userName, connection, LogonGate::Clock::now())) {
        TT_LOG(wxLOG_Info, SV_LOG_LOBBY, "Log-on of %s refused: too many tries",
               ttFromUtf8(userName));
        r.Refuse(kLobbyTooManyTries,
                 "Too many log-ons failed. Please wait a little and try again.");
        return;
    }
    std::optional<PlayerRecord> player = m_store.PlayerByUserName(userName);
    bool matches = false;
    const LogonGate::Standing standing =
        m_logons.StandingOf(userName, connection, LogonGate::Clock::now());
    // Both branches do password work, so the time taken does not show whether the account exists.
    // An account without a usable hash, with 0 iterations, takes the second branch and cannot
    // match.
    if (!Hashing(r, standing, [&] {
            if (player && player->password.iterations > 0)
                matches = player->password.Matches(password);
            else
                SpendPasswordWork(password, m_options.hashIterations);
        }))
        return;
    // matches can be true only if a player was found, so the dereference behind it holds.
    // Confirmation is tested after the hashing, and an unconfirmed account counts as a failed try
    // even with the right password.
    if (!matches || !player->confirmed) {
        m_logons.Failed(userName, connection, LogonGate::Clock::now());
        TT_LOG(wxLOG_Info, SV_LOG_LOBBY, "Log-on refused for %s", ttFromUtf8(userName));
        r.Refuse(kLobbyLogonFailed, kLogonFailed);
        return;
    }
    m_logons.Succeeded(userName, connection, LogonGate::Clock::now());
    const int64_t now = Now();
    const std::string token = m_store.CreateSession(player->playerId, now);
    m_store.SetLastPing(player->playerId, now);
    // The list is there before the client asks for its snapshot.
    m_lists.Open(player->playerId, now);
    NetMsg reply;
    reply.addString("LOCATION", player->location);
    reply.addString("NAME", player->playerName);
    reply.addString("PLAYER_ID", player->playerId);
    reply.addString("GAMER_TAG", player->GamerTag());
    reply.addString(NET_SESSION_TOKEN_FIELD, token);
    // The voice service is optional; without it the reply has no VOICE_PASSWORD.
    if (m_voice)
        reply.addString("VOICE_PASSWORD", m_voice->Provision(player->playerId));
    TT_LOG(wxLOG_Info, SV_LOG_LOBBY, "%s logged on", ttFromUtf8(player->playerId));
    r.Ok(&reply);
    m_lists.RefreshEverywhere(player->playerId, now);
}

void LobbyService::Logoff(LobbyRequest& r)
{
    std::string player;
    if (!Authenticate(r, player) || !r.Claimed("PLAYER_ID", player))
        return;
    std::optional<std::string> gameId;
    // Read before anything is changed, so a refused field leaves the session and the presence in
    // the game as they were.
    if (!r.OptionalText("GAME_ID", 64, "The game id", gameId))
        return;
    // Leaving a game ends the player's presence in it.
    if (gameId)
        m_games.SetInactive(*gameId, player);
    // Must come before HasSession, which would otherwise still find the session that is ending.
    m_store.EndSession(r.SessionToken());
    const int64_t now = Now();
    // A player may be logged on more than once. With two sessions the first log-off leaves the
    // active game and the list alone, and the second clears the one and closes the other.
    if (!m_store.HasSession(player, now)) {
        m_store.SetActiveGame(player, std::string());
        m_lists.Close(player);
    }
    TT_LOG(wxLOG_Info, SV_LOG_LOBBY, "%s logged off", ttFromUtf8(player));
    r.Ok();
    m_lists.RefreshEverywhere(player, now);
}

// Renews the last-ping time that Logon first set, then refreshes the lists with that same time.
void LobbyService::Ping(LobbyRequest& r)
{
    std::string player;
    if (!Authenticate(r, player) || !r.Claimed("PLAYER_ID", player))
        return;
    const int64_t now = Now();
    m_store.SetLastPing(player, now);
    r.Ok();
    m_lists.RefreshEverywhere(player, now);
}

void LobbyService::Password(LobbyRequest& r)
{
    // The pass phrase the client sends is the same for every client and is
    // no authority: the account's owner gets a one-time code by mail, and the
    // answer is the same whether the id names an account or not.
    std::optional<std::string> playerId;
    const bool readable = r.OptionalText("PLAYER_ID", 64, "The player id", playerId);
    // An id of the wrong form is not looked up. It ends in the same OK as an unknown one.
    if (readable && playerId && IsLobbyId(*playerId)) {
        if (const std::optional<PlayerRecord> player = m_store.PlayerById(*playerId)) {
            const int64_t now = Now();
            // Eight symbols out of 31 give about 850 thousand million codes.
            const std::string code = NewLobbyCode(kCodeLength);
            // Stored before it is mailed, so the code in the mail is one the store already knows.
            // The mail's "one hour" has to agree with kResetCodeSeconds.
            m_store.PutCode(player->playerId, LobbyStore::CodeKind::Reset, code,
                            now + LobbyStore::kResetCodeSeconds);
            m_store.Mail(player->playerId, player->email, "Your password reset code",
                         "Your password reset code is " + code +
                             ". It is valid for one hour. If you did not ask for it, "
                             "ignore this mail.",
                         now);
        }
    }
    // A field that could not be read may have been answered already, and a request gets one reply.
    if (!r.Replied())
        r.Ok();
}

// Needs no session, since someone who forgot the password cannot log on; the mailed code stands in
// for it.
void LobbyService::ResetPassword(LobbyRequest& r)
{
    std::string playerId, code, password;
    if (!r.Text("PLAYER_ID", 64, "The player id", playerId, true) ||
        !r.Text("RESET_CODE", LobbyLimits::kCode, "The reset code", code, true) ||
        !r.Text("PASSWORD", LobbyLimits::kPassword, "The password", password, true))
        return;
    // Checked before the code is used, so a password that breaks the rule costs neither a hashing
    // slot nor a try at the code.
    if (!IsValidPassword(password)) {
        r.Refuse(kLobbyBadRequest, kPasswordRule);
        return;
    }
    PasswordHash hash;
    // The store takes the finished hash together with the code, so the hashing comes first, even
    // for a code that turns out wrong.
    if (!Hashing(r, LogonGate::Standing::Unknown,
                 [&] { hash = PasswordHash::Make(password, m_options.hashIterations); }))
        return;
    ReplyToCode(r, m_store.ResetPassword(playerId, WithoutBlanks(code), hash, Now()));
}

void LobbyService::AddPlayer(LobbyRequest& r)
{
    NewAccount account;
    std::string password;
    if (!r.Text("USERNAME", LobbyLimits::kUserName, "The user name", account.userName, true) ||
        !r.Text("PASSWORD", LobbyLimits::kPassword, "The password", password, true) ||
        !r.Text("EMAIL_ADDRESS", LobbyLimits::kEmail, "The e-mail address", account.email, true) ||
        !r.Text("PLAYER_NAME", LobbyLimits::kPlayerName, "The display name", account.playerName) ||
        !r.Text("LOCATION", LobbyLimits::kLocation, "The location", account.location))
        return;
    if (!IsValidUserName(account.userName)) {
        r.Refuse(kLobbyBadRequest,
                 "A user name has 6 to 24 letters, digits or underscores and starts with a "
                 "letter.");
        return;
    }
    if (!IsValidEmail(account.email)) {
        r.Refuse(kLobbyBadRequest, "The e-mail address is not valid.");
        return;
    }
    if (!IsValidPassword(password)) {
        r.Refuse(kLobbyBadRequest, kPasswordRule);
        return;
    }
    const char* const taken = "An account with this user name or e-mail address already exists.";
    // Spares the hashing for a name that is plainly taken. It looks at the name alone; a clash of
    // e-mail addresses comes out in m_store.AddPlayer below.
    if (m_store.UserNameTaken(account.userName)) {
        r.Refuse(kLobbyExists, taken);
        return;
    }
    if (!Hashing(r, LogonGate::Standing::Unknown, [&] {
            account.password = PasswordHash::Make(password, m_options.hashIterations);
        }))
        return;
    const int64_t now = Now();
    std::string playerId;
    // Decides for good, as the name may have been taken while the password was hashed. The text is
    // the one used above, so it does not say whether name or address clashed. The new id is used
    // only after Added.
    if (m_store.AddPlayer(account, now, playerId) != LobbyStore::AddResult::Added) {
        r.Refuse(kLobbyExists, taken);
        return;
    }
    const std::string code = NewLobbyCode(kCodeLength);
    m_store.PutCode(playerId, LobbyStore::CodeKind::Confirm, code,
                    now + LobbyStore::kConfirmCodeSeconds);
    m_store.Mail(playerId, account.email, "Your confirmation code",
                 "Your confirmation code is " + code +
                     ". Enter it in the lobby to confirm your account; it is valid for a day.",
                 now);
    TT_LOG(wxLOG_Info, SV_LOG_LOBBY, "Account %s made for %s", ttFromUtf8(playerId),
           ttFromUtf8(account.userName));
    NetMsg reply;
    // The client has to send this id back with the code, as Confirm asks for both.
    reply.addString("PLAYER_ID", playerId);
    r.Ok(&reply);
}

// Reserves nothing: a name that is free now may be gone by the time of AddPlayer, which checks
// again. The form is tested first, so a malformed name is not looked up.
void LobbyService::CheckUserName(LobbyRequest& r)
{
    std::string userName;
    if (!r.Text("USERNAME", LobbyLimits::kUserName, "The user name", userName, true))
        return;
    if (!IsValidUserName(userName))
        r.Refuse(kLobbyBadRequest, "This is not a valid user name.");
    else if (m_store.UserNameTaken(userName))
        r.Refuse(kLobbyExists, "This user name is taken.");
    else
        r.Ok();
}

// Runs without a session, because Logon gives none to an unconfirmed account. ReplyToCode sends
// the answer; its result just decides whether the confirmation is logged.
void LobbyService::Confirm(LobbyRequest& r)
{
    std::string playerId, code;
    if (!r.Text("PLAYER_ID", 64, "The player id", playerId, true) ||
        !r.Text("VERIFICATION_CODE", LobbyLimits::kCode, "The code", code, true))
        return;
    if (ReplyToCode(r, m_store.ConfirmAccount(playerId, WithoutBlanks(code), Now())))
        TT_LOG(wxLOG_Info, SV_LOG_LOBBY, "Account %s confirmed", ttFromUtf8(playerId));
}
