// The durodive window's double click (a token's quick properties or, with
// Shift or the popup's edit button, its token sheet; or a ping on the map),
// right press (a token's context menu), wheel zoom and keys.
#include <vector>

#include <wx/dcclient.h>
#include <wx/weakref.h>

#include "DurodIve/durodive/DlgPopupProperties.h"
#include "DurodIve/durodive/DlgToken.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/ModalPageGuard.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "TtGameLib/NetMsg.h"

namespace {

constexpr float kMinZoom = 0.1f;
constexpr float kMaxZoom = 8.0f;

}  // namespace

void WndDurodIve::OnDoubleClick(wxMouseEvent& event)
{
    m_pressPoint = UnsetPoint;
    ttObject* selected = GetSelection();
    if (selected && selected->Type == ttObject::TYPE_TOKEN &&
        Host().player.CanControl(selected->Owner)) {
        editToken(static_cast<ObjectToken&>(*selected), event.ShiftDown());
        return;
    }
    sendPing(ttPoint(event.GetX(), event.GetY()));
}

void WndDurodIve::editToken(ObjectToken& token, bool shift)
{
    const TTID id = token.Id;
    const TTID owner = token.Owner;
    const DlgPopupProperties::Values before = DlgPopupProperties::FromToken(token);
    bool sheet = shift;
    if (!shift) {
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        const int side = 4 * dc.GetTextExtent("M0000").x;
        const DurodIvePointD centre =
            MapToScreen({double(token.Position.x + token.Size.width / 2),
                         double(token.Position.y + token.Size.height / 2)});
        int result = wxID_CANCEL;
        DlgPopupProperties::Values after;
        {
            // A list event handled during the popup's loop may delete the
            // page with this window: the popup then ends on its own and
            // nothing here may touch the window any more.
            const wxWeakRef<wxWindow> self(this);
            DlgPopupProperties popup(this, Host(), wxID_ANY, wxSize(side, side));
            // A player's own initiative is the combat's to set.
            if (Live && !Host().initiative && Host().player.IsPlayerToken(owner, id))
                popup.DisableInitiative();
            result = popup.ShowModalAt(wxPoint(wxRound(centre.x), wxRound(centre.y)), before);
            if (!self)
                return;
            after = popup.GetValues();
        }
        if (result == wxID_OK) {
            // The list may have replaced the token while the popup was open.
            ttObject* still = FindObject(id);
            if (still && still->Type == ttObject::TYPE_TOKEN)
                DlgPopupProperties::ApplyToToken(before, static_cast<ObjectToken&>(*still), after);
            if (before != after) {
                NotifyChanged();
                if (Live) {
                    NetMsg update;
                    DlgPopupProperties::BuildUpdate(before, update, id, after);
                    Host().sends.SendObjectUpdate(update);
                    if (after.Initiative != before.Initiative &&
                        after.Initiative != DlgPopupProperties::NO_INITIATIVE &&
                        Host().initiative && Host().player.IsPlayerToken(owner, id))
                        Host().initiative->SetPlayerInitiative(owner, after.Initiative);
                }
            }
        }
        sheet = result == DlgPopupProperties::ID_EDIT_TOKEN;
    }
    if (sheet && Host().tokenSheet && !showTokenSheet(id, before))
        return;
    SetSelection(nullptr);
}

bool WndDurodIve::showTokenSheet(const TTID& id, const DlgPopupProperties::Values& before)
{
    int result = wxID_CANCEL;
    DlgPopupProperties::Values after;
    {
        // As with the popup: the page may go while the dialog runs, and the
        // dialog, which is this code's and not the window's, leaves it first.
        const wxWeakRef<wxWindow> self(this);
        DlgToken dialog(this, *Host().tokenSheet, before, "Edit Token");
        dialog.SetToken(id);
        const ModalPageGuard guard(dialog, *this);
        result = dialog.ShowModal();
        if (!self || guard.PageGone())
            return false;
        after = dialog.GetProperties();
    }
    // The token changes when its object row comes back.
    if (result == wxID_OK && Live) {
        NetMsg update;
        DlgPopupProperties::BuildUpdate(before, update, id, after);
        Host().sends.SendObjectUpdate(update);
    }
    return true;
}

void WndDurodIve::sendPing(ttPoint screen)
{
    const DurodIvePointD map = ScreenToMap({double(screen.x), double(screen.y)});
    const std::vector<PingMark> pings{
        PingMark{0, Host().player.GetPlayerColour(), ttPoint(int(map.x), int(map.y)), 0}};
    Host().sends.Send_DurodIvePing(GetDurodIveId(), pings);
}

void WndDurodIve::OnContextMenu(wxMouseEvent& event)
{
    event.Skip();
    const ttPoint pointer(event.GetX(), event.GetY());
    UpdateHover(pointer);
    const TTID hovered = Host().selection.GetHoverId();
    ttObject* object = hovered.IsEmpty() ? nullptr : FindObject(hovered);
    if (!object || object->Type != ttObject::TYPE_TOKEN)
        return;
    auto* menu = new DurodIveContextMenuEvent(static_cast<ObjectToken*>(object),
                                              wxPoint(pointer.x, pointer.y));
    menu->SetEventObject(this);
    GetEventHandler()->QueueEvent(menu);
}

void WndDurodIve::OnMouseWheel(wxMouseEvent& event)
{
    float& zoom = View().Zoom;
    if (event.GetWheelRotation() < 0) {
        if (zoom > kMinZoom)
            zoom *= 0.5f;
    } else if (zoom < kMaxZoom) {
        zoom *= 2.0f;
    }
}

void WndDurodIve::OnKeyDown(wxKeyEvent& event)
{
    const ttSize cell = GetCellSize();
    switch (event.GetKeyCode()) {
        case WXK_TAB:
            if (Host().initiative)
                Host().initiative->ChooseNextToken(!event.ShiftDown());
            break;
        case WXK_ESCAPE:
            if (ttObject* object = GetSelection(); object && object->EditState == 1) {
                object->SetPosition(m_savedPosition);
                object->SetEditState(0);
                SetSelection(nullptr);
                m_pressPoint = UnsetPoint;
                m_rubberBandEnd = UnsetPoint;
                m_savedPosition = UnsetPoint;
            }
            break;
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE:
            if (ttObject* object = GetSelection(); object && Queue) {
                Queue->Add(Queue->NewTokenPlacement(*object, false));
                SetSelection(nullptr);
                NotifyChanged();
            }
            break;
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            View().Centre.x -= cell.width;
            break;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            View().Centre.x += cell.width;
            break;
        case WXK_UP:
        case WXK_NUMPAD_UP:
            View().Centre.y -= cell.height;
            break;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            View().Centre.y += cell.height;
            break;
        default:
            // Return opens the page's chat entry, and menu keys reach the
            // frame: every other key goes on.
            event.Skip();
            break;
    }
}
