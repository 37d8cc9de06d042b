// GameSenderTable: the running game's senders by queue.
#include "DurodIve/session/GameSenders.h"

#include "TtGameLib/NetSender.h"

bool GameSenderTable::Send(GameQueue queue, const NetMsg& message)
{
    NetSenderEvt* sender = Get(queue);
    if (!sender)
        return false;
    sender->Send(message, kGameRequestTimeoutMs);
    return true;
}

bool GameSenderTable::SendDelayed(GameQueue queue, const NetMsg& message)
{
    NetSenderEvt* sender = Get(queue);
    if (!sender)
        return false;
    sender->SendDelayed(message);
    return true;
}
