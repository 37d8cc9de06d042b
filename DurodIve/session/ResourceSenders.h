// ResourceSenders: the resource transfer's side of the game: the
// announcements and the upload and download requests go out on the game's
// resource queues (queued, 3500 ms for their replies), the list row check
// reads the replica of the resources list under its lock, and the random
// draws come from the plain generator seeded when the game is ready. GUI
// thread.
#pragma once

#include "DurodIve/campaign/ResourceTransfer.h"

class GameNetworkLink;
class GameSenders;

class ResourceSenders : public ResourceTransferLink
{
  public:
    // senders, network: not owned; outlive this.
    ResourceSenders(GameSenders& senders, const GameNetworkLink& network);

    void SendAnnouncement(const NetMsg& message, bool refresh) override;
    void SendUploadPiece(const NetMsg& message) override;
    void SendDownloadPiece(const NetMsg& message) override;
    // False without the game's lists.
    bool ListHasRow(const TTID& id) override;
    // Two 15-bit draws, so that the picks spread over resources of more
    // than 32768 blocks too.
    uint32_t Random() override;

  private:
    GameSenders& m_senders;
    const GameNetworkLink& m_network;
};
