// ResourcePeer: a participant's resource transfer on the test broker.
#include "services/tests/support/ResourcePeer.h"

#include <wx/filename.h>
#include <wx/image.h>

#include <mutex>

#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/tests/support/FileTestSupport.h"

namespace {

// A retry runs as a repeating 5 s timer until it is stopped or started anew. A normal step fires
// once after 50 ms, so the next step needs another call. Starting a running timer replaces its old
// interval.
void Pace(wxTimer& timer, bool retry)
{
    if (retry)
        timer.Start(5000);
    else
        timer.StartOnce(50);
}

}  // namespace

// The header declares store and assets ahead of transfer, so both exist when transfer is built on
// them. The timers are built after it, so transfer must not ask for a timer from its constructor.
ResourcePeer::ResourcePeer(NetServer& manager, cms::Connection* connection, const std::string& game,
                           const std::string& playerId, const wxString& cache)
    : store(cache),
      transfer(store, assets, *this, *this),
      m_uploadTimer(this),
      m_downloadTimer(this)
{
    transfer.SetOwnPlayer(TTID(playerId));
    const std::string base = game + ".SERVICE.RESOURCE.";
    m_add = manager.CreateSenderEvt(this, base + "ADD", false);
    m_update = manager.CreateSenderEvt(this, base + "UPDATE", false);
    m_upload = manager.CreateSenderEvt(this, base + "UPLOAD_PIECE", false);
    m_download = manager.CreateSenderEvt(this, base + "DOWNLOAD_PIECE", false);
    // Replies of the four senders arrive at this one handler, which tells them apart by their
    // source.
    Bind(EVT_NET_SENDER, &ResourcePeer::OnReply, this);
    // Both timers send their events to this object, so each binding is limited to one timer id.
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { transfer.OnUploadTimer(); }, m_uploadTimer.GetId());
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { transfer.OnDownloadTimer(); },
        m_downloadTimer.GetId());
    m_list = std::make_unique<NetListEventReceive>(this, "RESOURCE_ID");
    // Bound before Start, so that no row of the list arrives without a handler.
    Bind(EVT_NET_LIST_ITEM, &ResourcePeer::OnListItem, this, m_list->GetEventId());
    m_list->Start(connection, game + ".LIST.RESOURCES");
}

ResourcePeer::~ResourcePeer()
{
    // Timer and list events call into transfer, so their sources are stopped before the members
    // are destroyed.
    m_uploadTimer.Stop();
    m_downloadTimer.Stop();
    m_list->Stop();
}

void ResourcePeer::OnListItem(NetListEvent& event)
{
    const int kind = event.GetKind();
    // A deleted row is taken from the old item, the other kinds from the new one.
    const NetMsg* row = kind == NetListEventDeleted ? event.GetOldItem() : event.GetNewItem();
    if (!row)
        return;
    transfer.OnListRow(kind == NetListEventDeleted   ? ResourceRowKind::Deleted
                       : kind == NetListEventChanged ? ResourceRowKind::Changed
                                                     : ResourceRowKind::Added,
                       *row);
}

void ResourcePeer::OnReply(NetServerSenderEvent& event)
{
    // A timeout, a status event and a non-zero code all reach transfer as a null reply; for
    // uploads the timeout flag and the text go along to tell them apart.
    const NetMsg* reply =
        event.IsTimedOut() || event.IsStatus() || event.GetCode() != 0 ? nullptr : event.GetReply();
    // Replies to ADD and UPDATE match neither branch and are dropped.
    if (event.GetSource() == m_upload)
        transfer.OnUploadReply(reply, event.IsTimedOut(), event.GetText());
    else if (event.GetSource() == m_download)
        transfer.OnDownloadReply(reply);
}

void ResourcePeer::SendAnnouncement(const NetMsg& message, bool refresh)
{
    (refresh ? m_update : m_add)->Send(message, kQueuedRequestTimeoutMs);
}

void ResourcePeer::SendUploadPiece(const NetMsg& message)
{
    m_upload->Send(message, kQueuedRequestTimeoutMs);
}

void ResourcePeer::SendDownloadPiece(const NetMsg& message)
{
    // The counter and the time list grow together, before the send, so a request counts even when
    // no reply comes.
    ++downloadRequests;
    requestTimes.push_back(std::chrono::steady_clock::now());
    m_download->Send(message, kQueuedRequestTimeoutMs);
}

void ResourcePeer::StartUploadTimer(bool retry)
{
    Pace(m_uploadTimer, retry);
}

void ResourcePeer::StartDownloadTimer(bool retry)
{
    Pace(m_downloadTimer, retry);
}

bool ResourcePeer::ListHasRow(const TTID& id)
{
    // The lock covers the lookup only; the row can come or go as soon as this returns.
    std::lock_guard<NetList> lock(*m_list);
    return m_list->count(id.str()) != 0;
}

uint32_t ResourcePeer::Random()
{
    // A linear congruential generator with a fixed start, so each peer draws the same sequence:
    // the first state is 1103527590, which gives 4310654. The shift drops the low bits, which
    // repeat after short periods, and leaves values below 2^24.
    m_draws = m_draws * 1103515245u + 12345u;
    return m_draws >> 8;
}

std::string WritePicture(const std::string& path, int side, unsigned seed)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // Noise hardly compresses, so side sets the file size: side 100 gives about 30000 bytes. The
    // same seed gives the same pixels.
    wxImage image(side, side);
    unsigned char* pixels = image.GetData();
    for (int i = 0; i < side * side * 3; ++i) {
        seed = seed * 1103515245u + 12345u;
        pixels[i] = static_cast<unsigned char>(seed >> 16);
    }
    return image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG) ? ReadTextFile(path)
                                                                       : std::string();
}

bool WriteDescription(const std::string& assets, const std::string& id, const std::string& file)
{
    const wxString folder = wxString::FromUTF8(assets);
    // Mkdir makes only the last level of the path, so the parent folder must exist.
    if (!wxFileName::DirExists(folder) && !wxFileName::Mkdir(folder, 0700))
        return false;
    // "picture.png" gives "picture.xml"; a name without a dot is kept whole.
    const std::string stem = file.substr(0, file.rfind('.'));
    return WriteTextFile(assets + "/" + stem + ".xml",
                         "<ttasset><image id=\"" + id + "\" file=\"" + file + "\"/></ttasset>");
}

std::string HeldBytes(const ResourcePeer& peer, const TTID& id)
{
    const AppResourcePtr r = peer.store.GetResource(id);
    return r ? std::string(r->data.begin(), r->data.end()) : std::string();
}
