// GameLinkSenders: the game service queues as the game's link holds them at
// the moment of each send, so that a part sending on them needs no table
// filled when the game starts: without a game network a queue has no sender
// and sends nothing. GUI thread.
#pragma once

#include "DurodIve/session/GameNetwork.h"
#include "DurodIve/session/GameSenders.h"

class GameNetworkLink;

// The game endpoint that serves the queue.
GameEndpoint GameEndpointOf(GameQueue queue);

class GameLinkSenders : public GameSenders
{
  public:
    // link: not owned; outlives this.
    explicit GameLinkSenders(const GameNetworkLink& link) : m_link(link) {}

    bool Has(GameQueue queue) const override;
    bool Send(GameQueue queue, const NetMsg& message) override;
    bool SendDelayed(GameQueue queue, const NetMsg& message) override;

  private:
    const GameNetworkLink& m_link;
};
