// LobbyCaller: a participant's requests to the lobby services.
#include "DurodIve/app/tests/support/LobbyCaller.h"

#include "DurodIve/app/tests/GuiTestSupport.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetSender.h"

NetMsg LobbyFields(std::initializer_list<std::pair<const char*, std::string>> texts)
{
    NetMsg m;
    for (const auto& [name, value] : texts)
        m.addString(name, value);
    return m;
}

LobbyCaller::LobbyCaller(cms::Connection* connection)
{
    m_manager.SetConnection(connection);
}

LobbyCaller::~LobbyCaller()
{
    m_manager.DeleteAll();
}

LobbyReply LobbyCaller::Call(const std::string& queue, const NetMsg& request)
{
    NetSenderEvt* sender = m_manager.CreateSenderEvt(&m_events, queue, false);
    const size_t before = m_events.sender.size();
    sender->Send(request, 7000);
    LobbyReply outcome;
    if (!guitest::WaitUntil([&] { return m_events.sender.size() > before; }, 9000))
        return outcome;
    const NetServerSenderEvent& e = *m_events.sender[before];
    outcome.answered = !e.IsTimedOut() && !e.IsStatus();
    outcome.code = e.GetCode();
    outcome.reason = e.GetText();
    if (e.GetReply())
        outcome.reply = *e.GetReply();
    return outcome;
}

LobbyReply LobbyCaller::Logon(const std::string& userName, const std::string& password)
{
    LobbyReply logon = Call("LOBBY.SERVICE.PLAYER.LOGON",
                            LobbyFields({{"USERNAME", userName}, {"PASSWORD", password}}));
    if (logon.code == 0) {
        playerId = logon.Text("PLAYER_ID");
        token = logon.Text("SESSION_TOKEN");
        voicePassword = logon.Text("VOICE_PASSWORD");
        m_manager.SetSessionToken(token);
    }
    return logon;
}
