// AppPanelFileShare: the docked panel of the shared resources of the game.
#include "DurodIve/panels/AppPanelFileShare.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>

#include "DurodIve/campaign/FileShareEvent.h"
#include "DurodIve/campaign/FileShareItem.h"
#include "TtGameLib/ResourceBlocks.h"
#include "TtGameLib/ttText.h"

namespace {

wxString IdText(const TTID& id)
{
    return ttFromUtf8(id.ToText());
}

}  // namespace

FileShareBar MakeFileShareBar(const FileShareItem& item, const TTID& ownId)
{
    FileShareBar bar;
    bar.own = item.sourceId == ownId;
    if (item.size != 0) {
        const uint32_t held = uint32_t(item.CountBlocksOnServer()) * ResourceBlockSize(item.size);
        const float p = float(held) / float(item.size) * 100.0f;
        bar.percent = p >= 100.0f ? 100.0f : p;
    }
    const int blocks = item.GetNumBlocks();
    for (int i = 0; i < blocks; ++i)
        bar.cells.push_back(bar.own ? item.ServerHasBlock(i) : item.HasBlock(i));
    return bar;
}

wxColour FileShareFill(bool own, bool present)
{
    const wxColour colour = own ? wxColour(32, 32, 150) : wxColour(32, 130, 32);
    return present ? colour : wxColour(colour.Red() / 2, colour.Green() / 2, colour.Blue() / 2);
}

wxColour FileShareOutline(bool own, bool present)
{
    const wxColour colour = own ? wxColour(32, 32, 200) : wxColour(32, 160, 32);
    return present ? colour : wxColour(colour.Red() / 2, colour.Green() / 2, colour.Blue() / 2);
}

wxString FileShareText(const FileShareItem& item, float percent)
{
    return wxString::Format("%s:%s=%s %3.0f%%", item.label, IdText(item.resourceId),
                            IdText(item.sourceId), percent);
}

wxString FileShareInformation(const FileShareItem& item, const TTID& ownId,
                              const std::optional<wxString>& uploaderName)
{
    wxString uploader = IdText(item.sourceId);
    if (item.sourceId == ownId)
        uploader = "Me!";
    else if (uploaderName)
        uploader = *uploaderName;
    wxString text;
    text << wxString::Format("ID: \t%s\n", IdText(item.resourceId))
         << wxString::Format("File: \t%s\n", item.label)
         << wxString::Format("Type: %d/%d\n", int(item.type), int(item.subtype))
         << wxString::Format("Size: \t%d\n", int(item.size))
         << wxString::Format("Blocks: \t%d\n", item.GetNumBlocks())
         << wxString::Format("  Server Has: \t%d\n", item.CountBlocksOnServer())
         << wxString::Format("  We Have: \t%d\n", item.CountBlocksReceived())
         << wxString::Format("Block Size: \t%d\n", int(ResourceBlockSize(item.size)))
         << wxString::Format("Uploader: \t%s\n", uploader);
    return text;
}

FileShareList::FileShareList(wxWindow* parent, FileShareHost& host)
    : wxVListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "wxVListBox"),
      m_host(host),
      m_box([](wxWindow& list, const wxString& text) {
          wxMessageDialog box(&list, text, "Resource Information", wxOK | wxCENTRE);
          box.ShowModal();
      })
{
    SetItemCount(0);
    {
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        m_rowHeight = dc.GetTextExtent("H^y").GetHeight() + 4;
    }
    m_menu.Append(kShowInformationId, "Show Information");
    m_menu.Append(kReloadId, "Reload This Item");
    m_menu.Append(kDeleteId, "Delete This Item (This Will Break Things)");
    Bind(wxEVT_RIGHT_DOWN, &FileShareList::OnRightClick, this);
    Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { ShowInformation(); });
    Bind(wxEVT_MENU, &FileShareList::OnMenu, this, kShowInformationId, kReloadId);
}

void FileShareList::Notify(const TTID& resourceId)
{
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == resourceId) {
            RefreshRow(i);
            return;
        }
    m_ids.push_back(resourceId);
    SetItemCount(m_ids.size());
    RefreshAll();
}

wxCoord FileShareList::OnMeasureItem(size_t) const
{
    return m_rowHeight;
}

void FileShareList::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const
{
    if (IsSelected(n)) {
        dc.SetPen(*wxBLUE_PEN);
        dc.SetBrush(wxBrush(wxColour(248, 248, 255)));
        dc.DrawRectangle(rect.x, rect.y, rect.width - 1, rect.height);
    } else {
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(rect);
    }
}

void FileShareList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    if (n >= m_ids.size())
        return;
    // The frame drops the record of a resource that left the game's list;
    // its row then stays empty.
    const FileShareItem* item = m_host.GetShareRecord(m_ids[n]);
    if (!item)
        return;
    const FileShareBar bar = MakeFileShareBar(*item, m_host.GetPlayerId());
    if (!bar.cells.empty()) {
        const float w = float(rect.width) / float(bar.cells.size());
        float x = 0;
        for (bool present : bar.cells) {
            dc.SetBrush(wxBrush(FileShareFill(bar.own, present)));
            dc.SetPen(wxPen(FileShareOutline(bar.own, present), 1));
            dc.DrawRectangle(int(x), rect.y, int(w + 1), rect.height);
            x += w;
        }
    }
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawLabel(FileShareText(*item, bar.percent),
                 wxRect(rect.x, rect.y + 1, rect.width, rect.height - 2),
                 wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

void FileShareList::OnRightClick(wxMouseEvent& event)
{
    event.Skip();
    const int n = VirtualHitTest(event.GetY());
    if (n == wxNOT_FOUND)
        return;
    SetSelection(n);
    PopupMenu(&m_menu, event.GetPosition());
}

void FileShareList::OnMenu(wxCommandEvent& event)
{
    if (event.GetId() == kShowInformationId)
        ShowInformation();
    else if (event.GetId() == kReloadId)
        ReloadItem();
    // Deleting a row would break the transfers that still name it: the
    // command does nothing.
}

void FileShareList::ShowInformation()
{
    const int n = GetSelection();
    if (n == wxNOT_FOUND || size_t(n) >= m_ids.size())
        return;
    const FileShareItem* item = m_host.GetShareRecord(m_ids[size_t(n)]);
    if (!item)
        return;
    m_box(*this,
          FileShareInformation(*item, m_host.GetPlayerId(), m_host.MemberName(item->sourceId)));
}

void FileShareList::ReloadItem()
{
    const int n = GetSelection();
    if (n == wxNOT_FOUND || size_t(n) >= m_ids.size())
        return;
    const TTID id = m_ids[size_t(n)];
    const FileShareItem* item = m_host.GetShareRecord(id);
    if (item && item->sourceId == m_host.GetPlayerId() && m_host.HasResource(id))
        m_host.RefreshUpload(id);
    else
        m_host.RequeueDownload(id);
}

AppPanelFileShare::AppPanelFileShare(wxWindow* parent, FileShareHost& host,
                                     wxEvtHandler& notifications, wxWindowID id, const wxPoint& pos,
                                     const wxSize& size, long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_FILE_SHARE, "Resources", id, pos, size, style, name),
      m_notifications(notifications),
      m_list(new FileShareList(this, host))
{
    SetInitialSize(wxSize(240, -1));
    m_notifications.Bind(EVT_FILESHARE_UPDATED, &AppPanelFileShare::OnFileShareEvent, this);
    m_notifications.Bind(EVT_FILESHARE_PIECE_RECEIVED, &AppPanelFileShare::OnFileShareEvent, this);
    m_notifications.Bind(EVT_FILESHARE_PIECE_SENT, &AppPanelFileShare::OnFileShareEvent, this);
}

AppPanelFileShare::~AppPanelFileShare()
{
    m_notifications.Unbind(EVT_FILESHARE_UPDATED, &AppPanelFileShare::OnFileShareEvent, this);
    m_notifications.Unbind(EVT_FILESHARE_PIECE_RECEIVED, &AppPanelFileShare::OnFileShareEvent,
                           this);
    m_notifications.Unbind(EVT_FILESHARE_PIECE_SENT, &AppPanelFileShare::OnFileShareEvent, this);
}

void AppPanelFileShare::OnFileShareEvent(FileShareEvent& event)
{
    event.Skip();
    m_list->Notify(event.GetResourceId());
}

void AppPanelFileShare::OnSize(wxSizeEvent& event)
{
    m_list->SetSize(GetClientSize());
    event.Skip();
}
