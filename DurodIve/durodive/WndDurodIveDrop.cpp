// The drop side of a token drag on a durodive window: the preview token that
// follows the pointer, and the placing of the token where it is let go.
#include <cstdlib>
#include <string>

#include <wx/utils.h>

#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/TokenDragData.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTIDGenerator.h"
#include "TtGameLib/ttLogger.h"

namespace {

// The catalogue asset's numbers a placed token takes; each is kept as it is
// when the asset names no value for it.
struct TokenNumbers
{
    wxString hitPoints;  // a formula
    int32_t armourClass = 0;
    int32_t move = 0;
    int32_t spellDC = 0;
};

// The value's leading integer, as the asset attributes are read.
int32_t LeadingInt(const wxString& value)
{
    return int32_t(std::atoi(value.utf8_string().c_str()));
}

void TakeNumbers(const DurodIveHost& host, const TTID& assetId, TokenNumbers& numbers)
{
    wxString value;
    if (host.assets.GetAssetAttribute(assetId, "hp", value))
        numbers.hitPoints = value;
    if (host.assets.GetAssetAttribute(assetId, "ac", value))
        numbers.armourClass = LeadingInt(value);
    if (host.assets.GetAssetAttribute(assetId, "move", value))
        numbers.move = LeadingInt(value);
    if (host.assets.GetAssetAttribute(assetId, "spell-dc", value))
        numbers.spellDC = LeadingInt(value);
}

// A hit-point formula's value, truncated; 0 when it fails. The formula comes
// from an asset file that anyone may have written, so it is evaluated as one
// expression in an evaluator of its own: it can neither read nor change the
// player's variables. Dice in it roll anew on every call.
int32_t EvaluateHitPoints(const wxString& formula)
{
    if (formula.empty())
        return 0;
    CharParser scratch{TTID()};
    const double value = scratch.ParseExpression(formula);
    if (!scratch.GetState().error.empty())
        return 0;
    return int32_t(value);
}

}  // namespace

ttPoint WndDurodIve::DropPoint(int x, int y) const
{
    return moveTarget(ttPoint(x, y), false);
}

bool WndDurodIve::OnDragStart(TokenDragData& payload)
{
    TT_LOG(wxLOG_Trace, 0, "Drag Start");
    Host().images.UploadResource(payload.imageId);
    const float scale = payload.asset.attributes.GetFloat("scale", 1.0f);
    const ttSize size(int(float(GetCellSize().width) * scale),
                      int(float(GetCellSize().height) * scale));
    const wxPoint pointer = ScreenToClient(wxGetMousePosition());
    m_pressMapPoint = moveTarget(ttPoint(pointer.x, pointer.y), true);
    TTID id;
    GenerateTTID(id);
    m_preview = std::make_unique<ObjectToken>(id, this, payload.imageId, snapped(m_pressMapPoint),
                                              size, payload.asset.id, 0, payload.name);
    m_preview->SetEditState(1);
    // The object selected before stays on the map; the preview is drawn
    // over everything as the selection.
    SetSelection(m_preview.get());
    SavedToolMode = ToolMode;
    ToolMode = 0;
    return true;
}

bool WndDurodIve::OnDragMove(int x, int y, TokenDragData&)
{
    ttObject* selection = GetSelection();
    if (!selection)
        return false;
    selection->SetPosition(DropPoint(x, y));
    return true;
}

bool WndDurodIve::OnDragEnter(int x, int y, TokenDragData&)
{
    if (ttObject* selection = GetSelection())
        selection->SetPosition(DropPoint(x, y));
    HideDragCursor();
    return true;
}

bool WndDurodIve::OnDragLeave(int, int, TokenDragData&)
{
    if (ttObject* selection = GetSelection())
        selection->SetPosition(UnsetPoint);
    ShowDragCursor();
    return true;
}

bool WndDurodIve::OnDragEnd(int x, int y, bool cancelled, TokenDragData& payload)
{
    if (!cancelled && m_preview) {
        m_preview->SetEditState(0);
        m_preview->SetPosition(DropPoint(x, y));
        if (payload.kind == TOKEN_DRAG_ASSET)
            placeAsset(*m_preview);
        else if (payload.kind == TOKEN_DRAG_PLAYER)
            placePlayerToken(*m_preview, payload.owner);
    }
    // The placed token is the work item's copy or comes back through the
    // object list: the preview has done its work either way.
    dropPreview();
    ToolMode = SavedToolMode;
    m_pressMapPoint = ttPoint(0, 0);
    ShowDragCursor();
    return true;
}

void WndDurodIve::dropPreview()
{
    if (m_preview && GetSelection() == m_preview.get())
        SetSelection(nullptr);
    m_preview.reset();
}

void WndDurodIve::placeAsset(ObjectToken& token)
{
    TokenNumbers numbers;
    const TTID& assetId = token.ParentAssetId;
    if (!assetId.IsEmpty() && Host().assets.HasAsset(assetId)) {
        wxString parent;
        if (Host().assets.GetAssetAttribute(assetId, "parent_id", parent)) {
            const TTID parentId(parent.utf8_string().substr(0, 20).c_str());
            if (!parentId.IsEmpty() && Host().assets.HasAsset(parentId))
                TakeNumbers(Host(), parentId, numbers);
        }
        TakeNumbers(Host(), assetId, numbers);
    }
    const int32_t hp = EvaluateHitPoints(numbers.hitPoints);
    token.SetArmourClass(numbers.armourClass);
    token.SetHitPoints(hp, hp);
    token.SetMove(numbers.move);
    token.SetSpellDC(numbers.spellDC);
    if (!Queue)
        return;
    Queue->Add(Queue->NewTokenPlacement(token, true));
    NotifyChanged();
}

void WndDurodIve::placePlayerToken(ObjectToken& token, const TTID& owner)
{
    constexpr int kDefaultMaximum = -1;  // keeps the maximum as it is
    wxString name = wxString::FromUTF8(owner.str());
    MemberTokenRow row;
    if (!owner.IsEmpty() && Host().player.GetMemberTokenRow(owner, row)) {
        if (!row.tokenId.IsEmpty()) {
            NetMsg remove;
            remove.addString("OBJECT_ID", row.tokenId.str());
            Host().sends.SendObjectMessage(OBJECT_DELETE, remove);
        }
        if (row.hasCharacterName)
            name = row.characterName;
    }
    token.Owner = owner;
    token.SetLabel(name);
    token.SetArmourClass(Host().player.DataDictGetInt(owner, "armour_class", 0));
    token.SetHitPoints(Host().player.DataDictGetInt(owner, "current_hp", 0),
                       Host().player.DataDictGetInt(owner, "maximum_hp", kDefaultMaximum));
    token.SetMove(Host().player.DataDictGetInt(owner, "move", 0));
    token.SetSpellDC(Host().player.DataDictGetInt(owner, "spell_dc", 0));

    NetMsg add;
    token.MsgEncode(add);
    add.addBool("PLAYER_TOKEN_FLAG", true);
    Host().sends.SendObjectMessage(OBJECT_ADD, add);

    NetMsg member;
    member.addString("PLAYER_ID", owner.str());
    member.addString("TOKEN_ID", token.Id.str());
    Host().sends.SendMemberUpdate(member);
}
