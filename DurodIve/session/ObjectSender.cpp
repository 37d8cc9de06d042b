// ObjectSender: object edits, fog masks, doodles and pings to the services.
#include "DurodIve/session/ObjectSender.h"

#include <iterator>

#include <wx/debug.h>
#include <wx/log.h>

#include "DurodIve/durodive/ttObject.h"
#include "DurodIve/session/GameSenders.h"

namespace {

// Routes edits, doodles, pings and masks to their game queues and filters the marks that come
// back. An operation number is the index into this table, so the order add, update, delete must
// stay 0, 1, 2. SendObject encodes and then goes through SendMessage, while doodles and pings are
// built here from the own player and colour. On the way in, ReadDoodle builds on ReadPing and adds
// the check for the own player.
constexpr GameQueue kObjectQueues[] = {GameQueue::ObjectAdd, GameQueue::ObjectUpdate,
                                       GameQueue::ObjectDelete};

bool IsObjectOperation(int operation)
{
    return operation >= 0 && operation < int(std::size(kObjectQueues));
}

}  // namespace

ObjectSender::ObjectSender(GameSenders& senders, const GameIdentity& identity,
                           const wxColour& ownColour)
    : m_senders(senders), m_identity(identity), m_ownColour(ownColour)
{
}

void ObjectSender::SendObject(const ttObject& object, int operation)
{
    const bool known = IsObjectOperation(operation);
    // The assertion only reports, and may be compiled out; the test below is what keeps a bad
    // operation from indexing past the table.
    wxASSERT_MSG(known, "oa >= 0 && oa <= 2");
    // Nothing is encoded without a game to send it to.
    if (!known || !m_senders.Has(kObjectQueues[operation]))
        return;
    NetMsg message;
    object.MsgEncode(message);
    SendMessage(operation, message);
}

void ObjectSender::SendMessage(int operation, const NetMsg& message)
{
    // Checked again because callers can come here directly with a ready message, without passing
    // through SendObject.
    if (IsObjectOperation(operation))
        m_senders.Send(kObjectQueues[operation], message);
}

void ObjectSender::SendDoodle(const TTID& durodiveId, std::vector<ttPoint>& points)
{
    wxLogGeneric(wxLOG_Trace, "Send Doodle, %d pts", static_cast<int>(points.size()));
    // Asking first saves building a message that has no queue to go to.
    if (m_senders.Has(GameQueue::Doodle))
        m_senders.Send(GameQueue::Doodle,
                       BuildDoodleMsg(m_identity.player, durodiveId, m_ownColour, points));
    // Outside the condition, so points drawn without a game do not pile up and join a later
    // doodle.
    points.clear();
}

void ObjectSender::SendPing(const TTID& durodiveId, const std::vector<ttPoint>& points)
{
    if (m_senders.Has(GameQueue::Ping))
        m_senders.Send(GameQueue::Ping, BuildPingMsg(m_identity.player, durodiveId, m_ownColour,
                                                     points, NetMsgDt()));
}

void ObjectSender::SendMask(const NetMsg& message)
{
    m_senders.Send(GameQueue::DurodIveUpdate, message);
}

std::optional<DurodIveMark> ObjectSender::ReadDoodle(const NetMsg& message) const
{
    std::optional<DurodIveMark> mark = ReadPing(message);
    // mark is tested before it is dereferenced, since ReadPing gives none for an unreadable
    // message.
    if (mark && mark->player == m_identity.player) {
        wxLogGeneric(wxLOG_Trace, "DurodIve Doodle to Self Ignored");
        return std::nullopt;
    }
    return mark;
}

std::optional<DurodIveMark> ObjectSender::ReadPing(const NetMsg& message)
{
    DurodIveMark mark;
    if (!ReadDurodIveMark(message, mark))
        return std::nullopt;
    return mark;
}
