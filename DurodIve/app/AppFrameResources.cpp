// AppFrame: the shared resources of a running game. The frame hosts the
// resource transfer (timers, notices and the gauge; its requests go out
// through the game session's resource senders), follows the resources list,
// and hands out token pictures from the token image cache.
#include <algorithm>
#include <climits>

#include <wx/gauge.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/campaign/FileShareEvent.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/ttText.h"

namespace {

// List rows, network replies and timer ticks are handed to m_transfer, which keeps the state of
// the transfers; the frame supplies the timers, notices and gauge totals. When a picture has
// changed, its cached forms are dropped first and a queued event then tells the frame. Token and
// asset pictures are drawn from the same image cache, an asset being resolved to its image id
// first.
constexpr int kPacingMs = 50;
constexpr int kRetryMs = 5000;

// The reply of a request, or null when it timed out, failed or was refused.
const NetMsg* SucceededReply(const NetServerSenderEvent& event)
{
    if (event.IsTimedOut() || event.IsStatus() || event.GetCode() != 0)
        return nullptr;
    return event.GetReply();
}

void Pace(wxTimer& timer, bool retry)
{
    // A retry repeats every 5000 ms until the timer is stopped or started anew, while pacing fires
    // once after 50 ms. Starting a running wxTimer restarts it, so the latest call decides which
    // of the two holds.
    if (retry)
        timer.Start(kRetryMs);
    else
        timer.StartOnce(kPacingMs);
}

}  // namespace

bool AppFrame::UploadResource(const TTID& id, bool refresh)
{
    return m_transfer.UploadResource(id, refresh);
}

bool AppFrame::QueueDownload(const TTID& id)
{
    return m_transfer.QueueDownload(id);
}

bool AppFrame::BuildResourceMsg(NetMsg& message, const TTID& id) const
{
    return m_transfer.BuildResourceMsg(message, id);
}

wxImage AppFrame::GetTokenImage(const TTID& id, int orientation, const wxSize& size,
                                wxPoint& offset)
{
    // A token without facing (heading 255) shows its unturned picture.
    const int turn = orientation >= 0 && orientation < 8 ? orientation : 0;
    return m_tokenImages.GetTokenImage(id, turn, size.x, size.y, offset);
}

wxImage AppFrame::GetAssetImage(const TTID& assetId, int orientation, const wxSize& size,
                                wxPoint& offset)
{
    TTID imageId;
    // An asset that is not in the store leaves the image id empty, and the lookup below goes on
    // with it.
    if (const AppAssetPtr asset = m_assetStore.GetAsset(assetId)) {
        imageId = asset->attributes.GetTTID("image_id");
        // A picture the store lacks is asked for, but this call does not wait: it returns what the
        // image cache gives now.
        if (!m_resourceStore.HasResource(imageId))
            UploadResource(imageId, false);
    }
    return GetTokenImage(imageId, orientation, size, offset);
}

void AppFrame::UpdateTokenCache(const TTID& id)
{
    // Both caches are emptied before the notice goes out, so that a window redrawing on the event
    // does not get the old picture again.
    m_tokenImages.Drop(id);
    m_tokenBitmaps.Drop(id);
    NotifyResourceLoaded(id);
}

void AppFrame::NotifyResourceLoaded(const TTID& id)
{
    auto* event = new wxCommandEvent(EVT_RESOURCE_LOADED, 0);
    event->SetString(ttFromUtf8(id.ToText()));
    // QueueEvent takes ownership of the event and handles it in a later turn of the event loop.
    // The id travels as text in the event's string.
    QueueEvent(event);
}

void AppFrame::OnListResourceUpdate(NetListEvent& event)
{
    event.Skip();
    const int kind = event.GetKind();
    // A deleted row exists only as the old item; for the other kinds the new item is read. An
    // event without a row is dropped.
    const NetMsg* row = kind == NetListEventDeleted ? event.GetOldItem() : event.GetNewItem();
    if (!row)
        return;
    // Any kind other than deleted or changed that carries a row is passed on as added.
    const ResourceRowKind rowKind = kind == NetListEventDeleted   ? ResourceRowKind::Deleted
                                    : kind == NetListEventChanged ? ResourceRowKind::Changed
                                                                  : ResourceRowKind::Added;
    m_transfer.OnListRow(rowKind, *row);
}

void AppFrame::OnNetResourceUploadPiece(NetServerSenderEvent& event)
{
    const NetMsg* reply = SucceededReply(event);
    // A null reply alone does not tell a timeout from a refusal, so the upload gets the timeout
    // flag and the text beside it.
    m_transfer.OnUploadReply(reply, event.IsTimedOut(), ttFromUtf8(event.GetText()));
}

void AppFrame::OnNetResourceDownloadPiece(NetServerSenderEvent& event)
{
    m_transfer.OnDownloadReply(SucceededReply(event));
}

void AppFrame::UploadPieceTimer(wxTimerEvent&)
{
    m_transfer.OnUploadTimer();
}

void AppFrame::OnDownloadQueueTimer(wxTimerEvent&)
{
    m_transfer.OnDownloadTimer();
}

void AppFrame::StartUploadTimer(bool retry)
{
    Pace(m_uploadTimer, retry);
}

void AppFrame::StartDownloadTimer(bool retry)
{
    Pace(m_downloadTimer, retry);
}

void AppFrame::ResourceUpdated(const TTID& id)
{
    m_broadcast.QueueEvent(new FileShareEvent(EVT_FILESHARE_UPDATED, id));
}

void AppFrame::PieceReceived(const TTID& id)
{
    m_broadcast.QueueEvent(new FileShareEvent(EVT_FILESHARE_PIECE_RECEIVED, id));
}

void AppFrame::PieceSent(const TTID& id)
{
    // This notice goes to the frame's own queue, unlike the two above, which go through
    // m_broadcast.
    QueueEvent(new FileShareEvent(EVT_FILESHARE_PIECE_SENT, id));
}

void AppFrame::ResourceLoaded(const TTID& id)
{
    UpdateTokenCache(id);
}

void AppFrame::AddGaugeRange(uint64_t bytes)
{
    // The totals grow even while there is no gauge, so one made later shows the right state at the
    // next call.
    m_gaugeRange += bytes;
    ShowGauge();
}

void AppFrame::AddGaugeValue(uint64_t bytes)
{
    m_gaugeValue += bytes;
    ShowGauge();
}

void AppFrame::ShowGauge()
{
    if (!m_gauge)
        return;
    // The gauge counts in KiB because it takes an int while the totals have 64 bits. A range of
    // 512 bytes gives 0, which is raised to 1.
    const auto kib = [](uint64_t bytes) { return int(std::min<uint64_t>(bytes >> 10, INT_MAX)); };
    m_gauge->SetRange(std::max(1, kib(m_gaugeRange)));
    // The range is set first because the value is capped by it: with 10240 bytes of range and
    // 20480 of value, the gauge stands at 10 of 10.
    m_gauge->SetValue(std::min(kib(m_gaugeValue), m_gauge->GetRange()));
}
