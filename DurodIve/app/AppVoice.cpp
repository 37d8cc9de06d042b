// AppVoice: the voice engine of a running game and its four callbacks.
#include "DurodIve/app/AppVoice.h"

#include <memory>
#include <utility>

#include <wx/event.h>
#include <wx/log.h>

#include "DurodIve/app/AppEvents.h"
#include "DurodIve/app/AppVoiceCalls.h"
#include "DurodIve/app/AppVoiceHost.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "voice/SipHeaders.h"

namespace {

wxString Text(const std::string& utf8)
{
    return ttFromUtf8(utf8);
}

}  // namespace

AppVoice::AppVoice(AppVoiceHost& host, voice::EngineConfig config) : m_host(host)
{
    config.logLevel = 0;
    voice::Callbacks callbacks;
    // Each callback captures this, so the object must stay at its address for as long as the
    // engine lives.
    callbacks.onCallMediaState = [this](int call) { on_call_media_state(call); };
    callbacks.onCallState = [this](int call) { on_call_state(call); };
    callbacks.onIncomingCall = [this](int account, int call) { on_incoming_call(account, call); };
    callbacks.onRegistrationState = [this](int account) { on_registration_state(account); };
    m_engine = std::make_unique<voice::Engine>(config, std::move(callbacks),
                                               [](voice::VoiceLogLevel, std::string_view) {});
    // The callbacks reach the engine through this plain pointer, which is null until the engine's
    // constructor has returned.
    m_raw = m_engine.get();
}

AppVoice::~AppVoice()
{
    // reset() empties m_engine before it destroys the engine. A callback that arrives during the
    // shutdown therefore works through m_raw, which still holds the engine's address. Calling
    // reset() here also ends the engine while the other members still exist.
    m_engine.reset();
}

void AppVoice::on_call_media_state(int callId)
{
    // The callback brings just a number; when the engine has no details for it, there is nothing
    // to record or connect.
    std::optional<voice::CallInfo> call = m_raw->callInfo(callId);
    if (!call)
        return;
    TT_LOG(wxLOG_Info, kVoiceLogCode,
           "PJSUA Media State from %s: conf_slot: %d, status %s, state %s",
           Text(call->remoteContact), call->confSlot, Text(call->lastStatusText),
           voice::CallStateText(call->state));

    // The participant is the one the registrar authenticated for a call in,
    // the one dialled for a call out; never what the far side's contact says.
    std::string party;
    if (call->direction == voice::CallDirection::Outgoing)
        party = call->remoteUri;
    else if (call->callerAuthenticated)
        party = call->callerIdentity;
    const TTID participant = IdFromSipUri(party);
    if (!participant.IsEmpty()) {
        // The lock covers both the lookup and the write, since the row belongs to the players
        // panel. It is released at the end of this block, before the engine is called to connect
        // the slots.
        std::unique_lock<std::mutex> lock = m_host.LockPlayers();
        if (PlayerEntry* row = m_host.FindPlayer(participant))
            row->conferenceSlot = call->confSlot;
    }

    // The slot is recorded above whatever the media status is; the sound connections are made only
    // for active media.
    if (call->media != voice::MediaStatus::Active)
        return;
    // A connection runs one way, from the first slot to the second: this one carries the far side
    // to the speaker, the next one the microphone to the call. If one fails it is logged, and the
    // other is still tried.
    voice::VoiceStatus status = m_raw->connect(call->confSlot, 0);
    if (status != voice::VoiceStatus::Ok)
        TT_LOG(wxLOG_Info, kVoiceLogCode, "Could not connect conf slot to speaker, status=%d",
               static_cast<int>(status));
    status = m_raw->connect(0, call->confSlot);
    if (status != voice::VoiceStatus::Ok)
        TT_LOG(wxLOG_Info, kVoiceLogCode, "Could not connect microphone conf slot, status=%d",
               static_cast<int>(status));
}

void AppVoice::on_call_state(int callId)
{
    std::optional<voice::CallInfo> call = m_raw->callInfo(callId);
    if (!call)
        return;
    TT_LOG(wxLOG_Info, kVoiceLogCode, "SIP callid=%d state=%s", callId,
           voice::CallStateText(call->state));
}

// The checks run from the caller's proven identity to the rows of the game, and the first one that
// fails gives the reason, which on_incoming_call logs. participant is set halfway through, so a
// refused call may leave an id in it; use it only when the returned text is empty.
std::string AppVoice::RefusalOf(const voice::CallInfo& call, TTID& participant)
{
    if (!call.callerAuthenticated)
        return "caller not authenticated by the registrar (" + call.callerCheck + ")";
    // Read by the same parser that made the identity, so user and host are
    // those the registrar asserted.
    const std::optional<voice::SipUri> caller = voice::ParseSipAddress(call.callerIdentity);
    if (!caller || caller->user.empty())
        return "caller's identity is no SIP address";
    participant = IdFromSipUri(call.callerIdentity);
    // The whole user name must be the id: a longer one only begins with it.
    if (participant.IsEmpty() || caller->user != participant.str())
        return "caller names no participant";
    const std::optional<voice::AccountInfo> own = m_raw->accountInfo(0);
    // Without details for account 0, or with an address that does not parse, ownUri stays empty
    // and the call is refused by the next test.
    const std::optional<voice::SipUri> ownUri =
        own ? voice::ParseSipAddress(own->uri) : std::nullopt;
    if (!ownUri || caller->host != ownUri->host)
        return "caller belongs to another voice domain";
    // The hosts are already known to be equal here, so the same user name means the same address
    // as our own account.
    if (caller->user == ownUri->user)
        return "caller uses our own account";
    // Held until the function returns, because the row's fields are read through the pointer that
    // FindPlayer gives.
    std::unique_lock<std::mutex> lock = m_host.LockPlayers();
    const PlayerEntry* row = m_host.FindPlayer(participant);
    if (!row)
        return "caller is no participant of this game";
    // Having a row is not enough: it must be active and not an npc.
    if (!row->active || row->npc)
        return "caller is not present in this game";
    return std::string();
}

// The account number is ignored; RefusalOf compares the caller with account 0 whichever account
// the call came in on.
void AppVoice::on_incoming_call(int, int callId)
{
    std::optional<voice::CallInfo> call = m_raw->callInfo(callId);
    if (!call)
        return;
    TT_LOG(wxLOG_Info, kVoiceLogCode, "Incoming call from %s!!", Text(call->remoteUri));

    TTID participant;
    const std::string refusal = RefusalOf(*call, participant);
    if (!refusal.empty()) {
        TT_LOG(wxLOG_Info, kVoiceLogCode, "Declined call from %s: %s", Text(call->remoteUri),
               Text(refusal));
        m_raw->decline(callId, kVoiceDeclineStatus);
        return;
    }
    // The call is entered in the map only after the engine accepted the answer, so a failed answer
    // leaves no entry behind.
    if (m_raw->answer(callId, 200) != voice::VoiceStatus::Ok)
        return;
    m_host.GetVoiceCalls().Add(participant, callId);
}

void AppVoice::on_registration_state(int accountId)
{
    std::optional<voice::AccountInfo> account = m_raw->accountInfo(accountId);
    if (!account)
        return;
    // Both conditions must hold before the main frame is told. The event is queued, not handled
    // here, because this runs on the voice thread. Other outcomes only reach the log line below,
    // which is written for every change.
    if (account->state == voice::RegistrationState::Registered && account->statusCode == 200) {
        auto event = std::make_unique<wxCommandEvent>(EVT_SIP_REGISTERED, 0);
        event->SetString(Text(account->uri));
        m_host.QueueVoiceEvent(std::move(event));
    }
    TT_LOG(wxLOG_Info, kVoiceLogCode, "SIP ACC INFO: %d %s %d %s", accountId, Text(account->uri),
           account->statusCode, Text(account->statusText));
}
