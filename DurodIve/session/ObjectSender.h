// ObjectSender: what this client sends of the durodives' objects and marks.
// Object edits go to the object services (add, update, delete) and fog masks
// to the durodive update service, whose lists bring them back to every
// client; doodles and pings go to the game service in the own colour, which
// relays them on the broadcast topics. It also reads a received doodle or
// ping, leaving out what this client need not draw. Nothing is sent without
// a game. GUI thread.
#pragma once

#include <optional>
#include <vector>

#include <wx/colour.h>

#include "DurodIve/session/DurodIveMarks.h"
#include "DurodIve/session/GameIdentity.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/ttGeometry.h"

class GameSenders;
class ttObject;

class ObjectSender
{
  public:
    // senders, identity (whose own player sends the marks), ownColour (the
    // own member's, which the marks are sent in): not owned; outlive this.
    ObjectSender(GameSenders& senders, const GameIdentity& identity, const wxColour& ownColour);

    // The object's own message on the object service of the operation (0
    // add, 1 update, 2 delete); another operation is reported ("oa >= 0 &&
    // oa <= 2") and nothing is sent or encoded, nor without a game.
    void SendObject(const ttObject& object, int operation);
    // A message on the object service of the operation; nothing for
    // another operation.
    void SendMessage(int operation, const NetMsg& message);
    // The points as one doodle request (logged at trace level), then
    // emptied, sent or not.
    void SendDoodle(const TTID& durodiveId, std::vector<ttPoint>& points);
    // One ping request of the points, stamped now.
    void SendPing(const TTID& durodiveId, const std::vector<ttPoint>& points);
    // A durodive's fog-mask message on the durodive update service.
    void SendMask(const NetMsg& message);

    // A received doodle to draw: none for a message without "PLAYER_ID" or
    // for the own doodle (already on the map).
    std::optional<DurodIveMark> ReadDoodle(const NetMsg& message) const;
    // A received ping to draw, the own ones included; none without
    // "PLAYER_ID".
    static std::optional<DurodIveMark> ReadPing(const NetMsg& message);

  private:
    GameSenders& m_senders;
    const GameIdentity& m_identity;
    const wxColour& m_ownColour;
};
