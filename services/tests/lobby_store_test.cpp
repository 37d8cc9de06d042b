// The lobby's storage without a broker: password hashes, text bounds and
// account rules, the database (schema version, reopening, codes, sessions,
// friendships, games), its statements, and the rules folder.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TtGameLib/tests/support/FileTestSupport.h"
#include "services/game/GameStore.h"
#include "services/lobby/LobbyRandom.h"
#include "services/lobby/LobbyStore.h"
#include "services/lobby/LobbyText.h"
#include "services/lobby/PasswordHash.h"
#include "services/lobby/RuleSystems.h"
#include "services/lobby/Sqlite.h"

namespace {

// Writes two lower-case digits a byte, high half first: 0x5a becomes "5a". The 64 bytes derived
// below therefore compare with a text of 128 digits.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

TEST(LobbySecretsTest, Pbkdf2MatchesTheStandardVectorAndHashesAreSalted)
{
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256 of "passwd" and "salt", c = 1.
    EXPECT_EQ(
        "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
        "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783",
        Hex(Pbkdf2Sha256("passwd", {'s', 'a', 'l', 't'}, 1, 64)));

    // Hashing one password twice gives two salts and so two hashes. Stored hashes can therefore
    // not be compared with each other; a password is checked through Matches.
    const PasswordHash a = PasswordHash::Make("Secret99", 1000);
    const PasswordHash b = PasswordHash::Make("Secret99", 1000);
    EXPECT_EQ(16u, a.salt.size());
    EXPECT_EQ(32u, a.hash.size());
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.hash, b.hash);
    EXPECT_TRUE(a.Matches("Secret99"));
    EXPECT_FALSE(a.Matches("secret99"));
    EXPECT_FALSE(a.Matches(""));
    // The copy keeps the salt and hash of the right password, so the iteration count of zero alone
    // must make Matches refuse it.
    PasswordHash broken = a;
    broken.iterations = 0;
    EXPECT_FALSE(broken.Matches("Secret99"));
}

TEST(LobbySecretsTest, IdsCodesAndTokensHaveTheirForms)
{
    // A set drops duplicates, so its size of 200 after the loop shows that no id came twice.
    std::set<std::string> ids;
    for (int i = 0; i < 200; ++i) {
        const std::string id = NewLobbyId();
        ASSERT_TRUE(IsLobbyId(id)) << id;
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(id[0]))) << id;
        ids.insert(id);
        const std::string code = NewLobbyCode(8);
        ASSERT_EQ(8u, code.size());
        // Codes leave out characters that are easily mistaken for one another, and equal their own
        // upper-case form, so a typed code can be compared without regard to case.
        EXPECT_EQ(std::string::npos, code.find_first_of("01OIL")) << code;
        EXPECT_EQ(code, AsciiUpper(code));
        const int32_t n = RandomNumber(1000, 9999);
        EXPECT_GE(n, 1000);
        EXPECT_LE(n, 9999);
    }
    EXPECT_EQ(200u, ids.size());
    // The argument counts random bytes, not characters: 32 bytes give 64 hex digits.
    const std::string token = RandomHex(32);
    EXPECT_EQ(64u, token.size());
    EXPECT_EQ(std::string::npos, token.find_first_not_of("0123456789abcdef"));
    // The unequal pairs differ in the last character and in length. A comparison that stopped at
    // the end of the shorter text would accept "abc" for "abcd".
    EXPECT_TRUE(SameSecret("abc", "abc"));
    EXPECT_FALSE(SameSecret("abc", "abd"));
    EXPECT_FALSE(SameSecret("abc", "abcd"));
}

TEST(LobbyTextTest, BoundsCountBytesAndRefuseBrokenUtf8)
{
    const std::string e = "\xC3\xA9";  // é, two bytes
    // 128 characters of two bytes make exactly 256 bytes, which still fits. One "a" more makes 257
    // bytes but just 129 characters, so its refusal shows that bytes are counted.
    std::string atBound;
    for (int i = 0; i < 128; ++i)
        atBound += e;
    EXPECT_EQ("", TextProblem(atBound, 256, "The name"));
    EXPECT_EQ("The name is longer than 256 bytes.", TextProblem(atBound + "a", 256, "The name"));
    // Quotes and SQL words are no problem of a text: length and encoding are judged, not what the
    // text says.
    EXPECT_EQ("", TextProblem("'; DROP TABLE players; --", 256, "The name"));
    struct Case
    {
        const char* bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"plain", true},
        {"\xE2\x82\xAC euro", true},
        {"\xF0\x9F\x8E\xB2 die", true},
        {"\xC3", false},              // cut inside a character
        {"\xC0\xAF", false},          // overlong "/"
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(c.utf8, IsUtf8(c.bytes));
    }
    // One byte is well within the bound of 10, so the encoding alone causes this message.
    EXPECT_EQ("The location is not valid UTF-8 text.", TextProblem("\xC3", 10, "The location"));
}

TEST(LobbyTextTest, AccountRulesAreTheClientsOwn)
{
    // Shared by the three tables below, which hold user names, mail addresses and passwords in
    // turn.
    struct Case
    {
        const char* text;
        bool valid;
    };
    // Names have 6 to 24 characters: the texts of 6 and 24 pass, those of 5 and 25 fail. A digit
    // or underscore may not come first, though a hyphen may, and an underscore is fine at the end.
    // The literal with the accented letter is split because a hex escape would otherwise swallow
    // the "bcdef" after it.
    const Case names[] = {
        {"abcdef", true},
        {"abc.d-ef", true},
        {"a23456789012345678901234", true},
        {"abcde", false},
        {"a234567890123456789012345", false},
        {"1abcdef", false},
        {"_abcdef", false},
        {"abcdef_", true},
        {"-abcdefg", true},
        {"abc def", false},
        {"abcd!e", false},
        {"\xC3\xA9"
         "bcdefg",
         false},
    };
    for (const Case& c : names) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.valid, IsValidUserName(c.text));
    }
    // The part after the last dot takes two to four letters, so "cd" and "info" pass while "c",
    // "abcde" and "c1" fail. Something must stand between the @ and that dot, and a dot counts:
    // "a@.cd" has nothing there, "a@..cd" has one dot.
    const Case addresses[] = {
        {"a@b.cd", true},    {"first.last+tag@mail.example.info", true},
        {"a@b.c", false},    {"a@b.abcde", false},
        {"a b@c.de", false}, {"@b.cd", false},
        {"a@@b.cd", false},  {"a@b.c1", false},
        {"a@.cd", false},    {"a@..cd", true},  // as the client's expression
        {"a@bcd", false},
    };
    for (const Case& c : addresses) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.valid, IsValidEmail(c.text));
    }
    // A password needs eight characters with an upper-case letter, a lower-case letter and a
    // digit, and no blank or tab. "Abcdef1" has the three kinds but seven characters; the other
    // refused texts are long enough and break one of the remaining rules.
    const Case passwords[] = {
        {"Abcdefg1", true},
        {"Abcdef1", false},
        {"abcdefg1", false},
        {"ABCDEFG1", false},
        {"Abcdefgh", false},
        {"Abc defg1", false},
        {"Abc\tdefg1", false},
        {"\xC3\x89"
         "bcdefg1",
         false},  // É is no upper-case letter of the rule
    };
    for (const Case& c : passwords) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.valid, IsValidPassword(c.text));
    }
    // An id has 20 characters out of letters, digits, "_" and "-". The second text is one short;
    // the last two have the right length, so their final character is what refuses them.
    EXPECT_TRUE(IsLobbyId("aB3_e-fG7hI9jK1lM3nO"));
    EXPECT_FALSE(IsLobbyId("aB3de5fG7hI9jK1lM3n"));
    EXPECT_FALSE(IsLobbyId("aB3de5fG7hI9jK1lM3n>"));
    EXPECT_FALSE(IsLobbyId("aB3de5fG7hI9jK1lM3n."));
}

// Gives each test a database file of its own in a fresh folder. The path is kept beside the store
// so that a test can close the store and open the same file again, or reach it through a second
// connection.
class LobbyStoreTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = MakeTempDir("tt-lobbystore");
        ASSERT_FALSE(dir.empty());
        path = dir + "/lobby.db";
        store = std::make_unique<LobbyStore>(path);
    }
    void TearDown() override
    {
        // The store is closed before its folder is removed, so that no open database file is
        // deleted beneath it.
        store.reset();
        RemoveTree(dir);
    }

    // Registers an unconfirmed account at time 1000 with the password "Secret99" and returns its
    // new id. The check is an EXPECT because an ASSERT returns without a value and does not
    // compile in a function that returns one.
    std::string Add(const std::string& name, const std::string& email)
    {
        NewAccount a;
        a.userName = name;
        a.email = email;
        a.playerName = name + " Player";
        a.location = "Somewhere";
        a.password = PasswordHash::Make("Secret99", 1000);
        std::string id;
        EXPECT_EQ(LobbyStore::AddResult::Added, store->AddPlayer(a, 1000, id));
        return id;
    }

    std::string dir;
    std::string path;
    std::unique_ptr<LobbyStore> store;
};

TEST_F(LobbyStoreTest, AccountsAreUniqueWithoutRegardToCaseAndKeepTheirTexts)
{
    const std::string id = Add("Quill.Maker", "Quill@Example.org");
    EXPECT_TRUE(IsLobbyId(id));
    // First the name clashes and the address is free, then the other way round, so that each
    // refusal has a single cause. Both clashes differ from the stored text in case.
    NewAccount again;
    again.userName = "quill.MAKER";
    again.email = "other@example.org";
    again.password = PasswordHash::Make("x", 1000);
    std::string other;
    EXPECT_EQ(LobbyStore::AddResult::NameTaken, store->AddPlayer(again, 1, other));
    again.userName = "someone_else";
    again.email = "QUILL@example.ORG";
    EXPECT_EQ(LobbyStore::AddResult::AddressTaken, store->AddPlayer(again, 1, other));
    EXPECT_TRUE(store->UserNameTaken("QUILL.maker"));
    EXPECT_FALSE(store->UserNameTaken("quill.make"));

    const auto found = store->PlayerByUserName("QUILL.MAKER");
    ASSERT_TRUE(found);
    EXPECT_EQ(id, found->playerId);
    EXPECT_EQ("Quill.Maker", found->userName);  // as given
    EXPECT_FALSE(found->confirmed);
    EXPECT_TRUE(found->password.Matches("Secret99"));
    // The number is chosen by the store, so the expected tag is built from what came back. A tag
    // finds its player by name and number together: the right name with the number plus one finds
    // nobody.
    EXPECT_GE(found->userNameCode, 1000);
    EXPECT_EQ("Quill.Maker#" + std::to_string(found->userNameCode), found->GamerTag());
    EXPECT_TRUE(store->PlayerByGamerTag("quill.maker", found->userNameCode));
    EXPECT_FALSE(store->PlayerByGamerTag("quill.maker", found->userNameCode + 1));
    EXPECT_TRUE(store->PlayerByEmail("quill@EXAMPLE.org"));
    // The text is looked up as a plain id that nobody has. That the real id is still found on the
    // next line shows that the table was not touched.
    EXPECT_FALSE(store->PlayerById("'; DROP TABLE players; --"));
    EXPECT_TRUE(store->PlayerById(id));
}

TEST_F(LobbyStoreTest, CodesAreSingleUseExpireAndLimitAttempts)
{
    const std::string id = Add("coder_one", "c1@example.org");
    // The last argument is the time at which the code ends. Times are handed in as plain seconds,
    // so expiry and attempt windows are tested without waiting.
    store->PutCode(id, LobbyStore::CodeKind::Confirm, "ABCD2345", 5000);
    using R = LobbyStore::CodeResult;
    // One wrong guess does not use the code up: the right one is still accepted a second later.
    EXPECT_EQ(R::Wrong, store->ConfirmAccount(id, "ABCD2346", 1000));
    EXPECT_EQ(R::Accepted, store->ConfirmAccount(id, "abcd2345", 1001));  // any case
    EXPECT_TRUE(store->PlayerById(id)->confirmed);
    EXPECT_EQ(R::Wrong, store->ConfirmAccount(id, "ABCD2345", 1002));  // used up

    // The end is exclusive: a code that runs until 2000 is already refused at 2000.
    store->PutCode(id, LobbyStore::CodeKind::Confirm, "EXPIRED2", 2000);
    EXPECT_EQ(R::Wrong, store->ConfirmAccount(id, "EXPIRED2", 2000));

    // Five wrong codes within the window refuse even the right one.
    store->PutCode(id, LobbyStore::CodeKind::Reset, "RESET234", 90000);
    const PasswordHash fresh = PasswordHash::Make("Newer123", 1000);
    // The failures fall on 3000 and the seconds after it, well inside one window, so the right
    // code at 3100 is refused for their number and not for its text.
    for (int i = 0; i < LobbyStore::kMaxCodeFailures; ++i)
        EXPECT_EQ(R::Wrong, store->ResetPassword(id, "WRONG", fresh, 3000 + i));
    EXPECT_EQ(R::TooManyAttempts, store->ResetPassword(id, "RESET234", fresh, 3100));
    // Wrong confirmation codes are counted apart from reset codes.
    EXPECT_EQ(R::Wrong, store->ConfirmAccount(id, "NOTHING", 3100));
    // The first failure, at 3000, is now a whole window old, which is enough to let the right code
    // through. The code itself runs until 90000 and was not used up by the refusal at 3100.
    const int64_t later = 3000 + LobbyStore::kAttemptWindowSeconds;
    // The session is opened before the reset so that there is one for the reset to end.
    const std::string token = store->CreateSession(id, later);
    EXPECT_EQ(R::Accepted, store->ResetPassword(id, "RESET234", fresh, later));
    EXPECT_TRUE(store->PlayerByUserName("coder_one")->password.Matches("Newer123"));
    EXPECT_FALSE(store->SessionPlayer(token, later));  // a reset ends every session

    // An id without an account is refused alike, and its attempts count too.
    for (int i = 0; i < LobbyStore::kMaxCodeFailures; ++i)
        EXPECT_EQ(R::Wrong, store->ConfirmAccount("nobody", "ABCD2345", 4000));
    EXPECT_EQ(R::TooManyAttempts, store->ConfirmAccount("nobody", "ABCD2345", 4001));
}

TEST_F(LobbyStoreTest, SessionsSurviveReopeningAndExpireWhenIdle)
{
    const std::string id = Add("session_one", "s1@example.org");
    const std::string token = store->CreateSession(id, 1000);
    ASSERT_EQ(64u, token.size());
    EXPECT_EQ(id, store->SessionPlayer(token, 1001).value_or(""));
    // An unknown token of the right length and a real token short of its first character are
    // refused alike: a token counts as a whole.
    EXPECT_FALSE(store->SessionPlayer(std::string(64, '0'), 1001));
    EXPECT_FALSE(store->SessionPlayer(token.substr(1), 1001));
    // The old store is closed first, so the new one has just the file to go by; whatever lived in
    // memory alone is gone.
    store.reset();
    store = std::make_unique<LobbyStore>(path);
    EXPECT_EQ(id, store->SessionPlayer(token, 2000).value_or(""));
    EXPECT_TRUE(store->HasSession(id, 2000));
    EXPECT_EQ(std::vector<std::string>{id}, store->PlayersWithSessions(2000));
    // Use keeps it alive; a day without use ends it.
    EXPECT_TRUE(store->SessionPlayer(token, 2000 + LobbyStore::kSessionIdleSeconds - 1));
    // The look-up before this one came after 1000 + kSessionIdleSeconds and still succeeded, so
    // the use at 2000 had moved the end. That last use was at 2000 + kSessionIdleSeconds - 1, so
    // this look-up is one second more than the idle time later and fails.
    EXPECT_FALSE(store->SessionPlayer(token, 2000 + 2 * LobbyStore::kSessionIdleSeconds));
    const std::string second = store->CreateSession(id, 3000);
    // The result tells whether there was a session to end, hence false the second time.
    EXPECT_TRUE(store->EndSession(second));
    EXPECT_FALSE(store->EndSession(second));
    EXPECT_FALSE(store->SessionPlayer(second, 3001));
}

// Sessions and member statuses once looked up are kept in memory: each change
// of the database that ends a session or changes a status shows at the next
// look-up, as it did when every look-up read the database.
TEST_F(LobbyStoreTest, KeptSessionsAndStatusesFollowEveryChange)
{
    const std::string referee = Add("keeper_ref", "k0@example.org");
    const std::string player = Add("keeper_one", "k1@example.org");
    const std::string ended = store->CreateSession(player, 1000);
    const std::string reset = store->CreateSession(player, 1000);
    // These look-ups bring both sessions into memory. Without them the checks after EndSession and
    // ResetPassword could pass by reading the database, and a stale kept copy would go unnoticed.
    EXPECT_EQ(player, store->SessionPlayer(ended, 1001).value_or(""));
    EXPECT_EQ(player, store->SessionPlayer(reset, 1001).value_or(""));
    EXPECT_TRUE(store->EndSession(ended));
    EXPECT_FALSE(store->SessionPlayer(ended, 1002));
    EXPECT_EQ(player, store->SessionPlayer(reset, 1002).value_or(""));
    store->PutCode(player, LobbyStore::CodeKind::Reset, "RESET234", 90000);
    ASSERT_EQ(LobbyStore::CodeResult::Accepted,
              store->ResetPassword(player, "RESET234", PasswordHash::Make("Newer123", 1000), 1003));
    EXPECT_FALSE(store->SessionPlayer(reset, 1004));
    // A kept session still ends after a day without use, and one used within
    // the day is written back, so it outlives a reopened store.
    const std::string kept = store->CreateSession(player, 2000);
    EXPECT_TRUE(store->SessionPlayer(kept, 2000 + 120));
    // Counted from the use at 2120, exactly kSessionIdleSeconds have passed, and that is already
    // too long.
    EXPECT_FALSE(store->SessionPlayer(kept, 2000 + 120 + LobbyStore::kSessionIdleSeconds));
    const std::string used = store->CreateSession(player, 3000);
    EXPECT_TRUE(store->SessionPlayer(used, 3000 + LobbyStore::kSessionIdleSeconds - 1));
    store.reset();
    store = std::make_unique<LobbyStore>(path);
    // This is 61 seconds after the last use but 60 seconds past the idle time counted from the
    // session's creation at 3000. It succeeds only if the later use had reached the file before
    // the store was closed.
    EXPECT_TRUE(store->SessionPlayer(used, 3000 + LobbyStore::kSessionIdleSeconds + 60));

    GameRecord game;
    game.gameId = "G0000000000000000042";
    game.refereeId = referee;
    game.label = "Kept";
    game.ruleSystemId = "fixture";
    // Asked before the game exists, so that "no member" is the answer already given when
    // CreateGame makes it wrong.
    EXPECT_FALSE(store->MemberStatus(game.gameId, referee));
    ASSERT_TRUE(store->CreateGame(game, 0x0000C0, "Referee", 100));
    EXPECT_EQ('R', store->MemberStatus(game.gameId, referee).value_or(0));
    // Each step is a change and the status the player must have after it, with 0 for none. The
    // first step changes nothing and just looks up. As the loop looks up after each step, the next
    // change meets an answer that was already given.
    const std::vector<std::pair<std::function<void()>, char>> steps = {
        {[] {}, 0},
        {[&] { store->Invite(game.gameId, player); }, 'I'},
        {[&] { store->Join(game.gameId, player, "Hero"); }, 'P'},
        {[&] { store->RemoveMember(game.gameId, player); }, 0},
        {[&] { store->Invite(game.gameId, player); }, 'I'},
        {[&] { store->DeleteGame(game.gameId); }, 0},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].first();
        EXPECT_EQ(steps[i].second, store->MemberStatus(game.gameId, player).value_or(0))
            << "step " << i;
    }
    // The referee was last seen as 'R' and no step named them, so deleting the game must also drop
    // the statuses of members other than the one just looked up.
    EXPECT_FALSE(store->MemberStatus(game.gameId, referee));
}

TEST_F(LobbyStoreTest, TheSchemaIsVersionedAndANewerOneIsRefused)
{
    // The store lets go of the file first; what follows reads it through plain SQLite calls,
    // independent of the store's own code.
    store.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &read, nullptr);
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(read));
    EXPECT_EQ(LobbyStore::SchemaVersion(), sqlite3_column_int(read, 0));
    sqlite3_finalize(read);
    // Write-ahead logging is recorded in the database file itself, so a new connection reports it
    // without having set it.
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &read, nullptr);
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(read));
    EXPECT_STREQ("wal", reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
    sqlite3_finalize(read);
    sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The exception is caught by hand rather than with EXPECT_THROW because its message is checked
    // too: it must say that the database is newer.
    try {
        LobbyStore newer(path);
        ADD_FAILURE() << "a database of a newer schema was opened";
    } catch (const std::runtime_error& ex) {
        EXPECT_NE(std::string::npos, std::string(ex.what()).find("newer")) << ex.what();
    }
}

TEST_F(LobbyStoreTest, AVersionOneDatabaseGainsTheGameTablesAndGamesTakeTheirRowsAlong)
{
    GameRecord game;
    game.gameId = "GameOfTheStoreTest01";
    game.refereeId = Add("referee", "referee@example.org");
    game.label = "Stored";
    game.ruleSystemId = "Sample";
    ASSERT_TRUE(store->CreateGame(game, 0xC0, "Master", 1000));
    // Back to version 1: without the game tables.
    store.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    // Dropping the tables and setting the version back leaves a file whose accounts and game row
    // are still there. Opening it must then create the missing tables, which the reads and writes
    // below depend on, and keep the game.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db,
                                      "DROP TABLE game_members; DROP TABLE game_data; "
                                      "DROP TABLE game_chat; DROP TABLE game_handouts; "
                                      "DROP TABLE game_durodives; DROP TABLE game_characters; "
                                      "DROP TABLE game_resources; DROP TABLE game_object_lists; "
                                      "DROP TABLE game_objects; "
                                      "PRAGMA user_version = 1",
                                      nullptr, nullptr, nullptr));
    sqlite3_close(db);
    store = std::make_unique<LobbyStore>(path);
    ASSERT_TRUE(store->Game(game.gameId));

    // Rows come back whole, field types included; a key is one row.
    GameStore rows(path);
    NetMsg member;
    member.addString("PLAYER_ID", game.refereeId);
    member.addU32("COLOUR", 0xC0);
    member.addBool("ACTIVE", true);
    // The copy has the same PLAYER_ID, which is the key here, and one field more. Both go into one
    // Write, so the later row must replace the earlier one: one row comes back, and it equals this
    // one.
    NetMsg other = member;
    other.addString("CHARACTER_NAME", "Master");
    rows.Write(GameTable::Members, game.gameId, {member, other}, {});
    std::vector<NetMsg> read = rows.Rows(GameTable::Members, game.gameId);
    ASSERT_EQ(1u, read.size());
    EXPECT_TRUE(read[0].equals(other));
    uint32_t colour = 0;
    // getU32 succeeds because the field kept its type in storage; a value that came back as
    // another integer type would not equal the row written.
    EXPECT_EQ(NETMSG_OK, read[0].getU32("COLOUR", colour));
    NetMsg value;
    value.addString("KEY", game.refereeId + "hp");
    rows.Write(GameTable::Data, game.gameId, {value}, {});
    EXPECT_EQ(1u, rows.Rows(GameTable::Data, game.gameId).size());
    EXPECT_TRUE(rows.Rows(GameTable::Data, "AnotherGameEntirely").empty());
    // The last argument names keys to delete; here it is the text of the row's KEY field, the
    // player's id followed by "hp".
    rows.Write(GameTable::Data, game.gameId, {}, {game.refereeId + "hp"});
    EXPECT_TRUE(rows.Rows(GameTable::Data, game.gameId).empty());
    // Written once more so that DeleteGame below finds a data row to take along; otherwise the
    // later check for an empty table would prove nothing.
    rows.Write(GameTable::Data, game.gameId, {value}, {});

    // Object rows are kept per list; a list goes with its rows.
    NetMsg token;
    token.addString("OBJECT_ID", "Token000000000000001");
    token.addU8("HEADING", 255);
    // The same object id goes into two lists. Removing the second list must leave the first one's
    // row alone, which holds only if rows are kept by list as well as by id.
    for (const char* list : {"Durodive000000000001", "Durodive000000000002"}) {
        rows.AddObjectList(game.gameId, list);
        rows.WriteObjects(game.gameId, list, {token}, {});
    }
    rows.RemoveObjectList(game.gameId, "Durodive000000000002");
    EXPECT_EQ(std::vector<std::string>{"Durodive000000000001"}, rows.ObjectLists(game.gameId));
    EXPECT_TRUE(rows.ObjectRows(game.gameId, "Durodive000000000002").empty());
    read = rows.ObjectRows(game.gameId, "Durodive000000000001");
    ASSERT_EQ(1u, read.size());
    EXPECT_TRUE(read[0].equals(token));

    // Activation by the referee is what puts the game among the started ones; the list is checked
    // again after the deletion, when it must be empty.
    store->Activate(game.gameId, game.refereeId, "", 2000);
    EXPECT_EQ(std::vector<std::string>{game.gameId}, store->StartedGames());
    store->DeleteGame(game.gameId);
    EXPECT_TRUE(rows.Rows(GameTable::Members, game.gameId).empty());
    EXPECT_TRUE(rows.Rows(GameTable::Data, game.gameId).empty());
    EXPECT_TRUE(rows.ObjectLists(game.gameId).empty());
    EXPECT_TRUE(rows.ObjectRows(game.gameId, "Durodive000000000001").empty());
    EXPECT_TRUE(store->StartedGames().empty());
}

TEST_F(LobbyStoreTest, FriendshipsFollowRequestsAnswersAndBlocks)
{
    const std::string a = Add("friend_aa", "fa@example.org");
    const std::string b = Add("friend_bb", "fb@example.org");
    using F = LobbyStore::FriendResult;
    // Both views of one friendship as two letters, a's first, with '-' for none. After a asks b
    // the result is "PI": pending for a, incoming for b.
    auto pair = [&] {
        return std::string(1, store->FriendStatus(a, b).value_or('-')) +
               store->FriendStatus(b, a).value_or('-');
    };
    EXPECT_EQ(F::Nothing, store->RequestFriend(a, a, 1));
    EXPECT_EQ(F::Done, store->RequestFriend(a, b, 10));
    EXPECT_EQ("PI", pair());
    EXPECT_EQ(F::Nothing, store->RequestFriend(a, b, 11));
    EXPECT_EQ(F::Nothing, store->RespondFriend(a, b, true, 12));  // a sent it
    // A refusal clears both sides, so a new request is possible straight afterwards.
    EXPECT_EQ(F::Done, store->RespondFriend(b, a, false, 13));
    EXPECT_EQ("--", pair());
    store->RequestFriend(a, b, 14);
    EXPECT_EQ(F::Done, store->RequestFriend(b, a, 15));  // asking back accepts
    EXPECT_EQ("FF", pair());
    // The date is that of the acceptance, 15, not of the request made at 14.
    EXPECT_EQ(15, store->FriendRowOf(a, b, 15)->linkDate);
    EXPECT_EQ(F::Done, store->RemoveFriend(b, a));
    EXPECT_EQ("--", pair());

    store->RequestFriend(a, b, 16);
    EXPECT_EQ(F::Done, store->Block(b, a, 17));
    // Blocking replaces the pending request: a is left with no row, and the block stands on b's
    // side alone.
    EXPECT_EQ("-B", pair());
    EXPECT_EQ(F::Nothing, store->RequestFriend(a, b, 18));
    EXPECT_EQ(F::Nothing, store->RemoveFriend(b, a));  // a block is lifted by unblocking
    EXPECT_EQ(F::Done, store->Block(a, b, 19));        // both block
    EXPECT_EQ("BB", pair());
    EXPECT_EQ(F::Done, store->Unblock(b, a));
    // Lifting b's block does not touch the one a set. A second Unblock by b has nothing left to
    // lift.
    EXPECT_EQ("B-", pair());
    EXPECT_EQ(F::Nothing, store->Unblock(b, a));
    // ListsShowing(b) names the players who hold a row about b. Here a still does, through the
    // block, while b holds none about a.
    EXPECT_EQ(std::vector<std::string>{a}, store->ListsShowing(b));
    EXPECT_TRUE(store->ListsShowing(a).empty());
    EXPECT_EQ(F::Nothing, store->Block(a, "unknown-player-id-xx", 20));
}

TEST_F(LobbyStoreTest, GamesKeepMembershipsAndOnlyFriendsSeeThem)
{
    const std::string referee = Add("referee_one", "r1@example.org");
    const std::string player = Add("player_one", "p1@example.org");
    GameRecord game;
    game.gameId = "G1234567890123456789";
    game.refereeId = referee;
    game.label = "'; DROP TABLE games; --";
    game.description = "D\xC3\xA9j\xC3\xA0 vu";
    game.ruleSystemId = "fixture";
    // The zero byte in the middle shows that the picture is stored by its length; handled as a C
    // string it would end after two bytes.
    game.imageData = {1, 2, 0, 3};
    ASSERT_TRUE(store->CreateGame(game, 0x0000C0, "Dungeon Master", 100));
    // CreateGame writes the new invite code into the record it is given. The second call, refused
    // because the id is taken, must leave a usable code there, since the next line finds the game
    // by it, in lower case.
    EXPECT_EQ(8u, game.inviteCode.size());
    EXPECT_FALSE(store->CreateGame(game, 0x0000C0, "Dungeon Master", 101));
    EXPECT_EQ(game.gameId, store->GameByInviteCode(AsciiLower(game.inviteCode)).value_or(""));

    // Join needs an invitation first, and a second Invite reports false because one is already
    // open.
    EXPECT_FALSE(store->Join(game.gameId, player, "Hero"));  // not invited
    EXPECT_TRUE(store->Invite(game.gameId, player));
    EXPECT_FALSE(store->Invite(game.gameId, player));
    EXPECT_TRUE(store->Join(game.gameId, player, "Hero"));
    EXPECT_EQ('P', store->MemberStatus(game.gameId, player).value_or(0));
    // Time 200 becomes the date of the last session, read back below from the directory and from
    // the friend's row. The game also becomes the player's active one.
    store->Activate(game.gameId, player, "", 200);

    const auto entries = store->Directory(player);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ('P', entries[0].status);
    EXPECT_EQ(game.label, entries[0].game.label);
    EXPECT_EQ(game.description, entries[0].game.description);
    EXPECT_EQ(game.imageData, entries[0].game.imageData);
    EXPECT_EQ(200, entries[0].game.lastSession.value_or(0));

    // A player's games show in a friend's row, not in a pending request's.
    store->RequestFriend(referee, player, 300);
    EXPECT_TRUE(store->FriendRowOf(referee, player, 300)->games.empty());
    store->RespondFriend(player, referee, true, 301);
    const auto row = store->FriendRowOf(referee, player, 301);
    ASSERT_EQ(1u, row->games.size());
    EXPECT_EQ('P', row->games[0].status);
    EXPECT_EQ(200, row->games[0].lastSession.value_or(0));
    EXPECT_EQ(game.gameId, row->other.activeGameId);

    // Only the picture's id is set in the changes. Setting it drops the stored picture data, while
    // a field left unset, such as the label, keeps its value.
    GameChanges changes;
    changes.imageId = "IMG";
    store->UpdateGame(game.gameId, changes);
    EXPECT_TRUE(store->Game(game.gameId)->imageData.empty());
    EXPECT_EQ(game.label, store->Game(game.gameId)->label);
    // The former members are returned, the referee included. They are compared as sets, so their
    // order does not matter.
    const std::vector<std::string> members = store->DeleteGame(game.gameId);
    EXPECT_EQ((std::set<std::string>{player, referee}),
              std::set<std::string>(members.begin(), members.end()));
    EXPECT_FALSE(store->Game(game.gameId));
    EXPECT_TRUE(store->Directory(player).empty());
    // A deleted game must not stay behind as a player's active game.
    EXPECT_EQ("", store->PlayerById(player)->activeGameId);
}

// Statements of one text are taken again from their connection: each use
// starts with no bindings and from its first row, one given back half read
// holds no lock on the file, two of one text may be open at once, and one
// may outlive its connection.
TEST(SqliteTest, StatementsAreReusedWithoutTheirLastUsesStateOrLocks)
{
    const std::string dir = MakeTempDir("tt-sqlite");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/reuse.db";
    {
        SqliteDb db(path);
        db.Exec("CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)");
        for (int64_t k = 1; k <= 3; ++k)
            db.Prepare("INSERT INTO t(k, v) VALUES(?1, ?2)")
                .Bind(1, k)
                .Bind(2, "v" + std::to_string(k))
                .Run();
        const char* const find = "SELECT v FROM t WHERE k = ?1";
        // The statement is given back when the lambda returns, so the next call with the same text
        // can get it again. Without a number nothing is bound, and a comparison with NULL matches
        // no row.
        auto valueOf = [&](std::optional<int64_t> k) {
            SqliteStatement read = db.Prepare(find);
            if (k)
                read.Bind(1, *k);
            return read.Step() ? read.Text(0) : std::string("(none)");
        };
        EXPECT_EQ("v2", valueOf(2));
        EXPECT_EQ("v3", valueOf(3));
        // Unbound, the parameter is NULL again, not the last use's value.
        EXPECT_EQ("(none)", valueOf(std::nullopt));

        // Given back after its first row: the next use reads from the start,
        // and a writer on another connection is not held up by it.
        const char* const all = "SELECT k FROM t ORDER BY k";
        {
            SqliteStatement partly = db.Prepare(all);
            ASSERT_TRUE(partly.Step());
            EXPECT_EQ(1, partly.Int(0));
        }
        {
            // A second connection to the same file commits its change here; the first connection
            // must see it later as "w1".
            SqliteDb other(path);
            SqliteDb::Transaction write(other);
            other.Prepare("UPDATE t SET v = 'w1' WHERE k = 1").Run();
            write.Commit();
        }
        std::vector<int64_t> keys;
        // Both statements have the same text and are stepped in turn. If they shared one
        // underlying statement, stepping one would move the other on, and the keys would no longer
        // agree row by row.
        SqliteStatement again = db.Prepare(all);
        SqliteStatement alongside = db.Prepare(all);
        while (again.Step()) {
            keys.push_back(again.Int(0));
            ASSERT_TRUE(alongside.Step());
            EXPECT_EQ(keys.back(), alongside.Int(0));
        }
        EXPECT_EQ((std::vector<int64_t>{1, 2, 3}), keys);
        EXPECT_EQ("w1", valueOf(1));

        // A failed transaction leaves the connection usable.
        {
            // Key 1 exists, so the insert breaks the primary key. The transaction then goes out of
            // scope without Commit and is rolled back, which must also free the connection for the
            // next one: SQLite does not nest BEGIN.
            SqliteDb::Transaction failing(db);
            EXPECT_THROW(db.Prepare("INSERT INTO t(k, v) VALUES(1, 'dup')").Run(), SqliteError);
        }
        EXPECT_EQ("w1", valueOf(1));
        SqliteDb::Transaction next(db);
        db.Prepare("INSERT INTO t(k, v) VALUES(?1, ?2)").Bind(1, int64_t{4}).Bind(2, "v4").Run();
        next.Commit();
        EXPECT_EQ("v4", valueOf(4));
    }
    // Outliving its connection, a statement still reads and then ends alone.
    std::optional<SqliteStatement> outliving;
    {
        // The connection object ends with this block while the statement, not yet stepped, lives
        // on outside it.
        SqliteDb db(path);
        outliving.emplace(db.Prepare("SELECT v FROM t WHERE k = 4"));
    }
    ASSERT_TRUE(outliving->Step());
    EXPECT_EQ("v4", outliving->Text(0));
    // The statement is the last user of the database file, so it is released before the folder is
    // removed.
    outliving.reset();
    RemoveTree(dir);
}

TEST(RuleSystemsTest, FoldersWithARulesetFileAreTheRuleSystems)
{
    const std::string dir = MakeTempDir("tt-rules");
    ASSERT_FALSE(dir.empty());
    // Six folders, of which two count: "empty" gets no ruleset file, and "broken", "deep" and
    // ".hidden" are passed over although they have one.
    for (const char* folder : {"zeta", "alpha", ".hidden", "empty", "broken", "deep"})
        std::filesystem::create_directories(dir + "/" + folder);
    ASSERT_TRUE(WriteTextFile(dir + "/zeta/ruleset.xml", "<ruleset/>"));
    ASSERT_TRUE(WriteTextFile(dir + "/alpha/ruleset.xml",
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<ruleset label=\"Alpha R\xC3\xA8gles\" description=\"First &amp; "
                              "best\" default-image-id=\"IMG01\"><list/></ruleset>\n"));
    // The content is as good as that of zeta, so the leading dot of the folder's name is what
    // keeps it out.
    ASSERT_TRUE(WriteTextFile(dir + "/.hidden/ruleset.xml", "<ruleset/>"));
    ASSERT_TRUE(WriteTextFile(dir + "/broken/ruleset.xml", "<ruleset"));
    // Nested far beyond what a ruleset needs: refused before a tree is built
    // (freeing such a tree would overflow the stack).
    std::string deep = "<ruleset label=\"Deep\">";
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    ASSERT_TRUE(WriteTextFile(dir + "/deep/ruleset.xml", deep + "</ruleset>"));
    const RuleSystems systems(dir);
    // alpha comes first although zeta was created first. zeta's file has no label, so its folder
    // name serves as one, while a missing description stays empty.
    ASSERT_EQ(2u, systems.All().size());
    EXPECT_EQ("alpha", systems.All()[0].id);
    EXPECT_EQ("Alpha R\xC3\xA8gles", systems.All()[0].label);
    EXPECT_EQ("First & best", systems.All()[0].description);
    EXPECT_EQ("IMG01", systems.All()[0].defaultImageId);
    EXPECT_EQ("zeta", systems.All()[1].id);
    EXPECT_EQ("zeta", systems.All()[1].label);
    EXPECT_EQ("", systems.All()[1].description);
    EXPECT_NE(nullptr, systems.Find("zeta"));
    EXPECT_EQ(nullptr, systems.Find("empty"));
    // A rules folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(RuleSystems(dir + "/missing").All().empty());
    RemoveTree(dir);
}

}  // namespace
