// DlgPopupProperties: the token quick-properties popup, its values and the
// partial object update made of their differences.
#include "DurodIve/durodive/DlgPopupProperties.h"

#include <algorithm>
#include <cstdlib>

#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "DurodIve/app/AppScreenArea.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/ModalPageGuard.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/ttText.h"

namespace {

// Lets a user edit a token's numbers and label in a small modal popup and turns what changed into
// setter calls or message fields. The constructor measures the font to get the box width, row gap
// and caption height, then builds the controls. LayOut derives the box height from these and
// places the controls, and OnPaint draws the coloured boxes behind them from the same members.
// Values go in through ShowModalAt and come out through GetValues, which parses the text again.
// ApplyToToken and BuildUpdate then work on two such snapshots, before and after, without touching
// the controls.
const wxColour kHitPointColour(255, 128, 128);
const wxColour kMaximumColour(255, 0, 0);
const wxColour kInitiativeColour(192, 192, 192);

// One stat box: its caption, colours and place (by index into the boxes
// that DlgPopupProperties computes).
struct StatBox
{
    const char* Caption;
    // Fills the rectangle and also serves as the background behind the caption text.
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

// A field added to Values must be compared here and handled in ApplyToToken and BuildUpdate too,
// or a change to it goes unnoticed.
bool DlgPopupProperties::Values::operator==(const Values& o) const
{
    return Label == o.Label && HitPointsCurrent == o.HitPointsCurrent &&
           HitPointsMaximum == o.HitPointsMaximum && Move == o.Move && Initiative == o.Initiative &&
           ArmourClass == o.ArmourClass && SpellDC == o.SpellDC;
}

DlgPopupProperties::Values DlgPopupProperties::FromToken(const ObjectToken& token)
{
    // Initiative is not read from the token and keeps its default of -999, so a caller that knows
    // it has to fill it in before showing the popup.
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
    // The base is default-constructed so that this style is set before Create makes the window.
    // With it the system does not erase the background, which is why OnPaint clears the whole
    // client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, wxID_ANY, wxString(), wxPoint(0, 0), size,
           wxTAB_TRAVERSAL | wxTRANSPARENT_WINDOW | wxBORDER_NONE, "dialog");
    // Must precede the measuring below, since the box width and the row gap follow from this font.
    SetFont(parent->GetFont());
    const int cw = GetClientSize().x;
    {
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        const wxSize text = dc.GetTextExtent("9{9j9");
        // Four boxes share the first row.
        m_boxWidth = std::min(int(1.2 * text.x), cw / 4);
        m_boxGap = int(0.5 * text.y);
        dc.SetFont(*wxSMALL_FONT);
        m_captionHeight = dc.GetTextExtent("Move").y;
    }
    const int w = m_boxWidth;

    // The order of creation is also the order in which the Tab key visits the controls.
    // valueControl needs m_boxWidth, so these calls come after the measuring.
    m_armourClass = valueControl(ID_ARMOUR_CLASS, *wxBLACK, *wxWHITE);
    m_move = valueControl(ID_MOVE, wxNullColour, wxNullColour);
    m_initiative = valueControl(ID_INITIATIVE, kInitiativeColour, wxNullColour);
    m_hitPoints = valueControl(ID_HIT_POINTS, kHitPointColour, wxNullColour);
    m_spellDC = valueControl(ID_SPELL_DC, *wxYELLOW, wxNullColour);
    m_hitPointsMaximum = valueControl(ID_HIT_POINTS_MAXIMUM, kMaximumColour, wxNullColour);
    m_label = new wxTextCtrl(this, ID_LABEL, wxString(), wxDefaultPosition, wxSize(cw, -1),
                             wxTE_CENTRE, wxDefaultValidator, "text");

    m_edit = new wxBitmapButton(this, ID_EDIT_TOKEN, ButtonBitmap(host, "gear.png", w - 2),
                                wxDefaultPosition, wxSize(w, w), wxBORDER_NONE, wxDefaultValidator,
                                "button");
    m_conditions = new wxBitmapButton(
        this, ID_CONDITIONS, ButtonBitmap(host, "conditions.png", w - 2), wxDefaultPosition,
        wxSize(w, w), wxBORDER_NONE, wxDefaultValidator, "button");
    // The button's own padding comes around its picture: a smaller picture
    // keeps the button within its box.
    for (wxBitmapButton* button : {m_edit, m_conditions}) {
        // What the button adds around its picture of w - 2 pixels. With w = 40 and a best height
        // of 50, the padding is 12, so the picture is made again at 28 pixels. The lower bound of
        // 1 keeps the scaled size positive.
        const int padding = button->GetBestSize().y - (w - 2);
        if (padding > 2)
            button->SetBitmap(ButtonBitmap(host, button == m_edit ? "gear.png" : "conditions.png",
                                           std::max(w - padding, 1)));
    }
    // The edit button leads to the token sheet, where the program has one.
    m_edit->Enable(host.tokenSheet != nullptr);
    m_ok = new wxBitmapButton(this, wxID_OK, ButtonBitmap(host, "check.png", 16), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "button");
    m_cancel =
        new wxBitmapButton(this, wxID_CANCEL, ButtonBitmap(host, "ecks.png", 16), wxDefaultPosition,
                           wxDefaultSize, 0, wxDefaultValidator, "button");
    // wxID_OK and wxID_CANCEL are stock ids, for which wxWidgets can supply a text; an empty label
    // leaves just the picture.
    m_ok->SetLabel(wxString());
    m_cancel->SetLabel(wxString());
    // LayOut dereferences the controls, so all of them must exist by now.
    LayOut();
    // Entry fields know their full height only once the toolkit has styled
    // them: the controls are placed again once the popup is shown, and when
    // one of them has been realised.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown())
            CallAfter(&DlgPopupProperties::LayOut);
    });
    // Creation events travel up from child windows, so this handler also hears of the controls.
    // CallAfter puts the layout off until the current event has been handled.
    Bind(wxEVT_CREATE, [this](wxWindowCreateEvent& event) {
        event.Skip();
        CallAfter(&DlgPopupProperties::LayOut);
    });

    Bind(wxEVT_PAINT, &DlgPopupProperties::OnPaint, this);
    Bind(wxEVT_BUTTON, &DlgPopupProperties::OnEditToken, this, ID_EDIT_TOKEN);
    Bind(wxEVT_BUTTON, &DlgPopupProperties::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &DlgPopupProperties::OnConditions, this, ID_CONDITIONS);
    // The menu items' ids must lie in this range to reach the handler; it begins just after
    // ID_CONDITIONS.
    Bind(wxEVT_MENU, &DlgPopupProperties::OnConditionMenu, this, 6464, 6564);
}

wxTextCtrl* DlgPopupProperties::valueControl(int id, const wxColour& background,
                                             const wxColour& text)
{
    auto* control = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(m_boxWidth, -1),
                                   wxBORDER_NONE | wxTE_CENTRE, wxDefaultValidator, "text");
    // wxNullColour is not OK, so passing it keeps the toolkit's own colour.
    if (background.IsOk())
        control->SetBackgroundColour(background);
    if (text.IsOk())
        control->SetForegroundColour(text);
    return control;
}

void DlgPopupProperties::LayOut()
{
    const int w = m_boxWidth;
    const int g = m_boxGap;
    const int p = m_armourClass->GetBestSize().y;
    const int k = std::max(m_label->GetBestSize().y, m_ok->GetBestSize().y);
    // Both corner buttons get this one width, at least as wide as they are tall, so the label
    // between them stays centred.
    const int kw = std::max(k, std::max(m_ok->GetBestSize().x, m_cancel->GetBestSize().x));
    // A box holds its caption above its value control, as tall as the
    // toolkit draws it.
    const int h = std::max(w, m_captionHeight + p);
    m_boxHeight = h;
    // The second row ends at 2 * h + g, so the larger of p and g keeps the buttons clear of it.
    const int buttonsY = 2 * h + std::max(p, g);
    const wxSize client = GetClientSize();
    const int cw = client.x;
    // The current height is the lower limit, so the popup never shrinks and a repeated call with
    // unchanged sizes only places the controls again. With w = 40, h = 40, p = 24, g = 9 and k =
    // 24, the buttons start at 104 and the height needed is 168; a client height of 150 grows by
    // 18 and a shown popup moves up by 9.
    const int ch = std::max(client.y, buttonsY + w + k);
    if (ch != client.y) {
        SetClientSize(cw, ch);
        // Grown once shown: the centre stays where it was put, on the screen.
        if (IsShown()) {
            Move(GetPosition().x, GetPosition().y - (ch - client.y) / 2);
            KeepOnScreen(*this);
        }
    }

    // These positions must match the ones in OnPaint, or the controls no longer sit on their
    // boxes.
    const struct
    {
        wxTextCtrl* control;
        wxPoint box;
    } values[] = {
        {m_armourClass, {0, 0}},    {m_move, {cw / 4, 0}},   {m_initiative, {2 * (cw / 4), 0}},
        {m_hitPoints, {cw - w, 0}}, {m_spellDC, {0, h + g}}, {m_hitPointsMaximum, {cw - w, h + g}},
    };
    // Each control is aligned to the bottom of its box: with h = 40 and p = 24 it starts 16 pixels
    // down, leaving the caption its room above.
    for (const auto& v : values)
        v.control->SetSize(v.box.x, v.box.y + h - p, w, p);
    m_edit->SetSize(0, buttonsY, w, w);
    m_conditions->SetSize(cw - w, buttonsY, w, w);
    m_ok->SetSize(0, ch - k, kw, k);
    m_label->SetSize(kw, ch - k, cw - 2 * kw, k);
    m_cancel->SetSize(cw - kw, ch - k, kw, k);
}

int DlgPopupProperties::ShowModalAt(const wxPoint& point, const Values& values)
{
    // ChangeValue, unlike SetValue, sends no text event, so filling the controls does not look
    // like typing.
    m_hitPoints->ChangeValue(wxString::Format("%d", values.HitPointsCurrent));
    m_hitPointsMaximum->ChangeValue(wxString::Format("%d", values.HitPointsMaximum));
    m_move->ChangeValue(wxString::Format("%d", values.Move));
    m_armourClass->ChangeValue(wxString::Format("%d", values.ArmourClass));
    m_spellDC->ChangeValue(wxString::Format("%d", values.SpellDC));
    m_label->ChangeValue(values.Label);
    // An empty box stands for no initiative, and GetValues maps it back to NO_INITIATIVE, so an
    // untouched box yields no difference.
    m_initiative->ChangeValue(values.Initiative == NO_INITIATIVE
                                  ? wxString()
                                  : wxString::Format("%d", values.Initiative));
    const wxSize size = GetSize();
    const wxPoint topLeft(point.x - size.x / 2, point.y - size.y / 2);
    // A dialog is positioned in screen coordinates, while point is relative to the parent's client
    // area.
    Move(GetParent()->ClientToScreen(topLeft));
    m_hitPoints->SetFocus();
    m_hitPoints->SelectAll();
    // Has to be a named local, so that it lives until ShowModal has returned.
    const ModalPageGuard guard(*this, *GetParent());
    return ShowModal();
}

// Text after the digits is ignored and numbers out of range are clamped: " 12abc" gives 12, "--5"
// gives 0 and "99999999999" gives INT32_MAX.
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
        // Holding the value at 2147483648 keeps the next multiplication by ten far inside 64 bits,
        // however many digits follow. Negated, that value is exactly INT32_MIN.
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
    // The setter takes both numbers, so the unchanged one is passed along: raising the maximum
    // from 20 to 25 at 14 current points calls SetHitPoints(14, 25), while BuildUpdate adds only
    // the maximum.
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
    // Emptying a box that held 12 sends NO_INITIATIVE, that is -999, as the value.
    if (before.Initiative != after.Initiative)
        update.addI32("INITIATIVE", after.Initiative);
    // Added even when nothing differs, and the result is true then as well, so a caller that wants
    // to skip empty updates must compare the Values itself.
    update.addString("OBJECT_ID", objectId.str());
    return true;
}

void DlgPopupProperties::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const int w = m_boxWidth;
    const int h = m_boxHeight;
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
        {{"Spell", *wxYELLOW, *wxBLACK}, {0, h + g}},
        {{"Move", *wxWHITE, *wxBLACK}, {cw / 4, 0}},
        {{"Init", kInitiativeColour, *wxBLACK}, {2 * (cw / 4), 0}},
        {{"HP", kHitPointColour, *wxBLACK}, {cw - w, 0}},
        {{"Max", kMaximumColour, *wxBLACK}, {cw - w, h + g}},
    };
    dc.SetFont(*wxSMALL_FONT);
    // Without a pen the rectangle is filled with no outline around it.
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (const Placed& b : boxes) {
        dc.SetBrush(wxBrush(b.Box.Box));
        dc.SetTextBackground(b.Box.Box);
        dc.SetTextForeground(b.Box.Text);
        const wxRect rect(b.At, wxSize(w, h));
        dc.DrawRectangle(rect);
        dc.DrawLabel(b.Box.Caption, rect, wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
    }
}

void DlgPopupProperties::OnEditToken(wxCommandEvent&)
{
    // The id becomes the result of ShowModalAt; opening the full dialog is left to the caller.
    EndModal(ID_EDIT_TOKEN);
}

void DlgPopupProperties::OnOk(wxCommandEvent&)
{
    // The texts stay in the controls after the modal loop ends, so GetValues can be called then.
    // Cancel needs no handler here, because wxDialog itself ends with wxID_CANCEL.
    EndModal(wxID_OK);
}

void DlgPopupProperties::OnConditions(wxCommandEvent&)
{
    // A null menu means there is nothing to show. PopupMenu does not take ownership of the menu.
    if (wxMenu* menu = m_host.conditions.GetConditionMenu())
        PopupMenu(menu);
}

void DlgPopupProperties::OnConditionMenu(wxCommandEvent& event)
{
    // The choice goes to the host at once and is not part of Values, so cancelling the popup
    // afterwards does not hold it back.
    m_host.conditions.DoMenuChooseCondition(event.GetId());
}
