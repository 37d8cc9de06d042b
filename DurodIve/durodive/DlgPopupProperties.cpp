// DlgPopupProperties: the token quick-properties popup, its values and the
// partial object update made of their differences.
#include "DurodIve/durodive/DlgPopupProperties.h"

#include <cstdlib>

#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/ModalPageGuard.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/ttText.h"

namespace {

const wxColour kHitPointColour(255, 128, 128);
const wxColour kMaximumColour(255, 0, 0);
const wxColour kInitiativeColour(192, 192, 192);

// One stat box: its caption, colours and place (by index into the boxes
// that DlgPopupProperties computes).
struct StatBox
{
    const char* Caption;
    wxColour Box;
    wxColour Text;
};

// A picture of the host's archive scaled to size; blank when there is none.
wxBitmap ButtonBitmap(const DurodIveHost& host, const char* name, int size)
{
    wxImage image = host.images.GetArchiveImage(name);
    if (!image.IsOk()) {
        image = wxImage(size, size);
        image.SetMaskColour(0, 0, 0);
    }
    return wxBitmap(image.Scale(size, size, wxIMAGE_QUALITY_HIGH));
}

}  // namespace

bool DlgPopupProperties::Values::operator==(const Values& o) const
{
    return Label == o.Label && HitPointsCurrent == o.HitPointsCurrent &&
           HitPointsMaximum == o.HitPointsMaximum && Move == o.Move && Initiative == o.Initiative &&
           ArmourClass == o.ArmourClass && SpellDC == o.SpellDC;
}

DlgPopupProperties::Values DlgPopupProperties::FromToken(const ObjectToken& token)
{
    Values v;
    v.HitPointsCurrent = token.HitPointsCurrent;
    v.HitPointsMaximum = token.HitPointsMaximum;
    v.Move = token.Move;
    v.ArmourClass = token.ArmourClass;
    v.SpellDC = token.SpellDC;
    v.Label = wxString::FromUTF8(token.Label);
    return v;
}

DlgPopupProperties::DlgPopupProperties(wxWindow* parent, const DurodIveHost& host, wxWindowID,
                                       const wxSize& size)
    : m_host(host)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, wxID_ANY, wxString(), wxPoint(0, 0), size,
           wxTAB_TRAVERSAL | wxTRANSPARENT_WINDOW | wxBORDER_NONE, "dialog");
    SetFont(parent->GetFont());
    {
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        const wxSize text = dc.GetTextExtent("9{9j9");
        m_boxWidth = int(1.2 * text.x);
        m_boxGap = int(0.5 * text.y);
    }
    const int w = m_boxWidth;
    const int g = m_boxGap;
    const wxSize client = GetClientSize();
    const int cw = client.x;
    const int ch = client.y;

    m_armourClass = valueControl(ID_ARMOUR_CLASS, 0, 0, *wxBLACK, *wxWHITE);
    m_move = valueControl(ID_MOVE, cw / 4, 0, wxNullColour, wxNullColour);
    m_initiative = valueControl(ID_INITIATIVE, 2 * (cw / 4), 0, kInitiativeColour, wxNullColour);
    m_hitPoints = valueControl(ID_HIT_POINTS, cw - w, 0, kHitPointColour, wxNullColour);
    m_spellDC = valueControl(ID_SPELL_DC, 0, w + g, *wxYELLOW, wxNullColour);
    m_hitPointsMaximum =
        valueControl(ID_HIT_POINTS_MAXIMUM, cw - w, w + g, kMaximumColour, wxNullColour);
    const int p = m_armourClass->GetSize().y;

    m_label = new wxTextCtrl(this, ID_LABEL, wxString(), wxDefaultPosition, wxSize(cw, -1),
                             wxTE_CENTRE, wxDefaultValidator, "text");
    const int k = m_label->GetSize().y;
    m_label->SetSize(k, ch - k, cw - 2 * k, k);

    auto* edit = new wxBitmapButton(this, ID_EDIT_TOKEN, ButtonBitmap(host, "gear.png", w - 2),
                                    wxPoint(0, 2 * w + p), wxSize(w, w), wxBORDER_NONE,
                                    wxDefaultValidator, "button");
    auto* conditions = new wxBitmapButton(
        this, ID_CONDITIONS, ButtonBitmap(host, "conditions.png", w - 2),
        wxPoint(cw - w, 2 * w + p), wxSize(w, w), wxBORDER_NONE, wxDefaultValidator, "button");
    auto* ok =
        new wxBitmapButton(this, wxID_OK, ButtonBitmap(host, "check.png", 16), wxPoint(0, ch - k),
                           wxSize(k, k), 0, wxDefaultValidator, "button");
    auto* cancel =
        new wxBitmapButton(this, wxID_CANCEL, ButtonBitmap(host, "ecks.png", 16),
                           wxPoint(cw - k, ch - k), wxSize(k, k), 0, wxDefaultValidator, "button");
    ok->SetLabel(wxString());
    cancel->SetLabel(wxString());
    (void)edit;
    (void)conditions;

    Bind(wxEVT_PAINT, &DlgPopupProperties::OnPaint, this);
    Bind(wxEVT_BUTTON, &DlgPopupProperties::OnEditToken, this, ID_EDIT_TOKEN);
    Bind(wxEVT_BUTTON, &DlgPopupProperties::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &DlgPopupProperties::OnConditions, this, ID_CONDITIONS);
    Bind(wxEVT_MENU, &DlgPopupProperties::OnConditionMenu, this, 6464, 6564);
}

wxTextCtrl* DlgPopupProperties::valueControl(int id, int x, int y, const wxColour& background,
                                             const wxColour& text)
{
    auto* control = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(m_boxWidth, -1),
                                   wxBORDER_NONE | wxTE_CENTRE, wxDefaultValidator, "text");
    const int p = control->GetSize().y;
    control->SetSize(x, y + m_boxWidth - p, m_boxWidth, p);
    if (background.IsOk())
        control->SetBackgroundColour(background);
    if (text.IsOk())
        control->SetForegroundColour(text);
    return control;
}

int DlgPopupProperties::ShowModalAt(const wxPoint& point, const Values& values)
{
    m_hitPoints->ChangeValue(wxString::Format("%d", values.HitPointsCurrent));
    m_hitPointsMaximum->ChangeValue(wxString::Format("%d", values.HitPointsMaximum));
    m_move->ChangeValue(wxString::Format("%d", values.Move));
    m_armourClass->ChangeValue(wxString::Format("%d", values.ArmourClass));
    m_spellDC->ChangeValue(wxString::Format("%d", values.SpellDC));
    m_label->ChangeValue(values.Label);
    m_initiative->ChangeValue(values.Initiative == NO_INITIATIVE
                                  ? wxString()
                                  : wxString::Format("%d", values.Initiative));
    const wxSize size = GetSize();
    const wxPoint topLeft(point.x - size.x / 2, point.y - size.y / 2);
    Move(GetParent()->ClientToScreen(topLeft));
    m_hitPoints->SetFocus();
    m_hitPoints->SelectAll();
    const ModalPageGuard guard(*this, *GetParent());
    return ShowModal();
}

int32_t DlgPopupProperties::LeadingInteger(const wxString& text)
{
    const std::string s = ttToUtf8(text);
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        if (value > INT32_MAX)
            value = int64_t(INT32_MAX) + 1;  // held just past the limit
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

void DlgPopupProperties::DisableInitiative()
{
    m_initiative->Disable();
}

DlgPopupProperties::Values DlgPopupProperties::GetValues() const
{
    Values v;
    v.HitPointsCurrent = LeadingInteger(m_hitPoints->GetValue());
    v.HitPointsMaximum = LeadingInteger(m_hitPointsMaximum->GetValue());
    v.Move = LeadingInteger(m_move->GetValue());
    v.ArmourClass = LeadingInteger(m_armourClass->GetValue());
    v.SpellDC = LeadingInteger(m_spellDC->GetValue());
    const wxString initiative = m_initiative->GetValue();
    v.Initiative = initiative.empty() ? NO_INITIATIVE : LeadingInteger(initiative);
    v.Label = m_label->GetValue();
    return v;
}

void DlgPopupProperties::ApplyToToken(const Values& before, ObjectToken& token, const Values& after)
{
    if (before.Label != after.Label)
        token.SetLabel(after.Label);
    if (before.HitPointsCurrent != after.HitPointsCurrent ||
        before.HitPointsMaximum != after.HitPointsMaximum)
        token.SetHitPoints(after.HitPointsCurrent, after.HitPointsMaximum);
    if (before.Move != after.Move)
        token.SetMove(after.Move);
    if (before.ArmourClass != after.ArmourClass)
        token.SetArmourClass(after.ArmourClass);
    if (before.SpellDC != after.SpellDC)
        token.SetSpellDC(after.SpellDC);
    if (before.Initiative != after.Initiative)
        token.SetInitiative(after.Initiative);
}

bool DlgPopupProperties::BuildUpdate(const Values& before, NetMsg& update, const TTID& objectId,
                                     const Values& after)
{
    if (before.Label != after.Label)
        update.addString("LABEL", ttToUtf8(after.Label));
    if (before.HitPointsCurrent != after.HitPointsCurrent)
        update.addI32("HITPOINTS_CURRENT", after.HitPointsCurrent);
    if (before.HitPointsMaximum != after.HitPointsMaximum)
        update.addI32("HITPOINTS_MAXIMUM", after.HitPointsMaximum);
    if (before.Move != after.Move)
        update.addI32("MOVE", after.Move);
    if (before.ArmourClass != after.ArmourClass)
        update.addI32("ARMOUR_CLASS", after.ArmourClass);
    if (before.SpellDC != after.SpellDC)
        update.addI32("SPELL_DC", after.SpellDC);
    if (before.Initiative != after.Initiative)
        update.addI32("INITIATIVE", after.Initiative);
    update.addString("OBJECT_ID", objectId.str());
    return true;
}

void DlgPopupProperties::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const int w = m_boxWidth;
    const int g = m_boxGap;
    const int cw = GetClientSize().x;
    struct Placed
    {
        StatBox Box;
        wxPoint At;
    };
    // Drawn in this order.
    const Placed boxes[] = {
        {{"AC", *wxBLACK, *wxWHITE}, {0, 0}},
        {{"Spell", *wxYELLOW, *wxBLACK}, {0, w + g}},
        {{"Move", *wxWHITE, *wxBLACK}, {cw / 4, 0}},
        {{"Init", kInitiativeColour, *wxBLACK}, {2 * (cw / 4), 0}},
        {{"HP", kHitPointColour, *wxBLACK}, {cw - w, 0}},
        {{"Max", kMaximumColour, *wxBLACK}, {cw - w, w + g}},
    };
    dc.SetFont(*wxSMALL_FONT);
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (const Placed& b : boxes) {
        dc.SetBrush(wxBrush(b.Box.Box));
        dc.SetTextBackground(b.Box.Box);
        dc.SetTextForeground(b.Box.Text);
        const wxRect rect(b.At, wxSize(w, w));
        dc.DrawRectangle(rect);
        dc.DrawLabel(b.Box.Caption, rect, wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
    }
}

void DlgPopupProperties::OnEditToken(wxCommandEvent&)
{
    EndModal(ID_EDIT_TOKEN);
}

void DlgPopupProperties::OnOk(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void DlgPopupProperties::OnConditions(wxCommandEvent&)
{
    if (wxMenu* menu = m_host.conditions.GetConditionMenu())
        PopupMenu(menu);
}

void DlgPopupProperties::OnConditionMenu(wxCommandEvent& event)
{
    m_host.conditions.DoMenuChooseCondition(event.GetId());
}
