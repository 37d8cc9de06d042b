// ResourcePeer: one participant's resource transfer over the broker, as the
// main frame runs it: the game's resource queues sent with the participant's
// session token, the resources list followed on the event loop, and the
// transfer timers. For the tests and benchmarks that share pictures through
// the stand-in; it needs a running event loop.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "DurodIve/campaign/ResourceTransfer.h"
#include "TtGameLib/NetList.h"

class NetServer;
class NetSenderEvt;
class NetServerSenderEvent;

class ResourcePeer : public wxEvtHandler, public ResourceTransferLink, public ResourceTransferHost
{
  public:
    // manager: the participant's logged-on endpoint manager (not owned);
    // game: the game's id with the destinations' prefix before it ("p.<id>");
    // cache: the participant's cache folder.
    ResourcePeer(NetServer& manager, cms::Connection* connection, const std::string& game,
                 const std::string& playerId, const wxString& cache);
    ~ResourcePeer() override;

    AppResourceStore store;
    AppAssetStore assets;
    ResourceTransfer transfer;
    int downloadRequests = 0;
    // When each download request went out.
    std::vector<std::chrono::steady_clock::time_point> requestTimes;
    int loaded = 0;

    void SendAnnouncement(const NetMsg& message, bool refresh) override;
    void SendUploadPiece(const NetMsg& message) override;
    void SendDownloadPiece(const NetMsg& message) override;
    void StartUploadTimer(bool retry) override;
    void StartDownloadTimer(bool retry) override;
    bool ListHasRow(const TTID& id) override;
    uint32_t Random() override;
    void ResourceUpdated(const TTID&) override {}
    void PieceReceived(const TTID&) override {}
    void PieceSent(const TTID&) override {}
    void ResourceLoaded(const TTID&) override { ++loaded; }
    void AddGaugeRange(uint64_t) override {}
    void AddGaugeValue(uint64_t) override {}

  private:
    void OnListItem(NetListEvent& event);
    void OnReply(NetServerSenderEvent& event);

    NetSenderEvt* m_add = nullptr;
    NetSenderEvt* m_update = nullptr;
    NetSenderEvt* m_upload = nullptr;
    NetSenderEvt* m_download = nullptr;
    std::unique_ptr<NetListEventReceive> m_list;
    wxTimer m_uploadTimer;
    wxTimer m_downloadTimer;
    uint32_t m_draws = 1;
};

// A picture of random pixels written as PNG; the file's bytes (empty when
// it cannot be written).
std::string WritePicture(const std::string& path, int side, unsigned seed);
// Makes the folder assets when missing and writes the description of one
// image asset of id whose file is file there (as file's stem + ".xml");
// false when it cannot.
bool WriteDescription(const std::string& assets, const std::string& id = "Pic00000000000000001",
                      const std::string& file = "picture.png");
// The bytes the participant's store holds for id; empty when none.
std::string HeldBytes(const ResourcePeer& peer, const TTID& id);
