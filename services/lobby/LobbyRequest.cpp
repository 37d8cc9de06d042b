// Lobby requests: bounded fields and one reply.
#include "services/lobby/LobbyRequest.h"

#include "TtGameLib/NetCommBase.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSessionToken.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/RequestGuard.h"
#include "services/ServiceHost.h"
#include "services/ServiceLog.h"
#include "services/lobby/LobbyText.h"

// Reads the fields of one request under type and size checks, and sends its answer. The readers
// that return false have already replied through Refuse, so a handler then only has to return. Ok
// and Refuse both end in ServiceReplier::Reply and set m_replied, which the catch block in
// LobbyService::Serve reads to see whether a refusal is still owed. NotPublished affects the
// answer only when it is called before Ok. The object keeps references to the service and the
// message, so both must outlive it.
LobbyRequest::LobbyRequest(ServiceReplier& service, const NetMsg& request)
    : m_service(service), m_request(request)
{
}

// Goes through OptionalText so that an absent field can be told from an empty one: required asks
// for presence, not for content. On false, out keeps its former value.
bool LobbyRequest::Text(const char* field, size_t maxBytes, const char* label, std::string& out,
                        bool required)
{
    std::optional<std::string> value;
    if (!OptionalText(field, maxBytes, label, value))
        return false;
    if (!value && required) {
        Refuse(kLobbyBadRequest, std::string(label) + " is missing.");
        return false;
    }
    out = value.value_or(std::string());
    return true;
}

bool LobbyRequest::OptionalText(const char* field, size_t maxBytes, const char* label,
                                std::optional<std::string>& out)
{
    // Clears first, so that a value left from an earlier call cannot pass for this field when it
    // is absent or refused.
    out.reset();
    const NetMsgField* f = m_request.findField(field);
    if (!f)
        return true;
    if (f->getType() != NETMSG_STRING) {
        Refuse(kLobbyBadRequest, std::string(label) + " is not a text.");
        return false;
    }
    std::string value(f->textView());
    const std::string problem = TextProblem(value, maxBytes, label);
    if (!problem.empty()) {
        Refuse(kLobbyBadRequest, problem);
        return false;
    }
    out = std::move(value);
    return true;
}

// The 64 only bounds the read; the form of an id is decided by IsLobbyId. When that check fails,
// out already holds the refused text, so callers must not use it after false.
bool LobbyRequest::Id(const char* field, const char* label, std::string& out)
{
    if (!Text(field, 64, label, out, true))
        return false;
    if (!IsLobbyId(out)) {
        Refuse(kLobbyBadRequest, std::string(label) + " is not a valid id.");
        return false;
    }
    return true;
}

bool LobbyRequest::Blob(const char* field, size_t maxBytes, const char* label,
                        std::optional<std::vector<uint8_t>>& out)
{
    out.reset();
    const NetMsgField* f = m_request.findField(field);
    if (!f)
        return true;
    if (f->getType() != NETMSG_OPAQUE) {
        Refuse(kLobbyBadRequest, std::string(label) + " is not bytes.");
        return false;
    }
    // Checked before the copy, so an oversized field costs no memory here. Exactly maxBytes still
    // passes.
    if (f->blobLength() > maxBytes) {
        Refuse(kLobbyBadRequest,
               std::string(label) + " is larger than " + std::to_string(maxBytes) + " bytes.");
        return false;
    }
    // A field that is present with no bytes gives an empty vector, which differs from the nullopt
    // of an absent field.
    out.emplace(f->blobData(), f->blobData() + f->blobLength());
    return true;
}

bool LobbyRequest::Flag(const char* field) const
{
    const NetMsgField* f = m_request.findField(field);
    return f && f->getType() == NETMSG_BOOL && f->boolValue();
}

std::optional<int64_t> LobbyRequest::Integer(const char* field) const
{
    const NetMsgField* f = m_request.findField(field);
    if (!f)
        return std::nullopt;
    // Each unsigned type listed has at most 32 bits, so the cast to int64_t keeps its value. Any
    // type not listed reads like an absent field.
    switch (f->getType()) {
        case NETMSG_I8:
        case NETMSG_I16:
        case NETMSG_I32:
        case NETMSG_I64:
            return f->signedValue();
        case NETMSG_U8:
        case NETMSG_U16:
        case NETMSG_U32:
            return static_cast<int64_t>(f->unsignedValue());
        default:
            return std::nullopt;
    }
}

bool LobbyRequest::Has(const char* field) const
{
    return m_request.hasField(field);
}

const std::string& LobbyRequest::SenderConnection() const
{
    return m_service.GetSenderConnection();
}

std::string LobbyRequest::SessionToken() const
{
    const NetMsgField* f = m_request.findField(NET_SESSION_TOKEN_FIELD);
    return f && f->getType() == NETMSG_STRING ? std::string(f->textView()) : std::string();
}

// An absent field is fine because playerId comes from the session; a field of another type counts
// as a mismatch.
bool LobbyRequest::Claimed(const char* field, const std::string& playerId)
{
    const NetMsgField* f = m_request.findField(field);
    if (!f || (f->getType() == NETMSG_STRING && playerId == f->textView()))
        return true;
    Refuse(kLobbyNotAllowed,
           std::string("The request names another player than the one logged on (") + field + ").");
    return false;
}

void LobbyRequest::Ok(const NetMsg* body)
{
    if (m_unpublished) {
        TT_LOG(wxLOG_Error, SV_LOG_LOBBY_FAILED, "%s: a change could not be published",
               ttFromUtf8(m_service.GetName()));
        Refuse(kLobbyServiceFailed,
               "The change was kept but could not be passed on to the others just now. Please "
               "try again.");
        return;
    }
    if (body && body->length() > kMaxOutgoingBytes) {
        TT_LOG(wxLOG_Error, SV_LOG_LOBBY_FAILED, "%s: the reply of %u bytes is too large to send",
               ttFromUtf8(m_service.GetName()), static_cast<unsigned>(body->length()));
        Refuse(kLobbyTooLarge,
               "The answer is too large to send. Remove some of it (games, pictures) and try "
               "again.");
        return;
    }
    // Set before the send: if Reply throws, Serve finds the request answered and does not send a
    // second reply.
    m_replied = true;
    Sent(m_service.Reply(kLobbyOk, nullptr, body));
}

void LobbyRequest::Sent(int result)
{
    if (result != NETMSG_OK && result != NETMSG_REPLY_NOT_SUPPORTED)
        TT_LOG(wxLOG_Error, SV_LOG_LOBBY_FAILED, "%s: the reply could not be sent (%d)",
               ttFromUtf8(m_service.GetName()), result);
}

// Handlers must return after this, since another call would send another reply.
void LobbyRequest::Refuse(int32_t code, const std::string& reason)
{
    m_replied = true;
    TT_LOG(wxLOG_Debug, SV_LOG_LOBBY_REQUEST, "%s refused (%d): %s",
           ttFromUtf8(m_service.GetName()), code, ttFromUtf8(reason));
    Sent(m_service.Reply(code, reason.c_str(), nullptr));
}
